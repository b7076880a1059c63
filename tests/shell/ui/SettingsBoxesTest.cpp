// The number boxes of Options and Project Settings, opened from the main
// window and typed into key by key: a box keeps every key typed, and OK
// refuses a text that is no number of the box's range with a message that
// names the box and what it takes, storing nothing.

#include "MainWindowSession.h"

#include "foundation/Options.h"
#include "foundation/Project.h"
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

#include <functional>

namespace {


/// Replaces a box's text as a user does: select everything, then type.
void typeInto(QWidget* box, const char* text) {
    box->setFocus();
    // Ctrl+A selects the old text so that the first typed key replaces it; otherwise "2048" would
    // be added to what the box already held.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // One key event goes out per character, so a box that swallowed keys it dislikes would show up
    // here. Setting the text directly would bypass that handling.
    QTest::keyClicks(box, text);
}

// One text that OK must refuse, with the exact message expected for it.
struct Refused {
    // Index of the tab in PageControl1 that holds the box.
    int page;
    // Object name under which the box is looked up in the dialog.
    const char* box;
    const char* typed;
    const char* message;
};

// Every case opens the dialog again in the same session, types one bad text, presses OK and looks
// for one more message. The valid texts come last, so the stored values checked at the end cannot
// disturb the comparisons with the starting options.
TEST(SettingsBoxes, OptionsKeepWhatIsTypedAndRefuseItAtOk) {
    MainWindowSession user("settings-boxes");
    // A copy, because getOptions hands out the live record and a reference would be compared with
    // itself.
    const Options before = user.controller().getOptions();
    // The numeric cases sit one step outside the range: 2048 is just above 2047, and 0 just below
    // 1. "1x" and "640px" begin with digits, so a parser that stops at the first odd character
    // would wrongly take them as 1 and 640.
    const Refused cases[] = {
        {0, "SimulatorSizeEdit", "2048",
         "Maximum signals data buffer size must be a whole number from 1 to 2047 MB."},
        {0, "UndoSizeEdit", "0", "Maximum undo stack size must be a whole number from 1 to 2097151 KB."},
        {0, "SaveFilesEdit", "1x", "Minimum files in common save dialog must be a whole number from 0 to 999."},
        {1, "GridSizeEdit", "abc", "Grid Size must be a whole number from 2 to 1024."},
        {1, "WidthEdit", "640px", "Width must be a number from 32 to 8191 pixels."},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.box);
        user.withDialog("ToolsOptions1", "OptionsDialog", [&](QDialog& dialog) {
            // The tab comes to the front first, since a box on a hidden page cannot take the
            // keyboard focus.
            dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(c.page);
            auto* box = dialog.findChild<QWidget*>(c.box);
            // A failed ASSERT leaves only this lambda; the comparisons after withDialog still run.
            ASSERT_NE(box, nullptr);
            typeInto(box, c.typed);
            EXPECT_EQ(box->property("text").toString().toStdString(), c.typed) << "every key stays";
            // The list of messages grows over all cases of the session, so the check is for one
            // more than before the click and not for a fixed count.
            const std::size_t shown = user.dialogs().shown().size();
            QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
            // Must hold before back() is used, which needs a list that is not empty.
            ASSERT_EQ(user.dialogs().shown().size(), shown + 1);
            EXPECT_EQ(user.dialogs().shown().back().caption, "Error");
            EXPECT_EQ(user.dialogs().shown().back().text, c.message);
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open for a correction";
        }, MainWindowSession::DialogEnd::CancelAfter);
        const Options& now = user.controller().getOptions();
        // Compared after each case while the trace is still in scope, so a value that slipped
        // through is reported under the box that caused it.
        EXPECT_EQ(now.maxsimulatordatasize, before.maxsimulatordatasize);
        EXPECT_EQ(now.maxundostacksize, before.maxundostacksize);
        EXPECT_EQ(now.savefilesdialogminfiles, before.savefilesdialogminfiles);
        EXPECT_EQ(now.defaultgridsize, before.defaultgridsize);
    }

