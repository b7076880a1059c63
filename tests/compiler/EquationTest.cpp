/*
 * These GoogleTest cases pin down how an Equation picks its operation from a block name, stores
 * bindings from formal parameters to actual signals, looks those signals up in its Node, and
 * prints itself. A typical case builds a Node, adds signals and equations, acts on one Equation
 * and compares its state or dump text. Broken internal rules surface as thrown text captured by
 * thrownText, while problems in the compiled model land in a CompilerMessages list. A binding can
 * hold plain text or a cached Variable, and look-ups turn the first into the second, so the order
 * of calls before a check matters.
 */
#include "NodeBuilder.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "foundation/Log.h"

#include <gtest/gtest.h>

using namespace testing_nodes;

namespace {

// Several block names may share one operation, as the four input names do. Matching is exact: a
// lower-case "add", a trailing space or an empty name falls through to OP_NODE, the operation of a
// call to another node. Even "None" is treated as such a call and does not select OP_NONE.
TEST(Operations, BlockNamesSelectOperations) {
    struct Case {
        const char* name;
        Operation operation;
    };
    const Case cases[] = {
        {"Input", OP_INPUT},
        {"BoolInput", OP_INPUT},
        {"IntInput", OP_INPUT},
        {"RealInput", OP_INPUT},
        {"Output", OP_OUTPUT},
        {"RealOutput", OP_OUTPUT},
        {"Bool", OP_BOOL},
        {"If", OP_IF},
        {"Xor", OP_XOR},
        {"GreaterEqual", OP_GREATEREQUAL},
        {"Gain", OP_GAIN},
        {"Value", OP_VALUE},
        {"FollowedBy", OP_FOLLOWEDBY},
        {"Dt", OP_DT},
        {"Arctan2", OP_ARCTAN2},
        {"Slice", OP_SLICE},
        {"add", OP_NODE},
        {"Add ", OP_NODE},
        {"", OP_NODE},
        {"MyFilter", OP_NODE},
        {"None", OP_NODE},
    };
    for (const Case& c : cases) {
        // All rows share the same assertion, so the trace is what tells which name failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Equation::operationFromName(c.name), c.operation);
    }
    // Every primitive name selects its own operation.
    for (int value = OP_INPUT; value < OP_NODE; ++value) {
        // The round trip walks the enum as a gapless range from OP_INPUT up to, but excluding,
        // OP_NODE. A new primitive placed in that range needs a name that maps back to it; one
        // placed after OP_NODE would escape this check.
        EXPECT_EQ(Equation::operationFromName(operationName(static_cast<Operation>(value))), value);
    }
}

// The counts come from different places: the operation decides them for a primitive, the bindings
// for a call without a callee, and the callee's own interface once it is set.
TEST(Operations, InputAndOutputCounts) {
    Node callee("f");
    callee.addInput("a");
    callee.addConstant("k");
    callee.addOutput("y");
    callee.addOutput("z");
    Node node("n");
    struct Case {
        Operation operation;
        std::size_t inputs;
    };
    for (const Case& c : {Case{OP_NONE, 0}, Case{OP_VALUE, 0}, Case{OP_DT, 0}, Case{OP_GAIN, 1},
                          Case{OP_PRE, 1}, Case{OP_SLICE, 1}, Case{OP_ADD, 2}, Case{OP_IF, 3}}) {
        Equation equation(&node, c.operation, "e");
        // The extra constant must not shift the counts: OP_VALUE still reports 0 inputs and
        // OP_GAIN still 1.
        equation.setConstant("gain", "2");
        EXPECT_EQ(equation.getInputCount(), c.inputs) << operationName(c.operation);
        EXPECT_EQ(equation.getOutputCount(), 1u);
    }
    // With no callee yet, the Input at position 0 and the Constant at position 1 both count as
    // inputs, giving 2, and the single Output gives 1. After setCalledNode the output count rises
    // to 2 with no binding added, because the callee declares y and z.
    Equation unbound(&node, "f", "f1");
    unbound.addBinding(0, "a", BindingKind::Input);
    unbound.addBinding(1, "2", BindingKind::Constant);
    unbound.addBinding(0, "y", BindingKind::Output);
    EXPECT_EQ(unbound.getInputCount(), 2u);
    EXPECT_EQ(unbound.getOutputCount(), 1u);
    unbound.setCalledNode(&callee);
    EXPECT_EQ(unbound.getInputCount(), 2u);
    EXPECT_EQ(unbound.getOutputCount(), 2u);

    Equation input(&node, "IntInput", "x");
    input.addBinding("o", "c", BindingKind::Output);
    EXPECT_EQ(input.getInputCount(), 0u);
    EXPECT_EQ(input.getOutputCount(), 1u);
}

// The constructor taking an operation has no place for a callee name, so it rejects OP_NODE. The
// one taking a block name accepts an unknown name such as "Filter", turns it into a call and keeps
// the name as the callee's.
TEST(EquationBuilding, PrimitiveConstructorRefusesNodeCalls) {
    Node node("n");
    EXPECT_EQ(thrownText([&] { Equation(&node, OP_NODE, "f1"); }),
              "Internal error in Equation::Equation(): OP_NODE not allowed in primitive constructor for "
              "equation f1.");
    Equation call(&node, "Filter", "Filter1");
    EXPECT_EQ(call.getOperation(), OP_NODE);
    EXPECT_EQ(call.getCalleeName(), "Filter");
    Equation sum(&node, OP_ADD, "Add1");
    EXPECT_EQ(sum.getCalleeName(), "");
}

// A formal name, or a position together with a kind, may stand for one actual only. Repeating the
// same binding is harmless and adds nothing; a different actual for the same key throws.
TEST(EquationBuilding, BindingRules) {
    Node node("n");
    Equation equation(&node, OP_ADD, "Add1");
    equation.addBinding("i0", "a", BindingKind::Input);
    equation.addBinding("i0", "a", BindingKind::Input);
    EXPECT_EQ(equation.getBindingCount(), 1u);
    EXPECT_EQ(thrownText([&] { equation.addBinding("i0", "b", BindingKind::Input); }),
              "Internal error in Equation::addBinding(): Formal i0 bound to several variables in node n.");
    EXPECT_EQ(thrownText([&] { equation.addBinding("i1", "", BindingKind::Input); }),
              "Internal error in Equation::addBinding(): actualName is empty for formal i1.");

    Equation positional(&node, "f", "f1");
    positional.addBinding(0, "a", BindingKind::Input);
    // Position 0 holds an Input and a Constant side by side because the kind is part of the key.
    // The third call repeats the first one, so the count stays at 2, whereas "b" as a second Input
    // at position 0 is refused.
    positional.addBinding(0, "2", BindingKind::Constant);
    positional.addBinding(0, "a", BindingKind::Input);
    EXPECT_EQ(positional.getBindingCount(), 2u);
    EXPECT_EQ(thrownText([&] { positional.addBinding(0, "b", BindingKind::Input); }),
              "Internal error in Equation::addBinding(): Parameter 0 bound to several variables in node n.");
    EXPECT_EQ(thrownText([&] { positional.addBinding(3, "", BindingKind::Output); }),
              "Internal error in Equation::addBinding(): actualName is empty for parameter 3.");
    // The refused calls must leave the list as it was, without a half-added entry.
    EXPECT_EQ(positional.getBindingCount(), 2u);
    EXPECT_EQ(positional.getBinding(1).position, 0u);
    // A positional binding has no formal name until it is resolved against a callee; a named one
    // carries the marker Binding::byName instead of a position.
    EXPECT_EQ(positional.getBinding(1).formal(), "");
    EXPECT_EQ(equation.getBinding(0).position, Binding::byName);

    // A binding to a known signal follows the same rules, cached from the start.
    Variable* c = node.addLocal("c");
    Variable* d = node.addLocal("d");
    Equation named(&node, OP_NOT, "Not1");
    named.bindNamedSignal("o", c, BindingKind::Output);
    named.bindNamedSignal("o", c, BindingKind::Output);
    EXPECT_EQ(named.getBindingCount(), 1u);
    EXPECT_EQ(named.getBinding(0).variable(), c);
    EXPECT_EQ(named.getBinding(0).actual(), "c");
    EXPECT_EQ(thrownText([&] { named.bindNamedSignal("o", d, BindingKind::Output); }),
              "Internal error in Equation::addBinding(): Formal o bound to several variables in node n.");
}

// setConstant creates a Constant binding when the formal is new. When the formal is already bound
// it overwrites the text only, even with an empty string, and leaves the kind alone, so i0 stays
// Unresolved.
TEST(EquationBuilding, SetConstantReplacesTextAndKeepsKind) {
    Node node("n");
    Equation gain(&node, OP_GAIN, "Gain1");
    gain.setConstant("gain", "2");
    gain.setConstant("gain", "");
    ASSERT_EQ(gain.getBindingCount(), 1u);
    EXPECT_EQ(gain.getBinding(0).actual(), "");
    EXPECT_EQ(gain.getBinding(0).kind, BindingKind::Constant);
    gain.addBinding("i0", "u", BindingKind::Unresolved);
    gain.setConstant("i0", "v");
    EXPECT_EQ(gain.getBinding(1).actual(), "v");
    EXPECT_EQ(gain.getBinding(1).kind, BindingKind::Unresolved);

    // Starting from Output, a value neither look-up should return, proves that getActualName
    // writes the kind in both cases. The kind is also what separates a constant with empty text
    // from a formal with no binding: both return "", but the latter reports Unresolved.
    BindingKind kind = BindingKind::Output;
    EXPECT_EQ(gain.getActualName("gain", kind), "");
    EXPECT_EQ(kind, BindingKind::Constant);
    EXPECT_EQ(gain.getActualName("o", kind), "");
    EXPECT_EQ(kind, BindingKind::Unresolved);
    // findBinding searches by actual text, not by formal, and returns the index of the binding or
    // -1.
    EXPECT_EQ(gain.findBinding("v"), 1);
    EXPECT_EQ(gain.findBinding("w"), -1);
}

// Copies, moves and assignments must keep the text intact on both sides of the inline limit, hence
// the lengths 15, 16 and 17 next to an empty and a long text.
TEST(EquationBuilding, BindingsKeepTextsOfEveryLength) {
    static const std::string formal = "i0";
    // Around the length a binding holds inside itself.
    for (const std::string text : {"", "a", "abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnopq",
                                   "a/very/long/call/path/name/of/a/flattened/signal_o"}) {
        SCOPED_TRACE(text);
        Binding binding(formal, text, BindingKind::Input, Binding::byName);
        EXPECT_EQ(binding.actual(), text);
        Binding copy(binding);
        // The target starts with another text, kind and position, so an assignment that skipped a
        // field could show up.
        Binding assigned(formal, "x", BindingKind::Output, 0);
        assigned = copy;
        Binding moved(std::move(copy));
        EXPECT_EQ(moved.actual(), text);
        EXPECT_EQ(assigned.actual(), text);
        EXPECT_EQ(assigned.kind, BindingKind::Input);
        // The source of the copy must still own its text after the copy has been moved away.
        EXPECT_EQ(binding.actual(), text);
        assigned = std::move(moved);
        EXPECT_EQ(assigned.actual(), text);
        // A part of its own text, which the binding must not free before copying.
        binding.setActual(binding.actual().substr(text.size() / 2));
        // For the 17-character text the split is at 17 / 2 = 8, which leaves the nine characters
        // "ijklmnopq".
        EXPECT_EQ(binding.actual(), text.substr(text.size() / 2));
    }

    Node node("n");
    const std::string longName = "n1/n2/n3/n4/n5/n6/n7/n8/signal_o";
    Variable* signal = node.addLocal(longName);
    // A binding that refers to a Variable takes its text from it, so a rename shows through. The
    // copy keeps that link, while uncache turns the original back into plain text.
    Binding cached(formal, signal, BindingKind::Input, Binding::byName);
    Binding copy(cached);
    EXPECT_EQ(copy.variable(), signal);
    // This has to come before the rename: uncache stores the name the signal has at that moment,
    // which is why the binding still reads longName afterwards.
    cached.uncache();
    node.renameVariable(signal, "renamed");
    EXPECT_EQ(cached.variable(), nullptr);
    EXPECT_EQ(cached.actual(), longName);
    EXPECT_EQ(copy.actual(), "renamed");
    // Setting a text drops the link to the Variable even though the binding had one; refer
    // restores it and the text follows the signal again.
    copy.setActual(longName);
    EXPECT_EQ(copy.variable(), nullptr);
    copy.refer(signal);
    EXPECT_EQ(copy.actual(), "renamed");
}
TEST(EquationLookups, UnknownSignalIsReportedOnlyWithAList) {
    Node node("n");
    Variable* a = node.addLocal("a");
    // Only "a" exists in the node; "ghost" and "c" are names without a signal.
    Equation* equation = primitive(node, OP_ADD, "Add1", {{"i0", "a"}, {"i1", "ghost"}, {"o", "c"}});
    EXPECT_EQ(equation->getVariable("i1"), nullptr);
    // A formal with no binding gives null just like an unknown signal.
    EXPECT_EQ(equation->getVariable("i2"), nullptr);
    CompilerMessages messages;
    EXPECT_EQ(equation->getVariable(1, &messages), nullptr);
    // A failed look-up caches nothing, which lets a later one succeed once the signal exists.
    EXPECT_EQ(equation->getBinding(1).variable(), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.get(0)->id, 3003);
    EXPECT_EQ(messages.get(0)->text, "Unknown signal ghost in node n.");
    EXPECT_EQ(messages.get(0)->nodeName, "n");
    EXPECT_EQ(messages.get(0)->equationName, "Add1");
    // The missing name appears in the message text only, as there is no Variable to attribute it
    // to.
    EXPECT_EQ(messages.get(0)->variableName, "");

    // A signal made later is found by the next look-up; found signals are cached.
    Variable* ghost = node.addLocal("ghost");
    EXPECT_EQ(equation->getVariable(1, &messages), ghost);
    EXPECT_EQ(equation->getVariable("i0"), a);
    EXPECT_EQ(equation->getBinding(0).variable(), a);
    EXPECT_EQ(dumpText(*equation), "Equation Add1: c = a + ghost;\n");
}

// The node has a local called "k" on purpose. A Constant binding with the same text must neither
// resolve to it nor be reported as unknown.
TEST(EquationLookups, ConstantTextNamesNoSignal) {
    Node node("n");
    node.addLocal("k");
    Equation* gain = primitive(node, OP_GAIN, "Gain1", {{"gain", "k"}});
    CompilerMessages messages;
    EXPECT_EQ(gain->getVariable("gain", &messages), nullptr);
    EXPECT_EQ(messages.size(), 0u);
}

// Binding a call to its callee names its positional formals, caches signals and lets types be
// refined. unbind has to undo all of this so that the call can be bound afresh.
TEST(EquationChanges, UnbindReturnsACallToItsUnboundState) {
    Node callee("f");
    callee.addInput("u");
    callee.addOutput("y");
    Node node("n");
    declare(node, "a", VariableKind::Local, "numeric");
    Equation* f1 = call(node, "f", "f1", {"a"}, {"missing"});
    f1->setConstant("k", "3");
    // The callee must be set before the formals are resolved, since position 0 gets the name "u"
    // from the callee's input.
    f1->setCalledNode(&callee);
    f1->getBinding(0).kind = BindingKind::Input;
    CompilerMessages bound;
    ASSERT_TRUE(f1->resolveBindingFormal(0, bound));
    ASSERT_TRUE(f1->resolveBindingFormal(1, bound));
    ASSERT_EQ(f1->getBinding(0).formal(), "u");
    // Stands in for type inference narrowing the declared "numeric"; unbind must bring the
    // declared type back.
    node.findVariable("a")->setType("int");
    // This look-up caches the signal, so that unbind has a link to clear in binding 0.
    EXPECT_NE(f1->getVariable(std::size_t{0}, nullptr), nullptr);

    // The result is false because the output names "missing", which the node does not have, yet
    // the rest of the call is still unbound. Once that local is added, the same call returns true.
    EXPECT_FALSE(f1->unbind());
    EXPECT_EQ(f1->getCalledNode(), nullptr);
    EXPECT_EQ(node.findVariable("a")->getType(), "numeric");
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(f1->getBinding(i).formal(), "");
        EXPECT_EQ(f1->getBinding(i).variable(), nullptr);
    }
    EXPECT_EQ(f1->getBinding(1).kind, BindingKind::Output);
    // A binding made by name keeps its formal, because that name never came from the callee.
    EXPECT_EQ(f1->getBinding(2).formal(), "k");

