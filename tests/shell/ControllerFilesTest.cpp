// Opening files by type, projects and their members, new and saved sources,
// with a fake window, scripted dialogs and a file writer that can fail.

#include "ControllerFixture.h"
#include "ShellFakes.h"
#include "support/TestSupport.h"

#include "foundation/Source.h"
#include "foundation/TextSource.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "library/Block.h"
#include "library/Port.h"
#include "platform/ScriptedDialogs.h"
#include "schematic/BlockInstance.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/DefaultSource.h"
#include "shell/FileWriter.h"
#include "shell/TimeAxis.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

/// A caller of Alpha.
const char* const topSchematic = R"(<quentafile version="1.0">
   <schematic name="Top" width="480" height="200">
      <binstance name="in" block="IntInput" x="32" y="56"/>
      <binstance name="a1" block="Alpha" x="160" y="48"/>
      <binstance name="out" block="IntOutput" x="320" y="56"/>
      <connection name="in" port1="in.o" port2="a1.x">
         <point x="64" y="64"/><point x="160" y="64"/>
      </connection>
      <connection name="mid" port1="a1.y" port2="out.i0">
         <point x="192" y="64"/><point x="320" y="64"/>
      </connection>
   </schematic>
</quentafile>
)";

/// The system's writer, unless told to fail or to call a file read-only.
class ScriptedWriter : public FileWriter {
public:
    // The flag applies to whatever path is asked about and takes no notice of failOn. When it is
    // off, the system's writer answers from the real file.
    bool isReadOnly(const std::string& path) override {
        return readOnly || systemFileWriter().isReadOnly(path);
    }
    // A scripted failure returns before the system's writer is called, so the file on disk keeps
    // its bytes, as the tests that compare it before and after rely on.
    bool write(const std::string& path, const std::string& content, std::string& reason) override {
        if (!failure.empty() && (failOn.empty() || path == failOn)) {
            reason = failure;
            return false;
        }
        return systemFileWriter().write(path, content, reason);
    }
    // The parameter hides the member of the same name, hence this->failure for the scripted text.
    // The failed step is reported as SaveStep::File, which the program words as "Failed to open
    // ... for writing: " followed by the reason.
    bool save(const std::string& path, const std::string& content, SaveFailure& failure) override {
        if (!this->failure.empty() && (failOn.empty() || path == failOn)) {
            failure.step = SaveStep::File;
            failure.reason = this->failure;
            return false;
        }
        return systemFileWriter().save(path, content, failure);
    }
    bool saveUnderChosenName(const std::string& path, const std::string& content,
                             SaveFailure& failure) override {
        // The condition is the one save() tests, so this call is certain to take its failing
        // branch and fills in the step and the reason the same way; it never falls through to the
        // real writer.
        if (!this->failure.empty() && (failOn.empty() || path == failOn)) {
            return save(path, content, failure);
        }
        return systemFileWriter().saveUnderChosenName(path, content, failure);
    }
    // Unlike the failure text below, this one is a plain switch for all files at once.
    bool readOnly = false;
    // Empty means that writing works. Any other text makes writing fail and is passed on as the
    // reason, so the tests find it again at the end of the message shown.
    std::string failure;
    /// When set, only writes of this file fail.
    std::string failOn;
};

// Adds a writer that can fail, and short helpers for files, tabs and dialogs, to the shared
// controller fixture. The writer is a member of this class and so is destroyed before the base's
// controller would be, which is why the destructor below has to reset the controller itself.
class ControllerFilesTest : public ControllerFixture {
protected:
    // The controller is started in the body, not by the base class, because the writer it is given
    // exists only once this class's members have been constructed.
    ControllerFilesTest() : ControllerFixture("files-program", "files-docs") { startController(&writer); }
    // The controller goes before the writer it holds.
    ~ControllerFilesTest() override { controller.reset(); }

    // Writes the sheet under its own name plus .tvs and returns the full path, which the tests
    // then use as the key for slots, project members and messages.
    std::string schematic(const std::string& name) { return file(name + ".tvs", passSchematic(name)); }
    // Hides the base's function of the same name in order to add the extension. The members are
    // raw XML lines placed inside the project element.
    std::string project(const std::string& name, const std::string& members) {
        return ControllerFixture::project(name + ".tvp", members);
    }
    // The path must belong to an open tab: slotOfFile() answers 0 for a file that is not open.
    const OpenDocument& document(const std::string& path) {
        return controller->getDocument(controller->slotOfFile(path));
    }
    std::shared_ptr<Source> source(const std::string& path) { return document(path).source; }
    std::vector<std::string> captions() const {
        std::vector<std::string> list;
        for (const FakeView::Tab& tab : view.tabs) {
            list.push_back(tab.caption);
        }
        return list;
    }
    // Lists the dialogs since the last dialogs.clear(), in the order they came, so a comparison
    // checks both which questions were asked and their sequence.
    std::vector<std::string> shownCaptions() const {
        std::vector<std::string> list;
        for (const ScriptedDialogs::Shown& shown : dialogs.shown()) {
            list.push_back(shown.caption);
        }
        return list;
    }

    ScriptedWriter writer;
};

// ---- Opening by type ----

TEST_F(ControllerFilesTest, OpensEachFileTypeIntoItsKindOfTab) {
    struct Case {
        const char* name;
        std::string content;
        FrameType type;
    };
    const Case cases[] = {
        {"Alpha.tvs", passSchematic("Alpha"), FrameType::Schematic},
        // The extension is compared in lower case.
        {"Beta.TVS", passSchematic("Beta"), FrameType::Schematic},
        {"n.lus", "node n() returns (y : int); let y = 1; tel\n", FrameType::Text},
        {"log.csv", "time,x\n0,1\n0.5,2\n1,3\n", FrameType::Signals},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name, c.content);
        ASSERT_TRUE(controller->openFile(path));
        const OpenDocument& opened = document(path);
        EXPECT_EQ(opened.frameType, c.type);
        EXPECT_EQ(opened.kind, DocumentKind::Owned);
        EXPECT_EQ(view.tabs.back().caption, c.name);
        EXPECT_EQ(view.active, controller->slotOfFile(path));
        // The table has no source, since its contents live in the data model; the rows of text and
        // schematics do, and opening alone must leave those unmodified and not new.
        if (opened.source) {
            EXPECT_FALSE(opened.source->isModified());
            EXPECT_FALSE(opened.source->isNew());
        }
    }
    // Loading a text is no change, and the text is the file's.
    auto* text = dynamic_cast<TextSource*>(source(files.path("n.lus")).get());
    ASSERT_NE(text, nullptr);
    // Index 2 is the row of n.lus, so the order of the table above matters here.
    EXPECT_EQ(text->getText(), cases[2].content);
    // A delimited table gets no time axis.
    EXPECT_FALSE(view.dataTab->timeAxis);
    // The tab starts at the root of the signal tree and has been zoomed once to fit its data; a
    // second zoom would mean that opening set it up twice.
    EXPECT_EQ(view.dataTab->path, "/");
    EXPECT_EQ(view.dataTab->zooms, 1);
    EXPECT_EQ(view.dataTab->model, document(files.path("log.csv")).dataModel.get());

    // A second open only brings the tab to the front.
    ASSERT_TRUE(controller->openFile(files.path("Alpha.tvs")));
    // Still the four tabs of the table, while the active slot has moved back to the first file.
    EXPECT_EQ(view.tabs.size(), 4u);
    EXPECT_EQ(view.active, controller->slotOfFile(files.path("Alpha.tvs")));
    ASSERT_TRUE(controller->openFile(files.path("log.csv")));
    EXPECT_EQ(view.tabs.size(), 4u);
    // Closing a data file's tab lets its model and adapter go.
    EXPECT_TRUE(controller->closeTab(controller->slotOfFile(files.path("log.csv")), true));
    // Slot 0 is the answer for a file that is not open, so the tab and its entry are both gone.
    EXPECT_EQ(controller->slotOfFile(files.path("log.csv")), 0);
}

TEST_F(ControllerFilesTest, RefusesUnknownAndEmptyFiles) {
    // Every character from U+00A0 on: none is left to stand in for those the text tab cannot hold.
    std::string everyCharacter;
    for (uint32_t code = 0xA0; code <= 0x10FFFF; ++code) {
        // The surrogates U+D800 to U+DFFF are no characters of their own and have no UTF-8 form,
        // so they are left out. That leaves 1,114,112 - 160 - 2,048 = 1,111,904 characters in the
        // file.
        if (code < 0xD800 || code > 0xDFFF) {
            appendUtf8(everyCharacter, code);
        }
    }
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    };
    const Case cases[] = {
        {"notes", "x", files.path("notes") + ": Unknown file type."},
        {"notes.txt", "x", files.path("notes.txt") + ": Unknown file type."},
        // A Lustre file of no bytes is a new one and opens; a schematic or project is no such thing.
        {"empty.tvs", "", files.path("empty.tvs") + " has invalid header."},
        {"empty.tvp", "", files.path("empty.tvp") + " has invalid header."},
        {"plain.tvs", "<quentafile version=\"1.0\">\n</quentafile>\n",
         files.path("plain.tvs") + " contains no schematic."},
        {"lonely.ms", "names(1) = \"time\";\n", "Data file " + files.path("lonely.dat") + " not found."},
        {"every.lus", everyCharacter,
         files.path("every.lus") +
             " cannot be shown in a text tab: it holds U+2029, U+FDD0 or U+FDD1 and every "
             "character that could stand in for them there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written just before it is opened. The message is compared whole, so it must
        // name the right file: for lonely.ms that is the missing lonely.dat and not the
        // description that was opened.
        EXPECT_EQ(thrownText([&] { controller->openFile(file(c.name, c.content)); }), c.expected);
    }
    // None of the refusals may leave a half-made tab behind.
    EXPECT_TRUE(view.tabs.empty());
}

