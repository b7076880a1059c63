// The symbol editor's pointer gestures: the transition table fed with
// press, move and release.

#include "editors/SymbolGesture.h"

#include "editors/SymbolDocument.h"
#include "editors/SymbolEdit.h"
#include "editors/SymbolViewState.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Relies on the order of the enumerators: the rectangle, line, ellipse, arc box and polygon modes
// must stay together between these two, and a new drawing mode belongs among them to be snapped
// and released like the rest.
bool isDrawingGesture(SymbolDragMode mode) {
    return mode >= SymbolDragMode::DragRectangle && mode <= SymbolDragMode::DragPolygon;
}

} // namespace

SymbolGesture::SymbolGesture(SymbolDocument& document, const SymbolViewState& state, SymbolEditorView& view,
                             SymbolEditorServices& services)
    : m_document(document), m_state(state), m_view(view), m_services(services) {}

void SymbolGesture::movePorts(int32_t dx, int32_t dy) {
    m_document.movePorts(dx, dy);
    m_services.rebuildPreview();
}

// Sets the pointer outright from a canvas pixel. Example: with an offset of 40 and zoom 2, pixel
// 101 is (101 - 40) / 2 = 30.5, cut to point 30.
void SymbolGesture::setPointer(int32_t x, int32_t y) {
    m_pointX = truncateToInt((double(x) - m_state.drawParams.offsetX) / m_state.zoom);
    m_pointY = truncateToInt((double(y) - m_state.drawParams.offsetY) / m_state.zoom);
    m_pixelX = x;
    m_pixelY = y;
}

// Moves the sides that belong to the handle found by the last hover; a corner handle moves two.
// mouseMove looks for handles only while no drag runs, so the handle stays the same for the whole
// drag.
void SymbolGesture::resizeSelection(int32_t dx, int32_t dy) {
    const Rect b = m_document.selection().getBounds();
    Rect box = b;
    const int handle = m_hoverHandle;
    const bool left = handle == HandleLeft || handle == HandleTopLeft || handle == HandleBottomLeft;
    const bool right = handle == HandleRight || handle == HandleTopRight || handle == HandleBottomRight;
    const bool top = handle == HandleTop || handle == HandleTopLeft || handle == HandleTopRight;
    const bool bottom = handle == HandleBottom || handle == HandleBottomLeft || handle == HandleBottomRight;
    if (left) {
        // A dragged side stops one unit short of the opposite one instead of crossing it. Example:
        // with left 10, right 30 and dx 25, the left side would reach 35 and is set to 29.
        box.left = b.left + dx < b.right ? b.left + dx : b.right - 1;
    }
    if (right) {
        box.right = b.right + dx > b.left ? b.right + dx : b.left + 1;
    }
    if (top) {
        box.top = b.top + dy < b.bottom ? b.top + dy : b.bottom - 1;
    }
    if (bottom) {
        box.bottom = b.bottom + dy > b.top ? b.bottom + dy : b.top + 1;
    }
    // Aligning the side once per press is enough: the later dx and dy from mouseMove are
    // differences between grid positions, so they keep an aligned side on the grid.
    if (m_state.snapping() && !m_snappedOnce) {
        if (left) {
            box.left = m_state.snap(box.left);
        }
        if (right) {
            box.right = m_state.snap(box.right);
        }
        if (top) {
            box.top = m_state.snap(box.top);
        }
        if (bottom) {
            box.bottom = m_state.snap(box.bottom);
        }
        m_snappedOnce = true;
    }
    // A single selected arc is exempt from the limit to the block, so its box may reach outside;
    // other selections have both corners clamped.
    const bool loneArc = m_document.selection().size() == 1 &&
                         dynamic_cast<const GArc*>(m_document.selection().first()) != nullptr;
    if (!loneArc) {
        m_document.clampPoint(box.left, box.top);
        m_document.clampPoint(box.right, box.bottom);
    }
    if (!(box == b)) {
        m_document.selection().resize(box);
    }
}

