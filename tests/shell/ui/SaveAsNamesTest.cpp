// A file saved under a new name, on the real main window with its menus,
// offscreen, over real files: the renames, searches and simulations that
// follow work on the copy, the project file on disk lists it, and whatever
// the save questions are answered, the files on disk agree. A project saved
// under a new name is listed in Open Recent.

#include "ModalDialogs.h"
#include "NestedProjectWindow.h"

#include "foundation/Files.h"
#include "foundation/Source.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMessagePane.h"

#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using namespace nested;

class SaveAsNamesTest : public NestedProjectWindow {};

TEST_F(SaveAsNamesTest, ARenameAfterASaveAsChangesTheCopyAndNeverTheFileLeftBehind) {
    struct Case {
        const char* saved;   ///< the member saved as a copy
        const char* copy;    ///< its new name
        bool keptOpen;       ///< the copy's tab stays open through the rename
        const char* sheet;   ///< the sheet whose properties rename
        const char* element; ///< the port renamed; empty: the block
        const char* newName;
        std::set<std::string> asked; ///< the files the rename's question lists
        const char* copyHolds;       ///< what the copy on disk holds after the rename
        const char* usagesOf;        ///< the file whose Find Usages is counted
        const char* usages;          ///< its count line
        /// The file left behind is added back after the rename: the copy,
        /// which the rename reached, keeps the block when the project opens
        /// again, also where the file left behind is listed first.
        bool addedBack = false;
    };
    const Case cases[] = {
        {"Mid.tvs", "Copy.tvs", false, "Inner.tvs", "", "Kern", {"Copy.tvs", "one.lus"}, "block=\"Kern\"",
         "Inner.tvs", "Found 4 usages of node Kern:"},
        {"one.lus", "Copy.lus", false, "Inner.tvs", "", "Kern", {"Mid.tvs", "Copy.lus"}, "Kern(x) + Kern(x)",
         "Inner.tvs", "Found 4 usages of node Kern:"},
        {"Top.tvs", "Copy.tvs", false, "Mid.tvs", "", "Kern", {"Copy.tvs"}, "block=\"Kern\"", "Mid.tvs",
         "Found 1 usages of node Kern:"},
        {"Mid.tvs", "Copy.tvs", false, "Inner.tvs", "a", "b", {"Copy.tvs", "one.lus"}, "port2=\"i1.b\"",
         "Inner.tvs", "Found 4 usages of node Inner:"},
        {"Mid.tvs", "Copy.tvs", true, "Inner.tvs", "a", "b", {"Copy.tvs", "one.lus"}, "port2=\"i1.b\"",
         "Inner.tvs", "Found 4 usages of node Inner:"},
        {"Mid.tvs", "Copy.tvs", true, "Inner.tvs", "", "Kern", {"Copy.tvs", "one.lus"}, "block=\"Kern\"",
         "Inner.tvs", "Found 4 usages of node Kern:"},
        {"Top.tvs", "Copy.tvs", true, "Mid.tvs", "", "Kern", {"Copy.tvs"}, "block=\"Kern\"", "Mid.tvs",
         "Found 1 usages of node Kern:"},
        {"Inner.tvs", "Later.tvs", false, "Later.tvs", "a", "b", {"Mid.tvs", "one.lus"},
         "<binstance name=\"b\"", "Later.tvs", "Found 4 usages of node Inner:", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.saved) + " saved as " + c.copy + (c.keptOpen ? ", kept open" : ", closed") +
                     ", rename in " + c.sheet + " " + (*c.element != 0 ? c.element : "(block)") +
                     (c.addedBack ? ", added back" : ""));
        writeProject();
        openWithMenu("p.tvp");
        openWithMenu(c.saved);
        saveAsWithMenu(c.copy);
        // The project file lists the copy at once.
        std::set<std::string> members = {"Inner.tvs", "Mid.tvs", "Top.tvs", "one.lus"};
        members.erase(c.saved);
        members.insert(c.copy);
        EXPECT_EQ(storedProject().members, members);
        EXPECT_FALSE(controller().isProjectModified());
        ASSERT_EQ(openSource(c.saved), nullptr);
        ASSERT_NE(openSource(c.copy), nullptr);
        if (!c.keptOpen) {
            menu("File", "Close");
        }
        const std::string left = readTextFile(files.path(c.saved));

        renameInProperties(c.sheet, c.element, c.newName);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(listedFiles(dialogs.shown()[0].text), c.asked) << dialogs.shown()[0].text;
        EXPECT_EQ(readTextFile(files.path(c.saved)), left) << "a file that left the project is not written";
        const std::string copy = readTextFile(files.path(c.copy));
        EXPECT_NE(copy.find(c.copyHolds), std::string::npos) << copy;
        EXPECT_EQ(disagreement(), "");
        EXPECT_EQ(findUsages(c.usagesOf), c.usages);
        form.messagePane()->clear();
        menu("Project", "Find Unused Blocks");
        EXPECT_EQ(form.messagePane()->toPlainText().toStdString(), "Unused nodes in project:");
        // The copy compiles as the member it is.
        openWithMenu(c.copy);
        form.messagePane()->clear();
        menu("Project", "Compile");
        const std::string compiled = form.messagePane()->toPlainText().toStdString();
        EXPECT_EQ(compiled.find("] "), std::string::npos) << compiled;

        if (c.addedBack) {
            whenFileDialogOpensChoose(c.saved);
            menu("Project", "Add Files...");
            ASSERT_TRUE(controller().getProject().containsFile(files.path(c.saved)));
        }
        if (offered("FileSaveAll1")) {
            menu("File", "Save All");
        }
        EXPECT_EQ(disagreement(), "");
        EXPECT_EQ(simulatesWhenOpenedAgain(), "");
        if (c.addedBack) {
            EXPECT_EQ(controller().getLibrary().getBlockPath(Source::nameFromPath(c.saved)),
                      files.path(c.copy));
        }
        EXPECT_TRUE(controller().closeProject());
    }
}

