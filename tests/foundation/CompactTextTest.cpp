/*
 * Checks that a CompactText keeps its text through copies, moves, assignments and loans, whether
 * the text is stored inside the object or outside it. The tests run over the same table of
 * lengths, which lies on both sides of that limit. Loans get a test of their own, because a lent
 * text can share memory with its owner.
 */
#include "foundation/CompactText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Lengths around the point where a text leaves the object for a block of its own.
const std::size_t lengths[] = {0, 1, 14, 15, 16, 17, 63, 300};

// Runs through the alphabet from the given letter, so 28 characters from 'a' end in "zab". Texts
// from 'a' and 'A' differ at every position, so leftovers of an old text show.
std::string textOf(std::size_t length, char first) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>(first + i % 26);
    }
    return text;
}

TEST(CompactText, KeepsTextsOfEveryLengthThroughCopiesMovesAndAssignments) {
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string text = textOf(length, 'a');
        CompactText original(text);
        EXPECT_EQ(original.view(), text);
        EXPECT_EQ(original.size(), length);

        CompactText copy(original);
        CompactText moved(std::move(original));
        EXPECT_EQ(copy.view(), text);
        EXPECT_EQ(moved.view(), text);
        EXPECT_TRUE(original.empty()); // NOLINT(bugprone-use-after-move): a moved-from text is empty

        for (std::size_t other : lengths) {
            // Pairs each old length with each new one, so the target also changes between inside
            // and outside storage in both directions.
            CompactText target(textOf(other, 'A'));
            target = copy;
            EXPECT_EQ(target.view(), text);
            CompactText source(textOf(other, 'A'));
            target = std::move(source);
            EXPECT_EQ(target.view(), textOf(other, 'A'));
            target.assign(text);
            EXPECT_EQ(target.view(), text);
        }
    }
}

TEST(CompactText, TakesAPartOfItselfAndSurvivesSelfAssignment) {
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string text = textOf(length, 'a');
        CompactText name(text);
        // The view points into the very text being replaced, so it must be read before that
        // storage is overwritten or freed.
        name.assign(name.view().substr(length / 2));
        EXPECT_EQ(name.view(), text.substr(length / 2));

        CompactText same(text);
        CompactText& alias = same;
        same = alias;
        same = std::move(alias);
        EXPECT_EQ(same.view(), text);
    }
}

TEST(CompactText, LendsALongTextWhereItLiesAndCopiesItForAnotherOwner) {
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        std::string owner = textOf(length, 'a');
        CompactText lent = CompactText::lent(owner);
        EXPECT_EQ(lent.view(), owner);
        // A long text stays where its owner keeps it; a short one moves inside.
        EXPECT_EQ(lent.view().data() == owner.data(), !CompactText::fitsInside(owner));

        CompactText copy(lent);
        CompactText assigned(textOf(length, 'A'));
        assigned = lent;
        CompactText moved(std::move(lent));
        EXPECT_EQ(moved.view(), owner);
        // The text before is copied after this line: if the assignment wrote through the loan into
        // owner, copy and assigned would no longer match it.
        moved.assign(textOf(length, 'A'));
        // The copies are their own: the owner's text may change or go.
        const std::string before = owner;
        owner.assign(length, '#');
        EXPECT_EQ(copy.view(), before);
        EXPECT_EQ(assigned.view(), before);
        EXPECT_EQ(moved.view(), textOf(length, 'A'));
    }
}

} // namespace
