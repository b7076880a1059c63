/*
 * Tests the passes that tidy and order the equations of a node: dropping unused ones, merging
 * signals joined by an identity, folding nested start values, and sorting so that values are
 * computed before they are read. Small nodes built by hand pin down single rules by comparing the
 * listing, the equation order and the messages. Two slow reference versions, plainSort and
 * plainRemoveIdentities, then run beside the real passes on random nodes and must give the same
 * result. Since a pass changes its node in place, those tests build each node twice from the same
 * random choices.
 */
#include "PassFixtures.h"

#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/Ordering.h"
#include "foundation/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace testing_nodes;
using namespace testing_passes;

namespace {

// ---- Clean-up ----

// An equation without its output wired goes; one whose target names no
// signal (a typo, or an element the node does not split) stays for the
// checks to report, before every simulation and generation of the node.
TEST(RemoveUnusedEquations, DropsPrimitivesWithoutOutputAndKeepsUndeclaredTargets) {
    Node node("n");
    declare(node, "a", VariableKind::Input, "int");
    declare(node, "y", VariableKind::Output, "int");
    declare(node, "x", VariableKind::Local, "int^3");
    primitive(node, OP_ADD, "Primitive1", {{"o", "y"}, {"i0", "a"}, {"i1", "a"}});
    primitive(node, OP_NOT, "Primitive2", {{"o", "gone"}, {"i0", "a"}});
    primitive(node, OP_VALUE, "Value1", {{"value", "1"}});
    primitive(node, OP_NOT, "Primitive3", {{"i0", "a"}});
    primitive(node, OP_IDENTITY, "Identity1", {{"o", "x[2]"}, {"i0", "a"}});
    // A call is not judged by its outputs: sink1 binds none and still stays.
    call(node, "sink", "sink1", {"a"}, {});
    node.removeUnusedEquations();
    // The line with the input binding ends in a space that belongs to the expected text. An editor
    // that strips trailing blanks would break this test.
    EXPECT_EQ(dumpText(node), R"(Node n
   Input a : int
   Output y : int
   Local x : int^3
   Equation Primitive1: y = a + a;
   Equation Primitive2: gone = not a;
   Equation Identity1: x[2] = a;
   Equation sink1: (Unresolved)
      Input binding 0 <- a 
)");
}

TEST(RemoveIdentities, MergesSignalsAndKeepsWhatCannotBeMerged) {
    Node node("n");
    declare(node, "a", VariableKind::Input, "int");
    declare(node, "y", VariableKind::Output, "int");
    declare(node, "z", VariableKind::Output, "int");
    declare(node, "c", VariableKind::Local, "int");
    declare(node, "a/b/x", VariableKind::Local, "int");
    declare(node, "a/y", VariableKind::Hidden, "int");
    declare(node, "k", VariableKind::Local, "int");
    declare(node, "e", VariableKind::Output, "int");
    // "a/y" is the name of one signal and not a division; the slashes show how deep a name is
    // nested, which decides what a merge keeps.
    primitive(node, OP_ADD, "Primitive1", {{"o", "c"}, {"i0", "a"}, {"i1", "a/y"}});
    primitive(node, OP_IDENTITY, "Identity1", {{"o", "y"}, {"i0", "c"}});
    primitive(node, OP_NOT, "Primitive2", {{"o", "a/b/x"}, {"i0", "a"}});
    primitive(node, OP_IDENTITY, "Identity2", {{"o", "a/y"}, {"i0", "a/b/x"}});
    primitive(node, OP_IDENTITY, "Identity3", {{"o", "z"}, {"i0", "a"}});
    primitive(node, OP_IDENTITY, "Identity4", {{"o", "k"}, {"i0", "k"}});
    primitive(node, OP_IDENTITY, "Identity5", {{"o", "e"}, {"i0", "x[i+1]"}});
    node.removeIdentities();
    // Merging deletes signals, so the type table must not still count as current.
    EXPECT_FALSE(node.isTypeInfoValid());
    // c goes in favour of the output y; a/b/x, deeper than a/y, goes; an
    // identity between interface signals, k = k and one naming no signal stay.
    EXPECT_EQ(dumpText(node), R"(Node n
   Input a : int
   Output y : int
   Output z : int
   Hidden a/y : int
   Local k : int
   Output e : int
   Equation Primitive1: y = a + a/y;
   Equation Primitive2: a/y = not a;
   Equation Identity3: z = a;
   Equation Identity4: k = k;
   Equation Identity5: e = x[i+1];
)");
    // The listing compares just text. This makes sure that the rewritten output really resolves to
    // the signal y, now that c is gone.
    EXPECT_EQ(node.getEquation(0)->getVariable("o"), node.findVariable("y"));
}

// One identity that could be merged and one without its input. The incomplete one makes the pass
// throw, and the message is the same whichever end is missing.
TEST(RemoveIdentities, IdentityWithoutBindingThrows) {
    Node node("n");
    declare(node, "a", VariableKind::Input, "int");
    declare(node, "c", VariableKind::Local, "int");
    declare(node, "d", VariableKind::Local, "int");
    primitive(node, OP_IDENTITY, "Identity1", {{"o", "c"}, {"i0", "a"}});
    primitive(node, OP_IDENTITY, "Identity2", {{"o", "d"}});
    EXPECT_EQ(thrownText([&] { node.removeIdentities(); }),
              "Internal error in Node::removeIdentities(): i0 or o is not bound.");
}

TEST(FoldStartValues, CompletesTheReadersKeptFoldsOnly) {
    CompiledLustre compiled(R"(
node f(e : int, p : bool) returns (y, w, u : int, z : bool);
var t : int;
let
  y = 7 -> (5 -> (-2 -> pre(e)));
  z = 1 -> (true -> pre(p));
  t = -2 -> pre(e);
  w = 5 -> t;
  u = e -> (-3 -> pre(e));
tel
)");
    ASSERT_EQ(messageLines(compiled.messages), std::vector<std::string>{});
    Node& node = compiled.node("f");
    // The outer fold of y listed before the inner one folds all the same.
    node.swapEquations(3, 4);
    // In the first step the outermost start value decides, and later every nested level yields the
    // innermost pre. So 7 -> (5 -> (-2 -> pre(e))) equals 7 -> pre(e), and the inner equations
    // with their hidden signals go. The order of listing must not matter.
    node.foldStartValues();
    EXPECT_FALSE(node.isTypeInfoValid());
    // A followed-by over a signal the user named (t) or of a signal (e) stays.
    EXPECT_EQ(dumpText(node), R"(Node f
   Input e : int
   Input p : bool
   Output y : int
   Output w : int
   Output u : int
   Output z : bool
   Local t : int
   Hidden Value4_o : int
   Hidden pre4_o : int
   Equation pre1: y = 7 -> pre(e);
   Equation pre2: z = 1 -> pre(p);
   Equation pre3: t = -2 -> pre(e);
   Equation Value4: Value4_o = 5;
   Equation Primitive4: w = Value4_o -> t;
   Equation pre4: pre4_o = -3 -> pre(e);
   Equation Primitive5: u = e -> pre4_o;
)");
}

// ---- Sort ----

TEST(CausalitySort, PutsPreviousValuesFirstAndOrdersByData) {
    // The equations are listed so that each of the first three reads something computed later.
    // Pre1 delivers the value of the step before and needs nothing from this one, so it goes first
    // and opens the circle from y through p back to y. Then p and x allow Primitive1, y allows
    // Primitive2, and u with p allows Primitive3.
    Node node("n");
    declare(node, "x", VariableKind::Input, "int");
    declare(node, "y", VariableKind::Output, "int");
    declare(node, "p", VariableKind::Local, "int");
    declare(node, "u", VariableKind::Local, "int");
    declare(node, "v", VariableKind::Local, "int");
    primitive(node, OP_SUB, "Primitive3", {{"o", "v"}, {"i0", "u"}, {"i1", "p"}});
    primitive(node, OP_ADD, "Primitive1", {{"o", "y"}, {"i0", "p"}, {"i1", "x"}});
    primitive(node, OP_MULT, "Primitive2", {{"o", "u"}, {"i0", "y"}, {"i1", "y"}});
    primitive(node, OP_PRE, "Pre1", {{"o", "p"}, {"i0", "y"}, {"initial", "0"}});
    CompilerMessages messages;
    EXPECT_TRUE(node.causalitySort(messages));
    EXPECT_EQ(messages.size(), 0u);
    EXPECT_EQ(dumpText(node), R"(Node n
   Input x : int
   Output y : int
   Local p : int
   Local u : int
   Local v : int
   Equation Pre1: p = 0 -> pre(y);
   Equation Primitive1: y = p + x;
   Equation Primitive2: u = y * y;
   Equation Primitive3: v = u - p;
)");
}

// a and b need each other. y merely reads a, so it is stuck as well but must not be named as part
// of the loop.
TEST(CausalitySort, ReportsALoopWithItsSignals) {
    Node node("n");
    declare(node, "x", VariableKind::Input, "int");
    declare(node, "y", VariableKind::Output, "int");
    declare(node, "a", VariableKind::Local, "int");
    declare(node, "b", VariableKind::Local, "int");
    primitive(node, OP_ADD, "Primitive1", {{"o", "y"}, {"i0", "a"}, {"i1", "x"}});
    primitive(node, OP_ADD, "Primitive2", {{"o", "a"}, {"i0", "b"}, {"i1", "x"}});
    primitive(node, OP_ADD, "Primitive3", {{"o", "b"}, {"i0", "a"}, {"i1", "x"}});
    CompilerMessages messages;
    EXPECT_FALSE(node.causalitySort(messages));
    // The brackets hold node, equation and signal, with a part left empty where the message gives
    // none. The details follow their heading as entries of their own with code 0.
    EXPECT_EQ(messageLines(messages), (std::vector<std::string>{
                                          "2001 Causality loop involving the following signals: [||]",
                                          "  0  [n||a]",
                                          "  0  [n||b]",
                                      }));
    // A failed sort leaves the equations in the order in which they were listed.
    EXPECT_EQ(equationOrder(node), "Primitive1 Primitive2 Primitive3");
}

TEST(CausalitySort, PlacesANativeCallInALoopWithAWarning) {
    // The second argument makes the node native. Its call may be placed before its inputs are
    // known, which an ordinary equation may not.
    Node entity("Ent", true);
    declare(entity, "p", VariableKind::Input, "int");
    declare(entity, "q", VariableKind::Output, "int");
    Node node("n");
    declare(node, "x", VariableKind::Input, "int");
    declare(node, "y", VariableKind::Output, "int");
    declare(node, "a", VariableKind::Local, "int");
    primitive(node, OP_ADD, "Primitive1", {{"o", "y"}, {"i0", "a"}, {"i1", "x"}});
    // The call reads y and drives a, while Primitive1 reads a and drives y, so neither is ready.
    // Placing the call first makes a known, and Primitive1 can follow. The sort then succeeds,
    // with a warning and no error.
    callNode(node, entity, "ent1", {{"p", "y"}}, {{"q", "a"}});
    CompilerMessages messages;
    EXPECT_TRUE(node.causalitySort(messages));
    EXPECT_EQ(
        messageLines(messages),
        std::vector<std::string>{"2009 Possible causality loop involving native equation ent1. [n|ent1|]"});
    EXPECT_EQ(messages.errorCount(), 0u);
    EXPECT_EQ(equationOrder(node), "ent1 Primitive1");
}

// Both equations have their input ready, so order is not the obstacle: the second one to write y
// makes the sort fail. The message names the signal and the node but neither equation.
TEST(CausalitySort, ReportsASecondSource) {
    Node node("n");
    declare(node, "x", VariableKind::Input, "bool");
    declare(node, "y", VariableKind::Output, "bool");
    primitive(node, OP_NOT, "Primitive1", {{"o", "y"}, {"i0", "x"}});
    primitive(node, OP_IDENTITY, "Identity1", {{"o", "y"}, {"i0", "x"}});
    CompilerMessages messages;
    EXPECT_FALSE(node.causalitySort(messages));
    EXPECT_EQ(messageLines(messages),
              std::vector<std::string>{"3002 Multiple sources for signal y in node n. [n||y]"});
}

// Both equations wait for m and no loop exists, so no loop heading may appear. m is reported once,
// with Primitive2, its first reader in the list, although Primitive1 reads it too.
TEST(CausalitySort, NamesASignalThatNothingDrives) {
    Node node("n");
    declare(node, "x", VariableKind::Input, "int");
    declare(node, "y", VariableKind::Output, "int");
    declare(node, "z", VariableKind::Output, "int");
    declare(node, "m", VariableKind::Local, "int");
    primitive(node, OP_ADD, "Primitive2", {{"o", "z"}, {"i0", "y"}, {"i1", "m"}});
    primitive(node, OP_ADD, "Primitive1", {{"o", "y"}, {"i0", "m"}, {"i1", "x"}});
    CompilerMessages messages;
    EXPECT_FALSE(node.causalitySort(messages));
    EXPECT_EQ(messageLines(messages),
              std::vector<std::string>{"2013 Signal m is read but never driven in node n. [n|Primitive2|m]"});
    EXPECT_EQ(equationOrder(node), "Primitive2 Primitive1");
}

TEST(CausalitySort, ReportsASelfIdentityAsALoop) {
    Node node("n");
    declare(node, "x", VariableKind::Input, "int");
    declare(node, "y", VariableKind::Output, "int");
    declare(node, "k", VariableKind::Local, "int");
    primitive(node, OP_IDENTITY, "Identity1", {{"o", "k"}, {"i0", "k"}});
    primitive(node, OP_ADD, "Primitive1", {{"o", "y"}, {"i0", "k"}, {"i1", "x"}});
    // The pass leaves k = k alone because there are no two signals to merge. The sort then meets
    // an equation that waits for its own output, which is a loop of one signal. y waits for k but
    // is not listed.
    node.removeIdentities();
    CompilerMessages messages;
    EXPECT_FALSE(node.causalitySort(messages));
    EXPECT_EQ(messageLines(messages), (std::vector<std::string>{
                                          "2001 Causality loop involving the following signals: [||]",
                                          "  0  [n||k]",
                                      }));
}

// Forty diamonds hang below a signal that nothing drives and lie before a
// two-signal loop: a search that expanded every path again would take 2^40 steps.
TEST(CausalitySort, LoopSearchExpandsEachEquationOnce) {
    Node node("n");
    declare(node, "x", VariableKind::Input, "int");
    declare(node, "m", VariableKind::Local, "int");
    // The signal at the foot of the diamond built last; the next one hangs below it. L and R both
    // read it and J joins them, so each level doubles the number of paths.
    std::string top = "m";
    for (int i = 0; i < 40; ++i) {
        std::string n = std::to_string(i);
        for (const char* s : {"l", "r", "j"}) {
            declare(node, s + n, VariableKind::Local, "int");
        }
        primitive(node, OP_NOT, "L" + n, {{"o", "l" + n}, {"i0", top}});
        primitive(node, OP_NOT, "R" + n, {{"o", "r" + n}, {"i0", top}});
        primitive(node, OP_AND, "J" + n, {{"o", "j" + n}, {"i0", "l" + n}, {"i1", "r" + n}});
        top = "j" + n;
    }
    declare(node, "a", VariableKind::Local, "int");
    declare(node, "b", VariableKind::Local, "int");
    // Added after the 120 equations of the diamonds, so a search in list order has to get through
    // all of those before it reaches the loop.
    primitive(node, OP_ADD, "A", {{"o", "a"}, {"i0", "b"}, {"i1", "x"}});
    primitive(node, OP_ADD, "B", {{"o", "b"}, {"i0", "a"}, {"i1", "x"}});
    // BM_LoopSearchThroughDiamonds times it.
    CompilerMessages messages;
    EXPECT_FALSE(node.causalitySort(messages));
    // Both causes are reported, the loop first and then the undriven m with its first reader L0.
    // The diamond signals are blocked only because of m and are not mentioned.
    EXPECT_EQ(messageLines(messages), (std::vector<std::string>{
                                          "2001 Causality loop involving the following signals: [||]",
                                          "  0  [n||a]",
                                          "  0  [n||b]",
                                          "2013 Signal m is read but never driven in node n. [n|L0|m]",
                                      }));
}

TEST(CausalitySort, ReverseChainOfManyEquations) {
    // Listed backwards, each equation needs the one after it. A sort that examines all waiting
    // equations in every pass would place one per pass, about 20000 * 20001 / 2, or 200 million
    // examinations.
    const int count = 20000;
    Node node("n");
    declare(node, "s0", VariableKind::Input, "int");
    for (int i = 1; i <= count; ++i) {
        declare(node, "s" + std::to_string(i), VariableKind::Local, "int");
    }
    for (int i = count; i >= 1; --i) {
        primitive(node, OP_NOT, "E" + std::to_string(i),
                  {{"o", "s" + std::to_string(i)}, {"i0", "s" + std::to_string(i - 1)}});
    }
    // BM_SortReverseChain times it.
    CompilerMessages messages;
    EXPECT_TRUE(node.causalitySort(messages));
    EXPECT_EQ(messages.size(), 0u);
    // A chain allows one valid order, so the exact position of each equation can be checked.
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(node.getEquation(i)->getName(), "E" + std::to_string(i + 1));
    }
}