TEST_F(ControllerFilesTest, DataLogWithoutDescriptionAsksForTheSignalCount) {
    // Three instants of (time, value): the time advances by 0.0345.
    const float samples[] = {0.0f, 7.0f, 0.0345f, 8.0f, 0.069f, 9.0f};
    // Six values of four bytes make 24 bytes. The file says nothing about how they are grouped,
    // which is why the count of signals has to be asked for: with two signals they are 24 / (2 *
    // 4) = 3 instants.
    std::string bytes(sizeof samples, '\0');
    std::memcpy(bytes.data(), samples, sizeof samples);
    const std::string path = file("run.dat", bytes);

    struct Refusal {
        bool ok;
        const char* text;
    };
    // A count of zero, a text without a number, and a cancelled dialog whose text would have been
    // fine: all three must end without a tab and without an exception.
    for (const Refusal& r : {Refusal{true, "0"}, Refusal{true, "many"}, Refusal{false, "2"}}) {
        SCOPED_TRACE(r.text);
        dialogs.answerText(r.ok, r.text);
        EXPECT_FALSE(controller->openFile(path));
    }
    EXPECT_TRUE(view.tabs.empty());
    ASSERT_EQ(dialogs.shown().size(), 3u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Open Log File");
    EXPECT_EQ(dialogs.shown()[0].prompt, "No .ms file found. Enter the number of signals in the file:");
    EXPECT_EQ(dialogs.shown()[0].text, "0");

    // The number is read from the front of the text, past the leading blank, and the word behind
    // it does no harm.
    dialogs.answerText(true, " 2 signals");
    ASSERT_TRUE(controller->openFile(path));
    EXPECT_EQ(view.tabs.back().caption, "run.dat");
    EXPECT_EQ(document(path).dataModel->getSignalCount(), 2);
    EXPECT_TRUE(view.dataTab->timeAxis);
    // The times run from 0 to 0.069 over two intervals, which gives 0.0345; the tab gets this
    // rounded to 0.035.
    EXPECT_FLOAT_EQ(float(view.dataTab->step), 0.035f);
    EXPECT_EQ(view.dataTab->startTime, 0.0);
}

TEST_F(ControllerFilesTest, TimeStepKeepsTheDigitsAScaleCanShow) {
    struct Case {
        float first;
        float last;
        int32_t count;
        std::optional<float> step;
    };
    // The span is divided by the intervals, one fewer than the instants: 0.009 over 10 instants is
    // 0.009 / 9 = 0.001, and 250 over 2 instants stays 250. The quotient is then rounded, as
    // 0.0123456 to 0.0123.
    const Case cases[] = {
        {0.0f, 0.009f, 10, 0.001f},
        {1.0f, 1.0f + 0.0123456f * 4, 5, 0.0123f},
        {0.0f, 0.0345f * 2, 3, 0.035f},
        {0.0f, 250.0f, 2, 250.0f},
        // One instant, or a time that does not increase: no axis.
        {0.0f, 0.0f, 1, std::nullopt},
        {2.0f, 2.0f, 5, std::nullopt},
        {2.0f, 1.0f, 5, std::nullopt},
        // Steps near the bottom of single precision: finite, or none.
        {0.0f, 2e-37f, 2, 2e-37f},
        {0.0f, 1e-40f, 2, std::nullopt},
        {0.0f, 1.4e-45f, 2, std::nullopt},
    };
    // The last rows lie around the smallest normal single-precision number, about 1.18e-38: 2e-37
    // is above it and gives a step, 1e-40 and 1.4e-45 are below it and give none.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " .. " << c.last << " over " << c.count);
        const std::optional<float> step = dataFileTimeStep(c.first, c.last, c.count);
        // Fatal, so that when a step is there, the expected one is there too and can be read
        // below.
        ASSERT_EQ(step.has_value(), c.step.has_value());
        if (step) {
            EXPECT_FLOAT_EQ(*step, *c.step);
        }
    }
}

TEST_F(ControllerFilesTest, SignalSettingsGoToTheActiveSignalsTabAfterAQuestion) {
    const std::string table = file("log.csv", "time,x\n0,1\n1,2\n");
    const std::string settings =
        file("view.tvg", "<quentafile version=\"1.0\">\n   <signalsettings/>\n</quentafile>\n");
    ASSERT_TRUE(controller->openFile(table));
    // Kept because the settings must reach this very tab; its counter tells how often they were
    // applied.
    FakeDataTab* tab = view.dataTab;

    dialogs.answerButton(IDCANCEL);
    // Cancel is an answer and not an error: the call returns false, nothing is thrown, and the tab
    // keeps its setup.
    EXPECT_FALSE(controller->openFile(settings));
    EXPECT_EQ(tab->settingsRead, 0);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Open Signal Settings");
    EXPECT_EQ(dialogs.shown()[0].text,
              "Apply settings from " + settings + " to log.csv? Existing setup will be lost.");

    dialogs.answerButton(IDOK);
    EXPECT_TRUE(controller->openFile(settings));
    EXPECT_EQ(tab->settingsRead, 1);
    // The settings file gets no tab of its own.
    EXPECT_EQ(view.tabs.size(), 1u);

    const std::string broken = file("broken.tvg", "<quentafile version=\"1.0\">\n</quentafile>\n");
    EXPECT_EQ(thrownText([&] { controller->openFile(broken); }), broken + " contains no signal settings.");
}

TEST_F(ControllerFilesTest, BlockSourceOpensWithItsContext) {
    const std::string alpha = schematic("Alpha");
    // The block's name can be traced to a file only once a project member defines it, so the sheet
    // is added before it is opened by block name.
    controller->addFileToProject(alpha, true);
    controller->openBlockSource("Alpha", "/Top/a1/", files.path("Top.tvs"));
    const OpenDocument& opened = document(alpha);
    ASSERT_NE(opened.frame, nullptr);
    // The frame is given the place it was opened from: the instance path within the calling sheet,
    // and that sheet's file. Top.tvs does not exist here, so the context is taken as given and not
    // looked up.
    EXPECT_EQ(view.contexts.at(opened.frame), std::make_pair(std::string("/Top/a1/"), files.path("Top.tvs")));
    // Primitives have no file.
    EXPECT_EQ(thrownText([&] { controller->openBlockSource("Add", "/", ""); }),
              "Could not find source for block Add.");
    // An empty name gets the same message as an unknown one, which leaves the blank right before
    // the full stop.
    EXPECT_EQ(thrownText([&] { controller->openBlockSource("", "/", ""); }),
              "Could not find source for block .");
}

// ---- Projects ----

TEST_F(ControllerFilesTest, MembersThatAreNoRegularFilesAreKeptButNeverRead) {
    // A FIFO would block the opening for ever (and every later start that
    // reopens the last project); /dev/zero would be read until memory runs out.
    ASSERT_EQ(::mkfifo(files.path("pipe.tvs").c_str(), 0644), 0);
    // Links with ordinary names and extensions: judged by the name alone they would pass as a
    // Lustre file and a table, so the check has to look at what the link leads to.
    std::filesystem::create_symlink("/dev/zero", files.path("zero.lus"));
    std::filesystem::create_symlink("/dev/zero", files.path("zero.csv"));
    std::filesystem::create_directory(files.path("folder.tvs"));
    file("a.lus", "node A(x : int) returns (y : int); let y = x + 1; tel\n");
    const std::string path = project("demo", "      <file filename=\"pipe.tvs\"/>\n"
                                             "      <file filename=\"zero.lus\"/>\n"
                                             "      <file filename=\"zero.csv\"/>\n"
                                             "      <file filename=\"folder.tvs\"/>\n"
                                             "      <file filename=\"a.lus\"/>\n");
    ASSERT_TRUE(controller->openFile(path));
    // The project holds its members sorted by path, whatever order its file lists them in: a.lus
    // comes last in the file and first here.
    const std::vector<std::string> members = {files.path("a.lus"), files.path("folder.tvs"),
                                              files.path("pipe.tvs"), files.path("zero.csv"),
                                              files.path("zero.lus")};
    EXPECT_EQ(controller->getProject().getFiles(), members);
    // Members that were not read stay in the list, so the project still equals its file and needs
    // no saving.
    EXPECT_FALSE(controller->isProjectModified());
    std::vector<std::string> expected = {"Compiling a.lus"};
    // Starts at 1 because members[0] is a.lus, the one regular file, which is compiled and gets no
    // such message.
    for (std::size_t i = 1; i < members.size(); ++i) {
        expected.push_back(members[i] + " is not a regular file and was not read.");
    }
    EXPECT_EQ(view.messages, expected);
    // zero.csv is a member but was not taken over as a data file, so the simulator has no signals
    // from it.
    EXPECT_EQ(controller->getSimulator().getModelManager().getFileCount(), 0u);

    // Opened on its own, such a file is refused with the same reason.
    for (const std::string& member :
         {files.path("pipe.tvs"), files.path("zero.lus"), files.path("zero.csv")}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(thrownText([&] { controller->openFile(member); }), member + " is not a regular file.");
    }
}

TEST_F(ControllerFilesTest, ADataLogOrItsDescriptionThatIsNoRegularFileIsSaidToBeOne) {
    const std::string names = "names(1) = \"time\";\n";
    // Four bytes are one single-precision value, enough for a log that is not empty.
    const std::string sample(4, '\0');
    enum class Special { Fifo, LinkToZero, Folder };
    struct Case {
        const char* opened;
        const char* special; ///< the log or its description, made no regular file
        Special kind;
        std::string other; ///< what the other one holds
    };
    const Case cases[] = {
        {"a.ms", "a.dat", Special::Fifo, names},       {"b.ms", "b.dat", Special::LinkToZero, names},
        {"c.ms", "c.dat", Special::Folder, names},     {"d.dat", "d.dat", Special::Fifo, ""},
        {"e.dat", "e.dat", Special::LinkToZero, ""},   {"f.dat", "f.ms", Special::Fifo, sample},
        {"g.dat", "g.ms", Special::Folder, sample},
    };
    // The special file is either the one opened, as for d.dat and e.dat, or its partner, as a.dat
    // is for a.ms. Either way the reason must be found before anything is read from it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        const std::string special = files.path(c.special);
        switch (c.kind) {
        case Special::Fifo:
            ASSERT_EQ(::mkfifo(special.c_str(), 0644), 0);
            break;
        case Special::LinkToZero:
            std::filesystem::create_symlink("/dev/zero", special);
            break;
        case Special::Folder:
            std::filesystem::create_directory(special);
            break;
        }
        const std::string opened = files.path(c.opened);
        // Where the opened file is itself the special one there is no second file to write, and
        // writing to it would go into the pipe or the device.
        if (opened != special) {
            file(c.opened, c.other);
        }
        // The message names the file at fault and not the one opened: opening a.ms complains about
        // a.dat.
        EXPECT_EQ(thrownText([&] { controller->openFile(opened); }), special + " is not a regular file.");
    }
    // Nothing was asked, nothing opened.
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(view.tabs.empty());
}

TEST_F(ControllerFilesTest, ProjectOpenCompilesMembersInOrderAndDropsMissingOnes) {
    file("a.lus", "node A(x : int) returns (y : int); let y = x + 1; tel\n");
    // B calls A: compiled after it, the call is resolved at once.
    file("b.lus", "node B(x : int) returns (y : int); let y = A(x) * 2; tel\n");
    file("data.csv", "time,x\n0,1\n1,2\n");
    // The file lists b.lus before a.lus on purpose. Sorting brings A first, so the messages below
    // show "Compiling a.lus" before "Compiling b.lus" and no error about an unknown A.
    const std::string path =
        project("demo", "      <file filename=\"b.lus\"/>\n      <file filename=\"missing.lus\"/>\n"
                        "      <file filename=\"a.lus\"/>\n      <file filename=\"data.csv\"/>\n");
    ASSERT_TRUE(controller->openFile(path));

    Project& opened = controller->getProject();
    EXPECT_EQ(opened.getFilename(), path);
    EXPECT_EQ(opened.getFiles(),
              (std::vector<std::string>{files.path("a.lus"), files.path("b.lus"), files.path("data.csv")}));
    EXPECT_EQ(view.messages,
              (std::vector<std::string>{"Compiling a.lus", "Compiling b.lus",
                                        files.path("missing.lus") +
                                            " could not be found and was removed from the project."}));
    // Dropping the missing member makes the list differ from the file, so the project counts as
    // modified.
    EXPECT_TRUE(controller->isProjectModified());
    Library::BlockList blocks;
    controller->getLibrary().getUserBlocks(blocks);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->getName(), "A");
    EXPECT_EQ(blocks[1]->getName(), "B");
    // data.csv goes to the simulator's data files and not to the compiler, hence two blocks and
    // one data file from three members.
    EXPECT_EQ(controller->getSimulator().getModelManager().getFileCount(), 1u);
    EXPECT_EQ(controller->getOptions().recentproject, std::vector<std::string>{path});

    const std::string other = file("other.tvp", "<quentafile version=\"1.0\">\n</quentafile>\n");
    // Queued as a probe: the open project is modified, so closing it would ask and use this answer
    // up. It is still pending at the end, which shows that the new file is checked before the old
    // project is touched.
    dialogs.answerButton(IDNO);
    EXPECT_EQ(thrownText([&] { controller->openFile(other); }), other + " contains no project.");
    // Nothing was closed or asked.
    EXPECT_EQ(controller->getProject().getFilename(), path);
    EXPECT_EQ(dialogs.pendingAnswers(), 1u);
}

