#include "editors/TextStandIns.h"

#include "foundation/ApplicationException.h"
#include "foundation/Text.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint32_t codeCount = 0x110000;

struct Range {
    uint32_t first;
    uint32_t last;
};

/// Where stand-ins are taken from, in order of preference: the private-use
/// characters, then the planes Unicode leaves unassigned, then every other
/// character from U+00A0 on.
constexpr Range candidates[] = {
    {0xE000, 0xF8FF},   {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD}, {0x40000, 0xDFFFF},
    {0x10000, 0x3FFFF}, {0xE0000, 0xEFFFF}, {0x00A0, 0xD7FF},     {0xF900, 0xFFFD},
};

/// The fewest bytes a text needs to hold every candidate (most of them take
/// four): a shorter text always leaves one free.
constexpr std::size_t leastBytesOfEveryCandidate = 4'000'000;

bool isHeld(uint32_t code) {
    return std::find(TextStandIns::held.begin(), TextStandIns::held.end(), code) != TextStandIns::held.end();
}

/// A candidate the control shows as an ordinary character of its own: not
/// one it cannot hold, no line or paragraph separator, no byte-order mark,
/// object or replacement character, and no noncharacter.
bool canStandIn(uint32_t code) {
    return !isHeld(code) && code != 0x2028 && code != 0xFEFF && code != 0xFFFC && code != 0xFFFD &&
           !(code >= 0xFDD0 && code <= 0xFDEF) && (code & 0xFFFE) != 0xFFFE;
}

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

/// Calls `visit(code, at, length)` for every character beyond ASCII; bytes
/// that are no UTF-8 are passed over.
template <typename Visit> void forEachCharacter(std::string_view text, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        visit(decode(text, i, length), i, length);
        i += length;
    }
}

/// `text` with every character that `replacement` maps (to a code other than 0) replaced.
template <typename Replacement> std::string replaced(std::string_view text, Replacement replacement) {
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    forEachCharacter(text, [&](uint32_t code, std::size_t at, std::size_t length) {
        if (const uint32_t to = replacement(code); to != 0) {
            result.append(text, copied, at - copied);
            appendUtf8(result, to);
            copied = at + length;
        }
    });
    result.append(text, copied, std::string_view::npos);
    return result;
}

} // namespace

TextStandIns::TextStandIns() : m_seen(codeCount, false), m_next(candidates[0].first) {}

TextStandIns TextStandIns::chooseFor(std::string_view text) {
    TextStandIns standIns;
    forEachCharacter(text, [&](uint32_t code, std::size_t, std::size_t) { standIns.m_seen[code] = true; });
    return standIns;
}

bool TextStandIns::canShow(std::string_view text) {
    return text.size() < leastBytesOfEveryCandidate || TextStandIns().admit(text);
}

uint32_t TextStandIns::standInFor(uint32_t original) const {
    for (const auto& [from, to] : m_pairs) {
        if (from == original) {
            return to;
        }
    }
    return 0;
}

uint32_t TextStandIns::nextFree() {
    while (m_range < std::size(candidates)) {
        for (; m_next <= candidates[m_range].last; ++m_next) {
            if (!m_seen[m_next] && canStandIn(m_next)) {
                return m_next;
            }
        }
        if (++m_range < std::size(candidates)) {
            m_next = candidates[m_range].first;
        }
    }
    return 0;
}

bool TextStandIns::admit(std::string_view text) {
    const auto isStandIn = [&](uint32_t code) {
        return std::any_of(m_pairs.begin(), m_pairs.end(),
                           [&](const auto& pair) { return pair.second == code; });
    };
    // Every character of the text first, so that no stand-in chosen below is one of them.
    bool needed = false;
    forEachCharacter(text, [&](uint32_t code, std::size_t, std::size_t) {
        m_seen[code] = true;
        needed = needed || isHeld(code) || isStandIn(code);
    });
    if (!needed) {
        return true;
    }
    bool left = true;
    forEachCharacter(text, [&](uint32_t code, std::size_t, std::size_t) {
        if (left && (isHeld(code) || isStandIn(code)) && standInFor(code) == 0) {
            const uint32_t standIn = nextFree();
            if (standIn == 0) {
                left = false;
                return;
            }
            m_seen[standIn] = true;
            m_pairs.emplace_back(code, standIn);
        }
    });
    return left;
}

std::string TextStandIns::toControl(std::string_view text) {
    if (!admit(text)) {
        throw ApplicationException(
            "No character is left to stand in for U+2029, U+FDD0 or U+FDD1 in the text "
            "tab: the text holds every one.");
    }
    if (m_pairs.empty()) {
        return std::string(text);
    }
    return replaced(text, [&](uint32_t code) { return standInFor(code); });
}

std::string TextStandIns::fromControl(std::string_view text) const {
    if (m_pairs.empty()) {
        return std::string(text);
    }
    return replaced(text, [&](uint32_t code) {
        for (const auto& [from, to] : m_pairs) {
            if (to == code) {
                return from;
            }
        }
        return uint32_t(0);
    });
}
