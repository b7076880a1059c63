// Clipboard data with no format at all, as an X11 clipboard owner that does
// not answer in time hands it over, pasted with the keys and dropped into
// every text box of the window: each pastes nothing and the program goes on;
// text still pastes.

#include "MainWindowSession.h"

#include "foundation/Files.h"
#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"
#include "target/ui/TDownloadDialog.h"
#include "target/ui/TExperimentDialog.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <set>

namespace {

QString textOf(QWidget& box) {
    if (auto* line = qobject_cast<QLineEdit*>(&box)) {
        return line->text();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(&box)) {
        return plain->toPlainText();
    }
    return qobject_cast<QTextEdit*>(&box)->toHtml();
}

/// Every text box below `root`, its dialogs' and windows' included.
std::vector<QWidget*> textBoxes(QWidget& root) {
    std::vector<QWidget*> boxes;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(widget) != nullptr || qobject_cast<QPlainTextEdit*>(widget) != nullptr ||
            qobject_cast<QTextEdit*>(widget) != nullptr) {
            boxes.push_back(widget);
        }
    }
    return boxes;
}

/// Drags data with no format over `box` and drops it there.
void dropNoFormat(QWidget& box) {
    auto* area = qobject_cast<QAbstractScrollArea*>(&box);
    QWidget* target = area != nullptr ? area->viewport() : &box;
    const QMimeData none;
    const QPoint at = target->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), actions, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

/// Pastes data with no format into `box` as a user does (Ctrl+V, Shift+Insert,
/// when it is on screen), as its own Paste does, and drops such data on it.
void pasteNoFormat(QWidget& box) {
    QApplication::clipboard()->setMimeData(new QMimeData);
    if (auto* line = qobject_cast<QLineEdit*>(&box)) {
        // A paste of nothing replaces a selection with nothing, as Qt pastes an empty text.
        line->deselect();
    }
    const QString before = textOf(box);
    if (box.isVisible() && box.isEnabled()) {
        box.window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(box.window()));
        box.setFocus();
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_Insert, Qt::ShiftModifier);
    }
    EXPECT_TRUE(QMetaObject::invokeMethod(&box, "paste"));
    dropNoFormat(box);
    EXPECT_EQ(textOf(box), before);
}

std::string nameOf(const QWidget& box) {
    return box.objectName().isEmpty() ? box.metaObject()->className() : box.objectName().toStdString();
}

TEST(PasteWithoutFormat, TheLustreTabPastesNothingThenText) {
    MainWindowSession user("paste-no-format-lustre");
    TMainForm& form = user.form();
    user.files().write("notes.lus", "-- notes\n");
    const std::string path = user.files().path("notes.lus");
    user.dialogs().answerFile(true, path);
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    const int slot = user.controller().slotOfFile(path);
    ASSERT_NE(slot, 0);
    const Source& source = *user.controller().getDocument(slot).source;
    auto* edit = form.findChild<QPlainTextEdit*>("TextEdit");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();

    QApplication::clipboard()->setMimeData(new QMimeData);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    // The menu offers Paste only for text.
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.action("EditPaste1")->isEnabled(); }));
    dropNoFormat(*edit);
    EXPECT_EQ(edit->toPlainText(), "-- notes\n");
    EXPECT_FALSE(source.isModified());

    // The program went on: text pastes with either key, and saves.
    edit->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText("node n() returns (y : int); let y = 1; tel\n");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(source.isModified());
    user.key("FileSave1", Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBinaryFile(path), "-- notes\nnode n() returns (y : int); let y = 1; tel\n"
                                    "node n() returns (y : int); let y = 1; tel\n");
}

TEST(PasteWithoutFormat, EveryTextBoxOfTheWindowPastesNothingAndGoesOn) {
    MainWindowSession user("paste-no-format");
    TMainForm& form = user.form();
    user.copySample();
    ASSERT_TRUE(user.controller().openFile(user.files().path("sample.tvp")));
    ASSERT_TRUE(user.controller().openFile(user.files().path("acc.lus")));
    ASSERT_NE(user.openSheet("top.tvs"), nullptr);
    // The sheet's properties window, its symbol in the symbol editor, the user guide.
    user.key("EditProperties1", Qt::Key_Return, Qt::AltModifier);
    user.key("EditSymbol1", Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_F1);
    // The simulation's signals tab.
    user.key("ProjectRunStep1", Qt::Key_F9, Qt::NoModifier);
    // The target link's dialogs, as a connected target shows them.
    auto* download = form.findChild<TDownloadDialog*>();
    auto* experiment = form.findChild<TExperimentDialog*>();
    ASSERT_TRUE(download != nullptr && experiment != nullptr);
    download->show();
    experiment->show();

    std::set<std::string> swept;
    const auto sweep = [&](QWidget& root) {
        for (QWidget* box : textBoxes(root)) {
            SCOPED_TRACE(nameOf(*box));
            pasteNoFormat(*box);
            swept.insert(nameOf(*box));
        }
    };
    sweep(form);
    download->hide();
    experiment->hide();
    user.withDialog(
        "ToolsOptions1", "OptionsDialog", [&](QDialog& dialog) { sweep(dialog); },
        MainWindowSession::DialogEnd::CancelAfter);
    user.withDialog(
        "ProjectSettings1", "ProjectSettingsDialog", [&](QDialog& dialog) { sweep(dialog); },
        MainWindowSession::DialogEnd::CancelAfter);
    for (const char* box : {"TextEdit", "DescriptionMemo", "MessageEdit", "QTextBrowser", "StepsEdit",
                            "NameEdit", "DirectoryEdit", "PathEdit", "ForceEdit", "SampleTimeEdit"}) {
        EXPECT_EQ(swept.count(box), 1u) << box << " was not among the boxes";
    }

    // Text still pastes into the boxes that guard their paste.
    QApplication::clipboard()->setText("typed elsewhere");
    for (const char* name : {"TextEdit", "DescriptionMemo"}) {
        SCOPED_TRACE(name);
        auto* box = form.findChild<QPlainTextEdit*>(name);
        ASSERT_NE(box, nullptr);
        box->paste();
        EXPECT_TRUE(box->toPlainText().contains("typed elsewhere"));
    }
    EXPECT_TRUE(user.dialogs().shown().empty());
}

} // namespace
