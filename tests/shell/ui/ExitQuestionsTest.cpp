// Closing the real main window, offscreen, with unsaved work: Cancel at the
// last question leaves the window, every tab and the simulation as they were.

#include "MainWindowSession.h"

#include "foundation/Source.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "shell/ui/TMainForm.h"

#include <QAction>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

QStringList tabCaptions(const TMainForm& form) {
    QStringList captions;
    for (int i = 0; i < form.mainPageControl()->count(); ++i) {
        captions << form.mainPageControl()->tabText(i);
    }
    return captions;
}

TEST(ExitQuestions, CancelAtTheProjectQuestionKeepsTheWindowAndEveryTab) {
    MainWindowSession session("shell-exit");
    session.copySample();
    TMainForm* form = &session.form();
    ScriptedDialogs& dialogs = session.dialogs();
    const ScratchFolder& files = session.files();
    Controller& controller = form->getController();

    ASSERT_TRUE(controller.openFile(files.path("sample.tvp")));
    ASSERT_TRUE(controller.openFile(files.path("top.tvs")));
    form->updateActions();
    form->action("ProjectRunStep1")->trigger();
    ASSERT_TRUE(controller.getSimulator().isRunning());
    const QStringList captions = tabCaptions(*form);
    ASSERT_EQ(captions, (QStringList{"top.tvs", "Simulator"}));
    controller.getDocument(controller.slotOfFile(files.path("top.tvs"))).source->setModified();
    controller.getProject().setSimulatorSettings("top", 0.02f);

    // File > Exit: No for the schematic, Cancel for the project.
    dialogs.answerButton(IDNO);
    dialogs.answerButton(IDCANCEL);
    form->action("FileExit1")->trigger();
    QTest::qWait(0);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].caption, "Save Project");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(tabCaptions(*form), captions);
    EXPECT_TRUE(controller.getSimulator().isRunning());
    const int slot = controller.slotOfFile(files.path("top.tvs"));
    ASSERT_NE(slot, 0);
    EXPECT_TRUE(controller.getDocument(slot).source->isModified());

    // No to both: the window closes.
    dialogs.clear();
    dialogs.answerButton(IDNO);
    dialogs.answerButton(IDNO);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(dialogs.shown().size(), 2u);
    EXPECT_FALSE(form->isVisible());
}

} // namespace
