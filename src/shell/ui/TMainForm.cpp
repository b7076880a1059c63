// The program's top-level window.

#include "shell/ui/TMainForm.h"

#include "codegen/ui/TCGeneratorSettingsFrame.h"
#include "codegen/ui/TVhdlGeneratorSettingsFrame.h"
#include "editors/ui/TPropertiesForm.h"
#include "editors/ui/TSchematicFrame.h"
#include "editors/ui/TSymbolFrame.h"
#include "editors/ui/TSymbolPropertiesForm.h"
#include "editors/ui/TTextFrame.h"
#include "foundation/CommandAction.h"
#include "foundation/DocumentFrame.h"
#include "foundation/Source.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/ui/BlockDrag.h"
#include "foundation/ui/TTabFrame.h"
#include "library/DrawParams.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtCursors.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtPictureWriter.h"
#include "platform/qt/QtText.h"
#include "shell/CommandWait.h"
#include "shell/ErrorGuard.h"
#include "shell/WindowPlacement.h"
#include "shell/ui/TAboutDialog.h"
#include "shell/ui/TCommandWaitBox.h"
#include "shell/ui/THelpWindow.h"
#include "shell/ui/TMessagePane.h"
#include "shell/ui/TSaveFilesDialog.h"
#include "simulation/ui/TSignalsFrame.h"
#include "simulation/ui/TSignalsTab.h"
#include "target/ui/TDownloadDialog.h"
#include "target/ui/TExperimentDialog.h"
#include "target/ui/TOpenIniDialog.h"

#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>
#include <functional>
#include <utility>

namespace {

/// Item data: the picture index (1 for folders and groups, 2 and up for blocks).
constexpr int imageRole = Qt::UserRole + 1;
/// Item data: a file node's index in the project's file list.
constexpr int fileIndexRole = Qt::UserRole + 2;
// Both an index into m_blockImages and the imageRole value by which selectedLibraryBlock tells a
// folder from a block.
constexpr int folderImage = 1;
// Side of a block picture in pixels; the tree's icon size and renderBlockImage must agree on it.
constexpr int blockImageSize = 16;

// Draws the cross on a transparent ground. The hot form first lays a red plate over the whole 12
// by 12 pixels, so the cross turns white to stand out.
QPixmap closeGlyph(bool hot) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xc4, 0x2b, 0x1c));
        painter.drawRoundedRect(QRectF(0, 0, 12, 12), 2, 2);
    }
    painter.setPen(QPen(hot ? Qt::white : QColor(0x50, 0x50, 0x50), 1.6));
    painter.drawLine(QPointF(3, 3), QPointF(9, 9));
    painter.drawLine(QPointF(9, 3), QPointF(3, 9));
    return pixmap;
}

/// The cross at the left of a document tab. It is the tab's own button, so
/// the tab bar places it, and a click lands on the glyph wherever the style
/// draws the tab; it lights up while the pointer is over it.
class TabCloseGlyph : public QWidget {
public:
    // Both pictures are drawn once here, so that a hover change needs no more than a repaint with
    // the other one.
    TabCloseGlyph(std::function<void()> close, QWidget* parent)
        : QWidget(parent), m_close(std::move(close)), m_plain(closeGlyph(false)), m_hot(closeGlyph(true)) {
        setObjectName("CloseGlyph");
        setFixedSize(m_plain.size());
        setProperty("hot", false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The hover state lives in the dynamic property "hot", which setHot writes before it asks
        // for a repaint.
        painter.drawPixmap(0, 0, property("hot").toBool() ? m_hot : m_plain);
    }
    void enterEvent(QEnterEvent*) override { setHot(true); }
    void leaveEvent(QEvent*) override { setHot(false); }
    // Acts on the press, not the release. The base handler is not called, so the press stays
    // accepted and does not go on to the tab bar, which would select the tab.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            m_close(); // may remove the tab; the bar deletes its buttons later
        }
    }

private:
    void setHot(bool hot) {
        setProperty("hot", hot);
        update();
    }

    std::function<void()> m_close;
    QPixmap m_plain;
    QPixmap m_hot;
};

/// The table index in a tab page's name "TS12".
int indexOfSheet(const QWidget* sheet) {
    // addTab names the pages: "TS12" gives 12. No page, or a name without a number after its
    // second letter, gives 0.
    return sheet ? sheet->objectName().mid(2).toInt() : 0;
}

QString fileNameText(const std::string& path) {
    return toQString(fileNameOf(path));
}

/// Whether the widget is, or sits inside, a box that keeps the keys typed
/// into it: an edit, spin or combo box.
bool takesTypedKeys(const QWidget* widget) {
    // Walks from the widget up through its parents, because the focus may sit on a part inside a
    // spin or combo box. The walk ends at the document frame: boxes further out do not belong to
    // the tab. An ordinary text editor in a tab counts as no such box, so its keys are offered to
    // the controller.
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
            qobject_cast<const QComboBox*>(widget) != nullptr) {
            return true;
        }
        if (dynamic_cast<const DocumentFrame*>(widget) != nullptr) {
            return false;
        }
    }
    return false;
}

/// Whether an event is the user's input: keys, the pointer, shortcuts,
/// drops. While a command is waited for, such input is dropped.
bool isUserInput(QEvent::Type type) {
    // Close, paint and timer events are not in the list and still go through, so closeEvent can
    // answer a close request during the wait and the window keeps repainting.
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

/// The blocks tree: a block node drags its block's name to a schematic.
class BlocksTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    QStringList mimeTypes() const override { return {blockMimeType}; }
    // Null for an empty selection means that no drag starts. Otherwise the first item's name
    // travels as UTF-8 under blockMimeType, the one type this tree offers.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        if (items.isEmpty()) {
            return nullptr;
        }
        auto* data = new QMimeData;
        data->setData(blockMimeType, items.first()->text(0).toUtf8());
        return data;
    }
};

} // namespace

// Runs an action and shows an ApplicationException in the error box, after which the caller goes
// on as usual. Other exceptions pass through; during event delivery they reach the guard in
// QuentaApplication::notify. A result has to be handed out through a captured variable, which
// keeps its earlier value when the action throws.
template <typename F> void TMainForm::guarded(F&& action) {
    try {
        action();
    } catch (const ApplicationException& e) {
        showError(e);
    }
}

