/*
 * Keeps paths with their check marks in insertion order; addFile's linear search keeps each path
 * unique, so the lookup by path can stop at its first match.
 */
#include "shell/SaveFilesList.h"

#include "foundation/Files.h"
#include "foundation/Text.h"

void SaveFilesList::clear() {
    m_files.clear();
}

bool SaveFilesList::addFile(const std::string& path) {
    for (const Entry& entry : m_files) {
        if (entry.path == path) {
            return false;
        }
    }
    m_files.push_back({path, true});
    return true;
}

bool SaveFilesList::isChecked(const std::string& path) const {
    for (const Entry& entry : m_files) {
        if (entry.path == path) {
            return entry.checked;
        }
    }
    return false;
}

void SaveFilesList::setAllChecked(bool checked) {
    for (Entry& entry : m_files) {
        entry.checked = checked;
    }
}

// An index outside the list makes getFile throw std::out_of_range.
std::string SaveFilesList::lineText(int i, bool fullPath) const {
    const std::string& path = getFile(i);
    return fullPath ? path : fileNameOf(path);
}
