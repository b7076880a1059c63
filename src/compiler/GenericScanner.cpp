/*
 * Cuts a zero-terminated text into tokens in place, looking each byte up in a 256-entry class
 * table so that the operator and span lists are tried only at bytes that can begin one. Setting
 * operators, spans or words ends in `rebuildTables`, which derives the classes, the per-byte lists
 * and the word buckets. `scan` does the reading and moves the input pointer, line and column
 * together; `peekFar` stores its results in a ring, which `nextScanned` empties before it scans
 * again. The input position therefore lies behind the last token scanned, not the last one taken.
 * The position helpers and `findStrayCharacters` count lines and columns in loops of their own, so
 * a change to the counting has to reach them too.
 */
#include "compiler/GenericScanner.h"

#include "foundation/Text.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// Must stay a power of two: `wordBucket` reduces its hash with a mask of this count less one.
constexpr std::size_t wordBucketCount = 256;

// Needs a word of at least one character. For "or" the sum is 2 * 31 + 111 * 7 + 114 = 953, and
// its low eight bits give bucket 185. The casts keep bytes above 127 from counting as negative.
std::size_t wordBucket(std::size_t length, char first, char last) {
    return (length * 31 + static_cast<unsigned char>(first) * 7 + static_cast<unsigned char>(last)) &
           (wordBucketCount - 1);
}

/// Whether `text` begins at `p` (which is zero-terminated).
bool matchesAt(const char* p, const std::string& text) {
    for (char c : text) {
        // The zero test keeps the comparison inside the input when it ends in the middle of
        // `text`.
        if (*p == '\0' || *p != c) {
            return false;
        }
        ++p;
    }
    return true;
}

/// Whether the character at `p` ends a line: a LF, or a CR that no LF
/// follows (the CR of CR LF is blank space before the LF that ends the line).
bool endsLine(const char* p) {
    // Reading `p[1]` stays in bounds, because `*p` is then a CR and not the final zero.
    return *p == '\n' || (*p == '\r' && p[1] != '\n');
}

/// Where the span that starts at `p` ends: at its end text, or at the zero
/// that ends the input; `endLength` tells how long the end text found is.
/// A span that ends with a line feed ends at any line end: LF, CR LF or a
/// lone CR, the three that text files are written with.
const char* findSpanEnd(const BoundToken& span, const char* p, std::size_t& endLength) {
    const bool toLineEnd = span.end == "\n";
    const char* end = p;
    for (; *end != '\0'; ++end) {
        if (toLineEnd) {
            if (*end == '\n' || *end == '\r') {
                // CR LF counts as one end of two bytes, so that a span returned as a token holds
                // its whole line end.
                endLength = end[0] == '\r' && end[1] == '\n' ? 2 : 1;
                return end;
            }
        } else if (!span.end.empty() && matchesAt(end, span.end)) {
            endLength = span.end.size();
            return end;
        }
    }
    // Zero, so that a caller adding the length stays on the terminator instead of stepping past
    // it.
    endLength = 0;
    return end;
}

} // namespace

// `setInput` and `nextScanned` dereference `m_taken` without a test, so it exists from the start.
// The tables are built even with nothing configured, since blank space is recognised through them.
GenericScanner::GenericScanner() : m_taken(std::make_unique<ScannedToken>()) {
    rebuildTables();
}

GenericScanner::~GenericScanner() = default;

