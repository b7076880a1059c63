/*
 * Keeps the list of selected graphics and moves, resizes, frames and writes them as a group,
 * working through plain pointers and deleting none of them. The common bounding box from getBounds
 * is the basis for the handles, the limits of a move and the scaling. A resize runs from
 * beginResize, which stores each graphic's place as fractions of that box, through calls of resize
 * with new boxes, to endResize. Painting and handle hits share handleRect, so what is drawn is
 * what can be grabbed.
 */
#include "editors/GraphicSelection.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace {

constexpr Color blue = 0xFF0000;
constexpr Color white = 0xFFFFFF;

bool isArc(const Graphic* graphic) {
    return dynamic_cast<const GArc*>(graphic) != nullptr;
}

// Rounds to the nearest unit: extent 50, fraction 0.25 and origin 10 give 22.5, plus 0.5 is 23.
// Taking the floor keeps the rounding the same for negative coordinates, where cutting off the
// decimals would go the other way.
int32_t place(int32_t extent, float fraction, int32_t origin) {
    return floorToInt(double(extent) * double(fraction) + double(origin) + 0.5);
}

} // namespace

// Each graphic is held once; a second entry would make move shift it twice.
void GraphicSelection::add(Graphic* graphic) {
    if (!contains(graphic)) {
        m_graphics.push_back(graphic);
    }
}

void GraphicSelection::remove(const Graphic* graphic) {
    std::erase(m_graphics, graphic);
}

void GraphicSelection::clear() {
    m_graphics.clear();
    // The fractions belong to the graphics just dropped, by index, so they must go too.
    m_relativeBoxes.reset();
}

// Gives the number of selected graphics when this one is not among them.
std::size_t GraphicSelection::find(const Graphic* graphic) const {
    return std::size_t(std::find(m_graphics.begin(), m_graphics.end(), graphic) - m_graphics.begin());
}

Rect GraphicSelection::getBounds() const {
    if (m_graphics.empty()) {
        return {};
    }
    Rect box = m_graphics.front()->getBounds();
    for (const Graphic* graphic : m_graphics) {
        const Rect b = graphic->getBounds();
        box.left = std::min(box.left, b.left);
        box.top = std::min(box.top, b.top);
        box.right = std::max(box.right, b.right);
        box.bottom = std::max(box.bottom, b.bottom);
    }
    return box;
}

Rect GraphicSelection::handleRect(int handle, const DrawParams& params) const {
    const Rect b = getBounds();
    const bool noWidth = b.left == b.right;
    const bool noHeight = b.top == b.bottom;
    if (handle < HandleLeft || handle > HandleBottomRight) {
        return {};
    }
    // A box without width has no left, right or corner handles, one without height no top, bottom
    // or corner handles; a horizontal line thus keeps just left and right. The comparison with
    // HandleTopLeft relies on the corners coming last in the enumeration.
    if (noWidth && (handle == HandleLeft || handle == HandleRight || handle >= HandleTopLeft)) {
        return {};
    }
    if (noHeight && (handle == HandleTop || handle == HandleBottom || handle >= HandleTopLeft)) {
        return {};
    }
    const int32_t l = params.mapX(b.left), t = params.mapY(b.top);
    // The same 1 is added in paintFrame, so the handles are centred on the corners of the frame.
    // If the mapping leaves 10 to 30 unchanged, l is 10, r is 31 and midX is 20, and the middle
    // handles span 17 to 23.
    const int32_t r = params.mapX(b.right) + 1, bt = params.mapY(b.bottom) + 1;
    const int32_t midX = l + (r - l) / 2, midY = t + (bt - t) / 2;
    Point c;
    switch (handle) {
    case HandleLeft:
        c = {l, midY};
        break;
    case HandleRight:
        c = {r, midY};
        break;
    case HandleTop:
        c = {midX, t};
        break;
    case HandleBottom:
        c = {midX, bt};
        break;
    case HandleTopLeft:
        c = {l, t};
        break;
    case HandleTopRight:
        c = {r, t};
        break;
    case HandleBottomLeft:
        c = {l, bt};
        break;
    default:
        c = {r, bt};
        break;
    }
    return {c.x - 3, c.y - 3, c.x + 3, c.y + 3};
}

// The point is in mapped canvas coordinates, like the result of handleRect, not in those of the
// graphics.
SelectionHandle GraphicSelection::hitHandle(int32_t x, int32_t y, const DrawParams& params) const {
    if (m_graphics.empty()) {
        return HandleNone;
    }
    // On a small selection the squares overlap, and the first hit in this order wins: sides before
    // corners, the bottom first.
    static constexpr SelectionHandle order[] = {HandleBottom,     HandleTop,        HandleLeft,
                                                HandleRight,      HandleTopLeft,    HandleTopRight,
                                                HandleBottomLeft, HandleBottomRight};
    for (SelectionHandle handle : order) {
        const Rect r = handleRect(handle, params);
        if (r.left < x && x < r.right && r.top < y && y < r.bottom) {
            return handle;
        }
    }
    return HandleNone;
}

