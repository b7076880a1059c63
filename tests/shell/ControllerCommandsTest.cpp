// The controller's command dispatch: which commands are enabled in each state
// of the program, where each command goes, how its errors are shown, keys,
// block changes, compiler messages and the hidden commands.

#include "ShellFakes.h"
#include "support/TestSupport.h"

#include "compiler/CompilerMessages.h"
#include "foundation/CommandAction.h"
#include "foundation/Source.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "platform/ScriptedDialogs.h"
#include "schematic/BlockInstance.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/DefaultSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

// The reload test takes getInstances()[1] as the instance of Add, so "sum" must stay the second
// instance. The name Beta is relied on too: the log test looks for "source=Beta", and the Close
// All test looks the block up by that name.
const char* const schematicText = R"(<quentafile version="1.0">
   <schematic name="Beta" width="320" height="200">
      <binstance name="x" block="IntInput" x="32" y="56"/>
      <binstance name="sum" block="Add" x="96" y="56"/>
   </schematic>
</quentafile>
)";

/// Writes nothing; remembers the pictures asked for.
class FakePictureWriter : public PictureWriter {
public:
    std::string extension() const override { return ".bmp"; }
    // The size and the drawing callback are ignored, so the callback never runs here. A test can
    // tell that a picture was asked for and under which path, but nothing about what would have
    // been drawn.
    void writePicture(const std::string& path, int, int, const std::function<void(Canvas&)>&) override {
        paths.push_back(path);
    }
    std::vector<std::string> paths;
};

/// A tab whose commands fail in the three ways a command can.
class ThrowingFrame : public FakeFrame {
public:
    void executeCommand(int id) override {
        if (id == CA_CUT) {
            throw ApplicationException("Nothing to cut.");
        }
        if (id == CA_COPY) {
            throw std::runtime_error("bad copy");
        }
        // Any id but the two above ends here. An int derives from no exception class, so handlers
        // for ApplicationException or std::exception let it pass and only a catch-all stops it.
        throw 7;
    }
};

/// The program states the enabling table is written for.
enum State { NoProject, ProjectWithoutTopNode, SchematicActive, SimulatorRunning, SymbolEditorActive };

// Gives a test its own program folder, document folder and controller, with fakes for the window,
// the dialogs and the picture writer. The controller is handed pointers to these members, so they
// must outlive it; it is declared last and also reset first in the destructor.
class ControllerCommandsTest : public ::testing::Test {
protected:
    // The primitives, the empty Standard folder, the dialogs and the two documents are all in
    // place before start() runs, because start() makes the controller and calls init() on it at
    // once.
    ControllerCommandsTest() : program("commands-program"), files("commands-files") {
        std::filesystem::copy_file(std::string(QUENTA_SOURCE_DIR) + "/resources/Primitive.xml",
                                   program.path("Primitive.xml"));
        std::filesystem::create_directory(program.path("Standard"));
        Dialogs::install(&dialogs);
        files.write("Beta.tvs", schematicText);
        files.write("demo.tvp",
                    "<quentafile version=\"1.0\">\n   <project>\n      <file filename=\"Beta.tvs\"/>\n"
                    "   </project>\n</quentafile>\n");
        start();
    }
    ~ControllerCommandsTest() override {
        // The controller goes while the fakes it points to still exist. Only then are the dialogs
        // uninstalled, so that the program-wide pointer does not outlast the member it points to.
        controller.reset();
        Dialogs::install(nullptr);
    }

