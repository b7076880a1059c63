#include "shell/MessageLinks.h"

#include "foundation/Numbers.h"
#include "foundation/Text.h"

namespace {

std::size_t linkStart(const std::string& line) {
    return !line.empty() && line[0] == '<' ? 0 : 3;
}

/// Takes a trailing separator and digits off `text` and returns the number; 0 when absent.
int takeNumberAfter(std::string& text, char separator) {
    const std::size_t at = text.rfind(separator);
    if (at == std::string::npos || at + 1 == text.size()) {
        return 0;
    }
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i])) {
            return 0;
        }
    }
    const int number = parseLong(text.substr(at + 1));
    text.erase(at);
    return number;
}

} // namespace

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
    if (start > end) {
        return std::nullopt;
    }
    return line.substr(start, end - start);
}

std::optional<FileLocation> parseFileLocation(const std::string& locator) {
    FileLocation location;
    location.path = locator;
    location.column = takeNumberAfter(location.path, ',');
    location.line = takeNumberAfter(location.path, ':');
    if (location.path.find('/') == std::string::npos && location.path.find('.') == std::string::npos) {
        return std::nullopt;
    }
    return location;
}
