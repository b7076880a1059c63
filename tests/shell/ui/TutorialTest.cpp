// The built-in tutorial, followed step by step on the real main window
// (offscreen) with the mouse and keyboard, as a new user follows it. Each
// step's heading is read from resources/help/tutorial.html, so a step added
// to the text without a check here fails the test, and each check asserts
// what that step of the text promises.
//
// The screenshots the help shows beside the steps are made here: they land in
// the build folder's screenshots/ as tutorial-<step>.png.

#include "MainWindowSession.h"
#include "SignalsTabChecks.h"

#include "compiler/Compiler.h"
#include "editors/ui/TSchematicFrame.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "library/Library.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"
#include "schematic/EditableText.h"
#include "schematic/PortInstance.h"
#include "schematic/Schematic.h"
#include "shell/PosixProcessRunner.h"
#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"
#include "simulation/SignalsModel.h"
#include "simulation/ui/TQuentaPaintBox.h"
#include "simulation/ui/TSignalsFrame.h"
#include "simulation/ui/TSignalsTab.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

namespace {

/// The step headings of the tutorial, "1. A project of your own" and so on, in order.
std::vector<std::string> tutorialSteps() {
    std::ifstream in(std::string(QUENTA_SOURCE_DIR) + "/resources/help/tutorial.html");
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    std::vector<std::string> steps;
    const std::regex heading("<h2>([^<]*)</h2>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), heading); it != std::sregex_iterator(); ++it) {
        steps.push_back((*it)[1]);
    }
    return steps;
}

/// The text of the tutorial's step whose heading starts with `number`, up to the next step.
std::string tutorialStepText(const std::string& number) {
    std::ifstream in(std::string(QUENTA_SOURCE_DIR) + "/resources/help/tutorial.html");
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    const std::size_t start = html.find("<h2>" + number);
    const std::size_t end = html.find("<h2>", start + 1);
    std::string step = start == std::string::npos ? "" : html.substr(start, end - start);
    // Lines are wrapped anywhere; the words are what counts.
    std::replace(step.begin(), step.end(), '\n', ' ');
    return step;
}

/// The commands the program starts, there before the window that runs them.
struct RealProcesses {
    PosixProcessRunner processes;
};

/// The user's session on the main window, and the gestures the tutorial asks for.
class TutorialSession : private RealProcesses, public MainWindowSession {
public:
    TutorialSession() : MainWindowSession("tutorial", &processes) { form().resize(1000, 680); }

    std::string messages() { return form().messagePane()->toPlainText().toStdString(); }

    /// A key pressed as a user presses it: not faster than the window
    /// refreshes which commands are possible (it does so when idle).
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        activate();
        QTest::qWait(150);
        QWidget* target = form().focusWidget() != nullptr ? form().focusWidget() : &form();
        QTest::keyClick(target, key, modifiers);
    }
    void picture(const std::string& name) {
        QTest::qWait(20);
        const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
        std::filesystem::create_directories(folder);
        saveImage(form().grab().toImage(), folder + name + ".png", ImageFormat::Png);
    }

