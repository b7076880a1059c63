/*
 * Checks the text the C generator writes from a node and a template, in C and in Java syntax,
 * along with the messages it reports. A test compiles a Lustre source or builds a node by hand,
 * loads settings, runs a template through GeneratorRun and compares the returned text or the
 * messages with literals. Settings and part limits stay with a run's generator, so a test that
 * reuses a run sets again whatever an earlier case changed. Small templates isolate single keys,
 * while generated long nodes cross the sizes at which statement blocks are split. The last test
 * also runs the VHDL generator.
 */
#include "CodegenFixture.h"
#include "codegen/VhdlGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

using namespace testing_codegen;

namespace {

using Lines = std::vector<std::string>;

// The second line shows two things at once: a name key repeats its line for each signal, while a
// key standing twice on a line is replaced only at its first place, so the second %REAL_VECTOR%
// comes out as typed.
const char* const keysTemplate =
    "%NUMBER_REAL% %NUMBER_REAL_OUTPUT% %OFFSET_REAL_OUTPUT% %OFFSET_REAL_LOCAL% "
    "%NUMBER_REAL_STATE% %OFFSET_REAL_STATE% %NUMBER_BOOL% %OFFSET_BOOL_STATE%\n"
    "%REAL_VECTOR%: %REAL_NAMES% = %REAL_VECTOR%\n";

// Cells are numbered within one type: inputs, outputs, locals, then state. In plain, a and b take
// 0 and 1, y takes 2 and s takes 3; with no state signal, the state offset equals the count, 4. In
// delayed, pre1 takes cell 4 and the count rises to 5.
TEST(CGenerator, CellsFollowKindThenSignalOrderWithStateSignalsLast) {
    GeneratorRun run(R"(
node plain(a, b : real) returns (y : real);
var s : real;
let
  s = a + b;
  y = s * a;
tel
node delayed(a, b : real) returns (y : real);
var s : real;
let
  s = a + b;
  y = 0.0 -> pre(s);
tel
)");
    ASSERT_EQ(run.compileMessages(), Lines{});
    EXPECT_EQ(run.run("plain", keysTemplate), "4 1 2 3 0 4 0 0\n"
                                              "r: a = %REAL_VECTOR%\n"
                                              "r: b = %REAL_VECTOR%\n"
                                              "r: y = %REAL_VECTOR%\n"
                                              "r: s = %REAL_VECTOR%\n");
    // keysTemplate is a char pointer, so one side has to be a std::string for + to join them. In
    // the result y may be written before s, because it reads pre1, the value saved by the step
    // before, and not s itself.
    EXPECT_EQ(run.run("delayed", keysTemplate + std::string("%OUTPUT_UPDATE_EQUATIONS%\n")),
              "5 1 2 3 1 4 0 0\n"
              "r: a = %REAL_VECTOR%\n"
              "r: b = %REAL_VECTOR%\n"
              "r: y = %REAL_VECTOR%\n"
              "r: s = %REAL_VECTOR%\n"
              "r: pre1 = %REAL_VECTOR%\n"
              "r[2] = r[4];             /* y = pre1; */\n"
              "r[3] = r[0] + r[1];      /* s = a + b; */\n");
    // pre1 exists in delayed but not in plain, so this lookup has to follow the run of delayed.
    EXPECT_EQ(run.generator().getCell("pre1"), "r[4]");
    // A name without a cell throws; it does not yield an empty text that could slip into the
    // generated code.
    EXPECT_EQ(thrownText([&] { run.generator().getCell("nothing"); }),
              "Internal error in CGenerator::getCell(): Variable nothing has no cell.");
}

TEST(CGenerator, ConditionalEmptyAndSampleTimeKeys) {
    GeneratorRun run("node f(k : int) returns (y : int); let y = k + k; tel");
    // The node has two int signals and no bool. The conditional bool line and the line of bool
    // names vanish together with their line breaks, whereas a declarations key with nothing to
    // declare leaves its empty line, the blank one in the result. The last line gains a line break
    // that the template lacks.
    const char* tpl = "%IF_HAS_BOOL%bool b[%NUMBER_BOOL%];\n"
                      "%IF_HAS_INT%int i[%NUMBER_INT%]; /* %NUMBER_BOOL% bool */\n"
                      "  %BOOL_NAMES%\n"
                      "%C_DECLARATIONS%\n"
                      "dt = %SAMPLE_TIME%;";
    EXPECT_EQ(run.run("f", tpl), "int i[2]; /* 0 bool */\n\ndt = 0.001;\n");
    // Java syntax adds the f, since a Java literal without it is a double and cannot be assigned
    // to a float without a cast. The time is written from the parsed number and not from the text,
    // so 1e-5 comes out as 1e-05.
    run.settings({{"javasyntax", "true"}, {"sampletime", "1e-5"}});
    EXPECT_EQ(run.run("f", "dt = %SAMPLE_TIME%;"), "dt = 1e-05f;\n");
}

struct ExpressionCase {
    Operation operation;
    const char* signals; ///< "name:type" inputs, then "> name:type" for the output
    // Pairs of port and signal name; a value that starts with # is a constant instead. The output
    // port o is added by oneEquation and must not be listed here.
    std::vector<std::pair<std::string, std::string>> bindings;
    // The expected statement for C, and below it the one for Java, both without the final line
    // break.
    const char* c;
    const char* java;
};

/// A one-equation node: inputs and the output as `signals` lists them.
std::unique_ptr<Node> oneEquation(const ExpressionCase& c) {
    auto node = std::make_unique<Node>("n");
    // The list is split at blanks, so there must be none inside a name:type word.
    std::istringstream words(c.signals);
    VariableKind kind = VariableKind::Input;
    std::string word;
    while (words >> word) {
        // The marker declares nothing itself; it turns the words after it into outputs. In "a:int
        // > y:int", a becomes an input and y the output, and "> y:int" has no input at all.
        if (word == ">") {
            kind = VariableKind::Output;
            continue;
        }
        std::size_t colon = word.find(':');
        declare(*node, word.substr(0, colon), kind, word.substr(colon + 1));
    }
    // The case is const, so the output is bound on a copy. Port o leads to y in each case, which
    // is why a signals list has to declare a y.
    auto bindings = c.bindings;
    bindings.emplace_back("o", "y");
    primitive(*node, c.operation, "e", bindings);
    return node;
}

// Signed overflow is undefined in C but wraps in Java, so C computes int sums, differences and
// products in uint32_t and casts back. Division is guarded against 0, which gives 0, and against
// -1, because the smallest int has no positive counterpart. A constant divisor settles the choice
// beforehand: #-3 leaves the plain i[0] / -3. A real becomes an int by way of 64 bits and only
// within their range; NaN fails both comparisons and so gives 0.
TEST(CGenerator, EveryOperationInCAndJava) {
    // Cells count per type, so in "a:real > y:bool" both signals have cell 0, one in r and one in
    // b. OP_IF takes its condition from i2, the value for true from i1 and the value for false
    // from i0. Java has no cast between boolean and number, hence the b[0] ? 1 : 0 forms where C
    // casts. Shift counts keep their low five bits: 35 leaves 3, and -1 leaves 31.
    const ExpressionCase cases[] = {
        {OP_ADD,
         "a:real b:real > y:real",
         {{"i0", "a"}, {"i1", "b"}},
         "r[2] = r[0] + r[1];",
         "r[2] = r[0] + r[1];"},
        {OP_SUB,
         "a:int b:int > y:int",
         {{"i0", "a"}, {"i1", "b"}},
         "i[2] = (int32_t)((uint32_t)i[0] - (uint32_t)i[1]);",
         "i[2] = i[0] - i[1];"},
        {OP_MULT,
         "a:int b:int > y:int",
         {{"i0", "a"}, {"i1", "b"}},
         "i[2] = (int32_t)((uint32_t)i[0] * (uint32_t)i[1]);",
         "i[2] = i[0] * i[1];"},
        {OP_ADD,
         "a:int > y:int",
         {{"i0", "a"}, {"i1", "#-7"}},
         "i[1] = (int32_t)((uint32_t)i[0] + (uint32_t)-7);",
         "i[1] = i[0] + -7;"},
        {OP_DIV,
         "a:int b:int > y:int",
         {{"i0", "a"}, {"i1", "b"}},
         "i[2] = (i[1] == 0 ? 0 : i[1] == -1 ? (int32_t)(0u - (uint32_t)i[0]) : i[0] / i[1]);",
         "i[2] = (i[1] == 0 ? 0 : i[1] == -1 ? -i[0] : i[0] / i[1]);"},
        // A divisor that is neither 0 nor -1 needs no guard.
        {OP_DIV, "a:int > y:int", {{"i0", "a"}, {"i1", "#-3"}}, "i[1] = i[0] / -3;", "i[1] = i[0] / -3;"},
        {OP_DIV, "a:int > y:int", {{"i0", "a"}, {"i1", "#0"}}, "i[1] = 0;", "i[1] = 0;"},
        {OP_DIV, "a:int > y:int", {{"i0", "a"}, {"i1", "#-1"}}, "i[1] = (int32_t)(0u - (uint32_t)i[0]);",
         "i[1] = -i[0];"},
        {OP_MOD, "a:int > y:int", {{"i0", "a"}, {"i1", "#-1"}}, "i[1] = 0;", "i[1] = 0;"},
        {OP_MOD, "a:real > y:real", {{"i0", "a"}, {"i1", "#0.0"}}, "r[1] = 0;", "r[1] = 0;"},
        {OP_DIV,
         "a:int > y:int",
         {{"i0", "#-5"}, {"i1", "a"}},
         "i[1] = (i[0] == 0 ? 0 : i[0] == -1 ? (int32_t)(0u - (uint32_t)-5) : -5 / i[0]);",
         "i[1] = (i[0] == 0 ? 0 : i[0] == -1 ? 0 - -5 : -5 / i[0]);"},
        {OP_DIV, "a:real b:real > y:real", {{"i0", "a"}, {"i1", "b"}}, "r[2] = r[0] / r[1];", "r[2] = r[0] / r[1];"},
        {OP_MOD,
         "a:real b:real > y:real",
         {{"i0", "a"}, {"i1", "b"}},
         "r[2] = (r[1] == 0 ? 0 : fmod(r[0], r[1]));",
         "r[2] = (r[1] == 0 ? 0 : r[0] % r[1]);"},
        {OP_MOD, "a:real > y:real", {{"i0", "a"}, {"i1", "#2.5"}}, "r[1] = fmod(r[0], 2.5f);", "r[1] = r[0] % 2.5f;"},
        {OP_MOD,
         "a:int b:int > y:int",
         {{"i0", "a"}, {"i1", "b"}},
         "i[2] = (i[1] == 0 || i[1] == -1 ? 0 : i[0] % i[1]);",
         "i[2] = (i[1] == 0 || i[1] == -1 ? 0 : i[0] % i[1]);"},
        {OP_MOD, "a:int > y:int", {{"i0", "a"}, {"i1", "#7"}}, "i[1] = i[0] % 7;", "i[1] = i[0] % 7;"},
        {OP_RIGHTSHIFT,
         "a:int b:int > y:int",
         {{"i0", "a"}, {"i1", "b"}},
         "i[2] = i[0] >> (i[1] & 31);",
         "i[2] = i[0] >> (i[1] & 31);"},
        {OP_LEFTSHIFT,
         "a:int b:int > y:int",
         {{"i0", "a"}, {"i1", "b"}},
         "i[2] = (int32_t)((uint32_t)i[0] << (i[1] & 31));",
         "i[2] = i[0] << (i[1] & 31);"},
        // A constant count is written modulo 32.
        {OP_RIGHTSHIFT, "a:int > y:int", {{"i0", "a"}, {"i1", "#-1"}}, "i[1] = i[0] >> 31;", "i[1] = i[0] >> 31;"},
        {OP_LEFTSHIFT,
         "a:int > y:int",
         {{"i0", "a"}, {"i1", "#35"}},
         "i[1] = (int32_t)((uint32_t)i[0] << 3);",
         "i[1] = i[0] << 3;"},
        {OP_NOT, "p:bool > y:bool", {{"i0", "p"}}, "b[1] = !b[0];", "b[1] = !b[0];"},
        {OP_OR,
         "p:bool q:bool > y:bool",
         {{"i0", "p"}, {"i1", "q"}},
         "b[2] = b[0] || b[1];",
         "b[2] = b[0] || b[1];"},
        {OP_XOR,
         "p:bool q:bool > y:bool",
         {{"i0", "p"}, {"i1", "q"}},
         "b[2] = b[0] ^ b[1];",
         "b[2] = b[0] ^ b[1];"},
        // A constant takes the type of the operand it meets, not the output's.
        {OP_LESS, "a:real > y:bool", {{"i0", "a"}, {"i1", "#1"}}, "b[0] = r[0] < 1.0f;", "b[0] = r[0] < 1.0f;"},
        {OP_EQUAL, "a:real > y:bool", {{"i0", "#0"}, {"i1", "a"}}, "b[0] = 0.0f == r[0];", "b[0] = 0.0f == r[0];"},
        {OP_GREATEREQUAL,
         "k:int > y:bool",
         {{"i0", "#0"}, {"i1", "k"}},
         "b[0] = 0 >= i[0];",
         "b[0] = 0 >= i[0];"},
        {OP_IF,
         "c:bool > y:real",
         {{"i2", "c"}, {"i1", "#1"}, {"i0", "#0"}},
         "r[0] = b[0] ? 1.0f : 0.0f;",
         "r[0] = b[0] ? 1.0f : 0.0f;"},
        {OP_IF,
         "c:bool > y:int",
         {{"i2", "c"}, {"i1", "#1"}, {"i0", "#0"}},
         "i[0] = b[0] ? 1 : 0;",
         "i[0] = b[0] ? 1 : 0;"},
        {OP_INT, "p:bool > y:int", {{"i0", "p"}}, "i[0] = (int)b[0];", "i[0] = (b[0] ? 1 : 0);"},
                {OP_INT,
         "x:real > y:int",
         {{"i0", "x"}},
         "i[0] = (r[0] > -9223372036854775808.0f && r[0] < 9223372036854775808.0f ? (int32_t)(uint32_t)(int64_t)r[0] "
         ": 0);",
         "i[0] = (r[0] > -9223372036854775808.0f && r[0] < 9223372036854775808.0f ? (int)(long)r[0] : 0);"},
        // A conversion to its operand's own type is the operand: Java and C#
        // compare no boolean with 0, and warn of a redundant cast.
        {OP_INT, "k:int > y:int", {{"i0", "k"}}, "i[1] = i[0];", "i[1] = i[0];"},
        {OP_INT, "> y:int", {{"i0", "#-7"}}, "i[0] = -7;", "i[0] = -7;"},
        {OP_REAL, "x:real > y:real", {{"i0", "x"}}, "r[1] = r[0];", "r[1] = r[0];"},
        {OP_REAL, "> y:real", {{"i0", "#2.5"}}, "r[0] = 2.5f;", "r[0] = 2.5f;"},
        {OP_REAL, "> y:real", {{"i0", "#3"}}, "r[0] = (float)3;", "r[0] = (float)3;"},
        {OP_BOOL, "p:bool > y:bool", {{"i0", "p"}}, "b[1] = b[0];", "b[1] = b[0];"},
        {OP_BOOL, "x:real > y:bool", {{"i0", "x"}}, "b[0] = (r[0] != 0);", "b[0] = (r[0] != 0);"},
        {OP_INT,
         "> y:int",
         {{"i0", "#3e9"}},
         "i[0] = (3e+09f > -9223372036854775808.0f && 3e+09f < 9223372036854775808.0f ? "
         "(int32_t)(uint32_t)(int64_t)3e+09f : 0);",
         "i[0] = (3e+09f > -9223372036854775808.0f && 3e+09f < 9223372036854775808.0f ? (int)(long)3e+09f : 0);"},
        {OP_REAL, "p:bool > y:real", {{"i0", "p"}}, "r[0] = (float)b[0];", "r[0] = (b[0] ? 1f : 0f);"},
        {OP_REAL, "k:int > y:real", {{"i0", "k"}}, "r[0] = (float)i[0];", "r[0] = (float)i[0];"},
        {OP_BOOL, "k:int > y:bool", {{"i0", "k"}}, "b[0] = (i[0] != 0);", "b[0] = (i[0] != 0);"},
        {OP_GAIN,
         "x:real > y:real",
         {{"i0", "x"}, {"gain", "#2.5"}},
         "r[1] = 2.5f * r[0];",
         "r[1] = 2.5f * r[0];"},
        // An int gain is the parameter read as a whole number; -1 is the unary minus.
        {OP_GAIN, "x:int > y:int", {{"i0", "x"}, {"gain", "#2.5"}}, "i[1] = (int32_t)((uint32_t)2 * (uint32_t)i[0]);",
         "i[1] = 2 * i[0];"},
        {OP_GAIN, "x:int > y:int", {{"i0", "x"}, {"gain", "#-1"}}, "i[1] = (int32_t)(0u - (uint32_t)i[0]);",
         "i[1] = -1 * i[0];"},
        {OP_GAIN, "x:int > y:int", {{"i0", "x"}, {"gain", "#1"}}, "i[1] = 1 * i[0];", "i[1] = 1 * i[0];"},
        {OP_VALUE, "> y:bool", {{"value", "#1"}}, "b[0] = 1;", "b[0] = true;"},
        {OP_VALUE, "> y:bool", {{"value", "#0"}}, "b[0] = 0;", "b[0] = false;"},
        {OP_VALUE, "> y:int", {{"value", "#-4"}}, "i[0] = -4;", "i[0] = -4;"},
        {OP_IDENTITY, "x:real > y:real", {{"i0", "x"}}, "r[1] = r[0];", "r[1] = r[0];"},
        {OP_SQRT, "x:real > y:real", {{"i0", "x"}}, "r[1] = sqrt(r[0]);", "r[1] = (float)Math.sqrt(r[0]);"},
        {OP_LN, "x:real > y:real", {{"i0", "x"}}, "r[1] = log(r[0]);", "r[1] = (float)Math.log(r[0]);"},
        {OP_ARCTAN2,
         "a:real b:real > y:real",
         {{"i0", "a"}, {"i1", "b"}},
         "r[2] = atan2(r[0],r[1]);",
         "r[2] = (float)Math.atan2(r[0],r[1]);"},
        {OP_POW,
         "a:real > y:real",
         {{"i0", "a"}, {"i1", "#2"}},
         "r[1] = pow(r[0],2.0f);",
         "r[1] = (float)Math.pow(r[0],2.0f);"},
        {OP_DT, "> y:real", {}, "r[0] = 0.001f;", "r[0] = 0.001f;"},
    };
    // The source is empty because the nodes are built by hand; the run only supplies the generator
    // with its settings, template and messages.
    GeneratorRun run("");
    for (const ExpressionCase& c : cases) {
        SCOPED_TRACE(c.c);
        std::unique_ptr<Node> node = oneEquation(c);
        // Both settings are given because the case before left Java syntax on. The second call
        // below can name javasyntax alone, since a load keeps the settings it is not given, and
        // comments therefore stay off.
        run.settings({{"generatecomments", "false"}, {"javasyntax", "false"}});
        EXPECT_EQ(run.run(*node, "%OUTPUT_UPDATE_EQUATIONS%"), c.c + std::string("\n"));
        run.settings({{"javasyntax", "true"}});
        EXPECT_EQ(run.run(*node, "%OUTPUT_UPDATE_EQUATIONS%"), c.java + std::string("\n"));
    }
}

// Every constant is written as the simulator reads it in its signal's type:
// a real as its single (0.1 * x computes in single in C too), an int as a
// signed decimal long, a bool as that long other than 0.
TEST(CGenerator, ConstantsAreWrittenAsTheSimulatorReadsThem) {
    // The type is shared by the signals a, y and g, and the text is the constant as typed. It is
    // used twice, as the initial value of a delay and as a gain or plain value, and must be
    // written alike in both.
    struct Case {
        const char* type;
        const char* text;
        const char* c;
        const char* java;
    };
    // 16777217 is one more than 2 to the 24th, which a single cannot hold, so it becomes 16777216.
    // 1e39 exceeds the largest single and is written as a division that gives infinity. Reading an
    // int stops at the e or the point, so 1e3 is 1, and 99999999999 is held at the largest int. C
    // has no negative literals, and 2147483648 is too large for an int before the minus applies,
    // hence -2147483647 - 1. A bool is first read as a whole number, so 0.5 is 0 and thus false.
    const Case cases[] = {
        {"real", "0.1", "0.1f", "0.1f"},
        {"real", "0.100000001490116119384765625", "0.1f", "0.1f"},
        {"real", "16777217", "16777216.0f", "16777216.0f"},
        {"real", "1e-45", "1e-45f", "1e-45f"},
        {"real", "1e38", "1e+38f", "1e+38f"},
        {"real", "1e39", "(1.0f / 0.0f)", "(1f / 0f)"},
        {"real", "-0.0", "-0.0f", "-0.0f"},
        {"real", "3", "3.0f", "3.0f"},
        {"int", "1e3", "1", "1"},
        {"int", "2.5", "2", "2"},
        {"int", "-2147483648", "(-2147483647 - 1)", "-2147483648"},
        {"int", "99999999999", "2147483647", "2147483647"},
        {"bool", "2", "1", "true"},
        {"bool", "2.5", "1", "true"},
        {"bool", "0.5", "0", "false"},
    };
    GeneratorRun run("");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        Node node("n");
        declare(node, "a", VariableKind::Input, c.type);
        declare(node, "y", VariableKind::Output, c.type);
        declare(node, "g", VariableKind::Output, c.type);
        // a, y and g fill cells 0 to 2 of their type, so the state of this delay lands in cell 3,
        // where the initial equation is expected below. Another declared signal would shift that
        // number.
        primitive(node, OP_PRE, "p", {{"i0", "a"}, {"initial", std::string("#") + c.text}, {"o", "y"}});
        // A bool cannot be multiplied, so its constant reaches g through OP_VALUE instead of a
        // gain.
        const bool gain = std::string(c.type) != "bool";
        if (gain) {
            primitive(node, OP_GAIN, "k", {{"i0", "a"}, {"gain", std::string("#") + c.text}, {"o", "g"}});
        } else {
            primitive(node, OP_VALUE, "k", {{"value", std::string("#") + c.text}, {"o", "g"}});
        }
        const char* letter = std::string(c.type) == "real" ? "r" : std::string(c.type) == "int" ? "i" : "b";
        for (bool java : {false, true}) {
            run.settings({{"generatecomments", "false"}, {"javasyntax", java ? "true" : "false"},
                          {"optimizevariables", "false"}});
            const std::string value = java ? c.java : c.c;
            const std::string initial = run.run(node, "%INITIAL_EQUATIONS%");
            EXPECT_EQ(initial, letter + std::string("[3] = ") + value + ";\n");
            const std::string update = run.run(node, "%OUTPUT_UPDATE_EQUATIONS%");
            // The block also holds the statement for y, so the constant is searched for and not
            // compared with the whole text. An int gain is left out here because its statement
            // changes form with the value: EveryOperationInCAndJava expects 1 * i[0] for a gain of
            // 1, but a subtraction from 0u in C for -1.
            if (std::string(c.type) == "real") {
                EXPECT_NE(update.find("r[2] = " + value + " * r[0];"), std::string::npos) << update;
            } else if (!gain) {
                EXPECT_NE(update.find("b[2] = " + value + ";"), std::string::npos) << update;
            }
        }
    }
}

