// The main window's actions on the offscreen platform: menus, shortcuts and
// tool bar, captions that follow the active tab, keys that reach it, a
// library reload under an open schematic, and compiler messages as links.

#include "MainWindowSession.h"

#include "editors/ui/TSchematicFrame.h"
#include "editors/ui/TTextFrame.h"
#include "foundation/CommandAction.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "foundation/TextSource.h"
#include "foundation/ui/TTabFrame.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtText.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"
#include "simulation/SimulatorModel.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

/// A document tab that answers the Undo and Redo texts it is given and
/// records the commands and keys that reach it.
class RecordingTab : public TTabFrame {
public:
    // StrongFocus lets the tab take the keyboard by click as well as by the Tab key, as a real
    // document tab would.
    RecordingTab() { setFocusPolicy(Qt::StrongFocus); }
    bool isFocused() override { return hasFocus(); }
    // The override hides the QWidget functions of the same name, so the version that takes a
    // reason has to be called by its qualified name.
    void setFocus() override { QWidget::setFocus(Qt::OtherFocusReason); }
    // The answer depends on the id alone: Redo stays enabled even while the redo text is empty,
    // and Cut is always refused.
    bool isCommandEnabled(int id) override { return id == CA_UNDO || id == CA_REDO || id == CA_PRINT; }
    const std::string& undoText() override { return undo; }
    const std::string& redoText() override { return redo; }
    // A command is only noted down, so triggering Undo or Redo leaves the two texts, and with them
    // the captions, as they were.
    void executeCommand(int id) override { executed.push_back(id); }
    void keyDown(int key) override { keys.push_back(key); }
    void refresh() override {}
    void blockChanged(Block*) override {}

    // Both texts are handed out by reference, so a test may set them at any time before the next
    // updateActions. Left empty, they give the bare captions "Undo " and "Redo ".
    std::string undo;
    std::string redo;
    std::vector<int> executed;
    std::vector<int> keys;
};

class MainWindowActionsTest : public ::testing::Test {
protected:
    // Looks the menu up by object name, at any depth below the menu bar, and gives nullptr when
    // there is none.
    QMenu* menu(const char* name) const { return form->menuBar()->findChild<QMenu*>(name); }
    /// The visible entries of a menu, "-" for a separator, without accelerator marks.
    static QStringList entries(QMenu* menu) {
        // Hidden actions are skipped here, so the position of an entry in this list can differ
        // from its position in actions().
        QStringList texts;
        for (QAction* item : menu->actions()) {
            if (item->isVisible()) {
                texts << (item->isSeparator() ? QString("-") : item->text().remove('&'));
            }
        }
        return texts;
    }

    // Must stay the first member: the references and the pointer below are initialised from it.
    // Each test gets a fixture of its own, and so a window with no state left from another test.
    MainWindowSession session{"shell-actions"};
    const ScratchFolder& files = session.files();
    ScriptedDialogs& dialogs = session.dialogs();
    TMainForm* form = &session.form();
};

