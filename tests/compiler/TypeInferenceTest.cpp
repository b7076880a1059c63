/*
 * Checks how signal types are inferred in a node, from the rule of one equation up to the fixed
 * point over a whole node. The first tests build a small node, apply one equation with
 * resolveTypes and compare the resulting types, the count of changes and the messages. Later ones
 * call Node::resolveTypes, whose work list must give the same types, messages and pass count as
 * resolveByFullPasses, the plain loop kept here as the reference. The last two look at what stays
 * behind after an inference: the error mark and the list that look-ups report to.
 */
#include "NodeBuilder.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/Types.h"
#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace testing_nodes;

namespace {

using Types = std::map<std::string, std::string>;

/// One primitive over the signals i0s, i1s, i2s and os (declared "any"), bound
/// to the formals given a type; one application of its rule.
struct RuleCase {
    Operation operation;
    Types before; ///< formal -> current type of its signal
    Types after;
    // Counts the signals that get a new type in the first application, not the formals of the
    // rule: in the OP_IF case i1 is int already, so i0, i2 and o make 3.
    int changed;
    const char* value = nullptr; ///< the "value" constant
};

// Rules work in both directions: an output of real^3 gives both OP_MOD operands that type, and one
// int operand gives OP_ADD its other operand and its output. A "numeric" does not spread by
// itself, so OP_ADD over numeric, any and numeric changes nothing.
TEST(TypeInference, TypingRules) {
    // A constant written with a point or an exponent makes its output real, while "2" leaves it at
    // any. OP_ARRAY puts the number of its elements behind the element type, so one int gives
    // int^1, and an element still unknown gives any^1.
    const RuleCase cases[] = {
        {OP_BOOL, {{"i0", "int"}, {"o", "any"}}, {{"i0", "int"}, {"o", "bool"}}, 1},
        {OP_INT, {{"i0", "real"}, {"o", "numeric"}}, {{"i0", "real"}, {"o", "int"}}, 1},
        {OP_REAL, {{"o", "any"}}, {{"o", "real"}}, 1},
        {OP_IF,
         {{"i0", "any"}, {"i1", "int"}, {"i2", "any"}, {"o", "numeric"}},
         {{"i0", "int"}, {"i1", "int"}, {"i2", "bool"}, {"o", "int"}},
         3},
        {OP_NOT, {{"i0", "any"}, {"o", "any"}}, {{"i0", "bool"}, {"o", "bool"}}, 2},
        {OP_XOR,
         {{"i0", "any"}, {"i1", "bool"}, {"o", "any"}},
         {{"i0", "bool"}, {"i1", "bool"}, {"o", "bool"}},
         2},
        {OP_ADD,
         {{"i0", "int"}, {"i1", "numeric"}, {"o", "any"}},
         {{"i0", "int"}, {"i1", "int"}, {"o", "int"}},
         2},
        {OP_ADD,
         {{"i0", "numeric"}, {"i1", "any"}, {"o", "numeric"}},
         {{"i0", "numeric"}, {"i1", "any"}, {"o", "numeric"}},
         0},
        {OP_MOD,
         {{"i0", "any"}, {"i1", "any"}, {"o", "real^3"}},
         {{"i0", "real^3"}, {"i1", "real^3"}, {"o", "real^3"}},
         2},
        {OP_FOLLOWEDBY,
         {{"i0", "any"}, {"i1", "bool"}, {"o", "any"}},
         {{"i0", "bool"}, {"i1", "bool"}, {"o", "bool"}},
         2},
        {OP_SQRT, {{"i0", "any"}, {"o", "any"}}, {{"i0", "real"}, {"o", "real"}}, 2},
        {OP_LN, {{"i0", "numeric"}}, {{"i0", "real"}}, 1},
        {OP_RIGHTSHIFT,
         {{"i0", "any"}, {"i1", "any"}, {"o", "any"}},
         {{"i0", "int"}, {"i1", "int"}, {"o", "int"}},
         3},
        {OP_LESS,
         {{"i0", "any"}, {"i1", "real"}, {"o", "any"}},
         {{"i0", "real"}, {"i1", "real"}, {"o", "bool"}},
         2},
        {OP_EQUAL,
         {{"i0", "any"}, {"i1", "any"}, {"o", "any"}},
         {{"i0", "any"}, {"i1", "any"}, {"o", "bool"}},
         1},
        {OP_GAIN, {{"i0", "any"}, {"o", "real"}}, {{"i0", "real"}, {"o", "real"}}, 1},
        {OP_IDENTITY, {{"i0", "numeric"}, {"o", "int"}}, {{"i0", "int"}, {"o", "int"}}, 1},
        {OP_PRE, {{"i0", "int^3"}, {"o", "any"}}, {{"i0", "int^3"}, {"o", "int^3"}}, 1},
        {OP_VALUE, {{"o", "any"}}, {{"o", "real"}}, 1, "1.5"},
        {OP_VALUE, {{"o", "any"}}, {{"o", "real"}}, 1, "2E3"},
        {OP_VALUE, {{"o", "any"}}, {{"o", "any"}}, 0, "2"},
        {OP_DT, {{"o", "any"}}, {{"o", "real"}}, 1},
        {OP_ARCTAN2,
         {{"i0", "any"}, {"i1", "any"}, {"o", "any"}},
         {{"i0", "real"}, {"i1", "real"}, {"o", "real"}},
         3},
        {OP_POW, {{"i0", "real"}, {"o", "any"}}, {{"i0", "real"}, {"o", "real"}}, 1},
        {OP_ARRAY, {{"i0", "int"}, {"o", "any"}}, {{"i0", "int"}, {"o", "int^1"}}, 1},
        {OP_ARRAY, {{"i0", "any"}, {"o", "any"}}, {{"i0", "any"}, {"o", "any^1"}}, 1},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string(operationName(c.operation)) + " " + (c.value ? c.value : ""));
        // A new node for each case, so that no signal keeps a type from the case before.
        Node node("n");
        std::vector<std::pair<std::string, std::string>> bindings;
        for (const auto& [formal, type] : c.before) {
            node.addLocal(formal + "s")->setType(type);
            bindings.emplace_back(formal, formal + "s");
        }
        // The constant is bound as text under the formal "value"; it names no signal, so no local
        // is added for it.
        if (c.value) {
            bindings.emplace_back("value", c.value);
        }
        Equation* equation = primitive(node, c.operation, "E", bindings);
        CompilerMessages messages;
        EXPECT_EQ(equation->resolveTypes(messages), c.changed);
        for (const auto& [formal, type] : c.after) {
            EXPECT_EQ(node.findVariable(formal + "s")->getType(), type) << formal;
        }
        // Full passes end at the first one that changes nothing. A rule that kept counting changes
        // on settled types would keep the loop in resolveByFullPasses running for ever.
        EXPECT_EQ(equation->resolveTypes(messages), 0) << "a second application changes nothing";
        EXPECT_EQ(messages.size(), 0u);
        EXPECT_FALSE(node.hasTypeErrors());
    }
}

