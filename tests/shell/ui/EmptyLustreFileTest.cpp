// A Lustre file of no bytes, made outside the window as a new one is: it
// opens as an empty tab by every way in (File > Open, Add Files then a
// double-click in the project tree), takes what is typed and saves it; a
// schematic or project of no bytes is still refused.

#include "ModalDialogs.h"
#include "MainWindowSession.h"

#include "foundation/Files.h"
#include "shell/ui/TMainForm.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(EmptyLustreFile, OpensAsAnEmptyTabThatTakesWhatIsTyped) {
    MainWindowSession user("empty-lustre");
    TMainForm& form = user.form();
    const ScratchFolder& files = user.files();
    files.write("Example.lus", "");
    files.write("Added.lus", "");
    const auto tabOf = [&](const std::string& name) -> QPlainTextEdit* {
        const int slot = user.controller().slotOfFile(files.path(name));
        if (slot == 0) {
            return nullptr;
        }
        auto* edit = form.mainPageControl()->currentWidget()->findChild<QPlainTextEdit*>("TextEdit");
        EXPECT_FALSE(user.controller().getDocument(slot).source->isModified());
        return edit;
    };

    // File > Open.
    user.dialogs().answerFile(true, files.path("Example.lus"));
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    QPlainTextEdit* edit = tabOf("Example.lus");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), "");
    EXPECT_EQ(form.mainPageControl()->tabText(form.mainPageControl()->currentIndex()), "Example.lus");
    edit->setFocus();
    QTest::keyClicks(edit, "node e(x : int) returns (y : int);");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "let y = x; tel");
    user.key("FileSave1", Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBinaryFile(files.path("Example.lus")),
              "node e(x : int) returns (y : int);\nlet y = x; tel");

    // Add Files, then a double-click on the file in the project tree.
    whenFileDialogOpens([&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(files.folder()));
        QTest::qWait(300);
        typeFileName(dialog, "Added.lus");
    });
    QTest::keyClick(&form, Qt::Key_Equal, Qt::ControlModifier);
    user.activate();
    ASSERT_TRUE(user.controller().getProject().containsFile(files.path("Added.lus")));
    const QList<QTreeWidgetItem*> items =
        form.projectTree()->findItems("Added.lus", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1);
    form.projectTree()->scrollToItem(items[0]);
    const QPoint at = form.projectTree()->visualItemRect(items[0]).center();
    QTest::mouseClick(form.projectTree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(form.projectTree()->viewport(), Qt::LeftButton, {}, at);
    edit = tabOf("Added.lus");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), "");
    EXPECT_EQ(readBinaryFile(files.path("Added.lus")), "");
    for (const ScriptedDialogs::Shown& shown : user.dialogs().shown()) {
        EXPECT_NE(shown.kind, ScriptedDialogs::Kind::MessageBox) << shown.text;
    }

    // A schematic or a project of no bytes opens nothing and says why.
    for (const char* name : {"empty.tvs", "empty.tvp"}) {
        SCOPED_TRACE(name);
        files.write(name, "");
        const int tabs = form.mainPageControl()->count();
        user.dialogs().clear();
        user.dialogs().answerFile(true, files.path(name));
        user.dialogs().answerButton(IDOK);
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
        user.activate();
        EXPECT_EQ(form.mainPageControl()->count(), tabs);
        ASSERT_EQ(user.dialogs().shown().size(), 2u);
        EXPECT_NE(user.dialogs().shown()[1].text.find(name), std::string::npos)
            << user.dialogs().shown()[1].text;
        EXPECT_EQ(user.controller().getProject().getFilename().find("empty"), std::string::npos);
    }
}

} // namespace