// ---- The indexed passes against the plain descriptions they replace ----

/// The sort as described pass by pass: every pass examines every waiting
/// equation, and the loop search follows every path anew.
bool plainFindLoop(Node& node, std::size_t start, Equation* equation, std::vector<Variable*>& path) {
    // Equations before start are ignored; the caller passes the position from which it searches.
    // The equation itself is not skipped, so one connected to itself closes a loop of one signal.
    for (std::size_t i = start; i < node.getEquationCount(); ++i) {
        Equation* other = node.getEquation(i);
        Variable* signal = equation->findConnectingSignal(*other);
        if (!signal) {
            continue;
        }
        // No signal is entered twice, which bounds the depth of the recursion. On success the path
        // is left as walked: it may begin with signals that lead to the loop without being part of
        // it.
        if (std::find(path.begin(), path.end(), signal) != path.end()) {
            return true;
        }
        path.push_back(signal);
        if (plainFindLoop(node, start, other, path)) {
            return true;
        }
        // A dead end is taken off again, so a search that finds nothing returns the path as it
        // received it.
        path.pop_back();
    }
    return false;
}

// Knows nothing of signals with two sources or none; it serves for nodes like those of
// buildRandomNode, where each signal has one. Positions below p are placed and the rest are
// waiting.
void plainSort(Node& node, CompilerMessages& messages) {
    SignalList known;
    for (std::size_t i = 0; i < node.getInputCount(); ++i) {
        known.push_back(node.getInput(i));
    }
    const std::size_t count = node.getEquationCount();
    std::size_t p = 0;
    // Previous values go first, since they need nothing from the current step. The swap puts an
    // equation that has already been looked at into position i, so none is missed.
    for (std::size_t i = 0; i < count; ++i) {
        if (node.getEquation(i)->getOperation() == OP_PRE) {
            node.getEquation(i)->addAllOutputsToVector(known, &messages);
            node.swapEquations(i, p++);
        }
    }
    bool placed = true;
    while (p < count && placed) {
        placed = false;
        std::size_t native = count;
        for (std::size_t q = p; q < count; ++q) {
            if (node.getEquation(q)->inputsKnown(known, &messages)) {
                node.getEquation(q)->addAllOutputsToVector(known, &messages);
                // The swap moves an equation from the front of the waiting part to q, behind the
                // scan, and it is not tried again until the next pass. The final order depends on
                // this, and the tested sort must reproduce it exactly.
                node.swapEquations(q, p++);
                placed = true;
            }
            if (node.getEquation(q)->isNativeCall()) {
                native = q;
            }
        }
        // Applies only when a whole pass has placed nothing. native is then the last waiting
        // native call in the list. Making its outputs known may free others, so the passes start
        // again.
        if (!placed && native < count && native >= p) {
            Equation* equation = node.getEquation(native);
            messages.addWarning(2009,
                                "Possible causality loop involving native equation " +
                                    std::string(equation->getName()) + ".",
                                &node, equation);
            equation->addAllOutputsToVector(known, &messages);
            node.swapEquations(native, p++);
            placed = true;
        }
    }
    if (p == count) {
        return;
    }
    // Here each waiting equation lacks an input whose source is also waiting. With a finite number
    // of equations and one source per signal, that means a loop.
    messages.addError(2001, "Causality loop involving the following signals:", nullptr, nullptr,
                      static_cast<const Variable*>(nullptr));
    std::vector<Variable*> path;
    // The search starts anew from each waiting equation and stops at the first loop, so one loop
    // is reported even if there are several.
    for (std::size_t q = p; q < count; ++q) {
        path.clear();
        if (plainFindLoop(node, q, node.getEquation(q), path)) {
            break;
        }
    }
    for (Variable* signal : path) {
        messages.addDetail("", &node, nullptr, signal);
    }
}

