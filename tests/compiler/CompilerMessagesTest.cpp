/*
 * Checks the list that collects the compiler's errors, warnings, notes and detail lines. Each
 * added message is compared with those held, counted and either stored or dropped, and a detail
 * line shares the fate of the message added before it. Errors are held up to a fixed limit, while
 * a second counter goes on counting the ones dropped. Clearing the list resets the counters and
 * the context node together with the messages.
 */
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"

#include <gtest/gtest.h>

namespace {

TEST(CompilerMessages, ExactDuplicatesAreKeptOnce) {
    Node node("n");
    Variable* a = node.addLocal("a");
    Variable* b = node.addLocal("b");
    CompilerMessages messages;
    // Four errors are added and two held: the repeat for a is dropped, and so is the last one,
    // because a variable given as an object and one given by its name compare equal.
    messages.addError(3017, "Type mismatch", &node, nullptr, a);
    messages.addError(3017, "Type mismatch", &node, nullptr, a);
    messages.addError(3017, "Type mismatch", &node, nullptr, b);
    messages.addError(3017, "Type mismatch", &node, nullptr, std::string("b"));
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.errorCount(), 2u);
    // A step that meets a held fault again has met an error all the same.
    EXPECT_EQ(messages.errorsMet(), 4u);
    EXPECT_EQ(messages.get(0)->kind, MessageKind::Error);
    EXPECT_EQ(messages.get(1)->variableName, "b");

    // Warnings and notes are held once as well, which makes 2 + 1 + 1 = 4 messages, but neither
    // adds to the error count.
    messages.addWarning(2009, "Possible loop", &node);
    messages.addWarning(2009, "Possible loop", &node);
    messages.addInfo("note");
    messages.addInfo("note");
    EXPECT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages.errorCount(), 2u);
    EXPECT_EQ(messages.get(3)->kind, MessageKind::Info);
    EXPECT_EQ(messages.get(3)->id, 0);
}

TEST(CompilerMessages, ErrorsStopAtTheLimitWarningsDoNot) {
    CompilerMessages messages;
    // The number in the text makes each error distinct; equal ones would be merged and the limit
    // would not be reached.
    for (int i = 0; i < 105; ++i) {
        messages.addError(2008, "Type not resolved " + std::to_string(i));
    }
    // A positioned error falls under the same limit. It makes 105 + 1 = 106 errors met, of which
    // 100 are held.
    messages.addPositionedError(1101, "Expected expression.", "a.lus", 1, 2, 3);
    EXPECT_EQ(messages.errorCount(), 100u);
    EXPECT_EQ(messages.errorsMet(), 106u);
    EXPECT_EQ(messages.size(), 100u);
    EXPECT_EQ(messages.get(99)->text, "Type not resolved 99");
    messages.addWarning(2009, "still reported");
    EXPECT_EQ(messages.size(), 101u);
    EXPECT_EQ(messages.get(100)->kind, MessageKind::Warning);

    // Clearing also resets the limit, so the next error is held again.
    messages.clear();
    EXPECT_EQ(messages.errorCount(), 0u);
    EXPECT_EQ(messages.errorsMet(), 0u);
    messages.addError(2008, "again");
    EXPECT_EQ(messages.size(), 1u);
}

TEST(CompilerMessages, DetailLinesAttachToTheLastMessage) {
    Node node("A");
    CompilerMessages messages;
    // With no message before it, a detail line becomes an entry of its own.
    messages.addDetail("alone", &node);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.get(0)->kind, MessageKind::Detail);
    EXPECT_EQ(messages.get(0)->id, 0);

    messages.addWarning(2009, "warning");
    messages.addDetail("under the warning");
    ASSERT_EQ(messages.get(1)->details.size(), 1u);
    EXPECT_EQ(messages.get(1)->details[0]->text, "under the warning");
    EXPECT_EQ(messages.get(1)->details[0]->kind, MessageKind::Detail);

    messages.addError(2006, "Recursion in node A.", &node);
    // Equal detail lines under one message are both kept; the rule against duplicates covers
    // messages.
    messages.addDetail("called by A", &node);
    messages.addDetail("called by A", &node);
    EXPECT_EQ(messages.get(2)->details.size(), 2u);
    // A message that gained detail lines no longer hides the same wording.
    messages.addError(2006, "Recursion in node A.", &node);
    EXPECT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages.errorCount(), 2u);
    messages.addError(2006, "Recursion in node A.", &node);
    EXPECT_EQ(messages.size(), 4u);

    // A dropped message takes its detail lines with it: none joins the message before.
    messages.addError(2006, "Recursion in node A.", &node);
    messages.addDetail("called by B");
    EXPECT_EQ(messages.get(3)->details.size(), 0u);
    EXPECT_EQ(messages.size(), 4u);
}