// A line that begins with an %IF_HAS_ key stays only if the node has signals of that type. A
// statement key stands for many lines and passes its own indentation on to each of them. The state
// block follows the output block because it saves the values just computed for the next step.
const char* const cTemplate = R"(/* %NUMBER_BOOL% bool, %NUMBER_INT% int, %NUMBER_REAL% real */
%IF_HAS_BOOL%static bool b[%NUMBER_BOOL%];
%IF_HAS_INT%static int i[%NUMBER_INT%];
%IF_HAS_REAL%static float r[%NUMBER_REAL%];
void init(void) {
    %INITIAL_EQUATIONS%
}
void step(void) {
    %OUTPUT_UPDATE_EQUATIONS%
    %STATE_UPDATE_EQUATIONS%
}
)";

// The same layout one level deeper, so statements are indented by eight blanks instead of four.
// The arrays need new because a Java array is an object, and its type cannot carry the size.
const char* const javaTemplate = R"(class Model {
    %IF_HAS_BOOL%static boolean[] b = new boolean[%NUMBER_BOOL%];
    %IF_HAS_INT%static int[] i = new int[%NUMBER_INT%];
    %IF_HAS_REAL%static float[] r = new float[%NUMBER_REAL%];
    static void init() {
        %INITIAL_EQUATIONS%
    }
    static void step() {
        %OUTPUT_UPDATE_EQUATIONS%
        %STATE_UPDATE_EQUATIONS%
    }
}
)";