// Compares each menu as a whole, so an entry that is missing, added, renamed or moved fails the
// test, and so does a misplaced separator.
TEST_F(MainWindowActionsTest, MenusHoldTheirEntriesAndHideTheWithdrawnOnes) {
    struct Case {
        const char* menu;
        QStringList entries;
    };
    const Case cases[] = {
        {"File1",
         {"New Schematic", "Open...", "Open Recent", "-", "Save", "Save As...", "Save Project As...",
          "Save All", "Close", "Close All", "-", "Export CSV...", "-", "Print Setup...", "Print...", "-",
          "Exit"}},
        {"Edit1",
         {"Undo ", "Redo ", "-", "Cut", "Copy", "Paste", "-", "Select All", "Delete", "-", "Properties..."}},
        {"Project1",
         {"Add Files...", "Remove File...", "-", "Compile", "Simulate", "Reset Simulator", "Generate Code",
          "-", "Find Usages", "Find Unused Blocks", "-", "Settings..."}},
        {"Tools1", {"Options..."}},
        {"Help1", {"Help", "-", "About Quenta..."}},
    };
    // The expected "Undo " and "Redo " end in a blank because no tab is open: the caption is the
    // word, a blank and an empty text.
    form->updateActions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        // Stops the test here, since entries() would follow the null pointer.
        ASSERT_NE(menu(c.menu), nullptr);
        EXPECT_EQ(entries(menu(c.menu)), c.entries);
    }
    // Withdrawn at start-up: in the menus but hidden, and out of reach.
    for (const char* name : {"FileNewLustreFile1", "ProjectTune1"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(form->action(name)->isVisible());
        EXPECT_FALSE(form->action(name)->isEnabled());
    }
    // The raw action list still has the hidden entry at index 1, between "New Schematic" and
    // "Open...", a place that entries() passes over.
    EXPECT_EQ(menu("File1")->actions()[1], form->action("FileNewLustreFile1"));
}

TEST_F(MainWindowActionsTest, ShortcutsHintsAndTheToolBar) {
    struct Case {
        const char* action;
        // The shortcuts in the action's own order, joined by "; ". An empty text means that the
        // action must have none.
        const char* shortcuts;
    };
    const Case cases[] = {
        {"FileNewSchematic1", "Ctrl+N"},
        {"FileOpen1", "Ctrl+O"},
        {"FileSave1", "Ctrl+S"},
        {"FileClose1", "Ctrl+F4"},
        {"FilePrint1", "Ctrl+P"},
        {"EditUndo1", "Ctrl+Z"},
        {"EditRedo1", "Ctrl+Alt+Z; Ctrl+Shift+Z"},
        {"EditCut1", "Ctrl+X"},
        {"EditCopy1", "Ctrl+C"},
        {"EditPaste1", "Ctrl+V"},
        {"EditSelectAll1", "Ctrl+A"},
        {"EditSymbol1", "Ctrl+E"},
        {"EditProperties1", "Alt+Return; Alt+Enter"},
        {"ProjectAddFiles1", "Ctrl+=; Ctrl++"},
        {"ProjectCompile1", "F11"},
        {"ProjectRunStep1", "F9"},
        {"ProjectGenerateCode1", "F10"},
        {"ProjectFindUsages1", "Ctrl+U"},
        {"DumpLog", "Ctrl+Alt+L"},
        {"GenerateDoc", "Ctrl+Alt+D"},
        {"HelpHelp1", "F1"},
        {"ConvertMetaFile", "Ctrl+Alt+M"},
        {"FileSaveAll1", ""},
        {"ProjectSettings1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        QAction* item = form->action(c.action);
        ASSERT_NE(item, nullptr);
        QStringList shortcuts;
        for (const QKeySequence& sequence : item->shortcuts()) {
            // toString gives the portable form by default, so the expected texts hold for every
            // language and platform.
            shortcuts << sequence.toString();
        }
        EXPECT_EQ(shortcuts.join("; "), QString(c.shortcuts));
    }
    EXPECT_EQ(form->action("ProjectAddFiles1")->toolTip(), "Add Files");
    EXPECT_EQ(form->action("ProjectAddFiles1")->statusTip(), "Adds existing files to the project");
    EXPECT_EQ(form->action("FileSave1")->statusTip(), "Saves the active file");

    // The hidden commands are in no menu; their shortcuts reach them all the same.
    for (QMenu* each : form->menuBar()->findChildren<QMenu*>()) {
        for (const char* hidden : {"EditSymbol1", "DumpLog", "GenerateDoc", "ConvertMetaFile"}) {
            EXPECT_FALSE(each->actions().contains(form->action(hidden))) << hidden;
        }
    }
    // The answer has to be queued before the key press, because the command asks its question
    // while keyClick is still running.
    dialogs.answerButton(IDCANCEL);
    QTest::keyClick(form, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    // One dialog and no more; the assertion also guards the access to the first element below.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Dump Log");

    QToolBar* bar = form->mainToolBar();
    QStringList buttons;
    for (QAction* item : bar->actions()) {
        // For an ordinary action this is the tool button made by the bar, for the step box the
        // edit field itself. That is why the order is compared by object names and not by action
        // texts.
        QWidget* widget = bar->widgetForAction(item);
        buttons << (item->isSeparator() ? QString("-") : widget->objectName());
    }
    EXPECT_EQ(buttons, (QStringList{"NewButton", "OpenButton", "SaveButton", "SaveAllButton", "PrintButton",
                                    "-", "SimulateButton", "StepsEdit", "ResetButton"}));
    // The step box starts at "1", so the first Simulate runs a single instant.
    // simulateTopWithSpeedTwo counts on this.
    EXPECT_EQ(form->stepsEdit()->text(), "1");
    EXPECT_EQ(form->stepsEdit()->width(), 41);
    EXPECT_EQ(form->stepCommand(), "1");
    // Every tool button has a picture at both sizes.
    for (const char* name : {"FileNewSchematic1", "FileOpen1", "FileSave1", "FileSaveAll1", "FilePrint1",
                             "ProjectRunStep1", "ProjectResetSimulator1"}) {
        SCOPED_TRACE(name);
        // Asks for the sizes the icon really holds; a pixmap request would also succeed with a
        // picture scaled down from another size.
        const QList<QSize> sizes = form->action(name)->icon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(24, 24)));
    }
}