/// A random node in which every signal has one source: inputs, and one
/// output per equation. Equations read any signal, so loops arise; some are
/// previous values, some native calls. Unshuffled, they come in the order of
/// their outputs, which computes each signal before it is read until a read
/// ahead or a previous value breaks it.
void buildRandomNode(Node& node, Node& entity, unsigned seed, int equations, int readsAhead, bool shuffled) {
    // The same seed gives the same node, which lets the caller build two equal ones and sort each
    // in its own way.
    std::mt19937 random(seed);
    const int inputs = 2;
    for (int i = 0; i < inputs; ++i) {
        declare(node, "in" + std::to_string(i), VariableKind::Input, "int");
    }
    for (int e = 0; e < equations; ++e) {
        declare(node, "s" + std::to_string(e), VariableKind::Local, "int");
    }
    auto pickSignal = [&](int e) {
        // Mostly earlier signals; a read ahead can close a loop.
        int limit = static_cast<int>(random() % 100) < readsAhead ? equations : e;
        // The divisor is at least 2, the number of inputs, so even the first equation has
        // something to read. For e = 3 without a read ahead it is 5: choices 0 and 1 are in0 and
        // in1, choices 2 to 4 are s0 to s2. A read ahead can also pick the equation's own output.
        int choice = static_cast<int>(random() % static_cast<unsigned>(inputs + limit));
        return choice < inputs ? "in" + std::to_string(choice) : "s" + std::to_string(choice - inputs);
    };
    std::vector<int> order(static_cast<std::size_t>(equations));
    for (int e = 0; e < equations; ++e) {
        order[static_cast<std::size_t>(e)] = e;
    }
    if (shuffled) {
        // Changes just the order in which the equations are listed. Names and outputs still follow
        // e, so equation e drives signal s e wherever it stands.
        std::shuffle(order.begin(), order.end(), random);
    }
    for (int e : order) {
        std::string n = std::to_string(e);
        // On average one equation in ten is a previous value, one a native call, and the other
        // eight are additions.
        int kind = static_cast<int>(random() % 10);
        if (kind == 0) {
            primitive(node, OP_PRE, "P" + n, {{"o", "s" + n}, {"i0", pickSignal(e)}, {"initial", "0"}});
        } else if (kind == 1) {
            callNode(node, entity, "N" + n, {{"p", pickSignal(e)}, {"r", pickSignal(e)}}, {{"q", "s" + n}});
        } else {
            primitive(node, OP_ADD, "E" + n, {{"o", "s" + n}, {"i0", pickSignal(e)}, {"i1", pickSignal(e)}});
        }
    }
}

