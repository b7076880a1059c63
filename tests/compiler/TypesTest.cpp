/*
 * Checks the functions that work on types as plain text: a base such as int, followed by
 * dimensions that each start with ^. One table unifies two texts, one splits a text into base and
 * dimensions, and one asks whether a type is fully known. No node or signal takes part.
 */
#include "compiler/Types.h"

#include <gtest/gtest.h>

namespace {

TEST(TypeTexts, UnifyTable) {
    struct Case {
        const char* a;
        const char* b;
        const char* expected; // nullptr: fails
    };
    // Bases and dimensions are unified separately: any^3 with int gives int^3, because a scalar
    // takes the dimensions of the other side. Two arrays need the same list, so int^3 fails
    // against both int^4 and int^3^1.
    const Case cases[] = {
        {"any", "int", "int"},
        {"numeric", "real", "real"},
        {"int", "numeric", "int"},
        {"numeric", "numeric", "numeric"},
        {"any", "numeric", "numeric"},
        {"numeric", "bool", nullptr},
        {"int", "real", nullptr},
        {"bool", "bool^3", "bool^3"},
        {"real^2^2", "any", "real^2^2"},
        {"any^3", "int", "int^3"},
        {"int^3", "int^4", nullptr},
        {"int^3", "int^3^1", nullptr},
        {"numeric^3", "int^3", "int^3"},
        // Dimension texts are compared as written.
        {"int^3", "int^03", nullptr},
        // Empty texts, and bases the compiler does not know.
        {"", "", ""},
        {"", "int", nullptr},
        {"float", "float", "float"},
        {"float", "any", "float"},
        {"any", "float^2", "float^2"},
        {"float", "real", nullptr},
        {"float", "numeric", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        std::string result = "unchanged";
        bool unified = unifyTypes(c.a, c.b, result);
        EXPECT_EQ(unified, c.expected != nullptr);
        // A null expected text means failure and must not be compared as a string; what result
        // holds after a failure is not checked.
        if (c.expected && unified) {
            EXPECT_EQ(result, c.expected);
        }
    }
}

TEST(TypeTexts, SplitKeepsDimensionTextsInOrder) {
    struct Case {
        const char* text;
        const char* base;
        std::vector<std::string> dimensions;
    };
    const Case cases[] = {
        {"real", "real", {}},    {"a^b^c", "a", {"b", "c"}}, {"int^2^4", "int", {"2", "4"}},
        {"real^", "real", {""}}, {"^3", "", {"3"}},          {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start with old content to show that splitType replaces it instead of adding
        // to it.
        std::string base = "old";
        std::vector<std::string> dimensions = {"stale"};
        splitType(c.text, base, dimensions);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(dimensions, c.dimensions);
    }
}

TEST(TypeTexts, ResolvedTypes) {
    struct Case {
        const char* text;
        bool resolved;
    };
    // A dimension counts by the number it starts with, which must be above zero: 3abc, +2 and a 4
    // after a blank pass, while 0, -1 and x do not. One bad dimension is enough to fail, as in
    // int^3^0.
    const Case cases[] = {
        {"bool", true},     {"int", true},       {"real", true},       {"int^3", true},
        {"real^2^3", true}, {"int^3abc", true},  {"real^+2", true},    {"real^ 4", true},
        {"int^0", false},   {"int^x", false},    {"bool^", false},     {"real^-1", false},
        {"any", false},     {"anything", false}, {"numerical", false}, {"numeric^3", false},
        {"any^3", false},   {"float", false},    {"float^3", false},   {"", false},
        {"int^3^0", false}, {"Int", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isResolvedType(c.text), c.resolved);
    }
}

} // namespace
