/*
 * Runs the controller's compile, simulate, generate, rename and shutdown commands on real files in
 * scratch folders. The processes, the settings dialogs, the message boxes and the window are
 * doubles: a test scripts the answers first, gives the command, then reads what was shown, run or
 * written. The first simulate() starts a simulation at its first instant, and later ones step it
 * by the number in view.steps, so instant counts tell a restart from a step. Message checks note
 * the pane's length before a command and read the lines from there on.
 */
#include "BuildFakes.h"
#include "ShellFakes.h"
#include "support/TestSupport.h"

#include "foundation/CommandAction.h"
#include "foundation/Source.h"
#include "foundation/TextSource.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "platform/ScriptedDialogs.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

/// A program folder with the primitives, a project folder, scripted boxes,
/// settings dialogs and processes, and a started controller.
class ControllerBuildTest : public ::testing::Test {
protected:
    // The folders and the scripted boxes must be in place before the Controller is made and
    // initialised. The setup takes the addresses of the doubles, so these members have to outlive
    // the controller.
    ControllerBuildTest() : program("build-program"), files("build-files") {
        std::filesystem::copy_file(std::string(QUENTA_SOURCE_DIR) + "/resources/Primitive.xml",
                                   program.path("Primitive.xml"));
        std::filesystem::create_directory(program.path("Standard"));
        Dialogs::install(&dialogs);
        ControllerSetup setup;
        setup.commandLine = {"quenta"};
        setup.programFolder = program.folder();
        setup.optionsPath = files.path("Options.xml");
        setup.frames = &view;
        setup.processes = &processes;
        setup.settingsDialogs = &settings;
        controller = std::make_unique<Controller>(std::move(setup));
        controller->init(view);
    }
    ~ControllerBuildTest() override {
        // The controller goes first, while the boxes and fakes that it may still call exist; the
        // boxes are uninstalled next, before the member they point to is destroyed.
        controller.reset();
        Dialogs::install(nullptr);
    }

    /// Copies the sample project (a Lustre node inside a schematic inside a
    /// schematic) into the project folder and opens it.
    void openSample() {
        // Without overwrite_existing a file that is already there makes copy() throw, so this
        // helper works once per test; a test that restores the sample does its own copy.
        std::filesystem::copy(std::string(QUENTA_TEST_DATA) + "/sample", files.dir());
        ASSERT_TRUE(controller->openFile(files.path("sample.tvp")));
    }
    /// The message pane's lines from `first` on.
    std::vector<std::string> messagesFrom(std::size_t first) const {
        // The clamp yields an empty list when the pane has become shorter than first, where the
        // bare offset would run past the end.
        return {view.messages.begin() + std::ptrdiff_t(std::min(first, view.messages.size())),
                view.messages.end()};
    }
    // A missing signal comes back as a text and not as a failure, so that a comparison prints its
    // name and a test can ask for absence by the prefix.
    std::string value(const std::string& signal, int instant) {
        SimulatorModel& model = controller->getSimulator().getModel();
        const int32_t index = model.findSignal(signal);
        return index < 0 ? "(no signal " + signal + ")" : model.getValueAt(index, instant);
    }
    Source& openSource(const std::string& name) {
        EXPECT_TRUE(controller->openFile(files.path(name)));
        // The reference is into the open document, so it lasts only while the tab or some other
        // shared_ptr keeps the source.
        return *controller->getDocument(controller->slotOfFile(files.path(name))).source;
    }

    ScratchFolder program;
    ScratchFolder files;
    ScriptedDialogs dialogs;
    FakeView view;
    FakeProcessRunner processes;
    ScriptedSettingsDialogs settings;
    // Declared last, so that even without the explicit reset it would be destroyed before what it
    // refers to.
    std::unique_ptr<Controller> controller;
};

// Follows one value through the whole path: the sample compiles, the first simulate() shows one
// instant, and a forced input then runs through both schematic levels into the Lustre sum.
TEST_F(ControllerBuildTest, TheSampleProjectCompilesAndSimulates) {
    openSample();
    Controller& c = *controller;
    EXPECT_TRUE(c.compileProject());
    ASSERT_NE(c.getCompiler().findNode("top"), nullptr);
    EXPECT_NE(c.getLibrary().findBlock("inner"), nullptr);
    EXPECT_NE(c.getLibrary().findBlock("acc"), nullptr);

    c.simulate();
    Simulator& simulator = c.getSimulator();
    ASSERT_TRUE(simulator.isRunning());
    EXPECT_EQ(simulator.getModel().getInstantCount(), 1);
    ASSERT_NE(view.find(c.simulatorSignalsFrame()), nullptr);
    EXPECT_EQ(view.find(c.simulatorSignalsFrame())->caption, "Simulator");

    // The running sum of the forced input passes both levels.
    SimulatorModel& model = simulator.getModel();
    ASSERT_GE(model.findSignal("speed"), 0);
    EXPECT_TRUE(model.force(model.findSignal("speed"), "3"));
    view.steps = "100";
    c.simulate();
    // One instant from the start plus 100 steps.
    EXPECT_EQ(model.getInstantCount(), 101);
    // Forcing recomputes the instant shown, so the sum counts from instant 0.
    EXPECT_EQ(value("total", 0), "3");
    // Instants 0 to 100 are 101 terms of 3 each, which makes 303.
    EXPECT_EQ(value("total", 100), "303");
    EXPECT_TRUE(dialogs.shown().empty());
}

