// A member whose node was left out, as another member's block bears its name
// (a copy of Inner.tvs added to the project: the pane says [2016] and the
// project file notes it), on the real main window, offscreen, over real
// files. A command that names a block through its tab names that sheet
// alone: the callers bind to the other file's block, which keeps its name.
// And when the member that bears the name leaves, the noted member that
// defines it takes it at once, before any caller compiles.

#include "ModalDialogs.h"
#include "NestedProjectWindow.h"

#include "foundation/Files.h"
#include "foundation/Source.h"
#include "library/Block.h"
#include "library/Port.h"
#include "schematic/BlockInstance.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMessagePane.h"
#include "simulation/Simulator.h"

#include <QAction>
#include <QComboBox>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace nested;

class NotedMemberTest : public NestedProjectWindow {
protected:
    std::string pane() { return form.messagePane()->toPlainText().toStdString(); }
    void addFilesWithMenu(const std::string& name) {
        whenFileDialogOpensChoose(name);
        menu("Project", "Add Files...");
    }
    /// A window command whose menu text changes (Undo NAME), by its action.
    void trigger(const char* action) {
        form.updateActions();
        ASSERT_TRUE(form.action(action)->isEnabled()) << action;
        form.action(action)->trigger();
        QTest::qWait(0);
    }
    bool noted(const std::string& name) { return controller().getProject().isLeftOut(files.path(name)); }
    bool notedOnDisk(const std::string& name) {
        return readTextFile(files.path("p.tvp")).find("<file filename=\"" + name + "\" leftout=\"true\"/>") !=
               std::string::npos;
    }
    /// The project opened with copies of Inner.tvs added: each is noted.
    void openWithCopies(const std::vector<std::string>& copies, const char* text = innerSheet) {
        writeProject();
        for (const std::string& copy : copies) {
            files.write(copy, text);
        }
        openWithMenu("p.tvp");
        for (const std::string& copy : copies) {
            form.messagePane()->clear();
            addFilesWithMenu(copy);
            ASSERT_NE(pane().find("[2016] Node Inner of " + files.path(copy) + " is left out: block Inner of " +
                                  files.path("Inner.tvs") + " bears that name. Give the node another name."),
                      std::string::npos)
                << pane();
            ASSERT_TRUE(noted(copy));
        }
        // Kept in the project file, noted there.
        menu("File", "Save All");
        for (const std::string& copy : copies) {
            ASSERT_TRUE(notedOnDisk(copy)) << readTextFile(files.path("p.tvp"));
        }
        ASSERT_EQ(controller().getLibrary().getBlockPath("Inner"), files.path("Inner.tvs"));
    }
    std::map<std::string, std::string> texts(const std::vector<std::string>& names) const {
        std::map<std::string, std::string> read;
        for (const std::string& name : names) {
            read[name] = readTextFile(files.path(name));
        }
        return read;
    }
    Schematic& sheet(const std::string& name) { return dynamic_cast<Schematic&>(*openSource(name)); }
    /// In the properties window of the element of the open sheet `file`:
    /// `name` typed, the type box's item `typeItem` chosen (-1: left; -2:
    /// the one after the shown one), OK.
    void okInProperties(const std::string& file, const std::string& element, const std::string& name,
                        int typeItem) {
        Schematic& shown = sheet(file);
        auto* frame = dynamic_cast<TSchematicFrame*>(
            controller().getDocument(controller().slotOfFile(files.path(file))).frame);
        ASSERT_NE(frame, nullptr);
        auto* canvas = frame->findChild<QWidget*>("SchematicBox");
        canvas->grab(); // a paint lays the labels out
        shown.clearSelection();
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, pointOn(shown, shown.findBlockInstance(element)));
        frame->executeCommand(CA_PROPERTIES);
        auto* properties = form.findChild<TPropertiesForm*>();
        ASSERT_NE(properties, nullptr);
        ASSERT_TRUE(properties->isVisible());
        auto* edit = properties->findChild<QLineEdit*>("NameEdit");
        ASSERT_EQ(edit->text().toStdString(), element);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(name));
        if (typeItem != -1) {
            auto* box = properties->findChild<QComboBox*>("TypeBox");
            ASSERT_TRUE(box->isVisibleTo(properties));
            if (typeItem == -2) {
                typeItem = (box->currentIndex() + 1) % box->count();
            }
            box->setCurrentIndex(typeItem);
            Q_EMIT box->activated(typeItem);
        }
        QTest::mouseClick(properties->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        ASSERT_FALSE(properties->isVisible());
    }
    /// The port names of the block symbol a file holds.
    std::set<std::string> savedPorts(const std::string& name) const {
        const std::string text = readTextFile(files.path(name));
        XmlParser parser{std::string_view(text)};
        const std::unique_ptr<XmlNode> root = parser.parse();
        std::set<std::string> ports;
        if (const XmlElement* block = root->asElement()->getChildElement("block")) {
            for (const XmlElement* port : block->getChildElements("port")) {
                ports.insert(port->getValue("@name"));
            }
        }
        return ports;
    }
    static std::set<std::string> drawnPorts(const Schematic& shown) {
        std::set<std::string> ports;
        for (const auto& port : shown.getBlock()->getPorts()) {
            ports.insert(port->getName());
        }
        return ports;
    }
    static std::set<std::string> sheetPorts(const Schematic& shown) {
        std::set<std::string> ports;
        for (const auto& instance : shown.getInstances()) {
            if (instance->isInput() || instance->isOutput()) {
                ports.insert(instance->getName());
            }
        }
        return ports;
    }
    /// The captions (and prompts) of the boxes shown since the last clear.
    std::string boxes() const {
        std::string text;
        for (const auto& shown : dialogs.shown()) {
            text += "[" + shown.caption + ": " + shown.text + shown.prompt + "]";
        }
        return text;
    }
    /// Simulate, or Reset Simulator (`reset`), from the menu with a clear
    /// pane: "" when the simulation runs, no box came and no message says an error.
    std::string simulates(bool reset = false) {
        form.messagePane()->clear();
        dialogs.clear();
        menu("Project", reset ? "Reset Simulator" : "Simulate");
        if (!dialogs.shown().empty()) {
            return "Simulate showed " + boxes();
        }
        if (pane().find("] ") != std::string::npos || !controller().getSimulator().isRunning()) {
            return "Simulate did not run:\n" + pane();
        }
        return "";
    }
    std::string bearerOfInner() { return controller().getLibrary().getBlockPath("Inner"); }
};