    // Makes a fresh controller over the same fakes and scratch folders. The enabling test calls it
    // again between states, so whatever the view or the files hold by then carries over; only the
    // controller starts anew.
    void start() {
        ControllerSetup setup;
        setup.commandLine = {"quenta"};
        setup.programFolder = program.folder();
        setup.optionsPath = files.path("Options.xml");
        setup.frames = &view;
        setup.pictures = &pictures;
        controller = std::make_unique<Controller>(std::move(setup));
        controller->init(view);
    }
    /// The active schematic tab's frame, opened from the project.
    FakeFrame& openBeta() {
        // openFile leaves the new tab active, so view.active is its slot. The cast below is
        // unchecked and rests on the frames coming from the FakeView given as setup.frames.
        EXPECT_TRUE(controller->openFile(files.path("Beta.tvs")));
        return *static_cast<FakeFrame*>(controller->getDocument(view.active).frame);
    }
    // Brings a freshly started program into the given state; it does not undo an earlier one, so
    // the caller restarts the controller in between. NoProject needs no step at all, and the
    // symbol editor is shown without opening a project. A failed ASSERT returns from this function
    // only, not from the test.
    void enter(State state) {
        if (state != NoProject && state != SymbolEditorActive) {
            ASSERT_TRUE(controller->openFile(files.path("demo.tvp")));
        }
        if (state == SchematicActive) {
            FakeFrame& frame = openBeta();
            // CA_SAVE is left out of the tab's list on purpose: the table still expects it enabled
            // in this state, which shows that the answer comes from the controller and the
            // modified source, not from the tab.
            frame.enabled = {CA_UNDO, CA_COPY, CA_EDITSYMBOL, CA_PROPERTIES};
            controller->getDocument(view.active).source->setModified();
        }
        if (state == SimulatorRunning) {
            Compiler& compiler = controller->getCompiler();
            // The node has no inputs and counts 0, 1, 2 and so on, so the simulator can start
            // without any file or signal source. It is compiled straight from text; the project
            // open at this point has no part in it.
            compiler.compileLustre("node n() returns (y : int); let y = 0 -> pre(y) + 1; tel", "n.lus");
            ASSERT_TRUE(
                controller->getSimulator().start(*compiler.findNode("n"), 0.01f, compiler.getMessages()));
            controller->showFrame(controller->simulatorSignalsFrame(), "Simulator");
            // Set only once the simulation runs and its frame is shown. These two commands are
            // enabled in this column of the table and in no other.
            view.signalsTab->signalsFrame.enabled = {CA_EXPORTCSV, CA_PRINT};
        }
        if (state == SymbolEditorActive) {
            symbolFrame.enabled = {CA_CUT, CA_COPY, CA_PASTE, CA_SELECTALL, CA_DELETE};
            controller->showFrame(&symbolFrame, "Add", FrameType::Symbol);
        }
    }
    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const ScriptedDialogs::Shown& shown : dialogs.shown()) {
            texts.push_back(shown.text);
        }
        return texts;
    }

    ScratchFolder program;
    ScratchFolder files;
    ScriptedDialogs dialogs;
    FakeView view;
    FakePictureWriter pictures;
    FakeFrame symbolFrame{"symbol"};
    std::unique_ptr<Controller> controller;
};

