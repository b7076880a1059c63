#include "foundation/UniqueNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

/// A name space: the names taken, and the names made for it.
struct Space {
    std::set<std::string> taken;
    UniqueNames names;

    std::string take(const std::string& base) {
        std::string name =
            names.make(base, true, [this](const std::string& n) { return taken.count(n) != 0; });
        taken.insert(name);
        return name;
    }
    void free(const std::string& name) {
        taken.erase(name);
        names.freed(name);
    }
};

} // namespace

TEST(UniqueNames, CountsOnPastEveryRunOfNines) {
    Space space;
    for (int i = 1; i <= 9; ++i) {
        space.taken.insert("g" + std::to_string(i));
    }
    for (int i = 11; i <= 99; ++i) {
        space.taken.insert("g" + std::to_string(i));
    }
    space.taken.insert("g100");
    EXPECT_EQ(space.take("g"), "g10");
    EXPECT_EQ(space.take("g"), "g101");
    EXPECT_EQ(space.take("g7"), "g102");
}

TEST(UniqueNames, BoundsHoldForManyBasesAndAfterCopiesAndMoves) {
    // More bases than are remembered as recent: each keeps its own bound,
    // and a freed name of any of them is chosen again.
    Space space;
    std::vector<std::string> bases;
    for (int i = 0; i < 40; ++i) {
        bases.push_back(std::string(1, static_cast<char>('a' + i % 26)) + std::string(i / 26, 'z'));
    }
    for (int round = 0; round < 3; ++round) {
        for (const std::string& base : bases) {
            space.take(base);
        }
    }
    EXPECT_EQ(space.take("a"), "a4");
    EXPECT_EQ(space.take("nz"), "nz4");
    space.free("b2");
    for (const std::string& base : bases) {
        space.take(base);
    }
    EXPECT_EQ(space.take("b"), "b4");
    space.free("b2");
    EXPECT_EQ(space.take("b"), "b2");

    // A copy numbers on from the same bounds, independently of the original.
    Space copy;
    copy.taken = space.taken;
    copy.names = space.names;
    space.free("c1");
    EXPECT_EQ(copy.take("c"), "c5");
    EXPECT_EQ(space.take("c"), "c1");
    EXPECT_EQ(space.take("c"), "c5");

    Space moved;
    moved.taken = copy.taken;
    moved.names = std::move(copy.names);
    EXPECT_EQ(moved.take("c"), "c6");
    UniqueNames constructed(std::move(moved.names));
    EXPECT_EQ(constructed.make("c", true, [&](const std::string& n) { return moved.taken.count(n) != 0; }),
              "c7");
    // The moved-from object starts over: its search begins at 1 again.
    copy.free("d2");
    EXPECT_EQ(copy.take("d"), "d2");
    EXPECT_EQ(copy.take("d"), "d5");
}

// A claimed name spares the next search its first look; a claim after the
// bound has moved (a name freed meanwhile) must not skip the freed number.
TEST(UniqueNames, ClaimedNamesAreNotTriedAgain) {
    std::set<std::string> taken = {"x1", "x2"};
    int looks = 0;
    auto isTaken = [&](const std::string& n) {
        ++looks;
        return taken.count(n) != 0;
    };
    UniqueNames names;
    EXPECT_EQ(names.make("x", true, isTaken), "x3");
    taken.insert("x3");
    names.claimed("x3");
    looks = 0;
    EXPECT_EQ(names.make("x", true, isTaken), "x4");
    EXPECT_EQ(looks, 1);

    // Made but freed-before-claimed: x1 stays the first free number.
    taken.erase("x1");
    names.freed("x1");
    taken.insert("x4");
    names.claimed("x4");
    EXPECT_EQ(names.make("x", true, isTaken), "x1");
    // Another name claimed in between: nothing is counted as taken.
    names.claimed("y7");
    EXPECT_EQ(names.make("x", true, isTaken), "x1");
}

TEST(UniqueNames, ANameMadeClaimedIsNotTriedAgainAndCountsAhead) {
    std::set<std::string> taken = {"x1"};
    int looks = 0;
    auto isTaken = [&](const std::string& n) {
        ++looks;
        return taken.count(n) != 0;
    };
    UniqueNames names;
    EXPECT_EQ(names.makeClaimed("x7", isTaken), "x2");
    // Claimed at once, though the owner has not said so: the next search starts past it.
    looks = 0;
    EXPECT_EQ(names.make("x", true, isTaken), "x3");
    EXPECT_EQ(looks, 1);

    const std::pair<const char*, const char*> ahead[] = {{"x2", "x5"}, {"Gain98", "Gain101"}, {"a9b99", "a9b102"}};
    for (const auto& [name, expected] : ahead) {
        std::string text = name;
        UniqueNames::countAhead(text, 3);
        EXPECT_EQ(text, expected);
    }
}
