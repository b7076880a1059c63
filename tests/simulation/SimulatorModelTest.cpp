#include "compiler/NodeBuilder.h"
#include "compiler/PassFixtures.h"
#include "foundation/Log.h"
#include "simulation/DatafileModel.h"
#include "simulation/SimulationFixture.h"
#include "simulation/WideChain.h"
#include "support/PropertyRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

/// Runs instants until the run throws; the message, or "" when it did not.
std::string runError(SimulationFixture& sim, int32_t instants) {
    try {
        sim.run(instants);
    } catch (const ApplicationException& e) {
        return e.what();
    }
    return "";
}

/// Log entries written while the object lives.
class LogCapture : public LogListener {
public:
    LogCapture() { Log::setListener(this); }
    ~LogCapture() override { Log::setListener(nullptr); }
    void receive(int level, const std::string& text) override {
        entries.push_back(std::to_string(level) + " " + text);
    }
    std::vector<std::string> entries;
};

} // namespace

// A fault names what the user wrote: the expression that failed, with its
// place, the signal it feeds, and inside a call the calls that lead to it,
// never the names the compiler gave the copy (Primitive1_o, f1/Primitive1_o).
TEST(SimulatorModel, MathFaultsNameTheExpressionAsWritten) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"node t(x : real) returns (y : real);\nlet\n  y = x * x + 1.0;\ntel\n",
         "Math error at instant 0 for variable y in expression 'x * x' at line 3, column 7 of node t: "
         "Floating point overflow"},
        {"node t(x : real) returns (y : real);\nlet\n  y = sqrt(0.0 - x) + 1.0;\ntel\n",
         "Math error at instant 0 for variable y in expression 'sqrt(0.0 - x)' at line 3, column 7 of "
         "node t: Square root of a negative number"},
        {"node f(a : real) returns (b : real);\nlet\n  b = a * a - 1.0;\ntel\n"
         "node t(x : real) returns (y : real);\nlet\n  y = f(x) + f(1.0);\ntel\n",
         "Math error at instant 0 for variable b in expression 'a * a' at line 3, column 7 of node f, "
         "called in expression 'f(x)' at line 7, column 7 of node t: Floating point overflow"},
        // Nested calls, from the inside out; the result of an argument feeds no signal of its node.
        {"node g(c : real) returns (d : real);\nlet\n  d = c * c;\ntel\n"
         "node f(a : real) returns (b : real);\nlet\n  b = g(a + 1.0);\ntel\n"
         "node t(x : real) returns (y : real);\nlet\n  y = f(x * 2.0);\ntel\n",
         "Math error at instant 0 for variable d in expression 'c * c' at line 3, column 7 of node g, "
         "called in expression 'g(a + 1.0)' at line 7, column 7 of node f, called in expression "
         "'f(x * 2.0)' at line 11, column 7 of node t: Floating point overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SimulationFixture sim;
        ASSERT_TRUE(sim.start(c.text, "t")) << sim.messageText();
        sim.feed("x", {1e30});
        EXPECT_EQ(runError(sim, 1), c.expected);
    }
}

