// Renaming a block and its ports on the real main window, offscreen, over
// real saved files: the callers are closed, and each was saved after a
// compile, so it stores its own block definition. After every rename, and
// however the renamed sheet is closed, each caller must come back with all
// its instances and connections.

#include "MainWindowSession.h"
#include "NestedProject.h"

#include "editors/ui/TPropertiesForm.h"
#include "editors/ui/TSchematicFrame.h"
#include "foundation/CommandAction.h"
#include "foundation/Source.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "library/Block.h"
#include "library/Port.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"
#include "schematic/PortInstance.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using nested::pointOn;

/// A block with one input and one output.
const char* const callee = R"(<quentafile version="1.0">
   <schematic name="B" width="320" height="200">
      <binstance name="x" block="IntInput" x="32" y="56"/>
      <binstance name="y" block="IntOutput" x="200" y="56"/>
      <connection name="x" port1="x.o" port2="y.i0"/>
   </schematic>
</quentafile>
)";

/// Three instances of B in a chain.
const char* const caller = R"(<quentafile version="1.0">
   <schematic name="NAME" width="640" height="240">
      <binstance name="v" block="IntInput" x="32" y="56"/>
      <binstance name="b1" block="B" x="112" y="48"/>
      <binstance name="b2" block="B" x="240" y="48"/>
      <binstance name="b3" block="B" x="368" y="48"/>
      <binstance name="w" block="IntOutput" x="512" y="56"/>
      <connection name="v" port1="v.o" port2="b1.x"/>
      <connection name="m1" port1="b1.y" port2="b2.x"/>
      <connection name="m2" port1="b2.y" port2="b3.x"/>
      <connection name="w" port1="b3.y" port2="w.i0"/>
   </schematic>
</quentafile>
)";

class RenameOverSavedFilesTest : public ::testing::Test {
protected:
    RenameOverSavedFilesTest() {
        writeSheets();
        files.write("p.tvp", R"(<quentafile version="1.0">
   <project>
      <file filename="A.tvs"/>
      <file filename="B.tvs"/>
      <file filename="C.tvs"/>
      <simulator toplevelnode="A" sampletime="0.01"/>
   </project>
</quentafile>
)");
    }

    /// B, and its callers A and C, as a run starts them.
    void writeSheets() {
        files.write("B.tvs", callee);
        for (const char* name : {"A", "C"}) {
            std::string text = caller;
            text.replace(text.find("NAME"), 4, name);
            files.write(std::string(name) + ".tvs", text);
        }
    }
    Controller& controller() { return form->getController(); }
    void trigger(const char* name) {
        form->updateActions();
        ASSERT_TRUE(form->action(name)->isEnabled()) << name;
        form->action(name)->trigger();
    }
    /// Opens the file in a tab; the tab's schematic.
    Schematic* open(const std::string& name) {
        EXPECT_TRUE(controller().openFile(files.path(name)));
        const int slot = controller().slotOfFile(files.path(name));
        return slot == 0 ? nullptr : dynamic_cast<Schematic*>(controller().getDocument(slot).source.get());
    }
    TSchematicFrame* frameOf(const std::string& name) {
        return dynamic_cast<TSchematicFrame*>(
            controller().getDocument(controller().slotOfFile(files.path(name))).frame);
    }
    /// A caller as the program reads it back from its file: every instance
    /// with its block, every connection with its two ends.
    std::vector<std::string> reopened(const std::string& name) {
        Schematic* schematic = open(name);
        std::vector<std::string> lines;
        if (schematic == nullptr) {
            return {"(not opened)"};
        }
        for (const auto& instance : schematic->getInstances()) {
            lines.push_back(instance->getName() + ":" + instance->getBlock().getName());
        }
        for (const auto& connection : schematic->getConnections()) {
            const auto end = [](const PortInstance* port) {
                return port == nullptr ? std::string("?")
                                       : port->getInstanceName() + "." + port->getPort().getName();
            };
            lines.push_back(end(connection->getPort1()) + "-" + end(connection->getPort2()));
        }
        trigger("FileClose1");
        return lines;
    }
    /// The block definition stored in a file, empty without one.
    std::string storedBlock(const std::string& name) const {
        const std::string text = readTextFile(files.path(name));
        const std::size_t start = text.find("<block ");
        const std::size_t end = text.find("</block>");
        return start == std::string::npos || end == std::string::npos ? "" : text.substr(start, end - start);
    }
    static std::vector<std::string> expected(const std::string& block, const std::string& in,
                                             const std::string& out) {
        return {"v:IntInput",
                "b1:" + block,
                "b2:" + block,
                "b3:" + block,
                "w:IntOutput",
                "v.o-b1." + in,
                "b1." + out + "-b2." + in,
                "b2." + out + "-b3." + in,
                "b3." + out + "-w.i0"};
    }

    MainWindowSession session{"shell-rename"};
    const ScratchFolder& files = session.files();
    ScriptedDialogs& dialogs = session.dialogs();
    TMainForm* form = &session.form();
};