    node.addLocal("missing");
    EXPECT_TRUE(f1->unbind());
}

// One call must redirect every use of the signal, here both inputs of the same equation.
TEST(EquationChanges, ReplaceVariableRenamesBindings) {
    Node node("n");
    Variable* c = node.addLocal("c");
    Variable* y = node.addOutput("y");
    Variable* nameless = node.addLocal("");
    Equation* add = primitive(node, OP_ADD, "Add1", {{"i0", "c"}, {"i1", "c"}, {"o", "d"}});
    add->replaceVariable(c, y);
    EXPECT_EQ(add->getActualName("i0"), "y");
    EXPECT_EQ(add->getActualName("i1"), "y");
    EXPECT_EQ(add->getVariable("i1"), y);
    // A nameless replacement would leave bindings with an empty actual, so it is refused before
    // anything changes.
    EXPECT_EQ(thrownText([&] { add->replaceVariable(y, nameless); }),
              "Internal error in Equation::replaceVariable(): Replacement variable has no name.");
    EXPECT_EQ(add->getActualName("i1"), "y");
}

// An equation can be placed once its inputs are in the known list, and placing it adds its
// outputs. Not1 turns a into b, Not2 needs b, and Identity1 is a second source for b.
TEST(EquationOrdering, OutputsKnownSignalsAndConnections) {
    Node node("n");
    node.addInput("a");
    node.addLocal("b");
    node.addOutput("c");
    Equation* first = primitive(node, OP_NOT, "Not1", {{"i0", "a"}, {"o", "b"}});
    Equation* second = primitive(node, OP_NOT, "Not2", {{"i0", "b"}, {"o", "c"}});
    Equation* again = primitive(node, OP_IDENTITY, "Identity1", {{"i0", "a"}, {"o", "b"}});

    SignalList known;
    known.push_back(node.findVariable("a"));
    EXPECT_TRUE(first->inputsKnown(known, nullptr));
    EXPECT_FALSE(second->inputsKnown(known, nullptr));
    CompilerMessages messages;
    EXPECT_TRUE(first->addAllOutputsToVector(known, &messages));
    EXPECT_TRUE(second->inputsKnown(known, nullptr));
    // The duplicate is reported but still appended: the list goes from a, b to a, b, b, hence the
    // size of 3.
    EXPECT_FALSE(again->addAllOutputsToVector(known, &messages));
    EXPECT_EQ(known.size(), 3u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.get(0)->id, 3002);
    EXPECT_EQ(messages.get(0)->text, "Multiple sources for signal b in node n.");
    // A signal with several sources is blamed on the signal rather than on one of the equations.
    EXPECT_EQ(messages.get(0)->equationName, "");
    EXPECT_EQ(messages.get(0)->variableName, "b");

    // The search has a direction: it matches outputs of the called equation with inputs of the
    // argument, so swapping them finds nothing.
    EXPECT_EQ(first->findConnectingSignal(*second), node.findVariable("b"));
    EXPECT_EQ(second->findConnectingSignal(*first), nullptr);

    // With an Unresolved kind there is no telling whether "b" is produced or consumed, so this
    // throws instead of adding a message.
    Equation unresolved(&node, OP_NOT, "Not3");
    unresolved.addBinding("o", "b", BindingKind::Unresolved);
    EXPECT_EQ(thrownText([&] { unresolved.addAllOutputsToVector(known, &messages); }),
              "Internal error in Equation::addAllOutputsToVector: Unresolved binding kind for formal o in "
              "equation Not3.");
}

