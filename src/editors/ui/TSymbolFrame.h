#pragma once
/// The symbol editor tab: tool bars, the zoomable canvas with the preview
/// box beside it, the in-place text editor and the colour grid. It converts
/// Qt events into calls of its `SymbolEditor` and paints what the editor
/// draws; every rule lives in the editor.
///
/// All symbol tabs paint through one shared off-screen image, so that the
/// canvas never flickers while a gesture repaints it. Errors of a mouse,
/// key or button handler are shown in the error box; the `TTabFrame`
/// operations let theirs reach the controller.

#include "editors/SymbolEditor.h"
#include "editors/SymbolEditorHost.h"
#include "foundation/ui/TTabFrame.h"

#include <functional>
#include <memory>

class Canvas;
class Clipboard;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;
class QWidget;
class Source;

class TSymbolFrame : public TTabFrame, public SymbolEditorView, public SymbolEditorFrame {
    Q_OBJECT

public:
    TSymbolFrame(QWidget* parent, SymbolEditorHost& host);
    ~TSymbolFrame() override;

    /// Attaches the tab to a block, once, right after construction.
    void setup(std::shared_ptr<Block> block, std::shared_ptr<Source> source, Clipboard& clipboard);
    Block* getBlock() const override { return m_editor->getBlock(); }
    SymbolEditor& editor() { return *m_editor; }

    // TTabFrame
    bool isFocused() override;
    void setFocus() override;
    bool isCommandEnabled(int id) override;
    const std::string& undoText() override;
    const std::string& redoText() override;
    void executeCommand(int id) override;
    void keyDown(int key) override;
    void refresh() override;

    // SymbolEditorView
    void repaint() override;
    void setCursor(SymbolCursor cursor) override;
    void focusCanvas() override;
    Size viewportOuterSize() override;
    Size viewportClientSize() override;
    Point scrollPosition() override;
    void setScrollPosition(Point position) override;
    void setCanvasSize(Size size) override;
    void setPreviewSize(Size size) override;
    void zoomChanged(const std::string& text, bool canZoomIn, bool canZoomOut) override;
    void showTextEditor(const Rect& box, const std::string& text) override;
    std::optional<Color> chooseColor(Color initial) override;
    bool chooseFont(std::string& name, int32_t& size) override;
    std::optional<std::string> choosePictureFile() override;

    /// The widgets, by their form names, for tests.
    QWidget* paintBox() const { return m_paintBox; }
    QWidget* previewBox() const { return m_previewBox; }
    QLineEdit* textEdit() const { return m_textEdit; }
    QScrollArea* scrollBox() const { return m_scrollBox; }
    QMenu* popupMenu() const { return m_menu; }
    /// Paints the whole canvas into an image (screenshots, documentation).
    QImage renderCanvas();

    /// The 16 colours of the colour grid, 8 by 2 (0x00BBGGRR).
    static const Color gridColours[16];

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class SymbolPaintBox;
    friend class SymbolPreviewBox;
    friend class SymbolColourGrid;
    friend class SymbolColourIndicator;

    /// Runs a handler, showing what it throws in the error box.
    void guarded(const std::function<void()>& handler);
    void buildToolBars();
    /// The scrolled area: the sheet, and the preview beside it while shown.
    void fitContent();
    void buildMenu();
    void updateMenu();
    void paintCanvas(QWidget* box, const QRect& clip);
    void paintPreview(QWidget* box, const QRect& clip);
    /// Paints the clip area into the shared image and copies it to the box in one go.
    void paintThroughBitmap(QWidget* box, const QRect& clip,
                            const std::function<void(Canvas&, const Rect&)>& paint);

    SymbolEditorHost& m_host;
    std::unique_ptr<SymbolEditor> m_editor;
    QScrollArea* m_scrollBox = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_paintBox = nullptr;
    QWidget* m_previewBox = nullptr;
    QLineEdit* m_textEdit = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QToolButton* m_zoomInButton = nullptr;
    QToolButton* m_zoomOutButton = nullptr;
    QWidget* m_indicator = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_lineStyle = nullptr;
    QAction* m_arrowheads = nullptr;
    QAction* m_solid = nullptr;
    QAction* m_dot = nullptr;
    QAction* m_dash = nullptr;
    QAction* m_arrowStart = nullptr;
    QAction* m_arrowEnd = nullptr;
    QAction* m_font = nullptr;
    QList<QAction*> m_orderActions;
    QAction* m_properties = nullptr;
    bool m_fitted = false;
};

/// Makes a symbol editor tab for the block and sets it up; the caller puts it on a tab.
TSymbolFrame* createSymbolFrame(QWidget* parent, SymbolEditorHost& host, std::shared_ptr<Block> block,
                                std::shared_ptr<Source> source, Clipboard& clipboard);
