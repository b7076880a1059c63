// Simulate asks whether to restart a running simulation only when
// something the run was built from changed, on the real main window over
// real files: a member's tab opened from the project tree, a Compile of
// what did not change, or an edit undone is no change; an edit, a compile
// of a file changed on disk, or another sample time is.

#include "MainWindowSession.h"

#include "foundation/Source.h"
#include "foundation/Text.h"
#include "shell/Controller.h"
#include "simulation/SignalsModel.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RestartQuestion, ComesOnlyWhenWhatTheRunWasBuiltFromChanged) {
    MainWindowSession session("shell-restart-question");
    const ScratchFolder& files = session.files();
    TMainForm& form = session.form();
    Controller& controller = session.controller();
    ScriptedDialogs& dialogs = session.dialogs();
    // Written as another editor may write it: a byte-order mark and CR LF,
    // which its tab does not hold.
    const std::string ints = "node ints(x : int) returns (y : int);\r\nlet\r\n  y = x + (0 -> pre(y));\r\ntel\r\n";
    files.write("Ints.lus", std::string(utf8ByteOrderMark) + ints);
    files.write("Other.lus", "node other(x : int) returns (y : int);\nlet\n  y = x;\ntel\n");
    files.write("ints.tvp", R"(<quentafile version="1.0">
   <project>
      <file filename="Ints.lus"/>
      <file filename="Other.lus"/>
      <simulator toplevelnode="ints" sampletime="0.01"/>
   </project>
</quentafile>
)");
    ASSERT_TRUE(controller.openFile(files.path("ints.tvp")));
    const auto trigger = [&](const char* action) {
        form.updateActions();
        ASSERT_TRUE(form.action(action)->isEnabled()) << action;
        form.action(action)->trigger();
    };
    const auto instants = [&] { return controller.getSimulator().getModel().getInstantCount(); };
    /// Simulate on the running simulation, Cancel to a question: whether it asked.
    const auto asks = [&]() -> bool {
        dialogs.clear();
        dialogs.answerButton(IDCANCEL);
        const int32_t before = instants();
        trigger("ProjectRunStep1");
        const bool asked = !dialogs.shown().empty();
        if (asked) {
            EXPECT_EQ(dialogs.shown()[0].text, "Project has been modified since simulation was started. Would "
                                               "you like to apply the changes and restart the simulator?");
            EXPECT_EQ(instants(), before) << "Cancel runs nothing";
        } else {
            EXPECT_GT(instants(), before) << "the run goes on";
        }
        EXPECT_TRUE(controller.getSimulator().isRunning());
        return asked;
    };
    const auto openFromTree = [&](const char* name) {
        const QList<QTreeWidgetItem*> items =
            form.projectTree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1);
        form.projectTree()->scrollToItem(items[0]);
        const QPoint at = form.projectTree()->visualItemRect(items[0]).center();
        QTest::mouseClick(form.projectTree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(form.projectTree()->viewport(), Qt::LeftButton, {}, at);
        const int slot = controller.slotOfFile(files.path(name));
        ASSERT_NE(slot, 0) << name;
        EXPECT_FALSE(controller.getDocument(slot).source->isModified());
    };
    trigger("ProjectRunStep1");
    ASSERT_TRUE(controller.getSimulator().isRunning());

    // Opening tabs: the simulated file and a member the run does not use.
    openFromTree("Ints.lus");
    EXPECT_FALSE(asks());
    openFromTree("Other.lus");
    EXPECT_FALSE(asks());
    // Compile of a tab that did not change.
    trigger("ProjectCompile1");
    EXPECT_FALSE(asks());

    // An edit in the tab is a change; undone, it is none.
    openFromTree("Ints.lus");
    auto* edit = form.mainPageControl()->currentWidget()->findChild<QPlainTextEdit*>("TextEdit");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, " ");
    EXPECT_TRUE(asks());
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->toPlainText().toStdString(),
              "node ints(x : int) returns (y : int);\nlet\n  y = x + (0 -> pre(y));\ntel\n");
    EXPECT_FALSE(asks());

    // A file changed on disk and compiled from the project tree is one.
    for (const char* name : {"Ints.lus", "Other.lus"}) {
        ASSERT_TRUE(controller.closeTab(controller.slotOfFile(files.path(name)), false));
    }
    files.write("Other.lus", "node other(x : int) returns (y : int);\nlet\n  y = -x;\ntel\n");
    int index = 0;
    while (controller.getProject().getFile(index) != files.path("Other.lus")) {
        ++index;
    }
    controller.compileByProjectTreeIndex(0, index);
    EXPECT_TRUE(asks());
    // Yes restarts, and then nothing has changed.
    dialogs.clear();
    dialogs.answerButton(IDYES);
    trigger("ProjectRunStep1");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(instants(), 1);
    EXPECT_FALSE(asks());

    // Another sample time is a change too.
    controller.getProject().setSimulatorSettings("ints", 0.02f);
    EXPECT_TRUE(asks());
}

} // namespace
