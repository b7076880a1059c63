#include "editors/SymbolEditor.h"

#include "editors/SymbolEditorHost.h"
#include "foundation/ApplicationException.h"
#include "foundation/CommandAction.h"
#include "foundation/Source.h"
#include "foundation/Xml.h"
#include "platform/Clipboard.h"
#include "platform/MetafilePicture.h"
#include "schematic/BlockInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace {

constexpr Color black = 0x000000;
constexpr Color white = 0xFFFFFF;
constexpr Color blue = 0xFF0000;
constexpr Color silver = 0xC0C0C0;
constexpr Color gray = 0x808080;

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

// The zoom box's last chosen item and its running mark, shared by all
// symbol tabs as the zoom box's own change reports are.
int zoomBoxLastIndex = -1;
bool zoomBoxRunning = false;

} // namespace

SymbolEditor::SymbolEditor(SymbolEditorView& view, SymbolPropertiesWindow* properties)
    : m_view(view), m_properties(properties) {
    m_drawParams.scaleX = m_drawParams.scaleY = m_drawParams.unitScale = 1.0f;
    m_drawParams.offsetX = float(m_marginPixelsX);
    m_drawParams.offsetY = float(m_marginPixelsY);
    m_drawParams.lineColor = black;
    m_drawParams.fillColor = white;
    m_drawParams.penWidth = 0;
    m_drawParams.overridePenWidth = true;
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
    m_clipboard = clipboard;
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
    zoomBoxLastIndex = -1;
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
    if (zoomBoxRunning) {
        return;
    }
    zoomBoxRunning = true;
    if (index >= 0 && index < int(std::size(symbolZoomLevels)) && index != zoomBoxLastIndex) {
        setZoom(symbolZoomLevels[index], -1, -1);
        zoomBoxLastIndex = index;
    }
    zoomBoxRunning = false;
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
    switch (id) {
    case CA_UNDO:
        return m_undoHistory.canUndo();
    case CA_REDO:
        return m_undoHistory.canRedo();
    case CA_CUT:
    case CA_COPY:
    case CA_DELETE:
    case CA_BRINGTOFRONY:
    case CA_BRINGFORWARD:
    case CA_SENDTOBACK:
    case CA_SENDBACKWARD:
        return !m_selection.empty();
    case CA_PASTE:
        return m_clipboard != nullptr && m_clipboard->hasFormat(CLIPBOARD_GRAPHIC);
    case CA_SELECTALL:
        return true;
    case CA_PROPERTIES:
        return m_selection.empty();
    case CA_FONT:
        return firstText() != nullptr;
    case CA_ARROWHEADS:
        return firstLine() != nullptr;
    case CA_PORTTYPE:
        return !m_selectedPorts.empty();
    default:
        return false;
    }
}

void SymbolEditor::executeCommand(int id) {
    if (!m_block) {
        return;
    }
    switch (id) {
    case CA_UNDO:
        undo();
        break;
    case CA_REDO:
        redo();
        break;
    case CA_CUT:
        cutToClipboard();
        break;
    case CA_COPY:
        copyToClipboard();
        break;
    case CA_PASTE:
        pasteFromClipboard();
        break;
    case CA_SELECTALL:
        selectAll();
        break;
    case CA_DELETE:
        deleteSelection();
        break;
    case CA_PROPERTIES:
        setupProperties();
        if (m_properties != nullptr) {
            m_properties->showWindow();
        }
        break;
    case CA_BRINGTOFRONY:
    case CA_BRINGFORWARD:
    case CA_SENDTOBACK:
    case CA_SENDBACKWARD:
        if (Graphic* first = m_selection.first()) {
            std::unique_ptr<SfActionEvent> event = buildUndoEvent(2, "Drawing Order");
            const std::size_t before = m_graphics->find(first);
            if (id == CA_BRINGTOFRONY) {
                m_graphics->bringToFront(first);
            } else if (id == CA_BRINGFORWARD) {
                m_graphics->bringForward(first);
            } else if (id == CA_SENDTOBACK) {
                m_graphics->sendToBack(first);
            } else {
                m_graphics->sendBackward(first);
            }
            if (m_graphics->find(first) != before) {
                m_undoHistory.add(std::move(event));
            }
            markModified();
        }
        break;
    case CA_FONT:
        changeFont();
        break;
    default:
        return;
    }
    setupProperties();
    m_view.repaint();
}