TEST(SimulatorModel, MathFaultsStopTheRunNamingInstantSignalAndFault) {
    struct Case {
        const char* body; ///< equations of q : real and r : int, with n counting 0, 1, 2, ...
        int32_t failingInstant;
        const char* signal;
        const char* fault;
    };
    const Case cases[] = {
        {"r = 10 div (2 - n); q = 0.0;", 2, "r", "Division by zero"},
        {"r = 10 mod (1 - n); q = 0.0;", 1, "r", "Division by zero"},
        {"r = (-2147483647 - n) div (0 - 1); q = 0.0;", 1, "r", "Integer overflow"},
        {"q = 1.0 / (4.0 - real(n)); r = 0;", 4, "q", "Floating point division by zero"},
        {"q = (real(n) - 1.0) / (real(n) - 1.0); r = 0;", 1, "q", "Invalid floating point operation"},
        {"q = 3.0e38 * real(n); r = 0;", 2, "q", "Floating point overflow"},
        {"q = exp(real(n) * 100.0); r = 0;", 1, "q", "Floating point overflow"},
        {"q = exp(real(n) * 710.0); r = 0;", 1, "q", "Exponential overflow"},
        {"q = exp(real(n) * -710.0); r = 0;", 1, "q", "Exponential underflow"},
        {"q = sqrt(1.0 - real(n)); r = 0;", 2, "q", "Square root of a negative number"},
        {"q = ln(2.0 - real(n)); r = 0;", 2, "q", "Logarithm of zero"},
        {"q = ln(0.5 - real(n)); r = 0;", 1, "q", "Logarithm of a negative number"},
        {"q = pow(0.0, 1.0 - real(n)); r = 0;", 1, "q", "Zero raised to the power zero"},
        {"q = pow(0.0, 0.5 - real(n)); r = 0;", 1, "q", "Zero raised to a negative power"},
        {"q = pow(-8.0, 0.5 * real(n)); r = 0;", 1, "q",
         "Negative number raised to a power that is no integer"},
        {"q = pow(10.0, 400.0 * real(n)); r = 0;", 1, "q", "Power overflow"},
        {"q = pow(10.0, -400.0 * real(n)); r = 0;", 1, "q", "Power underflow"},
        {"q = sin(real(n) * 1.0e16); r = 0;", 1, "q", "Sine of a number of magnitude 2^53 or more"},
        {"q = cos(real(n) * 1.0e16); r = 0;", 1, "q", "Cosine of a number of magnitude 2^53 or more"},
        {"q = tan(real(n) * 1.0e16); r = 0;", 1, "q", "Tangent of a number of magnitude 2^53 or more"},
        {"r = int(real(n) * 1.0e19); q = 0.0;", 1, "r", "Invalid floating point operation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SimulationFixture sim;
        ASSERT_TRUE(sim.start(
            std::string("node m() returns (q : real, r : int); var n : int; let n = 0 -> pre(n) + 1; ") +
                c.body + " tel",
            "m"))
            << sim.messageText();
        // The signal, then the expression as written (see the test below).
        const std::string error = runError(sim, 10);
        EXPECT_TRUE(error.starts_with("Math error at instant " + std::to_string(c.failingInstant) +
                                      " for variable " + c.signal + " in expression '"))
            << error;
        EXPECT_TRUE(error.ends_with(std::string(" of node m: ") + c.fault)) << error;
        // The failed instant is not counted, and the next run tries it again.
        EXPECT_EQ(sim.model.getInstantCount(), c.failingInstant);
        EXPECT_NE(runError(sim, 1), "");
        EXPECT_EQ(sim.model.getInstantCount(), c.failingInstant);
        EXPECT_TRUE(sim.model.isRunning());
    }
}

TEST(SimulatorModel, EdgesOfTheMathFunctionsThatAreNoFault) {
    SimulationFixture sim;
    ASSERT_TRUE(sim.start(
        "node e() returns (a, b, c, d, f : real, i : int); "
        "let a = sqrt(-0.0); b = 5.0 mod 0.0; c = -7.5 mod 2.0; d = exp(-100.0); f = 1.0 / 1.0e30 / 1.0e30; "
        "i = int(3.0e9); tel",
        "e"))
        << sim.messageText();
    sim.run(1);
    EXPECT_EQ(sim.trace("a"), Trace{"-0"});
    EXPECT_EQ(sim.trace("b"), Trace{"0"});
    EXPECT_EQ(sim.trace("c"), Trace{"-1.5"});
    EXPECT_EQ(sim.trace("d"), Trace{"3.78351e-44"}); // a denormal, no fault
    EXPECT_EQ(sim.trace("f"), Trace{"0"});
    // Beyond 2^31 the low 32 bits of the 64-bit truncation.
    EXPECT_EQ(sim.trace("i"), Trace{"-1294967296"});
}

TEST(SimulatorModel, PreviousValueKeepsItsStartValueWhenItsSourceIsForced) {
    const char* program = "node p(x : int) returns (y, z : int); let y = 5 -> pre(x); z = 6 -> pre(x); tel";
    // Forced after instant 0: instant 0 is computed again with x = 7, y stays 5.
    SimulationFixture after;
    ASSERT_TRUE(after.start(program, "p")) << after.messageText();
    after.run(1);
    ASSERT_TRUE(after.model.force(after.signalNumber("x"), "7"));
    EXPECT_EQ(after.trace("x"), Trace{"7"});
    after.run(2);
    EXPECT_EQ(after.trace("y"), (Trace{"5", "7", "7"}));
    // Forced before the first instant: each previous value still starts with its own value.
    SimulationFixture before;
    ASSERT_TRUE(before.start(program, "p"));
    ASSERT_TRUE(before.model.force(before.signalNumber("x"), "7"));
    before.run(2);
    EXPECT_EQ(before.trace("y"), (Trace{"5", "7"}));
    EXPECT_EQ(before.trace("z"), (Trace{"6", "7"}));
}

TEST(SimulatorModel, ForcingMidRunRecomputesTheLastInstantAndTheRunGoesOnFromIt) {
    // Previous values read the instant before, whether it was computed in
    // the run, computed again for a force, or put back after a failure.
    SimulationFixture sim;
    ASSERT_TRUE(sim.start(
        "node a(x : int) returns (n, q : int); let n = 0 -> pre(n) + x; q = 12 div (6 - n); tel", "a"));
    sim.run(3);
    ASSERT_TRUE(sim.model.force(sim.signalNumber("x"), "2"));
    sim.run(1);
    ASSERT_TRUE(sim.model.force(sim.signalNumber("x"), "1"));
    sim.run(1);
    EXPECT_EQ(sim.trace("n"), (Trace{"0", "0", "2", "3", "4"}));
    // Instant 6 divides by zero and is not counted; a force then computes instant 5 again.
    EXPECT_THROW(sim.run(2), ApplicationException);
    EXPECT_EQ(sim.trace("n"), (Trace{"0", "0", "2", "3", "4", "5"}));
    ASSERT_TRUE(sim.model.force(sim.signalNumber("x"), "0"));
    sim.run(2);
    EXPECT_EQ(sim.trace("n"), (Trace{"0", "0", "2", "3", "4", "4", "4", "4"}));
    EXPECT_EQ(sim.trace("q"), (Trace{"2", "2", "3", "4", "6", "6", "6", "6"}));
}

TEST(SimulatorModel, ForceTextsByType) {
    SimulationFixture sim;
    ASSERT_TRUE(sim.start("node f(b : bool, i : int, r : real) returns (y : bool); let y = b; tel", "f"));
    sim.run(1);
    struct Case {
        const char* signal;
        const char* text;
        const char* value;
    };
    const Case cases[] = {
        {"b", "false", "0"}, {"b", "1", "1"},      {"b", " 0 ", "0"},   {"b", "true", "1"},
        {"i", "-12", "-12"}, {"i", "+7 ", "7"},    {"r", "2,5", "2.5"}, {"r", "1e3", "1000"},
        {"r", "-.5", "-0.5"}, {"i", "-2147483648", "-2147483648"},
        // A real is the text rounded to single: up to the largest single, and
        // just short of halfway to the next power of two, which rounds to it.
        {"r", "3.40282347e+38", "3.40282e+38"}, {"r", "3.4028235e38", "3.40282e+38"},
        {"r", "-3.40282356e38", "-3.40282e+38"}, {"r", "1.4e-45", "1.4013e-45"}, {"r", "1e-46", "0"},
        // Rounded once, straight from the text: below half the smallest
        // single it is 0, whatever a double would make of it; just above
        // half, the smallest single.
        {"r", "2e-324", "0"}, {"r", "1e-330", "0"}, {"r", "-1e-400", "-0"}, {"r", "1e-310", "0"},
        {"r", "7.006492321624086e-46", "1.4013e-45"}, {"r", "7.006492321624085e-46", "0"},
        {"r", "0,0000000000000000000000000000000000000000000007006492321624086", "1.4013e-45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signal) + " = " + c.text);
        const int32_t i = sim.signalNumber(c.signal);
        ASSERT_TRUE(sim.model.force(i, c.text));
        EXPECT_TRUE(sim.model.isForced(i));
        EXPECT_EQ(sim.model.getValue(i), c.value);
        EXPECT_EQ(sim.model.getValueAt(i, 0), c.value);
    }
    EXPECT_EQ(sim.trace("y"), Trace{"1"});
    // A text that is no value of the type is refused, saying what is expected,
    // and the value stays (the atol and strtod readings would take "-12abc" as -12).
    const Case refused[] = {
        {"b", "no", "\"no\" is no value of the bool signal b: type 0, 1, false or true."},
        {"b", "", nullptr},
        {"i", "-12abc", "\"-12abc\" is no value of the int signal i: type a whole number from -2147483648 to "
                        "2147483647."},
        {"i", "2147483648", nullptr},
        {"i", "0x10", nullptr},
        {"r", "x", "\"x\" is no value of the real signal r: type a number such as 2.5, -0,75 or 1e-3."},
        {"r", "inf", nullptr},
        {"r", "1e39", nullptr},
        {"r", "1e400", nullptr},
        {"r", "3.4028236e38", nullptr},
        {"r", "-3.4028236e38", nullptr},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.signal) + " = " + c.text);
        const int32_t i = sim.signalNumber(c.signal);
        const std::string before = sim.model.getValue(i);
        const std::string message = thrownText([&] { sim.model.force(i, c.text); });
        if (c.value != nullptr) {
            EXPECT_EQ(message, c.value);
        } else {
            EXPECT_FALSE(message.empty());
        }
        EXPECT_EQ(sim.model.getValue(i), before);
    }
}

