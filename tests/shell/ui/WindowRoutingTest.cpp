// The program through its real window, offscreen: keys typed into a tab's
// own boxes and on a symbol tab's canvas, undo and redo of a symbol tab's
// resize and drawing order, the project tree's file pop-up, a
// schematic that comes to the front while a simulation runs, printing and
// saving the settings of the signals tab, and the target link's dialogs.

#include "MainWindowSession.h"

#include "editors/GraphicSelection.h"
#include "editors/SymbolEditor.h"
#include "editors/ui/TSchematicFrame.h"
#include "editors/ui/TSymbolFrame.h"
#include "editors/ui/TSymbolPropertiesForm.h"
#include "foundation/CommandAction.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtText.h"
#include "schematic/Connection.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMainForm.h"
#include "simulation/SimulatorModel.h"
#include "simulation/ui/TSignalsFrame.h"
#include "target/ui/TDownloadDialog.h"
#include "target/ui/TExperimentDialog.h"
#include "target/ui/TOpenIniDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// Each test drives a main window of its own and then reads the result back from the controller,
// the document or the files on disk. Input goes in as synthetic Qt events where the route of a key
// or click matters, and as a triggered action where only the command does. The helpers build on
// one another: the sample project is opened before the simulation runs, and the front tab is then
// fetched by its frame type. Menu captions and enabled states depend on the current state, so
// tests call updateActions before they read or trigger such an entry.
class WindowRoutingTest : public ::testing::Test {
protected:
    Controller& controller() { return form->getController(); }
    /// The sample project (top.tvs over inner.tvs over the Lustre node acc),
    /// copied into the scratch folder and opened without a tab.
    void openSampleProject() {
        session.copySample();
        // A failed ASSERT returns from this helper only. The calling test runs on, so it checks
        // for itself what it needs next.
        ASSERT_TRUE(controller().openFile(files.path("sample.tvp")));
    }
    /// Starts the simulation and runs it for `steps` more instants, as the
    /// tool bar does.
    void simulate(const char* steps) {
        form->stepsEdit()->setText(steps);
        // QAction ignores trigger() while it is disabled, so the enabled states are brought up to
        // date before the run command is triggered.
        form->updateActions();
        form->action("ProjectRunStep1")->trigger();
    }
    // Gives null when the front tab holds a frame of another type, which is why callers compare
    // the result with nullptr before they use it.
    template <typename T> T* activeFrame() {
        return dynamic_cast<T*>(controller().getDocument(form->activeTabIndex()).frame);
    }
    /// Types a key into the widget that has the keyboard focus.
    static void type(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        widget->setFocus();
        QWidget* focus = QApplication::focusWidget();
        // Focus may land on a neighbour of the widget: an editable combo box is the focus proxy of
        // its line edit, so setFocus on the edit makes the box the focus widget. Anything
        // unrelated holding the focus fails here.
        ASSERT_TRUE(focus == widget || focus == widget->focusProxy() || focus->focusProxy() == widget);
        // The key goes to the widget that really has the focus, not to the one asked for, so it
        // takes the same way through shortcuts and event filters as a typed key.
        QTest::keyClick(focus, key, modifiers);
    }
    /// Opens the project tree's pop-up over the node `text` as a right click
    /// does, and gives its entries.
    QMenu* projectTreeMenu(const QString& text) {
        QTreeWidget* tree = form->projectTree();
        const QList<QTreeWidgetItem*> items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        // The text must name exactly one node at whatever depth. Two nodes with the same text fail
        // as well, since it would be unclear which one is clicked.
        if (items.size() != 1) {
            ADD_FAILURE() << "no node " << text.toStdString();
            return nullptr;
        }
        // The rectangle is in viewport coordinates, as the events below need it. A node under a
        // collapsed parent has no such rectangle, so the tree has to be expanded beforehand.
        const QPoint point = tree->visualItemRect(items[0]).center();
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, point);
        // The synthetic press does not bring a context menu event with it, so one is sent by hand.
        // sendEvent returns once the event is handled, and the search below relies on the pop-up
        // being open and not blocking at that point.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, tree->viewport()->mapToGlobal(point));
        QApplication::sendEvent(tree->viewport(), &event);
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, point);
        for (QMenu* menu : form->findChildren<QMenu*>()) {
            // The first visible menu is taken for the new one. A pop-up left open by an earlier
            // call could be returned in its place, so callers close each menu when they are done.
            if (menu->isVisible()) {
                return menu;
            }
        }
        ADD_FAILURE() << "no pop-up";
        return nullptr;
    }
    // The match is on the full caption, dots included: "Remove" does not find "Remove...". The
    // result is null when no entry matches.
    static QAction* entry(QMenu* menu, const QString& text) {
        for (QAction* item : menu->actions()) {
            if (item->text() == text) {
                return item;
            }
        }
        return nullptr;
    }

    // Members are initialised in the order of declaration and destroyed in reverse. The session
    // has to stay first, because the three members below refer into it.
    MainWindowSession session{"window-routing"};
    const ScratchFolder& files = session.files();
    ScriptedDialogs& dialogs = session.dialogs();
    TMainForm* form = &session.form();
};

