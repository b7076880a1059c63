// Paths, reading whole files, the safe save, and folder listings.

#include "foundation/Files.h"

#include "foundation/Log.h"
#include "foundation/Text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- Paths ----

std::string fileNameOf(const std::string& path) {
    std::size_t sep = path.rfind('/');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string folderOf(const std::string& path) {
    std::size_t sep = path.rfind('/');
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

bool isAbsolutePath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
        return true;
    }
    return path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':';
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    char last = folder.back();
    if (last == '/' || last == '\\') {
        return folder + name;
    }
    return folder + "/" + name;
}

std::string toSlashes(const std::string& path) {
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

// ---- Files and folders ----

namespace {

[[noreturn]] void throwOpenFailure(const std::string& path, int error) {
    throw ApplicationException("Failed to open " + path + " for reading: " + std::strerror(error));
}

[[noreturn]] void throwNotRegular(const std::string& path) {
    throw ApplicationException(path + " is not a regular file.");
}

[[noreturn]] void throwTooLarge(const std::string& path, std::size_t maxBytes) {
    throw ApplicationException(path + " is too large: more than " + std::to_string(maxBytes) +
                               " bytes, the most read of such a file.");
}

/// What a whole-file read found when it did not return the content.
struct ReadOutcome {
    enum Kind { Read, OpenFailed, NotRegular, TooLarge } kind = Read;
    int error = 0;
};

/// The whole of a regular file, refused beyond `maxBytes`, so that a wrong
/// file cannot exhaust memory; a FIFO or device is never read (it could block
/// or never end).
ReadOutcome readAllOf(const std::string& path, std::size_t maxBytes, std::string& content) {
    content.clear();
    const RegularFile file(path);
    if (!file.isOpen()) {
        return {file.isNotRegular() ? ReadOutcome::NotRegular : ReadOutcome::OpenFailed, file.error()};
    }
    struct stat st {};
    if (::fstat(file.descriptor(), &st) != 0) {
        return {ReadOutcome::OpenFailed, errno};
    }
    if (st.st_size > 0 && std::uintmax_t(st.st_size) > maxBytes) {
        return {ReadOutcome::TooLarge, 0};
    }
    content.reserve(std::size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.descriptor(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {ReadOutcome::OpenFailed, errno};
        }
        if (n == 0) {
            return {};
        }
        // A file that grows while it is read is held to the same bound.
        if (content.size() + std::size_t(n) > maxBytes) {
            content.clear();
            return {ReadOutcome::TooLarge, 0};
        }
        content.append(buffer, std::size_t(n));
    }
}

std::string readAll(const std::string& path, std::size_t maxBytes) {
    std::string content;
    const ReadOutcome outcome = readAllOf(path, maxBytes, content);
    switch (outcome.kind) {
    case ReadOutcome::Read:
        break;
    case ReadOutcome::OpenFailed:
        throwOpenFailure(path, outcome.error);
    case ReadOutcome::NotRegular:
        throwNotRegular(path);
    case ReadOutcome::TooLarge:
        throwTooLarge(path, maxBytes);
    }
    return content;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> listEntries(const std::string& folder, bool wantFolders, const std::string& suffix) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        return names;
    }
    std::string lowerSuffix = toLowerCase(suffix);
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') {
            continue;
        }
        if (isDirectory(joinPath(folder, name)) != wantFolders) {
            continue;
        }
        if (!lowerSuffix.empty()) {
            if (name.size() < lowerSuffix.size() ||
                toLowerCase(name.substr(name.size() - lowerSuffix.size())) != lowerSuffix) {
                continue;
            }
        }
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string withTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

} // namespace

void requireRegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throwNotRegular(path);
    }
}

std::string readTextFile(const std::string& path, std::size_t maxBytes) {
    std::string raw = readAll(path, maxBytes);
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c == 0 || c >= 128) {
            continue;
        }
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
            continue;
        }
        text += char(c);
    }
    return text;
}

std::string readBinaryFile(const std::string& path, std::size_t maxBytes) {
    return readAll(path, maxBytes);
}