TEST(SimulatorModel, ReleasingKeepsAnInputAndRecomputesAnEquation) {
    SimulationFixture sim;
    ASSERT_TRUE(sim.start("node f(x : int) returns (y : int); let y = x * 2; tel", "f"));
    const int32_t x = sim.signalNumber("x");
    const int32_t y = sim.signalNumber("y");
    sim.model.force(x, "4");
    sim.run(1);
    ASSERT_TRUE(sim.model.force(y, "100"));
    EXPECT_EQ(sim.trace("y"), Trace{"100"});
    ASSERT_TRUE(sim.model.unforce(y));
    EXPECT_FALSE(sim.model.isForced(y));
    EXPECT_EQ(sim.trace("y"), Trace{"8"});
    ASSERT_TRUE(sim.model.unforce(x));
    sim.run(1);
    EXPECT_EQ(sim.trace("x"), (Trace{"4", "4"}));
}

TEST(SimulatorModel, AForceWhoseRecomputationFailsChangesNothing) {
    SimulationFixture sim;
    ASSERT_TRUE(sim.start("node f(x : int) returns (q : int); let q = 10 div x; tel", "f"));
    const int32_t x = sim.signalNumber("x");
    ASSERT_TRUE(sim.model.force(x, "2"));
    sim.run(2);
    EXPECT_EQ(thrownText([&] { sim.model.force(x, "0"); }),
              "Math error at instant 1 for variable q in expression '10 div x' at line 1, column 44 of node f: "
              "Division by zero\nThe force was not applied.");
    EXPECT_FALSE(sim.model.isForced(sim.signalNumber("q")));
    EXPECT_EQ(sim.model.getInstantCount(), 2);
    EXPECT_EQ(sim.trace("x"), (Trace{"2", "2"}));
    EXPECT_EQ(sim.trace("q"), (Trace{"5", "5"}));
    sim.run(1);
    EXPECT_EQ(sim.trace("q"), (Trace{"5", "5", "5"}));
    // A reference that names no file leaves the operation as it was.
    EXPECT_EQ(thrownText([&] { sim.model.force(x, "log.csv:speed"); }), "Module name log.csv not known.");
    sim.run(1);
    EXPECT_EQ(sim.trace("q").back(), "5");

    // Nor does a release whose recomputation fails: the signal stays forced.
    SimulationFixture held;
    ASSERT_TRUE(held.start("node g(x : int) returns (d, q : int); let d = 0; q = 10 div d; tel", "g"));
    const int32_t d = held.signalNumber("d");
    ASSERT_TRUE(held.model.force(d, "2"));
    held.run(2);
    EXPECT_EQ(thrownText([&] { held.model.unforce(d); }),
              "Math error at instant 1 for variable q in expression '10 div d' at line 1, column 54 of node g: "
              "Division by zero\nThe force was not released.");
    EXPECT_TRUE(held.model.isForced(d));
    EXPECT_EQ(held.trace("q"), (Trace{"5", "5"}));
    held.run(1);
    EXPECT_EQ(held.trace("q"), (Trace{"5", "5", "5"}));
}

