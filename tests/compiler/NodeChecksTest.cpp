/*
 * Exercises the checks a node runs on its equations, signals and calls, by building small nodes in
 * memory and comparing the reported messages as id and text. The first tests call single checks
 * directly; the later ones link several nodes through their calls and start a recursive check at
 * the top one. A call has to be linked to its callee before its bindings are resolved and its
 * ports compared. Where one message list serves several checks it accumulates, so its contents
 * also pin the order of reporting.
 */
#include "NodeBuilder.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"

#include <gtest/gtest.h>

#include <map>

using namespace testing_nodes;

namespace {

/// Binds every call of the node to the node of its callee name among `nodes`.
void bindCalls(Node& node, const std::vector<Node*>& nodes) {
    // Messages from resolving are dropped here, so the list a test passes to its check holds
    // nothing from this setup step.
    CompilerMessages ignored;
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        Equation* equation = node.getEquation(i);
        for (Node* candidate : nodes) {
            // The loop does not stop at a match, so with two candidates of one name the later one
            // wins. An equation without a match keeps the called node it had.
            if (equation->getOperation() == OP_NODE && candidate->getName() == equation->getCalleeName()) {
                equation->setCalledNode(candidate);
            }
        }
        equation->resolveBindings(ignored);
    }
}

// Add1 lacks i1, Not1 reads an undeclared signal, and Dt1 has no inputs and must stay silent. The
// outputs c, d and e are not declared either, but this check does not report them.
TEST(EquationChecks, UnboundInputs) {
    Node node("n");
    node.addLocal("a");
    primitive(node, OP_ADD, "Add1", {{"i0", "a"}, {"o", "c"}});
    primitive(node, OP_NOT, "Not1", {{"i0", "ghost"}, {"o", "d"}});
    primitive(node, OP_DT, "Dt1", {{"o", "e"}});
    // A primitive reads its inputs from signals: a constant text does not bind one.
    auto unary = std::make_unique<Equation>(&node, OP_SUB, "Unary1");
    unary->setConstant("i0", "0");
    unary->addBinding("i1", "a", BindingKind::Input);
    node.addEquation(std::move(unary));
    CompilerMessages messages;
    EXPECT_FALSE(node.checkInputsBound(messages));
    // Not1 yields two messages: the unknown signal ghost also leaves i0 counted as unbound.
    // Messages follow the order in which the equations were added.
    EXPECT_EQ(messageTexts(messages), (std::vector<std::string>{
                                          "3004 Unbound input i1 in equation Add1 of node n.",
                                          "3003 Unknown signal ghost in node n.",
                                          "3004 Unbound input i0 in equation Not1 of node n.",
                                          "3004 Unbound input i0 in equation Unary1 of node n.",
                                      }));
    // For an unbound input the message carries the formal's name, not that of a signal.
    EXPECT_EQ(messages.get(0)->variableName, "i1");
    EXPECT_EQ(messages.get(0)->equationName, "Add1");

    // A call needs every input of the callee, constants included; unbound calls are skipped.
    Node callee("f");
    callee.addInput("u");
    callee.addConstant("k");
    Node caller("m");
    caller.addLocal("a");
    Equation* f1 = call(caller, "f", "f1", {"a"}, {});
    call(caller, "g", "g1", {"a"}, {});
    f1->setCalledNode(&callee);
    CompilerMessages callMessages;
    // The same list goes to both steps, so the single message expected below also shows that
    // resolving reported nothing. Position 0 binds a to u, which leaves k open.
    ASSERT_TRUE(f1->resolveBindings(callMessages));
    EXPECT_FALSE(caller.checkInputsBound(callMessages));
    EXPECT_EQ(messageTexts(callMessages),
              std::vector<std::string>{"3004 Unbound input k in equation f1 of node m."});
}