TEST(CausalitySort, SameOrderAndMessagesAsThePlainSort) {
    Node entity("Ent", true);
    declare(entity, "p", VariableKind::Input, "int");
    declare(entity, "r", VariableKind::Input, "int");
    declare(entity, "q", VariableKind::Output, "int");
    int loops = 0;
    int warnings = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        // Nodes have 4 to 15 equations, and 0, 10, 20 or 30 percent of the reads may look ahead.
        // At 0 percent no loop can arise, so a quarter of the seeds must sort without error. The
        // plain search grows quickly with size, which is why the nodes are small.
        int size = 4 + static_cast<int>(seed % 12);
        int readsAhead = static_cast<int>(seed % 4) * 10;
        Node plain("n");
        Node indexed("n");
        const bool shuffled = seed % 3 != 0;
        buildRandomNode(plain, entity, seed, size, readsAhead, shuffled);
        buildRandomNode(indexed, entity, seed, size, readsAhead, shuffled);
        CompilerMessages plainMessages;
        CompilerMessages indexedMessages;
        plainSort(plain, plainMessages);
        // plainSort returns nothing, so its error count stands for success. The order and the
        // messages are compared too, because a different valid order would still be a change for
        // users of the sort.
        ASSERT_EQ(indexed.causalitySort(indexedMessages), plainMessages.errorCount() == 0);
        ASSERT_EQ(equationOrder(indexed), equationOrder(plain));
        ASSERT_EQ(messageLines(indexedMessages), messageLines(plainMessages));
        loops += plainMessages.errorCount() > 0;
        warnings += plainMessages.size() > plainMessages.errorCount();
    }
    // The sample must hold both outcomes, or it proves little.
    EXPECT_GT(loops, 20);
    EXPECT_GT(warnings, 20);
}