/// A copy of Inner.tvs with its block symbol written in, and an unwired
/// input c whose type can change.
const char* const copyWithSymbol = R"(<quentafile version="1.0">
   <block name="Inner" width="48" height="48">
      <port name="a" type="int" x="0" y="8" kind="input" dir="left"/>
      <port name="c" type="real" x="0" y="24" kind="input" dir="left"/>
      <port name="y" type="int" x="48" y="16" kind="output" dir="right"/>
   </block>
   <schematic name="Inner" width="320" height="200">
      <binstance name="a" block="IntInput" x="32" y="56"/>
      <binstance name="c" block="Input" x="32" y="136"/>
      <binstance name="y" block="IntOutput" x="200" y="56"/>
      <connection name="a" port1="a.o" port2="y.i0"/>
   </schematic>
</quentafile>
)";

TEST_F(NotedMemberTest, ACommandInANotedMembersTabNamesThatMemberOnly) {
    enum class Command { BlockInProperties, PortInProperties, CompileQuestion, SaveAs };
    struct Case {
        const char* what;
        Command command;
        const char* file;    ///< the file that holds the sheet afterwards
        const char* name;    ///< the sheet's name afterwards
        const char* port;    ///< its input afterwards
        bool undoes;         ///< Undo in its tab takes the step back
    };
    const Case cases[] = {
        {"the sheet renamed in the properties window", Command::BlockInProperties, "Copy.tvs", "Solo", "a", true},
        {"port a renamed in the properties window", Command::PortInProperties, "Copy.tvs", "Inner", "q", true},
        {"Compile, its name box answered Solo", Command::CompileQuestion, "Copy.tvs", "Solo", "a", false},
        {"File > Save As Other.tvs", Command::SaveAs, "Other.tvs", "Inner", "a", false},
    };
    const std::vector<std::string> others = {"Inner.tvs", "Mid.tvs", "Top.tvs", "one.lus"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(files.path("Other.tvs"));
        openWithCopies({"Copy.tvs"});
        const std::map<std::string, std::string> before = texts(others);
        openWithMenu("Copy.tvs");
        dialogs.clear();
        switch (c.command) {
        case Command::BlockInProperties:
            renameInProperties("Copy.tvs", "", "Solo");
            EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
            dialogs.clear(); // the answer to the question that did not come
            break;
        case Command::PortInProperties:
            renameInProperties("Copy.tvs", "a", "q");
            EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
            dialogs.clear();
            break;
        case Command::CompileQuestion:
            dialogs.answerText(true, "Solo");
            menu("Project", "Compile");
            ASSERT_EQ(dialogs.shown().size(), 1u);
            EXPECT_EQ(dialogs.shown()[0].prompt, "Block Inner already exists in the library: it is defined in " +
                                                     files.path("Inner.tvs") +
                                                     ".|Enter a new name for the block defined in " +
                                                     files.path("Copy.tvs"));
            EXPECT_EQ(controller().getLibrary().getBlockPath("Solo"), files.path("Copy.tvs"));
            EXPECT_FALSE(noted("Copy.tvs"));
            break;
        case Command::SaveAs:
            saveAsWithMenu("Other.tvs");
            EXPECT_TRUE(noted("Other.tvs"));
            break;
        }
        // No other file changed, and the callers' block is still Inner.tvs's, port a and all.
        EXPECT_EQ(texts(others), before);
        ASSERT_EQ(controller().getLibrary().getBlockPath("Inner"), files.path("Inner.tvs"));
        EXPECT_NE(controller().getLibrary().findBlock("Inner")->findPort("a"), nullptr);
        Schematic& copy = sheet(c.file);
        EXPECT_EQ(copy.getName(), c.name);
        EXPECT_NE(copy.findBlockInstance(c.port), nullptr);

        if (c.undoes) {
            trigger("EditUndo1");
            EXPECT_EQ(copy.getName(), "Inner");
            EXPECT_NE(copy.findBlockInstance("a"), nullptr);
            trigger("EditRedo1");
            EXPECT_EQ(copy.getName(), c.name);
            EXPECT_NE(copy.findBlockInstance(c.port), nullptr);
        }
        if (offered("FileSaveAll1")) {
            menu("File", "Save All");
        }
        EXPECT_EQ(texts(others), before);
        // The file holds its own sheet, and no other file's block.
        const std::string saved = readTextFile(files.path(c.file));
        EXPECT_NE(saved.find("<schematic name=\"" + std::string(c.name) + "\""), std::string::npos) << saved;
        EXPECT_NE(saved.find("<binstance name=\"" + std::string(c.port) + "\""), std::string::npos) << saved;
        EXPECT_EQ(saved.find("<block name=\"Inner\""), std::string::npos) << saved;
        // Noted on disk exactly while its file defines the name Inner.tvs bears.
        EXPECT_EQ(notedOnDisk(c.file), std::string(c.name) == "Inner");
        EXPECT_EQ(disagreement(), "");
        EXPECT_EQ(simulatesWhenOpenedAgain(), "");
        EXPECT_EQ(controller().getLibrary().getBlockPath("Inner"), files.path("Inner.tvs"));
        EXPECT_TRUE(controller().closeProject());
    }
}

