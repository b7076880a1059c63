#pragma once
/// One undoable edit of a schematic. The commit takes the document's
/// snapshot when the edit begins, records it under the edit's description
/// when the edit ends (`push`), and puts the document back as it was when the
/// edit throws before that. An edit that returns without pushing, or that
/// leaves the document's text as it was, records nothing.
///
/// A drag is one step: a commit of `Kind::GestureStep` records at the first
/// step of the gesture and leaves the gesture open, so that its later steps
/// take no snapshot and record nothing until `Schematic::endGesture` closes
/// it.
///
/// Commits nest: an edit made of other edits (a paste and its offset move,
/// what one OK of the properties window changes) is one step, the outermost
/// commit's. The inner ones take no snapshot, record nothing and open no
/// gesture; undo takes the whole edit back at once.
///
/// A change that is no step of its own (`Kind::Outside`: the sheet follows a
/// changed block), and a later step of a gesture whose entry was closed (an
/// undo in the middle of a drag), leave the history's steps leading from the
/// changed text (`UndoHistory::rebase`), so that undo stays exact.
///
///     void Schematic::setGridSize(int32_t size) {
///         SchematicCommit commit(*this, "Grid Size");
///         m_gridSize = std::clamp(size, 2, 1024);
///         setModified();
///         commit.push();
///     }

#include <string>

class Schematic;

class SchematicCommit {
public:
    enum class Kind { Step, GestureStep, Outside };

    SchematicCommit(Schematic& document, std::string description, Kind kind = Kind::Step);
    /// Restores the snapshot when an exception leaves the edit before `push`
    /// and the document changed; a failed restore leaves it as the edit did.
    ~SchematicCommit();
    SchematicCommit(const SchematicCommit&) = delete;
    SchematicCommit& operator=(const SchematicCommit&) = delete;

    /// Records the step (once) when the document's text is not what it was
    /// when the edit began; a later step of an open gesture, an edit inside
    /// another one, and an edit whose text after is the text before record
    /// nothing. A change outside the steps is taken into them here.
    void push();
    /// `push` under `description`, named once the edit knows what it changed.
    void pushIfChanged(std::string description);

private:
    /// What the commit does with the change: records it as a step, takes it
    /// into the steps beside the history's position, or nothing (inside
    /// another edit, or a later step of a gesture whose entry is still open).
    enum class Mode { Record, Rebase, None };
    static Mode modeFor(const Schematic& document, Kind kind);
    void rebase();

    Schematic& m_document;
    std::string m_description;
    std::string m_before;
    Kind m_kind;
    Mode m_mode;
    bool m_pushed = false;
    int m_uncaught;
};
