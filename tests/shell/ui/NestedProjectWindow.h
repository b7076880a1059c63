#pragma once
// The nested project (NestedProject.h) as a user has it on the real main
// window, offscreen, over real files in a scratch folder: the menus chosen
// with the mouse, and what a checker reads from disk apart from the program
// (the project file's members and top-level node, whether every call in a
// listed member names a block a listed member defines). Shared by the tests
// of the file commands: Save As, Remove File from Project, Add Files.

#include "MainWindowSession.h"
#include "MenuChoice.h"
#include "NestedProject.h"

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
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace nested {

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

class NestedProjectWindow : public ::testing::Test {
protected:
    NestedProjectWindow() { writeProject(); }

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

} // namespace nested
