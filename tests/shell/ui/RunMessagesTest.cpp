// What Simulate says on the real main window, offscreen, over real files: a
// call of a node no file defines stops the start at its place in its file,
// which a click on the message opens; a fault of the run names the
// expression as written in the called node and the call that leads there.

#include "MainWindowSession.h"
#include "MenuChoice.h"
#include "ModalDialogs.h"

#include "foundation/Source.h"
#include "foundation/TextSource.h"
#include "shell/Controller.h"
#include "shell/MessageLinks.h"
#include "simulation/SimulatorModel.h"

#include "shell/ui/TMessagePane.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const project = R"(<quentafile version="1.0">
   <project>
      <file filename="t.lus"/>
      <simulator toplevelnode="t" sampletime="0.01"/>
   </project>
</quentafile>
)";

std::string paneText(TMainForm& form) {
    return form.messagePane()->toPlainText().toStdString();
}

/// Runs a menu command as the user does, with the message pane cleared
/// first, so that the pane holds what this command said.
void runOnClearPane(TMainForm& form, const char* command) {
    form.messagePane()->clear();
    form.updateActions();
    form.action(command)->trigger();
}

/// The project over `lus` opened, and Simulate chosen from its menu.
Controller& openAndSimulate(MainWindowSession& session, const std::string& lus) {
    const ScratchFolder& files = session.files();
    files.write("t.lus", lus);
    files.write("t.tvp", project);
    Controller& controller = session.controller();
    EXPECT_TRUE(controller.openFile(files.path("t.tvp")));
    session.form().updateActions();
    session.form().action("ProjectRunStep1")->trigger();
    return controller;
}

TEST(RunMessages, AnUnknownNodeStopsSimulateAtItsCallAndAClickOpensIt) {
    MainWindowSession session("shell-run-messages");
    const ScratchFolder& files = session.files();
    files.write("t.lus", "node t(x : real) returns (y : real);\nlet\n  y = nosuch(x) + 1.0;\ntel\n");
    files.write("t.tvp", project);
    Controller& controller = session.controller();
    ASSERT_TRUE(controller.openFile(files.path("t.tvp")));
    // Opening compiles the file alone: the node may come from a file not read yet.
    EXPECT_EQ(paneText(session.form()).find("[2007]"), std::string::npos) << paneText(session.form());

    session.form().updateActions();
    session.form().action("ProjectRunStep1")->trigger();
    EXPECT_FALSE(controller.getSimulator().isRunning());
    const std::string pane = paneText(session.form());
    const std::string place = files.path("t.lus") + ":3,7";
    EXPECT_NE(pane.find("<t> <" + place + "> [2007] Call of node nosuch in expression 'nosuch(x)' at line 3, "
                        "column 7 not resolved in node t: no node of that name is defined."),
              std::string::npos)
        << pane;
    EXPECT_NE(pane.find("The simulation was not started: compiling the project failed in t.lus."), std::string::npos)
        << pane;
    EXPECT_EQ(pane.find("nosuch1"), std::string::npos) << pane;
    EXPECT_TRUE(session.dialogs().shown().empty());

    // The place opens the file.
    controller.openLocation(place);
    EXPECT_EQ(controller.getDocument(session.form().activeTabIndex()).source->getFilename(), files.path("t.lus"));
}

TEST(RunMessages, AFaultInACalledNodeNamesItsExpressionAndTheCall) {
    MainWindowSession session("shell-run-fault");
    Controller& controller =
        openAndSimulate(session, "node f(a : real) returns (b : real);\nlet\n  b = a * a;\ntel\n"
                                 "node t(x : real) returns (y : real);\nlet\n  y = f(1.0e30) + x;\ntel\n");
    ASSERT_EQ(session.dialogs().shown().size(), 1u) << paneText(session.form());
    EXPECT_EQ(session.dialogs().shown()[0].text,
              "Math error at instant 0 for variable b in expression 'a * a' at line 3, column 7 of node f, called "
              "in expression 'f(1.0e30)' at line 7, column 7 of node t: Floating point overflow");
    // The signals list keeps the names of the copy.
    const SignalsModel& model = controller.getSimulator().getModel();
    bool listed = false;
    for (int32_t i = 0; i < model.getSignalCount(); ++i) {
        listed = listed || model.getFullName(i) == "f1/b";
    }
    EXPECT_TRUE(listed);
}

