/*
 * Checks the undo history, which keeps closed steps as deltas and not as whole texts, so a target
 * is worked out from a text that the caller passes in. A test records steps with a byte budget,
 * moves the position with stepBack(), and compares undoTarget() and redoTarget() with texts it
 * built itself. Consecutive record() calls must chain, each starting from the text at the current
 * position, or the older steps are dropped. The later tests add open steps, rebasing and labels.
 */
#include "schematic/UndoHistory.h"

#include "foundation/ApplicationException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a separate entry with the remaining fields empty or false and asks its cost, so a test
// can predict history.bytes() by adding and subtracting steps.
size_t stepCost(const std::string& description, const std::string& before, const std::string& after) {
    return UndoEntry{description, TextDelta::between(before, after), "", false, "", false}.cost();
}

/// A text of `lines` numbered lines, line `changed` (when in range) made different by `mark`.
std::string text(int lines, int changed = -1, const std::string& mark = "") {
    std::string result;
    for (int i = 0; i < lines; ++i) {
        result += "line " + std::to_string(i) + (i == changed ? mark : "") + "\n";
    }
    return result;
}

TEST(UndoHistory, PositionsDescriptionsAndRedoEntries) {
    UndoHistory history;
    EXPECT_EQ(history.undoText(), "");
    const std::string a = text(20);
    const std::string b = text(20, 3, "b");
    const std::string c = text(20, 7, "c");
    history.record("Move", a, b, 100000);
    history.record("Rename", b, c, 100000);
    EXPECT_EQ(history.undoText(), "Rename");
    EXPECT_EQ(history.redoText(), "");
    EXPECT_EQ(history.undoTarget(c), b);

    history.stepBack();
    EXPECT_EQ(history.position(), 1u);
    EXPECT_EQ(history.undoText(), "Move");
    EXPECT_EQ(history.redoText(), "Rename");
    EXPECT_EQ(history.redoTarget(b), c);
    EXPECT_EQ(history.undoTarget(b), a);

    // A new step drops the redo entry and its cost.
    const size_t kept = history.bytes() - stepCost("Rename", b, c);
    const std::string d = text(20, 9, "d");
    // Recording at position 1 replaces Rename, so Move and Delete remain: two entries again, and
    // the total is the cost of Move plus that of Delete.
    history.record("Delete", b, d, 100000);
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.undoText(), "Delete");
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.bytes(), kept + stepCost("Delete", b, d));
}

TEST(UndoHistory, AStepHoldsWhatItChangedNotTheWholeText) {
    UndoHistory history;
    const std::string before = text(10000);
    const std::string after = text(10000, 5000, " moved");
    history.record("Move", before, after, 1 << 20);
    // 10000 numbered lines make 98890 bytes, so an entry that kept either text would be far over
    // this bound; the 1 << 20 budget plays no part.
    EXPECT_LT(history.bytes(), 400u) << "the text is " << before.size() << " bytes";
    EXPECT_EQ(history.undoTarget(after), before);
}

TEST(UndoHistory, TheOldestGoOverBudgetButTheNewestStays) {
    UndoHistory history;
    // Each state one line longer than the one before: steps of one cost.
    std::vector<std::string> states{text(50)};
    for (int i = 1; i <= 4; ++i) {
        std::string next = states.back();
        next.insert(next.find("line " + std::to_string(i * 10) + "\n"), std::string(100, 'x') + "\n");
        states.push_back(next);
    }
    const size_t cost = stepCost("Move", states[0], states[1]);
    for (int i = 1; i <= 3; ++i) {
        // Two steps fit into 2 * cost + 10 and three do not, so the third record() drops the first
        // step and the position falls back from 3 to 2.
        history.record("Move", states[size_t(i) - 1], states[size_t(i)], 2 * cost + 10);
    }
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.position(), 2u);
    EXPECT_LE(history.bytes(), 2 * cost + 10);
    EXPECT_EQ(history.undoTarget(states[3]), states[2]);

    // This step alone is over the budget of 2 * cost: both older ones go, but the one just made
    // stays so that it can be undone.
    history.record("Paste", states[3], text(5000), 2 * cost);
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.undoText(), "Paste");
    EXPECT_EQ(history.undoTarget(text(5000)), states[3]);

    history.clear();
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(history.bytes(), 0u);
    EXPECT_FALSE(history.canUndo());
}

TEST(UndoHistory, AnOpenStepHoldsItsTextUntilClosedAndIsTrimmedOnlyThen) {
    UndoHistory history;
    const std::string a = text(300);
    const std::string b = text(300, 1, "b");
    const std::string c = text(300, 2, "c");
    history.record("Size", a, b, 1000);
    // open() takes no budget. Until close() the history holds the whole of b, 2591 bytes, which is
    // why it may stand above the 1000 given to record().
    history.open("Move", b);
    EXPECT_TRUE(history.isOpen());
    EXPECT_EQ(history.size(), 2u) << "not trimmed while open, though over budget";
    EXPECT_GE(history.bytes(), b.size());
    // Closing turns the held text into a delta to c, which brings the total back under b.size();
    // the generous budget lets Size survive, as the last check shows.
    history.close(c, 100000);
    EXPECT_FALSE(history.isOpen());
    EXPECT_LT(history.bytes(), b.size());
    EXPECT_EQ(history.undoTarget(c), b);
    history.stepBack();
    EXPECT_EQ(history.undoTarget(b), a);
}

