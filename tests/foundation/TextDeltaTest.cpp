/*
 * Checks that a TextDelta made from two texts gives back either one exactly from the other, and
 * that it refuses a text it was not made with. Fixed cases cover the edges, such as empty texts,
 * missing last line ends and repeated lines; random edits cover the combinations. Two tests also
 * bound the size of the delta, from below 300 bytes for two small edits to more than the older
 * text once the search limit is passed.
 */
#include "foundation/TextDelta.h"

#include "foundation/ApplicationException.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

void expectExactBothWays(const std::string& older, const std::string& newer) {
    // The delta is made once and then used in both directions, so neither may depend on the other
    // having run first.
    const TextDelta delta = TextDelta::between(older, newer);
    EXPECT_EQ(delta.newerFrom(older), newer);
    EXPECT_EQ(delta.olderFrom(newer), older);
    EXPECT_TRUE(delta.isOlder(older));
    EXPECT_TRUE(delta.isNewer(newer));
    EXPECT_EQ(delta.isEmpty(), older == newer);
}

std::string numbered(int count, int from = 0) {
    std::string text;
    for (int i = from; i < from + count; ++i) {
        text += "<line n=\"" + std::to_string(i) + "\"/>\n";
    }
    return text;
}

TEST(TextDelta, MakesEitherVersionExactly) {
    struct Case {
        const char* name;
        std::string older;
        std::string newer;
    };
    const std::vector<Case> cases = {
        {"both empty", "", ""},
        {"from nothing", "", "a\nb\n"},
        {"to nothing", "a\nb\n", ""},
        {"same", "a\nb\n", "a\nb\n"},
        {"no last line end", "a\nb", "a\nc"},
        {"last line end added", "a\nb", "a\nb\n"},
        {"blank lines", "\n\n\n", "\n\n"},
        {"carriage returns kept", "a\r\nb\r\n", "a\r\nB\r\nb\r\n"},
        {"first line", "a\nb\nc\n", "x\nb\nc\n"},
        {"last line", "a\nb\nc\n", "a\nb\nx\n"},
        {"inserted in the middle", "a\nb\nc\n", "a\nb\nx\ny\nc\n"},
        {"removed in the middle", "a\nb\nx\ny\nc\n", "a\nb\nc\n"},
        {"repeated lines", "x\nx\nx\ny\nx\n", "x\ny\nx\nx\nx\nx\n"},
        {"far apart", numbered(300), numbered(300).replace(40, 1, "L").replace(4000, 1, "L")},
        {"reordered", "a\nb\nc\nd\n", "d\nc\nb\na\n"},
        {"no line ends", "abc", "abd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectExactBothWays(c.older, c.newer);
    }
}

TEST(TextDelta, HoldsOnlyTheLinesThatDiffer) {
    const std::string older = numbered(20000);
    std::string newer = older;
    newer.insert(older.find("<line n=\"7000\"/>"), "<moved/>\n");
    // The 9 replaced characters are n="15000" with its quotes. The position is searched in the
    // newer text, because the insertion above has shifted everything behind it.
    newer.replace(newer.find("n=\"15000\""), 9, "n=\"-1\"");
    const TextDelta delta = TextDelta::between(older, newer);
    EXPECT_LT(delta.bytes(), 300u) << "the text is " << older.size() << " bytes";
    EXPECT_EQ(delta.olderFrom(newer), older);
}

TEST(TextDelta, BeyondTheSearchLimitTheMiddleIsHeldWholeAndStaysExact) {
    // Every other line changed, more lines than the search follows.
    std::string older;
    std::string newer;
    // Each round adds one differing line to either side, so the changes outnumber searchLimit
    // whatever its value.
    for (size_t i = 0; i < TextDelta::searchLimit + 10; ++i) {
        older += "same\nold " + std::to_string(i) + "\n";
        newer += "same\nnew " + std::to_string(i) + "\n";
    }
    older = "head\n" + older + "tail\n";
    newer = "head\n" + newer + "tail\n";
    const TextDelta delta = TextDelta::between(older, newer);
    EXPECT_EQ(delta.newerFrom(older), newer);
    EXPECT_EQ(delta.olderFrom(newer), older);
    // Old and new lines are equally long, so one middle alone is shorter than the older text. A
    // size above it shows that both are stored.
    EXPECT_GT(delta.bytes(), older.size()) << "both middles held";
}

TEST(TextDelta, RefusesATextItWasNotMadeWith) {
    const TextDelta delta = TextDelta::between("a\nb\n", "a\nc\n");
    EXPECT_FALSE(delta.isNewer("a\nb\n"));
    EXPECT_FALSE(delta.isOlder("a\nB\n"));
    try {
        (void)delta.olderFrom("a\nd\n");
        FAIL() << "no exception";
    } catch (const ApplicationException& e) {
        EXPECT_EQ(e.message,
                  "Internal error in TextDelta::olderFrom(): The text is not the one the delta was made with.");
    }
    EXPECT_THROW((void)delta.newerFrom(""), ApplicationException);
    // A default delta stands for two empty texts: it turns "" into "" and refuses anything else.
    EXPECT_THROW((void)TextDelta().olderFrom("x"), ApplicationException);
    EXPECT_EQ(TextDelta().olderFrom(""), "");
}

TEST(TextDelta, RandomEditsOfRandomTexts) {
    // Lines from a small alphabet, so that many repeat and the matching has
    // choices to make; edits that insert, remove, change and move runs.
    std::mt19937 random(75);
    // Gives 0 to n - 1, so n must be at least 1. The fixed seed lets a failing run number be
    // repeated.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int run = 0; run < 300; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::string> lines;
        const int count = pick(60);
        for (int i = 0; i < count; ++i) {
            // Zero to two copies of one letter from a to d, so there are only nine different
            // lines, the blank one among them.
            lines.push_back(std::string(size_t(pick(3)), 'a' + char(pick(4))));
        }
        std::vector<std::string> edited = lines;
        for (int edits = pick(6); edits > 0; --edits) {
            // The position may equal the size, which lets an insertion append; the other two edits
            // skip it, since no line stands there.
            const size_t at = edited.empty() ? 0 : size_t(pick(int(edited.size()) + 1));
            switch (pick(3)) {
            case 0:
                edited.insert(edited.begin() + long(at), "new" + std::to_string(pick(3)));
                break;
            case 1:
                if (at < edited.size()) {
                    edited.erase(edited.begin() + long(at));
                }
                break;
            default:
                if (at < edited.size()) {
                    edited[at] += "*";
                }
                break;
            }
        }
        const auto join = [&](const std::vector<std::string>& parts) {
            std::string text;
            for (const std::string& part : parts) {
                text += part + "\n";
            }
            // Drawn anew for each text, so older and newer may differ in whether the last line has
            // an end.
            if (!text.empty() && pick(2) == 0) {
                text.pop_back();
            }
            return text;
        };
        expectExactBothWays(join(lines), join(edited));
    }
}

} // namespace
