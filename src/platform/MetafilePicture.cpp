/*
 * Recognises metafile bytes by their header, works out a natural size in pixels and hands the
 * records to the matching player. The header readers return nullopt for anything they do not
 * accept, and loading turns that into an exception. The picture keeps only its bytes, format and
 * size, so playing reads the header again from the same bytes. Around the playing, the canvas's
 * state, position and clipping are recorded and put back.
 */
#include "platform/MetafilePicture.h"

#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "platform/Canvas.h"
#include "platform/MetafileFormat.h"
#include "platform/ScreenDpi.h"

#include <cmath>
#include <ostream>

namespace metafile {

namespace {

constexpr uint32_t emrHeader = 1;
constexpr uint32_t emfSignature = 0x464D4520; // " EMF"
constexpr std::size_t emfMinimumHeader = 88;
constexpr uint32_t placeableKey = 0x9AC6CDD7;
constexpr std::size_t placeableHeaderSize = 22;
constexpr std::size_t windowsHeaderSize = 18;

constexpr uint16_t metaEof = 0x0000;
constexpr uint16_t metaSetWindowOrg = 0x020B;
constexpr uint16_t metaSetWindowExt = 0x020C;

Rect readRect(ByteView bytes, std::size_t offset) {
    return {bytes.i32(offset), bytes.i32(offset + 4), bytes.i32(offset + 8), bytes.i32(offset + 12)};
}

} // namespace

std::optional<EnhancedHeader> readEnhancedHeader(ByteView bytes) {
    // The length test covers the fixed 88 bytes, so the field reads below all fall inside the
    // data.
    if (!bytes.has(0, emfMinimumHeader) || bytes.u32(0) != emrHeader || bytes.u32(40) != emfSignature) {
        return std::nullopt;
    }
    EnhancedHeader header;
    header.headerSize = bytes.u32(4);
    header.totalBytes = bytes.u32(48);
    // The header must fit in the total and the total in the data: with 200 bytes, a total of 150
    // passes and one of 250 is refused. play() relies on this when it cuts the view to the total.
    if (header.headerSize < emfMinimumHeader || header.headerSize % 4 != 0 ||
        header.headerSize > bytes.size() || header.totalBytes < header.headerSize ||
        header.totalBytes > bytes.size()) {
        return std::nullopt;
    }
    header.bounds = readRect(bytes, 8);
    header.frame = readRect(bytes, 24);
    header.handles = bytes.u16(56);
    header.device = {bytes.i32(72), bytes.i32(76)};
    header.millimeters = {bytes.i32(80), bytes.i32(84)};
    return header;
}

std::optional<WindowsHeader> readWindowsHeader(ByteView bytes) {
    WindowsHeader header;
    // Data shorter than four bytes reads as 0 here, which is not the key, so no length test is
    // needed first.
    if (bytes.u32(0) == placeableKey) {
        header.placeable = true;
        header.placeableBox = {bytes.i16(6), bytes.i16(8), bytes.i16(10), bytes.i16(12)};
        header.unitsPerInch = bytes.u16(14);
        header.recordStart = placeableHeaderSize;
    }
    const std::size_t start = header.recordStart;
    // The standard header follows the placeable one or stands at offset 0; both kinds go through
    // the same checks from here.
    if (!bytes.has(start, windowsHeaderSize)) {
        return std::nullopt;
    }
    const uint16_t type = bytes.u16(start);
    const uint16_t headerWords = bytes.u16(start + 2);
    const uint16_t version = bytes.u16(start + 4);
    // The header gives its own size in 16-bit words: 9 words are the 18 bytes of
    // windowsHeaderSize.
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) {
        return std::nullopt;
    }
    header.objects = bytes.u16(start + 10);
    header.recordStart = start + windowsHeaderSize;
    return header;
}

std::optional<Rect> findWindowsWindow(ByteView bytes, const WindowsHeader& header) {
    std::optional<Point> origin;
    std::optional<Point> extent;
    std::size_t offset = header.recordStart;
    while (bytes.has(offset, 6) && !(origin && extent)) {
        // Record sizes count 16-bit words. Widening before doubling keeps a size of 0x80000000
        // from wrapping to 0.
        const uint64_t size = uint64_t{bytes.u32(offset)} * 2;
        const uint16_t function = bytes.u16(offset + 4);
        // A record shorter than its own 6-byte size and function fields ends the search; a size of
        // 0 would otherwise keep the loop at the same offset.
        if (size < 6 || !bytes.has(offset, size) || function == metaEof) {
            break;
        }
        if (function == metaSetWindowOrg && size >= 10) {
            // The record stores y before x, hence the swapped offsets.
            origin = Point{bytes.i16(offset + 8), bytes.i16(offset + 6)};
        } else if (function == metaSetWindowExt && size >= 10) {
            extent = Point{bytes.i16(offset + 8), bytes.i16(offset + 6)};
        }
        offset += size;
    }
    // An origin alone gives no size, while an extent alone counts from (0, 0).
    if (!extent) {
        return std::nullopt;
    }
    const Point from = origin.value_or(Point{});
    return Rect{from.x, from.y, from.x + extent->x, from.y + extent->y};
}

} // namespace metafile