// Two nodes with one delay each, one over bool and int, the other over real. With reset false and
// step at 2, count runs 2, 4, 6, because last starts at 0 and then takes the previous count; a
// true reset brings it back to 0. The filter adds half its previous output to the input, so a
// steady input of 1 gives 1, 1.5, 1.75.
const char* const counterLustre = R"(
node counter(reset : bool, step : int) returns (count : int);
var last : int;
let
  last = 0 -> pre(count);
  count = if reset then 0 else last + step;
tel
node filter(u : real) returns (y : real);
var p : real;
let
  p = 0.0 -> pre(y);
  y = p * 0.5 + u;
tel
)";

TEST(CGenerator, GoldenCAndJavaOutputs) {
    struct Case {
        const char* node;
        bool java;
        const char* expected;
    };
    // Statements need not follow the cell numbers: in counter, Value1_o has cell 4 but is written
    // before Primitive1_o with cell 3, because count needs both and they do not need each other. A
    // statement is filled up to 25 characters before its comment; the one for count has 26, so its
    // comment follows at once. The comments repeat the statement with signal names in place of
    // cells, casts included.
    const Case cases[] = {
        {"counter", false, R"(/* 1 bool, 6 int, 0 real */
static bool b[1];
static int i[6];
void init(void) {
    i[5] = 0;                /* pre1 = 0; */
}
void step(void) {
    i[2] = i[5];             /* last = pre1; */
    i[4] = 0;                /* Value1_o = 0; */
    i[3] = (int32_t)((uint32_t)i[2] + (uint32_t)i[0]);/* Primitive1_o = (int32_t)((uint32_t)last + (uint32_t)step); */
    i[1] = b[0] ? i[4] : i[3];/* count = reset ? Value1_o : Primitive1_o; */
    i[5] = i[1];             /* pre1 = count; */
}
)"},
        {"filter", false, R"(/* 0 bool, 0 int, 6 real */
static float r[6];
void init(void) {
    r[5] = 0.0f;             /* pre1 = 0.0f; */
}
void step(void) {
    r[2] = r[5];             /* p = pre1; */
    r[3] = 0.5f;             /* Value1_o = 0.5f; */
    r[4] = r[2] * r[3];      /* Primitive1_o = p * Value1_o; */
    r[1] = r[4] + r[0];      /* y = Primitive1_o + u; */
    r[5] = r[1];             /* pre1 = y; */
}
)"},
        {"counter", true, R"(class Model {
    static boolean[] b = new boolean[1];
    static int[] i = new int[6];
    static void init() {
        i[5] = 0;                /* pre1 = 0; */
    }
    static void step() {
        i[2] = i[5];             /* last = pre1; */
        i[4] = 0;                /* Value1_o = 0; */
        i[3] = i[2] + i[0];      /* Primitive1_o = last + step; */
        i[1] = b[0] ? i[4] : i[3];/* count = reset ? Value1_o : Primitive1_o; */
        i[5] = i[1];             /* pre1 = count; */
    }
}
)"},
        {"filter", true, R"(class Model {
    static float[] r = new float[6];
    static void init() {
        r[5] = 0.0f;             /* pre1 = 0.0f; */
    }
    static void step() {
        r[2] = r[5];             /* p = pre1; */
        r[3] = 0.5f;             /* Value1_o = 0.5f; */
        r[4] = r[2] * r[3];      /* Primitive1_o = p * Value1_o; */
        r[1] = r[4] + r[0];      /* y = Primitive1_o + u; */
        r[5] = r[1];             /* pre1 = y; */
    }
}
)"},
    };
    GeneratorRun run(counterLustre);
    ASSERT_EQ(run.compileMessages(), Lines{});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + (c.java ? " Java" : " C"));
        // Only the syntax changes between cases; generated comments are on by default, and the
        // expected texts contain them.
        run.settings({{"javasyntax", c.java ? "true" : "false"}});
        EXPECT_EQ(run.run(c.node, c.java ? javaTemplate : cTemplate), c.expected);
    }
}