// Each way is taken with the simulator tab shown; the command after it must leave the tab active
// and listing the signals of the project's top-level node. The sample's node has speed and total
// while acc has x and s, so a stale list from the project before would be noticed.
TEST_F(ControllerBuildTest, EveryWayTheSimulatorTabGoesAwayLeavesTheNextSimulateListingTheTopLevelNode) {
    openSample();
    files.write("other.tvp", R"(<quentafile version="1.0">
   <project>
      <file filename="acc.lus"/>
      <simulator toplevelnode="acc" sampletime="0.01"/>
   </project>
</quentafile>
)");
    Controller& c = *controller;
    const std::vector<std::string> sample = {"speed", "total"};
    const std::vector<std::string> acc = {"x", "s"};
    struct Way {
        const char* name;
        std::function<void()> away;
        std::vector<std::string> listed;
        // The default starts the simulator again; the last row keeps the tab and sends Reset
        // instead.
        int command = CA_RUNSTEP;
    };
    const Way ways[] = {
        {"its cross", [&] { c.closeTab(view.active, true); }, sample},
        {"File > Close", [&] { c.doAction(CA_CLOSE); }, sample},
        {"opening the same project", [&] { c.openFile(files.path("sample.tvp")); }, sample},
        {"opening another project", [&] { c.openFile(files.path("other.tvp")); }, acc},
        {"Close All, then opening a project",
         [&] {
             c.doAction(CA_CLOSEALL);
             c.openFile(files.path("sample.tvp"));
         },
         sample},
        {"Reset Simulator on the shown tab", [] {}, sample, CA_RESET},
    };
    // Brings up the tab that the first way takes away; each later round uses the one left by the
    // round before.
    c.doAction(CA_RUNSTEP);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.away();
        c.doAction(way.command);
        ASSERT_TRUE(c.getSimulator().isRunning());
        const FakeView::Tab* tab = view.find(c.simulatorSignalsFrame());
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->caption, "Simulator");
        EXPECT_EQ(view.active, tab->index);
        const std::vector<std::string> listed = view.signalsTab->listedSignals();
        for (const std::string& signal : way.listed) {
            EXPECT_NE(std::find(listed.begin(), listed.end(), signal), listed.end()) << signal;
        }
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

// The tab's text and the file on disk differ here, so the simulated value tells which of the two
// was compiled.
TEST_F(ControllerBuildTest, CompilingAnOpenFileFromTheProjectTreeTakesTheTextOfItsTab) {
    openSample();
    Controller& c = *controller;
    ASSERT_TRUE(c.compileProject());
    auto& acc = dynamic_cast<TextSource&>(openSource("acc.lus"));
    // Doubled in the tab and not saved.
    std::string text = acc.getText();
    text.replace(text.find("s = x +"), 7, "s = 2 * x +");
    acc.setText(text);
    acc.textChanged();
    ASSERT_TRUE(acc.needsCompile());
    int index = 0;
    while (c.getProject().getFile(index) != files.path("acc.lus")) {
        ++index;
    }
    c.compileByProjectTreeIndex(0, index);
    EXPECT_FALSE(acc.needsCompile());
    EXPECT_NE(std::find(view.messages.begin(), view.messages.end(), "Compiling acc.lus"),
              view.messages.end());

    c.simulate();
    SimulatorModel& model = c.getSimulator().getModel();
    ASSERT_TRUE(model.force(model.findSignal("speed"), "3"));
    // 2 * 3 gives 6 at instant 0; the text on disk would give 3.
    EXPECT_EQ(value("total", 0), "6");
}

// An error in a schematic must reach the pane as a numbered message, and simulate() must not start
// on the failed node.
TEST_F(ControllerBuildTest, CompileErrorsGoToTheMessagePaneAndStopTheSimulation) {
    openSample();
    // The inner schematic now feeds a real into the int node.
    std::string text = readTextFile(files.path("inner.tvs"));
    text.replace(text.find("IntInput"), 8, "RealInput");
    files.write("inner.tvs", text);
    Controller& c = *controller;
    // Compiled once beforehand and counted after, so that the lines examined come from simulate()
    // itself.
    c.compileFile(files.path("inner.tvs"));
    const std::size_t before = view.messages.size();
    c.simulate();
    EXPECT_FALSE(c.getSimulator().isRunning());
    const std::vector<std::string> lines = messagesFrom(before);
    ASSERT_FALSE(lines.empty());
    bool numberedError = false;
    for (const std::string& line : lines) {
        numberedError =
            numberedError || (line.find("] ") != std::string::npos && line.find("[") != std::string::npos);
    }
    EXPECT_TRUE(numberedError) << lines[0];
    // Nothing is left in the compiler's own list: what it collected has gone to the pane.
    EXPECT_EQ(c.getCompiler().getMessages().size(), 0u);
}