TEST_F(RenameOverSavedFilesTest, EveryClosedCallerFollowsEachRenameInstanceByInstance) {
    ASSERT_TRUE(controller().openFile(files.path("p.tvp")));
    // Each caller compiled, saved with its block definition and closed.
    std::vector<std::string> storedBlocks;
    for (const char* name : {"A.tvs", "C.tvs"}) {
        SCOPED_TRACE(name);
        Schematic* schematic = open(name);
        ASSERT_NE(schematic, nullptr);
        trigger("ProjectCompile1");
        schematic->setModified(); // as after any edit
        trigger("FileSave1");
        trigger("FileClose1");
        storedBlocks.push_back(storedBlock(name));
        EXPECT_NE(storedBlocks.back(), "");
        EXPECT_EQ(reopened(name), expected("B", "x", "y"));
    }
    EXPECT_TRUE(dialogs.shown().empty());

    // The input port x renamed in place, in the editor of B.
    ASSERT_NE(open("B.tvs"), nullptr);
    TSchematicFrame* frame = frameOf("B.tvs");
    ASSERT_NE(frame, nullptr);
    auto* canvas = frame->findChild<QWidget*>("SchematicBox");
    ASSERT_NE(canvas, nullptr);
    canvas->grab(); // a paint lays the labels out
    Schematic& b = *open("B.tvs");
    const EditableText& label = b.findBlockInstance("x")->getNameLabel();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                      QPoint(label.getLeft() + 1, label.getTop() + 1));
    auto* edit = frame->findChild<QLineEdit*>("NameEdit");
    ASSERT_FALSE(edit->isHidden());
    edit->setText("speed");
    dialogs.answerButton(IDOK);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Rename port");
    for (const char* name : {"A.tvs", "C.tvs"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reopened(name), expected("B", "speed", "y"));
    }

    // The output port y, then the block itself, renamed in the properties window.
    // A click selects what the window shows: an instance, or the sheet itself.
    const auto rename = [&](QPoint click, const char* newName) {
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, click);
        frame->executeCommand(CA_PROPERTIES);
        auto* properties = form->findChild<TPropertiesForm*>();
        ASSERT_NE(properties, nullptr);
        ASSERT_TRUE(properties->isVisible());
        auto* name = properties->findChild<QLineEdit*>("NameEdit");
        name->selectAll();
        QTest::keyClicks(name, newName);
        dialogs.clear();
        dialogs.answerButton(IDOK);
        QTest::mouseClick(properties->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        ASSERT_EQ(dialogs.shown().size(), 1u);
    };
    rename(pointOn(b, b.findBlockInstance("y")), "total");
    EXPECT_EQ(dialogs.shown()[0].caption, "Rename port");
    for (const char* name : {"A.tvs", "C.tvs"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reopened(name), expected("B", "speed", "total"));
    }
    rename(pointOn(b, nullptr), "Bee");
    EXPECT_EQ(dialogs.shown()[0].caption, "Rename block");
    EXPECT_EQ(b.getName(), "Bee");
    for (const char* name : {"A.tvs", "C.tvs"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reopened(name), expected("Bee", "speed", "total"));
    }
    // A port after the block, then the block again: each still asks and
    // reaches both callers, with nothing saved or compiled between.
    rename(pointOn(b, b.findBlockInstance("total")), "sum");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Rename port");
    rename(pointOn(b, nullptr), "Bea");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Rename block");
    EXPECT_NE(dialogs.shown()[0].text.find("A.tvs\nC.tvs"), std::string::npos) << dialogs.shown()[0].text;
    for (const char* name : {"A.tvs", "C.tvs"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reopened(name), expected("Bea", "speed", "sum"));
    }
    // Each caller kept its own block definition as it was saved.
    EXPECT_EQ((std::vector<std::string>{storedBlock("A.tvs"), storedBlock("C.tvs")}), storedBlocks);
}

/// The compiler's messages in the message pane after opening the project
/// again from its saved files and compiling it, one line each.
std::string messagesOnReopening(TMainForm& form, const ScratchFolder& files) {
    Controller& controller = form.getController();
    EXPECT_TRUE(controller.closeProject());
    form.messagePane()->clear();
    EXPECT_TRUE(controller.openFile(files.path("p.tvp")));
    controller.compileProject();
    std::string lines;
    std::istringstream pane(form.messagePane()->toPlainText().toStdString());
    for (std::string line; std::getline(pane, line);) {
        if (line.rfind("Compiling ", 0) != 0) {
            lines += line + "\n";
        }
    }
    return lines;
}

