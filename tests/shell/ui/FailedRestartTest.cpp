// The simulator's signals tab on the real main window, offscreen, when a
// restart fails: the model has emptied its signal table by then, so the tab
// must not paint or list the rows of the run before. The names are long
// enough to live on the heap, so that the sanitizers see a read of them.

#include "MainWindowSession.h"

#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "shell/ui/TMainForm.h"
#include "simulation/SignalsModel.h"
#include "simulation/SignalsView.h"
#include "simulation/ui/TSignalsFrame.h"
#include "simulation/ui/TSignalsTab.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

const char* const lustre = R"(node counting_with_long_names(an_input_with_a_long_name : int)
returns (a_running_total_with_a_long_name : int);
let
  a_running_total_with_a_long_name = an_input_with_a_long_name + (0 -> pre(a_running_total_with_a_long_name));
tel
node constant_input(const c : int) returns (y : int); let y = c; tel
)";

TEST(FailedRestart, TheSignalsTabForgetsItsRowsAndPaintsSafely) {
    MainWindowSession session("shell-restart");
    TMainForm* form = &session.form();
    const ScratchFolder& files = session.files();
    files.write("long.lus", lustre);
    files.write("long.tvp", R"(<quentafile version="1.0">
   <project>
      <file filename="long.lus"/>
      <simulator toplevelnode="counting_with_long_names" sampletime="0.01"/>
   </project>
</quentafile>
)");
    ScriptedDialogs& dialogs = session.dialogs();
    Controller& controller = form->getController();
    ASSERT_TRUE(controller.openFile(files.path("long.tvp")));
    const int budget = controller.getOptions().maxsimulatordatasize;

    const auto trigger = [&](const char* action) {
        form->updateActions();
        ASSERT_TRUE(form->action(action)->isEnabled()) << action;
        form->action(action)->trigger();
    };
    struct Case {
        const char* failure;
        std::function<void()> breakStart;
        const char* errorBox; // empty: the start's findings go to the message pane
    };
    const Case cases[] = {
        {"a buffer too small for the first two rows",
         [&] { controller.getOptions().maxsimulatordatasize = 8; },
         "Signals data buffer reached maximum size. Open the Options dialog (Tools|Options...) to increase "
         "the maximum buffer size and try again."},
        {"a top-level node the simulator refuses",
         [&] { controller.getProject().setSimulatorSettings("constant_input", 0.01f); }, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.failure);
        controller.getOptions().maxsimulatordatasize = budget;
        controller.getProject().setSimulatorSettings("counting_with_long_names", 0.01f);
        controller.getSimulator().stop();
        dialogs.clear();

        // Start, run ten more instants, then restart with a start that fails.
        form->stepsEdit()->setText("10");
        trigger("ProjectRunStep1");
        trigger("ProjectRunStep1");
        auto* tab = dynamic_cast<TSignalsTab*>(controller.getSimulator().getSignalsFrame());
        ASSERT_NE(tab, nullptr);
        TSignalsFrame& plot = *tab->signalsFrame();
        ASSERT_EQ(plot.getModel()->getInstantCount(), 11);
        ASSERT_FALSE(plot.view().getRows().empty());
        ASSERT_EQ(form->mainPageControl()->currentWidget()->isAncestorOf(&plot), true);
        plot.grab();

        k.breakStart();
        trigger("ProjectResetSimulator1");
        EXPECT_FALSE(controller.getSimulator().isRunning());
        if (*k.errorBox) {
            ASSERT_EQ(dialogs.shown().size(), 1u);
            EXPECT_EQ(dialogs.shown()[0].text, k.errorBox);
        } else {
            EXPECT_TRUE(dialogs.shown().empty());
        }

        // The tab is still shown; painting it and its list reads nothing of the old run.
        EXPECT_TRUE(plot.view().getRows().empty());
        form->mainPageControl()->currentWidget()->grab();
        plot.grab();
        QApplication::processEvents();
    }

    // A start that works again shows the new run's rows.
    controller.getOptions().maxsimulatordatasize = budget;
    controller.getProject().setSimulatorSettings("counting_with_long_names", 0.01f);
    trigger("ProjectRunStep1");
    ASSERT_TRUE(controller.getSimulator().isRunning());
    auto* tab = dynamic_cast<TSignalsTab*>(controller.getSimulator().getSignalsFrame());
    EXPECT_FALSE(tab->signalsFrame()->view().getRows().empty());
    form->mainPageControl()->currentWidget()->grab();
}

} // namespace
