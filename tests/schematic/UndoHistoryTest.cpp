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

} // namespace