// The controller's setup is completed inside the initializer, before the controller is
// constructed. It receives the address of a window that is still being built, so the work that
// needs a finished window waits for start(), which runs at the first show. The setup is captured
// by reference, hence the explicit move on return.
TMainForm::TMainForm(ControllerSetup setup, QWidget* parent)
    : QMainWindow(parent), m_clipboard(std::make_unique<QtClipboardStore>()), m_controller([&] {
          setup.frames = this;
          setup.settingsDialogs = &m_settingsDialogs;
          setup.generatorPanels.cFamily = &TCGeneratorSettingsFrame::create;
          setup.generatorPanels.vhdl = &TVhdlGeneratorSettingsFrame::create;
          // A picture writer supplied by the caller is kept; the window's own one fills the gap
          // otherwise.
          if (setup.pictures == nullptr) {
              setup.pictures = &m_pictureWriter;
          }
          return std::move(setup);
      }()) {
    setObjectName("MainForm");
    setWindowTitle("Quenta - Unnamed Project");
    resize(851, 542);
    setAcceptDrops(true);
    // The editor host gets a function instead of a window, so the form is created at the first
    // request and the same one is returned from then on.
    m_editorHost.setSymbolPropertiesWindow([this]() -> SymbolPropertiesWindow* {
        if (m_symbolPropertiesForm == nullptr) {
            m_symbolPropertiesForm = new TSymbolPropertiesForm(this);
        }
        return m_symbolPropertiesForm;
    });

    // Images 0 and 1 of the blocks tree are stock pictures; block pictures follow.
    m_blockImages.push_back(style()->standardIcon(QStyle::SP_FileIcon));
    // The order of these two entries matters: the folder picture must land at index 1, the value
    // of folderImage. renderBlockImage appends behind them.
    m_blockImages.push_back(style()->standardIcon(QStyle::SP_DirIcon));

    createTrees();
    // The actions come before the menus, because createMenus fetches them by name.
    createActions();
    createMenus();
    createToolBar();
    statusBar()->setFixedHeight(22);
    // The target link's dialogs exist from the start, as the program's other
    // windows do; no command of the window shows them.
    m_openIniDialog = new TOpenIniDialog(this);
    m_experimentDialog = new TExperimentDialog(this);
    m_downloadDialog = new TDownloadDialog(this);
    // The window sees every key first, as a form with key preview does.
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm() {
    // Taken off first: the filter sees the events of the whole application and uses the
    // controller, which must not happen while the window is being torn down.
    qApp->removeEventFilter(this);
    // Frames go before the controller and the models they show.
    m_controller.closeFrames();
}

void TMainForm::createTrees() {
    m_treePageControl = new QTabWidget(this);
    m_treePageControl->setObjectName("TreePageControl");
    m_treePageControl->setTabPosition(QTabWidget::South);
    m_projectTree = new QTreeWidget(m_treePageControl);
    m_projectTree->setObjectName("ProjectTree");
    m_projectTree->setHeaderHidden(true);
    m_blocksTree = new BlocksTree(m_treePageControl);
    m_blocksTree->setObjectName("BlocksTree");
    m_blocksTree->setDragEnabled(true);
    m_blocksTree->setDragDropMode(QAbstractItemView::DragOnly);
    m_blocksTree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_projectTree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_blocksTree->setHeaderHidden(true);
    m_blocksTree->setIconSize(QSize(blockImageSize, blockImageSize));
    m_treePageControl->addTab(m_projectTree, "Project");
    m_treePageControl->addTab(m_blocksTree, "Blocks");
    // Each tree has one top-level item, made here and kept. The update methods fetch it with
    // topLevelItem(0) without a null check, so it must never be removed.
    auto* root = new QTreeWidgetItem(m_projectTree, QStringList("Unnamed Project"));
    root->setData(0, imageRole, 0);
    auto* blocksRoot = new QTreeWidgetItem(m_blocksTree, QStringList("Blocks"));
    // The root stands for no block, so it must not be draggable as one.
    blocksRoot->setFlags(blocksRoot->flags() & ~Qt::ItemIsDragEnabled);

    // A press records the node and a double click acts on it. The pressed node is kept apart from
    // the tree's current item, since a right click or a rebuild changes one without the other.
    connect(m_projectTree, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* item) { projectTreePressed(item); });
    connect(m_projectTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { projectTreeDoubleClicked(item); });
    connect(m_projectTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { projectTreeContextMenu(point); });
    connect(m_blocksTree, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* item) { m_pressedBlockNode = item; });
    // A block chosen with the arrow keys is the one Enter places.
    connect(m_blocksTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { m_pressedBlockNode = current; });
    connect(m_blocksTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { blocksTreeContextMenu(point); });

    m_mainPageControl = new QTabWidget(this);
    m_mainPageControl->setObjectName("MainPageControl");
    m_mainPageControl->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_mainPageControl->tabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { tabStripContextMenu(point); });
    // Tab changes made by code call touch() first, so the last entry of m_tabActivation is then
    // already the new page and this handler does nothing. A click by the user arrives with another
    // page in last place. Closing the last tab gives a null page, which is skipped too.
    connect(m_mainPageControl, &QTabWidget::currentChanged, this, [this](int) {
        QWidget* sheet = m_mainPageControl->currentWidget();
        // Programmatic changes report themselves; this is the user's.
        if (sheet != nullptr && !m_tabActivation.empty() && m_tabActivation.back() != sheet) {
            guarded([&] { m_controller.tabChanged(); });
            // Runs even when tabChanged failed, because guarded has caught the error: the page is
            // in front either way and the activation order has to say so.
            touch(sheet);
        }
    });

    m_messageEdit = new TMessagePane(this);
    m_messageEdit->locationClicked = [this](const std::string& locator) {
        // A locator that cannot be opened ends in an error box instead of an exception leaving the
        // click handler.
        guarded([&] { m_controller.openLocation(locator); });
    };

    auto* top = new QSplitter(Qt::Horizontal);
    top->addWidget(m_treePageControl);
    top->addWidget(m_mainPageControl);
    // Extra width goes to the document tabs, while the trees keep theirs. The sizes 185 and 666
    // add up to the window's initial width of 851.
    top->setStretchFactor(1, 1);
    top->setSizes({185, 666});
    auto* main = new QSplitter(Qt::Vertical);
    main->setObjectName("MainPanel");
    main->addWidget(top);
    main->addWidget(m_messageEdit);
    // Extra height goes to the upper part, and the message pane keeps its own.
    main->setStretchFactor(0, 1);
    main->setSizes({420, 100});
    setCentralWidget(main);
}

