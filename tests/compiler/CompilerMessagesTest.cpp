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
    messages.addError(3017, "Type mismatch", &node, nullptr, a);
    messages.addError(3017, "Type mismatch", &node, nullptr, a);
    messages.addError(3017, "Type mismatch", &node, nullptr, b);
    messages.addError(3017, "Type mismatch", &node, nullptr, std::string("b"));
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.errorCount(), 2u);
    EXPECT_EQ(messages.get(0)->kind, MessageKind::Error);
    EXPECT_EQ(messages.get(1)->variableName, "b");

    messages.addWarning(2009, "Possible loop", &node, nullptr, nullptr);
    messages.addWarning(2009, "Possible loop", &node, nullptr, nullptr);
    messages.addInfo("note", nullptr, nullptr, nullptr);
    messages.addInfo("note", nullptr, nullptr, nullptr);
    EXPECT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages.errorCount(), 2u);
    EXPECT_EQ(messages.get(3)->kind, MessageKind::Info);
    EXPECT_EQ(messages.get(3)->id, 0);
}

TEST(CompilerMessages, ErrorsStopAtTheLimitWarningsDoNot) {
    CompilerMessages messages;
    for (int i = 0; i < 105; ++i) {
        messages.addError(2008, "Type not resolved " + std::to_string(i), nullptr, nullptr, nullptr);
    }
    messages.addPositionedError(1101, "Expected expression.", "a.lus", 1, 2, 3);
    EXPECT_EQ(messages.errorCount(), 100u);
    EXPECT_EQ(messages.size(), 100u);
    EXPECT_EQ(messages.get(99)->text, "Type not resolved 99");
    messages.addWarning(2009, "still reported", nullptr, nullptr, nullptr);
    EXPECT_EQ(messages.size(), 101u);
    EXPECT_EQ(messages.get(100)->kind, MessageKind::Warning);

    messages.clear();
    EXPECT_EQ(messages.errorCount(), 0u);
    messages.addError(2008, "again", nullptr, nullptr, nullptr);
    EXPECT_EQ(messages.size(), 1u);
}

TEST(CompilerMessages, DetailLinesAttachToTheLastMessage) {
    Node node("A");
    CompilerMessages messages;
    messages.addDetail("alone", &node, nullptr, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.get(0)->kind, MessageKind::Detail);
    EXPECT_EQ(messages.get(0)->id, 0);

    messages.addWarning(2009, "warning", nullptr, nullptr, nullptr);
    messages.addDetail("under the warning", nullptr, nullptr, nullptr);
    ASSERT_EQ(messages.get(1)->details.size(), 1u);
    EXPECT_EQ(messages.get(1)->details[0]->text, "under the warning");
    EXPECT_EQ(messages.get(1)->details[0]->kind, MessageKind::Detail);

    messages.addError(2006, "Recursion in node A.", &node, nullptr, nullptr);
    messages.addDetail("called by A", &node, nullptr, nullptr);
    messages.addDetail("called by A", &node, nullptr, nullptr);
    EXPECT_EQ(messages.get(2)->details.size(), 2u);
    // A message that gained detail lines no longer hides the same wording.
    messages.addError(2006, "Recursion in node A.", &node, nullptr, nullptr);
    EXPECT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages.errorCount(), 2u);
    messages.addError(2006, "Recursion in node A.", &node, nullptr, nullptr);
    EXPECT_EQ(messages.size(), 4u);

    // A dropped duplicate leaves its detail lines to the message then last.
    messages.addError(2006, "Recursion in node A.", &node, nullptr, nullptr);
    messages.addDetail("called by B", nullptr, nullptr, nullptr);
    EXPECT_EQ(messages.get(3)->details.size(), 1u);
    EXPECT_EQ(messages.size(), 4u);
}

TEST(CompilerMessages, ContextNamesFillMissingObjects) {
    Node node("Top");
    Equation equation(&node, OP_ADD, "Add1");
    CompilerMessages messages;
    messages.setNode(&node);
    messages.addError(4001, "generator error", nullptr, nullptr, nullptr);
    messages.addError(3003, "lookup", nullptr, &equation, nullptr);
    messages.addPositionedError(1101, "Expected expression.", "f.lus", 3, 7, 2);
    const CompilerMessage* positioned = messages.get(2);
    EXPECT_EQ(messages.get(0)->nodeName, "Top");
    EXPECT_EQ(messages.get(1)->equationName, "Add1");
    EXPECT_EQ(messages.get(1)->line, 0);
    EXPECT_EQ(positioned->nodeName, "");
    EXPECT_EQ(positioned->fileName, "f.lus");
    EXPECT_EQ(positioned->line, 3);
    EXPECT_EQ(positioned->column, 7);
    EXPECT_EQ(positioned->length, 2);

    messages.clear();
    messages.addError(4001, "generator error", nullptr, nullptr, nullptr);
    EXPECT_EQ(messages.get(0)->nodeName, "");
}

TEST(CompilerMessages, AddUniqueTakesOwnership) {
    CompilerMessages messages;
    auto first = std::make_unique<CompilerMessage>();
    first->id = 1001;
    first->text = "Syntax error";
    auto second = std::make_unique<CompilerMessage>();
    second->id = 1001;
    second->text = "Syntax error";
    EXPECT_TRUE(messages.addUnique(std::move(first)));
    EXPECT_FALSE(messages.addUnique(std::move(second)));
    EXPECT_EQ(messages.size(), 1u);
    // addUnique counts no error: only the add operations do.
    EXPECT_EQ(messages.errorCount(), 0u);
}

} // namespace
