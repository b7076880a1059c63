// Plays the drawing records of enhanced and Windows metafiles through a Canvas.
//
// Only what symbols commonly hold is played; every other record is skipped.
// Sizes, counts and offsets come from untrusted bytes: each handler checks
// its record's fixed part before reading it, and arrays against the record
// before allocating, so that nothing reads past the data and no allocation
// exceeds what the data itself could describe.

#include "foundation/Utilities.h"
#include "platform/Canvas.h"
#include "platform/MetafileFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <variant>
#include <vector>

namespace metafile {

namespace {

struct PenObject {
    PenStyle style = PenStyle::Solid;
    double width = 0; ///< logical units; 0 is the thinnest pen
    Color color = 0;
};

struct BrushObject {
    BrushStyle style = BrushStyle::Solid;
    Color color = 0xFFFFFF;
};

struct FontObject {
    double height = 0; ///< logical units, sign as in the file; 0 keeps the default
    std::string name;  ///< empty keeps the canvas's font
};

/// An object the player does not use but that takes a place in the table.
struct OtherObject {};

using GdiObject = std::variant<std::monostate, PenObject, BrushObject, FontObject, OtherObject>;

/// Device-context state that SaveDC and RestoreDC keep.
struct DcState {
    int32_t mapMode = 1;
    double windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
    double viewportOrgX = 0, viewportOrgY = 0, viewportExtX = 1, viewportExtY = 1;
    uint32_t textAlign = 0;
    Color textColor = 0;
    PenObject pen;
    BrushObject brush;
    FontObject font;
};

/// box coordinate = a × logical + b
struct Axis {
    double a = 1;
    double b = 0;
    int32_t map(double value) const { return floorToInt(a * value + b + 0.5); }
};

constexpr std::size_t maxSavedStates = 1024;
constexpr int bezierSteps = 16;
constexpr Color colorMask = 0x00FFFFFF;
constexpr int32_t defaultFontHeight = -11;

PenStyle penStyleOf(uint32_t style) {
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

/// UTF-16LE text of `count` units at offset; stops at a NUL; lone surrogates become U+FFFD.
std::string utf16Text(ByteView bytes, std::size_t offset, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t unit = bytes.u16(offset + 2 * i);
        if (unit == 0) {
            break;
        }
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
            const uint32_t low = bytes.u16(offset + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(text, (unit >= 0xD800 && unit < 0xE000) ? 0xFFFD : unit);
    }
    return text;
}

/// 8-bit text of `count` bytes at offset, read as Latin-1; stops at a NUL.
std::string latin1Text(ByteView bytes, std::size_t offset, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t c = bytes.u8(offset + i);
        if (c == 0) {
            break;
        }
        appendUtf8(text, c);
    }
    return text;
}

struct RealPoint {
    double x = 0;
    double y = 0;
};

/// Adds the cubic Bézier from `from` through c1, c2 to `to` (without `from`) as straight pieces.
void flattenBezier(std::vector<RealPoint>& out, RealPoint from, RealPoint c1, RealPoint c2, RealPoint to) {
    for (int step = 1; step <= bezierSteps; ++step) {
        const double t = double(step) / bezierSteps;
        const double u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        out.push_back({w0 * from.x + w1 * c1.x + w2 * c2.x + w3 * to.x,
                       w0 * from.y + w1 * c1.y + w2 * c2.y + w3 * to.y});
    }
}

/// What both formats share: the canvas, the box, the state, the object table.
class Player {
public:
    Player(Canvas& canvas, const Rect& box, std::size_t objectSlots)
        : m_canvas(canvas), m_box(box), m_objects(objectSlots) {
        m_defaultFontName = canvas.getFontName();
    }

protected:
    int32_t mapX(double x) const { return m_x.map(x); }
    int32_t mapY(double y) const { return m_y.map(y); }
    Point map(RealPoint p) const { return {mapX(p.x), mapY(p.y)}; }

    std::vector<Point> mapAll(const std::vector<RealPoint>& points) const {
        std::vector<Point> result;
        result.reserve(points.size());
        for (const RealPoint& p : points) {
            result.push_back(map(p));
        }
        return result;
    }

