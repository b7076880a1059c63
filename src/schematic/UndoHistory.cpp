/*
 * Keeps the steps in one deque split by m_position: entries below it can be undone, those from it
 * on can be redone. A new step first cuts off the entries that no longer connect to it, then gets
 * its delta and is counted in, and the budget trims the front. Undo and redo texts are only
 * computed here, so the caller takes the target text first and moves the position afterwards. The
 * running totals hold only if an entry is counted out before it changes and in again after.
 */
#include "schematic/UndoHistory.h"

#include "foundation/ApplicationException.h"

#include <utility>

// Counts the entry out while it still exists. The remaining indexes shift down by one, so callers
// lower m_position themselves.
void UndoHistory::dropFront() {
    count(m_entries.front(), -1);
    m_entries.pop_front();
}

void UndoHistory::dropBack() {
    count(m_entries.back(), -1);
    m_entries.pop_back();
}

void UndoHistory::dropRedoEntries() {
    while (m_entries.size() > m_position) {
        dropBack();
    }
}

void UndoHistory::dropOlderEntries() {
    while (m_position > 0) {
        dropFront();
        --m_position;
    }
}

void UndoHistory::keepBudget(size_t budget) {
    // Only entries before the position go, and the last of them stays: with 4 entries and position
    // 3, at most two are dropped, which leaves position 1.
    while (m_bytes > budget && m_entries.size() > 1 && m_position > 1) {
        dropFront();
        --m_position;
    }
}

void UndoHistory::fill(UndoEntry& entry, std::string_view older, std::string_view newer) const {
    TextDelta delta = TextDelta::between(older, newer);
    std::string label;
    bool relabels = false;
    if (m_labels.of) {
        label = m_labels.of(older);
        // Two texts under L store L. A change from L to M stores no label and sets the mark, which
        // keeps readsUnderOwnLabel from translating the entry's texts.
        relabels = m_labels.of(newer) != label;
        if (relabels) {
            label.clear();
        }
    }
    entry.delta = std::move(delta);
    entry.label = std::move(label);
    entry.relabels = relabels;
}

void UndoHistory::count(const UndoEntry& entry, int sign) {
    // The cost is computed afresh each time, so an entry must be counted out with the same
    // contents it was counted in with, or the unsigned total drifts.
    const size_t cost = entry.cost();
    m_bytes = sign > 0 ? m_bytes + cost : m_bytes - cost;
    if (entry.relabels) {
        m_relabelling = sign > 0 ? m_relabelling + 1 : m_relabelling - 1;
    }
}

void UndoHistory::setDelta(UndoEntry& entry, std::string_view older, std::string_view newer) {
    // Made aside, so that an exception from fill leaves both the entry and the totals as they
    // were.
    UndoEntry made;
    fill(made, older, newer);
    count(entry, -1);
    entry.delta = std::move(made.delta);
    entry.label = std::move(made.label);
    entry.relabels = made.relabels;
    count(entry, 1);
}

// False means the delta can take the text as it is. On true, `label` holds the text's own label,
// which the caller puts back on the result.
bool UndoHistory::readsUnderOwnLabel(const UndoEntry& entry, std::string_view text, std::string& label) const {
    if (!m_labels.of || entry.relabels) {
        return false;
    }
    label = m_labels.of(text);
    return label != entry.label;
}

std::string UndoHistory::olderOf(const UndoEntry& entry, std::string_view newer) const {
    std::string label;
    if (!readsUnderOwnLabel(entry, newer, label)) {
        return entry.delta.olderFrom(newer);
    }
    // Read from the inside out: the text gets the entry's label, the delta runs on it, and the
    // result gets the text's own label back.
    return m_labels.with(entry.delta.olderFrom(m_labels.with(newer, entry.label)), label);
}

std::string UndoHistory::newerOf(const UndoEntry& entry, std::string_view older) const {
    std::string label;
    if (!readsUnderOwnLabel(entry, older, label)) {
        return entry.delta.newerFrom(older);
    }
    return m_labels.with(entry.delta.newerFrom(m_labels.with(older, entry.label)), label);
}