TEST(CGenerator, ProblemsAreReportedAndNoFileIsWritten) {
    GeneratorRun run(R"(
node follow(a, b : int) returns (y : int); let y = a -> b; tel
node ok(a : int) returns (y : int); let y = a; tel
)");
    ASSERT_EQ(run.compileMessages(), Lines{});
    // In follow, the arrow has no pre behind it. In counter, 0 -> pre(count) turns into the
    // initial value of a delay, but here there is no delay to initialize, and no code can be
    // written. The text "(no file)" is what run returns when no output was written.
    EXPECT_EQ(run.run("follow", "%OUTPUT_UPDATE_EQUATIONS%\n"), "(no file)");
    EXPECT_EQ(run.messages(), Lines{"4013 Code generation of '->' not implemented. [follow|Primitive1]"});

    // The unknown key stands in the template twice, yet one message is expected. It also keeps the
    // whole file from being written, although %NUMBER_INT% beside it is valid.
    EXPECT_EQ(run.run("ok", "%UNKNOWN% %NUMBER_INT%\n%NUMBER_INT%\n%UNKNOWN%\n"), "(no file)");
    EXPECT_EQ(run.messages(), Lines{"4010 Unknown key %UNKNOWN%. [ok|]"});

    // The preparation's own errors stop the run, yet a missing template is still named.
    Node untyped("untyped");
    // Cells exist for bool, int and real only, so a signal of type any is refused while the node
    // is being prepared.
    declare(untyped, "x", VariableKind::Input, "any");
    declare(untyped, "y", VariableKind::Output, "int");
    primitive(untyped, OP_IDENTITY, "e", {{"i0", "x"}, {"o", "y"}});
    // The missing template is set together with the bad type so that one run has to report both,
    // first the signal and then the template.
    run.settings({{"templatefile", "none.tpl"}, {"optimizevariables", "false"}});
    EXPECT_EQ(run.run(untyped, ""), "(no file)");
    EXPECT_EQ(run.messages(),
              (Lines{"4003 Illegal type any of signal x. [untyped|]",
                     "4001 Could not open template file none.tpl: No such file or directory. [untyped|]"}));
    // Goes back to the template that run writes; with none.tpl still loaded, the cases below would
    // report 4001 as well.
    run.settings({{"templatefile", "t.tpl"}});

    Node constantPre("constantPre");
    declare(constantPre, "y", VariableKind::Output, "int");
    // A delay saves the value of a signal, so a constant at its input is reported as if nothing
    // were bound there.
    primitive(constantPre, OP_PRE, "p", {{"i0", "#1"}, {"initial", "#0"}, {"o", "y"}});
    EXPECT_EQ(run.run(constantPre, "%OUTPUT_UPDATE_EQUATIONS%\n"), "(no file)");
    EXPECT_EQ(run.messages(), Lines{"4012 i not bound in equation p. [constantPre|p]"});

    Node unbound("unbound");
    declare(unbound, "a", VariableKind::Input, "int");
    declare(unbound, "y", VariableKind::Output, "int");
    // The sum gets one operand only. The message names the port left open, i1, and the brackets
    // give the node and the equation.
    primitive(unbound, OP_ADD, "e", {{"i0", "a"}, {"o", "y"}});
    EXPECT_EQ(run.run(unbound, "%OUTPUT_UPDATE_EQUATIONS%\n"), "(no file)");
    EXPECT_EQ(run.messages(), Lines{"4008 i1 not bound in equation e. [unbound|e]"});
}

