#include "schematic/UndoHistory.h"

#include "foundation/ApplicationException.h"

#include <utility>
#include <vector>

void UndoHistory::dropRedoEntries() {
    while (m_entries.size() > m_position) {
        m_bytes -= m_entries.back().cost();
        m_entries.pop_back();
    }
}

void UndoHistory::dropOlderEntries() {
    while (m_position > 0) {
        m_bytes -= m_entries.front().cost();
        m_entries.pop_front();
        --m_position;
    }
}

void UndoHistory::keepBudget(size_t budget) {
    while (m_bytes > budget && m_entries.size() > 1 && m_position > 1) {
        m_bytes -= m_entries.front().cost();
        m_entries.pop_front();
        --m_position;
    }
}

void UndoHistory::startStep(std::string_view before) {
    dropRedoEntries();
    if (!leadsFrom(before)) {
        dropOlderEntries();
    }
}

void UndoHistory::record(std::string description, std::string_view before, std::string_view after,
                         size_t budget) {
    startStep(before);
    UndoEntry entry;
    entry.description = std::move(description);
    entry.delta = TextDelta::between(before, after);
    m_bytes += entry.cost();
    m_entries.push_back(std::move(entry));
    m_position = m_entries.size();
    keepBudget(budget);
}

void UndoHistory::open(std::string description, std::string before) {
    startStep(before);
    UndoEntry entry;
    entry.description = std::move(description);
    entry.openBefore = std::move(before);
    entry.open = true;
    m_bytes += entry.cost();
    m_entries.push_back(std::move(entry));
    m_position = m_entries.size();
}

std::string UndoHistory::close(std::string_view after, size_t budget) {
    if (!isOpen()) {
        return {};
    }
    UndoEntry& entry = m_entries[m_position - 1];
    m_bytes -= entry.cost();
    entry.delta = TextDelta::between(entry.openBefore, after);
    std::string before = std::move(entry.openBefore);
    entry.openBefore = std::string();
    entry.open = false;
    m_bytes += entry.cost();
    keepBudget(budget);
    return before;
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

bool UndoHistory::leadsFrom(std::string_view text) const {
    if (isOpen()) {
        return true;
    }
    if (canUndo()) {
        return m_entries[m_position - 1].delta.isNewer(text);
    }
    return !canRedo() || m_entries[m_position].delta.isOlder(text);
}

std::string UndoHistory::undoTarget(std::string_view current) const {
    return m_entries[m_position - 1].delta.olderFrom(current);
}

std::string UndoHistory::redoTarget(std::string_view current) const {
    return m_entries[m_position].delta.newerFrom(current);
}

void UndoHistory::rewrite(std::string_view current,
                          const std::function<std::string(std::string_view)>& map) {
    if (isOpen()) {
        throw internalError("UndoHistory::rewrite()", "A step is open.");
    }
    // Every delta is made before any replaces its entry's, so that a
    // failure leaves the history as it was. Two texts at a time are held,
    // walking out from the position both ways.
    std::vector<TextDelta> deltas(m_entries.size());
    const std::string mappedCurrent = map(current);
    std::string text(current);
    std::string mapped = mappedCurrent;
    for (size_t i = m_position; i-- > 0;) {
        std::string older = m_entries[i].delta.olderFrom(text);
        std::string olderMapped = map(older);
        deltas[i] = TextDelta::between(olderMapped, mapped);
        text = std::move(older);
        mapped = std::move(olderMapped);
    }
    text = current;
    mapped = mappedCurrent;
    for (size_t i = m_position; i < m_entries.size(); ++i) {
        std::string newer = m_entries[i].delta.newerFrom(text);
        std::string newerMapped = map(newer);
        deltas[i] = TextDelta::between(mapped, newerMapped);
        text = std::move(newer);
        mapped = std::move(newerMapped);
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        replaceDelta(m_entries[i], std::move(deltas[i]));
    }
}

void UndoHistory::replaceDelta(UndoEntry& entry, TextDelta delta) {
    m_bytes -= entry.cost();
    entry.delta = std::move(delta);
    m_bytes += entry.cost();
}

void UndoHistory::rebase(std::string_view before, std::string_view after) {
    if (isOpen()) {
        throw internalError("UndoHistory::rebase()", "A step is open.");
    }
    // Both texts beside the position first, so that a failure changes nothing.
    std::string older;
    std::string newer;
    if (canUndo()) {
        older = m_entries[m_position - 1].delta.olderFrom(before);
    }
    if (canRedo()) {
        newer = m_entries[m_position].delta.newerFrom(before);
    }
    if (canUndo()) {
        replaceDelta(m_entries[m_position - 1], TextDelta::between(older, after));
    }
    if (canRedo()) {
        replaceDelta(m_entries[m_position], TextDelta::between(after, newer));
    }
}