void SymbolGesture::mouseDown(int32_t x, int32_t y, unsigned modifiers) {
    if (m_document.block() == nullptr) {
        return;
    }
    const SymbolTool tool = m_state.tool;
    m_view.focusCanvas();
    m_document.setEditedText(nullptr);
    setPointer(x, y);
    m_mouseHeld = true;
    // Lets the first move of this drag align what is dragged with the grid once.
    m_snappedOnce = false;
    m_modifierKeys = modifiers;
    // While points are being entered a press only updates the pointer; the release adds the point
    // through enterPoint.
    if (m_points) {
        return;
    }
    // Remembers the grid position of the press, from which mouseMove measures its first snapped
    // step. Without it that step would start from the position of an earlier drag.
    auto startSnap = [&] {
        if (m_state.snapping()) {
            m_snapX = m_state.snap(m_pointX);
            m_snapY = m_state.snap(m_pointY);
        }
    };
    switch (tool) {
    case SymbolTool::SelectTool: {
        const std::shared_ptr<Port> port = m_document.portAt(m_pointX, m_pointY);
        const std::vector<std::shared_ptr<Port>>& selectedPorts = m_document.selectedPorts();
        const Rect b = m_document.selection().getBounds();
        // A drag records its step here, before its moves change anything.
        if (port && std::find(selectedPorts.begin(), selectedPorts.end(), port) != selectedPorts.end()) {
            // Only a port that is already selected can be dragged, and it goes before handles and
            // graphics at the same place.
            m_dragMode = SymbolDragMode::DragPorts;
            SymbolEdit(m_document, SymbolSnapshot::SelectedPorts, "Move Port").commit();
            startSnap();
        } else if (m_hoverHandle != HandleNone && !m_document.selection().empty()) {
            m_dragMode = SymbolDragMode::DragHandle;
            SymbolEdit(m_document, SymbolSnapshot::SelectedGraphics, "Resize Graphic").commit();
            startSnap();
        } else if ((b.left < m_pointX && m_pointX < b.right && b.top < m_pointY && m_pointY < b.bottom) ||
                   (m_document.selection().size() == 1 &&
                    m_document.graphics().hitTest(m_pointX, m_pointY) == m_document.selection().first())) {
            // The test of the bounds is strict, so a level or upright line, whose bounds have no
            // height or width, contains no point. The hit test of a lone selected graphic lets
            // such a line be dragged as well.
            m_dragMode = SymbolDragMode::DragGraphics;
            SymbolEdit(m_document, SymbolSnapshot::SelectedGraphics, "Move Graphic").commit();
            startSnap();
        } else {
            m_dragMode = SymbolDragMode::DragSelectBox;
        }
        // The start is kept unsnapped here, as the release is for these modes, so that mouseUp can
        // tell a click from a drag by comparing the two.
        m_dragStartX = m_pointX;
        m_dragStartY = m_pointY;
        break;
    }
    case SymbolTool::ZoomTool:
        m_dragMode = SymbolDragMode::DragZoom;
        m_dragStartX = m_pointX;
        m_dragStartY = m_pointY;
        break;
    case SymbolTool::RectangleTool:
    case SymbolTool::LineTool:
    case SymbolTool::CircleTool:
    case SymbolTool::ArcTool:
    case SymbolTool::PolygonTool:
        m_dragMode = tool == SymbolTool::RectangleTool ? SymbolDragMode::DragRectangle
                     : tool == SymbolTool::LineTool    ? SymbolDragMode::DragLine
                     : tool == SymbolTool::CircleTool  ? SymbolDragMode::DragEllipse
                     : tool == SymbolTool::ArcTool     ? SymbolDragMode::DragArcBox
                                                       : SymbolDragMode::DragPolygon;
        // The start is snapped just as mouseUp snaps the end. A press and release near the same
        // grid point therefore count as a click, not as a tiny shape.
        m_dragStartX = m_state.snapping() ? m_state.snap(m_pointX) : m_pointX;
        m_dragStartY = m_state.snapping() ? m_state.snap(m_pointY) : m_pointY;
        m_document.selection().clear();
        break;
    default:
        break;
    }
}

