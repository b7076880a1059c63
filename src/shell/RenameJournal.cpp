#include "shell/RenameJournal.h"

#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view journalStem = ".quenta-rename.";
constexpr std::size_t journalRandomLength = 6;
/// The first line, then the format's version: in version 1 every journal
/// lists all of its rename's journals; from version 2 on only the first
/// (the head) does, and each other lists the head and itself, so that the
/// journals of a rename over N folders hold N paths, not N times N.
constexpr std::string_view journalHeader = "quenta-rename ";
constexpr char journalVersion = '2';
/// "end " + 16 hex digits + "\n": the checksum of everything before it.
constexpr std::size_t trailerLength = 4 + 16 + 1;
/// Far beyond any rename (its files are read whole into memory), small
/// enough that a wrong file is refused before it is read for long.
constexpr uint64_t maxJournalBytes = uint64_t(4) << 30;
constexpr uint64_t maxGroupJournals = 4096;
constexpr uint64_t maxJournalFiles = 100000;
constexpr uint64_t maxPathBytes = 4096;
/// A journal's path: any folder the system names, then the journal's name.
constexpr uint64_t maxJournalPathBytes = maxPathBytes + journalStem.size() + journalRandomLength;
constexpr uint64_t maxNameBytes = 255;

// ---- Checksum ----

constexpr uint64_t prime1 = 11400714785074694791ull;
constexpr uint64_t prime2 = 14029467366897019727ull;
constexpr uint64_t prime3 = 1609587929392839161ull;
constexpr uint64_t prime4 = 9650029242287828579ull;
constexpr uint64_t prime5 = 2870177450012600261ull;

uint64_t rotateLeft(uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

uint64_t load64(const unsigned char* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

uint64_t mixRound(uint64_t accumulator, uint64_t input) {
    return rotateLeft(accumulator + input * prime2, 31) * prime1;
}

/// A 64-bit checksum taken piece by piece: a journal cut short or damaged,
/// and a file changed since, are told by it.
class Checksum {
public:
    void update(const char* data, std::size_t size) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        m_length += size;
        if (m_buffered > 0) {
            const std::size_t take = std::min(size, sizeof m_buffer - m_buffered);
            std::memcpy(m_buffer + m_buffered, bytes, take);
            m_buffered += take;
            bytes += take;
            size -= take;
            if (m_buffered < sizeof m_buffer) {
                return;
            }
            stripe(m_buffer);
            m_buffered = 0;
        }
        for (; size >= sizeof m_buffer; bytes += sizeof m_buffer, size -= sizeof m_buffer) {
            stripe(bytes);
        }
        std::memcpy(m_buffer, bytes, size);
        m_buffered = size;
    }
    void update(std::string_view text) { update(text.data(), text.size()); }
    uint64_t value() const {
        uint64_t hash = 0;
        if (m_length >= sizeof m_buffer) {
            hash = rotateLeft(m_lanes[0], 1) + rotateLeft(m_lanes[1], 7) + rotateLeft(m_lanes[2], 12) +
                   rotateLeft(m_lanes[3], 18);
            for (const uint64_t lane : m_lanes) {
                hash = (hash ^ mixRound(0, lane)) * prime1 + prime4;
            }
        } else {
            hash = prime5;
        }
        hash += m_length;
        std::size_t at = 0;
        for (; at + 8 <= m_buffered; at += 8) {
            hash = rotateLeft(hash ^ mixRound(0, load64(m_buffer + at)), 27) * prime1 + prime4;
        }
        for (; at < m_buffered; ++at) {
            hash = rotateLeft(hash ^ (m_buffer[at] * prime5), 11) * prime1;
        }
        hash ^= hash >> 33;
        hash *= prime2;
        hash ^= hash >> 29;
        hash *= prime3;
        hash ^= hash >> 32;
        return hash;
    }

private:
    void stripe(const unsigned char* bytes) {
        for (int lane = 0; lane < 4; ++lane) {
            m_lanes[lane] = mixRound(m_lanes[lane], load64(bytes + 8 * lane));
        }
    }
    uint64_t m_lanes[4] = {prime1 + prime2, prime2, 0, 0 - prime1};
    unsigned char m_buffer[32] = {};
    std::size_t m_buffered = 0;
    uint64_t m_length = 0;
};

uint64_t checksumOf(std::string_view text) {
    Checksum sum;
    sum.update(text);
    return sum.value();
}

std::string hex16(uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) {
        text[std::size_t(i)] = digits[value & 15];
    }
    return text;
}

// ---- Writing ----

/// What one journal holds: its group's id and journals, and its files.
struct EntryText {
    std::string name;
    uint64_t before = 0;
    std::string_view after;
};

