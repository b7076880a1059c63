// Plays the drawing records of enhanced metafiles through a Canvas.

#include "platform/MetafilePlayer.h"

#include <optional>
#include <vector>

namespace metafile {

namespace {

namespace emr {
// Record types of the enhanced metafile format. The names ending in 16 store each coordinate as a
// signed 16-bit value, so a point takes 4 bytes instead of 8; apart from that these records are
// read like their 32-bit partners.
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

/// Where the fields the player reads stand in a record (bytes from its start), and how long each
/// record's fixed part is, which must be there before its fields are read.
namespace at {
constexpr std::size_t type = 0, size = 4, recordHeader = 8;
/// Records of one or two 32-bit values (a handle, a mode, a colour, a point's x and y).
constexpr std::size_t first = 8, second = 12, oneValueSize = 12, twoValuesSize = 16;
/// Rectangle, ellipse and arc: the box; the arc's start and end points follow it.
constexpr std::size_t boxLeft = 8, boxTop = 12, boxRight = 16, boxBottom = 20, boxSize = 24;
constexpr std::size_t arcStartX = 24, arcStartY = 28, arcEndX = 32, arcEndY = 36, arcSize = 40;
/// Poly records: the bounds, then the number of points and the points.
constexpr std::size_t polyCount = 24, polyPoints = 28;
/// Poly-poly records: the bounds, the number of parts, all points, each part's count, the points.
constexpr std::size_t partCount = 24, pointTotal = 28, partCounts = 32;
/// Object records: the table slot, then the object.
constexpr std::size_t objectSlot = 8;
// The record stores the pen width as a point. penWidth is its x; the y at 20 is not read, which is
// why the colour only follows at 24.
constexpr std::size_t penStyle = 12, penWidth = 16, penColor = 24, penSize = 28;
constexpr std::size_t extPenStyle = 28, extPenWidth = 32, extPenBrushStyle = 36, extPenColor = 40;
constexpr std::size_t extPenSize = 44;
constexpr std::size_t brushStyle = 12, brushColor = 16, brushSize = 24;
// The face name fills 32 units of two bytes, so a record must hold 40 + 32 * 2 = 104 bytes before
// the name can be read.
constexpr std::size_t fontHeight = 12, fontFaceName = 40, fontFaceNameUnits = 32, fontSize = 104;
/// Text records: the reference point, the number of characters and where they start.
constexpr std::size_t textX = 36, textY = 40, textCount = 44, textCharacters = 48, textSize = 76;
} // namespace at

// Straight pieces per curve. A polyBezier record of 7 points holds two curves and becomes 1 + 2 *
// 16 = 33 points.
constexpr int bezierSteps = 16;

/// UTF-16LE text of `count` units at offset; stops at a NUL; lone surrogates become U+FFFD.
std::string utf16Text(ByteView bytes, std::size_t offset, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t unit = bytes.u16(offset + 2 * i);
        if (unit == 0) {
            break;
        }
        // A high surrogate joins the low one after it, provided that one still lies within
        // `count`: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i then
        // steps over the low half, which would otherwise come out as U+FFFD.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
            const uint32_t low = bytes.u16(offset + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A high surrogate without its partner is replaced alone; the unit after it is read on its
        // own in the next round, so no ordinary character gets lost.
        appendUtf8(text, (unit >= 0xD800 && unit < 0xE000) ? 0xFFFD : unit);
    }
    return text;
}

/// Adds the cubic Bézier from `from` through c1, c2 to `to` (without `from`) as straight pieces.
void flattenBezier(std::vector<RealPoint>& out, RealPoint from, RealPoint c1, RealPoint c2, RealPoint to) {
    // Step 0 would repeat `from`, so the loop starts at 1. The last step has t = 1 and u = 0 and
    // lands on `to` itself, so curves in a chain join without a gap. Halfway, at step 8, the
    // weights are 0.125, 0.375, 0.375 and 0.125.
    for (int step = 1; step <= bezierSteps; ++step) {
        const double t = double(step) / bezierSteps;
        const double u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        out.push_back({w0 * from.x + w1 * c1.x + w2 * c2.x + w3 * to.x,
                       w0 * from.y + w1 * c1.y + w2 * c2.y + w3 * to.y});
    }
}

// Decodes the records of one metafile and turns them into changes of the drawing state m_dc,
// changes of the object table, or drawing calls of Player. Coordinates are passed on in the
// logical units of the file; m_x and m_y, kept up to date by updateMapping, carry the way from
// there into the box.
class EnhancedPlayer : public Player {
public:
    EnhancedPlayer(const EnhancedHeader& header, Canvas& canvas, const Rect& box)
        : Player(canvas, box, header.handles), m_header(header) {
        // The order matters: updateMapping divides by the frame size that computeFrame sets. Both
        // must have run before the first record, since a file need not contain any mapping record.
        computeFrame();
        updateMapping();
    }

