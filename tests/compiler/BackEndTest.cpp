/*
 * Checks the preparation that turns a compiled Lustre node into a flat, scalar and sorted list of
 * equations, or returns null and leaves a message. Most tests compile a source text, pass the node
 * and its message list to prepareFlatNode, and compare the dump or the message lines literally.
 * Names, numbering and equation order are therefore part of what is checked. Where a flat node
 * results, expectRunnable then looks at its operation codes and counts.
 */
#include "PassFixtures.h"

#include "compiler/BackEnd.h"
#include "compiler/Compiler.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/SimpleOperation.h"

#include <gtest/gtest.h>

using namespace testing_nodes;
using namespace testing_passes;

namespace {

/// What the simulator's start relies on: every equation has a code, and
/// inputs and equations together write every signal once.
void expectRunnable(Node& flat) {
    // getSimpleOperation throws for an equation that has no code; the trace adds the equation's
    // name to such a failure.
    for (std::size_t i = 0; i < flat.getEquationCount(); ++i) {
        SCOPED_TRACE(flat.getEquation(i)->getName());
        EXPECT_NO_THROW(flat.getEquation(i)->getSimpleOperation());
    }
    // An equation writes one signal, so the totals must agree: in the first test below, 7 inputs
    // and 12 equations make 19 variables. A single signal without a writer, or with a second one,
    // upsets the sum.
    EXPECT_EQ(flat.getInputCount() + flat.getEquationCount(), flat.getVariableCount());
}

TEST(BackEnd, ArraysAndBoolEqualityPrepareForSimulation) {
    CompiledLustre compiled(R"(
node f(a, b : int, p, q : bool, v : real^3) returns (y : int^2, s : int, r : real^3, t : real, e : bool);
let
  y = [a, b];
  s = y[1] + a;
  r = v * v;
  t = v[2];
  e = p = q;
tel
)");
    EXPECT_EQ(messageLines(compiled.messages), std::vector<std::string>{});
    std::unique_ptr<Node> flat = prepareFlatNode(compiled.node("f"), compiled.messages, IdentityRemoval::Keep,
                                                 StartFolding::Keep, Scalarization::Split);
    ASSERT_TRUE(flat);
    EXPECT_EQ(messageLines(compiled.messages), std::vector<std::string>{});
    EXPECT_TRUE(flat->isTypeInfoValid());
    // Arrays become one variable per element, listed after the scalars: y is the first output
    // declared, yet y[0] comes after Slice1_o. The bool comparison p = q turns into two equations,
    // Primitive4_xor = p xor q and e = not Primitive4_xor, which takes an extra hidden signal. The
    // sort shows in Slice1: it reads y[1] and so stands below Primitive1[1], which writes it.
    EXPECT_EQ(dumpText(*flat), R"(Node f
   Input a : int
   Input b : int
   Input p : bool
   Input q : bool
   Output s : int
   Output t : real
   Output e : bool
   Hidden Slice1_o : int
   Input v[0] : real
   Input v[1] : real
   Input v[2] : real
   Output y[0] : int
   Output y[1] : int
   Output r[0] : real
   Output r[1] : real
   Output r[2] : real
   Hidden Array1_o[0] : int
   Hidden Array2_o[0] : int
   Hidden Primitive4_xor : bool
   Equation Primitive3[0]: r[0] = v[0] * v[0];
   Equation Primitive3[1]: r[1] = v[1] * v[1];
   Equation Primitive3[2]: r[2] = v[2] * v[2];
   Equation Array1[0]: Array1_o[0] = a;
   Equation Array2[0]: Array2_o[0] = b;
   Equation Slice2: t = v[2];
   Equation Primitive4: Primitive4_xor = p xor q;
   Equation Primitive4: e = not Primitive4_xor;
   Equation Primitive1[1]: y[1] = Array2_o[0];
   Equation Primitive1[0]: y[0] = Array1_o[0];
   Equation Slice1: Slice1_o = y[1];
   Equation Primitive2: s = Slice1_o + a;
)");
    expectRunnable(*flat);
}

TEST(BackEnd, CallsFlattenLoseTheirGlueAndSort) {
    CompiledLustre compiled(R"(
node acc(x : int) returns (s : int);
let
  s = x + (0 -> pre(s));
tel
node top(u : int) returns (y : int, z : int);
let
  y = acc(u);
  z = acc(y);
tel
)");
    EXPECT_EQ(messageLines(compiled.messages), std::vector<std::string>{});
    // Remove takes out the copies between caller and callee: x and s of acc are gone, and its
    // equations read u and write y directly.
    std::unique_ptr<Node> flat =
        prepareFlatNode(compiled.node("top"), compiled.messages, IdentityRemoval::Remove, StartFolding::Keep,
                        Scalarization::Split);
    ASSERT_TRUE(flat);
    // The prefixes acc1/ and acc2/ keep the locals of the two calls apart. Both pre equations can
    // stand first although they read y and z, because pre delivers the value of the previous step
    // and so makes no dependency within a step. For u = 1, 2, 3 the equations give y = 1, 3, 6 and
    // z = 1, 4, 10.
    EXPECT_EQ(dumpText(*flat), R"(Node top
   Input u : int
   Output y : int
   Output z : int
   Local acc1/pre1_o : int
   Local acc2/pre1_o : int
   Equation acc1/pre1: acc1/pre1_o = 0 -> pre(y);
   Equation acc2/pre1: acc2/pre1_o = 0 -> pre(z);
   Equation acc1/Primitive1: y = u + acc1/pre1_o;
   Equation acc2/Primitive1: z = y + acc2/pre1_o;
)");
    expectRunnable(*flat);
}

TEST(BackEnd, StopsWithTheMessagesOfTheFirstStepThatFails) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A real^3 has the indices 0 to 2, so 5 lies outside. In int^2^3 the first index runs from 0
    // to 1 and the second from 0 to 2, so m[1] is a valid row and its element 3 is not. The last
    // two cases differ in the driver of m: with none, m is reported as never driven; with m = m it
    // has one, and the loop is reported instead.
    const Case cases[] = {
        // An element alone on its right side is quoted, though its signal merged into t.
        {"node f(v : real^3) returns (t : real); let t = v[5]; tel",
         "2014 Unsupported use of arrays in expression 'v[5]' at line 1, column 48 of node f: the index 5 "
         "lies "
         "outside v. [f|Slice1|]"},
        // The row that an element of a matrix is taken from is named as written.
        {"node f(m : int^2^3) returns (t : int); let t = m[1][3]; tel",
         "2014 Unsupported use of arrays in expression 'm[1][3]' at line 1, column 48 of node f: the index 3 "
         "lies "
         "outside m[1]. [f|Slice2|]"},
        {"node f(x : int) returns (y : int); var m : int; let y = m + x; tel",
         "2013 Signal m is read in expression 'm + x' at line 1, column 57 but never driven in node f. "
         "[f|Primitive1|m]"},
        {"node f(x : int) returns (y : int); var m : int; let m = m; y = m + x; tel",
         "2001 Causality loop involving the following signals: [||]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CompiledLustre compiled(c.text);
        // The compile accepts these texts, so the messages checked below come from the
        // preparation.
        EXPECT_EQ(messageLines(compiled.messages), std::vector<std::string>{});
        EXPECT_FALSE(prepareFlatNode(compiled.node("f"), compiled.messages, IdentityRemoval::Keep,
                                     StartFolding::Keep, Scalarization::Split));
        // The assertion keeps index 0 from being read in an empty list. The count of one then
        // shows that no further step added a message of its own.
        ASSERT_GE(compiled.messages.size(), 1u);
        EXPECT_EQ(messageLines(compiled.messages)[0], c.expected);
        EXPECT_EQ(compiled.messages.size(), 1u);
    }

    // A malformed size stops the run before the sort, which would otherwise
    // look for the readers of signals that were never split.
    Node node("n");
    // This node is declared by hand, without a compile. A height of 0 leaves v no element for
    // Slice1 to select, and the message names the declaration rather than the slice.
    declare(node, "v", VariableKind::Input, "real^0");
    declare(node, "y", VariableKind::Output, "real");
    primitive(node, OP_SLICE, "Slice1", {{"o", "y"}, {"i0", "v"}, {"index", "0"}});
    CompilerMessages messages;
    EXPECT_FALSE(
        prepareFlatNode(node, messages, IdentityRemoval::Keep, StartFolding::Keep, Scalarization::Split));
    EXPECT_EQ(messageLines(messages),
              std::vector<std::string>{"2011 Illegal height '0' of variable v in node n. [n||v]"});
}

// An output bound to a name that is no signal: the compile reports it, the
// passes finish all the same, and the preparation must stop with that
// message instead of handing the simulator an equation it cannot run.
TEST(BackEnd, UnknownOutputStopsThePreparation) {
    Compiler compiler;
    // f declares no signal l, yet takes the output of g into it.
    compiler.compileLustre("node g(x, t : real) returns (y : real); let y = x; tel\n"
                           "node f(x : real) returns (y : real); let l = g(x, 5); y = x; tel\n",
                           "/test/f.lus");
    ASSERT_GE(compiler.getMessages().errorCount(), 1u);
    // The compile's errors stay in the compiler's own list. An empty list here shows that the
    // preparation reports the fault by itself.
    CompilerMessages messages;
    std::unique_ptr<Node> flat;
    EXPECT_NO_THROW(flat = prepareFlatNode(*compiler.findNode("f"), messages, IdentityRemoval::Remove,
                                           StartFolding::Keep, Scalarization::Split));
    EXPECT_FALSE(flat);
    // BindingIdentity stands in neither source text: it is the equation that binds the output of g
    // to l.
    EXPECT_EQ(messageLines(messages),
              std::vector<std::string>{"3003 Unknown signal l in node f. [f|BindingIdentity|]"});
}

} // namespace

