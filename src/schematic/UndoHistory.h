#pragma once
/// The undo history of one document: its steps in order, the position
/// between the steps that can be undone and those that can be redone, and
/// what the steps cost against a byte budget.
///
/// A step holds what its edit changed: the line delta between the document's
/// text before it and after it. The text at the position is the document's
/// own, so the history keeps no whole text of its own; undo makes the text
/// before the step from the document's text and the step's delta, redo the
/// text after it, each exactly:
///
///     state A, edit "Move" -> entry {Move, A<->B}, state B
///     undo                 -> state A (from B), position before the entry
///     redo                 -> state B (from A), position after it
///
/// A step may stay open (a drag in progress): it holds the whole text before
/// it until `close` gives the text after it. A change that is no step of its
/// own (a library change, a later step of a drag whose entry is closed) is
/// taken into the neighbouring entries with `rebase`, so that they keep
/// leading from the text at the position to exactly the texts beside it.
/// An entry applied to another text than the one it was made with throws an
/// internal error rather than make a wrong text.
///
/// A document's texts may hold a label that changes by no step at all (a
/// sheet's name, which its file's new name gives): each entry keeps the label
/// its texts were made with and reads a text of another label in its own
/// (`UndoLabels`), so that a new label costs the history nothing:
///
///     entry {Move, "A" <-> "B"} made under label L; the text now "B" under M
///     undo -> "A" under M: "B" under M read as under L, "A" under L given under M
///
/// An entry that changes the label itself (a sheet's own rename) reads only
/// its own texts: a new label from outside cannot be told apart from its.
///
/// The history never reads or writes a document: the document applies the
/// texts, the history keeps the steps and their order.

#include "foundation/TextDelta.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

/// One step: what it did ("Move", "Rename", ...) and how the document's text
/// changed, or, while the step is open, the whole text before it.
struct UndoEntry {
    std::string description;
    TextDelta delta;
    std::string openBefore;
    bool open = false;
    /// The label both texts of the step hold, unless it changes it (`relabels`).
    std::string label;
    bool relabels = false;

    /// The bytes the entry holds, counted against the history's budget.
    size_t cost() const {
        return sizeof(UndoEntry) + description.size() + delta.bytes() + openBefore.size() + label.size();
    }
};

/// The label a document's text holds, and the text holding another one in
/// its place; a text without a label holds "" and keeps none.
struct UndoLabels {
    std::function<std::string(std::string_view text)> of;
    std::function<std::string(std::string_view text, std::string_view label)> with;
};

class UndoHistory {
public:
    /// Adds a step after the position: the redo entries go, then the oldest
    /// steps go while the history costs more than `budget` bytes. The newest
    /// step always stays, so the edit just made can be undone even when it
    /// alone is over budget. A step whose text before is not the text at the
    /// position (the document changed behind the history's back) cannot be
    /// reached from the older ones: they go.
    void record(std::string description, std::string_view before, std::string_view after, size_t budget);
    /// Adds a step whose end is not known yet, as `record` without the
    /// budget; `close` ends it.
    void open(std::string description, std::string before);
    bool isOpen() const { return m_position > 0 && m_entries[m_position - 1].open; }
    /// Ends the open step at the text `after`, then keeps the budget; gives
    /// back the text before it, no longer held (empty when none was open).
    std::string close(std::string_view after, size_t budget);
    void clear();

    bool canUndo() const { return m_position > 0; }
    bool canRedo() const { return m_position < m_entries.size(); }
    /// The description of the entry undo (redo) would apply; "" when none.
    std::string undoText() const;
    std::string redoText() const;
    /// The text undo (redo) gives, from `current`, the text at the position;
    /// only when there is such an entry and no step is open.
    std::string undoTarget(std::string_view current) const;
    std::string redoTarget(std::string_view current) const;
    /// The entries beside the position lead from `text`: it is the text
    /// they were made with (or a step is open, or there is none).
    bool leadsFrom(std::string_view text) const;
    /// Moves the position over the entry just applied.
    void stepBack() { --m_position; }
    void stepForward() { ++m_position; }
    /// The text at the position became `after` from `before` by no step of
    /// its own: the entries on both sides lead from `after` from now on.
    /// No step may be open.
    void rebase(std::string_view before, std::string_view after);
    /// The document's texts hold labels (see the class comment); without,
    /// every text is read as it is.
    void setLabels(UndoLabels labels) { m_labels = std::move(labels); }
    /// The entries that change the label.
    size_t relabelling() const { return m_relabelling; }

    size_t size() const { return m_entries.size(); }
    /// Entries before it can be undone, the one at it can be redone.
    size_t position() const { return m_position; }
    /// The summed cost of the entries.
    size_t bytes() const { return m_bytes; }

private:
    /// Makes way for a step that starts at `before`: the redo entries go,
    /// and the older ones when they do not lead to it.
    void startStep(std::string_view before);
    void dropRedoEntries();
    void dropOlderEntries();
    void keepBudget(size_t budget);
    void dropFront();
    void dropBack();
    /// Makes the entry's delta and labels, from `older` to `newer`.
    void fill(UndoEntry& entry, std::string_view older, std::string_view newer) const;
    /// Counts the entry in (`sign` 1) or out (-1) of the bytes and the relabelling entries.
    void count(const UndoEntry& entry, int sign);
    /// The entry, counted in, leads from `older` to `newer` from now on.
    void setDelta(UndoEntry& entry, std::string_view older, std::string_view newer);
    /// The entry's texts beside `text`, a text beside it under any label,
    /// given under that label.
    std::string olderOf(const UndoEntry& entry, std::string_view newer) const;
    std::string newerOf(const UndoEntry& entry, std::string_view older) const;
    bool isOlderOf(const UndoEntry& entry, std::string_view text) const;
    bool isNewerOf(const UndoEntry& entry, std::string_view text) const;
    /// The label of `text` when the entry reads it under another one: its own.
    bool readsUnderOwnLabel(const UndoEntry& entry, std::string_view text, std::string& label) const;

    std::deque<UndoEntry> m_entries;
    size_t m_position = 0;
    size_t m_bytes = 0;
    size_t m_relabelling = 0;
    UndoLabels m_labels;
};
