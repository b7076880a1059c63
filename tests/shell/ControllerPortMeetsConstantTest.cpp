// A port renamed across the project onto the name of a constant that gives
// the input of its name a value, over real files: the one a caller's
// instance keeps though its block lacks it (not shown on the sheet), and the
// block's own. The rename's question names the values it meets; a closed or
// open caller keeps them; Compile, Simulate and Generate Code report a wired
// one once, and never take the value for a signal.

#include "ControllerFixture.h"

#include "foundation/CommandAction.h"
#include "foundation/Files.h"
#include "foundation/Source.h"
#include "library/Block.h"
#include "library/Library.h"
#include "platform/ScriptedDialogs.h"
#include "schematic/BlockInstance.h"
#include "schematic/Schematic.h"
#include "simulation/Simulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Top calls `block` as a1, wired at x, and as a2, not wired at x; each
/// instance's element holds `constants`.
std::string topSheet(const std::string& block, const std::string& constants) {
    const auto instance = [&](const std::string& name, int y) {
        return "      <binstance name=\"" + name + "\" block=\"" + block + "\" x=\"144\" y=\"" +
               std::to_string(y) + "\">\n" + constants + "      </binstance>\n";
    };
    return R"(<quentafile version="1.0">
   <schematic name="Top" width="480" height="320">
      <binstance name="speed" block="IntInput" x="32" y="56"/>
)" + instance("a1", 48) +
           instance("a2", 160) + R"(      <binstance name="total" block="IntOutput" x="320" y="56"/>
      <binstance name="other" block="IntOutput" x="320" y="168"/>
      <connection name="speed" port1="speed.o" port2="a1.x"/>
      <connection name="total" port1="a1.y" port2="total.i0"/>
      <connection name="other" port1="a2.y" port2="other.i0"/>
   </schematic>
</quentafile>
)";
}

/// Beta passes x to y, and its symbol has a constant c, which gives the
/// input c a value once there is one.
const char* const betaSheet = R"(<quentafile version="1.0">
   <block name="Beta" width="48" height="48">
      <graphic class="rect" x1="0" y1="0" x2="48" y2="48"/>
      <port name="x" type="int" x="0" y="16" kind="input" dir="left"/>
      <port name="y" type="int" x="48" y="16" kind="output" dir="right"/>
      <constant name="c" value="4" show="true" x="24" y="8"/>
   </block>
   <schematic name="Beta" width="320" height="200">
      <binstance name="x" block="IntInput" x="32" y="56"/>
      <binstance name="y" block="IntOutput" x="160" y="56"/>
      <connection name="x" port1="x.o" port2="y.i0"/>
   </schematic>
</quentafile>
)";

constexpr const char* kSeven =
    "         <constant name=\"kgone\" value=\"7\" show=\"true\" x=\"24\" y=\"8\"/>\n";

class ControllerPortMeetsConstantTest : public ControllerFixture {
protected:
    ControllerPortMeetsConstantTest() : ControllerFixture("port-constant-program", "port-constant-docs") {
        startController();
    }
    /// Opens the project of `block`'s file and Top.tvs, which calls it.
    void openProject(const std::string& block) {
        ASSERT_TRUE(controller->openFile(project("p.tvp", "      <file filename=\"" + block +
                                                              ".tvs\"/>\n"
                                                              "      <file filename=\"Top.tvs\"/>\n"
                                                              "      <simulator toplevelnode=\"Top\" "
                                                              "sampletime=\"0.01\"/>\n"
                                                              "      <codegen generator=\"C/C++/Java\" "
                                                              "toplevelnode=\"Top\"/>\n")));
        ASSERT_NE(controller->getLibrary().findBlock(block), nullptr);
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
    /// Compile, Simulate and Generate Code each fail and report `message`
    /// once, and no value as a signal or a wired input as unbound.
    void expectEachCommandReports(const std::string& message) {
        const auto each = [&](const char* command, const auto& run) {
            SCOPED_TRACE(command);
            view.messages.clear();
            run();
            EXPECT_EQ(messagesWith("[1008]"), std::vector<std::string>{message});
            EXPECT_EQ(messagesWith("[3003]"), std::vector<std::string>{});
            EXPECT_EQ(messagesWith("[3004]"), std::vector<std::string>{});
        };
        // Compile says it failed, also right after the rename held the same message.
        each("Compile", [&] { EXPECT_FALSE(controller->compileFile(files.path("Top.tvs"))); });
        each("Simulate", [&] {
            controller->doAction(CA_RUNSTEP);
            EXPECT_FALSE(controller->getSimulator().isRunning());
        });
        each("Generate Code", [&] { controller->doAction(CA_GENERATECODE); });
    }
    Schematic* openTop() {
        const int slot = controller->slotOfFile(files.path("Top.tvs"));
        return slot == 0 ? nullptr : dynamic_cast<Schematic*>(controller->getDocument(slot).source.get());
    }
};

const std::string keptQuestion =
    "The port Alpha.x will be renamed to kgone. The following files contain references to this port and "
    "will be modified:\n\nTop.tvs\n\nThese instances keep a value of a constant kgone, which block Alpha "
    "lacks:\nTop.tvs: a1 = 7\nTop.tvs: a2 = 7\n\nThe port takes that value where no connection drives it; "
    "where one does, Compile reports both.";

} // namespace

