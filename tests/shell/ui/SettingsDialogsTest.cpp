// The options and project-settings dialogs on the offscreen platform: what
// their boxes show, what OK stores, and a picture of each for a person.

#include "support/TestSupport.h"

#include "codegen/ui/TCGeneratorSettingsFrame.h"
#include "codegen/ui/TVhdlGeneratorSettingsFrame.h"
#include "compiler/Compiler.h"
#include "foundation/Options.h"
#include "foundation/Project.h"
#include "library/Library.h"
#include "platform/ScreenDpi.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "shell/CodeGenerators.h"
#include "shell/ui/TOptionsDialog.h"
#include "shell/ui/TProjectSettingsDialog.h"
#include "shell/ui/TSettingsDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Renders the widget with its children into a PNG below the build folder, replacing a picture of
// the same name. Nothing is compared; the picture is for looking at.
void screenshot(QWidget& widget, const std::string& name) {
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    saveImage(widget.grab().toImage(), folder + name, ImageFormat::Png);
}

// Puts scripted message boxes and a fixed screen resolution in place for each test, so that a
// refusal can be read from a list instead of waiting for a click, and lengths convert the same on
// every machine.
class SettingsDialogsTest : public ::testing::Test {
protected:
    SettingsDialogsTest() {
        // The expected lengths below rest on 96 pixels per inch: 903 pixels are 9.41 inches only
        // at this resolution.
        ScreenDpi::setFixed(96);
        Dialogs::install(&dialogs);
    }
    ~SettingsDialogsTest() override {
        // Both settings are global and would reach into the next test. The destructor's body runs
        // before the members are destroyed, so the installed pointer is withdrawn while the object
        // it names still exists.
        Dialogs::install(nullptr);
        ScreenDpi::setSource({});
    }
    ScriptedDialogs dialogs;
};

// setup fills the boxes from the record and OK writes back into that same object, so the record
// has to outlive the dialog's use of it. The test follows one width through pixels, inches and
// back.
TEST_F(SettingsDialogsTest, OptionsDialogConvertsUnitsAndStoresOnOk) {
    Options options;
    TOptionsDialog dialog;
    dialog.setup(options);
    // The defaults of a new Options, converted for display: bytes to MB, bytes to KB, and the
    // width left in pixels.
    EXPECT_EQ(dialog.SimulatorSizeEdit->text(), "192");
    EXPECT_EQ(dialog.UndoSizeEdit->text(), "1024");
    EXPECT_EQ(dialog.WidthEdit->text(), "903");

    dialog.WidthUnitBox->setCurrentIndex(1);
    // Choosing another unit converts the text at once: 903 / 96 = 9.406, shown with two decimals.
    EXPECT_EQ(dialog.WidthEdit->text(), "9.41");
    dialog.HeightUnitBox->setCurrentIndex(2);
    // Index 2 is centimetres: 602 / 96 * 2.54 = 15.928, shown as 15.93.
    EXPECT_EQ(dialog.HeightEdit->text(), "15.93");
    dialog.show();
    screenshot(dialog, "options-general.png");
    dialog.PageControl1->setCurrentIndex(1);
    screenshot(dialog, "options-schematic-editor.png");

    dialog.WidthEdit->setText("10");
    dialog.SimulatorSizeEdit->setText("64");
    dialog.AutoValueBox->setChecked(true);
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The box was in inches when 10 was entered, so 10 * 96 = 960 pixels are stored.
    EXPECT_EQ(options.defaultschematicwidth, 960);
    // The height was not edited. It must come back as 602 even though the box shows the rounded
    // 15.93 cm.
    EXPECT_EQ(options.defaultschematicheight, 602);
    EXPECT_EQ(options.maxsimulatordatasize, 64 << 20);
    EXPECT_TRUE(options.defaultautovalue);

    // Cancel writes nothing, but the chosen units stay for the next use.
    dialog.setup(options);
    // The stored 960 pixels are shown as 10, which proves that the width box is still in inches
    // after a second setup.
    EXPECT_EQ(dialog.WidthEdit->text(), "10");
    dialog.WidthEdit->setText("1");
    QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
    // One inch would have been 96 pixels, a width within the range, so only Cancel can have kept
    // it out.
    EXPECT_EQ(options.defaultschematicwidth, 960);
}