void GraphicSelection::move(int32_t dx, int32_t dy, int32_t width, int32_t height) {
    const Rect b = getBounds();
    // An axis that would leave the area is cancelled, not shortened: with width 100 and a right
    // edge at 95, a dx of 10 becomes 0 while dy may still apply. A single selected arc is exempt
    // from these limits. The sums are made in 64 bits so that a large dx can't overflow.
    if (!(m_graphics.size() == 1 && isArc(m_graphics.front()))) {
        if (int64_t{b.left} + dx < 0 || int64_t{b.right} + dx > width) {
            dx = 0;
        }
        if (int64_t{b.top} + dy < 0 || int64_t{b.bottom} + dy > height) {
            dy = 0;
        }
    }
    if (dx == 0 && dy == 0) {
        return;
    }
    for (Graphic* graphic : m_graphics) {
        graphic->move(dx, dy);
    }
}

void GraphicSelection::beginResize() {
    const Rect box = getBounds();
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    std::vector<std::array<float, 4>> boxes;
    for (Graphic* graphic : m_graphics) {
        const Rect b = graphic->getBounds();
        // Stays 0 along an axis where the common box has no extent. This avoids a division by
        // zero, and resize then puts both edges at the box's left or top, so the graphic stays
        // flat.
        std::array<float, 4> f{};
        if (w != 0) {
            // In a box from 10 to 50, a graphic from 20 to 30 gets 0.25 and 0.5; resized to 10 to
            // 90 it lies from 30 to 50.
            f[0] = float(b.left - box.left) / float(w);
            f[2] = float(b.right - box.left) / float(w);
        }
        if (h != 0) {
            f[1] = float(b.top - box.top) / float(h);
            f[3] = float(b.bottom - box.top) / float(h);
        }
        boxes.push_back(f);
        if (auto* polygon = dynamic_cast<GPolygon*>(graphic)) {
            polygon->beginResize();
        } else if (auto* arc = dynamic_cast<GArc*>(graphic)) {
            arc->beginResize();
        }
    }
    m_relativeBoxes = std::move(boxes);
}

// Works from the stored fractions and not from the current bounds, so rounding does not add up
// over the many steps of a drag. Graphics and fractions are paired by index: the selection must
// keep its members and their order until endResize.
void GraphicSelection::resize(const Rect& box) {
    // A call without beginResize starts from the bounds as they are now.
    if (!m_relativeBoxes) {
        beginResize();
    }
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    for (std::size_t i = 0; i < m_graphics.size() && i < m_relativeBoxes->size(); ++i) {
        const std::array<float, 4>& f = (*m_relativeBoxes)[i];
        m_graphics[i]->setBounds({place(w, f[0], box.left), place(h, f[1], box.top), place(w, f[2], box.left),
                                  place(h, f[3], box.top)});
    }
}

// Until the fractions are dropped here, a later resize would go on using them, even if the
// graphics had been moved since.
void GraphicSelection::endResize() {
    m_relativeBoxes.reset();
    for (Graphic* graphic : m_graphics) {
        if (auto* polygon = dynamic_cast<GPolygon*>(graphic)) {
            polygon->endResize();
        } else if (auto* arc = dynamic_cast<GArc*>(graphic)) {
            arc->endResize();
        }
    }
}

void GraphicSelection::paintFrame(const Rect& box, Canvas& canvas, const DrawParams& params) const {
    canvas.setPenWidth(1);
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenColor(blue);
    // Leaves the inside unfilled, so the graphics under the frame stay visible.
    canvas.setBrushStyle(BrushStyle::Clear);
    canvas.rectangle(params.mapX(box.left), params.mapY(box.top), params.mapX(box.right) + 1,
                     params.mapY(box.bottom) + 1);
}

void GraphicSelection::paintHandles(Canvas& canvas, const DrawParams& params) const {
    canvas.setPenWidth(1);
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenColor(blue);
    // Has to be set again, as paintFrame leaves the brush clear.
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(white);
    const Rect b = getBounds();
    const bool hasWidth = b.left != b.right, hasHeight = b.top != b.bottom;
    auto draw = [&](int handle) {
        const Rect r = handleRect(handle, params);
        canvas.rectangle(r.left, r.top, r.right, r.bottom);
    };
    // These cases match the ones handleRect refuses, so draw is not called for a handle without a
    // place. A selection with neither width nor height shows none.
    if (hasWidth && hasHeight) {
        for (int handle : {HandleTopLeft, HandleTopRight, HandleBottomLeft, HandleBottomRight}) {
            draw(handle);
        }
    }
    if (hasWidth) {
        draw(HandleLeft);
        draw(HandleRight);
    }
    if (hasHeight) {
        draw(HandleTop);
        draw(HandleBottom);
    }
}

void GraphicSelection::paint(Canvas& canvas, const DrawParams& params) const {
    if (m_graphics.empty()) {
        return;
    }
    paintFrame(getBounds(), canvas, params);
    for (const Graphic* graphic : m_graphics) {
        paintFrame(graphic->getBounds(), canvas, params);
    }
    // Comes last so that the filled squares lie over the frames.
    paintHandles(canvas, params);
}

// Graphics are written in the order of the selection, which need not be their drawing order; an
// empty selection still gives the enclosing element.
void GraphicSelection::write(std::ostream& out, const std::string& indent) const {
    out << indent << "<graphicselection>\n";
    for (const Graphic* graphic : m_graphics) {
        graphic->writeXml(out, indent + "   ");
    }
    out << indent << "</graphicselection>\n";
}
