// The value a user gave a constant of a placed block, on the real main
// window with its menus, offscreen, over real files: kept while the block
// lacks the constant (renamed by hand in the block's file), through a rename
// that rewrites the closed caller, an open, a Remove File and an Add Files;
// shown again, the tab unmodified, once the block has it again. And a file
// saved before the block had the constant: the tab shows the block's value
// and Simulate uses it. And an input renamed in the block's sheet onto a kept
// value's name: the question names it, and each command reports it once.

#include "ConstantBlockSheet.h"
#include "ModalDialogs.h"
#include "NestedProjectWindow.h"

#include "foundation/Files.h"
#include "library/Constant.h"
#include "schematic/BlockInstance.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMessagePane.h"
#include "simulation/Simulator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace nested;

/// Block Gk: y = x + its constant, which the file names `constant` (both
/// the symbol's constant and the input it binds).
std::string gkSheet(const std::string& constant) { return constantBlockSheet("Gk", constant); }

/// Top calls Gk as g1, whose element holds `constants`.
std::string topSheet(const std::string& constants) {
    return R"(<quentafile version="1.0">
   <schematic name="Top" width="480" height="240">
      <binstance name="speed" block="IntInput" x="32" y="56"/>
      <binstance name="g1" block="Gk" x="144" y="48")" +
           (constants.empty() ? "/>\n" : ">\n" + constants + "      </binstance>\n") +
           R"(      <binstance name="total" block="IntOutput" x="320" y="56"/>
      <connection name="speed" port1="speed.o" port2="g1.x"/>
      <connection name="total" port1="g1.y" port2="total.i0"/>
   </schematic>
</quentafile>
)";
}

constexpr const char* kFive = "         <constant name=\"k\" value=\"5\" show=\"true\" x=\"24\" y=\"8\"/>\n";

class KeptConstantsTest : public NestedProjectWindow {
protected:
    KeptConstantsTest() {
        files.write("p.tvp", R"(<quentafile version="1.0">
   <project>
      <file filename="Gk.tvs"/>
      <file filename="Top.tvs"/>
      <simulator toplevelnode="Top" sampletime="0.01"/>
   </project>
</quentafile>
)");
    }
    std::string pane() { return form.messagePane()->toPlainText().toStdString(); }
    std::string compile() {
        form.messagePane()->clear();
        menu("Project", "Compile");
        return pane();
    }
    /// Simulate from the menu: "" when it runs and nothing went wrong.
    std::string simulateFails() {
        form.messagePane()->clear();
        dialogs.clear();
        menu("Project", "Simulate");
        const bool running = controller().getSimulator().isRunning();
        controller().getSimulator().stop();
        return running && pane().find("] ") == std::string::npos ? "" : pane() + " (not running)";
    }
    /// Gk.tvs's constant, renamed by hand from `from` to `to`: its other
    /// edits (a port renamed in the program) stay.
    void renameConstantByHand(const std::string& from, const std::string& to) {
        std::string text = readTextFile(files.path("Gk.tvs"));
        for (const std::string& old : {"name=\"" + from + "\"", "port1=\"" + from + ".o\""}) {
            const std::string now =
                old.substr(0, old.find('"') + 1) + to + old.substr(old.find('"') + 1 + from.size());
            for (std::size_t at = text.find(old); at != std::string::npos; at = text.find(old, at)) {
                text.replace(at, old.size(), now);
            }
        }
        files.write("Gk.tvs", text);
    }
    /// Remove File from Project of Gk.tvs, its tab closed, then Add Files of it.
    void removeGkAndAddItBack() {
        openWithMenu("Gk.tvs");
        dialogs.clear();
        dialogs.answerButton(IDOK);
        menu("Project", "Remove File...");
        menu("File", "Close");
        whenFileDialogOpensChoose("Gk.tvs");
        menu("Project", "Add Files...");
        ASSERT_TRUE(controller().getProject().containsFile(files.path("Gk.tvs")));
    }
    Schematic& top() { return dynamic_cast<Schematic&>(*openSource("Top.tvs")); }
    /// The file on disk as the open tab of it writes it.
    std::string asOnDisk() {
        std::ostringstream out;
        top().writeDocument(out, "   ");
        const std::string text = readTextFile(files.path("Top.tvs"));
        return text.substr(text.find("   <schematic")) == out.str() + "</quentafile>\n" ? "" : text;
    }
};