TEST_F(ControllerBuildTest, ASimulateOrGenerateThatDoesNotStartSaysWhyOnItsLastLine) {
    openSample();
    // A member that the top-level node does not use, with a type error and a
    // call of a node that no file defines: it is compiled again at every
    // command, and its errors stop the command.
    const std::string broken = "node unused(a : int) returns (y : bool);\nlet\n  y = a + Nowhere(a);\ntel\n";
    files.write("broken.lus", broken);
    std::filesystem::create_directory(files.dir() / "sub");
    // The first 11 characters, "node unused", are cut, so the second file holds the same body
    // under the name worse.
    files.write("sub/worse.lus", "node worse" + broken.substr(11));
    files.write("loop.lus", "node loop(x : int) returns (y : int);\nlet\n  y = loop(x);\ntel\n");
    struct Case {
        const char* name;
        std::vector<std::string> members;
        std::string topLevel;
        /// The last line of Simulate, then of Generate Code.
        std::string simulate;
        std::string generate;
    };
    const Case cases[] = {
        {"an unused member with errors",
         {"broken.lus"},
         "top",
         "The simulation was not started: compiling the project failed in broken.lus.",
         "The code was not generated: compiling the project failed in broken.lus."},
        {"two of them, one in a folder of the project",
         {"broken.lus", "sub/worse.lus"},
         "top",
         "The simulation was not started: compiling the project failed in broken.lus and sub/worse.lus.",
         "The code was not generated: compiling the project failed in broken.lus and sub/worse.lus."},
        {"a recursive top-level node",
         {"loop.lus"},
         "loop",
         "The simulation was not started: the top-level node loop has errors.",
         "The code was not generated: the top-level node loop has errors."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The extra members come first and the sample's files after them. The same node is named
        // for simulating and for generating, so one project serves both commands.
        std::string project = "<quentafile version=\"1.0\">\n   <project>\n";
        for (const std::string& member : k.members) {
            project += "      <file filename=\"" + member + "\"/>\n";
        }
        for (const char* member : {"acc.lus", "inner.tvs", "top.tvs"}) {
            project += "      <file filename=\"" + std::string(member) + "\"/>\n";
        }
        project += "      <simulator toplevelnode=\"" + k.topLevel + "\" sampletime=\"0.01\"/>\n" +
                   "      <codegen generator=\"C/C++/Java\" toplevelnode=\"" + k.topLevel + "\"/>\n" +
                   "   </project>\n</quentafile>\n";
        files.write("case.tvp", project);
        ASSERT_TRUE(controller->openFile(files.path("case.tvp")));
        // Each command, and the same command again, ends with its line.
        for (int run = 0; run < 2; ++run) {
            // The second run matters: errors must be reported again although no file has changed
            // since the first.
            controller->doAction(CA_RUNSTEP);
            EXPECT_FALSE(controller->getSimulator().isRunning());
            ASSERT_FALSE(view.messages.empty());
            EXPECT_EQ(view.messages.back(), k.simulate);
            controller->doAction(CA_GENERATECODE);
            EXPECT_EQ(view.messages.back(), k.generate);
        }
        EXPECT_TRUE(dialogs.shown().empty());
    }
}

// What a program could mean two ways is said with a link to its place, in
// Simulate and in Generate Code alike: a node defined twice in one file (the
// later is used), a local that nothing writes or reads, a second source.
TEST_F(ControllerBuildTest, TwoMeaningsOfAProgramAreSaidWithLinksToTheirPlaces) {
    files.write("twice.lus", "node helper(x : int) returns (y : int);\nlet\n  y = x;\ntel\n"
                             "node helper(x : int) returns (y : int);\nlet\n  y = x + 1;\ntel\n"
                             "node t(x : int) returns (y : int);\nvar m : int;\nlet\n  y = helper(x);\ntel\n"
                             "node u(x : int) returns (y : int);\nlet\n  y = x;\n  y = x + 2;\ntel\n");
    files.write("model.tpl", "%OUTPUT_UPDATE_EQUATIONS%\n");
    const std::string path = files.path("twice.lus");
    const std::string twice = "<" + path + ":5,6> [2017] Warning: Node helper is defined twice in " + path +
                              ": at line 1, column 6 and at line 5, column 6, which replaces it. Give one of "
                              "them another name.";
    struct Case {
        const char* top;
        std::string simulate; ///< the line of Simulate after the warning
        std::string generate; ///< the line of Generate Code after it
    };
    // An undriven local stops the simulation as 8003 but is a warning, 2018, when generating; a
    // second source is 3002 in both. The link 17,7 points at the right-hand side of the second
    // equation.
    const Case cases[] = {
        {"t",
         "<t.m> <" + path + ":10,5> [8003] Signal m is declared at line 10, column 5 but never driven in node t.",
         "<t.m> <" + path + ":10,5> [2018] Warning: Signal m is declared at line 10, column 5 but never driven "
                            "in node t."},
        {"u", "<u.y> <" + path + ":17,7> [3002] Multiple sources for signal y in node u.",
         "<u.y> <" + path + ":17,7> [3002] Multiple sources for signal y in node u."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.top);
        files.write("case.tvp", std::string("<quentafile version=\"1.0\">\n   <project>\n") +
                                    "      <file filename=\"twice.lus\"/>\n" +
                                    "      <simulator toplevelnode=\"" + k.top + "\" sampletime=\"0.01\"/>\n" +
                                    "      <codegen generator=\"C/C++/Java\" toplevelnode=\"" + k.top +
                                    "\">\n         <setting name=\"templatefile\" value=\"model.tpl\"/>\n" +
                                    "         <setting name=\"outputfile\" value=\"model.c\"/>\n" +
                                    "      </codegen>\n   </project>\n</quentafile>\n");
        // The file's compile says the node defined twice, the commands what they meet.
        std::size_t before = view.messages.size();
        ASSERT_TRUE(controller->openFile(files.path("case.tvp")));
        controller->doAction(CA_RUNSTEP);
        EXPECT_FALSE(controller->getSimulator().isRunning());
        std::vector<std::string> lines = messagesFrom(before);
        EXPECT_NE(std::find(lines.begin(), lines.end(), twice), lines.end()) << ::testing::PrintToString(lines);
        EXPECT_NE(std::find(lines.begin(), lines.end(), k.simulate), lines.end()) << ::testing::PrintToString(lines);
        // Counted anew, so that a line of Simulate cannot pass for one of Generate Code.
        before = view.messages.size();
        controller->doAction(CA_GENERATECODE);
        lines = messagesFrom(before);
        EXPECT_NE(std::find(lines.begin(), lines.end(), k.generate), lines.end()) << ::testing::PrintToString(lines);
    }
    EXPECT_TRUE(fileExists(files.path("model.c"))) << "a warning leaves the code generated";

    files.write("one.lus", "node dup(x : int) returns (y : int);\nlet\n  y = x;\ntel\n");
    files.write("two.lus", "node dup(x : int) returns (y : int);\nlet\n  y = x + 1;\ntel\n");
    files.write("two.tvp", std::string("<quentafile version=\"1.0\">\n   <project>\n") +
                               "      <file filename=\"one.lus\"/>\n      <file filename=\"two.lus\"/>\n" +
                               "      <simulator toplevelnode=\"dup\" sampletime=\"0.01\"/>\n" +
                               "   </project>\n</quentafile>\n");
    // Across the files of a project the name stays with the file that has
    // it, and the node left out is the link.
    const std::size_t before = view.messages.size();
    ASSERT_TRUE(controller->openFile(files.path("two.tvp")));
    const std::vector<std::string> lines = messagesFrom(before);
    const std::string leftOut = "<" + files.path("two.lus") + ":1,6> [2016] Node dup of " + files.path("two.lus") +
                                " is left out: block dup of " + files.path("one.lus") +
                                " bears that name. Give the node another name.";
    EXPECT_NE(std::find(lines.begin(), lines.end(), leftOut), lines.end()) << ::testing::PrintToString(lines);
}

// Cancelling is the user's own choice, so the simulation stops without a line in the pane.
TEST_F(ControllerBuildTest, ACancelledNameQuestionStopsTheSimulationWithoutAWord) {
    openSample();
    controller->newSchematic();
    // The new schematic is marked as changed; compiling it for the simulation is what asks for a
    // name.
    controller->getDocument(view.active).source->setModified();
    dialogs.answerText(false, "");
    const std::size_t before = view.messages.size();
    controller->simulate();
    EXPECT_FALSE(controller->getSimulator().isRunning());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Name block");
    EXPECT_EQ(messagesFrom(before), std::vector<std::string>{});
}

// simulate() on a running simulation whose sources have changed asks first. The answer decides
// between a restart, a plain step and nothing at all, and the checks tell them apart by the
// instant count and by whether the question returns.
TEST_F(ControllerBuildTest, AChangedProjectAsksBeforeTheNextStep) {
    openSample();
    Controller& c = *controller;
    struct Case {
        DialogButton answer;
        // With view.steps at 2, a restart leaves 1, a step from 1 leaves 3, and Cancel leaves the
        // 1 that was there.
        int32_t instantsAfter;
        bool asksAgain;
    };
    // Yes restarts at the first instant; No steps on and stops asking;
    // Cancel does nothing.
    int edits = 0;
    for (const Case& k : {Case{IDYES, 1, true}, Case{IDNO, 3, false}, Case{IDCANCEL, 1, true}}) {
        SCOPED_TRACE(int(k.answer));
        // Each case begins with a fresh start, so the count is 1 whatever the case before left.
        c.getSimulator().stop();
        view.steps = "2";
        c.simulate();
        ASSERT_EQ(c.getSimulator().getModel().getInstantCount(), 1);
        // An edit that changes what the compile reads, and differs from
        // the one the case before compiled.
        auto& top = dynamic_cast<Schematic&>(openSource("top.tvs"));
        // edits grows with each case, adding 8, then 16, then 24 to the width, so no case ends up
        // with a width that an earlier one compiled.
        top.setSize(top.getWidth() + 8 * ++edits, top.getHeight());
        dialogs.clear();
        dialogs.answerButton(k.answer);
        c.simulate();
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].caption, "Step");
        EXPECT_EQ(dialogs.shown()[0].text,
                  "Project has been modified since simulation was started. Would you "
                  "like to apply the changes and restart the simulator?");
        EXPECT_EQ(c.getSimulator().getModel().getInstantCount(), k.instantsAfter);
        EXPECT_TRUE(c.getSimulator().isRunning());
        if (!k.asksAgain) {
            c.simulate();
            EXPECT_EQ(dialogs.shown().size(), 1u);
            // Two more steps from 3, with no second question for the same edit.
            EXPECT_EQ(c.getSimulator().getModel().getInstantCount(), 5);
        }
        c.closeTab(c.slotOfFile(files.path("top.tvs")), false);
    }
}

