// Plays the drawing records of Windows metafiles through a Canvas.

#include "platform/MetafilePlayer.h"

#include <optional>
#include <vector>

namespace metafile {

namespace {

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

/// Where a record's fields stand: its size in words, its function, then its parameters, word k
/// of which stands at word(k). Calls give their arguments last first; objects come in order.
constexpr std::size_t recordSize = 0, recordFunction = 4, recordHeader = 6;
// Gives byte offsets from the start of the record: word(0) is 6 and word(3) is 12. It also serves
// as a length, since a record holding parameters 0 to k - 1 is at least word(k) bytes long.
constexpr std::size_t word(std::size_t k) {
    return recordHeader + 2 * k;
}
/// A font's face name follows its nine fixed words.
constexpr std::size_t fontFaceName = word(9), fontFaceNameBytes = 32;

// Walks the records in file order and turns each into calls of the Player base, which holds the
// device state, the object table and the drawing helpers. This class adds the record layout and
// the mapping from window units to the box.
class WindowsPlayer : public Player {
public:
    // Chooses the starting window: the placeable box if there is one, else a window found in the
    // records, else the box itself at a scale of 1. Window records met during play still replace
    // it.
    WindowsPlayer(ByteView bytes, const WindowsHeader& header, Canvas& canvas, const Rect& box)
        : Player(canvas, box, header.objects) {
        if (header.placeable) {
            const Rect& b = header.placeableBox;
            // Converted to double before subtracting, so that extreme coordinates cannot overflow
            // an integer.
            setWindow(b.left, b.top, double(b.right) - b.left, double(b.bottom) - b.top);
        } else if (const std::optional<Rect> window = findWindowsWindow(bytes, header)) {
            setWindow(window->left, window->top, double(window->right) - window->left,
                      double(window->bottom) - window->top);
        } else {
            // Nothing says how large the picture is: its units are pixels of the box.
            setWindow(0, 0, double(box.right) - box.left, double(box.bottom) - box.top);
        }
        // Called here because the virtual call reaches this class's override only once the base
        // constructor has finished.
        updateMapping();
    }