TEST_F(KeptConstantsTest,
       AValueForAConstantTheBlockLacksIsKeptThroughRenamesOpensAndAddsAndShownWhenItReturns) {
    files.write("Gk.tvs", gkSheet("gain"));
    files.write("Top.tvs", topSheet(kFive));
    openWithMenu("p.tvp");

    // A port rename rewrites the closed caller: k = 5 stays, and no value
    // the user never gave is written for gain.
    form.messagePane()->clear();
    renameInProperties("Gk.tvs", "x", "in");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(listedFiles(dialogs.shown()[0].text), std::set<std::string>{"Top.tvs"})
        << dialogs.shown()[0].text;
    std::string saved = readTextFile(files.path("Top.tvs"));
    EXPECT_NE(saved.find(kFive), std::string::npos) << saved;
    EXPECT_EQ(saved.find("gain"), std::string::npos) << saved;
    EXPECT_NE(saved.find("port2=\"g1.in\""), std::string::npos) << saved;
    EXPECT_NE(pane().find(files.path("Top.tvs") +
                          ": Constant \"k\" of instance \"g1\", which block \"Gk\" lacks, is "
                          "not shown; it is kept with its value and saved unchanged."),
              std::string::npos)
        << pane();

    // Opened, the tab holds what its file holds; Compile and Simulate name
    // the value the block has no input for.
    openWithMenu("Top.tvs");
    EXPECT_FALSE(top().isModified());
    BlockInstance* g1 = top().findBlockInstance("g1");
    EXPECT_EQ(g1->getKeptConstantNames(), std::vector<std::string>{"k"});
    EXPECT_EQ(g1->findConstant("gain")->getValue(), "1");
    EXPECT_EQ(asOnDisk(), "");
    EXPECT_NE(compile().find("[3014] No port with name k in equation g1 of node Gk."), std::string::npos)
        << pane();
    EXPECT_NE(simulateFails(), "");

    // Open: the tab follows the block's file as it changes by hand and is
    // taken out of the project and added back; it stays as its file.
    renameConstantByHand("gain", "k");
    removeGkAndAddItBack();
    g1 = top().findBlockInstance("g1");
    ASSERT_NE(g1, nullptr);
    EXPECT_EQ(g1->findConstant("k")->getValue(), "5");
    EXPECT_EQ(g1->getKeptConstantNames(), std::vector<std::string>{});
    EXPECT_FALSE(top().isModified());
    EXPECT_EQ(asOnDisk(), "");
    EXPECT_EQ(simulateFails(), "");
    renameConstantByHand("k", "gain");
    removeGkAndAddItBack();
    g1 = top().findBlockInstance("g1");
    ASSERT_NE(g1, nullptr);
    EXPECT_EQ(g1->getKeptConstantNames(), std::vector<std::string>{"k"});
    EXPECT_FALSE(top().isModified());
    EXPECT_EQ(asOnDisk(), "");

    // A save and a reload of the project keep it; restored by hand, the
    // value the user gave is the one shown and simulated.
    openWithMenu("Top.tvs");
    top().clearSelection();
    top().findBlockInstance("total")->setSelected(true);
    top().moveSelection(16, 0);
    top().endGesture();
    menu("File", "Save");
    EXPECT_FALSE(top().isModified());
    EXPECT_NE(readTextFile(files.path("Top.tvs")).find(kFive), std::string::npos);
    dialogs.clear();
    dialogs.answerButton(IDYES);
    menu("File", "Close All");
    ASSERT_TRUE(controller().getProject().isUntitled());
    renameConstantByHand("gain", "k");
    openWithMenu("p.tvp");
    openWithMenu("Top.tvs");
    g1 = top().findBlockInstance("g1");
    ASSERT_NE(g1, nullptr);
    ASSERT_NE(g1->findConstant("k"), nullptr);
    EXPECT_EQ(g1->findConstant("k")->getValue(), "5");
    EXPECT_FALSE(top().isModified());
    EXPECT_EQ(asOnDisk(), "");
    EXPECT_EQ(simulateFails(), "");
}