/// Puts the journal's bytes through `put` (false stops it), checksum last.
template <typename Put>
bool putJournal(char version, const std::string& id, const std::vector<std::string>& journals,
                const std::vector<EntryText>& entries, Put put) {
    Checksum sum;
    const auto piece = [&](std::string_view text) {
        sum.update(text);
        return put(text);
    };
    const auto counted = [&](std::string_view text) {
        return piece(std::to_string(text.size()) + " ") && piece(text) && piece("\n");
    };
    if (!piece(journalHeader) || !piece(std::string{version, '\n'}) || !piece("id " + id + "\n") ||
        !piece("journals " + std::to_string(journals.size()) + "\n")) {
        return false;
    }
    for (const std::string& journal : journals) {
        if (!counted(journal)) {
            return false;
        }
    }
    if (!piece("files " + std::to_string(entries.size()) + "\n")) {
        return false;
    }
    for (const EntryText& entry : entries) {
        if (!counted(entry.name) || !piece(hex16(entry.before) + "\n") || !counted(entry.after)) {
            return false;
        }
    }
    return put("end " + hex16(sum.value()) + "\n");
}

bool writeAll(int fd, std::string_view text) {
    return ::writeAll(fd, text.data(), text.size());
}

std::string randomId() {
    uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != ssize_t(sizeof value)) {
        value = uint64_t(::getpid()) * prime1 ^ uint64_t(std::time(nullptr)) * prime2 ^
                uint64_t(::clock()) * prime3;
    }
    return hex16(value);
}

/// The folder and name of the file a save of `path` replaces, links followed.
std::pair<std::string, std::string> savedFile(const std::string& path) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    if (error) {
        target = std::filesystem::absolute(path, error);
    }
    std::string folder = target.parent_path().string();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return {folder, target.filename().string()};
}

// ---- Reading ----

/// Reads a file (a journal, or a file it names) front to back, each byte once, taking its checksum.
class JournalReader {
public:
    JournalReader(int fd, uint64_t end) : m_fd(fd), m_end(end) {}

    uint64_t offset() const { return m_offset; }
    const Checksum& checksum() const { return m_sum; }

    /// `size` bytes, appended to `out` when given, and to `also`'s checksum.
    bool take(uint64_t size, std::string* out, Checksum* also = nullptr) {
        if (size > m_end - m_offset) {
            return false;
        }
        while (size > 0) {
            if (m_at == m_filled && !fill()) {
                return false;
            }
            const std::size_t n = std::size_t(std::min<uint64_t>(size, m_filled - m_at));
            const char* data = m_buffer.data() + m_at;
            m_sum.update(data, n);
            if (also != nullptr) {
                also->update(data, n);
            }
            if (out != nullptr) {
                out->append(data, n);
            }
            m_at += n;
            m_offset += n;
            size -= n;
        }
        return true;
    }
    bool literal(std::string_view text) {
        std::string read;
        return take(text.size(), &read) && read == text;
    }
    /// A decimal number of at most `max`, then `end`.
    bool number(uint64_t max, char end, uint64_t& value) {
        value = 0;
        std::string digit;
        for (int count = 0;; ++count) {
            digit.clear();
            if (!take(1, &digit)) {
                return false;
            }
            if (digit[0] == end && count > 0) {
                return true;
            }
            if (!isAsciiDigit(digit[0]) || count == 19) {
                return false;
            }
            value = value * 10 + uint64_t(digit[0] - '0');
            if (value > max) {
                return false;
            }
        }
    }
    bool hex(uint64_t& value) {
        std::string text;
        if (!take(16, &text)) {
            return false;
        }
        value = 0;
        for (const char c : text) {
            const int digit = isAsciiDigit(c) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) {
                return false;
            }
            value = value << 4 | uint64_t(digit);
        }
        return true;
    }
    /// "N TEXT\n" with N at most `max`.
    bool counted(uint64_t max, std::string& text) {
        uint64_t size = 0;
        text.clear();
        return number(max, ' ', size) && take(size, &text) && literal("\n");
    }

private:
    bool fill() {
        m_at = 0;
        m_filled = 0;
        for (;;) {
            const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            m_filled = std::size_t(n);
            return true;
        }
    }
    int m_fd;
    uint64_t m_end;
    uint64_t m_offset = 0;
    std::vector<char> m_buffer = std::vector<char>(std::size_t(1) << 16);
    std::size_t m_at = 0;
    std::size_t m_filled = 0;
    Checksum m_sum;
};

/// One file a journal names, with where its new text lies in the journal.
struct JournalFile {
    std::string name;
    uint64_t before = 0;
    uint64_t after = 0;
    uint64_t offset = 0;
    uint64_t length = 0;
};

struct ParsedJournal {
    std::string id;
    /// The journals it lists (left empty when read with `Listed::Skipped`).
    std::vector<std::string> journals;
    std::vector<JournalFile> files;
};

/// Whether a read keeps the journals a journal lists: those of the journal
/// found and of its head are used; those of every other journal of the
/// rename only checked, so that a rename over many folders is read in
/// memory that grows with the number of its journals alone.
enum class Listed { Kept, Skipped };

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && !RenameJournal::isJournalName(name);
}

