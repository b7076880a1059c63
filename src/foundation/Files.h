#pragma once
/// Paths as the program stores them ("/" written, "/" or "\\" read), reading
/// whole files, the safe save that never loses the old file, and folders.

#include <cstddef>
#include <string>
#include <vector>

// ---- Paths ----
/// What follows the last "/" ("\" is a character of a file name here).
std::string fileNameOf(const std::string& path);
/// Everything up to and including the last "/" (empty without one).
std::string folderOf(const std::string& path);
/// Absolute when it starts with "/" or "\" or with a drive letter and ":"
/// ("C:..."); a ":" further on is a character of a file name.
bool isAbsolutePath(const std::string& path);
/// Joins with "/" added only when `folder` does not already end in a separator.
std::string joinPath(const std::string& folder, const std::string& name);
/// Every "\" turned into "/".
std::string toSlashes(const std::string& path);

// ---- Files and folders ----
/// The most that a whole-file read takes of a file, by what the file holds:
/// far beyond any real file of the kind, and small enough that a wrong file
/// (a link to /dev/zero, a disk image) is refused before it exhausts memory.
struct FileLimit {
    /// XML documents: projects, schematics, blocks, options.
    static constexpr std::size_t document = std::size_t(256) << 20;
    /// Lustre and VHDL sources.
    static constexpr std::size_t source = std::size_t(64) << 20;
    /// Code-generation templates.
    static constexpr std::size_t codeTemplate = std::size_t(16) << 20;
    /// Symbol pictures (metafiles).
    static constexpr std::size_t picture = std::size_t(64) << 20;
};

/// Refuses, without opening it, a path that exists but is no regular file
/// (a FIFO, a device, a folder): "PATH is not a regular file.". A missing
/// file passes; its open reports it.
void requireRegularFile(const std::string& path);

/// A regular file open for reading. The file is opened first, without ever
/// waiting (a FIFO put in its place does not block the open, a terminal does
/// not become the program's), and the open file is tested: anything but a
/// regular file is closed again at once. Testing the name before opening it
/// would leave a moment in which a link could be swapped. Reads block as usual.
class RegularFile {
public:
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    /// The descriptor while open, -1 after a failure.
    int descriptor() const { return m_fd; }
    /// Hands the descriptor over to the caller, who closes it from then on.
    int release();
    /// After a failure: the file is something else than a regular file.
    bool isNotRegular() const { return m_notRegular; }
    /// After a failure: the system's error number of the open (0 for a file that is not regular).
    int error() const { return m_error; }
    /// After a failure, without the path: the system's text, or "it is not a regular file".
    std::string reason() const;

private:
    int m_fd = -1;
    int m_error = 0;
    bool m_notRegular = false;
};
/// The whole file with only the bytes 1 to 127 kept; CR LF reads as LF.
/// Throws "Failed to open PATH for reading: REASON", requireRegularFile's
/// refusal, or "PATH is too large: more than N bytes, the most read of such a
/// file." beyond `maxBytes`.
std::string readTextFile(const std::string& path, std::size_t maxBytes = FileLimit::source);
/// The whole file, byte for byte. Throws like readTextFile.
std::string readBinaryFile(const std::string& path, std::size_t maxBytes = FileLimit::document);
/// readBinaryFile for callers with a message of their own: false, with the
/// reason in `reason` (the system's text, "it is not a regular file", or "it
/// is larger than N bytes, the most read of such a file").
bool tryReadBinaryFile(const std::string& path, std::string& content, std::string& reason,
                       std::size_t maxBytes = FileLimit::document);
/// Makes a write past the file-size limit (`ulimit -f`) fail with "File too
/// large" instead of ending the process. Called once at program start.
void ignoreFileSizeSignal();
/// The whole file, byte for byte, when it is UTF-8 text: a text that a user
/// edits and that is written back as it was. A file that is not (a byte that
/// is no UTF-8, or a zero byte) is refused with ApplicationException
/// "PATH is not UTF-8 text (line N)."; failing to
/// read it throws like readTextFile.
std::string readUtf8TextFile(const std::string& path, std::size_t maxBytes = FileLimit::source);
/// Who may read a saved file besides its owner.
enum class FileAccess {
    /// The mode of the file replaced, or the usual mode of a new file.
    Usual,
    /// The file holds a secret: mode 600 whatever the old file had.
    OwnerOnly,
};

