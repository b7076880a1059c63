// The target dialogs on the offscreen platform.

#include "support/TestSupport.h"
#include "target/LocalServers.h"

#include "foundation/Files.h"
#include "foundation/Text.h"
#include "target/BrowserShell.h"
#include "target/ui/TDownloadDialog.h"
#include "target/ui/TExperimentDialog.h"
#include "target/ui/TOpenIniDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Finds a widget by its Qt object name, so renaming one in a dialog breaks these tests. ASSERT_NE
// can't be used in a function that returns a value, so a missing widget is recorded by name and
// null is returned.
template <typename T> T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

std::string filesLabel(TDownloadDialog& dialog) {
    return child<QLabel>(dialog, "FilesLabel")->text().toStdString();
}

// Records which files the browser asks the shell to open, by file name alone, so that expectations
// don't depend on the scratch folder's path. The project tree calls are ignored.
class OpenedFiles : public BrowserShell {
public:
    void openFile(const std::string& path) override { opened.push_back(fileNameOf(path)); }
    void removeProjectTreeItem(const std::string&) override {}
    void addProjectTreeItem(int, const std::string&, int, int) override {}
    std::vector<std::string> opened;
};

/// Saves a picture of `dialog` next to the test program for a look.
void saveScreenshot(QDialog& dialog, const char* name) {
    dialog.show();
    // Lets the pending show and layout events run before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(QString::fromLatin1(QUENTA_BUILD_DIR "/") + name));
    dialog.hide();
}

} // namespace

TEST(TDownloadDialog, FileNamesFollowTheLabelAndThePresentPartitions) {
    struct Case {
        bool input;
        bool output;
        const char* expected;
    };
    // Names are grouped by kind, not by partition: both logs first, then both scripts. Partition 0
    // thus uses suffixes 0 and 2, partition 1 suffixes 1 and 3. Each name ends with a space, the
    // last one included.
    const Case cases[] = {
        {true, true, "a_Input.dat a_Output.dat a_Input.ms a_Output.ms "},
        {true, false, "a_Input.dat a_Input.ms "},
        {false, false, ""},
    };
    for (const Case& c : cases) {
        TDownloadDialog dialog;
        DownloadDialogState& state = dialog.state();
        state.hasPartition[0] = c.input;
        state.hasPartition[1] = c.output;
        const ExperimentSettings presets;
        state.suffixes[0] = presets.inputLogSuffix;
        state.suffixes[1] = presets.outputLogSuffix;
        state.suffixes[2] = presets.inputMsSuffix;
        state.suffixes[3] = presets.outputMsSuffix;
        // The state is filled before this, because nothing later asks for a refresh: typing the
        // label is what must bring the list up to date.
        QTest::keyClicks(child<QLineEdit>(dialog, "LabelEdit"), "a");
        EXPECT_EQ(filesLabel(dialog), c.expected);
    }
    TDownloadDialog dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Download Log Files");
    EXPECT_EQ(child<QComboBox>(dialog, "FormatSelector")->currentText().toStdString(), "MathScript");
    EXPECT_EQ(dialog.state().browser, nullptr);
}

TEST(TDownloadDialog, BrowseSetsTheDirectoryOnlyWhenAFolderIsChosen) {
    TDownloadDialog dialog;
    QLineEdit* directory = child<QLineEdit>(dialog, "DirectoryEdit");
    directory->setText("/old");
    std::string askedTitle;
    std::string answer;
    // The folder argument goes both ways: it arrives holding the current directory and leaves
    // holding the choice, and the return value tells whether a choice was made. Both calls start
    // from "/old", since the first one changes nothing.
    dialog.setFolderBrowser([&](const std::string& title, std::string& folder) {
        askedTitle = title;
        EXPECT_EQ(folder, "/old");
        // With an empty answer this clears folder and then returns false, so the dialog must
        // disregard folder on false or the edit would lose "/old".
        folder = answer;
        return !answer.empty();
    });
    QTest::mouseClick(child<QPushButton>(dialog, "BrowseButton"), Qt::LeftButton);
    EXPECT_EQ(directory->text().toStdString(), "/old");
    EXPECT_EQ(askedTitle, "Select Download Directory");
    // The callback captured answer by reference, so the next browse returns this folder.
    answer = "/data/logs";
    dialog.browseButtonClick();
    // The dialog adds the closing slash, and the request in its state follows the edit.
    EXPECT_EQ(directory->text().toStdString(), "/data/logs/");
    EXPECT_EQ(dialog.state().request.directory, "/data/logs/");
}