TEST(SimulatorModel, TheFirstFailingOperationInTableOrderNamesTheFaultOfAnInstant) {
    // q overflows at instant 2, the instant y, forced to a data-file signal,
    // finds the file unloaded: whichever comes first in the table is reported.
    struct Case {
        const char* equations;
        const char* error;
    };
    const Case cases[] = {
        {"n = 0 -> pre(n) + 1; q = 3.0e38 * real(n); y = 1.0;",
         "Math error at instant 2 for variable q in expression '3.0e38 * real(n)' at line 1, column 75 of node m: "
         "Floating point overflow"},
        {"y = 1.0; n = 0 -> pre(n) + 1; q = 3.0e38 * real(n);", "Model no longer exists."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equations);
        SimulationFixture sim;
        ASSERT_TRUE(sim.start(std::string("node m() returns (q, y : real); var n : int; let ") + c.equations + " tel",
                              "m"))
            << sim.messageText();
        sim.feed("y", {1, 2, 3});
        sim.run(2);
        sim.manager.unloadFile(sim.manager.getFilePath(0));
        EXPECT_EQ(runError(sim, 1), c.error);
        EXPECT_EQ(sim.model.getInstantCount(), 2);
    }
}

TEST(SimulatorModel, ReferencesReadTheDataFileAndHoldItsLastRow) {
    SimulationFixture sim;
    ASSERT_TRUE(
        sim.start("node f(x : real, k : int, b : bool) returns (y : real); let y = x * 2.0; tel", "f"));
    sim.feed("x", {1.5, -2.25});
    sim.feed("k", {7.9, -7.9, 3});
    sim.feed("b", {0, 0.5});
    sim.run(4);
    EXPECT_EQ(sim.trace("y"), (Trace{"3", "-4.5", "-4.5", "-4.5"}));
    EXPECT_EQ(sim.trace("k"), (Trace{"7", "-7", "3", "3"}));
    EXPECT_EQ(sim.trace("b"), (Trace{"0", "1", "1", "1"}));
    // Unloading the file keeps the reference's module, which now finds no model.
    sim.manager.unloadFile(sim.manager.getFilePath(0));
    EXPECT_EQ(runError(sim, 1), "Model no longer exists.");
    EXPECT_EQ(sim.model.getInstantCount(), 4);
}

