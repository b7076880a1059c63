#include "support/TestSupport.h"

#include "shell/PosixProcessRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

TEST(PosixProcessRunner, RunsTheShellInTheGivenFolderAndReportsTheStatus) {
    ScratchFolder folder("runner");
    folder.write("note.txt", "from the folder\n");
    const std::filesystem::path before = std::filesystem::current_path();
    PosixProcessRunner runner;
    struct Case {
        const char* command;
        int status;
        const char* output;
    };
    for (const Case& c : {Case{"cat note.txt; echo oops >&2", 0, "from the folder\noops\n"},
                          Case{"exit 3", 3, ""}, Case{"kill -9 $$", 128 + 9, ""}}) {
        SCOPED_TRACE(c.command);
        const ProcessResult result = runner.run(c.command, folder.folder());
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.output, c.output);
    }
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
    void waiting() override { ++waits; }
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
    EXPECT_GE(heard.waits, 4) << "the caller hears of the wait every tenth of a second at most";
}

} // namespace