TEST_F(ControllerFilesTest, AMemberWhoseFolderCannotBeReachedStaysInTheProjectUnchanged) {
    // usb/ is a disk not mounted: its members come back with it.
    file("a.lus", "node A(x : int) returns (y : int); let y = x + 1; tel\n");
    const std::string path = project("demo", "      <file filename=\"usb/lib/b.lus\"/>\n"
                                             "      <file filename=\"a.lus\"/>\n");
    const std::string away = files.path("usb/lib/b.lus");
    // Neither usb nor usb/lib exists yet. With the folder missing too, nothing proves that the
    // member was deleted, so it is kept and only reported.
    ASSERT_TRUE(controller->openFile(path));
    EXPECT_EQ(controller->getProject().getFiles(), (std::vector<std::string>{files.path("a.lus"), away}));
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Compiling a.lus",
                                                       away + " cannot be reached; it stays in the project."}));
    EXPECT_FALSE(controller->isProjectModified());

    // Its folder there but the file gone: it is removed, as any missing member.
    std::filesystem::create_directories(files.path("usb/lib"));
    view.messages.clear();
    // The same project is read from its file again, and the member's entry is still there because
    // the first opening changed nothing.
    ASSERT_TRUE(controller->openFile(path));
    EXPECT_EQ(controller->getProject().getFiles(), std::vector<std::string>{files.path("a.lus")});
    EXPECT_EQ(view.messages.back(), away + " could not be found and was removed from the project.");
    // Now the folder is there and the file is not, so the member is dropped and the project
    // differs from its file.
    EXPECT_TRUE(controller->isProjectModified());
}

TEST_F(ControllerFilesTest, AZeroByteInAProjectOrSchematicRefusesItAndChangesNoFile) {
    using namespace std::string_literals;
    file("ab.lus", "node AB(x : int) returns (y : int); let y = x; tel\n");
    // Read without a word, the member would be "ab.lus", or missing and dropped from the project.
    const std::string path = project("demo", "      <file filename=\"a\0b.lus\"/>\n"s);
    const std::string before = readBinaryFile(path);
    // The s suffix makes a std::string that knows its length; a plain character pointer would end
    // the text at the zero byte and the test would check a shorter file.
    const std::string sheet = file(
        "s.tvs", "<quentafile version=\"1.0\">\n   <schematic na\0me=\"S\" width=\"4\"/>\n</quentafile>\n"s);
    struct Case {
        std::string path;
        const char* position;
    };
    for (const Case& c : {Case{path, "(3,24)"}, Case{sheet, "(2,17)"}}) {
        SCOPED_TRACE(c.path);
        const std::string text = readBinaryFile(c.path);
        EXPECT_EQ(thrownText([&] { controller->openFile(c.path); }),
                  "XML Parse error in " + c.path + ": " + c.position + ": Character NUL not allowed");
        EXPECT_EQ(readBinaryFile(c.path), text);
    }
    EXPECT_TRUE(view.tabs.empty());
    // Ending the program must not write the project either, so the file is compared once more
    // after the controller is gone.
    controller.reset();
    EXPECT_EQ(readBinaryFile(path), before);
    // The folder holds just the three files written here, so neither a backup nor a half-written
    // copy was left.
    EXPECT_EQ(entriesOf(files.dir()), (std::vector<std::string>{"ab.lus", "demo.tvp", "s.tvs"}));
}

TEST_F(ControllerFilesTest, ProjectMembersKeepTheirDrawnSymbolsAndOpenOnesCompileFromTheirTabs) {
    std::filesystem::copy_file(std::string(QUENTA_SOURCE_DIR) + "/resources/Standard/Dynamic/Counter.tvs",
                               files.path("Counter.tvs"));
    file("n.lus", "node N(x : int) returns (y : int); let y = x; tel\n");
    ASSERT_TRUE(controller->openFile(project("demo", "      <file filename=\"Counter.tvs\"/>\n"
                                                     "      <file filename=\"n.lus\"/>\n")));
    // The block drawn in the file, not one made up from the node's interface.
    std::shared_ptr<Block> counter = controller->getLibrary().findBlock("Counter");
    ASSERT_NE(counter, nullptr);
    // The file brings its symbol with it; a block built only from the node's inputs and outputs
    // would not have these two graphics.
    EXPECT_EQ(counter->getGraphics().size(), 2u);
    EXPECT_EQ(view.renderedBlocks, (std::vector<std::string>{"Counter", "N"}));

    // An open member compiles what its tab holds.
    ASSERT_TRUE(controller->openFile(files.path("n.lus")));
    auto* text = dynamic_cast<TextSource*>(source(files.path("n.lus")).get());
    ASSERT_NE(text, nullptr);
    // The new output z is in the tab only, since nothing is saved. Finding it in the library
    // afterwards proves that the compile took the tab's text and not the file's.
    text->setText("node N(x : int) returns (y, z : int); let y = x; z = x; tel\n");
    EXPECT_TRUE(controller->compileFile(files.path("n.lus")));
    EXPECT_NE(controller->getLibrary().findBlock("N")->findPort("z"), nullptr);
}

TEST_F(ControllerFilesTest, ProjectSettingsStartFromTheOpenedProject) {
    const std::string first =
        file("first.tvp",
             "<quentafile version=\"1.0\">\n   <project>\n"
             "      <simulator toplevelnode=\"A\" sampletime=\"0.5\"/>\n"
             "      <codegen generator=\"C/C++/Java\" toplevelnode=\"A\" postgeneratecommand=\"make\">\n"
             "         <setting name=\"outputfile\" value=\"first.c\"/>\n"
             "      </codegen>\n   </project>\n</quentafile>\n");
    const std::string second = project("second", "");
    CodeGenerator* generator = controller->getCompiler().getCodeGenerator(0);
    CodeGeneratorSettings before;
    // The generator's settings before any project was opened, kept as the state that a project
    // without settings must bring back.
    generator->storeSettings(before);

    ASSERT_TRUE(controller->openFile(first));
    // What the settings dialog and Generate Code do with the project's map.
    generator->loadSettings(controller->getProject().getCodegenSettings());
    CodeGeneratorSettings shown;
    generator->storeSettings(shown);
    EXPECT_EQ(shown.at("outputfile"), "first.c");

    ASSERT_TRUE(controller->openFile(second));
    // The second project says nothing about simulator or code generator, so each value has to be
    // its default and not what the first project set.
    const Project& opened = controller->getProject();
    EXPECT_EQ(opened.getSimulatorTopLevelNode(), "");
    EXPECT_FLOAT_EQ(opened.getSampleTime(), 0.001f);
    EXPECT_EQ(opened.getCodeGenerator(), "");
    EXPECT_EQ(opened.getPostGenerateCommand(), "");
    generator->loadSettings(opened.getCodegenSettings());
    generator->storeSettings(shown);
    // The whole map is compared, so a single setting left over from the first project, such as the
    // output file first.c, fails the test.
    EXPECT_EQ(shown, before);
}

TEST_F(ControllerFilesTest, OpeningTheOpenProjectAgainOpensWhatItsCloseSaved) {
    // The removal of Alpha is in the project file at once (a rename no
    // longer reaches Alpha); the addition of Beta and the setting wait for
    // the save question.
    struct Case {
        DialogButton answer;
        std::vector<std::string> members; ///< the members the project holds after the reopen
    };
    // The files are written anew in both rounds and the project is closed at the end of each, so
    // the second answer starts from the same state as the first.
    for (const Case& c : {Case{IDYES, {"Beta.tvs"}}, Case{IDNO, {}}}) {
        SCOPED_TRACE(c.answer == IDYES ? "Yes" : "No");
        const std::string alpha = schematic("Alpha");
        const std::string beta = schematic("Beta");
        const std::string path = project("demo", "      <file filename=\"Alpha.tvs\"/>\n");
        ASSERT_TRUE(controller->openFile(path));
        dialogs.answerButton(IDOK);
        ASSERT_TRUE(controller->removeFileFromProject(alpha));
        controller->addFileToProject(beta, true);
        // Set after the removal, which has written the project file already, so this and the added
        // Beta exist in memory only until the question is answered.
        controller->getProject().setSimulatorSettings("Beta", 0.25f);

        // File > Open of the same project: Yes to "Save project" writes the new list.
        dialogs.clear();
        dialogs.answerButton(c.answer);
        // Opening first closes the open project, and that close asks. The file must be read after
        // the answer has been carried out: with Yes it then lists Beta.tvs, with No it lists
        // nothing.
        ASSERT_TRUE(controller->openFile(path));
        std::vector<std::string> members;
        for (const std::string& member : c.members) {
            members.push_back(files.path(member));
        }
        EXPECT_EQ(controller->getProject().getFiles(), members);
        EXPECT_EQ(controller->getProject().getSimulatorTopLevelNode(), c.answer == IDYES ? "Beta" : "");
        EXPECT_FALSE(controller->isProjectModified());
        // Holds for both answers, because the removal went to the file at once and did not wait
        // for the question.
        EXPECT_EQ(readTextFile(path).find("Alpha.tvs"), std::string::npos);
        ASSERT_TRUE(controller->closeProject());
    }
}

/// A sheet whose file stores the symbol drawn for its block under `drawnAs`.
std::string drawnSchematic(const std::string& drawnAs, const std::string& name) {
    const std::string sheet = passSchematic(name);
    // The block goes in right after the sheet's first line, the opening tag of the root, so it
    // stands before the schematic element and inside the root. The find for the line break gives
    // the split point for both halves.
    return sheet.substr(0, sheet.find('\n') + 1) + "   <block name=\"" + drawnAs +
           R"(" width="48" height="48">
      <graphic class="rect" x1="0" y1="0" x2="48" y2="48"/>
      <port name="x" type="int" x="0" y="16" kind="input" dir="left"/>
      <port name="y" type="int" x="48" y="16" kind="output" dir="right"/>
   </block>
)" + sheet.substr(sheet.find('\n') + 1);
}

