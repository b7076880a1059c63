#pragma once
/// The document tab in which one schematic is shown and edited: a toolbar of
/// tools, view switches and zoom controls over a scrolled canvas, an in-place
/// text editor and a pop-up menu. The rules live in `SchematicEditor`; this
/// class turns Qt events into its calls (pixels into schematic units, Qt's
/// double click back into the order the editor expects) and paints what it
/// draws, through one off-screen image shared by every schematic tab and
/// only over the exposed rectangle.
///
/// The schematic, clipboard, host and printer are borrowed and outlive the
/// tab; the main window owns the tab. The one properties window of all
/// schematic tabs is reached through `SchematicPropertiesHook`, which is
/// told when the tab closes so that the window drops its pointers.

#include "editors/PropertiesHost.h"
#include "editors/SchematicEditor.h"
#include "editors/SchematicEditorView.h"
#include "foundation/ui/TTabFrame.h"

#include <functional>
#include <memory>
#include <string>

class Clipboard;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QScrollArea;
class QToolButton;
class Schematic;
class SchematicEditorHost;
class TSchematicFrame;

/// The properties window as a schematic tab calls it.
struct SchematicPropertiesHook {
    /// Shows the element (null: the schematic itself) of the tab's schematic.
    std::function<void(TSchematicFrame& frame, Schematic& schematic, SchematicElement* element)> setup;
    /// Brings the window up.
    std::function<void()> show;
    /// The tab is going: the window forgets it and its schematic.
    std::function<void(TSchematicFrame& frame)> frameClosed;
    /// The schematic's elements were made anew: the window shows it afresh.
    std::function<void(Schematic& schematic)> reloaded;
    /// The tab's schematic changed by another path (a rename across the
    /// project, a compile, a reload): the window, when it shows this tab,
    /// shows the schematic as it now is.
    std::function<void(TSchematicFrame& frame)> changed;
};

class TSchematicFrame : public TTabFrame, public PropertiesFrame, private SchematicEditorView {
    Q_OBJECT

public:
    explicit TSchematicFrame(SchematicEditorHost& host, QWidget* parent = nullptr);
    ~TSchematicFrame() override;

    /// Attaches the document; the view switches follow the host's options.
    void setup(Schematic& schematic, Clipboard& clipboard);
    void setPropertiesHook(SchematicPropertiesHook hook) { m_properties = std::move(hook); }
    /// The printer `print` uses; without one the tab makes its own.
    void setPrinter(QPrinter* printer) { m_printer = printer; }

    void setContextPath(const std::string& path);
    const std::string& getContextPath() const { return m_editor.getContextPath(); }
    void setParentFile(const std::string& file);
    /// The six view buttons follow the shared options.
    void applyViewOptions();
    void updateCanvasSize() override;
    /// Places an instance of a library block at a free place.
    void addBlock(const std::shared_ptr<Block>& block);
    /// Prints the whole sheet on one page of the printer.
    void print();

    SchematicEditor& editor() { return m_editor; }
    Schematic* getSchematic() const { return m_editor.getSchematic(); }

    // TTabFrame
    bool isFocused() override;
    using TTabFrame::setFocus;
    void setFocus() override;
    bool isCommandEnabled(int id) override;
    const std::string& undoText() override;
    const std::string& redoText() override;
    void executeCommand(int id) override;
    void keyDown(int key) override;
    void refresh() override;
    void blockChanged(Block* block) override;

protected:
    /// The tab became the shown one: a view switch changed in another tab shows here too.
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class SheetWidget;
    friend class SheetWidget;

    // SchematicEditorView
    void takeFocus() override { setFocus(); }
    void invalidate() override;
    void setCursor(EditorCursor cursor) override;
    int getScrollX() override;
    int getScrollY() override;
    void setScroll(int x, int y) override;
    int getClientWidth() override;
    int getClientHeight() override;
    void setCanvasSize(int width, int height) override;
    void showZoom(float zoom, int index) override;
    void showTextEditor(int x, int y, const std::string& text) override;
    bool isTextEditorVisible() override;
    void refreshProperties(SchematicElement* element) override;
    void showProperties() override;
    void schematicReloaded() override;

    QToolButton* addButton(const char* name, const char* icon, const QString& text, const QString& hint,
                           bool checkable, bool down);
    void toggle(QToolButton* button);
    void chooseTool(SchematicTool tool);
    void nameEditEnter();
    void zoomBoxEntered();
    void showMenu(const QPoint& globalPos);

    SchematicEditorHost& m_host;
    SchematicEditor m_editor;
    Clipboard* m_clipboard = nullptr;
    SchematicPropertiesHook m_properties;
    QPrinter* m_printer = nullptr;
    std::unique_ptr<QPrinter> m_ownPrinter;
    std::string m_undoText;
    std::string m_redoText;

    QScrollArea* m_scrollBox;
    SheetWidget* m_canvas;
    QLineEdit* m_nameEdit;
    QToolButton* m_selectTool;
    QToolButton* m_zoomTool;
    QToolButton* m_scrollTool;
    QToolButton* m_showNames;
    QToolButton* m_showValues;
    QToolButton* m_showPortNames;
    QToolButton* m_showFrame;
    QToolButton* m_showGrid;
    QToolButton* m_snapToGrid;
    QToolButton* m_zoomOut;
    QComboBox* m_zoomBox;
    QToolButton* m_zoomIn;
    QToolButton* m_parent;
    QLabel* m_pathText;
    QMenu* m_menu;
};
