/*
 * Searches, reorders, draws and edits a list of graphics that belongs to someone else, reached
 * through a pointer. The position in the list is the only record of depth, so each change of order
 * moves owning pointers within the list. The reordering methods build on find and remove and do
 * nothing for a graphic that isn't there.
 */
#include "editors/GraphicCollection.h"

#include <utility>

std::size_t GraphicCollection::find(const Graphic* graphic) const {
    for (std::size_t i = 0; i < m_graphics->size(); ++i) {
        if ((*m_graphics)[i].get() == graphic) {
            return i;
        }
    }
    return m_graphics->size();
}

Graphic* GraphicCollection::hitTest(int32_t x, int32_t y) const {
    // Runs from the last graphic to the first, against the drawing order, so the one painted on
    // top wins. Testing i before lowering it lets the unsigned index stop at 0.
    for (std::size_t i = m_graphics->size(); i-- > 0;) {
        Graphic* graphic = (*m_graphics)[i].get();
        Rect b = graphic->getBounds();
        if (dynamic_cast<const GLine*>(graphic) != nullptr) {
            // The strict test below could not succeed on a side of zero length. A vertical line at
            // x = 40 becomes 38 to 42 and is hit at 39, 40 and 41.
            if (b.left == b.right) {
                b.left -= 2;
                b.right += 2;
            }
            if (b.top == b.bottom) {
                b.top -= 2;
                b.bottom += 2;
            }
        }
        if (b.left < x && x < b.right && b.top < y && y < b.bottom) {
            return graphic;
        }
    }
    return nullptr;
}

void GraphicCollection::bringToFront(const Graphic* graphic) {
    // Ownership passes through taken, so the graphic survives the move at the same address: A, B,
    // C becomes B, C, A for A.
    if (std::unique_ptr<Graphic> taken = remove(graphic)) {
        m_graphics->push_back(std::move(taken));
    }
}

void GraphicCollection::sendToBack(const Graphic* graphic) {
    if (std::unique_ptr<Graphic> taken = remove(graphic)) {
        m_graphics->insert(m_graphics->begin(), std::move(taken));
    }
}

void GraphicCollection::bringForward(const Graphic* graphic) {
    const std::size_t i = find(graphic);
    // Covers both the front-most graphic and a missing one, for which find gives size().
    if (i + 1 < m_graphics->size()) {
        std::swap((*m_graphics)[i], (*m_graphics)[i + 1]);
    }
}

void GraphicCollection::sendBackward(const Graphic* graphic) {
    const std::size_t i = find(graphic);
    // The test for 0 keeps i - 1 from wrapping round.
    if (i < m_graphics->size() && i > 0) {
        std::swap((*m_graphics)[i], (*m_graphics)[i - 1]);
    }
}

void GraphicCollection::draw(Canvas& canvas, const DrawParams& params) const {
    for (const std::unique_ptr<Graphic>& graphic : *m_graphics) {
        graphic->paint(canvas, params);
    }
}

Graphic* GraphicCollection::append(std::unique_ptr<Graphic> graphic) {
    return insert(m_graphics->size(), std::move(graphic));
}

Graphic* GraphicCollection::insert(std::size_t index, std::unique_ptr<Graphic> graphic) {
    // Fetched before the move, which leaves the parameter empty.
    Graphic* raw = graphic.get();
    if (index >= m_graphics->size()) {
        m_graphics->push_back(std::move(graphic));
    } else {
        m_graphics->insert(m_graphics->begin() + std::ptrdiff_t(index), std::move(graphic));
    }
    return raw;
}

std::unique_ptr<Graphic> GraphicCollection::remove(const Graphic* graphic) {
    const std::size_t i = find(graphic);
    if (i == m_graphics->size()) {
        return nullptr;
    }
    // Moving out leaves a null entry, which the erase then removes; the caller becomes the owner.
    std::unique_ptr<Graphic> taken = std::move((*m_graphics)[i]);
    m_graphics->erase(m_graphics->begin() + std::ptrdiff_t(i));
    return taken;
}
