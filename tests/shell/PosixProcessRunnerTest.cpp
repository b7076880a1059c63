/*
 * Runs real shell commands through PosixProcessRunner and checks the exit status, the captured
 * output, the time the call takes and which processes are left. A run may be given a
 * ProcessListener: output() receives the text as it is read, and waiting() is asked during the
 * wait and answers Continue, Terminate or Kill. Heard answers Continue throughout, so it only
 * observes a run; Stopper hands the decision to a function that each case sets before the run. The
 * stop cases learn process ids from files that the command itself writes in the scratch folder, so
 * these are read after the run has returned.
 */
#include "support/TestSupport.h"

#include "shell/PosixProcessRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

TEST(PosixProcessRunner, RunsTheShellInTheGivenFolderAndReportsTheStatus) {
    ScratchFolder folder("runner");
    folder.write("note.txt", "from the folder\n");
    // Compared again at the end: the folder of a run must be set for the child alone, not for the
    // test process.
    const std::filesystem::path before = std::filesystem::current_path();
    PosixProcessRunner runner;
    struct Case {
        const char* command;
        int status;
        const char* output;
    };
    // Both streams arrive in one output, in the order written. A shell killed by a signal reports
    // 128 plus its number, so kill -9 gives 137.
    for (const Case& c : {Case{"cat note.txt; echo oops >&2", 0, "from the folder\noops\n"},
                          Case{"exit 3", 3, ""}, Case{"kill -9 $$", 128 + 9, ""}}) {
        SCOPED_TRACE(c.command);
        const ProcessResult result = runner.run(c.command, folder.folder());
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.output, c.output);
    }
    // An unknown command still counts as started: the shell ran, and it is the shell that exits
    // with 127 and names the command in its message.
    const ProcessResult missing = runner.run("no-such-command-here", folder.folder());
    EXPECT_TRUE(missing.started);
    EXPECT_EQ(missing.exitStatus, 127);
    EXPECT_NE(missing.output.find("no-such-command-here"), std::string::npos);
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(PosixProcessRunner, KeepsTheFirstMegabyteOfAChattyCommand) {
    PosixProcessRunner runner;
    const ProcessResult result = runner.run("head -c 3000000 /dev/zero | tr '\\0' a; exit 4", "");
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.output.substr(0, 4), "aaaa");
    // 3,000,000 bytes were written; 1,048,576 are kept and the notice adds 30, so 1,048,606 in
    // all.
    EXPECT_EQ(result.output.size(),
              (std::size_t(1) << 20) + std::string("\n(output beyond 1 MB dropped)\n").size());
}

TEST(PosixProcessRunner, AMissingWorkingFolderMeansNotStarted) {
    PosixProcessRunner runner;
    const ProcessResult result = runner.run("true", "/no/such/folder/");
    EXPECT_FALSE(result.started);
}

} // namespace

namespace {

struct Heard : ProcessListener {
    void output(const std::string& text) override { heard += text; }
    ProcessControl waiting() override {
        ++waits;
        return ProcessControl::Continue;
    }
    std::string heard;
    int waits = 0;
};

// The shell starts as from a prompt with nothing typed, and the call returns
// when it ends, not when the last holder of its output lets go.
TEST(PosixProcessRunner, ReturnsWhenTheShellEndsWithEmptyInputAndDefaultSignals) {
    ScratchFolder folder("runner");
    PosixProcessRunner runner;
    struct Case {
        const char* command;
        const char* output;
    };
    // The sleeper keeps the shell's output open, so waiting for its end would take 30 seconds. If
    // SIGPIPE were ignored, yes would add a write error to the output. cat returns at once only if
    // its input is empty.
    for (const Case& c : {Case{"sleep 30 & echo $! > sleeper; echo started", "started\n"},
                          Case{"yes | head -2", "y\ny\n"}, Case{"cat; echo read", "read\n"}}) {
        SCOPED_TRACE(c.command);
        Heard heard;
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult result = runner.run(c.command, folder.folder(), &heard);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(heard.heard, c.output);
    }
    // The sleeper outlives its shell, so the test ends it rather than leave it for the rest of its
    // 30 seconds.
    std::ifstream pidFile(folder.path("sleeper"));
    pid_t sleeper = 0;
    if (pidFile >> sleeper && sleeper > 0) {
        ::kill(sleeper, SIGTERM);
    }
    // A job that writes on after the shell has ended is not read to its end
    // (it ends itself on the closed pipe).
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.run("yes & sleep 0.2", folder.folder()).exitStatus, 0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);