TEST_F(ControllerFilesTest, TheSymbolDrawnInASheetsFileIsTheBlockOfThatSheet) {
    struct Case {
        const char* name;
        // Gets the path because the file is written inside the loop, after the table has been
        // built.
        std::function<void(const std::string& path)> before; ///< what the user did before adding the file
    };
    const Case cases[] = {
        {"a file whose symbol kept an old name", [](const std::string&) {}},
        {"the same file opened alone first",
         [this](const std::string& path) { ASSERT_TRUE(controller->openFile(path)); }},
        {"a sheet opened alone that nothing calls, renamed and saved",
         [this](const std::string& path) {
             // Replaces what the loop wrote: here symbol and sheet start with the same name, and
             // only the rename and the save turn both into New.
             files.write("Solo.tvs", drawnSchematic("Old", "Old"));
             ASSERT_TRUE(controller->openFile(path));
             auto& sheet = dynamic_cast<Schematic&>(*source(path));
             // As the properties window renames it: the controller first, then the sheet.
             ASSERT_TRUE(controller->renameBlock("Old", "New"));
             sheet.setName("New");
             ASSERT_TRUE(controller->saveSource(sheet, ""));
             EXPECT_NE(readTextFile(path).find("<block name=\"New\""), std::string::npos);
             ASSERT_TRUE(controller->closeTab(controller->slotOfFile(path), false));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round rewrites the project without members and opens it, so no block of the round
        // before can be found in the library by accident.
        ASSERT_TRUE(controller->openFile(project("demo", "")));
        const std::string path = file("Solo.tvs", drawnSchematic("Old", "New"));
        c.before(path);
        // Adding the file compiles it, and that is when the symbol stored in the file has to be
        // matched with the sheet, although one is called Old and the other New.
        controller->addFileToProject(path, true);
        // Compiled again, as the project's compile does for a unit it must redo.
        EXPECT_NO_THROW(controller->compileFile(path));
        EXPECT_TRUE(controller->getLibrary().findBlock("Old") == nullptr)
            << "a block under the symbol's old name";
        const std::shared_ptr<Block> block = controller->getLibrary().findBlock("New");
        // A missing block counts as zero graphics, so the test reports a failure instead of
        // following a null pointer.
        EXPECT_EQ(block != nullptr ? block->getGraphics().size() : 0u, 1u) << "the drawn symbol of New";
        // The added member makes the project modified, so closing asks; No drops the change.
        dialogs.answerButton(IDNO);
        ASSERT_TRUE(controller->closeProject());
        dialogs.clear();
    }
}

TEST_F(ControllerFilesTest, CloseWithTheSaveFilesDialog) {
    struct Case {
        bool ok;
        bool tick;
        bool closed;
        bool saved;
    };
    // OK with the ticks saves and closes, OK without them closes and drops the changes, Cancel
    // does neither. The cancelled case must stay last, as it leaves the project and its tabs open.
    const Case cases[] = {{true, true, true, true}, {true, false, true, false}, {false, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ok " << c.ok << ", ticked " << c.tick);
        const std::string path = project("demo", "");
        ASSERT_TRUE(controller->openFile(path));
        const std::string alpha = schematic("Alpha");
        const std::string beta = schematic("Beta");
        controller->addFileToProject(alpha, true);
        // Both sheets are changed, and the project is modified by the added member. That makes
        // three unsaved items, enough for the list dialog instead of single questions. Beta.tvs is
        // listed though it is no member, because it is open.
        for (const std::string& member : {alpha, beta}) {
            ASSERT_TRUE(controller->openFile(member));
            source(member)->setName(fileNameOf(member) == "Alpha.tvs" ? "Renamed" : "Other");
        }
        view.saveFilesOk = c.ok;
        view.saveFilesTick = c.tick;

        EXPECT_EQ(controller->closeProject(), c.closed);
        // The project comes first in the list and the sheets follow.
        EXPECT_EQ(view.saveFilesListed, (std::vector<std::string>{path, alpha, beta}));
        // The dialog replaces every question.
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_EQ(view.tabs.empty(), c.closed);
        EXPECT_EQ(controller->getProject().isUntitled(), c.closed);
        EXPECT_EQ(readTextFile(alpha).find("Renamed") != std::string::npos, c.saved);
        // The added member reaches the project's file only if the project was ticked too, so this
        // covers the first entry of the list and the line before covers a sheet.
        EXPECT_EQ(readTextFile(path).find("Alpha.tvs") != std::string::npos, c.saved);
        // The view only adds to this list, so it is emptied for the next round.
        view.saveFilesListed.clear();
    }
}

TEST_F(ControllerFilesTest, FewUnsavedFilesAreAskedAboutOneByOne) {
    const std::string path = project("demo", "");
    ASSERT_TRUE(controller->openFile(path));
    const std::string alpha = schematic("Alpha");
    controller->addFileToProject(alpha, true);
    ASSERT_TRUE(controller->openFile(alpha));
    source(alpha)->setName("Renamed");

    // Two items: the file and the project. Cancel at the project keeps it
    // open, and its tab too: nothing closes before the last answer.
    dialogs.answerButton(IDNO);
    dialogs.answerButton(IDCANCEL);
    EXPECT_FALSE(controller->closeProject());
    EXPECT_TRUE(view.saveFilesListed.empty());
    EXPECT_EQ(shownCaptions(), (std::vector<std::string>{"Save File", "Save Project"}));
    EXPECT_EQ(dialogs.shown()[1].text, "Save project " + path + " before closing?");
    EXPECT_EQ(captions(), std::vector<std::string>{"Alpha.tvs"});
    EXPECT_TRUE(source(alpha)->isModified());
    EXPECT_EQ(controller->getProject().getFilename(), path);
    EXPECT_EQ(readTextFile(alpha), passSchematic("Alpha"));

    // With the dialog asked for always, it comes even with nothing to save.
    dialogs.clear();
    // With a minimum of 0 files the list dialog is used whatever the number of unsaved ones; two
    // were too few for it a moment ago.
    controller->getOptions().savefilesdialogminfiles = 0;
    view.saveFilesOk = true;
    // OK without ticks: the project closes and the renamed sheet is dropped, with no further
    // question.
    view.saveFilesTick = false;
    EXPECT_TRUE(controller->closeProject());
    EXPECT_EQ(view.saveFilesListed, (std::vector<std::string>{path, alpha}));
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(view.tabs.empty());
}

TEST_F(ControllerFilesTest, AnUntitledProjectsNameIsAskedBeforeAnythingCloses) {
    // A changed new schematic answered No is dropped with its tab, which
    // leaves the untitled project empty: no project question.
    controller->getOptions().savefilesdialogminfiles = 4; // one question at a time
    controller->newSchematic();
    // A new schematic is a member as soon as it is made, so its generated path can be read back
    // from the project.
    const std::string first = controller->getProject().getFile(0);
    source(first)->setModified();
    dialogs.answerButton(IDNO);
    EXPECT_TRUE(controller->closeProject());
    EXPECT_EQ(shownCaptions(), std::vector<std::string>{"Save File"});
    EXPECT_TRUE(view.tabs.empty());

    // Two new schematics, one saved when asked: the project keeps a member
    // and its name is asked for; Cancel there leaves both tabs open.
    controller->newSchematic();
    controller->newSchematic();
    const std::string kept = controller->getProject().getFile(0);
    const std::string dropped = controller->getProject().getFile(1);
    source(kept)->setModified();
    source(dropped)->setModified();
    dialogs.clear();
    // Five answers for five dialogs, in the order they are asked: save the first sheet, under this
    // name, drop the second, save the project, and cancel its name.
    dialogs.answerButton(IDYES);
    dialogs.answerFile(true, files.path("Kept"));
    dialogs.answerButton(IDNO);
    dialogs.answerButton(IDYES);
    dialogs.answerFile(false, "");
    EXPECT_FALSE(controller->closeProject());
    EXPECT_EQ(shownCaptions(), (std::vector<std::string>{"Save File", "Save As", "Save File", "Save Project",
                                                         "Save Project As"}));
    // The first sheet was written when its question was answered and keeps its new name although
    // the closing was cancelled later. The second one's No has no effect yet.
    ASSERT_EQ(captions(), (std::vector<std::string>{"Kept.tvs", fileNameOf(dropped)}));
    EXPECT_TRUE(source(dropped)->isModified());
    EXPECT_TRUE(controller->getProject().isUntitled());

    // Named at last, the project is written once the tabs are gone, without the dropped file.
    dialogs.clear();
    // One answer fewer than before for the sheets: the first has been saved and is not asked about
    // again.
    dialogs.answerButton(IDNO);
    dialogs.answerButton(IDYES);
    dialogs.answerFile(true, files.path("demo"));
    EXPECT_TRUE(controller->closeProject());
    EXPECT_EQ(shownCaptions(), (std::vector<std::string>{"Save File", "Save Project", "Save Project As"}));
    EXPECT_TRUE(view.tabs.empty());
    const std::string written = readTextFile(files.path("demo.tvp"));
    EXPECT_NE(written.find("Kept.tvs"), std::string::npos) << written;
    // The dropped sheet never had a file, so listing it would give the project a member that
    // cannot be found at the next opening.
    EXPECT_EQ(written.find(fileNameOf(dropped)), std::string::npos) << written;
}

TEST_F(ControllerFilesTest, AnUntouchedNewSchematicClosesWithoutQuestions) {
    controller->newSchematic();
    // The sheet counts as a member of the untitled project, yet neither is worth a question, since
    // nobody has changed the sheet.
    EXPECT_EQ(controller->getProject().getFileCount(), 1);
    EXPECT_TRUE(controller->closeProject());
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(view.saveFilesListed.empty());
    EXPECT_EQ(controller->getProject().getFileCount(), 0);
    EXPECT_TRUE(view.tabs.empty());
}

TEST_F(ControllerFilesTest, MembersComeAndGoWithTheirBlocks) {
    const std::string alpha = schematic("Alpha");
    const std::string table = file("data.csv", "time,x\n0,1\n");
    EXPECT_TRUE(controller->addFileToProject(alpha, true));
    EXPECT_TRUE(controller->addFileToProject(table, false));
    EXPECT_NE(controller->getLibrary().findBlock("Alpha"), nullptr);
    EXPECT_EQ(controller->getSimulator().getModelManager().getFileCount(), 1u);
    // A second add does nothing, not even a compile.
    controller->getLibrary().remove("Alpha");
    EXPECT_TRUE(controller->addFileToProject(alpha, true));
    EXPECT_EQ(controller->getLibrary().findBlock("Alpha"), nullptr);
    // Puts the block back, as the symbol editor and the removal below need it.
    controller->compileFile(alpha);

    ASSERT_TRUE(controller->openFile(alpha));
    controller->editSymbolByName("Alpha");
    ASSERT_EQ(captions(), (std::vector<std::string>{"Alpha.tvs", "Alpha Symbol"}));
    // The top-level node is made the block that is about to go, so that the removal has a setting
    // to clear.
    controller->getProject().setSimulatorSettings("Alpha", 0.01f);

    dialogs.answerButton(IDCANCEL);
    EXPECT_FALSE(controller->removeFileFromProject(alpha));
    // Cancel must leave the member in place, with its block and tabs, because the removal itself
    // cannot be undone.
    EXPECT_TRUE(controller->getProject().containsFile(alpha));
    EXPECT_EQ(dialogs.shown()[0].caption, "Remove File from Project");
    EXPECT_EQ(dialogs.shown()[0].text,
              "Remove " + alpha +
                  " from project? Notice that the other files in the project keep their usages of its "
                  "blocks, which then name blocks that no file in the project defines. This operation can "
                  "not be undone.");

    dialogs.answerButton(IDOK);
    EXPECT_TRUE(controller->removeFileFromProject(alpha));
    EXPECT_FALSE(controller->getProject().containsFile(alpha));
    // The removal takes the block out of the library and the node out of the compiler. If either
    // stayed, other members would go on resolving a block that no member defines.
    EXPECT_EQ(controller->getLibrary().findBlock("Alpha"), nullptr);
    EXPECT_EQ(controller->getCompiler().findNode("Alpha"), nullptr);
    EXPECT_EQ(controller->getProject().getSimulatorTopLevelNode(), "");
    // The symbol tab is closed, the file's own tab stays.
    EXPECT_EQ(captions(), std::vector<std::string>{"Alpha.tvs"});

    // A data file asks nothing.
    EXPECT_TRUE(controller->removeFileFromProject(table));
    EXPECT_FALSE(controller->getProject().containsFile(table));
    EXPECT_EQ(thrownText([&] { controller->removeByProjectTreeIndex(0, 0); }),
              "Internal error in Controller::removeByProjectTreeIndex(): Invalid tree index.");
    // Here the index is accepted: an exception would fail the test, though no expectation stands
    // around the call.
    controller->removeByProjectTreeIndex(1, 0);
}

// ---- New, saved and renamed sources ----

TEST_F(ControllerFilesTest, NewSchematicsTakeTheFirstUnusedName) {
    const std::string folder = program.folder();
    // Two ways for a name to be taken: Unnamed1 is a member without a file, Unnamed2 is an open
    // file that is no member. The next free number is therefore 3.
    controller->getProject().addFile(folder + "Unnamed1.tvs");
    program.write("Unnamed2.tvs", passSchematic("Unnamed2"));
    ASSERT_TRUE(controller->openFile(folder + "Unnamed2.tvs"));

    controller->newSchematic();
    const std::string third = folder + "Unnamed3.tvs";
    EXPECT_EQ(view.tabs.back().caption, "Unnamed3.tvs");
    EXPECT_TRUE(controller->getProject().containsFile(third));
    const std::shared_ptr<Source> created = source(third);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->isNew());
    EXPECT_FALSE(created->isModified());
    // Numbers are counted for each extension by itself: no Unnamed1.lus is in use, whereas the
    // schematics have reached 3.
    EXPECT_EQ(controller->makeUnnamedFileName("lus"), folder + "Unnamed1.lus");
    EXPECT_EQ(controller->makeUnnamedFileName("tvs"), folder + "Unnamed4.tvs");

    // Closed unsaved, it leaves the project and its name is free again.
    EXPECT_TRUE(controller->closeTab(controller->slotOfFile(third), true));
    // A sheet without a file cannot stay a member once its tab is gone, so it leaves the list and
    // its number can be given out again.
    EXPECT_FALSE(controller->getProject().containsFile(third));
    EXPECT_EQ(controller->makeUnnamedFileName("tvs"), third);
}

TEST_F(ControllerFilesTest, SaveAsNamesTheFileAndMovesTheMember) {
    struct Case {
        const char* chosen;
        const char* saved;
    };
    // Counter has no extension and gets .tvs; Gauge.TVS has one already, compared without regard
    // to case, and keeps it as typed.
    for (const Case& c : {Case{"Counter", "Counter.tvs"}, Case{"Gauge.TVS", "Gauge.TVS"}}) {
        SCOPED_TRACE(c.chosen);
        controller->newSchematic();
        const std::string unnamed = program.path("Unnamed1.tvs");
        std::shared_ptr<Source> created = source(unnamed);
        created->setModified();

        // Cancelling the name must leave the sheet modified and new, so that the second attempt
        // below starts from the same state.
        dialogs.answerFile(false, "");
        EXPECT_FALSE(controller->saveSource(*created, ""));
        EXPECT_TRUE(created->isModified());

        dialogs.answerFile(true, files.path(c.chosen));
        ASSERT_TRUE(controller->saveSource(*created, ""));
        const std::string saved = files.path(c.saved);
        EXPECT_EQ(dialogs.shown().back().caption, "Save As");
        EXPECT_EQ(dialogs.shown().back().setup.fileName, "Unnamed1.tvs");
        EXPECT_EQ(created->getFilename(), saved);
        EXPECT_FALSE(created->isNew());
        EXPECT_FALSE(created->isModified());
        EXPECT_EQ(view.tabs.back().caption, c.saved);
        // The member under the unnamed path is replaced and not joined by a second one.
        EXPECT_EQ(controller->getProject().getFiles(), std::vector<std::string>{saved});
        const std::string text = readTextFile(saved);
        // rfind() with position 0 can match only at the start, so this checks the beginning of the
        // file: the schematic follows the root at once.
        EXPECT_EQ(text.rfind("<quentafile version=\"1.0\">\n   <schematic", 0), 0u) << text;

        // Saving the sheet under a name changed the member list, so the untitled project is asked
        // about; No lets the next round begin with an empty one.
        dialogs.answerButton(IDNO);
        EXPECT_TRUE(controller->closeProject());
        dialogs.clear();
    }
}

TEST_F(ControllerFilesTest, SaveAsNeverTakesANameUnaskedNorMakesAFileThroughALink) {
    ScratchFolder elsewhere("files-elsewhere");
    controller->newSchematic();
    std::shared_ptr<Source> created = source(program.path("Unnamed1.tvs"));
    // The dialog asked about "Taken"; the extension makes it a file that is there.
    file("Taken.tvs", "mine");
    dialogs.answerButton(IDNO);
    EXPECT_FALSE(controller->saveSource(*created, files.path("Taken")));
    EXPECT_EQ(dialogs.shown().back().text, "Taken.tvs already exists.\nDo you want to replace it?");
    // Besides the answer No, the bytes must be untouched: the question has to come before the file
    // is opened for writing.
    EXPECT_EQ(readBinaryFile(files.path("Taken.tvs")), "mine");
    EXPECT_TRUE(created->isNew());

    // A link that leads nowhere would make the file outside the folder chosen.
    std::filesystem::create_symlink(elsewhere.path("planted.tvs"), files.path("Linked.tvs"));
    // Emptied so that the check after the refusal can show that a dead link is refused without any
    // question.
    dialogs.clear();
    EXPECT_EQ(thrownText([&] { controller->saveSource(*created, files.path("Linked.tvs")); }),
              "Failed to open " + files.path("Linked.tvs") +
                  " for writing: it is a link to a file that does not exist");
    EXPECT_TRUE(dialogs.shown().empty());
    // Writing through the link would have created its target in this folder.
    EXPECT_TRUE(entriesOf(elsewhere.dir()).empty());
    EXPECT_TRUE(created->isNew());

    dialogs.answerButton(IDYES);
    ASSERT_TRUE(controller->saveSource(*created, files.path("Taken")));
    EXPECT_EQ(readTextFile(files.path("Taken.tvs")).rfind("<quentafile", 0), 0u);
    EXPECT_EQ(created->getFilename(), files.path("Taken.tvs"));
}

TEST_F(ControllerFilesTest, LustreTextIsSavedAsItStands) {
    controller->newLustreFile();
    const std::string unnamed = program.path("Unnamed1.lus");
    EXPECT_EQ(document(unnamed).frameType, FrameType::Text);
    auto* text = dynamic_cast<TextSource*>(source(unnamed).get());
    ASSERT_NE(text, nullptr);
    // The text ends without a line break, and the comparison is made on the raw bytes, so a break
    // added or converted on saving would show.
    text->setText("node n() returns (y : int);\nlet y = 1; tel");
    const std::string path = files.path("n.lus");
    ASSERT_TRUE(controller->saveSource(*text, path));
    EXPECT_EQ(readBinaryFile(path), "node n() returns (y : int);\nlet y = 1; tel");
    EXPECT_EQ(view.tabs.back().caption, "n.lus");
}

TEST_F(ControllerFilesTest, SavingUnderAnOpenDocumentsName) {
    const std::string alpha = schematic("Alpha");
    ASSERT_TRUE(controller->openFile(alpha));
    controller->newSchematic();
    const std::string first = program.path("Unnamed1.tvs");
    std::shared_ptr<Source> created = source(first);

    // The name belongs to an open file that exists on disk; taking it would leave two tabs for one
    // file, so the save is refused and the new sheet stays new.
    EXPECT_EQ(thrownText([&] { controller->saveSource(*created, alpha); }),
              "Another file with this name is open - please close it first.");
    EXPECT_TRUE(created->isNew());

    // A never saved document that carries the name makes way.
    controller->newSchematic();
    const std::string second = program.path("Unnamed2.tvs");
    std::shared_ptr<Source> other = source(second);
    // The first new sheet holds this name but has no file, so nothing is lost by renaming it. It
    // becomes Unnamed3, since 1 is being taken and 2 still belongs to the sheet that is being
    // saved.
    ASSERT_TRUE(controller->saveSource(*other, first));
    EXPECT_EQ(created->getFilename(), program.path("Unnamed3.tvs"));
    EXPECT_EQ(other->getFilename(), first);
    EXPECT_EQ(view.messages.back(), "Renaming " + first + " to " + program.path("Unnamed3.tvs") + ".");
    // The tabs keep their places and only their captions change: the second tab went from Unnamed1
    // to Unnamed3, the third from Unnamed2 to Unnamed1.
    EXPECT_EQ(captions(), (std::vector<std::string>{"Alpha.tvs", "Unnamed3.tvs", "Unnamed1.tvs"}));
}

TEST_F(ControllerFilesTest, RenamedSourceTakesItsBlocksAlongAndCallersFollowAPortRename) {
    const std::string alpha = schematic("Alpha");
    const std::string top = file("Top.tvs", topSchematic);
    std::string side = topSchematic;
    // Five characters are replaced, the name with both its quotes. Top and Side then call Alpha in
    // the same way and differ only in their own names.
    side.replace(side.find("\"Top\""), 5, "\"Side\"");
    file("Side.tvs", side);
    controller->addFileToProject(alpha, true);
    controller->addFileToProject(top, true);

    // Save As: the library, the project and the tab follow the new name.
    ASSERT_TRUE(controller->openFile(alpha));
    const std::string renamed = files.path("Renamed.tvs");
    ASSERT_TRUE(controller->saveSource(*source(alpha), renamed));
    EXPECT_EQ(controller->getLibrary().getBlockPath("Alpha"), renamed);
    EXPECT_EQ(controller->getProject().getFiles(), (std::vector<std::string>{renamed, top}));
    EXPECT_EQ(view.tabs.back().caption, "Renamed.tvs");
    // Save As writes a second file and leaves the first one where it was, though library, project
    // and tab have moved on.
    EXPECT_TRUE(fileExists(alpha));

    // Renaming a port of Alpha: every caller is loaded (open ones as they
    // are), changed, and the ones that were not open are saved.
    ASSERT_TRUE(controller->openFile(files.path("Side.tvs")));
    std::vector<Source*> all;
    std::vector<std::unique_ptr<Source>> loaded;
    // Sheets that are not open are read and owned by the second list; the first list has plain
    // pointers to these and to the sources in the tabs. The Lustre file is passed over, hence two
    // callers and one of them loaded.
    controller->loadProjectSchematics({top, files.path("Side.tvs"), files.path("notes.lus")}, all, loaded);
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(all[0], loaded[0].get());
    EXPECT_EQ(all[1], source(files.path("Side.tvs")).get());
    for (Source* caller : all) {
        caller->portRenamed("Alpha", "y", "result");
    }
    // Writes the loaded sheets and empties the list, which destroys them, so the pointers to them
    // in the other list must not be used from here on.
    controller->saveRenamedFiles(loaded);
    EXPECT_TRUE(loaded.empty());
    EXPECT_NE(readTextFile(top).find("port1=\"a1.result\""), std::string::npos) << readTextFile(top);
    // Side.tvs is open: its change stays in the tab as an unsaved edit and the user decides when
    // the file is written.
    EXPECT_EQ(readTextFile(files.path("Side.tvs")).find("a1.result"), std::string::npos);
    EXPECT_TRUE(source(files.path("Side.tvs"))->isModified());
}

/// A project of the block Alpha and its closed callers: the schematic
/// Top.tvs and the Lustre files one.lus and two.lus, compiled.
class RenameOverFilesTest : public ControllerFilesTest {
protected:
    // Runs after the base class has started the controller. Tests that need more than one round
    // close the project and call openProject() again, which writes all files back to their first
    // state.
    RenameOverFilesTest() { openProject(); }

    /// Writes the files and opens the project, which compiles them.
    void openProject() {
        schematic("Alpha");
        file("Top.tvs", topSchematic);
        for (const char* name : {"one", "two"}) {
            file(std::string(name) + ".lus", "-- calls Alpha\nnode N" + std::string(name) +
                                                 "(x : int) returns (y : int); let y = Alpha(x); tel\n");
        }
        const std::string path = project("p", "      <file filename=\"Alpha.tvs\"/>\n"
                                              "      <file filename=\"Top.tvs\"/>\n"
                                              "      <file filename=\"one.lus\"/>\n"
                                              "      <file filename=\"two.lus\"/>\n");
        EXPECT_TRUE(controller->openFile(path));
        // The copies are taken once the project is open, so they also cover anything the opening
        // itself might have written.
        for (const char* name : {"Alpha.tvs", "Top.tvs", "one.lus", "two.lus"}) {
            before[name] = readBinaryFile(files.path(name));
        }
        dialogs.clear();
    }

    /// Alpha's sheet in its tab.
    Schematic& alphaSheet() {
        EXPECT_TRUE(controller->openFile(files.path("Alpha.tvs")));
        return dynamic_cast<Schematic&>(*source(files.path("Alpha.tvs")));
    }
    /// The sheet's block renamed as its properties window does it: the
    /// controller first, OK to its question, then the sheet.
    void renameBlockOf(Schematic& sheet, const std::string& name) {
        // Leaves exactly one queued answer and an empty record, so a caller can check afterwards
        // that the rename asked a single question.
        dialogs.clear();
        dialogs.answerButton(IDOK);
        ASSERT_TRUE(controller->renameBlock(sheet.getName(), name));
        sheet.setName(name);
    }
    /// The port renamed as the window does it on the sheet's input or output.
    void renamePortOf(Schematic& sheet, const std::string& port, const std::string& name) {
        dialogs.clear();
        dialogs.answerButton(IDOK);
        ASSERT_TRUE(controller->renamePort(sheet.getName(), port, name));
        // The controller changes the callers and the library, and this changes the sheet itself.
        // The instance has the port's old name, so it must be looked up by that before the rename.
        sheet.rename(sheet.findBlockInstance(port), name);
        sheet.endHistory();
    }
    /// The compiler's messages when the project is opened again from its
    /// files and compiled: none when the files agree.
    std::vector<std::string> messagesOnReopening() {
        EXPECT_TRUE(controller->closeProject());
        view.messages.clear();
        EXPECT_TRUE(controller->openFile(files.path("p.tvp")));
        controller->compileProject();
        std::vector<std::string> lines;
        for (const std::string& line : view.messages) {
            // Compiler messages with a number hold a bracket followed by a blank, as in "<Counter>
            // [2009] Warning: unused". Progress lines such as "Compiling one.lus" have none and
            // are skipped.
            if (line.find("] ") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    /// Every file as it was before the rename, and Alpha and its port x as they were.
    void expectNothingChanged() {
        // Compares raw bytes, so a caller that was written and then put back has to be restored
        // exactly. Library and compiler are checked as well, since a rename touches all three.
        for (const auto& [name, text] : before) {
            EXPECT_EQ(readBinaryFile(files.path(name)), text) << name;
        }
        ASSERT_NE(controller->getLibrary().findBlock("Alpha"), nullptr);
        EXPECT_EQ(controller->getLibrary().findBlock("Beta"), nullptr);
        EXPECT_NE(controller->getCompiler().findNode("Alpha"), nullptr);
        EXPECT_NE(controller->getLibrary().findBlock("Alpha")->findPort("x"), nullptr);
    }

    // File name, relative to the document folder, to its bytes. A test that adds or replaces a
    // file has to update this map itself.
    std::map<std::string, std::string> before;
};

TEST_F(RenameOverFilesTest, ARenameThatCannotWriteEveryCallerChangesNothing) {
    struct Case {
        const char* file; ///< made read-only
        bool block;       ///< a block rename, else a port rename
        const char* refusal;
    };
    const Case cases[] = {
        {"two.lus", true, "Block Alpha can't be renamed"},
        {"Top.tvs", true, "Block Alpha can't be renamed"},
        {"Top.tvs", false, "Port Alpha.x can't be renamed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.block ? " block" : " port"));
        const std::string path = files.path(c.file);
        // All permissions but the three for writing, which is mode 0555.
        std::filesystem::permissions(
            path, std::filesystem::perms::all & ~std::filesystem::perms::owner_write &
                      ~std::filesystem::perms::group_write & ~std::filesystem::perms::others_write);
        dialogs.clear();
        // Refused before the question is asked.
        EXPECT_FALSE(c.block ? controller->renameBlock("Alpha", "Beta")
                             : controller->renamePort("Alpha", "x", "speed"));
        // Made writable again before the fatal check below, so that neither the next case nor the
        // comparison of the files meets a read-only file from this one.
        std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        // One dialog in all: the refusal takes the place of the question, so the user is not asked
        // to confirm a rename that cannot be done.
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, std::string(c.refusal) +
                                               ": these files that must change can't be written, and nothing "
                                               "was changed:\n\n" +
                                               path + ": the file is read-only");
        expectNothingChanged();
    }
    // A read-only Lustre caller does not stop a port rename: its calls bind by position.
    std::filesystem::permissions(files.path("two.lus"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    dialogs.clear();
    dialogs.answerButton(IDOK);
    // two.lus is still read-only here. It names the block but not the port, so it needs no change
    // and the rename goes through, while Top.tvs must get the new port name.
    EXPECT_TRUE(controller->renamePort("Alpha", "x", "speed"));
    std::filesystem::permissions(files.path("two.lus"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_NE(readTextFile(files.path("Top.tvs")).find("a1.speed"), std::string::npos);
}

TEST_F(RenameOverFilesTest, EveryRenameOfASessionReachesEveryCaller) {
    // Renames one after the other, with nothing saved or compiled between.
    struct Step {
        const char* port; ///< empty: the block
        const char* name;
    };
    struct Case {
        std::vector<Step> steps;
        const char* block;
        const char* in;
        const char* out;
    };
    // The steps are applied in sequence. In the last case x becomes speed and then v, y becomes w,
    // and the block goes from Alpha over Beta to Gamma, so the callers must end up with block
    // Gamma and ports v and w.
    const Case cases[] = {
        {{{"", "Beta"}, {"y", "out"}}, "Beta", "x", "out"},
        {{{"", "Beta"}, {"", "Gamma"}}, "Gamma", "x", "y"},
        {{{"x", "speed"}, {"", "Beta"}, {"speed", "v"}, {"", "Gamma"}, {"y", "w"}}, "Gamma", "v", "w"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block + std::string(" ") + c.in + " " + c.out);
        if (!first) {
            ASSERT_TRUE(controller->closeProject());
            openProject();
        }
        first = false;
        // Refers to the source held by the open tab, so it stays good for the steps below; closing
        // the project in the next round ends its life.
        Schematic& alpha = alphaSheet();
        // A caller outside the project, opened alone and never compiled.
        std::string side = topSchematic;
        side.replace(side.find("\"Top\""), 5, "\"Side\"");
        ASSERT_TRUE(controller->openFile(file("Side.tvs", side)));
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::string(step.port) + " to " + step.name);
            // An empty port name marks a step that renames the block.
            if (*step.port == 0) {
                renameBlockOf(alpha, step.name);
            } else {
                renamePortOf(alpha, step.port, step.name);
            }
            // Each asks, and names every caller (Lustre calls bind ports by position).
            ASSERT_EQ(dialogs.shown().size(), 1u);
            // The first blank line separates the wording from the list of callers, so only the
            // list is compared. It must be the same after each step: a caller lost after one
            // rename would keep an outdated name.
            EXPECT_EQ(dialogs.shown()[0].text.substr(dialogs.shown()[0].text.find("\n\n")),
                      "\n\nTop.tvs\none.lus\ntwo.lus\nSide.tvs");
        }
        // Side.tvs is open and was changed in its tab only, so it has to be saved before the files
        // are read back.
        ASSERT_TRUE(controller->saveAll());
        for (const char* name : {"Top.tvs", "Side.tvs"}) {
            const std::string top = readTextFile(files.path(name));
            EXPECT_NE(top.find("block=\"" + std::string(c.block) + "\""), std::string::npos) << top;
            // Top.tvs and Side.tvs connect the instance a1 by port names, so both ports must have
            // followed through all the steps.
            EXPECT_NE(top.find("port2=\"a1." + std::string(c.in) + "\""), std::string::npos) << top;
            EXPECT_NE(top.find("port1=\"a1." + std::string(c.out) + "\""), std::string::npos) << top;
        }
        for (const char* name : {"one.lus", "two.lus"}) {
            EXPECT_NE(readTextFile(files.path(name)).find("y = " + std::string(c.block) + "(x)"),
                      std::string::npos)
                << name;
        }
        // The final check does not look at single texts: everything is closed, read again and
        // compiled, and callers that disagree with the block would produce numbered messages.
        EXPECT_EQ(messagesOnReopening(), std::vector<std::string>{});
        const std::shared_ptr<Block> block = controller->getLibrary().findBlock(c.block);
        ASSERT_NE(block, nullptr);
        EXPECT_NE(block->findPort(c.in), nullptr);
        EXPECT_NE(block->findPort(c.out), nullptr);
    }
}

TEST_F(RenameOverFilesTest, TheRenamedSheetClosedWithoutSavingLeavesTheFilesAgreeing) {
    // The rename writes the block's own file with its callers: whatever the
    // save question's answer, the sheet on disk defines what they call.
    struct Case {
        bool port;
        DialogButton answer;
    };
    bool first = true;
    for (const Case& c : {Case{false, IDNO}, Case{false, IDYES}, Case{true, IDNO}, Case{true, IDYES}}) {
        SCOPED_TRACE(std::string(c.port ? "port" : "block") + (c.answer == IDNO ? ", No" : ", Yes"));
        if (!first) {
            ASSERT_TRUE(controller->closeProject());
            openProject();
        }
        first = false;
        Schematic& alpha = alphaSheet();
        // Another edit, not saved: a No drops it, but not the rename.
        alpha.setSize(400, 240);
        if (c.port) {
            renamePortOf(alpha, "y", "out");
        } else {
            renameBlockOf(alpha, "Beta");
        }
        // Read before the tab is closed, so what is found here was written by the rename and not
        // by a save.
        const std::string saved = readTextFile(files.path("Alpha.tvs"));
        EXPECT_NE(saved.find(c.port ? "name=\"out\"" : "<schematic name=\"Beta\""), std::string::npos)
            << saved;
        // The old width is still there: the rename reached the file, but the unsaved change of
        // size to 400 did not go along with it.
        EXPECT_NE(saved.find("width=\"320\""), std::string::npos) << saved;
        dialogs.clear();
        dialogs.answerButton(c.answer);
        EXPECT_TRUE(controller->closeTab(controller->slotOfFile(files.path("Alpha.tvs")), true));
        ASSERT_EQ(shownCaptions(), std::vector<std::string>{"Save File"});
        // With Yes the sheet's new size is saved and the old width is gone; with No the file keeps
        // 320.
        EXPECT_EQ(readTextFile(files.path("Alpha.tvs")).find("width=\"320\"") == std::string::npos,
                  c.answer == IDYES);
        EXPECT_EQ(messagesOnReopening(), std::vector<std::string>{});
        const std::shared_ptr<Block> block = controller->getLibrary().findBlock(c.port ? "Alpha" : "Beta");
        ASSERT_NE(block, nullptr);
        // Only the port rename changes the output's name; after the block rename Beta still has
        // its y.
        EXPECT_NE(block->findPort(c.port ? "out" : "y"), nullptr);
    }
}

TEST_F(RenameOverFilesTest, ACallerInAFolderThatTakesNoNewFileStopsTheRename) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "a read-only folder does not stop the superuser";
    }
    std::filesystem::create_directory(files.path("sub"));
    file("sub/three.lus", "node N3(x : int) returns (y : int); let y = Alpha(x); tel\n");
    ASSERT_TRUE(controller->addFileToProject(files.path("sub/three.lus"), true));
    // Recorded so that expectNothingChanged() covers this additional caller too.
    before["sub/three.lus"] = readBinaryFile(files.path("sub/three.lus"));
    dialogs.clear();
    // The file itself stays writable and only its folder is closed. That is enough to refuse,
    // since a save makes a new copy in the folder.
    std::filesystem::permissions(files.path("sub"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_FALSE(controller->renameBlock("Alpha", "Beta"));
    // Given back before any check can end the test, so that the folder's contents can be read and
    // removed again.
    std::filesystem::permissions(files.path("sub"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_NE(dialogs.shown()[0].text.find(files.path("sub/three.lus") + ": its folder"), std::string::npos)
        << dialogs.shown()[0].text;
    expectNothingChanged();
}

TEST_F(RenameOverFilesTest, AWriteThatFailsAfterTheCheckPutsBackTheCallersWritten) {
    // Top.tvs is written first, then one.lus; two.lus fails (a full disk).
    writer.failure = "No space left on device";
    writer.failOn = files.path("two.lus");
    // The check beforehand finds nothing wrong, because the writer fails only when it writes. The
    // question is therefore asked and confirmed, and the failure follows as a second dialog.
    dialogs.answerButton(IDOK);
    EXPECT_FALSE(controller->renameBlock("Alpha", "Beta"));
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].text, "Block Alpha was not renamed: Failed to open " +
                                           files.path("two.lus") + " for writing: No space left on device");
    // By now Top.tvs and one.lus had been rewritten with Beta; both must have their old bytes
    // again, or the project would call a block that does not exist.
    expectNothingChanged();

    // The same with a port.
    writer.failOn = files.path("Top.tvs");
    dialogs.clear();
    dialogs.answerButton(IDOK);
    EXPECT_FALSE(controller->renamePort("Alpha", "x", "speed"));
    expectNothingChanged();

    // With room again, every caller changes.
    writer.failure.clear();
    dialogs.clear();
    dialogs.answerButton(IDOK);
    ASSERT_TRUE(controller->renameBlock("Alpha", "Beta"));
    EXPECT_NE(readTextFile(files.path("Top.tvs")).find("block=\"Beta\""), std::string::npos);
    for (const char* name : {"one.lus", "two.lus"}) {
        EXPECT_NE(readTextFile(files.path(name)).find("y = Beta(x)"), std::string::npos) << name;
    }
}

TEST_F(RenameOverFilesTest, ARenameThatWouldMakeACallerTooLargeToOpenChangesNothing) {
    // two.lus at the most the Lustre reader takes: one more byte of a longer
    // name and the next open would refuse it.
    const std::string call = "node Ntwo(x : int) returns (y : int); let y = Alpha(x); tel\n";
    // The parts add up to the limit exactly: the call, two dashes, limit - call - 3 letters and
    // one line break. The filler is a comment, so the file still compiles.
    file("two.lus", call + "--" + std::string(FileLimit::source - call.size() - 3, 'x') + "\n");
    before["two.lus"] = readBinaryFile(files.path("two.lus"));
    ASSERT_EQ(before["two.lus"].size(), FileLimit::source);
    dialogs.answerButton(IDOK);
    // Alphas is one letter longer than Alpha and the file calls the block once, so its text would
    // grow from 67,108,864 to 67,108,865 bytes.
    EXPECT_FALSE(controller->renameBlock("Alpha", "Alphas"));
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(
        dialogs.shown()[1].text,
        "Block Alpha was not renamed: these files would not open again, and nothing was changed:\n" +
            files.path("two.lus") +
            ": its text would be 67108865 bytes, more than the 67108864 bytes the program opens of such a "
            "file");
    expectNothingChanged();
    // A name of the same length fits.
    dialogs.clear();
    dialogs.answerButton(IDOK);
    // Gamma has five letters like Alpha, so the file stays at the limit to the byte.
    EXPECT_TRUE(controller->renameBlock("Alpha", "Gamma"));
    EXPECT_EQ(readBinaryFile(files.path("two.lus")).size(), FileLimit::source);
}

TEST_F(ControllerFilesTest, NoSaveWritesAFileTheProgramWouldNotOpen) {
    controller->newLustreFile();
    auto* text = dynamic_cast<TextSource*>(source(program.path("Unnamed1.lus")).get());
    ASSERT_NE(text, nullptr);
    const std::string node = "node n() returns (y : int);\nlet y = 1; tel\n";
    text->setText(node);
    const std::string path = files.path("n.lus");
    ASSERT_TRUE(controller->saveSource(*text, path));
    // One byte beyond what the reader takes: refused, the older file stays.
    text->setText(node + "--" + std::string(FileLimit::source + 1 - node.size() - 2, 'x'));
    EXPECT_EQ(
        thrownText([&] { controller->saveSource(*text, ""); }),
        path + " was not saved: its text would be 67108865 bytes, more than the 67108864 bytes the program "
               "opens of such a file.");
    // The size is checked before the file is touched, so the version saved earlier is still there.
    EXPECT_EQ(readBinaryFile(path), node);
    // At the limit, it is saved and opens.
    text->setText(node + "--" + std::string(FileLimit::source - node.size() - 2, 'x'));
    ASSERT_TRUE(controller->saveSource(*text, ""));
    EXPECT_EQ(readUtf8TextFile(path).size(), FileLimit::source);

    // Each kind of file has its reader's limit.
    struct Case {
        const char* name;
        std::size_t limit;
    };
    for (const Case& c : {Case{"a.tvs", FileLimit::document}, Case{"p.tvp", FileLimit::document},
                          Case{"n.lus", FileLimit::source}, Case{"e.vhd", FileLimit::source}}) {
        SCOPED_TRACE(c.name);
        // The limit itself is allowed and gives an empty text; one byte more gives the reason that
        // the messages above are built from.
        EXPECT_EQ(sizeBeyondReader(c.name, c.limit), "");
        EXPECT_EQ(sizeBeyondReader(c.name, c.limit + 1),
                  "its text would be " + std::to_string(c.limit + 1) + " bytes, more than the " +
                      std::to_string(c.limit) + " bytes the program opens of such a file");
    }
}

TEST_F(ControllerFilesTest, ThePrimitivesFileIsSavedOnlyAfterAWarning) {
    DefaultSource primitives(files.path("Primitive.xml"));
    primitives.setModified();
    dialogs.answerButton(IDCANCEL);
    // Cancel at the warning writes neither file and keeps the source modified, so the change can
    // still be saved later.
    EXPECT_FALSE(controller->saveSource(primitives, files.path("elsewhere.tvs")));
    EXPECT_TRUE(primitives.isModified());
    EXPECT_FALSE(fileExists(files.path("Primitive.xml")));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Save");
    EXPECT_EQ(dialogs.shown()[0].text,
              "WARNING: You are about to save Primitive.xml, which is an application "
              "file. You should make a backup of Primtive.xml before clicking OK.");

    // The name given is ignored: the library writes its primitives to the source's file.
    dialogs.answerButton(IDOK);
    EXPECT_TRUE(controller->saveSource(primitives, files.path("elsewhere.tvs")));
    EXPECT_FALSE(primitives.isModified());
    EXPECT_FALSE(fileExists(files.path("elsewhere.tvs")));
    // Finding Add shows that the library's primitives were written, since this source has no text
    // of its own that could hold them.
    EXPECT_NE(readTextFile(files.path("Primitive.xml")).find("<block name=\"Add\""), std::string::npos);
}

TEST_F(ControllerFilesTest, SaveAllSavesTheSourcesBeforeTheProject) {
    controller->newSchematic();
    source(program.path("Unnamed1.tvs"))->setModified();
    // Two names are queued, the sheet's first. If the project were saved first, it would take the
    // sheet's name and list the member under its unnamed path.
    dialogs.answerFile(true, files.path("Counter.tvs"));
    dialogs.answerFile(true, files.path("demo"));
    ASSERT_TRUE(controller->saveAll());
    EXPECT_EQ(shownCaptions(), (std::vector<std::string>{"Save As", "Save Project As"}));
    // The project lists the source under its saved name.
    EXPECT_NE(readTextFile(files.path("demo.tvp")).find("<file filename=\"Counter.tvs\"/>"),
              std::string::npos);
    // Covers sheet and project together: saving the sheet changes the member list, so a project
    // written too early would count as modified again.
    EXPECT_FALSE(controller->isAnythingModified());

    // A cancel stops the rest; new files now go to the project's folder.
    controller->newSchematic();
    source(files.path("Unnamed1.tvs"))->setModified();
    // Marked so that a project saved in spite of the cancelled sheet would show, as it would then
    // be unmodified.
    controller->getProject().setModified();
    dialogs.answerFile(false, "");
    EXPECT_FALSE(controller->saveAll());
    EXPECT_TRUE(controller->isProjectModified());
}

TEST_F(ControllerFilesTest, FailedSaveKeepsTheOldFileAndTheDocumentAsTheyWere) {
    const std::string alpha = schematic("Alpha");
    const std::string path = project("demo", "      <file filename=\"Alpha.tvs\"/>\n");
    ASSERT_TRUE(controller->openFile(path));
    ASSERT_TRUE(controller->openFile(alpha));
    std::shared_ptr<Source> opened = source(alpha);
    opened->setName("Renamed");
    controller->getProject().setModified();
    const std::string before = readBinaryFile(alpha);

    struct Case {
        bool readOnly;
        std::string expected;
    };
    const Case cases[] = {
        {false, "Failed to open " + alpha + " for writing: No space left on device"},
        {true, "File " + alpha + " is read-only."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The read-only case also clears the failure text, so its message can come only from the
        // read-only check.
        writer.readOnly = c.readOnly;
        writer.failure = c.readOnly ? "" : "No space left on device";
        EXPECT_EQ(thrownText([&] { controller->saveSource(*opened, ""); }), c.expected);
        EXPECT_EQ(readBinaryFile(alpha), before);
        // The document must stay modified after a failed save; otherwise closing it would drop the
        // edit without a question.
        EXPECT_TRUE(opened->isModified());
    }

    // Save As to a new name that cannot be written: nothing moves.
    writer.readOnly = false;
    writer.failure = "Permission denied";
    const std::string other = files.path("Other.tvs");
    EXPECT_EQ(thrownText([&] { controller->saveSource(*opened, other); }),
              "Failed to open " + other + " for writing: Permission denied");
    // File name, member and tab may follow the new name only after the file has been written. All
    // three still show the old one here.
    EXPECT_EQ(opened->getFilename(), alpha);
    EXPECT_EQ(opened->getName(), "Renamed");
    EXPECT_EQ(controller->getProject().getFiles(), std::vector<std::string>{alpha});
    EXPECT_EQ(view.tabs.back().caption, "Alpha.tvs");

    const std::string projectBefore = readBinaryFile(path);
    EXPECT_EQ(thrownText([&] { controller->saveProject(""); }),
              "Failed to open " + path + " for writing: Permission denied");
    // The extension is added before the attempt, so the message names moved.tvp, the file that
    // would have been written.
    EXPECT_EQ(thrownText([&] { controller->saveProject(files.path("moved")); }),
              "Failed to open " + files.path("moved.tvp") + " for writing: Permission denied");
    EXPECT_EQ(readBinaryFile(path), projectBefore);
    EXPECT_EQ(controller->getProject().getFilename(), path);
    EXPECT_TRUE(controller->isProjectModified());
}

TEST_F(ControllerFilesTest, ASaveThatFailsNamesTheStepThatFailed) {
    const std::string alpha = schematic("Alpha");
    ASSERT_TRUE(controller->openFile(alpha));
    source(alpha)->setName("Renamed");
    const std::string before = readBinaryFile(alpha);
    ::chmod(alpha.c_str(), 0666);
    struct Case {
        const char* what;
        bool readOnlyFolder;
        rlim_t sizeLimit;
        std::string expected;
    };
    const Case cases[] = {
        // A file the user may write in a folder the user may not: a save makes
        // its new copy in the folder first, so the folder is what to change.
        {"read-only folder", true, RLIM_INFINITY,
         "Failed to create a file in " + files.folder() + " to save " + alpha + ": Permission denied"},
        // The file opens; the bytes are refused.
        {"file-size limit", false, 64, "Failed to write " + alpha + ": File too large"},
    };
    // Each round forks a process with its own copy of the controller, so the source in the parent
    // is still modified for the second case, whatever the first child did.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(files.dir().c_str(), c.readOnlyFolder ? 0555 : 0755);
        // In a child, whose limit binds nothing else and which, under the
        // superuser, becomes a user whom the folder's mode binds.
        const pid_t child = ::fork();
        if (child == 0) {
            // A write beyond the size limit raises this signal, which would end the child. When it
            // is ignored, the write fails with the error "File too large" instead, and that is
            // what the case expects.
            std::signal(SIGXFSZ, SIG_IGN);
            // Both the soft and the hard limit are lowered. 64 bytes are less than the sheet
            // needs, so the copy can be created but not completed.
            const rlimit limit{c.sizeLimit, c.sizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                ::_exit(2);
            }
            // The group is changed first, since after giving up the superuser's rights the process
            // could no longer do so. The sheet was made writable for all, so only the folder's
            // mode stands in this user's way.
            if (c.readOnlyFolder && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                ::_exit(3);
            }
            // The child reports through its exit code: 0 for the expected text, 1 for another, 2
            // and 3 when its limit or user could not be set. It leaves by _exit(), which runs no
            // destructors, so the scratch folders the parent still needs are not removed.
            const std::string error = thrownText([&] { controller->saveSource(*source(alpha), ""); });
            if (error != c.expected) {
                std::fprintf(stderr, "got: %s\n", error.c_str());
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal has no exit code of its own, so a normal exit is checked
        // before the value is read.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.expected;
    }
    ::chmod(files.dir().c_str(), 0755);
    EXPECT_EQ(readBinaryFile(alpha), before);
    // The copy begun under the size limit must have been removed again; only the sheet itself is
    // left.
    EXPECT_EQ(entriesOf(files.dir()), std::vector<std::string>{"Alpha.tvs"});
}

TEST_F(ControllerFilesTest, AFileWhosePathIsNearTheSystemsLimitIsSavedAgainAndAgain) {
    // Folders down to a path of 4,090 bytes: "." + the name + the program's
    // mark beside it would pass the system's limit of 4,095.
    std::string folder = files.dir().string();
    // Each turn adds 201 bytes and the loop ends once the folder has at least 3,868. With at most
    // 4,068 then, the file name gets 4,089 minus that, 21 to 221 bytes, which is a valid length
    // and long enough for the extension.
    while (folder.size() + 1 + 200 + 1 + 20 < 4090) {
        folder += "/" + std::string(200, 'f');
        ASSERT_TRUE(std::filesystem::create_directory(folder));
    }
    // Of the 4,090 bytes, one goes to the slash and four to the extension; the letters fill the
    // rest.
    const std::string path = folder + "/" + std::string(4090 - folder.size() - 1 - 4, 'A') + ".tvs";
    ASSERT_EQ(path.size(), 4090u);
    std::ofstream(path, std::ios::binary) << passSchematic("Alpha");
    ASSERT_TRUE(controller->openFile(path));
    for (const char* name : {"Beta", "Gamma"}) {
        SCOPED_TRACE(name);
        source(path)->setName(name);
        // This is the text thrownText() gives when the call returns normally, so a failure prints
        // the real message.
        ASSERT_EQ(thrownText([&] { controller->saveSource(*source(path), ""); }), "(nothing thrown)");
        EXPECT_NE(readBinaryFile(path).find(std::string("name=\"") + name + "\""), std::string::npos);
        // Two rounds are made because the first save must leave neither a mark nor a copy that
        // would be in the way of the second.
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{fileNameOf(path)});
    }
}

TEST_F(ControllerFilesTest, ProjectSaveAsAppendsTheExtension) {
    struct Case {
        const char* chosen;
        const char* saved;
    };
    for (const Case& c : {Case{"demo", "demo.tvp"}, Case{"Plan.TVP", "Plan.TVP"}}) {
        SCOPED_TRACE(c.chosen);
        ASSERT_TRUE(controller->saveProject(files.path(c.chosen)));
        EXPECT_EQ(controller->getProject().getFilename(), files.path(c.saved));
        // The code generator is told the project's folder on a save under a new name, not only
        // when a project is opened.
        EXPECT_EQ(controller->getCompiler().getCodeGenerator(0)->getProjectFolder(), files.folder());
        EXPECT_TRUE(fileExists(files.path(c.saved)));
    }
    // An untitled project asks for a name; Cancel writes nothing.
    ASSERT_TRUE(controller->closeProject());
    // The closed project leaves an untitled one behind, so an empty name now leads to the dialog.
    dialogs.answerFile(false, "");
    EXPECT_FALSE(controller->saveProject(""));
    EXPECT_EQ(dialogs.shown().back().caption, "Save Project As");
    EXPECT_TRUE(controller->getProject().isUntitled());
}

TEST_F(ControllerFilesTest, SymbolEditorsOfSourcesAndLibraryBlocks) {
    const std::string alpha = schematic("Alpha");
    controller->addFileToProject(alpha, true);
    ASSERT_TRUE(controller->openFile(alpha));
    std::shared_ptr<Source> opened = source(alpha);

    controller->editBlockSymbol(*opened);
    // The slot is remembered, since the tests below switch the active tab and must find this one
    // again.
    const int symbolSlot = view.active;
    EXPECT_EQ(controller->getDocument(symbolSlot).frameType, FrameType::Symbol);
    // Both tabs share one source object, so a change made in one is a change of the same document
    // in the other.
    EXPECT_EQ(controller->getDocument(symbolSlot).source, opened);
    EXPECT_EQ(view.tabs.back().caption, "Alpha Symbol");
    // The file is still open in its schematic tab only.
    EXPECT_NE(controller->slotOfFile(alpha), symbolSlot);

    // Asked again, by source or by name, the tab comes to the front.
    view.active = controller->slotOfFile(alpha);
    controller->editSymbolByName("Alpha");
    EXPECT_EQ(view.active, symbolSlot);
    controller->editBlockSymbol(*opened);
    EXPECT_EQ(view.tabs.size(), 2u);

    // With only its symbol tab left, the file opens again in a schematic tab.
    EXPECT_TRUE(controller->closeTab(controller->slotOfFile(alpha), true));
    // The source is still held by the symbol tab, but that tab does not count as the file's own,
    // so a new one is made behind it.
    ASSERT_TRUE(controller->openFile(alpha));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Alpha Symbol", "Alpha.tvs"}));

    const std::string plain = schematic("Plain");
    // Opened without being added to a project, so it has not been compiled and no block stands in
    // the library for its symbol editor to show.
    ASSERT_TRUE(controller->openFile(plain));
    EXPECT_EQ(thrownText([&] { controller->editBlockSymbol(*source(plain)); }),
              "No block found for " + plain + ". Add the file to a project, compile it and try again.");
    EXPECT_EQ(thrownText([&] { controller->editSymbolByName("Nothing"); }),
              "Block Nothing is not in the library.");
}

} // namespace
