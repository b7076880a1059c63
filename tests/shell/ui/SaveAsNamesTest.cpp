// A file saved under a new name, on the real main window with its menus,
// offscreen, over real files: the renames, searches and simulations that
// follow work on the copy, the project file on disk lists it, and whatever
// the save questions are answered, the files on disk agree. A project saved
// under a new name is listed in Open Recent.

#include "MainWindowSession.h"
#include "NestedProject.h"
#include "MenuChoice.h"

#include "editors/ui/TPropertiesForm.h"
#include "editors/ui/TSchematicFrame.h"
#include "foundation/CommandAction.h"
#include "foundation/Files.h"
#include "foundation/Source.h"
#include "foundation/Xml.h"
#include "schematic/BlockInstance.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMessagePane.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace nested;

const char* const projectText = R"(<quentafile version="1.0">
   <project>
      <file filename="Inner.tvs"/>
      <file filename="Mid.tvs"/>
      <file filename="Top.tvs"/>
      <file filename="one.lus"/>
      <simulator toplevelnode="Top" sampletime="0.01"/>
   </project>
</quentafile>
)";

/// The project file on disk: its members (names in the folder) and its simulator's top-level node.
struct StoredProject {
    std::set<std::string> members;
    std::string topLevelNode;
};

class SaveAsNamesTest : public ::testing::Test {
protected:
    SaveAsNamesTest() { writeProject(); }