void GenericScanner::setOperators(const std::string& operators) {
    std::string piece;
    for (char c : operators) {
        if (isWhitespace(c)) {
            // Neighbouring blanks leave an empty piece, which is no operator.
            if (!piece.empty()) {
                m_operators.push_back(piece);
            }
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last operator has no blank after it to push it.
    if (!piece.empty()) {
        m_operators.push_back(piece);
    }
    rebuildTables();
}

void GenericScanner::addDelimiters(const std::string& start, const std::string& end, bool discard) {
    // Growing this list may move the spans that `m_spansByStart` points to, so the tables must be
    // rebuilt before the next scan.
    m_delimiters.push_back(BoundToken{start, end, discard});
    rebuildTables();
}

// The rebuild also renumbers the operators' words, so words and operators may be set in either
// order.
void GenericScanner::setWords(const std::vector<std::string>& words) {
    m_words = words;
    rebuildTables();
}

int GenericScanner::wordOf(const char* text, std::size_t length) const {
    // Keeps `text[length - 1]` valid, and spares long tokens the hash and the comparison.
    if (length == 0 || length > m_longestWord) {
        return 0;
    }
    const std::size_t bucket = wordBucket(length, text[0], text[length - 1]);
    for (int k = m_bucketStart[bucket]; k < m_bucketStart[bucket + 1]; ++k) {
        const int i = m_bucketWords[static_cast<std::size_t>(k)];
        const std::string& word = m_words[static_cast<std::size_t>(i)];
        // The sizes are compared first, so `memcmp` reads no further than either text.
        if (word.size() == length && std::memcmp(word.data(), text, length) == 0) {
            return i + 1;
        }
    }
    return 0;
}

// Recomputes everything from the three configured lists. The word buckets must be complete before
// the operators are numbered at the end, because that step calls `wordOf`.
void GenericScanner::rebuildTables() {
    for (std::size_t c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        m_class[c] = isBlank(ch) ? Space : 0;
        // A digit is both a name part and a digit, which lets `scan` accept it inside an
        // identifier but not as its first character.
        if (isAsciiLetter(ch) || ch == '_' || isAsciiDigit(ch)) {
            m_class[c] |= NamePart;
        }
        if (isAsciiDigit(ch)) {
            m_class[c] |= Digit;
        }
        // Bytes of the form 10xxxxxx continue a UTF-8 character.
        if ((c & 0xC0) == 0x80) {
            m_class[c] |= Continuation;
        }
        m_operatorsByStart[c].clear();
        m_spansByStart[c].clear();
    }
    for (std::size_t i = 0; i < m_operators.size(); ++i) {
        const std::string& op = m_operators[i];
        if (!op.empty()) {
            const auto c = static_cast<unsigned char>(op[0]);
            m_class[c] |= Starts;
            m_operatorsByStart[c].push_back(i);
        }
    }
    for (const BoundToken& d : m_delimiters) {
        if (!d.start.empty()) {
            const auto c = static_cast<unsigned char>(d.start[0]);
            m_class[c] |= Starts;
            m_spansByStart[c].push_back(&d);
        }
    }

    // The words by bucket, in list order within each (so the first of equal words wins).
    m_longestWord = 0;
    m_bucketStart.assign(wordBucketCount + 1, 0);
    for (const std::string& word : m_words) {
        if (!word.empty()) {
            // Each count goes one slot up, so that the running sum below turns counts into start
            // places. With two words in bucket 0 and one in bucket 1 the slots begin 0, 2, 1 and
            // become 0, 2, 3: bucket 0 is places 0 to 1, bucket 1 is place 2.
            ++m_bucketStart[wordBucket(word.size(), word.front(), word.back()) + 1];
            m_longestWord = std::max(m_longestWord, word.size());
        }
    }
    for (std::size_t b = 0; b < wordBucketCount; ++b) {
        m_bucketStart[b + 1] += m_bucketStart[b];
    }
    m_bucketWords.assign(static_cast<std::size_t>(m_bucketStart[wordBucketCount]), 0);
    // A write position per bucket, kept apart so that filling leaves the starts intact.
    std::vector<int> filled(m_bucketStart.begin(), m_bucketStart.end() - 1);
    for (std::size_t i = 0; i < m_words.size(); ++i) {
        const std::string& word = m_words[i];
        if (!word.empty()) {
            const std::size_t b = wordBucket(word.size(), word.front(), word.back());
            m_bucketWords[static_cast<std::size_t>(filled[b]++)] = static_cast<int>(i);
        }
    }

    m_operatorWords.clear();
    m_operatorIdentifiers.clear();
    for (const std::string& op : m_operators) {
        m_operatorWords.push_back(wordOf(op.data(), op.size()));
        m_operatorIdentifiers.push_back(!op.empty() && isIdentifier(op));
    }
}

void GenericScanner::setInput(const char* text) {
    // A null text reads as an empty one.
    m_input = text ? text : "";
    m_line = 1;
    m_column = 1;
    // Only the look-ahead's bounds are reset; the ring keeps its tokens for reuse.
    m_head = 0;
    m_count = 0;
    *m_taken = ScannedToken{};
}

const ScannedToken& GenericScanner::nextScanned() {
    if (m_count == 0) {
        scan(*m_taken);
    } else {
        // The taken token's storage goes back into the ring for reuse.
        std::swap(m_taken, m_ring[m_head]);
        // The mask wraps the index only because the ring's size is a power of two.
        m_head = (m_head + 1) & (m_ring.size() - 1);
        --m_count;
    }
    return *m_taken;
}

// Scans until `ahead` tokens wait in the ring, then returns the last of them. Anything below 1
// counts as 1.
const ScannedToken& GenericScanner::peekFar(int n) {
    const std::size_t ahead = n < 1 ? 1 : static_cast<std::size_t>(n);
    while (m_count < ahead) {
        if (m_count == m_ring.size()) {
            std::vector<std::unique_ptr<ScannedToken>> grown;
            const std::size_t size = m_ring.empty() ? 4 : m_ring.size() * 2;
            grown.reserve(size);
            for (std::size_t i = 0; i < m_count; ++i) {
                // Moved out oldest first, so that the head can restart at 0: a full ring of four
                // with its head at 3 is read in the order 3, 0, 1, 2.
                grown.push_back(std::move(m_ring[(m_head + i) & (m_ring.size() - 1)]));
            }
            while (grown.size() < size) {
                grown.push_back(std::make_unique<ScannedToken>());
            }
            m_ring = std::move(grown);
            m_head = 0;
        }
        // The first free slot lies behind the waiting tokens: with head 3, two waiting and size 4
        // it is (3 + 2) & 3 = 1.
        scan(*m_ring[(m_head + m_count) & (m_ring.size() - 1)]);
        ++m_count;
    }
    return *m_ring[(m_head + ahead - 1) & (m_ring.size() - 1)];
}

std::string GenericScanner::scanToken() {
    ScannedToken token;
    scan(token);
    // A member of a local object is not moved implicitly, so the explicit move saves copying the
    // text.
    return std::move(token.text);
}

// The first match in configuration order wins, as in `operatorAt`, so a longer start text must be
// added before one that begins it.
const BoundToken* GenericScanner::spanAt(const char* p) const {
    for (const BoundToken* span : m_spansByStart[static_cast<unsigned char>(*p)]) {
        if (matchesAt(p, span->start)) {
            return span;
        }
    }
    return nullptr;
}

std::size_t GenericScanner::operatorAt(const char* p) const {
    for (std::size_t i : m_operatorsByStart[static_cast<unsigned char>(*p)]) {
        if (matchesAt(p, m_operators[i])) {
            return i;
        }
    }
    return noOperator;
}

// `end` must lie in the current text, at or after `m_input`. Used for spans, which may hold line
// ends and multi-byte characters.
void GenericScanner::advanceTo(const char* end) {
    for (const char* p = m_input; p < end; ++p) {
        if (endsLine(p)) {
            ++m_line;
            m_column = 1;
        } else if (!(m_class[static_cast<unsigned char>(*p)] & Continuation)) {
            ++m_column;
        }
    }
    m_input = end;
}

int GenericScanner::columnsOf(std::string_view text) {
    return static_cast<int>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::pair<int, int> GenericScanner::positionOf(std::string_view text, std::size_t offset) {
    int line = 1;
    int column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        const char c = text[i];
        // A view need not end in a zero, so the length is tested before looking past a CR; a CR as
        // the last byte ends a line.
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

std::size_t GenericScanner::offsetOf(std::string_view text, int line, int column) {
    std::size_t at = 0;
    // The step past the line end still runs after `l` is raised, so `at` stops on the first byte
    // of the wanted line.
    for (int l = 1; l < line && at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\n' || (c == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n'))) {
            ++l;
        }
    }
    for (int c = 1; c < column && at < text.size() && text[at] != '\n' && text[at] != '\r'; ++c) {
        ++at;
        // Skips the rest of a multi-byte character, so that the result never splits one.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            ++at;
        }
    }
    return at;
}