TEST(SimulatorModel, SignalsAreDescribedByTheirFlattenedNames) {
    SimulationFixture sim;
    ASSERT_TRUE(
        sim.start("node inner(a : int) returns (b : int); var t : int; let t = a + 1; b = t * 2; tel\n"
                  "node top(x : int) returns (y : int); let y = inner(x); tel",
                  "top"));
    const int32_t x = sim.signalNumber("x");
    EXPECT_EQ(sim.model.getPath(x), "/");
    EXPECT_EQ(sim.model.getName(x), "x");
    EXPECT_EQ(sim.model.getKind(x), 1);
    EXPECT_EQ(sim.model.getKind(sim.signalNumber("y")), 2);
    EXPECT_EQ(sim.model.getType(x), ScalarType::Int);
    int32_t inner = -1;
    for (int32_t i = 0; i < sim.model.getSignalCount(); ++i) {
        if (sim.model.getName(i) == "t") {
            inner = i;
        }
    }
    ASSERT_GE(inner, 0);
    const std::string full = sim.model.getFullName(inner);
    EXPECT_EQ(sim.model.getPath(inner), "/" + full.substr(0, full.size() - 1));
    EXPECT_EQ(sim.model.getKind(inner), 3);
    EXPECT_EQ(sim.model.findSignal("t"), inner);
    EXPECT_EQ(sim.model.findSignal("T"), -1);
    // After the first instant the value at instant 0 is the current value.
    sim.model.force(x, "3");
    sim.run(1);
    EXPECT_EQ(sim.model.getInstantCount(), 1);
    EXPECT_EQ(sim.model.getValue(inner), "4");
    EXPECT_EQ(sim.model.getValueAt(inner, 0), "4");
    EXPECT_EQ(sim.model.getValueByName("/", "y", -1), "8");
}

TEST(SimulatorModel, NamesKeepTheirFoldersExactly) {
    struct Case {
        const char* fullName;
        const char* path;
        const char* name;
    };
    const Case cases[] = {{"g", "/", "g"},         {"/x", "//", "x"},        {"a//b", "/a//", "b"},
                          {"c/d/e", "/c/d/", "e"}, {"c/d/f", "/c/d/", "f"}, {"c/e", "/c/", "e"},
                          {"c/d/", "/c/d/", ""},   {"c", "/", "c"}};
    Node node("odd");
    int k = 0;
    for (const Case& c : cases) {
        testing_nodes::declare(node, c.fullName, VariableKind::Output, "int");
        testing_nodes::primitive(node, OP_VALUE, "V" + std::to_string(++k), {{"o", c.fullName}, {"value", "1"}});
    }
    Options options;
    SimulatorModel model;
    model.setOptions(&options);
    CompilerMessages messages;
    ASSERT_TRUE(model.start(node, 0.001f, messages));
    ASSERT_EQ(model.getSignalCount(), int32_t(std::size(cases)));
    for (int32_t i = 0; i < model.getSignalCount(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.fullName);
        EXPECT_EQ(model.getFullName(i), c.fullName);
        EXPECT_EQ(model.getPath(i), c.path);
        EXPECT_EQ(model.getName(i), c.name);
    }
}

namespace {

/// A chain of nodes each calling the one before, every name drawn from
/// names with "/"s anywhere, and the texts its flattened copy must give.
struct OddChain {
    std::vector<std::unique_ptr<Node>> levels;
    std::set<std::string> signals;
    std::set<std::string> primitives;
    std::string input;
    std::string output;

    explicit OddChain(std::mt19937& random) {
        const std::vector<std::string> names = {"x", "/x", "a//b", "c/d/", "e/", "c/d", "c", "y/", "/"};
        const std::vector<std::string> calls = {"", "/", "c", "c/d", "a//b", "/x", "e/", "c1", "c/d/"};
        const std::vector<std::string> equations = {"G", "G/", "/G", "a//G", "c/d"};
        const std::size_t depth = 1 + random() % 40;
        std::vector<std::string> prefixes(depth + 1);
        std::vector<std::vector<std::string>> own(depth + 1);
        std::vector<std::string> equationNames(depth + 1);
        for (std::size_t k = 0; k <= depth; ++k) {
            std::vector<std::string> picked = names;
            std::shuffle(picked.begin(), picked.end(), random);
            own[k] = {picked[0], picked[1], picked[2]};
            equationNames[k] = equations[random() % equations.size()];
            auto level = std::make_unique<Node>("L" + std::to_string(k));
            testing_nodes::declare(*level, own[k][0], VariableKind::Input, "int");
            testing_nodes::declare(*level, own[k][2], VariableKind::Output, "int");
            if (k == 0) {
                testing_nodes::primitive(*level, OP_IDENTITY, equationNames[k],
                                         {{"o", own[k][2]}, {"i0", own[k][0]}});
            } else {
                testing_nodes::declare(*level, own[k][1], VariableKind::Local, "int");
                const std::string call = calls[random() % calls.size()];
                testing_passes::callNode(*level, *levels.back(), call, {{own[k - 1][0], own[k][0]}},
                                         {{own[k - 1][2], own[k][1]}});
                testing_nodes::primitive(*level, OP_IDENTITY, equationNames[k],
                                         {{"o", own[k][2]}, {"i0", own[k][1]}});
                // The prefix of every level below grows by this call.
                for (std::size_t j = 0; j < k; ++j) {
                    prefixes[j] = call + "/" + prefixes[j];
                }
            }
            levels.push_back(std::move(level));
        }
        std::size_t count = 0;
        for (std::size_t k = 0; k <= depth; ++k) {
            // Level 0 has no local signal.
            for (const std::string& name : k == 0 ? std::vector<std::string>{own[k][0], own[k][2]} : own[k]) {
                signals.insert(prefixes[k] + name);
                ++count;
            }
            primitives.insert(prefixes[k] + equationNames[k]);
        }
        // Texts that meet would be one signal: such a draw is left out.
        if (signals.size() != count) {
            signals.clear();
        }
        input = own[depth][0];
        output = own[depth][2];
    }
    Node& top() { return *levels.back(); }
};

} // namespace