    void writeProject() {
        files.write("Inner.tvs", innerSheet);
        files.write("Mid.tvs", midSheet);
        files.write("Top.tvs", topSheet);
        files.write("one.lus", twiceLustre);
        files.write("p.tvp", projectText);
        for (const char* copy : {"Copy.tvs", "Copy.lus"}) {
            std::filesystem::remove(files.path(copy));
        }
    }
    Controller& controller() { return session.controller(); }
    /// The menu's entry, chosen with the mouse once the window's idle update enabled it.
    void menu(const char* title, const char* entry) {
        form.updateActions();
        chooseMenuEntry(form, title, entry);
        QTest::qWait(0);
        session.activate();
    }
    bool offered(const char* action) {
        form.updateActions();
        return form.action(action)->isEnabled();
    }
    void openWithMenu(const std::string& name) {
        dialogs.answerFile(true, files.path(name));
        menu("File", "Open...");
    }
    void saveAsWithMenu(const std::string& name) {
        dialogs.answerFile(true, files.path(name));
        menu("File", "Save As...");
    }
    Source* openSource(const std::string& name) {
        const int slot = controller().slotOfFile(files.path(name));
        return slot == 0 ? nullptr : controller().getDocument(slot).source.get();
    }
    /// Types `name` into the properties window of the sheet (nothing
    /// selected) or of its element `element`, and presses OK; OK to the
    /// rename's question, the one box `dialogs` lists after.
    void renameInProperties(const std::string& file, const std::string& element, const std::string& name) {
        openWithMenu(file);
        dialogs.clear();
        dialogs.answerButton(IDOK);
        auto& sheet = dynamic_cast<Schematic&>(*openSource(file));
        auto* frame = dynamic_cast<TSchematicFrame*>(
            controller().getDocument(controller().slotOfFile(files.path(file))).frame);
        ASSERT_NE(frame, nullptr);
        auto* canvas = frame->findChild<QWidget*>("SchematicBox");
        canvas->grab(); // a paint lays the labels out
        sheet.clearSelection();
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                          pointOn(sheet, element.empty() ? nullptr : sheet.findBlockInstance(element)));
        frame->executeCommand(CA_PROPERTIES);
        auto* properties = form.findChild<TPropertiesForm*>();
        ASSERT_NE(properties, nullptr);
        ASSERT_TRUE(properties->isVisible());
        auto* edit = properties->findChild<QLineEdit*>("NameEdit");
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(name));
        QTest::mouseClick(properties->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        ASSERT_FALSE(properties->isVisible());
    }
    /// The files a rename's question lists, one a line after its blank line.
    static std::set<std::string> listedFiles(const std::string& question) {
        std::set<std::string> listed;
        std::istringstream lines(question.substr(question.find("\n\n") + 2));
        for (std::string line; std::getline(lines, line);) {
            listed.insert(line);
        }
        return listed;
    }
    StoredProject storedProject() const {
        const std::string text = readTextFile(files.path("p.tvp"));
        XmlParser parser{std::string_view(text)};
        const std::unique_ptr<XmlNode> root = parser.parse();
        const XmlElement* project = root->asElement()->getChildElement("project");
        StoredProject stored;
        for (const XmlElement* member : project->getChildElements("file")) {
            stored.members.insert(member->getValue("@filename"));
        }
        if (const XmlElement* simulator = project->getChildElement("simulator")) {
            stored.topLevelNode = simulator->getValue("@toplevelnode");
        }
        return stored;
    }
    /// Whether the files on disk agree: every call in a member the project
    /// file lists names a block a listed member or the primitives define, and
    /// so does its top-level node. "" when they do, else what does not.
    std::string disagreement() const {
        const StoredProject stored = storedProject();
        std::set<std::string> defined = {"IntInput", "IntOutput"};
        std::vector<std::pair<std::string, std::string>> calls;
        for (const std::string& member : stored.members) {
            const std::string text = readTextFile(files.path(member));
            if (Project::getExtension(member) == "lus") {
                const std::regex node(R"(node\s+(\w+))");
                for (std::sregex_iterator it(text.begin(), text.end(), node), end; it != end; ++it) {
                    defined.insert((*it)[1]);
                }
                const std::regex call(R"((\w+)\(x\))");
                for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
                    calls.emplace_back(member, (*it)[1]);
                }
                continue;
            }
            const std::regex name(R"re(<schematic name="(\w+)")re");
            const std::regex instance(R"re(block="(\w+)")re");
            std::smatch found;
            if (std::regex_search(text, found, name)) {
                defined.insert(found[1]);
            }
            for (std::sregex_iterator it(text.begin(), text.end(), instance), end; it != end; ++it) {
                calls.emplace_back(member, (*it)[1]);
            }
        }
        for (const auto& [member, block] : calls) {
            if (defined.count(block) == 0) {
                return member + " calls " + block + ", which no listed member defines";
            }
        }
        if (defined.count(stored.topLevelNode) == 0) {
            return "the project file names the top-level node " + stored.topLevelNode +
                   ", which no listed member defines";
        }
        return "";
    }
    /// Closes the project and opens it again, then Simulate: "" when the
    /// simulation runs and no message of the compile says an error.
    std::string simulatesWhenOpenedAgain() {
        if (offered("FileCloseAll1")) {
            menu("File", "Close All");
        }
        if (controller().isFileOpen(files.path("Inner.tvs")) || !controller().getProject().isUntitled()) {
            return "Close All asked a question";
        }
        openWithMenu("p.tvp");
        form.messagePane()->clear();
        dialogs.clear();
        menu("Project", "Simulate");
        const std::string pane = form.messagePane()->toPlainText().toStdString();
        if (!dialogs.shown().empty()) {
            return "Simulate showed " + dialogs.shown()[0].text;
        }
        if (pane.find("] ") != std::string::npos || !controller().getSimulator().isRunning()) {
            return "Simulate did not start:\n" + pane;
        }
        return "";
    }
    /// The count line Find Usages writes with the tab of `file` in front.
    std::string findUsages(const std::string& file) {
        openWithMenu(file);
        form.messagePane()->clear();
        menu("Project", "Find Usages");
        const std::string pane = form.messagePane()->toPlainText().toStdString();
        return pane.substr(0, pane.find('\n'));
    }

    MainWindowSession session{"shell-save-as"};
    const ScratchFolder& files = session.files();
    ScriptedDialogs& dialogs = session.dialogs();
    TMainForm& form = session.form();
};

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.saved) + " saved as " + c.copy + (c.keptOpen ? ", kept open" : ", closed") +
                     ", rename in " + c.sheet + " " + (*c.element != 0 ? c.element : "(block)"));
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

        if (offered("FileSaveAll1")) {
            menu("File", "Save All");
        }
        EXPECT_EQ(disagreement(), "");
        EXPECT_EQ(simulatesWhenOpenedAgain(), "");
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
