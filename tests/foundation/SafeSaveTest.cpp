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
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// Called with the descriptor of the first new temporary file that a save
/// locks, before the lock is taken; empty when no test waits for it.
std::function<void(int)> beforeTemporaryLock;
/// Called with the name of every temporary file that a save locks once the
/// folder shows it, before the lock is taken; empty when no test waits.
std::function<void(const std::string&)> beforeNamedTemporaryLock;
/// While set, the file system makes no file without a name (O_TMPFILE), as
/// some do not; each refusal is counted.
bool refuseUnnamedFiles = false;
int refusedUnnamedFiles = 0;

int openInFolder(int folder, const char* path, int flags, va_list rest) {
    const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, mode_t) : 0;
    if (refuseUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        ++refusedUnnamedFiles;
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

} // namespace

// The program's opens relative to a folder pass through here, so that a test
// can take unnamed files away from the file system.
extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = openInFolder(folder, path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = openInFolder(folder, path, flags, rest);
    va_end(rest);
    return fd;
}

// The program's lock calls pass through here, so that a test can let another
// process lock a new temporary file first, at the one moment that matters.
extern "C" int flock(int fd, int operation) {
    if ((beforeTemporaryLock || beforeNamedTemporaryLock) && (operation & LOCK_EX) != 0) {
        char target[4096] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        const std::string_view file(target, length > 0 ? std::size_t(length) : 0);
        // A new file the folder does not show yet reads as "FOLDER/#INODE (deleted)".
        const bool named = file.find(".quenta-save.") != std::string_view::npos;
        if (beforeTemporaryLock && (named || file.ends_with(" (deleted)"))) {
            const std::function<void(int)> hook = std::move(beforeTemporaryLock);
            beforeTemporaryLock = nullptr;
            hook(fd);
        }
        if (beforeNamedTemporaryLock && named) {
            beforeNamedTemporaryLock(std::string(file.substr(file.rfind('/') + 1)));
        }
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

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

/// Waits until the child at the other end of `ready` has written its one
/// byte, the sign that it is set up, and closes both ends.
void awaitChild(int ready[2]) {
    ::close(ready[1]);
    char answer = 0;
    [[maybe_unused]] const ssize_t heard = ::read(ready[0], &answer, 1);
    ::close(ready[0]);
}

/// A second process that opens the file of `fd` anew and holds an exclusive
/// lock on it until it is killed (or its parent ends); returns once it holds it.
pid_t lockInAnotherProcess(int fd) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t locker = ::fork();
    if (locker == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const int own = ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
        if (own < 0 || ::syscall(SYS_flock, own, LOCK_EX) != 0) {
            ::_exit(1);
        }
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "L", 1);
        for (;;) {
            ::pause();
        }
    }
    awaitChild(ready);
    return locker;
}

