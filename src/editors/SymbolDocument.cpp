/*
 * Keeps a symbol's selection and geometry consistent with the block being edited. attach has to
 * come first, because the block and the graphic collection are null until then. Hit tests and box
 * selection fill the lists of selected graphics and ports, which movePorts and the first-selected
 * lookups read. Point clamping and port moves use the cached width and height, which attach and
 * clampToBlock take from the block. eraseGraphic releases the document's own pointers to a graphic
 * before the collection deletes it.
 */
#include "editors/SymbolDocument.h"

#include "foundation/ApplicationException.h"
#include "foundation/Source.h"

#include <algorithm>

namespace {

// The lower limit wins when the limits cross: clampInt(5, 0, -1) gives min = -1, then max = 0.
// std::clamp would be undefined for such limits.
int32_t clampInt(int32_t value, int32_t low, int32_t high) {
    return std::max(low, std::min(value, high));
}

} // namespace

SymbolDocument::SymbolDocument(std::function<void()> fitToBlock) : m_fitToBlock(std::move(fitToBlock)) {}

// A null block throws before any member changes, so a failed call leaves the document as it was.
void SymbolDocument::attach(std::shared_ptr<Block> block, std::shared_ptr<Source> source) {
    if (!block) {
        throw internalError("SymbolDocument::attach", "No block.");
    }
    m_source = std::move(source);
    m_block = std::move(block);
    m_graphics = std::make_unique<GraphicCollection>(m_block->getGraphics());
    m_width = m_block->getWidth();
    m_height = m_block->getHeight();
}

void SymbolDocument::markModified() {
    if (m_source) {
        m_source->setModified();
    }
}

// Shifts first and shrinks second, so a graphic that fits keeps its size. With w = 100, bounds 80
// to 120 move by -20 to 60 to 100; bounds 0 to 120 move to -20 to 100, and the clamp then cuts
// them to 0 to 100. Kinds without a branch below are only shifted.
void SymbolDocument::clampToBlock() {
    const int32_t w = m_block->getWidth(), h = m_block->getHeight();
    m_width = w;
    m_height = h;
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
            // Read again, because b holds the bounds from before the shift.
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
}

// WholeBlock edits hand this to their BlockAction. The callback replaces clampToBlock rather than
// adding to it, so it must bring the cached size up to date itself.
void SymbolDocument::fitToBlock() {
    if (m_fitToBlock) {
        m_fitToBlock();
    } else {
        clampToBlock();
    }
}

void SymbolDocument::clampPoint(int32_t& x, int32_t& y) const {
    x = clampInt(x, 0, std::max(m_width, 0));
    y = clampInt(y, 0, std::max(m_height, 0));
}

// Each end is clamped on its own, so the slope can change: in a 100 by 100 block,
// (50,50)-(150,100) becomes (50,50)-(100,100).
void SymbolDocument::clampLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const {
    clampPoint(x1, y1);
    clampPoint(x2, y2);
}

// The box reaches 14 units to the side the port faces and 9 to the other; a symbol of None takes 8
// off its side. A port at (50,0) facing Up with neither symbol gets x 47 to 53 and y -6 to 1.
Rect SymbolDocument::portBox(const Port& port) {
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

std::shared_ptr<Port> SymbolDocument::portAt(int32_t x, int32_t y) const {
    for (const std::shared_ptr<Port>& port : m_block->getPorts()) {
        const Rect b = portBox(*port);
        // The edges do not count: a box from 47 to 53 is hit at 48 through 52. Where boxes
        // overlap, the first port in the block's order wins.
        if (b.left < x && x < b.right && b.top < y && y < b.bottom) {
            return port;
        }
    }
    return nullptr;
}

// A press that finds no port leaves the selection unchanged.
void SymbolDocument::togglePortAt(int32_t x, int32_t y) {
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

void SymbolDocument::toggleGraphicAt(int32_t x, int32_t y) {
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

// Adds to what is selected instead of replacing it. Items must lie wholly inside, edges included.
// Selected ports keep graphics from being added, and selected graphics, old or just found, keep
// ports from being added.
void SymbolDocument::selectInBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // A drag may run in either direction, so the corners are put in order first.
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

// The group moves as a whole or not at all on each axis, which keeps the spacing. With width 100
// and ports at x 40 and 100, dx = 1 would take the second to 101, so dx becomes 0 for both while
// dy still applies.
void SymbolDocument::movePorts(int32_t dx, int32_t dy) {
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
    // Summed in 64 bits so that a large step cannot overflow before the comparison.
    if (int64_t{minX} + dx < 0 || int64_t{maxX} + dx > m_width) {
        dx = 0;
    }
    if (int64_t{minY} + dy < 0 || int64_t{maxY} + dy > m_height) {
        dy = 0;
    }
    // Runs even when both steps became 0, so pushing against an edge can still turn a port to face
    // it. At a corner the vertical edge test comes last and wins: a port at (0,0) is set to Left,
    // then Up.
    for (const std::shared_ptr<Port>& port : m_selectedPorts) {
        const int32_t x = port->getX() + dx, y = port->getY() + dy;
        if (x == 0) {
            port->setDir(Position::Left);
        } else if (x == m_width) {
            port->setDir(Position::Right);
        }
        if (y == 0) {
            port->setDir(Position::Up);
        } else if (y == m_height) {
            port->setDir(Position::Down);
        }
        port->setX(x);
        port->setY(y);
    }
}

// The collection's remove comes last because it deletes the graphic; the edited text, the last
// created graphic, the selection and the id table must let go before that. A caller walking the
// selection needs its own copy.
bool SymbolDocument::eraseGraphic(Graphic* graphic) {
    const bool wasEdited = graphic == m_editedText;
    if (wasEdited) {
        m_editedText = nullptr;
    }
    if (graphic == m_lastCreated) {
        m_lastCreated = nullptr;
    }
    m_selection.remove(graphic);
    m_history.ids().forget(graphic);
    m_graphics->remove(graphic);
    return wasEdited;
}

GLine* SymbolDocument::firstLine() const {
    // dynamic_cast passes null through, so an empty selection and a first graphic of another kind
    // both give null.
    return dynamic_cast<GLine*>(m_selection.first());
}

GText* SymbolDocument::firstText() const {
    return dynamic_cast<GText*>(m_selection.first());
}