TEST(RunMessages, ANameThatIsNoSignalStopsSimulateWithOneMessageAtItsPlace) {
    MainWindowSession session("shell-run-unknown");
    Controller& controller =
        openAndSimulate(session, "node t(x : real) returns (y : real);\nlet\n  y = x + zork;\ntel\n");
    const ScratchFolder& files = session.files();
    EXPECT_FALSE(controller.getSimulator().isRunning());
    const std::string pane = paneText(session.form());
    EXPECT_NE(
        pane.find("<t> <" + files.path("t.lus") +
                  ":3,11> [3003] Unknown signal zork in expression 'zork' at line 3, column 11 of node t."),
        std::string::npos)
        << pane;
    // One message, naming neither the copy that holds the name nor its input.
    EXPECT_EQ(pane.find("[3004]"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("Identity"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("i0"), std::string::npos) << pane;
}

// A target that names no signal of the node, whatever its right side, is
// one message at its place: Simulate and Generate Code stop at it, and so
// they do when run again on the file that is not compiled again.
TEST(RunMessages, ATargetThatIsNoSignalStopsSimulateAndGenerateEveryTime) {
    struct Case {
        const char* equations;
        const char* message;
    };
    const Case cases[] = {
        {"  y = x;\n  zork = 7;", ":4,3> [3003] Unknown signal zork at line 4, column 3 of node t."},
        {"  y = x;\n  zork = 0;", ":4,3> [3003] Unknown signal zork at line 4, column 3 of node t."},
        {"  y = x;\n  zork = x * 2.0 + 1.0;", ":4,3> [3003] Unknown signal zork at line 4, column 3 of node t."},
        {"  (y, zork) = g(x);", ":3,7> [3003] Unknown signal zork at line 3, column 7 of node t."},
        // The same node without the stray target runs and generates.
        {"  y = x;", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equations);
        MainWindowSession session("shell-run-target");
        const ScratchFolder& files = session.files();
        files.write("t.lus", std::string("node t(x : real) returns (y : real);\nlet\n") + c.equations +
                                 "\ntel\nnode g(a : real) returns (b, d : real);\nlet\n  b = a;\n  d = a;\ntel\n");
        files.write("t.tvp", R"(<quentafile version="1.0">
   <project>
      <file filename="t.lus"/>
      <simulator toplevelnode="t" sampletime="0.01"/>
      <codegen generator="C/C++/Java" toplevelnode="t" postgeneratecommand="">
         <setting name="templatefile" value=")" +
                                 std::string(QUENTA_SOURCE_DIR) + R"(/resources/templates/model.c"/>
         <setting name="outputfile" value="model.c"/>
      </codegen>
   </project>
</quentafile>
)");
        Controller& controller = session.controller();
        ASSERT_TRUE(controller.openFile(files.path("t.tvp")));
        for (const char* command : {"ProjectRunStep1", "ProjectRunStep1", "ProjectGenerateCode1"}) {
            SCOPED_TRACE(command);
            runOnClearPane(session.form(), command);
            const std::string pane = paneText(session.form());
            if (!c.message) {
                EXPECT_EQ(pane.find("[3003]"), std::string::npos) << pane;
                continue;
            }
            EXPECT_FALSE(controller.getSimulator().isRunning());
            EXPECT_FALSE(std::filesystem::exists(files.path("model.c")));
            const std::string message = "<t> <" + files.path("t.lus") + c.message;
            const std::size_t at = pane.find(message);
            ASSERT_NE(at, std::string::npos) << pane;
            EXPECT_EQ(pane.find("[3003]", at + message.size()), std::string::npos) << "said once: " << pane;
        }
        if (!c.message) {
            EXPECT_TRUE(controller.getSimulator().isRunning());
            EXPECT_TRUE(std::filesystem::exists(files.path("model.c")));
        }
    }
}

/// A project over `files` (all Lustre) whose Simulate and Generate Code
/// take the node `top`; Generate Code writes model.c.
std::string projectOver(const std::vector<std::string>& names, const std::string& top) {
    std::string members;
    for (const std::string& name : names) {
        members += "      <file filename=\"" + name + "\"/>\n";
    }
    return R"(<quentafile version="1.0">
   <project>
)" + members + R"(      <simulator toplevelnode=")" +
           top + R"(" sampletime="0.01"/>
      <codegen generator="C/C++/Java" toplevelnode=")" +
           top + R"(" postgeneratecommand="">
         <setting name="templatefile" value=")" +
           std::string(QUENTA_SOURCE_DIR) + R"(/resources/templates/model.c"/>
         <setting name="outputfile" value="model.c"/>
      </codegen>
   </project>
</quentafile>
)";
}

// A command says each fault once, however often its compiles meet it: a
// caller is checked again when the file it calls compiles, and every file
// is compiled again while a call names no node. The next command says it
// again, once.
TEST(RunMessages, EachCommandSaysAFaultOnce) {
    struct Case {
        const char* top;
        const char* called;
    };
    const Case cases[] = {
        {"node t(x : real) returns (y : real);\nlet\n  y = f(x) + zork;\ntel\n",
         "node f(a : real) returns (b : real);\nlet\n  b = a;\ntel\n"},
        {"node t(x : real) returns (y : real);\nlet\n  y = nosuch(x) + zork;\ntel\n",
         "node f(a : real) returns (b : real);\nlet\n  b = a;\ntel\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        MainWindowSession session("shell-run-once");
        const ScratchFolder& files = session.files();
        files.write("t.lus", c.top);
        files.write("u.lus", c.called);
        files.write("t.tvp", projectOver({"t.lus", "u.lus"}, "t"));
        Controller& controller = session.controller();
        ASSERT_TRUE(controller.openFile(files.path("t.tvp")));
        const auto said = [&] {
            const std::string pane = paneText(session.form());
            std::size_t count = 0;
            for (std::size_t at = pane.find("[3003]"); at != std::string::npos; at = pane.find("[3003]", at + 1)) {
                ++count;
            }
            return count;
        };
        EXPECT_EQ(said(), 1u) << paneText(session.form());
        ASSERT_TRUE(controller.openFile(files.path("u.lus")));
        const std::shared_ptr<Source> called = controller.getDocument(session.form().activeTabIndex()).source;
        ASSERT_TRUE(controller.openFile(files.path("t.lus")));
        const std::shared_ptr<Source> top = controller.getDocument(session.form().activeTabIndex()).source;
        for (const char* command : {"ProjectRunStep1", "ProjectRunStep1", "ProjectCompile1", "ProjectGenerateCode1",
                                    "ProjectGenerateCode1"}) {
            SCOPED_TRACE(command);
            // Both files edited since: the command compiles them first.
            top->setModified();
            called->setModified();
            runOnClearPane(session.form(), command);
            EXPECT_EQ(said(), 1u) << paneText(session.form());
            EXPECT_FALSE(controller.getSimulator().isRunning());
            // The called file compiles clean: the fault its compile meets
            // again in the caller is the caller's file's alone.
            std::istringstream lines(paneText(session.form()));
            for (std::string line; std::getline(lines, line);) {
                if (line.find("failed in") != std::string::npos) {
                    EXPECT_EQ(line.find("u.lus"), std::string::npos) << line;
                }
            }
        }
        EXPECT_FALSE(std::filesystem::exists(files.path("model.c")));
    }
}

/// The last line of the pane.
std::string lastLine(TMainForm& form) {
    std::string pane = paneText(form);
    while (!pane.empty() && pane.back() == '\n') {
        pane.pop_back();
    }
    return pane.substr(pane.rfind('\n') + 1);
}

// A member whose last compile failed keeps Simulate and Generate Code from
// running until it compiles, however that compile came (the project's
// open, Add Files, Compile in the project tree): each command says the
// faults again, ends with the line that names the file, writes no code and
// meets no output of a refused equation as one without a source. The file
// mended on disk, the next command runs.
TEST(RunMessages, AMemberWhoseLastCompileFailedStopsSimulateAndGenerateUntilItCompiles) {
    struct Case {
        const char* label;
        std::string text;
        const char* fault; ///< said at every command
    };
    const std::string head = "node t(x : int) returns (y : int);\nlet\n";
    const Case cases[] = {
        {"a stray character before tel", head + "  y = x + 1; @\ntel\n", "[1101] Expected 'tel'."},
        {"a stray byte", head + "  y = x + 1;\xE9\ntel\n", "[1110]"},
        {"a stray line", head + "  y = x + 1;\n  zork\ntel\n", "[1101] Expected '='"},
        {"an equation the reader refuses", head + "  y = x @ 1;\ntel\n", "[1101]"},
        {"a caller before its callee, with a wrong type",
         "node t(x : bool) returns (y : int);\nlet\n  y = f(x);\ntel\n"
         "node f(a : int) returns (b : int);\nlet\n  b = a;\ntel\n",
         "[3017]"},
    };
    enum class Way { ProjectOpen, AddFiles, CompiledFromTheTree };
    for (const Case& c : cases) {
        for (const Way way : {Way::ProjectOpen, Way::AddFiles, Way::CompiledFromTheTree}) {
            SCOPED_TRACE(std::string(c.label) + ", way " + std::to_string(int(way)));
            MainWindowSession session("shell-run-failed-member");
            const ScratchFolder& files = session.files();
            TMainForm& form = session.form();
            Controller& controller = session.controller();
            files.write("latin.lus", way == Way::CompiledFromTheTree ? head + "  y = x;\ntel\n" : c.text);
            files.write("ok.lus", "node ok(x : int) returns (y : int);\nlet\n  y = x + 1;\ntel\n");
            files.write("m.tvp", projectOver(way == Way::AddFiles ? std::vector<std::string>{"ok.lus"}
                                                                  : std::vector<std::string>{"ok.lus", "latin.lus"},
                                             "t"));
            ASSERT_TRUE(controller.openFile(files.path("m.tvp")));
            if (way == Way::AddFiles) {
                whenFileDialogOpensChoose("latin.lus");
                form.updateActions();
                chooseMenuEntry(form, "Project", "Add Files...");
                session.activate();
                ASSERT_TRUE(controller.getProject().containsFile(files.path("latin.lus")));
            }
            if (way == Way::CompiledFromTheTree) {
                // It compiled at the open; changed since outside, it is compiled from the project tree.
                files.write("latin.lus", c.text);
                int index = 0;
                while (controller.getProject().getFile(index) != files.path("latin.lus")) {
                    ++index;
                }
                controller.compileByProjectTreeIndex(0, index);
            }
            EXPECT_NE(paneText(form).find(c.fault), std::string::npos) << paneText(form);
            for (const char* command :
                 {"ProjectRunStep1", "ProjectRunStep1", "ProjectGenerateCode1", "ProjectGenerateCode1"}) {
                SCOPED_TRACE(command);
                runOnClearPane(form, command);
                const std::string pane = paneText(form);
                EXPECT_FALSE(controller.getSimulator().isRunning()) << pane;
                EXPECT_FALSE(std::filesystem::exists(files.path("model.c")));
                EXPECT_NE(pane.find(c.fault), std::string::npos) << pane;
                EXPECT_EQ(pane.find("[2002]"), std::string::npos) << pane;
                EXPECT_EQ(lastLine(form), std::string(command[7] == 'R' ? "The simulation was not started"
                                                                        : "The code was not generated") +
                                              ": compiling the project failed in latin.lus.");
            }
            EXPECT_FALSE(controller.compileProject());
            EXPECT_TRUE(session.dialogs().shown().empty());

            // Mended on disk: the next command compiles it and runs.
            files.write("latin.lus", head + "  y = x + 1;\ntel\n");
            form.updateActions();
            form.action("ProjectRunStep1")->trigger();
            EXPECT_TRUE(controller.getSimulator().isRunning()) << paneText(form);
            form.updateActions();
            form.action("ProjectGenerateCode1")->trigger();
            EXPECT_TRUE(std::filesystem::exists(files.path("model.c"))) << paneText(form);
        }
    }
}

TEST(RunMessages, AMathFunctionOutsideItsDomainSaysWhatWentWrong) {
    MainWindowSession session("shell-run-sqrt");
    openAndSimulate(session, "node t(x : real) returns (y : real);\nlet\n  y = sqrt(x - 1.0);\ntel\n");
    ASSERT_EQ(session.dialogs().shown().size(), 1u) << paneText(session.form());
    EXPECT_EQ(
        session.dialogs().shown()[0].text,
        "Math error at instant 0 for variable y in expression 'sqrt(x - 1.0)' at line 3, column 7 of node t: "
        "Square root of a negative number");
}

// A call that does not fit the node it calls, which is defined, stops
// Simulate and Generate Code with one message at the call, each time.
TEST(RunMessages, ACallThatDoesNotFitItsNodeStopsSimulateAndGenerateAtTheCallAlone) {
    struct Case {
        const char* equation;
        const char* message;
    };
    const Case cases[] = {
        {"  y = g(x, x);",
         ":3,7> [3015] Too many parameters in expression 'g(x, x)' at line 3, column 7 of node t."},
        {"  (y, y) = g(x);",
         ":3,12> [3016] Too many lvalues in expression 'g(x)' at line 3, column 12 of node t."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equation);
        MainWindowSession session("shell-run-fit");
        const ScratchFolder& files = session.files();
        files.write("t.lus", std::string("node t(x : real) returns (y : real);\nlet\n") + c.equation +
                                 "\ntel\nnode g(a : real) returns (b : real);\nlet\n  b = a;\ntel\n");
        files.write("t.tvp", projectOver({"t.lus"}, "t"));
        Controller& controller = session.controller();
        ASSERT_TRUE(controller.openFile(files.path("t.tvp")));
        for (const char* command : {"ProjectRunStep1", "ProjectRunStep1", "ProjectGenerateCode1"}) {
            SCOPED_TRACE(command);
            runOnClearPane(session.form(), command);
            const std::string pane = paneText(session.form());
            EXPECT_FALSE(controller.getSimulator().isRunning());
            EXPECT_FALSE(std::filesystem::exists(files.path("model.c")));
            const std::string message = "<t> <" + files.path("t.lus") + c.message;
            const std::size_t at = pane.find(message);
            ASSERT_NE(at, std::string::npos) << pane;
            EXPECT_EQ(pane.find(message, at + message.size()), std::string::npos) << "said once: " << pane;
            EXPECT_EQ(pane.find("[2007]"), std::string::npos) << pane;
        }
    }
}

TEST(RunMessages, ACallThatDropsAnOutputRunsAndGeneratesWithAWarningAtTheCall) {
    MainWindowSession session("shell-run-dropped");
    const ScratchFolder& files = session.files();
    files.write("t.lus", "node t(x : real) returns (y : real);\nlet\n  y = 1.0 + g(x);\ntel\n"
                         "node g(a : real) returns (b, d : real);\nlet\n  b = a;\n  d = -a;\ntel\n");
    files.write("t.tvp", projectOver({"t.lus"}, "t"));
    Controller& controller = session.controller();
    ASSERT_TRUE(controller.openFile(files.path("t.tvp")));
    const std::string warning = "<t> <" + files.path("t.lus") +
                                ":3,13> [3024] Warning: Only the first of the 2 outputs of node g is used in "
                                "expression 'g(x)' at line 3, column 13 of node t.";
    EXPECT_NE(paneText(session.form()).find(warning), std::string::npos) << paneText(session.form());
    session.form().updateActions();
    session.form().action("ProjectRunStep1")->trigger();
    EXPECT_TRUE(controller.getSimulator().isRunning()) << paneText(session.form());
    session.form().updateActions();
    session.form().action("ProjectGenerateCode1")->trigger();
    EXPECT_TRUE(std::filesystem::exists(files.path("model.c"))) << paneText(session.form());
}

// A recursion through three files: each "called by" line points at the
// call in its file, as the message that opens it does for a click.
TEST(RunMessages, ARecursionThroughThreeFilesPointsAtEachCall) {
    MainWindowSession session("shell-run-recursion");
    const ScratchFolder& files = session.files();
    files.write("a.lus", "node A(x : real) returns (y : real);\nlet\n  y = B(x);\ntel\n");
    files.write("b.lus", "node B(x : real) returns (y : real);\nlet\n  y = 2.0 * C(x);\ntel\n");
    files.write("c.lus", "node C(x : real) returns (y : real);\nlet\n  y = A(x) + x;\ntel\n");
    files.write("t.tvp", projectOver({"a.lus", "b.lus", "c.lus"}, "A"));
    Controller& controller = session.controller();
    ASSERT_TRUE(controller.openFile(files.path("t.tvp")));
    for (const char* command : {"ProjectRunStep1", "ProjectGenerateCode1"}) {
        SCOPED_TRACE(command);
        runOnClearPane(session.form(), command);
        EXPECT_FALSE(controller.getSimulator().isRunning());
        EXPECT_FALSE(std::filesystem::exists(files.path("model.c")));
        const std::string pane = paneText(session.form());
        const std::string expected =
            "<A> [2006] Recursion in node A.\n"
            "   <C> <" + files.path("c.lus") + ":3,7> called by C in expression 'A(x)' at line 3, column 7\n"
            "   <B> <" + files.path("b.lus") +
            ":3,13> called by B in expression 'C(x)' at line 3, column 13\n"
            "   <A> <" + files.path("a.lus") + ":3,7> called by A in expression 'B(x)' at line 3, column 7\n";
        EXPECT_NE(pane.find(expected), std::string::npos) << pane;
    }
    // A detail line's place opens its file.
    controller.openLocation(files.path("c.lus") + ":3,7");
    EXPECT_EQ(controller.getDocument(session.form().activeTabIndex()).source->getFilename(),
              files.path("c.lus"));
}

// In schematics the call of each line is an instance, which a click on
// the line selects in its sheet.
TEST(RunMessages, ARecursionThroughSchematicsNamesEachInstance) {
    MainWindowSession session("shell-run-recursion-sheets");
    session.copySample();
    const ScratchFolder& files = session.files();
    files.write("inner.tvs", R"(<quentafile version="1.0">
   <schematic name="inner" width="480" height="240">
      <binstance name="u" block="IntInput" x="64" y="96"/>
      <binstance name="a" block="top" x="176" y="88"/>
      <binstance name="y" block="IntOutput" x="352" y="96"/>
      <connection name="u" port1="u.o" port2="a.speed"/>
      <connection name="y" port1="a.total" port2="y.i0"/>
   </schematic>
</quentafile>
)");
    Controller& controller = session.controller();
    ASSERT_TRUE(controller.openFile(files.path("sample.tvp")));
    session.form().updateActions();
    session.form().action("ProjectRunStep1")->trigger();
    EXPECT_FALSE(controller.getSimulator().isRunning());
    const std::string pane = paneText(session.form());
    EXPECT_NE(pane.find("<top> [2006] Recursion in node top.\n"
                        "   <inner:a> called by inner in equation a\n"
                        "   <top:sum> called by top in equation sum\n"),
              std::string::npos)
        << pane;
    const std::optional<std::string> link = linkAt("   <inner:a> called by inner in equation a", 5);
    ASSERT_TRUE(link.has_value());
    controller.openLocation(*link);
    EXPECT_EQ(controller.getDocument(session.form().activeTabIndex()).source->getFilename(),
              files.path("inner.tvs"));
}

} // namespace

// A fault the compile says once and as it is, and Simulate and Generate Code
// (which compile the file again, its tab changed) the same: a tuple that no
// call gives, the operation that meets a bool, a character refused, an
// output without a source and an unbound input at their places.
TEST(RunMessages, EachFaultIsOneMessageAtItsPlaceInEveryCommand) {
    struct Case {
        const char* text;
        const char* message; ///< after "<", the path comes first unless the line names the node
        std::vector<const char*> unsaid;
    };
    const std::string g = "node g(a : real) returns (b, d : real);\nlet\n  b = a;\n  d = a;\ntel\n";
    const std::string h = "node h(a, c : real) returns (b : real);\nlet\n  b = a + c;\ntel\n";
    const Case cases[] = {
        {"node t(x : real, s : bool) returns (y, z : real);\nlet\n  (y, z) = g(x) and s;\ntel\n",
         "{path}:12,23> [1107] Tuple lvalues not allowed for primitive operations.",
         {"[3024]", "[3017]", "[2002]"}},
        {"node t(x : bool) returns (y : int);\nlet\n  y = 2 * 3 + x;\ntel\n",
         "t> <{path}:12,7> [3023] Operation Add in expression '2 * 3 + x' at line 12, column 7 of node t needs "
         "numeric operands, not bool.",
         {"Mult"}},
        {"node t(x : real) returns (y : real);\nlet\n  y = x + 1.0; \xC3\xA9\ntel\n",
         "{path}:12,16> [1110] Character '\xC3\xA9' not allowed outside comments.", {"[1101]"}},
        {"node t(x : real) returns (y, z : real);\nlet\n  y = x;\ntel\n",
         "t.z> <{path}:10,30> [2002] Output z has no source in node t.", {}},
        {"node t(x : real) returns (y : real);\nlet\n  y = h(g(x));\ntel\n",
         "t> <{path}:12,7> [3004] Unbound input c in expression 'h(g(x))' at line 12, column 7 of node t.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MainWindowSession session("shell-run-one-message");
        const ScratchFolder& files = session.files();
        // The called nodes come first: the caller is checked against them at once.
        files.write("t.lus", g + h + c.text);
        files.write("t.tvp", projectOver({"t.lus"}, "t"));
        std::string message = std::string("<") + c.message;
        message.replace(message.find("{path}"), 6, files.path("t.lus"));
        Controller& controller = session.controller();
        ASSERT_TRUE(controller.openFile(files.path("t.tvp")));
        ASSERT_TRUE(controller.openFile(files.path("t.lus")));
        const std::shared_ptr<Source> top = controller.getDocument(session.form().activeTabIndex()).source;
        for (const char* command : {"", "ProjectRunStep1", "ProjectGenerateCode1"}) {
            SCOPED_TRACE(command);
            if (*command != '\0') {
                top->setModified();
                runOnClearPane(session.form(), command);
                EXPECT_FALSE(controller.getSimulator().isRunning());
                EXPECT_FALSE(std::filesystem::exists(files.path("model.c")));
            }
            const std::string pane = paneText(session.form());
            const std::size_t at = pane.find(message);
            ASSERT_NE(at, std::string::npos) << pane;
            EXPECT_EQ(pane.find(message, at + message.size()), std::string::npos) << "said once: " << pane;
            for (const char* unsaid : c.unsaid) {
                EXPECT_EQ(pane.find(unsaid), std::string::npos) << pane;
            }
        }
    }
}

// A call that dropped outputs of a node defined again, in the same file,
// with one output drops nothing: the warning goes with the node it was about.
TEST(RunMessages, AWarningOfDroppedOutputsGoesWithTheNodeItWasAbout) {
    MainWindowSession session("shell-run-dropped-again");
    const ScratchFolder& files = session.files();
    files.write("t.lus", "node g(a : real) returns (b, d : real);\nlet\n  b = a;\n  d = a;\ntel\n"
                         "node t(x : real) returns (y : real);\nlet\n  y = g(x);\ntel\n"
                         "node g(a : real) returns (b : real);\nlet\n  b = -a;\ntel\n");
    files.write("t.tvp", projectOver({"t.lus"}, "t"));
    Controller& controller = session.controller();
    ASSERT_TRUE(controller.openFile(files.path("t.tvp")));
    ASSERT_TRUE(controller.openFile(files.path("t.lus")));
    const std::shared_ptr<Source> top = controller.getDocument(session.form().activeTabIndex()).source;
    auto& text = dynamic_cast<TextSource&>(*top);
    for (const char* command : {"", "ProjectRunStep1", "ProjectGenerateCode1"}) {
        SCOPED_TRACE(command);
        if (*command != '\0') {
            // An edit that changes what the compile reads: an unchanged tab
            // is not compiled again, and says nothing again.
            text.setText(text.getText() + "\n");
            top->setModified();
            runOnClearPane(session.form(), command);
        }
        const std::string pane = paneText(session.form());
        EXPECT_EQ(pane.find("[3024]"), std::string::npos) << pane;
        EXPECT_NE(pane.find("[2017]"), std::string::npos) << pane;
    }
    EXPECT_TRUE(controller.getSimulator().isRunning());
    EXPECT_TRUE(std::filesystem::exists(files.path("model.c")));
}

// While a call names no node, every file is compiled again: the pane lists
// the project's files, not the standard blocks the user never opened.
TEST(RunMessages, AnUnresolvedCallListsOnlyTheFilesTheUserMade) {
    MainWindowSession session("shell-run-listed");
    const ScratchFolder& files = session.files();
    files.write("t.lus", "node t(x : real) returns (y : real);\nlet\n  y = x;\ntel\n");
    files.write("u.lus", "node u(x : real) returns (y : real);\nlet\n  y = nosuch(x);\ntel\n");
    files.write("t.tvp", projectOver({"t.lus", "u.lus"}, "t"));
    Controller& controller = session.controller();
    ASSERT_TRUE(controller.openFile(files.path("t.tvp")));
    ASSERT_NE(controller.getLibrary().findBlock("Concat"), nullptr);
    runOnClearPane(session.form(), "ProjectRunStep1");
    std::istringstream lines(paneText(session.form()));
    std::vector<std::string> compiled;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Compiling ")) {
            compiled.push_back(line);
        }
    }
    EXPECT_EQ(compiled, (std::vector<std::string>{"Compiling t.lus", "Compiling u.lus"}));
    EXPECT_NE(paneText(session.form()).find("compiling the project failed in u.lus."), std::string::npos);
    // The standard blocks are still there to call.
    EXPECT_NE(controller.getLibrary().findBlock("Concat"), nullptr);
}