void SymbolEditor::makeUndoEvent(int kind, const std::string& name) {
    if (std::unique_ptr<SfActionEvent> event = buildUndoEvent(kind, name)) {
        m_undoHistory.add(std::move(event));
    }
}

void SymbolEditor::recordAdded(const std::vector<Graphic*>& graphics, const std::string& name) {
    if (graphics.empty()) {
        return;
    }
    auto event = std::make_unique<SfActionEvent>(name);
    for (Graphic* graphic : graphics) {
        event->add(GraphicAction::added(*graphic, *m_graphics, m_undoHistory));
    }
    m_undoHistory.add(std::move(event));
}

std::unique_ptr<SfActionEvent> SymbolEditor::buildUndoEvent(int kind, const std::string& name) {
    if (kind == 0) {
        return nullptr;
    }
    auto event = std::make_unique<SfActionEvent>(name);
    switch (kind) {
    case 1:
        event->add(std::make_unique<BlockAction>(*m_block, [this] { clampToBlock(); }));
        for (const std::unique_ptr<Graphic>& graphic : m_graphics->list()) {
            event->add(std::make_unique<GraphicAction>(*graphic, *m_graphics, m_undoHistory));
        }
        for (const std::shared_ptr<Port>& port : m_block->getPorts()) {
            event->add(std::make_unique<PortAction>(port, m_undoHistory));
        }
        break;
    case 2:
        for (Graphic* graphic : m_selection.items()) {
            event->add(std::make_unique<GraphicAction>(*graphic, *m_graphics, m_undoHistory));
        }
        break;
    case 3:
        for (const std::shared_ptr<Port>& port : m_selectedPorts) {
            event->add(std::make_unique<PortAction>(port, m_undoHistory));
        }
        break;
    case 4:
        if (m_editedText != nullptr) {
            event->add(std::make_unique<GraphicAction>(*m_editedText, *m_graphics, m_undoHistory));
        }
        break;
    default:
        return nullptr;
    }
    return event;
}

void SymbolEditor::forgetEditedTextIfGone(int editedId) {
    if (m_editedText != nullptr && m_undoHistory.ids().graphic(editedId) != m_editedText) {
        m_editedText = nullptr;
        m_view.focusCanvas();
    }
    if (m_lastCreated != nullptr && m_graphics->find(m_lastCreated) == m_graphics->size()) {
        m_lastCreated = nullptr;
    }
}

void SymbolEditor::undo() {
    exchange(true);
}

void SymbolEditor::redo() {
    exchange(false);
}

void SymbolEditor::exchange(bool backwards) {
    if (backwards ? !m_undoHistory.canUndo() : !m_undoHistory.canRedo()) {
        return;
    }
    const std::string& name = backwards ? m_undoHistory.undoText() : m_undoHistory.redoText();
    if (name == "Block Resize" && m_properties != nullptr) {
        m_properties->requestRefresh();
    }
    m_selection.clear();
    const int editedId = m_editedText ? m_undoHistory.ids().graphicId(m_editedText) : 0;
    if (backwards) {
        m_undoHistory.undo();
    } else {
        m_undoHistory.redo();
    }
    rebuildPreview();
    forgetEditedTextIfGone(editedId);
    markModified();
}

void SymbolEditor::copyToClipboard() {
    if (m_selection.empty() || m_clipboard == nullptr) {
        return;
    }
    std::ostringstream out;
    m_selection.write(out, "");
    m_clipboard->putText(CLIPBOARD_GRAPHIC, out.str());
}

void SymbolEditor::cutToClipboard() {
    if (m_selection.empty()) {
        return;
    }
    copyToClipboard();
    deleteSelection();
    markModified();
}