void TMainForm::createMenus() {
    // A null pointer in a list of names stands for a separator; the other entries are names known
    // to action().
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (name == nullptr) {
                menu->addSeparator();
            } else {
                menu->addAction(action(name));
            }
        }
    };
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("File1");
    add(file, {"FileNewSchematic1", "FileNewLustreFile1", "FileOpen1"});
    m_openRecent = file->addMenu("Open Recent");
    m_openRecent->setObjectName("OpenRecent1");
    // Stays disabled until updateRecentMenu finds at least one project to list.
    m_openRecent->setEnabled(false);
    add(file, {nullptr, "FileSave1", "FileSaveAs1", "FileSaveProjectAs1", "FileSaveAll1", "FileClose1",
               "FileCloseAll1", nullptr, "FileExportCsv1", nullptr, "FilePrintSetup1", "FilePrint1", nullptr,
               "FileExit1"});
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("Edit1");
    add(edit, {"EditUndo1", "EditRedo1", nullptr, "EditCut1", "EditCopy1", "EditPaste1", nullptr,
               "EditSelectAll1", "EditDelete1", nullptr, "EditProperties1"});
    QMenu* project = menuBar()->addMenu("&Project");
    project->setObjectName("Project1");
    add(project, {"ProjectAddFiles1", "ProjectRemoveFile1", nullptr, "ProjectCompile1", "ProjectRunStep1",
                  "ProjectResetSimulator1", "ProjectGenerateCode1", "ProjectTune1", nullptr,
                  "ProjectFindUsages1", "ProjectFindUnusedNodes1", nullptr, "ProjectSettings1"});
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->setObjectName("Tools1");
    add(tools, {"ToolsOptions1"});
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("Help1");
    add(help, {"HelpHelp1", nullptr, "HelpAbout1"});
    // A menu shows what is possible at the moment it opens.
    for (QMenu* menu : {file, edit, project}) {
        connect(menu, &QMenu::aboutToShow, this, &TMainForm::updateActions);
    }
}

// ---- Start and close ----

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again whenever the window is hidden and shown. The flag is set before
    // start(), so a show event that arrives while start() runs does not start the program twice,
    // and a start that failed is not repeated.
    if (!m_started) {
        m_started = true;
        start();
    }
}

// What escapes from the controller's init is shown in the error box, and the window stays open.
// The cursors are installed after init, so they are left out when it throws.
void TMainForm::start() {
    runGuarded(
        [&] {
            m_projectTree->expandAll();
            m_controller.init(*this);
            installScreenCursors();
        },
        [](const std::string& text) { showError(text); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (m_commandWait != nullptr) {
        // The controller is inside the command's handler: the window stays
        // until the command has ended, so that no work is lost and the
        // command does not run on unseen.
        event->ignore();
        // The wait object decides whether a question is due; the answer goes back to it and
        // commandEnded later asks it whether to close.
        if (m_commandWait->closeRequested()) {
            m_commandWait->closeAnswered(askYesNo("Generate Code", m_commandWait->closeQuestion()));
        }
        // The box may not be up yet, as waitForCommand creates it only once it is due. In that
        // case waitForCommand itself shows the stopping state when it makes the box.
        if (m_commandWaitBox != nullptr && m_commandWait->isStopping()) {
            m_commandWaitBox->showStopping();
        }
        return;
    }
    // The controller may refuse, and then the event is ignored and the window stays open. The help
    // window is closed only once the shutdown has gone through.
    if (m_controller.shutdown()) {
        if (m_helpWindow != nullptr) {
            m_helpWindow->close();
        }
        event->accept();
    } else {
        event->ignore();
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // Accepts a drag that carries any addresses; dropEvent then opens those that are local files
    // and passes over the others.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    try {
        // The files are opened one by one in the order given, and files opened before a failure
        // stay open.
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile()) {
                m_controller.openFile(toStdString(url.toLocalFile()));
            }
        }
    } catch (const ApplicationException& e) {
        // The files after the failing one are not opened.
        showError(e);
    }
    event->acceptProposedAction();
}

// ---- Recent projects ----

