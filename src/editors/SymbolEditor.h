#pragma once
/// The editing core of one symbol editor tab: the edited block's graphics
/// and ports, the selection, the tools, the zoom and the view switches. The
/// tab widget (`TSymbolFrame`) converts Qt events into the calls below and
/// paints with `paint` and `paintPreview`; everything the core asks of the
/// screen goes through `SymbolEditorView`, so tests drive the core with a
/// fake view.
///
/// The editor owns three parts, each in a unit of its own, and its public
/// operations lead to them, so callers see one editor:
/// - `SymbolGesture`: the pointer gestures (press, move, release) and their
///   transition table;
/// - `SymbolCommands`: the commands by id, the keys, the clipboard and the
///   undo history;
/// - `SymbolPainter`: the painting of the canvas and the preview box.
/// The parts work on the editor's state directly (they are its friends);
/// nothing else does.
///
/// The block is the library's object and is edited in place; every edit
/// marks the source that defines the block modified. Coordinates of mouse
/// events are pixels of the canvas; symbol points are
/// trunc((pixel - margin pixels) / zoom).
///
/// Until `setup` the editor paints an empty area and ignores the mouse,
/// the keys and the commands.

#include "editors/GraphicCollection.h"
#include "editors/GraphicSelection.h"
#include "editors/SymbolUndoHistory.h"
#include "foundation/KeyCodes.h"
#include "schematic/SchematicElement.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BlockInstance;
class Clipboard;
class Source;
class SymbolCommands;
class SymbolGesture;
class SymbolPainter;
class SymbolPropertiesWindow;

enum class SymbolTool : int {
    SelectTool = 0,
    ZoomTool = 1,
    ScrollTool = 2,
    RectangleTool = 3,
    LineTool = 4,
    CircleTool = 5,
    ArcTool = 6,
    PolygonTool = 7,
    TextTool = 8,
};

/// Modifier keys of a mouse event, combined as flags.
enum SymbolModifier : unsigned { ModShift = 1, ModAlt = 2, ModCtrl = 4 };

enum class SymbolCursor { Default, Cross, IBeam, SizeWE, SizeNS, SizeNWSE, SizeNESW };

/// What the canvas's pop-up menu shows.
struct SymbolMenuState {
    bool fontVisible = false;
    bool orderVisible = false;
    bool propertiesEnabled = false;
    bool arrowheadsVisible = false;
    bool lineStyleVisible = false;
    bool arrowStart = false;
    bool arrowEnd = false;
    LineStyle lineStyle = LineStyle::Solid;
};

/// What the core asks of the tab's widgets.
class SymbolEditorView {
public:
    virtual ~SymbolEditorView() = default;
    /// Repaints the canvas (the preview follows).
    virtual void repaint() = 0;
    virtual void setCursor(SymbolCursor cursor) = 0;
    /// Gives the canvas's scroll box the focus (hides the text editor).
    virtual void focusCanvas() = 0;
    /// The scroll box's outer size and the size of its visible area, in pixels.
    virtual Size viewportOuterSize() = 0;
    virtual Size viewportClientSize() = 0;
    virtual Point scrollPosition() = 0;
    virtual void setScrollPosition(Point position) = 0;
    /// The canvas's size in pixels; the preview box sits right of it.
    virtual void setCanvasSize(Size size) = 0;
    virtual void setPreviewSize(Size size) = 0;
    /// The zoom box's text and whether zooming in and out are possible.
    virtual void zoomChanged(const std::string& text, bool canZoomIn, bool canZoomOut) = 0;
    /// The in-place text editor over `box` (pixels of the visible area).
    virtual void showTextEditor(const Rect& box, const std::string& text) = 0;
    /// The colour dialog; none when cancelled.
    virtual std::optional<Color> chooseColor(Color initial) = 0;
    /// The font dialog with a font name and size; false when cancelled.
    virtual bool chooseFont(std::string& name, int32_t& size) = 0;
    /// The picture-open dialog; none when cancelled.
    virtual std::optional<std::string> choosePictureFile() = 0;
};

class SymbolEditor {
public:
    /// The zoom levels of the buttons and the zoom box.
    static constexpr float symbolZoomLevels[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};