    TSchematicFrame* schematicTab() { return form().findChild<TSchematicFrame*>(); }
    Schematic& schematic() { return *schematicTab()->getSchematic(); }
    QWidget* sheet() { return schematicTab()->findChild<QWidget*>("SchematicBox"); }
    TSignalsFrame* signalsTab() {
        auto* tab = dynamic_cast<TSignalsTab*>(controller().getSimulator().getSignalsFrame());
        return tab != nullptr ? tab->signalsFrame() : nullptr;
    }
    void showTab(const QString& caption) {
        QTabWidget* tabs = form().mainPageControl();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == caption) {
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                return;
            }
        }
        ADD_FAILURE() << "no tab " << caption.toStdString();
    }

    /// Drags a block from the Blocks tab onto the sheet. The offscreen
    /// platform runs no drag loop of its own (its drag ends at once), so the
    /// press on the tree is real and the sheet gets the enter, move and drop
    /// events that the desktop's drag would deliver, with the tree's own data.
    void dragBlock(const QString& block, QPoint to) {
        auto* tree = form().findChild<QTreeWidget*>("BlocksTree");
        const auto items = tree->findItems(block, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(items.isEmpty()) << block.toStdString();
        tree->scrollToItem(items.first());
        const QPoint from = tree->visualItemRect(items.first()).center();
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, from);
        std::unique_ptr<QMimeData> data(tree->model()->mimeData({tree->indexFromItem(items.first())}));
        ASSERT_NE(data, nullptr);
        QDragEnterEvent enter(to, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(sheet(), &enter);
        QDragMoveEvent move(to, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(sheet(), &move);
        QDropEvent drop(to, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(sheet(), &drop);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, from);
    }
    /// Clicks the name beside a block and types a new one into the in-place editor.
    void renameInPlace(const std::string& instance, const QString& name) {
        BlockInstance* block = schematic().findBlockInstance(instance);
        ASSERT_NE(block, nullptr) << instance;
        // A label finds its place as it is drawn, as it was before the user saw it.
        sheet()->repaint();
        const EditableText& label = block->getNameLabel();
        QTest::mouseClick(sheet(), Qt::LeftButton, {}, QPoint(label.getLeft() + 4, label.getTop() + 5));
        auto* edit = schematicTab()->findChild<QLineEdit*>("NameEdit");
        ASSERT_TRUE(edit->isVisible()) << instance;
        // The text says "type": the editor opens with the old name selected.
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QPoint pin(const std::string& instance, const std::string& port) {
        BlockInstance* owner = schematic().findBlockInstance(instance);
        PortInstance* pin = owner != nullptr ? owner->findPort(port) : nullptr;
        if (pin == nullptr) {
            ADD_FAILURE() << "no pin " << instance << "." << port;
            return {};
        }
        return {owner->toSchematicX(pin->getX()), owner->toSchematicY(pin->getY())};
    }
    /// Presses on one pin, drags to the other and lets go there.
    void wire(const std::string& from, const std::string& fromPort, const std::string& to,
              const std::string& toPort) {
        const QPoint a = pin(from, fromPort);
        const QPoint b = pin(to, toPort);
        QTest::mousePress(sheet(), Qt::LeftButton, {}, a);
        QTest::mouseMove(sheet(), (a + b) / 2);
        QTest::mouseMove(sheet(), b);
        QTest::mouseRelease(sheet(), Qt::LeftButton, {}, b);
    }
    /// Opens Project > Settings and lets `fill` set the dialog before OK.
    void projectSettings(std::function<void(QDialog&)> fill) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->objectName() != "ProjectSettingsDialog") {
                ADD_FAILURE() << "no Project Settings dialog";
                return;
            }
            fill(*dialog);
            QTest::mouseClick(dialog->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        });
        form().action("ProjectSettings1")->trigger();
        activate();
    }

};

bool hasColumn(const TSignalsFrame& frame, ColumnType type) {
    for (const Column& column : frame.view().getColumns()) {
        if (column.type == type) {
            return true;
        }
    }
    return false;
}

QWidget* toolButton(QWidget* parent, const char* toolBar, const char* action) {
    auto* bar = parent->findChild<QToolBar*>(toolBar);
    return bar != nullptr ? bar->widgetForAction(bar->findChild<QAction*>(action)) : nullptr;
}

