// Small helpers on 8-bit strings that the whole program shares.

#include "foundation/Text.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cstring>

// ---- Identifiers and characters ----

std::string toLowerCase(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        // Only A to Z change, whatever the locale. The bytes of multi-byte UTF-8 characters are
        // all 0x80 or above, so they pass through intact.
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return result;
}

std::string makeIdentifier(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '.') {
            break;
        }
        if (isAsciiLetter(c) || c == '_' || (isAsciiDigit(c) && !result.empty())) {
            result += c;
        }
    }
    // Reached with nothing kept for an empty text, for "123" and for ".tvs", where the scan stops
    // at once.
    return result.empty() ? "Unnamed" : result;
}

std::string removeMarkupCharacters(const std::string& text) {
    std::string result;
    for (char c : text) {
        // These characters are dropped, not escaped, and "&" stays.
        if (c != '"' && c != '\'' && c != '<' && c != '>') {
            result += c;
        }
    }
    return result;
}

bool isIdentifier(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!(isAsciiLetter(c) || c == '_' || isAsciiDigit(c))) {
            return false;
        }
        if (i == 0 && isAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

int countCharacter(std::string_view text, char c) {
    return int(std::count(text.begin(), text.end(), c));
}

bool isWhitespace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// ---- Number syntax ----

bool isInteger(std::string_view text) {
    // Digits only, so "-5" fails here though `isReal` takes it. An empty text passes, since
    // `all_of` holds for an empty range.
    return std::all_of(text.begin(), text.end(), [](char c) { return isAsciiDigit(c); });
}

bool isReal(std::string_view text) {
    // A small state machine: accepting after integer, fraction and exponent digits.
    enum State { Start, Sign, Int, Point, Frac, E, ESign, Exp };
    // "-1.5e+3" runs through Sign, Int, Point, Frac, E, ESign and Exp, and is accepted.
    State s = Start;
    for (char c : text) {
        bool digit = isAsciiDigit(c);
        switch (s) {
        case Start:
            // E serves here as the mark of a bad first character, since no number may start with
            // its exponent; the check below returns before it could act as a state.
            s = c == '-' ? Sign : digit ? Int : c == '.' ? Point : E;
            if (s == E) {
                return false;
            }
            break;
        case Sign:
            if (digit) {
                s = Int;
            } else if (c == '.') {
                s = Point;
            } else {
                return false;
            }
            break;
        case Int:
            if (digit) {
                s = Int;
            } else if (c == '.') {
                s = Point;
            } else if (c == 'e' || c == 'E') {
                s = E;
            } else {
                return false;
            }
            break;
        case Point:
            if (digit) {
                // A point needs a digit after it but none before it: ".5" passes, "1." ends in
                // Point and fails.
                s = Frac;
            } else {
                return false;
            }
            break;
        case Frac:
            if (digit) {
                s = Frac;
            } else if (c == 'e' || c == 'E') {
                s = E;
            } else {
                return false;
            }
            break;
        case E:
            if (digit) {
                s = Exp;
            } else if (c == '+' || c == '-') {
                s = ESign;
            } else {
                return false;
            }
            break;
        case ESign:
            if (digit) {
                s = Exp;
            } else {
                return false;
            }
            break;
        case Exp:
            if (!digit) {
                return false;
            }
            break;
        }
    }
    // A text that breaks off, such as "", "-" or "2e", ends in one of the other states and is no
    // number.
    return s == Int || s == Frac || s == Exp;
}

// ---- Locators ----

void splitLocator(const std::string& locator, std::string& first, std::string& second, std::string& third) {
    std::size_t colon = locator.find(':');
    std::size_t point = locator.find('.');
    // With the point first, as in "a.b:c", the length computed for `second` below would wrap
    // around, so this must be ruled out before any output is written.
    if (colon != std::string::npos && point != std::string::npos && point < colon) {
        throw internalError("splitLocator()", "Point before colon.");
    }
    if (colon != std::string::npos) {
        // `locator` must not be the same string as `first` or `second`: they are assigned while
        // the rest of it is still to be read.
        first = locator.substr(0, colon);
        if (point != std::string::npos) {
            // For "b:in.x" the colon is at 1 and the point at 4, so `second` takes 4 - 1 - 1 = 2
            // characters, "in", and `third` is "x".
            second = locator.substr(colon + 1, point - colon - 1);
            third = locator.substr(point + 1);
        } else {
            second = locator.substr(colon + 1);
            third.clear();
        }
    } else if (point != std::string::npos) {
        first = locator.substr(0, point);
        second.clear();
        third = locator.substr(point + 1);
    } else {
        first = locator;
        second.clear();
        third.clear();
    }
}

void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // The lead byte carries the top bits and each following byte six more: 0xE9 gives 0xC0 | 3
        // and 0x80 | 0x29, the bytes C3 A9.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    // `char` may be signed, and 0xC3 would then be negative and fail the range checks below. `at`
    // must lie inside the text, as the lead is read unchecked.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The smallest and largest second byte the lead allows, which rules out
    // overlong forms, surrogates and codes above 0x10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of codes below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 A0 80 is 0x800, the first code that needs three bytes; ED 9F BF is 0xD7FF, the last
        // before the surrogates.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 90 80 80 is 0x10000, the first code that needs four bytes, and F4 8F BF BF is
        // 0x10FFFF, the last there is.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test must come first: it keeps `byte(at + 1)` and the loop below inside the text.
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    // Starts at the third byte, since the second has passed its narrower range already.
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

std::size_t findInvalidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            return at;
        }
        at += length;
    }
    return std::string_view::npos;
}

std::string escapeInvalidUtf8(std::string_view text) {
    std::size_t at = findInvalidUtf8(text);
    if (at == std::string_view::npos) {
        return std::string(text);
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    // Everything before the first bad byte is known to be well-formed and is copied in one go.
    std::string escaped(text.substr(0, at));
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = byte < 0x80 ? 1 : utf8SequenceLength(text, at);
        if (length == 0) {
            escaped += "\\x";
            escaped += digits[byte >> 4];
            escaped += digits[byte & 0xF];
            // Steps over one byte only, so what follows is tried afresh: E2 82 before "A" is a
            // cut-off sequence, which gives "\xE2\x82A" with the "A" kept.
            ++at;
            continue;
        }
        escaped.append(text.substr(at, length));
        at += length;
    }
    return escaped;
}

std::size_t byteOrderMarkLength(std::string_view text) {
    // A text shorter than the mark, even one holding its first two bytes, gives 0.
    return text.starts_with(utf8ByteOrderMark) ? utf8ByteOrderMark.size() : 0;
}