/// Reads the whole journal: false, with why, for one cut short or damaged.
bool parseJournal(int fd, ParsedJournal& journal, std::string& reason, Listed listed = Listed::Kept) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    const uint64_t size = uint64_t(st.st_size);
    if (size > maxJournalBytes) {
        reason = "it is larger than " + std::to_string(maxJournalBytes) + " bytes";
        return false;
    }
    std::string trailer(trailerLength, '\0');
    if (size < trailerLength ||
        ::pread(fd, trailer.data(), trailerLength, off_t(size - trailerLength)) != ssize_t(trailerLength) ||
        !trailer.starts_with("end ") || trailer.back() != '\n') {
        reason = "it ends before its last line";
        return false;
    }
    JournalReader reader(fd, size - trailerLength);
    const auto damaged = [&] {
        reason = "it is damaged at byte " + std::to_string(reader.offset());
        return false;
    };
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    uint64_t count = 0;
    std::string version;
    if (!reader.literal(journalHeader) || !reader.take(1, &version) || version[0] < '1' ||
        version[0] > journalVersion || !reader.literal("\n") || !reader.literal("id ") ||
        !reader.take(16, &journal.id) ||
        !std::all_of(journal.id.begin(), journal.id.end(),
                     [](char c) { return isAsciiLetter(c) || isAsciiDigit(c); }) ||
        !reader.literal("\n") || !reader.literal("journals ") ||
        !reader.number(maxGroupJournals, '\n', count)) {
        return damaged();
    }
    std::string path;
    for (uint64_t i = 0; i < count; ++i) {
        if (!reader.counted(maxJournalPathBytes, path) || !path.starts_with('/') ||
            path.find('\0') != std::string::npos || !RenameJournal::isJournalName(fileNameOf(path))) {
            return damaged();
        }
        if (listed == Listed::Kept) {
            journal.journals.push_back(path);
        }
    }
    if (!reader.literal("files ") || !reader.number(maxJournalFiles, '\n', count)) {
        return damaged();
    }
    for (uint64_t i = 0; i < count; ++i) {
        JournalFile file;
        Checksum after;
        if (!reader.counted(maxNameBytes, file.name) || !isPlainName(file.name) || !reader.hex(file.before) ||
            !reader.literal("\n") || !reader.number(FileLimit::document, ' ', file.length)) {
            return damaged();
        }
        file.offset = reader.offset();
        if (!reader.take(file.length, nullptr, &after) || !reader.literal("\n")) {
            return damaged();
        }
        file.after = after.value();
        journal.files.push_back(std::move(file));
    }
    if (reader.offset() != size - trailerLength) {
        return damaged();
    }
    if (trailer.substr(4, 16) != hex16(reader.checksum().value())) {
        reason = "its checksum does not match";
        return false;
    }
    return true;
}

enum class Opened { Yes, Missing, Busy, NotAJournal, Unresolved, Failed };

/// Opens `folder` (absolute, ending in "/") one name at a time from the
/// root, following no link and taking no "." or "..": the descriptor is the
/// folder the path names as written, whatever is swapped in meanwhile, and
/// what is done in it goes through the descriptor alone.
Opened openResolvedFolder(const std::string& folder, int& fd, std::string& reason) {
    fd = -1;
    if (!folder.starts_with('/') || !folder.ends_with('/')) {
        return Opened::Unresolved;
    }
    int at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) {
        reason = std::strerror(errno);
        return Opened::Failed;
    }
    for (std::size_t start = 1; start < folder.size();) {
        const std::size_t end = folder.find('/', start);
        const std::string name = folder.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == "." || name == "..") {
            ::close(at);
            return Opened::Unresolved;
        }
        // A folder that may not be listed is still entered.
        int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (next < 0 && errno == EACCES) {
            next = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int error = errno;
            struct stat named {};
            const bool link =
                ::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(named.st_mode);
            ::close(at);
            reason = std::strerror(error);
            errno = error;
            return link                                  ? Opened::Unresolved
                   : error == ENOENT || error == ENOTDIR ? Opened::Missing
                                                         : Opened::Failed;
        }
        ::close(at);
        at = next;
    }
    fd = at;
    return Opened::Yes;
}

std::function<void(const std::string&)>& folderOpenedHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

/// A journal of a group, open and locked by this process.
struct GroupJournal {
    std::string folder;
    std::string name;
    int folderFd = -1;
    int fd = -1;
    ParsedJournal parsed;
    /// The original's journal, reached from a copy of its project: read, never written.
    bool othersOwn = false;
    std::string path() const { return folder + name; }
    GroupJournal() = default;
    GroupJournal(GroupJournal&& other) noexcept { *this = std::move(other); }
    GroupJournal& operator=(GroupJournal&& other) noexcept {
        std::swap(folder, other.folder);
        std::swap(name, other.name);
        std::swap(folderFd, other.folderFd);
        std::swap(fd, other.fd);
        std::swap(parsed, other.parsed);
        std::swap(othersOwn, other.othersOwn);
        return *this;
    }
    ~GroupJournal() {
        if (fd >= 0) {
            ::close(fd);
        }
        if (folderFd >= 0) {
            ::close(folderFd);
        }
    }
    void remove() const { ::unlinkat(folderFd, name.c_str(), 0); }
};