    // What is typed whole and in range is what OK stores.
    user.withDialog("ToolsOptions1", "OptionsDialog", [&](QDialog& dialog) {
        // 2047 is the largest size this box takes, and 2048, refused here above, is well inside
        // the range of the undo box.
        typeInto(dialog.findChild<QWidget*>("SimulatorSizeEdit"), "2047");
        typeInto(dialog.findChild<QWidget*>("UndoSizeEdit"), "2048");
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }, MainWindowSession::DialogEnd::CancelAfter);
    // The boxes hold MB and KB, the record holds bytes: 2047 << 20 is 2146435072, still within a
    // signed 32-bit integer, while 2048 << 20 would be one past its maximum. 2048 << 10 is
    // 2097152.
    EXPECT_EQ(user.controller().getOptions().maxsimulatordatasize, 2047 << 20);
    EXPECT_EQ(user.controller().getOptions().maxundostacksize, 2048 << 10);
}

// Two refusals follow each other in one open dialog, first on the simulation page and then on the
// generator's page. A second dialog then shows that a decimal comma and surrounding blanks are
// accepted.
TEST(SettingsBoxes, ProjectSettingsRefuseASampleTimeThatIsNoNumber) {
    MainWindowSession user("settings-boxes");
    // Gives the project a known sample time, which must still be there after both refusals.
    user.controller().getProject().setSimulatorSettings("", 0.01f);
    user.withDialog("ProjectSettings1", "ProjectSettingsDialog", [&](QDialog& dialog) {
        auto* pages = dialog.findChild<QTabWidget*>("PageControl");
        pages->setCurrentIndex(0);
        // The simulation's box; a C generator's page has a box of that name too.
        auto* box = pages->widget(0)->findChild<QLineEdit*>("SampleTimeEdit");
        typeInto(box, "abc");
        // This change is valid by itself. It tells whether a refused OK stores the other fields:
        // the project's command must still be empty afterwards.
        dialog.findChild<QLineEdit*>("CommandEdit")->setText("make");
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        ASSERT_FALSE(user.dialogs().shown().empty());
        EXPECT_EQ(user.dialogs().shown().back().text,
                  "Sample Time (s) must be a number of seconds, 0 or more, such as 0.001.");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(box->text(), "abc");

        // The code generator's own sample time is refused the same way, naming its generator.
        typeInto(box, "0,002");
        // The simulation box now holds a valid number, so the next OK gets past it and reaches the
        // generator's box.
        pages->setCurrentIndex(1);
        dialog.findChild<QComboBox*>("CodeGeneratorBox")->setCurrentText("C/C++/Java");
        // Read after the generator is chosen, because that choice decides which page is current.
        // Searching inside the page avoids the simulation's box of the same name.
        QWidget* page = dialog.findChild<QStackedWidget*>("CodeGenPageControl")->currentWidget();
        auto* generatorTime = page->findChild<QLineEdit*>("SampleTimeEdit");
        ASSERT_NE(generatorTime, nullptr);
        typeInto(generatorTime, "1ms");
        // Going back to the first page makes the later check meaningful: only the refusal itself
        // can have brought page 1 to the front again.
        pages->setCurrentIndex(0);
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        EXPECT_EQ(user.dialogs().shown().back().text,
                  "Sample Time (s) of the C/C++/Java code generator must be a number, 0 or more.");
        EXPECT_EQ(pages->currentIndex(), 1) << "the refused box is shown";
        EXPECT_TRUE(dialog.isVisible());
    }, MainWindowSession::DialogEnd::CancelAfter);
    // The simulation box held a valid 0,002 at the last OK, yet 0.01 remains: a refusal on one
    // page keeps the values of the other page out as well.
    EXPECT_EQ(user.controller().getProject().getSampleTime(), 0.01f);
    EXPECT_EQ(user.controller().getProject().getPostGenerateCommand(), "");

    user.withDialog("ProjectSettings1", "ProjectSettingsDialog", [&](QDialog& dialog) {
        typeInto(dialog.findChild<QTabWidget*>("PageControl")->widget(0)->findChild<QLineEdit*>("SampleTimeEdit"),
                 " 0,002 ");
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }, MainWindowSession::DialogEnd::CancelAfter);
    // Comma and point both mean the decimal sign here, so " 0,002 " gives the same float as the
    // literal and can be compared exactly.
    EXPECT_EQ(user.controller().getProject().getSampleTime(), 0.002f);
}

} // namespace
