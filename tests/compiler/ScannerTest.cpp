#include "compiler/GenericScanner.h"
#include "foundation/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

void configureLustre(GenericScanner& scanner) {
    scanner.setOperators("-> <> <= => .. << >> ( ) : ; # + - * / = < > , ^ [ ] |");
    scanner.addDelimiters("--", "\n", true);
}

void configureVhdl(GenericScanner& scanner) {
    scanner.setOperators("( ) := : ;");
    scanner.addDelimiters("--", "\n", false);
}

/// Every token up to (not including) the end token.
std::vector<std::string> tokensOf(GenericScanner& scanner, const char* text) {
    scanner.setInput(text);
    std::vector<std::string> tokens;
    for (std::string t = scanner.nextToken(); !t.empty(); t = scanner.nextToken()) {
        tokens.push_back(t);
    }
    return tokens;
}

using Tokens = std::vector<std::string>;

} // namespace

TEST(GenericScanner, SplitsLustreTextIntoTokens) {
    struct Case {
        const char* input;
        Tokens expected;
    };
    const Case cases[] = {
        {"x->y", {"x", "->", "y"}},
        {"a<=b<>c", {"a", "<=", "b", "<>", "c"}},
        {"a >= b", {"a", ">", "=", "b"}},
        {"a=>b<<c>>d", {"a", "=>", "b", "<<", "c", ">>", "d"}},
        {"x -- comment\ny", {"x", "y"}},
        {"x--comment\ny", {"x", "y"}},
        {"1.5 x.y 1e5", {"1.5", "x.y", "1e5"}},
        {"1..5", {"1", "..", "5"}},
        {"1e-5", {"1e", "-", "5"}},
        {"a--b", {"a"}},
        {"m[1][2]^3", {"m", "[", "1", "]", "[", "2", "]", "^", "3"}},
        {"f(a,b);#|", {"f", "(", "a", ",", "b", ")", ";", "#", "|"}},
        {"\t x \r\n y \n", {"x", "y"}},
        // A form feed (a page break between nodes) and a vertical tab are blank space.
        {"\fx\vy\f", {"x", "y"}},
        {"x -- unterminated", {"x"}},
        {"", {}},
    };
    GenericScanner scanner;
    configureLustre(scanner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(tokensOf(scanner, c.input), c.expected);
    }
}

TEST(GenericScanner, ReturnsVhdlCommentsAsTokens) {
    struct Case {
        const char* input;
        Tokens expected;
    };
    const Case cases[] = {
        {"a -- note\nb", {"a", "-- note\n", "b"}},
        {"a := 5;", {"a", ":=", "5", ";"}},
        {"x:in", {"x", ":", "in"}},
        {"x -- open", {"x", "-- open"}},
    };
    GenericScanner scanner;
    configureVhdl(scanner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(tokensOf(scanner, c.input), c.expected);
    }
}

TEST(GenericScanner, KeepsReturningTheEmptyTokenAtTheEnd) {
    GenericScanner scanner;
    configureLustre(scanner);
    scanner.setInput("");
    EXPECT_EQ(scanner.nextToken(), "");
    EXPECT_EQ(scanner.nextToken(), "");
    EXPECT_EQ(scanner.peekToken(3), "");
    EXPECT_EQ(scanner.getLine(), 1);
    EXPECT_EQ(scanner.getColumn(), 1);

    scanner.setInput("a");
    EXPECT_EQ(scanner.peekToken(2), "");
    EXPECT_EQ(scanner.nextToken(), "a");
    EXPECT_EQ(scanner.nextToken(), "");
    EXPECT_EQ(scanner.nextToken(), "");
}

TEST(GenericScanner, PeekingDoesNotConsume) {
    GenericScanner scanner;
    configureLustre(scanner);
    scanner.setInput("f(x) + y");
    EXPECT_EQ(scanner.peekToken(2), "(");
    EXPECT_EQ(scanner.peekToken(1), "f");
    const int columnAfterPeek = scanner.getColumn();
    EXPECT_EQ(scanner.nextToken(), "f");
    EXPECT_EQ(scanner.nextToken(), "(");
    // Both came from the look-ahead: nothing further was scanned.
    EXPECT_EQ(scanner.getColumn(), columnAfterPeek);
    EXPECT_EQ(scanner.nextToken(), "x");
    EXPECT_EQ(scanner.peekToken(4), "");
    EXPECT_EQ(scanner.nextToken(), ")");
    EXPECT_EQ(scanner.nextToken(), "+");
    EXPECT_EQ(scanner.nextToken(), "y");
}

