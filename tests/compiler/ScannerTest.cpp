#include "compiler/GenericScanner.h"

#include <gtest/gtest.h>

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