void TMainForm::updateRecentMenu() {
    // Clearing deletes the menu's old entries together with their connections, so the list can be
    // rebuilt at any time without doubling.
    m_openRecent->clear();
    for (const std::string& path : m_controller.getOptions().recentproject) {
        // A "&" in a path is no accelerator mark.
        QAction* item = m_openRecent->addAction(toQString(path).replace("&", "&&"));
        // The path is captured by value, since the list of recent projects may change before the
        // entry is chosen.
        connect(item, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    m_openRecent->setEnabled(!m_controller.getOptions().recentproject.empty());
}

// A project that fails to open with an ApplicationException, whatever the cause, is taken off the
// list after the error box, and the menu is rebuilt to match. Success changes nothing here.
void TMainForm::openRecent(const std::string& path) {
    try {
        m_controller.openFile(path);
    } catch (const ApplicationException& e) {
        showError(e);
        m_controller.getOptions().removeRecentProject(path);
        updateRecentMenu();
    }
}

// ---- Project tree ----

void TMainForm::updateProjectTree() {
    // Rebuilds the file nodes from the project's list while the group nodes stay. Three passes do
    // it: note which groups are open and empty them, add each file under its group, then restore
    // the expansion. Keeping the group nodes preserves their order and any other nodes beside
    // them.
    const Project& project = m_controller.getProject();
    const std::string title = project.isUntitled() ? "Unnamed Project" : fileNameOf(project.getFilename());
    setWindowTitle(toQString("Quenta - " + title));
    QTreeWidgetItem* root = m_projectTree->topLevelItem(0);
    root->setText(0, toQString(title));

    m_projectTree->setUpdatesEnabled(false);
    // File nodes are made anew.
    m_pressedProjectNode = nullptr;
    m_projectItemKind = -1;
    m_projectItemIndex = -1;
    // Expansion by group name, collected before the children go, because an emptied group could no
    // longer tell whether the user had closed it.
    std::map<std::string, bool> expand;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* group = root->child(i);
        const std::string name = toStdString(group->text(0));
        if (Project::isGroupName(name)) {
            // An empty group counts as open, so the first file added to it can be seen at once. A
            // group with files that the user closed stays closed.
            expand[name] = group->isExpanded() || group->childCount() == 0;
            // Limited to nodes the project knows as groups; a node with another name directly
            // under the root, such as one made by addProjectTreeItem, keeps its children.
            qDeleteAll(group->takeChildren());
        }
    }
    for (int i = 0; i < project.getFileCount(); ++i) {
        const QString groupName = toQString(project.getGroupName(i));
        QTreeWidgetItem* group = nullptr;
        for (int g = 0; g < root->childCount() && group == nullptr; ++g) {
            if (root->child(g)->text(0) == groupName) {
                group = root->child(g);
            }
        }
        // A group without a node gets one at the end of the root, opened from the start.
        if (group == nullptr) {
            group = new QTreeWidgetItem(root, QStringList(groupName));
            group->setIcon(0, m_blockImages[folderImage]);
            group->setData(0, imageRole, folderImage);
            expand[project.getGroupName(i)] = true;
        }
        auto* file = new QTreeWidgetItem(group, QStringList(fileNameText(project.getFile(i))));
        const int image = project.getImageIndex(i);
        file->setIcon(
            0, style()->standardIcon(image == 3 ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileIcon));
        file->setData(0, imageRole, image);
        // A node's position in its group is not its position in the project. With files 0 and 2 in
        // one group and file 1 in another, the second node of the first group carries 2.
        file->setData(0, fileIndexRole, i);
        // A member away (its folder not reached) stays listed, shown as missing.
        if (const std::string& path = project.getFile(i); !fileExists(path) && !isSpecialFile(path)) {
            file->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
            file->setToolTip(0, toQString(path + " cannot be reached"));
        }
    }
    m_projectTree->setUpdatesEnabled(true);
    // Done after the files are in. Nodes missing from the map are left as they are.
    for (int i = 0; i < root->childCount(); ++i) {
        const auto it = expand.find(toStdString(root->child(i)->text(0)));
        if (it != expand.end()) {
            root->child(i)->setExpanded(it->second);
        }
    }
    root->setExpanded(true);
}

// Records the pressed node, and for a file node also its group's position under the root and its
// own position in the group. Both numbers stay -1 for the root, for groups, for deeper nodes and
// for dynamic items. They are positions in the tree; the index in the project's file list is read
// from fileIndexRole.
void TMainForm::projectTreePressed(QTreeWidgetItem* item) {
    m_pressedProjectNode = item;
    m_projectItemKind = -1;
    m_projectItemIndex = -1;
    QTreeWidgetItem* group = item != nullptr ? item->parent() : nullptr;
    // True exactly at the depth root, group, file: the parent's parent exists and has no parent of
    // its own.
    if (group != nullptr && group->parent() != nullptr && group->parent()->parent() == nullptr &&
        m_dynamicTreeItems.count(item) == 0) {
        m_projectItemIndex = group->indexOfChild(item);
        m_projectItemKind = group->parent()->indexOfChild(group);
    }
}

void TMainForm::projectTreeDoubleClicked(QTreeWidgetItem* item) {
    // Sets the kind and index tested below for this very node, whatever was pressed before.
    projectTreePressed(item);
    guarded([&] {
        // Dynamic items are tried first. They carry a command number from addProjectTreeItem and
        // no file index.
        if (const auto it = m_dynamicTreeItems.find(item); it != m_dynamicTreeItems.end()) {
            item->setExpanded(true);
            m_controller.handleDynamicItem(it->second.command);
        } else if (m_projectItemKind >= 0 && m_projectItemIndex >= 0) {
            // The project's file list is group 0; the node keeps its file index.
            item->setExpanded(true);
            m_controller.openByProjectTreeIndex(0, item->data(0, fileIndexRole).toInt());
        }
    });
}

// Chooses one of three pop-ups: a dynamic item's own menu, the project menu on the root, or the
// file menu on a file node. Group nodes and empty space get none. The node is pressed and made
// current first, so the highlight matches the node the menu acts on.
void TMainForm::projectTreeContextMenu(const QPoint& point) {
    QTreeWidgetItem* item = m_projectTree->itemAt(point);
    if (item == nullptr) {
        return;
    }
    projectTreePressed(item);
    m_projectTree->setCurrentItem(item);
    const QPoint global = m_projectTree->viewport()->mapToGlobal(point);
    if (const auto it = m_dynamicTreeItems.find(item); it != m_dynamicTreeItems.end()) {
        if (it->second.menu != nullptr) {
            // The "tag" property tells the menu's handlers which item it was opened for, so one
            // menu can be registered for several items. It has to be set before the menu opens.
            it->second.menu->setProperty("tag", it->second.command);
            it->second.menu->popup(global);
        }
        return;
    }
    if (item == m_projectTree->topLevelItem(0)) {
        auto* menu = new QMenu(this);
        menu->setObjectName("ProjectMenu");
        // popup() returns at once, so the menu cannot live on the stack; it deletes itself when it
        // closes, and each request builds a new one.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // These actions are shared with the menu bar. This pop-up has no aboutToShow connection,
        // so their state is brought up to date here.
        updateActions();
        for (const char* name :
             {"ProjectAddFiles1", "", "ProjectRunStep1", "ProjectGenerateCode1", "", "ProjectSettings1"}) {
            if (*name == 0) {
                menu->addSeparator();
            } else {
                menu->addAction(action(name));
            }
        }
        menu->popup(global);
        return;
    }
    if (m_projectItemKind < 0) {
        return;
    }
    // The file pop-up: each item acts on the pressed node's file.
    auto* menu = new QMenu(this);
    menu->setObjectName("FileMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Read now and captured as a number, so the menu's commands do not touch the node, which a
    // rebuild of the tree would delete.
    const int fileIndex = item->data(0, fileIndexRole).toInt();
    connect(menu->addAction("Open"), &QAction::triggered, this,
            [this, fileIndex] { guarded([&] { m_controller.openByProjectTreeIndex(0, fileIndex); }); });
    connect(menu->addAction("Remove..."), &QAction::triggered, this,
            [this, fileIndex] { guarded([&] { m_controller.removeByProjectTreeIndex(0, fileIndex); }); });
    connect(menu->addAction("Compile"), &QAction::triggered, this,
            [this, fileIndex] { guarded([&] { m_controller.compileByProjectTreeIndex(0, fileIndex); }); });
    menu->popup(global);
}

// Walks a path of node texts separated by "/" down from the root, which is not named in the path
// itself. "A/B" takes "A" from positions 0 to 1 and "B" from 2 to 3, then start becomes 4 and the
// loop ends. Missing nodes are made when create is set; otherwise the first gap gives null.
QTreeWidgetItem* TMainForm::projectTreePath(const std::string& path, bool create) {
    QTreeWidgetItem* node = m_projectTree->topLevelItem(0);
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further "/" find() returns npos, and the minimum turns that into the end of
        // the path.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const QString part = toQString(path.substr(start, end - start));
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < node->childCount() && child == nullptr; ++i) {
            if (node->child(i)->text(0) == part) {
                child = node->child(i);
            }
        }
        if (child == nullptr) {
            if (!create) {
                return nullptr;
            }
            child = new QTreeWidgetItem(node, QStringList(part));
            child->setIcon(0, m_blockImages[folderImage]);
            child->setData(0, imageRole, folderImage);
        }
        if (create) {
            // Opens each parent on the way, so a newly added item is visible.
            node->setExpanded(true);
        }
        node = child;
        start = end + 1;
    }
    return node;
}

// Folders missing on the way are created with the folder picture. Calling again for the same path
// replaces its command and menu instead of adding a second node.
void TMainForm::addProjectTreeItem(const std::string& path, int imageIndex, int command, QMenu* menu) {
    QTreeWidgetItem* node = projectTreePath(path, true);
    node->setData(0, imageRole, imageIndex);
    m_dynamicTreeItems[node] = {command, menu};
}