/// Identity removal as described: rebinding every equation at each step. A
/// signal that the node as given writes twice is never dropped.
void plainRemoveIdentities(Node& node) {
    // Counted once, before anything is merged, and not updated afterwards. Equations whose output
    // names no signal are counted under null, which is never asked for below.
    std::map<const Variable*, int> writers;
    for (std::size_t e = 0; e < node.getEquationCount(); ++e) {
        ++writers[node.getEquation(e)->getVariable("o")];
    }
    // The index moves on only when the equation stays. After a removal the next equation has slid
    // into position e and must be examined there.
    for (std::size_t e = 0; e < node.getEquationCount();) {
        Equation* identity = node.getEquation(e);
        Variable* s = identity->getOperation() == OP_IDENTITY ? identity->getVariable("i0") : nullptr;
        Variable* t = identity->getOperation() == OP_IDENTITY ? identity->getVariable("o") : nullptr;
        // Signals of the interface are never dropped. If one written twice were, its other writer
        // would be rebound: with b = a and b = c, dropping b for a would leave a = c, and the
        // double write would have moved to another signal.
        auto internal = [&writers](Variable* v) {
            return (v->getKind() == VariableKind::Local || v->getKind() == VariableKind::Hidden) &&
                   writers[v] < 2;
        };
        Variable* drop = nullptr;
        if (s && t && s != t) {
            if (internal(s) && internal(t)) {
                // The deeper name goes: c/e/f has two slashes and c/d one, so c/d stays. With
                // equal depth the comparison is false and the target t is dropped, so the
                // direction of the identity decides.
                drop = countCharacter(s->getName(), '/') > countCharacter(t->getName(), '/') ? s : t;
            } else if (internal(s)) {
                drop = s;
            } else if (internal(t)) {
                drop = t;
            }
        }
        if (!drop) {
            ++e;
            continue;
        }
        Variable* keep = drop == s ? t : s;
        // All equations are rebound before the signal is deleted, so none is left bound to a
        // signal that no longer exists. The identity itself becomes keep = keep on the way and is
        // then removed.
        for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
            node.getEquation(i)->replaceVariable(drop, keep);
        }
        node.deleteVariables([drop](Variable& v) { return &v == drop; });
        node.removeEquation(identity);
    }
}

