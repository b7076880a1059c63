#pragma once
/// The program's one top-level window. It holds the controller and the
/// shared clipboard, starts the controller when first shown and asks it
/// before closing, and shows what the controller decides: the project tree,
/// the blocks tree with a small picture of every block, the document tabs
/// with their close glyph and activation order, the message pane with its
/// links, the recent-projects menu, the help window and the about box.
///
/// Document tabs are pages named "TS" + table index holding one frame named
/// "SF" + the same index; the window finds a tab's table index by that name.
/// Handlers catch ApplicationException and show the error box, so the window
/// stays usable.

#include "platform/Clipboard.h"
#include "platform/qt/QtPictureWriter.h"
#include "shell/Controller.h"
#include "shell/FrameFactory.h"
#include "shell/MainView.h"
#include "shell/ui/TEditorHost.h"
#include "shell/ui/TSettingsDialogs.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QPrinter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TAboutDialog;
class TCommandWaitBox;
class TDownloadDialog;
class TExperimentDialog;
class TOpenIniDialog;
class TSignalsFrame;
class THelpWindow;
class TMessagePane;
class TPropertiesForm;
class TSymbolPropertiesForm;
class TSaveFilesDialog;

class TMainForm : public QMainWindow, public MainView, public FrameFactory {
    Q_OBJECT

public:
    /// The controller is built from `setup`; the window is its frame factory.
    explicit TMainForm(ControllerSetup setup, QWidget* parent = nullptr);
    ~TMainForm() override;

    Controller& getController() { return m_controller; }

    // ---- MainView ----
    Clipboard& getClipboard() override { return m_clipboard; }
    void updateRecentMenu() override;
    void updateProjectTree() override;
    void updateBlocksTree() override;
    void expandBlocksTree() override;
    std::shared_ptr<Block> selectedLibraryBlock() override;
    void addProjectTreeItem(const std::string& path, int imageIndex, int command, QMenu* menu) override;
    void removeProjectTreeItem(const std::string& path) override;
    int activeTabIndex() override;
    void addTab(DocumentFrame* frame, int index, const std::string& caption) override;
    void activateTab(DocumentFrame* frame, const std::string& caption) override;
    void setTabCaption(DocumentFrame* frame, const std::string& caption) override;
    std::string tabCaption(DocumentFrame* frame) override;
    /// QWidget::close stays reachable beside the tab operation.
    using QMainWindow::close;
    void close(DocumentFrame* frame) override;
    void detach(DocumentFrame* frame) override;
    void appendMessage(const std::string& line) override;
    WindowPlacement getPlacement() override;
    void setPlacement(const WindowPlacement& placement) override;
    void withdraw(WithdrawnCommand command) override;
    void setHelpFile(const std::string& path) override { m_helpFile = path; }
    bool blocksTreeHasFocus() override;
    bool isControlKeyDown() override;
    std::string stepCommand() override;
    bool openFilesDialog(const FileDialogSetup& setup, std::vector<std::string>& files) override;
    bool runSaveFilesDialog(SaveFilesList& files) override;

    // ---- FrameFactory ----
    DocumentFrame* createSchematicFrame(Schematic& schematic, Clipboard& clipboard) override;
    std::unique_ptr<SignalsTab> createSimulatorSignalsTab() override;

    // ---- Lustre text, symbol and data-file tabs; the save-files dialog ----
    DocumentFrame* createTextFrame(TextSource& source, Clipboard& clipboard) override;
    DocumentFrame* createSymbolFrame(std::shared_ptr<Block> block, std::shared_ptr<Source> source,
                                     Clipboard& clipboard) override;
    std::unique_ptr<SignalsTab> createDataFileSignalsTab() override;
    void addBlockToSchematic(DocumentFrame* frame, Block& block) override;
    std::string schematicContextPath(DocumentFrame* frame) override;
    void waitForCommand(CommandWait& wait) override;
    void commandEnded(CommandWait& wait) override;
    /// The box with the Stop button while it is shown, else null.
    TCommandWaitBox* commandWaitBox() const { return m_commandWaitBox; }
    void setSchematicContext(DocumentFrame* frame, const std::string& contextPath,
                             const std::string& parentFile) override;
    /// The one save-files dialog, made on first use and kept.
    TSaveFilesDialog* saveFilesDialog();

    /// Draws the block's picture into the block images and returns its index.
    int renderBlockImage(const Block& block) override;
    /// The block's picture index, drawing it first when missing.
    int blockImageIndex(const Block& block);
    const QIcon& blockImage(int index) const { return m_blockImages.at(std::size_t(index)); }

    /// Opens the help window on the guide's contents page.
    void showHelp();
    void showAbout();
    THelpWindow* helpWindow() const { return m_helpWindow; }

    QTreeWidget* projectTree() const { return m_projectTree; }
    QTreeWidget* blocksTree() const { return m_blocksTree; }
    QTabWidget* mainPageControl() const { return m_mainPageControl; }
    TMessagePane* messagePane() const { return m_messageEdit; }
    QMenu* recentMenu() const { return m_openRecent; }
    /// Whether start-up ran (on the first show).
    bool isStarted() const { return m_started; }