TEST(GenericScanner, CountsLinesAndColumns) {
    GenericScanner scanner;
    configureLustre(scanner);
    scanner.setInput("abc def\n  gh -- c\nk");
    EXPECT_EQ(scanner.nextToken(), "abc");
    EXPECT_EQ(scanner.getLine(), 1);
    EXPECT_EQ(scanner.getColumn(), 4);
    EXPECT_EQ(scanner.getTokenColumn(), 1);
    EXPECT_EQ(scanner.nextToken(), "def");
    EXPECT_EQ(scanner.getColumn(), 8);
    EXPECT_EQ(scanner.getTokenColumn(), 5);
    EXPECT_EQ(scanner.nextToken(), "gh");
    EXPECT_EQ(scanner.getLine(), 2);
    EXPECT_EQ(scanner.getColumn(), 5);
    EXPECT_EQ(scanner.getTokenLine(), 2);
    EXPECT_EQ(scanner.getTokenColumn(), 3);
    // The discarded comment takes its line feed with it.
    EXPECT_EQ(scanner.nextToken(), "k");
    EXPECT_EQ(scanner.getLine(), 3);
    EXPECT_EQ(scanner.getTokenColumn(), 1);
}

TEST(GenericScanner, CountsColumnsInCharactersAndFindsNonAsciiOutsideComments) {
    GenericScanner scanner;
    configureLustre(scanner);
    // "é" is two bytes, "€" three: one column each.
    const char* text = "-- Grüße, 5 €\né € abc\nx -- ü\ny";
    scanner.setInput(text);
    EXPECT_EQ(scanner.nextToken(), "é");
    EXPECT_EQ(scanner.nextToken(), "€");
    EXPECT_EQ(scanner.nextToken(), "abc");
    EXPECT_EQ(scanner.getTokenLine(), 2);
    EXPECT_EQ(scanner.getTokenColumn(), 5);
    EXPECT_EQ(scanner.getColumn(), 8);

    // The first of each line, at the place its token would have.
    const std::vector<PlacedCharacter> found = scanner.findStrayCharacters(text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "é");
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[0].column, 1);
    EXPECT_TRUE(scanner.findStrayCharacters("a -- ä\n-- ö").empty());
    const std::vector<PlacedCharacter> bare = scanner.findStrayCharacters("ab\n  c\xE9" "d");
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].text, "\xE9") << "a byte that is no UTF-8 is shown alone";
    EXPECT_EQ(bare[0].column, 4);
    // So is a control character that is no blank space, outside comments only.
    const std::vector<PlacedCharacter> controls = scanner.findStrayCharacters("\fa\vb\tc -- \a\nd\x1B\n\x7F");
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].text, "\x1B");
    EXPECT_EQ(controls[0].line, 2);
    EXPECT_EQ(controls[0].column, 2);
    EXPECT_EQ(controls[1].text, "\x7F");
    EXPECT_EQ(controls[1].line, 3);
}

TEST(GenericScanner, EndsLinesAtLineFeedCrLfAndALoneCr) {
    // One text with each of the three line ends a file may be saved with:
    // the same tokens on the same lines and columns, comments ending with
    // their line. "LE" stands for the line end.
    const std::string text = "a -- note LE  b--c LE\tLE  é d -- ü LEe";
    struct Placed {
        std::string text;
        int line;
        int column;
    };
    const std::vector<Placed> expected = {{"a", 1, 1}, {"b", 2, 3}, {"é", 4, 3}, {"d", 4, 5}, {"e", 5, 1}};
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
        std::string input = text;
        for (std::size_t at = input.find("LE"); at != std::string::npos; at = input.find("LE", at)) {
            input.replace(at, 2, lineEnd);
        }
        SCOPED_TRACE(testing::PrintToString(input));
        GenericScanner scanner;
        configureLustre(scanner);
        scanner.setInput(input.c_str());
        for (const Placed& want : expected) {
            const ScannedToken& token = scanner.nextScanned();
            EXPECT_EQ(token.text, want.text);
            EXPECT_EQ(token.line, want.line);
            EXPECT_EQ(token.column, want.column);
        }
        EXPECT_EQ(scanner.nextToken(), "");
        const std::vector<PlacedCharacter> found = scanner.findStrayCharacters(input.c_str());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].line, 4);
        EXPECT_EQ(found[0].column, 3);

        // A comment kept as a token ends with its own line end.
        GenericScanner vhdl;
        configureVhdl(vhdl);
        EXPECT_EQ(tokensOf(vhdl, ("x -- c" + lineEnd + "y").c_str()), (Tokens{"x", "-- c" + lineEnd, "y"}));
    }
    // Position of any byte counted the same way: the CR of CR LF is no line
    // of its own; and back from a position to its byte.
    const std::string_view mixed = "a\r\rb\r\nc\xC3\xA9z\nq";
    EXPECT_EQ(GenericScanner::positionOf(mixed, 9), (std::pair<int, int>{4, 3}));
    EXPECT_EQ(GenericScanner::positionOf("ab", 0), (std::pair<int, int>{1, 1}));
    struct Place {
        int line;
        int column;
        std::size_t offset;
    };
    const Place places[] = {{1, 1, 0},  {2, 1, 2},  {3, 1, 3},  {3, 2, 4},           {4, 3, 9},
                            {4, 4, 10}, {4, 9, 10}, {5, 1, 11}, {9, 1, mixed.size()}};
    for (const Place& place : places) {
        SCOPED_TRACE(testing::Message() << place.line << ":" << place.column);
        EXPECT_EQ(GenericScanner::offsetOf(mixed, place.line, place.column), place.offset);
    }
}

