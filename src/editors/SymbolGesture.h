#pragma once
/// The pointer gestures of a symbol editor tab: a state machine over
/// `SymbolDragMode`, fed with press, move and release in canvas pixels,
/// that turns them into selections, moves, resizes and new shapes of a
/// `SymbolDocument`, and into zooms. Symbol points are
/// trunc((pixel - margin pixels) / zoom).
///
///     press, select tool, on a selected port     -> DragPorts    ("Move Port" recorded)
///     press, select tool, on a selection handle  -> DragHandle   ("Resize Graphic" recorded)
///     press, select tool, inside the selection's
///          box or on its one graphic             -> DragGraphics ("Move Graphic" recorded)
///     press, select tool, elsewhere              -> DragSelectBox
///     press, zoom tool                           -> DragZoom
///     press, rectangle / line / circle / arc / polygon tool
///                                                -> DragRectangle / DragLine / DragEllipse /
///                                                   DragArcBox / DragPolygon (selection cleared)
///     press, scroll or text tool                 -> DragNone
///     move, DragGraphics / DragPorts / DragHandle -> moves or resizes (in grid steps with
///                                                   snapping; the first step snaps to the grid)
///     move, a drawing mode                       -> the shape follows the pointer
///     move, DragNone                             -> the cursor shows the handle under it
///     release back at the press point            -> a click, as DragNone: the select tool
///          toggles the port or graphic there, the zoom tool zooms in (Ctrl: out), the
///          polygon tool starts entering points, the text tool opens the text editor
///     release, DragSelectBox                     -> selects what lies inside the box
///     release, DragZoom                          -> the box fills the view
///     release, DragRectangle / DragLine / DragEllipse -> adds the shape ("Add Graphic")
///     release, DragArcBox / DragPolygon          -> entering points: the arc's box is its first
///                                                   two points, the polygon's side its first two
///     every release                              -> DragNone
///
/// While points are being entered a press and a move only follow the
/// pointer and each release adds a point: an arc is made at its fourth, a
/// polygon by a click within 3 pixels of its first point or at its last
/// possible point. Another tool drops the points (`cancelPoints`).
///
/// A release that is not a move, resize or zoom clears the selection first,
/// unless the select tool's click has Ctrl held. A drag records its undo
/// step at the press, so it is one step. Owned by its `SymbolEditor`, it
/// works on the editor's document, reads its view state and asks the editor
/// (`SymbolEditorServices`) for zooms, the preview and the properties window;
/// it holds only the gesture's own state between events.

#include "editors/GraphicSelection.h"
#include "editors/SymbolEditorView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Graphic;
class SymbolDocument;
struct SymbolViewState;

enum class SymbolDragMode : int {
    DragNone = 0,
    DragSelectBox = 1,
    DragZoom = 2,
    DragRectangle = 3,
    DragLine = 4,
    DragEllipse = 5,
    DragArcBox = 6,
    DragPolygon = 7,
    DragGraphics = 8,
    DragPorts = 9,
    DragHandle = 10,
};

class SymbolGesture {
public:
    SymbolGesture(SymbolDocument& document, const SymbolViewState& state, SymbolEditorView& view,
                  SymbolEditorServices& services);

    void mouseDown(int32_t x, int32_t y, unsigned modifiers);
    void mouseMove(int32_t x, int32_t y, unsigned modifiers);
    void mouseUp(int32_t x, int32_t y, unsigned modifiers);
    /// The cursor of the current tool while the pointer is over the canvas.
    void mouseEnter();
    void mouseLeave();
    /// Resizes the selection by the handle the pointer pressed.
    void resizeSelection(int32_t dx, int32_t dy);
    void cancelPoints();
    bool enteringPoints() const { return m_points.has_value(); }

    // ---- State, for the painting ----
    SymbolDragMode mode() const { return m_dragMode; }
    bool buttonHeld() const { return m_mouseHeld; }
    /// Where the gesture started (the new text's place for the text tool), in symbol points.
    Point pressPoint() const { return {m_dragStartX, m_dragStartY}; }
    Point pointer() const { return {m_pointX, m_pointY}; }
    /// The pointer's canvas pixel at the last event.
    Point pointerPixel() const { return {m_pixelX, m_pixelY}; }
    const std::optional<std::vector<Point>>& points() const { return m_points; }
    /// The box of a drawn rectangle or ellipse: inside the block, a square
    /// with Shift, centred on the press point with Alt.
    void normalizeBox(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;

private:
    void setPointer(int32_t x, int32_t y);
    /// Moves the selected ports and shows them in the preview.
    void movePorts(int32_t dx, int32_t dy);
    void zoomBox();
    Graphic* addCreated(std::unique_ptr<Graphic> graphic);
    void createRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void createEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void createLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void createArc();
    void createPolygon();
    void enterPoint(int32_t pixelX, int32_t pixelY);
    void textToolClick();
    void releaseDrawing();

    SymbolDocument& m_document;
    const SymbolViewState& m_state;
    SymbolEditorView& m_view;
    SymbolEditorServices& m_services;
    std::optional<std::vector<Point>> m_points;
    std::size_t m_pointTarget = 0;
    int32_t m_pointX = 0, m_pointY = 0;
    unsigned m_modifierKeys = 0;
    int32_t m_snapX = 0, m_snapY = 0;
    int32_t m_dragStartX = 0, m_dragStartY = 0;
    SymbolDragMode m_dragMode = SymbolDragMode::DragNone;
    SelectionHandle m_hoverHandle = HandleNone;
    bool m_mouseHeld = false;
    bool m_snappedOnce = false;
    /// Pixel position of the last mouse event, for the polygon's closing test and feedback.
    int32_t m_pixelX = 0, m_pixelY = 0;
};