void SymbolGesture::mouseMove(int32_t x, int32_t y, unsigned modifiers) {
    if (m_document.block() == nullptr) {
        return;
    }
    const SymbolTool tool = m_state.tool;
    m_modifierKeys = modifiers;
    m_pixelX = x;
    m_pixelY = y;
    // The step is measured from the stored point to the exact pointer position and cut to whole
    // units, so fractions are not lost over many small moves. Example: from point 30, a pointer at
    // 30.9 gives 0 and at 31.2 gives 1.
    int32_t dx = truncateToInt((double(x) - m_state.drawParams.offsetX) / m_state.zoom - m_pointX);
    int32_t dy = truncateToInt((double(y) - m_state.drawParams.offsetY) / m_state.zoom - m_pointY);
    m_pointX += dx;
    m_pointY += dy;
    const bool dragging = m_dragMode == SymbolDragMode::DragGraphics ||
                          m_dragMode == SymbolDragMode::DragPorts || m_dragMode == SymbolDragMode::DragHandle;
    // Dragged objects move by the difference of two grid positions: by 0 while the pointer stays
    // near the same one, then by whole grid steps. Their distance to the grid is thereby kept, and
    // the first move below removes it.
    if (m_state.snapping() && dragging) {
        const int32_t sx = m_state.snap(m_pointX), sy = m_state.snap(m_pointY);
        dx = sx - m_snapX;
        dy = sy - m_snapY;
        m_snapX = sx;
        m_snapY = sy;
    }
    switch (m_dragMode) {
    case SymbolDragMode::DragNone:
        if (tool == SymbolTool::SelectTool) {
            // Remembered for the next press, where mouseDown uses it to choose between resizing
            // and the other drags.
            m_hoverHandle = m_document.selection().hitHandle(x, y, m_state.drawParams);
            switch (m_hoverHandle) {
            case HandleLeft:
            case HandleRight:
                m_view.setCursor(SymbolCursor::SizeWE);
                break;
            case HandleTop:
            case HandleBottom:
                m_view.setCursor(SymbolCursor::SizeNS);
                break;
            case HandleTopLeft:
            case HandleBottomRight:
                m_view.setCursor(SymbolCursor::SizeNWSE);
                break;
            case HandleTopRight:
            case HandleBottomLeft:
                m_view.setCursor(SymbolCursor::SizeNESW);
                break;
            default:
                m_view.setCursor(SymbolCursor::Default);
                break;
            }
        } else if (tool == SymbolTool::PolygonTool && m_points) {
            const Point first = m_points->front();
            // Measured in screen pixels, so the reach around the first point is the same at each
            // zoom. enterPoint uses the same limit of 3, and the two must agree for the cursor to
            // announce the closing correctly.
            const bool closing = std::abs(x - m_state.drawParams.mapX(first.x)) <= 3 &&
                                 std::abs(y - m_state.drawParams.mapY(first.y)) <= 3;
            m_view.setCursor(closing ? SymbolCursor::Default : SymbolCursor::Cross);
            // Needed here because the repaint at the end of this method leaves out DragNone, the
            // mode in which points are entered.
            m_view.repaint();
        }
        break;
    case SymbolDragMode::DragGraphics:
        m_document.selection().move(dx, dy, m_document.width(), m_document.height());
        // The first snapped move also shifts the selection's top-left corner onto the grid; the
        // steps after it are whole grid steps and leave it there.
        if (m_state.snapping() && !m_snappedOnce) {
            const Rect b = m_document.selection().getBounds();
            m_document.selection().move(m_state.snap(b.left) - b.left, m_state.snap(b.top) - b.top,
                                        m_document.width(), m_document.height());
            m_snappedOnce = true;
        }
        m_document.markModified();
        break;
    case SymbolDragMode::DragPorts:
        movePorts(dx, dy);
        if (m_state.snapping() && !m_snappedOnce && !m_document.selectedPorts().empty()) {
            // The first selected port sets the shift for the whole selection, so the ports are not
            // snapped one by one and pulled apart.
            const int32_t px = m_document.selectedPorts().front()->getX(),
                          py = m_document.selectedPorts().front()->getY();
            movePorts(m_state.snap(px) - px, m_state.snap(py) - py);
            m_snappedOnce = true;
        }
        m_document.markModified();
        break;
    case SymbolDragMode::DragHandle:
        resizeSelection(dx, dy);
        m_document.markModified();
        break;
    default:
        // A new shape has nothing to move yet, so the point itself is snapped. The next move
        // measures from the pointer's pixel again, so this rounding does not add up.
        if (isDrawingGesture(m_dragMode) && m_state.snapping()) {
            m_pointX = m_state.snap(m_pointX);
            m_pointY = m_state.snap(m_pointY);
        }
        break;
    }
    if (m_dragMode != SymbolDragMode::DragNone) {
        m_view.repaint();
    }
}

