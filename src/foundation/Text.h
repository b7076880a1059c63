#pragma once
/// Small pure helpers on 8-bit strings that the whole program shares: case
/// folding, identifiers and characters, the syntax of numbers, locators
/// ("first:second.third") and UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

// ---- Identifiers and characters ----
std::string toLowerCase(const std::string& text);
/// Letters and "_" kept, digits only after the first kept character, scan
/// stops at the first "."; an empty result is "Unnamed" ("3d model.tvs" -> "dmodel").
std::string makeIdentifier(const std::string& text);
std::string removeMarkupCharacters(const std::string& text);
bool isIdentifier(const std::string& text);
int countCharacter(std::string_view text, char c);
bool isWhitespace(char c);
inline bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
/// The value of a hexadecimal digit of either case, -1 for any other character.
inline int hexDigitValue(char c) {
    if (isAsciiDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// ---- Number syntax ----
bool isInteger(std::string_view text);
bool isReal(std::string_view text);

// ---- Locators "first:second.third" ----
void splitLocator(const std::string& locator, std::string& first, std::string& second, std::string& third);

// ---- UTF-8 ----
/// Appends the code point as UTF-8 (one to four bytes; the caller keeps it at or below 0x10FFFF).
void appendUtf8(std::string& out, uint32_t code);
/// The length of the UTF-8 sequence that starts at `at`: 1 to 4, or 0 when
/// the bytes there are no well-formed character (a stray continuation byte,
/// a cut-off, overlong or surrogate sequence, or a code above 0x10FFFF).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);
/// The offset of the first byte that is not well-formed UTF-8, `npos` when
/// the whole text is.
std::size_t findInvalidUtf8(std::string_view text);
/// A text as a message shows it: each byte that is no part of well-formed
/// UTF-8 becomes "\x" and two upper-case hex digits, so that the message
/// says which byte it was (the pane would show any such byte as one and the
/// same replacement mark); well-formed UTF-8 passes unchanged. Every message
/// that quotes what a file holds goes through it: the compiler's messages,
/// the log and the pane, and the error box.
///
///     "Character '<FF>' not allowed"  ->  "Character '\xFF' not allowed"
///     "Gain 'é'"                      ->  "Gain 'é'"
std::string escapeInvalidUtf8(std::string_view text);
/// The UTF-8 byte-order mark (EF BB BF), which some editors put first and
/// which is no part of the text. Every reader of the program's text files
/// passes over it; a document read with it writes it back first.
inline constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";
/// 3 when the text starts with the UTF-8 byte-order mark, else 0.
std::size_t byteOrderMarkLength(std::string_view text);
