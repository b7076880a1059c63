// Painting a symbol editor tab: the canvas, the gesture's feedback and the
// preview box.

#include "editors/SymbolPainter.h"

#include "editors/SymbolDocument.h"
#include "editors/SymbolGesture.h"
#include "editors/SymbolViewState.h"
#include "schematic/BlockInstance.h"

#include <algorithm>

namespace {

// Paints a symbol's canvas, the feedback of a running gesture and a small preview box, reading the
// document, the view state and the gesture. paint() makes its own copy of the view's drawing
// record, shifts it by the clip's corner and hands it to the helpers, so they map symbol points
// the same way. What is drawn later covers what came before: background, sheet, grid, shapes,
// ports, feedback, selection, port names. The helpers leave pen and brush changed, so each sets
// what it needs first. paintPreview() works apart from this, with its own drawing record and no
// gesture.
constexpr Color black = 0x000000;
constexpr Color white = 0xFFFFFF;
// Colour values carry blue in the high byte and red in the low one, so 0xFF0000 is blue.
constexpr Color blue = 0xFF0000;
constexpr Color silver = 0xC0C0C0;
constexpr Color gray = 0x808080;

} // namespace

// Sets the preview settings that stay the same for every symbol. The offsets are left to
// paintPreview(), since they depend on the symbol's size and the clip.
SymbolPainter::SymbolPainter(const SymbolDocument& document, const SymbolViewState& state,
                             const SymbolGesture& gesture)
    : m_document(document), m_state(state), m_gesture(gesture) {
    m_previewParams.showSignalNames = false;
    m_previewParams.showValues = true;
    m_previewParams.showPortNames = true;
    m_previewParams.showFrame = false;
    m_previewParams.showAllNames = false;
    m_previewParams.portTextHeight = 10;
    m_previewParams.nameTextHeight = 12;
    m_previewParams.signalTextHeight = 10;
    m_previewParams.valueTextHeight = 10;
    m_previewParams.constantTextHeight = 10;
    m_previewParams.onScreen = true;
}

// Sets the colours a new shape is previewed in. The brush becomes solid here, so a caller that
// wants only an outline must clear it after this call, not before.
void SymbolPainter::applyDrawingColours(Canvas& canvas) const {
    canvas.setPenWidth(1);
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenColor(m_state.foreground);
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(m_state.background);
}

// The corners may come in any order, as a drag can run up or left. The far edges get one pixel
// after mapping, so a box whose corners coincide still spans a pixel. The pen goes back to solid,
// but the brush stays clear.
void SymbolPainter::drawDottedBox(Canvas& canvas, const DrawParams& p, int32_t x1, int32_t y1, int32_t x2,
                                  int32_t y2) const {
    canvas.setPenWidth(1);
    canvas.setPenStyle(PenStyle::Dot);
    canvas.setPenColor(black);
    canvas.setBrushStyle(BrushStyle::Clear);
    canvas.rectangle(p.mapX(std::min(x1, x2)), p.mapY(std::min(y1, y2)), p.mapX(std::max(x1, x2)) + 1,
                     p.mapY(std::max(y1, y2)) + 1);
    canvas.setPenStyle(PenStyle::Solid);
}

