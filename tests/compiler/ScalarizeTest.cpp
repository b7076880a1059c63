/*
 * Exercises the pass that replaces array signals by one scalar signal per element and the
 * equations on them by one equation per element, and the parser for element names such as x[2].
 * Most tests build a small node by hand, run scalarize() on it and compare the node's listing, its
 * operation codes or the messages with literal expectations. Where the pass must refuse, the
 * listing taken beforehand has to match the one taken afterwards: a refusal returns false, reports
 * one message and leaves the node as it was.
 */
#include "PassFixtures.h"

#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/Scalarize.h"
#include "compiler/SimpleOperation.h"

#include <gtest/gtest.h>

using namespace testing_nodes;
using namespace testing_passes;

namespace {

// Element equations pair operands by index, while a scalar operand is repeated: with c and a of
// type real^2 and b scalar, Primitive1 becomes c[0] = a[0] + b and c[1] = a[1] + b. Constants such
// as the initial value of Pre1 are copied to each element. Matrix elements come row by row, the
// last index running fastest. The scalar b is listed ahead of the elements of a although it was
// declared after it, and x is split although no equation uses it.
TEST(Scalarize, SplitsArraySignalsAndTheirDrivers) {
    Node node("n");
    declare(node, "a", VariableKind::Input, "real^2");
    declare(node, "b", VariableKind::Input, "real");
    declare(node, "x", VariableKind::Input, "bool^2");
    declare(node, "c", VariableKind::Output, "real^2");
    declare(node, "g", VariableKind::Input, "int^2^2");
    declare(node, "h", VariableKind::Local, "int^2^2");
    primitive(node, OP_ADD, "Primitive1", {{"o", "c"}, {"i0", "a"}, {"i1", "b"}});
    primitive(node, OP_PRE, "Pre1", {{"o", "h"}, {"i0", "g"}, {"initial", "0"}});
    CompilerMessages messages;
    EXPECT_TRUE(node.scalarize(messages));
    EXPECT_EQ(messages.size(), 0u);
    // The types inferred for the array signals no longer fit, so the pass must leave the type
    // information marked invalid.
    EXPECT_FALSE(node.isTypeInfoValid());
    EXPECT_EQ(dumpText(node), R"(Node n
   Input b : real
   Input a[0] : real
   Input a[1] : real
   Input x[0] : bool
   Input x[1] : bool
   Output c[0] : real
   Output c[1] : real
   Input g[0][0] : int
   Input g[0][1] : int
   Input g[1][0] : int
   Input g[1][1] : int
   Local h[0][0] : int
   Local h[0][1] : int
   Local h[1][0] : int
   Local h[1][1] : int
   Equation Primitive1[0]: c[0] = a[0] + b;
   Equation Primitive1[1]: c[1] = a[1] + b;
   Equation Pre1[0][0]: h[0][0] = 0 -> pre(g[0][0]);
   Equation Pre1[0][1]: h[0][1] = 0 -> pre(g[0][1]);
   Equation Pre1[1][0]: h[1][0] = 0 -> pre(g[1][0]);
   Equation Pre1[1][1]: h[1][1] = 0 -> pre(g[1][1]);
)");
    // Elements keep their signal's kind and list; they are declared "any".
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < node.getInputCount(); ++i) {
        inputs.push_back(std::string(node.getInput(i)->getName()));
    }
    // The input order matters as well as the set: elements follow the order in which their arrays
    // were declared, behind the scalar that stayed.
    EXPECT_EQ(inputs, (std::vector<std::string>{"b", "a[0]", "a[1]", "x[0]", "x[1]", "g[0][0]", "g[0][1]",
                                                "g[1][0]", "g[1][1]"}));
    ASSERT_EQ(node.getOutputCount(), 2u);
    EXPECT_EQ(node.getOutput(1)->getName(), "c[1]");
    EXPECT_EQ(node.findVariable("h[1][0]")->getDeclaredType(), "any");
    EXPECT_EQ(node.findVariable("h[1][0]")->getDeclaredKind(), VariableKind::Local);
}

