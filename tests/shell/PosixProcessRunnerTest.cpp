#include "support/TestSupport.h"

#include "shell/PosixProcessRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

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
