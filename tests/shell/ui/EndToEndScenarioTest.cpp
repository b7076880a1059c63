// One user's session on the real main window, offscreen, from opening a
// project to running the C program generated from it: the simulator's trace
// and the program's output must agree at every instant.
//
// The sample project (tests/shell/data/sample) is a two-level schematic: top
// feeds its input speed into the schematic block inner, whose Lustre node acc
// keeps a running sum that comes back out as total.

#include "MainWindowSession.h"
#include "SignalsTabChecks.h"

#include "compiler/Compiler.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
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
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

TEST(EndToEndScenario, OpenCompileSimulateForceGenerateAndRunTheProgram) {
    PosixProcessRunner processes;
    MainWindowSession session("shell-e2e", &processes);
    session.copySample();
    TMainForm* form = &session.form();
    ScriptedDialogs& dialogs = session.dialogs();
    const ScratchFolder& files = session.files();
    Controller& controller = form->getController();
    Compiler& compiler = controller.getCompiler();
    const auto errorsShown = [&] { return form->messagePane()->toPlainText().toStdString(); };

    // Open the project, then its top schematic, from File > Open.
    dialogs.answerFile(true, files.path("sample.tvp"));
    form->action("FileOpen1")->trigger();
    ASSERT_EQ(controller.getProject().getFileCount(), 3);
    dialogs.answerFile(true, files.path("top.tvs"));
    form->action("FileOpen1")->trigger();
    ASSERT_EQ(form->mainPageControl()->count(), 1);

    // Compile the open schematic: no errors.
    form->updateActions();
    ASSERT_TRUE(form->action("ProjectCompile1")->isEnabled());
    form->action("ProjectCompile1")->trigger();
    ASSERT_EQ(compiler.getMessages().errorCount(), 0u) << errorsShown();

    // The first Simulate starts with one instant; with "100" typed in the step
    // box the next one runs a hundred more.
    form->stepsEdit()->clear();
    QTest::keyClicks(form->stepsEdit(), "100");
    form->updateActions();
    ASSERT_TRUE(form->action("ProjectRunStep1")->isEnabled());
    form->action("ProjectRunStep1")->trigger();
    ASSERT_TRUE(controller.getSimulator().isRunning()) << errorsShown();
    form->action("ProjectRunStep1")->trigger();
    auto* tab = dynamic_cast<TSignalsTab*>(controller.getSimulator().getSignalsFrame());
    ASSERT_NE(tab, nullptr);
    TSignalsFrame& plot = *tab->signalsFrame();
    EXPECT_EQ(form->mainPageControl()->tabText(form->mainPageControl()->currentIndex()), "Simulator");
    const SignalsModel& model = *plot.getModel();
    ASSERT_EQ(model.getInstantCount(), 101);
    EXPECT_EQ(plot.getCursor(), 100u);
    // Inputs read 0 until forced, so the sum is still 0.
    EXPECT_EQ(shownValue(plot, "total"), "0");

    // Force speed to 3 in its Value cell; the last instant is computed again.
    QTest::mouseClick(plot.signalsBox(), Qt::LeftButton, {}, cell(plot, "speed", ColumnType::Value));
    ASSERT_TRUE(plot.forceEdit()->isVisible());
    plot.forceEdit()->setText("3");
    QTest::keyClick(plot.forceEdit(), Qt::Key_Return);
    EXPECT_EQ(shownValue(plot, "total"), "3");

    // And run a hundred more: the sum grows by 3 each instant.
    form->action("ProjectRunStep1")->trigger();
    ASSERT_EQ(model.getInstantCount(), 201);
    EXPECT_EQ(plot.getCursor(), 200u);
    EXPECT_EQ(shownValue(plot, "total"), "303");
    // Ctrl+Left in the tab moves the cursor back an instant, and the Value
    // column follows it.
    plot.setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(plot.getCursor(), 199u);
    EXPECT_EQ(shownValue(plot, "total"), "300");
    form->resize(1000, 640);
    QTest::qWait(20);
    const std::string shots = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(shots);
    saveImage(form->grab().toImage(), shots + "end-to-end-simulator.png", ImageFormat::Png);

    // Set up code generation on Project > Settings: the test template, an
    // output file in the project folder, and a post-generate command that
    // builds the program there.
    const std::string command = "gcc -std=c11 -O2 -ffp-contract=off -w -o model model.c -lm";
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != "ProjectSettingsDialog") {
            ADD_FAILURE() << "no Project Settings dialog";
            return;
        }
        dialog->findChild<QTabWidget*>("PageControl")->setCurrentIndex(1);
        // The chosen generator's page of settings.
        QWidget* page = dialog->findChild<QStackedWidget*>("CodeGenPageControl")->currentWidget();
        if (dialog->findChild<QComboBox*>("CodeGeneratorBox")->currentText() != "C/C++/Java" ||
            page->findChild<QLineEdit*>("TemplateFileEdit") == nullptr) {
            ADD_FAILURE() << "the C generator's settings are not shown";
            dialog->reject();
            return;
        }
        page->findChild<QLineEdit*>("TemplateFileEdit")
            ->setText(QString(QUENTA_SOURCE_DIR) + "/resources/templates/model.c");
        page->findChild<QLineEdit*>("OutputFileEdit")->setText("model.c");
        dialog->findChild<QLineEdit*>("CommandEdit")->setText(QString::fromStdString(command));
        QTest::mouseClick(dialog->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    });
    form->action("ProjectSettings1")->trigger();
    EXPECT_EQ(controller.getProject().getPostGenerateCommand(), command);

    // Generate: the C file is written and the command builds it.
    form->updateActions();
    form->action("ProjectGenerateCode1")->trigger();
    ASSERT_EQ(compiler.getMessages().errorCount(), 0u) << errorsShown();
    ASSERT_TRUE(fileExists(files.path("model"))) << errorsShown();

    // The program names its int signals (one a line, after the bools, of
    // which there are none), reads the simulator's inputs, one instant a
    // line, and prints every int signal; those the simulator has must agree.
    std::string names;
    ASSERT_TRUE(runCommand("'" + files.path("model") + "' --names", names)) << names;
    std::vector<std::string> columns;
    std::istringstream nameLines(names);
    for (std::string name; std::getline(nameLines, name);) {
        if (!name.empty()) {
            columns.push_back(name);
        }
    }
    std::map<std::string, int32_t> signalOf;
    for (int32_t i = 0; i < model.getSignalCount(); ++i) {
        signalOf[model.getFullName(i)] = i;
    }
    std::map<std::size_t, int32_t> compared;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (signalOf.count(columns[c]) != 0) {
            compared[c] = signalOf[columns[c]];
        }
    }
    ASSERT_TRUE(signalOf.count("speed") && signalOf.count("total"));
    ASSERT_GE(compared.size(), 2u) << names;

    std::ostringstream inputs;
    for (int32_t n = 0; n < model.getInstantCount(); ++n) {
        inputs << model.getValueAt(signalOf["speed"], n) << "\n";
    }
    files.write("inputs.txt", inputs.str());
    std::string output;
    ASSERT_TRUE(runCommand("'" + files.path("model") + "' < '" + files.path("inputs.txt") + "'", output))
        << output;
    std::istringstream rows(output);
    int32_t n = 0;
    for (std::string line; std::getline(rows, line); ++n) {
        std::istringstream words(line);
        std::vector<std::string> values;
        for (std::string value; words >> value;) {
            values.push_back(value);
        }
        ASSERT_EQ(values.size(), columns.size()) << "instant " << n;
        for (const auto& [column, signal] : compared) {
            EXPECT_EQ(values[column], model.getValueAt(signal, n)) << columns[column] << " at instant " << n;
        }
    }
    EXPECT_EQ(n, model.getInstantCount());

    // Reset Simulator starts again from one instant; the force is kept when
    // the user says so.
    dialogs.answerButton(IDYES);
    form->updateActions();
    form->action("ProjectResetSimulator1")->trigger();
    EXPECT_EQ(dialogs.shown().back().caption, "Apply Force Values");
    ASSERT_EQ(plot.getModel()->getInstantCount(), 1);
    EXPECT_TRUE(plot.getModel()->isForced(plot.getModel()->findSignal("speed")));
    EXPECT_EQ(shownValue(plot, "total"), "3");
}

} // namespace
