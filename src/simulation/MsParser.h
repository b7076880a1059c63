#pragma once
/// Log descriptions (".ms"): small text files in a MathScript-like syntax
/// that name the columns of a binary data log of the same base name.
///
/// Only statements that assign a quoted text are stored:
///
///     names(1) = "time"; units(1) = "sec";   # stored under names(1), units(1)
///     data.names = names;                     # a word, not a text: read over
///
/// A statement is name [ "(" index ")" ] "=" string ";" with blanks and line
/// breaks allowed between all tokens. Its key is the name, "(", the index in
/// decimal and ")" (so names(01) is names(1)), or the name alone without an
/// index or with a negative one; a later statement of the same key replaces
/// the value. Strings have no escapes and may span lines; a line ends at LF,
/// CR LF or a lone CR, and a byte-order mark at the start is passed over. A token that does
/// not fit abandons the statement and is consumed with it, so a statement
/// without its ";" is lost together with the word that follows it. Only a
/// file that cannot be opened (or is beyond the data-file limit) is an error.

#include <cstdint>
#include <map>
#include <string>

class MsParser {
public:
    /// A description is never larger than this.
    static constexpr std::size_t maxFileSize = 67108864;

    /// Reads the whole file and stores its statements. Throws "Failed to open PATH: REASON".
    bool parseFile(const std::string& path);
    /// Reads a description's text, as parseFile does a file.
    void parseText(const std::string& text);
    /// The stored value, or "" when the key is not stored.
    std::string getValue(const std::string& key) const;
    /// Stores the value under the key that name and index make.
    void store(const std::string& name, int32_t index, const std::string& value);
    const std::map<std::string, std::string>& getValues() const { return m_values; }

    enum TokenKind {
        Word = 0,
        String = 1,
        Open = 2,
        Close = 3,
        Equals = 4,
        Semicolon = 5,
        Comment = 6,
        End = 7
    };

private:
    TokenKind nextToken();

    std::map<std::string, std::string> m_values;
    std::string m_token;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
};

/// Writes a log description: lines ended by CR LF, as the target's tools
/// read them, and assignments the reader stores. Texts a description
/// cannot hold are made safe: a double quote, which the syntax cannot
/// escape, and line breaks become blanks.
class MsWriter {
public:
    /// A line as it stands (line breaks in it become blanks).
    void line(const std::string& text);
    /// `name(index) = "value";`, or `name = "value";` for a negative index.
    void assign(const std::string& name, int32_t index, const std::string& value);
    /// The statement text itself, for callers that put several on one line.
    static std::string statement(const std::string& name, int32_t index, const std::string& value);

    const std::string& getText() const { return m_text; }
    /// Writes the text safely (the old file stays until the new one is complete).
    void save(const std::string& path) const;

private:
    std::string m_text;
};