/// Opens `folder` for its journals, through no link.
Opened openJournalFolder(const std::string& folder, GroupJournal& journal, std::string& reason) {
    journal.folder = folder;
    return openResolvedFolder(folder, journal.folderFd, reason);
}

/// Opens and locks the journal `name` of the folder open in `journal`
/// without waiting and without following a link: a rename in progress holds its lock.
Opened openJournalIn(const std::string& name, GroupJournal& journal, std::string& reason) {
    journal.name = name;
    // What is plainly no regular file is not even opened: opening some devices acts on them.
    if (struct stat named{}; ::fstatat(journal.folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                             !S_ISREG(named.st_mode)) {
        return Opened::NotAJournal;
    }
    journal.fd =
        ::openat(journal.folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (journal.fd < 0) {
        reason = std::strerror(errno);
        return errno == ENOENT ? Opened::Missing : errno == ELOOP ? Opened::NotAJournal : Opened::Failed;
    }
    struct stat st {};
    if (::fstat(journal.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return Opened::NotAJournal;
    }
    if (::flock(journal.fd, LOCK_EX | LOCK_NB) != 0) {
        reason = std::strerror(errno);
        return errno == EWOULDBLOCK ? Opened::Busy : Opened::Failed;
    }
    // Removed (by a rename that finished) between the open and the lock.
    return isNamedBy(journal.folderFd, name, journal.fd) ? Opened::Yes : Opened::Missing;
}

/// The checksum of a regular file of the folder, not read through a link;
/// false when it is no such file or can't be read.
bool checksumOfFile(int folder, const std::string& name, uint64_t& value, std::string& reason) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > FileLimit::document) {
        reason = "it is not a regular file of the size the rename wrote";
        ::close(fd);
        return false;
    }
    JournalReader reader(fd, uint64_t(st.st_size));
    const bool read = reader.take(uint64_t(st.st_size), nullptr);
    ::close(fd);
    if (!read) {
        reason = "it could not be read";
        return false;
    }
    value = reader.checksum().value();
    return true;
}

bool readAt(int fd, uint64_t offset, uint64_t length, std::string& text) {
    text.resize(std::size_t(length));
    for (uint64_t done = 0; done < length;) {
        const ssize_t n = ::pread(fd, text.data() + done, std::size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += uint64_t(n);
    }
    return true;
}

std::string joined(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
        text += (text.empty() ? "" : ", ") + path;
    }
    return text;
}

/// A message names up to this many files in its line; more are counted, and
/// listed one a line below it, so that hundreds stay readable in the pane.
constexpr std::size_t filesInOneLine = 5;

std::string listed(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
        text += "\n" + path;
    }
    return text;
}

/// Gives every file of a whole group its new text; false when one could not
/// be written (the journals then stay for the next open). A file changed
/// since, or a link in its place, is left as it is: the rename is then not
/// finished, and the files that took it and those that did not are named.
bool finishGroup(std::vector<GroupJournal>& group) {
    std::vector<std::string> written;
    std::vector<std::string> renamed;
    std::vector<std::string> left;
    bool failed = false;
    for (const GroupJournal& journal : group) {
        if (journal.othersOwn) {
            continue;
        }
        for (const JournalFile& file : journal.parsed.files) {
            const std::string path = journal.folder + file.name;
            uint64_t now = 0;
            std::string reason;
            if (!checksumOfFile(journal.folderFd, file.name, now, reason)) {
                Log::error(path + " was left as it is by the rename that was cut short: " + reason + ".");
                left.push_back(path);
                continue;
            }
            if (now == file.after) {
                renamed.push_back(path);
                continue;
            }
            if (now != file.before) {
                Log::error(path + " changed after a rename was cut short, and was left as it is.");
                left.push_back(path);
                continue;
            }
            std::string text;
            SaveFailure failure;
            if (!readAt(journal.fd, file.offset, file.length, text) || checksumOf(text) != file.after) {
                Log::error(journal.path() +
                           " could not be read again; the rename is finished at the next open.");
                failed = true;
            } else if (!tryReplaceFileInFolder(journal.folder, journal.folderFd, file.name, text, failure)) {
                Log::error(saveFailureMessage(path, failure) + "; the rename is finished at the next open.");
                failed = true;
            } else {
                written.push_back(path);
                renamed.push_back(path);
            }
        }
    }
    for (const GroupJournal& journal : group) {
        ::fsync(journal.folderFd);
    }
    if (failed) {
        return false;
    }
    for (const GroupJournal& journal : group) {
        if (!journal.othersOwn) {
            journal.remove();
        }
    }
    const bool inOneLine = renamed.size() + left.size() <= filesInOneLine;
    const auto count = [](const std::vector<std::string>& paths) { return std::to_string(paths.size()); };
    if (!left.empty()) {
        // The files left call by the name the others no longer give: said as
        // a failure, never as a rename finished.
        const std::string head = "A rename that was cut short could not be finished";
        if (inOneLine) {
            Log::error(renamed.empty() ? head + ": none of its files took it (" + joined(left) + ")."
                                       : head + ", and its files now disagree: " + joined(renamed) +
                                             " took it; " + joined(left) + " did not.");
        } else {
            Log::error(renamed.empty() ? head + ": none of its " + count(left) + " files took it:" + listed(left)
                                       : head + ", and its files now disagree: " + count(renamed) +
                                             " took it, " + count(left) + " did not.\nTook it:" +
                                             listed(renamed) + "\nDid not:" + listed(left));
        }
        return true;
    }
    const std::string head = "A rename that was cut short was finished: ";
    if (written.empty()) {
        Log::warning(head + "every file had taken it already.");
    } else if (written.size() <= filesInOneLine) {
        Log::warning(head + joined(written) + " took it.");
    } else {
        Log::warning(head + count(written) + " files took it:" + listed(written));
    }
    return true;
}