// A rename changes the files and the compiled nodes, so the running simulation is out of date and
// the next step must ask, just as after an edit in a tab.
TEST_F(ControllerBuildTest, ARenameWhileASimulationRunsAsksBeforeTheNextStep) {
    struct Case {
        const char* name;
        std::function<bool(Controller&)> rename;
        const char* signal; ///< a signal of the restarted simulation
    };
    const Case cases[] = {
        {"a port of the top-level node", [](Controller& c) { return c.renamePort("top", "total", "result"); },
         "result"},
        {"the top-level node", [](Controller& c) { return c.renameBlock("top", "main"); }, "total"},
        {"its callee", [](Controller& c) { return c.renameBlock("inner", "core"); }, "speed"},
        {"a port of its callee", [](Controller& c) { return c.renamePort("inner", "u", "v"); }, "speed"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The rename of the case before rewrote these files, so they are put back; overwriting is
        // needed because they still exist.
        std::filesystem::copy(std::string(QUENTA_TEST_DATA) + "/sample", files.dir(),
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        ASSERT_TRUE(controller->openFile(files.path("sample.tvp")));
        Controller& c = *controller;
        c.simulate();
        ASSERT_TRUE(c.getSimulator().isRunning());
        // No tab is open: the rename writes the files and the compiled nodes alone.
        dialogs.clear();
        dialogs.answerButton(IDOK);
        ASSERT_TRUE(k.rename(c)) << (dialogs.shown().empty() ? "" : dialogs.shown()[0].text);

        dialogs.clear();
        dialogs.answerButton(IDYES);
        c.simulate();
        std::vector<std::string> asked;
        for (const ScriptedDialogs::Shown& shown : dialogs.shown()) {
            asked.push_back(shown.caption);
        }
        // One question and no other: the restart needs no further answer.
        EXPECT_EQ(asked, std::vector<std::string>{"Step"});
        EXPECT_EQ(c.getSimulator().getModel().getInstantCount(), 1);
        // The signal must exist after the restart; in the first case it is result, which was total
        // before the rename.
        EXPECT_NE(value(k.signal, 0).rfind("(no signal", 0), 0u);
        ASSERT_TRUE(c.closeProject());
    }
}

// Two dead ends of Simulate: with nothing compiled it only tells the user, and with no top-level
// node set it offers the settings and starts once they name one.
TEST_F(ControllerBuildTest, SimulateWithoutTopLevelNodeLeadsToTheSettings) {
    Controller& c = *controller;
    // Nothing compiled: nothing to simulate.
    c.simulate();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Simulate");
    EXPECT_EQ(dialogs.shown()[0].text,
              "There is nothing to simulate. Either create and compile a new schematic "
              "or open an existing project. See the tutorials in the help for details.");
    EXPECT_FALSE(c.getSimulator().isRunning());

    openSample();
    c.getProject().setSimulatorSettings("", 0.01f);
    dialogs.clear();
    dialogs.answerButton(IDOK);
    // Plays the user who picks inner on the page; the answers must be set before simulate(), which
    // runs the box and the dialog within the call.
    settings.editProject = [](Project& project) { project.setSimulatorSettings("inner", 0.01f); };
    c.simulate();
    EXPECT_EQ(dialogs.shown()[0].text,
              "Simulator settings are not complete. Would you like to open the Project "
              "Settings dialog to set up simulation?");
    // Page 0 is the one asked for when the simulator settings are missing; the code generation
    // test below expects page 1.
    EXPECT_EQ(settings.projectPages, std::vector<int>{0});
    EXPECT_TRUE(c.getSimulator().isRunning());
}

// A step that ends in an exception must still refresh the schematic tabs, or they would go on
// showing the values from before it.
TEST_F(ControllerBuildTest, ARejectedStepCommandStillShowsTheValuesInTheSchematics) {
    openSample();
    Controller& c = *controller;
    openSource("top.tvs");
    auto* frame = static_cast<FakeFrame*>(c.getDocument(c.slotOfFile(files.path("top.tvs"))).frame);
    c.simulate();
    const int refreshes = frame->refreshCalls;
    // A run past the buffer limit ends with an error.
    c.getOptions().maxsimulatordatasize = 1 << 16;
    // The simulator takes up the changed limit through this call. 1 << 16 is 65536, which the run
    // of 100000 steps exceeds.
    c.getSimulator().updateOptions();
    view.steps = "100000";
    // thrownText() answers "(nothing thrown)" when the call returns normally, so any other text
    // means the error came through.
    EXPECT_NE(thrownText([&] { c.simulate(); }), "(nothing thrown)");
    EXPECT_EQ(frame->refreshCalls, refreshes + 1);
    // Probe values go only to schematic tabs.
    EXPECT_EQ(view.signalsTab->signalsFrame.refreshCalls, 0);
}

// The code is written first and the command runs after it, so a failing command makes
// generateCode() return false while the file stays.
TEST_F(ControllerBuildTest, GeneratesCodeThenRunsThePostGenerateCommand) {
    openSample();
    files.write("c.tpl", "int i[%NUMBER_INT%];\n");
    files.write("build.sh", "exit 0\n");
    Controller& c = *controller;
    c.getProject().setCodegenSettings({{"templatefile", "c.tpl"}, {"outputfile", "out/model.c"}});
    std::filesystem::create_directory(files.path("out"));
    struct Case {
        const char* command;
        ProcessResult result;
        bool generated;
        const char* ran; // empty: the command itself
        const char* lastLine;
    };
    // A command that names a file in the project folder is run by its full path in quotes; others,
    // such as gcc, are passed on as written.
    const std::string quotedScript = "'" + files.path("build.sh") + "'";
    for (const Case& k : {
             Case{"gcc -c out/model.c", {true, 0, "compiled\n"}, true, "", "compiled"},
             Case{"build.sh", {true, 0, ""}, true, "script", ""},
             Case{"make",
                  {true, 3, "make: *** [all] Error 3\n"},
                  false,
                  "",
                  "The post-generate command failed with exit status 3."},
             Case{"missing", {false, 0, ""}, false, "", "The post-generate command could not be started."},
         }) {
        SCOPED_TRACE(k.command);
        c.getProject().setPostGenerateCommand(k.command);
        processes.calls.clear();
        // The fake gives this result for the run: started or not, exit status, output.
        processes.answer = k.result;
        // Removed each time, so that the file found afterwards was written by this run.
        std::filesystem::remove(files.path("out/model.c"));
        const std::size_t before = view.messages.size();
        EXPECT_EQ(c.generateCode(), k.generated);
        EXPECT_TRUE(fileExists(files.path("out/model.c")));
        ASSERT_EQ(processes.calls.size(), 1u);
        const std::string expected = std::string(k.ran) == "script" ? quotedScript : std::string(k.command);
        EXPECT_EQ(processes.calls[0].command, expected);
        EXPECT_EQ(processes.calls[0].workingFolder, files.folder());
        const std::vector<std::string> lines = messagesFrom(before);
        ASSERT_FALSE(lines.empty());
        // An empty lastLine is found in any line, so that row only asks for some message.
        const bool reported = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(k.lastLine) != std::string::npos;
        });
        EXPECT_TRUE(reported) << lines.back();
    }
    EXPECT_EQ(readTextFile(files.path("out/model.c")), "int i[4];\n");
}