TEST(CGenerator, ALongStatementIsFollowedDirectlyByItsComment) {
    GeneratorRun run("node f(a, b : real) returns (y : real); let y = a + b; tel");
    run.settings({});
    // Text in front of a key indents the statement, and text after the key stays behind it. The
    // statement has 19 characters and is filled up to 25 only for the sake of a comment; with
    // comments off, the filling goes too and // end follows after its one blank.
    EXPECT_EQ(run.run("f", "  %OUTPUT_UPDATE_EQUATIONS% // end"),
              "  r[2] = r[0] + r[1];      /* y = a + b; */ // end\n");
    run.settings({{"generatecomments", "false"}});
    EXPECT_EQ(run.run("f", "  %OUTPUT_UPDATE_EQUATIONS% // end"), "  r[2] = r[0] + r[1]; // end\n");
}

/// A node of `sums` int sums in a chain and `delays` previous values of its input.
std::string longNode(int sums, int delays) {
    // The node gets sums + delays + 1 output statements, the last being y = x, plus one initial
    // and one state statement for each delay. x takes cell 0 and y cell 1, so s1 lands in cell 2
    // and the sum numbered k in cell k + 1. The tests on split blocks depend on these numbers.
    std::string vars;
    std::string body;
    for (int k = 1; k <= sums; ++k) {
        vars += "var s" + std::to_string(k) + " : int;\n";
        // The first sum has no predecessor and adds x to itself. From then on each needs the one
        // before, s2 = s1 + x and so on, which leaves a single valid order for the sums and lets
        // the tests say which statement opens a part.
        body += "  s" + std::to_string(k) + " = " + (k == 1 ? "x" : "s" + std::to_string(k - 1)) + " + x;\n";
    }
    for (int k = 1; k <= delays; ++k) {
        vars += "var d" + std::to_string(k) + " : int;\n";
        // Delay k starts from the value k, as in d2 = 2 -> pre(x), so no two initial values are
        // alike.
        body += "  d" + std::to_string(k) + " = " + std::to_string(k) + " -> pre(x);\n";
    }
    return "node long(x : int) returns (y : int);\n" + vars + "let\n" + body + "  y = x;\ntel\n";
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search resumes one character after the last hit, so overlapping hits would be counted
    // too; none of the texts searched for in the tests can overlap itself.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A Java method holds at most 64 KB of code: with Java syntax, a block of
// more than 500 statements goes into part classes where the template
// declares its Java members, and the block calls them.
TEST(CGenerator, LongJavaBlocksAreWrittenAsPartClasses) {
    // Hides the template of the same name above. Declarations are indented by two blanks and
    // statements by four, and the checks below look for exactly these indents.
    const std::string javaTemplate = "class M {\n"
                                     "  %JAVA_DECLARATIONS%\n"
                                     "  static void initialize() {\n"
                                     "    %INITIAL_EQUATIONS%\n"
                                     "  }\n"
                                     "  static void updateOutputs() {\n"
                                     "    %OUTPUT_UPDATE_EQUATIONS%\n"
                                     "  }\n"
                                     "  static void updateState() {\n"
                                     "    %STATE_UPDATE_EQUATIONS%\n"
                                     "  }\n"
                                     "}\n";
    struct Case {
        int sums;
        int delays;
        bool java;
        // Whether the template keeps %JAVA_DECLARATIONS%. Without that key there is no place for
        // the classes, and even 2501 statements stay in one block.
        bool key;
        std::size_t outputClasses; ///< 0: one statement a line
        // One number serves the initial block and the state block, since both have one statement
        // per delay.
        std::size_t stateClasses;
    };
    // The output update has a statement per sum and per delay, and y = x.
    const Case cases[] = {
        {499, 0, true, true, 0, 0},    {500, 0, true, true, 1, 0},     {2100, 0, true, true, 2, 0},
        {0, 501, true, true, 1, 1},    {2500, 0, true, false, 0, 0},   {2500, 0, false, true, 0, 0},
    };
    // 499 sums make 500 statements, which still stay together; 500 sums make 501 and are split. A
    // part method takes 100 statements and a class 2000, so 2101 statements need a second class.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sums) + " sums, " + std::to_string(c.delays) + " delays" +
                     (c.java ? ", java" : "") + (c.key ? ", key" : ""));
        GeneratorRun run(longNode(c.sums, c.delays));
        ASSERT_EQ(run.compileMessages(), Lines{});
        run.settings({{"javasyntax", c.java ? "true" : "false"}, {"generatecomments", "false"}});
        std::string tpl = javaTemplate;
        if (!c.key) {
            // 19 is the length of the key with both percent signs. The line itself stays, holding
            // only its two blanks.
            tpl.replace(tpl.find("%JAVA_DECLARATIONS%"), 19, "");
        }
        const std::string text = run.run("long", tpl);
        ASSERT_NE(text, "(no file)") << ::testing::PrintToString(run.messages());
        const std::size_t statements = std::size_t(c.sums + c.delays + 1);
        // Each class name occurs twice, once where the class is declared and once where the block
        // calls it.
        EXPECT_EQ(countOf(text, "QuentaOutputUpdate"), 2 * c.outputClasses);
        EXPECT_EQ(countOf(text, "QuentaInitial"), 2 * c.stateClasses);
        EXPECT_EQ(countOf(text, "QuentaStateUpdate"), 2 * c.stateClasses);
        // Rounded up to whole methods: 2101 statements give 22, that is 20 in the first class and
        // 2 in the second. The run method of a class is not counted in the check below, because it
        // has its calls on the same line and its opening brace does not end that line.
        const std::size_t parts = c.outputClasses ? (statements + 99) / 100 : 0;
        // The template's three methods and the part methods.
        EXPECT_EQ(countOf(text, "() {\n"), 3 + parts + (c.stateClasses ? 2 * ((c.delays + 99) / 100) : 0));
        for (std::size_t n = 1; n <= c.outputClasses; ++n) {
            EXPECT_NE(text.find("    QuentaOutputUpdate" + std::to_string(n) + ".run();\n"), std::string::npos);
            EXPECT_NE(text.find("  static final class QuentaOutputUpdate" + std::to_string(n) + " {\n"),
                      std::string::npos);
        }
        if (c.outputClasses == 0) {
            // Statements left in the template's method are indented by four blanks, those in part
            // methods by eight. The line break in the search text makes sure that only the first
            // kind is counted.
            EXPECT_EQ(countOf(text, "\n    i["), statements + 2 * std::size_t(c.delays));
        }
    }
    // The parts in order, each class's run calling its own methods.
    GeneratorRun run(longNode(2100, 0));
    run.settings({{"javasyntax", "true"}, {"generatecomments", "false"}});
    const std::string text = run.run("long", "%JAVA_DECLARATIONS%\n%OUTPUT_UPDATE_EQUATIONS%\n");
    const std::size_t second = text.find("static final class QuentaOutputUpdate2 {\n");
    ASSERT_NE(second, std::string::npos);
    // Cell 2001 belongs to s2000, the 2000th statement and the last of the first class. The second
    // class holds the 101 that are left, 100 sums and y = x among them, hence its two methods.
    const std::string secondClass = "        i[2001] = i[2000] + i[0];\n"
                                    "    }\n"
                                    "}\n"
                                    "static final class QuentaOutputUpdate2 {\n"
                                    "    static void run() { part1(); part2(); }\n"
                                    "    static void part1() {\n"
                                    "        i[2002] = i[2001] + i[0];\n";
    // The literal starts 42 characters before the second class: 34 for the statement line, 6 for
    // the brace that closes the method and 2 for the one that closes the class, line breaks
    // included. The number has to follow if the literal's first lines change.
    EXPECT_EQ(text.substr(second - 42, secondClass.size()), secondClass);
    const std::string calls = "    }\n}\nQuentaOutputUpdate1.run();\nQuentaOutputUpdate2.run();\n";
    EXPECT_EQ(text.substr(text.size() - calls.size()), calls);
}