// Array operations only choose which element goes where, so each one dissolves into copies. In the
// concatenation p fills places 0 and 1, hence one[0] lands at 2, which is y[2]. For int^2^3 the
// first index runs over 2 rows and the second over 3 columns, so index 1 of m yields the three
// elements m[1][0] to m[1][2]. Slicing the vector p gives a scalar, and that equation keeps its
// name without an index.
TEST(Scalarize, ArrayOperationsBecomeElementCopies) {
    Node node("n");
    declare(node, "a", VariableKind::Input, "int");
    declare(node, "p", VariableKind::Input, "int^2");
    declare(node, "m", VariableKind::Input, "int^2^3");
    declare(node, "one", VariableKind::Hidden, "int^1");
    declare(node, "y", VariableKind::Output, "int^3");
    declare(node, "row", VariableKind::Output, "int^3");
    declare(node, "s", VariableKind::Output, "int");
    primitive(node, OP_ARRAY, "Array1", {{"o", "one"}, {"i0", "a"}});
    primitive(node, OP_CONCAT, "Primitive1", {{"o", "y"}, {"i0", "p"}, {"i1", "one"}});
    primitive(node, OP_SLICE, "Slice1", {{"o", "row"}, {"i0", "m"}, {"index", "1"}});
    primitive(node, OP_SLICE, "Slice2", {{"o", "s"}, {"i0", "p"}, {"index", "1"}});
    CompilerMessages messages;
    EXPECT_TRUE(node.scalarize(messages));
    EXPECT_EQ(messages.size(), 0u);
    std::string equations = dumpText(node);
    // Cuts off the signal listing; substr would throw if the node had no equation left.
    equations = equations.substr(equations.find("   Equation"));
    EXPECT_EQ(equations, R"(   Equation Array1[0]: one[0] = a;
   Equation Primitive1[0]: y[0] = p[0];
   Equation Primitive1[1]: y[1] = p[1];
   Equation Primitive1[2]: y[2] = one[0];
   Equation Slice1[0]: row[0] = m[1][0];
   Equation Slice1[1]: row[1] = m[1][1];
   Equation Slice1[2]: row[2] = m[1][2];
   Equation Slice2: s = p[1];
)");
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        // The former array, concatenation and slice equations must all carry the plain integer
        // copy, so no array operation reaches the code lookup.
        EXPECT_EQ(node.getEquation(i)->getSimpleOperation(), SOP_IDENTITY_INT);
    }
}

// Inequality of bools has a code of its own, the exclusive or, but equality has none. The pass
// therefore computes a xor b into the hidden signal Primitive1_xor and negates it into y. Equality
// of ints is left alone.
TEST(Scalarize, EqualityOfBoolsBecomesExclusiveOrAndNegation) {
    Node node("n");
    declare(node, "a", VariableKind::Input, "bool");
    declare(node, "b", VariableKind::Input, "bool");
    declare(node, "y", VariableKind::Output, "bool");
    declare(node, "z", VariableKind::Output, "bool");
    declare(node, "i", VariableKind::Input, "int");
    declare(node, "k", VariableKind::Output, "bool");
    primitive(node, OP_EQUAL, "Primitive1", {{"o", "y"}, {"i0", "a"}, {"i1", "b"}});
    primitive(node, OP_NOTEQUAL, "Primitive2", {{"o", "z"}, {"i0", "a"}, {"i1", "b"}});
    primitive(node, OP_EQUAL, "Primitive3", {{"o", "k"}, {"i0", "i"}, {"i1", "i"}});
    // Asked before the pass has run, the bool equality has no operation code and throws, which is
    // why the rewrite is needed.
    EXPECT_EQ(thrownText([&] { node.getEquation(0)->getSimpleOperation(); }),
              "Internal error in Equation::getSimpleOperation(): Type incompatible with operation.");
    CompilerMessages messages;
    EXPECT_TRUE(node.scalarize(messages));
    EXPECT_EQ(dumpText(node), R"(Node n
   Input a : bool
   Input b : bool
   Output y : bool
   Output z : bool
   Input i : int
   Output k : bool
   Hidden Primitive1_xor : bool
   Equation Primitive2: z = a <> b;
   Equation Primitive3: k = i = i;
   Equation Primitive1: Primitive1_xor = a xor b;
   Equation Primitive1: y = not Primitive1_xor;
)");
    std::vector<int> codes;
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        codes.push_back(node.getEquation(i)->getSimpleOperation());
    }
    // The two replacement equations stand at the end, so the codes begin with Primitive2 and
    // Primitive3. Primitive2 is still printed as <> but shares its code with xor.
    EXPECT_EQ(codes, (std::vector<int>{SOP_XOR, SOP_EQUAL_INT, SOP_XOR, SOP_NOT}));
}