TEST(SafeSave, ANewTemporaryThatAnotherProcessLocksFirstIsLeftForAnotherName) {
    ScratchFolder folder("quenta-locked-first");
    const std::string path = folder.path("doc.tvs");
    folder.write("doc.tvs", "old");
    // In a child, so that a save that waited for the lock for good ends at the alarm.
    const int status = inChild([&] {
        ::alarm(20);
        pid_t locker = -1;
        beforeTemporaryLock = [&](int fd) { locker = lockInAnotherProcess(fd); };
        int result = 0;
        try {
            writeFileSafely(path, "new");
            result = readBinaryFile(path) == "new" ? 0 : 3;
        } catch (const ApplicationException&) {
            result = 4;
        }
        if (locker <= 0) {
            return 5;
        }
        ::kill(locker, SIGKILL);
        ::waitpid(locker, nullptr, 0);
        // The file the other process locked went with it: nothing is left beside the document.
        return result != 0 ? result : entriesOf(folder.dir()) == std::vector<std::string>{"doc.tvs"} ? 0 : 6;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBinaryFile(path), "new");
}

/// A second process that locks every new temporary file of a save in
/// `folder` the moment the folder shows it, and holds the lock until the file
/// is gone, as a backup or indexing tool that opens each new file may do.
/// After each attempt it writes the file's name and a line feed to `tried`.
/// Returns once it watches the folder.
pid_t lockEveryNewTemporary(const std::string& folder, int tried) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t locker = ::fork();
    if (locker == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (watch < 0 || dir < 0 ||
            ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM) < 0) {
            ::_exit(1);
        }
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "W", 1);
        std::map<std::string, int> held;
        alignas(inotify_event) char events[1 << 16];
        for (;;) {
            const ssize_t got = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                const std::string name = event->len > 0 ? event->name : "";
                if (name.find(".quenta-save.") == std::string::npos) {
                    continue;
                }
                if ((event->mask & IN_CREATE) != 0) {
                    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0 && ::syscall(SYS_flock, fd, LOCK_EX | LOCK_NB) == 0) {
                        held[name] = fd;
                    } else if (fd >= 0) {
                        ::close(fd);
                    }
                    const std::string line = name + "\n";
                    [[maybe_unused]] const ssize_t wrote = ::write(tried, line.data(), line.size());
                } else if (const auto found = held.find(name); found != held.end()) {
                    ::close(found->second);
                    held.erase(found);
                }
            }
        }
    }
    awaitChild(ready);
    return locker;
}

TEST(SafeSave, SavesSucceedBesideAProgramThatLocksEveryNewTemporary) {
    ScratchFolder folder("quenta-locker");
    const std::string path = folder.path("doc.tvs");
    folder.write("doc.tvs", "old");
    constexpr int saves = 40;
    // In a child, so that a save that waited for good ends at the alarm.
    const int status = inChild([&] {
        ::alarm(60);
        int tried[2];
        if (::pipe(tried) != 0) {
            return 2;
        }
        const pid_t locker = lockEveryNewTemporary(folder.folder(), tried[1]);
        if (locker <= 0) {
            return 3;
        }
        // The worst case: the other program always comes first. A temporary
        // that the folder shows is locked only once it has tried.
        FILE* attempts = ::fdopen(tried[0], "r");
        beforeNamedTemporaryLock = [&](const std::string& name) {
            char line[4096];
            while (std::fgets(line, sizeof line, attempts) != nullptr && name + "\n" != line) {
            }
        };
        int failures = 0;
        for (int i = 0; i < saves; ++i) {
            try {
                writeFileSafely(path, "save " + std::to_string(i));
            } catch (const ApplicationException&) {
                ++failures;
            }
        }
        beforeNamedTemporaryLock = nullptr;
        ::kill(locker, SIGKILL);
        ::waitpid(locker, nullptr, 0);
        return std::min(failures, 100);
    });
    EXPECT_EQ(status, 0) << "saves that failed";
    EXPECT_EQ(readBinaryFile(path), "save " + std::to_string(saves - 1));
    // Nothing is left beside the document.
    EXPECT_EQ(entriesOf(folder.dir()), std::vector<std::string>{"doc.tvs"});
}