// Draws what the held button is dragging out, from the press point to the pointer. Moves and
// resizes fall to the default and draw nothing here, because they change the document itself,
// which paint() has already drawn.
void SymbolPainter::paintFeedback(Canvas& canvas, const DrawParams& p) const {
    const SymbolGesture& gesture = m_gesture;
    const SymbolDragMode mode = gesture.mode();
    int32_t x1 = gesture.pressPoint().x, y1 = gesture.pressPoint().y;
    int32_t x2 = gesture.pointer().x, y2 = gesture.pointer().y;
    switch (mode) {
    case SymbolDragMode::DragSelectBox:
    case SymbolDragMode::DragZoom:
        drawDottedBox(canvas, p, x1, y1, x2, y2);
        break;
    case SymbolDragMode::DragRectangle:
    case SymbolDragMode::DragEllipse:
    case SymbolDragMode::DragArcBox:
        // Rewrites the local corners only. Using the gesture's own rule keeps Shift squares and
        // Alt centring visible during the drag.
        gesture.normalizeBox(x1, y1, x2, y2);
        applyDrawingColours(canvas);
        if (mode == SymbolDragMode::DragRectangle) {
            canvas.rectangle(p.mapX(x1), p.mapY(y1), p.mapX(x2) + 1, p.mapY(y2) + 1);
        } else {
            // An arc's box shows as a bare outline, so the shapes under it stay visible, while a
            // plain ellipse is filled with the background colour.
            if (mode == SymbolDragMode::DragArcBox) {
                canvas.setBrushStyle(BrushStyle::Clear);
            }
            canvas.ellipse(p.mapX(x1), p.mapY(y1), p.mapX(x2) + 1, p.mapY(y2) + 1);
        }
        break;
    case SymbolDragMode::DragLine:
    case SymbolDragMode::DragPolygon:
        m_document.clampLine(x1, y1, x2, y2);
        applyDrawingColours(canvas);
        canvas.moveTo(p.mapX(x1), p.mapY(y1));
        canvas.lineTo(p.mapX(x2), p.mapY(y2));
        break;
    default:
        break;
    }
}

// Needs points being entered and at least one of them present, since the list is dereferenced and
// its first and last elements are read unchecked. paint() tests enteringPoints() before calling.
void SymbolPainter::paintPoints(Canvas& canvas, const DrawParams& p) const {
    const std::vector<Point>& points = *m_gesture.points();
    applyDrawingColours(canvas);
    // From the second point on, an arc shows the whole ellipse of its box and no line to the
    // pointer. With one point it falls through to the line drawing below.
    if (m_state.tool == SymbolTool::ArcTool && points.size() >= 2) {
        canvas.setBrushStyle(BrushStyle::Clear);
        canvas.ellipse(p.mapX(std::min(points[0].x, points[1].x)), p.mapY(std::min(points[0].y, points[1].y)),
                       p.mapX(std::max(points[0].x, points[1].x)) + 1,
                       p.mapY(std::max(points[0].y, points[1].y)) + 1);
        return;
    }
    canvas.moveTo(p.mapX(points[0].x), p.mapY(points[0].y));
    for (std::size_t i = 1; i < points.size(); ++i) {
        canvas.lineTo(p.mapX(points[i].x), p.mapY(points[i].y));
    }
    int32_t lx = points.back().x, ly = points.back().y;
    const Point pixel = m_gesture.pointerPixel();
    // The pointer is taken as a canvas pixel and turned into a symbol point afresh. With a margin
    // of 10 and a zoom of 2, pixel 115 gives 52.5, cut to 52. The clip is not subtracted here,
    // because mapX and mapY apply that shift when drawing.
    int32_t px = truncateToInt((double(pixel.x) - m_state.marginPixelsX) / m_state.zoom);
    int32_t py = truncateToInt((double(pixel.y) - m_state.marginPixelsY) / m_state.zoom);
    if (m_state.snapping()) {
        px = m_state.snap(px);
        py = m_state.snap(py);
    }
    // Clamping follows snapping, so a snapped end still passes the document's limits before it is
    // drawn.
    m_document.clampLine(lx, ly, px, py);
    canvas.moveTo(p.mapX(lx), p.mapY(ly));
    canvas.lineTo(p.mapX(px), p.mapY(py));
}

void SymbolPainter::paintSelectedPorts(Canvas& canvas, const DrawParams& p) const {
    canvas.setPenWidth(1);
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenColor(blue);
    // A clear brush keeps the port under the box visible.
    canvas.setBrushStyle(BrushStyle::Clear);
    for (const std::shared_ptr<Port>& port : m_document.selectedPorts()) {
        const Rect b = SymbolDocument::portBox(*port);
        canvas.rectangle(p.mapX(b.left), p.mapY(b.top), p.mapX(b.right), p.mapY(b.bottom));
    }
}

