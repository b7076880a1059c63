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
/// - `SymbolCommands`: the commands by id, the keys, the clipboard, undo
///   and redo;
/// - `SymbolPainter`: the painting of the canvas and the preview box.
/// The parts share the editor's `SymbolDocument` (the block, the selection
/// and the undo history, changed through `SymbolEdit`s) and read its
/// `SymbolViewState`; what else they need of the editor they ask through
/// `SymbolEditorServices`. None of them reaches into the editor.
///
/// The block is the library's object and is edited in place; every edit
/// marks the source that defines the block modified. Coordinates of mouse
/// events are pixels of the canvas; symbol points are
/// trunc((pixel - margin pixels) / zoom).
///
/// Until `setup` the editor paints an empty area and ignores the mouse,
/// the keys and the commands.

#include "editors/SymbolDocument.h"
#include "editors/SymbolEditorView.h"
#include "editors/SymbolViewState.h"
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

class SymbolEditor : public SymbolEditorServices {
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

    Block* getBlock() const { return m_document.block(); }
    std::string getBlockName() const;
    Source* getSource() const { return m_document.source(); }
    void markModified();
    int32_t getGridSize() const { return m_state.gridSize; }
    /// Sizes below 1 are refused (the grid is drawn and snapped to).
    void setGridSize(int32_t size);
    /// Brings graphics and ports inside the block after a size change.
    void clampToBlock();
    void rebuildPreview() override;
    /// Repaints the canvas and rebuilds the preview.
    void refresh();

    // ---- View ----
    void setZoom(float zoom, int32_t anchorX, int32_t anchorY) override;
    void zoomIn(int32_t x, int32_t y) override;
    void zoomOut(int32_t x, int32_t y) override;
    /// An item of the zoom box was chosen.
    void zoomBoxChange(int index);
    /// The zoom box was left or Enter was pressed in it.
    void zoomBoxEntered(const std::string& text);
    float getZoom() const { return m_state.zoom; }
    void setShowGrid(bool show);
    void setSnapToGrid(bool snap) { m_state.snapToGrid = snap; }
    void setShowPortNames(bool show);
    void setShowPreview(bool show) { m_state.showPreview = show; }
    bool getShowPreview() const { return m_state.showPreview; }
    const DrawParams& getDrawParams() const { return m_state.drawParams; }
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
    SymbolTool getTool() const { return m_state.tool; }
    void cancelPoints();
    bool enteringPoints() const;
    /// Imports a picture chosen in the picture dialog.
    void importPicture();
    /// A click on the colour grid: the left button sets lines, others fills.
    void colorGridClicked(bool leftButton, Color foreground, Color background);
    void foregroundClicked();
    void backgroundClicked();
    Color getForeground() const { return m_state.foreground; }
    Color getBackground() const { return m_state.background; }
    void setLineStyle(LineStyle style);
    void toggleArrowStart();
    void toggleArrowEnd();
    void changeFont() override;
    /// Enter in the text editor with its text.
    void textEditorEnter(const std::string& text);
    /// Escape in the text editor.
    void textEditorEscape();
    /// The text editor lost the focus: what it held is dropped.
    void textEditorExit() { m_document.setEditedText(nullptr); }
    Graphic* getEditedText() const { return m_document.editedText(); }

    // ---- Commands, keys, clipboard and undo (`SymbolCommands`) ----
    bool isCommandEnabled(int id) const;
    void executeCommand(int id);
    const std::string& undoText() const;
    const std::string& redoText() const;
    void keyDown(int key);
    /// Records the step `name` of what `kind` names now, before the changes
    /// that follow (the properties window's block resize).
    void makeUndoEvent(SymbolSnapshot kind, const std::string& name);
    void undo();
    void redo();
    void copyToClipboard();
    void cutToClipboard();
    void pasteFromClipboard();
    void selectAll();
    void deleteSelection();
    SymbolMenuState menuState() const;
    /// Sets the properties window up for this tab's block or first selected port.
    void setupProperties() override;

    // ---- State for the tab and for tests ----
    GraphicCollection& graphics() { return m_document.graphics(); }
    GraphicSelection& selection() { return m_document.selection(); }
    const std::vector<std::shared_ptr<Port>>& selectedPorts() const { return m_document.selectedPorts(); }
    SfActionHandler& history() { return m_document.history(); }
    Graphic* getLastCreated() const { return m_document.lastCreated(); }
    BlockInstance* getPreview() const { return m_preview.get(); }
    /// The pointer gesture in progress.
    const SymbolGesture& gesture() const;

    static constexpr float margin = SymbolViewState::margin;
    static constexpr Color backgroundColour = SymbolViewState::backgroundColour;
    static constexpr Color borderColour = SymbolViewState::borderColour;

private:
    void showProperties() override;
    void refreshPropertiesLater() override;
    void zoomToLevel(float level, int32_t x, int32_t y);
    /// Records "Line Properties" and changes the first selected line, when it is one.
    void changeFirstLine(const std::function<void(GLine&)>& change);
    void applyColour(bool line, Color colour);
    void updateCanvasGeometry();

    SymbolEditorView& m_view;
    SymbolPropertiesWindow* m_properties;
    SymbolDocument m_document;
    SymbolViewState m_state;
    std::unique_ptr<BlockInstance> m_preview;
    /// The zoom box's item chosen last (-1: none since the zoom last changed
    /// otherwise) and the mark that ignores its change reports while one runs.
    int m_zoomBoxLastIndex = -1;
    bool m_zoomBoxRunning = false;

    // The parts of the editor, last so that they go first; the painter reads the gesture.
    std::unique_ptr<SymbolCommands> m_commands;
    std::unique_ptr<SymbolGesture> m_gesture;
    std::unique_ptr<SymbolPainter> m_painter;
};
