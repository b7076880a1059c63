#pragma once
/// The state and rules of a schematic editor tab, without widgets: the tool,
/// the gesture in progress, the zoom, the commands and keys, block placement
/// and the painting of the canvas. The tab (`TSchematicFrame`) turns Qt
/// events into the calls below and paints what `paint` draws; tests drive it
/// with a fake view and host.
///
/// A gesture is a state machine over `SchematicEditMode`, fed with press,
/// move and release in schematic units:
///
///     None --press on instance / wire / text / size box / port / nothing-->
///          MoveSelection / MoveSegment / TextPressed / ResizeBlock / Wiring / RubberBand
///     None --press with the zoom (scroll) tool--> ZoomRectangle (Scroll)
///     TextPressed --move, text of an instance--> MoveSelection
///     Wiring --release on the start port--> Wiring, pending: the wire follows
///          the pointer until the next click
///     any --release--> None;  a drag from the blocks tree: DragLibraryBlock
///
/// Every change goes through `Schematic`, and each release ends the
/// document's gesture, so that a drag is one undo step.
///
/// The sheet changes behind the editor too (Undo from the menu, a rename
/// across the project, the properties window, a reload, a compile, Auto
/// Value), and any change may delete what the editor points at. So no
/// element pointer is used across events unchecked: each event first
/// compares the sheet's element generation with the one the pointers were
/// taken at, and when elements went since, the hover is dropped (with every
/// highlight) and the wire's start, the resized instance and the pressed or
/// edited text are found again by their names; the slid wire is dropped.
///
/// Owns nothing: the schematic, view and host outlive it.

#include "schematic/SchematicElement.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Block;
class BlockInstance;
class Clipboard;
class Connection;
class EditableText;
class Options;
class PortInstance;
class Schematic;
class SchematicEditorHost;
class SchematicEditorView;

enum class SchematicTool : int32_t { Select = 0, Zoom = 1, Scroll = 2 };

enum class SchematicEditMode : int32_t {
    None = 0,
    DragLibraryBlock = 1,
    MoveSelection = 2,
    ResizeBlock = 3,
    TextPressed = 4,
    RubberBand = 5,
    Wiring = 6,
    MoveSegment = 7,
    ZoomRectangle = 8,
    Scroll = 9,
};

/// The six view switches of the toolbar, each mirroring one option.
enum class ViewSwitch { SignalNames, Values, PortNames, Frame, Grid, SnapToGrid };

/// Where a printed page draws: the drawing record and the clip box in printer pixels.
struct SchematicPrintLayout {
    SchematicDrawParams params;
    Rect clip;
};

class SchematicEditor {
public:
    static constexpr std::array<float, 9> zoomLevels{0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 3.0f, 4.0f};
    /// The text the zoom box shows for a factor: "237%".
    static std::string zoomText(float zoom);

    SchematicEditor(SchematicEditorView& view, SchematicEditorHost& host);

    /// Attaches the document and the clipboard; the view switches come from
    /// the host's options from then on.
    void setup(Schematic& schematic, Clipboard& clipboard);
    Schematic* getSchematic() const { return m_schematic; }
    Options& getOptions() const;

    void setContextPath(const std::string& path) { m_contextPath = path; }
    const std::string& getContextPath() const { return m_contextPath; }
    void setParentFile(const std::string& file) { m_parentFile = file; }
    const std::string& getParentFile() const { return m_parentFile; }
    /// Pop Context: reopens the parent file, when there is one.
    void openParent();

    // ---- Tools and view switches ----
    SchematicTool getTool() const { return m_tool; }
    /// Choosing the zoom or scroll tool drops a pending wire.
    void setTool(SchematicTool tool);
    bool getViewSwitch(ViewSwitch which) const;
    void setViewSwitch(ViewSwitch which, bool on);

    // ---- Mouse, in schematic units ----
    void mouseDown(int32_t x, int32_t y, bool ctrl);
    void mouseMove(int32_t x, int32_t y, bool ctrl);
    void mouseUp(int32_t x, int32_t y, bool ctrl);
    /// At the pointer of the last event; comes before the second click's press.
    void doubleClick();
    void mouseLeave();
    /// A drag of a library block from the blocks tree.
    void dragEnter(int32_t x, int32_t y);
    void dragMove(int32_t x, int32_t y);
    void dragLeave();
    void drop(int32_t x, int32_t y);
    /// Enter in the in-place editor: the pressed text takes the typed text.
    void textEntered(const std::string& text);
    /// Esc: a pending wire is dropped.
    void escape();

    // ---- Commands ----
    /// Ids 13 to 15 while the in-place editor is open are the tab's.
    bool isCommandEnabled(int id) const;
    void executeCommand(int id);
    /// After every command, the tab's own included: the properties window
    /// shows the first selected element and the canvas repaints.
    void commandDone();
    /// A block definition changed: the document is rebuilt against the library.
    void blockChanged();
    /// Places an instance of a library block at a free place.
    void addBlock(const std::shared_ptr<Block>& block);

