// Where the file dialogs open: a named file's folder, else the folder last
// chosen in the same dialog under the same project folder, else the
// project's folder; and the platform's dialogs asking the installed rule.

#include "platform/FileDialogFolders.h"
#include "platform/Dialogs.h"
#include "platform/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileDialogFolders, OpensWhereTheUserWorks) {
    std::string project = "/p/";
    FileDialogFolders folders([&project] { return project; });
    // One user's session, step by step: a choice made, or where a dialog opens.
    struct Step {
        const char* project;  // the project's folder from this step on
        const char* title;    // the dialog
        const char* path;     // what the dialog is about
        const char* expected; // where it opens; null: the user chooses `path` in it
    };
    const Step steps[] = {
        {"/p/", "Export CSV File", "", "/p/"},
        {"/p/", "Export CSV File", "/p/out/a.csv", nullptr},
        {"/p/", "Export CSV File", "", "/p/out/"},
        // Another dialog keeps its own folder.
        {"/p/", "Open", "", "/p/"},
        {"/p/", "Template File", "/opt/quenta/templates/", "/opt/quenta/templates/"},
        {"/p/", "Template File", "/opt/quenta/templates/model.c", nullptr},
        {"/p/", "Open", "", "/p/"},
        // A file with a folder opens there, a choice made or not.
        {"/p/", "Export CSV File", "/elsewhere/b.csv", "/elsewhere/"},
        // A relative name counts from the project's folder.
        {"/p/", "Output File", "gen/model.c", "/p/gen/"},
        {"/p/", "Output File", "model.c", "/p/"},
        // Another project folder forgets the choices made in the old one.
        {"/q/", "Export CSV File", "", "/q/"},
        {"/q/", "Add Files to Project", "", "/q/"},
        {"/q/", "Add Files to Project", "/data/x.csv", nullptr},
        {"/q/", "Add Files to Project", "", "/data/"},
        // Back in the first folder, its choice counts again only if made there last.
        {"/p/", "Add Files to Project", "", "/p/"},
        {"/p/", "Export CSV File", "", "/p/out/"},
        // A relative name chosen (no folder to count on) changes nothing.
        {"/p/", "Export CSV File", "b.csv", nullptr},
        {"/p/", "Export CSV File", "", "/p/out/"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.project) + " " + step.title + " " + step.path);
        project = step.project;
        if (step.expected == nullptr) {
            folders.chosen(step.title, step.path);
        } else {
            EXPECT_EQ(folders.startFolder(step.title, step.path), step.expected);
        }
    }
}

TEST(FileDialogFolders, ThePlatformDialogsOpenWhereTheInstalledRuleSays) {
    ScriptedDialogs dialogs;
    Dialogs::install(&dialogs);
    FileDialogFolders folders([] { return std::string("/p/"); });
    FileDialogFolders::install(&folders);

    std::string name;
    dialogs.answerFile(true, "/p/out/a.csv");
    EXPECT_TRUE(saveFileDialog("Export CSV File", "CSV Files|*.csv", name));
    name = "";
    dialogs.answerFile(false, "");
    EXPECT_FALSE(saveFileDialog("Export CSV File", "CSV Files|*.csv", name));
    name = "";
    dialogs.answerFile(false, "");
    EXPECT_FALSE(openFileDialog("Open", "All Files|*", name));
    name = "model.c";
    dialogs.answerFile(false, "");
    EXPECT_FALSE(saveFileDialog("Output File", "C Files|*.c", name));

    FileDialogFolders::install(nullptr);
    Dialogs::install(nullptr);
    ASSERT_EQ(dialogs.shown().size(), 4u);
    EXPECT_EQ(dialogs.shown()[0].setup.initialFolder, "/p/");
    EXPECT_EQ(dialogs.shown()[1].setup.initialFolder, "/p/out/") << "the folder chosen last";
    EXPECT_EQ(dialogs.shown()[2].setup.initialFolder, "/p/") << "Open has a folder of its own";
    EXPECT_EQ(dialogs.shown()[3].setup.initialFolder, "/p/");
    EXPECT_EQ(dialogs.shown()[3].setup.fileName, "model.c");
}

} // namespace
