/*
 * Writes a random Lustre program as text, drawing every choice from one generator started with the
 * seed. A top node is built around a scope of readable signals: the inputs come first, then the
 * delayed signals, then one new signal per equation. Expressions are built recursively with a
 * falling depth until they reach a leaf, which is a signal, an array element or a constant. The
 * first call of a type also writes the node it calls, so the called nodes gather on the side and
 * are put ahead of the top node at the end. Options add state with calls, arrays and the sample
 * time.
 */
#include "RandomProgram.h"

#include <algorithm>
#include <random>
#include <vector>

namespace random_programs {

namespace {

// Negative values carry their own parentheses, because they land right after operators. Negating a
// bare -1 would give "(--1)", where "--" starts a Lustre comment; with them it is "(-(-1))".
const char* const intConstants[] = {"0",     "1",          "2",           "7",    "31",   "32",
                                    "33",    "1000",       "65536",       "(-1)", "(-3)", "2147483647",
                                    "16777217", "(-2147483648)", "1103515245"};
const char* const realConstants[] = {"0.0",  "1.0",   "0.1",        "0.3",        "2.5",    "100.0",
                                     "1e38", "1e-45", "1e-40",      "16777217.0", "3.4e38", "1.0e-7",
                                     "(-1.0)", "(-2.5)", "(-1e38)",   "0.7",        "1e-38",  "(-0.0)"};
// A signed start is one constant of the type it meets: an int on an int,
// an int or a real on a real, none on a bool.
const char* const intStarts[] = {"0", "1", "7", "2147483647", "-1", "-2", "-2147483648", "1000"};
// No parentheses are needed here: a start follows "=" or an opening parenthesis, never an
// operator. The "-2" is the int that meets a real.
const char* const realStarts[] = {"0.0",        "2.5",  "0.1", "1e-45", "-3.5",
                                  "16777217.0", "1e38", "-2",  "-0.0",  "-1e-45"};
/// Names that target languages or the shipped templates hold for
/// themselves: the VHDL test bench's textio calls, its own names and its
/// support package's, VHDL words that Lustre leaves free, words of C, Java
/// and C#, and some of them in other letter cases.
// clang-format off
const char* const heldNames[] = {
    "write", "writeline", "read", "readline", "endfile", "line", "text", "string", "read_mode", "write_mode",
    "rising_edge", "hread", "hwrite", "ns", "add32", "sub32", "mul32", "div0", "rem0", "trunc32", "to_slv",
    "to_float", "shift_left", "shift_right", "sqrt32", "log", "atan", "atan2", "bits32", "single", "special",
    "quenta_row", "quenta_b", "quenta_i", "quenta_r", "quenta_clock", "quenta_reset", "model_tb", "test",
    "float32", "std_logic", "integer", "natural", "signal", "process", "begin", "end", "entity", "in", "out",
    "is", "of", "loop", "next", "label", "file", "range", "rem", "abs", "map", "port", "to", "wait", "all",
    "float", "double", "class", "static", "main", "names", "initialize", "Math", "b", "i", "r", "k",
    "Write", "LINE", "Signal", "Add32", "QUENTA_ROW"};
// clang-format on
const char* const boolStarts[] = {"true", "false"};

/// Where the expressions of one node draw their operands.
struct Scope {
    // Adding a name here makes it readable by every expression drawn afterwards, so the moment of
    // adding decides which equations may depend on it.
    std::vector<std::string> signals[3]; ///< by type: 0 int, 1 real, 2 bool
    std::vector<std::string> intArrays;  ///< name and size as "v:3"
    std::vector<std::string> realArrays;
    bool calls = false;
};

// Any letter other than 'i' and 'r' counts as bool. The result indexes Scope::signals, and the
// order must match the input lists in program().
int typeIndex(char type) {
    return type == 'i' ? 0 : type == 'r' ? 1 : 2;
}

// Good for one program: the called nodes and the used-up names stay in the object, so a second
// program() would start from what the first one left.
class Writer {
public:
    Writer(uint32_t seed, const Options& options) : m_random(seed), m_options(options) {}