    // Stops quietly at the end record, at a truncated record or at an impossible size; what was
    // drawn up to then remains.
    void play(ByteView bytes, std::size_t start) {
        std::size_t offset = start;
        while (bytes.has(offset, recordHeader)) {
            // Sizes count 16-bit words, so they are doubled in 64 bits, where the largest value
            // cannot wrap.
            const uint64_t size = uint64_t{bytes.u32(offset + recordSize)} * 2;
            const uint16_t function = bytes.u16(offset + recordFunction);
            // A size below the 6 header bytes is refused; a size of 0 would otherwise keep the
            // loop at the same offset for ever.
            if (size < recordHeader || !bytes.has(offset, size) || function == meta::eof) {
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

    // Each axis becomes a scale and an offset, and must be recomputed after any change of the
    // window. For a box from 0 to 100 and a window with origin 50 and extent 200, the scale is 0.5
    // and the offset -25, so 50 maps to 0 and 250 to 100. A negative extent mirrors the axis.
    void updateMapping() override {
        // An extent of 0 is taken as 1 to avoid dividing by zero.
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
        // Checked before reserving, so a count larger than the record can hold costs no memory.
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

    // Puts the object into the lowest free slot, since the file refers to objects by slot number
    // and the numbering must match that rule. If no slot is free, the object is dropped.
    void create(const GdiObject& created) {
        for (GdiObject& slot : m_objects) {
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = created;
                return;
            }
        }
    }

    // Each case checks that the record is long enough before reading it. A short drawing or state
    // record is skipped, while a short pen, brush or font record still fills a slot, so that later
    // slot numbers keep their meaning.
    void record(uint16_t function, ByteView rec) {
        switch (function) {
        case meta::setWindowOrg:
        case meta::setWindowExt:
            if (rec.has(0, word(2))) {
                // y stands before x because the arguments are stored last first.
                const double y = rec.i16(word(0)), x = rec.i16(word(1));
                if (function == meta::setWindowOrg) {
                    m_dc.windowOrgX = x, m_dc.windowOrgY = y;
                } else {
                    m_dc.windowExtX = x, m_dc.windowExtY = y;
                }
                updateMapping();
            }
            break;
        case meta::setTextColor:
            if (rec.has(0, word(2))) {
                m_dc.textColor = rec.u32(word(0)) & colorMask;
            }
            break;
        case meta::setTextAlign:
            if (rec.has(0, word(1))) {
                m_dc.textAlign = rec.u16(word(0));
            }
            break;
        case meta::moveTo:
            if (rec.has(0, word(2))) {
                moveTo({double(rec.i16(word(1))), double(rec.i16(word(0)))});
            }
            break;
        case meta::lineTo:
            if (rec.has(0, word(2))) {
                lineTo({double(rec.i16(word(1))), double(rec.i16(word(0)))});
            }
            break;
        case meta::rectangle:
        case meta::ellipse:
            if (rec.has(0, word(4))) {
                // Stored as bottom, right, top, left: the words 40, 30, 20, 10 give a rectangle
                // from 10,20 to 30,40.
                const double b = rec.i16(word(0)), r = rec.i16(word(1)), t = rec.i16(word(2)),
                             l = rec.i16(word(3));
                if (function == meta::rectangle) {
                    rectangle(l, t, r, b);
                } else {
                    ellipse(l, t, r, b);
                }
            }
            break;
        case meta::arc:
            if (rec.has(0, word(8))) {
                // The end point comes first, then the start point, then the bounding box from
                // bottom to left.
                const RealPoint end{double(rec.i16(word(1))), double(rec.i16(word(0)))};
                const RealPoint start{double(rec.i16(word(3))), double(rec.i16(word(2)))};
                arc(rec.i16(word(7)), rec.i16(word(6)), rec.i16(word(5)), rec.i16(word(4)), start, end);
            }
            break;
        case meta::polygon:
        case meta::polyline:
            if (rec.has(0, word(1))) {
                if (const std::optional<std::vector<RealPoint>> pts =
                        points(rec, word(1), rec.u16(word(0)))) {
                    if (function == meta::polygon) {
                        // A single polygon is drawn as a polyPolygon of one part.
                        polyPolygon({*pts});
                    } else {
                        polyline(*pts);
                    }
                }
            }
            break;
        case meta::polyPolygon:
            if (rec.has(0, word(1))) {
                // The layout is the number of parts, a point count for each part, then the points
                // of all parts in a row. With counts 3 and 4, the counts stand at bytes 8 and 10,
                // the first part's points at 12 and the second's at 24.
                const uint64_t count = rec.u16(word(0));
                if (!rec.has(word(1), count * 2)) {
                    break;
                }
                std::size_t offset = word(1) + static_cast<std::size_t>(count * 2);
                std::vector<std::vector<RealPoint>> parts;
                for (uint64_t i = 0; i < count; ++i) {
                    const uint16_t n = rec.u16(word(1) + static_cast<std::size_t>(i * 2));
                    std::optional<std::vector<RealPoint>> pts = points(rec, offset, n);
                    if (!pts) {
                        // One part that runs past the record drops the whole figure, as nothing
                        // has been drawn yet.
                        return;
                    }
                    parts.push_back(std::move(*pts));
                    offset += std::size_t{n} * 4;
                }
                polyPolygon(parts);
            }
            break;
        case meta::textOut:
            if (rec.has(0, word(1))) {
                const std::size_t length = rec.u16(word(0));
                // A text of 5 bytes fills 6, which puts y at byte 14 and x at byte 16. The text
                // itself is read with its unpadded length.
                const std::size_t padded = length + (length & 1);
                // The text, padded to whole words, then y and x.
                if (rec.has(word(1), padded + 4)) {
                    const RealPoint at{double(rec.i16(word(1) + padded + 2)),
                                       double(rec.i16(word(1) + padded))};
                    text(at, latin1Text(rec, word(1), length));
                }
            }
            break;
        case meta::extTextOut:
            if (rec.has(0, word(4))) {
                const RealPoint at{double(rec.i16(word(1))), double(rec.i16(word(0)))};
                const std::size_t length = rec.u16(word(2));
                const uint16_t options = rec.u16(word(3));
                // The optional rectangle takes four words, moving the text from byte 14 to byte
                // 22. The rectangle is not used.
                const std::size_t offset =
                    (options & 0x0006) ? word(8) : word(4); // ETO_OPAQUE or ETO_CLIPPED add a rectangle
                if (rec.has(offset, length)) {
                    text(at, latin1Text(rec, offset, length));
                }
            }
            break;
        case meta::saveDc:
            saveDc();
            break;
        case meta::restoreDc:
            if (rec.has(0, word(1))) {
                // Read as signed, because the format uses negative values to count back from the
                // latest save.
                restoreDc(rec.i16(word(0)));
            }
            break;
        case meta::selectObject:
            if (rec.has(0, word(1))) {
                if (GdiObject* obj = object(rec.u16(word(0)))) {
                    select(*obj);
                }
            }
            break;
        case meta::deleteObject:
            if (rec.has(0, word(1))) {
                // Emptying the slot makes it available to the next create record, which may then
                // reuse this number.
                if (GdiObject* obj = object(rec.u16(word(0)))) {
                    *obj = std::monostate{};
                }
            }
            break;
        case meta::createPenIndirect:
            if (rec.has(0, word(5))) {
                // Word 2, the height part of the pen's width, is ignored; the colour fills words 3
                // and 4.
                create(PenObject{penStyleOf(rec.u16(word(0))), double(rec.i16(word(1))),
                                 rec.u32(word(3)) & colorMask});
            } else {
                // A placeholder keeps the slot taken.
                create(OtherObject{});
            }
            break;
        case meta::createBrushIndirect:
            if (rec.has(0, word(4))) {
                create(BrushObject{brushStyleOf(rec.u16(word(0))), rec.u32(word(1)) & colorMask});
            } else {
                create(OtherObject{});
            }
            break;
        case meta::createFontIndirect:
            if (rec.has(0, fontFaceName)) {
                // The name may be cut short by the end of the record. The check above ensures that
                // the subtraction cannot go below zero.
                const std::size_t nameLength =
                    std::min<std::size_t>(fontFaceNameBytes, rec.size() - fontFaceName);
                create(FontObject{double(rec.i16(word(0))), latin1Text(rec, fontFaceName, nameLength)});
            } else {
                create(OtherObject{});
            }
            break;
        case meta::createPalette:
        case meta::createPatternBrush:
        case meta::dibCreatePatternBrush:
        case meta::createRegion:
            // These objects are not drawn with, but leaving out their slot would shift the numbers
            // of the objects created after them.
            create(OtherObject{});
            break;
        default:
            break; // unknown records are skipped
        }
    }
};

} // namespace

// The player lives for this one call, so state and objects do not carry over to the next picture.
void playWindows(ByteView bytes, const WindowsHeader& header, Canvas& canvas, const Rect& box) {
    WindowsPlayer player(bytes, header, canvas, box);
    player.play(bytes, header.recordStart);
}

} // namespace metafile