    // ---- Zoom ----
    float getZoom() const { return m_zoom; }
    int getZoomIndex() const { return m_zoomIndex; }
    /// Centre (canvas pixels at the old zoom; negative: the middle of the
    /// view) ends up in the middle of the view. Clamped to the step range.
    void setZoom(float zoom, int centreX, int centreY);
    /// One step, keeping the canvas pixel (x, y) under the pointer; negative:
    /// the middle of the view.
    void zoomIn(int x, int y);
    void zoomOut(int x, int y);
    /// The zoom box's item was chosen.
    void zoomItemChosen(int index);
    /// The zoom box's text was entered: its leading integer, in percent.
    void zoomTyped(const std::string& text);
    /// The canvas is the sheet times the zoom.
    void updateCanvasSize();
    /// Grid snap while the snap option is on: down to the grid, or to the
    /// nearest line. Coordinates of 0 or less are not snapped.
    int32_t snap(int32_t v, bool nearest) const;

    // ---- Painting and printing ----
    /// Paints the canvas rectangle `clip` (canvas pixels) onto a canvas whose
    /// origin is the rectangle's top-left corner: background, grid, sheet
    /// edge, the document, then the preview of the gesture in progress.
    void paint(Canvas& canvas, const Rect& clip, Color background);
    /// The page layout for a printable page of that size and resolution.
    SchematicPrintLayout printLayout(int32_t pageWidth, int32_t pageHeight, int32_t dpiX, int32_t dpiY) const;
    void print(Canvas& canvas, const SchematicPrintLayout& layout);

    // ---- State, for the tab's painting and for tests ----
    SchematicEditMode getMode() const { return m_mode; }
    bool isWiringPending() const { return m_wiringPending; }
    bool isButtonDown() const { return m_buttonDown; }
    SchematicElement* getHoverElement() const { return isHeldCurrent() ? m_hoverElement : nullptr; }
    EditableText* getEditedText() const { return isHeldCurrent() ? m_editedText : nullptr; }
    const SchematicDrawParams& getView() const { return m_view; }

private:
    /// An element held across events by what finds it again once the sheet
    /// deleted elements: the name of its instance or wire, and the port or
    /// constant (a frame text: its place among them).
    struct ElementName {
        enum class Kind { None, Instance, Port, NameLabel, ConstantLabel, WireLabel, FrameText };
        Kind kind = Kind::None;
        std::string owner;
        std::string part;
        std::size_t index = 0;
    };
    ElementName nameOf(const SchematicElement* element) const;
    SchematicElement* find(const ElementName& name) const;
    /// No element went since the held pointers were taken.
    bool isHeldCurrent() const;
    /// Called first by every event: see the class comment.
    void forgetGoneElements();
    void holdInstance(BlockInstance* instance);
    void holdWireStart(PortInstance* port);
    void holdText(EditableText* text);

    void setPointer(int32_t x, int32_t y, bool ctrl);
    void pressSelect();
    void hoverWhileWiring();
    void hoverIdle();
    void releaseWiring(SchematicElement* hit);
    void releaseZoomRectangle();
    void zoomStep(float zoom, int x, int y);
    void unhighlightHover();
    void renameFromText(EditableText& text, const std::string& typed);
    void prepareView();
    void paintPreview(Canvas& canvas);

    SchematicEditorView& m_ui;
    SchematicEditorHost& m_host;
    Schematic* m_schematic = nullptr;
    Clipboard* m_clipboard = nullptr;
    std::string m_contextPath;
    std::string m_parentFile;

    SchematicTool m_tool = SchematicTool::Select;
    float m_zoom = 1.0f;
    int m_zoomIndex = 3;
    float m_printMargin = 1.0f;
    SchematicDrawParams m_view;

    SchematicEditMode m_mode = SchematicEditMode::None;
    int32_t m_pointerX = 0;
    int32_t m_pointerY = 0;
    bool m_ctrl = false;
    bool m_buttonDown = false;
    /// The sheet's element generation the pointers below were taken at.
    uint64_t m_heldGeneration = 0;
    SchematicElement* m_hoverElement = nullptr;
    int32_t m_anchorX = 0;
    int32_t m_anchorY = 0;
    int32_t m_lastMoveX = 0;
    int32_t m_lastMoveY = 0;
    std::shared_ptr<Block> m_draggedBlock;
    BlockInstance* m_targetInstance = nullptr;
    PortInstance* m_wireStartPort = nullptr;
    Connection* m_targetConnection = nullptr;
    EditableText* m_editedText = nullptr;
    ElementName m_targetInstanceName;
    ElementName m_wireStartName;
    ElementName m_editedTextName;
    int m_segmentIndex = 0;
    bool m_wiringPending = false;
    bool m_ignoreNextMouseDown = false;
};
