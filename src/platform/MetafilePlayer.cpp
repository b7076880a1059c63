// What the enhanced and Windows metafile players share.
//
// Only what symbols commonly hold is played; every other record is skipped.
// Sizes, counts and offsets come from untrusted bytes: each handler checks
// its record's fixed part before reading it, and arrays against the record
// before allocating, so that nothing reads past the data and no allocation
// exceeds what the data itself could describe.

#include "platform/MetafilePlayer.h"

#include "foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace metafile {

namespace {

// Bounds the memory that a long run of save records can take.
constexpr std::size_t maxSavedStates = 1024;
constexpr int32_t defaultFontHeight = -11;

} // namespace

PenStyle penStyleOf(uint32_t style) {
    // Only the low four bits choose the line style; values without a case here, such as 6, draw
    // solid.
    switch (style & 0x0F) {
    case 1: // PS_DASH
    case 3: // PS_DASHDOT
    case 4: // PS_DASHDOTDOT
        return PenStyle::Dash;
    case 2: // PS_DOT
        return PenStyle::Dot;
    case 5: // PS_NULL
        return PenStyle::Clear;
    default:
        return PenStyle::Solid;
    }
}

BrushStyle brushStyleOf(uint32_t style) {
    return style == 1 ? BrushStyle::Clear : BrushStyle::Solid; // BS_NULL
}

std::string latin1Text(ByteView bytes, std::size_t offset, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t c = bytes.u8(offset + i);
        // Reads past the data also answer 0, so a count that is too large ends the text there.
        if (c == 0) {
            break;
        }
        appendUtf8(text, c);
    }
    return text;
}

std::vector<Point> Player::mapAll(const std::vector<RealPoint>& points) const {
    std::vector<Point> result;
    result.reserve(points.size());
    for (const RealPoint& p : points) {
        result.push_back(map(p));
    }
    return result;
}

// Rebuilds the canvas's tools from the device context before a drawing call. Widths and heights
// are scaled with the mapping of that moment, so a pen selected before a mapping change still gets
// the right width. Starting from the canvas's own state keeps the fields not set here.
void Player::applyState() {
    CanvasState state = m_canvas.getState();
    state.penColor = m_dc.pen.color;
    state.penStyle = m_dc.pen.style;
    // Pen width follows the horizontal scale alone: width 3 with a = -2 gives 6 pixels. The cap of
    // 1e6 applies before rounding, which keeps the value within the integer range.
    state.penWidth = truncateToInt(std::lround(std::min(std::abs(m_x.a * m_dc.pen.width), 1e6)));
    state.brushColor = m_dc.brush.color;
    state.brushStyle = m_dc.brush.style;
    state.fontColor = m_dc.textColor;
    state.fontName = m_dc.font.name.empty() ? m_defaultFontName : m_dc.font.name;
    state.fontHeight = defaultFontHeight;
    if (m_dc.font.height != 0) {
        const double scaled = std::min(std::abs(m_y.a * m_dc.font.height), 1e6);
        // A height that the file gives stays at least one pixel, so a small scale cannot turn it
        // into 0. The sign is put back afterwards: -12 at scale 0.5 becomes -6.
        const int32_t pixels = std::max(1, truncateToInt(std::lround(scaled)));
        state.fontHeight = m_dc.font.height < 0 ? -pixels : pixels;
    }
    m_canvas.setState(state);
}

void Player::moveTo(RealPoint p) {
    const Point q = map(p);
    m_canvas.moveTo(q.x, q.y);
}

void Player::lineTo(RealPoint p) {
    applyState();
    const Point q = map(p);
    m_canvas.lineTo(q.x, q.y);
}

void Player::polyline(const std::vector<RealPoint>& points) {
    if (points.size() < 2) {
        return;
    }
    applyState();
    // Drawing through the canvas moves its position, so it is kept here and restored after the
    // last line.
    const Point saved = m_canvas.getPosition();
    const std::vector<Point> mapped = mapAll(points);
    m_canvas.moveTo(mapped[0].x, mapped[0].y);
    for (std::size_t i = 1; i < mapped.size(); ++i) {
        m_canvas.lineTo(mapped[i].x, mapped[i].y);
    }
    m_canvas.moveTo(saved.x, saved.y);
}

void Player::polylineTo(const std::vector<RealPoint>& points) {
    if (points.empty()) {
        return;
    }
    applyState();
    for (const Point& q : mapAll(points)) {
        m_canvas.lineTo(q.x, q.y);
    }
}