TEST(UndoHistory, ARebaseKeepsBothNeighboursExact) {
    UndoHistory history;
    const std::string a = text(40);
    const std::string b = text(40, 10, "b");
    const std::string c = text(40, 30, "c");
    history.record("One", a, b, 100000);
    history.record("Two", b, c, 100000);
    history.stepBack(); // at b, "One" to undo, "Two" to redo
    const std::string changed = text(40, 20, "outside");
    history.rebase(b, changed);
    EXPECT_TRUE(history.leadsFrom(changed));
    EXPECT_FALSE(history.leadsFrom(b));
    EXPECT_EQ(history.undoTarget(changed), a);
    EXPECT_EQ(history.redoTarget(changed), c);

    // A text the steps were not made with gives no text at all.
    const std::string other = text(40, 5, "other");
    EXPECT_THROW(history.undoTarget(other), ApplicationException);
    EXPECT_THROW(history.redoTarget(other), ApplicationException);
    EXPECT_THROW(history.rebase(other, a), ApplicationException);
    EXPECT_EQ(history.undoTarget(changed), a) << "a failed rebase changes nothing";
}

TEST(UndoHistory, AStepThatDoesNotStartWhereTheHistoryEndsDropsTheOlderOnes) {
    UndoHistory history;
    const std::string a = text(10);
    const std::string b = text(10, 1, "b");
    history.record("One", a, b, 100000);
    history.record("Two", text(10, 2, "behind"), text(10, 3, "c"), 100000);
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.undoText(), "Two");
}

/// Texts whose first line is their label: "label L".
UndoLabels firstLineLabels() {
    return {[](std::string_view text) {
                // Here text is the parameter and hides the helper above. The prefix holds six
                // characters and no newline, so end is at least 6 and end - 6 cannot wrap; "label
                // L" ends at 7 and yields "L".
                const size_t end = text.find('\n');
                return text.starts_with("label ") && end != std::string_view::npos ? std::string(text.substr(6, end - 6))
                                                                                   : std::string();
            },
            [](std::string_view text, std::string_view label) {
                const size_t end = text.find('\n');
                // A text without a label line comes back unchanged; otherwise the part from the
                // first newline on is kept and the label alone changes.
                if (!text.starts_with("label ") || end == std::string_view::npos) {
                    return std::string(text);
                }
                return "label " + std::string(label) + std::string(text.substr(end));
            }};
}

std::string labelled(const std::string& label, int changed = -1, const std::string& mark = "") {
    return "label " + label + "\n" + text(30, changed, mark);
}

TEST(UndoHistory, StepsReadATextUnderANewLabelAsUnderTheirOwn) {
    UndoHistory history;
    history.setLabels(firstLineLabels());
    history.record("One", labelled("L"), labelled("L", 3, "b"), 100000);
    history.record("Two", labelled("L", 3, "b"), labelled("L", 9, "c"), 100000);
    const size_t bytes = history.bytes();
    EXPECT_EQ(history.relabelling(), 0u);

    // The text at the position took label M by no step: nothing changes, and
    // every step gives its texts under M.
    EXPECT_TRUE(history.leadsFrom(labelled("M", 9, "c")));
    EXPECT_EQ(history.undoTarget(labelled("M", 9, "c")), labelled("M", 3, "b"));
    history.stepBack();
    EXPECT_EQ(history.undoTarget(labelled("M", 3, "b")), labelled("M"));
    EXPECT_EQ(history.redoTarget(labelled("M", 3, "b")), labelled("M", 9, "c"));
    EXPECT_EQ(history.bytes(), bytes);
    // A step made under M after those made under L, and a change outside the steps.
    history.record("Three", labelled("M", 3, "b"), labelled("M", 12, "d"), 100000);
    // Three starts under M where One ended under L. The two texts differ in the label alone, so
    // they count as joined and One is kept; Two was the redo entry and goes.
    EXPECT_EQ(history.size(), 2u) << "the older step leads on under the new label";
    history.stepBack();
    history.rebase(labelled("M", 3, "b"), labelled("M", 20, "outside"));
    EXPECT_EQ(history.undoTarget(labelled("M", 20, "outside")), labelled("M"));
    EXPECT_EQ(history.redoTarget(labelled("M", 20, "outside")), labelled("M", 12, "d"));
    // A text that differs in more than the label is none of the steps'.
    EXPECT_THROW(history.undoTarget(labelled("M", 5, "x")), ApplicationException);
}

TEST(UndoHistory, CountsTheStepsThatChangeTheLabelAsLongAsTheyAreKept) {
    UndoHistory history;
    history.setLabels(firstLineLabels());
    history.record("Move", labelled("L"), labelled("L", 1, "m"), 100000);
    history.record("Rename", labelled("L", 1, "m"), labelled("R", 1, "m"), 100000);
    EXPECT_EQ(history.relabelling(), 1u);
    // A step that changes the label reads only its own texts.
    EXPECT_FALSE(history.leadsFrom(labelled("M", 1, "m")));
    EXPECT_EQ(history.undoTarget(labelled("R", 1, "m")), labelled("L", 1, "m"));
    // Undone, then dropped by a new step.
    history.stepBack();
    EXPECT_EQ(history.relabelling(), 1u);
    history.record("Size", labelled("L", 1, "m"), labelled("L", 2, "s"), 100000);
    EXPECT_EQ(history.relabelling(), 0u);
    // Gone over budget, and closed open.
    history.open("Drag", labelled("L", 2, "s"));
    history.close(labelled("Q", 2, "s"), 100000);
    EXPECT_EQ(history.relabelling(), 1u);
    // A budget of 1 leaves room for no older step, so Drag, which took the label from L to Q, goes
    // and takes its count along.
    history.record("Paste", labelled("Q", 2, "s"), labelled("Q", 4, "p"), 1);
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.relabelling(), 0u);
    history.record("Rename", labelled("Q", 4, "p"), labelled("S", 4, "p"), 100000);
    history.clear();
    EXPECT_EQ(history.relabelling(), 0u);
    EXPECT_EQ(history.bytes(), 0u);
}

} // namespace