// A compiler's time at -O2 grows faster than a function's size: without
// Java syntax, a block of more than 500 statements goes into functions of
// 200 where the template declares its C or C++ members, with the node's
// arrays as parameters, and the block calls them.
TEST(CGenerator, LongCBlocksAreWrittenAsPartFunctions) {
    // Each case puts its declarations key on the line before this text. The part functions are
    // thus written ahead of the array i and could not name it, which is why they receive it as a
    // parameter.
    const std::string body = "static int32_t i[%NUMBER_INT%];\n"
                             "void initialize(void) {\n"
                             "    %INITIAL_EQUATIONS%\n"
                             "}\n"
                             "void updateOutputs(void) {\n"
                             "    %OUTPUT_UPDATE_EQUATIONS%\n"
                             "}\n"
                             "void updateState(void) {\n"
                             "    %STATE_UPDATE_EQUATIONS%\n"
                             "}\n";
    struct Case {
        int sums;
        int delays;
        const char* declarations; ///< the template's first line
        bool java;
        std::size_t outputFunctions; ///< 0: one statement a line
        std::size_t stateFunctions;
    };
    // The output update has a statement per sum and per delay, and y = x.
    const Case cases[] = {
        {499, 0, "%C_DECLARATIONS%", false, 0, 0},         {500, 0, "%C_DECLARATIONS%", false, 3, 0},
        {0, 501, "%CPLUSPLUS_DECLARATIONS%", false, 3, 3}, {2500, 0, "", false, 0, 0},
        {2500, 0, "%JAVA_DECLARATIONS%", false, 0, 0},     {2500, 0, "%C_DECLARATIONS%", true, 0, 0},
    };
    // A function takes 200 statements, so 501 become 200, 200 and 101. The key has to suit the
    // syntax: neither the Java key in C code nor the C key in Java code splits anything, and those
    // cases expect 2501 statements in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sums) + " sums, " + std::to_string(c.delays) + " delays, " +
                     c.declarations + (c.java ? ", java" : ""));
        GeneratorRun run(longNode(c.sums, c.delays));
        ASSERT_EQ(run.compileMessages(), Lines{});
        run.settings({{"javasyntax", c.java ? "true" : "false"}, {"generatecomments", "false"}});
        // The inner parentheses join the line break with the std::string first; a sum of two char
        // pointers would not compile.
        const std::string text = run.run("long", c.declarations + ("\n" + body));
        ASSERT_NE(text, "(no file)") << ::testing::PrintToString(run.messages());
        EXPECT_EQ(countOf(text, "static void quentaOutputUpdate"), c.outputFunctions);
        // Calls stand behind the template's four blanks, while a definition has static void and a
        // single blank before the name, so the two searches cannot count each other's lines.
        EXPECT_EQ(countOf(text, "    quentaOutputUpdate"), c.outputFunctions);
        EXPECT_EQ(countOf(text, "static void quentaInitial"), c.stateFunctions);
        EXPECT_EQ(countOf(text, "static void quentaStateUpdate"), c.stateFunctions);
        // Covers the three blocks together: the output statements, then one initial and one state
        // statement for each delay. Part functions indent by four blanks just as the template
        // does, so the total is the same whether a block was split or not.
        const std::size_t statements = std::size_t(c.sums + c.delays + 1) + 2 * std::size_t(c.delays);
        EXPECT_EQ(countOf(text, "    i["), statements);
    }
    // The parts in order, each with the arrays the node has.
    GeneratorRun run(longNode(500, 0));
    run.settings({{"generatecomments", "false"}});
    const std::string text = run.run("long", "%C_DECLARATIONS%\n%OUTPUT_UPDATE_EQUATIONS%\n");
    const std::size_t second = text.find("static void quentaOutputUpdate2(");
    ASSERT_NE(second, std::string::npos);
    // Cell 201 belongs to s200, the 200th statement, which ends the first function. The line
    // (void)i uses the parameter once, so a part that touches no int would not draw a warning
    // about it.
    const std::string secondFunction = "    i[201] = (int32_t)((uint32_t)i[200] + (uint32_t)i[0]);\n"
                                       "}\n"
                                       "static void quentaOutputUpdate2(int32_t* i) {\n"
                                       "    (void)i;\n"
                                       "    i[202] = (int32_t)((uint32_t)i[201] + (uint32_t)i[0]);\n";
    // The literal starts 61 characters before the second function: 59 for the statement line and 2
    // for the closing brace, line breaks included.
    EXPECT_EQ(text.substr(second - 61, secondFunction.size()), secondFunction);
    // Only i is passed, because the node has neither bool nor real signals.
    const std::string calls =
        "}\nquentaOutputUpdate1(i);\nquentaOutputUpdate2(i);\nquentaOutputUpdate3(i);\n";
    EXPECT_EQ(text.substr(text.size() - calls.size()), calls);
}

