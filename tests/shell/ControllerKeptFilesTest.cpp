// What a user saved comes back as it was, over real files: project members
// with any name, Lustre callers of a renamed block, data files as large as
// the buffer option allows.

#include "ControllerFixture.h"
#include "ShellFakes.h"
#include "support/TestSupport.h"

#include "foundation/Files.h"
#include "foundation/Source.h"
#include "foundation/RenameReach.h"
#include "foundation/TextSource.h"
#include "platform/ScriptedDialogs.h"
#include "shell/Controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

class ControllerKeptFilesTest : public ControllerFixture {
protected:
    ControllerKeptFilesTest() : ControllerFixture("kept-program", "kept-docs") { startController(); }

    bool anyMessage(const std::string& part) const {
        return std::any_of(view.messages.begin(), view.messages.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
};

TEST_F(ControllerKeptFilesTest, ProjectMembersComeBackAsTheFilesTheyWere) {
    std::filesystem::create_directory(files.path("Proj"));
    std::filesystem::create_directory(files.path("proj"));
    const std::vector<std::string> members = {
        file("Proj/back\\slash.txt", "b"), file("Proj/run:1.txt", "a"),
        file("Proj/sub:2\\x.txt", "c"),
        // A folder that differs only in letter case is another folder.
        file("proj/model.txt", "m"),
    };
    file("Proj/model.txt", "a namesake");
    const std::string path = project("Proj/p.tvp", "");
    ASSERT_TRUE(controller->openFile(path));
    for (const std::string& member : members) {
        ASSERT_TRUE(controller->addFileToProject(member, true));
    }
    ASSERT_TRUE(controller->saveProject(""));
    ASSERT_TRUE(controller->closeProject());

    view.messages.clear();
    ASSERT_TRUE(controller->openFile(path));
    std::vector<std::string> expected = members;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(controller->getProject().getFiles(), expected);
    EXPECT_FALSE(anyMessage("could not be found")) << view.messages.back();
    EXPECT_FALSE(controller->isProjectModified());
}

TEST_F(ControllerKeptFilesTest, RenamingABlockRewritesTheCallsOfItsLustreCallers) {
    file("Alpha.tvs", passSchematic("Alpha"));
    // Every byte but the called name stays: comments, line ends, the text beyond ASCII.
    const std::string closed = "-- calls Alpha(x), caf\xC3\xA9\r\nnode Caller(x, Alphabet : int) returns (y : int);\r\n"
                               "let y = Alpha(x) + Alphabet; tel\r\n";
    file("caller.lus", closed);
    file("open.lus", "node Open(x : int) returns (y : int); let y = Alpha (x); tel\n");
    const std::string path =
        project("p.tvp", "      <file filename=\"Alpha.tvs\"/>\n      <file filename=\"caller.lus\"/>\n"
                         "      <file filename=\"open.lus\"/>\n");
    ASSERT_TRUE(controller->openFile(path));
    ASSERT_TRUE(controller->openFile(files.path("open.lus")));
    auto& open = dynamic_cast<TextSource&>(
        *controller->getDocument(controller->slotOfFile(files.path("open.lus"))).source);
    // An edit not saved yet.
    open.setText("-- draft\n" + open.getText());
    open.setModified();

    dialogs.answerButton(IDOK);
    ASSERT_TRUE(controller->renameBlock("Alpha", "Beta"));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_NE(dialogs.shown()[0].text.find("caller.lus\nopen.lus"), std::string::npos) << dialogs.shown()[0].text;

    EXPECT_EQ(readBinaryFile(files.path("caller.lus")),
              "-- calls Alpha(x), caf\xC3\xA9\r\nnode Caller(x, Alphabet : int) returns (y : int);\r\n"
              "let y = Beta(x) + Alphabet; tel\r\n");
    // The open file changes in its tab, which keeps the unsaved edit, and
    // on disk, which takes the rename alone: closed without saving, it
    // still calls the block by the name its file has.
    EXPECT_EQ(open.getText(), "-- draft\nnode Open(x : int) returns (y : int); let y = Beta (x); tel\n");
    EXPECT_TRUE(open.isModified());
    EXPECT_EQ(readBinaryFile(files.path("open.lus")),
              "node Open(x : int) returns (y : int); let y = Beta (x); tel\n");

    // The callers compile against the new name.
    view.messages.clear();
    EXPECT_TRUE(controller->compileFile(files.path("caller.lus"))) << view.messages.back();
}

TEST_F(ControllerKeptFilesTest, ANameInTheTabOfANotedMemberIsItsOwnAndItTakesTheNameWhenTheBearerLeaves) {
    // Copy.tvs defines Alpha too: its node is left out, and noted.
    file("Alpha.tvs", passSchematic("Alpha"));
    file("Copy.tvs", passSchematic("Alpha"));
    const std::string caller = "node Caller(x : int) returns (y : int); let y = Alpha(x); tel\n";
    file("caller.lus", caller);
    const std::string path = project("p.tvp", "      <file filename=\"Alpha.tvs\"/>\n"
                                              "      <file filename=\"Copy.tvs\" leftout=\"true\"/>\n"
                                              "      <file filename=\"caller.lus\"/>\n");
    ASSERT_TRUE(controller->openFile(path));
    const std::string alpha = files.path("Alpha.tvs");
    const std::string copy = files.path("Copy.tvs");
    ASSERT_EQ(controller->getLibrary().getBlockPath("Alpha"), alpha);
    ASSERT_TRUE(controller->getProject().isLeftOut(copy));
    ASSERT_TRUE(controller->openFile(copy));

    // The copy's names are its own: nothing is asked, nothing else changes.
    dialogs.clear();
    EXPECT_EQ(controller->renameBlockIn(copy, "Alpha", "Solo"), RenameReach::Sheet);
    EXPECT_EQ(controller->renamePortIn(copy, "Alpha", "x", "q"), RenameReach::Sheet);
    EXPECT_EQ(controller->renameBlockIn(copy, "Alpha", "9x"), RenameReach::Refused);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "\"9x\" is not a valid identifier.");
    EXPECT_EQ(readTextFile(files.path("caller.lus")), caller);
    EXPECT_EQ(readTextFile(alpha), passSchematic("Alpha"));
    EXPECT_EQ(controller->getLibrary().getBlockPath("Alpha"), alpha);
    // The bearer's names reach the project, as ever.
    dialogs.clear();
    dialogs.answerButton(IDCANCEL);
    EXPECT_EQ(controller->renameBlockIn(alpha, "Alpha", "Beta"), RenameReach::Refused);
    EXPECT_EQ(dialogs.shown().size(), 1u) << "the rename's question, cancelled";

    // The bearer leaves: the copy takes Alpha, before any caller compiles.
    dialogs.clear();
    dialogs.answerButton(IDOK);
    ASSERT_TRUE(controller->removeFileFromProject(alpha));
    EXPECT_EQ(dialogs.shown()[0].text,
              "Remove " + alpha +
                  " from project? Notice that the other files in the project keep their usages of its blocks: "
                  "block Alpha is then defined in " +
                  copy + ". This operation can not be undone.");
    EXPECT_EQ(controller->getLibrary().getBlockPath("Alpha"), copy);
    EXPECT_FALSE(controller->getProject().isLeftOut(copy));
    const std::string stored = readTextFile(path);
    EXPECT_NE(stored.find("<file filename=\"Copy.tvs\"/>"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("Alpha.tvs"), std::string::npos) << stored;
    EXPECT_TRUE(controller->compileProject());
}

TEST_F(ControllerKeptFilesTest, ALoneCrFileCompilesFromDiskAsInItsTab) {
    file("Alpha.tvs", passSchematic("Alpha"));
    // Saved with lone CRs, as the text tab keeps them: a comment comes first.
    const std::string path = file("cr.lus", "-- made elsewhere\rnode Caller(x : int) returns (y : int);\r"
                                            "-- the call\rlet y = Alpha(x); tel\r");
    const std::string broken = file("broken.lus", "-- one\rnode Broken(a : int) returns (b : int);\r"
                                                  "let\r  b = a + ;\rtel\r");
    ASSERT_TRUE(controller->openFile(
        project("p.tvp", "      <file filename=\"Alpha.tvs\"/>\n      <file filename=\"cr.lus\"/>\n")));
    EXPECT_FALSE(anyMessage("[11")) << view.messages.back();
    EXPECT_NE(controller->getLibrary().findBlock("Caller"), nullptr);

    // An error is placed alike from the disk and from the tab.
    auto errorLines = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : view.messages) {
            if (line.find("[1101]") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    view.messages.clear();
    EXPECT_FALSE(controller->compileFile(broken));
    const std::vector<std::string> fromDisk = errorLines();
    ASSERT_FALSE(fromDisk.empty());
    EXPECT_EQ(fromDisk.front().rfind("<" + broken + ":4,11> [1101]", 0), 0u) << fromDisk.front();
    ASSERT_TRUE(controller->openFile(broken));
    view.messages.clear();
    EXPECT_FALSE(controller->compileFile(broken));
    EXPECT_EQ(errorLines(), fromDisk);

    // A rename finds the call after the comment.
    dialogs.answerButton(IDOK);
    ASSERT_TRUE(controller->renameBlock("Alpha", "Beta"));
    EXPECT_EQ(readBinaryFile(path), "-- made elsewhere\rnode Caller(x : int) returns (y : int);\r"
                                    "-- the call\rlet y = Beta(x); tel\r");
}

TEST_F(ControllerKeptFilesTest, DataFilesFollowTheBufferOption) {
    // 300,000 reals are 1.2 MB of samples.
    std::string table = "x\n";
    for (int i = 0; i < 300000; ++i) {
        table += "1\n";
    }
    const std::string path = file("big.csv", table);
    controller->getOptions().maxsimulatordatasize = 1 << 20;
    EXPECT_EQ(thrownText([&] { controller->openFile(path); }),
              "Signals data buffer reached maximum size. Open the Options dialog (Tools|Options...) to "
              "increase the maximum buffer size and try again.");
    controller->getOptions().maxsimulatordatasize = 4 << 20;
    ASSERT_TRUE(controller->openFile(path));
    const OpenDocument& opened = controller->getDocument(controller->slotOfFile(path));
    ASSERT_NE(opened.dataModel, nullptr);
    EXPECT_EQ(opened.dataModel->getInstantCount(), 300000);
}

} // namespace