// A clash on one signal does not stop the rest of a rule: OP_NOT on the int signal a reports 3017
// and still types y as bool, so changed is 1. Where the result itself cannot be told, as for a
// slice of a scalar, y is left alone and changed is 0.
TEST(TypeInference, RuleErrors) {
    struct Case {
        Operation operation;
        std::vector<std::pair<std::string, std::string>> bindings;
        const char* expected;
        // A type mismatch names the signal and leaves the equation name empty; messages about the
        // equation itself, such as 3019 to 3021, do the reverse.
        const char* variableName;
        const char* equationName;
        int changed;
    };
    const Case cases[] = {
        {OP_NOT,
         {{"i0", "a"}, {"o", "y"}},
         "3017 Type mismatch for signal a (int / bool) in node n.",
         "a",
         "",
         1},
        {OP_LEFTSHIFT,
         {{"i0", "r"}, {"o", "y"}},
         "3017 Type mismatch for signal r (real / int) in node n.",
         "r",
         "",
         1},
        {OP_ARRAY, {{"o", "y"}}, "3020 i0 not bound.", "", "E", 0},
        {OP_CONCAT,
         {{"i0", "a"}, {"i1", "r"}, {"o", "y"}},
         "3017 Type mismatch for signal r (real / int) in node n.",
         "r",
         "",
         0},
        {OP_CONCAT,
         {{"i0", "a"}, {"i1", "m"}, {"o", "y"}},
         "3019 Concatenation E of node n needs operands with one dimension.",
         "",
         "E",
         0},
        {OP_SLICE,
         {{"i0", "a"}, {"index", "1"}, {"o", "y"}},
         "3021 Slice E of node n needs an array, but a is int.",
         "",
         "E",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Node node("n");
        node.addLocal("a")->setType("int");
        node.addLocal("r")->setType("real");
        node.addLocal("m")->setType("int^2^2");
        node.addLocal("y");
        Equation* equation = primitive(node, c.operation, "E", c.bindings);
        CompilerMessages messages;
        EXPECT_EQ(equation->resolveTypes(messages), c.changed);
        // An ASSERT, because the checks below read message 0 and need it to exist.
        ASSERT_EQ(messageTexts(messages), std::vector<std::string>{c.expected});
        EXPECT_EQ(messages.get(0)->nodeName, "n");
        EXPECT_EQ(messages.get(0)->variableName, c.variableName);
        EXPECT_EQ(messages.get(0)->equationName, c.equationName);
        EXPECT_TRUE(node.hasTypeErrors());
    }
    // The clash leaves the signal's type as it was.
    Node node("n");
    node.addLocal("a")->setType("int");
    node.addLocal("y");
    primitive(node, OP_NOT, "E", {{"i0", "a"}, {"o", "y"}});
    CompilerMessages messages;
    // The same clash again, now through the inference of the whole node instead of a single
    // application of the rule.
    node.resolveTypes(messages);
    EXPECT_EQ(node.findVariable("a")->getType(), "int");
    EXPECT_EQ(node.findVariable("y")->getType(), "bool");
}

TEST(TypeInference, UnifyingWithASignalGivesWhatUnifyingWithItsTextGives) {
    // A signal declared "any" takes a signal's type without unifying texts;
    // every other pair takes the general way. Both ways must agree.
    struct Case {
        const char* current;
        // Kept apart from the current type because both decide the way taken: a target that is
        // still any but declared int or numeric must not simply take over the source's type.
        const char* declared;
        const char* source;
        bool sourceElsewhere; ///< the source is a signal of another node
    };
    const Case cases[] = {
        {"any", "any", "int", false},      {"any", "any", "real^3", false},  {"any", "any", "any", false},
        {"any", "any", "numeric", false},  {"any", "any", "bool^2^4", false}, {"any", "any", "int", true},
        {"any", "numeric", "int", false},  {"any", "int", "int", false},     {"any", "int", "real", false},
        {"numeric", "any", "int", false},  {"int", "any", "int", false},     {"bool", "any", "int", false},
        {"any^3", "any", "int", false},    {"int", "any", "any", false},     {"int^3", "any", "int^4", false},
    };
    struct Outcome {
        int changed;
        std::string type;
        bool sharedText; ///< the type is the node's one copy of its text
        bool tableStale;
        std::vector<std::string> messages;
    };
    // Runs one case on nodes of its own, through either the signal overload or the text overload,
    // so that the two outcomes cannot influence each other.
    auto unify = [](const Case& c, bool bySignal) {
        Node node("n");
        Node other("m");
        Variable* target = node.addLocal("t");
        target->setDeclaredType(c.declared);
        target->setType(c.current);
        Variable* source = (c.sourceElsewhere ? other : node).addLocal("s");
        source->setType(c.source);
        // Where type look-ups report: the list of the latest rule applied.
        node.addLocal("d");
        Equation* equation = primitive(node, OP_DT, "Dt", {{"o", "d"}});
        CompilerMessages messages;
        // Applying this rule touches d alone, but it makes messages the list that later reports go
        // to. Without it a mismatch found by the direct call of unifyVariableType below would not
        // be seen here.
        equation->resolveTypes(messages);
        // Brings the type table up to date first, so that a stale table afterwards can come only
        // from the unification.
        node.computeTypeInfo();
        Outcome outcome;
        // The text overload gets a copy of the source's type, so that run has nothing but the
        // characters to go by.
        outcome.changed = bySignal ? equation->unifyVariableType(target, *source)
                                   : equation->unifyVariableType(target, std::string(source->getType()));
        outcome.type = target->getType();
        // Read before another local is added below, so that nothing but the unification can have
        // touched the table.
        outcome.tableStale = !node.isTypeInfoValid();
        Variable* sameText = node.addLocal("same");
        sameText->setType(outcome.type);
        // Compares addresses, not characters: two signals of a node with equal types must refer to
        // one string. For a source in the other node this also shows that the target does not
        // refer to that node's copy.
        outcome.sharedText = &sameText->getType() == &target->getType();
        outcome.messages = messageTexts(messages);
        return outcome;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " declared " + c.declared + " with " + c.source +
                     (c.sourceElsewhere ? " of another node" : ""));
        const Outcome expected = unify(c, false);
        const Outcome actual = unify(c, true);
        EXPECT_EQ(actual.changed, expected.changed);
        EXPECT_EQ(actual.type, expected.type);
        EXPECT_TRUE(actual.sharedText);
        EXPECT_TRUE(expected.sharedText);
        // The table must go stale exactly when a type changed. A missed change would leave old
        // entries in use, and a needless one would force the table to be computed again.
        EXPECT_EQ(actual.tableStale, expected.changed == 1);
        EXPECT_EQ(actual.messages, expected.messages);
    }
}