bool UndoHistory::isOlderOf(const UndoEntry& entry, std::string_view text) const {
    std::string label;
    return readsUnderOwnLabel(entry, text, label) ? entry.delta.isOlder(m_labels.with(text, entry.label))
                                                   : entry.delta.isOlder(text);
}

bool UndoHistory::isNewerOf(const UndoEntry& entry, std::string_view text) const {
    std::string label;
    return readsUnderOwnLabel(entry, text, label) ? entry.delta.isNewer(m_labels.with(text, entry.label))
                                                   : entry.delta.isNewer(text);
}

void UndoHistory::startStep(std::string_view before) {
    dropRedoEntries();
    // With the redo entries gone, only the entry before the position is left to judge by.
    if (!leadsFrom(before)) {
        dropOlderEntries();
    }
}

void UndoHistory::record(std::string description, std::string_view before, std::string_view after,
                         size_t budget) {
    startStep(before);
    UndoEntry entry;
    entry.description = std::move(description);
    fill(entry, before, after);
    count(entry, 1);
    m_entries.push_back(std::move(entry));
    m_position = m_entries.size();
    keepBudget(budget);
}

void UndoHistory::open(std::string description, std::string before) {
    startStep(before);
    UndoEntry entry;
    entry.description = std::move(description);
    // The whole text counts towards m_bytes until close replaces it with a delta.
    entry.openBefore = std::move(before);
    entry.open = true;
    count(entry, 1);
    m_entries.push_back(std::move(entry));
    m_position = m_entries.size();
}

std::string UndoHistory::close(std::string_view after, size_t budget) {
    if (!isOpen()) {
        return {};
    }
    UndoEntry& entry = m_entries[m_position - 1];
    UndoEntry closed;
    closed.description = entry.description;
    // openBefore must still be in place here, as the delta is made from it.
    fill(closed, entry.openBefore, after);
    // Must come before openBefore is emptied: a text of 1000 bytes would otherwise leave 1000
    // bytes too many in m_bytes.
    count(entry, -1);
    std::string before = std::exchange(entry.openBefore, std::string());
    entry = std::move(closed);
    count(entry, 1);
    keepBudget(budget);
    return before;
}

void UndoHistory::clear() {
    // m_labels stays set, so steps recorded afterwards still get their labels.
    m_entries.clear();
    m_position = 0;
    m_bytes = 0;
    m_relabelling = 0;
}

std::string UndoHistory::undoText() const {
    return canUndo() ? m_entries[m_position - 1].description : std::string();
}

std::string UndoHistory::redoText() const {
    return canRedo() ? m_entries[m_position].description : std::string();
}

bool UndoHistory::leadsFrom(std::string_view text) const {
    // An open step has no delta to compare with yet, so it accepts every text.
    if (isOpen()) {
        return true;
    }
    if (canUndo()) {
        return isNewerOf(m_entries[m_position - 1], text);
    }
    // With nothing to undo, the first redo entry decides by its older side; an empty history
    // accepts every text.
    return !canRedo() || isOlderOf(m_entries[m_position], text);
}

std::string UndoHistory::undoTarget(std::string_view current) const {
    return olderOf(m_entries[m_position - 1], current);
}

std::string UndoHistory::redoTarget(std::string_view current) const {
    return newerOf(m_entries[m_position], current);
}

void UndoHistory::rebase(std::string_view before, std::string_view after) {
    if (isOpen()) {
        throw internalError("UndoHistory::rebase()", "A step is open.");
    }
    // Both texts beside the position first, so that a failure changes nothing.
    std::string older;
    std::string newer;
    if (canUndo()) {
        older = olderOf(m_entries[m_position - 1], before);
    }
    if (canRedo()) {
        newer = newerOf(m_entries[m_position], before);
    }
    // With entries A->B and B->C around the position, B becoming D turns them into A->D and D->C.
    if (canUndo()) {
        setDelta(m_entries[m_position - 1], older, after);
    }
    if (canRedo()) {
        setDelta(m_entries[m_position], after, newer);
    }
}