TEST_F(ControllerPortMeetsConstantTest, TheQuestionNamesTheKeptValuesAndTheWiredOneIsReportedOnce) {
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "caller open" : "caller closed");
        file("Alpha.tvs", passSchematic("Alpha"));
        file("Top.tvs", topSheet("Alpha", kSeven));
        openProject("Alpha");
        if (open) {
            ASSERT_TRUE(controller->openFile(files.path("Top.tvs")));
        }
        dialogs.clear();
        dialogs.answerButton(IDOK);
        ASSERT_TRUE(controller->renamePort("Alpha", "x", "kgone"));
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].caption, "Rename port");
        EXPECT_EQ(dialogs.shown()[0].text, keptQuestion);

        // The file and the tab keep the values; the wire ends on the renamed port.
        const std::string saved = readTextFile(files.path("Top.tvs"));
        EXPECT_NE(saved.find(R"(<connection name="speed" port1="speed.o" port2="a1.kgone">)"),
                  std::string::npos)
            << saved;
        EXPECT_NE(saved.find(std::string("a1\" block=\"Alpha\" x=\"144\" y=\"48\">\n") + kSeven),
                  std::string::npos)
            << saved;
        if (open) {
            ASSERT_NE(openTop(), nullptr);
            EXPECT_FALSE(openTop()->isModified());
            EXPECT_EQ(openTop()->findBlockInstance("a1")->getKeptConstantNames(),
                      std::vector<std::string>{"kgone"});
        }
        // a2, unwired, takes the value it keeps; a1 is reported.
        expectEachCommandReports(
            "<Top:a1.speed> [1008] Port kgone of instance a1 is connected to speed and also given "
            "the value 7 of constant kgone, which block Alpha lacks.");
        dialogs.clear();
        dialogs.answerButton(IDNO);
        ASSERT_TRUE(controller->closeProject());
    }
}

TEST_F(ControllerPortMeetsConstantTest, CancelledTheRenameChangesNothing) {
    file("Alpha.tvs", passSchematic("Alpha"));
    const std::string before = file("Top.tvs", topSheet("Alpha", kSeven));
    const std::string text = readTextFile(before);
    openProject("Alpha");
    dialogs.answerButton(IDCANCEL);
    EXPECT_FALSE(controller->renamePort("Alpha", "x", "kgone"));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, keptQuestion);
    EXPECT_EQ(readTextFile(before), text);
    EXPECT_NE(controller->getLibrary().findBlock("Alpha")->findPort("x"), nullptr);
}

TEST_F(ControllerPortMeetsConstantTest, APortRenamedOntoTheBlocksOwnConstantIsAskedAndReportedWhereWired) {
    file("Beta.tvs", betaSheet);
    file("Top.tvs",
         topSheet("Beta", "         <constant name=\"c\" value=\"9\" show=\"true\" x=\"24\" y=\"8\"/>\n"));
    openProject("Beta");
    dialogs.answerButton(IDOK);
    ASSERT_TRUE(controller->renamePort("Beta", "x", "c"));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(
        dialogs.shown()[0].text,
        "The port Beta.x will be renamed to c. The following files contain references to this port and "
        "will be modified:\n\nTop.tvs\n\nBlock Beta has a constant c. The port takes that value where no "
        "connection drives it; where one does, Compile reports both.");
    expectEachCommandReports(
        "<Top:a1.speed> [1008] Port c of instance a1 is connected to speed and also given the "
        "value 9 of constant c.");
}