// A copy's names keep their calls' path apart from their own name, and
// every reader sees the text of both together: the name index by that text,
// the signals list split at its last "/", whatever "/"s the names hold.
TEST(SimulatorModel, NamesDeepInCallsReadAsTheirWholeTexts) {
    const uint32_t first = property_runs::firstSeed();
    const int runs = property_runs::sequences(20);
    for (uint32_t seed = first; seed < first + uint32_t(runs); ++seed) {
        std::mt19937 random(seed);
        OddChain chain(random);
        if (chain.signals.empty()) {
            continue;
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        CompilerMessages messages;
        std::unique_ptr<Node> flat = chain.top().flatten(messages);
        ASSERT_TRUE(flat);
        std::set<std::string> flatSignals;
        for (std::size_t v = 0; v < flat->getVariableCount(); ++v) {
            flatSignals.insert(std::string(flat->getVariable(v)->getName()));
        }
        ASSERT_EQ(flatSignals, chain.signals);
        for (const std::string& name : chain.signals) {
            const Variable* found = flat->findVariable(name);
            ASSERT_TRUE(found) << name;
            EXPECT_EQ(found->getName(), name);
        }
        for (const std::string& name : chain.primitives) {
            const Equation* found = flat->findEquation(name);
            ASSERT_TRUE(found) << name;
            EXPECT_EQ(found->getName(), name);
        }

        Options options;
        SimulatorModel model;
        model.setOptions(&options);
        ASSERT_TRUE(model.start(chain.top(), 0.001f, messages));
        ASSERT_EQ(std::size_t(model.getSignalCount()), chain.signals.size());
        std::map<std::string, int32_t> firstByName;
        std::map<std::string, int32_t> byFullName;
        for (int32_t i = 0; i < model.getSignalCount(); ++i) {
            const std::string full = model.getFullName(i);
            byFullName[full] = i;
            ASSERT_EQ(chain.signals.count(full), 1u) << full;
            const std::size_t slash = full.rfind('/');
            const std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
            EXPECT_EQ(model.getPath(i), "/" + full.substr(0, leaf)) << full;
            EXPECT_EQ(model.getName(i), full.substr(leaf)) << full;
            firstByName.try_emplace(full.substr(leaf), i);
        }
        for (const auto& [name, first] : firstByName) {
            EXPECT_EQ(model.findSignal(name), first) << name;
        }
        // The copy computes: the top's input reaches its output through every level.
        EXPECT_TRUE(model.force(byFullName.at(chain.input), "7"));
        model.run(1);
        EXPECT_EQ(model.getValue(byFullName.at(chain.output)), "7");
        if (HasFailure()) {
            break;
        }
    }
}

TEST(SimulatorModel, StartFailuresAreMessagesAndLeaveNothingBehind) {
    SimulationFixture sim;
    EXPECT_FALSE(sim.start("node k(const c : int) returns (y : int); let y = c; tel", "k"));
    EXPECT_EQ(sim.messageText(), "8002 Illegal kind 4.\n");
    EXPECT_FALSE(sim.model.isRunning());
    EXPECT_EQ(sim.model.getSignalCount(), 0);

    // A first start that runs, then ones whose budget (8 bytes a row) has
    // no room for the initial row and the first instant's row.
    for (const int32_t budget : {0, 7, 15}) {
        SCOPED_TRACE(budget);
        sim.options.maxsimulatordatasize = 201326592;
        ASSERT_TRUE(sim.start("node f(x : int) returns (y : int); let y = x; tel", "f"));
        sim.run(3);
        sim.options.maxsimulatordatasize = budget;
        EXPECT_EQ(thrownText([&] { sim.start("node f(x : int) returns (y : int); let y = x; tel", "f"); }),
                  "Signals data buffer reached maximum size. Open the Options dialog (Tools|Options...) to "
                  "increase the "
                  "maximum buffer size and try again.");
        EXPECT_FALSE(sim.model.isRunning());
        EXPECT_EQ(sim.model.getSignalCount(), 0);
        EXPECT_EQ(sim.model.getValueByName("y"), "");
    }
}

// A declared signal that nothing drives has no value to simulate: the start
// names it as its node writes it, at its declaration (a split array once).
TEST(SimulatorModel, ASignalNothingDrivesIsNamedAtItsDeclaration) {
    struct Case {
        const char* text;
        const char* said;
    };
    const Case cases[] = {
        {"node t(x : int) returns (y : int);\nvar m : int;\nlet\n  y = x;\ntel",
         "8003 Signal m is declared at line 2, column 5 but never driven in node t. (2:5)\n"},
        {"node t(x : int) returns (y : int);\nvar a : bool;\nvar m : int^3;\nvar b : real;\nlet\n  y = x;\n"
         "  a = true;\n  b = 1.0;\ntel",
         "8003 Signal m is declared at line 3, column 5 but never driven in node t. (3:5)\n"},
        {"node f(x : int) returns (y : int);\nvar m : int;\nlet\n  y = x;\ntel\n"
         "node t(x : int) returns (y : int);\nlet\n  y = f(x) + f(x + 1);\ntel",
         "8003 Signal m is declared at line 2, column 5 but never driven in node f, called in expression "
         "'f(x)' at line 8, column 7 of node t. (2:5)\n"
         "8003 Signal m is declared at line 2, column 5 but never driven in node f, called in expression "
         "'f(x + 1)' at line 8, column 14 of node t. (2:5)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SimulationFixture sim;
        EXPECT_FALSE(sim.start(c.text, "t"));
        EXPECT_EQ(sim.messageText(), c.said);
        ASSERT_GT(sim.compiler.getMessages().size(), 0u);
        EXPECT_EQ(sim.compiler.getMessages().get(0)->fileName, "test.lus");
        EXPECT_EQ(sim.compiler.getMessages().get(0)->length, 1);
        EXPECT_FALSE(sim.model.isRunning());
    }
}

TEST(SimulatorModel, AModelTooWideForTheFirstRowsRunsTheInstantsItsBudgetHolds) {
    const std::string limit = "Signals data buffer reached maximum size. Open the Options dialog "
                              "(Tools|Options...) to increase the maximum buffer size and try again.";

    // Budgets of fewer rows than a start used to take at once (as the default
    // 192 MB holds some 1000 rows of 25,000 such equations), filled to the
    // last: two rows hold the initial row and the first instant, which
    // never counts.
    const std::string text = wideChain(300);
    for (const int32_t rows : {2, 3, 1000}) {
        SCOPED_TRACE(rows);
        SimulationFixture sim;
        ASSERT_TRUE(sim.start(text, "chain")) << sim.messageText();
        const int32_t rowBytes = 4 * sim.model.getSignalCount();
        sim.options.maxsimulatordatasize = rowBytes * rows + rowBytes - 1;
        ASSERT_TRUE(sim.start(text, "chain")) << sim.messageText();
        sim.model.force(sim.signalNumber("x"), "0.5");
        EXPECT_EQ(runError(sim, 100000), limit);
        // The initial row, then every instant but the one in the last row.
        ASSERT_EQ(sim.model.getInstantCount(), rows - 2);
        if (rows > 2) {
            EXPECT_EQ(sim.model.getValueAt(sim.signalNumber("y"), rows - 3), "300.5");
        }
        EXPECT_EQ(runError(sim, 1), limit);
        EXPECT_EQ(sim.model.getInstantCount(), rows - 2);
    }
}

TEST(SimulatorModel, HistoryGrowsToTheLimitThenRefusesKeepingBuffersInStep) {
    const char* program = "node f() returns (n : int, b : bool, r : real); let n = 0 -> pre(n) + 1; b = n > "
                          "5; r = real(n); tel";
    SimulationFixture sim;
    ASSERT_TRUE(sim.start(program, "f"));
    int32_t rowBytes = 0;
    for (int32_t i = 0; i < sim.model.getSignalCount(); ++i) {
        rowBytes += sim.model.getType(i) == ScalarType::Bool ? 1 : 4;
    }
    // Room for 4095 rows: doubling from 2048 would not fit, so the last
    // growth takes the 2047 rows that still do.
    sim.options.maxsimulatordatasize = rowBytes * 4095;
    ASSERT_TRUE(sim.start(program, "f"));
    const std::string limit =
        "Signals data buffer reached maximum size. Open the Options dialog (Tools|Options...) "
        "to increase the maximum buffer size and try again.";
    EXPECT_EQ(runError(sim, 5000), limit);
    // Rows 0 .. 4094: the initial row and 4093 instants, the last row never counted.
    EXPECT_EQ(sim.model.getInstantCount(), 4093);
    EXPECT_EQ(sim.model.getValueAt(sim.signalNumber("n"), 4092), "4092");
    EXPECT_EQ(sim.model.getValueAt(sim.signalNumber("b"), 4092), "1");
    EXPECT_EQ(sim.model.getValueAt(sim.signalNumber("r"), 4092), "4092");
    // The buffers stayed in step: the next run meets the same limit, not a mismatch.
    EXPECT_EQ(runError(sim, 1), limit);
    EXPECT_EQ(sim.model.getInstantCount(), 4093);
}

TEST(SimulatorModel, LongRunsIntoFreshMemoryKeepTheirRowsHoweverTheyEnd) {
    // Rows of over 2,000 ints: tens of megabytes of history, whose pages
    // helper threads commit ahead of the run. They must be gone when the run
    // ends, by a fault or at the limit, and leave every row as it was written.
    std::string names, copies;
    for (int k = 0; k < 2048; ++k) {
        names += "a" + std::to_string(k) + ", ";
        copies += "a" + std::to_string(k) + " = n; ";
    }
    const std::string program = "node f() returns (" + names + "n, d : int); let n = 0 -> pre(n) + 1; " +
                                copies + "d = 1 div (DIVISOR - n); tel";
    const auto withDivisor = [&](const char* divisor) {
        return std::string(program).replace(program.find("DIVISOR"), 7, divisor);
    };
    int32_t signals = 0;
    {
        SimulationFixture counting;
        ASSERT_TRUE(counting.start(withDivisor("0"), "f")) << counting.messageText();
        signals = counting.model.getSignalCount();
    }
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    const auto expectRows = [](const SimulationFixture& sim, int32_t instants) {
        ASSERT_EQ(sim.model.getInstantCount(), instants);
        const int32_t last = sim.signalNumber("a2047");
        for (int32_t k = 0; k < instants; k += 997) {
            EXPECT_EQ(sim.model.getValueAt(last, k), std::to_string(k));
        }
        EXPECT_EQ(sim.model.getValueAt(last, instants - 1), std::to_string(instants - 1));
    };
    struct Case {
        const char* divisor;
        const char* error;
        int32_t instants; ///< computed when the run stopped
    };
    const Case cases[] = {
        {"5000", "Math error at instant 5000 for variable d in expression '1 div (5000 - n)' at line 1, column 34705 of node f: "
         "Division by zero", 5000},
        {"-1",
         "Signals data buffer reached maximum size. Open the Options dialog (Tools|Options...) to increase "
         "the maximum buffer size and try again.",
         5998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        SimulationFixture sim;
        sim.options.maxsimulatordatasize = signals * 4 * 6000;
        const auto before = threads();
        // Twice: the second start writes the memory the first one kept.
        for (int start = 0; start < 2; ++start) {
            ASSERT_TRUE(sim.start(withDivisor(c.divisor), "f")) << sim.messageText();
            EXPECT_EQ(runError(sim, 8000), c.error);
            EXPECT_EQ(threads(), before);
            expectRows(sim, c.instants);
        }
    }

    // A limit raised while running lets the history grow past the old one,
    // into a reservation widened before the helpers start.
    SimulationFixture sim;
    sim.options.maxsimulatordatasize = signals * 4 * 3000;
    ASSERT_TRUE(sim.start(withDivisor("-1"), "f")) << sim.messageText();
    sim.run(2000);
    sim.options.maxsimulatordatasize *= 3;
    sim.model.updateBufferLimits();
    EXPECT_EQ(runError(sim, 6000), "");
    expectRows(sim, 8000);
}

TEST(SimulatorModel, StoppedSimulationKeepsShowingItsLastValues) {
    SimulationFixture sim;
    ASSERT_TRUE(sim.start("node c() returns (n : int); let n = 1 -> pre(n) * 3; tel", "c"));
    sim.run(3);
    sim.model.stop();
    EXPECT_FALSE(sim.model.isRunning());
    const int32_t n = sim.signalNumber("n");
    ASSERT_GE(n, 0);
    EXPECT_EQ(sim.model.getInstantCount(), 3);
    EXPECT_EQ(sim.model.getValue(n), "9");
    EXPECT_EQ(sim.trace("n"), (Trace{"1", "3", "9"}));
    EXPECT_FALSE(sim.model.force(n, "1"));
    EXPECT_FALSE(sim.model.unforce(n));
    EXPECT_FALSE(sim.model.isForced(n));
    sim.run(1);
    EXPECT_EQ(sim.model.getInstantCount(), 3);
}

TEST(SimulatorModel, RealsAreLimitedForViewsWithOneWarningPerSignal) {
    SimulationFixture sim;
    ASSERT_TRUE(
        sim.start("node f() returns (a, b, c : real, i : int, t : bool); let a = 3.0e38; b = -3.0e38; "
                  "c = 1.0e37; i = -5; t = true; tel",
                  "f"));
    sim.run(3);
    LogCapture log;
    const int32_t a = sim.signalNumber("a");
    float values[3];
    sim.model.getFloatValues(a, 0, values);
    EXPECT_EQ(values[2], 1e37f);
    EXPECT_EQ(sim.model.getFloatValueAt(a, 1), 1e37f);
    EXPECT_EQ(sim.model.getFloatValueAt(sim.signalNumber("b"), 2), -1e37f);
    EXPECT_EQ(sim.model.getFloatValueAt(sim.signalNumber("c"), 0), 1e37f);
    EXPECT_EQ(sim.model.getFloatValueAt(sim.signalNumber("i"), 0), -5.0f);
    sim.model.getFloatValues(sim.signalNumber("t"), 1, std::span<float>(values, 2));
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"2 a limited to 1e37 at instant 0.",
                                                     "2 b limited to -1e37 at instant 2."}));
}