// The new lines are compared as a whole, so the order is fixed: the generator's report, the
// command, its output, its exit status.
TEST_F(ControllerBuildTest, TheGeneratorsReportComesBeforeTheCommandAndAnUnsavedProjectRunsNone) {
    openSample();
    files.write("c.tpl", "int i[%NUMBER_INT%];\n");
    Controller& c = *controller;
    // Full paths, because the second half generates after the project has been closed, when
    // relative ones would no longer refer to this folder.
    c.getProject().setCodegenSettings(
        {{"templatefile", files.path("c.tpl")}, {"outputfile", files.path("model.c")}});
    c.getProject().setPostGenerateCommand("make");
    processes.answer = {true, 2, "make: *** No targets.  Stop.\n"};
    std::size_t before = view.messages.size();
    EXPECT_FALSE(c.generateCode());
    EXPECT_EQ(messagesFrom(before), (std::vector<std::string>{
                                        "Successfully generated " + files.path("model.c") + ".",
                                        "make",
                                        "make: *** No targets.  Stop.",
                                        "The post-generate command failed with exit status 2.",
                                    }));

    // Closed, the project is untitled and its folder is the program's: the
    // compiled node and the settings remain, the command does not run.
    const std::map<std::string, std::string> settings = c.getProject().getCodegenSettings();
    dialogs.answerButton(IDNO); // the changed settings are not saved
    ASSERT_TRUE(c.closeProject());
    // The generator, the node and the command are set on the untitled project; the map was copied
    // before the close, so it does not depend on the closed project.
    c.getProject().setCodeGenerator("C/C++/Java");
    c.getProject().setCodegenTopLevelNode("top");
    c.getProject().setCodegenSettings(settings);
    c.getProject().setPostGenerateCommand("make");
    processes.calls.clear();
    std::filesystem::remove(files.path("model.c"));
    before = view.messages.size();
    // False although the code was written, since the command that belongs to it did not run.
    EXPECT_FALSE(c.generateCode());
    EXPECT_TRUE(processes.calls.empty());
    EXPECT_TRUE(fileExists(files.path("model.c")));
    EXPECT_EQ(messagesFrom(before),
              (std::vector<std::string>{"Successfully generated " + files.path("model.c") + ".",
                                        "The post-generate command was not run: the project has not been "
                                        "saved, so it has no folder of its own. Save the project and "
                                        "generate the code again."}));
}

