// File > Open as a user meets it: the dialog's list of file types offers
// every type the program opens, all together (the first choice), each on
// its own, and all files.

#include "MainWindowSession.h"

#include "platform/qt/QtDialogs.h"
#include "shell/ui/TMainForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

/// Whether a file-type choice "Name (*.a *.b)" shows the file.
bool shows(const QString& choice, const QString& file) {
    const QString patterns = choice.section('(', -1).section(')', 0, 0);
    for (const QString& pattern : patterns.split(' ', Qt::SkipEmptyParts)) {
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(file).hasMatch()) {
            return true;
        }
    }
    return false;
}

TEST(OpenDialog, OffersEveryTypeTheProgramOpensTogetherAndEachOnItsOwn) {
    MainWindowSession user("open-dialog");
    user.dialogs().answerFile(false, "");
    user.form().action("FileOpen1")->trigger();
    ASSERT_FALSE(user.dialogs().shown().empty());
    const QStringList choices = toQtFileFilter(user.dialogs().shown().back().setup.filter).split(";;");
    ASSERT_GE(choices.size(), 3);

    // A file of each type the window opens (a log with its description).
    const QStringList files = {"plant.tvp", "top.tvs", "acc.lus", "run.dat", "run.ms", "table.csv", "view.tvg"};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(shows(choices.first(), file)) << "the first choice shows every type";
        int own = 0;
        for (qsizetype i = 1; i + 1 < choices.size(); ++i) {
            own += shows(choices[i], file) ? 1 : 0;
        }
        EXPECT_EQ(own, 1) << "one choice of its own";
    }
    EXPECT_FALSE(shows(choices.first(), "notes.txt"));
    EXPECT_TRUE(shows(choices.last(), "notes.txt")) << "the last choice is all files";

    // What the user sees: the dialog in a folder of such files, its list of types unfolded.
    ScratchFolder folder("open-dialog-files");
    for (const QString& file : files) {
        folder.write(file.toStdString(), "");
    }
    folder.write("notes.txt", "");
    QFileDialog dialog(nullptr, "Open", QString::fromStdString(folder.folder()), choices.join(";;"));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.resize(640, 400);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(300); // the folder's listing arrives from a worker thread
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->count(), choices.size());
    const std::string shots = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(shots);
    saveImage(dialog.grab().toImage(), shots + "file-open.png", ImageFormat::Png);
    types->showPopup();
    QTest::qWait(50);
    saveImage(types->view()->window()->grab().toImage(), shots + "file-open-types.png", ImageFormat::Png);
    types->hidePopup();
}

} // namespace
