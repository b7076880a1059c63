// Instances of blocks the library does not know, kept unshown with their
// wires, over real files: compiling the sheet that keeps them reports their
// blocks, a project-wide port rename reaches their wires in a closed
// caller's file, and a block renamed in a sheet opened alone reaches them.

#include "ControllerFixture.h"

#include "foundation/Files.h"
#include "foundation/Source.h"
#include "library/Block.h"
#include "library/Library.h"
#include "library/Port.h"
#include "platform/ScriptedDialogs.h"
#include "schematic/BlockInstance.h"
#include "schematic/Schematic.h"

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

    // A second rename, of the block, then a third, of the port again: the
    // kept wire follows each, with no save or compile between.
    for (const auto& [block, port] :
         {std::pair<std::string, std::string>{"Bee", ""}, {"Bee", "speed"}, {"Cee", ""}}) {
        SCOPED_TRACE(block + "." + port);
        dialogs.clear();
        dialogs.answerButton(IDOK);
        if (port.empty()) {
            const std::string old = block == "Bee" ? "B" : "Bee";
            ASSERT_TRUE(controller->renameBlock(old, block));
        } else {
            ASSERT_TRUE(controller->renamePort(block, port, "v"));
        }
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_NE(dialogs.shown()[0].text.find("K.tvs"), std::string::npos) << dialogs.shown()[0].text;
    }
    const std::string again = readTextFile(path);
    EXPECT_NE(again.find(R"(<binstance name="b" block="Cee")"), std::string::npos) << again;
    EXPECT_NE(again.find(R"(<connection name="k" port1="U1.o" port2="b.v"/>)"), std::string::npos) << again;
}

/// A caller of Mystery opened without its project: its instance and wires are kept.
const char* const loneCaller = R"(<quentafile version="1.0">
   <schematic name="K" width="320" height="200">
      <binstance name="v" block="IntInput" x="32" y="56"/>
      <binstance name="w" block="IntOutput" x="240" y="56"/>
      <binstance name="U1" block="Mystery" x="112" y="48"/>
      <connection name="a" port1="v.o" port2="U1.x"/>
      <connection name="b" port1="U1.y" port2="w.i0"/>
   </schematic>
</quentafile>
)";

TEST_F(ControllerKeptElementsTest, ASheetOpenedAloneIsRenamedWithTheSheetsThatKeepItsInstances) {
    // Neither is compiled: the library knows no Mystery.
    const std::string caller = file("K.tvs", loneCaller);
    const std::string mystery = file("Mystery.tvs", passSchematic("Mystery"));
    ASSERT_TRUE(controller->openFile(caller));
    ASSERT_TRUE(controller->openFile(mystery));
    auto& sheet = dynamic_cast<Schematic&>(*controller->getDocument(controller->slotOfFile(mystery)).source);
    ASSERT_EQ(controller->getLibrary().findBlock("Mystery"), nullptr);

    // The block, then its output, renamed as the properties window does it.
    dialogs.answerButton(IDOK);
    ASSERT_TRUE(controller->renameBlock("Mystery", "Enigma"));
    sheet.setName("Enigma");
    dialogs.answerButton(IDOK);
    ASSERT_TRUE(controller->renamePort("Enigma", "y", "out"));
    sheet.rename(sheet.findBlockInstance("y"), "out");
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].text,
              "The block Mystery will be renamed to Enigma. The following files contain "
              "references to this block and will be modified:\n\n" +
                  caller);
    EXPECT_EQ(dialogs.shown()[1].caption, "Rename port");

    // Both files took each rename; the caller's tab had no other edit. The
    // kept wire bears the name of the output block it ends on, as shown.
    const std::string saved = readTextFile(caller);
    EXPECT_NE(saved.find(R"(<binstance name="U1" block="Enigma")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(<connection name="w" port1="U1.out" port2="w.i0"/>)"), std::string::npos)
        << saved;
    EXPECT_FALSE(controller->getDocument(controller->slotOfFile(caller)).source->isModified());
    const std::string own = readTextFile(mystery);
    EXPECT_NE(own.find(R"(<schematic name="Enigma")"), std::string::npos) << own;
    EXPECT_NE(own.find(R"(<binstance name="out" block="IntOutput")"), std::string::npos) << own;

    // Each tab holds what its file took, so each closes without a question;
    // then opened as a project, the two agree.
    EXPECT_FALSE(sheet.isModified());
    dialogs.clear();
    ASSERT_TRUE(controller->closeTab(controller->slotOfFile(mystery), true));
    ASSERT_TRUE(controller->closeTab(controller->slotOfFile(caller), true));
    EXPECT_TRUE(dialogs.shown().empty());
    view.messages.clear();
    ASSERT_TRUE(controller->openFile(project("p.tvp", "      <file filename=\"Mystery.tvs\"/>\n"
                                                      "      <file filename=\"K.tvs\"/>\n")));
    EXPECT_EQ(messagesWith("] "), std::vector<std::string>{});
    ASSERT_NE(controller->getLibrary().findBlock("Enigma"), nullptr);
    EXPECT_NE(controller->getLibrary().findBlock("Enigma")->findPort("out"), nullptr);
}