TEST_F(SettingsDialogsTest, OptionsDialogRefusesASheetWidthThatIsNoNumber) {
    Options options;
    TOptionsDialog dialog;
    dialog.setup(options);
    // show returns at once, unlike a modal run, so the test can press buttons and look at the
    // dialog while it is open.
    dialog.show();
    dialog.WidthEdit->setText("abc");
    // A valid change next to the bad width: it must not be stored by the refused OK, but it must
    // still be in the dialog for the OK that succeeds.
    dialog.AutoValueBox->setChecked(true);
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    // Exactly one message, and a guard for the [0] below.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, "Error");
    EXPECT_EQ(dialogs.shown()[0].text, "Width must be a number from 32 to 8191 pixels.");
    // The dialog stays open on the box; nothing was stored.
    EXPECT_TRUE(dialog.isVisible());
    // The width box is on the second page, so this page must be in front for the user to see what
    // was refused.
    EXPECT_EQ(dialog.PageControl1->currentIndex(), 1);
    // On the offscreen platform the window may not be active, and then no widget of the
    // application has the focus; that case is accepted too.
    EXPECT_TRUE(dialog.WidthEdit->hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_EQ(options.defaultschematicwidth, 903);
    EXPECT_FALSE(options.defaultautovalue);

    // The correction is made in the same open dialog. The unit is still pixels, so 640 is stored
    // as it stands.
    dialog.WidthEdit->setText("640");
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(options.defaultschematicwidth, 640);
    EXPECT_TRUE(options.defaultautovalue);
}

// Adds a project whose fields all have a value to show, a compiler with its generators and two
// compiled nodes, and a library with a block for each node. Nothing is read from disk for it: the
// source is a string and the /p/ paths are just names.
class ProjectSettingsDialogTest : public SettingsDialogsTest {
protected:
    ProjectSettingsDialogTest() {
        CodeGeneratorPanels panels;
        // Hands each generator family the function that creates its settings page; the generators
        // are made with these and bring the frames into the dialog.
        panels.cFamily = &TCGeneratorSettingsFrame::create;
        panels.vhdl = &TVhdlGeneratorSettingsFrame::create;
        // Bound by non-const reference so that each generator can be moved out of the list and
        // into the compiler.
        for (std::unique_ptr<CodeGenerator>& generator : makeCodeGenerators(panels)) {
            compiler.addCodeGenerator(std::move(generator));
        }
        // Must come before the loop below, which dereferences findNode without a check. speed
        // stands before control, which calls it.
        compiler.compileLustre("node speed(x : int) returns (y : int); let y = x; tel\n"
                               "node control(x : int) returns (y : int); let y = speed(x); tel\n",
                               "/p/nodes.lus");
        for (const char* name : {"speed", "control"}) {
            library.addBlock(std::make_shared<Block>(*compiler.findNode(name), BlockKind::User),
                             "/p/nodes.lus", "/p/");
        }
        project.setFilename("/p/demo.tvp");
        project.setSimulatorSettings("control", 0.01f);
        project.setCodeGenerator("C/C++/Java");
        project.setCodegenTopLevelNode("control");
        project.setPostGenerateCommand("make model");
        // Settings of the chosen generator only, kept as text by key; keys left out here are not
        // set in the project.
        project.setCodegenSettings({{"templatefile", "templates/c.tpl"}, {"outputfile", "model.c"}});
    }
    // Declared first and therefore destroyed last, after the library with the blocks built from
    // its nodes.
    Compiler compiler;
    Library library;
    Project project;
};

TEST_F(ProjectSettingsDialogTest, ShowsTheProjectAndTheChosenGeneratorsPage) {
    TProjectSettingsDialog dialog;
    dialog.setup(project, compiler, library);
    EXPECT_EQ(dialog.SimulatorTopLevelBox->currentText(), "control");
    EXPECT_EQ(dialog.SimulatorTopLevelBox->count(), 2);
    EXPECT_EQ(dialog.SampleTimeEdit->text(), "0.01");
    // One entry for no generator and one for each of the two generators. Entry 0 has no
    // generator's title, and entries 1 and 2 lead to the pages TS1 and TS2.
    EXPECT_EQ(dialog.CodeGeneratorBox->count(), 3);
    EXPECT_EQ(dialog.CodeGeneratorBox->currentText(), "C/C++/Java");
    EXPECT_EQ(dialog.CodeGeneratorGroup->title(), "C/C++/Java");
    EXPECT_EQ(dialog.CodeGenPageControl->currentWidget()->objectName(), "TS1");
    QWidget* frame = dialog.findChild<QWidget*>("CG1");
    ASSERT_NE(frame, nullptr);
    // The frame is searched for in the whole dialog, so this makes sure that it sits on the page
    // now in front.
    EXPECT_TRUE(dialog.CodeGenPageControl->currentWidget()->isAncestorOf(frame));
    EXPECT_EQ(dialog.CommandEdit->text(), "make model");

    dialog.show();
    dialog.showPage(0);
    screenshot(dialog, "project-settings-simulation.png");
    dialog.showPage(1);
    screenshot(dialog, "project-settings-code-generation.png");

    dialog.CodeGeneratorBox->setCurrentIndex(0);
    EXPECT_EQ(dialog.CodeGeneratorGroup->title(), "No code generator selected");
    dialog.CodeGeneratorBox->setCurrentIndex(2);
    EXPECT_EQ(dialog.CodeGenPageControl->currentWidget()->objectName(), "TS2");

    // The same compiler again keeps the pages and their frames.
    dialog.setup(project, compiler, library);
    // Compares addresses: the second setup must have reused the frame and not built another one.
    EXPECT_EQ(dialog.findChild<QWidget*>("CG1"), frame);
}

// One dialog goes through a refused OK, an Apply and an accepted OK. Apply stores and leaves the
// dialog open, while OK stores and closes it.
TEST_F(ProjectSettingsDialogTest, OkStaysOpenAfterARefusedNode) {
    TProjectSettingsDialog dialog;
    dialog.setup(project, compiler, library);
    dialog.show();
    // The box is editable, so a name can be entered that is not in its list; OK has to look the
    // node up.
    dialog.SimulatorTopLevelBox->setEditText("missing");
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "Node missing doesn't exist.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(project.getSimulatorTopLevelNode(), "control");

    dialog.SimulatorTopLevelBox->setEditText("speed");
    dialog.SampleTimeEdit->setText("0,5");
    QTest::mouseClick(dialog.ApplyButton, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(project.getSimulatorTopLevelNode(), "speed");
    // The sample time was entered with a decimal comma and is stored as one half.
    EXPECT_EQ(project.getSampleTime(), 0.5f);
    dialog.CommandEdit->setText("true");
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(project.getPostGenerateCommand(), "true");
    // No generator setting was touched, so the value has passed from the project to the page and
    // back unchanged.
    EXPECT_EQ(project.getCodegenSettings().at("templatefile"), "templates/c.tpl");
}

// The openers return only when the dialog has closed, and their result tells OK (true) from Cancel
// (false).
TEST_F(ProjectSettingsDialogTest, TheControllersOpenersRunTheDialogsModally) {
    QWidget window;
    TSettingsDialogs settings(&window);
    // Pressed once the modal loop runs.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(settings.projectSettingsDialog().PageControl->currentIndex(), 1);
        settings.projectSettingsDialog().CancelButton->click();
    });
    // The last argument is the page to open on, which the queued check reads from PageControl.
    EXPECT_FALSE(settings.runProjectSettings(project, compiler, library, 1));

    Options options;
    QTimer::singleShot(0, [&] {
        settings.optionsDialog().UndoSizeEdit->setText("2048");
        settings.optionsDialog().OkButton->click();
    });
    EXPECT_TRUE(settings.runOptions(options));
    EXPECT_EQ(options.maxundostacksize, 2048 << 10);
    // The main window is the parent of the dialog, which keeps the dialog above it and ties its
    // lifetime to it.
    EXPECT_EQ(settings.optionsDialog().parentWidget(), &window);
}

} // namespace