TEST_F(NotedMemberTest, OneOkIsOneStepAndSaveWritesTheSymbolAsTheTabNamesItsPortsAfterUndo) {
    openWithCopies({"Copy.tvs"}, copyWithSymbol);
    openWithMenu("Copy.tvs");
    Schematic& copy = sheet("Copy.tvs");
    const std::string before = copy.getCompileText();
    ASSERT_EQ(drawnPorts(copy), (std::set<std::string>{"a", "c", "y"}));
    dialogs.clear();
    okInProperties("Copy.tvs", "c", "q", -2);
    EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
    dialogs.clear();
    const std::string after = copy.getCompileText();
    EXPECT_EQ(copy.getUndoCount(), 1u);
    EXPECT_EQ(copy.getUndoText(), "Rename, Port Type");
    EXPECT_EQ(drawnPorts(copy), (std::set<std::string>{"a", "q", "y"}));

    // One Undo takes the whole OK back, to the exact text, and Save writes
    // the symbol as the tab now names its ports.
    trigger("EditUndo1");
    EXPECT_EQ(copy.getCompileText(), before);
    EXPECT_FALSE(copy.canUndo());
    menu("File", "Save");
    EXPECT_EQ(savedPorts("Copy.tvs"), (std::set<std::string>{"a", "c", "y"}));
    trigger("EditRedo1");
    EXPECT_EQ(copy.getCompileText(), after);
    trigger("EditUndo1");
    menu("File", "Save");
    EXPECT_EQ(savedPorts("Copy.tvs"), (std::set<std::string>{"a", "c", "y"}));
    EXPECT_EQ(controller().getLibrary().getBlockPath("Inner"), files.path("Inner.tvs"));

    // Also once the project opens again.
    ASSERT_TRUE(controller().closeProject());
    openWithMenu("p.tvp");
    openWithMenu("Copy.tvs");
    EXPECT_EQ(drawnPorts(sheet("Copy.tvs")), (std::set<std::string>{"a", "c", "y"}));
    EXPECT_EQ(sheetPorts(sheet("Copy.tvs")), (std::set<std::string>{"a", "c", "y"}));
    EXPECT_TRUE(noted("Copy.tvs"));
}