void SymbolEditor::pasteFromClipboard() {
    if (m_clipboard == nullptr) {
        return;
    }
    const std::string text = m_clipboard->getText(CLIPBOARD_GRAPHIC);
    m_selection.clear();
    std::unique_ptr<XmlNode> root;
    try {
        XmlParser parser(text);
        root = parser.parse();
    } catch (const XmlException& e) {
        throw ApplicationException("XML Parse error in clipboard: " + e.what() + ".");
    }
    if (!root || root->asElement() == nullptr) {
        return;
    }
    std::vector<std::unique_ptr<Graphic>> pasted;
    for (const std::unique_ptr<XmlNode>& child : root->asElement()->children()) {
        if (const XmlElement* element = child->asElement()) {
            if (std::unique_ptr<Graphic> graphic = Graphic::fromXml(*element)) {
                pasted.push_back(std::move(graphic));
            }
        }
    }
    for (std::unique_ptr<Graphic>& graphic : pasted) {
        m_selection.add(m_graphics->append(std::move(graphic)));
    }
    recordAdded(m_selection.items(), "Paste");
    markModified();
}

void SymbolEditor::selectAll() {
    m_selection.clear();
    for (const std::unique_ptr<Graphic>& graphic : m_graphics->list()) {
        m_selection.add(graphic.get());
    }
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
    m_undoHistory.ids().forget(graphic);
    m_graphics->remove(graphic);
}

void SymbolEditor::deleteSelection() {
    if (m_selection.empty()) {
        return;
    }
    makeUndoEvent(2, "Delete Graphic");
    const std::vector<Graphic*> doomed = m_selection.items();
    for (Graphic* graphic : doomed) {
        eraseGraphic(graphic);
    }
    m_selection.clear();
    markModified();
}

void SymbolEditor::keyDown(int key) {
    if (!m_block) {
        return;
    }
    int32_t dx = 0, dy = 0;
    switch (key) {
    case KeyLeft:
        dx = -1;
        break;
    case KeyUp:
        dy = -1;
        break;
    case KeyRight:
        dx = 1;
        break;
    case KeyDown:
        dy = 1;
        break;
    case KeyDelete:
        executeCommand(CA_DELETE);
        break;
    default:
        break;
    }
    // A move that the block's edge stops records no step.
    if (dx != 0 || dy != 0) {
        if (!m_selection.empty()) {
            std::unique_ptr<SfActionEvent> event = buildUndoEvent(2, "Move Graphic");
            const Rect before = m_selection.getBounds();
            m_selection.move(dx, dy, m_blockWidth, m_blockHeight);
            if (!(m_selection.getBounds() == before)) {
                m_undoHistory.add(std::move(event));
                markModified();
            }
        } else if (!m_selectedPorts.empty()) {
            std::unique_ptr<SfActionEvent> event = buildUndoEvent(3, "Move Port");
            const Point before{m_selectedPorts.front()->getX(), m_selectedPorts.front()->getY()};
            movePorts(dx, dy);
            if (!(Point{m_selectedPorts.front()->getX(), m_selectedPorts.front()->getY()} == before)) {
                m_undoHistory.add(std::move(event));
                markModified();
            }
        }
    }
    setupProperties();
    m_view.repaint();
}

SymbolMenuState SymbolEditor::menuState() const {
    SymbolMenuState state;
    state.fontVisible = isCommandEnabled(CA_FONT);
    state.orderVisible = isCommandEnabled(CA_BRINGTOFRONY);
    state.propertiesEnabled = isCommandEnabled(CA_PROPERTIES);
    state.arrowheadsVisible = state.lineStyleVisible = isCommandEnabled(CA_ARROWHEADS);
    if (const GLine* line = firstLine()) {
        state.arrowStart = line->getArrowStart();
        state.arrowEnd = line->getArrowEnd();
        state.lineStyle = line->getStyle() == LineStyle::Dash  ? LineStyle::Dash
                          : line->getStyle() == LineStyle::Dot ? LineStyle::Dot
                                                               : LineStyle::Solid;
    }
    return state;
}

void SymbolEditor::setupProperties() {
    if (m_properties != nullptr && m_block) {
        m_properties->setup(m_block.get(), m_selectedPorts.empty() ? nullptr : m_selectedPorts.front().get(),
                            this);
    }
}

// ---- Painting ----

void SymbolEditor::applyDrawingColours(Canvas& canvas) const {
    canvas.setPenWidth(1);
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenColor(m_foreground);
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(m_background);
}

