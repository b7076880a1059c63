// Instances of blocks the library does not know, kept unshown with their
// wires, over real files: compiling the sheet that keeps them reports their
// blocks, and a project-wide port rename reaches their wires in a closed
// caller's file.

#include "ControllerFixture.h"

#include "foundation/Files.h"
#include "library/Library.h"
#include "platform/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

class ControllerKeptElementsTest : public ControllerFixture {
protected:
    ControllerKeptElementsTest() : ControllerFixture("kept-elements-program", "kept-elements-docs") {
        startController();
    }

    /// The message pane's lines that hold `part`.
    std::vector<std::string> messagesWith(const std::string& part) const {
        std::vector<std::string> lines;
        for (const std::string& line : view.messages) {
            if (line.find(part) != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

/// A caller of B that also holds an instance of a block no file of the project defines.
const char* const caller = R"(<quentafile version="1.0">
   <schematic name="K" width="320" height="200">
      <binstance name="b" block="B" x="96" y="48"/>
      <binstance name="w" block="IntOutput" x="200" y="56"/>
      <connection name="w" port1="b.y" port2="w.i0"/>
      <binstance name="U1" block="Mystery" x="32" y="48"/>
      <binstance name="U2" block="Mystery" x="32" y="120"/>
      <connection name="k" port1="U1.o" port2="b.x"/>
   </schematic>
</quentafile>
)";

} // namespace

TEST_F(ControllerKeptElementsTest, CompilingASheetReportsTheBlocksOfTheInstancesItKeeps) {
    const std::string path = file("K.tvs", caller);
    // Without its project neither B nor Mystery is known.
    ASSERT_TRUE(controller->openFile(path));
    EXPECT_FALSE(controller->compileFile(path));
    EXPECT_EQ(messagesWith("[1007]"),
              (std::vector<std::string>{
                  "<K:b> [1007] Unknown block B of instance b in schematic K.",
                  "<K:U1> [1007] Unknown block Mystery of instance U1 in schematic K.",
                  "<K:U2> [1007] Unknown block Mystery of instance U2 in schematic K.",
              }));
}

TEST_F(ControllerKeptElementsTest, APortRenameReachesTheKeptWiresOfAClosedCaller) {
    file("B.tvs", passSchematic("B"));
    const std::string path = file("K.tvs", caller);
    ASSERT_TRUE(controller->openFile(project("p.tvp", "      <file filename=\"B.tvs\"/>\n"
                                                      "      <file filename=\"K.tvs\"/>\n")));
    ASSERT_NE(controller->getLibrary().findBlock("B"), nullptr);

    dialogs.answerButton(IDOK);
    ASSERT_TRUE(controller->renamePort("B", "x", "speed"));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_NE(dialogs.shown()[0].text.find("K.tvs"), std::string::npos) << dialogs.shown()[0].text;
    const std::string saved = readTextFile(path);
    EXPECT_NE(saved.find(R"(<connection name="k" port1="U1.o" port2="b.speed"/>)"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find(R"(<binstance name="U1" block="Mystery" x="32" y="48"/>)"), std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("b.x"), std::string::npos) << saved;
}