namespace {

TEST(BackEnd, ARangeOnTheRightIsTheArrayOfItsElements) {
    // v[1..2] reads as [v[1], v[2]]; a range named twice is read once.
    CompiledLustre compiled(R"(
node f(v : int^4, w : real^2^3) returns (ap : int^2, s : int^3, row : real^2, one : int^1);
let
  ap = v[1..2];
  s = v[1..2] | v[3];
  row = w[1][0..1];
  one = v[3..3];
tel
)");
    EXPECT_EQ(messageLines(compiled.messages), std::vector<std::string>{});
    std::unique_ptr<Node> flat =
        prepareFlatNode(compiled.node("f"), compiled.messages, IdentityRemoval::Remove, StartFolding::Keep,
                        Scalarization::Split);
    ASSERT_TRUE(flat);
    EXPECT_EQ(messageLines(compiled.messages), std::vector<std::string>{});
    // For ap, the elements v[1] and v[2] go through Slice1_o and Slice2_o into the one-element
    // arrays Array1_o and Array2_o, which Concat1 joins. s names the same range and so copies
    // ap[0] and ap[1]; its v[3] and the range v[3..3] share Slice3_o. w[1] is cut out as a whole
    // row first, so Slice4_o[2] exists although row takes just the first two elements. Such copies
    // between elements remain even with Remove.
    EXPECT_EQ(dumpText(*flat), R"(Node f
   Hidden Slice1_o : int
   Hidden Slice2_o : int
   Hidden Slice3_o : int
   Hidden Slice5_o : real
   Hidden Slice6_o : real
   Input v[0] : int
   Input v[1] : int
   Input v[2] : int
   Input v[3] : int
   Input w[0][0] : real
   Input w[0][1] : real
   Input w[0][2] : real
   Input w[1][0] : real
   Input w[1][1] : real
   Input w[1][2] : real
   Output ap[0] : int
   Output ap[1] : int
   Output s[0] : int
   Output s[1] : int
   Output s[2] : int
   Output row[0] : real
   Output row[1] : real
   Output one[0] : int
   Hidden Array1_o[0] : int
   Hidden Array2_o[0] : int
   Hidden Slice4_o[0] : real
   Hidden Slice4_o[1] : real
   Hidden Slice4_o[2] : real
   Hidden Array3_o[0] : real
   Hidden Array4_o[0] : real
   Equation Slice4[0]: Slice4_o[0] = w[1][0];
   Equation Slice4[1]: Slice4_o[1] = w[1][1];
   Equation Slice4[2]: Slice4_o[2] = w[1][2];
   Equation Slice1: Slice1_o = v[1];
   Equation Slice2: Slice2_o = v[2];
   Equation Slice3: Slice3_o = v[3];
   Equation Slice5: Slice5_o = Slice4_o[0];
   Equation Slice6: Slice6_o = Slice4_o[1];
   Equation Array1[0]: Array1_o[0] = Slice1_o;
   Equation Array2[0]: Array2_o[0] = Slice2_o;
   Equation Concat1[0]: ap[0] = Array1_o[0];
   Equation Concat1[1]: ap[1] = Array2_o[0];
   Equation Primitive1[0]: s[0] = ap[0];
   Equation Array3[0]: Array3_o[0] = Slice5_o;
   Equation Array4[0]: Array4_o[0] = Slice6_o;
   Equation Primitive1[1]: s[1] = ap[1];
   Equation Primitive1[2]: s[2] = Slice3_o;
   Equation Concat2[0]: row[0] = Array3_o[0];
   Equation Concat2[1]: row[1] = Array4_o[0];
   Equation Array5[0]: one[0] = Slice3_o;
)");
    expectRunnable(*flat);

    // A range that runs backwards or is bounded by a signal stays a name
    // that no signal has; one beyond its array stops the split.
    struct Case {
        // Put into the source text of node g as the right side of y.
        const char* range;
        // First message expected from the compile; empty would stand for a compile without
        // messages.
        const char* compiled;
        // Compared just when the compile gave no message, so it stays empty for a range the
        // compile already refuses.
        const char* prepared;
    };
    // The first two ranges are reported as if the whole text were a signal's name. v[2..4] has the
    // three elements that y needs, so its length fits and the bounds alone are at fault: v ends at
    // index 3.
    const Case cases[] = {
        {"v[2..1]",
         "3003 Unknown signal v[2..1] in expression 'v[2..1]' at line 1, column 57 of node g. [g|Identity1|]",
         ""},
        {"v[k..1]",
         "3003 Unknown signal v[k..1] in expression 'v[k..1]' at line 1, column 57 of node g. [g|Identity1|]",
         ""},
        {"v[2..4]",
         "2014 Unsupported use of arrays in expression 'v[2..4]' at line 1, column 57 of node g: the range "
         "v[2..4] lies outside v. "
         "[g|Identity1|]",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        // The text before the range is 56 characters long, which puts the range at column 57 in
        // the expected messages. A change to the declarations shifts that column.
        CompiledLustre bad(std::string("node g(v : int^4, k : int) returns (y : int^3); let y = ") + c.range +
                           "; tel");
        const std::vector<std::string> messages = messageLines(bad.messages);
        // Just the first message is compared, and an empty list counts as an empty string.
        EXPECT_EQ(messages.empty() ? "" : messages[0], c.compiled);
        if (messages.empty()) {
            EXPECT_FALSE(prepareFlatNode(bad.node("g"), bad.messages, IdentityRemoval::Keep,
                                         StartFolding::Keep, Scalarization::Split));
            ASSERT_GE(bad.messages.size(), 1u);
            EXPECT_EQ(messageLines(bad.messages)[0], c.prepared);
        }
    }
}

TEST(BackEnd, ARangeBeyondItsArrayIsRefusedBeforeAnyElementIsMade) {
    // Checked against the declared dimensions: one message, at once, for
    // each equation that reads it, and no element of it built (two million
    // of them took minutes and gigabytes). Ranges within the array still read.
    struct Case {
        // One or more equations, placed in the body of node g.
        const char* equations;
        // The complete list expected, in source order; empty for ranges that fit.
        std::vector<std::string> messages;
    };
    const std::string outside = "2014 Unsupported use of arrays in expression ";
    // In the second case the same range is read twice and reported twice, as Identity1 and
    // Identity3 at different columns. m has two rows of three, so m[0..2] asks for a row too many
    // while m[1][0..2] in the last case is a full row. k is a plain int and has no elements at
    // all.
    const Case cases[] = {
        {"y = v[0..1999999];",
         {outside + "'v[0..1999999]' at line 1, column 85 of node g: the range v[0..1999999] lies outside v. "
                     "[g|Identity1|]"}},
        {"y = v[0..1999999]; z = v[3..1999999] + v[0..1999999];",
         {outside + "'v[0..1999999]' at line 1, column 85 of node g: the range v[0..1999999] lies outside v. "
                    "[g|Identity1|]",
          outside + "'v[3..1999999]' at line 1, column 104 of node g: the range v[3..1999999] lies outside v. "
                    "[g|Identity2|]",
          outside + "'v[0..1999999]' at line 1, column 120 of node g: the range v[0..1999999] lies outside v. "
                    "[g|Identity3|]"}},
        {"y = m[1][0..1999999];",
         {outside + "'m[1][0..1999999]' at line 1, column 85 of node g: the range m[1][0..1999999] lies "
                    "outside m. [g|Identity1|]"}},
        {"y = m[0..2];",
         {outside + "'m[0..2]' at line 1, column 85 of node g: the range m[0..2] lies outside m. [g|Identity1|]"}},
        {"y = k[0..1999999];",
         {outside + "'k[0..1999999]' at line 1, column 85 of node g: the range k[0..1999999] lies outside k. "
                    "[g|Identity1|]"}},
        {"y = v[1..3]; z = m[1][0..2];", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equations);
        // The text before the equations is 80 characters long, so the right side of a leading y =
        // starts at column 85. z is declared for every case; where no equation drives it, the
        // compile adds no message for that.
        CompiledLustre bad(
            std::string("node g(v : int^4, m : int^2^3, k : int) returns (y : int^3); var z : int^3; let ") +
            c.equations + " tel");
        EXPECT_EQ(messageLines(bad.messages), c.messages);
        // Built element by element, a range of two million would give far more than 20 equations,
        // so this bound catches it without measuring time or memory.
        EXPECT_LT(bad.node("g").getEquationCount(), 20u);
        // Refused again, alone, before a simulation or a generation.
        if (!c.messages.empty()) {
            // An own list is needed: the compile's list already has these messages, and an exact
            // duplicate is not stored twice.
            CompilerMessages again;
            EXPECT_FALSE(bad.node("g").checkRecursive(again));
            EXPECT_EQ(messageLines(again), c.messages);
        }
    }
}

} // namespace
