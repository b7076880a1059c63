// Nodes larger than one method of the generated program may hold: long
// chains of equations with previous values, and one expression of
// thousands of branches. Each is generated, built with the real compiler,
// run, and compared with the simulator at every instant.

#include "BackToBack.h"
#include "CodegenFixture.h"
#include "MixedProgram.h"
#include "simulation/WideChain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

using namespace back_to_back;
using testing_codegen::messageLines;

namespace {

/// `equations` equations in four interleaved chains: reals, wrapping ints,
/// bools and previous values, so that every fourth one adds state.
std::string chainProgram(const std::string& name, int equations) {
    std::string vars;
    std::string body;
    std::string real = "x";
    std::string integer = "n";
    std::string boolean = "p";
    for (int e = 1; e <= equations; ++e) {
        const std::string v = "v" + std::to_string(e);
        switch (e % 4) {
        case 0:
            vars += "var " + v + " : real;\n";
            body += "  " + v + " = " + real + " * 0.999 + x;\n";
            real = v;
            break;
        case 1:
            vars += "var " + v + " : int;\n";
            body += "  " + v + " = " + integer + " * 3 + n;\n";
            integer = v;
            break;
        case 2:
            vars += "var " + v + " : bool;\n";
            body += "  " + v + " = " + boolean + " xor (" + integer + " > n);\n";
            boolean = v;
            break;
        default:
            vars += "var " + v + " : real;\n";
            body += "  " + v + " = 0.5 -> pre(" + real + ");\n";
            real = v;
            break;
        }
    }
    return "node " + name + "(x : real, n : int, p : bool) returns (y : real, k : int, q : bool);\n" + vars +
           "let\n" + body + "  y = " + real + ";\n  k = " + integer + ";\n  q = " + boolean + ";\ntel\n";
}

struct LargeProgram {
    std::string name;
    std::string lustre;
    Ranges ranges;
    CGenerator::PartLimits limits = {};
    /// Whether C and C++ build it within seconds, so that the default run builds it.
    bool quickInC = false;
};

/// Limits that split a node of a few hundred equations as a large one is
/// split: statements into parts and classes, names into classes.
CGenerator::PartLimits lowLimits() {
    CGenerator::PartLimits limits;
    limits.javaPartThreshold = 40;
    limits.javaPartStatements = 10;
    limits.javaPartsPerClass = 3;
    limits.javaNamesPerClass = 100;
    limits.cPartThreshold = 40;
    limits.cPartStatements = 10;
    return limits;
}

/// With QUENTA_LARGE_NODES set, also the models users reach that take the
/// compilers minutes: a mixed node of 25,000 equations (190,000 signals)
/// and a chain of 100,000 (200,000 signals, a constant each).
const std::vector<LargeProgram>& largePrograms() {
    static const std::vector<LargeProgram> programs = [] {
        std::vector<LargeProgram> list = {
            {"chain1400", chainProgram("chain1400", 1400), {{"n", {-20, 20}}, {"x", {-10, 10}}}},
            {"chain10000", chainProgram("chain10000", 10000), {{"n", {-20, 20}}, {"x", {-10, 10}}}},
            {"branches5000", branchChainProgram("branches5000", 5000), {{"n", {-5, 5005}}}},
            {"mixed300",
             mixedProgram("mixed300", 300),
             {{"n", {-20, 20}}, {"x", {-10, 10}}},
             lowLimits(),
             true},
        };
        if (std::getenv("QUENTA_LARGE_NODES")) {
            list.push_back(
                {"mixed25000", mixedProgram("mixed25000", 25000), {{"n", {-20, 20}}, {"x", {-10, 10}}}});
            list.push_back({"chain", wideChain(100000), {{"x", {-10, 10}}}});
        }
        return list;
    }();
    return programs;
}

constexpr int instants = 4;

/// The programs compiled, with their layouts, inputs and the simulator's
/// results, once for every language.
class LargeNodes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<SuiteFolder>("quenta-large");
        uint32_t seed = 1;
        for (const LargeProgram& program : largePrograms()) {
            Prepared prepared;
            prepared.compiler = std::make_unique<Compiler>();
            prepared.compiler->compileLustre(program.lustre, s_folder->path(program.name + ".lus"));
            prepared.messages = messageLines(prepared.compiler->getMessages());
            prepared.top = prepared.compiler->findNode(program.name);
            if (prepared.top && prepared.messages.empty()) {
                CGenerator generator;
                prepared.layout = layoutOf(generator, *prepared.top, s_folder->folder());
                prepared.rows = randomInputs(prepared.layout, program.ranges, instants, seed++);
                prepared.inputs = s_folder->path(program.name + ".in");
                writeFileSafely(prepared.inputs, samplesText(prepared.rows));
            }
            s_prepared.push_back(std::move(prepared));
        }
    }
    static void TearDownTestSuite() {
        s_prepared.clear();
        s_folder.reset();
    }

    /// Every program generated, built and run in `language` (or only those
    /// quick in C), and compared with the simulator.
    static void compare(const Language& language, bool onlyQuickInC = false) {
        const auto start = std::chrono::steady_clock::now();
        const std::string folder = s_folder->folder() + language.name + "/";
        createFolder(folder);
        std::vector<std::string> sources;
        std::vector<std::string> inputs;
        std::vector<std::size_t> compared;
        for (std::size_t n = 0; n < s_prepared.size(); ++n) {
            Prepared& prepared = s_prepared[n];
            const LargeProgram& program = largePrograms()[n];
            if (onlyQuickInC && !program.quickInC) {
                continue;
            }
            compared.push_back(n);
            SCOPED_TRACE(program.name);
            ASSERT_EQ(prepared.messages, std::vector<std::string>{});
            ASSERT_TRUE(prepared.top);
            if (prepared.expected.empty()) {
                // In the first test that needs it: the simulation takes a test's scratch folder.
                prepared.expected = simulateInLayout(program.lustre, program.name, prepared.layout, prepared.rows);
            }
            ASSERT_EQ(prepared.expected.size(), std::size_t(instants));
            CompilerMessages messages;
            sources.push_back(generateSource(language, *prepared.top, folder + program.name + "/", messages,
                                             program.limits));
            ASSERT_FALSE(sources.back().empty()) << ::testing::PrintToString(messageLines(messages));
            // The shipped template holds every key a large node needs: nothing to warn of.
            for (std::size_t m = 0; m < messages.size(); ++m) {
                EXPECT_NE(messages.get(m)->kind, MessageKind::Warning) << messages.get(m)->text;
            }
            inputs.push_back(prepared.inputs);
        }
        std::string log;
        const std::vector<std::string> outputs = language.buildAndRun(sources, inputs, folder, log);
        ASSERT_EQ(outputs.size(), sources.size()) << log.substr(0, 4000);
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            const std::size_t n = compared[k];
            SCOPED_TRACE(largePrograms()[n].name);
            const Layout& layout = s_prepared[n].layout;
            EXPECT_EQ(compareSamples(layout, s_prepared[n].expected,
                                     withoutStates(layout, parseSamples(outputs[k]))),
                      std::vector<std::string>{});
        }
        std::cout << language.name << ": the large nodes generated, built and run in "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s"
                  << std::endl;
    }

    struct Prepared {
        std::unique_ptr<Compiler> compiler;
        std::vector<std::string> messages;
        Node* top = nullptr;
        Layout layout;
        Samples rows;
        std::string inputs;
        Samples expected;
    };
    static std::unique_ptr<SuiteFolder> s_folder;
    static std::vector<Prepared> s_prepared;
};

std::unique_ptr<SuiteFolder> LargeNodes::s_folder;
std::vector<LargeNodes::Prepared> LargeNodes::s_prepared;

// A Java method holds at most 64 KB of code and a class 65,535 constants:
// statements and names go into parts.
TEST_F(LargeNodes, GeneratedJavaBuildsAndComputesWhatTheSimulatorComputes) {
    compare(javaLanguage);
}

TEST_F(LargeNodes, GeneratedCSharpBuildsAndComputesWhatTheSimulatorComputes) {
    compare(csharpLanguage);
}

// The statements of a large block go into functions; gcc still takes
// minutes for the large nodes, so the default run builds only the small
// node split by lowered limits.
TEST_F(LargeNodes, GeneratedCAndCppBuildAndComputeWhatTheSimulatorComputes) {
    const bool all = std::getenv("QUENTA_LARGE_NODES") != nullptr;
    compare(cLanguage, !all);
    compare(cppLanguage, !all);
}

} // namespace