    // ---- Actions ----
    /// The action of that name (as "FileSave1"); null when there is none.
    QAction* action(const char* name) const;
    QToolBar* mainToolBar() const { return m_mainToolBar; }
    QLineEdit* stepsEdit() const { return m_stepsEdit; }
    /// What the idle-time updates do: each action's enabled state from the
    /// controller, and the Undo and Redo captions from the active tab.
    void updateActions();
    /// The printer every tab prints on; Print and Print Setup choose its settings.
    QPrinter& printer();
    /// The hidden command that writes a metafile as text to "metafile.txt"
    /// in the current folder, after the user chose the file and confirmed.
    void convertMetaFile();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenus();
    void createActions();
    void createToolBar();
    void printActiveTab();
    void printSetup();
    void createTrees();
    void start();
    void fillBlocksFolder(QTreeWidgetItem* node, const std::string& folder);
    /// The tab page and table index of a frame's tab; null when on no tab.
    QWidget* sheetOf(DocumentFrame* frame) const;
    void removeSheet(QWidget* sheet);
    void activateSheet(QWidget* sheet);
    void touch(QWidget* sheet);
    void projectTreePressed(QTreeWidgetItem* item);
    void projectTreeDoubleClicked(QTreeWidgetItem* item);
    void projectTreeContextMenu(const QPoint& point);
    void blocksTreeContextMenu(const QPoint& point);
    void tabStripContextMenu(const QPoint& point);
    /// The node of each "/"-separated part of `path` below the root, made
    /// when missing unless `create` is false (then null for a missing part).
    QTreeWidgetItem* projectTreePath(const std::string& path, bool create);
    void openRecent(const std::string& path);
    /// Whether `receiver` may take the user's input while a command is
    /// waited for: only the wait's box and a question it asks do.
    bool takesInputDuringWait(QObject* receiver) const;
    /// Runs a handler, showing an ApplicationException in the error box.
    template <typename F> void guarded(F&& action);

    std::map<std::string, int> m_blockImageMap;
    std::vector<QIcon> m_blockImages;
    /// The block documentation's pictures; before the controller, which uses it.
    QtPictureWriter m_pictureWriter;
    /// Made before the controller, which keeps a pointer to it.
    TSettingsDialogs m_settingsDialogs{this};
    Clipboard m_clipboard;
    Controller m_controller;
    /// The controller's services as the editor tabs call them.
    TEditorHost m_editorHost{m_controller};
    /// Most recently activated last.
    std::vector<QWidget*> m_tabActivation;
    std::set<WithdrawnCommand> m_withdrawn;
    std::string m_helpFile;
    bool m_started = false;

    QTreeWidget* m_projectTree = nullptr;
    QTreeWidget* m_blocksTree = nullptr;
    QTreeWidgetItem* m_pressedBlockNode = nullptr;
    QTreeWidgetItem* m_pressedProjectNode = nullptr;
    /// The pressed file node's group position and its position in the group; -1 for other nodes.
    int m_projectItemKind = -1;
    int m_projectItemIndex = -1;
    /// Project-tree items of plugins: command number and pop-up menu.
    struct NodeEntry {
        int command = 0;
        QMenu* menu = nullptr;
    };
    std::map<QTreeWidgetItem*, NodeEntry> m_dynamicTreeItems;
    QTabWidget* m_treePageControl = nullptr;
    QTabWidget* m_mainPageControl = nullptr;
    TMessagePane* m_messageEdit = nullptr;
    QMenu* m_openRecent = nullptr;
    THelpWindow* m_helpWindow = nullptr;
    TAboutDialog* m_aboutDialog = nullptr;

    // ---- Actions ----
    /// Every action of the window by name; the window owns them.
    std::map<std::string, QAction*> m_actions;
    /// The actions whose enabled state the controller decides, with their command ids.
    std::vector<std::pair<QAction*, int>> m_updatedActions;
    QToolBar* m_mainToolBar = nullptr;
    QLineEdit* m_stepsEdit = nullptr;
    QTimer* m_idleTimer = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    // ---- Waiting for a command ----
    CommandWait* m_commandWait = nullptr;
    TCommandWaitBox* m_commandWaitBox = nullptr;
    // ---- The save-files dialog ----
    TSaveFilesDialog* m_saveFilesDialog = nullptr;

    // ---- Editor tabs ----
    /// The print target and the saved settings files of a signals tab.
    void setUpSignalsFrame(TSignalsFrame& frame);
    /// The one properties window of the schematic tabs, made when first asked for.
    TPropertiesForm& propertiesForm();
    TPropertiesForm* m_propertiesForm = nullptr;
    TSymbolPropertiesForm* m_symbolPropertiesForm = nullptr;

    // ---- The target link's dialogs, which no command shows ----
    TOpenIniDialog* m_openIniDialog = nullptr;
    TExperimentDialog* m_experimentDialog = nullptr;
    TDownloadDialog* m_downloadDialog = nullptr;
};