TEST(SafeSave, WithoutUnnamedFilesSavesOutlastALockerThatComesFirstManyTimesInARow) {
    ScratchFolder folder("quenta-locker-named");
    const std::string path = folder.path("doc.tvs");
    folder.write("doc.tvs", "old");
    constexpr int saves = 5;
    // More names than any fixed count of tries would give a save.
    constexpr int lockerFirst = 150;
    const int status = inChild([&] {
        ::alarm(60);
        refuseUnnamedFiles = true;
        int tried[2];
        if (::pipe(tried) != 0) {
            return 2;
        }
        const pid_t locker = lockEveryNewTemporary(folder.folder(), tried[1]);
        if (locker <= 0) {
            return 3;
        }
        FILE* attempts = ::fdopen(tried[0], "r");
        int named = 0;
        beforeNamedTemporaryLock = [&](const std::string& name) {
            if (named++ >= lockerFirst) {
                return;
            }
            char line[4096];
            while (std::fgets(line, sizeof line, attempts) != nullptr && name + "\n" != line) {
            }
        };
        int failures = 0;
        for (int i = 0; i < saves; ++i) {
            named = 0;
            try {
                writeFileSafely(path, "save " + std::to_string(i));
            } catch (const ApplicationException&) {
                ++failures;
            }
            if (named <= lockerFirst) {
                failures += 10;
            }
        }
        beforeNamedTemporaryLock = nullptr;
        ::kill(locker, SIGKILL);
        ::waitpid(locker, nullptr, 0);
        return refusedUnnamedFiles < saves ? 4 : std::min(failures, 100);
    });
    EXPECT_EQ(status, 0) << "saves that failed (10 more for a save the other program never came first to)";
    EXPECT_EQ(readBinaryFile(path), "save " + std::to_string(saves - 1));
    EXPECT_EQ(entriesOf(folder.dir()), std::vector<std::string>{"doc.tvs"});
}

TEST(NewFile, ANameTakenInAnyWayIsNeitherReplacedNorWrittenThrough) {
    ScratchFolder folder("quenta-new-file");
    ScratchFolder elsewhere("quenta-new-file-elsewhere");
    elsewhere.write("kept.txt", "keep me");
    folder.write("file", "mine");
    std::filesystem::create_symlink(elsewhere.path("planted"), folder.path("dangling"));
    std::filesystem::create_symlink(elsewhere.path("kept.txt"), folder.path("link"));
    std::filesystem::create_directory(folder.path("folder"));
    ASSERT_EQ(::mkfifo(folder.path("fifo").c_str(), 0644), 0);
    const std::vector<std::string> taken = {"dangling", "fifo", "file", "folder", "link"};
    for (const std::string& name : taken) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isNameTaken(folder.path(name)));
        std::string reason;
        EXPECT_FALSE(tryWriteNewFile(folder.path(name), "new", reason));
        EXPECT_EQ(reason, std::strerror(EEXIST));
    }
    EXPECT_EQ(entriesOf(folder.dir()), taken);
    EXPECT_EQ(readBinaryFile(folder.path("file")), "mine");
    EXPECT_EQ(entriesOf(elsewhere.dir()), std::vector<std::string>{"kept.txt"});
    EXPECT_EQ(readBinaryFile(elsewhere.path("kept.txt")), "keep me");

    // A name taken while the new file is written is not taken from its owner.
    PendingFile file(folder.path("late"));
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("new", 3));
    ASSERT_TRUE(file.finish());
    std::filesystem::create_symlink(elsewhere.path("late"), folder.path("late"));
    EXPECT_FALSE(file.commit(false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path("late")));
    EXPECT_EQ(entriesOf(elsewhere.dir()), std::vector<std::string>{"kept.txt"});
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

TEST(SafeSave, AFileWhosePathIsNearTheSystemsLimitCanBeSavedAgain) {
    ScratchFolder folder("quenta-long-path");
    // Folders of 200 bytes down to a path of 4,090 bytes: the file's path
    // fits, while "." + its name + the mark beside it would not.
    std::string path = folder.dir().string();
    while (path.size() + 1 + 200 + 1 + 10 < 4090) {
        path += "/" + std::string(200, 'f');
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << std::strerror(errno);
    }
    const std::size_t nameLength = 4090 - path.size() - 1;
    path += "/" + std::string(nameLength, 'n');
    ASSERT_EQ(path.size(), 4090u);
    writeFileSafely(path, "first");
    writeFileSafely(path, "second");
    EXPECT_EQ(readBinaryFile(path), "second");
    EXPECT_EQ(entriesOf(std::filesystem::path(folderOf(path))),
              std::vector<std::string>{std::string(nameLength, 'n')});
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