// Places each name beside its port, on the side given by the port's direction. The gap along that
// direction scales with the drawing, while the 3 pixel shift across it and the font height do not.
void SymbolPainter::paintPortNames(Canvas& canvas, const DrawParams& p) const {
    canvas.setFontColor(black);
    canvas.setFontHeight(10);
    canvas.setFontName(m_state.fontName);
    const double unit = p.unitScale;
    for (const std::shared_ptr<Port>& port : m_document.block()->getPorts()) {
        const Size extent = canvas.textExtent(port->getName());
        const int32_t sx = p.mapX(port->getX()), sy = p.mapY(port->getY());
        // A port with a symbol needs a wider gap. For a left port at pixel 200, a unit scale of 2
        // and a name 30 pixels wide, the text starts at 200 - 18 - 30 = 152, or at 166 without a
        // symbol.
        const double u = port->getSymbol(1) != PortSymbol::None ? 9 : 2;
        int32_t x = sx, y = sy;
        switch (port->getDir()) {
        case Position::Up:
            x = sx + 3;
            y = truncateToInt(sy - u * unit - extent.cy);
            break;
        case Position::Left:
            x = truncateToInt(sx - u * unit - extent.cx);
            y = sy - extent.cy - 3;
            break;
        case Position::Right:
            x = truncateToInt(sx + u * unit);
            y = sy - extent.cy - 3;
            break;
        case Position::Down:
            x = sx + 3;
            y = truncateToInt(sy + u * unit);
            break;
        // For another direction the name starts at the port's own point.
        default:
            break;
        }
        canvas.textOut(x, y, port->getName());
    }
}

// The clip is given in canvas pixels, but drawing starts at 0, 0 for its top left corner. Without
// a block only the background is filled, and the return comes before any use of the symbol's size.
void SymbolPainter::paint(Canvas& canvas, const Rect& clip) const {
    if (m_document.block() == nullptr) {
        canvas.setBrushStyle(BrushStyle::Solid);
        canvas.setBrushColor(SymbolViewState::backgroundColour);
        canvas.setPenColor(SymbolViewState::backgroundColour);
        canvas.rectangle(0, 0, clip.right - clip.left + 1, clip.bottom - clip.top + 1);
        return;
    }
    const int32_t cw = clip.right - clip.left, ch = clip.bottom - clip.top;
    // The symbol's drawing record, shifted so that the clip's corner is the origin.
    DrawParams p = m_state.drawParams;
    // With a margin of 20 and a clip starting at 100 the offset is -80, so the sheet begins left
    // of the painted part.
    p.offsetX = float(m_state.marginPixelsX - clip.left);
    p.offsetY = float(m_state.marginPixelsY - clip.top);
    canvas.setClipRect({0, 0, cw, ch});

    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenWidth(1);
    canvas.setPenColor(SymbolViewState::backgroundColour);
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(SymbolViewState::backgroundColour);
    canvas.rectangle(0, 0, cw + 1, ch + 1);
    canvas.setPenColor(SymbolViewState::borderColour);
    canvas.setBrushColor(white);
    canvas.rectangle(p.mapX(0), p.mapY(0), p.mapX(m_document.width()) + 1, p.mapY(m_document.height()) + 1);

    // The size test also protects the loops, which would never end with a step of 0. Lines start
    // one step in and stop before the far edge: a width of 40 with a grid of 16 gives lines at 16
    // and 32.
    if (m_state.showGrid && m_state.gridSize > 0) {
        canvas.setPenColor(silver);
        canvas.setPenStyle(PenStyle::Dot);
        for (int32_t x = m_state.gridSize; x < m_document.width(); x += m_state.gridSize) {
            canvas.moveTo(p.mapX(x), p.mapY(0));
            canvas.lineTo(p.mapX(x), p.mapY(m_document.height()));
        }
        for (int32_t y = m_state.gridSize; y < m_document.height(); y += m_state.gridSize) {
            canvas.moveTo(p.mapX(0), p.mapY(y));
            canvas.lineTo(p.mapX(m_document.width()), p.mapY(y));
        }
        canvas.setPenStyle(PenStyle::Solid);
    }

    const Size size = m_state.canvasSize(m_document.width(), m_document.height());
    canvas.setPenColor(black);
    // These lines mark the last pixel column and row of the whole canvas. They do not go through
    // the drawing record, so the clip's corner is subtracted by hand.
    canvas.moveTo(size.cx - 1 - clip.left, -clip.top);
    canvas.lineTo(size.cx - 1 - clip.left, size.cy - clip.top);
    canvas.moveTo(-clip.left, size.cy - 1 - clip.top);
    canvas.lineTo(size.cx - clip.left, size.cy - 1 - clip.top);

    m_document.graphics().draw(canvas, p);
    m_document.block()->drawPorts(canvas, p);
    if (m_gesture.buttonHeld()) {
        paintFeedback(canvas, p);
    }
    if (m_gesture.enteringPoints()) {
        paintPoints(canvas, p);
    }
    m_document.selection().paint(canvas, p);
    if (!m_document.selectedPorts().empty()) {
        paintSelectedPorts(canvas, p);
    }
    if (m_state.showPortNames) {
        paintPortNames(canvas, p);
    }
    canvas.clearClip();
}

