// What a user saved comes back as it was, on the real main window, offscreen:
// the project file after a close through the save-files dialog, generated
// code that may not replace the project or an open file, and message links to
// files with any name.

#include "MainWindowSession.h"

#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Source.h"
#include "foundation/Text.h"
#include "platform/qt/QtText.h"
#include "shell/MessageLinks.h"
#include "shell/ui/TMessagePane.h"
#include "shell/ui/TSaveFilesDialog.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

/// Answers the save-files dialog once it shows: the lines whose text ends
/// with one of `unticked` lose their check mark, then OK.
void answerSaveFiles(std::vector<std::string> unticked, QStringList& listed) {
    QTimer::singleShot(0, [unticked, &listed] {
        auto* dialog = qobject_cast<TSaveFilesDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QListWidget* list = dialog->filesListBox();
        for (int i = 0; i < list->count(); ++i) {
            listed << list->item(i)->text();
            for (const std::string& name : unticked) {
                if (list->item(i)->text().endsWith(toQString(name))) {
                    list->item(i)->setCheckState(Qt::Unchecked);
                }
            }
        }
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
}

class KeptFilesScenarioTest : public ::testing::Test {
protected:
    KeptFilesScenarioTest() : session("shell-kept") {
        session.copySample();
        EXPECT_TRUE(controller().openFile(project()));
        Log::clearText();
    }

    Controller& controller() { return session.controller(); }
    std::string project() const { return session.files().path("sample.tvp"); }
    void trigger(const char* name) {
        session.form().updateActions();
        session.form().action(name)->trigger();
        QTest::qWait(0);
    }
    /// Opens the project again and says whether it came back as saved.
    void expectReopensWhole() {
        Log::clearText();
        ASSERT_TRUE(controller().openFile(project()));
        EXPECT_EQ(Log::getText().find("could not be found"), std::string::npos) << Log::getText();
        EXPECT_FALSE(controller().isProjectModified());
    }

    /// Where to click the link of the last message about line 3 of `path`.
    QPoint linkToLineThree(const std::string& path) {
        TMessagePane* pane = session.form().messagePane();
        QTextBlock line;
        for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
            if (block.text().startsWith(toQString("<" + encodeLinkPath(path) + ":3,"))) {
                line = block;
            }
        }
        if (!line.isValid()) {
            ADD_FAILURE() << "no link to " << path << " in " << pane->toPlainText().toStdString();
            return {};
        }
        EXPECT_TRUE(line.text().contains("] ")) << line.text().toStdString();
        QTextCursor cursor(line);
        cursor.setPosition(line.position() + 3);
        return pane->cursorRect(cursor).center();
    }

    MainWindowSession session;
};

TEST_F(KeptFilesScenarioTest, TheDialogsCloseWritesNoFileThatWasNeverSaved) {
    // A changed member and the project ticked, a changed scratch schematic not.
    ASSERT_TRUE(controller().openFile(session.files().path("top.tvs")));
    controller().getDocument(controller().slotOfFile(session.files().path("top.tvs"))).source->setModified();
    trigger("FileNewSchematic1");
    controller().getDocument(session.form().activeTabIndex()).source->setModified();
    QStringList listed;
    answerSaveFiles({"Unnamed1.tvs"}, listed);
    trigger("FileCloseAll1");
    EXPECT_EQ(listed, (QStringList{"sample.tvp", "top.tvs", "Unnamed1.tvs"}));
    EXPECT_TRUE(controller().getProject().isUntitled());
    const std::string written = readTextFile(project());
    EXPECT_EQ(written.find("Unnamed1"), std::string::npos) << written;
    expectReopensWhole();
}

TEST_F(KeptFilesScenarioTest, ANewFileNamedInTheDialogsCloseIsTheMemberTheProjectKeeps) {
    // The project is saved while the scratch schematic is untouched; then
    // the schematic changes and is saved as Real.tvs when the dialog asks
    // for its name. The project follows, listed or asked about after.
    controller().getOptions().savefilesdialogminfiles = 2;
    ASSERT_TRUE(controller().openFile(session.files().path("top.tvs")));
    trigger("FileNewSchematic1");
    ASSERT_TRUE(controller().saveProject(""));
    controller().getDocument(controller().slotOfFile(session.files().path("top.tvs"))).source->setModified();
    controller().getDocument(session.form().activeTabIndex()).source->setModified();
    session.dialogs().answerFile(true, session.files().path("Real"));
    session.dialogs().answerButton(IDYES); // the project, should it be asked about
    QStringList listed;
    answerSaveFiles({}, listed);
    trigger("FileCloseAll1");
    EXPECT_TRUE(listed.contains("Unnamed1.tvs"));
    EXPECT_TRUE(controller().getProject().isUntitled());
    EXPECT_TRUE(fileExists(session.files().path("Real.tvs")));
    const std::string written = readTextFile(project());
    EXPECT_NE(written.find("\"Real.tvs\""), std::string::npos) << written;
    EXPECT_EQ(written.find("Unnamed1"), std::string::npos) << written;
    expectReopensWhole();
    EXPECT_TRUE(controller().getProject().containsFile(session.files().path("Real.tvs")));
}

TEST_F(KeptFilesScenarioTest, SaveAllLeavesAnUntouchedNewFileOutOfTheProjectFile) {
    trigger("FileNewSchematic1");
    const std::string scratch = controller().getDocument(session.form().activeTabIndex()).source->getFilename();
    trigger("FileSaveAll1");
    const std::string written = readTextFile(project());
    EXPECT_EQ(written.find("Unnamed1"), std::string::npos) << written;
    // The tab still lists it; the project is not what its file holds yet.
    EXPECT_TRUE(controller().getProject().containsFile(scratch));
    EXPECT_TRUE(controller().isProjectModified());
}

TEST_F(KeptFilesScenarioTest, GeneratedCodeReplacesNeitherTheProjectNorAnOpenFile) {
    const ScratchFolder& files = session.files();
    files.write("c.tpl", "int i[%NUMBER_INT%];\n");
    files.write("log.csv", "time,x\n0,1\n1,2\n");
    std::filesystem::create_directory(files.path("out"));
    std::filesystem::create_symlink(files.path("sample.tvp"), files.path("out/link.c"));
    ASSERT_TRUE(controller().openFile(files.path("log.csv")));
    const std::string projectText = readTextFile(project());
    struct Case {
        const char* output;
        const char* reason;
    };
    const Case cases[] = {
        {"sample.tvp", "it is the project file"},
        {"out/../sample.tvp", "it is the project file"},
        {"out/link.c", "it is the project file"},
        {"./log.csv", "it is open in a tab"},
        {"acc.lus", "it is a file of the project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        controller().getProject().setCodegenSettings({{"templatefile", "c.tpl"}, {"outputfile", c.output}});
        Log::clearText();
        trigger("ProjectGenerateCode1");
        const std::string log = Log::getText();
        EXPECT_NE(log.find("Could not open " + std::string(c.output) + " for writing: " + c.reason + "."),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Successfully generated"), std::string::npos) << log;
    }
    EXPECT_EQ(readTextFile(project()), projectText);
    EXPECT_EQ(readTextFile(files.path("log.csv")), "time,x\n0,1\n1,2\n");

    // Any other name is written.
    controller().getProject().setCodegenSettings({{"templatefile", "c.tpl"}, {"outputfile", "out/model.c"}});
    trigger("ProjectGenerateCode1");
    EXPECT_EQ(readTextFile(files.path("out/model.c")), "int i[4];\n");
}

TEST_F(KeptFilesScenarioTest, MessageLinksOpenFilesWhateverTheirName) {
    // The last name is no UTF-8 ("\xE9" is Latin-1's "é").
    for (const char* name : {"a>b.lus", "line\nfeed.lus", "run:7.lus", "100%25.lus", "caf\xE9.lus"}) {
        SCOPED_TRACE(name);
        session.files().write(name, "node Broken(a : int) returns (b : int);\nlet\n  b = a + ;\ntel\n");
        const std::string path = session.files().path(name);
        EXPECT_FALSE(controller().compileFile(path));

        // The message is one block of the pane, its link the whole location.
        const QPoint onLink = linkToLineThree(path);
        Log::clearText();
        QTest::mouseClick(session.form().messagePane()->viewport(), Qt::LeftButton, {}, onLink);
        // The log names a byte that is no UTF-8 by its value.
        EXPECT_NE(Log::getText().find("Opening " + escapeInvalidUtf8(path)), std::string::npos) << Log::getText();
        EXPECT_NE(controller().slotOfFile(path), 0);
    }
}

TEST_F(KeptFilesScenarioTest, AMessageLinkToADeletedFileSaysTheFileIsMissing) {
    session.files().write("gone.lus", "node Broken(a : int) returns (b : int);\nlet\n  b = a + ;\ntel\n");
    const std::string path = session.files().path("gone.lus");
    EXPECT_FALSE(controller().compileFile(path));
    std::filesystem::remove(path);
    const QPoint onLink = linkToLineThree(path);
    const std::size_t boxes = session.dialogs().shown().size();
    QTest::mouseClick(session.form().messagePane()->viewport(), Qt::LeftButton, {}, onLink);
    ASSERT_EQ(session.dialogs().shown().size(), boxes + 1);
    EXPECT_EQ(session.dialogs().shown().back().text, "File " + path + " could not be found.");
    EXPECT_EQ(controller().slotOfFile(path), 0);
}

} // namespace
