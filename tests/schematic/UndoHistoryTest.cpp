#include "schematic/UndoHistory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

UndoEntry entry(const std::string& description, size_t textSize) {
    return UndoEntry{description, std::string(textSize, 'x')};
}

TEST(UndoHistory, PositionsDescriptionsAndRedoEntries) {
    UndoHistory history;
    EXPECT_EQ(history.undoText(), "");
    history.record(entry("Move", 10), 10000);
    history.record(entry("Rename", 10), 10000);
    EXPECT_EQ(history.undoText(), "Rename");
    EXPECT_EQ(history.redoText(), "");

    history.stepBack();
    EXPECT_EQ(history.position(), 1u);
    EXPECT_EQ(history.undoText(), "Move");
    EXPECT_EQ(history.redoText(), "Rename");

    // Applying an entry swaps its text; the byte count follows.
    const size_t bytes = history.bytes();
    history.exchangeText(history.redoEntry(), std::string(25, 'y'));
    EXPECT_EQ(history.bytes(), bytes + 15);

    // A new step drops the redo entry.
    history.record(entry("Delete", 10), 10000);
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.undoText(), "Delete");
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.bytes(), entry("Move", 10).cost() + entry("Delete", 10).cost());
}

TEST(UndoHistory, TheOldestGoOverBudgetButTheNewestStays) {
    UndoHistory history;
    const size_t cost = entry("Move", 100).cost();
    history.record(entry("Move", 100), 2 * cost);
    history.record(entry("Move", 100), 2 * cost);
    history.record(entry("Move", 100), 2 * cost);
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.position(), 2u);
    EXPECT_EQ(history.bytes(), 2 * cost);

    history.record(entry("Paste", 5000), 2 * cost);
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.undoText(), "Paste");

    history.clear();
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(history.bytes(), 0u);
    EXPECT_FALSE(history.canUndo());
}

TEST(UndoHistory, TheBudgetKeepsOrDropsAnEditWhole) {
    // Each entry costs 100 + 80 bytes (a one-letter description, 99 of text);
    // "+" marks a later step of the edit before it.
    const size_t cost = entry("x", 99).cost();
    struct Case {
        const char* steps;  // one letter per entry, "+" before a step that continues an edit
        size_t budgetSteps; // the budget, in entries
        const char* kept;   // the entries left, oldest first
    };
    const Case cases[] = {
        {"ab+c", 3, "ab+c"},
        // The newest edit stays whole over budget; the older one goes.
        {"ab+c", 1, "b+c"},
        {"a+bc", 2, "c"},
        // An edit goes with every step that continues it, not half of it.
        {"a+b+cd", 3, "d"},
        {"a+b+cd", 4, "a+b+cd"},
        {"ab+cd", 2, "d"},
        {"ab+cd", 3, "b+cd"},
        {"a+b+c+d", 1, "a+b+c+d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        UndoHistory history;
        for (const char* step = c.steps; *step != '\0'; ++step) {
            const bool continues = *step == '+';
            step += continues ? 1 : 0;
            history.record(UndoEntry{std::string(1, *step), std::string(99, 'x'), continues},
                           c.budgetSteps * cost);
        }
        std::string kept;
        for (size_t i = history.size(); i > 0; --i) {
            history.stepBack();
            kept.insert(0, (history.redoEntry().continuesEdit ? "+" : "") + history.redoEntry().description);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(history.bytes(), history.size() * cost);
    }
}

TEST(UndoHistory, AStepAfterTheHistoryEndedStandsAlone) {
    // The history ended inside an edit (a rename across the project): the
    // edit's later step has nothing left to continue and is an edit of its own.
    UndoHistory history;
    const size_t cost = entry("Size", 100).cost();
    history.record(UndoEntry{"Size", std::string(100, 'x'), true}, cost);
    EXPECT_FALSE(history.undoEntry().continuesEdit);
    history.record(UndoEntry{"Grid Size", std::string(100, 'x'), false}, cost);
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.undoText(), "Grid Size");
}

} // namespace