    SymbolEditor(SymbolEditorView& view, SymbolPropertiesWindow* properties);
    ~SymbolEditor();
    SymbolEditor(const SymbolEditor&) = delete;
    SymbolEditor& operator=(const SymbolEditor&) = delete;

    /// Attaches the editor to a block, once, and zooms to fit. `source` (the
    /// defining source) and `clipboard` may be null.
    void setup(std::shared_ptr<Block> block, std::shared_ptr<Source> source, Clipboard* clipboard);

    /// Zooms so that the block with its margin fills the scroll box.
    void zoomToFit();

    Block* getBlock() const { return m_block.get(); }
    std::string getBlockName() const;
    Source* getSource() const { return m_definingSource.get(); }
    void markModified();
    int32_t getGridSize() const { return m_gridSize; }
    /// Sizes below 1 are refused (the grid is drawn and snapped to).
    void setGridSize(int32_t size);
    /// Brings graphics and ports inside the block after a size change.
    void clampToBlock();
    void rebuildPreview();
    /// Repaints the canvas and rebuilds the preview.
    void refresh();

    // ---- View ----
    void setZoom(float zoom, int32_t anchorX, int32_t anchorY);
    void zoomIn(int32_t x, int32_t y);
    void zoomOut(int32_t x, int32_t y);
    /// An item of the zoom box was chosen.
    void zoomBoxChange(int index);
    /// The zoom box was left or Enter was pressed in it.
    void zoomBoxEntered(const std::string& text);
    float getZoom() const { return m_zoomFactor; }
    void setShowGrid(bool show);
    void setSnapToGrid(bool snap) { m_snapToGrid = snap; }
    void setShowPortNames(bool show);
    void setShowPreview(bool show) { m_showPreview = show; }
    bool getShowPreview() const { return m_showPreview; }
    const DrawParams& getDrawParams() const { return m_drawParams; }
    Size canvasSize() const;

    // ---- Painting (done by `SymbolPainter`) ----
    /// Paints the canvas area `clip` (canvas pixels) into `canvas`, whose
    /// origin is the clip's top-left corner.
    void paint(Canvas& canvas, const Rect& clip);
    /// Paints the preview box of size `box`, area `clip`, likewise.
    void paintPreview(Canvas& canvas, const Rect& clip, Size box);

    // ---- Mouse (the gestures are `SymbolGesture`'s) ----
    void mouseDown(int32_t x, int32_t y, unsigned modifiers);
    void mouseMove(int32_t x, int32_t y, unsigned modifiers);
    void mouseUp(int32_t x, int32_t y, unsigned modifiers);
    void mouseEnter();
    void mouseLeave();
    std::shared_ptr<Port> portAt(int32_t x, int32_t y) const;
    Rect portBox(const Port& port) const;
    void togglePortAt(int32_t x, int32_t y);
    void toggleGraphicAt(int32_t x, int32_t y);
    void selectInBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void movePorts(int32_t dx, int32_t dy);
    void resizeSelection(int32_t dx, int32_t dy);
    int32_t snap(int32_t value) const;

    // ---- Tools ----
    /// A tool button: ends points being entered and hides the text editor as each tool does.
    void selectTool(SymbolTool tool);
    SymbolTool getTool() const { return m_currentTool; }
    void cancelPoints();
    bool enteringPoints() const;
    /// Imports a picture chosen in the picture dialog.
    void importPicture();
    /// A click on the colour grid: the left button sets lines, others fills.
    void colorGridClicked(bool leftButton, Color foreground, Color background);
    void foregroundClicked();
    void backgroundClicked();
    Color getForeground() const { return m_foreground; }
    Color getBackground() const { return m_background; }
    void setLineStyle(LineStyle style);
    void toggleArrowStart();
    void toggleArrowEnd();
    void changeFont();
    /// Enter in the text editor with its text.
    void textEditorEnter(const std::string& text);
    /// Escape in the text editor.
    void textEditorEscape();
    /// The text editor lost the focus: what it held is dropped.
    void textEditorExit() { m_editedText = nullptr; }
    Graphic* getEditedText() const { return m_editedText; }