TEST_F(MainWindowActionsTest, ConvertMetaFileWritesItsTextIntoTheCurrentFolder) {
    // The command writes metafile.txt into the current folder, which belongs to the whole process.
    // The test moves to the scratch folder for the two runs and remembers where it was.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(files.dir());
    const std::string picture = std::string(QUENTA_SOURCE_DIR) + "/tests/fuzz/seeds/metafile/placeable.wmf";
    // Cancelled at the confirmation: nothing is written.
    dialogs.answerFile(true, picture);
    // Each run shows two dialogs, first the choice of file and then the confirmation, so each
    // needs one file answer and one button answer.
    dialogs.answerButton(IDCANCEL);
    QTest::keyClick(form, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(fileExists(files.path("metafile.txt")));
    dialogs.answerFile(true, picture);
    dialogs.answerButton(IDOK);
    QTest::keyClick(form, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    // Goes back before the assertion below, which leaves the function when it fails and would
    // strand later tests in the scratch folder.
    std::filesystem::current_path(before);
    // Two runs with two dialogs each make four. The list keeps growing, so entries 0 and 1 belong
    // to the cancelled run.
    ASSERT_EQ(dialogs.shown().size(), 4u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Convert Meta File To Text");
    EXPECT_EQ(dialogs.shown()[1].caption, "Convert Meta File");
    EXPECT_FALSE(readTextFile(files.path("metafile.txt")).empty());
}

TEST_F(MainWindowActionsTest, UndoAndRedoCaptionsFollowTheActiveTab) {
    Controller& controller = form->getController();
    // The state without a tab comes first: bare captions, and neither Undo nor Close can be used.
    form->updateActions();
    EXPECT_EQ(form->action("EditUndo1")->text(), "Undo ");
    EXPECT_FALSE(form->action("EditUndo1")->isEnabled());
    EXPECT_FALSE(form->action("FileClose1")->isEnabled());

    auto* first = new RecordingTab;
    first->undo = "Move sum";
    auto* second = new RecordingTab;
    second->undo = "Delete wire";
    second->redo = "Rename";
    controller.showFrame(first, "First");
    controller.showFrame(second, "Second");
    // The tab shown last is the active one, so the captions must now come from the second tab.
    form->updateActions();
    EXPECT_EQ(form->action("EditUndo1")->text(), "Undo Delete wire");
    EXPECT_EQ(form->action("EditRedo1")->text(), "Redo Rename");
    EXPECT_TRUE(form->action("EditUndo1")->isEnabled());
    EXPECT_TRUE(form->action("FileClose1")->isEnabled());
    // The tab refuses CA_CUT in isCommandEnabled, which shows that the state of an action comes
    // from the active tab and not merely from a tab being open.
    EXPECT_FALSE(form->action("EditCut1")->isEnabled());

    // Index 0 is the tab shown first. It has no redo text, so "Rename" from the other tab must
    // disappear from the caption.
    form->mainPageControl()->setCurrentIndex(0);
    form->updateActions();
    EXPECT_EQ(form->action("EditUndo1")->text(), "Undo Move sum");
    EXPECT_EQ(form->action("EditRedo1")->text(), "Redo ");

    // Both redo shortcuts reach the active tab.
    QTest::keyClick(form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(form, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(first->executed, (std::vector<int>{CA_REDO, CA_REDO}));

    // Keys typed in the tab reach it through the controller; those typed in
    // the step box or a tree do not.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Delete);
    form->stepsEdit()->setFocus();
    QTest::keyClick(form->stepsEdit(), Qt::Key_Delete);
    form->projectTree()->setFocus();
    QTest::keyClick(form->projectTree(), Qt::Key_Down);
    // Exactly one key: the Delete typed in the step box would have added a second one, and the
    // Down typed in the tree a third.
    EXPECT_EQ(first->keys, std::vector<int>{Qt::Key_Delete});

    // Print asks for the printer first; a cancelled dialog sends nothing.
    form->updateActions();
    // The print dialog runs its own event loop inside trigger(), which does not return until the
    // dialog closes. The timer is therefore set beforehand and fires within that loop. Without a
    // modal dialog the cast gives null and nothing is rejected.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    form->action("FilePrint1")->trigger();
    // The list is the same as before the print command, so no CA_PRINT has reached the tab.
    EXPECT_EQ(first->executed, (std::vector<int>{CA_REDO, CA_REDO}));

    // The tabs are taken out of the window first and deleted afterwards, so that the window holds
    // no pointer to a deleted tab.
    controller.closeTab(1, false);
    controller.closeTab(2, false);
    delete first;
    delete second;
}

TEST_F(MainWindowActionsTest, ALibraryReloadUpdatesAnOpenSchematic) {
    files.write("Sum.tvs", R"(<quentafile version="1.0">
   <schematic name="Sum" width="320" height="200">
      <binstance name="sum" block="Add" x="96" y="56"/>
   </schematic>
</quentafile>
)");
    Controller& controller = form->getController();
    ASSERT_TRUE(controller.openFile(files.path("Sum.tvs")));
    auto& schematic = dynamic_cast<Schematic&>(*controller.getDocument(form->activeTabIndex()).source);
    // Only the address matters here. After the reload it is compared but never followed, since the
    // old block may be gone by then.
    const Block* before = &schematic.getInstances()[0]->getBlock();
    controller.reloadLibrary();
    EXPECT_NE(&schematic.getInstances()[0]->getBlock(), before);
    // It is not enough that the block has changed: the instance must refer to the very object the
    // library now holds, not to a copy with the same name.
    EXPECT_EQ(&schematic.getInstances()[0]->getBlock(), controller.getLibrary().findBlock("Add").get());
    EXPECT_EQ(form->mainPageControl()->count(), 1);
}

TEST_F(MainWindowActionsTest, CompilerMessagesOfABrokenLustreFileAreLinks) {
    // The third line lacks an operand after the plus sign. The semicolon found in its place is the
    // 11th character, which gives the place 3,11 checked below.
    files.write("broken.lus", "node Broken(a : int) returns (b : int);\nlet\n  b = a + ;\ntel\n");
    const std::string path = files.path("broken.lus");
    Controller& controller = form->getController();
    EXPECT_FALSE(controller.compileFile(path));

    TMessagePane* pane = form->messagePane();
    // A default block is invalid and stays so if no message matches, which the assertion after the
    // loop detects. Should several match, the last one is taken.
    QTextBlock line;
    for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text().startsWith(toQString("<" + path + ":3,"))) {
            line = block;
        }
    }
    ASSERT_TRUE(line.isValid()) << pane->toPlainText().toStdString();
    EXPECT_EQ(line.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));
    QTextCursor cursor(line);
    // Three characters into the line lies past the opening "<" and within the path, so the point
    // is on the link.
    cursor.setPosition(line.position() + 3);
    // cursorRect counts from the viewport, so the mouse events below go to the viewport and not to
    // the pane.
    const QPoint onLink = pane->cursorRect(cursor).center();
    const std::optional<std::string> locator = pane->linkAtPoint(onLink);
    ASSERT_TRUE(locator.has_value());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The locator does not include the "<".
    EXPECT_EQ(locator->rfind(path + ":3,", 0), 0u);
    QTest::mouseMove(pane->viewport(), onLink);
    EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // A click hands the place to the controller, which opens the file there:
    // the tab's cursor stands at the line and column of the message.
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, onLink);
    EXPECT_NE(Log::getText().find("Opening " + path), std::string::npos);
    auto* tab = dynamic_cast<TTextFrame*>(controller.getDocument(form->activeTabIndex()).frame);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->textEdit()->textCursor().blockNumber(), 2);
    EXPECT_EQ(tab->textEdit()->textCursor().positionInBlock(), 10);
    EXPECT_EQ(*locator, path + ":3,11");

    // A link to another place of the open tab moves its cursor there, past
    // a character of two UTF-16 units that is one column.
    auto* source = dynamic_cast<TextSource*>(controller.getDocument(form->activeTabIndex()).source.get());
    ASSERT_NE(source, nullptr);
    source->setText("-- \xF0\x9D\x84\x9E\nnode Broken(a : int) returns (b : int);\nlet\n  b = a + ;\ntel\n");
    // Moves the cursor away from the first line, so that the checks below cannot pass on a
    // position it already had.
    tab->textEdit()->moveCursor(QTextCursor::End);
    tab->textEdit()->document()->setModified(false);
    controller.openLocation(path + ":1,5");
    // Column 5 lies after four characters. Three take one UTF-16 unit and the last takes two, so
    // the position is 3 + 2 = 5; taking columns for units would give 4.
    EXPECT_EQ(tab->textEdit()->textCursor().blockNumber(), 0);
    EXPECT_EQ(tab->textEdit()->textCursor().positionInBlock(), 5);
}

