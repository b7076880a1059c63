#include "compiler/GenericScanner.h"

#include "foundation/Utilities.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t wordBucketCount = 64;

std::size_t wordBucket(std::size_t length, char first, char last) {
    return (length * 31 + static_cast<unsigned char>(first) * 7 + static_cast<unsigned char>(last)) &
           (wordBucketCount - 1);
}

/// Whether `text` begins at `p` (which is zero-terminated).
bool matchesAt(const char* p, const std::string& text) {
    for (char c : text) {
        if (*p == '\0' || *p != c) {
            return false;
        }
        ++p;
    }
    return true;
}

} // namespace

GenericScanner::GenericScanner() : m_taken(std::make_unique<ScannedToken>()) {}

GenericScanner::~GenericScanner() = default;

void GenericScanner::setOperators(const std::string& operators) {
    std::string piece;
    for (char c : operators) {
        if (isWhitespace(c)) {
            if (!piece.empty()) {
                m_operators.push_back(piece);
            }
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) {
        m_operators.push_back(piece);
    }
    rebuildStartTable();
}

void GenericScanner::addDelimiters(const std::string& start, const std::string& end, bool discard) {
    m_delimiters.push_back(BoundToken{start, end, discard});
    rebuildStartTable();
}

void GenericScanner::setWords(const std::vector<std::string>& words) {
    m_words = words;
    m_wordBuckets.assign(wordBucketCount, {});
    m_longestWord = 0;
    for (std::size_t i = 0; i < m_words.size(); ++i) {
        const std::string& word = m_words[i];
        if (!word.empty()) {
            m_wordBuckets[wordBucket(word.size(), word.front(), word.back())].push_back(static_cast<int>(i));
            m_longestWord = std::max(m_longestWord, word.size());
        }
    }
}

int GenericScanner::wordOf(const std::string& text) const {
    if (text.empty() || text.size() > m_longestWord) {
        return 0;
    }
    for (int i : m_wordBuckets[wordBucket(text.size(), text.front(), text.back())]) {
        const std::string& word = m_words[static_cast<std::size_t>(i)];
        if (word.size() == text.size() && std::memcmp(word.data(), text.data(), text.size()) == 0) {
            return i + 1;
        }
    }
    return 0;
}

void GenericScanner::rebuildStartTable() {
    for (std::size_t c = 0; c < 256; ++c) {
        m_startsSomething[c] = false;
        m_operatorsByStart[c].clear();
        m_spansByStart[c].clear();
    }
    for (const std::string& op : m_operators) {
        if (!op.empty()) {
            const auto c = static_cast<unsigned char>(op[0]);
            m_startsSomething[c] = true;
            m_operatorsByStart[c].push_back(&op);
        }
    }
    for (const BoundToken& d : m_delimiters) {
        if (!d.start.empty()) {
            const auto c = static_cast<unsigned char>(d.start[0]);
            m_startsSomething[c] = true;
            m_spansByStart[c].push_back(&d);
        }
    }
}

void GenericScanner::setInput(const char* text) {
    m_input = text ? text : "";
    m_line = 1;
    m_column = 1;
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
        m_head = (m_head + 1) % m_ring.size();
        --m_count;
    }
    return *m_taken;
}

const ScannedToken& GenericScanner::peekScanned(int n) {
    const std::size_t ahead = n < 1 ? 1 : static_cast<std::size_t>(n);
    while (m_count < ahead) {
        if (m_count == m_ring.size()) {
            std::vector<std::unique_ptr<ScannedToken>> grown;
            grown.reserve(m_ring.empty() ? 4 : m_ring.size() * 2);
            for (std::size_t i = 0; i < m_count; ++i) {
                grown.push_back(std::move(m_ring[(m_head + i) % m_ring.size()]));
            }
            while (grown.size() < grown.capacity()) {
                grown.push_back(std::make_unique<ScannedToken>());
            }
            m_ring = std::move(grown);
            m_head = 0;
        }
        scan(*m_ring[(m_head + m_count) % m_ring.size()]);
        ++m_count;
    }
    return *m_ring[(m_head + ahead - 1) % m_ring.size()];
}

std::string GenericScanner::scanToken() {
    ScannedToken token;
    scan(token);
    return std::move(token.text);
}

const BoundToken* GenericScanner::spanAt(const char* p) const {
    for (const BoundToken* span : m_spansByStart[static_cast<unsigned char>(*p)]) {
        if (matchesAt(p, span->start)) {
            return span;
        }
    }
    return nullptr;
}

const std::string* GenericScanner::operatorAt(const char* p) const {
    for (const std::string* op : m_operatorsByStart[static_cast<unsigned char>(*p)]) {
        if (matchesAt(p, *op)) {
            return op;
        }
    }
    return nullptr;
}

void GenericScanner::advanceTo(const char* end) {
    for (const char* p = m_input; p < end; ++p) {
        if (*p == '\n') {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
    }
    m_input = end;
}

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
    for (const char* p = begin; p + 1 < end; ++p) {
        if (isAsciiDigit(*p)) {
            digits = true;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

void GenericScanner::scan(ScannedToken& token) {
    for (;;) {
        const char* p = m_input;
        while (isWhitespace(*p)) {
            if (*p == '\n') {
                ++m_line;
                m_column = 1;
            } else {
                ++m_column;
            }
            ++p;
        }
        m_input = p;
        token.line = m_line;
        token.column = m_column;
        token.word = 0;
        if (*p == '\0') {
            token.text.clear();
            return;
        }
        if (m_startsSomething[static_cast<unsigned char>(*p)]) {
            if (const BoundToken* span = spanAt(p)) {
                // The end is sought from the span's first character on; a
                // span without an end text runs to the end of the input.
                const char* end = p;
                while (*end != '\0' && (span->end.empty() || !matchesAt(end, span->end))) {
                    ++end;
                }
                if (*end == '\0') {
                    // The input ends inside the span.
                    advanceTo(end);
                    if (span->discard) {
                        token.line = m_line;
                        token.column = m_column;
                        token.text.clear();
                    } else {
                        token.text.assign(p, end);
                        token.word = wordOf(token.text);
                    }
                    return;
                }
                end += span->end.size();
                advanceTo(end);
                if (span->discard) {
                    continue;
                }
                token.text.assign(p, end);
                token.word = wordOf(token.text);
                return;
            }
            if (const std::string* op = operatorAt(p)) {
                // Operators hold no whitespace, so no line feed.
                token.text.assign(*op);
                token.word = wordOf(token.text);
                m_input = p + op->size();
                m_column += static_cast<int>(op->size());
                return;
            }
        }
        // A run of characters: its first one starts nothing that matched.
        const char* end = p + 1;
        for (;;) {
            const char c = *end;
            if (c == '\0' || isWhitespace(c)) {
                break;
            }
            if (m_startsSomething[static_cast<unsigned char>(c)] && !continuesExponent(p, end) &&
                (spanAt(end) || operatorAt(end))) {
                break;
            }
            ++end;
        }
        token.text.assign(p, end);
        token.word = wordOf(token.text);
        m_column += static_cast<int>(end - p);
        m_input = end;
        return;
    }
}
