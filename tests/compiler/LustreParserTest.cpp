/*
 * Tests what LustreParser makes of Lustre text: the signals and equations of each node, the names
 * given to them, and the number, place and wording of messages. Parsed reads a text node by node;
 * summary, dumpText and treeOf turn the result into strings that are compared with expected ones.
 * treeOf walks back from a signal through producerOf, so operator grouping shows without hidden
 * names. The LustreCompile tests take their nodes from CompiledLustre, and simulate checks such a
 * node deeply before flattening it and collecting operation codes. Its messages join the list
 * already in the compiled object, so several tests examine that list twice.
 */
#include "compiler/LustreParser.h"
#include "PassFixtures.h"
#include "compiler/BackEnd.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/SimpleOperation.h"
#include "foundation/Files.h"
#include "foundation/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

/// Every node of one Lustre text and the messages reading it gave.
struct Parsed {
    // Nodes in the order the text has them, which is the order node() indexes and summaries()
    // prints.
    std::vector<std::unique_ptr<Node>> nodes;
    CompilerMessages messages;

    // Reads until parseNode gives null, so a text that is empty or only a comment leaves the list
    // of nodes empty. A node with refused parts is still returned and kept, which lets the tests
    // look at what recovery left. The parser ends with this constructor; the messages it wrote
    // through the pointer stay in the object.
    explicit Parsed(const std::string& text) {
        LustreParser parser;
        parser.setText(text, "test.lus", &messages);
        while (std::unique_ptr<Node> node = parser.parseNode()) {
            nodes.push_back(std::move(node));
        }
    }

    // Uses at(), so a test that asks for a node the parser did not deliver gets an exception and
    // fails there, instead of reading past the end of the list.
    Node& node(std::size_t i = 0) { return *nodes.at(i); }

    /// One line per message: "id line:column+length text".
    std::vector<std::string> messageLines() const {
        // Line and column count from 1. An error at the end of the text has length 0 and stands
        // one column behind the last character: a text of 41 characters gives "1:42+0".
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const CompilerMessage* m = messages.get(i);
            lines.push_back(std::to_string(m->id) + " " + std::to_string(m->line) + ":" +
                            std::to_string(m->column) + "+" + std::to_string(m->length) + " " + m->text);
        }
        return lines;
    }
};

/// "name(kind signal:type, ...) equations" for a compact look at what was read.
std::string summary(const Node& node) {
    // Indexed by the numeric value of VariableKind, so the entries must keep the order of its
    // enumerators. "hidden" is not printed, because the loop skips that kind, but it has to stay
    // as a placeholder or the entries after it would shift.
    static const char* kinds[] = {"in", "out", "local", "hidden", "const", "aux"};
    std::string text = node.getName() + "(";
    for (std::size_t i = 0; i < node.getVariableCount(); ++i) {
        const Variable* v = node.getVariable(i);
        // Hidden signals are left out of the list, but the equations that drive them still count
        // in the number at the end. For y = a + b * 2 no hidden signal is listed, yet the count is
        // 3.
        if (v->getKind() == VariableKind::Hidden) {
            continue;
        }
        // Looks at the text instead of the index: if the first variables were hidden and skipped,
        // i would no longer be 0 at the first one listed, and a comma would follow the
        // parenthesis.
        if (text.back() != '(') {
            text += ", ";
        }
        text += std::string(kinds[static_cast<int>(v->getKind())]) + " " + std::string(v->getName()) + ":" +
                v->getType();
    }
    return text + ") " + std::to_string(node.getEquationCount());
}

std::string summaries(Parsed& parsed) {
    // The separator depends on the text being empty, which works because a summary has at least
    // its parentheses and count: even a node without a name gives "() 0".
    std::string text;
    for (const auto& node : parsed.nodes) {
        text += (text.empty() ? "" : "; ") + summary(*node);
    }
    return text;
}

/// The equation whose output (by "o" or at output position 0) is the signal.
const Equation* producerOf(const Node& node, std::string_view signal) {
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        const Equation* e = node.getEquation(i);
        for (std::size_t b = 0; b < e->getBindingCount(); ++b) {
            const Binding& binding = e->getBinding(b);
            // The comparison is with the target's whole text, so an equation that drives "y[0..1]"
            // is not found when asked for "y". Each output of a call is looked at, and the first
            // equation in node order wins.
            if (binding.kind == BindingKind::Output && binding.actual() == signal) {
                return e;
            }
        }
    }
    // Null means that no equation drives the name, as with an input. treeOf takes this as the end
    // of its walk.
    return nullptr;
}

/// The expression that computes the signal, rebuilt from the equations with
/// every infix operation in parentheses.
std::string treeOf(const Node& node, std::string_view signal) {
    // The recursion follows operands back to names without a producer. It goes through pre as
    // well, so the signal asked for must not depend on itself: y = 0 -> pre(y) would recurse
    // without end.
    const Equation* e = producerOf(node, signal);
    if (!e) {
        return std::string(signal);
    }
    // Reads an operand bound by name, such as "i0", and expands it into its own tree.
    auto in = [&](const char* formal) { return treeOf(node, e->getActualName(formal)); };
    // Collects the operands bound by position, as calls and pre have them, and joins them with
    // commas. Operands bound by name are left to in().
    auto arguments = [&] {
        std::vector<std::string> args;
        for (std::size_t b = 0; b < e->getBindingCount(); ++b) {
            const Binding& binding = e->getBinding(b);
            if (binding.kind == BindingKind::Input && !binding.isByName()) {
                // Bindings are placed by their position, not by their order in the equation, so
                // the list grows to fit whichever comes first. A binding for position 2 arriving
                // first makes room for three entries, and 0 and 1 are filled in later.
                if (args.size() <= binding.position) {
                    args.resize(binding.position + 1);
                }
                args[binding.position] = treeOf(node, binding.actual());
            }
        }
        std::string text;
        for (const std::string& a : args) {
            text += (text.empty() ? "" : ", ") + a;
        }
        return text;
    };
    // The texts are those of the tree, not of the source: Lustre's => is printed as >=, and both /
    // and div are OP_DIV and print as /. Expected trees must use the spelling given here.
    static const struct {
        Operation operation;
        const char* text;
    } infix[] = {
        {OP_FOLLOWEDBY, " -> "}, {OP_CONCAT, " | "},      {OP_AND, " and "},         {OP_OR, " or "},
        {OP_XOR, " xor "},       {OP_LESS, " < "},        {OP_LESSEQUAL, " <= "},    {OP_EQUAL, " = "},
        {OP_NOTEQUAL, " <> "},   {OP_GREATER, " > "},     {OP_GREATEREQUAL, " >= "}, {OP_ADD, " + "},
        {OP_SUB, " - "},         {OP_MULT, " * "},        {OP_DIV, " / "},           {OP_MOD, " mod "},
        {OP_LEFTSHIFT, " << "},  {OP_RIGHTSHIFT, " >> "},
    };
    for (const auto& op : infix) {
        if (e->getOperation() == op.operation) {
            return "(" + in("i0") + op.text + in("i1") + ")";
        }
    }
    switch (e->getOperation()) {
    case OP_IDENTITY:
        // An identity ends the walk with its operand's text as written. That keeps an element such
        // as x[2] readable, since no equation has that text as its output.
        return std::string(e->getActualName("i0"));
    case OP_VALUE:
        // The literal's text as the parser stored it: true and false come out as 1 and 0, and a
        // real keeps the spelling of the source.
        return std::string(e->getActualName("value"));
    case OP_GAIN:
        // The factor is a text in the equation and not a signal, so it is printed without a walk:
        // -a gives "(-1 * a)".
        return "(" + std::string(e->getActualName("gain")) + " * " + in("i0") + ")";
    case OP_NOT:
        return "(not " + in("i0") + ")";
    case OP_IF:
        // The operands are numbered from the back: i2 is the condition, i1 the then part and i0
        // the else part. Swapping them here would make each conditional tree read wrongly.
        return "(if " + in("i2") + " then " + in("i1") + " else " + in("i0") + ")";
    case OP_ARRAY:
        // One ARRAY equation wraps a single element. A literal with several elements is a chain of
        // concatenations, so [a, b, c] gives "(([a] | [b]) | [c])".
        return "[" + in("i0") + "]";
    case OP_PRE:
        // The initial value is kept as text within the equation, while the operand is bound by
        // position. A pre without a value before it shows 0, as in "(0 -> pre(a))".
        return "(" + std::string(e->getActualName("initial")) + " -> pre(" + arguments() + "))";
    case OP_NODE:
        // A call of another node is printed with the callee's name. The default below prints the
        // numbered equation name instead, which is why sqrt(a) appears as "sqrt1(a)" in the
        // expected trees while g(a) stays "g(a)".
        return e->getCalleeName() + "(" + arguments() + ")";
    default:
        return std::string(e->getName()) + "(" + arguments() + ")";
    }
}