/// The sample project (top.tvs over inner.tvs over the Lustre node acc) in the
/// scratch folder, open with its top schematic in a tab.
Schematic& openSampleTop(MainWindowSession& session) {
    TMainForm& form = session.form();
    Controller& controller = form.getController();
    const ScratchFolder& files = session.files();
    // The files must be in the scratch folder before the project is opened, and the project comes
    // before its top sheet. The schematic returned belongs to the controller's document, so the
    // reference is good only while that is open.
    session.copySample();
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(controller.openFile(files.path("sample.tvp")));
    EXPECT_TRUE(controller.openFile(files.path("top.tvs")));
    return dynamic_cast<Schematic&>(*controller.getDocument(form.activeTabIndex()).source);
}

// Throws for an unknown name, as a function that returns a reference cannot use ASSERT. Callers
// ask again by name each time, since deleting and undoing replaces the connections and an old
// reference would dangle.
const Connection& wire(const Schematic& schematic, const std::string& name) {
    const Connection* found = schematic.findConnection(name);
    if (found == nullptr) {
        throw std::logic_error("no wire " + name);
    }
    return *found;
}

/// Simulates five instants of the sample's top sheet with speed forced to 2
/// (total = 2, 4, 6, 8, 10) and gives the sheet's tab the focus.
void simulateTopWithSpeedTwo(TMainForm& form) {
    Controller& controller = form.getController();
    // Remembers the sheet's tab so that it can be made current again at the end, whichever tab the
    // simulation leaves in front.
    const int topTab = form.mainPageControl()->currentIndex();
    form.updateActions();
    // The first instant starts the model, as a signal is forced only once it runs. ASSERT leaves
    // just this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    form.action("ProjectRunStep1")->trigger();
    SimulatorModel& model = controller.getSimulator().getModel();
    ASSERT_TRUE(model.isRunning()) << form.messagePane()->toPlainText().toStdString();
    ASSERT_TRUE(model.force(model.findSignal("speed"), "2"));
    form.stepsEdit()->setText("4");
    form.action("ProjectRunStep1")->trigger();
    // One instant from the first run and four from the second.
    ASSERT_EQ(model.getInstantCount(), 5);
    form.mainPageControl()->setCurrentIndex(topTab);
    auto* frame = dynamic_cast<QWidget*>(controller.getDocument(form.activeTabIndex()).frame);
    ASSERT_NE(frame, nullptr);
    // QWidget::setFocus is not virtual, so through this pointer the frame's own setFocus is not
    // called.
    frame->setFocus();
}

