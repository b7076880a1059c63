#include "editors/SymbolEditor.h"

#include "editors/SymbolCommands.h"
#include "editors/SymbolEditorHost.h"
#include "editors/SymbolPainter.h"
#include "foundation/ApplicationException.h"
#include "foundation/Source.h"
#include "platform/MetafilePicture.h"
#include "schematic/BlockInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

constexpr Color black = 0x000000;
constexpr Color white = 0xFFFFFF;

int32_t clampInt(int32_t value, int32_t low, int32_t high) {
    return std::max(low, std::min(value, high));
}

bool isDrawingGesture(SymbolDragMode mode) {
    return mode >= SymbolDragMode::DragRectangle && mode <= SymbolDragMode::DragPolygon;
}

/// The leading integer of a text ("150%" gives 150, "x" gives 0).
int32_t leadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return int32_t(negative ? -value : value);
}

} // namespace

SymbolEditor::SymbolEditor(SymbolEditorView& view, SymbolPropertiesWindow* properties)
    : m_view(view), m_properties(properties), m_commands(std::make_unique<SymbolCommands>(*this)),
      m_painter(std::make_unique<SymbolPainter>(*this)) {
    m_drawParams.scaleX = m_drawParams.scaleY = m_drawParams.unitScale = 1.0f;
    m_drawParams.offsetX = float(m_marginPixelsX);
    m_drawParams.offsetY = float(m_marginPixelsY);
    m_drawParams.lineColor = black;
    m_drawParams.fillColor = white;
    m_drawParams.penWidth = 0;
    m_drawParams.overridePenWidth = true;
}

SymbolEditor::~SymbolEditor() {
    if (m_properties != nullptr) {
        m_properties->editorClosed(this);
    }
}

void SymbolEditor::setup(std::shared_ptr<Block> block, std::shared_ptr<Source> source, Clipboard* clipboard) {
    if (!block) {
        throw internalError("SymbolEditor::setup", "No block.");
    }
    m_definingSource = std::move(source);
    m_block = std::move(block);
    m_commands->setClipboard(clipboard);
    m_graphics = std::make_unique<GraphicCollection>(m_block->getGraphics());
    m_blockWidth = m_block->getWidth();
    m_blockHeight = m_block->getHeight();
    rebuildPreview();
    zoomToFit();
}

void SymbolEditor::zoomToFit() {
    // Zoom to fit, with room for the margin; a side of no length does not count.
    const Size outer = m_view.viewportOuterSize();
    float zoom = 0.0f;
    if (m_blockHeight > 0) {
        zoom = float(outer.cy) / (float(m_blockHeight) * 1.9f);
    }
    if (m_blockWidth > 0) {
        const float byWidth = float(outer.cx) / (float(m_blockWidth) * 1.9f);
        zoom = m_blockHeight > 0 ? std::min(zoom, byWidth) : byWidth;
    }
    setZoom(zoom, -1, -1);
}

std::string SymbolEditor::getBlockName() const {
    return m_block ? m_block->getName() : std::string();
}

void SymbolEditor::markModified() {
    if (m_definingSource) {
        m_definingSource->setModified();
    }
}

void SymbolEditor::setGridSize(int32_t size) {
    if (size >= 1) {
        m_gridSize = size;
    }
}

// ---- View ----

Size SymbolEditor::canvasSize() const {
    const double z = m_zoomFactor;
    return {floorToInt(z * m_blockWidth + z * margin * 2), floorToInt(z * m_blockHeight + z * margin * 2)};
}

void SymbolEditor::updateCanvasGeometry() {
    m_view.setCanvasSize(canvasSize());
}

void SymbolEditor::setZoom(float zoom, int32_t anchorX, int32_t anchorY) {
    if (!(zoom >= 1.0f)) {
        zoom = 1.0f;
    }
    const Size client = m_view.viewportClientSize();
    const Point scroll = m_view.scrollPosition();
    if (anchorX < 0) {
        anchorX = scroll.x + client.cx / 2;
    }
    if (anchorY < 0) {
        anchorY = scroll.y + client.cy / 2;
    }
    const float old = m_zoomFactor;
    // A zoom reached otherwise makes any item of the zoom box a change again.
    m_zoomBoxLastIndex = -1;
    m_drawParams.scaleX = m_drawParams.scaleY = m_drawParams.unitScale = zoom;
    m_zoomFactor = zoom;
    m_marginPixelsX = m_marginPixelsY = truncateToInt(double(zoom) * margin);
    m_drawParams.offsetX = float(m_marginPixelsX);
    m_drawParams.offsetY = float(m_marginPixelsY);
    updateCanvasGeometry();
    m_view.setScrollPosition({truncateToInt(double(anchorX) * zoom / old - client.cx / 2),
                              truncateToInt(double(anchorY) * zoom / old - client.cy / 2)});
    m_view.zoomChanged(std::to_string(truncateToInt(double(zoom) * 100 + 0.5)) + "%", zoom<7.0f, zoom> 1.0f);
    m_view.repaint();
}