/// Whether the files of the journals at hand disagree: some hold their new
/// text, others the text the rename replaced. The rename was then cut short
/// while its files were replaced, when every journal of it was whole: its
/// journals are never dropped.
bool filesDisagree(const std::vector<const GroupJournal*>& journals) {
    bool renamed = false;
    bool old = false;
    for (const GroupJournal* journal : journals) {
        for (const JournalFile& file : journal->parsed.files) {
            uint64_t now = 0;
            std::string reason;
            if (file.before == file.after || !checksumOfFile(journal->folderFd, file.name, now, reason)) {
                continue;
            }
            renamed = renamed || now == file.after;
            old = old || now == file.before;
            if (renamed && old) {
                return true;
            }
        }
    }
    return false;
}

/// What became of a journal that a journal lists, when it was looked for.
enum class Reached { Journal, FolderAway, Gone, Busy, Unresolved, Failed };

/// Opens and locks the journal `path` that a journal lists.
Reached openListed(const std::string& path, GroupJournal& journal, std::string& reason) {
    Opened opened = openJournalFolder(folderOf(path), journal, reason);
    if (opened == Opened::Missing) {
        return Reached::FolderAway;
    }
    if (opened == Opened::Yes) {
        if (folderOpenedHook()) {
            folderOpenedHook()(journal.folder);
        }
        opened = openJournalIn(fileNameOf(path), journal, reason);
    }
    switch (opened) {
    case Opened::Yes:
        return Reached::Journal;
    case Opened::Missing:
    case Opened::NotAJournal:
        return Reached::Gone;
    case Opened::Busy:
        return Reached::Busy;
    case Opened::Unresolved:
        return Reached::Unresolved;
    case Opened::Failed:
        break;
    }
    return Reached::Failed;
}

/// Where the journal found lies, against the path it lists itself by.
enum class Placement {
    /// At that path.
    Listed,
    /// Its folder was moved or renamed since (a project folder): nothing has its name there now.
    Moved,
    /// A copy: the place it was listed at holds a file of its name (the
    /// original, still in place, or another project's file).
    Copied,
};

/// Which of the journals that `found` lists is `found` itself: the one its
/// path names or else, for a journal whose folder was moved, renamed or
/// copied since (a project folder), the one listed under its name that is
/// not where it was listed. The size of the list when neither; false (with
/// the path) when that path leads through a link.
bool findSelf(const GroupJournal& found, std::size_t& self, Placement& placement, std::string& unresolved) {
    const std::vector<std::string>& listed = found.parsed.journals;
    self = listed.size();
    placement = Placement::Listed;
    std::size_t elsewhere = listed.size();
    Placement elsewherePlacement = Placement::Moved;
    int candidates = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::string& path = listed[i];
        if (fileNameOf(path) != found.name) {
            continue;
        }
        int fd = -1;
        std::string reason;
        switch (openResolvedFolder(folderOf(path), fd, reason)) {
        case Opened::Yes: {
            struct stat named {};
            if (isNamedBy(fd, found.name, found.fd)) {
                self = i;
            } else {
                elsewhere = i;
                ++candidates;
                elsewherePlacement =
                    ::fstatat(fd, found.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT
                        ? Placement::Moved
                        : Placement::Copied;
            }
            ::close(fd);
            if (self == i) {
                return true;
            }
            break;
        }
        case Opened::Missing:
            elsewhere = i;
            elsewherePlacement = Placement::Moved;
            ++candidates;
            break;
        case Opened::Unresolved:
            unresolved = path;
            return false;
        case Opened::Busy:
        case Opened::NotAJournal:
        case Opened::Failed:
            break;
        }
    }
    if (candidates == 1) {
        self = elsewhere;
        placement = elsewherePlacement;
    }
    return true;
}