// For real^2^0 the first number is the height and the second the width. When both are illegal, as
// in real^0^0, only the width is reported. A well-formed size can still fail: 3000000 elements
// exceed the limit of 2000000 per node.
TEST(Scalarize, IllegalDimensionsAreReportedAndChangeNothing) {
    struct Case {
        const char* type;
        const char* expected;
    };
    const Case cases[] = {
        {"real^0", "2011 Illegal height '0' of variable v in node n. [n||v]"},
        {"real^x", "2011 Illegal height 'x' of variable v in node n. [n||v]"},
        {"real^2^0", "2010 Illegal width '0' of variable v in node n. [n||v]"},
        {"real^0^0", "2010 Illegal width '0' of variable v in node n. [n||v]"},
        {"real^2^2^2", "2012 Too many dimensions 'real^2^2^2' of variable v in node n. [n||v]"},
        {"real^3000000",
         "2014 Array signal v of node n has too many elements: a node may hold at most 2000000. [n||v]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Node node("n");
        declare(node, "a", VariableKind::Input, "real^2");
        declare(node, "v", VariableKind::Local, c.type);
        declare(node, "y", VariableKind::Output, "real^2");
        // This addition uses legal arrays only and could be split by itself, so a pass that
        // stopped halfway would show up in the listing.
        primitive(node, OP_ADD, "Primitive1", {{"o", "y"}, {"i0", "a"}, {"i1", "a"}});
        primitive(node, OP_IDENTITY, "Identity1", {{"o", "v"}, {"i0", "a"}});
        const std::string before = dumpText(node);
        CompilerMessages messages;
        EXPECT_FALSE(node.scalarize(messages));
        EXPECT_EQ(messageLines(messages), std::vector<std::string>{c.expected});
        EXPECT_EQ(dumpText(node), before);
    }
}

TEST(Scalarize, AnElementNameTakenByAnotherSignalIsReportedAndChangesNothing) {
    // A schematic may name a connection like an element: splitting x must
    // neither merge it into x[1] nor turn that output into an input.
    for (VariableKind kind : {VariableKind::Output, VariableKind::Local}) {
        Node node("n");
        declare(node, "x", VariableKind::Input, "int^2");
        declare(node, "x[1]", kind, "int");
        // Value1 drives x[1], so merging that signal into the input x would leave an input with an
        // equation writing to it.
        primitive(node, OP_VALUE, "Value1", {{"o", "x[1]"}, {"value", "1"}});
        const std::string before = dumpText(node);
        CompilerMessages messages;
        EXPECT_FALSE(node.scalarize(messages));
        EXPECT_EQ(messageLines(messages),
                  std::vector<std::string>{
                      "2014 Array signal x of node n cannot be split: another signal is named x[1]. [n||x]"});
        // Only x[1] clashes, yet x[0] must not have been created either.
        EXPECT_EQ(dumpText(node), before);
    }
}

TEST(Scalarize, ArrayUsesThatCannotBeSplitAreReportedAndChangeNothing) {
    // The last case captures this node by reference and its call keeps a pointer to it, so it is
    // declared ahead of the table and outlives the nodes under test.
    Node entity("Ent", true);
    declare(entity, "p", VariableKind::Input, "int^2");
    declare(entity, "q", VariableKind::Output, "int");
    struct Case {
        const char* what;
        std::function<void(Node&)> build;
        const char* reason;
    };
    const Case cases[] = {
        {"nested literal",
         [](Node& n) {
             primitive(n, OP_ARRAY, "E", {{"o", "nest"}, {"i0", "v"}});
         },
         "its element v is an array, and arrays of arrays are not supported"},
        {"lengths",
         [](Node& n) {
             // Two operands of 2 elements make 4, while y holds 3.
             primitive(n, OP_CONCAT, "E", {{"o", "y"}, {"i0", "v"}, {"i1", "v"}});
         },
         "its operands have 4 elements, but y has 3"},
        {"matrix",
         [](Node& n) {
             primitive(n, OP_CONCAT, "E", {{"o", "y"}, {"i0", "m"}, {"i1", "s"}});
         },
         "only one-dimensional arrays can be concatenated"},
        {"index outside",
         [](Node& n) {
             // v has 2 elements, so the valid indices are 0 and 1.
             primitive(n, OP_SLICE, "E", {{"o", "s"}, {"i0", "v"}, {"index", "2"}});
         },
         "the index 2 lies outside v"},
        {"index no number",
         [](Node& n) {
             // An index has to be a literal number; the name of a signal is refused even though s
             // exists.
             primitive(n, OP_SLICE, "E", {{"o", "s"}, {"i0", "v"}, {"index", "s"}});
         },
         "the index 's' is not a whole number"},
        {"scalar output",
         [](Node& n) {
             primitive(n, OP_ADD, "E", {{"o", "s"}, {"i0", "v"}, {"i1", "v"}});
         },
         "it reads the array signal v, but its output is not an array"},
        {"shapes",
         [](Node& n) {
             // The scalar s could be repeated for each element, so the complaint concerns v alone,
             // with 2 elements against the 3 of y.
             primitive(n, OP_ADD, "E", {{"o", "y"}, {"i0", "v"}, {"i1", "s"}});
         },
         "the dimensions of v differ from those of y"},
        {"native",
         [&entity](Node& n) {
             // The formal p has the same type int^2 as v, but matching types do not help, because
             // a native call cannot be divided into element calls.
             callNode(n, entity, "E", {{"p", "v"}}, {{"q", "s"}});
         },
         "the native equation is connected to the array signal v, which cannot be split"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node node("n");
        declare(node, "v", VariableKind::Input, "int^2");
        declare(node, "m", VariableKind::Input, "int^2^2");
        declare(node, "s", VariableKind::Output, "int");
        declare(node, "y", VariableKind::Output, "int^3");
        declare(node, "nest", VariableKind::Local, "int^2^1");
        // Each case adds its single equation under the name E, which the expected message relies
        // on.
        c.build(node);
        // Looking signals up fills the bindings' caches, which a call's listing shows.
        auto uncached = [](std::string text) {
            for (std::size_t at; (at = text.find("(Actual cached)")) != std::string::npos;) {
                // 15 is the length of the marker; every round removes one, so the loop ends.
                text.erase(at, 15);
            }
            return text;
        };
        const std::string before = dumpText(node);
        CompilerMessages messages;
        EXPECT_FALSE(node.scalarize(messages));
        // These messages name the equation and leave the signal field empty, whereas the dimension
        // errors do the reverse.
        EXPECT_EQ(messageLines(messages),
                  std::vector<std::string>{"2014 Unsupported use of arrays in equation E of node n: " +
                                           std::string(c.reason) + ". [n|E|]"});
        // Only the later listing is stripped, so the one taken before the run must not contain the
        // marker.
        EXPECT_EQ(uncached(dumpText(node)), before);
    }
}

// A valid reference is a name followed by one or more bracketed whole numbers up to the end of the
// text. Expressions, ranges, empty brackets, a missing name and trailing characters are rejected,
// and a path such as c1/m counts as the name.
TEST(Scalarize, ElementReferencesParse) {
    struct Case {
        const char* text;
        bool valid;
        const char* name;
        std::vector<std::size_t> indices;
    };
    const Case cases[] = {
        {"x[2]", true, "x", {2}},   {"c1/m[1][0]", true, "c1/m", {1, 0}},
        {"x", false, "", {}},       {"x[i+1]", false, "", {}},
        {"x[0..1]", false, "", {}}, {"x[2]y", false, "", {}},
        {"[2]", false, "", {}},     {"x[]", false, "", {}},
        {"x[1]2]", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string name;
        std::vector<std::size_t> indices;
        ASSERT_EQ(parseElementReference(c.text, name, indices), c.valid);
        // The outputs are compared for accepted texts only; what they hold after a rejection is
        // not pinned down.
        if (c.valid) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(indices, c.indices);
        }
    }
}

} // namespace