TEST(TypeInference, CallsTakeThePortTypes) {
    Node callee("f");
    declare(callee, "u", VariableKind::Input, "int^2");
    declare(callee, "y", VariableKind::Output, "real");
    Node node("n");
    node.addLocal("a");
    node.addLocal("b")->setType("numeric");
    Equation* f1 = call(node, "f", "f1", {"a"}, {"b"});
    CompilerMessages messages;
    EXPECT_EQ(f1->resolveTypes(messages), 0) << "an unbound call imposes nothing";
    // The called node has to be set before the bindings are resolved, since the ports to bind to
    // are those of the callee.
    f1->setCalledNode(&callee);
    ASSERT_TRUE(f1->resolveBindings(messages));
    // Actuals meet ports by position: a meets the input u and goes from any to int^2, b meets the
    // output y and goes from numeric to real, which makes 2 changes.
    EXPECT_EQ(f1->resolveTypes(messages), 2);
    EXPECT_EQ(node.findVariable("a")->getType(), "int^2");
    EXPECT_EQ(node.findVariable("b")->getType(), "real");
    EXPECT_EQ(messages.size(), 0u);
}

// The declared type decides, not the current one: a and free both start as int and are both added
// to the int^3 signal v, but only a is declared int. The clash on a does not keep y from taking
// int^3 from v.
TEST(TypeInference, DeclaredScalarIsNeverWidened) {
    Node node("n");
    declare(node, "a", VariableKind::Input, "int");
    declare(node, "v", VariableKind::Input, "int^3");
    node.addLocal("free")->setType("int");
    node.addOutput("y");
    node.addOutput("z");
    primitive(node, OP_ADD, "Add1", {{"i0", "v"}, {"i1", "a"}, {"o", "y"}});
    primitive(node, OP_ADD, "Add2", {{"i0", "v"}, {"i1", "free"}, {"o", "z"}});
    CompilerMessages messages;
    node.resolveTypes(messages);
    EXPECT_EQ(messageTexts(messages),
              std::vector<std::string>{"3017 Type mismatch for signal a (int / int^3) in node n."});
    EXPECT_EQ(node.findVariable("a")->getType(), "int");
    EXPECT_EQ(node.findVariable("y")->getType(), "int^3");
    // An inferred scalar (declared "any") still unifies with the array.
    EXPECT_EQ(node.findVariable("free")->getType(), "int^3");
    EXPECT_TRUE(node.hasTypeErrors());
}