TEST(TDownloadDialog, ButtonsCloseWithTheirResults) {
    struct Case {
        const char* button;
        int result;
    };
    // Escape must give the Cancel button's result 3, whereas a plain QDialog would end with 0 on
    // that key.
    for (const Case& c : {Case{"DiscardButton", 2}, Case{"CancelButton", 3}, Case{"Escape", 3}}) {
        TDownloadDialog dialog;
        // Shown first, as otherwise the check that the dialog is no longer visible would pass
        // without any closing.
        dialog.show();
        // The std::string makes this compare characters; two const char pointers would compare
        // addresses.
        if (c.button == std::string("Escape")) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(child<QPushButton>(dialog, c.button), Qt::LeftButton);
        }
        EXPECT_EQ(dialog.result(), c.result) << c.button;
        EXPECT_FALSE(dialog.isVisible());
    }
}

// Runs a whole save against a real FTP server: the remote log is fetched under its new name, a
// script is written beside it, the script is opened and the remote log is deleted.
TEST(TDownloadDialog, SaveDownloadsThroughTheBrowser) {
    ScratchFolder remote("dialog-remote");
    ScratchFolder local("dialog-local");
    remote.write("in.log", "12345678");
    LocalFtpServer server(remote.dir().string());
    // Outlives the browser, which is built on it and reports opened files to it.
    OpenedFiles shell;
    Browser browser(shell, 1);
    browser.getFtpClient().setHost("127.0.0.1");
    // The server picks its port when it starts, so the client has to be told it here.
    browser.getFtpClient().setPort(server.port());
    TargetModel& target = browser.getTargetModel();
    target.setConnected(true);
    target.signalNames() = {"in_speed"};
    // Partition 0 alone gets a log file, so input files alone are expected.
    target.partition(0).lastLogFile = "in.log";
    target.partition(0).logSignalCount = 1;
    target.partition(0).logSignalTable.resize(2);
    target.partition(0).logSignalTable.data()[0] = 0;
    target.partition(0).logSignalTable.data()[1] = 0;

    TDownloadDialog dialog;
    dialog.state().browser = &browser;
    dialog.show();
    QTest::keyClicks(child<QLineEdit>(dialog, "DirectoryEdit"), QString::fromStdString(local.folder()));
    QTest::keyClicks(child<QLineEdit>(dialog, "LabelEdit"), "trial");
    QTest::keyClicks(child<QPlainTextEdit>(dialog, "DescriptionMemo"), "warm motor");
    // The download is done by the time the click returns, so the results can be checked without
    // waiting.
    QTest::mouseClick(child<QPushButton>(dialog, "SaveButton"), Qt::LeftButton);

    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(child<QPushButton>(dialog, "SaveButton")->isEnabled());
    // The label "trial" and the input log suffix "_Input.dat" make the local name, while the bytes
    // stay those of in.log.
    EXPECT_EQ(readBinaryFile(local.path("trial_Input.dat")), "12345678");
    // The description typed into the memo ends up as a quoted condition line in the script.
    EXPECT_NE(readTextFile(local.path("trial_Input.ms")).find("cond(1) = \"warm motor\";\n"),
              std::string::npos);
    // Comparing the whole list also shows that the .dat file was not opened.
    EXPECT_EQ(shell.opened, std::vector<std::string>{"trial_Input.ms"});
    EXPECT_FALSE(fileExists(remote.path("in.log")));
}

TEST(TDownloadDialog, FailedSaveStillClosesWithOkAndEnablesTheButton) {
    OpenedFiles shell;
    Browser browser(shell, 1);
    TDownloadDialog dialog;
    dialog.state().browser = &browser;
    dialog.show();
    QTest::keyClicks(child<QLineEdit>(dialog, "LabelEdit"), "../x");
    // Called directly instead of by a click, so that the exception reaches thrownText without
    // passing through Qt's event handling, which does not support exceptions.
    EXPECT_EQ(thrownText([&] { dialog.saveButtonClick(); }),
              "The label must not contain \"/\", \"\\\" or \"..\": ../x");
    // The result is OK although the save threw, so a caller can't tell a failed save by the
    // result; the exception is what reports it.
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(child<QPushButton>(dialog, "SaveButton")->isEnabled());
}

TEST(TDownloadDialog, APastedLabelWithALineBreakIsRefused) {
    ScratchFolder local("dialog-local");
    OpenedFiles shell;
    Browser browser(shell, 1);
    TDownloadDialog dialog;
    dialog.state().browser = &browser;
    dialog.show();
    QTest::keyClicks(child<QLineEdit>(dialog, "DirectoryEdit"), QString::fromStdString(local.folder()));
    // Goes through the clipboard because pasting is how a line break gets into this single-line
    // edit.
    QApplication::clipboard()->setText("trial\nsecond");
    child<QLineEdit>(dialog, "LabelEdit")->paste();
    // Stops here if the break did not survive the paste, since the refusal below would then have
    // nothing to refuse.
    ASSERT_EQ(dialog.state().request.label, "trial\nsecond");
    // The message shows the line break as "?", so the error text itself stays on one line.
    EXPECT_EQ(thrownText([&] { dialog.saveButtonClick(); }),
              "The label must not contain control characters: trial?second");
    // The refusal must come before any file is created, even an empty one.
    EXPECT_TRUE(std::filesystem::is_empty(local.dir()));
}

