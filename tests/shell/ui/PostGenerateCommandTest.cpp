// The post-generate command as a user meets it: Project > Generate Code on
// the main window, with real processes. The window returns when the shell
// has ended, keeps painting while it runs, shows the output as it comes,
// and shows only a bounded part of a chatty command's output. Input made
// while it runs is dropped; a box with a Stop button ends it and everything
// it started; a close request offers to stop it.

#include "MainWindowSession.h"

#include "compiler/Compiler.h"
#include "foundation/Project.h"
#include "shell/PosixProcessRunner.h"
#include "shell/ui/TCommandWaitBox.h"
#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>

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

    /// Runs `step` every 50 ms while the next command runs, until it answers true.
    void whileRunning(std::function<bool(double seconds)> step) {
        m_step = std::move(step);
        m_stepStart = std::chrono::steady_clock::now();
        m_stepTimer.start(50);
        QObject::connect(&m_stepTimer, &QTimer::timeout, [this] {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - m_stepStart).count();
            if (m_step && m_step(seconds)) {
                m_stepTimer.stop();
            }
        });
    }

    /// Generates with `command` after it; the seconds it took.
    double generate(const std::string& command) {
        controller().getProject().setPostGenerateCommand(command);
        form().messagePane()->clear();
        form().updateActions();
        const auto start = std::chrono::steady_clock::now();
        form().action("ProjectGenerateCode1")->trigger();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m_stepTimer.stop();
        m_stepTimer.disconnect();
        return seconds;
    }

private:
    QTimer m_stepTimer;
    std::function<bool(double)> m_step;
    std::chrono::steady_clock::time_point m_stepStart;
};

/// Whether the process runs (a zombie left for its parent to collect runs no more).
bool runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (pid <= 0 || !std::getline(stat, line) || line.rfind(')') == std::string::npos) {
        return false;
    }
    const char state = line.at(line.rfind(')') + 2);
    return state != 'Z' && state != 'X';
}

pid_t readPid(const std::string& path) {
    std::ifstream file(path);
    pid_t pid = 0;
    file >> pid;
    return pid;
}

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

// Ctrl+N and a click on the New button made while the command runs are
// dropped: no tab opens then, nor when the command has ended. The pointer
// is busy meanwhile, and the box with the command and Stop shows after a second.
TEST(PostGenerateCommand, InputMadeWhileTheCommandRunsIsNeverCarriedOut) {
    GenerateSession user;
    QTabWidget* tabs = user.form().mainPageControl();
    const int tabCount = tabs->count();
    QWidget* newButton = user.form().mainToolBar()->widgetForAction(user.form().action("FileNewSchematic1"));
    ASSERT_NE(newButton, nullptr);
    bool typed = false;
    bool busy = false;
    bool boxEarly = false;
    std::string boxCommand;
    user.whileRunning([&](double seconds) {
        if (!typed && seconds > 0.2) {
            typed = true;
            busy = QApplication::overrideCursor() != nullptr &&
                   QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            // (The command began after the clock of this step, so less than a second of it has run.)
            boxEarly = seconds < 0.9 && user.form().commandWaitBox() != nullptr;
            QTest::keyClick(&user.form(), Qt::Key_N, Qt::ControlModifier);
            QTest::mouseClick(newButton, Qt::LeftButton);
        }
        if (TCommandWaitBox* box = user.form().commandWaitBox(); box != nullptr && box->isVisible()) {
            boxCommand = box->findChild<QLabel*>("CommandLabel")->text().toStdString();
            if (const char* folder = std::getenv("QUENTA_SCREENSHOTS")) {
                box->grab().save(QString(folder) + "/command-wait-box.png");
            }
            return true;
        }
        return false;
    });
    const double seconds = user.generate("sleep 1.6; echo done");
    EXPECT_GE(seconds, 1.5);
    EXPECT_TRUE(typed);
    EXPECT_TRUE(busy) << "the pointer is busy from the start";
    EXPECT_FALSE(boxEarly) << "a short command shows no box";
    EXPECT_EQ(boxCommand, "sleep 1.6; echo done");
    EXPECT_NE(user.pane().find("done"), std::string::npos) << user.pane();

    QTest::qWait(100);
    EXPECT_EQ(tabs->count(), tabCount) << "input made during the wait is carried out later";
    EXPECT_EQ(user.form().commandWaitBox(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The same key now opens a tab (once the window is active again, as on a desktop).
    user.activate();
    QTest::keyClick(&user.form(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(tabs->count(), tabCount + 1);
}

// Stop ends the command and the job it left in the background, and the pane says so.
TEST(PostGenerateCommand, StopInTheBoxEndsTheCommandAndEverythingItStarted) {
    GenerateSession user;
    bool pressed = false;
    user.whileRunning([&](double) {
        TCommandWaitBox* box = user.form().commandWaitBox();
        if (box == nullptr || !box->isVisible() || !std::ifstream(user.files().path("shell"))) {
            return false;
        }
        pressed = true;
        QTest::mouseClick(box->stopButton(), Qt::LeftButton);
        EXPECT_FALSE(box->stopButton()->isEnabled());
        return true;
    });
    const double seconds = user.generate("sleep 20 & echo $! > job; echo $$ > shell; sleep 20");
    EXPECT_TRUE(pressed);
    EXPECT_LT(seconds, 5.0);
    EXPECT_NE(user.pane().find("The post-generate command was stopped."), std::string::npos) << user.pane();
    EXPECT_EQ(user.pane().find("exit status"), std::string::npos) << user.pane();
    const pid_t shell = readPid(user.files().path("shell"));
    const pid_t job = readPid(user.files().path("job"));
    EXPECT_GT(shell, 0);
    EXPECT_FALSE(runs(shell));
    EXPECT_FALSE(runs(job)) << "the background job runs on";
    if (runs(job)) {
        ::kill(job, SIGKILL);
    }
    EXPECT_EQ(user.form().commandWaitBox(), nullptr);
}

// A close request while the command runs asks whether to stop it. No: the
// command and the window go on. Yes: the command is stopped, and then the
// window closes as always, with its save questions, so Cancel keeps the work.
TEST(PostGenerateCommand, ACloseRequestOffersToStopTheCommandAndKeepsTheWork) {
    GenerateSession user;
    user.controller().getProject().setSimulatorSettings("top", 0.02f); // unsaved work
    user.dialogs().clear();
    int requests = 0;
    bool visibleAfterNo = false;
    user.whileRunning([&](double seconds) {
        if (requests == 0 && seconds > 0.2) {
            ++requests;
            user.dialogs().answerButton(IDNO);
            user.form().close();
            visibleAfterNo = user.form().isVisible();
        } else if (requests == 1 && seconds > 0.5) {
            ++requests;
            user.dialogs().answerButton(IDYES);
            user.form().close();
            user.dialogs().answerButton(IDCANCEL); // the project's save question, once it has ended
            return true;
        }
        return false;
    });
    const double seconds = user.generate("sleep 20");
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(visibleAfterNo);
    EXPECT_NE(user.pane().find("The post-generate command was stopped."), std::string::npos) << user.pane();
    QTest::qWait(100);
    const auto& shown = user.dialogs().shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(
        shown[0].text,
        "The post-generate command is still running:\nsleep 20\nStop it and close Quenta when it has ended?");
    EXPECT_EQ(shown[1].text, shown[0].text);
    EXPECT_EQ(shown[2].caption, "Save Project");
    EXPECT_TRUE(user.form().isVisible());
    EXPECT_TRUE(user.controller().getProject().isModified());
}

} // namespace
