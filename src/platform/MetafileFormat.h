#pragma once
/// Internal to the metafile picture: bounds-checked reading of the file
/// formats' little-endian fields and their headers. Not for other units.

#include "platform/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

class Canvas;

namespace metafile {

/// A range of bytes. Reads outside the range answer 0, so a handler that
/// checked the fixed part of its record can read it without further tests;
/// arrays are checked with has() before anything is allocated for them.
class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::string_view bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    bool has(std::size_t offset, uint64_t length) const {
        return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }
    uint8_t u8(std::size_t offset) const {
        return has(offset, 1) ? static_cast<uint8_t>(m_bytes[offset]) : 0;
    }
    uint16_t u16(std::size_t offset) const {
        return has(offset, 2) ? static_cast<uint16_t>(u8(offset) | (u8(offset + 1) << 8)) : 0;
    }
    uint32_t u32(std::size_t offset) const {
        return has(offset, 4)
                   ? static_cast<uint32_t>(u16(offset)) | (static_cast<uint32_t>(u16(offset + 2)) << 16)
                   : 0;
    }
    int16_t i16(std::size_t offset) const { return static_cast<int16_t>(u16(offset)); }
    int32_t i32(std::size_t offset) const { return static_cast<int32_t>(u32(offset)); }
    /// The part from offset, at most length bytes long (empty when offset is past the end).
    ByteView sub(std::size_t offset, std::size_t length) const {
        if (offset > m_bytes.size()) {
            return ByteView();
        }
        return ByteView(m_bytes.substr(offset, length));
    }

private:
    std::string_view m_bytes;
};

struct EnhancedHeader {
    Rect bounds; ///< device units, inclusive
    Rect frame;  ///< 0.01 mm, inclusive
    uint32_t headerSize = 0;
    uint32_t totalBytes = 0; ///< what the header says the picture holds (at most the data's size)
    uint32_t handles = 0;
    Size device;      ///< reference device in pixels
    Size millimeters; ///< reference device in millimetres
};

struct WindowsHeader {
    bool placeable = false;
    Rect placeableBox; ///< logical units (placeable only)
    uint32_t unitsPerInch = 0;
    std::size_t recordStart = 0;
    uint32_t objects = 0;
};

std::optional<EnhancedHeader> readEnhancedHeader(ByteView bytes);
std::optional<WindowsHeader> readWindowsHeader(ByteView bytes);

/// Window origin and extent set by the first records of a Windows metafile, when any.
std::optional<Rect> findWindowsWindow(ByteView bytes, const WindowsHeader& header);

void playEnhanced(ByteView bytes, const EnhancedHeader& header, Canvas& canvas, const Rect& box);
void playWindows(ByteView bytes, const WindowsHeader& header, Canvas& canvas, const Rect& box);

} // namespace metafile