TEST(Tutorial, EveryStepDoesWhatTheTextSays) {
    TutorialSession user;
    TMainForm& form = user.form();
    Controller& controller = user.controller();
    ScriptedDialogs& dialogs = user.dialogs();
    const ScratchFolder& files = user.files();

    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"1. A project of your own",
         [&] {
             dialogs.answerFile(true, files.path("Tutorial.tvp"));
             form.action("FileSaveProjectAs1")->trigger();
             EXPECT_TRUE(fileExists(files.path("Tutorial.tvp")));
             EXPECT_EQ(form.windowTitle(), "Quenta - Tutorial.tvp");
         }},
        {"2. A new schematic",
         [&] {
             user.key(Qt::Key_N, Qt::ControlModifier);
             ASSERT_NE(user.schematicTab(), nullptr);
             EXPECT_EQ(form.mainPageControl()->tabText(form.mainPageControl()->currentIndex()), "Unnamed1.tvs");
             EXPECT_TRUE(controller.getProject().containsFile(files.path("Unnamed1.tvs")));
             // Save stays greyed out until the sheet changes; Save As is there at once.
             form.updateActions();
             EXPECT_FALSE(form.action("FileSave1")->isEnabled());
             EXPECT_TRUE(form.action("FileSaveAs1")->isEnabled());
         }},
        {"3. Place blocks",
         [&] {
             form.findChild<QTabWidget*>("TreePageControl")->setCurrentIndex(1);
             user.dragBlock("IntInput", {70, 100});
             user.dragBlock("Add", {200, 100});
             user.dragBlock("Pre", {200, 180});
             user.dragBlock("IntOutput", {330, 100});
             user.renameInPlace("IntInput", "step");
             user.renameInPlace("IntOutput", "count");
             std::vector<std::string> names;
             for (const auto& instance : user.schematic().getInstances()) {
                 names.push_back(instance->getName());
             }
             EXPECT_EQ(names, (std::vector<std::string>{"step", "Add", "Pre", "count"}));
             user.picture("tutorial-3");
         }},
        {"4. Wire",
         [&] {
             user.wire("step", "o", "Add", "i0");
             user.wire("Add", "o", "count", "i0");
             user.wire("Add", "o", "Pre", "i0");
             user.wire("Pre", "o", "Add", "i1");
             ASSERT_EQ(user.schematic().getConnections().size(), 4u);
             // A wire takes the name of its source: step's, and count's for the sum.
             EXPECT_NE(user.schematic().findConnection("step"), nullptr);
             EXPECT_NE(user.schematic().findConnection("count"), nullptr);
             user.picture("tutorial-4");
         }},
        {"5. Save",
         [&] {
             form.updateActions();
             ASSERT_TRUE(form.action("FileSave1")->isEnabled());
             dialogs.answerFile(true, files.path("Accumulator.tvs"));
             user.key(Qt::Key_S, Qt::ControlModifier);
             // The dialog opened in the project's folder.
             EXPECT_EQ(dialogs.shown().back().setup.initialFolder, files.folder());
             EXPECT_TRUE(fileExists(files.path("Accumulator.tvs")));
             EXPECT_EQ(form.mainPageControl()->tabText(form.mainPageControl()->currentIndex()),
                       "Accumulator.tvs");
         }},
        {"6. Compile",
         [&] {
             dialogs.answerText(true, "Accumulator");
             user.key(Qt::Key_F11);
             const ScriptedDialogs::Shown& asked = dialogs.shown().back();
             EXPECT_EQ(asked.caption, "Name block");
             EXPECT_NE(asked.prompt.find("its name in the Blocks tab"), std::string::npos) << asked.prompt;
             EXPECT_EQ(controller.getCompiler().getMessages().errorCount(), 0u) << user.messages();
             EXPECT_NE(user.messages().find("Compiling Accumulator.tvs"), std::string::npos);
             auto* tree = form.findChild<QTreeWidget*>("BlocksTree");
             EXPECT_FALSE(tree->findItems("Accumulator", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
         }},
        {"7. Simulate",
         [&] {
             user.projectSettings([](QDialog& dialog) {
                 dialog.findChild<QComboBox*>("SimulatorTopLevelBox")->setCurrentText("Accumulator");
                 dialog.findChild<QLineEdit*>("SampleTimeEdit")->setText("0.001");
             });
             EXPECT_EQ(controller.getProject().getSimulatorTopLevelNode(), "Accumulator");
             user.key(Qt::Key_F9);
             ASSERT_TRUE(controller.getSimulator().isRunning()) << user.messages();
             ASSERT_NE(user.signalsTab(), nullptr);
             EXPECT_EQ(form.mainPageControl()->tabText(form.mainPageControl()->currentIndex()), "Simulator");
             EXPECT_EQ(user.signalsTab()->getModel()->getInstantCount(), 1);
             form.stepsEdit()->selectAll();
             QTest::keyClicks(form.stepsEdit(), "100");
             user.key(Qt::Key_F9);
             EXPECT_EQ(user.signalsTab()->getModel()->getInstantCount(), 101);
         }},
        {"8. Force an input",
         [&] {
             TSignalsFrame& plot = *user.signalsTab();
             QTest::mouseClick(plot.signalsBox(), Qt::LeftButton, {}, cell(plot, "step", ColumnType::Value));
             ASSERT_TRUE(plot.forceEdit()->isVisible());
             QTest::keyClicks(plot.forceEdit(), "1");
             QTest::keyClick(plot.forceEdit(), Qt::Key_Return);
             EXPECT_EQ(shownValue(plot, "step"), "1");
             EXPECT_EQ(shownValue(plot, "count"), "1");
             user.key(Qt::Key_F9);
             EXPECT_EQ(plot.getModel()->getInstantCount(), 201);
             EXPECT_EQ(shownValue(plot, "count"), "101");

             // Unforce from the list's pop-up: the input keeps its last forced value.
             const QPoint name = cell(plot, "step", ColumnType::Signal);
             QTest::mousePress(plot.signalsBox(), Qt::RightButton, {}, name);
             QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, name,
                                         plot.signalsBox()->mapToGlobal(name));
             QApplication::sendEvent(plot.signalsBox(), &menuEvent);
             QTest::mouseRelease(plot.signalsBox(), Qt::RightButton, {}, name);
             auto* menu = plot.findChild<QMenu*>("SignalsMenu");
             ASSERT_TRUE(menu != nullptr && menu->isVisible());
             auto* unforce = plot.findChild<QAction*>("UnforceItem");
             QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(unforce).center());
             EXPECT_FALSE(plot.getModel()->isForced(plot.getModel()->findSignal("step")));
             EXPECT_EQ(shownValue(plot, "step"), "1");
             EXPECT_EQ(shownValue(plot, "count"), "101");
             // The pulse ends with a second force: the last instant again, with step at 0.
             QTest::mouseClick(plot.signalsBox(), Qt::LeftButton, {}, cell(plot, "step", ColumnType::Value));
             ASSERT_TRUE(plot.forceEdit()->isVisible());
             QTest::keyClicks(plot.forceEdit(), "0");
             QTest::keyClick(plot.forceEdit(), Qt::Key_Return);
             EXPECT_EQ(shownValue(plot, "count"), "100");
             user.key(Qt::Key_F9);
             EXPECT_EQ(plot.getModel()->getInstantCount(), 301);
             EXPECT_EQ(shownValue(plot, "count"), "100");
             EXPECT_NE(tutorialStepText("8.").find("keeps the value it was last forced to"),
                       std::string::npos);
         }},
        {"9. Look at the plot",
         [&] {
             TSignalsFrame& plot = *user.signalsTab();
             EXPECT_FALSE(hasColumn(plot, ColumnType::Display));
             QTest::mouseClick(toolButton(&plot, "SignalsToolBar", "JointButton"), Qt::LeftButton);
             EXPECT_TRUE(plot.view().isJointView());
             ASSERT_TRUE(hasColumn(plot, ColumnType::Display));
             const int pre = rowOf(plot, "Pre_o_");
             ASSERT_GE(pre, 0);
             QTest::mouseClick(plot.signalsBox(), Qt::LeftButton, {}, cell(plot, "Pre_o_", ColumnType::Display));
             EXPECT_FALSE(plot.view().getRows()[std::size_t(pre)].visible);
             // A click in the plot puts the cursor on that instant.
             QWidget* graph = plot.findChild<QWidget*>("GraphBox");
             QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(graph->width() * 2 / 3, graph->height() / 2));
             const uint32_t at = plot.getCursor();
             EXPECT_LT(at, 200u);
             const SignalsModel& model = *plot.getModel();
             EXPECT_EQ(shownValue(plot, "count"), model.getValueAt(model.findSignal("count"), int32_t(at)));
             user.picture("tutorial-9");
         }},
        {"10. Values in the schematic",
         [&] {
             TSignalsFrame& plot = *user.signalsTab();
             user.showTab("Accumulator.tvs");
             auto* button = user.schematicTab()->findChild<QWidget*>("ShowValuesButton");
             // The text names the button as its tooltip does.
             const std::string name = button->toolTip().section(" (", 0, 0).toStdString();
             EXPECT_EQ(name, "Show Signal Values");
             EXPECT_NE(tutorialStepText("10.").find("<b>Show Signal Values</b> button"), std::string::npos);
             QTest::mouseClick(button, Qt::LeftButton);
             Connection* count = user.schematic().findConnection("count");
             ASSERT_NE(count, nullptr);
             const uint32_t before = plot.getCursor();
             user.key(Qt::Key_Right, Qt::ControlModifier);
             EXPECT_EQ(plot.getCursor(), before + 1);
             const SignalsModel& model = *plot.getModel();
             EXPECT_EQ(count->getValueText(), model.getValueAt(model.findSignal("count"), int32_t(before + 1)));
             user.key(Qt::Key_Left, Qt::ControlModifier);
             EXPECT_EQ(plot.getCursor(), before);
             EXPECT_EQ(count->getValueText(), model.getValueAt(model.findSignal("count"), int32_t(before)));
             user.picture("tutorial-10");
         }},
        {"11. Generate C",
         [&] {
             // The build line the shipped template asks for in its header.
             const std::string command =
                 "gcc -std=c11 -O2 -ffp-contract=off -o accumulator accumulator.c -lm";
             const std::string header = readTextFile(controller.getApplicationFolder() + "templates/model.c");
             ASSERT_NE(header.find("-ffp-contract=off"), std::string::npos);
             EXPECT_NE(tutorialStepText("11.").find(command), std::string::npos);
             user.projectSettings([&](QDialog& dialog) {
                 dialog.findChild<QTabWidget*>("PageControl")->setCurrentIndex(1);
                 dialog.findChild<QComboBox*>("CodeGeneratorBox")->setCurrentText("C/C++/Java");
                 dialog.findChild<QComboBox*>("CodeGenTopLevelBox")->setCurrentText("Accumulator");
                 QWidget* page = dialog.findChild<QStackedWidget*>("CodeGenPageControl")->currentWidget();
                 // Browse on the empty box starts in the program's templates folder.
                 page->findChild<QLineEdit*>("TemplateFileEdit")->clear();
                 dialogs.answerFile(true, controller.getApplicationFolder() + "templates/model.c");
                 QTest::mouseClick(page->findChild<QPushButton*>("TemplateFileBrowseButton"), Qt::LeftButton);
                 EXPECT_EQ(dialogs.shown().back().setup.initialFolder,
                           controller.getApplicationFolder() + "templates/");
                 EXPECT_EQ(page->findChild<QLineEdit*>("TemplateFileEdit")->text().toStdString(),
                           controller.getApplicationFolder() + "templates/model.c");
                 page->findChild<QLineEdit*>("OutputFileEdit")->setText("accumulator.c");
                 dialog.findChild<QLineEdit*>("CommandEdit")->setText(QString::fromStdString(command));
             });
             EXPECT_NE(tutorialStepText("11.").find("program's <tt>templates</tt> folder"), std::string::npos);
             ASSERT_EQ(controller.getProject().getPostGenerateCommand(), command);
             user.key(Qt::Key_F10);
             EXPECT_EQ(controller.getCompiler().getMessages().errorCount(), 0u) << user.messages();
             EXPECT_NE(user.messages().find("Successfully generated"), std::string::npos) << user.messages();
             ASSERT_TRUE(fileExists(files.path("accumulator"))) << user.messages();
             // The program gives what the simulator gave, instant by instant.
             const SignalsModel& model = *user.signalsTab()->getModel();
             std::string names;
             ASSERT_TRUE(runCommand("'" + files.path("accumulator") + "' --names", names)) << names;
             std::vector<std::string> columns;
             std::istringstream nameLines(names);
             for (std::string name; std::getline(nameLines, name);) {
                 if (!name.empty()) {
                     columns.push_back(name);
                 }
             }
             // The text names the numbers of a line: the Simulator tab's three
             // signals, then the Pre block's state, which the tab does not list.
             ASSERT_EQ(columns.size(), 4u) << names;
             EXPECT_EQ(std::vector<std::string>(columns.begin(), columns.begin() + 3),
                       (std::vector<std::string>{"step", "count", "Pre_o_"}));
             const std::string text = tutorialStepText("11.");
             EXPECT_NE(text.find("first three numbers are the values of <tt>step</tt>, <tt>count</tt> and "
                                 "<tt>Pre_o_</tt>"),
                       std::string::npos);
             EXPECT_EQ(columns[3], "Pre");
             EXPECT_LT(model.findSignal(columns[3]), 0) << columns[3] << " is listed in the Simulator tab";
             EXPECT_NE(text.find("The fourth, named <tt>Pre</tt>, is the state of the Pre block"),
                       std::string::npos);
             std::ostringstream inputs;
             for (int32_t n = 0; n < model.getInstantCount(); ++n) {
                 inputs << model.getValueAt(model.findSignal("step"), n) << "\n";
             }
             files.write("inputs.txt", inputs.str());
             std::string output;
             ASSERT_TRUE(
                 runCommand("'" + files.path("accumulator") + "' < '" + files.path("inputs.txt") + "'", output))
                 << output;
             std::istringstream rows(output);
             int32_t n = 0;
             for (std::string line; std::getline(rows, line); ++n) {
                 std::istringstream words(line);
                 std::vector<std::string> values{std::istream_iterator<std::string>(words), {}};
                 ASSERT_EQ(values.size(), columns.size()) << "instant " << n;
                 for (std::size_t c = 0; c < 3; ++c) {
                     EXPECT_EQ(values[c], model.getValueAt(model.findSignal(columns[c]), n))
                         << columns[c] << " at instant " << n;
                 }
                 // The state, printed before it takes the next instant's value, is what Pre_o_ shows.
                 EXPECT_EQ(values[3], model.getValueAt(model.findSignal("Pre_o_"), n)) << "instant " << n;
                 if (n > 0) {
                     EXPECT_EQ(values[3], model.getValueAt(model.findSignal("count"), n - 1))
                         << "instant " << n;
                 }
             }
             EXPECT_EQ(n, model.getInstantCount());
             user.picture("tutorial-11");
         }},
    };

    std::vector<std::string> checked;
    for (const auto& step : steps) {
        checked.push_back(step.first);
    }
    ASSERT_EQ(tutorialSteps(), checked) << "each step of the tutorial needs its check here, in the text's order";
    for (const auto& [heading, perform] : steps) {
        SCOPED_TRACE(heading);
        perform();
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

} // namespace

namespace {

// Before a project is saved its new files sit in the program's folder; the
// save dialogs start in the user's home folder instead, once a project has
// a folder of its own in that folder.
TEST(Tutorial, SaveDialogsOfAnUnsavedProjectStartInTheHomeFolder) {
    TutorialSession user;
    const std::string home = user.files().folder();
    const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    user.key(Qt::Key_N, Qt::ControlModifier);
    user.dialogs().answerFile(false, "");
    user.form().updateActions();
    user.form().action("FileSaveAs1")->trigger();
    user.dialogs().answerFile(false, "");
    user.form().action("FileSaveProjectAs1")->trigger();
    ::setenv("HOME", oldHome.c_str(), 1);
    const auto& shown = user.dialogs().shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].setup.initialFolder, home);
    EXPECT_EQ(shown[0].setup.fileName, "Unnamed1.tvs");
    EXPECT_EQ(shown[1].setup.initialFolder, home);
}

} // namespace
