/*
 * Drives a real Controller through start, opening and closing of documents, link lookup and exit,
 * with a fake window, scripted dialogs and scratch folders around it. A test first writes the
 * options and documents it needs, then builds the controller with make or started, which share the
 * fixture's view and dialogs. What happened is read back from the tabs, messages and counters the
 * view recorded, from the questions shown, and from the bytes on disk. Options must be written
 * before init reads them, and a dialog answer must be queued before the call that asks.
 */
#include "ShellFakes.h"
#include "support/TestSupport.h"

#include "foundation/Source.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "platform/ScriptedDialogs.h"
#include "shell/Controller.h"
#include "shell/DefaultSource.h"
#include "shell/MessageLinks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// NAME in capitals is the placeholder that schematicText fills; the attribute called name is in
// lower case, so a case-sensitive search passes over it.
const char* const smallSchematic = R"(<quentafile version="1.0">
   <schematic name="NAME" width="320" height="200">
      <binstance name="x" block="IntInput" x="32" y="56"/>
   </schematic>
</quentafile>
)";

// Replaces the first NAME alone, four characters, with a name of any length:
// schematicText("Alpha") gives name="Alpha". A second placeholder in the text would stay as it is.
std::string schematicText(const std::string& name) {
    std::string text = smallSchematic;
    text.replace(text.find("NAME"), 4, name);
    return text;
}

/// A program folder with the primitives and an empty standard library, the
/// options file in a scratch place, scripted dialogs, a fake window.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest() : program("shell-program"), files("shell-files") {
        std::filesystem::copy_file(std::string(QUENTA_SOURCE_DIR) + "/resources/Primitive.xml",
                                   program.path("Primitive.xml"));
        std::filesystem::create_directory(program.path("Standard"));
        Dialogs::install(&dialogs);
    }
    // The controller goes first, while the scripted dialogs are still installed, because its
    // destructor closes the frames that are still open. The installed pointer is then cleared,
    // since dialogs is a member and dies with the fixture.
    ~ControllerTest() override {
        controller.reset();
        Dialogs::install(nullptr);
    }

    // Builds the controller without starting it, so that a test can catch what init throws and
    // still use the controller afterwards. The new controller is built before the assignment
    // destroys an old one; tests that start several times therefore reset the pointer between
    // rounds.
    Controller& make(std::vector<std::string> commandLine = {"quenta"}) {
        ControllerSetup setup;
        setup.commandLine = std::move(commandLine);
        setup.programFolder = program.folder();
        setup.optionsPath = files.path("config/Quenta/Options.xml");
        setup.frames = &view;
        controller = std::make_unique<Controller>(std::move(setup));
        return *controller;
    }
    // For starts that are expected to succeed: an exception from init would leave this method and
    // fail the test.
    Controller& started(std::vector<std::string> commandLine = {"quenta"}) {
        make(std::move(commandLine)).init(view);
        return *controller;
    }
    // Wraps the given elements in an options file at the path that make hands to the controller.
    // Call it before started, as the options are read during init.
    void writeOptions(const std::string& keys) {
        std::filesystem::create_directories(files.path("config/Quenta"));
        files.write("config/Quenta/Options.xml",
                    "<quentafile version=\"1.0\">\n   <options>\n" + keys + "   </options>\n</quentafile>\n");
    }
    // Writes the file anew at each call and only returns its path; opening it is left to the test.
    std::string schematicFile(const std::string& name) {
        files.write(name + ".tvs", schematicText(name));
        return files.path(name + ".tvs");
    }
    // Uses EXPECT because ASSERT needs a function that returns void. After a failed open the
    // lookup gives 0, the entry that never holds a document, and the test goes on with that.
    int openedSlot(const std::string& path) {
        EXPECT_TRUE(controller->openFile(path));
        return controller->slotOfFile(path);
    }

    // Members are destroyed from the last to the first, so the controller goes before the view and
    // dialogs it points to, and the folders go last.
    ScratchFolder program;
    ScratchFolder files;
    ScriptedDialogs dialogs;
    FakeView view;
    std::unique_ptr<Controller> controller;
};