void SymbolEditor::zoomIn(int32_t x, int32_t y) {
    for (float level : symbolZoomLevels) {
        if (level > m_zoomFactor) {
            zoomToLevel(level, x, y);
            return;
        }
    }
}

void SymbolEditor::zoomOut(int32_t x, int32_t y) {
    for (std::size_t i = std::size(symbolZoomLevels); i-- > 0;) {
        if (symbolZoomLevels[i] < m_zoomFactor) {
            zoomToLevel(symbolZoomLevels[i], x, y);
            return;
        }
    }
}

void SymbolEditor::zoomToLevel(float level, int32_t x, int32_t y) {
    // The canvas point under (x, y) stays under it.
    const Size client = m_view.viewportClientSize();
    const Point scroll = m_view.scrollPosition();
    if (x >= 0) {
        x = truncateToInt(x - double(m_zoomFactor) / level * (x - scroll.x - client.cx / 2));
    }
    if (y >= 0) {
        y = truncateToInt(y - double(m_zoomFactor) / level * (y - scroll.y - client.cy / 2));
    }
    setZoom(level, x, y);
}

void SymbolEditor::zoomBoxChange(int index) {
    if (m_zoomBoxRunning) {
        return;
    }
    m_zoomBoxRunning = true;
    if (index >= 0 && index < int(std::size(symbolZoomLevels)) && index != m_zoomBoxLastIndex) {
        setZoom(symbolZoomLevels[index], -1, -1);
        m_zoomBoxLastIndex = index;
    }
    m_zoomBoxRunning = false;
}

void SymbolEditor::zoomBoxEntered(const std::string& text) {
    setZoom(float(leadingInteger(text)) * 0.01f, -1, -1);
}

void SymbolEditor::setShowGrid(bool show) {
    m_showGrid = show;
    m_view.repaint();
}

void SymbolEditor::setShowPortNames(bool show) {
    m_showPortNames = show;
    m_view.repaint();
}

void SymbolEditor::clampToBlock() {
    const int32_t w = m_block->getWidth(), h = m_block->getHeight();
    m_blockWidth = w;
    m_blockHeight = h;
    for (const std::shared_ptr<Port>& port : m_block->getPorts()) {
        port->setX(clampInt(port->getX(), 0, std::max(w, 0)));
        port->setY(clampInt(port->getY(), 0, std::max(h, 0)));
    }
    for (const std::unique_ptr<Graphic>& owned : m_block->getGraphics()) {
        Graphic* graphic = owned.get();
        const Rect b = graphic->getBounds();
        if (b.right > w || b.bottom > h) {
            graphic->move(b.right > w ? w - b.right : 0, b.bottom > h ? h - b.bottom : 0);
        }
        if (auto* box = dynamic_cast<GBoxGraphic*>(graphic);
            box != nullptr && (dynamic_cast<GRect*>(graphic) || dynamic_cast<GEllipse*>(graphic))) {
            box->setX1(clampInt(box->getX1(), 0, w));
            box->setY1(clampInt(box->getY1(), 0, h));
            box->setX2(clampInt(box->getX2(), 0, w));
            box->setY2(clampInt(box->getY2(), 0, h));
        } else if (auto* line = dynamic_cast<GLine*>(graphic)) {
            const Rect lb = line->getBounds();
            Rect clamped{clampInt(lb.left, 0, w), clampInt(lb.top, 0, h), clampInt(lb.right, 0, w),
                         clampInt(lb.bottom, 0, h)};
            if (!(clamped == lb)) {
                line->setBounds(clamped);
            }
        } else if (dynamic_cast<GCircle*>(graphic) != nullptr) {
            const Rect cb = graphic->getBounds();
            graphic->setBounds({clampInt(cb.left, 0, w), clampInt(cb.top, 0, h), clampInt(cb.right, 0, w),
                                clampInt(cb.bottom, 0, h)});
        } else if (auto* polygon = dynamic_cast<GPolygon*>(graphic)) {
            const Rect pb = polygon->getBounds();
            polygon->beginResize();
            polygon->setBounds({clampInt(pb.left, 0, w), clampInt(pb.top, 0, h), clampInt(pb.right, 0, w),
                                clampInt(pb.bottom, 0, h)});
            polygon->endResize();
        }
    }
    updateCanvasGeometry();
}

void SymbolEditor::rebuildPreview() {
    m_preview.reset();
    m_preview = std::make_unique<BlockInstance>("InstanceName", m_block, 0, 0);
    m_view.setPreviewSize({m_blockWidth + 150, m_blockHeight + 100});
}

void SymbolEditor::refresh() {
    rebuildPreview();
    m_view.repaint();
}

// ---- Pointer ----