TEST_F(MainWindowActionsTest, CtrlArrowsInASchematicTabStepTheProbesThroughTheSimulation) {
    Controller& controller = form->getController();
    Schematic& top = openSampleTop(session);
    ASSERT_NO_FATAL_FAILURE(simulateTopWithSpeedTwo(*form));
    EXPECT_EQ(wire(top, "total").getValueText(), "10");
    // One key press, with the cursor and the value of total expected after it. The cursor counts
    // instants from 0, so at cursor c the total is 2 * (c + 1): 8 at 3 and 6 at 2.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int32_t cursor;
        const char* total;
    };
    const Step steps[] = {
        {Qt::Key_Left, Qt::ControlModifier, 3, "8"},   {Qt::Key_Left, Qt::ControlModifier, 2, "6"},
        {Qt::Key_Left, Qt::NoModifier, 2, "6"}, // without Ctrl the tab has the key
        {Qt::Key_Right, Qt::ControlModifier, 3, "8"},  {Qt::Key_Right, Qt::ControlModifier, 4, "10"},
        {Qt::Key_Right, Qt::ControlModifier, 4, "10"}, // the last instant stops it
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.cursor);
        // Sends the key to whichever widget has the focus, as a real keyboard would, and so also
        // tests that the focus is still in the sheet.
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        EXPECT_EQ(controller.getSimulator().getSignalsFrame()->getCursor(), step.cursor);
        EXPECT_EQ(wire(top, "total").getValueText(), step.total);
        EXPECT_EQ(wire(top, "speed").getValueText(), "2");
    }
}