// The baseline of a plain start. Without an options file no placement is applied and the recent
// menu is not touched, while the project tree is filled exactly once.
TEST_F(ControllerTest, StartsWithDefaultsWhenThereIsNoOptionsFile) {
    Controller& c = started();
    EXPECT_NE(c.getLibrary().findBlock("Add"), nullptr);
    // Replaced primitives are offered only by the standard library.
    EXPECT_EQ(c.getLibrary().findBlock("Input"), nullptr);
    ASSERT_NE(view.signalsTab, nullptr);
    EXPECT_EQ(c.getSimulator().getSignalsFrame(), view.signalsTab);
    // An ASSERT, since the next lines index the generators and would read past the end if there
    // were fewer.
    ASSERT_EQ(c.getCompiler().getCodeGeneratorCount(), 2u);
    EXPECT_EQ(c.getCompiler().getCodeGenerator(0)->getName(), "C/C++/Java");
    EXPECT_EQ(c.getCompiler().getCodeGenerator(1)->getName(), "VHDL");
    EXPECT_EQ(view.withdrawn,
              (std::vector<WithdrawnCommand>{WithdrawnCommand::NewLustreFile, WithdrawnCommand::Tune,
                                             WithdrawnCommand::BlocksEditSymbol}));
    EXPECT_EQ(view.helpFile, program.folder() + "help/index.html");
    EXPECT_EQ(view.placementsApplied, 0);
    EXPECT_EQ(view.recentMenuUpdates, 0);
    EXPECT_TRUE(view.tabs.empty());
    EXPECT_EQ(view.projectTreeUpdates, 1);
    // With no project open, the project's directory is the program folder.
    EXPECT_EQ(c.getProject().getDirectory(), program.folder());
    EXPECT_EQ(c.getDocument(0).kind, DocumentKind::Empty);
}

// Builds its own controller on the source tree's resources, because the fixture's program folder
// has an empty Standard folder. The block must be known to the library and its node to the
// compiler, as the two are looked up separately.
TEST_F(ControllerTest, LoadsTheStandardLibraryOfTheProgramFolder) {
    ControllerSetup setup;
    setup.programFolder = std::string(QUENTA_SOURCE_DIR) + "/resources/";
    setup.optionsPath = files.path("Options.xml");
    Controller c(std::move(setup));
    c.init(view);
    ASSERT_NE(c.getLibrary().findBlock("Input"), nullptr);
    EXPECT_EQ(c.getLibrary().findBlock("Input")->getKind(), BlockKind::Standard);
    EXPECT_NE(c.getCompiler().findNode("Input"), nullptr);
    c.closeFrames();
}

// The last project named here does not exist, and the options ask for it. The start must still
// succeed with one tab, that of the file on the command line.
TEST_F(ControllerTest, CommandLineFileWinsOverTheLastProject) {
    const std::string path = schematicFile("Alpha");
    writeOptions("      <openlastproject>1</openlastproject>\n"
                 "      <lastprojectfilename>" +
                 files.path("missing.tvp") + "</lastprojectfilename>\n");
    started({"quenta", path});
    ASSERT_EQ(view.tabs.size(), 1u);
    EXPECT_EQ(view.tabs[0].caption, "Alpha.tvs");
    // The view's list counts from 0 but the document table from 1, as entry 0 stays empty; the
    // first tab therefore has index 1.
    EXPECT_EQ(view.tabs[0].index, 1);
    EXPECT_EQ(controller->currentFileName(), path);
    EXPECT_EQ(controller->getDocument(1).kind, DocumentKind::Owned);
}