void SymbolGesture::mouseUp(int32_t x, int32_t y, unsigned modifiers) {
    if (m_document.block() == nullptr) {
        return;
    }
    const SymbolTool tool = m_state.tool;
    setPointer(x, y);
    m_mouseHeld = false;
    m_modifierKeys = modifiers;
    // Once points are being entered, a release adds a point or closes the shape, and the selection
    // and drag handling below is skipped.
    if (m_points) {
        enterPoint(x, y);
        return;
    }
    // Has to come before the test for a click, which may reset the mode and would then leave the
    // resize open.
    if (m_dragMode == SymbolDragMode::DragHandle) {
        m_document.selection().endResize();
    }
    if (isDrawingGesture(m_dragMode) && m_state.snapping()) {
        m_pointX = m_state.snap(m_pointX);
        m_pointY = m_state.snap(m_pointY);
    }
    // A release at the start point turns the drag into a click, and the DragNone case below does
    // what the tool does on a click.
    if (m_pointX == m_dragStartX && m_pointY == m_dragStartY) {
        m_dragMode = SymbolDragMode::DragNone;
    }
    // Moving, resizing and zooming keep the selection. Otherwise a release starts a new one,
    // unless Ctrl is held with the select tool to add to it or take from it.
    const bool keep = m_dragMode == SymbolDragMode::DragGraphics || m_dragMode == SymbolDragMode::DragPorts ||
                      m_dragMode == SymbolDragMode::DragHandle || tool == SymbolTool::ZoomTool;
    const bool ctrl = (modifiers & ModCtrl) != 0;
    if (!keep && !(tool == SymbolTool::SelectTool && ctrl)) {
        m_document.selection().clear();
        m_document.selectedPorts().clear();
    }
    switch (m_dragMode) {
    case SymbolDragMode::DragNone:
        if (tool == SymbolTool::SelectTool) {
            // Ports are tried first and only when no graphic is selected, then graphics only when
            // no port is. One click thus selects a port or a graphic, not both, even where they
            // overlap.
            if (m_document.selection().empty()) {
                m_document.togglePortAt(m_pointX, m_pointY);
            }
            if (m_document.selectedPorts().empty()) {
                m_document.toggleGraphicAt(m_pointX, m_pointY);
            }
        } else if (tool == SymbolTool::ZoomTool) {
            if (ctrl) {
                m_services.zoomOut(x, y);
            } else {
                m_services.zoomIn(x, y);
            }
        } else if (tool == SymbolTool::PolygonTool) {
            // A click starts the polygon with one point, while a drag starts it with its first
            // edge in releaseDrawing. From here on releases go to enterPoint.
            int32_t px = m_state.snapping() ? m_state.snap(m_pointX) : m_pointX,
                    py = m_state.snapping() ? m_state.snap(m_pointY) : m_pointY;
            m_document.clampPoint(px, py);
            m_points = std::vector<Point>{{px, py}};
            m_pointTarget = GPolygon::maxPoints;
        } else if (tool == SymbolTool::TextTool) {
            textToolClick();
        }
        break;
    case SymbolDragMode::DragSelectBox:
        m_document.selectInBox(m_pointX, m_pointY, m_dragStartX, m_dragStartY);
        break;
    case SymbolDragMode::DragZoom:
        zoomBox();
        break;
    default:
        if (isDrawingGesture(m_dragMode)) {
            releaseDrawing();
        }
        break;
    }
    // Reset only after the switch, since releaseDrawing reads the mode. The properties window is
    // set up after that, when the selection has its final content.
    m_dragMode = SymbolDragMode::DragNone;
    m_services.setupProperties();
    m_view.repaint();
}