/// The tree of `y` in a node whose only equation is "y = expression".
std::string expressionTree(const std::string& expression, std::vector<std::string>* messages = nullptr) {
    // The text is only parsed, not checked for types, so expressions such as "a or b" may use
    // these int inputs, and g or h may be called without being declared.
    Parsed parsed("node f(a, b, c, x : int) returns (y : int);\nlet\n  y = " + expression + ";\ntel\n");
    if (messages) {
        *messages = parsed.messageLines();
    } else {
        // The streamed part is evaluated only when the expectation fails. There is then at least
        // one message, so front() has something to return.
        EXPECT_EQ(parsed.messages.size(), 0u) << parsed.messageLines().front();
    }
    // Without a node there is nothing to walk, and an empty string is returned, which matches none
    // of the expected trees.
    return parsed.nodes.empty() ? "" : treeOf(parsed.node(), "y");
}

} // namespace

// ---- Structure ----

TEST(LustreParser, ReadsHeadersDeclarationsAndTypes) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Types are kept as text and not evaluated: "real^n+1^2" and the unknown "foo" come through as
    // written. A comment alone or an empty text is no error and gives no node, hence the empty
    // summaries.
    const Case cases[] = {
        {"node f(x : int) returns (y : int); let y = x; tel", "f(in x:int, out y:int) 1"},
        {"node f(a, b : real, const k : int) returns (y : real); let tel",
         "f(in a:real, in b:real, const k:int, out y:real) 0"},
        {"node f() returns (y : bool); let tel", "f(out y:bool) 0"},
        {"node f() returns (y : bool); var a : int; var b, c : bool; let tel",
         "f(out y:bool, local a:int, local b:bool, local c:bool) 0"},
        {"node f(v : int^3, m : real^n+1^2, w : bool^n-1) returns (y : foo); let tel",
         "f(in v:int^3, in m:real^n+1^2, in w:bool^n-1, out y:foo) 0"},
        {"node f() returns (y : int); let tel node g() returns (z : int); let tel",
         "f(out y:int) 0; g(out z:int) 0"},
        {"-- only a comment\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed parsed(c.text);
        EXPECT_EQ(parsed.messages.size(), 0u);
        EXPECT_EQ(summaries(parsed), c.expected);
    }
}

// An indexed target is bound by its text, including an index that is an expression. Nothing is
// computed or split at this stage, so "y[2][x+1]" must come back character for character.
TEST(LustreParser, BindsTargetsByTheirText) {
    Parsed parsed("node f(x : int) returns (y : int^4); let y[0..1] = x; y[2][x+1] = x; tel");
    ASSERT_EQ(parsed.messages.size(), 0u);
    EXPECT_EQ(parsed.node().getEquation(0)->getActualName("o"), "y[0..1]");
    EXPECT_EQ(parsed.node().getEquation(1)->getActualName("o"), "y[2][x+1]");
}

// The parser does not need to know g: the tuple's names are bound to output positions 0 and 1, to
// be matched with the callee's outputs later. The equation takes the callee's name and a number,
// here g1.
TEST(LustreParser, BindsTupleTargetsToCallOutputsByPosition) {
    Parsed parsed("node f(x : int) returns (a, b : int); let (a, b) = g(x); tel");
    ASSERT_EQ(parsed.messages.size(), 0u);
    const Equation* call = parsed.node().getEquation(0);
    ASSERT_EQ(call->getOperation(), OP_NODE);
    EXPECT_EQ(call->getCalleeName(), "g");
    EXPECT_EQ(call->getName(), "g1");
    std::vector<std::string> outputs;
    for (std::size_t i = 0; i < call->getBindingCount(); ++i) {
        const Binding& b = call->getBinding(i);
        if (b.kind == BindingKind::Output) {
            outputs.push_back(std::to_string(b.position) + "=" + std::string(b.actual()));
        }
    }
    EXPECT_EQ(outputs, (std::vector<std::string>{"0=a", "1=b"}));
}

// ---- Syntax messages: position, length and where reading resumes ----

