#pragma once
/// The graphics the user selected in the symbol editor, in selection order,
/// each once; it owns none of them. It knows their common bounding box and
/// the eight resize handles around it, moves and resizes them together,
/// paints the selection frames and writes the clipboard text of the graphic
/// format:
///
///     <graphicselection>
///        <graphic class="rect" .../>
///     </graphicselection>
///
/// A resize keeps each graphic's box as fractions of the bounding box it had
/// when the resize began, so that dragging a handle to and fro gives back
/// the first coordinates exactly.

#include "library/Graphic.h"

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

/// 0 none, 1 left, 2 right, 3 top, 4 bottom, 5 top-left, 6 top-right,
/// 7 bottom-left, 8 bottom-right.
enum SelectionHandle : int {
    HandleNone = 0,
    HandleLeft = 1,
    HandleRight = 2,
    HandleTop = 3,
    HandleBottom = 4,
    HandleTopLeft = 5,
    HandleTopRight = 6,
    HandleBottomLeft = 7,
    HandleBottomRight = 8,
};

class GraphicSelection {
public:
    void add(Graphic* graphic);
    void remove(const Graphic* graphic);
    void clear();
    std::size_t size() const { return m_graphics.size(); }
    bool empty() const { return m_graphics.empty(); }
    Graphic* first() const { return m_graphics.empty() ? nullptr : m_graphics.front(); }
    const std::vector<Graphic*>& items() const { return m_graphics; }
    /// Position in the selection, or size() when not selected.
    std::size_t find(const Graphic* graphic) const;
    bool contains(const Graphic* graphic) const { return find(graphic) < size(); }

    /// The union of the selected graphics' bounds; (0, 0, 0, 0) when empty.
    Rect getBounds() const;
    /// The handle under the screen point; tried in the order 4, 3, 1, 2, 5 to 8.
    SelectionHandle hitHandle(int32_t x, int32_t y, const DrawParams& params) const;
    /// Moves everything by (dx, dy) within 0..width and 0..height, each axis
    /// dropped by itself when it would leave; a lone arc may leave.
    void move(int32_t dx, int32_t dy, int32_t width, int32_t height);

    void beginResize();
    /// Fits the selection into `box` (begins the resize when none runs).
    void resize(const Rect& box);
    void endResize();

    void paint(Canvas& canvas, const DrawParams& params) const;
    /// The clipboard text of the graphic format.
    void write(std::ostream& out, const std::string& indent) const;

    void paintFrame(const Rect& box, Canvas& canvas, const DrawParams& params) const;
    void paintHandles(Canvas& canvas, const DrawParams& params) const;
    /// The handle's 6 x 6 pixel square; empty on a side of zero length.
    Rect handleRect(int handle, const DrawParams& params) const;

private:
    std::vector<Graphic*> m_graphics;
    std::optional<std::vector<std::array<float, 4>>> m_relativeBoxes;
};