bool tryReadBinaryFile(const std::string& path, std::string& content, std::string& reason,
                       std::size_t maxBytes) {
    const ReadOutcome outcome = readAllOf(path, maxBytes, content);
    switch (outcome.kind) {
    case ReadOutcome::Read:
        return true;
    case ReadOutcome::OpenFailed:
        reason = std::strerror(outcome.error);
        break;
    case ReadOutcome::NotRegular:
        reason = "it is not a regular file";
        break;
    case ReadOutcome::TooLarge:
        reason = "it is larger than " + std::to_string(maxBytes) + " bytes, the most read of such a file";
        break;
    }
    return false;
}

RegularFile::RegularFile(const std::string& path) {
    // What is plainly no regular file is not even opened: opening some
    // devices acts on them.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        m_notRegular = true;
        return;
    }
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and
    // is refused below; O_NOCTTY: a terminal never becomes the program's.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        m_error = errno;
        ::close(fd);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        m_notRegular = true;
        ::close(fd);
        return;
    }
    // Reads of a regular file wait as usual (the flag only spared the open).
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    m_fd = fd;
}

RegularFile::~RegularFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

int RegularFile::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

std::string RegularFile::reason() const {
    return m_notRegular ? std::string("it is not a regular file") : std::string(std::strerror(m_error));
}

void ignoreFileSizeSignal() {
    // Without this the first write past `ulimit -f` ends the process, unsaved
    // tabs and all; ignored, the write fails with EFBIG and the save reports it.
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string readUtf8TextFile(const std::string& path, std::size_t maxBytes) {
    std::string text = readAll(path, maxBytes);
    std::size_t bad = std::min(findInvalidUtf8(text), text.find('\0'));
    if (bad != std::string::npos) {
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bad), '\n');
        throw ApplicationException(path + " is not UTF-8 text (line " + std::to_string(line) +
                                   ").");
    }
    return text;
}

namespace {

/// Symbolic links followed this many times at most, as the system does.
constexpr int maxLinkHops = 40;

/// The file a save of `path` replaces: `path` itself, or where its chain of
/// symbolic links ends (a link to a missing file names the file to create).
/// False, with the error number in `error`, for a loop or an unreadable link.
bool resolveLinks(const std::string& path, std::string& target, int& error) {
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return true;
        }
        if (hops == maxLinkHops) {
            error = ELOOP;
            return false;
        }
        std::vector<char> buffer(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(target.c_str(), buffer.data(), buffer.size());
        if (n < 0 || std::size_t(n) >= buffer.size()) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        const std::string link(buffer.data(), std::size_t(n));
        target = link.starts_with('/') ? link : folderOf(target) + link;
    }
}

/// What the program's own temporary files carry between the name they save
/// and the six letters or digits that mkstemp puts in place of "XXXXXX".
constexpr std::string_view temporaryMark = ".quenta-save.";
constexpr std::size_t temporaryRandomLength = 6;

/// The part of a temporary name before its six random characters: "." + the
/// name + the mark. When that would make the name longer than the folder
/// takes, the visible name is cut (never inside a UTF-8 sequence); the mark stays.
std::string temporaryStem(const std::string& folder, const std::string& name) {
    long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) {
        nameMax = NAME_MAX;
    }
    const std::size_t overhead = 1 + temporaryMark.size() + temporaryRandomLength;
    std::size_t keep = name.size();
    if (keep + overhead > std::size_t(nameMax)) {
        keep = std::size_t(nameMax) > overhead ? std::size_t(nameMax) - overhead : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
            --keep;
        }
    }
    std::string stem = ".";
    stem.append(name, 0, keep);
    stem += temporaryMark;
    return stem;
}

/// A temporary file of a save: the stem and six letters or digits.
bool isTemporaryName(const std::string& entry, const std::string& stem) {
    if (entry.size() != stem.size() + temporaryRandomLength || entry.compare(0, stem.size(), stem) != 0) {
        return false;
    }
    return std::all_of(entry.end() - temporaryRandomLength, entry.end(),
                       [](char c) { return isAsciiLetter(c) || isAsciiDigit(c); });
}