TEST(TypeInference, InterfaceBlockCalledFromTextIsAMessage) {
    Node node("n");
    node.addLocal("x");
    node.addLocal("y");
    Equation* equation = call(node, "Input", "Input1", {"x"}, {"y"});
    CompilerMessages messages;
    // Binding such a call succeeds, and typing it changes nothing, so the message and the node's
    // error mark are the only signs that something is wrong.
    EXPECT_TRUE(equation->resolveBindings(messages));
    EXPECT_EQ(equation->resolveTypes(messages), 0);
    EXPECT_EQ(
        messageTexts(messages),
        std::vector<std::string>{"3022 Interface block Input not allowed in equation Input1 of node n."});
    EXPECT_TRUE(node.hasTypeErrors());
}

// ---- The fixed point ----

/// Applies every equation in order until a pass changes nothing, then
/// checks the numeric operands of each: the definition the work list must
/// reproduce. Returns the number of passes.
int resolveByFullPasses(Node& node, CompilerMessages& messages) {
    // The last pass, which changes nothing, is counted as well, so a node that is settled from the
    // start gives 1.
    int passes = 0;
    for (;;) {
        ++passes;
        int changed = 0;
        for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
            // An equation sees the types that earlier ones set in the same pass, so the number of
            // passes depends on the order of the equations.
            changed += node.getEquation(i)->resolveTypes(messages);
        }
        if (changed <= 0) {
            break;
        }
    }
    // This waits for the fixed point because an operand that is still any in one pass may get its
    // type in a later one; checking sooner would judge unfinished types.
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        node.getEquation(i)->checkNumericOperands(messages);
    }
    return passes;
}

