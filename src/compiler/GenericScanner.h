#pragma once
/// A configurable tokenizer shared by the Lustre and VHDL readers.
///
/// Each reader configures its own scanner with a list of operators (list order
/// is match priority, so a two-character operator must come before the
/// one-character operator that begins it) and a list of delimited spans
/// (comments) that are either skipped or returned whole as one token. A token
/// is a maximal run of characters that are neither whitespace nor the start of
/// an operator or span; the empty token marks the end of the input and is
/// returned again on every further read.
///
/// Example with the operators "-> -" and the span "--" to line feed discarded:
///   "x->y -- note\nz"  gives  x, "->", y, z, "", "", ...
///
/// The scanner reads the caller's text in place (the caller keeps it alive and
/// unchanged while scanning) and counts lines and columns from 1; a column
/// counts UTF-8 characters, not bytes. Blank space is space, tab, the line
/// ends, form feed and vertical tab (a page break between nodes is blank
/// too). A line ends at LF, CR LF or a lone CR alike, and a span whose end
/// text is a line feed ends at any of the three (so a comment of a file saved
/// with lone CRs ends with its line). Every token remembers where it began,
/// so that a reader can place an error on a token it has only peeked at.
///
/// A reader may also give a list of words (keywords, operators): every token
/// equal to one of them carries its number, so that the reader tests a token
/// by comparing one integer instead of its text.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// A delimited span: `start` opens it, `end` closes it; `discard` skips it.
struct BoundToken {
    std::string start;
    std::string end;
    bool discard = true;
};

/// A character that only a comment may hold: one beyond ASCII (its UTF-8
/// bytes, or one byte that is no UTF-8) or a control character that is no
/// blank space; and where it lies.
struct PlacedCharacter {
    std::string text;
    int line = 1;
    int column = 1;
};

/// One scanned token with the line and column of its first character (for the
/// empty end token: the position of the end of the input).
struct ScannedToken {
    std::string text;
    int line = 1;
    int column = 1;
    /// 1 + the place of `text` among the scanner's words, 0 when it is none of them.
    int word = 0;
    /// `text` is an identifier (`isIdentifier`): noted while scanning, since
    /// a reader asks it of a name several times over.
    bool identifier = false;
};

class GenericScanner {
public:
    GenericScanner();
    ~GenericScanner();

    /// Appends the whitespace-separated operator texts in order.
    void setOperators(const std::string& operators);
    void addDelimiters(const std::string& start, const std::string& end, bool discard);
    /// Keeps a sign after the exponent mark of a number in the token, so that
    /// "2.5e-1" is one token even when "-" is an operator.
    void setSignedExponents(bool on) { m_signedExponents = on; }
    /// The words that tokens are numbered by (see `ScannedToken::word`), in order.
    void setWords(const std::vector<std::string>& words);

    /// Starts over on `text` (zero-terminated): line 1, column 1, no look-ahead.
    void setInput(const char* text);

    /// Takes the next token (from the look-ahead when there is one); valid
    /// until the next call (most callers only skip it).
    const std::string& nextToken() { return nextScanned().text; }
    /// The same with its position; valid until the next call.
    const ScannedToken& nextScanned();
    /// The n-th token ahead (1 = the next one) without taking it; it stays
    /// where it is (so do the tokens peeked before it) until it is taken.
    const std::string& peekToken(int n) { return peekScanned(n).text; }
    /// The same with its position.
    const ScannedToken& peekScanned(int n) {
        if (n <= 1 && !m_ring.empty()) {
            if (m_count == 0) {
                scan(*m_ring[m_head]);
                m_count = 1;
            }
            return *m_ring[m_head];
        }
        // Readers look a few tokens ahead at every operator of a long
        // expression; most of those tokens are in the ring already.
        if (n >= 1 && static_cast<std::size_t>(n) <= m_count) {
            return *m_ring[(m_head + static_cast<std::size_t>(n) - 1) & (m_ring.size() - 1)];
        }
        return peekFar(n);
    }

    /// The input after the last token scanned (the look-ahead's included).
    const char* remainingInput() const { return m_input; }

    /// Where the character after the most recently scanned token lies.
    int getLine() const { return m_line; }
    int getColumn() const { return m_column; }

    /// Where the token most recently taken by `nextToken` began.
    int getTokenLine() const { return m_taken->line; }
    int getTokenColumn() const { return m_taken->column; }

    /// Scans one token from the input, bypassing the look-ahead.
    std::string scanToken();

    /// How many columns `text` takes: its characters, not its bytes.
    static int columnsOf(std::string_view text);
    /// The line and column of the byte at `offset` of `text`, counted as the
    /// tokens' positions are.
    static std::pair<int, int> positionOf(std::string_view text, std::size_t offset);
    /// The other way round: the byte of `text` at a line and column counted
    /// as the tokens' positions are. A column beyond its line gives the end
    /// of the line (its line end), a line beyond the text the end of the text.
    static std::size_t offsetOf(std::string_view text, int line, int column);
    /// Whether the scanner takes the character as blank space between tokens.
    static bool isBlank(char c);

    /// The first character of every line of `text` that only a comment may
    /// hold (`PlacedCharacter`), outside the discarded spans (comments), in
    /// order; positions as the tokens of `setInput(text)` would have them.
    /// Does not touch the input.
    std::vector<PlacedCharacter> findStrayCharacters(const char* text) const;

private:
    const ScannedToken& peekFar(int n);
    /// Scans the next token of the input into `token`, reusing its storage.
    void scan(ScannedToken& token);
    const BoundToken* spanAt(const char* p) const;
    static constexpr std::size_t noOperator = static_cast<std::size_t>(-1);
    /// The index of the operator at `p`, `noOperator` when none.
    std::size_t operatorAt(const char* p) const;
    /// Moves the input to `end`, counting lines and columns on the way.
    void advanceTo(const char* end);
    bool continuesExponent(const char* begin, const char* end) const;
    int wordOf(const char* text, std::size_t length) const;
    void rebuildTables();

    std::vector<std::string> m_operators;
    std::vector<BoundToken> m_delimiters;
    /// The word number of each operator, and whether it is an identifier.
    std::vector<int> m_operatorWords;
    std::vector<bool> m_operatorIdentifiers;
    /// Per first character: the operators (by index) and spans it may begin, in list order.
    std::vector<std::size_t> m_operatorsByStart[256];
    std::vector<const BoundToken*> m_spansByStart[256];
    /// Per character: whitespace, or the start of some operator or span
    /// (every other character is part of the token without trying the lists).
    /// Continuation: a UTF-8 byte that starts no character (no column of its own).
    enum : unsigned char { Space = 1, Starts = 2, NamePart = 4, Digit = 8, Continuation = 16 };
    unsigned char m_class[256] = {};
    bool m_signedExponents = false;

    /// Word lookup: per hash of length, first and last character, the word
    /// numbers to compare (from `m_bucketStart[h]` to `m_bucketStart[h + 1]`).
    std::vector<std::string> m_words;
    std::vector<int> m_bucketStart;
    std::vector<int> m_bucketWords;
    std::size_t m_longestWord = 0;

    /// The look-ahead: a ring of tokens whose storage is reused. The ring
    /// holds pointers, so that growing it moves no token a caller refers to;
    /// its size is a power of two.
    std::vector<std::unique_ptr<ScannedToken>> m_ring;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    std::unique_ptr<ScannedToken> m_taken;

    const char* m_input = "";
    int m_line = 1;
    int m_column = 1;
};