TEST_F(NotedMemberTest, WhenTheMemberThatBearsANameLeavesANotedMemberThatDefinesItTakesIt) {
    struct Case {
        std::vector<std::string> copies;
        bool midOpen;
    };
    const Case cases[] = {
        {{"Copy.tvs"}, true},
        {{"Copy.tvs"}, false},
        {{"Copy.tvs", "Copy2.tvs"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.copies.size()) + " copies, Mid.tvs " + (c.midOpen ? "open" : "closed"));
        openWithCopies(c.copies);
        if (c.midOpen) {
            openWithMenu("Mid.tvs");
        }
        openWithMenu("Inner.tvs");
        dialogs.clear();
        dialogs.answerButton(IDOK);
        menu("Project", "Remove File...");
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].text, "Remove " + files.path("Inner.tvs") +
                                               " from project? Notice that the other files in the project keep "
                                               "their usages of its blocks: block Inner is then defined in " +
                                               files.path("Copy.tvs") + ". This operation can not be undone.");
        // The first copy took the name, in the project and in its file.
        EXPECT_EQ(controller().getLibrary().getBlockPath("Inner"), files.path("Copy.tvs"));
        EXPECT_FALSE(noted("Copy.tvs"));
        EXPECT_FALSE(notedOnDisk("Copy.tvs"));
        EXPECT_EQ(storedProject().topLevelNode, "Top");
        for (std::size_t i = 1; i < c.copies.size(); ++i) {
            EXPECT_TRUE(noted(c.copies[i]));
            EXPECT_TRUE(notedOnDisk(c.copies[i]));
        }
        if (c.midOpen) {
            Schematic& mid = sheet("Mid.tvs");
            EXPECT_NE(mid.findBlockInstance("i1"), nullptr);
            EXPECT_NE(mid.findBlockInstance("i3"), nullptr);
            EXPECT_FALSE(mid.isModified());
        }
        menu("File", "Close");
        ASSERT_FALSE(controller().isFileOpen(files.path("Inner.tvs")));

        // The first Simulate runs.
        form.messagePane()->clear();
        dialogs.clear();
        menu("Project", "Simulate");
        EXPECT_TRUE(controller().getSimulator().isRunning()) << pane();
        EXPECT_EQ(pane().find("] "), std::string::npos) << pane();
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_EQ(disagreement(), "");
        EXPECT_EQ(simulatesWhenOpenedAgain(), "");
        EXPECT_EQ(controller().getLibrary().getBlockPath("Inner"), files.path("Copy.tvs"));
        EXPECT_TRUE(controller().closeProject());
        for (const std::string& copy : c.copies) {
            std::filesystem::remove(files.path(copy));
        }
    }
}

TEST_F(NotedMemberTest, TheRemovalQuestionNamesTheBlocksANotedMemberTakesAndTheOthers) {
    // one.lus defines Twice and Half; Copy.lus, noted, defines Twice alone.
    writeProject();
    files.write("one.lus",
                std::string(twiceLustre) + "node Half(x : int) returns (z : int);\nlet\n  z = x / 2;\ntel\n");
    files.write("Copy.lus", twiceLustre);
    openWithMenu("p.tvp");
    addFilesWithMenu("Copy.lus");
    ASSERT_TRUE(noted("Copy.lus"));
    openWithMenu("one.lus");
    dialogs.clear();
    dialogs.answerButton(IDOK);
    menu("Project", "Remove File...");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text,
              "Remove " + files.path("one.lus") +
                  " from project? Notice that the other files in the project keep their usages of its blocks: block "
                  "Twice is then defined in " +
                  files.path("Copy.lus") +
                  ", and the others then name blocks that no file in the project defines. This operation can not "
                  "be undone.");
    EXPECT_EQ(controller().getLibrary().getBlockPath("Twice"), files.path("Copy.lus"));
    EXPECT_EQ(controller().getLibrary().findBlock("Half"), nullptr);
    EXPECT_FALSE(noted("Copy.lus"));
}

// One rule decides which member bears a name, from what each member holds
// now and the project's order; the sequences below each met a command that
// kept its own account of it.

TEST_F(NotedMemberTest, ASaveAsOntoTheBearersFileLeavesTheNameWithThatFile) {
    for (const std::vector<std::string>& copies :
         {std::vector<std::string>{"Copy.tvs"}, std::vector<std::string>{"Copy.tvs", "Copy2.tvs"}}) {
        SCOPED_TRACE(std::to_string(copies.size()) + " copies");
        openWithCopies(copies);
        openWithMenu("Mid.tvs");
        openWithMenu("Copy.tvs");
        dialogs.clear();
        saveAsWithMenu("Inner.tvs");
        EXPECT_EQ(bearerOfInner(), files.path("Inner.tvs"));
        EXPECT_FALSE(noted("Inner.tvs"));
        for (std::size_t i = 1; i < copies.size(); ++i) {
            EXPECT_TRUE(noted(copies[i]));
        }
        Schematic& mid = sheet("Mid.tvs");
        EXPECT_NE(mid.findBlockInstance("i1"), nullptr);
        EXPECT_NE(mid.findBlockInstance("i3"), nullptr);
        EXPECT_EQ(mid.getKeptElementCount(), 0u);
        EXPECT_EQ(simulates(), "");
        EXPECT_EQ(disagreement(), "");
        EXPECT_TRUE(notedOnDisk("Copy2.tvs") || copies.size() == 1) << readTextFile(files.path("p.tvp"));
        EXPECT_EQ(simulatesWhenOpenedAgain(), "");
        EXPECT_EQ(bearerOfInner(), files.path("Inner.tvs")) << readTextFile(files.path("p.tvp"));
        EXPECT_TRUE(controller().closeProject());
        for (const std::string& copy : copies) {
            std::filesystem::remove(files.path(copy));
        }
    }
}