/// The folder a save works in, open for the calls that name files relative
/// to it: a temporary file's own path may be longer than the system takes.
class FolderHandle {
public:
    explicit FolderHandle(const std::string& folder)
        : m_fd(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

/// Removes the temporary files that earlier saves in the folder with this
/// stem left when they were killed. Only names with the program's mark are
/// looked at: a user's file never goes. A save in progress holds a lock on
/// its temporary file until it is renamed, so another instance's save is never
/// disturbed; links and folders stay.
void removeStaleTemporaries(int folder, const std::string& stem) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return;
    }
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryName(entry->d_name, stem)) {
            stale.push_back(entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& name : stale) {
        const int fd =
            ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            isNamedBy(folder, name, fd)) {
            ::unlinkat(folder, name.c_str(), 0);
        }
        ::close(fd);
    }
}

/// Six letters or digits for a new temporary file's name.
std::string randomSuffix() {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[temporaryRandomLength] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        // Without the system's randomness the clock and a counter still
        // make names that the exclusive creation below can check.
        static uint64_t counter = 0;
        uint64_t mix =
            uint64_t(::getpid()) * 0x9E3779B97F4A7C15ull ^ uint64_t(std::time(nullptr)) ^ ++counter;
        for (unsigned char& byte : bytes) {
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            byte = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string suffix;
    for (unsigned char byte : bytes) {
        suffix += alphabet[byte % (sizeof alphabet - 1)];
    }
    return suffix;
}

/// A new file of the folder that has no name yet (O_TMPFILE), or -1 where
/// the file system makes none.
int createUnnamedFile(int folder) {
    // Mode 600 at first, so that a secret is never readable by others on the way.
    return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

/// Gives the unnamed file `fd` the name `name` in the folder. False with
/// errno: EEXIST when the name is taken, anything else when the system
/// links no such file here (no /proc, and no right to link a descriptor).
bool nameUnnamedFile(int fd, int folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

/// Only a lock that someone else holds (or a signal) is worth another try; a
/// file system that locks nothing (ENOLCK) would fail the same way again.
bool isLockedByAnother(int error) {
    return error == EWOULDBLOCK || error == EAGAIN || error == EINTR;
}

/// Creates and locks a new temporary file in the folder; its name goes to
/// `temp`. The lock is taken without waiting, and where the file system
/// allows it before the file has a name: a program that opens and locks
/// every new file it sees in the folder (a backup or indexing tool) then
/// finds it locked already. A file that someone else locked first (another
/// save's clean-up, which took it for a stale one, or any process at all) is
/// left for another name, again, for a few seconds at most; a file
/// that such a clean-up removed before the lock is made again. -1 with errno
/// on failure.
int createLockedTemporary(int folder, const std::string& stem, std::string& temp) {
    // Where names are the only way, a program that locks every new file may
    // come first many times in a row; a count of tries would make the save's
    // success a matter of its speed, a few seconds of new names do not.
    constexpr auto patience = std::chrono::seconds(5);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int failure = EEXIST;
    // Cleared for good once the file system makes or links no unnamed file:
    // the named way below reports whatever keeps the folder from taking one.
    bool unnamed = true;
    do {
        std::string name = stem + randomSuffix();
        if (unnamed) {
            const int fd = createUnnamedFile(folder);
            if (fd >= 0) {
                if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                    failure = errno;
                    ::close(fd);
                    if (!isLockedByAnother(failure)) {
                        errno = failure;
                        return -1;
                    }
                    continue;
                }
                if (nameUnnamedFile(fd, folder, name)) {
                    if (isNamedBy(folder, name, fd)) {
                        temp = std::move(name);
                        return fd;
                    }
                    ::close(fd);
                    continue;
                }
                const int error = errno;
                ::close(fd);
                if (error == EEXIST) {
                    continue;
                }
            }
            unnamed = false;
        }
        // Mode 600 at first, so that a secret is never readable by others on the way.
        const int fd =
            ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        // Marks the file as a save in progress for removeStaleTemporaries; the lock goes with the process.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            failure = errno;
            if (isNamedBy(folder, name, fd)) {
                ::unlinkat(folder, name.c_str(), 0);
            }
            ::close(fd);
            if (!isLockedByAnother(failure)) {
                errno = failure;
                return -1;
            }
            continue;
        }
        if (isNamedBy(folder, name, fd)) {
            temp = std::move(name);
            return fd;
        }
        ::close(fd);
    } while (std::chrono::steady_clock::now() < deadline);
    errno = failure;
    return -1;
}

/// An existing file that its mode or the system says may not be written
/// (the superuser passes every access check, so the mode is looked at too).
bool isWriteProtected(const std::string& path, const struct stat& st, int& error) {
    if (::access(path.c_str(), W_OK) != 0) {
        error = errno;
        return true;
    }
    if ((st.st_mode & 0222) == 0) {
        error = EACCES;
        return true;
    }
    return false;
}

} // namespace

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