TEST_F(SaveAsNamesTest, AfterASaveAsAndARenameAnyAnswersToTheSaveQuestionsLeaveTheFilesAgreeing) {
    // The project holds a change of its own (a new sheet), the copy an edit
    // besides the rename: Close All asks about both.
    struct Case {
        const char* saved;
        const char* newName;
        const char* topLevelNode; ///< in the project file after the close
    };
    const Case cases[] = {{"Top.tvs", "G5", "G5"}, {"Inner.tvs", "Kern", "Top"}};
    for (const Case& c : cases) {
        for (const DialogButton fileAnswer : {IDNO, IDYES}) {
            for (const DialogButton projectAnswer : {IDNO, IDYES}) {
                SCOPED_TRACE(std::string(c.saved) + " renamed to " + c.newName + ", " +
                             (fileAnswer == IDYES ? "Yes" : "No") + " to the copy, " +
                             (projectAnswer == IDYES ? "Yes" : "No") + " to the project");
                writeProject();
                openWithMenu("p.tvp");
                menu("File", "New Schematic");
                openWithMenu(c.saved);
                saveAsWithMenu("Copy.tvs");
                auto& sheet = dynamic_cast<Schematic&>(*openSource("Copy.tvs"));
                sheet.clearSelection();
                sheet.getInstances()[0]->setSelected(true);
                sheet.moveSelection(16, 0);
                sheet.endGesture();
                sheet.clearSelection();
                renameInProperties("Copy.tvs", "", c.newName);
                ASSERT_EQ(sheet.getName(), c.newName);

                dialogs.clear();
                dialogs.answerButton(fileAnswer);
                dialogs.answerButton(projectAnswer);
                menu("File", "Close All");
                ASSERT_EQ(dialogs.shown().size(), 2u);
                EXPECT_EQ(dialogs.shown()[0].text, "Save " + files.path("Copy.tvs") + " before closing?");
                EXPECT_EQ(dialogs.shown()[1].caption, "Save Project");
                ASSERT_TRUE(controller().getProject().isUntitled());

                const StoredProject stored = storedProject();
                EXPECT_EQ(stored.members.count("Copy.tvs"), 1u);
                EXPECT_EQ(stored.members.count(c.saved), 0u);
                EXPECT_EQ(stored.topLevelNode, c.topLevelNode);
                EXPECT_EQ(disagreement(), "");
                EXPECT_EQ(simulatesWhenOpenedAgain(), "");
                EXPECT_TRUE(controller().closeProject());
            }
        }
    }
}

TEST_F(SaveAsNamesTest, AProjectSavedUnderANewNameIsListedInOpenRecent) {
    std::filesystem::create_directory(files.path("moved"));
    const std::string moved = files.path("moved/second.tvp");
    openWithMenu("p.tvp");
    menu("File", "Close All");
    dialogs.answerFile(true, moved);
    menu("File", "Save Project As...");
    // Work in it: a new sheet saved into its folder.
    menu("File", "New Schematic");
    saveAsWithMenu("moved/S.tvs");
    dialogs.clear();
    dialogs.answerButton(IDYES);
    menu("File", "Close All");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "Save project " + moved + " before closing?");
    EXPECT_NE(readTextFile(moved).find("<file filename=\"S.tvs\"/>"), std::string::npos) << readTextFile(moved);

    QMenu* recent = form.recentMenu();
    ASSERT_TRUE(recent->isEnabled());
    chooseMenuEntry(form, "File", "Open Recent");
    ASSERT_TRUE(QTest::qWaitFor([recent] { return recent->isVisible(); }));
    ASSERT_FALSE(recent->actions().empty());
    QAction* first = recent->actions()[0];
    EXPECT_EQ(first->text().replace("&&", "&").toStdString(), moved) << "the most recent first";
    QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(first).center());
    session.activate();
    EXPECT_EQ(controller().getProject().getFilename(), moved);
    EXPECT_EQ(controller().getProject().getFiles(), std::vector<std::string>{files.path("moved/S.tvs")});
    EXPECT_EQ(controller().getOptions().recentproject,
              (std::vector<std::string>{moved, files.path("p.tvp")}));
}

} // namespace
