#include "compiler/GenericScanner.h"

#include "foundation/Utilities.h"

GenericScanner::GenericScanner() = default;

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

void GenericScanner::rebuildStartTable() {
    for (bool& b : m_startsSomething) {
        b = false;
    }
    for (const std::string& op : m_operators) {
        if (!op.empty()) {
            m_startsSomething[static_cast<unsigned char>(op[0])] = true;
        }
    }
    for (const BoundToken& d : m_delimiters) {
        if (!d.start.empty()) {
            m_startsSomething[static_cast<unsigned char>(d.start[0])] = true;
        }
    }
}

void GenericScanner::setInput(const char* text) {
    m_input = text ? text : "";
    m_line = 1;
    m_column = 1;
    m_lookAhead.clear();
    m_taken = ScannedToken{};
}

const std::string& GenericScanner::nextToken() {
    if (m_lookAhead.empty()) {
        m_taken = scan();
    } else {
        m_taken = std::move(m_lookAhead.front());
        m_lookAhead.pop_front();
    }
    return m_taken.text;
}

const ScannedToken& GenericScanner::peekScanned(int n) {
    if (n < 1) {
        n = 1;
    }
    while (m_lookAhead.size() < static_cast<std::size_t>(n)) {
        m_lookAhead.push_back(scan());
    }
    return m_lookAhead[static_cast<std::size_t>(n) - 1];
}

const std::string& GenericScanner::peekToken(int n) {
    return peekScanned(n).text;
}

std::string GenericScanner::scanToken() {
    return scan().text;
}

bool GenericScanner::matchesAt(const std::string& text) const {
    const char* p = m_input;
    for (char c : text) {
        if (*p == '\0' || *p != c) {
            return false;
        }
        ++p;
    }
    return true;
}

void GenericScanner::advance(std::size_t count) {
    for (std::size_t i = 0; i < count && *m_input != '\0'; ++i) {
        if (*m_input == '\n') {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        ++m_input;
    }
}

bool GenericScanner::continuesExponent(const std::string& token) const {
    // The token so far must be a decimal mantissa and an exponent mark, and a
    // digit must follow the sign.
    const char sign = m_input[0];
    if (!m_signedExponents || (sign != '+' && sign != '-') || !isAsciiDigit(m_input[1]) || token.size() < 2 ||
        (token.back() != 'e' && token.back() != 'E')) {
        return false;
    }
    bool digits = false;
    bool point = false;
    for (std::size_t i = 0; i + 1 < token.size(); ++i) {
        if (isAsciiDigit(token[i])) {
            digits = true;
        } else if (token[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

ScannedToken GenericScanner::scan() {
    ScannedToken token;
    auto begin = [&] {
        if (token.text.empty()) {
            token.line = m_line;
            token.column = m_column;
        }
    };
    for (;;) {
        const char c = *m_input;
        if (c == '\0') {
            begin();
            return token;
        }
        if (isWhitespace(c)) {
            if (!token.text.empty()) {
                return token;
            }
            advance(1);
            continue;
        }
        if (m_startsSomething[static_cast<unsigned char>(c)] && !continuesExponent(token.text)) {
            const BoundToken* span = nullptr;
            for (const BoundToken& d : m_delimiters) {
                if (!d.start.empty() && matchesAt(d.start)) {
                    span = &d;
                    break;
                }
            }
            if (span) {
                if (!token.text.empty()) {
                    return token;
                }
                begin();
                // A span without an end text runs to the end of the input.
                while (*m_input != '\0' && (span->end.empty() || !matchesAt(span->end))) {
                    token.text += *m_input;
                    advance(1);
                }
                if (*m_input == '\0') {
                    // The input ends inside the span.
                    if (span->discard) {
                        token.text.clear();
                    }
                    begin();
                    return token;
                }
                token.text += span->end;
                advance(span->end.size());
                if (!span->discard) {
                    return token;
                }
                token.text.clear();
                continue;
            }
            const std::string* op = nullptr;
            for (const std::string& o : m_operators) {
                if (!o.empty() && matchesAt(o)) {
                    op = &o;
                    break;
                }
            }
            if (op) {
                if (!token.text.empty()) {
                    return token;
                }
                begin();
                token.text = *op;
                advance(op->size());
                return token;
            }
        }
        begin();
        token.text += c;
        advance(1);
    }
}