// The window hears of every wait and of its end; a Stop there terminates
// the command, which is then noted as stopped rather than failed.
TEST_F(ControllerBuildTest, AStoppedPostGenerateCommandIsNotedAsStopped) {
    openSample();
    files.write("c.tpl", "int i[%NUMBER_INT%];\n");
    Controller& c = *controller;
    c.getProject().setCodegenSettings({{"templatefile", "c.tpl"}, {"outputfile", "model.c"}});
    c.getProject().setPostGenerateCommand("sleep 600");
    // Each run now calls waiting() on its listener three times and keeps the three answers in
    // controls.
    processes.waits = 3;

    processes.answer = {true, 0, ""};
    EXPECT_TRUE(c.generateCode());
    EXPECT_EQ(view.commandWaits, 3);
    EXPECT_EQ(view.commandsEnded, 1);
    EXPECT_EQ(processes.controls, std::vector<ProcessControl>(3, ProcessControl::Continue));

    // From here the window presses Stop during the wait. The fake then sets stopped in its result,
    // because a control other than Continue came back.
    view.pressStop = true;
    processes.controls.clear();
    // 128 + 15 is how a shell reports a command ended by SIGTERM; being nonzero, it would read as
    // a failure if the stop were not taken into account.
    processes.answer = {true, 128 + 15, ""};
    const std::size_t before = view.messages.size();
    EXPECT_FALSE(c.generateCode());
    EXPECT_EQ(view.commandsEnded, 2);
    ASSERT_FALSE(processes.controls.empty());
    // The Stop takes effect in the very wait in which it is pressed.
    EXPECT_EQ(processes.controls.front(), ProcessControl::Terminate);
    EXPECT_EQ(messagesFrom(before).back(), "The post-generate command was stopped.");
    for (const std::string& line : messagesFrom(before)) {
        EXPECT_EQ(line.find("exit status"), std::string::npos) << line;
    }
}

// Both generators must answer an empty template setting with one numbered line and nothing else.
TEST_F(ControllerBuildTest, GeneratingWithoutATemplateSaysWhereToSetOne) {
    openSample();
    Controller& c = *controller;
    for (const char* generator : {"C/C++/Java", "VHDL"}) {
        SCOPED_TRACE(generator);
        c.getProject().setCodeGenerator(generator);
        c.getProject().setCodegenSettings({{"templatefile", ""}, {"outputfile", "model.out"}});
        const std::size_t before = view.messages.size();
        EXPECT_FALSE(c.generateCode());
        const std::vector<std::string> lines = messagesFrom(before);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("] No template file is set. Choose one in Project > Settings, on the Code "
                                "Generation page."),
                  std::string::npos)
            << lines[0];
    }
}

// No none.tpl is written, so the generator fails; the command would then work on old or absent
// output and must not run.
TEST_F(ControllerBuildTest, AGeneratorErrorSkipsTheCommand) {
    openSample();
    Controller& c = *controller;
    c.getProject().setCodegenSettings({{"templatefile", "none.tpl"}, {"outputfile", "model.c"}});
    c.getProject().setPostGenerateCommand("true");
    EXPECT_FALSE(c.generateCode());
    EXPECT_TRUE(processes.calls.empty());
}

// The box offers the settings and IDOK accepts, but ok is false, as if the dialog were cancelled;
// generateCode() then gives up.
TEST_F(ControllerBuildTest, GenerateWithoutGeneratorLeadsToTheCodeGenerationPage) {
    openSample();
    Controller& c = *controller;
    c.getProject().setCodeGenerator("None");
    dialogs.answerButton(IDOK);
    settings.ok = false;
    EXPECT_FALSE(c.generateCode());
    EXPECT_EQ(dialogs.shown()[0].caption, "Generate Code");
    EXPECT_EQ(settings.projectPages, std::vector<int>{1});
}

// The questions come before the first tab is closed. Closing one by one would lose tabs or stop
// the simulation when a later question is cancelled.
TEST_F(ControllerBuildTest, ExitAsksEveryQuestionBeforeClosingSoCancelKeepsEverything) {
    openSample();
    Controller& c = *controller;
    c.simulate();
    ASSERT_TRUE(c.getSimulator().isRunning());
    openSource("top.tvs");
    openSource("acc.lus");
    // Held here, they outlive a close that should not have happened.
    std::shared_ptr<Source> top = c.getDocument(c.slotOfFile(files.path("top.tvs"))).source;
    std::shared_ptr<Source> acc = c.getDocument(c.slotOfFile(files.path("acc.lus"))).source;
    top->setModified();
    acc->setModified();
    // This marks the project as changed, which makes it the third thing to ask about, after the
    // two files.
    c.getProject().setSimulatorSettings("top", 0.02f);
    const std::size_t tabs = view.tabs.size();
    ASSERT_EQ(tabs, 3u);
    c.getOptions().savefilesdialogminfiles = 4; // one question at a time

    // Cancel at any of the three questions: every tab stays, the simulation runs on.
    for (const std::vector<DialogButton>& answers :
         {std::vector<DialogButton>{IDCANCEL}, {IDNO, IDCANCEL}, {IDNO, IDNO, IDCANCEL}}) {
        SCOPED_TRACE(answers.size());
        dialogs.clear();
        for (DialogButton answer : answers) {
            dialogs.answerButton(answer);
        }
        EXPECT_FALSE(c.shutdown());
        ASSERT_EQ(dialogs.shown().size(), answers.size());
        // The files are asked about first and the project last, so the project's box is reached
        // with the third answer.
        EXPECT_EQ(dialogs.shown().back().caption, answers.size() == 3 ? "Save Project" : "Save File");
        EXPECT_EQ(view.tabs.size(), tabs);
        EXPECT_TRUE(c.getSimulator().isRunning());
        EXPECT_NE(view.find(c.simulatorSignalsFrame()), nullptr);
        // A No given before the Cancel must not count: the sources still stand as modified.
        EXPECT_TRUE(top->isModified());
        EXPECT_TRUE(acc->isModified());
        EXPECT_TRUE(c.getProject().isModified());
        EXPECT_EQ(c.getProject().getFilename(), files.path("sample.tvp"));
    }

    // Yes to the file, No to the rest: then everything closes.
    top.reset();
    // Released, so that the test does not keep the sources alive through the real close.
    acc.reset();
    dialogs.clear();
    dialogs.answerButton(IDYES);
    dialogs.answerButton(IDNO);
    dialogs.answerButton(IDNO);
    EXPECT_TRUE(c.shutdown());
    EXPECT_EQ(dialogs.shown().size(), 3u);
    EXPECT_TRUE(view.tabs.empty());
    EXPECT_FALSE(c.getSimulator().isRunning());
}