// A single ring is drawn directly with pen and brush. Several rings are first filled as one
// combined polygon without a pen, then outlined one by one without a brush, so that holes stay
// open and the bridges between rings are not drawn.
void Player::polyPolygon(const std::vector<std::vector<RealPoint>>& polygons) {
    std::vector<std::vector<Point>> mapped;
    for (const std::vector<RealPoint>& polygon : polygons) {
        if (polygon.size() >= 2) {
            mapped.push_back(mapAll(polygon));
        }
    }
    if (mapped.empty()) {
        return;
    }
    applyState();
    if (mapped.size() == 1) {
        m_canvas.polygon(mapped[0]);
        return;
    }
    // Read after applyState, so it holds the pen and brush styles that the two passes below switch
    // off and put back.
    const CanvasState state = m_canvas.getState();
    if (state.brushStyle != BrushStyle::Clear) {
        // Each ring returns to the first ring's start; the bridges run both ways and cancel out.
        const Point anchor = mapped[0][0];
        std::vector<Point> combined;
        for (const std::vector<Point>& ring : mapped) {
            // For rings a0 a1 a2 and b0 b1 b2 the list is a0 a1 a2 a0 a0 b0 b1 b2 b0 a0: the way
            // from a0 to b0 is walked once in each direction.
            combined.insert(combined.end(), ring.begin(), ring.end());
            combined.push_back(ring[0]);
            combined.push_back(anchor);
        }
        m_canvas.setPenStyle(PenStyle::Clear);
        m_canvas.polygon(combined);
        m_canvas.setPenStyle(state.penStyle);
    }
    if (state.penStyle != PenStyle::Clear) {
        m_canvas.setBrushStyle(BrushStyle::Clear);
        for (const std::vector<Point>& ring : mapped) {
            m_canvas.polygon(ring);
        }
        m_canvas.setBrushStyle(state.brushStyle);
    }
}

Rect Player::mapBox(double left, double top, double right, double bottom) const {
    int32_t l = mapX(left), r = mapX(right), t = mapY(top), b = mapY(bottom);
    // A negative scale on an axis swaps its edges; sorting them gives the canvas left before right
    // and top before bottom.
    if (l > r) {
        std::swap(l, r);
    }
    if (t > b) {
        std::swap(t, b);
    }
    return {l, t, r, b};
}

void Player::rectangle(double left, double top, double right, double bottom) {
    applyState();
    const Rect r = mapBox(left, top, right, bottom);
    m_canvas.rectangle(r.left, r.top, r.right, r.bottom);
}

void Player::ellipse(double left, double top, double right, double bottom) {
    applyState();
    const Rect r = mapBox(left, top, right, bottom);
    m_canvas.ellipse(r.left, r.top, r.right, r.bottom);
}

void Player::arc(double left, double top, double right, double bottom, RealPoint start, RealPoint end) {
    applyState();
    const Rect r = mapBox(left, top, right, bottom);
    Point from = map(start), to = map(end);
    // Only one negative scale mirrors the picture. Two together are a half turn, which keeps the
    // direction of the arc.
    if ((m_x.a < 0) != (m_y.a < 0)) {
        std::swap(from, to); // a mirrored mapping turns counter-clockwise into clockwise
    }
    m_canvas.arc(r.left, r.top, r.right, r.bottom, from.x, from.y, to.x, to.y);
}

void Player::text(RealPoint reference, const std::string& text) {
    if (text.empty()) {
        return;
    }
    applyState();
    const Point p = map(reference);
    const Size extent = m_canvas.textExtent(text);
    // In 64 bits: the reference point may already stand at the end of the range.
    int64_t left = p.x;
    int64_t top = p.y;
    // The two bits are compared as a pair, since centre (6) contains the bit for right (2). The
    // vertical pair works the same way with 24 and 8.
    const uint32_t horizontal = m_dc.textAlign & 6;
    if (horizontal == 6) { // TA_CENTER
        left -= extent.cx / 2;
    } else if (horizontal == 2) { // TA_RIGHT
        left -= extent.cx;
    }
    const uint32_t vertical = m_dc.textAlign & 24;
    if (vertical == 24) { // TA_BASELINE: the canvas gives no ascent, take four fifths of the height
        // Multiplying before dividing keeps the precision: a height of 21 moves the text up by 16.
        top -= int64_t{extent.cy} * 4 / 5;
    } else if (vertical == 8) { // TA_BOTTOM
        top -= extent.cy;
    }
    m_canvas.textOut(saturateToInt(left), saturateToInt(top), text);
}

void Player::saveDc() {
    if (m_saved.size() < maxSavedStates) {
        m_saved.push_back(m_dc);
    }
}

// Turns both ways of naming a level into an index. With three saved states, -1 gives index 2, the
// latest, and 1 gives index 0, the first. Zero or a level that does not exist changes nothing.
void Player::restoreDc(int32_t relative) {
    std::size_t keep = 0;
    if (relative < 0) {
        // Widened before negating, because the smallest 32-bit value has no positive counterpart
        // in 32 bits.
        const uint64_t back = static_cast<uint64_t>(-static_cast<int64_t>(relative));
        if (back > m_saved.size()) {
            return;
        }
        keep = m_saved.size() - back;
    } else if (relative > 0 && static_cast<uint64_t>(relative) <= m_saved.size()) {
        keep = static_cast<std::size_t>(relative) - 1;
    } else {
        return;
    }
    // The state is copied out before the resize destroys it; the restored level and those saved
    // after it are dropped.
    m_dc = m_saved[keep];
    m_saved.resize(keep);
    // The axes are not part of the saved state, so they must be worked out again from the restored
    // window and viewport.
    updateMapping();
}

// Copies the object into the state, so a later change to its table slot does not affect the
// current tool. Empty slots and objects of other kinds leave the selection as it was.
void Player::select(const GdiObject& object) {
    if (const PenObject* pen = std::get_if<PenObject>(&object)) {
        m_dc.pen = *pen;
    } else if (const BrushObject* brush = std::get_if<BrushObject>(&object)) {
        m_dc.brush = *brush;
    } else if (const FontObject* font = std::get_if<FontObject>(&object)) {
        m_dc.font = *font;
    }
}

} // namespace metafile