TEST(EquationChecks, ConstantsMustBeNumbers) {
    struct Case {
        const char* text;
        bool valid;
    };
    // A decimal point needs a digit after it but none before it: "2." is refused and ".5"
    // accepted. Empty text is an illegal value too, not a missing constant.
    const Case cases[] = {{"true", false}, {"2,5", false}, {"2.", false}, {"", false},   {"x", false},
                          {"-3", true},    {"0.25", true}, {".5", true},  {"1e-3", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Node node("n");
        // Gain1 has neither an input nor an output bound; the single message expected below shows
        // that the constant check leaves those gaps to other checks.
        primitive(node, OP_GAIN, "Gain1", {{"gain", c.text}});
        CompilerMessages messages;
        EXPECT_EQ(node.checkConstants(messages), c.valid);
        if (!c.valid) {
            EXPECT_EQ(messageTexts(messages),
                      std::vector<std::string>{"3001 Illegal value for constant gain."});
            EXPECT_EQ(messages.get(0)->equationName, "Gain1");
        }
    }
}

// The call binds a to u, b to v and c to y. Only u agrees (int and int); an int signal on a real
// port is a mismatch, and so is an int signal on a numeric one, so no widening is applied.
TEST(EquationChecks, PortTypesMustMatchExactly) {
    Node callee("f");
    declare(callee, "u", VariableKind::Input, "int");
    declare(callee, "v", VariableKind::Input, "real");
    declare(callee, "y", VariableKind::Output, "numeric");
    Node node("n");
    declare(node, "a", VariableKind::Local, "int");
    declare(node, "b", VariableKind::Local, "int");
    declare(node, "c", VariableKind::Local, "int");
    Equation* f1 = call(node, "f", "f1", {"a", "b"}, {"c"});
    bindCalls(node, {&callee});
    CompilerMessages messages;
    EXPECT_FALSE(node.checkPortTypes(messages));
    EXPECT_EQ(messageTexts(messages),
              (std::vector<std::string>{"3018 Type mismatch for port v in equation f1 of node n.",
                                        "3018 Type mismatch for port y in equation f1 of node n."}));
    // The text names the callee's port v, while this field names the caller's signal bound to it.
    EXPECT_EQ(messages.get(0)->variableName, "b");

    // An unbound call has no ports to compare: no internal error.
    f1->setCalledNode(nullptr);
    CompilerMessages unbound;
    // The check fails here without a message, so an empty list does not mean success: the return
    // value has to be looked at as well.
    EXPECT_FALSE(node.checkPortTypes(unbound));
    EXPECT_EQ(unbound.size(), 0u);
}

TEST(NodeChecks, OutputsNeedASource) {
    Node node("n");
    node.addOutput("y");
    node.addOutput("z");
    node.addOutput("read");
    node.addLocal("a");
    primitive(node, OP_NOT, "Not1", {{"i0", "read"}, {"o", "a"}});
    CompilerMessages messages;
    EXPECT_FALSE(node.checkOutputs(messages));
    // Both y and z lack a source at this point, yet one message is expected, for the first. The
    // output read is no offender: it passes further down while still nothing but an input of Not1.
    EXPECT_EQ(messageTexts(messages), std::vector<std::string>{"2002 Output y has no source in node n."});
    EXPECT_EQ(messages.get(0)->nodeName, "n");
    EXPECT_EQ(messages.get(0)->variableName, "");

    primitive(node, OP_DT, "Dt1", {{"o", "y"}});
    primitive(node, OP_DT, "Dt2", {{"o", "z"}});
    // The list still holds the message from the failed check above, so only the return value tells
    // that the node now passes.
    EXPECT_TRUE(node.checkOutputs(messages));

    // With the second constructor argument true, an output without a source is accepted.
    Node native("entity", true);
    native.addOutput("q");
    EXPECT_TRUE(native.checkOutputs(messages));
}

TEST(NodeChecks, UnresolvedCallsAndTypes) {
    Node node("n");
    node.addLocal("a")->setType("int");
    // The type numeric counts as unresolved, unlike int, so b is reported and a is not.
    node.addLocal("b")->setType("numeric");
    call(node, "missing", "missing1", {"a"}, {"b"});
    CompilerMessages messages;
    EXPECT_FALSE(node.checkEquationsResolved(messages));
    EXPECT_FALSE(node.checkTypesResolved(messages));
    EXPECT_EQ(messageTexts(messages),
              (std::vector<std::string>{"2007 Equation missing1 not resolved in node n.",
                                        "2008 Type not resolved for signal b in node n."}));
    EXPECT_EQ(messages.get(0)->equationName, "missing1");
    EXPECT_EQ(messages.get(1)->variableName, "b");
}

TEST(NodeChecks, RecursionIsFoundThroughSeveralLevels) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> calls; // caller -> callee
        std::vector<std::string> details;
    };
    // Each line names the call that leads on (its callee and the call's
    // number in the list of calls).
    const Case cases[] = {
        {{{"A", "A"}}, {"called by A in equation A1"}},
        {{{"A", "B"}, {"B", "A"}}, {"called by B in equation A2", "called by A in equation B1"}},
        {{{"A", "B"}, {"B", "C"}, {"C", "D"}, {"D", "B"}},
         {"called by D in equation B4", "called by C in equation D3", "called by B in equation C2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.details.front());
        std::map<std::string, std::unique_ptr<Node>> nodes;
        // Creates a node at its first mention, so calls can name callees that come later. The map
        // holds pointers, so the addresses given to setCalledNode stay valid as it grows.
        auto nodeNamed = [&](const std::string& name) -> Node& {
            auto& node = nodes[name];
            if (!node) {
                node = std::make_unique<Node>(name);
            }
            return *node;
        };
        int number = 0;
        for (const auto& [caller, callee] : c.calls) {
            // The number runs through the whole case, not per caller: in the third case the calls
            // become B1, C2, D3 and B4, which is what the expected details refer to.
            call(nodeNamed(caller), callee, callee + std::to_string(++number), {}, {})
                ->setCalledNode(&nodeNamed(callee));
        }
        CompilerMessages messages;
        // The check starts at A even where A lies outside the cycle. In the third case A leads to
        // B, C, D and back to B, so the message names B and A's call B1 is absent from the
        // details.
        EXPECT_FALSE(nodes["A"]->checkRecursiveShallow(messages));
        ASSERT_EQ(messages.size(), 1u);
        const CompilerMessage* recursion = messages.get(0);
        // The details run backwards from the call that closes the cycle, so the last one names the
        // node where it starts: "called by B in equation C2" is cut to "B in equation C2" and then
        // to "B".
        const std::string last = c.details.back().substr(std::string("called by ").size());
        const std::string cycleStart = last.substr(0, last.find(' '));
        EXPECT_EQ(recursion->id, 2006);
        EXPECT_EQ(recursion->text, "Recursion in node " + cycleStart + ".");
        EXPECT_EQ(recursion->nodeName, cycleStart);
        std::vector<std::string> details;
        for (const auto& detail : recursion->details) {
            details.push_back(detail->text);
            EXPECT_EQ("called by " + detail->nodeName + " in equation " + detail->equationName, detail->text);
        }
        EXPECT_EQ(details, c.details);
    }
}

// D is reached twice, through B and through C. Sharing a callee is not recursion, so the shallow
// check must pass before the cycle is added.
TEST(NodeChecks, DiamondIsCheckedOnce) {
    Node a("A"), b("B"), c("C"), d("D"), e("E");
    d.addOutput("y")->setType("numeric");
    primitive(d, OP_DT, "Dt1", {{"o", "y"}});
    call(a, "B", "B1", {}, {})->setCalledNode(&b);
    call(a, "C", "C1", {}, {})->setCalledNode(&c);
    call(b, "D", "D1", {}, {})->setCalledNode(&d);
    call(c, "D", "D2", {}, {})->setCalledNode(&d);
    CompilerMessages shallow;
    EXPECT_TRUE(a.checkRecursiveShallow(shallow));
    EXPECT_EQ(shallow.size(), 0u);
    CompilerMessages deep;
    EXPECT_FALSE(a.checkRecursive(deep));
    EXPECT_EQ(messageTexts(deep), std::vector<std::string>{"2008 Type not resolved for signal y in node D."});

    // A cycle below the shared node: a second examination of D would report
    // it again (a message with detail lines hides no later one).
    call(d, "E", "E1", {}, {})->setCalledNode(&e);
    call(e, "D", "D3", {}, {})->setCalledNode(&d);
    CompilerMessages cycle;
    EXPECT_FALSE(a.checkRecursiveShallow(cycle));
    EXPECT_EQ(messageTexts(cycle), std::vector<std::string>{"2006 Recursion in node D."});
    // The size is asserted first because the lines below index into the details. D is entered
    // before E, so D is the node named and E's call back to it comes first.
    ASSERT_EQ(cycle.get(0)->details.size(), 2u);
    EXPECT_EQ(cycle.get(0)->details[0]->text, "called by E in equation D3");
    EXPECT_EQ(cycle.get(0)->details[1]->text, "called by D in equation E1");
}

// Signal a is numeric and would give a 2008 message, but Top's unresolved call keeps that from
// being reported. The descent still reaches Inner, whose b was never given a type.
TEST(NodeChecks, DeepCheckSkipsAnUnresolvedNodeButDescends) {
    Node top("Top"), inner("Inner");
    top.addLocal("a")->setType("numeric");
    call(top, "Missing", "Missing1", {"a"}, {});
    call(top, "Inner", "Inner1", {}, {})->setCalledNode(&inner);
    inner.addLocal("b");
    CompilerMessages messages;
    EXPECT_FALSE(top.checkRecursive(messages));
    EXPECT_EQ(messageTexts(messages),
              (std::vector<std::string>{"2007 Equation Missing1 not resolved in node Top.",
                                        "2008 Type not resolved for signal b in node Inner."}));
}

// The signals all get resolved types and the call is linked, so no 2007 or 2008 message joins the
// list. One fault is planted for each of four checks, and the expected list fixes their order:
// inputs, constants, outputs, port types.
TEST(NodeChecks, DeepCheckRunsEveryCheckOfAResolvedNode) {
    Node callee("f");
    declare(callee, "u", VariableKind::Input, "int");
    Node node("n");
    declare(node, "a", VariableKind::Local, "real");
    node.addOutput("y")->setType("int");
    primitive(node, OP_GAIN, "Gain1", {{"gain", "true"}, {"o", "a"}});
    call(node, "f", "f1", {"a"}, {});
    bindCalls(node, {&callee});
    CompilerMessages messages;
    EXPECT_FALSE(node.checkRecursive(messages));
    EXPECT_EQ(messageTexts(messages), (std::vector<std::string>{
                                          "3004 Unbound input i0 in equation Gain1 of node n.",
                                          "3001 Illegal value for constant gain.",
                                          "2002 Output y has no source in node n.",
                                          "3018 Type mismatch for port u in equation f1 of node n.",
                                      }));
}

} // namespace