/// Where a safe save stopped, so that its message sends the user the right way.
enum class SaveStep {
    /// The file itself may not be written (its mode, the system, a loop of links).
    File,
    /// No new file can be made in the file's folder, which a save needs first.
    Folder,
    /// Putting the new content on the disk failed (a full disk, the file-size limit).
    Write,
};

/// Why a safe save failed: the step, the system's text, and the folder the
/// temporary file was to be made in.
struct SaveFailure {
    SaveStep step = SaveStep::File;
    std::string reason;
    std::string folder;
};

/// The message of a failed save of `path`, for the step that failed:
/// "Failed to open PATH for writing: REASON", "Failed to create a file in
/// FOLDER to save PATH: REASON" or "Failed to write PATH: REASON".
std::string saveFailureMessage(const std::string& path, const SaveFailure& failure);

/// Writes `content` to a temporary file in the same folder, checks every write
/// and the close, then renames it over `path`. On failure nothing is renamed and
/// ApplicationException "Could not write PATH: REASON" is thrown.
///
/// What the save keeps:
/// - A symbolic link stays a link: the file it names is replaced, and the
///   temporary file sits beside that file.
/// - The replaced file's mode, and its owner and group where the system allows it.
/// - A file without write permission is refused with the system's reason
///   ("Permission denied" also for the superuser when no write bit is set).
/// - Every name the folder takes can be saved: the temporary file, named "." +
///   the name + ".quenta-save." + six letters or digits, has its visible name
///   cut when it would be too long, and is reached from its open folder, so
///   that a path near the system's limit is no obstacle either.
/// - The new temporary file is locked without waiting, and where the file
///   system allows it before the folder shows it, so that a program that
///   locks every new file there cannot take it first; one that someone else
///   locked first is left for another name, and so on for a few seconds
///   (never a fixed number of names: where the file system makes no file
///   without a name, such a program may come first many times in a row).
/// - Temporary files with that mark that killed saves of the same file left are
///   removed; a user's file that only looks alike never is, nor the locked
///   temporary file of a save in progress (the lock is held until the rename).
/// A file with other hard links becomes a file of its own: the other names
/// keep the old content (writing in place would lose the old file on a
/// failure half-way).
void writeFileSafely(const std::string& path, const std::string& content,
                     FileAccess access = FileAccess::Usual);
/// writeFileSafely for callers with a message of their own: false, with the
/// system's text for the error in `reason`, when the file could not be written.
bool tryWriteFileSafely(const std::string& path, const std::string& content, std::string& reason,
                        FileAccess access = FileAccess::Usual);
/// tryWriteFileSafely with the step that failed.
bool tryWriteFileSafely(const std::string& path, const std::string& content, SaveFailure& failure,
                        FileAccess access = FileAccess::Usual);
