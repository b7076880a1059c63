#pragma once
/// The undo history of one document: its steps in order, the position
/// between the steps that can be undone and those that can be redone, and
/// what the steps cost against a byte budget.
///
/// Each entry holds the text of the state on the other side of its step:
/// before the edit while it can be undone, after it while it can be redone.
/// Applying an entry exchanges the document's state with the entry's text, so
/// one entry serves both ways:
///
///     state A, edit "Move" -> entry {Move, A}, state B
///     undo                 -> state A, entry {Move, B}
///     redo                 -> state B, entry {Move, A}
///
/// The history never reads or writes a document: the document applies the
/// texts, the history keeps them and their order.

#include <cstddef>
#include <deque>
#include <string>

/// One step: what it did ("Move", "Rename", ...) and the document's text on
/// the other side of it.
struct UndoEntry {
    std::string description;
    std::string xml;

    /// What the entry counts against the history's byte budget.
    size_t cost() const { return description.size() + xml.size() + 80; }
};

class UndoHistory {
public:
    /// Adds a step after the position: the redo entries go, then the oldest
    /// steps go while the history costs more than `budget` bytes. The newest
    /// step always stays, so the edit just made can be undone even when it
    /// alone is over budget.
    void record(UndoEntry entry, size_t budget);
    void clear();

    bool canUndo() const { return m_position > 0; }
    bool canRedo() const { return m_position < m_entries.size(); }
    /// The description of the entry undo (redo) would apply; "" when none.
    std::string undoText() const;
    std::string redoText() const;
    /// The entry undo (redo) applies; only when there is one.
    UndoEntry& undoEntry() { return m_entries[m_position - 1]; }
    UndoEntry& redoEntry() { return m_entries[m_position]; }
    /// Moves the position over the entry just applied.
    void stepBack() { --m_position; }
    void stepForward() { ++m_position; }
    /// Gives an entry of the history the text its application replaced.
    void exchangeText(UndoEntry& entry, std::string text);

    size_t size() const { return m_entries.size(); }
    /// Entries before it can be undone, the one at it can be redone.
    size_t position() const { return m_position; }
    /// The summed cost of the entries.
    size_t bytes() const { return m_bytes; }

private:
    std::deque<UndoEntry> m_entries;
    size_t m_position = 0;
    size_t m_bytes = 0;
};
