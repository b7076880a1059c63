#pragma once
/// Paths as the program stores them ("/" written, "/" or "\\" read), reading
/// whole files, the safe save that never loses the old file, and folders.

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
/// The whole file with only the bytes 1 to 127 kept; CR LF reads as LF.
/// Throws "Failed to open PATH for reading: REASON".
std::string readTextFile(const std::string& path);
/// The whole file, byte for byte. Throws like readTextFile.
std::string readBinaryFile(const std::string& path);
/// Who may read a saved file besides its owner.
enum class FileAccess {
    /// The mode of the file replaced, or the usual mode of a new file.
    Usual,
    /// The file holds a secret: mode 600 whatever the old file had.
    OwnerOnly,
};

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
/// - Temporary files that killed saves of the same file left are removed.
/// A file with other hard links becomes a file of its own: the other names
/// keep the old content (writing in place would lose the old file on a
/// failure half-way).
void writeFileSafely(const std::string& path, const std::string& content,
                     FileAccess access = FileAccess::Usual);
/// writeFileSafely for callers with a message of their own: false, with the
/// system's text for the error in `reason`, when the file could not be written.
bool tryWriteFileSafely(const std::string& path, const std::string& content, std::string& reason,
                        FileAccess access = FileAccess::Usual);
/// An existing file (through links) that a save would refuse: the system
/// denies writing, or its mode has no write bit.
bool isReadOnlyFile(const std::string& path);
bool fileExists(const std::string& path);
/// True only for folders.
bool directoryExists(const std::string& path);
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
