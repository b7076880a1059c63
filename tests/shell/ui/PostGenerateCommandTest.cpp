// The post-generate command as a user meets it: Project > Generate Code on
// the main window, with real processes. The window returns when the shell
// has ended, keeps painting while it runs, shows the output as it comes,
// and shows only a bounded part of a chatty command's output.

#include "MainWindowSession.h"

#include "compiler/Compiler.h"
#include "foundation/Project.h"
#include "shell/PosixProcessRunner.h"
#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"

#include <QAction>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>

namespace {

struct RealProcesses {
    PosixProcessRunner processes;
};

/// The sample project, compiled, with the C generator set up and the given command after it.
class GenerateSession : private RealProcesses, public MainWindowSession {
public:
    GenerateSession() : MainWindowSession("post-generate", &processes) {
        copySample();
        dialogs().answerFile(true, files().path("sample.tvp"));
        form().action("FileOpen1")->trigger();
        dialogs().answerFile(true, files().path("top.tvs"));
        form().action("FileOpen1")->trigger();
        form().updateActions();
        form().action("ProjectCompile1")->trigger();
        EXPECT_EQ(controller().getCompiler().getMessages().errorCount(), 0u) << pane();
        controller().getProject().setCodegenSettings(
            {{"templatefile", std::string(QUENTA_SOURCE_DIR) + "/resources/templates/model.c"},
             {"outputfile", "model.c"}});
    }

    std::string pane() { return form().messagePane()->toPlainText().toStdString(); }

    /// Generates with `command` after it; the seconds it took.
    double generate(const std::string& command) {
        controller().getProject().setPostGenerateCommand(command);
        form().messagePane()->clear();
        form().updateActions();
        const auto start = std::chrono::steady_clock::now();
        form().action("ProjectGenerateCode1")->trigger();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST(PostGenerateCommand, TheWindowWaitsForTheShellOnlyWithNothingToReadAndDefaultSignals) {
    GenerateSession user;
    // A background job that outlives the command keeps the output open.
    EXPECT_LT(user.generate("sleep 30 & echo $! > sleeper.pid; echo started"), 5.0);
    EXPECT_NE(user.pane().find("started"), std::string::npos) << user.pane();
    std::ifstream pidFile(user.files().path("sleeper.pid"));
    pid_t sleeper = 0;
    if (pidFile >> sleeper && sleeper > 0) {
        ::kill(sleeper, SIGTERM);
    }

    // A reader that stops early ends its writer quietly.
    user.generate("yes | head -2");
    EXPECT_EQ(user.pane().find("Broken pipe"), std::string::npos) << user.pane();
    EXPECT_EQ(user.controller().getCompiler().getMessages().errorCount(), 0u);

    // A command that reads its standard input finds it empty.
    EXPECT_LT(user.generate("cat; read line; echo read"), 5.0);
    EXPECT_NE(user.pane().find("read"), std::string::npos) << user.pane();
}

TEST(PostGenerateCommand, TheWindowPaintsWhileTheCommandRunsAndShowsABoundedPartOfItsOutput) {
    GenerateSession user;
    // The window's timers and painting go on while the command runs (how
    // often depends on the machine's load; a frozen window has none at all).
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    // The first line comes as it is written, before the command ends.
    std::string seenWhileRunning;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (seenWhileRunning.empty() && user.pane().find("first") != std::string::npos) {
            seenWhileRunning = "first";
        }
    });
    look.start(50);
    user.generate("echo first; sleep 1; echo second");
    timer.stop();
    look.stop();
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(seenWhileRunning, "first");
    EXPECT_NE(user.pane().find("second"), std::string::npos);

    // A megabyte of output: quick, and cut where the pane stops.
    const double seconds = user.generate("head -c 1048576 /dev/zero | tr '\\0' y | fold -w 99");
    EXPECT_LT(seconds, 20.0) << "a frozen window took half a minute and more";
    const std::string shown = user.pane();
    EXPECT_LT(shown.size(), std::size_t(128 * 1024));
    EXPECT_NE(shown.find("(output cut here: the command wrote more than 1000 lines or 64 KB)"), std::string::npos);
}

} // namespace