TEST(TExperimentDialog, OkCopiesOnlyWhatChanged) {
    Experiment experiment;
    TExperimentDialog dialog;
    dialog.setExperiment(&experiment);
    dialog.show();
    EXPECT_EQ(child<QLineEdit>(dialog, "ExperimentNameEdit")->text().toStdString(), "Unnamed");
    EXPECT_EQ(child<QLineEdit>(dialog, "OMsSuffixEdit")->text().toStdString(), "_Output.ms");
    QTest::mouseClick(child<QPushButton>(dialog, "OkButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 1);
    // OK without an edit must not mark the experiment as modified.
    EXPECT_FALSE(experiment.modified);

    dialog.setExperiment(&experiment);
    dialog.show();
    // Typed at the end of the loaded text, which turns "_Input.ms" into "_Input.ms2".
    QTest::keyClicks(child<QLineEdit>(dialog, "IMsSuffixEdit"), "2");
    child<QCheckBox>(dialog, "SkipDialogBox")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(dialog, "CancelButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_FALSE(experiment.modified);
    // Cancel left the experiment alone but kept the edits in the widgets, so OK on the closed
    // dialog now copies these same edits.
    dialog.okButtonClick();
    EXPECT_TRUE(experiment.modified);
    EXPECT_EQ(experiment.inputMsSuffix, "_Input.ms2");
    EXPECT_TRUE(experiment.skipDownloadDialog);
    EXPECT_EQ(experiment.name, "Unnamed");
}

TEST(TOpenIniDialog, RadioButtonsExcludeEachOtherAndTheGridHasItsHeader) {
    TOpenIniDialog dialog;
    auto* keep = child<QRadioButton>(dialog, "KeepRadioButton");
    auto* apply = child<QRadioButton>(dialog, "ApplyRadioButton");
    EXPECT_TRUE(keep->isChecked());
    dialog.show();
    // Clicks near the left edge, on the indicator. The default is the widget's centre, which in a
    // wide radio button can fall outside the area that reacts.
    QTest::mouseClick(apply, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(apply->isChecked());
    EXPECT_FALSE(keep->isChecked());
    EXPECT_TRUE(dialog.isApplyChosen());
    QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(keep->isChecked());
    EXPECT_FALSE(apply->isChecked());
    QTest::mouseClick(apply, Qt::LeftButton, {}, QPoint(6, 8));
    QTest::mouseClick(apply, Qt::LeftButton, {}, QPoint(6, 8)); // clicking the checked one keeps it checked
    EXPECT_TRUE(apply->isChecked());

    // Names and widths are gathered over all columns and compared as whole lists, so an added,
    // missing or reordered column fails as well.
    QTableWidget* grid = dialog.differencesGrid();
    std::vector<std::string> header;
    std::vector<int> widths;
    for (int column = 0; column < grid->columnCount(); ++column) {
        header.push_back(grid->horizontalHeaderItem(column)->text().toStdString());
        widths.push_back(grid->columnWidth(column));
    }
    EXPECT_EQ(header, (std::vector<std::string>{"Name", "Current", "File", "Description"}));
    EXPECT_EQ(widths, (std::vector<int>{48, 48, 48, 184}));
    QTest::mouseClick(child<QPushButton>(dialog, "CancelButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 2);
    // Cancel closed the dialog, so it is shown again before the other button is tried.
    dialog.show();
    QTest::mouseClick(child<QPushButton>(dialog, "OkButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 1);
}

// Fills the dialogs with sample content and saves a picture of each. The pictures are for a person
// to look at; the test itself fails if one can't be saved.
TEST(TargetDialogs, Screenshots) {
    TDownloadDialog download;
    // With both partitions present the files label has all four names to show.
    download.state().hasPartition[0] = download.state().hasPartition[1] = true;
    const ExperimentSettings presets;
    download.state().suffixes[0] = presets.inputLogSuffix;
    download.state().suffixes[1] = presets.outputLogSuffix;
    download.state().suffixes[2] = presets.inputMsSuffix;
    download.state().suffixes[3] = presets.outputMsSuffix;
    child<QLineEdit>(download, "DirectoryEdit")->setText("/home/user/logs/");
    child<QLineEdit>(download, "LabelEdit")->setText("trial");
    child<QPlainTextEdit>(download, "DescriptionMemo")->setPlainText("Warm motor, 20 degrees");
    saveScreenshot(download, "target-download-dialog.png");
    // Declared before the dialog that is given its address, so it is destroyed after it.
    Experiment experiment;
    TExperimentDialog settings;
    settings.setExperiment(&experiment);
    saveScreenshot(settings, "target-experiment-dialog.png");
    TOpenIniDialog ini;
    saveScreenshot(ini, "target-ini-dialog.png");
}