    Heard heard;
    runner.run("sleep 0.5", "", &heard);
    // Half a second at a tenth per wait gives about five calls; four leaves room for timing.
    EXPECT_GE(heard.waits, 4) << "the caller hears of the wait every tenth of a second at most";
}

} // namespace

namespace {

/// Whether the process runs (a zombie left for its parent to collect runs no more).
bool runs(pid_t pid) {
    // The line reads "pid (name) state ...", and the name may hold spaces and brackets itself. The
    // state is therefore two places after the last ')': in "42 (a) b) S 1" that is S. No file
    // means that the process is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
        return false;
    }
    const char state = line.at(line.rfind(')') + 2);
    return state != 'Z' && state != 'X';
}

pid_t readPid(const ScratchFolder& folder, const char* name) {
    std::ifstream file(folder.path(name));
    pid_t pid = 0;
    file >> pid;
    return pid;
}

/// Answers each wait by `answer` (with the output heard so far and the
/// seconds since the run began), and counts the waits after the last signal.
struct Stopper : ProcessListener {
    void output(const std::string& text) override { heard += text; }
    ProcessControl waiting() override {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const ProcessControl control = answer(heard, seconds);
        // Stored after the answer, so the next call of `answer` can measure from the signal
        // before; -1 until one was sent.
        if (control != ProcessControl::Continue) {
            signalled = seconds;
        }
        return control;
    }
    std::function<ProcessControl(const std::string&, double)> answer;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::string heard;
    double signalled = -1;
};

// Stop reaches everything the command started, a job in the background
// included; what ignores TERM is killed when asked, and only the end of the
// whole group ends the wait.
TEST(PosixProcessRunner, StoppingEndsTheCommandsWholeProcessGroup) {
    ScratchFolder folder("runner");
    PosixProcessRunner runner;
    struct Case {
        const char* name;
        const char* command;
        int status;
    };
    for (const Case& c :
         {Case{"TERM", "sleep 20 & echo $! > job; echo $$ > shell; echo ready; sleep 20", 128 + SIGTERM},
          Case{"TERM ignored, then KILL",
               "trap '' TERM; sleep 20 & echo $! > job; echo $$ > shell; echo ready; sleep 20",
               128 + SIGKILL}}) {
        SCOPED_TRACE(c.name);
        const bool ignoresTerm = c.status == 128 + SIGKILL;
        Stopper stopper;
        bool terminated = false;
        double killedAt = -1;
        stopper.answer = [&](const std::string& heard, double seconds) {
            // "ready" is printed after the trap is set and both ids are written, so no signal can
            // come before them.
            if (heard.find("ready") == std::string::npos) {
                return ProcessControl::Continue;
            }
            if (!terminated) {
                terminated = true;
                return ProcessControl::Terminate;
            }
            // The half second proves that the run goes on waiting after TERM; had it returned,
            // killedAt would still be -1.
            if (ignoresTerm && killedAt < 0 && seconds > stopper.signalled + 0.5) {
                killedAt = seconds;
                return ProcessControl::Kill;
            }
            return ProcessControl::Continue;
        };
        const ProcessResult result = runner.run(c.command, folder.folder(), &stopper);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - stopper.start).count();
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_LT(took, 10.0);
        if (ignoresTerm) {
            EXPECT_GT(killedAt, 0.0) << "the wait went on after TERM until the KILL";
        }
        const pid_t shell = readPid(folder, "shell");
        const pid_t job = readPid(folder, "job");
        // An unreadable id file gives 0, and kill(0, ...) would signal the test's own process
        // group.
        ASSERT_GT(shell, 0);
        ASSERT_GT(job, 0);
        EXPECT_FALSE(runs(shell));
        EXPECT_FALSE(runs(job)) << "the background job ends with the command";
        if (runs(job)) {
            ::kill(job, SIGKILL);
        }
    }
    // Unstopped, a command's end is no stop.
    EXPECT_FALSE(runner.run("exit 143", folder.folder()).stopped);
}

} // namespace
