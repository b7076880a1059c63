// The reader of log descriptions (".ms") that name a binary log's columns.

#include "simulation/MsParser.h"

#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A bare word ends in front of each of these even without a blank, so that names(1)= gives five
// tokens. MsWriter refuses them in a name for the same reason.
bool isDelimiter(char c) {
    return c == '"' || c == '#' || c == '(' || c == ')' || c == ';' || c == '=';
}

/// Blanks in place of what a description text cannot hold.
std::string safeText(const std::string& text, bool quotes) {
    std::string result = text;
    for (char& c : result) {
        // Quotes stay when a whole line is cleaned, because the statements in it need theirs; only
        // a value loses them.
        if (c == '\r' || c == '\n' || (quotes && c == '"')) {
            c = ' ';
        }
    }
    return result;
}

} // namespace

bool MsParser::parseFile(const std::string& path) {
    // A FIFO would block the open and a device never end: opened without
    // waiting, only a regular file is read.
    const RegularFile file(path);
    if (file.isNotRegular()) {
        throw ApplicationException(path + " is not a regular file.");
    }
    if (!file.isOpen()) {
        throw ApplicationException("Failed to open " + path + ": " + file.reason());
    }
    std::string text;
    char buffer[1 << 14];
    for (;;) {
        const ssize_t got = ::read(file.descriptor(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            // A signal interrupted the read before it delivered anything: try again.
            continue;
        }
        if (got < 0) {
            throw ApplicationException("Failed to read " + path + ": " + std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        // Tested before the append, so that the text never grows past the limit, even if the file
        // grows while it is read.
        if (text.size() + std::size_t(got) > maxFileSize) {
            throw ApplicationException("Log description " + path + " is larger than " +
                                       toString(maxFileSize) + " bytes.");
        }
        text.append(buffer, std::size_t(got));
    }
    parseText(text);
    return true;
}

// Runs a small state machine over the tokens: 1 waits for a name, 2 follows the name, 3 the "(", 4
// the index, 5 the ")", 6 the "=" and 7 the quoted text. State 0 means that the statement is over,
// stored or not. Statements add to those already stored, so parsing a second text keeps the keys
// of the first.
void MsParser::parseText(const std::string& text) {
    // A byte-order mark first belongs to no word, as in every text the program reads.
    m_pos = text.data() + byteOrderMarkLength(text);
    m_end = text.data() + text.size();
    std::string name;
    std::string value;
    int32_t index = -1;
    int state = 1;
    // A statement still open at the end of the text is dropped: a = "x" without its ";" stores
    // nothing.
    for (TokenKind token = nextToken(); token != End; token = nextToken()) {
        switch (state) {
        case 1:
            if (token == Word) {
                name = m_token;
                // Without this, the index of the statement before would carry over: after names(1)
                // = "t"; the statement x = "y"; would be stored as x(1).
                index = -1;
                state = 2;
            }
            continue;
        case 2:
            state = token == Open ? 3 : token == Equals ? 6 : 0;
            break;
        case 3:
            if (token == Word) {
                index = parseLong(m_token);
                state = 4;
            } else {
                state = 0;
            }
            break;
        case 4:
            state = token == Close ? 5 : 0;
            break;
        case 5:
            state = token == Equals ? 6 : 0;
            break;
        case 6:
            if (token == String) {
                value = m_token;
                state = 7;
            } else {
                state = 0;
            }
            break;
        case 7:
            // Only here is anything stored. In a = "x" b = "y"; the word b arrives in place of the
            // ";", so a is dropped, and b is used up with it: the tokens left over name nothing
            // and are skipped. A comment between the tokens of a statement abandons it too.
            if (token == Semicolon) {
                store(name, index, value);
            }
            state = 0;
            break;
        }
        // Stored or abandoned: the next token begins a new statement.
        if (state == 0) {
            state = 1;
        }
    }
    // The pointers lead into the caller's text, which may be gone after the return; parseFile
    // passes a local one.
    m_pos = m_end = nullptr;
}

MsParser::TokenKind MsParser::nextToken() {
    // Punctuation therefore comes with an empty token text; words, strings and comments fill it
    // below.
    m_token.clear();
    while (m_pos < m_end && isBlank(*m_pos)) {
        ++m_pos;
    }
    if (m_pos == m_end) {
        return End;
    }
    const char c = *m_pos++;
    switch (c) {
    case '(':
        return Open;
    case ')':
        return Close;
    case '=':
        return Equals;
    case ';':
        return Semicolon;
    case '"': {
        const char* start = m_pos;
        while (m_pos < m_end && *m_pos != '"') {
            ++m_pos;
        }
        m_token.assign(start, m_pos);
        // A word is no value in state 6, so text whose closing quote is missing is never stored as
        // one.
        if (m_pos == m_end) {
            // Unterminated at the end of the file: what it collected is a word.
            return m_token.empty() ? End : Word;
        }
        ++m_pos;
        return String;
    }
    case '#': {
        const char* start = m_pos;
        while (m_pos < m_end && *m_pos != '\r' && *m_pos != '\n') {
            ++m_pos;
        }
        m_token.assign(start, m_pos);
        // A comment that reaches the end of the text comes back as a word, yet completes no
        // statement, since only End can follow it.
        return m_pos == m_end && !m_token.empty() ? Word : Comment;
    }
    default: {
        // One back, because the first character was consumed before the switch. The delimiter that
        // ends the word stays unread for the next call.
        const char* start = m_pos - 1;
        while (m_pos < m_end && !isBlank(*m_pos) && !isDelimiter(*m_pos)) {
            ++m_pos;
        }
        m_token.assign(start, m_pos);
        return Word;
    }
    }
}

std::string MsParser::getValue(const std::string& key) const {
    const auto found = m_values.find(key);
    // A stored empty text looks the same as a missing key here; getValues tells them apart.
    return found == m_values.end() ? std::string() : found->second;
}

void MsParser::store(const std::string& name, int32_t index, const std::string& value) {
    m_values[index < 0 ? name : name + "(" + toString(index) + ")"] = value;
}

std::string MsWriter::statement(const std::string& name, int32_t index, const std::string& value) {
    // A name with such a character would be read back as several tokens. The index belongs in its
    // own argument: "names(1)" as a name is refused.
    for (char c : name) {
        if (isBlank(c) || isDelimiter(c)) {
            throw internalError("MsWriter::statement()", "Name " + name + " is not a word.");
        }
    }
    if (name.empty()) {
        throw internalError("MsWriter::statement()", "Empty name.");
    }
    const std::string key = index < 0 ? name : name + "(" + toString(index) + ")";
    return key + " = \"" + safeText(value, true) + "\";";
}

void MsWriter::line(const std::string& text) {
    m_text += safeText(text, false);
    m_text += "\r\n";
}

void MsWriter::assign(const std::string& name, int32_t index, const std::string& value) {
    line(statement(name, index, value));
}

void MsWriter::save(const std::string& path) const {
    writeFileSafely(path, m_text);
}