bool GenericScanner::isBlank(char c) {
    return isWhitespace(c) || c == '\f' || c == '\v';
}

std::vector<PlacedCharacter> GenericScanner::findStrayCharacters(const char* text) const {
    std::vector<PlacedCharacter> found;
    int line = 1;
    int column = 1;
    int lineFound = 0;
    const char* p = text;
    while (*p != '\0') {
        const auto c = static_cast<unsigned char>(*p);
        if (endsLine(p)) {
            ++line;
            column = 1;
            ++p;
            continue;
        }
        // A control character counts as stray unless the tables class it as blank space.
        const bool control = (c < 0x20 || c == 0x7F) && !(m_class[c] & Space);
        if (c < 0x80 && !control) {
            const BoundToken* span = (m_class[c] & Starts) ? spanAt(p) : nullptr;
            // A span that is returned as a token is walked like other text, so stray characters in
            // it are found.
            if (span == nullptr || !span->discard) {
                ++column;
                ++p;
                continue;
            }
            // Skipped as `scan` skips it: the end is sought from the span's
            // first character on.
            std::size_t endLength = 0;
            const char* const end = findSpanEnd(*span, p, endLength) + endLength;
            for (; p < end; ++p) {
                if (endsLine(p)) {
                    ++line;
                    column = 1;
                } else if (!(m_class[static_cast<unsigned char>(*p)] & Continuation)) {
                    ++column;
                }
            }
            continue;
        }
        // `strnlen` keeps the view from running past the final zero, and the minimum of 1 makes
        // the loop advance on bytes that form no valid sequence.
        const std::size_t length = std::max<std::size_t>(1, utf8SequenceLength(std::string_view(p, strnlen(p, 4)), 0));
        // Just the first one of a line is kept; `lineFound` starts at 0, which is no line's
        // number.
        if (line != lineFound) {
            found.push_back(PlacedCharacter{std::string(p, length), line, column});
            lineFound = line;
        }
        ++column;
        p += length;
    }
    return found;
}