/// Finishes or drops the group of the journal `name` found in `folder`.
/// While a folder of the group cannot be reached (moved, or on a disk not
/// mounted) every journal stays and nothing changes: the journal there may
/// be whole, and dropping the others would leave the rename half done for
/// good. A journal is never dropped while the files of the journals at hand
/// disagree.
void recoverGroup(const std::string& folder, const std::string& name, std::unordered_set<std::string>& kept,
                  std::unordered_set<std::string>& keptFiles) {
    GroupJournal found;
    std::string reason;
    Opened opened = openJournalFolder(folder, found, reason);
    if (opened == Opened::Yes) {
        opened = openJournalIn(name, found, reason);
    }
    switch (opened) {
    case Opened::Yes:
        break;
    case Opened::Failed:
        Log::error(folder + name + " could not be read: " + reason +
                   ". A rename that was cut short may have left its files disagreeing.");
        return;
    case Opened::Missing:
    case Opened::Busy:
    case Opened::NotAJournal:
    case Opened::Unresolved:
        return;
    }
    if (!parseJournal(found.fd, found.parsed, reason)) {
        // Written whole before the first file was replaced: the rename changed no file.
        found.remove();
        Log::warning("A rename that was cut short before it changed any file was dropped: its journal " +
                     found.path() + " was incomplete (" + reason + ") and was removed.");
        return;
    }
    const auto damaged = [&found](const std::string& why) {
        found.remove();
        Log::warning("The rename journal " + found.path() + " was damaged (" + why + ") and was removed.");
    };
    // Said once: the rename's other journals, found in other folders of the
    // same open, are kept with it.
    if (kept.count(found.parsed.id) != 0) {
        return;
    }
    // The files of the journals at hand stay the rename's until it is finished.
    const auto keep = [&kept, &keptFiles, &found](const std::string& message,
                                                  const std::vector<const GroupJournal*>& atHand) {
        kept.insert(found.parsed.id);
        for (const GroupJournal* journal : atHand) {
            for (const JournalFile& file : journal->parsed.files) {
                keptFiles.insert(journal->folder + file.name);
            }
        }
        Log::error(message);
    };
    const auto unresolved = [](const std::string& path) {
        // Journals are recorded by their resolved paths: one named through a
        // folder link could lead the rename's files out of their folders.
        return "it names " + path + ", a path that does not resolve to itself";
    };
    const std::vector<std::string>& ownList = found.parsed.journals;
    std::size_t self = 0;
    Placement placement = Placement::Listed;
    if (std::string through; !findSelf(found, self, placement, through)) {
        damaged(unresolved(through));
        return;
    }
    if (self == ownList.size()) {
        if (filesDisagree({&found})) {
            keep("A rename that was cut short could not be finished, and its files may disagree: its "
                 "journal " +
                 found.path() + " does not name itself. The journal was kept.",
                 {&found});
            return;
        }
        damaged("it does not name itself");
        return;
    }
    const std::string ownPath = ownList[self];
    // A journal found where it was not listed came with its folder: the
    // journals listed below the folder it was listed in are looked for at
    // the same place below the folder it lies in, never where they were
    // (another project may be there now). Those listed elsewhere stay
    // where they were; for a copy they are the original's: checked, but
    // neither written nor removed.
    const std::string listedFolder = folderOf(ownPath);
    const auto placed = [&](const std::string& path) {
        return placement != Placement::Listed && path.starts_with(listedFolder)
                   ? found.folder + path.substr(listedFolder.size())
                   : path;
    };
    const auto othersOwn = [&](const std::string& path) {
        return placement == Placement::Copied && !path.starts_with(listedFolder);
    };

    std::vector<GroupJournal> group;
    std::vector<std::string> away;
    std::vector<std::string> lost;
    // The head, listed first, lists every journal of the rename (as each
    // journal of version 1 does); another journal lists the head and itself.
    std::vector<std::string> headList;
    const std::vector<std::string>* listed = &ownList;
    const auto reach = [&](const std::string& listedPath, GroupJournal& journal, Listed lists) {
        const std::string path = placed(listedPath);
        journal.othersOwn = othersOwn(listedPath);
        switch (openListed(path, journal, reason)) {
        case Reached::Journal:
            // Another rename's journal, or one cut short: not this rename's to use.
            if (!parseJournal(journal.fd, journal.parsed, reason, lists) ||
                journal.parsed.id != found.parsed.id) {
                lost.push_back(path);
                return Reached::Gone;
            }
            return Reached::Journal;
        case Reached::FolderAway:
            away.push_back(folderOf(path));
            return Reached::FolderAway;
        case Reached::Gone:
            lost.push_back(path);
            return Reached::Gone;
        case Reached::Busy:
            return Reached::Busy;
        case Reached::Unresolved:
            return Reached::Unresolved;
        case Reached::Failed:
            break;
        }
        Log::error(path + " could not be read: " + reason +
                   ". A rename that was cut short may have left its files disagreeing.");
        return Reached::Failed;
    };
    bool complete = true;
    if (self != 0) {
        GroupJournal head;
        switch (reach(ownList[0], head, Listed::Kept)) {
        case Reached::Journal:
            if (head.parsed.journals.empty() || head.parsed.journals[0] != ownList[0] ||
                std::find(head.parsed.journals.begin(), head.parsed.journals.end(), ownPath) ==
                    head.parsed.journals.end()) {
                lost.push_back(placed(ownList[0]));
                complete = false;
                break;
            }
            headList = std::move(head.parsed.journals);
            head.parsed.journals.clear();
            listed = &headList;
            group.push_back(std::move(head));
            break;
        case Reached::FolderAway:
        case Reached::Gone:
            complete = false;
            break;
        case Reached::Busy:
        case Reached::Failed:
            return;
        case Reached::Unresolved:
            damaged(unresolved(placed(ownList[0])));
            return;
        }
    }
    for (std::size_t i = self != 0 ? 1 : 0; complete && i < listed->size(); ++i) {
        const std::string& path = (*listed)[i];
        if (path == ownPath) {
            continue;
        }
        GroupJournal other;
        switch (reach(path, other, Listed::Skipped)) {
        case Reached::Journal:
            group.push_back(std::move(other));
            break;
        case Reached::FolderAway:
        case Reached::Gone:
            break;
        case Reached::Busy:
        case Reached::Failed:
            return;
        case Reached::Unresolved:
            if (listed == &ownList) {
                damaged(unresolved(placed(path)));
                return;
            }
            lost.push_back(placed(path));
            break;
        }
    }
    std::vector<const GroupJournal*> atHand = {&found};
    for (const GroupJournal& journal : group) {
        atHand.push_back(&journal);
    }
    if (!away.empty()) {
        keep("A rename that was cut short could not be finished: " +
             std::string(away.size() == 1 ? "its folder " : "its folders ") + joined(away) +
             " cannot be reached. Its journals were kept, and its files may disagree until an open that "
             "reaches every folder it changed finishes it.",
             atHand);
        return;
    }
    if (!lost.empty()) {
        if (filesDisagree(atHand)) {
            keep("A rename that was cut short could not be finished, and its files may disagree: " +
                 std::string(lost.size() == 1 ? "its journal " : "its journals ") + joined(lost) +
                 (lost.size() == 1 ? " is" : " are") +
                 " missing or incomplete. The journals found were kept.",
                 atHand);
            return;
        }
        // The journals are all written before the first file is replaced and
        // removed after the last: with one gone, no file or every file changed.
        found.remove();
        for (const GroupJournal& journal : group) {
            if (!journal.othersOwn) {
                journal.remove();
            }
        }
        Log::warning("The journal " + found.path() +
                     " of a rename that was cut short was removed: the rename had changed none of its files, "
                     "or all of them.");
        return;
    }
    const std::string id = found.parsed.id;
    group.insert(group.begin(), std::move(found));
    if (!finishGroup(group)) {
        // Every file that could not be written was named: the rename's
        // journals in the other folders of this open say nothing more.
        kept.insert(id);
        for (const GroupJournal& journal : group) {
            for (const JournalFile& file : journal.parsed.files) {
                keptFiles.insert(journal.folder + file.name);
            }
        }
    }
}

