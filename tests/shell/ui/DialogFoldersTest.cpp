// Where the window's file dialogs open, as a user meets them: Add Files in
// the project's folder (also after Save Project As into a new folder), then
// where the user last added files from, offering every type a project holds;
// Export CSV in the project's folder, then where the user last exported to.
// The real desktop dialogs are shown and photographed.

#include "ModalDialogs.h"
#include "MainWindowSession.h"
#include "MenuChoice.h"

#include "foundation/Files.h"
#include "platform/qt/QtDialogs.h"
#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"
#include "simulation/Simulator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <type_traits>

namespace {

std::string screenshots() {
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    return folder;
}

/// Whether a file-type choice "Name (*.a *.b)" shows the file.
bool shows(const QString& choice, const QString& file) {
    const QString patterns = choice.section('(', -1).section(')', 0, 0);
    for (const QString& pattern : patterns.split(' ', Qt::SkipEmptyParts)) {
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                .match(file)
                .hasMatch()) {
            return true;
        }
    }
    return false;
}

std::string folderOfDialog(const QFileDialog& dialog) {
    return dialog.directory().absolutePath().toStdString() + "/";
}

TEST(DialogFolders, AddFilesOpensInTheProjectsFolderThenWhereTheUserAddedFrom) {
    MainWindowSession user("dialog-folders");
    TMainForm& form = user.form();
    const ScratchFolder& files = user.files();
    user.copySample();
    std::filesystem::create_directories(files.dir() / "moved");
    std::filesystem::create_directories(files.dir() / "lib");
    files.write("lib/gain.lus", "node gain(x : int) returns (y : int);\nlet\n  y = 2 * x;\ntel\n");
    files.write("lib/notes.txt", "");

    user.dialogs().answerFile(true, files.path("sample.tvp"));
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(user.controller().getProject().getFilename(), files.path("sample.tvp"));
    // Save Project As into a new folder: that is the project's folder now.
    user.dialogs().answerFile(true, files.path("moved/sample.tvp"));
    chooseMenuEntry(form, "File", "Save Project As...");
    ASSERT_EQ(user.controller().getProject().getDirectory(), files.folder() + "moved/");

    // Add Files opens there, offering Lustre files among every type a project
    // holds; the user adds a Lustre file from another folder.
    QStringList choices;
    std::string opened;
    whenFileDialogOpens([&](QFileDialog& dialog) {
        opened = folderOfDialog(dialog);
        choices = dialog.nameFilters();
        dialog.selectNameFilter(choices.first());
        dialog.setDirectory(QString::fromStdString(files.folder() + "lib"));
        QTest::qWait(300);
        saveImage(dialog.grab().toImage(), screenshots() + "add-files.png", ImageFormat::Png);
        auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        if (types != nullptr) {
            types->showPopup();
            QTest::qWait(50);
            saveImage(types->view()->window()->grab().toImage(), screenshots() + "add-files-types.png",
                      ImageFormat::Png);
            types->hidePopup();
        }
        typeFileName(dialog, "gain.lus");
    });
    QTest::keyClick(&form, Qt::Key_Equal, Qt::ControlModifier);
    user.activate();
    EXPECT_EQ(opened, files.folder() + "moved/");
    ASSERT_GE(choices.size(), 3);
    for (const char* member :
         {"top.tvs", "acc.lus", "model.vhd", "table.csv", "run.dat", "run.ms", "view.tvg"}) {
        SCOPED_TRACE(member);
        EXPECT_TRUE(shows(choices.first(), member)) << "the first choice shows every type a project holds";
    }
    EXPECT_FALSE(shows(choices.first(), "notes.txt"));
    EXPECT_TRUE(shows(choices.last(), "notes.txt")) << "the last choice is all files";
    EXPECT_TRUE(user.controller().getProject().containsFile(files.path("lib/gain.lus")));

    // The next Add Files opens where the user added from.
    opened.clear();
    whenFileDialogOpens([&](QFileDialog& dialog) { opened = folderOfDialog(dialog); });
    QTest::keyClick(&form, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(opened, files.folder() + "lib/");
}

TEST(DialogFolders, ExportCsvOpensInTheProjectsFolderThenWhereTheUserExportedTo) {
    MainWindowSession user("dialog-folders-csv");
    TMainForm& form = user.form();
    const ScratchFolder& files = user.files();
    user.copySample();
    std::filesystem::create_directories(files.dir() / "out");
    ASSERT_TRUE(user.controller().openFile(files.path("sample.tvp")));
    // The window's idle update enables Simulate while the user looks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.action("ProjectRunStep1")->isEnabled(); }));
    QTest::keyClick(&form, Qt::Key_F9);
    ASSERT_TRUE(user.controller().getSimulator().isRunning())
        << form.messagePane()->toPlainText().toStdString();

    // The desktop's own dialogs, as the program shows them.
    QtDialogs desktop(&form);
    Dialogs::install(&desktop);
    std::string opened;
    whenFileDialogOpens([&](QFileDialog& dialog) {
        opened = folderOfDialog(dialog);
        saveImage(dialog.grab().toImage(), screenshots() + "export-csv.png", ImageFormat::Png);
        dialog.setDirectory(QString::fromStdString(files.folder() + "out"));
        QTest::qWait(300);
        // Then the options dialog: OK.
        whenModalOpens<QDialog>([](QDialog& options) { options.accept(); });
        typeFileName(dialog, "run");
    });
    chooseMenuEntry(form, "File", "Export CSV...");
    user.activate();
    EXPECT_EQ(opened, files.folder());
    EXPECT_TRUE(fileExists(files.path("out/run.csv")));

    opened.clear();
    whenFileDialogOpens([&](QFileDialog& dialog) { opened = folderOfDialog(dialog); });
    chooseMenuEntry(form, "File", "Export CSV...");
    user.activate();
    EXPECT_EQ(opened, files.folder() + "out/");
    Dialogs::install(&user.dialogs());

    // File > Open is another dialog: it opens in the project's folder.
    user.dialogs().answerFile(false, "");
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(user.dialogs().shown().empty());
    EXPECT_EQ(user.dialogs().shown().back().setup.initialFolder, files.folder());
}

} // namespace