// A source that was never saved is named by the user, and the question repeats until the name is a
// valid identifier that no other file's block bears, or until it is cancelled.
TEST_F(ControllerBuildTest, ANewSourceIsNamedAndMovedBeforeItCompiles) {
    openSample();
    Controller& c = *controller;
    // A never-saved schematic whose name still follows its file.
    auto schematic = std::make_shared<Schematic>(files.path("Unnamed1.tvs"), c.getLibrary(), c.getOptions());
    c.getProject().addFile(files.path("Unnamed1.tvs"));
    dialogs.answerText(true, "my block"); // made an identifier and asked again
    dialogs.answerText(true, "inner");    // a block of another file
    dialogs.answerText(false, "");
    EXPECT_FALSE(c.compileSource(schematic.get()));
    ASSERT_EQ(dialogs.shown().size(), 3u);
    // The first prompt says why it asks.
    EXPECT_EQ(dialogs.shown()[0].prompt,
              "A compiled schematic or file defines a block: this is its name in the Blocks tab.|"
              "Enter a name for block defined in " +
                  files.path("Unnamed1.tvs"));
    // The refused text comes back without its space as the suggestion in the second box.
    EXPECT_EQ(dialogs.shown()[1].text, "myblock");
    EXPECT_EQ(dialogs.shown()[2].prompt,
              "Block inner already exists in the library: it is defined in " + files.path("inner.tvs") +
                  ".|Enter a new name for the block defined in " + files.path("Unnamed1.tvs"));
    // Cancelling leaves the name following the file, so the next compile asks again.
    EXPECT_TRUE(schematic->isNameFromFilename());

    // Named, the never-saved source's file moves to the project folder under its block name.
    dialogs.answerText(true, "fresh");
    c.compileSource(schematic.get());
    EXPECT_EQ(schematic->getName(), "fresh");
    // The project's entry moves along, so it lists the new path and not the old.
    EXPECT_TRUE(c.getProject().containsFile(files.path("fresh.tvs")));
    EXPECT_FALSE(c.getProject().containsFile(files.path("Unnamed1.tvs")));
}

// ---- Renaming and searches on three files ----

const char* const caller = R"(<quentafile version="1.0">
   <schematic name="NAME" width="320" height="200">
      <binstance name="v" block="IntInput" x="32" y="56"/>
      <binstance name="b" block="B" x="96" y="48"/>
      <binstance name="w" block="IntOutput" x="200" y="56"/>
      <connection name="v" port1="v.o" port2="b.x"/>
      <connection name="w" port1="b.y" port2="w.i0"/>
   </schematic>
</quentafile>
)";

// Passes its input x straight to its output y. Those port names appear in the callers as b.x and
// b.y, which is what a port rename has to rewrite.
const char* const callee = R"(<quentafile version="1.0">
   <schematic name="B" width="320" height="200">
      <binstance name="x" block="IntInput" x="32" y="56"/>
      <binstance name="y" block="IntOutput" x="200" y="56"/>
      <connection name="x" port1="x.o" port2="y.i0"/>
   </schematic>
</quentafile>
)";

// Schematics A and C each call B through an instance b, and B is the top-level node for simulating
// and generating. A rename of B therefore touches two other files and the project.
class RenameTest : public ControllerBuildTest {
protected:
    RenameTest() {
        for (const char* name : {"A", "C"}) {
            std::string text = caller;
            // The search is case-sensitive, so it finds the placeholder and not the name
            // attributes.
            text.replace(text.find("NAME"), 4, name);
            files.write(std::string(name) + ".tvs", text);
        }
        files.write("B.tvs", callee);
        files.write("three.tvp", R"(<quentafile version="1.0">
   <project>
      <file filename="A.tvs"/>
      <file filename="B.tvs"/>
      <file filename="C.tvs"/>
      <simulator toplevelnode="B" sampletime="0.01"/>
      <codegen generator="C/C++/Java" toplevelnode="B" postgeneratecommand=""/>
   </project>
</quentafile>
)");
        // EXPECT and not ASSERT, since a constructor cannot hold the return that ASSERT makes.
        EXPECT_TRUE(controller->openFile(files.path("three.tvp")));
        EXPECT_TRUE(controller->compileProject());
    }
};

