// Nodes larger than one method of the generated program may hold: long
// chains of equations with previous values, and one expression of
// thousands of branches. Each is generated, built with the real compiler,
// run, and compared with the simulator at every instant.

#include "BackToBack.h"
#include "CodegenFixture.h"

#include <gtest/gtest.h>

#include <chrono>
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

/// One if-then-else chain of `branches` branches.
std::string elseIfProgram(const std::string& name, int branches) {
    std::string text = "node " + name + "(n : int) returns (y : int);\nlet\n  y = ";
    for (int b = 0; b < branches; ++b) {
        text += "if n < " + std::to_string(b) + " then " + std::to_string(b * 3) + " else ";
    }
    return text + "0 - 1;\ntel\n";
}

struct LargeProgram {
    std::string name;
    std::string lustre;
    Ranges ranges;
};

const std::vector<LargeProgram>& largePrograms() {
    static const std::vector<LargeProgram> programs = {
        {"chain1400", chainProgram("chain1400", 1400), {{"n", {-20, 20}}, {"x", {-10, 10}}}},
        {"chain10000", chainProgram("chain10000", 10000), {{"n", {-20, 20}}, {"x", {-10, 10}}}},
        {"branches5000", elseIfProgram("branches5000", 5000), {{"n", {-5, 5005}}}},
    };
    return programs;
}

constexpr int instants = 4;

TEST(LargeNodes, GeneratedJavaBuildsAndComputesWhatTheSimulatorComputes) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    ScratchFolder folder("quenta-large");
    std::vector<std::unique_ptr<Compiler>> compilers;
    std::vector<Layout> layouts;
    std::vector<Samples> expected;
    std::vector<std::string> sources;
    std::vector<std::string> inputs;
    uint32_t seed = 1;
    for (const LargeProgram& program : largePrograms()) {
        SCOPED_TRACE(program.name);
        auto compiler = std::make_unique<Compiler>();
        compiler->compileLustre(program.lustre, folder.path(program.name + ".lus"));
        ASSERT_EQ(messageLines(compiler->getMessages()), std::vector<std::string>{});
        Node* top = compiler->findNode(program.name);
        ASSERT_TRUE(top);
        CGenerator generator;
        layouts.push_back(layoutOf(generator, *top, folder.folder()));
        const Samples rows = randomInputs(layouts.back(), program.ranges, instants, seed++);
        inputs.push_back(folder.path(program.name + ".in"));
        writeFileSafely(inputs.back(), samplesText(rows));
        expected.push_back(simulateInLayout(program.lustre, program.name, layouts.back(), rows));
        CompilerMessages messages;
        sources.push_back(generateSource(javaLanguage, *top, folder.folder() + program.name + "/", messages));
        ASSERT_FALSE(sources.back().empty()) << ::testing::PrintToString(messageLines(messages));
        compilers.push_back(std::move(compiler));
    }
    const auto generated = Clock::now();
    std::string log;
    const std::vector<std::string> outputs = javaLanguage.buildAndRun(sources, inputs, folder.folder(), log);
    ASSERT_EQ(outputs.size(), sources.size()) << log.substr(0, 4000);
    for (std::size_t n = 0; n < outputs.size(); ++n) {
        SCOPED_TRACE(largePrograms()[n].name);
        EXPECT_EQ(expected[n].size(), std::size_t(instants));
        EXPECT_EQ(compareSamples(layouts[n], expected[n], withoutStates(layouts[n], parseSamples(outputs[n]))),
                  std::vector<std::string>{});
    }
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    std::cout << "large nodes: generated and simulated in " << seconds(generated - start) << " s, built and run in "
              << seconds(Clock::now() - generated) << " s" << std::endl;
}

} // namespace
