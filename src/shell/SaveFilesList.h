#pragma once
/// What the save-files dialog keeps: the modified files offered for saving
/// before a project closes, in the order they were added, each once, each
/// with its check mark. The dialog's lines show a path whole or only its
/// file name.
///
///     add "/p/a.tvs", "/p/A.tvs", "/p/a.tvs"  -> two lines, both checked
///     line of "/p/a.tvs": "a.tvs", or "/p/a.tvs" with full paths shown

#include <string>
#include <vector>

class SaveFilesList {
public:
    void clear();
    /// Appends an exactly new path, checked; false for one already listed.
    bool addFile(const std::string& path);
    /// False for a path never added.
    bool isChecked(const std::string& path) const;
    int getFileCount() const { return int(m_files.size()); }

    const std::string& getFile(int i) const { return m_files.at(std::size_t(i)).path; }
    bool isCheckedAt(int i) const { return m_files.at(std::size_t(i)).checked; }
    void setChecked(int i, bool checked) { m_files.at(std::size_t(i)).checked = checked; }
    void setAllChecked(bool checked);
    /// The line's text: the path, or what follows its last separator.
    std::string lineText(int i, bool fullPath) const;

private:
    struct Entry {
        std::string path;
        bool checked = true;
    };
    std::vector<Entry> m_files;
};