// A is open in a tab while C exists on disk only; the rename has to reach both, and then the
// library, the compiled nodes and the project.
TEST_F(RenameTest, RenamingABlockChangesEveryCallerAndTheTopLevelNodes) {
    Controller& c = *controller;
    Source& open = openSource("A.tvs");
    dialogs.answerButton(IDOK);
    EXPECT_TRUE(c.renameBlock("B", "Bee"));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Rename block");
    EXPECT_EQ(dialogs.shown()[0].text,
              "The block B will be renamed to Bee. The following files contain references "
              "to this block and will be modified:\n\nA.tvs\nC.tvs");
    EXPECT_EQ(c.getLibrary().findBlock("B"), nullptr);
    EXPECT_NE(c.getLibrary().findBlock("Bee"), nullptr);
    EXPECT_NE(c.getCompiler().findNode("Bee"), nullptr);
    EXPECT_EQ(c.getProject().getSimulatorTopLevelNode(), "Bee");
    EXPECT_EQ(c.getProject().getCodegenTopLevelNode(), "Bee");
    // Every caller is written back, the open one too: its tab had no other
    // edit, so it stands as saved. The block's own file and the project
    // take the new name with them.
    EXPECT_FALSE(open.isModified());
    for (const char* name : {"A.tvs", "C.tvs"}) {
        EXPECT_NE(readTextFile(files.path(name)).find("block=\"Bee\""), std::string::npos) << name;
    }
    // B's own schematic is renamed inside its file, while the file name B.tvs stays.
    EXPECT_NE(readTextFile(files.path("B.tvs")).find("<schematic name=\"Bee\""), std::string::npos);
    EXPECT_NE(readTextFile(files.path("three.tvp")).find("toplevelnode=\"Bee\""), std::string::npos);
    EXPECT_FALSE(c.getProject().isModified());
}

// Whatever stops the rename, B must stay in the library and the callers must go on referring to
// it.
TEST_F(RenameTest, RefusedAndCancelledRenamesChangeNothing) {
    Controller& c = *controller;
    struct Case {
        const char* newName;
        const char* error; // empty: the question is cancelled
    };
    for (const Case& k : {Case{"1B", "\"1B\" is not a valid identifier."},
                          Case{"A", "Block A already exists in the library."}, Case{"Bee", ""}}) {
        SCOPED_TRACE(k.newName);
        dialogs.clear();
        // *k.error is the first character and is zero for the empty text, so an error box gets OK
        // and the confirmation gets Cancel.
        dialogs.answerButton(*k.error ? IDOK : IDCANCEL);
        EXPECT_FALSE(c.renameBlock("B", k.newName));
        ASSERT_EQ(dialogs.shown().size(), 1u);
        if (*k.error) {
            EXPECT_EQ(dialogs.shown()[0].text, k.error);
        }
        EXPECT_NE(c.getLibrary().findBlock("B"), nullptr);
        EXPECT_NE(readTextFile(files.path("C.tvs")).find("block=\"B\""), std::string::npos);
    }
    dialogs.clear();
    // A block that the library does not hold leaves nothing to do: true, and no box.
    EXPECT_TRUE(c.renameBlock("Missing", "Other"));
    EXPECT_TRUE(dialogs.shown().empty());
}

// The first part renames x to speed, so the refusals below start from that name.
TEST_F(RenameTest, RenamingAPortRewritesTheCallers) {
    Controller& c = *controller;
    dialogs.answerButton(IDOK);
    EXPECT_TRUE(c.renamePort("B", "x", "speed"));
    EXPECT_EQ(dialogs.shown()[0].caption, "Rename port");
    EXPECT_EQ(dialogs.shown()[0].text, "The port B.x will be renamed to speed. The following files contain "
                                       "references to this port and will be modified:\n\nA.tvs\nC.tvs");
    EXPECT_NE(c.getLibrary().findBlock("B")->findPort("speed"), nullptr);
    EXPECT_NE(readTextFile(files.path("C.tvs")).find("b.speed"), std::string::npos);

    dialogs.clear();
    EXPECT_FALSE(c.renamePort("B", "gone", "z"));
    EXPECT_EQ(dialogs.shown()[0].text, "Can't rename port B.gone - please compile B.tvs first.");

    // An illegal or taken name is refused before any file changes.
    const std::string callers = readTextFile(files.path("C.tvs"));
    for (const auto& [name, error] :
         {std::pair<std::string, std::string>{"2x", "\"2x\" is not a valid identifier."},
          {"y", "Port B.y already exists."}}) {
        SCOPED_TRACE(name);
        dialogs.clear();
        // y is the other port of B; taking its name would leave two ports that connections cannot
        // tell apart.
        EXPECT_FALSE(c.renamePort("B", "speed", name));
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, error);
        EXPECT_NE(c.getLibrary().findBlock("B")->findPort("speed"), nullptr);
        EXPECT_EQ(readTextFile(files.path("C.tvs")), callers);
    }
}

// A link gives the calling schematic and the instance in it, so <A:b> is instance b in A. With no
// usage the heading ends in a full stop and stands alone.
TEST_F(RenameTest, FindUsagesAndUnusedNodesWriteLinks) {
    Controller& c = *controller;
    struct Case {
        const char* node;
        std::vector<std::string> lines;
    };
    for (const Case& k : {Case{"B", {"Found 2 usages of node B:", "   <A:b>", "   <C:b>"}},
                          Case{"A", {"Found 0 usages of node A."}}}) {
        SCOPED_TRACE(k.node);
        const std::size_t before = view.messages.size();
        c.findUsages(k.node);
        EXPECT_EQ(messagesFrom(before), k.lines);
    }
    const std::size_t before = view.messages.size();
    // B is called by both others, so A and C remain.
    c.findUnusedNodes();
    EXPECT_EQ(messagesFrom(before),
              (std::vector<std::string>{"Unused nodes in project:", "   <A>", "   <C>"}));
}

TEST_F(RenameTest, TheTopLevelNodesAreNotUnused) {
    // No node calls A or C; the one the project simulates or generates is used all the same.
    Controller& c = *controller;
    struct Case {
        const char* simulated;
        const char* generated;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"A", "B", {"Unused nodes in project:", "   <C>"}},
        {"B", "C", {"Unused nodes in project:", "   <A>"}},
        {"A", "C", {"Unused nodes in project:"}},
        {"", "", {"Unused nodes in project:", "   <A>", "   <C>"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.simulated) + " " + k.generated);
        // Set without compiling again, so each row changes which nodes count as used and nothing
        // else. B is missing from every list because A and C call it.
        c.getProject().setSimulatorSettings(k.simulated, 0.01f);
        c.getProject().setCodegenTopLevelNode(k.generated);
        const std::size_t before = view.messages.size();
        c.findUnusedNodes();
        EXPECT_EQ(messagesFrom(before), k.lines);
    }
}

} // namespace