void SymbolEditor::drawDottedBox(Canvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    canvas.setPenWidth(1);
    canvas.setPenStyle(PenStyle::Dot);
    canvas.setPenColor(black);
    canvas.setBrushStyle(BrushStyle::Clear);
    canvas.rectangle(m_drawParams.mapX(std::min(x1, x2)), m_drawParams.mapY(std::min(y1, y2)),
                     m_drawParams.mapX(std::max(x1, x2)) + 1, m_drawParams.mapY(std::max(y1, y2)) + 1);
    canvas.setPenStyle(PenStyle::Solid);
}

void SymbolEditor::paintFeedback(Canvas& canvas) {
    int32_t x1 = m_dragStartX, y1 = m_dragStartY, x2 = m_pointX, y2 = m_pointY;
    const DrawParams& p = m_drawParams;
    switch (m_dragMode) {
    case SymbolDragMode::DragSelectBox:
    case SymbolDragMode::DragZoom:
        drawDottedBox(canvas, x1, y1, x2, y2);
        break;
    case SymbolDragMode::DragRectangle:
    case SymbolDragMode::DragEllipse:
    case SymbolDragMode::DragArcBox:
        normalizeBox(x1, y1, x2, y2);
        applyDrawingColours(canvas);
        if (m_dragMode == SymbolDragMode::DragRectangle) {
            canvas.rectangle(p.mapX(x1), p.mapY(y1), p.mapX(x2) + 1, p.mapY(y2) + 1);
        } else {
            if (m_dragMode == SymbolDragMode::DragArcBox) {
                canvas.setBrushStyle(BrushStyle::Clear);
            }
            canvas.ellipse(p.mapX(x1), p.mapY(y1), p.mapX(x2) + 1, p.mapY(y2) + 1);
        }
        break;
    case SymbolDragMode::DragLine:
    case SymbolDragMode::DragPolygon:
        clampLine(x1, y1, x2, y2);
        applyDrawingColours(canvas);
        canvas.moveTo(p.mapX(x1), p.mapY(y1));
        canvas.lineTo(p.mapX(x2), p.mapY(y2));
        break;
    default:
        break;
    }
}

void SymbolEditor::paintPoints(Canvas& canvas) const {
    const std::vector<Point>& points = *m_points;
    const DrawParams& p = m_drawParams;
    applyDrawingColours(canvas);
    if (m_currentTool == SymbolTool::ArcTool && points.size() >= 2) {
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
    int32_t px = truncateToInt((double(m_pixelX) - m_marginPixelsX) / m_zoomFactor);
    int32_t py = truncateToInt((double(m_pixelY) - m_marginPixelsY) / m_zoomFactor);
    if (snapping()) {
        px = snap(px);
        py = snap(py);
    }
    clampLine(lx, ly, px, py);
    canvas.moveTo(p.mapX(lx), p.mapY(ly));
    canvas.lineTo(p.mapX(px), p.mapY(py));
}

void SymbolEditor::paintSelectedPorts(Canvas& canvas) const {
    canvas.setPenWidth(1);
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenColor(blue);
    canvas.setBrushStyle(BrushStyle::Clear);
    for (const std::shared_ptr<Port>& port : m_selectedPorts) {
        const Rect b = portBox(*port);
        canvas.rectangle(m_drawParams.mapX(b.left), m_drawParams.mapY(b.top), m_drawParams.mapX(b.right),
                         m_drawParams.mapY(b.bottom));
    }
}

void SymbolEditor::paintPortNames(Canvas& canvas) const {
    canvas.setFontColor(black);
    canvas.setFontHeight(10);
    canvas.setFontName(m_fontName);
    const double unit = m_drawParams.unitScale;
    for (const std::shared_ptr<Port>& port : m_block->getPorts()) {
        const Size extent = canvas.textExtent(port->getName());
        const int32_t sx = m_drawParams.mapX(port->getX()), sy = m_drawParams.mapY(port->getY());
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
        default:
            break;
        }
        canvas.textOut(x, y, port->getName());
    }
}