void SymbolGesture::mouseEnter() {
    const SymbolTool tool = m_state.tool;
    switch (tool) {
    case SymbolTool::RectangleTool:
    case SymbolTool::LineTool:
    case SymbolTool::CircleTool:
    case SymbolTool::ArcTool:
    case SymbolTool::PolygonTool:
        m_view.setCursor(SymbolCursor::Cross);
        break;
    case SymbolTool::TextTool:
        m_view.setCursor(SymbolCursor::IBeam);
        break;
    default:
        m_view.setCursor(SymbolCursor::Default);
        break;
    }
}

void SymbolGesture::mouseLeave() {
    m_view.setCursor(SymbolCursor::Default);
}

// Example: a box of 100 x 50 units at zoom 2 covers 200 x 100 pixels. In a visible area of 800 x
// 600 the factors are 4 and 6; the smaller, 4, shows the whole box at zoom 8. The box's middle is
// passed as the anchor, in canvas pixels of the old zoom.
void SymbolGesture::zoomBox() {
    const int32_t x1 = std::min(m_dragStartX, m_pointX), x2 = std::max(m_dragStartX, m_pointX);
    const int32_t y1 = std::min(m_dragStartY, m_pointY), y2 = std::max(m_dragStartY, m_pointY);
    // At least 8 pixels a side, so that a drag straight across or down does not divide by zero,
    // and a very small box does not give a huge zoom.
    const int32_t w = std::max(truncateToInt(double(x2 - x1) * m_state.zoom), 8);
    const int32_t h = std::max(truncateToInt(double(y2 - y1) * m_state.zoom), 8);
    const Size client = m_view.viewportClientSize();
    const float f = std::min(float(client.cx) / float(w), float(client.cy) / float(h));
    m_services.setZoom(m_state.zoom * f,
                       truncateToInt(double((x1 + x2) / 2) * m_state.zoom + m_state.drawParams.offsetX),
                       truncateToInt(double((y1 + y2) / 2) * m_state.zoom + m_state.drawParams.offsetY));
}

void SymbolGesture::cancelPoints() {
    if (m_points) {
        m_points.reset();
        m_view.repaint();
    }
}