// Ctrl+Left and Ctrl+Right step the shown instant and nothing else: the
// sheet under them does not scroll, with or without a simulation, while
// Left and Right without Ctrl still do.
TEST_F(MainWindowActionsTest, CtrlArrowsInASchematicTabNeverScrollTheSheet) {
    Controller& controller = form->getController();
    openSampleTop(session);
    auto* frame = dynamic_cast<TSchematicFrame*>(controller.getDocument(form->activeTabIndex()).frame);
    ASSERT_NE(frame, nullptr);
    // Enlarges the sheet beyond the width of the tab, as otherwise there would be nothing to
    // scroll and the test would prove nothing.
    frame->editor().setZoom(4.0f, 0, 0);
    auto* scrollBox = frame->findChild<QScrollArea*>();
    ASSERT_NE(scrollBox, nullptr);
    QScrollBar* bar = scrollBox->horizontalScrollBar();
    // Lets pending layout work finish, so that the scroll bar's maximum fits the new zoom before
    // it is read.
    QApplication::processEvents();
    // Starts in the middle, where a scroll to either side would show.
    bar->setValue(bar->maximum() / 2);
    frame->setFocus(); // the sheet's scroll box, as a click on the sheet gives it
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0) << "the sheet is wider than the tab";
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, int times) {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        }
    };
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right}) {
        press(key, Qt::ControlModifier, 10);
        EXPECT_EQ(bar->value(), scrolled) << "no simulation";
    }

    ASSERT_NO_FATAL_FAILURE(simulateTopWithSpeedTwo(*form));
    // Restores the starting position, since the simulation has switched tabs in between and the
    // comparison below needs the same value.
    bar->setValue(scrolled);
    frame->setFocus(); // the sheet's scroll box, as a click on the sheet gives it
    // The cursor starts at 4, so four presses bring it to 0 and the other six must leave it there,
    // still without scrolling.
    press(Qt::Key_Left, Qt::ControlModifier, 10);
    EXPECT_EQ(controller.getSimulator().getSignalsFrame()->getCursor(), 0);
    press(Qt::Key_Right, Qt::ControlModifier, 3);
    EXPECT_EQ(controller.getSimulator().getSignalsFrame()->getCursor(), 3);
    EXPECT_EQ(bar->value(), scrolled) << "a simulation runs";

    press(Qt::Key_Right, Qt::NoModifier, 1);
    EXPECT_GT(bar->value(), scrolled) << "without Ctrl the sheet scrolls";
    EXPECT_EQ(controller.getSimulator().getSignalsFrame()->getCursor(), 3);
}