    Program program();

private:
    // Gives 0 to n - 1. `n` must be above 0, since the modulo would otherwise divide by zero;
    // callers check for an empty list or rely on one that is filled.
    int below(int n) { return int(m_random() % uint32_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <std::size_t N> const char* pick(const char* const (&list)[N]) { return list[below(int(N))]; }

    std::string leaf(char type, const Scope& scope);
    std::string signal(char type, const Scope& scope);
    std::string constant(char type);
    /// One side of a comparison or the argument of a conversion: mostly a
    /// signal, now and then a constant, so that constants meet constants.
    std::string operand(char type, const Scope& scope);
    /// A divisor: with state, mostly a signal other than 0, so that the run goes on.
    std::string divisor(char type, int depth, const Scope& scope);
    std::string conversion(const char* name, char from, int depth, const Scope& scope);
    std::string expression(char type, int depth, const Scope& scope);
    std::string intExpression(int depth, const Scope& scope);
    std::string realExpression(int depth, const Scope& scope);
    std::string boolExpression(int depth, const Scope& scope);
    /// A real argument of a mathematical function, mostly kept inside `low` < x < `high`.
    std::string guarded(const std::string& x, const char* low, const char* high, const char* otherwise);
    std::string start(char type);
    /// An array of `length` elements of `type` joined from pieces: the whole
    /// `array` (of `size` elements), ranges of it within its bounds, often
    /// at its ends (v[2..2], w[0..1]), and lists of expressions.
    std::string pieces(const std::string& array, int size, int length, char type, const Scope& scope);
    /// A signal's name: now and then one of the held names, each used once, else `plain`.
    std::string name(const std::string& plain);
    std::string callee(char type);
    std::string call(char type, int depth, const Scope& scope);

    std::mt19937 m_random;
    Options m_options;
    // Text of the called nodes written so far. It is also the record of which types have one, as
    // callee() searches it before writing.
    std::string m_callees;
    std::vector<std::string> m_freeNames{std::begin(heldNames), std::end(heldNames)};
};

// A held name leaves the list when it is given out, so two signals of the top node cannot share
// it. The plain names, such as i0, f1 or s2, are not in the held list and so cannot clash with it
// either. The check for an empty list keeps below() from getting 0.
std::string Writer::name(const std::string& plain) {
    if (m_freeNames.empty() || !chance(20)) {
        return plain;
    }
    const std::size_t k = std::size_t(below(int(m_freeNames.size())));
    std::string held = m_freeNames[k];
    m_freeNames.erase(m_freeNames.begin() + std::ptrdiff_t(k));
    return held;
}

std::string Writer::start(char type) {
    return type == 'i' ? pick(intStarts) : type == 'r' ? pick(realStarts) : pick(boolStarts);
}

std::string Writer::pieces(const std::string& array, int size, int length, char type, const Scope& scope) {
    std::string text;
    // Each turn takes between 1 and `left` elements, so the loop ends with exactly `length` of
    // them.
    for (int left = length; left > 0;) {
        std::string piece;
        int taken = 0;
        if (chance(60)) {
            // Bounded by both the elements still wanted and the array itself. With size 3 and 2
            // taken, `last` is 1, the highest first index that fits, which gives v[1..2].
            taken = 1 + below(std::min(left, size));
            const int last = size - taken;
            const int first = chance(40) ? last : chance(30) ? 0 : below(last + 1);
            // The bare array name stands for all its elements, so it may replace the range only
            // when the whole array is taken.
            piece = taken == size && chance(30) ? array
                                                : array + "[" + std::to_string(first) + ".." +
                                                      std::to_string(first + taken - 1) + "]";
        } else {
            taken = 1 + below(left);
            piece = "[";
            for (int k = 0; k < taken; ++k) {
                piece += (k == 0 ? "" : ", ") + expression(type, 1, scope);
            }
            piece += "]";
        }
        // Joins nest to the left, as in ((a | b) | c). The outer parentheses let the caller put an
        // elementwise operator behind the result and have it apply to the whole join.
        text = text.empty() ? piece : "(" + text + " | " + piece + ")";
        left -= taken;
    }
    return text;
}

// Three times in four a signal, if the type has one. Otherwise an element of an array, where the
// scope holds arrays of that type, or a constant.
std::string Writer::leaf(char type, const Scope& scope) {
    const std::vector<std::string>& signals = scope.signals[typeIndex(type)];
    if (!signals.empty() && !chance(25)) {
        return signals[std::size_t(below(int(signals.size())))];
    }
    if (type == 'i') {
        if (!scope.intArrays.empty() && chance(30)) {
            const std::string& array = scope.intArrays[std::size_t(below(int(scope.intArrays.size())))];
            // Splits an entry such as "v:3" into the name v and the size 3, so the index drawn
            // below is 0, 1 or 2 and stays within the array.
            const int size = std::stoi(array.substr(array.find(':') + 1));
            return array.substr(0, array.find(':')) + "[" + std::to_string(below(size)) + "]";
        }
        return constant(type);
    }
    if (type == 'r') {
        if (!scope.realArrays.empty() && chance(30)) {
            const std::string& array = scope.realArrays[std::size_t(below(int(scope.realArrays.size())))];
            const int size = std::stoi(array.substr(array.find(':') + 1));
            return array.substr(0, array.find(':')) + "[" + std::to_string(below(size)) + "]";
        }
        return m_options.sampleTime && chance(5) ? "Dt()" : constant(type);
    }
    return constant(type);
}

std::string Writer::constant(char type) {
    if (type == 'i') {
        return pick(intConstants);
    }
    return type == 'r' ? pick(realConstants) : chance(50) ? "true" : "false";
}

std::string Writer::operand(char type, const Scope& scope) {
    return chance(15) ? constant(type) : signal(type, scope);
}

// Needs at least one signal of the type, with no fallback to a constant as in leaf(). program()
// and callee() both fill all three lists before any expression is drawn.
std::string Writer::signal(char type, const Scope& scope) {
    const std::vector<std::string>& signals = scope.signals[typeIndex(type)];
    return signals[std::size_t(below(int(signals.size())))];
}

std::string Writer::divisor(char type, int depth, const Scope& scope) {
    // Without state any expression may divide, one that is 0 included. With state that still
    // happens about one time in seven.
    if (!m_options.state || chance(15)) {
        return expression(type, depth, scope);
    }
    // A plain signal name rather than an expression, because it is written twice: the value tested
    // against 0 must be the value that divides, as in (if i0 <> 0 then i0 else 7).
    const std::string s = signal(type, scope);
    return type == 'i' ? "(if " + s + " <> 0 then " + s + " else 7)" : "(if " + s + " <> 0.0 then " + s + " else 0.5)";
}

std::string Writer::conversion(const char* name, char from, int depth, const Scope& scope) {
    if (from == 'b' && chance(40)) {
        // bool(c and d), int(1 < 2): a bool that is no signal of its own.
        return std::string(name) + "(" + expression('b', depth, scope) + ")";
    }
    const std::string s = operand(from, scope);
    // A bool has no + or -, so it stops here. An int or a real goes on half of the time to a sum
    // or difference, such as int((r0 - 2.5)).
    if (from == 'b' || chance(50)) {
        return std::string(name) + "(" + s + ")";
    }
    return std::string(name) + "((" + s + (chance(50) ? " + " : " - ") + expression(from, depth, scope) + "))";
}

// Every level of nesting passes on a depth one lower, and at 0 only a leaf is possible, so the
// recursion ends. The early leaf, one time in five, varies the shape of the trees.
std::string Writer::expression(char type, int depth, const Scope& scope) {
    if (depth <= 0 || chance(20)) {
        return leaf(type, scope);
    }
    return type == 'i' ? intExpression(depth - 1, scope)
           : type == 'r' ? realExpression(depth - 1, scope)
                         : boolExpression(depth - 1, scope);
}

std::string Writer::intExpression(int depth, const Scope& scope) {
    auto e = [&](char type) { return expression(type, depth, scope); };
    static const char* const binary[] = {" + ", " - ", " * ", " << ", " >> "};
    // The call is the last case, so leaving it out of the range is enough to forbid calls. Cases 0
    // and 1 share a body, which doubles the weight of the binary operators.
    switch (below(scope.calls ? 8 : 7)) {
    case 0:
    case 1:
        return "(" + e('i') + pick(binary) + e('i') + ")";
    case 2:
        return "(" + e('i') + (chance(50) ? " / " : " mod ") + divisor('i', depth, scope) + ")";
    case 3:
        return "(-" + e('i') + ")";
    case 4:
        // Now and then a conversion to the operand's own type.
        return conversion("int", chance(65) ? 'r' : chance(50) ? 'b' : 'i', depth, scope);
    case 5:
        return "(if " + e('b') + " then " + e('i') + " else " + e('i') + ")";
    case 6:
        return "(" + e('i') + pick(binary) + leaf('i', scope) + ")";
    default:
        return call('i', depth, scope);
    }
}

// `x` appears three times in the result, so callers pass a leaf to keep the text short. For sqrt
// with x = -2.5 the test against 0.0 fails and the argument becomes 2.0. One time in ten the
// argument goes in bare, so values outside the range do occur.
std::string Writer::guarded(const std::string& x, const char* low, const char* high, const char* otherwise) {
    if (chance(10)) {
        return x;
    }
    return "(if " + x + " > " + low + " and " + x + " < " + high + " then " + x + " else " + otherwise + ")";
}

std::string Writer::realExpression(int depth, const Scope& scope) {
    auto e = [&](char type) { return expression(type, depth, scope); };
    static const char* const binary[] = {" + ", " - ", " * "};
    static const char* const trigonometry[] = {"sin", "cos", "tan"};
    switch (below(scope.calls ? 12 : 11)) {
    case 0:
        return "(" + e('r') + pick(binary) + e('r') + ")";
    case 1:
        return "(" + e('r') + (chance(50) ? " / " : " mod ") + divisor('r', depth, scope) + ")";
    case 2:
        return "(-" + e('r') + ")";
    case 3:
        return conversion("real", chance(65) ? 'i' : chance(50) ? 'b' : 'r', depth, scope);
    case 4:
        return "(if " + e('b') + " then " + e('r') + " else " + e('r') + ")";
    case 5:
        return "sqrt(" + guarded(leaf('r', scope), "0.0", "3.4e38", "2.0") + ")";
    case 6:
        return std::string(pick(trigonometry)) + "(" + guarded(leaf('r', scope), "-1e6", "1e6", "0.5") + ")";
    case 7:
        // The arc tangents accept any real, so their arguments need no guard and may be whole
        // expressions.
        return chance(50) ? "arctan(" + e('r') + ")" : "arctan2(" + e('r') + ", " + e('r') + ")";
    case 8:
        return "ln(" + guarded(leaf('r', scope), "0.0", "3.4e38", "3.0") + ")";
    case 9:
        // The bounds keep exp finite: exp(80) is about 5.5e34, well below the 3.4e38 used as the
        // upper bound for sqrt and ln.
        return chance(50) ? "exp(" + guarded(leaf('r', scope), "-80.0", "80.0", "1.5") + ")"
                          : "pow(" + guarded(leaf('r', scope), "0.0", "1e4", "2.0") + ", " +
                                guarded(leaf('r', scope), "-8.0", "8.0", "0.5") + ")";
    case 10:
        return "(" + e('r') + pick(binary) + leaf('r', scope) + ")";
    default:
        return call('r', depth, scope);
    }
}

std::string Writer::boolExpression(int depth, const Scope& scope) {
    auto e = [&](char type) { return expression(type, depth, scope); };
    static const char* const logic[] = {" and ", " or ", " xor "};
    static const char* const comparisons[] = {" < ", " <= ", " = ", " <> ", " > ", " => "};
    switch (below(scope.calls ? 9 : 8)) {
    case 0:
        return "(not " + e('b') + ")";
    case 1:
        return "(" + e('b') + pick(logic) + e('b') + ")";
    case 2:
        return "(" + operand('i', scope) + pick(comparisons) + e('i') + ")";
    case 3:
        // One time in ten the right side is an int constant, as in (r0 < 7), so that a real is
        // compared with an int.
        return "(" + e('r') + pick(comparisons) + (chance(10) ? constant('i') : operand('r', scope)) + ")";
    case 4:
        // Bools are compared for equality only; the ordering signs are left to ints and reals.
        return "(" + operand('b', scope) + (chance(50) ? " = " : " <> ") + e('b') + ")";
    case 5:
        return conversion("bool", chance(40) ? 'i' : chance(60) ? 'r' : 'b', depth, scope);
    case 6:
        return "(if " + e('b') + " then " + e('b') + " else " + e('b') + ")";
    case 7:
        return "(" + e('i') + pick(comparisons) + operand('i', scope) + ")";
    default:
        return call('b', depth, scope);
    }
}

/// A called node of two inputs of `type`, one of each type besides and one
/// output of `type`, which keeps its output of the instant before; written
/// once per type.
std::string Writer::callee(char type) {
    const std::string name = std::string("keep") + type;
    // The opening parenthesis in the search text makes it match the heading of a node and not a
    // call. A later call of the same type reuses the node.
    if (m_callees.find("node " + name + "(") != std::string::npos) {
        return name;
    }
    const char* typeName = type == 'i' ? "int" : type == 'r' ? "real" : "bool";
    // `calls` stays false here, so the body calls no node and writing one cannot set off writing
    // another.
    Scope scope;
    scope.signals[0] = {"n"};
    scope.signals[1] = {"x"};
    scope.signals[2] = {"p"};
    // Replaces the list of the node's own type. For type 'i' the body reads a, b and last but not
    // n, though n is still a parameter.
    scope.signals[typeIndex(type)] = {"a", "b", "last"};
    const std::string body = expression(type, 2, scope);
    // `o` may read `last`, and `last` reads `o` only through pre, so the loop between them crosses
    // an instant and has a defined value.
    m_callees += "node " + name + "(a, b : " + typeName + ", n : int, x : real, p : bool) returns (o : " +
                 typeName + ");\nvar last : " + typeName + ";\nlet\n  last = " + start(type) +
                 " -> pre(o);\n  o = " + body + ";\ntel\n";
    return name;
}

std::string Writer::call(char type, int depth, const Scope& scope) {
    const std::string name = callee(type);
    std::string arguments = expression(type, depth, scope) + ", " + expression(type, depth, scope);
    // The order int, real, bool must match the parameters n, x, p that callee() declares. A call
    // for 'r' looks like keepr(e1, e2, i0, r1, b0).
    for (char other : {'i', 'r', 'b'}) {
        arguments += ", " + signal(other, scope);
    }
    return name + "(" + arguments + ")";
}

Program Writer::program() {
    Scope scope;
    std::string inputs;
    const std::pair<const char*, std::vector<const char*>> inputNames[] = {
        {"int", {"i0", "i1", "i2"}}, {"real", {"r0", "r1", "r2"}}, {"bool", {"b0", "b1"}}};
    for (std::size_t t = 0; t < 3; ++t) {
        std::string list;
        for (const char* plain : inputNames[t].second) {
            scope.signals[t].push_back(name(plain));
            list += (list.empty() ? "" : ", ") + scope.signals[t].back();
        }
        inputs += (inputs.empty() ? "" : ", ") + list + " : " + inputNames[t].first;
    }
    if (m_options.arrays) {
        inputs += ", v : int^3, w : real^2";
        scope.intArrays = {"v:3"};
        scope.realArrays = {"w:2"};
    }
    // The called nodes hold a previous value, so calls are allowed only together with state.
    scope.calls = m_options.state;
    std::vector<std::pair<std::string, char>> outputs;
    std::string equations;
    const char types[] = {'i', 'r', 'b'};
    // No "a -> b" with a signal on its left: neither generator writes it
    // (4013, 4113); "constant -> pre(e)" folds into a start value.
    // Previous values first, so that every expression can read them; their
    // own arguments may read any signal, the later ones too (feedback).
    std::vector<std::pair<std::string, char>> delayed;
    if (m_options.state) {
        const int count = 2 + below(3);
        for (int k = 0; k < count; ++k) {
            const char type = types[below(3)];
            const std::string signal = name("f" + std::to_string(k));
            delayed.emplace_back(signal, type);
            // Only the name is added now; the equation is written after the loop over the other
            // signals, when all of them are in scope.
            scope.signals[typeIndex(type)].push_back(signal);
        }
    }
    const int count = 6 + below(8);
    for (int k = 0; k < count; ++k) {
        const char type = types[below(3)];
        const std::string signal = name("s" + std::to_string(k));
        // The expression is drawn before its signal enters the scope. An equation can thus read
        // inputs, delayed signals and earlier results, but not itself or a later one, which would
        // make a cycle within one instant.
        equations += "  " + signal + " = " + expression(type, 3, scope) + ";\n";
        outputs.emplace_back(signal, type);
        scope.signals[typeIndex(type)].push_back(signal);
    }
    for (const auto& [signal, type] : delayed) {
        std::string value = "pre(" + expression(type, 2, scope) + ")";
        value = start(type) + " -> " + value;
        // Three in ten are chains and two in ten nested folds; the rest stay plain. The chain 7 ->
        // pre(0 -> pre(i0)) yields 7, then 0, then i0 of two instants before. In a nested fold the
        // outer start hides the inner one, which could only show in the first instant.
        const int shape = below(10);
        if (shape < 3) {
            // A chain: the previous value of a previous value.
            value = start(type) + " -> pre(" + value + ")";
        } else if (shape < 5) {
            // Nested folds, such as 5 -> (-2 -> pre(n)).
            value = start(type) + " -> (" + value + ")";
        }
        // Placed in front of the others. Lustre equations have no order of execution, so this
        // changes the text and not the meaning.
        equations = "  " + signal + " = " + value + ";\n" + equations;
        outputs.emplace_back(signal, type);
    }
    std::string arrayOutputs;
    if (m_options.arrays) {
        static const char* const elementwise[] = {" + ", " - ", " * "};
        equations += "  av = " + pieces("v", 3, 3, 'i', scope) + pick(elementwise) + "[" +
                     expression('i', 1, scope) + ", " + expression('i', 1, scope) + ", " +
                     expression('i', 1, scope) + "];\n";
        // Asks for four elements from an array of two, so one range of w cannot fill it: the
        // result is a join or a list of expressions.
        equations += "  aw = " + pieces("w", 2, 4, 'r', scope) + ";\n";
        arrayOutputs = ", av : int^3, aw : real^4";
    }
    std::string declared;
    for (const auto& [signal, type] : outputs) {
        declared += (declared.empty() ? "" : ", ") + signal + " : " +
                    (type == 'i'   ? "int"
                     : type == 'r' ? "real"
                                   : "bool");
    }
    Program program;
    program.top = "top";
    // m_callees is complete only now, after every expression has been drawn, and goes first so
    // that the called nodes stand before the node that calls them.
    program.lustre = m_callees + "node top(" + inputs + ") returns (" + declared + arrayOutputs + ");\nlet\n" +
                     equations + "tel\n";
    return program;
}

} // namespace

// A fresh Writer for each call, so no names, nodes or random state carry over from one program to
// the next.
Program generate(uint32_t seed, const Options& options) {
    return Writer(seed, options).program();
}

} // namespace random_programs
