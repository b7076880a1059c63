// Paths, reading whole files, the safe save, and folder listings.

#include "foundation/Files.h"

#include "foundation/Log.h"
#include "foundation/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

/// The whole of a regular file, refused before it is opened when it is none
/// (a FIFO would block the open, a device may never end) and refused beyond
/// `maxBytes`, so that a wrong file cannot exhaust memory.
std::string readAll(const std::string& path, std::size_t maxBytes) {
    requireRegularFile(path);
    // O_NONBLOCK: a FIFO put in the file's place after that test must not block the open either.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throwOpenFailure(path, errno);
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throwOpenFailure(path, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        throwNotRegular(path);
    }
    if (st.st_size > 0 && std::uintmax_t(st.st_size) > maxBytes) {
        throwTooLarge(path, maxBytes);
    }
    std::string content;
    content.reserve(std::size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwOpenFailure(path, errno);
        }
        if (n == 0) {
            return content;
        }
        // A file that grows while it is read is held to the same bound.
        if (content.size() + std::size_t(n) > maxBytes) {
            throwTooLarge(path, maxBytes);
        }
        content.append(buffer, std::size_t(n));
    }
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

/// Removes the temporary files that earlier saves in `folder` with this
/// stem left when they were killed. Only names with the program's mark are
/// looked at: a user's file never goes. A save in progress holds a lock on
/// its temporary file until it is renamed, so another instance's save is never
/// disturbed; links and folders stay.
void removeStaleTemporaries(const std::string& folder, const std::string& stem) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryName(entry->d_name, stem)) {
            stale.push_back(folder + entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& path : stale) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

/// Creates and locks a new temporary file; its path goes to `temp`. A file
/// that another save's clean-up removed between mkstemp and the lock (it was
/// not yet locked, so it looked stale) is made again. -1 with errno on failure.
int createLockedTemporary(const std::string& folder, const std::string& stem, std::string& temp) {
    for (;;) {
        std::string pattern = folder + stem + std::string(temporaryRandomLength, 'X');
        // mkostemp creates the file with mode 600, so a secret is never readable by others on the way.
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        // Marks the file as a save in progress for removeStaleTemporaries; the lock goes with the process.
        ::flock(fd, LOCK_EX);
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::lstat(pattern.c_str(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            temp = std::move(pattern);
            return fd;
        }
        ::close(fd);
    }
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

bool isReadOnlyFile(const std::string& path) {
    struct stat st {};
    int error = 0;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && isWriteProtected(path, st, error);
}

bool tryWriteFileSafely(const std::string& path, const std::string& content, std::string& reason,
                        FileAccess access) {
    auto fail = [&](int error) {
        reason = std::strerror(error);
        return false;
    };
    // A link stays a link: the file it names is the one replaced.
    std::string target;
    int error = 0;
    if (!resolveLinks(path, target, error)) {
        return fail(error);
    }
    const std::string folder = folderOf(target);
    const std::string name = fileNameOf(target);

    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    mode_t mode = 0;
    if (replacing) {
        if (isWriteProtected(target, old, error)) {
            return fail(error);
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
    const std::string stem = temporaryStem(folder, name);
    // Before the new copy takes its room on the disk.
    removeStaleTemporaries(folder, stem);

    std::string temp;
    const int fd = createLockedTemporary(folder, stem, temp);
    if (fd < 0) {
        return fail(errno);
    }
    auto abandon = [&](int failure) {
        ::unlink(temp.c_str());
        ::close(fd);
        return fail(failure);
    };
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return abandon(errno);
        }
        data += n;
        left -= std::size_t(n);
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
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return abandon(errno);
    }
    // Every byte is on the disk already (fsync), so a close that fails now
    // loses nothing; it is reported all the same.
    if (::close(fd) != 0) {
        return fail(errno);
    }
    return true;
}

void writeFileSafely(const std::string& path, const std::string& content, FileAccess access) {
    std::string reason;
    if (!tryWriteFileSafely(path, content, reason, access)) {
        throw ApplicationException("Could not write " + path + ": " + reason);
    }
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