namespace {

[[noreturn]] void illegalData() {
    throw ApplicationException("Illegal metafile data.");
}

int32_t toPixels(double length, double unitsPerInch) {
    // Written as a negation so that NaN is turned away along with zero and negative units.
    if (!(unitsPerInch > 0)) {
        return 0;
    }
    // The sign is dropped, so a box with swapped edges still has a size. A length of 5080 at 2540
    // units per inch is 2 inches, or 192 pixels at 96 DPI.
    return truncateToInt(std::lround(std::abs(length) * ScreenDpi::get() / unitsPerInch));
}

} // namespace

MetafilePicture::MetafilePicture(std::string bytes, Format format)
    : m_bytes(std::move(bytes)), m_format(format) {}

std::unique_ptr<MetafilePicture> MetafilePicture::fromBytes(std::string bytes) {
    using namespace metafile;
    const ByteView view(bytes);
    if (const std::optional<EnhancedHeader> header = readEnhancedHeader(view)) {
        // The frame is in hundredths of a millimetre, 2540 to the inch. Subtracting as double
        // avoids integer overflow, and both sizes are computed before the bytes that the view
        // refers to are moved away.
        const int32_t width = toPixels(double(header->frame.right) - header->frame.left, 2540.0);
        const int32_t height = toPixels(double(header->frame.bottom) - header->frame.top, 2540.0);
        std::unique_ptr<MetafilePicture> picture(new MetafilePicture(std::move(bytes), Format::Enhanced));
        picture->m_width = width;
        picture->m_height = height;
        return picture;
    }
    if (const std::optional<WindowsHeader> header = readWindowsHeader(view)) {
        int32_t width = 0;
        int32_t height = 0;
        if (header->placeable) {
            const Rect& box = header->placeableBox;
            width = toPixels(double(box.right) - box.left, header->unitsPerInch);
            height = toPixels(double(box.bottom) - box.top, header->unitsPerInch);
        } else if (const std::optional<Rect> window = findWindowsWindow(view, *header)) {
            width = std::abs(window->right - window->left);
            height = std::abs(window->bottom - window->top);
        }
        const Format format = header->placeable ? Format::PlaceableWindows : Format::Windows;
        std::unique_ptr<MetafilePicture> picture(new MetafilePicture(std::move(bytes), format));
        picture->m_width = width;
        picture->m_height = height;
        return picture;
    }
    illegalData();
}

std::unique_ptr<MetafilePicture> MetafilePicture::loadFromFile(const std::string& path) {
    return fromBytes(readBinaryFile(path, FileLimit::picture));
}

void MetafilePicture::saveToStream(std::ostream& stream) const {
    stream.write(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
}

void MetafilePicture::play(Canvas& canvas, const Rect& box) const {
    using namespace metafile;
    const ByteView view(m_bytes);
    // Taken before any record plays, because the players change the canvas's state and position as
    // they draw.
    const CanvasState state = canvas.getState();
    const Point position = canvas.getPosition();
    const std::optional<Rect> clip = canvas.getClip();
    if (m_format == Format::Enhanced) {
        if (const std::optional<EnhancedHeader> header = readEnhancedHeader(view)) {
            // Bytes after the total named in the header are cut off and do not reach the player.
            playEnhanced(view.sub(0, header->totalBytes), *header, canvas, box);
        }
    } else if (const std::optional<WindowsHeader> header = readWindowsHeader(view)) {
        playWindows(view, *header, canvas, box);
    }
    canvas.setState(state);
    if (canvas.getPosition() != position) {
        canvas.moveTo(position.x, position.y);
    }
    // With no clipping at the start, a clip left by the records has to be removed rather than
    // replaced.
    if (clip) {
        canvas.setClipRect(*clip);
    } else if (canvas.getClip()) {
        canvas.clearClip();
    }
}