/// A chain x0 -> x1 -> ... -> xn of identities written last link first, so
/// that each full pass types one more signal.
void buildReversedChain(Node& node, int links) {
    declare(node, "x0", VariableKind::Input, "int");
    for (int i = links; i >= 1; --i) {
        std::string to = "x" + std::to_string(i);
        node.addLocal(to);
        // For every link but the first, the source signal is declared only in the next round. An
        // equation may therefore name a signal that does not exist yet, as long as it does when
        // the types are resolved.
        primitive(node, OP_IDENTITY, "Identity" + std::to_string(i),
                  {{"i0", "x" + std::to_string(i - 1)}, {"o", to}});
    }
}

// With 5 links the equations stand in the order x5, x4, x3, x2, x1. Pass 1 can type only x1 from
// x0, pass 2 types x2, and so on to x5 in pass 5; pass 6 finds nothing to change, which gives 6.
TEST(TypeInference, ReversedChainNeedsOnePassPerLink) {
    Node node("chain");
    buildReversedChain(node, 5);
    CompilerMessages messages;
    EXPECT_EQ(node.resolveTypes(messages), 6);
    EXPECT_EQ(node.findVariable("x5")->getType(), "int");
    // The inference has set new types, so a type table must be computed again before it is used.
    EXPECT_FALSE(node.isTypeInfoValid());

    Node empty("empty");
    // With no equations the first pass already changes nothing, and that pass counts.
    EXPECT_EQ(empty.resolveTypes(messages), 1);
}

/// Random nodes mixing every kind of rule, clashes, unknown signals and a
/// call of the node itself.
void buildRandomNode(Node& node, std::mt19937& random) {
    // "any" stands here three times so that about a third of the signals start open and leave the
    // rules something to infer.
    const char* types[] = {"any", "any", "any", "numeric", "int", "real", "bool", "int^2", "any^2"};
    const int signals = 12;
    for (int s = 0; s < signals; ++s) {
        Variable* variable =
            s < 2 ? node.addInput("s" + std::to_string(s)) : node.addLocal("s" + std::to_string(s));
        std::string type = types[random() % std::size(types)];
        variable->setType(type);
        // About one signal in three also has its type declared and so cannot be widened; the
        // others keep only a current type.
        if (random() % 3 == 0) {
            variable->setDeclaredType(type);
        }
    }
    const Operation operations[] = {OP_ADD, OP_IF,  OP_LESS,  OP_NOT,   OP_GAIN,      OP_PRE, OP_INT,
                                    OP_SIN, OP_POW, OP_ARRAY, OP_VALUE, OP_LEFTSHIFT, OP_AND, OP_IDENTITY};
    auto signal = [&] {
        // Now and then a name that is no signal.
        return random() % 17 == 0 ? std::string("ghost") : "s" + std::to_string(random() % signals);
    };
    for (int e = 0; e < 25; ++e) {
        Operation operation = operations[random() % std::size(operations)];
        // All four formals are bound whatever the operation needs. The draws inside the braces run
        // from left to right, so two generators with the same seed build the same equations.
        std::vector<std::pair<std::string, std::string>> bindings = {
            {"i0", signal()}, {"i1", signal()}, {"i2", signal()}, {"o", signal()}};
        if (operation == OP_VALUE) {
            bindings.emplace_back("value", random() % 2 ? "1.5" : "2");
        }
        primitive(node, operation, "E" + std::to_string(e), bindings);
    }
    // The two actuals match the inputs s0 and s1, and there are no outputs to bind because the
    // other signals are locals. The ports of this call are thus signals of the very node being
    // inferred.
    Equation* self = call(node, node.getName(), "Self", {signal(), signal()}, {});
    self->setCalledNode(&node);
    // Messages from binding are dropped, as an actual may be the unknown name; the test compares
    // only what the inference reports.
    CompilerMessages ignored;
    self->resolveBindings(ignored);
}

