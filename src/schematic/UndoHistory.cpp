#include "schematic/UndoHistory.h"

#include <utility>

void UndoHistory::record(UndoEntry entry, size_t budget) {
    while (m_entries.size() > m_position) {
        m_bytes -= m_entries.back().cost();
        m_entries.pop_back();
    }
    m_bytes += entry.cost();
    m_entries.push_back(std::move(entry));
    m_position = m_entries.size();
    while (m_bytes > budget && m_entries.size() > 1) {
        m_bytes -= m_entries.front().cost();
        m_entries.pop_front();
        --m_position;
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