TEST_F(NotedMemberTest, AMemberThatTakesANameIsListedOnDiskThoughItsAddWasNotSaved) {
    // The copy is added and the project left unsaved; then the bearer leaves
    // through a command that writes the project file at once.
    enum class Leave { SaveAsOverSheet, SaveAsOverLustre, RemoveFile };
    struct Case {
        const char* name;
        Leave leave;
        const char* copy;
        const char* block;
    };
    const Case cases[] = {
        {"Extra.tvs saved over Inner.tvs", Leave::SaveAsOverSheet, "Copy.tvs", "Inner"},
        {"Other.lus saved over one.lus", Leave::SaveAsOverLustre, "Copy.lus", "Twice"},
        {"Inner.tvs removed", Leave::RemoveFile, "Copy.tvs", "Inner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeProject();
        files.write(c.copy, Project::getExtension(c.copy) == "lus" ? twiceLustre : innerSheet);
        files.write("Extra.tvs", extraSheet);
        files.write("Other.lus", "node Other(x : int) returns (z : int);\nlet\n  z = x;\ntel\n");
        openWithMenu("p.tvp");
        addFilesWithMenu(c.copy);
        ASSERT_TRUE(noted(c.copy));
        ASSERT_EQ(storedProject().members.count(c.copy), 0u);
        dialogs.clear();
        switch (c.leave) {
        case Leave::SaveAsOverSheet:
            openWithMenu("Extra.tvs");
            saveAsWithMenu("Inner.tvs");
            break;
        case Leave::SaveAsOverLustre:
            openWithMenu("Other.lus");
            saveAsWithMenu("one.lus");
            break;
        case Leave::RemoveFile:
            openWithMenu("Inner.tvs");
            dialogs.answerButton(IDOK);
            menu("Project", "Remove File...");
            break;
        }
        EXPECT_EQ(controller().getLibrary().getBlockPath(c.block), files.path(c.copy));
        EXPECT_EQ(storedProject().members.count(c.copy), 1u) << readTextFile(files.path("p.tvp"));
        EXPECT_FALSE(notedOnDisk(c.copy));
        EXPECT_EQ(disagreement(), "");
        // The project's save question answered No: it opens with the file on disk.
        dialogs.answerButton(IDNO);
        EXPECT_EQ(simulatesWhenOpenedAgain(), "");
        EXPECT_EQ(controller().getLibrary().getBlockPath(c.block), files.path(c.copy));
        EXPECT_TRUE(controller().closeProject());
        std::filesystem::remove(files.path(c.copy));
    }
}

TEST_F(NotedMemberTest, ATabClosedUnsavedLeavesNoTraceOfItsCompiledRename) {
    openWithCopies({"Copy.tvs"});
    openWithMenu("Mid.tvs");
    renameInProperties("Copy.tvs", "", "Solo");
    EXPECT_EQ(simulates(), "");
    EXPECT_EQ(controller().getLibrary().getBlockPath("Solo"), files.path("Copy.tvs"));
    openWithMenu("Copy.tvs");
    dialogs.clear();
    dialogs.answerButton(IDNO);
    menu("File", "Close");
    ASSERT_FALSE(controller().isFileOpen(files.path("Copy.tvs")));
    // Copy.tvs is what its file says: a noted copy of Inner, and no Solo.
    EXPECT_EQ(controller().getLibrary().findBlock("Solo"), nullptr);
    EXPECT_EQ(bearerOfInner(), files.path("Inner.tvs"));
    EXPECT_TRUE(noted("Copy.tvs"));

    // A port rename of the bearer reaches the noted copy, and the question says so.
    renameInProperties("Inner.tvs", "a", "p7");
    ASSERT_EQ(dialogs.shown().size(), 1u) << boxes();
    EXPECT_EQ(listedFiles(dialogs.shown()[0].text), (std::set<std::string>{"Mid.tvs", "one.lus", "Copy.tvs"}));
    EXPECT_NE(readTextFile(files.path("Copy.tvs")).find("<binstance name=\"p7\""), std::string::npos);
    dialogs.clear();
    EXPECT_EQ(simulatesWhenOpenedAgain(), "");
    EXPECT_EQ(bearerOfInner(), files.path("Inner.tvs"));
    EXPECT_TRUE(noted("Copy.tvs"));
    EXPECT_TRUE(notedOnDisk("Copy.tvs"));
}

TEST_F(NotedMemberTest, AFileOpenedBeforeItIsAddedIsNotedAsOneAddedClosed) {
    files.write("Copy.tvs", innerSheet);
    openWithMenu("p.tvp");
    openWithMenu("Copy.tvs");
    dialogs.clear();
    form.messagePane()->clear();
    addFilesWithMenu("Copy.tvs");
    EXPECT_TRUE(dialogs.shown().empty()) << boxes();
    EXPECT_NE(pane().find("[2016] Node Inner of " + files.path("Copy.tvs") + " is left out"), std::string::npos)
        << pane();
    EXPECT_TRUE(noted("Copy.tvs"));

    renameInProperties("Inner.tvs", "a", "p7");
    ASSERT_EQ(dialogs.shown().size(), 1u) << boxes();
    EXPECT_EQ(listedFiles(dialogs.shown()[0].text), (std::set<std::string>{"Mid.tvs", "one.lus", "Copy.tvs"}));
    EXPECT_NE(sheet("Copy.tvs").findBlockInstance("p7"), nullptr);
    menu("File", "Save All");
    openWithMenu("Inner.tvs");
    dialogs.clear();
    dialogs.answerButton(IDOK);
    menu("Project", "Remove File...");
    EXPECT_EQ(bearerOfInner(), files.path("Copy.tvs"));
    EXPECT_NE(controller().getLibrary().findBlock("Inner")->findPort("p7"), nullptr);
    EXPECT_EQ(controller().getLibrary().findBlock("Inner")->findPort("a"), nullptr);
    EXPECT_EQ(simulates(), "");
}

TEST_F(NotedMemberTest, ANotedMembersChangedTabStaysNotedAndSimulateRuns) {
    // The port rename writes the open copy too; after it the copy is moved, saved or saved as.
    enum class Then { Nothing, Move, Save, SaveAs };
    for (const Then then : {Then::Nothing, Then::Move, Then::Save, Then::SaveAs}) {
        SCOPED_TRACE(int(then));
        std::filesystem::remove(files.path("Copy3.tvs"));
        openWithCopies({"Copy.tvs"});
        openWithMenu("Copy.tvs");
        EXPECT_EQ(simulates(), "");
        renameInProperties("Inner.tvs", "a", "p7");
        const std::string copy = then == Then::SaveAs ? "Copy3.tvs" : "Copy.tvs";
        EXPECT_NE(sheet("Copy.tvs").findBlockInstance("p7"), nullptr);
        openWithMenu("Copy.tvs");
        if (then != Then::Nothing) {
            Schematic& moved = sheet("Copy.tvs");
            moved.selectAll();
            moved.moveSelection(16, 0);
        }
        if (then == Then::Save) {
            menu("File", "Save");
        } else if (then == Then::SaveAs) {
            saveAsWithMenu(copy);
        }
        EXPECT_TRUE(noted(copy));
        dialogs.clear();
        dialogs.answerButton(IDYES); // the restart of the simulation
        menu("Project", "Simulate");
        ASSERT_EQ(dialogs.shown().size(), 1u) << boxes();
        EXPECT_EQ(dialogs.shown()[0].caption, "Step");
        EXPECT_TRUE(controller().getSimulator().isRunning()) << pane();
        EXPECT_EQ(simulates(true), "");
        EXPECT_TRUE(noted(copy));
        EXPECT_EQ(bearerOfInner(), files.path("Inner.tvs"));
        dialogs.clear();
        dialogs.answerButton(IDNO); // the moved copy, when it was not saved, is not
        EXPECT_TRUE(controller().closeProject());
        dialogs.clear();
    }
}

TEST_F(NotedMemberTest, APortRenameListsEveryFileItWritesAndSparesASheetRenamedSince) {
    openWithCopies({"Copy.tvs", "Copy2.tvs", "Copy3.tvs"});
    renameInProperties("Copy.tvs", "", "Solo");
    dialogs.clear(); // the answer to the question that did not come
    // Copy3's tab renames the port on its own, unsaved: its file still has a.
    renameInProperties("Copy3.tvs", "a", "q");
    dialogs.clear();
    const std::map<std::string, std::string> before = texts({"Copy.tvs", "Copy3.tvs"});
    renameInProperties("Inner.tvs", "a", "p7");
    ASSERT_EQ(dialogs.shown().size(), 1u) << boxes();
    EXPECT_EQ(listedFiles(dialogs.shown()[0].text), (std::set<std::string>{"Mid.tvs", "one.lus", "Copy2.tvs"}));
    EXPECT_NE(readTextFile(files.path("Copy2.tvs")).find("<binstance name=\"p7\""), std::string::npos);
    EXPECT_EQ(texts({"Copy.tvs", "Copy3.tvs"}), before);
    EXPECT_NE(sheet("Copy.tvs").findBlockInstance("a"), nullptr);
    EXPECT_EQ(sheet("Copy.tvs").getName(), "Solo");
    EXPECT_NE(sheet("Copy3.tvs").findBlockInstance("q"), nullptr);
}

TEST_F(NotedMemberTest, ANotedLustreMemberOpenedInATabChangesNothing) {
    writeProject();
    files.write("Copy.lus", twiceLustre);
    openWithMenu("p.tvp");
    addFilesWithMenu("Copy.lus");
    ASSERT_TRUE(noted("Copy.lus"));
    EXPECT_EQ(simulates(), "");
    openWithMenu("Copy.lus");
    EXPECT_EQ(simulates(), "") << "the run goes on, no restart asked";
    EXPECT_EQ(simulates(true), "");
    EXPECT_TRUE(noted("Copy.lus"));
    EXPECT_EQ(controller().getLibrary().getBlockPath("Twice"), files.path("one.lus"));
}

TEST_F(NotedMemberTest, CallersFollowTheFileThatTakesTheNameNotItsUnsavedTab) {
    openWithCopies({"Copy.tvs"});
    openWithMenu("Mid.tvs");
    renameInProperties("Copy.tvs", "a", "q");
    dialogs.clear(); // the answer to the question that did not come
    openWithMenu("Inner.tvs");
    dialogs.clear();
    dialogs.answerButton(IDOK);
    menu("Project", "Remove File...");
    ASSERT_EQ(bearerOfInner(), files.path("Copy.tvs"));
    const std::shared_ptr<Block> inner = controller().getLibrary().findBlock("Inner");
    EXPECT_NE(inner->findPort("a"), nullptr);
    EXPECT_EQ(inner->findPort("q"), nullptr);
    Schematic& mid = sheet("Mid.tvs");
    EXPECT_FALSE(mid.isModified());
    EXPECT_EQ(mid.getKeptElementCount(), 0u);
    // The edit undone in the copy's tab and compiled: the callers stay whole.
    openWithMenu("Copy.tvs");
    trigger("EditUndo1");
    EXPECT_NE(sheet("Copy.tvs").findBlockInstance("a"), nullptr);
    menu("Project", "Compile");
    EXPECT_EQ(mid.getKeptElementCount(), 0u);
    EXPECT_FALSE(mid.isModified());
    EXPECT_EQ(simulates(), "");
}

} // namespace

