// The settings dialogs are made once and serve every project of the run.
// On the real main window, with projects that differ in every field: each
// shows its own values, a generator's page included, whatever the project
// before it held or a cancelled edit left; and an OK without a change leaves
// the project file byte for byte, also through Save All.

#include "MainWindowSession.h"

#include "compiler/CodeGenerator.h"
#include "compiler/Compiler.h"
#include "foundation/CommandAction.h"
#include "foundation/Files.h"
#include "foundation/Options.h"
#include "foundation/Project.h"
#include "platform/qt/QtCanvas.h"
#include "shell/ui/TMainForm.h"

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

#include <filesystem>
#include <functional>

namespace {

// Returns the folder with its trailing slash, ready for a file name, and makes sure it exists on
// each call.
std::string screenshots() {
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    return folder;
}


// Builds a project file in exactly the layout the program writes, since the saved file is later
// compared with this text byte for byte. `codegen` is the opening tag only and is closed here;
// `settings` brings its own indentation and line ends and may be empty.
std::string projectText(const char* simulator, const char* codegen, const char* settings) {
    return std::string("<quentafile version=\"1.0\">\n"
                       "   <project>\n"
                       "      <file filename=\"acc.lus\"/>\n"
                       "      <file filename=\"inner.tvs\"/>\n"
                       "      <file filename=\"top.tvs\"/>\n"
                       "      ") +
           simulator + "\n      " + codegen + "\n" + settings +
           "      </codegen>\n"
           "   </project>\n"
           "</quentafile>\n";
}

// A project file together with the texts its dialog must show.
struct ProjectCase {
    const char* file;
    std::string text;
    const char* simulatorNode;
    // The text in the box and not a number, so that its formatting is checked as well.
    const char* sampleTime;
    const char* generator; ///< as the box shows it
    const char* codegenNode;
    const char* command;
};

// Each visit opens a project, compares every field, presses OK unchanged, saves, and then cancels
// an edit. What the cancelled edit leaves behind in the shared dialog would appear at the next
// visit.
TEST(SettingsOfEachProject, EachShowsItsOwnAndAnUnchangedOkKeepsItsFile) {
    MainWindowSession user("settings-each-project");
    user.copySample();
    user.form().resize(900, 640);
    // The values are chosen to reveal rewriting. A comma in "0,5" or "12,5" must not turn into a
    // point, and the defaults missing from the third map must not be added to the file.
    const ProjectCase projects[] = {
        {"first.tvp",
         projectText("<simulator toplevelnode=\"top\" sampletime=\"0.01\"/>",
                     "<codegen generator=\"C/C++/Java\" toplevelnode=\"inner\" "
                     "postgeneratecommand=\"gcc -std=c11 -O2 -o other other.c -lm\">",
                     "         <setting name=\"generatecomments\" value=\"false\"/>\n"
                     "         <setting name=\"javasyntax\" value=\"true\"/>\n"
                     "         <setting name=\"optimizevariables\" value=\"false\"/>\n"
                     "         <setting name=\"outputfile\" value=\"other.c\"/>\n"
                     "         <setting name=\"sampletime\" value=\"0,5\"/>\n"
                     "         <setting name=\"templatefile\" value=\"/t/model.c\"/>\n"),
         "top", "0.01", "C/C++/Java", "inner", "gcc -std=c11 -O2 -o other other.c -lm"},
        // No generator and no command, as the report had it.
        {"second.tvp",
         projectText("<simulator toplevelnode=\"inner\" sampletime=\"0.002\"/>",
                     "<codegen generator=\"\" toplevelnode=\"\" postgeneratecommand=\"\">", ""),
         "inner", "0.002", "None", "", ""},
        // The other generator, with a map that lacks most of its keys.
        {"third.tvp",
         projectText("<simulator toplevelnode=\"\" sampletime=\"0.25\"/>",
                     "<codegen generator=\"VHDL\" toplevelnode=\"top\" postgeneratecommand=\"make\">",
                     "         <setting name=\"frequency\" value=\"12,5\"/>\n"),
         "", "0.25", "VHDL", "top", "make"},
    };
    // All files are written before the first visit, and a project's text is not written again by
    // the test, so a later difference comes from the program.
    for (const ProjectCase& project : projects) {
        user.files().write(project.file, project.text);
    }
    Controller& controller = user.controller();
    Compiler& compiler = controller.getCompiler();

    int visit = 0;
    // The second pass adds the step from the third project back to the first, from VHDL with one
    // setting to C with six, and repeats the others with a dialog that has already been used.
    for (int pass = 0; pass < 2; ++pass) {
        for (const ProjectCase& project : projects) {
            SCOPED_TRACE(std::string(project.file) + " pass " + std::to_string(pass));
            ASSERT_TRUE(controller.openFile(user.files().path(project.file)));
            // Taken after openFile, so that it refers to the project just opened.
            const Project& opened = controller.getProject();
            user.withDialog("ProjectSettings1", "ProjectSettingsDialog", [&](QDialog& dialog) {
                auto* pages = dialog.findChild<QTabWidget*>("PageControl");
                EXPECT_EQ(dialog.findChild<QComboBox*>("SimulatorTopLevelBox")->currentText().toStdString(),
                          project.simulatorNode);
                // Looked up on the first page because a generator's page may have a box of the
                // same name.
                EXPECT_EQ(pages->widget(0)->findChild<QLineEdit*>("SampleTimeEdit")->text().toStdString(),
                          project.sampleTime);
                EXPECT_EQ(dialog.findChild<QComboBox*>("CodeGeneratorBox")->currentText().toStdString(),
                          project.generator);
                EXPECT_EQ(dialog.findChild<QComboBox*>("CodeGenTopLevelBox")->currentText().toStdString(),
                          project.codegenNode);
                EXPECT_EQ(dialog.findChild<QLineEdit*>("CommandEdit")->text().toStdString(), project.command);
                // Every generator's page: the project's settings over the defaults
                // for its own generator, the defaults for the others.
                for (std::size_t i = 0; i < compiler.getCodeGeneratorCount(); ++i) {
                    CodeGenerator& generator = *compiler.getCodeGenerator(i);
                    SCOPED_TRACE(generator.getName());
                    // Starts from the defaults and lays the project's own keys over them. For the
                    // third project, VHDL is expected with its defaults except frequency, which is
                    // "12,5", and the C generator with defaults only, although the first project
                    // had set six of its keys.
                    CodeGeneratorSettings expected = generator.defaultSettings();
                    if (generator.getName() == opened.getCodeGenerator()) {
                        for (const auto& [key, value] : opened.getCodegenSettings()) {
                            expected[key] = value;
                        }
                    }
                    CodeGeneratorSettings shown;
                    // The map starts empty, so what it holds afterwards comes from the generator
                    // alone; a key it fails to deliver breaks the comparison just as a wrong value
                    // does.
                    generator.storeSettings(shown);
                    EXPECT_EQ(shown, expected);
                }
                pages->setCurrentIndex(1);
                // The counter runs over both passes, which gives six pictures, 0 to 5, without one
                // replacing another.
                saveImage(dialog.grab().toImage(),
                          screenshots() + "settings-each-project-" + std::to_string(visit++) + ".png",
                          ImageFormat::Png);
                QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
            }, MainWindowSession::DialogEnd::UserCloses);
            // An OK without a change must not even mark the project as modified.
            EXPECT_FALSE(controller.getProject().isModified());
            // Whether or not Save All decides to write, the file must have the same bytes
            // afterwards.
            controller.doAction(CA_SAVEALL);
            EXPECT_EQ(readTextFile(user.files().path(project.file)), project.text);

            // An edit the user cancels stays out of the next project's dialog.
            user.withDialog("ProjectSettings1", "ProjectSettingsDialog", [&](QDialog& dialog) {
                dialog.findChild<QLineEdit*>("CommandEdit")->setText("cancelled");
                auto* box = dialog.findChild<QComboBox*>("CodeGeneratorBox");
                // Choosing the generator by hand brings up its page even in the projects that use
                // VHDL or none, so the same page is dirtied at every visit.
                box->setCurrentText("C/C++/Java");
                QWidget* page = dialog.findChild<QStackedWidget*>("CodeGenPageControl")->currentWidget();
                page->findChild<QLineEdit*>("OutputFileEdit")->setText("cancelled.c");
                // Cancel closes the dialog itself, which is why the session is told that the user
                // closes it.
                QTest::mouseClick(dialog.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
            }, MainWindowSession::DialogEnd::UserCloses);
            EXPECT_EQ(readTextFile(user.files().path(project.file)), project.text);
        }
    }
}

// Options: one record, but boxes in MB, KB and units of length that cannot
// show every byte count or pixel: an OK that changes nothing keeps them.
TEST(SettingsOfEachProject, AnUnchangedOptionsOkKeepsTheRecord) {
    // For both inches and centimetres, one dialog only sets the unit and is cancelled, and a
    // second one is confirmed without an edit. The record is compared in its written form.
    MainWindowSession user("settings-each-project");
    Options& options = user.controller().getOptions();
    // No whole number of MB: 150000000 / 1048576 is about 143.05, and storing a shown 143 would
    // give 149946368 bytes.
    options.maxsimulatordatasize = 150000000;
    // No whole number of KB either: 976 KB would be 999424 bytes.
    options.maxundostacksize = 1000000;
    options.savefilesdialogminfiles = 7;
    // Flipped instead of set, so that the value differs from the one the session started with,
    // whichever that was.
    options.openlastproject = !options.openlastproject;
    options.defaultschematicwidth = 1001;
    options.defaultschematicheight = 333;
    options.defaultgridsize = 8;
    options.defaultalignports = !options.defaultalignports;
    options.defaultautovalue = !options.defaultautovalue;
    std::ostringstream before;
    // Writing the record as text compares every field that Options writes in one step.
    options.write(before, "");
    for (const int unit : {1, 2}) {
        user.withDialog("ToolsOptions1", "OptionsDialog", [&](QDialog& dialog) {
            dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
            // Inches or centimetres, for this use and the next.
            dialog.findChild<QComboBox*>("WidthUnitBox")->setCurrentIndex(unit);
            dialog.findChild<QComboBox*>("HeightUnitBox")->setCurrentIndex(unit);
            QTest::mouseClick(dialog.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
        }, MainWindowSession::DialogEnd::UserCloses);
        user.withDialog("ToolsOptions1", "OptionsDialog", [&](QDialog& dialog) {
            dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
            saveImage(dialog.grab().toImage(), screenshots() + "settings-each-options.png", ImageFormat::Png);
            QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        }, MainWindowSession::DialogEnd::UserCloses);
        std::ostringstream after;
        options.write(after, "");
        // Compared with the state before the first round, so small rounding losses that add up
        // from one OK to the next would show too.
        EXPECT_EQ(after.str(), before.str()) << "unit " << unit;
    }
}

} // namespace
