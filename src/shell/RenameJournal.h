#pragma once
/// What makes a rename's files change as one, though each is replaced on its
/// own: before the first file is replaced, every new text goes into a journal
/// in the folder of each file (one journal per folder: the first, the head,
/// lists them all, each other one the head and itself), written whole and
/// synced; after the last, the journals go. A rename cut short (a kill, a
/// crash, a power cut) leaves them, and the next open of a file in such a
/// folder finishes the rename when every journal was written whole, and
/// drops them when one is cut short or gone: the rename had then changed no
/// file (a journal cut short), or every file (some journals removed
/// already). While a folder of the rename cannot be reached, its journals
/// stay for an open that reaches every folder; a journal whose own folder
/// was moved or copied since is finished where it lies, with the journals
/// listed below that folder looked for below the folder it lies in. Journals are never dropped
/// while the files they name disagree. A journal is read as any file from
/// the user's folder is: bounded, and every fault is said, never followed.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

class RenameJournal {
public:
    /// A file the rename replaces: its path as the rename writes it, the
    /// bytes it holds now and its new text.
    struct File {
        std::string path;
        const std::string* before = nullptr;
        const std::string* after = nullptr;
    };

    RenameJournal() = default;
    /// Journals neither finished nor dropped stay, for the next open to finish.
    ~RenameJournal();
    RenameJournal(const RenameJournal&) = delete;
    RenameJournal& operator=(const RenameJournal&) = delete;

    /// Writes the journals, synced, their folders included, and holds them
    /// locked: another process's open leaves them to this one. False, with
    /// the message in `error` and no journal left, when one can't be written.
    bool write(const std::vector<File>& files, std::string& error);
    /// Every file took its new text: the folders are synced and the journals removed.
    void finish();
    /// Every file holds its old text again: the journals are removed.
    void drop();

    /// The name of every journal: the mark, then six letters or digits.
    static bool isJournalName(const std::string& name);
    /// The bytes of a journal with the group's `id` (16 hex digits), the
    /// paths of the group's journals, and its files (names in its folder,
    /// each with its old bytes and its new text).
    struct Entry {
        std::string name;
        std::string before;
        std::string after;
    };
    /// `version`: that of the journals written now, or 1, as written before
    /// only the head listed the rename's journals.
    static std::string text(const std::string& id, const std::vector<std::string>& journals,
                            const std::vector<Entry>& entries, int version = 2);

private:
    struct Journal {
        std::string folder;
        std::string name;
        int folderFd = -1;
        int fd = -1;
    };
    void close(bool remove);
    std::vector<Journal> m_journals;
};

/// Finishes or drops what renames cut short left in the folders of the
/// files about to be opened (their folders as a save writes them, links
/// followed) and says so in the log. A file is written only when it still
/// holds the text the rename replaced, and never through a link: a journal
/// names files of its own folder alone. Journals locked by a rename in
/// progress are left to it. One open may recover in steps (a project's
/// file, then its members): each folder is looked at once, and a rename
/// that must wait is said once.
class RenameRecovery {
public:
    void recover(const std::vector<std::string>& paths);
    /// Whether `path` (links followed) is a file of a rename that was kept
    /// for a later open: a save of it now would leave it disagreeing with
    /// the others for good.
    bool keeps(const std::string& path) const;

private:
    std::unordered_set<std::string> m_folders;
    /// The ids of the renames kept for a later open.
    std::unordered_set<std::string> m_kept;
    /// The files of the journals of those renames found, as the journals name them.
    std::unordered_set<std::string> m_keptFiles;
};

/// Recovers in one step: `RenameRecovery().recover(paths)`.
void recoverRenames(const std::vector<std::string>& paths);

/// For tests: `hook` is called with the folder of each journal that a
/// journal names, once that folder is open and before it is used, so that a
/// test can put a link in its place at that moment. Empty: no call.
void setRenameFolderOpenedHook(std::function<void(const std::string& folder)> hook);