int32_t SymbolEditor::snap(int32_t value) const {
    const int32_t g = std::max(m_gridSize, 1);
    const int64_t lo = int64_t{value} / g * g, hi = lo + g;
    return saturateToInt(std::llabs(value - lo) < std::llabs(hi - value) ? lo : hi);
}

void SymbolEditor::setPointer(int32_t x, int32_t y) {
    m_pointX = truncateToInt((double(x) - m_drawParams.offsetX) / m_zoomFactor);
    m_pointY = truncateToInt((double(y) - m_drawParams.offsetY) / m_zoomFactor);
    m_pixelX = x;
    m_pixelY = y;
}

Rect SymbolEditor::portBox(const Port& port) const {
    const int32_t x = port.getX(), y = port.getY();
    const int32_t o = port.getSymbol(1) == PortSymbol::None ? 8 : 0;
    const int32_t i = port.getSymbol(0) == PortSymbol::None ? 8 : 0;
    switch (port.getDir()) {
    case Position::Up:
        return {x - 3, y - 14 + o, x + 3, y + 9 - i};
    case Position::Left:
        return {x - 14 + o, y - 3, x + 9 - i, y + 3};
    case Position::Right:
        return {x - 9 + i, y - 3, x + 14 - o, y + 3};
    case Position::Down:
        return {x - 3, y - 9 + i, x + 3, y + 14 - o};
    default:
        return {};
    }
}

std::shared_ptr<Port> SymbolEditor::portAt(int32_t x, int32_t y) const {
    for (const std::shared_ptr<Port>& port : m_block->getPorts()) {
        const Rect b = portBox(*port);
        if (b.left < x && x < b.right && b.top < y && y < b.bottom) {
            return port;
        }
    }
    return nullptr;
}

void SymbolEditor::togglePortAt(int32_t x, int32_t y) {
    const std::shared_ptr<Port> port = portAt(x, y);
    if (!port) {
        return;
    }
    const auto found = std::find(m_selectedPorts.begin(), m_selectedPorts.end(), port);
    if (found != m_selectedPorts.end()) {
        m_selectedPorts.erase(found);
    } else {
        m_selectedPorts.push_back(port);
    }
}

void SymbolEditor::toggleGraphicAt(int32_t x, int32_t y) {
    Graphic* graphic = m_graphics->hitTest(x, y);
    if (graphic == nullptr) {
        return;
    }
    if (m_selection.contains(graphic)) {
        m_selection.remove(graphic);
    } else {
        m_selection.add(graphic);
    }
}

void SymbolEditor::selectInBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    auto inside = [&](const Rect& b) {
        return b.left >= x1 && b.top >= y1 && b.right <= x2 && b.bottom <= y2;
    };
    if (m_selectedPorts.empty()) {
        for (const std::unique_ptr<Graphic>& graphic : m_graphics->list()) {
            if (inside(graphic->getBounds())) {
                m_selection.add(graphic.get());
            }
        }
    }
    if (m_selection.empty()) {
        for (const std::shared_ptr<Port>& port : m_block->getPorts()) {
            if (inside(portBox(*port)) &&
                std::find(m_selectedPorts.begin(), m_selectedPorts.end(), port) == m_selectedPorts.end()) {
                m_selectedPorts.push_back(port);
            }
        }
    }
}

void SymbolEditor::movePorts(int32_t dx, int32_t dy) {
    if (m_selectedPorts.empty()) {
        return;
    }
    int32_t minX = m_selectedPorts.front()->getX(), maxX = minX;
    int32_t minY = m_selectedPorts.front()->getY(), maxY = minY;
    for (const std::shared_ptr<Port>& port : m_selectedPorts) {
        minX = std::min(minX, port->getX());
        maxX = std::max(maxX, port->getX());
        minY = std::min(minY, port->getY());
        maxY = std::max(maxY, port->getY());
    }
    if (int64_t{minX} + dx < 0 || int64_t{maxX} + dx > m_blockWidth) {
        dx = 0;
    }
    if (int64_t{minY} + dy < 0 || int64_t{maxY} + dy > m_blockHeight) {
        dy = 0;
    }
    for (const std::shared_ptr<Port>& port : m_selectedPorts) {
        const int32_t x = port->getX() + dx, y = port->getY() + dy;
        if (x == 0) {
            port->setDir(Position::Left);
        } else if (x == m_blockWidth) {
            port->setDir(Position::Right);
        }
        if (y == 0) {
            port->setDir(Position::Up);
        } else if (y == m_blockHeight) {
            port->setDir(Position::Down);
        }
        port->setX(x);
        port->setY(y);
    }
    rebuildPreview();
}

