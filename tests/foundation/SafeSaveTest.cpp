// The safe save as other processes and the system meet it (a second
// instance saving the same file, a file-size limit, names at the length limit),
// and whole-file reads of what is no regular file.

#include "foundation/ApplicationException.h"
#include "foundation/Files.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// Runs `body` in a child process and returns its exit status (-1 when a signal ended it).
template <typename Body> int inChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SafeSave, TwoInstancesSavingTheOptionsAtOnceBothSucceed) {
    ScratchFolder folder("quenta-concurrent");
    const std::string path = folder.path("Options.xml");
    constexpr int rounds = 300;
    // Each instance counts its failed saves; the child reports its count as its exit status.
    auto saveRounds = [&](int windowx) {
        Options options;
        options.windowx = windowx;
        int failures = 0;
        for (int i = 0; i < rounds; ++i) {
            try {
                saveOptionsFile(options, path);
            } catch (const ApplicationException&) {
                ++failures;
            }
        }
        return failures;
    };
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(std::min(saveRounds(2), 255));
    }
    const int parentFailures = saveRounds(1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(parentFailures, 0);

    // The file is whole, one instance's or the other's, and no temporary stayed.
    Options read;
    ASSERT_TRUE(loadOptionsFile(read, path));
    EXPECT_TRUE(read.windowx == 1 || read.windowx == 2);
    EXPECT_EQ(entriesOf(folder.dir()), std::vector<std::string>{"Options.xml"});
}

TEST(SafeSave, AFileSizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
    ScratchFolder folder("quenta-fsize");
    const std::string path = folder.path("doc.tvs");
    folder.write("doc.tvs", "old");
    std::string message;
    // The limit is set in a child, so that it binds nothing else of the test.
    const int status = inChild([&] {
        // As a process starts: the signal would end it.
        std::signal(SIGXFSZ, SIG_DFL);
        ignoreFileSizeSignal();
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        try {
            writeFileSafely(path, std::string(65536, 'x'));
        } catch (const ApplicationException& e) {
            return e.message == "Could not write " + path + ": File too large" ? 0 : 3;
        }
        return 4;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBinaryFile(path), "old");
    EXPECT_EQ(entriesOf(folder.dir()), std::vector<std::string>{"doc.tvs"});
}

TEST(SafeSave, EveryNameTheFolderTakesCanBeSaved) {
    ScratchFolder folder("quenta-long");
    const long nameMax = ::pathconf(folder.dir().c_str(), _PC_NAME_MAX);
    ASSERT_GE(nameMax, 255);
    std::string accented;
    for (int i = 0; i < 127; ++i) {
        accented += "\xc3\xa9";
    }
    struct Case {
        std::string name;
        /// What a killed save of the name left: "." + the visible name as far
        /// as it fits + the program's mark + six letters or digits.
        std::string stale;
    };
    const std::string mark = ".quenta-save.Ab12Cd";
    const Case cases[] = {
        {std::string(235, 'a'), "." + std::string(235, 'a') + mark},
        {std::string(248, 'b'), "." + std::string(235, 'b') + mark},
        {std::string(255, 'c'), "." + std::string(235, 'c') + mark},
        // Cut before the last whole character, never inside one.
        {accented + "d", "." + accented.substr(0, 234) + mark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        folder.write(c.stale, "partial");
        const std::string path = folder.path(c.name);
        writeFileSafely(path, "first");
        writeFileSafely(path, "second");
        EXPECT_EQ(readBinaryFile(path), "second");
        EXPECT_EQ(entriesOf(folder.dir()), std::vector<std::string>{c.name});
        std::filesystem::remove(path);
    }
}

TEST(SpecialFiles, WholeFileReadsRefuseWhatIsNoRegularFileWithoutOpeningIt) {
    ScratchFolder folder("quenta-special");
    ASSERT_EQ(::mkfifo(folder.path("pipe.tvs").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", folder.dir() / "zero.tvs");
    std::filesystem::create_directory(folder.dir() / "folder.tvs");
    for (const char* name : {"pipe.tvs", "zero.tvs", "folder.tvs"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.path(name);
        const std::string refusal = path + " is not a regular file.";
        // A FIFO without a writer would block each of these for ever.
        EXPECT_FALSE(fileExists(path));
        EXPECT_TRUE(isSpecialFile(path));
        EXPECT_EQ(thrownText([&] { readBinaryFile(path); }), refusal);
        EXPECT_EQ(thrownText([&] { readTextFile(path); }), refusal);
        EXPECT_EQ(thrownText([&] { loadXmlDocument(path); }), refusal);
    }
    EXPECT_FALSE(isSpecialFile(folder.path("missing.tvs")));
}

TEST(SpecialFiles, WholeFileReadsAreBoundedByTheKindOfFile) {
    ScratchFolder folder("quenta-bounded");
    folder.write("a.tpl", "0123456789");
    EXPECT_EQ(readBinaryFile(folder.path("a.tpl"), 10), "0123456789");
    EXPECT_EQ(thrownText([&] { readBinaryFile(folder.path("a.tpl"), 9); }),
              folder.path("a.tpl") + " is too large: more than 9 bytes, the most read of such a file.");
    EXPECT_EQ(thrownText([&] { readTextFile(folder.path("a.tpl"), 4); }),
              folder.path("a.tpl") + " is too large: more than 4 bytes, the most read of such a file.");
}

} // namespace
