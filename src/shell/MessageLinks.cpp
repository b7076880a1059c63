// How the message pane reads the locations in its lines.

#include "shell/MessageLinks.h"

#include "foundation/Numbers.h"
#include "foundation/Text.h"

namespace {

// Recognises the message pane's link lines, cuts the locator out of them and converts file paths
// to and from the form a locator holds. isLinkLine decides whether a line is a link, linkAt
// returns the text between its brackets, and parseFileLocation splits such a text into path, line
// and column. encodeLinkPath and decodeLinkPath have to stay inverse to each other. No state is
// kept between calls.
std::size_t linkStart(const std::string& line) {
    return !line.empty() && line[0] == '<' ? 0 : 3;
}

/// Takes a trailing separator and digits off `text` and returns the number; 0 when absent.
int takeNumberAfter(std::string& text, char separator) {
    const std::size_t at = text.rfind(separator);
    if (at == std::string::npos || at + 1 == text.size()) {
        return 0;
    }
    // One character that is no digit leaves `text` whole: "a.lus:12" gives 12 and becomes "a.lus",
    // while "Counter:add1" stays as it is.
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i])) {
            return 0;
        }
    }
    const int number = parseLong(text.substr(at + 1));
    text.erase(at);
    return number;
}

/// Undoes encodeLinkPath; a "%" without two hex digits stays as it is.
std::string decodeLinkPath(const std::string& text) {
    std::string path;
    path.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
            hexDigitValue(text[i + 2]) >= 0) {
            path += char(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            path += text[i];
        }
    }
    return path;
}

} // namespace

std::string encodeLinkPath(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c >= 0x80) {
            // A character beyond ASCII passes whole; a byte that is no UTF-8
            // would not survive the pane, which shows text as UTF-8.
            if (const std::size_t length = utf8SequenceLength(path, i); length > 0) {
                text.append(path, i, length);
                // The loop's own increment steps over the last byte of the sequence.
                i += length - 1;
                continue;
            }
        }
        const bool beforeDigit = i + 1 < path.size() && isAsciiDigit(path[i + 1]);
        // A ":" or "," before anything but a digit can stay, since takeNumberAfter takes digits
        // only. "%" is escaped wherever it stands, or decoding would change a file name such as
        // "a%41".
        if (c == '%' || c == '>' || c < 0x20 || c >= 0x7F || ((c == ':' || c == ',') && beforeDigit)) {
            text += '%';
            text += digits[c >> 4];
            text += digits[c & 0xF];
        } else {
            text += char(c);
        }
    }
    return text;
}

bool isLinkLine(const std::string& line) {
    if (line.empty()) {
        return false;
    }
    if (line.size() < 4) {
        return line[0] == '<';
    }
    return line[0] == '<' || line[3] == '<';
}

LinkLineParts splitLinkLine(const std::string& line) {
    const std::size_t end = line.find('>');
    if (end == std::string::npos) {
        return {"", line};
    }
    return {line.substr(0, end + 1), line.substr(end + 1)};
}

std::optional<std::string> linkAt(const std::string& line, int column) {
    if (!isLinkLine(line) || column < 0) {
        return std::nullopt;
    }
    const std::size_t end = line.find('>');
    if (end == std::string::npos || std::size_t(column) > end) {
        return std::nullopt;
    }
    const std::size_t start = linkStart(line) + 1;
    // In "a> <x>" the first ">" comes before the "<" at index 3; the length below would then wrap
    // around.
    if (start > end) {
        return std::nullopt;
    }
    return line.substr(start, end - start);
}

std::optional<FileLocation> parseFileLocation(const std::string& locator) {
    FileLocation location;
    location.path = locator;
    // The column goes first because it stands last: "a.lus:12,5" leaves "a.lus:12", from which the
    // line is read. In the other order "12,5" would fail the digit test.
    location.column = takeNumberAfter(location.path, ',');
    location.line = takeNumberAfter(location.path, ':');
    if (location.path.find('/') == std::string::npos && location.path.find('.') == std::string::npos) {
        return std::nullopt;
    }
    location.path = decodeLinkPath(location.path);
    return location;
}

bool namesOnlyAFile(const std::string& locator) {
    const std::size_t colon = locator.find(':');
    // "a.lus:12" passes, its "." being before the colon; "Top:c1.2" does not, nor does "a.lus"
    // without a colon.
    return locator.starts_with('/') || (colon != std::string::npos && locator.find('.') < colon);
}