/// A rename, and the open that finishes it, hold two descriptors for each
/// of up to `maxGroupJournals` folders: more than the soft limit most
/// sessions start with (1,024). The soft limit is raised towards the hard
/// one, as far as such a rename needs with room for the rest of the
/// program; a hard limit below that is left to say "Too many open files"
/// where it is met.
void raiseOpenFileLimit() {
    constexpr rlim_t needed = 4 * maxGroupJournals;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed &&
        limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(limit.rlim_max, needed);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::vector<std::string> journalsIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (RenameJournal::isJournalName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool RenameJournal::isJournalName(const std::string& name) {
    return name.size() == journalStem.size() + journalRandomLength && name.starts_with(journalStem) &&
           std::all_of(name.end() - journalRandomLength, name.end(),
                       [](char c) { return isAsciiLetter(c) || isAsciiDigit(c); });
}

std::string RenameJournal::text(const std::string& id, const std::vector<std::string>& journals,
                                const std::vector<Entry>& entries, int version) {
    std::vector<EntryText> texts;
    for (const Entry& entry : entries) {
        texts.push_back({entry.name, checksumOf(entry.before), entry.after});
    }
    std::string text;
    putJournal(char('0' + version), id, journals, texts, [&text](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}

RenameJournal::~RenameJournal() {
    close(false);
}

void RenameJournal::close(bool remove) {
    for (Journal& journal : m_journals) {
        if (remove) {
            ::unlinkat(journal.folderFd, journal.name.c_str(), 0);
        }
        if (journal.fd >= 0) {
            ::close(journal.fd);
        }
        ::close(journal.folderFd);
    }
    m_journals.clear();
}

bool RenameJournal::write(const std::vector<File>& files, std::string& error) {
    // Every file's checksum first: the journals are made only then, so that
    // one cut short lies in the folder for as short a time as can be.
    std::vector<std::string> folders;
    std::unordered_map<std::string, std::size_t> folderIndex;
    std::vector<std::vector<EntryText>> entries;
    for (const File& file : files) {
        auto [folder, name] = savedFile(file.path);
        const auto [found, added] = folderIndex.try_emplace(folder, folders.size());
        if (added) {
            folders.push_back(folder);
            entries.emplace_back();
        }
        entries[found->second].push_back({name, checksumOf(*file.before), *file.after});
    }
    // What the next open could not read back would be dropped there as a
    // rename that changed no file: such a rename is refused before it starts.
    const std::size_t journalNameBytes = journalStem.size() + journalRandomLength;
    if (folders.size() > maxGroupJournals) {
        error = "it would change files in " + std::to_string(folders.size()) + " folders, more than the " +
                std::to_string(maxGroupJournals) + " its journals can name";
        return false;
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].size() + journalNameBytes > maxJournalPathBytes) {
            error = "the path of its journal in " + folders[i] + " would be longer than " +
                    std::to_string(maxJournalPathBytes) + " bytes";
        } else if (entries[i].size() > maxJournalFiles) {
            error = "it would change " + std::to_string(entries[i].size()) + " files in " + folders[i] +
                    ", more than the " + std::to_string(maxJournalFiles) + " its journal can name";
        }
        for (const EntryText& entry : entries[i]) {
            if (!error.empty()) {
                break;
            }
            if (entry.name.size() > maxNameBytes || !isPlainName(entry.name) ||
                entry.after.size() > FileLimit::document) {
                error = "its journal could not name " + folders[i] + entry.name + " and its new text";
            }
        }
        if (!error.empty()) {
            return false;
        }
    }
    raiseOpenFileLimit();
    for (const std::string& folder : folders) {
        Journal journal;
        journal.folder = folder;
        std::string reason;
        const Opened opened = openResolvedFolder(folder, journal.folderFd, reason);
        if (opened == Opened::Unresolved) {
            reason = "the folder is reached through a link";
        } else if (opened == Opened::Yes &&
                   (journal.fd = createLockedFile(journal.folderFd, std::string(journalStem), journal.name)) <
                       0) {
            reason = std::strerror(errno);
        }
        if (journal.fd < 0) {
            error = "Failed to create a file in " + folder + " for the rename's journal: " + reason;
            if (journal.folderFd >= 0) {
                ::close(journal.folderFd);
            }
            close(true);
            return false;
        }
        m_journals.push_back(std::move(journal));
    }
    std::vector<std::string> paths;
    for (const Journal& journal : m_journals) {
        paths.push_back(journal.folder + journal.name);
    }
    const std::string id = randomId();
    for (std::size_t i = 0; i < m_journals.size(); ++i) {
        const Journal& journal = m_journals[i];
        // The head lists the rename's journals; each other one the head and itself.
        std::vector<std::string> headAndSelf;
        if (i > 0) {
            headAndSelf = {paths[0], paths[i]};
        }
        const std::vector<std::string>& listed = i == 0 ? paths : headAndSelf;
        uint64_t size = 0;
        putJournal(journalVersion, id, listed, entries[i], [&size](std::string_view piece) {
            size += piece.size();
            return true;
        });
        std::string buffer;
        const auto put = [&](std::string_view piece) {
            // Small pieces go together; a file's text goes as it is.
            if (buffer.size() + piece.size() > (std::size_t(1) << 16)) {
                if (!writeAll(journal.fd, buffer)) {
                    return false;
                }
                buffer.clear();
                if (piece.size() > (std::size_t(1) << 16)) {
                    return writeAll(journal.fd, piece);
                }
            }
            buffer += piece;
            return true;
        };
        if (size > maxJournalBytes) {
            error = "its journal in " + journal.folder + " would be larger than " +
                    std::to_string(maxJournalBytes) + " bytes";
        } else if (!putJournal(journalVersion, id, listed, entries[i], put) ||
                   !writeAll(journal.fd, buffer) || ::fsync(journal.fd) != 0) {
            error = "Failed to write " + paths[i] + ": " + std::strerror(errno);
        }
        if (!error.empty()) {
            close(true);
            return false;
        }
    }
    // The journals' names are on the disk before the first file is replaced.
    for (const Journal& journal : m_journals) {
        if (::fsync(journal.folderFd) != 0 && errno != EBADF && errno != EINVAL) {
            error = "Failed to write " + journal.folder + ": " + std::strerror(errno);
            close(true);
            return false;
        }
    }
    return true;
}

void RenameJournal::finish() {
    // Every file written went into one of these folders: its new name is on
    // the disk before the journal that would finish it goes.
    for (const Journal& journal : m_journals) {
        ::fsync(journal.folderFd);
    }
    close(true);
}

void RenameJournal::drop() {
    close(true);
}

void RenameRecovery::recover(const std::vector<std::string>& paths) {
    // A project's members may lie in as many folders as a rename's journals.
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        std::string folder = savedFile(path).first;
        if (m_folders.insert(folder).second) {
            folders.push_back(std::move(folder));
        }
    }
    if (!folders.empty()) {
        raiseOpenFileLimit();
    }
    for (const std::string& folder : folders) {
        for (const std::string& name : journalsIn(folder)) {
            recoverGroup(folder, name, m_kept, m_keptFiles);
        }
    }
}

bool RenameRecovery::keeps(const std::string& path) const {
    if (m_keptFiles.empty()) {
        return false;
    }
    const auto [folder, name] = savedFile(path);
    return m_keptFiles.count(folder + name) != 0;
}

void recoverRenames(const std::vector<std::string>& paths) {
    RenameRecovery().recover(paths);
}

void setRenameFolderOpenedHook(std::function<void(const std::string& folder)> hook) {
    folderOpenedHook() = std::move(hook);
}