// `end` points at the sign. In "2.5e-1" the mantissa "2.5" has digits and a single point, so the
// minus joins the number; in "xe-1" the x fails and the minus stays an operator.
bool GenericScanner::continuesExponent(const char* begin, const char* end) const {
    // The token so far must be a decimal mantissa and an exponent mark, and a
    // digit must follow the sign.
    const char sign = end[0];
    if (!m_signedExponents || (sign != '+' && sign != '-') || !isAsciiDigit(end[1]) || end - begin < 2 ||
        (end[-1] != 'e' && end[-1] != 'E')) {
        return false;
    }
    bool digits = false;
    bool point = false;
    // Stops before the exponent mark, which was tested above.
    for (const char* p = begin; p + 1 < end; ++p) {
        if (isAsciiDigit(*p)) {
            digits = true;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A point alone, as in ".e-1", is no mantissa.
    return digits;
}

// The outer loop repeats only after a discarded span; every other path returns with one token.
void GenericScanner::scan(ScannedToken& token) {
    for (;;) {
        const char* p = m_input;
        while (m_class[static_cast<unsigned char>(*p)] & Space) {
            if (endsLine(p)) {
                ++m_line;
                m_column = 1;
            } else {
                ++m_column;
            }
            ++p;
        }
        m_input = p;
        // Taken after the blanks and before the token's own characters, so this is where the token
        // begins.
        token.line = m_line;
        token.column = m_column;
        token.word = 0;
        token.identifier = false;
        // The input stays on the zero, so each further call returns the empty token again.
        if (*p == '\0') {
            token.text.clear();
            return;
        }
        if (m_class[static_cast<unsigned char>(*p)] & Starts) {
            // Spans go before operators, so "--" opens a comment even where "-" is an operator.
            if (const BoundToken* span = spanAt(p)) {
                // The end is sought from the span's first character on; a
                // span without an end text runs to the end of the input.
                std::size_t endLength = 0;
                const char* end = findSpanEnd(*span, p, endLength);
                if (*end == '\0') {
                    // The input ends inside the span.
                    advanceTo(end);
                    // The result is the end token, so the position noted at the span's start is
                    // replaced by that of the input's end.
                    if (span->discard) {
                        token.line = m_line;
                        token.column = m_column;
                        token.text.clear();
                    } else {
                        token.text.assign(p, end);
                        token.word = wordOf(p, static_cast<std::size_t>(end - p));
                        token.identifier = isIdentifier(token.text);
                    }
                    return;
                }
                end += endLength;
                advanceTo(end);
                if (span->discard) {
                    continue;
                }
                token.text.assign(p, end);
                token.word = wordOf(p, static_cast<std::size_t>(end - p));
                token.identifier = isIdentifier(token.text);
                return;
            }
            const std::size_t op = operatorAt(p);
            if (op != noOperator) {
                // Operators hold no whitespace, so no line feed.
                const std::string& text = m_operators[op];
                token.text.assign(text);
                token.word = m_operatorWords[op];
                token.identifier = m_operatorIdentifiers[op];
                m_input = p + text.size();
                m_column += static_cast<int>(text.size());
                return;
            }
        }
        // A run of characters: its first one starts nothing that matched.
        const char* end = p + 1;
        unsigned char classes = m_class[static_cast<unsigned char>(*p)];
        // The first character must be a name part and no digit: "x1" can be an identifier, "1x"
        // cannot.
        bool identifier = (classes & (NamePart | Digit)) == NamePart;
        int continuations = (classes & Continuation) ? 1 : 0;
        for (;;) {
            const unsigned char c = static_cast<unsigned char>(*end);
            classes = m_class[c];
            if (c == '\0' || (classes & Space)) {
                break;
            }
            // The exponent test comes before the lists, or the "-" in "2.5e-1" would match as an
            // operator and split the number. The class test spares most characters both.
            if ((classes & Starts) && !continuesExponent(p, end) &&
                (spanAt(end) || operatorAt(end) != noOperator)) {
                break;
            }
            identifier = identifier && (classes & NamePart);
            continuations += (classes & Continuation) ? 1 : 0;
            ++end;
        }
        const auto length = static_cast<std::size_t>(end - p);
        token.text.assign(p, length);
        token.word = wordOf(p, length);
        token.identifier = identifier;
        // A run holds no blank and so no line end: only the column moves, by characters rather
        // than bytes.
        m_column += static_cast<int>(length) - continuations;
        m_input = end;
        return;
    }
}