TEST_F(ControllerCommandsTest, EnablesEveryCommandByTheStateOfTheProgram) {
    // One column per state: no project, project without top node, schematic
    // tab active, simulator running, symbol editor active.
    struct Case {
        int id;
        const char* enabled;
    };
    const Case cases[] = {
        {CA_NEWSCHEMATIC, "00000"},
        {CA_NEWLUSTREFILE, "00000"},
        {CA_OPEN, "00000"},
        {CA_SAVE, "00100"},
        {CA_SAVEAS, "00100"},
        {CA_SAVEPROJECTAS, "00000"},
        {CA_SAVEALL, "00100"},
        {CA_CLOSE, "00111"},
        {CA_CLOSEALL, "01111"},
        {CA_EXPORTCSV, "00010"},
        {CA_PRINT, "00010"},
        {CA_UNDO, "00100"},
        {CA_REDO, "00000"},
        {CA_CUT, "00001"},
        {CA_COPY, "00101"},
        {CA_PASTE, "00001"},
        {CA_SELECTALL, "00001"},
        {CA_DELETE, "00001"},
        {CA_EDITSYMBOL, "00100"},
        {CA_PROPERTIES, "00100"},
        {CA_ADDFILES, "00000"},
        {CA_REMOVEFILE, "00100"},
        {CA_COMPILE, "00100"},
        {CA_RUNSTEP, "01110"},
        {CA_RESET, "00010"},
        {CA_TUNE, "00010"},
        {CA_GENERATECODE, "01110"},
        {CA_FINDUSAGES, "00100"},
        {CA_FINDUNUSEDNODES, "01110"},
        {CA_SETTINGS, "11111"},
        {CA_OPTIONS, "00000"},
        {CA_ADDBLOCK, "00100"},
        {CA_DUMPLOG, "00000"},
        {CA_GENERATEDOC, "00000"},
        {CA_BRINGTOFRONY, "00000"},
        {CA_BRINGFORWARD, "00000"},
        {CA_SENDTOBACK, "00000"},
        {CA_SENDBACKWARD, "00000"},
        {CA_FONT, "00000"},
        {CA_ARROWHEADS, "00000"},
        {CA_PORTTYPE, "00000"},
    };
    // Ids run from 0 to CA_LAST, so a command added to the enumeration stops the test here until
    // it gets a row of its own.
    ASSERT_EQ(std::size(cases), std::size_t(CA_LAST + 1));
    for (const State state :
         {NoProject, ProjectWithoutTopNode, SchematicActive, SimulatorRunning, SymbolEditorActive}) {
        SCOPED_TRACE("state " + std::to_string(state));
        enter(state);
        for (const Case& c : cases) {
            // The number is given beside the name because a command's name can be empty, as the
            // line "Action ; source=Beta" in the next test shows.
            SCOPED_TRACE(commandActionName(c.id) + " (" + std::to_string(c.id) + ")");
            // The enumerator's value is the column. For CA_CLOSE, "00111", states 0 and 1 expect
            // the command disabled and states 2, 3 and 4 expect it enabled; a new state therefore
            // needs a new last character in each row.
            EXPECT_EQ(controller->isActionEnabled(c.id), c.enabled[state] == '1');
        }
        // start() alone would build the new controller before the assignment destroys the old one,
        // and two would share the view for a moment. The reset makes sure the old one is gone
        // first.
        controller.reset();
        start();
    }
}