    /// Puts the selected pen, brush and font on the canvas with the current mapping.
    void applyState() {
        CanvasState state = m_canvas.getState();
        state.penColor = m_dc.pen.color;
        state.penStyle = m_dc.pen.style;
        state.penWidth = truncateToInt(std::lround(std::min(std::abs(m_x.a * m_dc.pen.width), 1e6)));
        state.brushColor = m_dc.brush.color;
        state.brushStyle = m_dc.brush.style;
        state.fontColor = m_dc.textColor;
        state.fontName = m_dc.font.name.empty() ? m_defaultFontName : m_dc.font.name;
        state.fontHeight = defaultFontHeight;
        if (m_dc.font.height != 0) {
            const double scaled = std::min(std::abs(m_y.a * m_dc.font.height), 1e6);
            const int32_t pixels = std::max(1, truncateToInt(std::lround(scaled)));
            state.fontHeight = m_dc.font.height < 0 ? -pixels : pixels;
        }
        m_canvas.setState(state);
    }

    void moveTo(RealPoint p) {
        const Point q = map(p);
        m_canvas.moveTo(q.x, q.y);
    }

    void lineTo(RealPoint p) {
        applyState();
        const Point q = map(p);
        m_canvas.lineTo(q.x, q.y);
    }

    /// An open line through the points that leaves the current position alone.
    void polyline(const std::vector<RealPoint>& points) {
        if (points.size() < 2) {
            return;
        }
        applyState();
        const Point saved = m_canvas.getPosition();
        const std::vector<Point> mapped = mapAll(points);
        m_canvas.moveTo(mapped[0].x, mapped[0].y);
        for (std::size_t i = 1; i < mapped.size(); ++i) {
            m_canvas.lineTo(mapped[i].x, mapped[i].y);
        }
        m_canvas.moveTo(saved.x, saved.y);
    }

    /// Lines from the current position through the points; the position ends at the last.
    void polylineTo(const std::vector<RealPoint>& points) {
        if (points.empty()) {
            return;
        }
        applyState();
        for (const Point& q : mapAll(points)) {
            m_canvas.lineTo(q.x, q.y);
        }
    }