TEST_F(MainWindowActionsTest, UndoAndRedoInASchematicTabKeepShowingTheProbeValues) {
    Schematic& top = openSampleTop(session);
    ASSERT_NO_FATAL_FAILURE(simulateTopWithSpeedTwo(*form));
    // The values shown are those at the cursor, one instant before the last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
    ASSERT_EQ(wire(top, "total").getValueText(), "8");

    // Updates the actions before each command, because trigger() does nothing on a disabled action
    // and the state from the previous step may be stale. The ASSERT leaves only this lambda.
    auto run = [&](const char* action) {
        form->updateActions();
        ASSERT_TRUE(form->action(action)->isEnabled()) << action;
        form->action(action)->trigger();
    };
    // Expects 8 and not 10, so a wire that came back with the value of the last instant instead of
    // the one at the cursor would be noticed.
    auto expectValues = [&] {
        EXPECT_EQ(wire(top, "total").getValueText(), "8");
        EXPECT_EQ(wire(top, "speed").getValueText(), "2");
    };
    // Every wire made anew by undo and redo shows its value at once.
    run("EditSelectAll1");
    run("EditDelete1");
    // Proves that the wire is really gone, so the one found after Undo is a new object that had to
    // be given its value again.
    ASSERT_EQ(top.findConnection("total"), nullptr);
    run("EditUndo1");
    expectValues();
    run("EditRedo1");
    EXPECT_EQ(top.findConnection("total"), nullptr);
    run("EditUndo1");
    expectValues();
    top.setGridSize(8); // an edit that keeps the wires
    run("EditUndo1");
    expectValues();
    run("EditRedo1");
    expectValues();
}