// Each name is a constant of the class that holds it, and a class holds at
// most 65,535: a template that asks for it gets the names of a large node in
// classes of their own, and every other template gets them at its keys.
TEST(CGenerator, JavaNamesGoIntoClassesOfTheirOwnWhereTheTemplateAsks) {
    const std::string declarations = "%JAVA_DECLARATIONS%\n";
    // Each name line is repeated per signal, with its quotes and comma. Once the names go into
    // classes of their own, these lines vanish and leave the braces of @N empty. The %IF_ lines
    // tell which way was taken.
    const std::string names = "@N({\n"
                              "    \"%BOOL_NAMES%\",\n"
                              "    \"%INT_NAMES%\",\n"
                              "    \"%REAL_NAMES%\",\n"
                              "})\n"
                              "%IF_JAVA_NAMES_IN_ONE_CLASS%one class\n";
    const std::string inParts = "%IF_JAVA_NAMES_IN_PARTS%in parts\n";
    const std::string allNames =
        "@N({\n    \"c\",\n    \"n\",\n    \"x\",\n    \"y\",\n    \"Value1_o\",\n})\n"
        "one class\n";
    // The names are dealt out across the types, first bool, then int, then real, so with three to
    // a class c, n and x share the first one. RUNTIME retention is needed because all() reads the
    // names by reflection; under Java's default retention, getAnnotation would return null.
    const std::string nameClasses =
        "// The signals' names in parts: a class holds at most 65,535 constants.\n"
        "@java.lang.annotation.Retention(java.lang.annotation.RetentionPolicy.RUNTIME)\n"
        "@interface QuentaNamePart {\n"
        "    String[] value();\n"
        "}\n"
        "@QuentaNamePart({\n"
        "    \"c\",\n"
        "    \"n\",\n"
        "    \"x\",\n"
        "})\n"
        "static final class QuentaNames1 {\n"
        "}\n"
        "@QuentaNamePart({\n"
        "    \"y\",\n"
        "    \"Value1_o\",\n"
        "})\n"
        "static final class QuentaNames2 {\n"
        "}\n"
        "static final class QuentaNames {\n"
        "    static String[] all() {\n"
        "        java.util.ArrayList<String> names = new java.util.ArrayList<>();\n"
        "        for (Class<?> part : new Class<?>[] {QuentaNames1.class, QuentaNames2.class}) {\n"
        "            java.util.Collections.addAll(names, part.getAnnotation(QuentaNamePart.class).value());\n"
        "        }\n"
        "        return names.toArray(new String[0]);\n"
        "    }\n"
        "}\n"
        "@N({\n"
        "})\n"
        "in parts\n";
    struct Case {
        const char* label;
        std::size_t namesPerClass;
        bool java;
        std::string templateText;
        std::string expected;
    };
    // Classes of names need four things at once: Java syntax, the declarations key, the
    // %IF_JAVA_NAMES_IN_PARTS% key and more names than one class takes. Each case after the first
    // lacks one of them; five names at a limit of five are not more. The blank line that opens
    // three of the results is what the unused declarations key leaves.
    const Case cases[] = {
        {"three a class", 3, true, declarations + names + inParts, nameClasses},
        {"all five fit", 5, true, declarations + names + inParts, "\n" + allNames},
        {"C syntax", 3, false, declarations + names + inParts, "\n" + allNames},
        {"no declarations", 3, true, names + inParts, allNames},
        {"not asked", 3, true, declarations + names, "\n" + allNames},
    };
    // The node has five signals: c, n, x, y, and Value1_o, which holds the constant 1.0.
    GeneratorRun run("node t(c : bool, n : int, x : real) returns (y : real); let y = x + 1.0; tel\n");
    ASSERT_EQ(run.compileMessages(), Lines{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Lowering this one limit lets five signals show what otherwise takes more than 65,535.
        // The object starts fresh for each case, so the other limits keep their defaults, and the
        // generator is given it again because it still holds those of the case before.
        CGenerator::PartLimits limits;
        limits.javaNamesPerClass = c.namesPerClass;
        run.generator().setPartLimits(limits);
        run.settings({{"javasyntax", c.java ? "true" : "false"}, {"generatecomments", "false"}});
        EXPECT_EQ(run.run("t", c.templateText), c.expected);
    }
}

/// The warnings of the latest run as "id text", each checked to be placed at the template.
Lines templateWarnings(GeneratorRun& run, const std::string& templatePath) {
    Lines lines;
    const CompilerMessages& messages = run.compiler().getMessages();
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const CompilerMessage& m = *messages.get(i);
        // The list also holds the closing success message, which is of another kind and is passed
        // over.
        if (m.kind == MessageKind::Warning) {
            EXPECT_EQ(m.fileName, templatePath) << m.text;
            // A warning about the template belongs to no node, so the name must be empty. Like the
            // check before it, this one records a mismatch and goes on, so the caller still gets
            // the full list.
            EXPECT_EQ(m.nodeName, "") << m.text;
            lines.push_back(std::to_string(m.id) + " " + m.text);
        }
    }
    return lines;
}

// A template without the key that asks for parts still generates, but for a
// large node what it generates may not build (javac) or build slowly (a C
// compiler): the pane says which key it lacks, from the size at which the
// key would split what is written.
TEST(CGenerator, ALargeNodeWhoseTemplateLacksAPartKeyIsToldSo) {
    // The 501 in both texts fits longNode(500, 0), with 500 sums and y = x; a node of another size
    // would be told its own count.
    const std::string cWarning =
        "4015 The template lacks %C_DECLARATIONS% (%CPLUSPLUS_DECLARATIONS% in C++): with it after the "
        "headers, a statement block of more than 500 statements (here 501) would be written as functions of "
        "200 statements; in one function, a C compiler's time at -O2 grows faster than the block.";
    const std::string javaWarning =
        "4015 The template lacks %JAVA_DECLARATIONS%: with it, a statement block of more than 500 statements "
        "(here 501) would be written as nested classes of short methods; in one method, javac refuses more "
        "than 64 KB of code (\"code too large\").";
    const std::string blocks = "%INITIAL_EQUATIONS%\n%OUTPUT_UPDATE_EQUATIONS%\n%STATE_UPDATE_EQUATIONS%\n";
    struct Case {
        int sums;
        int delays;
        bool java;
        std::string templateText;
        std::string expected; ///< the warning, empty for none
    };
    // The output update has a statement per sum and per delay, and y = x.
    const Case cases[] = {
        {499, 0, false, blocks, ""},
        {500, 0, false, blocks, cWarning},
        {500, 0, false, "%C_DECLARATIONS%\n" + blocks, ""},
        {500, 0, false, "%CPLUSPLUS_DECLARATIONS%\n" + blocks, ""},
        {500, 0, false, "%JAVA_DECLARATIONS%\n" + blocks, cWarning},
        {500, 0, false, "%INT_NAMES%\n", ""},
        {0, 501, false, "%STATE_UPDATE_EQUATIONS%\n", cWarning},
        {0, 499, false, "%INITIAL_EQUATIONS%\n", ""},
        {499, 0, true, blocks, ""},
        {500, 0, true, blocks, javaWarning},
        {500, 0, true, "%JAVA_DECLARATIONS%\n" + blocks, ""},
        {500, 0, true, "%C_DECLARATIONS%\n" + blocks, javaWarning},
        {500, 0, true, "%CSHARP_DECLARATIONS%\n" + blocks, ""},
    };
    // A warning needs a long block that the template really writes: %INT_NAMES% alone draws none,
    // although the node is just as large. The key present must suit the syntax too, so the Java
    // key does not silence the C warning, nor the C key the Java one. With Java syntax on, the C#
    // key marks the template as C#, and no warning is due.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sums) + " sums, " + std::to_string(c.delays) + " delays" +
                     (c.java ? ", java: " : ": ") + c.templateText);
        GeneratorRun run(longNode(c.sums, c.delays));
        ASSERT_EQ(run.compileMessages(), Lines{});
        run.settings({{"javasyntax", c.java ? "true" : "false"}, {"generatecomments", "false"}});
        ASSERT_NE(run.run("long", c.templateText), "(no file)");
        // Only the text before the first colon is compared here, which is the part that names the
        // lacking key. The complete texts are compared once each after the loop.
        const std::string expected = c.expected.empty() ? "" : c.expected.substr(0, c.expected.find(':'));
        const Lines warnings = templateWarnings(run, run.folder().path("t.tpl"));
        EXPECT_EQ(warnings.empty() ? "" : warnings.front().substr(0, warnings.front().find(':')), expected);
        EXPECT_LE(warnings.size(), 1u);
        // The file is written all the same, and said to be.
        EXPECT_EQ(run.messages().back().rfind("0 Successfully generated ", 0), 0u);
    }
    GeneratorRun run(longNode(500, 0));
    run.settings({{"generatecomments", "false"}});
    run.run("long", blocks);
    EXPECT_EQ(templateWarnings(run, run.folder().path("t.tpl")), Lines{cWarning});
    run.settings({{"javasyntax", "true"}, {"generatecomments", "false"}});
    run.run("long", blocks);
    EXPECT_EQ(templateWarnings(run, run.folder().path("t.tpl")), Lines{javaWarning});
    // A template or output file named as C#'s is C#'s, which holds long methods.
    const std::pair<const char*, const char*> csharpFiles[] = {{"m.cs", "out.txt"}, {"m.tpl", "out.cs"}};
    for (const auto& [templateFile, outputFile] : csharpFiles) {
        SCOPED_TRACE(templateFile);
        run.folder().write(templateFile, blocks);
        run.settings({{"javasyntax", "true"}, {"templatefile", templateFile}, {"outputfile", outputFile}});
        // The template's file name matters here, so generate is called directly instead of through
        // run. The Java warning of the run before is still in the list and would be counted if it
        // were not cleared.
        run.compiler().clearMessages();
        EXPECT_TRUE(run.generator().generate(*run.compiler().findNode("long"), run.compiler().getMessages()));
        EXPECT_EQ(templateWarnings(run, run.folder().path(templateFile)), Lines{});
    }
}

