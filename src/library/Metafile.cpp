/*
 * Turns the bytes of a metafile picture into hexadecimal text and back. The reader skips the line
 * breaks the writer puts in, so written text yields the same bytes again.
 */
#include "library/Metafile.h"

#include "foundation/Log.h"
#include "foundation/Text.h"
#include "platform/MetafilePicture.h"

#include <ostream>

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";
constexpr std::size_t bytesPerLine = 40;

} // namespace

std::string byteToHex(uint8_t byte) {
    return {hexDigits[byte >> 4], hexDigits[byte & 0x0F]};
}

void writeMetafileHex(const MetafilePicture& picture, std::ostream& out) {
    const std::string& bytes = picture.getBytes();
    std::string text;
    // Room for two digits per byte, the line breaks and the final one: 100 bytes need 200 + 2 + 1
    // = 203 characters.
    text.reserve(bytes.size() * 2 + bytes.size() / bytesPerLine + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A plain char may be signed; without the cast a byte from 0x80 up could give a negative
        // table index.
        const auto byte = static_cast<uint8_t>(bytes[i]);
        text += hexDigits[byte >> 4];
        text += hexDigits[byte & 0x0F];
        if (i % bytesPerLine == bytesPerLine - 1) {
            text += '\n';
        }
    }
    text += '\n';
    out << text;
}

std::unique_ptr<MetafilePicture> readMetafileHex(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    int high = -1;
    for (char c : text) {
        const int value = hexDigitValue(c);
        if (value < 0) {
            continue;
        }
        // `high` holds the first digit of a pair, or -1 between pairs: "4" then "D" gives 0x4D.
        if (high < 0) {
            high = value;
        } else {
            bytes += static_cast<char>((high << 4) | value);
            high = -1;
        }
    }
    if (high >= 0) {
        throw ApplicationException("Illegal metafile data (odd number of hex digits).");
    }
    try {
        return MetafilePicture::fromBytes(std::move(bytes));
    } catch (...) {
        throw ApplicationException("Illegal metafile data.");
    }
}

void convertMetafileFile(const std::string& path, std::ostream& out) {
    const std::unique_ptr<MetafilePicture> picture = MetafilePicture::loadFromFile(path);
    writeMetafileHex(*picture, out);
}
