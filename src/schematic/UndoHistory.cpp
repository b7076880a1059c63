#include "schematic/UndoHistory.h"

#include <utility>

void UndoHistory::record(UndoEntry entry, size_t budget) {
    while (m_entries.size() > m_position) {
        m_bytes -= m_entries.back().cost();
        m_entries.pop_back();
    }
    if (m_entries.empty()) {
        entry.continuesEdit = false; // the history ended inside the edit: what follows stands alone
    }
    m_bytes += entry.cost();
    m_entries.push_back(std::move(entry));
    m_position = m_entries.size();

    size_t newestEdit = m_entries.size() - 1;
    while (newestEdit > 0 && m_entries[newestEdit].continuesEdit) {
        --newestEdit;
    }
    while (m_bytes > budget && newestEdit > 0) {
        // The oldest edit goes with every step that continues it.
        do {
            m_bytes -= m_entries.front().cost();
            m_entries.pop_front();
            --m_position;
            --newestEdit;
        } while (newestEdit > 0 && m_entries.front().continuesEdit);
    }
}

void UndoHistory::clear() {
    m_entries.clear();
    m_position = 0;
    m_bytes = 0;
}

std::string UndoHistory::undoText() const {
    return canUndo() ? m_entries[m_position - 1].description : std::string();
}

std::string UndoHistory::redoText() const {
    return canRedo() ? m_entries[m_position].description : std::string();
}

void UndoHistory::exchangeText(UndoEntry& entry, std::string text) {
    m_bytes = m_bytes - entry.xml.size() + text.size();
    entry.xml = std::move(text);
}