TEST_F(ControllerCommandsTest, TabCommandsGoToTheActiveTabAndTheSymbolEditorsOwnDoNothing) {
    FakeFrame& frame = openBeta();
    for (int id = 0; id <= CA_LAST; ++id) {
        if ((id >= CA_EXPORTCSV && id <= CA_PROPERTIES) || id >= CA_BRINGTOFRONY) {
            controller->doAction(id);
        }
    }
    // The eleven ids of the first range arrive once each and in the order sent. Those from
    // CA_BRINGTOFRONY on were passed to doAction() as well, but the controller keeps them from the
    // tab.
    EXPECT_EQ(frame.executed,
              (std::vector<int>{CA_EXPORTCSV, CA_PRINT, CA_UNDO, CA_REDO, CA_CUT, CA_COPY, CA_PASTE,
                                CA_SELECTALL, CA_DELETE, CA_EDITSYMBOL, CA_PROPERTIES}));
    EXPECT_TRUE(dialogs.shown().empty());
    // Each command leaves its debug line, naming the active block.
    EXPECT_NE(Log::getText().find("Action CA_PORTTYPE; source=Beta"), std::string::npos);
    // One of the ids sent has no name; it is logged all the same, with nothing between "Action "
    // and the semicolon.
    EXPECT_NE(Log::getText().find("Action ; source=Beta"), std::string::npos);

    // Without a tab they reach nobody and show nothing.
    controller->doAction(CA_CLOSE);
    // Fatal, because the copy below proves nothing while a tab is still there to receive it.
    ASSERT_TRUE(view.tabs.empty());
    controller->doAction(CA_COPY);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(ControllerCommandsTest, SaveGoesToTheTabOnlyWhenTheTabOffersIt) {
    FakeFrame& frame = openBeta();
    Source& source = *controller->getDocument(view.active).source;
    // Renaming marks the source modified, which gives the controller something to save, and the
    // new name is what the file is searched for afterwards.
    source.setName("Renamed");
    controller->doAction(CA_SAVE);
    EXPECT_TRUE(frame.executed.empty());
    EXPECT_FALSE(source.isModified());
    EXPECT_NE(readTextFile(files.path("Beta.tvs")).find("Renamed"), std::string::npos);

    // The source is unmodified by now, yet the command is still handed over: once the tab offers
    // Save, the tab decides what saving means.
    frame.enabled = {CA_SAVE};
    controller->doAction(CA_SAVE);
    EXPECT_EQ(frame.executed, std::vector<int>{CA_SAVE});
}

TEST_F(ControllerCommandsTest, FileDialogCommandsActOnTheChosenName) {
    // Open: cancelled, then confirmed.
    dialogs.answerFile(false, "");
    controller->doAction(CA_OPEN);
    EXPECT_TRUE(view.tabs.empty());
    dialogs.answerFile(true, files.path("Beta.tvs"));
    controller->doAction(CA_OPEN);
    ASSERT_EQ(view.tabs.size(), 1u);

    // Save As starts from the active file's name and saves under the new one.
    dialogs.answerFile(true, files.path("Copy.tvs"));
    controller->doAction(CA_SAVEAS);
    EXPECT_TRUE(fileExists(files.path("Copy.tvs")));
    EXPECT_EQ(dialogs.shown().back().caption, "Save As");
    EXPECT_EQ(dialogs.shown().back().setup.fileName, "Beta.tvs");

    dialogs.answerFile(true, files.path("saved.tvp"));
    controller->doAction(CA_SAVEPROJECTAS);
    EXPECT_EQ(dialogs.shown().back().caption, "Save Project As");
    EXPECT_EQ(controller->getProject().getFilename(), files.path("saved.tvp"));
    EXPECT_TRUE(fileExists(files.path("saved.tvp")));
}

TEST_F(ControllerCommandsTest, CloseAllClosesTheProjectAndReloadsTheLibrary) {
    ASSERT_TRUE(controller->openFile(files.path("demo.tvp")));
    openBeta();
    ASSERT_NE(controller->getLibrary().findBlock("Beta"), nullptr);
    // Counted from here because opening the project and the tab may refresh the tree too. The
    // check below asks only for more refreshes than this, not for an exact number.
    const int treeUpdates = view.blocksTreeUpdates;
    controller->doAction(CA_CLOSEALL);
    EXPECT_TRUE(view.tabs.empty());
    EXPECT_EQ(controller->getProject().getFileCount(), 0);
    // The block only the project defined is gone.
    EXPECT_EQ(controller->getLibrary().findBlock("Beta"), nullptr);
    EXPECT_GT(view.blocksTreeUpdates, treeUpdates);
}

TEST_F(ControllerCommandsTest, ErrorsOfACommandAreShownAndTheProgramGoesOn) {
    ThrowingFrame frame;
    controller->showFrame(&frame, "Thrower");
    // Paste stands for every id the frame does not name, which makes it throw the int.
    for (int id : {CA_CUT, CA_COPY, CA_PASTE}) {
        controller->doAction(id);
    }
    // The program's own exception is shown word for word, a standard one gets the prefix "C++
    // error: ", and for anything else there is no text to take, so a fixed one is shown.
    EXPECT_EQ(shownTexts(),
              (std::vector<std::string>{"Nothing to cut.", "C++ error: bad copy", "Unknown error."}));
    for (const ScriptedDialogs::Shown& shown : dialogs.shown()) {
        EXPECT_EQ(shown.caption, "Error");
    }
    EXPECT_EQ(controller->getDocument(1).frame, &frame);
    // The frame lives on this function's stack while the controller lives until the fixture is
    // destroyed, so the tab has to go before the frame does.
    controller->closeTab(1, false);
}

TEST_F(ControllerCommandsTest, UndoAndRedoTextsAreTheActiveTabs) {
    EXPECT_EQ(controller->undoText(), "");
    EXPECT_EQ(controller->redoText(), "");
    FakeFrame& frame = openBeta();
    frame.undo = "Move";
    frame.redo = "Delete";
    EXPECT_EQ(controller->undoText(), "Move");
    EXPECT_EQ(controller->redoText(), "Delete");
}

TEST_F(ControllerCommandsTest, KeysGoOnToTheActiveTabExceptEnterAndEscape) {
    controller->keyPressed(0x41); // no tab: nobody hears it
    FakeFrame& frame = openBeta();
    for (int key : {0x41, 0x01000004, 0x01000005, 0x01000000, 0x01000007}) {
        controller->keyPressed(key);
    }
    // Of the five codes sent with a tab open, the tab hears the first and the last; the three
    // between them stop at the controller.
    EXPECT_EQ(frame.keys, (std::vector<int>{0x41, 0x01000007}));
}

// In a schematic tab Control with Left or Right steps the shown instant,
// and the window must not let the tab scroll with it too.
TEST_F(ControllerCommandsTest, ControlWithLeftOrRightIsTheSchematicsInstantKey) {
    view.controlDown = true;
    EXPECT_FALSE(controller->keyPressed(0x01000012)) << "no tab";
    openBeta();
    struct Case {
        int key;
        bool control;
        bool taken;
    };
    // True means the key is taken and must not travel on. It needs both the right key and Control:
    // 0x01000012 is taken with Control and not without, while 0x01000013 and 0x41 are not taken
    // even with it.
    for (const Case& c :
         {Case{0x01000012, true, true}, Case{0x01000014, true, true}, Case{0x01000012, false, false},
          Case{0x01000013, true, false}, Case{0x41, true, false}}) {
        SCOPED_TRACE(c.key);
        view.controlDown = c.control;
        EXPECT_EQ(controller->keyPressed(c.key), c.taken);
    }
}

TEST_F(ControllerCommandsTest, BlockChangesCloseSymbolTabsAndReachTheOthers) {
    FakeFrame& schematic = openBeta();
    controller->showFrame(&symbolFrame, "Add", FrameType::Symbol);
    // Opening the tab may already have refreshed it, so the change is measured against this count
    // and must add exactly one.
    const int refreshes = schematic.refreshCalls;
    Block* add = controller->getLibrary().findBlock("Add").get();
    controller->blockChanged(add);
    EXPECT_EQ(schematic.changedBlocks, std::vector<Block*>{add});
    EXPECT_EQ(schematic.refreshCalls, refreshes + 1);
    EXPECT_EQ(view.tabs.size(), 1u);
    EXPECT_EQ(view.detached, std::vector<DocumentFrame*>{&symbolFrame});
}

TEST_F(ControllerCommandsTest, AReloadGivesOpenSchematicsTheNewDefinitions) {
    FakeFrame& frame = openBeta();
    auto& schematic = dynamic_cast<Schematic&>(*controller->getDocument(view.active).source);
    // Kept for comparing addresses only. After the reload the instance refers to another Block
    // object, so this pointer must not be followed any more.
    const Block* before = &schematic.getInstances()[1]->getBlock();
    controller->reloadLibrary();
    const std::shared_ptr<Block> add = controller->getLibrary().findBlock("Add");
    ASSERT_NE(add.get(), before);
    EXPECT_EQ(&schematic.getInstances()[1]->getBlock(), add.get());
    // One call with a null block stands for a change of the whole library, in place of a call per
    // block.
    EXPECT_EQ(frame.changedBlocks, std::vector<Block*>{nullptr});
    // Exchanging the definitions behind the instances is no edit of the sheet, so closing it must
    // not lead to a save question.
    EXPECT_FALSE(schematic.isModified());
}

TEST_F(ControllerCommandsTest, CompilerMessagesReachThePaneWithTheirLocations) {
    Compiler& compiler = controller->getCompiler();
    // The messages below name a node, so a real one has to exist. What its compilation reported is
    // cleared next, which leaves only the messages added here.
    compiler.compileLustre("node Counter() returns (y : int); let y = 1; tel", "Counter.lus");
    compiler.clearMessages();
    const Node* counter = compiler.findNode("Counter");
    CompilerMessages& messages = compiler.getMessages();
    // A location the compiler cannot follow any more is shown as it stands,
    // and the messages after it are shown too.
    messages.addError(1010, "lost signal", counter, nullptr, "gone/y");
    messages.addWarning(2009, "unused", counter);
    messages.addDetail("see here", counter);
    messages.addInfo("all done");
    messages.addPositionedError(1001, "syntax error", "a.lus", 0, 5, 1);
    view.messages.clear();
    controller->showCompilerMessages();
    // A warning carries the word "Warning:" where an error has none, a detail is indented by three
    // spaces and has no number, and of the three numbers of the positioned error only the 5 is
    // shown.
    EXPECT_EQ(view.messages, (std::vector<std::string>{
                                 "<Counter.gone/y> [1010] lost signal", "<Counter> [2009] Warning: unused",
                                 "   <Counter> see here", "all done", "<a.lus,5> [1001] syntax error"}));
    // Showing the messages also empties the list, so a second call would not repeat them.
    EXPECT_EQ(messages.size(), 0u);
}

TEST_F(ControllerCommandsTest, DumpLogAsksFirstAndSavesTheLogWithTheCompilerState) {
    dialogs.answerButton(IDCANCEL);
    controller->doAction(CA_DUMPLOG);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Dump Log");
    EXPECT_EQ(dialogs.shown()[0].text,
              "You have invoked the hidden command 'Dump Log'. Click OK to continue.");

    // Confirmed, then no file chosen: the compiler state is in the log all the same.
    dialogs.answerButton(IDOK);
    dialogs.answerFile(false, "");
    // The log is shared by the whole program; once it is emptied, a marker found below can come
    // only from this run.
    Log::clearText();
    controller->doAction(CA_DUMPLOG);
    EXPECT_NE(Log::getText().find("-------- COMPILER STATE --------"), std::string::npos);

    // Drops the dialogs recorded so far, so that indexes 0 and 1 below are the question and the
    // file dialog of the third run.
    dialogs.clear();
    view.messages.clear();
    dialogs.answerButton(IDOK);
    dialogs.answerFile(true, files.path("Log.txt"));
    controller->doAction(CA_DUMPLOG);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].caption, "Save Log");
    EXPECT_EQ(dialogs.shown()[1].setup.fileName, "Log.txt");
    const std::string saved = readTextFile(files.path("Log.txt"));
    EXPECT_NE(saved.find("-------- COMPILER STATE --------"), std::string::npos);
    // The command's own line is logged before the file is written, so it is part of what is saved.
    EXPECT_NE(saved.find("Action CA_DUMPLOG"), std::string::npos);
    // The dump is a debug line: the message pane does not show it.
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(ControllerCommandsTest, GenerateDocumentationWritesThePageOfEveryBlock) {
    dialogs.answerButton(IDCANCEL);
    controller->doAction(CA_GENERATEDOC);
    // Cancel ends the command at the question: a second dialog would be the one that asks for the
    // file.
    EXPECT_EQ(dialogs.shown().size(), 1u);

    dialogs.answerButton(IDOK);
    dialogs.answerFile(true, files.path("Doc.html"));
    controller->doAction(CA_GENERATEDOC);
    EXPECT_EQ(dialogs.shown().back().caption, "Save Documentation");
    EXPECT_NE(readTextFile(files.path("Doc.html")).find("Add"), std::string::npos);
    EXPECT_FALSE(pictures.paths.empty());
}

TEST(DefaultSource, StandsForThePrimitivesFileAndIsNeverCompiled) {
    DefaultSource source("/opt/quenta/Primitive.xml");
    EXPECT_EQ(source.getName(), "Primitive.xml");
    EXPECT_EQ(source.getFilename(), "/opt/quenta/Primitive.xml");
    EXPECT_FALSE(source.isModified());
    EXPECT_FALSE(source.isNew());
    EXPECT_FALSE(source.isCompilable());
    EXPECT_EQ(source.getBlock(), nullptr);
    // Both calls must be accepted and change nothing; the check after them would fail if a rename
    // in the library marked this source modified.
    source.selectLocation("Add:x");
    source.blockRenamed("Add", "Plus");
    EXPECT_FALSE(source.isModified());
}

} // namespace