TEST(CompilerMessages, AWarningOrADetailLineKeepsItsPlace) {
    Node node("A");
    CompilerMessages messages;
    const MessagePlace place{"/p/a.lus", 3, 7, 4};
    messages.addWarning(3024, "dropped", &node, nullptr, place);
    messages.addWarning(3024, "dropped", &node, nullptr, place);
    messages.addWarning(3024, "dropped", &node, nullptr, MessagePlace{"/p/a.lus", 4, 7, 4});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.errorCount(), 0u);
    EXPECT_EQ(messages.get(0)->kind, MessageKind::Warning);
    EXPECT_EQ(messages.get(0)->fileName, "/p/a.lus");
    EXPECT_EQ(messages.get(0)->line, 3);
    EXPECT_EQ(messages.get(0)->column, 7);
    EXPECT_EQ(messages.get(0)->length, 4);

    messages.addError(2006, "Recursion in node A.", &node);
    messages.addDetail("called by A", &node, nullptr, place);
    ASSERT_EQ(messages.get(2)->details.size(), 1u);
    // The reference points into the list, which owns the detail line, so it is valid just as long
    // as the message is held.
    const CompilerMessage& detail = *messages.get(2)->details[0];
    EXPECT_EQ(detail.kind, MessageKind::Detail);
    EXPECT_EQ(detail.nodeName, "A");
    EXPECT_EQ(detail.fileName, "/p/a.lus");
    EXPECT_EQ(detail.line, 3);
    EXPECT_EQ(detail.column, 7);
}

TEST(CompilerMessages, DetailLinesOfAnErrorPastTheLimitAreDropped) {
    Node node("A");
    CompilerMessages messages;
    // Fills the list exactly to the limit, so the very next error is dropped.
    for (uint32_t i = 0; i < CompilerMessages::errorLimit; ++i) {
        messages.addError(2008, "Type not resolved " + std::to_string(i));
    }
    messages.addError(2001, "Causality loop involving the following signals:");
    messages.addDetail("", &node, nullptr, node.addLocal("x"));
    messages.addPositionedError(1101, "Expected expression.", "a.lus", 1, 2, 3);
    messages.addDetail("after the positioned error");
    EXPECT_EQ(messages.size(), CompilerMessages::errorLimit);
    // Both detail lines followed a dropped error. Had they gone to the last held message, they
    // would show up here under an unrelated fault.
    EXPECT_TRUE(messages.get(CompilerMessages::errorLimit - 1)->details.empty());

    // A warning is still held, and its detail lines join it.
    messages.addWarning(2009, "still reported");
    messages.addDetail("under the warning");
    ASSERT_EQ(messages.size(), CompilerMessages::errorLimit + 1);
    EXPECT_EQ(messages.get(CompilerMessages::errorLimit)->details.size(), 1u);
}

TEST(CompilerMessages, ContextNamesFillMissingObjects) {
    Node node("Top");
    Equation equation(&node, OP_ADD, "Add1");
    CompilerMessages messages;
    // From here on the node stands in for one that an added message does not name.
    messages.setNode(&node);
    messages.addError(4001, "generator error");
    // No node is passed here, just the equation; line stays 0 because Add1 has no place in a
    // source text.
    messages.addError(3003, "lookup", nullptr, &equation);
    messages.addPositionedError(1101, "Expected expression.", "f.lus", 3, 7, 2);
    const CompilerMessage* positioned = messages.get(2);
    EXPECT_EQ(messages.get(0)->nodeName, "Top");
    EXPECT_EQ(messages.get(1)->equationName, "Add1");
    EXPECT_EQ(messages.get(1)->line, 0);
    // A positioned error does not take the context node; its file, line and column say where it
    // belongs.
    EXPECT_EQ(positioned->nodeName, "");
    EXPECT_EQ(positioned->fileName, "f.lus");
    EXPECT_EQ(positioned->line, 3);
    EXPECT_EQ(positioned->column, 7);
    EXPECT_EQ(positioned->length, 2);

    // Clearing forgets the context node too, so a caller that goes on has to set it again.
    messages.clear();
    messages.addError(4001, "generator error");
    EXPECT_EQ(messages.get(0)->nodeName, "");
}

TEST(CompilerMessages, AddUniqueTakesOwnership) {
    CompilerMessages messages;
    auto first = std::make_unique<CompilerMessage>();
    first->id = 1001;
    // Two separate objects with equal content: the comparison goes by content and not by pointer.
    first->text = "Syntax error";
    auto second = std::make_unique<CompilerMessage>();
    second->id = 1001;
    second->text = "Syntax error";
    EXPECT_TRUE(messages.addUnique(std::move(first)));
    // False tells that the message was not added. The caller has moved it away all the same and
    // must not use it afterwards.
    EXPECT_FALSE(messages.addUnique(std::move(second)));
    EXPECT_EQ(messages.size(), 1u);
    // addUnique counts no error: only the add operations do.
    EXPECT_EQ(messages.errorCount(), 0u);
}

} // namespace
