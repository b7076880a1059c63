#include "editors/TextStandIns.h"

#include "foundation/Text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t privateUseFirst = 0xE000;
constexpr uint32_t privateUseLast = 0xF8FF;

/// The code point of the well-formed UTF-8 sequence of `length` bytes at `at`.
uint32_t decode(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t k) { return uint32_t(static_cast<unsigned char>(text[at + k])); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

} // namespace

TextStandIns TextStandIns::chooseFor(std::string_view text) {
    std::vector<bool> used(privateUseLast - privateUseFirst + 1, false);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = std::max<std::size_t>(utf8SequenceLength(text, i), 1);
        if (length == 3) {
            const uint32_t code = decode(text, i, length);
            if (code >= privateUseFirst && code <= privateUseLast) {
                used[code - privateUseFirst] = true;
            }
        }
        i += length;
    }
    TextStandIns standIns;
    uint32_t next = privateUseFirst;
    for (uint32_t& standIn : standIns.m_standIns) {
        // A text holds at most a few thousand of the 6,400 private-use
        // characters before it is far too large to edit; should it hold all,
        // the last one is taken (and its own occurrences would be read back
        // as the original).
        while (next < privateUseLast && used[next - privateUseFirst]) {
            ++next;
        }
        standIn = next;
        if (next < privateUseLast) {
            ++next;
        }
    }
    return standIns;
}

std::string TextStandIns::toControl(std::string_view text) const {
    return replaced(text, held, m_standIns);
}

std::string TextStandIns::fromControl(std::string_view text) const {
    return replaced(text, m_standIns, held);
}

std::string TextStandIns::replaced(std::string_view text, const std::array<uint32_t, 3>& from,
                                   const std::array<uint32_t, 3>& to) const {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = std::max<std::size_t>(utf8SequenceLength(text, i), 1);
        if (length == 3) {
            const uint32_t code = decode(text, i, length);
            const auto found = std::find(from.begin(), from.end(), code);
            if (found != from.end()) {
                appendUtf8(result, to[std::size_t(found - from.begin())]);
                i += length;
                continue;
            }
        }
        result.append(text, i, length);
        i += length;
    }
    return result;
}