void SymbolEditor::paint(Canvas& canvas, const Rect& clip) {
    if (!m_block) {
        canvas.setBrushStyle(BrushStyle::Solid);
        canvas.setBrushColor(backgroundColour);
        canvas.setPenColor(backgroundColour);
        canvas.rectangle(0, 0, clip.right - clip.left + 1, clip.bottom - clip.top + 1);
        return;
    }
    if (m_block->getWidth() != m_blockWidth || m_block->getHeight() != m_blockHeight) {
        if (m_properties != nullptr) {
            m_properties->requestRefresh();
        }
        clampToBlock();
    }
    const int32_t cw = clip.right - clip.left, ch = clip.bottom - clip.top;
    m_drawParams.offsetX = float(m_marginPixelsX - clip.left);
    m_drawParams.offsetY = float(m_marginPixelsY - clip.top);
    const DrawParams& p = m_drawParams;
    canvas.setClipRect({0, 0, cw, ch});

    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenWidth(1);
    canvas.setPenColor(backgroundColour);
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(backgroundColour);
    canvas.rectangle(0, 0, cw + 1, ch + 1);
    canvas.setPenColor(borderColour);
    canvas.setBrushColor(white);
    canvas.rectangle(p.mapX(0), p.mapY(0), p.mapX(m_blockWidth) + 1, p.mapY(m_blockHeight) + 1);

    if (m_showGrid && m_gridSize > 0) {
        canvas.setPenColor(silver);
        canvas.setPenStyle(PenStyle::Dot);
        for (int32_t x = m_gridSize; x < m_blockWidth; x += m_gridSize) {
            canvas.moveTo(p.mapX(x), p.mapY(0));
            canvas.lineTo(p.mapX(x), p.mapY(m_blockHeight));
        }
        for (int32_t y = m_gridSize; y < m_blockHeight; y += m_gridSize) {
            canvas.moveTo(p.mapX(0), p.mapY(y));
            canvas.lineTo(p.mapX(m_blockWidth), p.mapY(y));
        }
        canvas.setPenStyle(PenStyle::Solid);
    }

    const Size size = canvasSize();
    canvas.setPenColor(black);
    canvas.moveTo(size.cx - 1 - clip.left, -clip.top);
    canvas.lineTo(size.cx - 1 - clip.left, size.cy - clip.top);
    canvas.moveTo(-clip.left, size.cy - 1 - clip.top);
    canvas.lineTo(size.cx - clip.left, size.cy - 1 - clip.top);

    m_graphics->draw(canvas, p);
    m_block->drawPorts(canvas, p);
    if (m_mouseHeld) {
        paintFeedback(canvas);
    }
    if (m_points) {
        paintPoints(canvas);
    }
    m_selection.paint(canvas, p);
    if (!m_selectedPorts.empty()) {
        paintSelectedPorts(canvas);
    }
    if (m_showPortNames) {
        paintPortNames(canvas);
    }
    canvas.clearClip();
    m_drawParams.offsetX = float(m_marginPixelsX);
    m_drawParams.offsetY = float(m_marginPixelsY);
}

void SymbolEditor::paintPreview(Canvas& canvas, const Rect& clip, Size box) {
    if (!m_block) {
        return;
    }
    const int32_t cw = clip.right - clip.left, ch = clip.bottom - clip.top;
    m_previewParams.offsetX = float(box.cx / 2 - m_blockWidth / 2 - clip.left);
    m_previewParams.offsetY = float(box.cy / 2 - m_blockHeight / 2 - clip.top);
    canvas.setClipRect({0, 0, cw, ch});
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenWidth(1);
    canvas.setPenColor(white);
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(white);
    canvas.rectangle(0, 0, cw + 1, ch + 1);
    if (m_showGrid && m_gridSize > 0) {
        canvas.setPenColor(silver);
        canvas.setPenStyle(PenStyle::Dot);
        for (int32_t x = m_gridSize; x < box.cx; x += 16) {
            canvas.moveTo(x - clip.left, -clip.top);
            canvas.lineTo(x - clip.left, box.cy - clip.top);
        }
        for (int32_t y = m_gridSize; y < box.cy; y += 16) {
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
    canvas.setFontName(m_fontName);
    canvas.textOut(3 - clip.left, -clip.top, "preview");
    if (m_preview) {
        m_preview->draw(canvas, m_previewParams);
    }
    canvas.clearClip();
}