/// A new file written beside `path` under a hidden temporary name with the
/// program's mark, as a save's (".NAME.quenta-save.Ab12Cd"), which gives it
/// `path`'s name only when it is whole: a download, an export or any file
/// that the program names itself. Opening it first removes the temporary
/// files that killed saves or downloads of `path` left; it is locked from its
/// creation until it takes its name, so that another instance never takes it
/// for one of those, and it is removed again unless it takes its name.
/// Failures return false with errno set.
class PendingFile {
public:
    explicit PendingFile(const std::string& path);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool open();
    /// Every byte or false (ENOSPC when the disk takes none).
    bool write(const void* bytes, std::size_t size);
    /// Flushes the bytes to the disk and gives the file the usual mode of a new file.
    bool finish();
    /// Gives the file `path`'s name. With `replace`, what had the name (a
    /// file, or a link itself, never what it leads to) goes; without, a name
    /// that anything has taken meanwhile fails with EEXIST.
    bool commit(bool replace);
    /// Where the file is while it is written, for messages.
    std::string temporaryPath() const;

private:
    std::string m_folder;
    std::string m_name;
    std::string m_temp;
    int m_dir = -1;
    int m_fd = -1;
    bool m_committed = false;
};
/// Writes `content` as the new file `path`, whole or not at all, when
/// nothing has the name: a name taken in any way (a file, a link, dangling or
/// not, a folder, a FIFO) fails with the system's "File exists" in `reason`,
/// and nothing is ever written through a link.
bool tryWriteNewFile(const std::string& path, const std::string& content, std::string& reason);
/// A file the user named in a folder of their choosing (an export, generated
/// code): an existing file, or the file a link leads to, is replaced as
/// tryWriteFileSafely replaces it; a name that nothing has is created only
/// while nothing has it, so that a file or link placed there meanwhile is
/// neither replaced nor written through; and a link that leads to no file is
/// refused ("it is a link to a file that does not exist"), since the file
/// would be made where the user never looked.
bool tryWriteUserFile(const std::string& path, const std::string& content, SaveFailure& failure);
/// Anything at all has this name: a file, a link (dangling or not), a folder, a FIFO.
bool isNameTaken(const std::string& path);
/// Writes every byte to `fd`, or returns false with errno set (ENOSPC when
/// the disk takes none).
bool writeAll(int fd, const char* data, std::size_t size);
/// The open file `fd` is still the one that `name` in the open folder
/// `folder` names (a link there is not followed).
bool isNamedBy(int folder, const std::string& name, int fd);
/// A new file in the open folder `folder`, made as a save's temporary file
/// is (created exclusively, never through a link, mode 600, locked without
/// waiting), named `stem` + six letters or digits; its name goes to `name`.
/// The lock lasts until the descriptor is closed. -1 with errno on failure.
int createLockedFile(int folder, const std::string& stem, std::string& name);
/// Replaces the regular file `name` of the open folder `folder` (whose path
/// is `folderPath`) as a save does, but only that entry of the folder: a
/// link in its place is refused, never followed. False with the step that failed.
bool tryReplaceFileInFolder(const std::string& folderPath, int folder, const std::string& name,
                            const std::string& content, SaveFailure& failure);
/// An existing file (through links) that a save would refuse: the system
/// denies writing, or its mode has no write bit.
bool isReadOnlyFile(const std::string& path);
/// A readable regular file (through links), tested without opening it, so
/// that a FIFO never blocks the test.
bool fileExists(const std::string& path);
/// Something that exists but is no regular file: a FIFO, a device, a folder.
bool isSpecialFile(const std::string& path);
/// True only for folders.
bool directoryExists(const std::string& path);
/// A folder that exists and can be listed: a file missing from it is gone,
/// while one in a folder that is not (a disk not mounted) is away.
bool isFolderReachable(const std::string& folder);
/// Names (without folder) of the plain files in `folder` whose names end in
/// `suffix` (case-insensitive), sorted by byte order; hidden files left out.
std::vector<std::string> listFiles(const std::string& folder, const std::string& suffix = "");
/// Names of the sub-folders of `folder`, sorted, hidden ones left out.
std::vector<std::string> listSubFolders(const std::string& folder);
/// The process's current folder, ending in "/".
std::string getCurrentFolder();
/// The folder of per-user settings: $XDG_CONFIG_HOME or ~/.config, ending in "/".
std::string getApplicationDataFolder();
/// The user's home folder (`HOME`) with a closing "/"; the current folder without one.
std::string getUserFolder();
/// The program folder: $QUENTA_HOME when set, else the executable's folder; ends in "/".
std::string getProgramFolder();
/// Creates one folder (its parent must exist), or all missing levels when `parents`.
bool createFolder(const std::string& path, bool parents = false);
/// Appends the first path segment of `path` below `base` to `folders` unless
/// already there. Throws an internal error when no separator follows.
void extractSubFolder(const std::string& base, const std::string& path, char separator,
                      std::vector<std::string>& folders);