// A class holds at most 65,535 constants: a Java template that writes more
// names than a class of names takes, without the keys that put them into
// classes of their own, is told which key it lacks.
TEST(CGenerator, ManyJavaNamesWithoutTheirKeysAreToldSo) {
    const std::string declarations = "%JAVA_DECLARATIONS%\n";
    const std::string names = "@N({\"%BOOL_NAMES%\", \"%INT_NAMES%\", \"%REAL_NAMES%\"})\n"
                              "%IF_JAVA_NAMES_IN_ONE_CLASS%one class\n";
    const std::string inParts = "%IF_JAVA_NAMES_IN_PARTS%in parts\n";
    // The 3 and the 5 come from the lowered limit and the node's five signals, while 65535 is
    // Java's own bound and stays in the text whatever limit is set.
    const std::string end = ", the names of more than 3 signals (here 5) would be written in nested "
                            "classes; in one class, javac refuses more than 65535 constants (\"too many "
                            "constants\").";
    struct Case {
        const char* label;
        std::size_t namesPerClass;
        bool java;
        std::string templateText;
        std::string expected; ///< the warning, empty for none
    };
    // The wording depends on what the template has: the absent key is named first, with the
    // present one as its partner, and if both are absent they are named together. There is no
    // warning where the names fit into one class, where the template writes none, or where the
    // output is C or C#.
    const Case cases[] = {
        {"both keys", 3, true, declarations + names + inParts, ""},
        {"all five fit", 5, true, declarations + names, ""},
        {"C syntax", 3, false, names, ""},
        {"no names written", 3, true, "%IF_JAVA_NAMES_IN_ONE_CLASS%one class\n", ""},
        {"not asked", 3, true, declarations + names,
         "4015 The template lacks %IF_JAVA_NAMES_IN_PARTS%: with it and %JAVA_DECLARATIONS%" + end},
        {"no declarations", 3, true, names + inParts,
         "4015 The template lacks %JAVA_DECLARATIONS%: with it and %IF_JAVA_NAMES_IN_PARTS%" + end},
        {"neither", 3, true, names,
         "4015 The template lacks %JAVA_DECLARATIONS% and %IF_JAVA_NAMES_IN_PARTS%: with them" + end},
        {"C#", 3, true, "%CSHARP_DECLARATIONS%\n" + names, ""},
    };
    GeneratorRun run("node t(c : bool, n : int, x : real) returns (y : real); let y = x + 1.0; tel\n");
    ASSERT_EQ(run.compileMessages(), Lines{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CGenerator::PartLimits limits;
        limits.javaNamesPerClass = c.namesPerClass;
        run.generator().setPartLimits(limits);
        run.settings({{"javasyntax", c.java ? "true" : "false"}, {"generatecomments", "false"}});
        ASSERT_NE(run.run("t", c.templateText), "(no file)");
        // The whole list is compared, so a template that lacks both keys must get one warning and
        // not two.
        EXPECT_EQ(templateWarnings(run, run.folder().path("t.tpl")),
                  c.expected.empty() ? Lines{} : Lines{c.expected});
    }
}

// In loop, a needs y and y needs a, so no order of the two statements exists. The messages about
// that come first, and the missing template is still reported behind them.
TEST(CGenerator, AnOrderingErrorStillNamesAMissingTemplateButARecursionDoesNot) {
    GeneratorRun run(R"(
node loop(x : int) returns (y : int); var a : int; let a = y + x; y = a; tel
node again(x : int) returns (y : int); let y = again(x); tel
)");
    run.settings({{"templatefile", "none.tpl"}});
    EXPECT_EQ(run.run("loop", ""), "(no file)");
    Lines lines = run.messages();
    // The test has to stop here if messages are lacking, because front and back are undefined on
    // an empty vector.
    ASSERT_GE(lines.size(), 2u);
    // Given position 0, rfind can match only at the very start, so the line asks that the first
    // message is not the one about the template.
    EXPECT_NE(lines.front().rfind("4001 ", 0), 0u) << lines.front();
    EXPECT_EQ(lines.back(), "4001 Could not open template file none.tpl: No such file or directory. [loop|]");

    // Without a flattened copy there is nothing to generate from: nothing more is said.
    EXPECT_EQ(run.run("again", ""), "(no file)");
    // The node again calls itself and so cannot be expanded into one flat node. none.tpl is still
    // the template set, yet none of these messages may mention it.
    lines = run.messages();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_NE(line.rfind("4001 ", 0), 0u) << line;
    }
}

// A declared signal that nothing drives is said at its declaration, as the
// simulator says it, and the code is generated all the same.
TEST(CGenerator, ASignalNothingDrivesIsAWarningAtItsDeclarationInEveryLanguage) {
    const char* text = "node f(x : int) returns (y : int);\nvar m : int^2;\nlet\n  y = x;\ntel\n"
                       "node t(x : int) returns (y : int);\nvar n : bool;\nlet\n  y = f(x);\ntel";
    const Lines said{
        "2018 Signal n is declared at line 7, column 5 but never driven in node t. [t|]",
        "2018 Signal m is declared at line 2, column 5 but never driven in node f, called in expression 'f(x)' "
        "at line 9, column 7 of node t. [f|]"};
    // The parameter is auto because the C run and the VHDL run are of different types. The
    // ASSERT_EQ inside returns from the lambda alone, so the second language is still checked when
    // the first one fails.
    auto check = [&](auto& run) {
        const std::string output = run.run("t", "%OUTPUT_UPDATE_EQUATIONS%");
        EXPECT_NE(output, "(no file)");
        Lines messages = run.messages();
        ASSERT_EQ(messages.size(), 3u) << ::testing::PrintToString(messages);
        EXPECT_EQ(messages.back().rfind("0 Successfully generated ", 0), 0u) << messages.back();
        // With the success message taken off, the two warnings remain. The descending sort then
        // puts n before m as the expected list has them, whichever was reported first.
        messages.pop_back();
        // In signal order: the top node's before the copied callee's.
        std::sort(messages.begin(), messages.end(), std::greater<>());
        EXPECT_EQ(messages, said);
        const CompilerMessage& first = *run.compiler().getMessages().get(0);
        EXPECT_EQ(first.kind, MessageKind::Warning);
        // This warning is placed in the Lustre source, at the declaration, unlike the 4015
        // warnings, which are placed at the template.
        EXPECT_EQ(first.fileName, run.folder().path("test.lus"));
        EXPECT_GT(first.line, 0);
    };
    {
        SCOPED_TRACE("C");
        GeneratorRun run(text);
        check(run);
    }
    {
        // VHDL takes no array signal (4103): the same with a scalar.
        SCOPED_TRACE("VHDL");
        std::string scalar = text;
        // 5 is the length of int^2. The type stands behind the name on its line, so the positions
        // in the expected messages hold for this text as well.
        scalar.replace(scalar.find("int^2"), 5, "real");
        GeneratorRunOf<VhdlGenerator> run(scalar);
        check(run);
    }
}

} // namespace