TEST_F(WindowRoutingTest, KeysTypedIntoTheZoomBoxOfASchematicTabStayThere) {
    files.write("Sum.tvs", R"(<quentafile version="1.0">
   <schematic name="Sum" width="320" height="200">
      <binstance name="sum" block="Add" x="96" y="56"/>
   </schematic>
</quentafile>
)");
    ASSERT_TRUE(controller().openFile(files.path("Sum.tvs")));
    // The cast to a reference throws std::bad_cast if the front document is not a schematic, so a
    // wrong tab fails the test here.
    auto& schematic = dynamic_cast<Schematic&>(*controller().getDocument(form->activeTabIndex()).source);
    auto* frame = activeFrame<TSchematicFrame>();
    ASSERT_NE(frame, nullptr);
    // The block is selected so that a Delete which strayed from the zoom box would have something
    // to remove. Without a selection the checks below would pass for nothing.
    schematic.selectLocation("Sum:sum");
    auto* zoom = frame->findChild<QComboBox*>("ZoomBox");
    ASSERT_NE(zoom, nullptr);

    // Delete, the letters of the view switches and a Ctrl+arrow edit the box only.
    const QString zoomText = zoom->currentText();
    zoom->lineEdit()->selectAll();
    type(zoom->lineEdit(), Qt::Key_Delete);
    type(zoom->lineEdit(), Qt::Key_G);
    type(zoom->lineEdit(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(schematic.getInstances().size(), 1u);
    // Delete cleared the selected text, G typed one letter and Ctrl+Left only moved the cursor,
    // which leaves exactly "g".
    EXPECT_EQ(zoom->currentText(), "g");
    EXPECT_FALSE(schematic.isModified());
    EXPECT_TRUE(controller().getOptions().showgrid);
    zoom->setEditText(zoomText);

    // The same key typed on the sheet deletes the block.
    type(frame->findChild<QScrollArea*>("SchematicScrollBox"), Qt::Key_Delete);
    // This also shows that the keys in the box left the selection on the sheet in place.
    EXPECT_TRUE(schematic.getInstances().empty());
}

TEST_F(WindowRoutingTest, AKeyReachesTheSymbolEditorOnceAndNotFromItsZoomBox) {
    controller().editSymbolByName("Add");
    auto* frame = activeFrame<TSymbolFrame>();
    ASSERT_NE(frame, nullptr);
    SymbolEditor& editor = frame->editor();
    // The vertical stroke of the "+", clear of the block's edges.
    ASSERT_GE(frame->getBlock()->getGraphics().size(), 4u);
    editor.selection().add(frame->getBlock()->getGraphics()[3].get());
    // All later positions are measured against this rectangle, the one before any key.
    const Rect before = editor.selection().getBounds();
    const std::size_t graphics = frame->getBlock()->getGraphics().size();

    // Keys in the zoom box leave the selection alone.
    auto* zoom = frame->findChild<QComboBox*>("ZoomBox");
    ASSERT_NE(zoom, nullptr);
    type(zoom->lineEdit(), Qt::Key_Up);
    type(zoom->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(editor.selection().getBounds(), before);
    EXPECT_EQ(frame->getBlock()->getGraphics().size(), graphics);

    // On the canvas one press moves by one unit, and Delete makes one step.
    struct Step {
        Qt::Key key;
        int dx, dy;
    };
    // The offsets are running totals from the start, not single moves: Left gives (-1, 0), Up then
    // (-1, -1), Right (0, -1) and Down (0, 0). A key handled twice would show at once, as the
    // first Left would give -2.
    const Step steps[] = {{Qt::Key_Left, -1, 0}, {Qt::Key_Up, -1, -1}, {Qt::Key_Right, 0, -1},
                          {Qt::Key_Down, 0, 0}};
    QWidget* canvas = frame->scrollBox();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        type(canvas, step.key);
        const Rect now = editor.selection().getBounds();
        EXPECT_EQ(now.left - before.left, step.dx);
        EXPECT_EQ(now.top - before.top, step.dy);
    }
    type(canvas, Qt::Key_Delete);
    EXPECT_EQ(frame->getBlock()->getGraphics().size(), graphics - 1);
    EXPECT_EQ(controller().undoText(), "Delete Graphic");
    // An undone step stays in the history for redo, so the count checked below still includes the
    // delete: 1 entry from before the keys, 4 moves and 1 delete make 6.
    controller().doAction(CA_UNDO);
    EXPECT_EQ(frame->getBlock()->getGraphics().size(), graphics);
    // Four moves before it, one step each.
    EXPECT_EQ(frame->editor().history().size(), 1u + 4 + 1);
    // With the delete undone, the next step to take back is the last of the four moves.
    EXPECT_EQ(controller().undoText(), "Move Graphic");
}

TEST_F(WindowRoutingTest, ADrawnShapeIsUndoneFromTheEditMenu) {
    controller().editSymbolByName("Add");
    auto* frame = activeFrame<TSymbolFrame>();
    ASSERT_NE(frame, nullptr);
    const std::size_t graphics = frame->getBlock()->getGraphics().size();
    // At zoom 2, unscrolled, symbol point (x, y) is pixel (40 + 2x, 40 + 2y).
    frame->editor().setZoom(2.0f, 0, 0);
    // The pixel formula holds only at scroll position 0; any other would shift the points the
    // mouse hits.
    frame->scrollBox()->horizontalScrollBar()->setValue(0);
    frame->scrollBox()->verticalScrollBar()->setValue(0);
    frame->findChild<QAction*>("RectangleToolButton")->trigger();
    QWidget* box = frame->paintBox();
    // The drag runs from symbol point (4, 4), since (48 - 40) / 2 = 4, by way of (8, 8) to (12,
    // 10). The point in between must not leave a shape of its own, so the count grows by one only.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(48, 48));
    QTest::mouseMove(box, QPoint(56, 56));
    QTest::mouseMove(box, QPoint(64, 60));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(64, 60));
    ASSERT_EQ(frame->getBlock()->getGraphics().size(), graphics + 1);

    form->updateActions();
    EXPECT_EQ(form->action("EditUndo1")->text(), "Undo Add Graphic");
    form->action("EditUndo1")->trigger();
    EXPECT_EQ(frame->getBlock()->getGraphics().size(), graphics);
    form->updateActions();
    EXPECT_EQ(form->action("EditRedo1")->text(), "Redo Add Graphic");
    form->action("EditRedo1")->trigger();
    EXPECT_EQ(frame->getBlock()->getGraphics().size(), graphics + 1);
}

namespace {

/// The whole text of the block as the symbol tab's source writes it.
std::string blockText(const Block& block) {
    // Comparing the written text covers everything writeXml puts out in one go, where a count of
    // graphics would miss a changed position or order.
    std::ostringstream out;
    block.writeXml(out, "");
    return out.str();
}

} // namespace

TEST_F(WindowRoutingTest, UndoOfAShrinkInTheSymbolTabPutsAWideTextBackAndRedoPullsItIn) {
    controller().editSymbolByName("Add");
    auto* frame = activeFrame<TSymbolFrame>();
    ASSERT_NE(frame, nullptr);
    // The reference is taken once and read after every undo and redo, so the test relies on these
    // changing the same Block object and not putting another in its place.
    const Block& block = *frame->getBlock();
    // At zoom 2, unscrolled, symbol point (x, y) is pixel (40 + 2x, 40 + 2y).
    frame->editor().setZoom(2.0f, 0, 0);
    frame->scrollBox()->horizontalScrollBar()->setValue(0);
    frame->scrollBox()->verticalScrollBar()->setValue(0);
    frame->findChild<QAction*>("TextToolButton")->trigger();
    // Pixel (40, 60) is symbol point (0, 10), at the left edge, so a long text runs out past the
    // right one.
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, QPoint(40, 60));
    QTest::keyClicks(frame->textEdit(), "Wider than the block");
    QTest::keyClick(frame->textEdit(), Qt::Key_Return);
    frame->findChild<QAction*>("SelectToolButton")->trigger();
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, QPoint(130, 130)); // selects nothing
    // Unless the text reaches beyond x = 32, the shrink has no wide text to pull in and the round
    // trip below would prove little.
    ASSERT_GT(block.getGraphics().back()->getBounds().right, 32);
    const std::string before = blockText(block);

    form->updateActions();
    form->action("EditProperties1")->trigger();
    auto* properties = form->findChild<TSymbolPropertiesForm*>();
    ASSERT_NE(properties, nullptr);
    // findChild finds hidden forms as well, so only the visibility shows that the command opened
    // this one.
    ASSERT_TRUE(properties->isVisible());
    properties->widthEdit()->setValue(0); // 16 units
    properties->findChild<QPushButton*>("OkButton")->click();
    ASSERT_EQ(block.getWidth(), 16);
    const std::string after = blockText(block);

    // The first round undoes the edit itself, the second undoes what Redo made. A redo that left
    // the history or the block slightly different would show only in the second.
    for (int round = 0; round < 2; ++round) {
        form->updateActions();
        ASSERT_EQ(form->action("EditUndo1")->text(), "Undo Block Resize");
        form->action("EditUndo1")->trigger();
        EXPECT_EQ(blockText(block), before);
        form->updateActions();
        form->action("EditRedo1")->trigger();
        EXPECT_EQ(blockText(block), after);
    }
}