TEST(LustreParser, ReportsStructureErrorsAndResumes) {
    struct Case {
        const char* text;
        std::vector<std::string> messages;
        const char* nodes; ///< what was read after recovering
    };
    // Recovery is part of what is expected. When x is declared twice, the message points at the
    // second x, no signal is added, and the input x takes the later type real. When the node's
    // name is missing, the node stays with an empty name, and the following node g is not read as
    // one of its own.
    const Case cases[] = {
        {"junk tel node f() returns (y : int); let y = 1; tel",
         {"1101 1:1+4 Expected 'node'."},
         "f(out y:int) 1"},
        {"node bool() returns (y : int); let y = 1; tel\nnode g() returns (z : int); let z = 2; tel",
         {"1101 1:6+4 Expected node name.", "1101 2:1+4 Expected 'let'."},
         "() 0"},
        {"node f(x : int) (y : int); let y = x; tel",
         {"1101 1:17+1 Expected 'returns'.", "1101 1:42+0 Expected 'let'."},
         "f(in x:int) 0"},
        {"node f() returns (y : int) let y = 1; tel",
         {"1101 1:28+3 Expected ';'.", "1101 1:42+0 Expected 'let'."},
         "f(out y:int) 0"},
        {"node f x : int) returns (y : int); let y = 1; tel", {"1101 1:8+1 Expected '('."}, "f(out y:int) 1"},
        {"node f(;) returns (y : int); let y = 1; tel",
         {"1101 1:8+1 Expected ')' or variable name."},
         "f(out y:int) 1"},
        {"node f(x : int; z : int) returns (y : int); let y = 1; tel",
         {"1101 1:15+1 Expected ')' or ','."},
         "f(in x:int, out y:int) 1"},
        {"node f() returns (const y : int); let tel",
         {"1103 1:19+5 Illegal use of 'const'", "1101 1:19+5 Expected variable name."},
         "f() 0"},
        {"node f(x, 2 : int) returns (y : int); let y = 1; tel",
         {"1101 1:11+1 Expected variable name."},
         "f(in x:int, out y:int) 1"},
        {"node f(x = : int) returns (y : int); let y = 1; tel",
         {"1101 1:10+1 Expected ':'."},
         "f(in x:int, out y:int) 1"},
        {"node f(x : pre) returns (y : int); let y = 1; tel",
         {"1101 1:12+3 Expected type."},
         "f(in x:pre, out y:int) 1"},
        {"node f(x : int) returns (x : real); let tel",
         {"1102 1:26+1 Variable 'x' already declared in this node."},
         "f(in x:real) 0"},
        {"node f() returns (y : int); var node : int; let y = 1; tel",
         {"1101 1:33+4 Expected variable name."},
         "f(out y:int) 1"},
        {"node f() returns (y : int); var a : int; b : bool; let tel",
         {"1101 1:42+1 Expected 'let'."},
         "f(out y:int, local a:int) 0"},
        {"node f() returns (y : int); var a : int let y = 1; tel",
         {"1101 1:41+3 Expected ';'."},
         "f(out y:int, local a:int) 1"},
        {"node f() returns (y : int^); let tel",
         {"1101 1:27+1 Expected integer or constant name."},
         "f(out y:int^) 0"},
        {"node f() returns (y : int); let y = 1;", {"1101 1:39+0 Expected 'tel'."}, "f(out y:int) 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed parsed(c.text);
        EXPECT_EQ(parsed.messageLines(), c.messages);
        EXPECT_EQ(summaries(parsed), c.nodes);
        // Each message must carry the file name handed to setText, including those given after
        // recovery.
        for (std::size_t i = 0; i < parsed.messages.size(); ++i) {
            EXPECT_EQ(parsed.messages.get(i)->fileName, "test.lus");
        }
    }
}

TEST(LustreParser, ReportsEquationErrorsAndResumes) {
    struct Case {
        const char* body;
        const char* message;
        std::vector<std::string> targets; ///< outputs bound, in equation order
    };
    // An error refuses its equation: it is the one message, nothing of the
    // equation stays, and the next equation is read.
    const Case cases[] = {
        {"y[1 = x; z = x;", "1104 1:47+1 Missing ']'.", {"z"}},
        {"(a b) = g(x); z = x;", "1104 1:46+1 Expected ',' or ')'.", {"z"}},
        {"y := x; z = x;", "1101 1:45+1 Expected '='.", {"z"}},
        {"y x; z = x;", "1101 1:45+1 Expected '='.", {"z"}},
        {"y = x x; z = x;", "1101 1:49+1 Expected binary operator or ';'.", {"z"}},
        {"y = ); z = x;", "1101 1:47+1 Expected expression.", {"z"}},
        {"y = (x; z = x;", "1104 1:49+1 Missing ')'.", {"z"}},
        {"y = (x x); z = x;", "1104 1:50+1 Missing ')'.", {"z"}},
        {"y = g(,); z = x;", "1101 1:49+1 Expected ')' or expression.", {"z"}},
        {"y = g(; z = x;", "1101 1:49+1 Expected ')' or expression.", {"z"}},
        {"y = g(x; z = x;", "1104 1:50+1 Missing ')'.", {"z"}},
        {"y = g(x x); z = x;", "1104 1:51+1 Missing ')'.", {"z"}},
        {"y = [1 2]; z = x;", "1101 1:50+1 Expected binary operator, ',' or ']'", {"z"}},
        {"y = [1 2; z = x;", "1101 1:50+1 Expected binary operator, ',' or ']'", {"z"}},
        {"y = x[; z = x;", "1101 1:49+1 Expected integer or constant name.", {"z"}},
        {"y = x[1 + ; z = x;", "1101 1:53+1 Expected integer or constant name.", {"z"}},
        {"y = x when x; z = x;", "1106 1:49+4 Operator 'when' not implemented.", {"z"}},
        {"y = x # x; z = x;", "1106 1:49+1 Operator '#' not implemented.", {"z"}},
        {"y = x + x ^ 2; z = x;", "1106 1:53+1 Operator '^' not implemented.", {"z"}},
        {"y = x >= x; z = x;", "1101 1:50+1 Expected expression.", {"z"}},
        {"y = pre x; z = x;", "1101 1:47+3 Expected expression.", {"z"}},
        {"y = 0 -> pre(x x); z = x;", "1104 1:58+1 Missing ')'.", {"z"}},
        {"y = Gain(x); z = x;", "1108 1:47+4 Block 'Gain' cannot be called in Lustre.", {"z"}},
        {"y = if x x; z = x;", "1101 1:52+1 Expected binary operator or 'then'.", {"z"}},
        {"y = if x then x; z = x;", "1101 1:58+1 Expected binary operator or 'else'.", {"z"}},
        // The last equation ends at "tel" when its ";" is missing.
        {"z = x; y = x >=", "1101 1:57+1 Expected expression.", {"z"}},
        {"z = x; y = x x", "1101 1:56+1 Expected binary operator or ';'.", {"z"}},
        // A type name or "pre" as a target is reported, and reading goes on.
        {"int = x; z = x;", "1101 1:43+3 Expected variable name.", {"z"}},
        {"bool = x; z = x;", "1101 1:43+4 Expected variable name.", {"z"}},
        {"real = x; z = x;", "1101 1:43+4 Expected variable name.", {"z"}},
        {"pre = x; z = x;", "1101 1:43+3 Expected variable name.", {"z"}},
        {"(y, int) = g(x); z = x;", "1101 1:47+3 Expected variable name.", {"z"}},
        // A tuple that no call gives is refused whole.
        {"(y, z) = x + 1; z = x;",
         "1107 1:58+0 Tuple lvalues not allowed for primitive operations.",
         {"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The text before the body has 42 characters, so the body starts at column 43. In "y[1 =
        // x;" the "=" is the fifth character and is reported at 47. A change to this header moves
        // each expected column.
        Parsed parsed(std::string("node f(x : int) returns (y, z : int); let ") + c.body + " tel");
        EXPECT_EQ(parsed.messageLines(), std::vector<std::string>{c.message});
        std::vector<std::string> targets;
        std::size_t hidden = 0;
        for (std::size_t i = 0; i < parsed.node().getEquationCount(); ++i) {
            const Equation* e = parsed.node().getEquation(i);
            for (std::size_t b = 0; b < e->getBindingCount(); ++b) {
                const Binding& binding = e->getBinding(b);
                // An indexed target is not found as a variable and v is then null. Such a target
                // counts as one the user wrote; only outputs found to be hidden signals are left
                // out.
                const Variable* v = parsed.node().findVariable(binding.actual());
                if (binding.kind == BindingKind::Output && (!v || v->getKind() != VariableKind::Hidden)) {
                    targets.emplace_back(binding.actual());
                }
            }
        }
        for (std::size_t i = 0; i < parsed.node().getVariableCount(); ++i) {
            // The comparison adds 1 for each hidden signal and 0 for any other, which gives the
            // number of equations expected beyond those that drive a written target.
            hidden += parsed.node().getVariable(i)->getKind() == VariableKind::Hidden;
        }
        EXPECT_EQ(targets, c.targets);
        // Each equation left drives a target or the hidden signal of a part of its expression.
        EXPECT_EQ(parsed.node().getEquationCount(), c.targets.size() + hidden);
    }
}

TEST(LustreParser, ARefusedEquationLeavesTheNodeAsIfItWereNotWritten) {
    // The same signals, equations and names as without the refused
    // equation: what its right side built is gone, and the names it took
    // are given to the equations after it again.
    const std::string head = "node f(a, b : int, r : real) returns (y, z : int, w : real);\nlet ";
    // The tail builds a conditional, a pre, constants, conversions and calls, the same kinds of
    // part the refused equations begin with. A name or number still held by a refused equation
    // would show up in the dump as a higher number.
    const std::string tail = "\n  z = if a > b then a * 2 else 0 -> pre(b) + 1;\n"
                             "  w = sin(r) + real(a) + r;\n  y = z + g(a);\ntel\n";
    const std::string deep = std::string(std::size_t(LustreParser::maxNesting), '(');
    const std::string broken[] = {
        "y = g(g(a b));",
        "y = 0 -> pre(a + );",
        "y = int(real(sin(;",
        "y = if a > 1 then [a, b else b;",
        "(y, z) = g(a, (b;",
        "y a + b;",
        "y = a * 2 when b;",
        "y = g(a) + pre(" + deep + "a" + deep + ");",
        "w = real(a) + sin(" + deep + "r" + deep + ");",
    };
    // The comparison is with the same text without the refused equation. The temporary Parsed
    // lives until the end of this statement, long enough for dumpText to build its string from the
    // node.
    const std::string expected = testing_nodes::dumpText(Parsed(head + tail).node());
    for (const std::string& equation : broken) {
        // Shortened because the deeply nested equations would fill the trace with parentheses.
        SCOPED_TRACE(equation.substr(0, 40));
        Parsed parsed(head + equation + tail);
        // One message even where several brackets are left open: "y = int(real(sin(;" lacks more
        // than one closing parenthesis but is reported once.
        EXPECT_EQ(parsed.messageLines().size(), 1u);
        EXPECT_EQ(testing_nodes::dumpText(parsed.node()), expected);
    }
}

TEST(LustreParser, ConditionalWithoutThenLeavesNothingOfItsEquation) {
    // After "if c + 1" the parser has a complete condition and meets "else" where an operator or
    // "then" may follow. The message therefore marks "else", four characters at column 56.
    Parsed parsed("node f(c, x : int) returns (y : int); let y = if c + 1 else x; tel");
    EXPECT_EQ(parsed.messageLines(),
              (std::vector<std::string>{"1101 1:56+4 Expected binary operator or 'then'."}));
    // Neither the addition of the condition nor its constant operand stays.
    EXPECT_EQ(summary(parsed.node()), "f(in c:int, in x:int, out y:int) 0");
}

TEST(LustreParser, ReportsErrorsOnPeekedTokensAtTheirOwnPosition) {
    // "pre" is rejected after looking two tokens ahead (for a call's "("), so
    // the scanner already stands behind the "x" on the next line.
    Parsed parsed("node f(x : int) returns (y : int);\nlet\n  y = pre\n    x;\ntel");
    // At least one message is enough here, since only the position of the first is tested. It is
    // asserted because get(0) is read next.
    ASSERT_GE(parsed.messages.size(), 1u);
    const CompilerMessage* m = parsed.messages.get(0);
    EXPECT_EQ(m->text, "Expected expression.");
    EXPECT_EQ(m->line, 3);
    EXPECT_EQ(m->column, 7);
    EXPECT_EQ(m->length, 3);
}

// ---- Expressions ----

TEST(LustreParser, AppliesPrecedenceAndAssociativity) {
    struct Case {
        const char* expression;
        const char* tree;
    };
    // Operators of one level group from the left: and, or and xor share a level, and so do = and
    // =>. mod binds tighter than *, so "a * b mod c" is a * (b mod c). A following | or + binds
    // tighter than ->. A minus before a number belongs to the literal (-5), while before a name it
    // becomes a gain of -1. A pre takes in the value before it only when that is a literal and pre
    // is the whole right operand.
    const Case cases[] = {
        {"a - b - c", "((a - b) - c)"},
        {"a + b * c", "(a + (b * c))"},
        {"a * b mod c", "(a * (b mod c))"},
        {"a / b div c", "((a / b) / c)"},
        {"a << b * c", "((a << b) * c)"},
        {"a -> b -> c", "((a -> b) -> c)"},
        {"a or b and c xor a", "(((a or b) and c) xor a)"},
        {"a + 1 < b and c <> 2", "(((a + 1) < b) and (c <> 2))"},
        {"a = b => c", "((a = b) >= c)"},
        {"a -> b | c + 1", "(a -> (b | (c + 1)))"},
        {"(a + b) * c", "((a + b) * c)"},
        {"-a + b", "((-1 * a) + b)"},
        {"not a and b", "((not a) and b)"},
        {"- - a", "(-1 * (-1 * a))"},
        {"not not a", "(not (not a))"},
        {"-x[2] * b", "((-1 * x[2]) * b)"},
        {"-g(a) + b", "((-1 * g(a)) + b)"},
        {"-(a + b)", "(-1 * (a + b))"},
        {"-5 + a", "(-5 + a)"},
        {"a - -2.5", "(a - -2.5)"},
        {"true or false", "(1 or 0)"},
        {"if a then b else c + 1", "(if a then b else (c + 1))"},
        {"with a < b then 1 else 2", "(if (a < b) then 1 else 2)"},
        {"if a then if b then 1 else 2 else 3", "(if a then (if b then 1 else 2) else 3)"},
        {"g(a, b + 1, h())", "g(a, (b + 1), h())"},
        {"sqrt(a) + arctan2(a, b)", "(sqrt1(a) + arctan1(a, b))"},
        {"[a, b, c]", "(([a] | [b]) | [c])"},
        {"0 -> pre(a)", "(0 -> pre(a))"},
        {"1.5 -> pre(a)", "(1.5 -> pre(a))"},
        {"-1 -> pre(a)", "(-1 -> pre(a))"},
        {"pre(a)", "(0 -> pre(a))"},
        {"0 -> pre(a) + 1", "(0 -> ((0 -> pre(a)) + 1))"},
        {"a -> pre(a)", "(a -> (0 -> pre(a)))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(expressionTree(c.expression), c.tree);
    }
}

// Shows the order of building: operands come before the infix operation that uses them, so Value1
// and the product precede the sum. The names a and b need no equation. Inner results get hidden
// signals of type any, while the outermost operation drives y directly and has no hidden output.
TEST(LustreParser, BuildsTheWorkedExampleInOrder) {
    Parsed parsed("node f(a, b : int) returns (y : int);\nlet\n  y = a + b * 2;\ntel\n");
    ASSERT_EQ(parsed.messages.size(), 0u);
    EXPECT_EQ(testing_nodes::dumpText(parsed.node()),
              "Node f\n"
              "   Input a : int\n"
              "   Input b : int\n"
              "   Output y : int\n"
              "   Hidden Value1_o : any\n"
              "   Hidden Primitive1_o : any\n"
              "   Equation Value1: Value1_o = 2;\n"
              "   Equation Primitive1: Primitive1_o = b * Value1_o;\n"
              "   Equation Primitive2: y = a + Primitive1_o;\n");
}

// A literal directly before pre becomes the "initial" text of the pre equation, and the equation
// made for the literal is taken back. Two equations are therefore left: pre1 for y, and the value
// for z.
TEST(LustreParser, FoldsAnInitialValueIntoPre) {
    Parsed parsed("node f(x : real) returns (y, z : real); let y = 1.5 -> pre(x); z = 2; tel");
    ASSERT_EQ(parsed.messages.size(), 0u);
    const Node& node = parsed.node();
    ASSERT_EQ(node.getEquationCount(), 2u);
    const Equation* pre = node.getEquation(0);
    EXPECT_EQ(pre->getOperation(), OP_PRE);
    EXPECT_EQ(pre->getName(), "pre1");
    EXPECT_EQ(pre->getActualName("initial"), "1.5");
    EXPECT_EQ(pre->getActualName("o"), "y");
    // The folded value's name is free again.
    EXPECT_EQ(node.getEquation(1)->getName(), "Value1");
    // The hidden output of the folded value must go along with its equation. The value for z
    // drives z directly and so creates no Value1_o of its own.
    EXPECT_EQ(node.findVariable("Value1_o"), nullptr);

    Parsed unfolded("node f(x : int) returns (y : int); let y = 0 -> pre(y) + 1; tel");
    const Node& other = unfolded.node();
    // Here the addition stands between -> and pre, so the right operand is a sum and nothing is
    // folded. The last equation built, which drives y, is the -> itself.
    EXPECT_EQ(other.getEquation(other.getEquationCount() - 1)->getOperation(), OP_FOLLOWEDBY);
}

TEST(LustreParser, NamesEquationsAndHiddenSignalsUniquely) {
    Parsed parsed("node f(x : real) returns (y, z, w : real); var Value1_o : real;\n"
                  "let y = arctan2(x, 2.0); z = f2(x); w = 1.0; tel");
    ASSERT_EQ(parsed.messages.size(), 0u);
    const Node& node = parsed.node();
    // Digits at the end of a called name are dropped before the number is added: arctan2 gives
    // arctan1 and f2 gives f1, while the operation and the callee's name stay complete. A call's
    // equation also stands before those of its arguments, so the value 2.0 is equation 1 and f2 is
    // equation 2.
    EXPECT_EQ(node.getEquation(0)->getName(), "arctan1");
    EXPECT_EQ(node.getEquation(0)->getOperation(), OP_ARCTAN2);
    EXPECT_EQ(node.getEquation(2)->getName(), "f1");
    EXPECT_EQ(node.getEquation(2)->getCalleeName(), "f2");
    // Value1_o is declared, so the value's hidden output takes the next name.
    EXPECT_EQ(node.getEquation(1)->getName(), "Value1");
    EXPECT_EQ(node.getEquation(1)->getActualName("o"), "Value1_o1");
    ASSERT_NE(node.findVariable("Value1_o1"), nullptr);
    EXPECT_EQ(node.findVariable("Value1_o1")->getKind(), VariableKind::Hidden);
}

TEST(LustreParser, HiddenNamesStepOverTheNamesTheUserDeclared) {
    Parsed parsed("node f(x : int) returns (y : int); var Primitive1, Primitive2_o : int;\n"
                  "let y = x + x + x; Primitive1 = x; Primitive2_o = x; tel");
    ASSERT_EQ(parsed.messages.size(), 0u);
    const Node& node = parsed.node();
    // Equations and signals share one set of names. Primitive1 is a declared signal, so the first
    // sum becomes Primitive2. Its usual output name is declared too, so the hidden signal gets a
    // further number and becomes Primitive2_o1.
    EXPECT_EQ(node.getEquation(0)->getName(), "Primitive2");
    EXPECT_EQ(node.getEquation(0)->getActualName("o"), "Primitive2_o1");
    EXPECT_EQ(node.getEquation(1)->getName(), "Primitive3");
    EXPECT_EQ(node.getEquation(1)->getActualName("i0"), "Primitive2_o1");
    EXPECT_EQ(node.findVariable("Primitive2_o")->getKind(), VariableKind::Local);
    EXPECT_EQ(node.findVariable("Primitive2_o1")->getKind(), VariableKind::Hidden);
}

TEST(LustreParser, NamesOfALongExpressionAreFoundAndStepOverTheUsersNames) {
    // Enough operators for the names to go into the index in one batch.
    std::string text = "node f(x : int) returns (y, z : int); var Primitive5, Primitive700_o : int;\nlet y = x";
    // Gives 1200 sums, which are equations 0 to 1199. The identity for z then follows at index
    // 1200.
    for (int i = 0; i < 1200; ++i) {
        text += " + x";
    }
    text += "; z = Primitive3_o; Primitive5 = x; Primitive700_o = x; tel";
    Parsed parsed(text);
    ASSERT_EQ(parsed.messages.size(), 0u);
    const Node& node = parsed.node();
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        const Equation* equation = node.getEquation(i);
        // Looking a name up must lead back to the very same object, which would fail if two
        // equations had got one name or one had been left out of the index.
        EXPECT_EQ(node.findEquation(equation->getName()), equation);
    }
    for (std::size_t i = 0; i < node.getVariableCount(); ++i) {
        const Variable* variable = node.getVariable(i);
        EXPECT_EQ(node.findVariable(variable->getName()), variable);
    }
    // Equation 3 is the fourth sum and gets Primitive4. The next would be Primitive5, but the user
    // declared that name, so equation 4 is Primitive6 and the following numbers are one ahead of
    // the count.
    EXPECT_EQ(node.getEquation(3)->getName(), "Primitive4");
    EXPECT_EQ(node.getEquation(4)->getName(), "Primitive6");
    const Equation* clashing = node.findEquation("Primitive700");
    ASSERT_NE(clashing, nullptr);
    EXPECT_EQ(clashing->getActualName("o"), "Primitive700_o1");
    EXPECT_EQ(node.findVariable("Primitive700_o")->getKind(), VariableKind::Local);
    // The user's reference to a hidden signal finds it, as it did before the signal had its place.
    const Equation* copy = node.getEquation(1200);
    EXPECT_EQ(copy->getActualName("o"), "z");
    EXPECT_EQ(copy->getActualName("i0"), "Primitive3_o");
    EXPECT_EQ(node.findVariable("Primitive3_o")->getKind(), VariableKind::Hidden);
}

TEST(LustreParser, ALongExpressionsNamesAreFoundWhenFirstAskedFor) {
    // No declared name looks like a hidden one: the names wait, unsearched,
    // until something asks the node by name or changes its lists.
    std::string text = "node f(x : int) returns (y : int); let y = x";
    // Gives 1500 sums named Primitive1 to Primitive1500. All but the last have a hidden output, so
    // Primitive1499_o is the last such name.
    for (int i = 0; i < 1500; ++i) {
        text += " + x";
    }
    text += "; tel";
    Parsed parsed(text);
    ASSERT_EQ(parsed.messages.size(), 0u);
    Node& node = parsed.node();
    EXPECT_TRUE(node.hasName("Primitive1499_o"));
    EXPECT_FALSE(node.hasName("Primitive1500_o")) << "the last sum drives y";
    // The change to the equation list comes after a query by name, so the names are already in the
    // index and the deleted one has to be taken out of it.
    node.deleteEquations([](Equation& equation) { return equation.getName() == "Primitive7"; });
    EXPECT_EQ(node.findEquation("Primitive7"), nullptr);
    EXPECT_FALSE(node.hasName("Primitive7"));
    for (std::size_t i = 0; i < node.getVariableCount(); ++i) {
        EXPECT_EQ(node.findVariable(node.getVariable(i)->getName()), node.getVariable(i));
    }
    // The name given back is handed out again, and the others are not.
    EXPECT_EQ(node.makeUniqueName("Primitive", true), "Primitive7");
    // makeUniqueName only proposes a name, so the first equation added still gets Primitive7. That
    // one takes it, and since 8 to 1500 are in use the next equation becomes Primitive1501.
    EXPECT_EQ(node.addNumberedEquation(OP_ADD, "Primitive")->getName(), "Primitive7");
    EXPECT_EQ(node.addNumberedEquation(OP_ADD, "Primitive")->getName(), "Primitive1501");
}

TEST(LustreParser, BuildsCallsAndConstants) {
    Parsed parsed("node f(a, b : int) returns (y, t, p : int); let y = g(a, b); t = true; p = pre(a); tel");
    ASSERT_EQ(parsed.messages.size(), 0u);
    const Node& node = parsed.node();
    // The comparison starts at the first equation and leaves out the signals. The call stays
    // unresolved, with operands and result bound by position. The operand of pre is bound by
    // position as well, and the dump's line for pre does not show it: "0 -> pre()".
    EXPECT_EQ(testing_nodes::dumpText(node).substr(testing_nodes::dumpText(node).find("   Equation")),
              "   Equation g1: (Unresolved)\n"
              "      Input binding 0 <- a \n"
              "      Input binding 1 <- b \n"
              "      Output binding 0 <- y \n"
              "   Equation Value1: t = 1;\n"
              "   Equation pre1: p = 0 -> pre();\n");
}

TEST(LustreParser, AnIdentityDrivesItsTargetDirectly) {
    Parsed parsed("node f(x : int) returns (y : int); let y = x; tel");
    const Node& node = parsed.node();
    ASSERT_EQ(node.getEquationCount(), 1u);
    // Only x and y: the copy needs no hidden signal, because the identity writes straight to the
    // target.
    EXPECT_EQ(node.getVariableCount(), 2u);
    EXPECT_EQ(node.getEquation(0)->getActualName("o"), "y");
}

TEST(LustreParser, OnlyNamesThatAreNoSignalGetAnIdentityOfTheirOwn) {
    // A declared signal is an operand as it stands; an element or an
    // undeclared name is kept as text in an identity, for the checks to
    // lower or report.
    Parsed parsed("node f(a : int; v : int^3) returns (y : int); let y = a + v[1] + u; tel");
    const std::string text = testing_nodes::dumpText(parsed.node());
    EXPECT_EQ(text.substr(text.find("   Equation")),
              "   Equation Identity1: Identity1_o = v[1];\n"
              "   Equation Primitive1: Primitive1_o = a + Identity1_o;\n"
              "   Equation Identity2: Identity2_o = u;\n"
              "   Equation Primitive2: y = Primitive1_o + Identity2_o;\n");
}

// ---- Mends ----

TEST(LustreParser, NegationIsAGainOfMinusOne) {
    // The minus binds tighter than the product. For n the gain is the whole right side and drives
    // n itself; for s it is only the left factor and needs the hidden Unary2_o.
    Parsed parsed("node f(i : int, r : real) returns (n : int, s : real); let n = -i; s = -r * 2.0; tel");
    ASSERT_EQ(parsed.messages.size(), 0u);
    const std::string text = testing_nodes::dumpText(parsed.node());
    EXPECT_NE(text.find("Equation Unary1: n = -1 * i;"), std::string::npos) << text;
    EXPECT_NE(text.find("Equation Unary2: Unary2_o = -1 * r;"), std::string::npos) << text;
}

TEST(LustreParser, RejectsCallsOfPrimitivesItCannotBuild) {
    struct Case {
        const char* expression;
        const char* message;
    };
    const Case cases[] = {
        {"Input(x)", "1108 1:44+5 Block 'Input' cannot be called in Lustre."},
        {"Output(x + (1))", "1108 1:44+6 Block 'Output' cannot be called in Lustre."},
        {"IntInput()", "1108 1:44+8 Block 'IntInput' cannot be called in Lustre."},
        {"Gain(x)", "1108 1:44+4 Block 'Gain' cannot be called in Lustre."},
        {"Value()", "1108 1:44+5 Block 'Value' cannot be called in Lustre."},
        {"Pre(x)", "1108 1:44+3 Block 'Pre' cannot be called in Lustre."},
        {"Slice(x)", "1108 1:44+5 Block 'Slice' cannot be called in Lustre."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // The expression begins at column 44, behind 43 characters of header, which is where each
        // expected message points. Its length is that of the block's name alone, without the
        // arguments.
        Parsed parsed(std::string("node f(x : int) returns (y : int); let y = ") + c.expression + "; tel");
        const std::vector<std::string> lines = parsed.messageLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.message);
        // A refused call must not leave a half-built equation of such a kind behind. The arguments
        // do not change this: "Output(x + (1))" has an expression of its own within the call.
        for (std::size_t i = 0; i < parsed.node().getEquationCount(); ++i) {
            const Operation op = parsed.node().getEquation(i)->getOperation();
            EXPECT_TRUE(op != OP_INPUT && op != OP_OUTPUT && op != OP_GAIN && op != OP_VALUE);
        }
    }
    // Primitives that a call can build completely stay callable by their block name.
    Parsed callable("node f(a, b : int) returns (y : int); let y = Add(a, b); tel");
    EXPECT_EQ(callable.messages.size(), 0u);
    // The block's name Add leads to the same operation as the + sign.
    EXPECT_EQ(callable.node().getEquation(0)->getOperation(), OP_ADD);
}

TEST(LustreParser, BoundsNesting) {
    struct Case {
        std::string open;
        std::string close;
    };
    // Each entry is a way to nest: a parenthesis, a sign, not, the then part of a conditional, an
    // array and an argument of a call. Prefix operators need nothing to close them, so their
    // second text is empty.
    const Case cases[] = {{"(", ")"}, {"- ", ""}, {"not ", ""}, {"if a then ", " else a"},
                          {"[", "]"}, {"g(", ")"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        std::string deep;
        std::string shallow;
        // 5000 levels lie beyond the limit for each of these forms, while the 50 used for the
        // second equation lie within it.
        for (int i = 0; i < 5000; ++i) {
            deep += c.open;
        }
        deep += "a";
        for (int i = 0; i < 5000; ++i) {
            deep += c.close;
        }
        for (int i = 0; i < 50; ++i) {
            shallow += c.open;
        }
        shallow += "a";
        for (int i = 0; i < 50; ++i) {
            shallow += c.close;
        }
        // One message, and the next equation is read.
        Parsed parsed("node f(a : int) returns (y, z : int); let y = " + deep + "; z = " + shallow + "; tel");
        // A single message also shows that the depth starts afresh after a refusal. If the levels
        // of the first equation were still counted, the one for z would be refused as well.
        ASSERT_EQ(parsed.messages.size(), 1u);
        const CompilerMessage* m = parsed.messages.get(0);
        EXPECT_EQ(m->id, 1109);
        EXPECT_EQ(m->text, "Expression nested too deeply.");
        EXPECT_NE(parsed.node().findVariable("z"), nullptr);
        EXPECT_NE(treeOf(parsed.node(), "z"), "");

        // The shallow text alone must give no message, so the count above cannot come from its own
        // nesting.
        Parsed fine("node f(a : int) returns (z : int); let z = " + shallow + "; tel");
        EXPECT_EQ(fine.messages.size(), 0u);
    }
}

TEST(LustreParser, NestsAsDeepAsTheLimitAndOneMore) {
    // The operand of a right side stands at depth 0: the limit's number of
    // parentheses around it are read, one more is refused.
    for (int depth : {LustreParser::maxNesting, LustreParser::maxNesting + 1}) {
        SCOPED_TRACE(depth);
        const std::string text = "node f(a : int) returns (y : int); let y = " + std::string(std::size_t(depth), '(') +
                                 "a" + std::string(std::size_t(depth), ')') + "; tel";
        Parsed parsed(text);
        // Both sides of the border are tested: exactly the limit gives no message, one level more
        // gives one.
        EXPECT_EQ(parsed.messageLines().size(), depth > LustreParser::maxNesting ? 1u : 0u);
    }
    // A chain of else-ifs does not nest; with its else parts in parentheses
    // each branch is a parenthesis and a conditional within it.
    const auto chain = [](int branches, bool bracketed) {
        // Two branches without brackets give "if a = 0 then 0 else if a = 1 then 1 else a". With
        // brackets each else part opens a parenthesis, and all of them are closed behind the final
        // a.
        std::string text = "node f(a : int) returns (y : int); let y = ";
        for (int i = 0; i < branches; ++i) {
            text += "if a = " + std::to_string(i) + " then " + std::to_string(i) +
                    (bracketed ? " else (" : " else ");
        }
        return text + "a" + (bracketed ? std::string(std::size_t(branches), ')') : "") + "; tel";
    };
    // Each bracketed branch takes two levels, so half the limit is the largest number that fits.
    // If the limit were 100, 50 branches would use all of it and 51 would need 102.
    const int bracketed = LustreParser::maxNesting / 2;
    EXPECT_EQ(Parsed(chain(bracketed, true)).messageLines(), std::vector<std::string>{});
    const std::vector<std::string> refused = Parsed(chain(bracketed + 1, true)).messageLines();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].substr(0, 5), "1109 ");
    // Five times the limit in branches, yet no message: without parentheses an else-if does not
    // add to the depth.
    EXPECT_EQ(Parsed(chain(5 * LustreParser::maxNesting, false)).messageLines(), std::vector<std::string>{});
}

// ---- The example files ----

TEST(LustreParser, ReadsTheExampleFilesWithoutMessages) {
    const std::vector<std::string> files = listFiles(QUENTA_TEST_DATA, ".lus");
    // Guards against a wrong or empty directory, for which the loop below would run over nothing
    // and pass.
    ASSERT_GE(files.size(), 6u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // listFiles gives names relative to the directory, so the path is put together again
        // before reading.
        Parsed parsed(readTextFile(joinPath(QUENTA_TEST_DATA, file)));
        EXPECT_EQ(parsed.messageLines(), std::vector<std::string>{});
        EXPECT_GE(parsed.nodes.size(), 3u);
    }
}

// ---- Through the checks ----

namespace {

using Compiled = testing_passes::CompiledLustre;

std::vector<std::string> messageTexts(const Compiled& compiled) {
    return testing_nodes::messageTexts(compiled.messages);
}

/// The simulator's preparation of a node: the deep check, then a flat,
/// scalar, ordered copy whose every equation has an operation code.
std::vector<SimpleOperation> simulate(Compiled& compiled, const std::string& name) {
    Node& node = compiled.node(name);
    // The check comes first because the flat copy is made from a node that passed it. Both ways to
    // fail return an empty list, and the reasons are found in the messages of the compiled object.
    if (!node.checkRecursive(compiled.messages)) {
        return {};
    }
    std::unique_ptr<Node> flat = prepareFlatNode(node, compiled.messages, IdentityRemoval::Remove,
                                                 StartFolding::Keep, Scalarization::Split);
    if (!flat) {
        return {};
    }
    std::vector<SimpleOperation> codes;
    // One code per equation of the flat copy, in its order, so a test can count how often an
    // operation occurs.
    for (std::size_t i = 0; i < flat->getEquationCount(); ++i) {
        codes.push_back(flat->getEquation(i)->getSimpleOperation());
    }
    return codes;
}

bool contains(const std::vector<SimpleOperation>& codes, SimpleOperation code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

TEST(LustreCompile, ExampleFilesCompileAndPrepareForSimulation) {
    const std::vector<std::string> files = listFiles(QUENTA_TEST_DATA, ".lus");
    ASSERT_GE(files.size(), 6u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Compiled compiled(readTextFile(joinPath(QUENTA_TEST_DATA, file)));
        EXPECT_EQ(messageTexts(compiled), std::vector<std::string>{});
        for (const auto& node : compiled.nodes) {
            SCOPED_TRACE(node->getName());
            // An empty list means that the check or the preparation refused the node.
            EXPECT_FALSE(simulate(compiled, node->getName()).empty());
            // Looked at again because simulate adds to the same list: a node may have come through
            // compiling without a message and still get one while it is flattened.
            EXPECT_EQ(messageTexts(compiled), std::vector<std::string>{});
        }
    }
}

TEST(LustreCompile, NegationCompilesAndSimulatesForIntAndReal) {
    Compiled compiled(
        "node f(i : int, r : real) returns (n : int, s : real); let n = -i + 1; s = -(r * 2.0); tel");
    EXPECT_EQ(messageTexts(compiled), std::vector<std::string>{});
    // The negation of i is an integer gain and that of the product a real one, so both codes must
    // appear. The operand's type picks the code; the factor -1 is the same for both.
    const std::vector<SimpleOperation> codes = simulate(compiled, "f");
    EXPECT_TRUE(contains(codes, SOP_GAIN_INT));
    EXPECT_TRUE(contains(codes, SOP_GAIN_REAL));
    EXPECT_EQ(messageTexts(compiled), std::vector<std::string>{});
}

TEST(LustreCompile, PrimitiveCallsGiveMessagesNotInternalErrors) {
    for (const char* call :
         {"Input(x)", "Output(x)", "RealInput(x)", "Gain(x)", "Value()", "Pre(x)", "Slice(x)"}) {
        SCOPED_TRACE(call);
        Compiled compiled(std::string("node f(x : int) returns (y : int); let y = ") + call + "; tel");
        ASSERT_FALSE(messageTexts(compiled).empty());
        // The first message must be the parser's own about the block. Messages that follow from
        // the equation now lacking are allowed after it.
        EXPECT_EQ(compiled.messages.get(0)->id, 1108);
    }
}

TEST(LustreParser, TakesAnyCharacterInCommentsAndNamesEachOneElsewhere) {
    // The comment already holds characters of two and three bytes, so each variant below tests
    // them within a comment as well as what it adds.
    const std::string node = "node f(x : int) returns (y : int);\nlet\n  y = x; -- café, 5 €\ntel\n";
    // Comments and a byte-order mark before the text are read as nothing, a
    // form feed and a vertical tab as the blank space they are.
    for (const std::string& text :
         {"-- Grüße\n" + node, "\xEF\xBB\xBF" + node, node + "-- 終わり", "\f" + node + "\f\n",
          std::string("node f(x : int) returns (y : int); let y =\vx; tel"),
          node + "-- \a\x1B\x7F\xC2\x85\n"}) {
        Parsed parsed(text);
        EXPECT_EQ(parsed.messageLines(), std::vector<std::string>{});
        EXPECT_EQ(parsed.nodes.size(), 1u);
    }
    // Elsewhere the first of each line is named before any error it leads to.
    Parsed parsed("node f(x : int) returns (y : int);\nlet\n  y = x + 1€ + ü;\n  -- ok: ä\ntel\n"
                  "node g(é : int) returns (y : int); let y = 1; tel\n");
    const std::vector<std::string> lines = parsed.messageLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1110 3:12+1 Character '€' not allowed outside comments.");
    EXPECT_EQ(lines[1], "1110 6:8+1 Character 'é' not allowed outside comments.");
    // A control character is named, since the message could not show it.
    struct Case {
        std::string character;
        const char* message;
    };
    const Case controls[] = {{"\a", "1110 1:44+1 Character BEL not allowed outside comments."},
                             {"\x1B", "1110 1:44+1 Character ESC not allowed outside comments."},
                             {"\x7F", "1110 1:44+1 Character DEL not allowed outside comments."},
                             {"\xC2\x85", "1110 1:44+1 Character U+0085 not allowed outside comments."},
                             // A byte that is no UTF-8 (a file in Latin-1) is named by its value.
                             {"\xE9", "1110 1:44+1 Character '\\xE9' not allowed outside comments."},
                             {"\xC3", "1110 1:44+1 Character '\\xC3' not allowed outside comments."}};
    for (const Case& c : controls) {
        SCOPED_TRACE(c.message);
        // The character stands at column 44, directly before the operand. U+0085 takes two bytes
        // in UTF-8 but has length 1 like the others. The lone byte C3 begins a two-byte character,
        // but the x behind it cannot complete one, so the byte is named by its value.
        const Parsed control("node f(x : int) returns (y : int); let y = " + c.character + "x; tel");
        ASSERT_FALSE(control.messageLines().empty());
        EXPECT_EQ(control.messageLines().front(), c.message);
    }
}

TEST(LustreParser, ReadsEveryLineEndAlikeAndSkipsAByteOrderMark) {
    // A file saved with lone CRs or CR LF, or with a byte-order mark first,
    // reads as the LF text its tab shows: the same nodes, errors at the
    // same places (the mark takes no column).
    const std::string text = "-- first comment\nnode f(x : int) returns (y : int);\n-- c\nlet\n"
                             "  y = x; -- ü\n  z = ;\ntel\nnode g() returns (w : int); let w = 1; tel\n";
    const Parsed lf(text);
    const std::vector<std::string> expected = {"1101 6:7+1 Expected expression."};
    ASSERT_EQ(lf.messageLines(), expected);
    // Replaces each line feed and changes nothing else. The comments on lines of their own matter
    // here: if a lone CR did not end them, the "let" below "-- c" would be swallowed and the nodes
    // would differ.
    auto withLineEnd = [&](const std::string& lineEnd) {
        std::string changed;
        for (char c : text) {
            changed += c == '\n' ? lineEnd : std::string(1, c);
        }
        return changed;
    };
    for (const std::string& variant :
         {withLineEnd("\r"), withLineEnd("\r\n"), "\xEF\xBB\xBF" + withLineEnd("\r")}) {
        SCOPED_TRACE(testing::PrintToString(variant));
        Parsed parsed(variant);
        EXPECT_EQ(parsed.messageLines(), lf.messageLines());
        EXPECT_EQ(summaries(parsed), "f(in x:int, out y:int) 1; g(out w:int) 1");
    }
    // A zero byte is placed as the tokens are.
    const Parsed zero(std::string("\xEF\xBB\xBFnode f() returns (y : int);\rlet y = 1;\r\0 tel", 47));
    EXPECT_EQ(zero.messageLines().front(), "1110 3:1+1 Character NUL not allowed.");
}

TEST(LustreParser, MeasuresAnOffendingTokenInCharacters) {
    // Like its column, an error's length counts characters, not UTF-8 bytes.
    struct Case {
        std::string text;
        std::string error;
    };
    // In the first case the word has three characters in four bytes and the length is 3. In the
    // last, x, the zero-width space and "node" are one token of six characters in eight bytes.
    const Case cases[] = {
        {"node f() returns (y : int); let y = 1; t\xC3\xA9l", "1101 1:40+3 Expected 'tel'."},
        {"node a\xF0\x9F\x98\x80() returns (y : int); let y = 1; tel", "1101 1:6+2 Expected node name."},
        // A zero-width space glued to "node".
        {"x\xE2\x80\x8Bnode f() returns (y : int); let y = 1; tel", "1101 1:1+6 Expected 'node'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed(c.text);
        const std::vector<std::string> lines = parsed.messageLines();
        // The error is searched for anywhere in the list, since a message about the character
        // itself may come before it.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.error), lines.end())
            << testing::PrintToString(lines);
    }
}

TEST(LustreParser, ACharacterRefusedIsTheOneMessageOfItsPlace) {
    // The token that starts with it is no better than the character: a
    // syntax error there would say the same place again.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"node t(x : int) returns (y : int);\nlet\n  y = x + 1; \xC3\xA9\ntel\n",
         {"1110 3:14+1 Character '\xC3\xA9' not allowed outside comments."}},
        {"node t(x : int) returns (y : int);\nlet\n  y = x + 1; \xE9\ntel\n",
         {"1110 3:14+1 Character '\\xE9' not allowed outside comments."}},
        {"\xE2\x80\x8Bnode f() returns (y : int); let y = 1; tel",
         {"1110 1:1+1 Character '\xE2\x80\x8B' not allowed outside comments."}},
        // A syntax error elsewhere is said as ever.
        {"node t(x : int) returns (y : int);\nlet\n  y = x + \xC3\xA9;\n  y = ;\ntel\n",
         {"1110 3:11+1 Character '\xC3\xA9' not allowed outside comments.", "1101 4:7+1 Expected expression."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parsed(c.text).messageLines(), c.lines);
    }
}

TEST(LustreParser, ReadsARealWithASignedExponentAsOneLiteral) {
    struct Case {
        const char* text;
        const char* value;
    };
    // The value is kept in the spelling of the source, with a capital E, the sign of the exponent
    // and a leading point as written. A minus in front becomes part of the literal, so a single
    // equation is left and no gain.
    const Case cases[] = {{"1e-5", "1e-5"}, {"2.5E+3", "2.5E+3"}, {"2.5e-1", "2.5e-1"}, {"-.5e-2", "-.5e-2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed parsed(std::string("node f() returns (y : real); let y = ") + c.text + "; tel");
        ASSERT_EQ(parsed.messageLines(), std::vector<std::string>{});
        ASSERT_EQ(parsed.node().getEquationCount(), 1u);
        EXPECT_EQ(parsed.node().getEquation(0)->getActualName("value"), c.value);
    }
    // A sign after a name that ends in "e" stays an operator.
    Parsed names("node f(e, x1e : int) returns (y, z : int); let y = e-1; z = x1e+2; tel");
    EXPECT_EQ(names.messageLines(), std::vector<std::string>{});
    // The letter e makes an exponent only within a number. "e-1" starts with a name and is a
    // subtraction, and "x1e+2" is the name x1e plus 2, although it holds the characters 1e+2.
    EXPECT_EQ(producerOf(names.node(), "y")->getOperation(), OP_SUB);
    EXPECT_EQ(producerOf(names.node(), "z")->getOperation(), OP_ADD);
}

TEST(LustreCompile, SignedExponentsCompileAndSimulate) {
    Compiled compiled("node f(x : real) returns (y : real); let y = x * 2.5e-1 + 1e-5 - 2.5E+3; tel");
    EXPECT_EQ(messageTexts(compiled), std::vector<std::string>{});
    EXPECT_TRUE(contains(simulate(compiled, "f"), SOP_MULT_REAL));
    EXPECT_EQ(messageTexts(compiled), std::vector<std::string>{});
}

TEST(LustreCompile, ArrayLiteralsTakeTheirTypeFromEitherSide) {
    // The types can come from the declared target or from an element that has one. In [1, a, 2]
    // with a real a, the integer literals must give way to real, and in [1, 2] -> pre(v) the
    // literal has to agree with v.
    const char* programs[] = {
        "node f() returns (y : int^3); let y = [0, 0, 0]; tel",
        "node f(a : int) returns (y : int^3); let y = [a, 1, 2]; tel",
        "node f(a : real) returns (y : real^3); var v : real^3; let v = [1, a, 2]; y = v; tel",
        "node f(v : int^2) returns (y : int^2); let y = [1, 2] -> pre(v); tel",
        "node f(a : bool) returns (y : bool^2); let y = [a, true]; tel",
        "node f(a, b : int) returns (y : int^2); let y = [a, b]; tel",
        "node f(a : real) returns (y : real^2); let y = [1.0, a]; tel",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        Compiled compiled(program);
        EXPECT_EQ(messageTexts(compiled), std::vector<std::string>{});
        EXPECT_FALSE(simulate(compiled, "f").empty());
        EXPECT_EQ(messageTexts(compiled), std::vector<std::string>{});
    }
    // An element whose type clashes with the declared array stays an error.
    Compiled clash("node f(a : bool) returns (y : int^2); let y = [a, 1]; tel");
    // The bool element cannot become part of an int array, and the message about it must be the
    // first.
    ASSERT_FALSE(messageTexts(clash).empty());
    EXPECT_EQ(clash.messages.get(0)->id, 3017);
}

TEST(LustreCompile, ArithmeticAndOrderingRefuseBoolOperands) {
    const char* equations[] = {
        "y = a + b;", "y = a - b;",  "y = a * b;", "y = a / b;",  "y = a div b;", "y = a mod b;",
        "z = a < b;", "z = a <= b;", "z = a > b;", "z = a => b;", "y = -a;",      "z = a > pre(a) + 1;",
    };
    for (const char* equation : equations) {
        SCOPED_TRACE(equation);
        Compiled compiled(std::string("node f(a, b : bool) returns (y, z : bool); let ") + equation +
                          (equation[0] == 'y' ? " z = a;" : " y = a;") + " tel");
        const std::vector<std::string> texts = messageTexts(compiled);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(compiled.messages.get(0)->id, 3023);
        EXPECT_NE(texts[0].find("of node f"), std::string::npos) << texts[0];
        // simulate must refuse as well, so no operation code is handed out for arithmetic on
        // bools.
        EXPECT_TRUE(simulate(compiled, "f").empty());
    }
    // Bools keep what they have: equality, choice, delay and logic.
    Compiled fine("node f(a, b : bool) returns (y, z : bool); "
                  "let y = if a = b then a <> b else true -> pre(a); z = a and not b; tel");
    EXPECT_EQ(messageTexts(fine), std::vector<std::string>{});
    EXPECT_FALSE(simulate(fine, "f").empty());
}

namespace {

TEST(LustreRenameCalls, OnlyTheCalledNameChanges) {
    struct Case {
        const char* text;
        // Null stands for "the text comes back unchanged".
        const char* expected;
        std::size_t calls;
    };
    const Case cases[] = {
        {"node C(x : int) returns (y : int); let y = Alpha(x); tel\n",
         "node C(x : int) returns (y : int); let y = Beta(x); tel\n", 1},
        // Comments, other names, references and the declaration stay; the
        // spacing, line ends and bytes beyond ASCII around the call too.
        {"-- Alpha(x) caf\xC3\xA9\r\nnode Alpha(a : int) returns (b : int); let b = a; tel\r\n"
         "node C(Alpha, x : int) returns (y, z : int);\r\nlet\r\n  y = Alpha (Alpha) + AlphaX(x);\r\n"
         "  (z) = Alpha\t(x); -- Alpha(y)\r\ntel\r\n",
         "-- Alpha(x) caf\xC3\xA9\r\nnode Alpha(a : int) returns (b : int); let b = a; tel\r\n"
         "node C(Alpha, x : int) returns (y, z : int);\r\nlet\r\n  y = Beta (Alpha) + AlphaX(x);\r\n"
         "  (z) = Beta\t(x); -- Alpha(y)\r\ntel\r\n",
         2},
        {"node C(x : int) returns (y : int); let y = alpha(x); tel", nullptr, 0},
        // A byte-order mark does not hide the declaration that follows it.
        {"\xEF\xBB\xBFnode Alpha(a : int) returns (b : int); let b = a; tel\n"
         "node C(x : int) returns (y : int); let y = Alpha(x); tel\n",
         "\xEF\xBB\xBFnode Alpha(a : int) returns (b : int); let b = a; tel\n"
         "node C(x : int) returns (y : int); let y = Beta(x); tel\n",
         1},
        // A comment ends with its line, whichever line end the file has.
        {"-- one\rnode C(x : int) returns (y : int); -- two\rlet y = Alpha(x); tel\r",
         "-- one\rnode C(x : int) returns (y : int); -- two\rlet y = Beta(x); tel\r", 1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a number no case expects, so a count that renameCalls did not set would be
        // noticed, even where 0 is expected.
        std::size_t calls = 99;
        // Only a name that is called changes. In "Alpha (Alpha)" the first is the call and the
        // second a signal, AlphaX is another name, and "alpha" differs by its case. The second
        // text therefore has two calls, although the letters Alpha occur far more often.
        const std::string result = LustreParser::renameCalls(c.text, "Alpha", "Beta", calls);
        EXPECT_EQ(result, c.expected ? c.expected : c.text);
        EXPECT_EQ(calls, c.calls);
    }
}

} // namespace

TEST(LustreParser, AChainOfElseIfsDoesNotNest) {
    // A generated state machine writes one branch per state.
    for (int branches : {3, 200, 5000}) {
        SCOPED_TRACE(branches);
        std::string chain;
        for (int i = 0; i < branches; ++i) {
            // The two spellings alternate, "if" for even and "with" for odd branches, so a chain
            // that mixes them must not nest either.
            chain += (i % 2 ? "with a = " : "if a = ") + std::to_string(i) + " then " + std::to_string(i) + " else ";
        }
        Compiled compiled("node f(a : int) returns (y : int); let y = " + chain + "a + 1; tel");
        EXPECT_EQ(messageTexts(compiled), std::vector<std::string>{});
        std::vector<SimpleOperation> codes = simulate(compiled, "f");
        // One integer conditional per branch must be left in the flat copy: none is lost and none
        // is doubled on the way.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), SOP_IF_INT), branches);
    }
    // Built as nested conditionals: the first condition chooses first, the
    // last else-part is what no condition chose.
    EXPECT_EQ(expressionTree("if a = 1 then b else if c = 2 then x else a + 1"),
              expressionTree("if a = 1 then b else (if c = 2 then x else (a + 1))"));
}