    // ---- Commands, keys, clipboard and undo (`SymbolCommands`) ----
    bool isCommandEnabled(int id) const;
    void executeCommand(int id);
    const std::string& undoText() const;
    const std::string& redoText() const;
    void keyDown(int key);
    void makeUndoEvent(SymbolSnapshot kind, const std::string& name);
    /// The event `makeUndoEvent` adds, for a caller that adds it only when
    /// the edit changed something; null for `SymbolSnapshot::None`.
    std::unique_ptr<SfActionEvent> buildUndoEvent(SymbolSnapshot kind, const std::string& name);
    /// Records that the graphics were just added, so that undo takes them out.
    void recordAdded(const std::vector<Graphic*>& graphics, const std::string& name);
    void undo();
    void redo();
    void copyToClipboard();
    void cutToClipboard();
    void pasteFromClipboard();
    void selectAll();
    void deleteSelection();
    SymbolMenuState menuState() const;
    /// Sets the properties window up for this tab's block or first selected port.
    void setupProperties();

    // ---- State for the tab and for tests ----
    GraphicCollection& graphics() { return *m_graphics; }
    GraphicSelection& selection() { return m_selection; }
    const std::vector<std::shared_ptr<Port>>& selectedPorts() const { return m_selectedPorts; }
    SfActionHandler& history();
    Graphic* getLastCreated() const { return m_lastCreated; }
    BlockInstance* getPreview() const { return m_preview.get(); }
    /// The pointer gesture in progress.
    const SymbolGesture& gesture() const;

    static constexpr float margin = 20.0f;
    static constexpr Color backgroundColour = 0xEEEEEE;
    static constexpr Color borderColour = 0xDDDDDD;

private:
    friend class SymbolCommands;
    friend class SymbolGesture;
    friend class SymbolPainter;

    void zoomToLevel(float level, int32_t x, int32_t y);
    /// Records "Line Properties" and changes the first selected line, when it is one.
    void changeFirstLine(const std::function<void(GLine&)>& change);
    bool snapping() const { return m_snapToGrid && m_gridSize > 0; }
    void clampPoint(int32_t& x, int32_t& y) const;
    void clampLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;
    /// Removes the graphic from the collection and deletes it, keeping the ids and the text editor right.
    void eraseGraphic(Graphic* graphic);
    void applyColour(bool line, Color colour);
    GLine* firstLine() const;
    GText* firstText() const;
    void updateCanvasGeometry();

    SymbolEditorView& m_view;
    SymbolPropertiesWindow* m_properties;

    std::shared_ptr<Block> m_block;
    std::unique_ptr<GraphicCollection> m_graphics;
    GraphicSelection m_selection;
    Graphic* m_lastCreated = nullptr;
    std::vector<std::shared_ptr<Port>> m_selectedPorts;
    std::shared_ptr<Source> m_definingSource;
    std::unique_ptr<BlockInstance> m_preview;
    int32_t m_blockWidth = 0, m_blockHeight = 0;
    Graphic* m_editedText = nullptr;
    DrawParams m_drawParams;

    SymbolTool m_currentTool = SymbolTool::SelectTool;
    float m_zoomFactor = 1.0f;
    /// The zoom box's item chosen last (-1: none since the zoom last changed
    /// otherwise) and the mark that ignores its change reports while one runs.
    int m_zoomBoxLastIndex = -1;
    bool m_zoomBoxRunning = false;
    bool m_showGrid = false, m_snapToGrid = false, m_showPreview = false, m_showPortNames = false;
    int32_t m_gridSize = 8;
    int32_t m_marginPixelsX = 20, m_marginPixelsY = 20;
    Color m_foreground = 0x000000, m_background = 0xFFFFFF;
    std::string m_fontName = "Microsoft Sans Serif";

    // The parts of the editor, last so that they go first: the undo history
    // refers to the graphics and ports above.
    std::unique_ptr<SymbolCommands> m_commands;
    std::unique_ptr<SymbolPainter> m_painter;
    std::unique_ptr<SymbolGesture> m_gesture;
};