TEST_F(ControllerTest, OpensTheLastProjectWhenTheOptionsSaySo) {
    files.write("demo.tvp", "<quentafile version=\"1.0\">\n   <project>\n   </project>\n</quentafile>\n");
    struct Case {
        const char* openLast;
        bool opened;
    };
    for (const Case& c : {Case{"1", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.openLast);
        writeOptions(std::string("      <openlastproject>") + c.openLast +
                     "</openlastproject>\n      <lastprojectfilename>" + files.path("demo.tvp") +
                     "</lastprojectfilename>\n");
        started();
        EXPECT_EQ(controller->getProject().getFilename(), c.opened ? files.path("demo.tvp") : "");
        controller.reset();
    }
}

// Both sizes must be above zero. A width of 0 blocks the placement even though the height is 500
// and the maximized flag is set, and a height of -1 blocks it with a width of 700.
TEST_F(ControllerTest, RestoresThePlacementOnlyWhenWidthAndHeightArePositive) {
    struct Case {
        const char* keys;
        int applied;
        bool maximized;
    };
    const Case cases[] = {
        {"<windowx>5</windowx><windowy>6</windowy><windowwidth>700</windowwidth><windowheight>500</"
         "windowheight>",
         1, false},
        {"<windowwidth>0</windowwidth><windowheight>500</windowheight><windowmaximized>1</windowmaximized>",
         0, false},
        {"<windowwidth>700</windowwidth><windowheight>-1</windowheight>", 0, false},
        {"<windowwidth>700</windowwidth><windowheight>500</windowheight><windowmaximized>1</windowmaximized>",
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        view.placementsApplied = 0;
        writeOptions(std::string("      ") + c.keys + "\n");
        started();
        EXPECT_EQ(view.placementsApplied, c.applied);
        // Here an options file exists, so the recent menu is updated even in the rounds whose
        // placement is rejected.
        EXPECT_EQ(view.recentMenuUpdates > 0, true);
        // The placement is compared only where one was applied; otherwise the view still holds
        // what it had before the round.
        if (c.applied) {
            EXPECT_EQ(view.placement.maximized, c.maximized);
            EXPECT_EQ(view.placement.width, 700);
        }
        controller->closeFrames();
        controller.reset();
        view.recentMenuUpdates = 0;
    }
}

// The error is thrown only at the end of init: the primitives are loaded and the project tree has
// been updated by the time the caller sees it.
TEST_F(ControllerTest, AnOptionsFileWithoutOptionsIsReportedOnceTheStartIsComplete) {
    std::filesystem::create_directories(files.path("config/Quenta"));
    files.write("config/Quenta/Options.xml", "<quentafile version=\"1.0\">\n</quentafile>\n");
    make();
    EXPECT_EQ(thrownText([&] { controller->init(view); }),
              files.path("config/Quenta/Options.xml") + " contains no options.\nThe file was set aside as " +
                  files.path("config/Quenta/Options.xml") +
                  ".damaged; the options start from their defaults.");
    EXPECT_NE(controller->getLibrary().findBlock("Add"), nullptr);
    EXPECT_EQ(view.projectTreeUpdates, 1);
}

TEST_F(ControllerTest, ADamagedOptionsFileStillOpensTheFileNamedOnTheCommandLine) {
    const std::string path = files.path("config/Quenta/Options.xml");
    const std::string alpha = schematicFile("Alpha");
    std::filesystem::create_directories(files.path("config/Quenta"));
    files.write("config/Quenta/Options.xml", "<quentafile version=\"1.0\">\n   <options>\n");
    make({"quenta", alpha});
    EXPECT_EQ(thrownText([&] { controller->init(view); }),
              "XML Parse error in " + path + ": (3,2): Unexpected end of file\nThe file was set aside as " +
                  path + ".damaged; the options start from their defaults.");
    ASSERT_EQ(view.tabs.size(), 1u);
    EXPECT_EQ(view.tabs[0].caption, "Alpha.tvs");
    EXPECT_EQ(controller->currentFileName(), alpha);
    EXPECT_EQ(view.projectTreeUpdates, 1);

    // Both errors are told when the file cannot be opened either.
    controller.reset();
    // The first half left a .damaged copy behind, so this file is set aside as .damaged2. The
    // message then carries the options error first and the failed open after it, joined by a
    // newline.
    files.write("config/Quenta/Options.xml", "<quentafile version=\"1.0\">\n</quentafile>\n");
    make({"quenta", files.path("missing.tvs")});
    EXPECT_EQ(thrownText([&] { controller->init(view); }),
              path + " contains no options.\nThe file was set aside as " + path +
                  ".damaged2; the options start from their defaults.\nFailed to open " +
                  files.path("missing.tvs") + " for reading: No such file or directory");
}

TEST_F(ControllerTest, ADamagedOptionsFileThatIsALinkStaysALink) {
    // The user keeps the options with other settings and links them in.
    const std::string path = files.path("config/Quenta/Options.xml");
    const std::string kept = files.path("dotfiles/Options.xml");
    const std::string damaged = "<quentafile version=\"1.0\">\n   <options>\n";
    std::filesystem::create_directories(files.path("config/Quenta"));
    std::filesystem::create_directories(files.path("dotfiles"));
    files.write("dotfiles/Options.xml", damaged);
    // A relative target is resolved from the folder of the link: two steps up from config/Quenta
    // is the root of the scratch folder, where dotfiles lies.
    std::filesystem::create_symlink("../../dotfiles/Options.xml", path);
    make();
    EXPECT_EQ(thrownText([&] { controller->init(view); }),
              "XML Parse error in " + path + ": (3,2): Unexpected end of file\nThe file was set aside as " +
                  path + ".damaged; the options start from their defaults.");
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    // The set-aside file must hold the content itself. Were it a link to the same target, the
    // write at exit would change the copy too.
    EXPECT_FALSE(std::filesystem::is_symlink(path + ".damaged"));
    EXPECT_EQ(readBinaryFile(path + ".damaged"), damaged);

    // Exit writes through the link.
    ASSERT_TRUE(controller->shutdown());
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    Options written;
    // Loads from the link's target and not through the link, which shows that the exit wrote to
    // the user's real file.
    ASSERT_TRUE(loadOptionsFile(written, kept));
    EXPECT_EQ(readBinaryFile(path + ".damaged"), damaged);
}

// Exit stores the project the user last dealt with. A session that never had a project keeps the
// old entry, one that opened another stores that, and one that closed its project stores an empty
// name, so nothing is reopened.
TEST_F(ControllerTest, TheLastProjectStaysUnlessTheUserHadAProjectSince) {
    const std::string demo = files.path("demo.tvp");
    const std::string other = files.path("other.tvp");
    for (const std::string& project : {demo, other}) {
        files.write(fileNameOf(project),
                    "<quentafile version=\"1.0\">\n   <project>\n   </project>\n</quentafile>\n");
    }
    const std::string alpha = schematicFile("Alpha");
    struct Case {
        const char* what;
        std::vector<std::string> commandLine;
        // Runs between start and exit. An ASSERT inside such a lambda leaves only the lambda, so
        // the checks after it still run.
        std::function<void(Controller&)> session;
        std::string last;
    };
    const Case cases[] = {
        // `quenta Alpha.tvs`, then Exit: the next plain start opens demo again.
        {"a file of its own", {"quenta", alpha}, [](Controller&) {}, demo},
        {"a file of its own, then a project",
         {"quenta", alpha},
         [&](Controller& c) { ASSERT_TRUE(c.openFile(other)); },
         other},
        {"the last project, closed", {"quenta"}, [](Controller& c) { ASSERT_TRUE(c.closeProject()); }, ""},
        {"the last project", {"quenta"}, [](Controller&) {}, demo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeOptions("      <openlastproject>1</openlastproject>\n      <lastprojectfilename>" + demo +
                     "</lastprojectfilename>\n");
        started(c.commandLine);
        c.session(*controller);
        // The options reach the disk during shutdown, so the file can be read back only after it.
        ASSERT_TRUE(controller->shutdown());
        Options written;
        ASSERT_TRUE(loadOptionsFile(written, controller->getOptionsPath()));
        EXPECT_EQ(written.lastprojectfilename, c.last);
        controller.reset();
    }
}

// Each round puts the same mark, or none, in front of every XML file, has the controller read them
// all, saves four of them and compares how they begin.
TEST_F(ControllerTest, EveryXmlFileReadsWithOrWithoutAByteOrderMarkAndItsSaveKeepsWhatItHad) {
    // Editors put the mark first; a file read with it is written back with it, one read without it without.
    const std::string primitives = readBinaryFile(program.path("Primitive.xml"));
    const std::string counter =
        readBinaryFile(std::string(QUENTA_SOURCE_DIR) + "/resources/Standard/Dynamic/Counter.tvs");
    const std::string optionsPath = files.path("config/Quenta/Options.xml");
    std::filesystem::create_directories(files.path("config/Quenta"));
    for (const std::string& mark : {std::string(), std::string(utf8ByteOrderMark)}) {
        SCOPED_TRACE(mark.empty() ? "without a mark" : "with a mark");
        // Uses the text read before the loop, because the round before saved over this file
        // through the controller.
        program.write("Primitive.xml", mark + primitives);
        program.write("Standard/Counter.tvs", mark + counter);
        files.write("config/Quenta/Options.xml", mark + "<quentafile version=\"1.0\">\n   <options>\n"
                                                        "      <defaultgridsize>8</defaultgridsize>\n"
                                                        "   </options>\n</quentafile>\n");
        const std::string project = files.path("demo.tvp");
        files.write("demo.tvp", mark +
                                    "<quentafile version=\"1.0\">\n   <project>\n"
                                    "      <file filename=\"Alpha.tvs\"/>\n   </project>\n</quentafile>\n");
        const std::string alpha = files.path("Alpha.tvs");
        files.write("Alpha.tvs", mark + schematicText("Alpha"));
        const std::string settings = files.path("view.tvg");
        files.write("view.tvg", mark + "<quentafile version=\"1.0\">\n   <signalsettings/>\n</quentafile>\n");
        files.write("log.csv", "time,x\n0,1\n1,2\n");

        // Read: the options, the primitives, the standard library, a project, its member, signal settings.
        started();
        // A mark taken for bad XML would have led to a set-aside copy, so its absence shows that
        // the options were parsed.
        EXPECT_FALSE(fileExists(optionsPath + ".damaged"));
        EXPECT_EQ(controller->getOptions().defaultgridsize, 8);
        EXPECT_NE(controller->getLibrary().findBlock("Add"), nullptr);
        EXPECT_NE(controller->getCompiler().findNode("Counter"), nullptr);
        ASSERT_TRUE(controller->openFile(project));
        EXPECT_NE(controller->getCompiler().findNode("Alpha"), nullptr);
        const int slot = openedSlot(alpha);
        // The data file is opened first so that there is a data tab to take the signal settings
        // opened next.
        ASSERT_TRUE(controller->openFile(files.path("log.csv")));
        dialogs.answerButton(IDOK);
        ASSERT_TRUE(controller->openFile(settings));
        EXPECT_EQ(view.dataTab->settingsRead, 1);
        EXPECT_EQ(dialogs.shown().size(), 1u) << "the question alone, no error";

        // Written back: the schematic, the project, the primitives and, at the end, the options.
        Source& schematic = *controller->getDocument(slot).source;
        schematic.setModified();
        ASSERT_TRUE(controller->saveSource(schematic, ""));
        ASSERT_TRUE(controller->saveProject(""));
        DefaultSource primitivesSource(program.path("Primitive.xml"));
        dialogs.answerButton(IDOK);
        ASSERT_TRUE(controller->saveSource(primitivesSource, ""));
        ASSERT_TRUE(controller->shutdown());
        for (const std::string& path : {alpha, project, program.path("Primitive.xml"), optionsPath}) {
            SCOPED_TRACE(path);
            // The opening "<quentafile" is 11 characters long, so 11 bytes are compared without a
            // mark and 14 with the three-byte one. Starting at byte 0 catches a lost mark, an
            // added one and a doubled one.
            EXPECT_EQ(readBinaryFile(path).substr(0, mark.size() + 11), mark + "<quentafile");
        }
        controller.reset();
        // Forgets the questions of this round, as the next one expects to find exactly one after
        // opening the settings.
        dialogs.clear();
    }
}

// Exit writes default options to the usual path, so the damaged text must be out of the way by
// then. The second round finds .damaged taken and must use .damaged2.
TEST_F(ControllerTest, ADamagedOptionsFileIsSetAsideBeforeExitWritesTheDefaults) {
    const std::string path = files.path("config/Quenta/Options.xml");
    // Cut short: the recent projects and settings are the user's all the same.
    const std::string damaged = "<quentafile version=\"1.0\">\n   <options>\n      <recentproject>/p/"
                                "demo.tvp</recentproject>\n      <showgrid>0</showgrid>\n";
    std::filesystem::create_directories(files.path("config/Quenta"));
    // An older damaged copy is not replaced either.
    for (const std::string aside : {".damaged", ".damaged2"}) {
        SCOPED_TRACE(aside);
        files.write("config/Quenta/Options.xml", damaged);
        make();
        EXPECT_EQ(thrownText([&] { controller->init(view); }),
                  "XML Parse error in " + path +
                      ": (5,2): Unexpected end of file\nThe file was set aside as " + path + aside +
                      "; the options start from their defaults.");
        ASSERT_TRUE(controller->shutdown());
        EXPECT_EQ(readBinaryFile(path + aside), damaged);
        Options written;
        ASSERT_TRUE(loadOptionsFile(written, path));
        // The damaged file held one complete recentproject element before the break. None of it
        // may slip into the defaults, so the written list is empty.
        EXPECT_TRUE(written.recentproject.empty());
        controller.reset();
    }
}

TEST_F(ControllerTest, ADamagedOptionsFileThatCannotBeSetAsideIsNeverWrittenOver) {
    const std::string path = files.path("config/Quenta/Options.xml");
    std::filesystem::create_directories(files.path("config/Quenta"));
    files.write("config/Quenta/Options.xml", "<quentafile version=\"1.0\">\n</quentafile>\n");
    // Every name it could be set aside under is taken.
    files.write("config/Quenta/Options.xml.damaged", "older");
    // Together with the file above, this takes .damaged and .damaged2 up to .damaged100, 100 names
    // in all. With one of them free, the file would be set aside and the test would not reach its
    // case.
    for (int copy = 2; copy <= 100; ++copy) {
        files.write("config/Quenta/Options.xml.damaged" + std::to_string(copy), "older");
    }
    make();
    EXPECT_EQ(thrownText([&] { controller->init(view); }),
              path + " contains no options.\nThe file could not be set aside (File exists); it is left "
                     "as it is, and the options are not saved.");
    // Exit still succeeds when saving is switched off; it leaves the file byte for byte as it was.
    ASSERT_TRUE(controller->shutdown());
    EXPECT_EQ(readBinaryFile(path), "<quentafile version=\"1.0\">\n</quentafile>\n");
}

// One bad library file must not stop the start: started would let an exception through, so the
// error has to arrive as a line in the message pane.
TEST_F(ControllerTest, ADamagedBlockFileOfTheLibraryIsNamedWithItsBlock) {
    std::filesystem::create_directories(program.path("Standard/Math"));
    program.write("Standard/Math/Bad.tvs", R"(<quentafile version="1.0">
   <block name="Bad" width="32" height="32">
      <port name="a" kind="in"/>
   </block>
</quentafile>
)");
    started();
    // The last word before the full stop is the rejected value of the kind attribute, "in", where
    // the sheets use "input".
    const std::string expected =
        "Block Bad in " + program.path("Standard/Math/Bad.tvs") + ": Unknown port kind in.";
    EXPECT_NE(std::find(view.messages.begin(), view.messages.end(), expected), view.messages.end())
        << ::testing::PrintToString(view.messages);
}

TEST_F(ControllerTest, ShutdownWritesTheOptionsAndCreatesTheirFolder) {
    started();
    // Set after the start, because shutdown asks the view for its placement at that moment. The
    // order is x, y, width, height, maximized.
    view.placement = {40, 50, 900, 700, true};
    ASSERT_TRUE(controller->shutdown());

    Options written;
    ASSERT_TRUE(loadOptionsFile(written, controller->getOptionsPath()));
    EXPECT_EQ(written.lastprojectfilename, "");
    EXPECT_EQ(written.windowx, 40);
    EXPECT_EQ(written.windowy, 50);
    EXPECT_EQ(written.windowwidth, 900);
    EXPECT_EQ(written.windowheight, 700);
    EXPECT_TRUE(written.windowmaximized);
}

TEST_F(ControllerTest, CancelledSaveQuestionKeepsTheProgramAndWritesNoOptions) {
    started();
    const int slot = openedSlot(schematicFile("Alpha"));
    controller->getDocument(slot).source->setModified();

    dialogs.answerButton(IDCANCEL);
    // Cancelling one question stops the whole exit: the tab stays open and no options file
    // appears.
    EXPECT_FALSE(controller->shutdown());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Save File");
    EXPECT_EQ(dialogs.shown()[0].text, "Save " + files.path("Alpha.tvs") + " before closing?");
    EXPECT_FALSE(fileExists(controller->getOptionsPath()));
    EXPECT_EQ(view.tabs.size(), 1u);
    // The placement is kept in the options all the same.
    EXPECT_EQ(controller->getOptions().windowwidth, 800);
}

// Yes saves and closes, No closes and leaves the file alone, Cancel does neither.
TEST_F(ControllerTest, CloseQuestionAnswers) {
    struct Case {
        DialogButton answer;
        bool closed;
        bool saved;
    };
    const Case cases[] = {{IDYES, true, true}, {IDNO, true, false}, {IDCANCEL, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        started();
        // Written again in each round, so that the name saved by the Yes round is not found in the
        // file by the No round.
        const std::string path = schematicFile("Alpha");
        const int slot = openedSlot(path);
        // A shared pointer of its own keeps the source alive after the tab that held it is closed.
        std::shared_ptr<Source> source = controller->getDocument(slot).source;
        source->setName("Renamed");
        dialogs.answerButton(c.answer);
        EXPECT_EQ(controller->closeTab(slot, true), c.closed);
        EXPECT_EQ(controller->getDocument(slot).frame == nullptr, c.closed);
        EXPECT_EQ(readTextFile(path).find("Renamed") != std::string::npos, c.saved);
        controller->closeFrames();
        controller.reset();
    }
}

TEST_F(ControllerTest, SharedSourceIsAskedAboutOnlyByItsLastTab) {
    started();
    const int slot = openedSlot(schematicFile("Alpha"));
    controller->getDocument(slot).source->setModified();
    // A second tab of the same document: closing the first asks nothing.
    FakeFrame symbol("symbol");
    controller->showFrame(&symbol, "Alpha symbol", FrameType::Symbol);
    EXPECT_EQ(controller->getDocument(slot + 1).frame, &symbol);
    // With two tabs for one document, the lookup by file still gives the entry that opened it.
    EXPECT_EQ(controller->slotOfFile(files.path("Alpha.tvs")), slot);
    EXPECT_TRUE(controller->closeTab(slot + 1, true));
    EXPECT_TRUE(dialogs.shown().empty());
    // Borrowed frames are only detached.
    EXPECT_EQ(view.detached, std::vector<DocumentFrame*>{&symbol});
}

TEST_F(ControllerTest, ClosingTheSignalsTabStopsTheSimulation) {
    Controller& c = started();
    // The node counts 0, 1, 2 and so on; it needs no inputs, so the simulator can run it without
    // any sheet or file.
    c.getCompiler().compileLustre("node n() returns (y : int); let y = 0 -> pre(y) + 1; tel", "n.lus");
    Node* node = c.getCompiler().findNode("n");
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(c.getSimulator().start(*node, 0.01f, c.getCompiler().getMessages()));
    DocumentFrame* signals = c.simulatorSignalsFrame();
    controller->showFrame(signals, "Simulator");
    EXPECT_EQ(view.tabs.back().caption, "Simulator");
    // Showing it again only brings it to the front.
    controller->showFrame(signals, "");
    EXPECT_EQ(view.tabs.size(), 1u);
    EXPECT_TRUE(controller->closeTab(1, true));
    EXPECT_FALSE(c.getSimulator().isRunning());
    // The signals frame is borrowed, so closing its tab detaches it and must not close it.
    EXPECT_EQ(view.detached.size(), 1u);
    EXPECT_TRUE(view.closed.empty());
}

// Entry 0 is never given out, so a table of 128 has room for 127 documents. When it is full,
// findFreeSlot returns documentCount, one past the last entry, and callers have to treat that as
// no room.
TEST_F(ControllerTest, TableHoldsAtMost127DocumentsAndReusesFreedEntries) {
    started();
    // The controller keeps plain pointers to the frames. Holding each by unique_ptr keeps its
    // address fixed while the vector grows.
    std::vector<std::unique_ptr<FakeFrame>> frames;
    for (int i = 1; i < Controller::documentCount; ++i) {
        frames.push_back(std::make_unique<FakeFrame>());
        controller->showFrame(frames.back().get(), "F");
    }
    EXPECT_EQ(controller->findFreeSlot(), Controller::documentCount);
    FakeFrame extra;
    EXPECT_EQ(thrownText([&] { controller->showFrame(&extra, "X"); }),
              "Maximum number of open frames exceeded.");
    const std::string path = schematicFile("Alpha");
    EXPECT_EQ(thrownText([&] { controller->openFile(path); }), "Maximum number of open files exceeded.");
    EXPECT_EQ(view.tabs.size(), 127u);

    // Entry 5 is now the only free one, so the file that was refused a moment ago must land there.
    EXPECT_TRUE(controller->closeTab(5, true));
    EXPECT_EQ(controller->findFreeSlot(), 5);
    EXPECT_EQ(openedSlot(path), 5);
    // The frames are locals and die before the fixture's controller does, so they have to leave
    // the table here; otherwise its destructor would reach for destroyed frames.
    controller->closeFrames();
}

// Names that differ only in letter case are different documents, which needs a file system that
// tells them apart. ALPHA matches neither, so the lookup gives 0.
TEST_F(ControllerTest, LooksFilesUpExactlyAndActivatesAnOpenOne) {
    started();
    const std::string lower = schematicFile("alpha");
    const std::string upper = schematicFile("Alpha");
    const int first = openedSlot(lower);
    const int second = openedSlot(upper);
    EXPECT_NE(first, second);
    EXPECT_TRUE(controller->openFile(lower));
    EXPECT_EQ(view.tabs.size(), 2u);
    EXPECT_EQ(view.active, first);
    EXPECT_EQ(controller->slotOfSource(files.path("ALPHA.tvs")), 0);
    EXPECT_FALSE(controller->isAnythingModified());
    controller->getDocument(second).source->setModified();
    EXPECT_TRUE(controller->isAnythingModified());
    // No such file was written, yet the message is about the type: the name is judged before the
    // file is looked for.
    EXPECT_EQ(thrownText([&] { controller->openFile(files.path("notes")); }),
              files.path("notes") + ": Unknown file type.");
}

TEST_F(ControllerTest, TabChangeFocusesTheActiveFrame) {
    started();
    const int slot = openedSlot(schematicFile("Alpha"));
    auto* frame = static_cast<FakeFrame*>(controller->getDocument(slot).frame);
    controller->tabChanged();
    EXPECT_EQ(frame->focusCalls, 1);
    EXPECT_EQ(frame->refreshCalls, 1);
    // Entry 0 holds no frame, so this change of tab must focus nothing and the count stays at 1.
    view.active = 0;
    controller->tabChanged();
    EXPECT_EQ(frame->focusCalls, 1);
}

TEST_F(ControllerTest, MessagePaneGetsLinesUpToNotes) {
    started();
    // Drops what the start itself logged, so that the list compared below holds these lines alone.
    view.messages.clear();
    Log::error("an error");
    Log::note("a note");
    Log::debug("a debug line");
    EXPECT_EQ(view.messages, (std::vector<std::string>{"an error", "a note"}));
}

// A link may carry line and column, a single number after a comma, or no position. All three must
// lead to the same document, so there is one tab after each.
TEST_F(ControllerTest, FileLocationLinksOpenTheFile) {
    started();
    const std::string path = schematicFile("Alpha");
    for (const std::string& locator : {path + ":3,5", path + ",7", path}) {
        SCOPED_TRACE(locator);
        EXPECT_EQ(thrownText([&] { controller->openLocation(locator); }), "(nothing thrown)");
        EXPECT_EQ(view.tabs.size(), 1u);
    }
    EXPECT_EQ(thrownText([&] { controller->openLocation("Nowhere:x"); }), "Could not locate <Nowhere:x>.");
    // A primitive has no file to open.
    EXPECT_EQ(thrownText([&] { controller->openLocation("Add"); }), "Could not locate <Add>.");
    // A file deleted since its message was written is missing, as any file is.
    const std::string gone = files.path("gone.lus");
    for (const std::string& locator : {gone + ":3,5", gone, std::string("sub.dir/gone.lus:2")}) {
        SCOPED_TRACE(locator);
        // The message gives the path without its position, as the location parser splits it off.
        EXPECT_EQ(thrownText([&] { controller->openLocation(locator); }),
                  "File " + parseFileLocation(locator)->path + " could not be found.");
    }
}

// The log outlives the controller. A listener left behind would be called after its owner is gone,
// so the line logged at the end must not reach the pane.
TEST_F(ControllerTest, DestructionClosesFramesAndStopsListening) {
    started();
    const int slot = openedSlot(schematicFile("Alpha"));
    DocumentFrame* frame = controller->getDocument(slot).frame;
    controller.reset();
    EXPECT_EQ(view.closed, std::vector<DocumentFrame*>{frame});
    EXPECT_EQ(Log::getListener(), nullptr);
    const std::size_t lines = view.messages.size();
    Log::error("after the controller");
    EXPECT_EQ(view.messages.size(), lines);
}

TEST_F(ControllerTest, PluginTagsNeedARegisteredPlugin) {
    started();
    EXPECT_EQ(thrownText([&] { controller->isDynamicMenuEnabled(5); }),
              "Internal error in Controller::isDynamicMenuEnabled(): Illegal tag 5.");
    EXPECT_EQ(thrownText([&] { controller->handleDynamicItem(-1); }),
              "Internal error in Controller::handleDynamicItem(): Illegal tag -1.");
    controller->addProjectTreeItem(1, "Experiments/Run 1", 4, 7, nullptr);
    // The first argument goes in the upper bits and the action in the lower 16: 1 * 65536 + 7 =
    // 65543.
    EXPECT_EQ(view.treeItems.at("Experiments/Run 1"), 65543);
    // An action of 65536 would spill into the upper part and read as number 1 with action 0, so
    // 65535 is the largest that fits.
    EXPECT_EQ(thrownText([&] { controller->addProjectTreeItem(0, "X", 4, 65536, nullptr); }),
              "Internal error in Controller::addProjectTreeItem(): Action number too large.");
    controller->removeProjectTreeItem("Experiments/Run 1");
    EXPECT_TRUE(view.treeItems.empty());
}

} // namespace