// Turns the two ends of a drag into a box with ordered sides inside the block, then applies the
// modifier keys of the latest mouse event.
void SymbolGesture::normalizeBox(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const {
    m_document.clampLine(x1, y1, x2, y2);
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    // Shift makes a square with the shorter side, growing from the press point towards the
    // pointer. Example: from (10, 10) to (50, 30) the shorter side is 20 and the box becomes 10 to
    // 30 both ways. The press point is clamped first, because it is compared with sides already
    // inside the block.
    if (m_modifierKeys & ModShift) {
        int32_t sx = m_dragStartX, sy = m_dragStartY;
        m_document.clampPoint(sx, sy);
        const int32_t d = std::min(x2 - x1, y2 - y1);
        if (x1 < sx) {
            x1 = sx - d;
            x2 = sx;
        } else {
            x1 = sx;
            x2 = sx + d;
        }
        if (y1 < sy) {
            y1 = sy - d;
            y2 = sy;
        } else {
            y1 = sy;
            y2 = sy + d;
        }
    }
    // Alt takes the press point as the centre and doubles both sides: a press at (50, 50) with a
    // box of 20 x 10 gives 30 to 70 by 40 to 60. This can leave the block, hence the second clamp.
    // With Shift held too, the square is what gets doubled.
    if (m_modifierKeys & ModAlt) {
        const int32_t w = x2 - x1, h = y2 - y1;
        x1 = m_dragStartX - w;
        x2 = m_dragStartX + w;
        y1 = m_dragStartY - h;
        y2 = m_dragStartY + h;
        m_document.clampLine(x1, y1, x2, y2);
    }
}

// Gives a finished shape the current colours, hands it to the collection and selects it. The undo
// step needs no snapshot because no existing graphic changes; it records the added one. The
// returned pointer does not own the graphic.
Graphic* SymbolGesture::addCreated(std::unique_ptr<Graphic> graphic) {
    SymbolEdit edit(m_document, SymbolSnapshot::None, "Add Graphic");
    graphic->setLine(m_state.foreground, 1);
    graphic->setFill(true, m_state.background);
    Graphic* raw = m_document.graphics().append(std::move(graphic));
    m_document.setLastCreated(raw);
    m_document.selection().add(raw);
    edit.added(*raw);
    edit.commit();
    return raw;
}

void SymbolGesture::createRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    normalizeBox(x1, y1, x2, y2);
    // Checked after clamping and the modifier keys, so a box they flatten to less than one unit on
    // a side adds nothing and makes no undo step.
    if (x2 - x1 >= 1 && y2 - y1 >= 1) {
        addCreated(std::make_unique<GRect>(x1, y1, x2, y2));
    }
}

void SymbolGesture::createEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    normalizeBox(x1, y1, x2, y2);
    if (x2 - x1 >= 1 && y2 - y1 >= 1) {
        addCreated(std::make_unique<GEllipse>(x1, y1, x2, y2));
    }
}

void SymbolGesture::createLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    m_document.clampLine(x1, y1, x2, y2);
    // Unlike a box, a line may have no width or no height; only one whose ends coincide is
    // dropped.
    if (x1 != x2 || y1 != y2) {
        addCreated(std::make_unique<GLine>(x1, y1, x2, y2));
    }
}

// Needs the four points that m_pointTarget asks for. The first two are opposite corners of the box
// in whatever order they were dragged, so they are sorted here; the last two come from the clicks
// that followed.
void SymbolGesture::createArc() {
    const std::vector<Point>& p = *m_points;
    addCreated(std::make_unique<GArc>(std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y),
                                      std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y), p[2].x, p[2].y,
                                      p[3].x, p[3].y));
}

void SymbolGesture::createPolygon() {
    auto polygon = std::make_unique<GPolygon>();
    for (const Point& point : *m_points) {
        polygon->addPoint(point.x, point.y);
    }
    addCreated(std::move(polygon));
    // Near the first point mouseMove shows the default cursor, so the cross is brought back for
    // the next polygon.
    m_view.setCursor(SymbolCursor::Cross);
}