TEST_F(KeptConstantsTest, AnInputRenamedInItsBlocksSheetOntoAKeptConstantIsAskedAndReportedOnce) {
    files.write("p.tvp", R"(<quentafile version="1.0">
   <project>
      <file filename="Gk.tvs"/>
      <file filename="Top.tvs"/>
      <simulator toplevelnode="Top" sampletime="0.01"/>
      <codegen generator="C/C++/Java" toplevelnode="Top"/>
   </project>
</quentafile>
)");
    files.write("Gk.tvs", gkSheet("gain"));
    files.write("Top.tvs", topSheet(kFive));
    openWithMenu("p.tvp");

    // g1 keeps k = 5, which Gk lacks; its input x, wired, becomes k.
    renameInProperties("Gk.tvs", "x", "k");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text,
              "The port Gk.x will be renamed to k. The following files contain references to this port and "
              "will be modified:\n\nTop.tvs\n\nThese instances keep a value of a constant k, which block Gk "
              "lacks:\nTop.tvs: g1 = 5\n\nThe port takes that value where no connection drives it; where one "
              "does, Compile reports both.");
    const std::string saved = readTextFile(files.path("Top.tvs"));
    EXPECT_NE(saved.find(kFive), std::string::npos) << saved;
    EXPECT_NE(saved.find("port2=\"g1.k\""), std::string::npos) << saved;

    // Closed, then open as the file written now reads, in front: each
    // command says it once (Compile compiles the tab in front).
    const std::string message =
        "[1008] Port k of instance g1 is connected to speed and also given the value 5 "
        "of constant k, which block Gk lacks.";
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        if (open) {
            openWithMenu("Top.tvs");
            EXPECT_FALSE(top().isModified());
            EXPECT_EQ(top().findBlockInstance("g1")->getKeptConstantNames(), std::vector<std::string>{"k"});
            EXPECT_EQ(asOnDisk(), "");
        }
        for (const char* command : {"Compile", "Simulate", "Generate Code"}) {
            if (!open && std::string(command) == "Compile") {
                continue;
            }
            SCOPED_TRACE(command);
            form.messagePane()->clear();
            dialogs.clear();
            menu("Project", command);
            const std::string text = pane();
            EXPECT_NE(text.find(message), std::string::npos) << text;
            EXPECT_EQ(text.find(message), text.rfind(message)) << text;
            EXPECT_EQ(text.find("[3003]"), std::string::npos) << text;
            EXPECT_EQ(text.find("[3004]"), std::string::npos) << text;
            EXPECT_FALSE(controller().getSimulator().isRunning());
        }
    }
}

TEST_F(KeptConstantsTest, AFileSavedBeforeTheBlockHadTheConstantSimulatesWhatItsTabShows) {
    files.write("Gk.tvs", gkSheet("k"));
    files.write("Top.tvs", topSheet(""));
    const std::string before = readTextFile(files.path("Top.tvs"));
    openWithMenu("p.tvp");
    // Closed: Simulate takes the block's value.
    EXPECT_EQ(simulateFails(), "");
    // Open: the tab shows that value and stands as its file, which it
    // writes as it was; Compile and Simulate take that value.
    openWithMenu("Top.tvs");
    EXPECT_EQ(top().findBlockInstance("g1")->findConstant("k")->getValue(), "1");
    EXPECT_FALSE(top().isModified());
    std::ostringstream tab;
    top().writeDocument(tab, "   ");
    EXPECT_NE(tab.str().find(R"(<binstance name="g1" block="Gk" x="144" y="48"/>)"), std::string::npos)
        << tab.str();
    EXPECT_EQ(compile().find("] "), std::string::npos) << pane();
    EXPECT_EQ(simulateFails(), "");
    EXPECT_EQ(readTextFile(files.path("Top.tvs")), before);
}

} // namespace