    // Walks the records from the start of `bytes` until the end record, a damaged record or too
    // few bytes for another type and size. What was drawn up to that point stays. The size must be
    // at least 8, so every round moves forward and the loop ends.
    void play(ByteView bytes) {
        std::size_t offset = 0;
        while (bytes.has(offset, at::recordHeader)) {
            const uint32_t type = bytes.u32(offset + at::type);
            const uint32_t size = bytes.u32(offset + at::size);
            if (size < at::recordHeader || size % 4 != 0 || !bytes.has(offset, size) || type == emr::eof) {
                break; // a damaged record leaves nothing after it to trust
            }
            // The handler sees only its own record. Its length checks are therefore made against
            // the record's size, and offsets inside the record count from the record's start.
            record(type, bytes.sub(offset, size));
            offset += size;
        }
    }

private:
    /// The frame in reference-device pixels, which the box shows.
    void computeFrame() {
        const EnhancedHeader& h = m_header;
        // Without a usable device size the reference device is taken to have 96 pixels per inch,
        // that is 96 / 25.4 per millimetre. Each axis falls back on its own.
        double perMmX = 96 / 25.4, perMmY = 96 / 25.4;
        if (h.device.cx > 0 && h.millimeters.cx > 0) {
            perMmX = double(h.device.cx) / h.millimeters.cx;
        }
        if (h.device.cy > 0 && h.millimeters.cy > 0) {
            perMmY = double(h.device.cy) / h.millimeters.cy;
        }
        m_pixelsPerMmX = perMmX;
        m_pixelsPerMmY = perMmY;
        // The frame is given in hundredths of a millimetre. At 96 pixels per inch, a frame from 0
        // to 2540 is 25.4 mm wide and gives 96 pixels. The widths are subtracted as doubles, so
        // extreme corners cannot overflow an integer.
        m_frameX = h.frame.left / 100.0 * perMmX;
        m_frameY = h.frame.top / 100.0 * perMmY;
        m_frameWidth = (double(h.frame.right) - h.frame.left) / 100.0 * perMmX;
        m_frameHeight = (double(h.frame.bottom) - h.frame.top) / 100.0 * perMmY;
        // If either side of the frame is empty or reversed, the bounds replace the whole frame,
        // origin included, so that position and size come from the same rectangle. The bounds are
        // in device pixels and include their last pixel, hence the + 1: 0 to 99 is 100 wide.
        if (!(m_frameWidth > 0) || !(m_frameHeight > 0)) {
            m_frameX = h.bounds.left;
            m_frameY = h.bounds.top;
            m_frameWidth = double(h.bounds.right) - h.bounds.left + 1;
            m_frameHeight = double(h.bounds.bottom) - h.bounds.top + 1;
        }
        // Reversed bounds can still give zero or less. updateMapping divides by both sizes, so
        // each ends up above zero here.
        if (!(m_frameWidth > 0)) {
            m_frameWidth = 1;
        }
        if (!(m_frameHeight > 0)) {
            m_frameHeight = 1;
        }
    }