void SymbolEditor::resizeSelection(int32_t dx, int32_t dy) {
    const Rect b = m_selection.getBounds();
    Rect box = b;
    const int handle = m_hoverHandle;
    const bool left = handle == HandleLeft || handle == HandleTopLeft || handle == HandleBottomLeft;
    const bool right = handle == HandleRight || handle == HandleTopRight || handle == HandleBottomRight;
    const bool top = handle == HandleTop || handle == HandleTopLeft || handle == HandleTopRight;
    const bool bottom = handle == HandleBottom || handle == HandleBottomLeft || handle == HandleBottomRight;
    if (left) {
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
    if (snapping() && !m_snappedOnce) {
        if (left) {
            box.left = snap(box.left);
        }
        if (right) {
            box.right = snap(box.right);
        }
        if (top) {
            box.top = snap(box.top);
        }
        if (bottom) {
            box.bottom = snap(box.bottom);
        }
        m_snappedOnce = true;
    }
    const bool loneArc = m_selection.size() == 1 && dynamic_cast<const GArc*>(m_selection.first()) != nullptr;
    if (!loneArc) {
        box.left = clampInt(box.left, 0, m_blockWidth);
        box.right = clampInt(box.right, 0, m_blockWidth);
        box.top = clampInt(box.top, 0, m_blockHeight);
        box.bottom = clampInt(box.bottom, 0, m_blockHeight);
    }
    if (!(box == b)) {
        m_selection.resize(box);
    }
}

void SymbolEditor::mouseDown(int32_t x, int32_t y, unsigned modifiers) {
    if (!m_block) {
        return;
    }
    m_view.focusCanvas();
    m_editedText = nullptr;
    setPointer(x, y);
    m_mouseHeld = true;
    m_snappedOnce = false;
    m_modifierKeys = modifiers;
    if (m_points) {
        return;
    }
    auto startSnap = [&] {
        if (snapping()) {
            m_snapX = snap(m_pointX);
            m_snapY = snap(m_pointY);
        }
    };
    switch (m_currentTool) {
    case SymbolTool::SelectTool: {
        const std::shared_ptr<Port> port = portAt(m_pointX, m_pointY);
        const Rect b = m_selection.getBounds();
        if (port &&
            std::find(m_selectedPorts.begin(), m_selectedPorts.end(), port) != m_selectedPorts.end()) {
            m_dragMode = SymbolDragMode::DragPorts;
            makeUndoEvent(3, "Move Port");
            startSnap();
        } else if (m_hoverHandle != HandleNone && !m_selection.empty()) {
            m_dragMode = SymbolDragMode::DragHandle;
            makeUndoEvent(2, "Resize Graphic");
            startSnap();
        } else if ((b.left < m_pointX && m_pointX < b.right && b.top < m_pointY && m_pointY < b.bottom) ||
                   (m_selection.size() == 1 &&
                    m_graphics->hitTest(m_pointX, m_pointY) == m_selection.first())) {
            m_dragMode = SymbolDragMode::DragGraphics;
            makeUndoEvent(2, "Move Graphic");
            startSnap();
        } else {
            m_dragMode = SymbolDragMode::DragSelectBox;
        }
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
        m_dragMode = m_currentTool == SymbolTool::RectangleTool ? SymbolDragMode::DragRectangle
                     : m_currentTool == SymbolTool::LineTool    ? SymbolDragMode::DragLine
                     : m_currentTool == SymbolTool::CircleTool  ? SymbolDragMode::DragEllipse
                     : m_currentTool == SymbolTool::ArcTool     ? SymbolDragMode::DragArcBox
                                                                : SymbolDragMode::DragPolygon;
        m_dragStartX = snapping() ? snap(m_pointX) : m_pointX;
        m_dragStartY = snapping() ? snap(m_pointY) : m_pointY;
        m_selection.clear();
        break;
    default:
        break;
    }
}

void SymbolEditor::mouseMove(int32_t x, int32_t y, unsigned modifiers) {
    if (!m_block) {
        return;
    }
    m_modifierKeys = modifiers;
    m_pixelX = x;
    m_pixelY = y;
    int32_t dx = truncateToInt((double(x) - m_drawParams.offsetX) / m_zoomFactor - m_pointX);
    int32_t dy = truncateToInt((double(y) - m_drawParams.offsetY) / m_zoomFactor - m_pointY);
    m_pointX += dx;
    m_pointY += dy;
    const bool dragging = m_dragMode == SymbolDragMode::DragGraphics ||
                          m_dragMode == SymbolDragMode::DragPorts || m_dragMode == SymbolDragMode::DragHandle;
    if (snapping() && dragging) {
        const int32_t sx = snap(m_pointX), sy = snap(m_pointY);
        dx = sx - m_snapX;
        dy = sy - m_snapY;
        m_snapX = sx;
        m_snapY = sy;
    }
    switch (m_dragMode) {
    case SymbolDragMode::DragNone:
        if (m_currentTool == SymbolTool::SelectTool) {
            m_hoverHandle = m_selection.hitHandle(x, y, m_drawParams);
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
        } else if (m_currentTool == SymbolTool::PolygonTool && m_points) {
            const Point first = m_points->front();
            const bool closing = std::abs(x - m_drawParams.mapX(first.x)) <= 3 &&
                                 std::abs(y - m_drawParams.mapY(first.y)) <= 3;
            m_view.setCursor(closing ? SymbolCursor::Default : SymbolCursor::Cross);
            m_view.repaint();
        }
        break;
    case SymbolDragMode::DragGraphics:
        m_selection.move(dx, dy, m_blockWidth, m_blockHeight);
        if (snapping() && !m_snappedOnce) {
            const Rect b = m_selection.getBounds();
            m_selection.move(snap(b.left) - b.left, snap(b.top) - b.top, m_blockWidth, m_blockHeight);
            m_snappedOnce = true;
        }
        markModified();
        break;
    case SymbolDragMode::DragPorts:
        movePorts(dx, dy);
        if (snapping() && !m_snappedOnce && !m_selectedPorts.empty()) {
            const int32_t px = m_selectedPorts.front()->getX(), py = m_selectedPorts.front()->getY();
            movePorts(snap(px) - px, snap(py) - py);
            m_snappedOnce = true;
        }
        markModified();
        break;
    case SymbolDragMode::DragHandle:
        resizeSelection(dx, dy);
        markModified();
        break;
    default:
        if (isDrawingGesture(m_dragMode) && snapping()) {
            m_pointX = snap(m_pointX);
            m_pointY = snap(m_pointY);
        }
        break;
    }
    if (m_dragMode != SymbolDragMode::DragNone) {
        m_view.repaint();
    }
}

void SymbolEditor::mouseUp(int32_t x, int32_t y, unsigned modifiers) {
    if (!m_block) {
        return;
    }
    setPointer(x, y);
    m_mouseHeld = false;
    m_modifierKeys = modifiers;
    if (m_points) {
        enterPoint(x, y);
        return;
    }
    if (m_dragMode == SymbolDragMode::DragHandle) {
        m_selection.endResize();
    }
    if (isDrawingGesture(m_dragMode) && snapping()) {
        m_pointX = snap(m_pointX);
        m_pointY = snap(m_pointY);
    }
    if (m_pointX == m_dragStartX && m_pointY == m_dragStartY) {
        m_dragMode = SymbolDragMode::DragNone;
    }
    const bool keep = m_dragMode == SymbolDragMode::DragGraphics || m_dragMode == SymbolDragMode::DragPorts ||
                      m_dragMode == SymbolDragMode::DragHandle || m_currentTool == SymbolTool::ZoomTool;
    const bool ctrl = (modifiers & ModCtrl) != 0;
    if (!keep && !(m_currentTool == SymbolTool::SelectTool && ctrl)) {
        m_selection.clear();
        m_selectedPorts.clear();
    }
    switch (m_dragMode) {
    case SymbolDragMode::DragNone:
        if (m_currentTool == SymbolTool::SelectTool) {
            if (m_selection.empty()) {
                togglePortAt(m_pointX, m_pointY);
            }
            if (m_selectedPorts.empty()) {
                toggleGraphicAt(m_pointX, m_pointY);
            }
        } else if (m_currentTool == SymbolTool::ZoomTool) {
            if (ctrl) {
                zoomOut(x, y);
            } else {
                zoomIn(x, y);
            }
        } else if (m_currentTool == SymbolTool::PolygonTool) {
            int32_t px = snapping() ? snap(m_pointX) : m_pointX, py = snapping() ? snap(m_pointY) : m_pointY;
            clampPoint(px, py);
            m_points = std::vector<Point>{{px, py}};
            m_pointTarget = GPolygon::maxPoints;
        } else if (m_currentTool == SymbolTool::TextTool) {
            textToolClick();
        }
        break;
    case SymbolDragMode::DragSelectBox:
        selectInBox(m_pointX, m_pointY, m_dragStartX, m_dragStartY);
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
    m_dragMode = SymbolDragMode::DragNone;
    setupProperties();
    m_view.repaint();
}

void SymbolEditor::mouseEnter() {
    switch (m_currentTool) {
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

void SymbolEditor::mouseLeave() {
    m_view.setCursor(SymbolCursor::Default);
}

void SymbolEditor::zoomBox() {
    const int32_t x1 = std::min(m_dragStartX, m_pointX), x2 = std::max(m_dragStartX, m_pointX);
    const int32_t y1 = std::min(m_dragStartY, m_pointY), y2 = std::max(m_dragStartY, m_pointY);
    const int32_t w = std::max(truncateToInt(double(x2 - x1) * m_zoomFactor), 8);
    const int32_t h = std::max(truncateToInt(double(y2 - y1) * m_zoomFactor), 8);
    const Size client = m_view.viewportClientSize();
    const float f = std::min(float(client.cx) / float(w), float(client.cy) / float(h));
    setZoom(m_zoomFactor * f, truncateToInt(double((x1 + x2) / 2) * m_zoomFactor + m_drawParams.offsetX),
            truncateToInt(double((y1 + y2) / 2) * m_zoomFactor + m_drawParams.offsetY));
}

// ---- Drawing tools ----

void SymbolEditor::selectTool(SymbolTool tool) {
    const bool keepPoints =
        (tool == SymbolTool::ArcTool || tool == SymbolTool::PolygonTool) && tool == m_currentTool;
    if (!keepPoints) {
        cancelPoints();
    }
    if (tool != SymbolTool::CircleTool && tool != SymbolTool::TextTool) {
        m_editedText = nullptr;
        m_view.focusCanvas();
    }
    m_currentTool = tool;
}

void SymbolEditor::cancelPoints() {
    if (m_points) {
        m_points.reset();
        m_view.repaint();
    }
}

void SymbolEditor::clampPoint(int32_t& x, int32_t& y) const {
    x = clampInt(x, 0, std::max(m_blockWidth, 0));
    y = clampInt(y, 0, std::max(m_blockHeight, 0));
}

void SymbolEditor::clampLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const {
    clampPoint(x1, y1);
    clampPoint(x2, y2);
}

void SymbolEditor::normalizeBox(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const {
    clampLine(x1, y1, x2, y2);
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    if (m_modifierKeys & ModShift) {
        int32_t sx = m_dragStartX, sy = m_dragStartY;
        clampPoint(sx, sy);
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
    if (m_modifierKeys & ModAlt) {
        const int32_t w = x2 - x1, h = y2 - y1;
        x1 = m_dragStartX - w;
        x2 = m_dragStartX + w;
        y1 = m_dragStartY - h;
        y2 = m_dragStartY + h;
        clampLine(x1, y1, x2, y2);
    }
}

Graphic* SymbolEditor::addCreated(std::unique_ptr<Graphic> graphic) {
    graphic->setLine(m_foreground, 1);
    graphic->setFill(true, m_background);
    Graphic* raw = m_graphics->append(std::move(graphic));
    m_lastCreated = raw;
    m_selection.add(raw);
    recordAdded({raw}, "Add Graphic");
    return raw;
}

void SymbolEditor::createRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    normalizeBox(x1, y1, x2, y2);
    if (x2 - x1 >= 1 && y2 - y1 >= 1) {
        addCreated(std::make_unique<GRect>(x1, y1, x2, y2));
    }
}

void SymbolEditor::createEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    normalizeBox(x1, y1, x2, y2);
    if (x2 - x1 >= 1 && y2 - y1 >= 1) {
        addCreated(std::make_unique<GEllipse>(x1, y1, x2, y2));
    }
}

void SymbolEditor::createLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    clampLine(x1, y1, x2, y2);
    if (x1 != x2 || y1 != y2) {
        addCreated(std::make_unique<GLine>(x1, y1, x2, y2));
    }
}

void SymbolEditor::createArc() {
    const std::vector<Point>& p = *m_points;
    addCreated(std::make_unique<GArc>(std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y),
                                      std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y), p[2].x, p[2].y,
                                      p[3].x, p[3].y));
}

void SymbolEditor::createPolygon() {
    auto polygon = std::make_unique<GPolygon>();
    for (const Point& point : *m_points) {
        polygon->addPoint(point.x, point.y);
    }
    addCreated(std::move(polygon));
    m_view.setCursor(SymbolCursor::Cross);
}

void SymbolEditor::releaseDrawing() {
    switch (m_dragMode) {
    case SymbolDragMode::DragRectangle:
        createRectangle(m_dragStartX, m_dragStartY, m_pointX, m_pointY);
        markModified();
        break;
    case SymbolDragMode::DragLine:
        createLine(m_dragStartX, m_dragStartY, m_pointX, m_pointY);
        markModified();
        break;
    case SymbolDragMode::DragEllipse:
        createEllipse(m_dragStartX, m_dragStartY, m_pointX, m_pointY);
        markModified();
        break;
    case SymbolDragMode::DragArcBox: {
        Point a{m_dragStartX, m_dragStartY}, b{m_pointX, m_pointY};
        clampPoint(a.x, a.y);
        clampPoint(b.x, b.y);
        m_points = std::vector<Point>{a, b};
        m_pointTarget = 4;
        break;
    }
    case SymbolDragMode::DragPolygon: {
        Point a{m_dragStartX, m_dragStartY}, b{m_pointX, m_pointY};
        clampLine(a.x, a.y, b.x, b.y);
        m_points = std::vector<Point>{a, b};
        m_pointTarget = GPolygon::maxPoints;
        break;
    }
    default:
        break;
    }
}

void SymbolEditor::enterPoint(int32_t pixelX, int32_t pixelY) {
    if (snapping()) {
        m_pointX = snap(m_pointX);
        m_pointY = snap(m_pointY);
    }
    std::vector<Point>& points = *m_points;
    Point pointer{m_pointX, m_pointY};
    if (m_currentTool == SymbolTool::PolygonTool) {
        const Point first = points.front();
        if (std::abs(pixelX - m_drawParams.mapX(first.x)) <= 3 &&
            std::abs(pixelY - m_drawParams.mapY(first.y)) <= 3) {
            createPolygon();
            markModified();
            cancelPoints();
            m_view.repaint();
            return;
        }
        clampLine(points.back().x, points.back().y, pointer.x, pointer.y);
    }
    points.push_back(pointer);
    if (points.size() >= m_pointTarget) {
        if (m_currentTool == SymbolTool::ArcTool) {
            createArc();
        } else {
            createPolygon();
        }
        markModified();
        cancelPoints();
    }
    m_view.repaint();
}

void SymbolEditor::textToolClick() {
    Graphic* hit = m_graphics->hitTest(m_pointX, m_pointY);
    const Point scroll = m_view.scrollPosition();
    if (auto* text = dynamic_cast<GText*>(hit)) {
        m_editedText = text;
        const Rect b = text->getBounds();
        const int32_t left = m_drawParams.mapX(b.left) - scroll.x, top = m_drawParams.mapY(b.top) - scroll.y;
        m_view.showTextEditor({left, top, left + truncateToInt(double(b.right - b.left) * m_zoomFactor),
                               top + truncateToInt(double(b.bottom - b.top) * m_zoomFactor)},
                              text->getText());
        return;
    }
    m_editedText = nullptr;
    const int32_t left = m_drawParams.mapX(m_pointX) - scroll.x;
    const int32_t top = truncateToInt(m_drawParams.mapY(m_pointY) - 5.0 * m_zoomFactor - scroll.y);
    m_view.showTextEditor(
        {left, top, left + truncateToInt(30.0 * m_zoomFactor), top + truncateToInt(12.0 * m_zoomFactor)}, "");
    m_dragStartX = m_pointX;
    m_dragStartY = m_pointY;
}

void SymbolEditor::textEditorEnter(const std::string& text) {
    auto* edited = dynamic_cast<GText*>(m_editedText);
    if (!text.empty() && edited != nullptr) {
        makeUndoEvent(4, "Edit Text");
        edited->setText(text);
        Rect b = edited->getBounds();
        if (b.right > m_blockWidth) {
            edited->move(m_blockWidth - b.right, 0);
            b = edited->getBounds();
        }
        if (b.left < 0) {
            edited->move(-edited->getX(), 0);
        }
        markModified();
    } else if (!text.empty()) {
        auto created = std::make_unique<GText>(m_dragStartX, m_dragStartY, 10, text, true, m_fontName);
        created->setDir(Position::Right);
        created->setLine(m_foreground, 1);
        created->setFill(true, m_background);
        GText* raw = created.get();
        m_graphics->append(std::move(created));
        Rect b = raw->getBounds();
        if (b.right > m_blockWidth) {
            raw->move(m_blockWidth - b.right, 0);
            b = raw->getBounds();
        }
        if (b.left < 0) {
            raw->move(-raw->getX(), 0);
        }
        b = raw->getBounds();
        if (b.bottom > m_blockHeight) {
            raw->move(0, m_blockHeight - b.bottom);
        } else if (b.top < 0) {
            raw->move(0, -b.top);
        }
        m_selection.add(raw);
        m_lastCreated = raw;
        recordAdded({raw}, "Add Text");
        markModified();
    } else if (edited != nullptr) {
        makeUndoEvent(4, "Delete Text");
        eraseGraphic(edited);
        markModified();
    }
    m_editedText = nullptr;
    m_view.repaint();
    m_view.focusCanvas();
}

void SymbolEditor::textEditorEscape() {
    m_editedText = nullptr;
    m_view.focusCanvas();
}

void SymbolEditor::importPicture() {
    cancelPoints();
    m_editedText = nullptr;
    m_view.focusCanvas();
    const std::optional<std::string> path = m_view.choosePictureFile();
    if (!path) {
        return;
    }
    std::unique_ptr<MetafilePicture> picture = MetafilePicture::loadFromFile(*path);
    const int32_t w = std::min(m_blockWidth, picture->getWidth());
    const int32_t h = std::min(m_blockHeight, picture->getHeight());
    Graphic* added = m_graphics->append(std::make_unique<GMeta>(std::move(picture), 0, 0, w, h));
    recordAdded({added}, "Add Picture");
    markModified();
    m_view.repaint();
}

void SymbolEditor::applyColour(bool line, Color colour) {
    if (m_selection.empty()) {
        return;
    }
    makeUndoEvent(2, "Color Change");
    for (Graphic* graphic : m_selection.items()) {
        if (line) {
            graphic->setLine(colour, 1);
        } else {
            graphic->setFill(true, colour);
        }
    }
    markModified();
    m_view.repaint();
}

void SymbolEditor::colorGridClicked(bool leftButton, Color foreground, Color background) {
    applyColour(leftButton, leftButton ? foreground : background);
    if (leftButton) {
        m_foreground = foreground;
    } else {
        m_background = background;
    }
}

void SymbolEditor::foregroundClicked() {
    if (const std::optional<Color> colour = m_view.chooseColor(m_foreground)) {
        m_foreground = *colour;
        applyColour(true, *colour);
    }
}

void SymbolEditor::backgroundClicked() {
    if (const std::optional<Color> colour = m_view.chooseColor(m_background)) {
        m_background = *colour;
        applyColour(false, *colour);
    }
}

GLine* SymbolEditor::firstLine() const {
    return dynamic_cast<GLine*>(m_selection.first());
}

GText* SymbolEditor::firstText() const {
    return dynamic_cast<GText*>(m_selection.first());
}

void SymbolEditor::setLineStyle(LineStyle style) {
    changeFirstLine([style](GLine& line) { line.setStyle(style); });
}

void SymbolEditor::toggleArrowStart() {
    changeFirstLine([](GLine& line) { line.setArrowStart(!line.getArrowStart()); });
}

void SymbolEditor::toggleArrowEnd() {
    changeFirstLine([](GLine& line) { line.setArrowEnd(!line.getArrowEnd()); });
}

void SymbolEditor::changeFirstLine(const std::function<void(GLine&)>& change) {
    GLine* line = firstLine();
    if (line == nullptr) {
        return;
    }
    makeUndoEvent(2, "Line Properties");
    change(*line);
    markModified();
    m_view.repaint();
}

void SymbolEditor::changeFont() {
    GText* text = firstText();
    if (text == nullptr) {
        return;
    }
    std::string name = text->getFont();
    int32_t size = text->getHeight();
    if (!m_view.chooseFont(name, size)) {
        return;
    }
    makeUndoEvent(2, "Font Change");
    text->setHeight(size);
    text->setFont(name);
    markModified();
}

// ---- Commands ----

bool SymbolEditor::isCommandEnabled(int id) const {
    return m_commands->isCommandEnabled(id);
}

void SymbolEditor::executeCommand(int id) {
    m_commands->executeCommand(id);
}

const std::string& SymbolEditor::undoText() const {
    return m_commands->history().undoText();
}

const std::string& SymbolEditor::redoText() const {
    return m_commands->history().redoText();
}

void SymbolEditor::keyDown(int key) {
    m_commands->keyDown(key);
}

void SymbolEditor::makeUndoEvent(int kind, const std::string& name) {
    m_commands->makeUndoEvent(kind, name);
}

std::unique_ptr<SfActionEvent> SymbolEditor::buildUndoEvent(int kind, const std::string& name) {
    return m_commands->buildUndoEvent(kind, name);
}

void SymbolEditor::recordAdded(const std::vector<Graphic*>& graphics, const std::string& name) {
    m_commands->recordAdded(graphics, name);
}

void SymbolEditor::undo() {
    m_commands->undo();
}

void SymbolEditor::redo() {
    m_commands->redo();
}

void SymbolEditor::copyToClipboard() {
    m_commands->copyToClipboard();
}

void SymbolEditor::cutToClipboard() {
    m_commands->cutToClipboard();
}

void SymbolEditor::pasteFromClipboard() {
    m_commands->pasteFromClipboard();
}

void SymbolEditor::selectAll() {
    m_commands->selectAll();
}

void SymbolEditor::deleteSelection() {
    m_commands->deleteSelection();
}

SymbolMenuState SymbolEditor::menuState() const {
    return m_commands->menuState();
}

SfActionHandler& SymbolEditor::history() {
    return m_commands->history();
}

void SymbolEditor::eraseGraphic(Graphic* graphic) {
    if (graphic == m_editedText) {
        m_editedText = nullptr;
        m_view.focusCanvas();
    }
    if (graphic == m_lastCreated) {
        m_lastCreated = nullptr;
    }
    m_selection.remove(graphic);
    history().ids().forget(graphic);
    m_graphics->remove(graphic);
}

void SymbolEditor::setupProperties() {
    if (m_properties != nullptr && m_block) {
        m_properties->setup(m_block.get(), m_selectedPorts.empty() ? nullptr : m_selectedPorts.front().get(),
                            this);
    }
}

// ---- Painting ----

void SymbolEditor::paint(Canvas& canvas, const Rect& clip) {
    if (m_block && (m_block->getWidth() != m_blockWidth || m_block->getHeight() != m_blockHeight)) {
        if (m_properties != nullptr) {
            m_properties->requestRefresh();
        }
        clampToBlock();
    }
    m_painter->paint(canvas, clip);
}

void SymbolEditor::paintPreview(Canvas& canvas, const Rect& clip, Size box) {
    m_painter->paintPreview(canvas, clip, box);
}