// Removes the node with everything below it; an unknown path is ignored.
void TMainForm::removeProjectTreeItem(const std::string& path) {
    QTreeWidgetItem* node = projectTreePath(path, false);
    if (node == nullptr) {
        return;
    }
    // Climbs from an item to the root to see whether it is the node itself or lies below it. A
    // null item, as when nothing was pressed, gives false.
    auto within = [node](QTreeWidgetItem* item) {
        for (; item != nullptr; item = item->parent()) {
            if (item == node) {
                return true;
            }
        }
        return false;
    };
    // The map is keyed by node address, so the entries of the whole branch must go before the
    // delete; a later node could otherwise get a freed address and inherit a stale command.
    std::erase_if(m_dynamicTreeItems, [&](const auto& entry) { return within(entry.first); });
    if (within(m_pressedProjectNode)) {
        m_pressedProjectNode = nullptr;
    }
    delete node;
}

// ---- Blocks tree ----

void TMainForm::updateBlocksTree() {
    m_blocksTree->setUpdatesEnabled(false);
    fillBlocksFolder(m_blocksTree->topLevelItem(0), "");
    m_blocksTree->setUpdatesEnabled(true);
    // Cleared last, because deleting the current node makes the tree report a new current item,
    // and that handler sets this pointer. A reused node may also stand for another block by now.
    m_pressedBlockNode = nullptr;
}

// Makes one node's children match a library folder: subfolders first, then blocks. Folder names
// end in a backslash, so below the folder "A\" the subfolder "B" is filled with "A\B\"; the root
// is the empty string.
void TMainForm::fillBlocksFolder(QTreeWidgetItem* node, const std::string& folder) {
    const Library& library = m_controller.getLibrary();
    Library::BlockList blocks;
    library.getBlocksInFolder(folder, blocks);
    std::vector<std::string> subFolders;
    library.getSubFolders(folder, subFolders);

    // Existing children are reused in order, so folders that stay keep their expansion.
    int used = 0;
    // Hands out the next child by position, not by name, and makes a new one when they run out.
    // The text is written only when it differs. The caller has to set everything else that may
    // differ between a folder and a block.
    auto next = [&](const std::string& text) {
        QTreeWidgetItem* child = used < node->childCount() ? node->child(used) : new QTreeWidgetItem(node);
        ++used;
        if (child->text(0) != toQString(text)) {
            child->setText(0, toQString(text));
        }
        return child;
    };
    for (const std::string& name : subFolders) {
        QTreeWidgetItem* child = next(name);
        // Set on each pass, since a reused node may have been a draggable block before.
        child->setFlags(child->flags() & ~Qt::ItemIsDragEnabled);
        child->setIcon(0, m_blockImages[folderImage]);
        child->setData(0, imageRole, folderImage);
        fillBlocksFolder(child, folder + name + "\\");
    }
    for (const std::shared_ptr<Block>& block : blocks) {
        QTreeWidgetItem* child = next(block->getName());
        child->setFlags(child->flags() | Qt::ItemIsDragEnabled);
        const int image = blockImageIndex(*block);
        child->setIcon(0, m_blockImages[std::size_t(image)]);
        child->setData(0, imageRole, image);
        // A node that was a folder before may still have children, which a block must not show.
        qDeleteAll(child->takeChildren());
    }
    // Children beyond the used count are left over from a larger list. They are taken from the
    // end, so the positions of the others do not shift.
    while (node->childCount() > used) {
        delete node->takeChild(node->childCount() - 1);
    }
}

void TMainForm::expandBlocksTree() {
    QTreeWidgetItem* root = m_blocksTree->topLevelItem(0);
    // Opens the root and the folders directly below it; deeper folders keep the state they have.
    root->setExpanded(true);
    for (int i = 0; i < root->childCount(); ++i) {
        root->child(i)->setExpanded(true);
    }
}

// Draws the block into a small picture and returns its index in m_blockImages. A name already in
// the map keeps its index and gets the new picture there, so indexes held in tree nodes stay
// valid; nodes already showing the old icon change when they are next filled.
int TMainForm::renderBlockImage(const Block& block) {
    QtImageCanvas image(blockImageSize, blockImageSize, 0xFFFFFF);
    image.canvas().setFontName("Microsoft Sans Serif");
    DrawParams params;
    // The factor 0.75 leaves a margin: a block 32 wide gets 16 / 32 * 0.75 = 0.375 and so takes 12
    // of the 16 pixels, which with the offset of 2 leaves 2 on either side. Width and height are
    // scaled separately, and the lower limit of 1 avoids a division by zero.
    params.scaleX = float(blockImageSize) / float(std::max(block.getWidth(), 1)) * 0.75f;
    params.scaleY = float(blockImageSize) / float(std::max(block.getHeight(), 1)) * 0.75f;
    params.unitScale = 0.5f;
    params.offsetX = 2;
    params.offsetY = 2;
    block.drawGraphics(image.canvas(), params);
    block.drawPorts(image.canvas(), params);
    QPixmap pixmap = QPixmap::fromImage(image.image());
    // White is the transparent colour.
    pixmap.setMask(pixmap.createMaskFromColor(Qt::white));
    const QIcon icon(pixmap);
    const auto it = m_blockImageMap.find(block.getName());
    if (it == m_blockImageMap.end()) {
        m_blockImages.push_back(icon);
        const int index = int(m_blockImages.size()) - 1;
        m_blockImageMap[block.getName()] = index;
        return index;
    }
    m_blockImages[std::size_t(it->second)] = icon;
    return it->second;
}

// Returns the stored picture for the name and draws one only when there is none. A block whose
// look has changed needs renderBlockImage itself.
int TMainForm::blockImageIndex(const Block& block) {
    const auto it = m_blockImageMap.find(block.getName());
    return it != m_blockImageMap.end() ? it->second : renderBlockImage(block);
}