bool isNamedBy(int folder, const std::string& name, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool isReadOnlyFile(const std::string& path) {
    struct stat st {};
    int error = 0;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && isWriteProtected(path, st, error);
}

std::string saveFailureMessage(const std::string& path, const SaveFailure& failure) {
    switch (failure.step) {
    case SaveStep::File:
        break;
    case SaveStep::Folder:
        return "Failed to create a file in " + failure.folder + " to save " + path + ": " + failure.reason;
    case SaveStep::Write:
        return "Failed to write " + path + ": " + failure.reason;
    }
    return "Failed to open " + path + " for writing: " + failure.reason;
}

bool tryWriteFileSafely(const std::string& path, const std::string& content, std::string& reason,
                        FileAccess access) {
    SaveFailure failure;
    if (tryWriteFileSafely(path, content, failure, access)) {
        return true;
    }
    reason = failure.reason;
    return false;
}

bool tryWriteFileSafely(const std::string& path, const std::string& content, SaveFailure& failure,
                        FileAccess access) {
    auto fail = [&](SaveStep step, int error) {
        failure.step = step;
        failure.reason = std::strerror(error);
        return false;
    };
    // A link stays a link: the file it names is the one replaced.
    std::string target;
    int error = 0;
    if (!resolveLinks(path, target, error)) {
        return fail(SaveStep::File, error);
    }
    const std::string folder = folderOf(target);
    const std::string name = fileNameOf(target);
    failure.folder = folder.empty() ? "./" : folder;

    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    mode_t mode = 0;
    if (replacing) {
        if (isWriteProtected(target, old, error)) {
            return fail(SaveStep::File, error);
        }
        mode = old.st_mode & 0777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (access == FileAccess::OwnerOnly) {
        mode = 0600;
    }
    const FolderHandle dir(folder);
    if (dir.fd() < 0) {
        return fail(SaveStep::Folder, errno);
    }
    const std::string stem = temporaryStem(folder, name);
    // Before the new copy takes its room on the disk.
    removeStaleTemporaries(dir.fd(), stem);

    std::string temp;
    const int fd = createLockedTemporary(dir.fd(), stem, temp);
    if (fd < 0) {
        return fail(SaveStep::Folder, errno);
    }
    auto abandon = [&](int failed) {
        ::unlinkat(dir.fd(), temp.c_str(), 0);
        ::close(fd);
        return fail(SaveStep::Write, failed);
    };
    if (!writeAll(fd, content.data(), content.size())) {
        return abandon(errno);
    }
    if (::fsync(fd) != 0) {
        return abandon(errno);
    }
    // Owner and group as before where the system allows it (a save by the
    // superuser leaves the user's file the user's), then the mode.
    if (replacing) {
        struct stat created {};
        if (::fstat(fd, &created) == 0 && (created.st_uid != old.st_uid || created.st_gid != old.st_gid)) {
            [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
        }
    }
    // Some file systems have no modes; their files are as the system makes them.
    ::fchmod(fd, mode);
    // The lock is held until the file has its final name: unlocked, another
    // process's save of the same file would take it for a stale one and remove it.
    if (::renameat(dir.fd(), temp.c_str(), dir.fd(), name.c_str()) != 0) {
        return abandon(errno);
    }
    // Every byte is on the disk already (fsync), so a close that fails now
    // loses nothing; it is reported all the same.
    if (::close(fd) != 0) {
        return fail(SaveStep::Write, errno);
    }
    return true;
}

void writeFileSafely(const std::string& path, const std::string& content, FileAccess access) {
    std::string reason;
    if (!tryWriteFileSafely(path, content, reason, access)) {
        throw ApplicationException("Could not write " + path + ": " + reason);
    }
}

PendingFile::PendingFile(const std::string& path) : m_folder(folderOf(path)), m_name(fileNameOf(path)) {}

PendingFile::~PendingFile() {
    if (m_fd >= 0 && !m_committed) {
        ::unlinkat(m_dir, m_temp.c_str(), 0);
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (m_dir >= 0) {
        ::close(m_dir);
    }
}

bool PendingFile::open() {
    m_dir = ::open(m_folder.empty() ? "." : m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_dir < 0) {
        return false;
    }
    const std::string stem = temporaryStem(m_folder, m_name);
    removeStaleTemporaries(m_dir, stem);
    m_fd = createLockedTemporary(m_dir, stem, m_temp);
    return m_fd >= 0;
}

bool PendingFile::write(const void* bytes, std::size_t size) {
    return writeAll(m_fd, static_cast<const char*>(bytes), size);
}

bool PendingFile::finish() {
    if (::fsync(m_fd) != 0) {
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Some file systems have no modes; their files are as the system makes them.
    ::fchmod(m_fd, 0666 & ~mask);
    return true;
}

bool PendingFile::commit(bool replace) {
    if (replace) {
        m_committed = ::renameat(m_dir, m_temp.c_str(), m_dir, m_name.c_str()) == 0;
    } else {
        m_committed = ::renameat2(m_dir, m_temp.c_str(), m_dir, m_name.c_str(), RENAME_NOREPLACE) == 0;
        if (!m_committed && errno == EINVAL) {
            // A file system that cannot rename without replacing still links only to a free name.
            m_committed = ::linkat(m_dir, m_temp.c_str(), m_dir, m_name.c_str(), 0) == 0;
            if (m_committed) {
                ::unlinkat(m_dir, m_temp.c_str(), 0);
            }
        }
    }
    if (!m_committed) {
        return false;
    }
    // Every byte is on the disk already; a failing close loses nothing.
    ::close(m_fd);
    m_fd = -1;
    return true;
}

std::string PendingFile::temporaryPath() const {
    return m_folder + m_temp;
}

bool tryWriteNewFile(const std::string& path, const std::string& content, std::string& reason) {
    PendingFile file(path);
    if (isNameTaken(path)) {
        errno = EEXIST;
    } else if (file.open() && file.write(content.data(), content.size()) && file.finish() &&
               file.commit(false)) {
        return true;
    }
    reason = std::strerror(errno);
    return false;
}

bool tryWriteUserFile(const std::string& path, const std::string& content, SaveFailure& failure) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        struct stat target {};
        if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &target) != 0 && errno == ENOENT) {
            failure.step = SaveStep::File;
            failure.reason = "it is a link to a file that does not exist";
            return false;
        }
        return tryWriteFileSafely(path, content, failure);
    }
    const std::string folder = folderOf(path);
    failure.folder = folder.empty() ? "./" : folder;
    PendingFile file(path);
    if (!file.open()) {
        failure.step = SaveStep::Folder;
    } else if (!file.write(content.data(), content.size()) || !file.finish()) {
        failure.step = SaveStep::Write;
    } else if (!file.commit(false)) {
        failure.step = SaveStep::File;
    } else {
        return true;
    }
    failure.reason = std::strerror(errno);
    return false;
}

bool isNameTaken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

int createLockedFile(int folder, const std::string& stem, std::string& name) {
    return createLockedTemporary(folder, stem, name);
}

bool tryReplaceFileInFolder(const std::string& folderPath, int folder, const std::string& name,
                            const std::string& content, SaveFailure& failure) {
    failure.folder = folderPath;
    auto fail = [&](SaveStep step, int error) {
        failure.step = step;
        failure.reason = std::strerror(error);
        return false;
    };
    struct stat old {};
    if (::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        return fail(SaveStep::File, errno);
    }
    if (!S_ISREG(old.st_mode)) {
        failure.step = SaveStep::File;
        failure.reason = "it is not a regular file";
        return false;
    }
    // The superuser passes every access check: the mode is looked at too.
    if ((old.st_mode & 0222) == 0) {
        return fail(SaveStep::File, EACCES);
    }
    if (::faccessat(folder, name.c_str(), W_OK, 0) != 0) {
        return fail(SaveStep::File, errno);
    }
    const std::string stem = temporaryStem(folderPath, name);
    removeStaleTemporaries(folder, stem);
    std::string temp;
    const int fd = createLockedTemporary(folder, stem, temp);
    if (fd < 0) {
        return fail(SaveStep::Folder, errno);
    }
    auto abandon = [&](int failed) {
        ::unlinkat(folder, temp.c_str(), 0);
        ::close(fd);
        return fail(SaveStep::Write, failed);
    };
    if (!writeAll(fd, content.data(), content.size())) {
        return abandon(errno);
    }
    if (::fsync(fd) != 0) {
        return abandon(errno);
    }
    struct stat created {};
    if (::fstat(fd, &created) == 0 && (created.st_uid != old.st_uid || created.st_gid != old.st_gid)) {
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 0777);
    // The name is replaced, whatever it is by now: nothing is written through it.
    if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) {
        return abandon(errno);
    }
    if (::close(fd) != 0) {
        return fail(SaveStep::Write, errno);
    }
    return true;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

bool isSpecialFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool directoryExists(const std::string& path) {
    return !path.empty() && isDirectory(path);
}

bool isFolderReachable(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    ::closedir(dir);
    return true;
}

std::vector<std::string> listFiles(const std::string& folder, const std::string& suffix) {
    return listEntries(folder, false, suffix);
}

std::vector<std::string> listSubFolders(const std::string& folder) {
    return listEntries(folder, true, "");
}

std::string getCurrentFolder() {
    std::vector<char> buffer(4096);
    if (!::getcwd(buffer.data(), buffer.size())) {
        return "./";
    }
    return withTrailingSlash(buffer.data());
}

std::string getApplicationDataFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) {
        return withTrailingSlash(xdg);
    }
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return withTrailingSlash(std::string(home) + "/.config");
    }
    return getCurrentFolder();
}

std::string getUserFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? withTrailingSlash(home) : getCurrentFolder();
}

std::string getProgramFolder() {
    const char* home = std::getenv("QUENTA_HOME");
    if (home && *home) {
        return withTrailingSlash(home);
    }
    std::vector<char> buffer(4096);
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        return getCurrentFolder();
    }
    return folderOf(std::string(buffer.data(), std::size_t(n)));
}

bool createFolder(const std::string& path, bool parents) {
    if (!parents) {
        return ::mkdir(path.c_str(), 0777) == 0;
    }
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (!isDirectory(partial) && ::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return isDirectory(path);
}

void extractSubFolder(const std::string& base, const std::string& path, char separator,
                      std::vector<std::string>& folders) {
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) {
        return;
    }
    std::size_t sep = path.find(separator, base.size());
    if (sep == std::string::npos) {
        throw internalError("extractSubFolder()",
                            std::string("Illegal path syntax; must end with ") + separator + ".");
    }
    std::string name = path.substr(base.size(), sep - base.size());
    if (std::find(folders.begin(), folders.end(), name) == folders.end()) {
        folders.push_back(name);
    }
}