TEST_F(WindowRoutingTest, RedoOfBringToFrontInTheSymbolTabGivesTheOrderItMade) {
    controller().editSymbolByName("Add");
    auto* frame = activeFrame<TSymbolFrame>();
    ASSERT_NE(frame, nullptr);
    const Block& block = *frame->getBlock();
    // The vertical stroke of the "+", then the horizontal one after it: the
    // first goes to the front, past the second.
    ASSERT_EQ(block.getGraphics().size(), 5u);
    // The graphic is remembered by its address, because its index changes with the drawing order.
    const Graphic* vertical = block.getGraphics()[3].get();
    frame->editor().selection().add(block.getGraphics()[3].get());
    frame->editor().selection().add(block.getGraphics()[4].get());
    const std::string before = blockText(block);
    // The entry is triggered without showing the pop-up. If no caption matches, nothing moves and
    // the check after the loop fails, as the vertical stroke is then still second to last.
    for (QAction* action : frame->popupMenu()->actions()) {
        if (action->text() == "Bring to Front") {
            action->trigger();
        }
    }
    ASSERT_EQ(block.getGraphics().back().get(), vertical);
    const std::string after = blockText(block);

    for (int round = 0; round < 2; ++round) {
        form->updateActions();
        ASSERT_EQ(form->action("EditUndo1")->text(), "Undo Drawing Order");
        form->action("EditUndo1")->trigger();
        EXPECT_EQ(blockText(block), before);
        form->updateActions();
        form->action("EditRedo1")->trigger();
        EXPECT_EQ(blockText(block), after);
    }
}