    // Rebuilds m_x and m_y, each a scale and an offset, from the mapping fields of m_dc, the frame
    // and the box. It must run after every change to one of those fields, because the two are
    // derived values. An unknown mode counts as MM_TEXT, one unit to a pixel.
    void updateMapping() override {
        double kx = 1, ky = 1;
        const DcState& dc = m_dc;
        switch (dc.mapMode) {
        case 7: // MM_ISOTROPIC
        case 8: // MM_ANISOTROPIC
            // Extents keep their signs, so a window height of 1000 with a viewport height of -500
            // gives ky = -0.5 and turns the y axis over. A zero window extent would divide by zero
            // and gives the scale 1 instead.
            kx = dc.windowExtX != 0 ? dc.viewportExtX / dc.windowExtX : 1;
            ky = dc.windowExtY != 0 ? dc.viewportExtY / dc.windowExtY : 1;
            break;
        case 2: // MM_LOMETRIC
        case 3: // MM_HIMETRIC
        case 4: // MM_LOENGLISH
        case 5: // MM_HIENGLISH
        case 6: // MM_TWIPS
        {
            // Millimetres per logical unit for modes 2 to 6, in the order of the cases above: mode
            // 3 reads index 1, 0.01 mm. A new mode needs its entry at the matching place.
            static const double mmPerUnit[] = {0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
            const double mm = mmPerUnit[dc.mapMode - 2];
            kx = mm * m_pixelsPerMmX;
            // In these modes y grows upwards, while device pixels count downwards.
            ky = -mm * m_pixelsPerMmY;
            break;
        }
        default: // MM_TEXT
            break;
        }
        const double sx = (double(m_box.right) - m_box.left) / m_frameWidth;
        const double sy = (double(m_box.bottom) - m_box.top) / m_frameHeight;
        // Takes a logical x to device pixels, then relative to the frame, then into the box. With
        // kx 0.5, window origin 100, viewport origin and frame at 0, sx 2 and a box starting at
        // 10, the scale is 1 and the offset 10 + (0 - 50) * 2 = -90, so x = 100 lands on 10, the
        // left edge of the box.
        m_x = {kx * sx, m_box.left + (dc.viewportOrgX - dc.windowOrgX * kx - m_frameX) * sx};
        m_y = {ky * sy, m_box.top + (dc.viewportOrgY - dc.windowOrgY * ky - m_frameY) * sy};
    }

    /// `count` points at offset, 4 bytes each (16-bit) or 8; nothing when the record is too short.
    static std::optional<std::vector<RealPoint>> points(ByteView rec, std::size_t offset, uint64_t count,
                                                        bool small) {
        // The product is formed in 64 bits, where a 32-bit count times 8 cannot overflow. Checking
        // it before the reserve keeps a damaged count from asking for a huge allocation. A count
        // of zero gives an empty list, not nullopt.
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
        const std::optional<std::vector<RealPoint>> pts =
            points(rec, at::polyPoints, rec.u32(at::polyCount), small);
        if (!pts) {
            return;
        }
        switch (type) {
        case emr::polygon:
        case emr::polygon16:
            // A single polygon is drawn as a poly-polygon with one part.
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
            // A start point and then three points per curve: 4, 7, 10 and so on. Any other count
            // draws nothing. Each curve starts where the one before ended, which is flat.back().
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
            // Here the current position is the start, so the record holds only the three points of
            // each curve. `flat` leaves the start out too, as the points of a polylineTo record
            // do.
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
        // Only the To records move the current position. This comes after the drawing because the
        // first curve of polyBezierTo starts from the old position.
        if (!pts->empty() && (type == emr::polylineTo || type == emr::polylineTo16 ||
                              type == emr::polyBezierTo || type == emr::polyBezierTo16)) {
            m_current = pts->back();
        }
    }

    // Cuts one run of points into parts by the list of counts: counts 4 and 3 take points 0 to 3
    // and 4 to 6. Drawing starts only after all parts have been cut, so a record with a wrong
    // count draws nothing rather than half a figure.
    void polyPolyRecord(uint32_t type, ByteView rec, bool small) {
        const uint64_t polygons = rec.u32(at::partCount);
        const uint64_t total = rec.u32(at::pointTotal);
        if (!rec.has(at::partCounts, polygons * 4)) {
            return;
        }
        const std::optional<std::vector<RealPoint>> pts =
            points(rec, at::partCounts + static_cast<std::size_t>(polygons * 4), total, small);
        if (!pts) {
            return;
        }
        std::vector<std::vector<RealPoint>> parts;
        // Start of the next part in `pts`. The variable does not hide the namespace of the same
        // name in at::partCounts, since a name before :: is looked up only among namespaces and
        // types.
        std::size_t at = 0;
        for (uint64_t i = 0; i < polygons; ++i) {
            const uint32_t count = rec.u32(at::partCounts + static_cast<std::size_t>(i * 4));
            // `at` never exceeds the number of points, so the subtraction cannot wrap below zero;
            // adding `count` to `at` first could overflow where size_t has 32 bits.
            if (count > pts->size() - at) {
                return; // the counts claim more points than the record holds
            }
            parts.emplace_back(pts->begin() + at, pts->begin() + at + count);
            at += count;
        }
        // Polygon parts go out in one call because together they form one filled figure, in which
        // a part inside another can be a hole. Polylines have no such tie.
        if (type == emr::polyPolygon || type == emr::polyPolygon16) {
            polyPolygon(parts);
        } else {
            for (const std::vector<RealPoint>& part : parts) {
                polyline(part);
            }
        }
    }

    // Stock objects are numbered by Windows and have no slot in the object table, so they are set
    // directly in m_dc. Numbers that are not handled leave the selection as it is.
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
            // 10 to 17 are the stock fonts, except 15, which is the default palette. All of them
            // become the default FontObject.
            if (index >= 10 && index <= 17 && index != 15) {
                m_dc.font = FontObject{};
            }
            break;
        }
    }