TEST(RemoveIdentities, SameResultAsRebindingAtEachStep) {
    // The two arrays belong together by position: c/e/f, for example, is a Local. They mix kinds
    // and depths so that each branch of the choice can occur.
    const char* names[] = {"in", "out", "a", "b", "c/d", "c/e/f", "g/h", "k"};
    const VariableKind kinds[] = {VariableKind::Input,  VariableKind::Output, VariableKind::Local,
                                  VariableKind::Hidden, VariableKind::Local,  VariableKind::Local,
                                  VariableKind::Hidden, VariableKind::Output};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::vector<std::pair<std::string, std::string>> identities;
        for (int i = 0; i < 6; ++i) {
            // Source and target may be the same signal, and the target may even be the input. The
            // pairs are drawn once, before build runs, because the language does not fix which of
            // the two calls to random comes first; both nodes must get the same list.
            identities.emplace_back(names[random() % 8], names[random() % 8]);
        }
        auto build = [&](Node& node) {
            for (int i = 0; i < 8; ++i) {
                declare(node, names[i], kinds[i], "int");
            }
            int n = 0;
            for (const auto& [from, to] : identities) {
                primitive(node, OP_IDENTITY, "I" + std::to_string(n), {{"o", to}, {"i0", from}});
                // Each identity gets a reader of its target, which shows in the listing under
                // which name the signal lives on. All of these write out, an Output, which is
                // never dropped anyway.
                primitive(node, OP_NOT, "R" + std::to_string(n++), {{"o", "out"}, {"i0", to}});
            }
        };
        Node plain("n");
        Node merged("n");
        build(plain);
        build(merged);
        plainRemoveIdentities(plain);
        merged.removeIdentities();
        // The listing covers the signals left, the order of the equations and every name they use,
        // so a merge in the other direction would show up here.
        ASSERT_EQ(dumpText(merged), dumpText(plain));
    }
}

} // namespace