TEST(EquationText, PrimitivesReadAsStatements) {
    struct Case {
        Operation operation;
        std::vector<std::pair<std::string, std::string>> bindings;
        const char* expected;
    };
    // Shared by operations of different arity; a unary one prints i0 and ignores i1.
    const std::vector<std::pair<std::string, std::string>> xyz = {{"i0", "x"}, {"i1", "y"}, {"o", "z"}};
    // For OP_IF the order is i0 for else, i1 for then and i2 for the condition. A missing input
    // prints as nothing, as in "sqrt()", and the array, concat and slice forms end without a
    // semicolon.
    const Case cases[] = {
        {OP_ADD, xyz, "   Equation E: z = x + y;\n"},
        {OP_NOTEQUAL, xyz, "   Equation E: z = x <> y;\n"},
        {OP_RIGHTSHIFT, xyz, "   Equation E: z = x >> y;\n"},
        {OP_XOR, xyz, "   Equation E: z = x xor y;\n"},
        {OP_NONE, xyz, "   Equation E: ;\n"},
        {OP_INT, xyz, "   Equation E: z = (int)x;\n"},
        {OP_IF,
         {{"i0", "e"}, {"i1", "t"}, {"i2", "c"}, {"o", "z"}},
         "   Equation E: z = if c then t else e;\n"},
        {OP_NOT, xyz, "   Equation E: z = not x;\n"},
        {OP_SQRT, {{"o", "z"}}, "   Equation E: z = sqrt();\n"},
        {OP_ARCTAN, xyz, "   Equation E: z = arctan(x);\n"},
        {OP_GAIN, {{"i0", "x"}, {"gain", "2.5"}, {"o", "z"}}, "   Equation E: z = 2.5 * x;\n"},
        {OP_IDENTITY, xyz, "   Equation E: z = x;\n"},
        {OP_VALUE, {{"value", "1e3"}, {"o", "z"}}, "   Equation E: z = 1e3;\n"},
        {OP_PRE, {{"i0", "x"}, {"initial", "0"}, {"o", "z"}}, "   Equation E: z = 0 -> pre(x);\n"},
        {OP_FOLLOWEDBY, xyz, "   Equation E: z = x -> y;\n"},
        {OP_DT, xyz, "   Equation E: z = dt;\n"},
        {OP_ARCTAN2, xyz, "   Equation E: z = arctan2(x,y);\n"},
        {OP_POW, xyz, "   Equation E: z = pow(x, y);\n"},
        {OP_ARRAY, xyz, "   Equation E: z = [x]\n"},
        {OP_CONCAT, xyz, "   Equation E: z = x | y\n"},
        {OP_SLICE, {{"i0", "x"}, {"index", "2"}, {"o", "z"}}, "   Equation E: z = x[2]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A fresh node for each row keeps the equations, all named E, apart.
        Node node("n");
        Equation* equation = primitive(node, c.operation, "E", c.bindings);
        EXPECT_EQ(dumpText(*equation, "   "), c.expected);
    }
}

TEST(EquationText, CallsListTheirBindings) {
    Node callee("f");
    Node node("n");
    node.addLocal("a");
    Equation* f1 = call(node, "f", "f1", {"a"}, {"y"});
    f1->setConstant("k", "3");
    f1->addBinding("x", "b", BindingKind::Unresolved);
    // Each binding line is indented three spaces deeper than the header. Positional bindings show
    // their number, named ones their formal.
    EXPECT_EQ(dumpText(*f1, "  "), "  Equation f1: (Unresolved)\n"
                                   "     Input binding 0 <- a \n"
                                   "     Output binding 0 <- y \n"
                                   "     Constant binding k <- 3 \n"
                                   "     Unresolved binding x <- b \n");
    // Setting the callee alone switches the header to Resolved, even though x is still an
    // Unresolved binding.
    f1->setCalledNode(&callee);
    // Looking up binding 0 caches a, so only that line gains the cached mark.
    f1->getVariable(std::size_t{0}, nullptr);
    EXPECT_EQ(dumpText(*f1), "Equation f1: (Resolved)\n"
                             "   Input binding 0 <- a (Actual cached)\n"
                             "   Output binding 0 <- y \n"
                             "   Constant binding k <- 3 \n"
                             "   Unresolved binding x <- b \n");
}

} // namespace
