/*
 * Checks how the bindings of an equation, given by name or by position, find the formal ports of a
 * primitive operation or of a called node. A test builds equations by hand, sets the called node
 * where there is one, runs resolveBindings and then looks at the kind and formal of each binding.
 * Type resolution and the node's checks come after that step, and unbind takes its results back.
 * Mistakes in a program end up as messages, while misuse by the building code throws an internal
 * error.
 */
#include "NodeBuilder.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "foundation/Log.h"

#include <gtest/gtest.h>

using namespace testing_nodes;

namespace {

/// f(u : int; const k : int) returns (y : real)
std::unique_ptr<Node> makeCallee() {
    // The order of declaration is what positions refer to: u is input 0, and the constant k takes
    // part as input 1. The caller must keep the returned node alive, because setCalledNode is
    // given a bare pointer; the tests declare it before the calling node so that it dies later.
    auto callee = std::make_unique<Node>("f");
    declare(*callee, "u", VariableKind::Input, "int");
    declare(*callee, "k", VariableKind::Constant, "int");
    declare(*callee, "y", VariableKind::Output, "real");
    primitive(*callee, OP_DT, "Dt1", {{"o", "y"}});
    return callee;
}

TEST(BindingResolution, PrimitiveFormalsByNameAndPosition) {
    Node node("n");
    // Bindings are read back in the order they were added: 0 is i0, 1 is o, 2 is the positional
    // one and 3 the constant.
    auto add = std::make_unique<Equation>(&node, OP_ADD, "Add1");
    add->addBinding("i0", "a", BindingKind::Unresolved);
    add->addBinding("o", "c", BindingKind::Unresolved);
    // The position counts inputs, not bindings: this is the third binding added, yet position 1
    // makes it i1.
    add->addBinding(1, "b", BindingKind::Input);
    add->setConstant("gain", "2");
    Equation* equation = node.addEquation(std::move(add));
    CompilerMessages messages;
    EXPECT_TRUE(equation->resolveBindings(messages));
    EXPECT_EQ(equation->getBinding(0).kind, BindingKind::Input);
    EXPECT_EQ(equation->getBinding(1).kind, BindingKind::Output);
    EXPECT_EQ(equation->getBinding(2).formal(), "i1");
    // Resolution leaves the kind of a constant as it was.
    EXPECT_EQ(equation->getBinding(3).kind, BindingKind::Constant);

    // call adds the inputs before the outputs, so x is binding 0 and z is binding 1.
    Equation* pre = call(node, "Pre", "Pre1", {"x"}, {"z"});
    EXPECT_TRUE(pre->resolveBindings(messages));
    EXPECT_EQ(pre->getBinding(0).formal(), "i0");
    EXPECT_EQ(pre->getBinding(1).formal(), "o");
    EXPECT_EQ(messages.size(), 0u);
}

TEST(BindingResolution, PrimitiveErrorsNameTheOperation) {
    struct Case {
        const char* callee;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        const char* byName; // an extra formal bound by name, or nullptr
        const char* expected;
    };
    // Sin takes one input, Add has one output and Value takes no input, so one surplus argument is
    // enough in each. The last case gives Add a single input and still expects just the unknown
    // name: a missing operand is not reported by this step.
    const Case cases[] = {
        {"Sin", {"a", "b"}, {"y"}, nullptr, "3015 Too many parameters in equation E of node Sin."},
        {"Add", {"a", "b"}, {"y", "z"}, nullptr, "3016 Too many lvalues in equation E of node Add."},
        {"Value", {"a"}, {"y"}, nullptr, "3015 Too many parameters in equation E of node Value."},
        {"Add", {"a"}, {"y"}, "x", "3014 No port with name x in equation E of node Add."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Node node("n");
        Equation* equation = call(node, c.callee, "E", c.inputs, c.outputs);
        if (c.byName) {
            equation->addBinding(c.byName, "w", BindingKind::Unresolved);
        }
        CompilerMessages messages;
        EXPECT_FALSE(equation->resolveBindings(messages));
        EXPECT_EQ(messageTexts(messages), std::vector<std::string>{c.expected});
        // The text names the called operation, whereas the nodeName field holds the node that
        // contains the equation.
        EXPECT_EQ(messages.get(0)->nodeName, "n");
        EXPECT_EQ(messages.get(0)->equationName, "E");
        // The deep check reports the same binding again, never a crash downstream.
        CompilerMessages again;
        // The second list is separate because an exact duplicate is kept once, so a repeated
        // report would not show in the first.
        EXPECT_FALSE(node.checkBindingsResolved(again));
        EXPECT_EQ(messageTexts(again), std::vector<std::string>{c.expected});
    }
}

TEST(BindingResolution, CallBindingsTakeTheCalleePorts) {
    auto callee = makeCallee();
    Node node("n");
    // The constant k can be filled by position with a signal, here b.
    Equation* byPosition = call(node, "f", "f1", {"a", "b"}, {"c"});
    auto byName = std::make_unique<Equation>(&node, "f", "f2");
    byName->addBinding("u", "a", BindingKind::Unresolved);
    // The kind given here is wrong on purpose: y is an output of the callee, and resolution
    // corrects Input to Output.
    byName->addBinding("y", "c", BindingKind::Input);
    Equation* named = node.addEquation(std::move(byName));

    CompilerMessages messages;
    // Without a called node the resolution fails but reports nothing, so false does not imply a
    // message. The same equation resolves once the node is set.
    EXPECT_FALSE(byPosition->resolveBindings(messages));
    EXPECT_EQ(messages.size(), 0u);
    byPosition->setCalledNode(callee.get());
    named->setCalledNode(callee.get());
    EXPECT_TRUE(byPosition->resolveBindings(messages));
    EXPECT_TRUE(named->resolveBindings(messages));
    EXPECT_EQ(byPosition->getBinding(0).formal(), "u");
    EXPECT_EQ(byPosition->getBinding(1).formal(), "k");
    EXPECT_EQ(byPosition->getBinding(2).formal(), "y");
    EXPECT_EQ(named->getBinding(0).kind, BindingKind::Input);
    EXPECT_EQ(named->getBinding(1).kind, BindingKind::Output);
    EXPECT_EQ(messages.size(), 0u);

    // getFormal returns the callee's own variable, not a copy. A null message list is accepted.
    EXPECT_EQ(byPosition->getFormal(1, nullptr), callee->findVariable("k"));
    EXPECT_EQ(named->getFormal(1, nullptr), callee->findVariable("y"));
}

TEST(BindingResolution, CallBindingErrors) {
    auto callee = makeCallee();
    Node node("n");
    // The callee has two inputs and one output, so both the third input and the second output are
    // surplus. Both are reported: the first fault does not end the resolution.
    Equation* tooMany = call(node, "f", "f1", {"a", "b", "c"}, {"y", "z"});
    tooMany->setCalledNode(callee.get());
    auto byName = std::make_unique<Equation>(&node, "f", "f2");
    byName->addBinding("nope", "a", BindingKind::Unresolved);
    Equation* unknownPort = node.addEquation(std::move(byName));
    unknownPort->setCalledNode(callee.get());
    // Without a called node the count comes from the bindings; the message names the callee.
    Equation* unbound = call(node, "g", "g1", {}, {});
    // Position 2 asks for a third input, while this binding is the single one there is.
    unbound->addBinding(2, "x", BindingKind::Input);

    CompilerMessages messages;
    EXPECT_FALSE(tooMany->resolveBindings(messages));
    EXPECT_FALSE(unknownPort->resolveBindings(messages));
    EXPECT_FALSE(unbound->resolveBindings(messages));
    // Messages stand in the order of the resolve calls, and within f1 the inputs come before the
    // outputs.
    EXPECT_EQ(messageTexts(messages), (std::vector<std::string>{
                                          "3015 Too many parameters in equation f1 of node f.",
                                          "3016 Too many lvalues in equation f1 of node f.",
                                          "3014 No port with name nope in equation f2 of node f.",
                                          "3015 Too many parameters in equation g1 of node g.",
                                      }));
    CompilerMessages formals;
    // A failed lookup returns null and reports under 3008, not the 3014 of the resolution. With a
    // null list it returns null silently, so the caller has to test the result.
    EXPECT_EQ(unknownPort->getFormal(0, &formals), nullptr);
    EXPECT_EQ(messageTexts(formals),
              std::vector<std::string>{"3008 No port with name nope in equation f2 of node f."});
    EXPECT_EQ(unknownPort->getFormal(0, nullptr), nullptr);
    // A missing called node is a different matter from an unknown port: it throws even when no
    // list is given.
    EXPECT_EQ(thrownText([&] { unbound->getFormal(0, nullptr); }),
              "Internal error in Equation::getFormal(): No called node.");
}

TEST(BindingResolution, BuilderFaultsStayInternal) {
    Node node("n");
    Equation* equation = call(node, "Add", "Add1", {}, {});
    // Position 0 with an unresolved kind could mean the first input or the first output. Nothing
    // in the binding decides it, so this throws and leaves no message for the user.
    equation->addBinding(0, "a", BindingKind::Unresolved);
    CompilerMessages messages;
    EXPECT_EQ(
        thrownText([&] { equation->resolveBindings(messages); }),
        "Internal error in Equation::resolveBindingFormal(): Insufficient syntactic information for kind "
        "resolution.");
    // This equation lives on the stack and is not added to the node, which it just refers to.
    Equation none(&node, OP_NONE, "None1");
    EXPECT_EQ(thrownText([&] { none.resolveTypes(messages); }),
              "Internal error in Equation::resolveTypes(): Illegal operation OP_NONE.");
}

TEST(BindingResolution, InstanceConstantStaysAConstant) {
    auto callee = makeCallee();
    Node node("n");
    declare(node, "a", VariableKind::Input, "int");
    declare(node, "c", VariableKind::Output, "real");
    auto instance = std::make_unique<Equation>(&node, "f", "f1");
    instance->addBinding("u", "a", BindingKind::Unresolved);
    instance->addBinding("y", "c", BindingKind::Unresolved);
    // k is fixed by a value instead of a signal. It is added last and so becomes binding 2.
    instance->setConstant("k", "3");
    Equation* equation = node.addEquation(std::move(instance));
    equation->setCalledNode(callee.get());

    CompilerMessages messages;
    EXPECT_TRUE(equation->resolveBindings(messages));
    EXPECT_EQ(equation->getBinding(2).kind, BindingKind::Constant);
    // Although its kind stays Constant, the binding still leads to the callee's port k.
    EXPECT_EQ(equation->getFormal(2, &messages), callee->findVariable("k"));
    // Types are resolved before the checks, since checkPortTypes compares what this step settles.
    // checkInputsBound accepts k as bound through its constant, and the empty list at the end
    // covers all these steps together.
    node.resolveTypes(messages);
    EXPECT_TRUE(node.checkInputsBound(messages));
    EXPECT_TRUE(node.checkConstants(messages));
    EXPECT_TRUE(node.checkPortTypes(messages));
    EXPECT_TRUE(node.checkRecursive(messages));
    EXPECT_EQ(messageTexts(messages), std::vector<std::string>{});

    // A constant given to a port that is no input of the callee.
    auto other = std::make_unique<Equation>(&node, "f", "f1");
    // y does exist in the callee, but as an output; for a constant it counts as no port, hence the
    // message for an unknown name.
    other->setConstant("y", "1");
    Equation* toOutput = node.addEquation(std::move(other));
    toOutput->setCalledNode(callee.get());
    EXPECT_FALSE(toOutput->resolveBindings(messages));
    EXPECT_EQ(messageTexts(messages),
              std::vector<std::string>{"3014 No port with name y in equation f1 of node f."});
}

TEST(BindingResolution, UnbindClearsWhatBindingDecided) {
    auto callee = makeCallee();
    Node node("n");
    // The type any is a placeholder that type resolution may replace.
    declare(node, "a", VariableKind::Local, "any");
    Equation* equation = call(node, "f", "f1", {"a"}, {"b"});
    // Added after the input a and the output b, so the constant is binding 2.
    equation->setConstant("k", "3");
    node.addLocal("b");
    equation->setCalledNode(callee.get());
    CompilerMessages messages;
    ASSERT_TRUE(equation->resolveBindings(messages));
    node.resolveTypes(messages);
    // a takes the type int from u, the port it is bound to by position.
    EXPECT_EQ(node.findVariable("a")->getType(), "int");
    // unbind also resets the types of the bound signals to any, so a later resolution can start
    // afresh.
    EXPECT_TRUE(equation->unbind());
    EXPECT_EQ(node.findVariable("a")->getType(), "any");
    EXPECT_EQ(node.findVariable("b")->getType(), "any");
    // The formal of a was derived from its position and is cleared. The name k was given with the
    // constant, not derived, and is kept.
    EXPECT_EQ(equation->getBinding(0).formal(), "");
    EXPECT_EQ(equation->getBinding(2).formal(), "k");
    EXPECT_EQ(messages.size(), 0u);
}

} // namespace