namespace {

using namespace nested;

class TakenNameTest : public NotedMemberTest {
protected:
    /// Inner.tvs leaves the project through Remove File, its tab in front.
    void removeInner() {
        openWithMenu("Inner.tvs");
        dialogs.clear();
        dialogs.answerButton(IDOK);
        menu("Project", "Remove File...");
        dialogs.clear();
    }
    std::set<std::string> innerPorts() {
        std::set<std::string> ports;
        for (const auto& port : controller().getLibrary().findBlock("Inner")->getPorts()) {
            ports.insert(port->getName());
        }
        return ports;
    }
};

// A noted copy whose tab renamed its unwired port c as its own takes the name
// from its file, which still says c; the next Simulate compiles the tab, also
// when an earlier compile read the tab while it was noted, or when the file
// was saved and its tab opened again since.
TEST_F(TakenNameTest, TheTabOfAMemberThatTookANameReachesTheLibraryAtTheNextSimulate) {
    enum class Before { Nothing, SimulateWhileNoted, SaveCloseAndOpenAgain };
    for (const Before before : {Before::Nothing, Before::SimulateWhileNoted, Before::SaveCloseAndOpenAgain}) {
        SCOPED_TRACE(int(before));
        openWithCopies({"Copy.tvs"}, copyWithSymbol);
        openWithMenu("Mid.tvs");
        renameInProperties("Copy.tvs", "c", "q");
        dialogs.clear(); // the answer to the question that did not come
        ASSERT_NE(sheet("Copy.tvs").findBlockInstance("q"), nullptr);
        if (before == Before::SimulateWhileNoted) {
            // Its tab compiles, noted: 2016 is said, and the run starts.
            menu("Project", "Simulate");
            EXPECT_TRUE(controller().getSimulator().isRunning()) << pane();
        }
        removeInner();
        ASSERT_EQ(bearerOfInner(), files.path("Copy.tvs"));
        EXPECT_EQ(innerPorts(), (std::set<std::string>{"a", "c", "y"})) << "taken from its file";
        if (before == Before::SaveCloseAndOpenAgain) {
            openWithMenu("Copy.tvs");
            menu("File", "Save");
            menu("File", "Close");
            openWithMenu("Copy.tvs");
        }
        form.messagePane()->clear();
        dialogs.clear();
        if (controller().getSimulator().isRunning()) {
            dialogs.answerButton(IDYES); // the restart question
        }
        menu("Project", "Simulate");
        EXPECT_NE(pane().find("Compiling Copy.tvs"), std::string::npos) << pane();
        EXPECT_EQ(innerPorts(), (std::set<std::string>{"a", "q", "y"}));
        // Mid wires no input q: its compile says so, as for any new input.
        EXPECT_NE(pane().find("[3004] Unbound input q in equation i1 of node Mid."), std::string::npos) << pane();
        dialogs.clear();
        for (int i = 0; i < 3; ++i) {
            dialogs.answerButton(IDNO); // nothing more to save
        }
        menu("File", "Close All");
        EXPECT_TRUE(controller().closeProject());
        dialogs.clear();
        std::filesystem::remove(files.path("Copy.tvs"));
    }
}

// The copy's file was saved under another name, and an undo in its tab gave
// the tab the name again: only the tab defines it, so the copy takes it from
// the tab, and a close without saving takes it away again.
TEST_F(TakenNameTest, ANameOnlyATabDefinesIsTakenFromTheTab) {
    openWithCopies({"Copy.tvs"});
    openWithMenu("Mid.tvs");
    renameInProperties("Copy.tvs", "", "Solo");
    dialogs.clear();
    menu("File", "Save");
    trigger("EditUndo1");
    ASSERT_EQ(sheet("Copy.tvs").getName(), "Inner");
    ASSERT_NE(readTextFile(files.path("Copy.tvs")).find("name=\"Solo\""), std::string::npos);
    removeInner();
    EXPECT_EQ(bearerOfInner(), files.path("Copy.tvs"));
    EXPECT_EQ(sheet("Mid.tvs").getKeptElementCount(), 0u);
    EXPECT_EQ(simulates(), "");

    openWithMenu("Copy.tvs");
    dialogs.answerButton(IDNO);
    menu("File", "Close");
    EXPECT_EQ(controller().getLibrary().findBlock("Inner"), nullptr);
    EXPECT_EQ(controller().getLibrary().getBlockPath("Solo"), files.path("Copy.tvs"));
}

// The project file notes a member as its file stands after every save of its
// tab, not only when the rule changes: a copy renamed Solo and saved, then
// undone and saved again, defines Inner on disk once more, and the project
// opens again with Inner.tvs bearing Inner, whatever its save question said;
// a save that Close All makes is written before the project closes.
TEST_F(TakenNameTest, TheProjectFileNotesAMemberAsItsFileStandsAfterEachSave) {
    openWithCopies({"Copy.tvs"});
    renameInProperties("Copy.tvs", "", "Solo");
    dialogs.clear();
    menu("File", "Save All");
    EXPECT_FALSE(notedOnDisk("Copy.tvs"));
    trigger("EditUndo1");
    EXPECT_TRUE(noted("Copy.tvs"));
    EXPECT_FALSE(notedOnDisk("Copy.tvs")) << "its file still says Solo";
    menu("File", "Save");
    EXPECT_TRUE(notedOnDisk("Copy.tvs")) << readTextFile(files.path("p.tvp"));
    EXPECT_EQ(simulatesWhenOpenedAgain(), "");
    EXPECT_EQ(bearerOfInner(), files.path("Inner.tvs"));
    EXPECT_TRUE(noted("Copy.tvs"));

    // A save that Close All asks for, just before the project closes.
    renameInProperties("Copy.tvs", "", "Solo");
    dialogs.clear();
    dialogs.answerButton(IDYES); // save Copy.tvs
    dialogs.answerButton(IDNO);  // not the project
    menu("File", "Close All");
    dialogs.clear();
    EXPECT_FALSE(notedOnDisk("Copy.tvs")) << readTextFile(files.path("p.tvp"));
    const std::string project = readTextFile(files.path("p.tvp"));
    openWithMenu("p.tvp");
    EXPECT_EQ(readTextFile(files.path("p.tvp")), project) << "opening writes nothing";
    EXPECT_EQ(controller().getLibrary().getBlockPath("Solo"), files.path("Copy.tvs"));
}

// A block renamed in a member whose Add Files was not saved yet writes the
// callers on disk, and the project file on disk lists that member too: the
// project opened again without saving calls only what its files define.
TEST_F(TakenNameTest, ABlockRenameListsItsUnsavedMemberInTheProjectFile) {
    openWithMenu("p.tvp");
    removeInner();
    menu("File", "Close");
    files.write("Copy.tvs", innerSheet);
    addFilesWithMenu("Copy.tvs");
    ASSERT_EQ(bearerOfInner(), files.path("Copy.tvs"));
    ASSERT_EQ(storedProject().members.count("Copy.tvs"), 0u);
    renameInProperties("Copy.tvs", "", "Core");
    ASSERT_EQ(dialogs.shown().size(), 1u) << boxes();
    EXPECT_EQ(listedFiles(dialogs.shown()[0].text), (std::set<std::string>{"Mid.tvs", "one.lus"}));
    EXPECT_EQ(storedProject().members.count("Copy.tvs"), 1u);
    EXPECT_EQ(disagreement(), "");
    dialogs.clear();
    dialogs.answerButton(IDNO); // the project's save question
    menu("File", "Close All");
    dialogs.clear();
    ASSERT_TRUE(controller().getProject().isUntitled());
    openWithMenu("p.tvp");
    EXPECT_EQ(controller().getLibrary().getBlockPath("Core"), files.path("Copy.tvs"));
    EXPECT_EQ(pane().find("unknown block"), std::string::npos) << pane();
}

// A port rename compiles the callers again, a noted copy of Mid among them,
// whose note stays for the next report: said there, it stops nothing, also
// when Simulate has nothing to compile first.
TEST_F(TakenNameTest, ANoteAPortRenameLeftStopsNoSimulate) {
    files.write("MidCopy.tvs", midSheet);
    openWithMenu("p.tvp");
    addFilesWithMenu("MidCopy.tvs");
    ASSERT_TRUE(noted("MidCopy.tvs"));
    EXPECT_EQ(simulates(), "");
    renameInProperties("Inner.tvs", "y", "p7");
    ASSERT_EQ(dialogs.shown().size(), 1u) << boxes();
    EXPECT_TRUE(listedFiles(dialogs.shown()[0].text).count("MidCopy.tvs") != 0) << boxes();
    // Closed, the renamed sheet leaves Simulate nothing to compile first.
    menu("File", "Close");
    form.messagePane()->clear();
    dialogs.clear();
    dialogs.answerButton(IDYES);
    menu("Project", "Simulate");
    EXPECT_TRUE(controller().getSimulator().isRunning()) << pane();
    EXPECT_EQ(pane().find("The simulation was not started"), std::string::npos) << pane();
}

} // namespace
