#pragma once
/// A z-ordered view on a block's list of graphics: finding graphics, the
/// graphic under a point, the drawing order and drawing. The block's list
/// stays the single owner; its order is the drawing order (the first graphic
/// lies at the back, the last in front).
///
/// Hit tests are strict on all four sides; a horizontal or vertical line is
/// widened by 2 units on both sides so that it can be picked at all:
///
///     line (10, 20)-(30, 20): hit at (15, 21), not at (15, 22)

#include "library/Block.h"

#include <cstddef>
#include <memory>

class GraphicCollection {
public:
    explicit GraphicCollection(GraphicList& graphics) : m_graphics(&graphics) {}

    std::size_t size() const { return m_graphics->size(); }
    Graphic* at(std::size_t index) const { return (*m_graphics)[index].get(); }
    const GraphicList& list() const { return *m_graphics; }
    /// Position of the graphic, or size() when it is not in the list.
    std::size_t find(const Graphic* graphic) const;
    /// The front-most graphic under the symbol point, or null.
    Graphic* hitTest(int32_t x, int32_t y) const;

    void bringToFront(const Graphic* graphic);
    void bringForward(const Graphic* graphic);
    void sendBackward(const Graphic* graphic);
    void sendToBack(const Graphic* graphic);

    void draw(Canvas& canvas, const DrawParams& params) const;

    /// Appends in front of all others.
    Graphic* append(std::unique_ptr<Graphic> graphic);
    /// Inserts before the graphic at `index`, or at the end past the last one.
    Graphic* insert(std::size_t index, std::unique_ptr<Graphic> graphic);
    /// Takes the graphic out of the list; null when it is not there.
    std::unique_ptr<Graphic> remove(const Graphic* graphic);

private:
    GraphicList* m_graphics;
};
