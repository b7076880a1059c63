/*
 * Checks how message lines yield link locators, how locators split into path, line and column, and
 * how a stored window rectangle is fitted to the screen. The link tests go both ways: from a
 * column in a line to a locator, and from a path to link text and back. Each table row is one
 * case, and the link tables use SCOPED_TRACE to name the row that failed.
 */
#include "shell/MessageLinks.h"
#include "shell/WindowPlacement.h"

#include "foundation/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageLinks, LinkLinesAndTheLocatorUnderAColumn) {
    struct Case {
        const char* line;
        int column;
        const char* locator; // nullptr: no link there
    };
    // The link reaches from column 0, leading blanks included, through the closing bracket. In
    // "<Counter:add1>" that bracket is column 13, so 13 still hits and 14 misses. "<>" is a link
    // with an empty locator, which is not the same as no link.
    const Case cases[] = {
        {"<Counter:add1> [2009] Warning: loop", 0, "Counter:add1"},
        {"<Counter:add1> [2009] Warning: loop", 13, "Counter:add1"},
        {"<Counter:add1> [2009] Warning: loop", 14, nullptr},
        {"   <Top:c1>", 0, "Top:c1"},
        {"   <Top:c1>", 10, "Top:c1"},
        {"<no closing bracket", 0, nullptr},
        {"Started", 0, nullptr},
        {"ab<", 0, nullptr},
        {"<>", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.column));
        const std::optional<std::string> locator = linkAt(c.line, c.column);
        // ASSERT leaves the test on a mismatch, so the optional is not dereferenced below when it
        // is empty.
        ASSERT_EQ(locator.has_value(), c.locator != nullptr);
        if (c.locator) {
            EXPECT_EQ(*locator, c.locator);
        }
    }
    // The opening bracket at the start is enough here, while splitLinkLine gives an empty head
    // until a closing bracket is found.
    EXPECT_TRUE(isLinkLine("<x"));
    EXPECT_FALSE(isLinkLine("x<"));
    EXPECT_FALSE(isLinkLine(""));
    EXPECT_EQ(splitLinkLine("<a:b> text").head, "<a:b>");
    EXPECT_EQ(splitLinkLine("<a:b> text").rest, " text");
    EXPECT_EQ(splitLinkLine("<a:b text").head, "");
}

TEST(MessageLinks, FileLocationsLoseTheirLineAndColumn) {
    struct Case {
        const char* locator;
        const char* path; // nullptr: not a file location
        int line;
        int column;
    };
    // A part that is absent from the locator comes back as 0.
    const Case cases[] = {
        {"/p/filters.lus:12,5", "/p/filters.lus", 12, 5},
        {"/p/filters.lus,5", "/p/filters.lus", 0, 5},
        {"/p/filters.lus:12", "/p/filters.lus", 12, 0},
        {"filters.lus", "filters.lus", 0, 0},
        {"Counter:add1", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locator);
        const std::optional<FileLocation> location = parseFileLocation(c.locator);
        ASSERT_EQ(location.has_value(), c.path != nullptr);
        if (c.path) {
            EXPECT_EQ(location->path, c.path);
            EXPECT_EQ(location->line, c.line);
            EXPECT_EQ(location->column, c.column);
        }
    }
}

TEST(MessageLinks, EveryFileNameSurvivesTheLinkAsUtf8) {
    struct Case {
        std::string path;
        std::string link;
    };
    // The last row escapes '>' and ':' because they would otherwise read as the link's end and the
    // start of a line number.
    const Case cases[] = {
        // UTF-8 is shown as it is; a byte that is no UTF-8 could not be shown.
        {"/p/caf\xC3\xA9.lus", "/p/caf\xC3\xA9.lus"},
        {"/p/caf\xE9.lus", "/p/caf%E9.lus"},
        {"/p/\xC3.lus", "/p/%C3.lus"},
        {"/p/a>b:2.lus", "/p/a%3Eb%3A2.lus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string link = encodeLinkPath(c.path);
        EXPECT_EQ(link, c.link);
        EXPECT_EQ(findInvalidUtf8(link), std::string::npos);
        EXPECT_EQ(parseFileLocation(link + ":3,1")->path, c.path);
    }
}

TEST(MessageLinks, LocatorsThatOnlyAFileCanHave) {
    struct Case {
        const char* locator;
        bool file;
    };
    // A slash or a numeric line suffix settles it. Plain "gone.lus" has the same shape as
    // "Counter.x", so it stays undecided and gives false.
    const Case cases[] = {
        {"/p/gone.lus:3,5", true}, {"gone.lus:3", true}, {"/p/Top", true},
        {"Counter:add1.x", false}, {"Counter.x", false}, {"gone.lus", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locator);
        EXPECT_EQ(namesOnlyAFile(c.locator), c.file);
    }
}

TEST(WindowPlacement, ClampsToTheScreen) {
    struct Case {
        WindowPlacement stored;
        WindowPlacement expected;
    };
    const ScreenArea screen{0, 0, 1920, 1080};
    // Size is limited first, then position: width 800 at x 1800 moves to 1920 - 800 = 1120.
    const Case cases[] = {
        {{100, 100, 800, 600, false}, {100, 100, 800, 600, false}},
        {{-50, 20, 3000, 500, false}, {0, 20, 1920, 500, false}},
        {{1800, 1000, 800, 600, true}, {1120, 480, 800, 600, true}},
        {{5000, -300, 400, 2000, false}, {1520, 0, 400, 1080, false}},
    };
    for (const Case& c : cases) {
        const WindowPlacement result = clampToScreen(c.stored, screen);
        EXPECT_EQ(result.x, c.expected.x);
        EXPECT_EQ(result.y, c.expected.y);
        EXPECT_EQ(result.width, c.expected.width);
        EXPECT_EQ(result.height, c.expected.height);
        EXPECT_EQ(result.maximized, c.expected.maximized);
    }
}

} // namespace