void SymbolGesture::releaseDrawing() {
    switch (m_dragMode) {
    case SymbolDragMode::DragRectangle:
        createRectangle(m_dragStartX, m_dragStartY, m_pointX, m_pointY);
        m_document.markModified();
        break;
    case SymbolDragMode::DragLine:
        createLine(m_dragStartX, m_dragStartY, m_pointX, m_pointY);
        m_document.markModified();
        break;
    case SymbolDragMode::DragEllipse:
        createEllipse(m_dragStartX, m_dragStartY, m_pointX, m_pointY);
        m_document.markModified();
        break;
    case SymbolDragMode::DragArcBox: {
        Point a{m_dragStartX, m_dragStartY}, b{m_pointX, m_pointY};
        m_document.clampPoint(a.x, a.y);
        m_document.clampPoint(b.x, b.y);
        // The drag gives only the box of the arc. Two more releases fill the list up to four
        // points, and until then no graphic exists, so nothing is marked modified.
        m_points = std::vector<Point>{a, b};
        m_pointTarget = 4;
        break;
    }
    case SymbolDragMode::DragPolygon: {
        Point a{m_dragStartX, m_dragStartY}, b{m_pointX, m_pointY};
        m_document.clampLine(a.x, a.y, b.x, b.y);
        m_points = std::vector<Point>{a, b};
        m_pointTarget = GPolygon::maxPoints;
        break;
    }
    default:
        break;
    }
}

void SymbolGesture::enterPoint(int32_t pixelX, int32_t pixelY) {
    const SymbolTool tool = m_state.tool;
    if (m_state.snapping()) {
        m_pointX = m_state.snap(m_pointX);
        m_pointY = m_state.snap(m_pointY);
    }
    std::vector<Point>& points = *m_points;
    Point pointer{m_pointX, m_pointY};
    if (tool == SymbolTool::PolygonTool) {
        const Point first = points.front();
        // Compares the raw pixels of the release, not the snapped point, with the first point on
        // the screen. If that lies at pixel 140, releases from 137 to 143 close the polygon, and
        // the closing click adds no point of its own.
        if (std::abs(pixelX - m_state.drawParams.mapX(first.x)) <= 3 &&
            std::abs(pixelY - m_state.drawParams.mapY(first.y)) <= 3) {
            createPolygon();
            m_document.markModified();
            cancelPoints();
            m_view.repaint();
            return;
        }
        m_document.clampLine(points.back().x, points.back().y, pointer.x, pointer.y);
    }
    points.push_back(pointer);
    // The arc is complete at four points. A polygon that reaches its maximum is finished here
    // without a closing click.
    if (points.size() >= m_pointTarget) {
        if (tool == SymbolTool::ArcTool) {
            createArc();
        } else {
            createPolygon();
        }
        m_document.markModified();
        // The points are dropped only after the shape has been built from them. The local
        // reference points into the same list, so it must not be used after this.
        cancelPoints();
    }
    m_view.repaint();
}

void SymbolGesture::textToolClick() {
    Graphic* hit = m_document.graphics().hitTest(m_pointX, m_pointY);
    const Point scroll = m_view.scrollPosition();
    if (auto* text = dynamic_cast<GText*>(hit)) {
        // Set before the editor is shown, because it is what makes Enter change this text instead
        // of adding a new one.
        m_document.setEditedText(text);
        const Rect b = text->getBounds();
        // The text editor is placed in pixels of the visible area, so the scroll position is taken
        // off the canvas pixels.
        const int32_t left = m_state.drawParams.mapX(b.left) - scroll.x,
                      top = m_state.drawParams.mapY(b.top) - scroll.y;
        m_view.showTextEditor({left, top, left + truncateToInt(double(b.right - b.left) * m_state.zoom),
                               top + truncateToInt(double(b.bottom - b.top) * m_state.zoom)},
                              text->getText());
        return;
    }
    m_document.setEditedText(nullptr);
    const int32_t left = m_state.drawParams.mapX(m_pointX) - scroll.x;
    // The empty editor starts 5 units above the click and is 30 by 12 units. At zoom 2 that is 10
    // pixels above, 60 wide and 24 high.
    const int32_t top = truncateToInt(m_state.drawParams.mapY(m_pointY) - 5.0 * m_state.zoom - scroll.y);
    m_view.showTextEditor(
        {left, top, left + truncateToInt(30.0 * m_state.zoom), top + truncateToInt(12.0 * m_state.zoom)}, "");
    // mouseDown stores no start point for the text tool, so the place of the click is kept here
    // for the text to come.
    m_dragStartX = m_pointX;
    m_dragStartY = m_pointY;
}