TEST(GenericScanner, PeekedTokensKeepTheirOwnPosition) {
    GenericScanner scanner;
    configureLustre(scanner);
    scanner.setInput("a\n  b  c");
    const ScannedToken& c = scanner.peekScanned(3);
    EXPECT_EQ(c.text, "c");
    EXPECT_EQ(c.line, 2);
    EXPECT_EQ(c.column, 6);
    const ScannedToken& b = scanner.peekScanned(2);
    EXPECT_EQ(b.line, 2);
    EXPECT_EQ(b.column, 3);
    const ScannedToken& end = scanner.peekScanned(4);
    EXPECT_EQ(end.text, "");
    EXPECT_EQ(end.line, 2);
    EXPECT_EQ(end.column, 7);
}

TEST(GenericScanner, FirstOperatorInListOrderWins) {
    // With the one-character operator first, the longer one is never seen.
    GenericScanner scanner;
    scanner.setOperators("- ->");
    EXPECT_EQ(tokensOf(scanner, "a->b"), (Tokens{"a", "-", ">b"}));
}

TEST(GenericScanner, NumbersTheGivenWords) {
    struct Case {
        const char* input;
        std::vector<int> expected; // one number per token, the end token included
    };
    // "and" twice: the first place counts.
    const std::vector<std::string> words = {"and", "->", "-", "not", "x", "and", "-- kept\n"};
    const Case cases[] = {
        {"a and->-not x", {0, 1, 2, 3, 4, 5, 0}},
        {"an andx notx xx", {0, 0, 0, 0, 0}},
        {"x-- kept\nx", {5, 7, 5, 0}},
        {"", {0}},
    };
    GenericScanner scanner;
    scanner.setOperators("-> -");
    scanner.addDelimiters("--", "\n", false);
    scanner.setWords(words);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        scanner.setInput(c.input);
        std::vector<int> numbers;
        for (;;) {
            const ScannedToken& token = scanner.nextScanned();
            numbers.push_back(token.word);
            if (token.text.empty()) {
                break;
            }
        }
        EXPECT_EQ(numbers, c.expected);
    }
}

TEST(GenericScanner, NotesWhichTokensAreIdentifiers) {
    // Readers ask the flag in place of the text; it must agree with the text
    // for runs, operators that look like words, and spans returned whole.
    GenericScanner scanner;
    scanner.setOperators("and -> ( ) , . -");
    scanner.addDelimiters("--", "\n", false);
    scanner.setSignedExponents(true);
    scanner.setInput("x1 _a 1x a_b9 a.b x$y and andx ( 2 2e-5 e-5 \xc3\xa9t Z --c\n,q");
    int identifiers = 0;
    for (;;) {
        const ScannedToken& token = scanner.nextScanned();
        if (token.text.empty()) {
            EXPECT_FALSE(token.identifier);
            break;
        }
        SCOPED_TRACE(token.text);
        EXPECT_EQ(token.identifier, isIdentifier(token.text));
        identifiers += token.identifier ? 1 : 0;
    }
    // x1 _a a_b9 a b and, and x (the operator comes first), e, Z, q.
    EXPECT_EQ(identifiers, 11);
}

TEST(GenericScanner, LookAheadOfAnyDepthKeepsOrderAndReferences) {
    std::string text;
    for (int i = 0; i < 60; ++i) {
        text += "t" + std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
    }
    GenericScanner plain;
    configureLustre(plain);
    std::vector<ScannedToken> expected;
    plain.setInput(text.c_str());
    do {
        expected.push_back(plain.nextScanned());
    } while (!expected.back().text.empty());

    GenericScanner scanner;
    configureLustre(scanner);
    scanner.setInput(text.c_str());
    std::size_t taken = 0;
    for (int round = 0; taken + 1 < expected.size(); ++round) {
        // Peeks of varying depth, beyond the look-ahead's first size, each
        // checked again after the deepest one: none may have moved.
        const int depth = 1 + round * 5 % 11;
        std::vector<const ScannedToken*> peeked;
        for (int n = 1; n <= depth; ++n) {
            peeked.push_back(&scanner.peekScanned(n));
        }
        for (std::size_t n = 0; n < peeked.size(); ++n) {
            const ScannedToken& want = expected[std::min(taken + n, expected.size() - 1)];
            EXPECT_EQ(peeked[n]->text, want.text);
            EXPECT_EQ(peeked[n]->line, want.line);
            EXPECT_EQ(peeked[n]->column, want.column);
        }
        const int takes = 1 + round % 3;
        for (int k = 0; k < takes && taken + 1 < expected.size(); ++k, ++taken) {
            EXPECT_EQ(scanner.nextToken(), expected[taken].text);
            EXPECT_EQ(scanner.getTokenLine(), expected[taken].line);
            EXPECT_EQ(scanner.getTokenColumn(), expected[taken].column);
        }
    }
    EXPECT_EQ(scanner.nextToken(), "");
}