void TMainForm::blocksTreeContextMenu(const QPoint& point) {
    QTreeWidgetItem* item = m_blocksTree->itemAt(point);
    // Set before selectedLibraryBlock is called, as that method reads it. A click on empty space
    // stores null; the menu still opens, with its block commands greyed.
    m_pressedBlockNode = item;
    const std::shared_ptr<Block> block = selectedLibraryBlock();
    if (item != nullptr) {
        m_blocksTree->setCurrentItem(item);
    }
    auto* menu = new QMenu(this);
    menu->setObjectName("BlocksMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* addToSchematic = menu->addAction("Add to Schematic");
    bool canAdd = false;
    // The flag starts as false, so an error while asking leaves the command disabled after the
    // message.
    guarded([&] { canAdd = block != nullptr && m_controller.isActionEnabled(CA_ADDBLOCK); });
    addToSchematic->setEnabled(canAdd);
    connect(addToSchematic, &QAction::triggered, this, [this] { m_controller.doAction(CA_ADDBLOCK); });
    // Without a block, or with a block that has no file path, this is empty and Edit Source is
    // disabled. The path is captured by value and does not depend on the node later.
    const std::string source = block ? m_controller.getLibrary().getBlockPath(block->getName()) : "";
    QAction* editSource = menu->addAction("Edit Source");
    editSource->setEnabled(!source.empty());
    connect(editSource, &QAction::triggered, this,
            [this, source] { guarded([&] { m_controller.openFile(source); }); });
    if (m_withdrawn.count(WithdrawnCommand::BlocksEditSymbol) == 0) {
        menu->addAction("Edit Symbol")->setEnabled(false);
    }
    menu->popup(m_blocksTree->viewport()->mapToGlobal(point));
}

std::shared_ptr<Block> TMainForm::selectedLibraryBlock() {
    // Folders are told apart by their picture index, not by having children, because an empty
    // folder has none.
    if (m_pressedBlockNode == nullptr || m_pressedBlockNode->data(0, imageRole).toInt() == folderImage) {
        return nullptr;
    }
    return m_controller.getLibrary().findBlock(toStdString(m_pressedBlockNode->text(0)));
}

// ---- Document tabs ----

QWidget* TMainForm::sheetOf(DocumentFrame* frame) const {
    // The frame interface is no widget type, so the cast goes across to the widget that implements
    // it. addTab's layout makes the page the widget's parent. Null comes back for a null frame,
    // for a frame that is no widget, and for one whose parent is not a page of the tab control,
    // such as a detached frame.
    auto* widget = dynamic_cast<QWidget*>(frame);
    if (widget == nullptr) {
        return nullptr;
    }
    QWidget* sheet = widget->parentWidget();
    return sheet != nullptr && m_mainPageControl->indexOf(sheet) >= 0 ? sheet : nullptr;
}

// 0 when no tab is open.
int TMainForm::activeTabIndex() {
    return indexOfSheet(m_mainPageControl->currentWidget());
}

// Moves the page to the end of the list, adding it if it is new. From A, B, C, touching A gives B,
// C, A. No page is listed twice, and the last one is the page in front.
void TMainForm::touch(QWidget* sheet) {
    m_tabActivation.erase(std::remove(m_tabActivation.begin(), m_tabActivation.end(), sheet),
                          m_tabActivation.end());
    m_tabActivation.push_back(sheet);
}

void TMainForm::activateSheet(QWidget* sheet) {
    // Recorded first, so that the change handler knows it is not the user's.
    touch(sheet);
    m_mainPageControl->setCurrentWidget(sheet);
}

void TMainForm::addTab(DocumentFrame* frame, int index, const std::string& caption) {
    auto* widget = dynamic_cast<QWidget*>(frame);
    if (widget == nullptr) {
        throw internalError("TMainForm::addTab()", "Frame is no widget.");
    }
    // Each frame gets a plain page of its own. The index goes into the page's name and stays
    // fixed, while the page's position on the strip can change.
    auto* sheet = new QWidget;
    sheet->setObjectName(QString("TS%1").arg(index));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setObjectName(QString("SF%1").arg(index));
    layout->addWidget(widget);
    // A borrowed frame may come back from an earlier tab, which hid it when
    // it let go of it; a layout leaves a hidden widget hidden, and the tab
    // would show nothing of it.
    widget->show();
    // Must come before the page is added: a tab control without pages makes its first one current
    // at once, and the change handler would take that for a click by the user.
    touch(sheet);
    const int tab = m_mainPageControl->addTab(sheet, toQString(caption));
    // Captures the fixed index, not the position on the strip, which would go stale as soon as an
    // earlier tab was closed.
    auto close = [this, index] { guarded([&] { m_controller.closeTab(index, true); }); };
    m_mainPageControl->tabBar()->setTabButton(tab, QTabBar::LeftSide,
                                              new TabCloseGlyph(close, m_mainPageControl->tabBar()));
    m_mainPageControl->setCurrentWidget(sheet);
    // Told by hand, since the change handler stays quiet for a page already touched.
    m_controller.tabChanged();
}

// Does nothing for a frame without a tab. The controller hears of the change only if another tab
// was in front, and an empty caption leaves the present one as it is.
void TMainForm::activateTab(DocumentFrame* frame, const std::string& caption) {
    QWidget* sheet = sheetOf(frame);
    if (sheet == nullptr) {
        return;
    }
    if (m_mainPageControl->currentWidget() != sheet) {
        activateSheet(sheet);
        m_controller.tabChanged();
    }
    if (!caption.empty()) {
        setTabCaption(frame, caption);
    }
    touch(sheet);
}

void TMainForm::setTabCaption(DocumentFrame* frame, const std::string& caption) {
    if (QWidget* sheet = sheetOf(frame)) {
        m_mainPageControl->setTabText(m_mainPageControl->indexOf(sheet), toQString(caption));
    }
}

// An empty text for a frame without a tab.
std::string TMainForm::tabCaption(DocumentFrame* frame) {
    QWidget* sheet = sheetOf(frame);
    return sheet ? toStdString(m_mainPageControl->tabText(m_mainPageControl->indexOf(sheet))) : std::string();
}

// Takes the page out of the activation order, brings the previous tab forward, and only then
// removes and deletes the page. With A, B, C activated in that order, closing C shows B wherever
// it stands on the strip. Bringing B forward first keeps the tab control from choosing a neighbour
// and reporting that as a click.
void TMainForm::removeSheet(QWidget* sheet) {
    m_tabActivation.erase(std::remove(m_tabActivation.begin(), m_tabActivation.end(), sheet),
                          m_tabActivation.end());
    // The tab active before this one comes back, not the neighbour on the strip.
    if (!m_tabActivation.empty()) {
        activateSheet(m_tabActivation.back());
    }
    m_mainPageControl->removeTab(m_mainPageControl->indexOf(sheet));
    // removeTab does not delete the page. Deleting it also destroys the frame on it, unless detach
    // has taken the frame off before.
    delete sheet;
}

// Closes the frame's tab and destroys the frame with it; the pointer is invalid afterwards. This
// is an overload beside the window's own close() without arguments.
void TMainForm::close(DocumentFrame* frame) {
    QWidget* sheet = sheetOf(frame);
    if (sheet == nullptr) {
        throw internalError("TMainForm::close()", "Parent was not TTabSheet.");
    }
    removeSheet(sheet);
}

void TMainForm::detach(DocumentFrame* frame) {
    static int detachedCount = 0;
    QWidget* sheet = sheetOf(frame);
    if (sheet == nullptr) {
        throw internalError("TMainForm::close()", "Parent was not TTabSheet.");
    }
    auto* widget = dynamic_cast<QWidget*>(frame);
    widget->hide();
    // Without a parent the frame survives the deletion of the page, and whoever lent it must
    // delete it or put it in a tab again. This has to come after sheetOf, which finds the page
    // through the parent.
    widget->setParent(nullptr);
    // The running number gives each detached frame a new name in place of the one addTab set from
    // its tab index.
    widget->setObjectName(QString("CF%1").arg(detachedCount++));
    removeSheet(sheet);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Comes before all key handling. Returning true swallows the event, so during a command
    // nothing but the wait box and an active modal dialog receives input.
    if (m_commandWait != nullptr && isUserInput(event->type()) && !takesInputDuringWait(watched)) {
        return true;
    }
    // The filter sees one key press several times, on the native window and on widgets it is
    // passed up to. The comparison with the focus widget picks a single one of them, so the
    // controller gets the key once.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        // Keys typed in a document tab reach the controller and through it the
        // tab; in the blocks tree only Enter does (it places the block). Moving
        // through a tree or typing in the step box never edits a document, and
        // neither does typing in a tab's own boxes (its zoom box): the box keeps
        // what it is given.
        auto* widget = static_cast<QWidget*>(watched);
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // A Ctrl or Alt key that comes here is no shortcut, or the shortcut of a
        // disabled command (Ctrl+Z with nothing to undo): it is never the plain
        // key a tab takes for a tool or a view switch. Only the arrows step
        // the shown instant or move the symbol's selection with Ctrl held.
        const bool arrow =
            key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
        const bool chord = (press->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0 && !arrow;
        // Dialogs and other windows are left out by the window test. What remains is a key in a
        // document tab outside its boxes, or Enter in the blocks tree.
        if (widget->window() == this && !chord &&
            ((m_mainPageControl->isAncestorOf(widget) && !takesTypedKeys(widget)) ||
             (enter && (widget == m_blocksTree || m_blocksTree->isAncestorOf(widget))))) {
            try {
                // A key the controller used goes no further. One it did not use, or one that ended
                // in an error, is still given to the widget.
                if (m_controller.keyPressed(key)) {
                    return true;
                }
            } catch (const ApplicationException& e) {
                showError(e);
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::tabStripContextMenu(const QPoint& point) {
    QTabBar* bar = m_mainPageControl->tabBar();
    const int tab = bar->tabAt(point);
    // The click was on the strip but beside its tabs.
    if (tab < 0) {
        return;
    }
    QWidget* sheet = m_mainPageControl->widget(tab);
    // The close command is the shared action from the File menu, so the clicked tab is brought to
    // the front before the menu opens.
    if (m_mainPageControl->currentWidget() != sheet) {
        activateSheet(sheet);
        guarded([&] { m_controller.tabChanged(); });
    }
    auto* menu = new QMenu(this);
    menu->setObjectName("TabMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    updateActions();
    menu->addAction(action("FileClose1"));
    menu->addAction(action("FileCloseAll1"));
    menu->popup(bar->mapToGlobal(point));
}

// ---- Message pane, placement, dialogs ----

void TMainForm::appendMessage(const std::string& line) {
    m_messageEdit->appendMessage(line);
}

WindowPlacement TMainForm::getPlacement() {
    // A maximized window reports the size it would return to, so the stored rectangle is never the
    // maximized one.
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    return {normal.x(), normal.y(), normal.width(), normal.height(), isMaximized()};
}

void TMainForm::setPlacement(const WindowPlacement& placement) {
    if (placement.maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // The window belongs to the screen under its centre. For (-50, 20, 3000 x 500) that is the
    // point (1450, 270), found on a 1920 x 1080 screen at the origin although the left edge lies
    // outside. A centre on no screen, as after one was unplugged, falls back to the primary
    // screen.
    QScreen* screen = QGuiApplication::screenAt(
        QPoint(placement.x + placement.width / 2, placement.y + placement.height / 2));
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    WindowPlacement clamped = placement;
    if (screen != nullptr) {
        // The available area leaves out panels and task bars, so the window does not end up
        // beneath them.
        const QRect area = screen->availableGeometry();
        clamped = clampToScreen(placement, {area.x(), area.y(), area.width(), area.height()});
    }
    setGeometry(clamped.x, clamped.y, clamped.width, clamped.height);
}

void TMainForm::withdraw(WithdrawnCommand command) {
    // Kept for commands without an action of their own: blocksTreeContextMenu looks here each time
    // it builds its menu. For those the name below is null and there is nothing to hide.
    m_withdrawn.insert(command);
    // Hidden and disabled: neither a menu nor a shortcut reaches it.
    const char* name = command == WithdrawnCommand::NewLustreFile ? "FileNewLustreFile1"
                       : command == WithdrawnCommand::Tune        ? "ProjectTune1"
                                                                  : nullptr;
    if (QAction* item = name != nullptr ? action(name) : nullptr) {
        item->setVisible(false);
        item->setEnabled(false);
    }
}

bool TMainForm::runSaveFilesDialog(SaveFilesList& files) {
    return saveFilesDialog()->run(files);
}

DocumentFrame* TMainForm::createSchematicFrame(Schematic& schematic, Clipboard& clipboard) {
    auto* frame = new TSchematicFrame(m_editorHost, this);
    // The hooks tie every schematic tab to the window's single properties form. The first two, for
    // showing an element and for opening the form, create it if needed. The others report a closed
    // tab, a reloaded schematic or a repaint, and do nothing while there is no form.
    frame->setPropertiesHook({[this](TSchematicFrame& tab, Schematic& shown, SchematicElement* element) {
                                  TPropertiesForm& form = propertiesForm();
                                  // The project directory is passed in before each setup, so the
                                  // form follows a change of project.
                                  form.setProjectDirectory(m_controller.getProject().getDirectory());
                                  form.setup(&m_editorHost, &shown, &tab, element);
                              },
                              [this] {
                                  TPropertiesForm& form = propertiesForm();
                                  form.show();
                                  form.raise();
                              },
                              [this](TSchematicFrame& tab) {
                                  if (m_propertiesForm != nullptr) {
                                      m_propertiesForm->frameClosed(&tab);
                                  }
                              },
                              [this](Schematic& shown) {
                                  if (m_propertiesForm != nullptr) {
                                      m_propertiesForm->schematicReloaded(&shown);
                                  }
                              },
                              [this](TSchematicFrame& tab) {
                                  // A hidden window reads the sheet again when it is shown; a
                                  // simulation's steps repaint every tab and must not refill it.
                                  if (m_propertiesForm != nullptr && m_propertiesForm->isVisible() &&
                                      m_propertiesForm->state().shownFrame() == &tab) {
                                      m_propertiesForm->refresh();
                                  }
                              }});
    frame->setPrinter(&printer());
    frame->setup(schematic, clipboard);
    return frame;
}

// Created at first use as a child of the window and shared by all schematic tabs.
TPropertiesForm& TMainForm::propertiesForm() {
    if (m_propertiesForm == nullptr) {
        m_propertiesForm = new TPropertiesForm(this);
    }
    return *m_propertiesForm;
}

void TMainForm::addBlockToSchematic(DocumentFrame* frame, Block& block) {
    // The tab needs shared ownership, which the reference cannot give, so the block is looked up
    // again by name. Nothing is added if the library does not have it or the frame is no schematic
    // tab.
    if (auto* schematicFrame = dynamic_cast<TSchematicFrame*>(frame)) {
        if (std::shared_ptr<Block> shared = m_controller.getLibrary().findBlock(block.getName())) {
            schematicFrame->addBlock(shared);
        }
    }
}

// Meant to be called again and again while the command runs: each call delivers the pending events
// once and returns. The first call for a wait records it and sets the busy cursor, and a later one
// opens the box when it is due.
void TMainForm::waitForCommand(CommandWait& wait) {
    // Override cursors are stacked. Setting one only for a new wait matches the single restore in
    // commandEnded; one per call would leave the busy cursor behind.
    if (m_commandWait != &wait) {
        m_commandWait = &wait;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    if (m_commandWaitBox == nullptr && wait.boxDue()) {
        m_commandWaitBox = new TCommandWaitBox(wait.command(), this);
        connect(m_commandWaitBox, &TCommandWaitBox::stopPressed, this, [this] {
            if (m_commandWait != nullptr) {
                m_commandWait->stop();
                m_commandWaitBox->showStopping();
            }
        });
        // The user may have asked to close the window, and so to stop the command, before the box
        // was due.
        if (wait.isStopping()) {
            m_commandWaitBox->showStopping();
        }
        m_commandWaitBox->show();
        m_commandWaitBox->raise();
        m_commandWaitBox->activateWindow();
    }
    // Input is delivered now, and the event filter drops what is not meant
    // for the box: held back instead, it would be carried out once the
    // command has ended, on whatever is under the pointer then.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TMainForm::commandEnded(CommandWait& wait) {
    // No wait was recorded, so no cursor was set and there is none to restore.
    if (m_commandWait == nullptr) {
        return;
    }
    // Cleared first: from here on the event filter lets input through again and closeEvent takes
    // its normal way.
    m_commandWait = nullptr;
    QApplication::restoreOverrideCursor();
    if (m_commandWaitBox != nullptr) {
        // The member is already null while the box is being destroyed, so events sent during that
        // time do not find a half-deleted box through it.
        delete std::exchange(m_commandWaitBox, nullptr);
        // The box had the keyboard; the window takes it back.
        activateWindow();
    }
    if (wait.closeWhenEnded()) {
        // Out of the command's handler first; the close asks its save questions as always.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

bool TMainForm::takesInputDuringWait(QObject* receiver) const {
    // Input is let through to two windows, the wait box and the active modal dialog, such as the
    // question asked in closeEvent. Either may be missing.
    for (QWidget* allowed : {static_cast<QWidget*>(m_commandWaitBox), QApplication::activeModalWidget()}) {
        if (allowed == nullptr) {
            continue;
        }
        // An input event reaches the native window object before any widget. Were it dropped
        // there, the widgets inside would never see it.
        if (receiver == static_cast<QObject*>(allowed->windowHandle())) {
            return true;
        }
        // Covers the window itself and all widgets in it, such as the Stop button.
        if (auto* widget = qobject_cast<QWidget*>(receiver);
            widget != nullptr && widget->window() == allowed) {
            return true;
        }
    }
    return false;
}

std::string TMainForm::schematicContextPath(DocumentFrame* frame) {
    if (auto* schematicFrame = dynamic_cast<TSchematicFrame*>(frame)) {
        return schematicFrame->getContextPath();
    }
    // Frames that are no schematic tabs answer with the root path.
    return "/";
}

std::unique_ptr<SignalsTab> TMainForm::createSimulatorSignalsTab() {
    auto* frame = new TSignalsFrame();
    frame->setObjectName("SimulatorSignalsFrame");
    setUpSignalsFrame(*frame);
    return std::make_unique<TSignalsTab>(frame);
}

// Shared by the simulator's tab and the data-file tabs, so both can print and both add a saved
// settings file to the project.
void TMainForm::setUpSignalsFrame(TSignalsFrame& frame) {
    frame.setPrinter(&printer());
    // A settings file the tab wrote becomes a member of the project.
    connect(&frame, &TSignalsFrame::settingsSaved, this, [this](const QString& path) {
        guarded([&] { m_controller.addFileToProject(toStdString(path), true); });
    });
}

// ---- Lustre text, symbol and data-file tabs; the save-files dialog ----

DocumentFrame* TMainForm::createTextFrame(TextSource& source, Clipboard& clipboard) {
    auto* frame = new TTextFrame(this);
    frame->setup(source, clipboard);
    frame->setPrinter(&printer());
    return frame;
}

DocumentFrame* TMainForm::createSymbolFrame(std::shared_ptr<Block> block, std::shared_ptr<Source> source,
                                            Clipboard& clipboard) {
    // The leading "::" selects the free function; the method of the same name would hide it here.
    return ::createSymbolFrame(this, m_editorHost, std::move(block), std::move(source), clipboard);
}

std::unique_ptr<SignalsTab> TMainForm::createDataFileSignalsTab() {
    auto* frame = new TSignalsFrame();
    setUpSignalsFrame(*frame);
    return std::make_unique<TSignalsTab>(frame);
}

void TMainForm::setSchematicContext(DocumentFrame* frame, const std::string& contextPath,
                                    const std::string& parentFile) {
    // Frames of other kinds are passed over without an error.
    if (auto* schematicFrame = dynamic_cast<TSchematicFrame*>(frame)) {
        schematicFrame->setContextPath(contextPath);
        schematicFrame->setParentFile(parentFile);
    }
}

// Made at first use and then reused; as a child of the window it is deleted with it.
TSaveFilesDialog* TMainForm::saveFilesDialog() {
    if (m_saveFilesDialog == nullptr) {
        m_saveFilesDialog = new TSaveFilesDialog(this);
    }
    return m_saveFilesDialog;
}

void TMainForm::showHelp() {
    if (m_helpWindow == nullptr) {
        m_helpWindow = new THelpWindow(this);
    }
    // Loaded on each call, so asking for help again returns to this page even after the user has
    // followed links. Raising the window brings it forward when it was open behind others.
    m_helpWindow->showPage(m_helpFile);
    m_helpWindow->show();
    m_helpWindow->raise();
}

void TMainForm::showAbout() {
    if (m_aboutDialog == nullptr) {
        m_aboutDialog = new TAboutDialog(this);
    }
    // Modal: the call returns when the box is closed, and the same box is shown again next time.
    m_aboutDialog->exec();
}