    void textRecord(ByteView rec, bool wide) {
        if (!rec.has(0, at::textSize)) {
            return;
        }
        const RealPoint reference{double(rec.i32(at::textX)), double(rec.i32(at::textY))};
        const uint64_t count = rec.u32(at::textCount);
        // Counted from the start of the record, not of the file. The position comes from the file,
        // so the whole range of characters is checked before any is read: 10 characters need 20
        // bytes when wide, otherwise 10.
        const std::size_t offset = rec.u32(at::textCharacters);
        if (!rec.has(offset, count * (wide ? 2 : 1))) {
            return;
        }
        const std::size_t n = static_cast<std::size_t>(count);
        text(reference, wide ? utf16Text(rec, offset, n) : latin1Text(rec, offset, n));
    }

    // Carries out one record. A record too short for its fixed part is skipped and playback goes
    // on with the next one, unlike a bad size in play, which ends it.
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
            if (rec.has(0, at::twoValuesSize)) {
                const double x = rec.i32(at::first), y = rec.i32(at::second);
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
                // m_x and m_y still hold the old mapping until this call; later drawing records
                // depend on it.
                updateMapping();
            }
            break;
        case emr::setMapMode:
            if (rec.has(0, at::oneValueSize)) {
                m_dc.mapMode = rec.i32(at::first);
                updateMapping();
            }
            break;
        case emr::setTextAlign:
            if (rec.has(0, at::oneValueSize)) {
                m_dc.textAlign = rec.u32(at::first);
            }
            break;
        case emr::setTextColor:
            if (rec.has(0, at::oneValueSize)) {
                m_dc.textColor = rec.u32(at::first) & colorMask;
            }
            break;
        case emr::moveToEx:
            if (rec.has(0, at::twoValuesSize)) {
                m_current = {double(rec.i32(at::first)), double(rec.i32(at::second))};
                moveTo(m_current);
            }
            break;
        case emr::lineTo:
            if (rec.has(0, at::twoValuesSize)) {
                m_current = {double(rec.i32(at::first)), double(rec.i32(at::second))};
                lineTo(m_current);
            }
            break;
        case emr::saveDc:
            saveDc();
            break;
        case emr::restoreDc:
            if (rec.has(0, at::oneValueSize)) {
                restoreDc(rec.i32(at::first));
            }
            break;
        case emr::selectObject:
            if (rec.has(0, at::oneValueSize)) {
                const uint32_t index = rec.u32(at::first);
                // The top bit marks a stock object: 0x80000005 selects stock number 5, the clear
                // brush. Without that bit the value is a slot in the object table.
                if (index & 0x80000000u) {
                    selectStock(index & 0x7FFFFFFFu);
                } else if (GdiObject* obj = object(index)) {
                    select(*obj);
                }
            }
            break;
        // Empties the slot by storing monostate. The table keeps its size, and a later create
        // record can fill the same slot again.
        case emr::deleteObject:
            if (rec.has(0, at::oneValueSize)) {
                if (GdiObject* obj = object(rec.u32(at::objectSlot))) {
                    *obj = std::monostate{};
                }
            }
            break;
        case emr::createPen:
            if (rec.has(0, at::penSize)) {
                if (GdiObject* obj = object(rec.u32(at::objectSlot))) {
                    *obj = PenObject{penStyleOf(rec.u32(at::penStyle)), double(rec.i32(at::penWidth)),
                                     rec.u32(at::penColor) & colorMask};
                }
            }
            break;
        case emr::extCreatePen:
            if (rec.has(0, at::extPenSize)) {
                if (GdiObject* obj = object(rec.u32(at::objectSlot))) {
                    // Brush style 1 is the null brush. A pen made with it paints nothing, whatever
                    // its own line style says.
                    const bool nullBrush = rec.u32(at::extPenBrushStyle) == 1;
                    const PenStyle style = nullBrush ? PenStyle::Clear : penStyleOf(rec.u32(at::extPenStyle));
                    *obj = PenObject{style, double(rec.u32(at::extPenWidth)),
                                     rec.u32(at::extPenColor) & colorMask};
                }
            }
            break;
        case emr::createBrushIndirect:
            if (rec.has(0, at::brushSize)) {
                if (GdiObject* obj = object(rec.u32(at::objectSlot))) {
                    *obj = BrushObject{brushStyleOf(rec.u32(at::brushStyle)),
                                       rec.u32(at::brushColor) & colorMask};
                }
            }
            break;
        // The height keeps its sign, since in GDI a negative height means the character height and
        // a positive one the cell height. A face name shorter than 32 units ends at its NUL.
        case emr::extCreateFontIndirectW:
            if (rec.has(0, at::fontSize)) {
                if (GdiObject* obj = object(rec.u32(at::objectSlot))) {
                    *obj = FontObject{double(rec.i32(at::fontHeight)),
                                      utf16Text(rec, at::fontFaceName, at::fontFaceNameUnits)};
                }
            }
            break;
        case emr::rectangle:
        case emr::ellipse:
            if (rec.has(0, at::boxSize)) {
                const double l = rec.i32(at::boxLeft), t = rec.i32(at::boxTop), r = rec.i32(at::boxRight),
                             b = rec.i32(at::boxBottom);
                if (type == emr::rectangle) {
                    rectangle(l, t, r, b);
                } else {
                    ellipse(l, t, r, b);
                }
            }
            break;
        case emr::arc:
            if (rec.has(0, at::arcSize)) {
                arc(rec.i32(at::boxLeft), rec.i32(at::boxTop), rec.i32(at::boxRight), rec.i32(at::boxBottom),
                    {double(rec.i32(at::arcStartX)), double(rec.i32(at::arcStartY))},
                    {double(rec.i32(at::arcEndX)), double(rec.i32(at::arcEndY))});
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
    // The frame in reference-device pixels, set once by computeFrame. Width and height stay above
    // zero because updateMapping divides by them.
    double m_frameX = 0, m_frameY = 0, m_frameWidth = 1, m_frameHeight = 1;
    // The current position in logical units, so a change of mapping leaves it as it is.
    // polyBezierTo needs it as the start of its first curve.
    RealPoint m_current;
};

} // namespace

// The player lives only for this call, so drawing state and objects of one metafile never reach
// the next.
void playEnhanced(ByteView bytes, const EnhancedHeader& header, Canvas& canvas, const Rect& box) {
    EnhancedPlayer player(header, canvas, box);
    player.play(bytes);
}

} // namespace metafile