    /// Polygons filled together even-odd (so inner ones make holes), each outlined.
    void polyPolygon(const std::vector<std::vector<RealPoint>>& polygons) {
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
        const CanvasState state = m_canvas.getState();
        if (state.brushStyle != BrushStyle::Clear) {
            // Each ring returns to the first ring's start; the bridges run both ways and cancel out.
            const Point anchor = mapped[0][0];
            std::vector<Point> combined;
            for (const std::vector<Point>& ring : mapped) {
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

    /// The box in canvas order (left below right) whatever the mapping's signs.
    Rect mapBox(double left, double top, double right, double bottom) const {
        int32_t l = mapX(left), r = mapX(right), t = mapY(top), b = mapY(bottom);
        if (l > r) {
            std::swap(l, r);
        }
        if (t > b) {
            std::swap(t, b);
        }
        return {l, t, r, b};
    }

    void rectangle(double left, double top, double right, double bottom) {
        applyState();
        const Rect r = mapBox(left, top, right, bottom);
        m_canvas.rectangle(r.left, r.top, r.right, r.bottom);
    }

    void ellipse(double left, double top, double right, double bottom) {
        applyState();
        const Rect r = mapBox(left, top, right, bottom);
        m_canvas.ellipse(r.left, r.top, r.right, r.bottom);
    }

    void arc(double left, double top, double right, double bottom, RealPoint start, RealPoint end) {
        applyState();
        const Rect r = mapBox(left, top, right, bottom);
        Point from = map(start), to = map(end);
        if ((m_x.a < 0) != (m_y.a < 0)) {
            std::swap(from, to); // a mirrored mapping turns counter-clockwise into clockwise
        }
        m_canvas.arc(r.left, r.top, r.right, r.bottom, from.x, from.y, to.x, to.y);
    }

    void text(RealPoint reference, const std::string& text) {
        if (text.empty()) {
            return;
        }
        applyState();
        const Point p = map(reference);
        const Size extent = m_canvas.textExtent(text);
        // In 64 bits: the reference point may already stand at the end of the range.
        int64_t left = p.x;
        int64_t top = p.y;
        const uint32_t horizontal = m_dc.textAlign & 6;
        if (horizontal == 6) { // TA_CENTER
            left -= extent.cx / 2;
        } else if (horizontal == 2) { // TA_RIGHT
            left -= extent.cx;
        }
        const uint32_t vertical = m_dc.textAlign & 24;
        if (vertical == 24) { // TA_BASELINE: the canvas gives no ascent, take four fifths of the height
            top -= int64_t{extent.cy} * 4 / 5;
        } else if (vertical == 8) { // TA_BOTTOM
            top -= extent.cy;
        }
        m_canvas.textOut(saturateToInt(left), saturateToInt(top), text);
    }

    void saveDc() {
        if (m_saved.size() < maxSavedStates) {
            m_saved.push_back(m_dc);
        }
    }

    /// relative < 0 goes back that many levels; a positive value names a level from the first.
    void restoreDc(int32_t relative) {
        std::size_t keep = 0;
        if (relative < 0) {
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
        m_dc = m_saved[keep];
        m_saved.resize(keep);
        updateMapping();
    }

    GdiObject* object(uint32_t index) { return index < m_objects.size() ? &m_objects[index] : nullptr; }

    void select(const GdiObject& object) {
        if (const PenObject* pen = std::get_if<PenObject>(&object)) {
            m_dc.pen = *pen;
        } else if (const BrushObject* brush = std::get_if<BrushObject>(&object)) {
            m_dc.brush = *brush;
        } else if (const FontObject* font = std::get_if<FontObject>(&object)) {
            m_dc.font = *font;
        }
    }

    virtual void updateMapping() = 0;

    Canvas& m_canvas;
    Rect m_box;
    DcState m_dc;
    std::vector<DcState> m_saved;
    std::vector<GdiObject> m_objects;
    Axis m_x;
    Axis m_y;
    std::string m_defaultFontName;
};

// ---- Enhanced metafiles ----

namespace emr {
constexpr uint32_t polyBezier = 2, polygon = 3, polyline = 4, polyBezierTo = 5, polylineTo = 6;
constexpr uint32_t polyPolyline = 7, polyPolygon = 8;
constexpr uint32_t setWindowExtEx = 9, setWindowOrgEx = 10, setViewportExtEx = 11, setViewportOrgEx = 12;
constexpr uint32_t eof = 14, setMapMode = 17, setTextAlign = 22, setTextColor = 24, moveToEx = 27;
constexpr uint32_t saveDc = 33, restoreDc = 34, selectObject = 37, createPen = 38, createBrushIndirect = 39;
constexpr uint32_t deleteObject = 40, ellipse = 42, rectangle = 43, arc = 45, lineTo = 54;
constexpr uint32_t extCreateFontIndirectW = 82, extTextOutA = 83, extTextOutW = 84;
constexpr uint32_t polyBezier16 = 85, polygon16 = 86, polyline16 = 87, polyBezierTo16 = 88, polylineTo16 = 89;
constexpr uint32_t polyPolyline16 = 90, polyPolygon16 = 91, extCreatePen = 95;
} // namespace emr

class EnhancedPlayer : public Player {
public:
    EnhancedPlayer(const EnhancedHeader& header, Canvas& canvas, const Rect& box)
        : Player(canvas, box, header.handles), m_header(header) {
        computeFrame();
        updateMapping();
    }

    void play(ByteView bytes) {
        std::size_t offset = 0;
        while (bytes.has(offset, 8)) {
            const uint32_t type = bytes.u32(offset);
            const uint32_t size = bytes.u32(offset + 4);
            if (size < 8 || size % 4 != 0 || !bytes.has(offset, size) || type == emr::eof) {
                break; // a damaged record leaves nothing after it to trust
            }
            record(type, bytes.sub(offset, size));
            offset += size;
        }
    }

private:
    /// The frame in reference-device pixels, which the box shows.
    void computeFrame() {
        const EnhancedHeader& h = m_header;
        double perMmX = 96 / 25.4, perMmY = 96 / 25.4;
        if (h.device.cx > 0 && h.millimeters.cx > 0) {
            perMmX = double(h.device.cx) / h.millimeters.cx;
        }
        if (h.device.cy > 0 && h.millimeters.cy > 0) {
            perMmY = double(h.device.cy) / h.millimeters.cy;
        }
        m_pixelsPerMmX = perMmX;
        m_pixelsPerMmY = perMmY;
        m_frameX = h.frame.left / 100.0 * perMmX;
        m_frameY = h.frame.top / 100.0 * perMmY;
        m_frameWidth = (double(h.frame.right) - h.frame.left) / 100.0 * perMmX;
        m_frameHeight = (double(h.frame.bottom) - h.frame.top) / 100.0 * perMmY;
        if (!(m_frameWidth > 0) || !(m_frameHeight > 0)) {
            m_frameX = h.bounds.left;
            m_frameY = h.bounds.top;
            m_frameWidth = double(h.bounds.right) - h.bounds.left + 1;
            m_frameHeight = double(h.bounds.bottom) - h.bounds.top + 1;
        }
        if (!(m_frameWidth > 0)) {
            m_frameWidth = 1;
        }
        if (!(m_frameHeight > 0)) {
            m_frameHeight = 1;
        }
    }

    void updateMapping() override {
        double kx = 1, ky = 1;
        const DcState& dc = m_dc;
        switch (dc.mapMode) {
        case 7: // MM_ISOTROPIC
        case 8: // MM_ANISOTROPIC
            kx = dc.windowExtX != 0 ? dc.viewportExtX / dc.windowExtX : 1;
            ky = dc.windowExtY != 0 ? dc.viewportExtY / dc.windowExtY : 1;
            break;
        case 2: // MM_LOMETRIC
        case 3: // MM_HIMETRIC
        case 4: // MM_LOENGLISH
        case 5: // MM_HIENGLISH
        case 6: // MM_TWIPS
        {
            static const double mmPerUnit[] = {0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
            const double mm = mmPerUnit[dc.mapMode - 2];
            kx = mm * m_pixelsPerMmX;
            ky = -mm * m_pixelsPerMmY;
            break;
        }
        default: // MM_TEXT
            break;
        }
        const double sx = (double(m_box.right) - m_box.left) / m_frameWidth;
        const double sy = (double(m_box.bottom) - m_box.top) / m_frameHeight;
        m_x = {kx * sx, m_box.left + (dc.viewportOrgX - dc.windowOrgX * kx - m_frameX) * sx};
        m_y = {ky * sy, m_box.top + (dc.viewportOrgY - dc.windowOrgY * ky - m_frameY) * sy};
    }

    /// `count` points at offset, 4 bytes each (16-bit) or 8; nothing when the record is too short.
    static std::optional<std::vector<RealPoint>> points(ByteView rec, std::size_t offset, uint64_t count,
                                                        bool small) {
        const uint64_t each = small ? 4 : 8;
        if (!rec.has(offset, count * each)) {
            return std::nullopt;
        }
        std::vector<RealPoint> result;
        result.reserve(static_cast<std::size_t>(count));
        for (uint64_t i = 0; i < count; ++i) {
            const std::size_t at = offset + static_cast<std::size_t>(i * each);
            if (small) {
                result.push_back({double(rec.i16(at)), double(rec.i16(at + 2))});
            } else {
                result.push_back({double(rec.i32(at)), double(rec.i32(at + 4))});
            }
        }
        return result;
    }

    void polyRecord(uint32_t type, ByteView rec, bool small) {
        const std::optional<std::vector<RealPoint>> pts = points(rec, 28, rec.u32(24), small);
        if (!pts) {
            return;
        }
        switch (type) {
        case emr::polygon:
        case emr::polygon16:
            polyPolygon({*pts});
            break;
        case emr::polyline:
        case emr::polyline16:
            polyline(*pts);
            break;
        case emr::polylineTo:
        case emr::polylineTo16:
            polylineTo(*pts);
            break;
        case emr::polyBezier:
        case emr::polyBezier16:
            if (!pts->empty() && pts->size() % 3 == 1) {
                std::vector<RealPoint> flat{(*pts)[0]};
                for (std::size_t i = 1; i + 2 < pts->size(); i += 3) {
                    flattenBezier(flat, flat.back(), (*pts)[i], (*pts)[i + 1], (*pts)[i + 2]);
                }
                polyline(flat);
            }
            break;
        case emr::polyBezierTo:
        case emr::polyBezierTo16:
            if (pts->size() % 3 == 0) {
                std::vector<RealPoint> flat;
                RealPoint from = m_current;
                for (std::size_t i = 0; i + 2 < pts->size(); i += 3) {
                    flattenBezier(flat, from, (*pts)[i], (*pts)[i + 1], (*pts)[i + 2]);
                    from = (*pts)[i + 2];
                }
                polylineTo(flat);
            }
            break;
        }
        if (!pts->empty() && (type == emr::polylineTo || type == emr::polylineTo16 ||
                              type == emr::polyBezierTo || type == emr::polyBezierTo16)) {
            m_current = pts->back();
        }
    }

    void polyPolyRecord(uint32_t type, ByteView rec, bool small) {
        const uint64_t polygons = rec.u32(24);
        const uint64_t total = rec.u32(28);
        if (!rec.has(32, polygons * 4)) {
            return;
        }
        const std::optional<std::vector<RealPoint>> pts =
            points(rec, 32 + static_cast<std::size_t>(polygons * 4), total, small);
        if (!pts) {
            return;
        }
        std::vector<std::vector<RealPoint>> parts;
        std::size_t at = 0;
        for (uint64_t i = 0; i < polygons; ++i) {
            const uint32_t count = rec.u32(32 + static_cast<std::size_t>(i * 4));
            if (count > pts->size() - at) {
                return; // the counts claim more points than the record holds
            }
            parts.emplace_back(pts->begin() + at, pts->begin() + at + count);
            at += count;
        }
        if (type == emr::polyPolygon || type == emr::polyPolygon16) {
            polyPolygon(parts);
        } else {
            for (const std::vector<RealPoint>& part : parts) {
                polyline(part);
            }
        }
    }

    void selectStock(uint32_t index) {
        switch (index) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {
            static const Color grays[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
            m_dc.brush = {BrushStyle::Solid, grays[index]};
            break;
        }
        case 5:
            m_dc.brush = {BrushStyle::Clear, 0};
            break;
        case 6:
            m_dc.pen = {PenStyle::Solid, 0, 0xFFFFFF};
            break;
        case 7:
            m_dc.pen = {PenStyle::Solid, 0, 0};
            break;
        case 8:
            m_dc.pen = {PenStyle::Clear, 0, 0};
            break;
        default:
            if (index >= 10 && index <= 17 && index != 15) {
                m_dc.font = FontObject{};
            }
            break;
        }
    }

    void textRecord(ByteView rec, bool wide) {
        if (!rec.has(0, 76)) {
            return;
        }
        const RealPoint reference{double(rec.i32(36)), double(rec.i32(40))};
        const uint64_t count = rec.u32(44);
        const std::size_t offset = rec.u32(48);
        if (!rec.has(offset, count * (wide ? 2 : 1))) {
            return;
        }
        const std::size_t n = static_cast<std::size_t>(count);
        text(reference, wide ? utf16Text(rec, offset, n) : latin1Text(rec, offset, n));
    }

    void record(uint32_t type, ByteView rec) {
        switch (type) {
        case emr::polyBezier:
        case emr::polygon:
        case emr::polyline:
        case emr::polyBezierTo:
        case emr::polylineTo:
            polyRecord(type, rec, false);
            break;
        case emr::polyBezier16:
        case emr::polygon16:
        case emr::polyline16:
        case emr::polyBezierTo16:
        case emr::polylineTo16:
            polyRecord(type, rec, true);
            break;
        case emr::polyPolyline:
        case emr::polyPolygon:
            polyPolyRecord(type, rec, false);
            break;
        case emr::polyPolyline16:
        case emr::polyPolygon16:
            polyPolyRecord(type, rec, true);
            break;
        case emr::setWindowExtEx:
        case emr::setWindowOrgEx:
        case emr::setViewportExtEx:
        case emr::setViewportOrgEx:
            if (rec.has(0, 16)) {
                const double x = rec.i32(8), y = rec.i32(12);
                DcState& dc = m_dc;
                if (type == emr::setWindowExtEx) {
                    dc.windowExtX = x, dc.windowExtY = y;
                } else if (type == emr::setWindowOrgEx) {
                    dc.windowOrgX = x, dc.windowOrgY = y;
                } else if (type == emr::setViewportExtEx) {
                    dc.viewportExtX = x, dc.viewportExtY = y;
                } else {
                    dc.viewportOrgX = x, dc.viewportOrgY = y;
                }
                updateMapping();
            }
            break;
        case emr::setMapMode:
            if (rec.has(0, 12)) {
                m_dc.mapMode = rec.i32(8);
                updateMapping();
            }
            break;
        case emr::setTextAlign:
            if (rec.has(0, 12)) {
                m_dc.textAlign = rec.u32(8);
            }
            break;
        case emr::setTextColor:
            if (rec.has(0, 12)) {
                m_dc.textColor = rec.u32(8) & colorMask;
            }
            break;
        case emr::moveToEx:
            if (rec.has(0, 16)) {
                m_current = {double(rec.i32(8)), double(rec.i32(12))};
                moveTo(m_current);
            }
            break;
        case emr::lineTo:
            if (rec.has(0, 16)) {
                m_current = {double(rec.i32(8)), double(rec.i32(12))};
                lineTo(m_current);
            }
            break;
        case emr::saveDc:
            saveDc();
            break;
        case emr::restoreDc:
            if (rec.has(0, 12)) {
                restoreDc(rec.i32(8));
            }
            break;
        case emr::selectObject:
            if (rec.has(0, 12)) {
                const uint32_t index = rec.u32(8);
                if (index & 0x80000000u) {
                    selectStock(index & 0x7FFFFFFFu);
                } else if (GdiObject* obj = object(index)) {
                    select(*obj);
                }
            }
            break;
        case emr::deleteObject:
            if (rec.has(0, 12)) {
                if (GdiObject* obj = object(rec.u32(8))) {
                    *obj = std::monostate{};
                }
            }
            break;
        case emr::createPen:
            if (rec.has(0, 28)) {
                if (GdiObject* obj = object(rec.u32(8))) {
                    *obj = PenObject{penStyleOf(rec.u32(12)), double(rec.i32(16)), rec.u32(24) & colorMask};
                }
            }
            break;
        case emr::extCreatePen:
            if (rec.has(0, 44)) {
                if (GdiObject* obj = object(rec.u32(8))) {
                    const bool nullBrush = rec.u32(36) == 1;
                    const PenStyle style = nullBrush ? PenStyle::Clear : penStyleOf(rec.u32(28));
                    *obj = PenObject{style, double(rec.u32(32)), rec.u32(40) & colorMask};
                }
            }
            break;
        case emr::createBrushIndirect:
            if (rec.has(0, 24)) {
                if (GdiObject* obj = object(rec.u32(8))) {
                    *obj = BrushObject{brushStyleOf(rec.u32(12)), rec.u32(16) & colorMask};
                }
            }
            break;
        case emr::extCreateFontIndirectW:
            if (rec.has(0, 104)) {
                if (GdiObject* obj = object(rec.u32(8))) {
                    *obj = FontObject{double(rec.i32(12)), utf16Text(rec, 40, 32)};
                }
            }
            break;
        case emr::rectangle:
        case emr::ellipse:
            if (rec.has(0, 24)) {
                const double l = rec.i32(8), t = rec.i32(12), r = rec.i32(16), b = rec.i32(20);
                if (type == emr::rectangle) {
                    rectangle(l, t, r, b);
                } else {
                    ellipse(l, t, r, b);
                }
            }
            break;
        case emr::arc:
            if (rec.has(0, 40)) {
                arc(rec.i32(8), rec.i32(12), rec.i32(16), rec.i32(20),
                    {double(rec.i32(24)), double(rec.i32(28))}, {double(rec.i32(32)), double(rec.i32(36))});
            }
            break;
        case emr::extTextOutA:
            textRecord(rec, false);
            break;
        case emr::extTextOutW:
            textRecord(rec, true);
            break;
        default:
            break; // unknown records are skipped
        }
    }

    EnhancedHeader m_header;
    double m_pixelsPerMmX = 1, m_pixelsPerMmY = 1;
    double m_frameX = 0, m_frameY = 0, m_frameWidth = 1, m_frameHeight = 1;
    RealPoint m_current;
};

// ---- Windows metafiles ----

namespace meta {
constexpr uint16_t eof = 0x0000, saveDc = 0x001E, setTextAlign = 0x012E, restoreDc = 0x0127;
constexpr uint16_t selectObject = 0x012D, deleteObject = 0x01F0, setTextColor = 0x0209;
constexpr uint16_t setWindowOrg = 0x020B, setWindowExt = 0x020C, lineTo = 0x0213, moveTo = 0x0214;
constexpr uint16_t createPenIndirect = 0x02FA, createFontIndirect = 0x02FB, createBrushIndirect = 0x02FC;
constexpr uint16_t polygon = 0x0324, polyline = 0x0325, ellipse = 0x0418, rectangle = 0x041B;
constexpr uint16_t textOut = 0x0521, polyPolygon = 0x0538, arc = 0x0817, extTextOut = 0x0A32;
// Records that create objects the player does not use but that take a table slot.
constexpr uint16_t createPalette = 0x00F7, createPatternBrush = 0x01F9, dibCreatePatternBrush = 0x0142;
constexpr uint16_t createRegion = 0x06FF;
} // namespace meta

class WindowsPlayer : public Player {
public:
    WindowsPlayer(ByteView bytes, const WindowsHeader& header, Canvas& canvas, const Rect& box)
        : Player(canvas, box, header.objects) {
        if (header.placeable) {
            const Rect& b = header.placeableBox;
            setWindow(b.left, b.top, double(b.right) - b.left, double(b.bottom) - b.top);
        } else if (const std::optional<Rect> window = findWindowsWindow(bytes, header)) {
            setWindow(window->left, window->top, double(window->right) - window->left,
                      double(window->bottom) - window->top);
        } else {
            // Nothing says how large the picture is: its units are pixels of the box.
            setWindow(0, 0, double(box.right) - box.left, double(box.bottom) - box.top);
        }
        updateMapping();
    }

    void play(ByteView bytes, std::size_t start) {
        std::size_t offset = start;
        while (bytes.has(offset, 6)) {
            const uint64_t size = uint64_t{bytes.u32(offset)} * 2;
            const uint16_t function = bytes.u16(offset + 4);
            if (size < 6 || !bytes.has(offset, size) || function == meta::eof) {
                break;
            }
            record(function, bytes.sub(offset, static_cast<std::size_t>(size)));
            offset += static_cast<std::size_t>(size);
        }
    }

private:
    void setWindow(double x, double y, double cx, double cy) {
        m_dc.windowOrgX = x, m_dc.windowOrgY = y;
        m_dc.windowExtX = cx, m_dc.windowExtY = cy;
    }

    void updateMapping() override {
        const double cx = m_dc.windowExtX != 0 ? m_dc.windowExtX : 1;
        const double cy = m_dc.windowExtY != 0 ? m_dc.windowExtY : 1;
        const double ax = (double(m_box.right) - m_box.left) / cx;
        const double ay = (double(m_box.bottom) - m_box.top) / cy;
        m_x = {ax, m_box.left - m_dc.windowOrgX * ax};
        m_y = {ay, m_box.top - m_dc.windowOrgY * ay};
    }

    /// Records give their arguments last first: word i counts from the end of the fixed part.
    static RealPoint point(ByteView rec, std::size_t offset) {
        return {double(rec.i16(offset)), double(rec.i16(offset + 2))};
    }

    static std::optional<std::vector<RealPoint>> points(ByteView rec, std::size_t offset, uint64_t count) {
        if (!rec.has(offset, count * 4)) {
            return std::nullopt;
        }
        std::vector<RealPoint> result;
        result.reserve(static_cast<std::size_t>(count));
        for (uint64_t i = 0; i < count; ++i) {
            result.push_back(point(rec, offset + static_cast<std::size_t>(i * 4)));
        }
        return result;
    }

    void create(const GdiObject& created) {
        for (GdiObject& slot : m_objects) {
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = created;
                return;
            }
        }
    }

    void record(uint16_t function, ByteView rec) {
        switch (function) {
        case meta::setWindowOrg:
        case meta::setWindowExt:
            if (rec.has(0, 10)) {
                const double y = rec.i16(6), x = rec.i16(8);
                if (function == meta::setWindowOrg) {
                    m_dc.windowOrgX = x, m_dc.windowOrgY = y;
                } else {
                    m_dc.windowExtX = x, m_dc.windowExtY = y;
                }
                updateMapping();
            }
            break;
        case meta::setTextColor:
            if (rec.has(0, 10)) {
                m_dc.textColor = rec.u32(6) & colorMask;
            }
            break;
        case meta::setTextAlign:
            if (rec.has(0, 8)) {
                m_dc.textAlign = rec.u16(6);
            }
            break;
        case meta::moveTo:
            if (rec.has(0, 10)) {
                moveTo({double(rec.i16(8)), double(rec.i16(6))});
            }
            break;
        case meta::lineTo:
            if (rec.has(0, 10)) {
                lineTo({double(rec.i16(8)), double(rec.i16(6))});
            }
            break;
        case meta::rectangle:
        case meta::ellipse:
            if (rec.has(0, 14)) {
                const double b = rec.i16(6), r = rec.i16(8), t = rec.i16(10), l = rec.i16(12);
                if (function == meta::rectangle) {
                    rectangle(l, t, r, b);
                } else {
                    ellipse(l, t, r, b);
                }
            }
            break;
        case meta::arc:
            if (rec.has(0, 22)) {
                const RealPoint end{double(rec.i16(8)), double(rec.i16(6))};
                const RealPoint start{double(rec.i16(12)), double(rec.i16(10))};
                arc(rec.i16(20), rec.i16(18), rec.i16(16), rec.i16(14), start, end);
            }
            break;
        case meta::polygon:
        case meta::polyline:
            if (rec.has(0, 8)) {
                if (const std::optional<std::vector<RealPoint>> pts = points(rec, 8, rec.u16(6))) {
                    if (function == meta::polygon) {
                        polyPolygon({*pts});
                    } else {
                        polyline(*pts);
                    }
                }
            }
            break;
        case meta::polyPolygon:
            if (rec.has(0, 8)) {
                const uint64_t count = rec.u16(6);
                if (!rec.has(8, count * 2)) {
                    break;
                }
                std::size_t offset = 8 + static_cast<std::size_t>(count * 2);
                std::vector<std::vector<RealPoint>> parts;
                for (uint64_t i = 0; i < count; ++i) {
                    const uint16_t n = rec.u16(8 + static_cast<std::size_t>(i * 2));
                    std::optional<std::vector<RealPoint>> pts = points(rec, offset, n);
                    if (!pts) {
                        return;
                    }
                    parts.push_back(std::move(*pts));
                    offset += std::size_t{n} * 4;
                }
                polyPolygon(parts);
            }
            break;
        case meta::textOut:
            if (rec.has(0, 8)) {
                const std::size_t length = rec.u16(6);
                const std::size_t padded = length + (length & 1);
                if (rec.has(8, padded + 4)) {
                    const RealPoint at{double(rec.i16(8 + padded + 2)), double(rec.i16(8 + padded))};
                    text(at, latin1Text(rec, 8, length));
                }
            }
            break;
        case meta::extTextOut:
            if (rec.has(0, 14)) {
                const RealPoint at{double(rec.i16(8)), double(rec.i16(6))};
                const std::size_t length = rec.u16(10);
                const uint16_t options = rec.u16(12);
                const std::size_t offset =
                    (options & 0x0006) ? 22 : 14; // ETO_OPAQUE or ETO_CLIPPED add a rectangle
                if (rec.has(offset, length)) {
                    text(at, latin1Text(rec, offset, length));
                }
            }
            break;
        case meta::saveDc:
            saveDc();
            break;
        case meta::restoreDc:
            if (rec.has(0, 8)) {
                restoreDc(rec.i16(6));
            }
            break;
        case meta::selectObject:
            if (rec.has(0, 8)) {
                if (GdiObject* obj = object(rec.u16(6))) {
                    select(*obj);
                }
            }
            break;
        case meta::deleteObject:
            if (rec.has(0, 8)) {
                if (GdiObject* obj = object(rec.u16(6))) {
                    *obj = std::monostate{};
                }
            }
            break;
        case meta::createPenIndirect:
            if (rec.has(0, 16)) {
                create(PenObject{penStyleOf(rec.u16(6)), double(rec.i16(8)), rec.u32(12) & colorMask});
            } else {
                create(OtherObject{});
            }
            break;
        case meta::createBrushIndirect:
            if (rec.has(0, 14)) {
                create(BrushObject{brushStyleOf(rec.u16(6)), rec.u32(8) & colorMask});
            } else {
                create(OtherObject{});
            }
            break;
        case meta::createFontIndirect:
            if (rec.has(0, 24)) {
                const std::size_t nameLength = std::min<std::size_t>(32, rec.size() - 24);
                create(FontObject{double(rec.i16(6)), latin1Text(rec, 24, nameLength)});
            } else {
                create(OtherObject{});
            }
            break;
        case meta::createPalette:
        case meta::createPatternBrush:
        case meta::dibCreatePatternBrush:
        case meta::createRegion:
            create(OtherObject{});
            break;
        default:
            break; // unknown records are skipped
        }
    }
};

} // namespace

void playEnhanced(ByteView bytes, const EnhancedHeader& header, Canvas& canvas, const Rect& box) {
    EnhancedPlayer player(header, canvas, box);
    player.play(bytes);
}

void playWindows(ByteView bytes, const WindowsHeader& header, Canvas& canvas, const Rect& box) {
    WindowsPlayer player(bytes, header, canvas, box);
    player.play(bytes, header.recordStart);
}

} // namespace metafile