TEST_F(MainWindowActionsTest, EnterInTheBlocksTreePlacesTheSelectedBlockInTheSchematic) {
    Schematic& top = openSampleTop(session);
    const std::size_t before = top.getInstances().size();
    QTreeWidget* tree = form->blocksTree();
    // Blocks sit below folders, so the search has to be recursive. Exactly one match is required,
    // or it would be unclear which item the test selects.
    const QList<QTreeWidgetItem*> blocks = tree->findItems("Add", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(blocks.size(), 1);
    ASSERT_NE(blocks[0]->parent(), nullptr);

    // The blocks page is chosen and the block picked with the keyboard, no click.
    form->findChild<QTabWidget*>("TreePageControl")->setCurrentWidget(tree);
    tree->setFocus();
    ASSERT_TRUE(tree->hasFocus());
    // A folder names no block: nothing is placed.
    tree->setCurrentItem(blocks[0]->parent());
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(top.getInstances().size(), before);

    tree->setCurrentItem(blocks[0]);
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_EQ(top.getInstances().size(), before + 1);
    // A new instance is appended, so the last one must be the block just placed.
    EXPECT_EQ(top.getInstances().back()->getBlock().getName(), "Add");
    EXPECT_TRUE(top.isModified());
}

TEST_F(MainWindowActionsTest, ScreenshotsOfTheWindowTheMenusAndTheIcons) {
    files.write("Counter.tvs", R"(<quentafile version="1.0">
   <schematic name="Counter" width="480" height="240">
      <binstance name="step" block="IntInput" x="96" y="56"/>
      <binstance name="sum" block="Add" x="224" y="80"/>
      <binstance name="count" block="IntOutput" x="384" y="88"/>
   </schematic>
</quentafile>
)");
    form->getController().openFile(files.path("Counter.tvs"));
    form->resize(1000, 640);
    form->updateActions();
    // Runs the event loop for a moment, so that the resized window is laid out before it is
    // grabbed.
    QTest::qWait(20);
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    saveImage(form->grab().toImage(), folder + "main-window-actions.png", ImageFormat::Png);

    // The menus side by side as they open.
    QList<QPixmap> shots;
    for (const char* name : {"File1", "Edit1", "Project1", "Tools1", "Help1"}) {
        QMenu* each = menu(name);
        // popup() returns at once, where exec() would wait for a choice. The short wait then lets
        // the menu appear before its picture is taken.
        each->popup(QPoint(0, 0));
        QTest::qWait(10);
        shots << each->grab();
        each->hide();
    }
    // The picture is as wide as all menus together, with a gap of 8 pixels after each, and as high
    // as the tallest.
    int width = 0;
    int height = 0;
    for (const QPixmap& shot : shots) {
        width += shot.width() + 8;
        height = std::max(height, shot.height());
    }
    QImage menus(width, height, QImage::Format_ARGB32);
    menus.fill(Qt::white);
    QPainter painter(&menus);
    int x = 0;
    for (const QPixmap& shot : shots) {
        painter.drawPixmap(x, 0, shot);
        x += shot.width() + 8;
    }
    // Ends the painting before the image is read for saving.
    painter.end();
    saveImage(menus, folder + "main-window-menus.png", ImageFormat::Png);

    // Every action picture at 16 and 24 pixels and at twice those.
    QList<QIcon> icons;
    for (QAction* item : form->actions()) {
        if (!item->icon().isNull()) {
            icons << item->icon();
        }
    }
    // An action that gains or loses a picture changes this count, which then has to be adjusted.
    ASSERT_EQ(icons.size(), 13);
    // A column of 56 pixels holds the widest picture, 48 pixels at double size, with its margin of
    // 4. The four rows start at y = 2, 22, 50 and 86, so the last ends at 134, well within the
    // height of 208.
    QImage sheet(icons.size() * 56, 4 * 52, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter sheetPainter(&sheet);
    for (int i = 0; i < icons.size(); ++i) {
        int y = 2;
        for (const int size : {16, 24}) {
            sheetPainter.drawPixmap(i * 56 + 4, y, icons[i].pixmap(size, size));
            y += size + 4;
        }
        for (const int size : {16, 24}) {
            QPixmap doubled = icons[i].pixmap(QSize(size, size), 2.0);
            // The doubled picture of a 16 pixel icon has 32 pixels but would be drawn 16 wide at
            // ratio 2. Ratio 1 draws each of its pixels as one pixel of the sheet.
            doubled.setDevicePixelRatio(1.0);
            sheetPainter.drawPixmap(i * 56 + 4, y, doubled);
            y += 2 * size + 4;
        }
    }
    sheetPainter.end();
    saveImage(sheet, folder + "action-icons.png", ImageFormat::Png);
    EXPECT_TRUE(fileExists(folder + "action-icons.png"));
}

} // namespace
