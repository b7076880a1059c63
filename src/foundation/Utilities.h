#pragma once
/// Small pure helpers on 8-bit strings that the whole program shares (case
/// folding, identifiers, number syntax, locators, number texts, colours),
/// the date and time texts of log entries, and the file and folder helpers.
///
/// Number conversions never depend on the C locale: Qt sets the locale from
/// the user's settings, and a saved file must read back the same everywhere.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ---- Identifiers and characters ----
std::string toLowerCase(const std::string& text);
/// Letters and "_" kept, digits only after the first kept character, scan
/// stops at the first "."; an empty result is "Unnamed" ("3d model.tvs" -> "dmodel").
std::string makeIdentifier(const std::string& text);
std::string removeMarkupCharacters(const std::string& text);
bool isIdentifier(const std::string& text);
int countCharacter(std::string_view text, char c);
bool isWhitespace(char c);
inline bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// ---- Number syntax ----
bool isInteger(std::string_view text);
bool isReal(std::string_view text);

// ---- Locators "first:second.third" ----
void splitLocator(const std::string& locator, std::string& first, std::string& second, std::string& third);

// ---- Numbers to text ----
std::string toString(int value);
std::string toString(unsigned value);
std::string toString(unsigned short value);
std::string toString(char value);
std::string toString(long value);
std::string toString(long long value);
std::string toString(unsigned long value);
std::string toString(unsigned long long value);
std::string toString(float value);
/// "%.6g" in the C locale: 0.333333, 100, 1e+06.
/// Appends the code point as UTF-8 (one to four bytes; the caller keeps it at or below 0x10FFFF).
void appendUtf8(std::string& out, uint32_t code);

std::string toString(double value);

// ---- Text to numbers (C library rules, locale-free) ----
/// The first "," becomes "." and the text is read like strtod: leading
/// blanks skipped, stops at the first character that does not fit, 0 when
/// nothing fits. "2,5" -> 2.5, "1,5,3" -> 1.5.
double parseReal(const std::string& text);
/// strtod without the comma rule.
double parseDouble(const std::string& text);
/// Read as a signed decimal long (strtol rules), saturated to the 32-bit range.
int32_t parseLong(const std::string& text);

// ---- Colours ----
/// Optional leading "0x" (lower-case x), then hex digits read right to left,
/// any other character counting as 0, summed in 32 bits. Never fails.
int32_t parseHex(const std::string& text);
/// "0x" and eight upper-case hex digits: 255 -> "0x000000FF".
std::string toHexText(int32_t value);

// ---- Date and time ----
using Clock = std::function<std::chrono::system_clock::time_point()>;
/// Replaces the clock behind the date and time texts; an empty clock restores the system clock.
void setClock(Clock clock);
/// Local date as "YYYY-MM-DD".
std::string currentDateText();
/// Local time as "HH:MM:SS".
std::string currentTimeText();

// ---- Paths ----
/// What follows the last "/" or "\".
std::string fileNameOf(const std::string& path);
/// Everything up to and including the last "/" or "\" (empty without one).
std::string folderOf(const std::string& path);
/// Absolute when it starts with "/" or "\" or contains ":".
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