TEST_F(RenameOverSavedFilesTest, UndoNeverLeavesTheFilesOfARenameDisagreeing) {
    // (a) The input port renamed in place; (b) a block moved, then the block
    // renamed in the properties window. Undo as far as it goes, Save All: the
    // project opened again compiles without a message.
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "input block renamed in place" : "block renamed in its properties");
        writeSheets();
        ASSERT_TRUE(controller().openFile(files.path("p.tvp")));
        ASSERT_TRUE(controller().compileProject());
        Schematic& b = *open("B.tvs");
        TSchematicFrame* frame = frameOf("B.tvs");
        auto* canvas = frame->findChild<QWidget*>("SchematicBox");
        canvas->grab(); // a paint lays the labels out
        if (inPlace) {
            const EditableText& label = b.findBlockInstance("x")->getNameLabel();
            QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                              QPoint(label.getLeft() + 1, label.getTop() + 1));
            auto* edit = frame->findChild<QLineEdit*>("NameEdit");
            edit->setText("speed");
            dialogs.answerButton(IDOK);
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            b.findBlockInstance("y")->setSelected(true);
            b.moveSelection(16, 0);
            b.endGesture();
            b.clearSelection();
            QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, pointOn(b, nullptr));
            frame->executeCommand(CA_PROPERTIES);
            auto* properties = form->findChild<TPropertiesForm*>();
            auto* name = properties->findChild<QLineEdit*>("NameEdit");
            name->selectAll();
            QTest::keyClicks(name, "Bee");
            dialogs.answerButton(IDOK);
            QTest::mouseClick(properties->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        }
        ASSERT_EQ(dialogs.shown().size(), 1u);
        dialogs.clear();
        // Undo as far as it goes.
        for (int i = 0; i < 10 && b.canUndo(); ++i) {
            frame->executeCommand(CA_UNDO);
        }
        form->updateActions();
        EXPECT_FALSE(form->action("EditUndo1")->isEnabled());
        EXPECT_EQ(b.getName(), inPlace ? "B" : "Bee");
        EXPECT_EQ(b.findBlockInstance("x") == nullptr, inPlace) << "nothing is undone past the rename";
        form->updateActions();
        if (form->action("FileSaveAll1")->isEnabled()) {
            trigger("FileSaveAll1");
        }
        EXPECT_EQ(messagesOnReopening(*form, files), "");
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_TRUE(controller().closeProject());
    }
}

TEST_F(RenameOverSavedFilesTest, TheRenamedSheetClosedWithNoLeavesTheFilesAgreeing) {
    // The block, or its output, renamed in the properties window; then the
    // sheet closed. The rename wrote the sheet's own file with its callers:
    // a sheet without other edits stands as saved (no question, Save
    // greyed); one with a moved instance is asked about, and No drops the
    // move alone. Reopened, the files agree, and the project file is as it was.
    const std::string project = readTextFile(files.path("p.tvp"));
    for (const bool edited : {false, true}) {
        for (const bool port : {false, true}) {
            SCOPED_TRACE(std::string(port ? "output renamed" : "block renamed") +
                         (edited ? " after a move" : " in a sheet as saved"));
            writeSheets();
            ASSERT_TRUE(controller().openFile(files.path("p.tvp")));
            Schematic& b = *open("B.tvs");
            if (edited) {
                b.findBlockInstance("x")->setSelected(true);
                b.moveSelection(16, 0);
                b.endGesture();
                b.clearSelection();
            }
            TSchematicFrame* frame = frameOf("B.tvs");
            auto* canvas = frame->findChild<QWidget*>("SchematicBox");
            canvas->grab(); // a paint lays the labels out
            QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                              pointOn(b, port ? b.findBlockInstance("y") : nullptr));
            frame->executeCommand(CA_PROPERTIES);
            auto* properties = form->findChild<TPropertiesForm*>();
            auto* name = properties->findChild<QLineEdit*>("NameEdit");
            name->selectAll();
            QTest::keyClicks(name, port ? "out" : "Bee");
            dialogs.clear();
            dialogs.answerButton(IDOK);
            QTest::mouseClick(properties->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
            ASSERT_EQ(dialogs.shown().size(), 1u);
            EXPECT_EQ(dialogs.shown()[0].caption, port ? "Rename port" : "Rename block");
            form->updateActions();
            EXPECT_EQ(form->action("FileSave1")->isEnabled(), edited);
            EXPECT_EQ(b.isModified(), edited);

            dialogs.clear();
            dialogs.answerButton(IDNO);
            trigger("FileClose1");
            if (edited) {
                ASSERT_EQ(dialogs.shown().size(), 1u);
                EXPECT_EQ(dialogs.shown()[0].text, "Save " + files.path("B.tvs") + " before closing?");
            } else {
                EXPECT_TRUE(dialogs.shown().empty());
            }
            EXPECT_FALSE(controller().isFileOpen(files.path("B.tvs")));
            EXPECT_EQ(readTextFile(files.path("p.tvp")), project);

            dialogs.clear();
            EXPECT_EQ(messagesOnReopening(*form, files), "");
            const std::string block = port ? "B" : "Bee";
            ASSERT_NE(controller().getLibrary().findBlock(block), nullptr);
            EXPECT_NE(controller().getLibrary().findBlock(block)->findPort(port ? "out" : "y"), nullptr);
            for (const char* caller : {"A.tvs", "C.tvs"}) {
                SCOPED_TRACE(caller);
                EXPECT_EQ(reopened(caller), expected(block, "x", port ? "out" : "y"));
            }
            EXPECT_TRUE(controller().closeProject());
        }
    }
}

} // namespace