// Not const, because it stores the offsets for this symbol and clip in the preview's drawing
// record. The view's zoom plays no part.
void SymbolPainter::paintPreview(Canvas& canvas, const Rect& clip, Size box, BlockInstance* preview) {
    if (m_document.block() == nullptr) {
        return;
    }
    const int32_t cw = clip.right - clip.left, ch = clip.bottom - clip.top;
    // Centres the symbol in the box: a box 200 wide and a symbol 64 wide give 100 - 32 = 68, less
    // the clip's left. A symbol wider than the box gets a negative offset and is cut on both
    // sides.
    m_previewParams.offsetX = float(box.cx / 2 - m_document.width() / 2 - clip.left);
    m_previewParams.offsetY = float(box.cy / 2 - m_document.height() / 2 - clip.top);
    canvas.setClipRect({0, 0, cw, ch});
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenWidth(1);
    canvas.setPenColor(white);
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(white);
    canvas.rectangle(0, 0, cw + 1, ch + 1);
    if (m_state.showGrid && m_state.gridSize > 0) {
        canvas.setPenColor(silver);
        canvas.setPenStyle(PenStyle::Dot);
        for (int32_t x = m_state.gridSize; x < box.cx; x += 16) {
            canvas.moveTo(x - clip.left, -clip.top);
            canvas.lineTo(x - clip.left, box.cy - clip.top);
        }
        for (int32_t y = m_state.gridSize; y < box.cy; y += 16) {
            canvas.moveTo(-clip.left, y - clip.top);
            canvas.lineTo(box.cx - clip.left, y - clip.top);
        }
        canvas.setPenStyle(PenStyle::Solid);
    }
    canvas.setPenColor(black);
    canvas.moveTo(box.cx - 1 - clip.left, -clip.top);
    canvas.lineTo(box.cx - 1 - clip.left, box.cy - clip.top);
    canvas.moveTo(-clip.left, box.cy - 1 - clip.top);
    canvas.lineTo(box.cx - clip.left, box.cy - 1 - clip.top);
    canvas.moveTo(-clip.left, -clip.top);
    canvas.lineTo(-clip.left, box.cy - clip.top);
    canvas.setFontColor(gray);
    canvas.setFontHeight(12);
    canvas.setFontName(m_state.fontName);
    canvas.textOut(3 - clip.left, -clip.top, "preview");
    // Drawn last, so the block lies over the grid and the label. With no block instance the empty
    // box still appears.
    if (preview != nullptr) {
        preview->draw(canvas, m_previewParams);
    }
    canvas.clearClip();
}
