// Names that come from a schematic may hold any character. Each generated
// program is built with the real compiler and run: its names table prints
// the names as they are, its values are computed, and no name becomes code.

#include "BackToBack.h"
#include "CodegenFixture.h"
#include "codegen/VhdlGenerator.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_codegen;
using back_to_back::runCommand;

const std::string injection = "y\", 0}; __attribute__((constructor)) static void injected(void) { "
                              "puts(\"INJECTED CODE RAN\"); } static const char* const more[] = {\"x";

/// The names of the outputs, each holding characters that close a string,
/// a comment or a line in one of the languages.
const std::vector<std::string> outputNames = {
    injection,  "q\"uote",   "back\\slash\\", "line\nfeed\r", "tri?\?/graph?\?=", "end */ of /* comment",
    "\\u000a\\u0022", "tab\tbell\a", "--dash\n  wait;",
};

/// A node whose output k is a + k, all ints, every signal named from `outputNames`.
std::unique_ptr<Node> strangeNode() {
    auto node = std::make_unique<Node>("strange");
    declare(*node, "a", VariableKind::Input, "int");
    for (std::size_t k = 0; k < outputNames.size(); ++k) {
        declare(*node, outputNames[k], VariableKind::Output, "int");
        primitive(*node, OP_ADD, "add " + outputNames[k],
                  {{"i0", "a"}, {"i1", "#" + std::to_string(k)}, {"o", outputNames[k]}});
    }
    return node;
}

struct Build {
    const char* name;
    const char* templateFile;
    bool java;
    std::string build; ///< builds model.c, the generated file, in its folder
    const char* run;
};

TEST(NameSafety, GeneratedProgramsKeepEveryNameAsData) {
    const std::string strict =
        " -O2 -Wall -Wextra -Werror -fsanitize=undefined -fno-sanitize-recover=all -o model.bin model.c";
    const Build builds[] = {
        {"C", "model.c", false, "gcc -std=c11" + strict + " -lm", "./model.bin"},
        {"C++", "model.cpp", false, "g++ -std=c++17" + strict, "./model.bin"},
        {"Java", "Model.java", true, "cp model.c Model.java && javac -Xlint:all -Werror Model.java",
         "java Model"},
        {"C#", "Model.cs", true, "cp model.c Model.cs && mcs -warnaserror -out:Model.exe Model.cs",
         "mono Model.exe"},
    };
    std::string expectedNames = "a\n";
    std::string expectedRow = " 5";
    for (std::size_t k = 0; k < outputNames.size(); ++k) {
        expectedNames += outputNames[k] + "\n";
        expectedRow += " " + std::to_string(5 + k);
    }
    std::unique_ptr<Node> node = strangeNode();
    for (const Build& build : builds) {
        SCOPED_TRACE(build.name);
        ScratchFolder folder("quenta-names");
        CGenerator generator;
        generator.getSettingsFrame(PanelOwner{});
        generator.loadSettings({{"templatefile", getProgramFolder() + "templates/" + build.templateFile},
                                {"outputfile", folder.path("model.c")},
                                {"javasyntax", build.java ? "true" : "false"},
                                {"optimizevariables", "false"}});
        CompilerMessages messages;
        ASSERT_TRUE(generator.generate(*node, messages)) << ::testing::PrintToString(messageLines(messages));
        const std::string cd = "cd '" + folder.folder() + "' && ";
        std::string log;
        ASSERT_TRUE(runCommand(cd + build.build, log)) << log;
        ASSERT_TRUE(runCommand(cd + build.run + " --names", log)) << log;
        EXPECT_EQ(log, expectedNames);
        ASSERT_TRUE(runCommand(cd + "echo 5 | " + build.run, log)) << log;
        EXPECT_EQ(log, expectedRow + "\n");
    }
}

// In VHDL a name becomes an identifier of letters, digits and "_", and a
// comment that names it ends at no character of the name.
TEST(NameSafety, VhdlCommentsAndIdentifiersHoldNoCodeOfAName) {
    std::string log;
    if (!runCommand("ghdl --version", log)) {
        GTEST_SKIP() << "ghdl is not installed";
    }
    std::unique_ptr<Node> node = strangeNode();
    ScratchFolder folder("quenta-names-vhdl");
    VhdlGenerator generator;
    generator.getSettingsFrame(PanelOwner{});
    generator.loadSettings({{"templatefile", getProgramFolder() + "templates/testbench.vhd"},
                            {"outputfile", folder.path("model.vhd")},
                            {"optimizevariables", "false"}});
    CompilerMessages messages;
    ASSERT_TRUE(generator.generate(*node, messages)) << ::testing::PrintToString(messageLines(messages));
    const std::string text = readBinaryFile(folder.path("model.vhd"));
    EXPECT_EQ(text.find("\n  wait;"), std::string::npos);
    folder.write("inputs.txt", "5\n");
    ASSERT_TRUE(
        runCommand("cd '" + folder.folder() + "' && ghdl -c --std=08 -Werror model.vhd -r model_tb", log))
        << log;
    std::string outputs = readBinaryFile(folder.path("outputs.txt"));
    std::string expected;
    for (std::size_t k = 0; k < outputNames.size(); ++k) {
        expected += " " + std::to_string(5 + k);
    }
    EXPECT_NE(outputs.find(expected), std::string::npos) << outputs;
}

} // namespace