TEST_F(WindowRoutingTest, TheFilePopUpOfTheProjectTreeOpensRemovesAndCompiles) {
    openSampleProject();
    files.write("log.csv", "t;x\n0;1\n1;2\n");
    ASSERT_TRUE(controller().addFileToProject(files.path("log.csv"), true));
    // Expanding comes after the file is added, so that its node too has a place on screen to be
    // clicked.
    form->projectTree()->expandAll();

    QMenu* menu = projectTreeMenu("acc.lus");
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* item : menu->actions()) {
        texts << item->text();
    }
    ASSERT_EQ(texts, (QStringList{"Open", "Remove...", "Compile"}));
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(menu->grab().save(toQString(folder + "project-tree-file-menu.png")));
    entry(menu, "Compile")->trigger();
    // Triggering an entry from code does not close the pop-up, and the next projectTreeMenu call
    // would find this one still visible.
    menu->close();
    EXPECT_NE(Log::getText().find("Compiling acc.lus"), std::string::npos);
    // Compiling from the tree opens no tab. The count of 0 is also the starting point for the
    // check at the end, where Open makes it 1.
    EXPECT_EQ(form->mainPageControl()->count(), 0);

    // A data file has no tab that could remove it; the pop-up does.
    menu = projectTreeMenu("log.csv");
    ASSERT_NE(menu, nullptr);
    entry(menu, "Remove...")->trigger();
    menu->close();
    EXPECT_FALSE(controller().getProject().containsFile(files.path("log.csv")));
    EXPECT_TRUE(form->projectTree()->findItems("log.csv", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

    // A source file asks first; Cancel keeps it.
    dialogs.answerButton(IDCANCEL);
    menu = projectTreeMenu("inner.tvs");
    ASSERT_NE(menu, nullptr);
    entry(menu, "Remove...")->trigger();
    menu->close();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Remove File from Project");
    EXPECT_TRUE(controller().getProject().containsFile(files.path("inner.tvs")));

    menu = projectTreeMenu("top.tvs");
    ASSERT_NE(menu, nullptr);
    entry(menu, "Open")->trigger();
    menu->close();
    EXPECT_EQ(form->mainPageControl()->count(), 1);
}

TEST_F(WindowRoutingTest, ASchematicOpenedWhileTheSimulationRunsShowsItsValues) {
    openSampleProject();
    simulate("1");
    SimulatorModel& model = controller().getSimulator().getModel();
    ASSERT_TRUE(model.isRunning());
    ASSERT_TRUE(model.force(model.findSignal("speed"), "3"));
    simulate("4"); // total = 3, 6, 9, 12, 15

    ASSERT_TRUE(controller().openFile(files.path("top.tvs")));
    auto& top = dynamic_cast<Schematic&>(*controller().getDocument(form->activeTabIndex()).source);
    // No step follows the opening of the tab, so the values cannot have come from a later update:
    // they have to be fetched from the running model when the schematic opens. The sum is five
    // times the forced 3.
    EXPECT_EQ(top.findConnection("total")->getValueText(), "15");
    EXPECT_EQ(top.findConnection("speed")->getValueText(), "3");
}

TEST_F(WindowRoutingTest, TheSignalsTabPrintsOnThePrinterChosenInTheWindow) {
    openSampleProject();
    simulate("20");
    // The project was opened without a tab, so it is the simulation that brings the signals tab to
    // the front.
    ASSERT_NE(activeFrame<TSignalsFrame>(), nullptr);
    const std::string pdf = files.path("signals.pdf");
    QPrinter& printer = form->printer();
    // Output to a PDF file needs no printer on the machine and leaves something to check.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(toQString(pdf));
    // Kept for the comparison at the end, since the printer object is shared with the other tabs.
    const bool fullPage = printer.fullPage();
    // The print dialog is accepted with the printer as it was chosen.
    QTimer::singleShot(0, [] {
        // The print command blocks in the dialog's own event loop, and it is this loop that runs
        // the timer. The timer must therefore be set before the trigger, or nothing would accept
        // the dialog and the test would hang.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->accept();
        }
    });
    form->updateActions();
    form->action("FilePrint1")->trigger();
    // The streamed message is evaluated only when the check fails, so shown()[0] is not read from
    // an empty list.
    EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].text;
    ASSERT_TRUE(fileExists(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
    // The other tabs find the printer as they left it.
    EXPECT_EQ(printer.fullPage(), fullPage);
}

TEST_F(WindowRoutingTest, ASavedSignalSettingsFileJoinsTheProject) {
    openSampleProject();
    simulate("5");
    auto* frame = activeFrame<TSignalsFrame>();
    ASSERT_NE(frame, nullptr);
    auto* save = frame->findChild<QAction*>("SaveButton");
    ASSERT_NE(save, nullptr);
    // The button is hidden, but its action can still be triggered from code, and that is how the
    // test saves below.
    EXPECT_FALSE(save->isVisible());
    // The name is given without an extension; the file expected afterwards is view.tvg, so saving
    // has to add it. The answer is set before the trigger because the file dialog asks for it
    // during the save.
    dialogs.answerFile(true, files.path("view"));
    save->trigger();
    ASSERT_TRUE(fileExists(files.path("view.tvg")));
    EXPECT_TRUE(controller().getProject().containsFile(files.path("view.tvg")));
    EXPECT_EQ(form->projectTree()->findItems("view.tvg", Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
}

TEST_F(WindowRoutingTest, TheTargetDialogsExistFromTheStartAndNoCommandShowsThem) {
    auto* openIni = form->findChild<TOpenIniDialog*>();
    auto* experiment = form->findChild<TExperimentDialog*>();
    auto* download = form->findChild<TDownloadDialog*>();
    ASSERT_NE(openIni, nullptr);
    ASSERT_NE(experiment, nullptr);
    ASSERT_NE(download, nullptr);
    const QObjectList& children = form->children();
    // Qt appends each new child to its parent's list, so the order of the indexes is the order in
    // which the dialogs were made: open, experiment, download.
    EXPECT_LT(children.indexOf(openIni), children.indexOf(experiment));
    EXPECT_LT(children.indexOf(experiment), children.indexOf(download));
    // The list type is spelled out because the three pointers have different types and a plain
    // braced list could not settle on one.
    for (QDialog* dialog : std::initializer_list<QDialog*>{openIni, experiment, download}) {
        EXPECT_FALSE(dialog->isVisible()) << dialog->objectName().toStdString();
    }
    // No menu entry names them.
    for (QMenu* menu : form->menuBar()->findChildren<QMenu*>()) {
        // findChildren searches at every depth, so submenus are covered too.
        for (QAction* item : menu->actions()) {
            for (const char* word : {"Download", "Experiment", "Ini", "Target"}) {
                // The comparison is case-sensitive and matches parts of words: "Definition" would
                // pass, while an entry starting with "Initial" would fail on "Ini".
                EXPECT_FALSE(item->text().contains(word)) << item->text().toStdString();
            }
        }
    }
}

} // namespace