TEST(TypeInference, WorkListReachesTheFixedPointOfFullPasses) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Two generators with one seed give two equal nodes, one for each way, as inference
        // changes the node it works on.
        std::mt19937 first(seed), second(seed);
        // Both nodes have the same name because it appears in the message texts that are compared.
        Node byPasses("r"), byWorkList("r");
        buildRandomNode(byPasses, first);
        buildRandomNode(byWorkList, second);
        CompilerMessages expected, actual;
        int passes = resolveByFullPasses(byPasses, expected);
        // The work list must also report the count that full passes would need, not a count of its
        // own steps.
        EXPECT_EQ(byWorkList.resolveTypes(actual), passes);
        EXPECT_EQ(messageTexts(actual), messageTexts(expected));
        for (std::size_t s = 0; s < byPasses.getVariableCount(); ++s) {
            EXPECT_EQ(byWorkList.getVariable(s)->getType(), byPasses.getVariable(s)->getType());
        }
    }
}

TEST(TypeInference, TypeErrorMarkFollowsTheLatestInference) {
    Node node("n");
    Variable* a = node.addLocal("a");
    a->setType("int");
    node.addLocal("y");
    primitive(node, OP_NOT, "Not1", {{"i0", "a"}, {"o", "y"}});
    CompilerMessages messages;
    node.resolveTypes(messages);
    EXPECT_TRUE(node.hasTypeErrors());

    // The compiler's messages are listed and cleared; the simulator's deep
    // check still refuses the node and says why.
    messages.clear();
    // The list was emptied just before, so the message found in it comes from this check and not
    // from the inference.
    EXPECT_FALSE(node.checkRecursive(messages));
    EXPECT_EQ(messageTexts(messages),
              std::vector<std::string>{"3017 Type mismatch for signal a (int / bool) in node n."});

    // The first inference already typed y as bool, so with a now bool as well the rule fits and
    // the next inference takes the mark away.
    a->setType("bool");
    messages.clear();
    node.resolveTypes(messages);
    EXPECT_FALSE(node.hasTypeErrors());
    EXPECT_TRUE(node.checkRecursive(messages));
    EXPECT_EQ(messages.size(), 0u);
}

// The deep check works with a list of its own. Look-ups made after it must still report to the
// list of the last inference, which is alive, and not to the one of the check.
TEST(TypeInference, DeepCheckLeavesLookUpsWithTheCompilesList) {
    Node node("n");
    node.addLocal("a")->setType("int");
    node.addLocal("y");
    primitive(node, OP_NOT, "Not1", {{"i0", "a"}, {"o", "y"}});
    Equation* reader = primitive(node, OP_IDENTITY, "Identity1", {{"i0", "ghost"}, {"o", "y"}});
    CompilerMessages compile;
    node.resolveTypes(compile);
    // Emptied so that the one message expected at the end can come only from the look-up made
    // there.
    compile.clear();
    {
        // This list ends with the block, so a node that went on reporting to it would write to a
        // destroyed object.
        CompilerMessages check;
        EXPECT_FALSE(node.checkRecursive(check));
    }
    EXPECT_EQ(reader->getVariable("i0", reader->typeMessages()), nullptr);
    EXPECT_EQ(messageTexts(compile), std::vector<std::string>{"3003 Unknown signal ghost in node n."});
}

} // namespace
