// One undoable edit of a schematic.

#include "schematic/SchematicCommit.h"

#include "schematic/Schematic.h"

#include <exception>
#include <utility>

SchematicCommit::Mode SchematicCommit::modeFor(const Schematic& document, Kind kind) {
    if (document.m_openCommits > 0) {
        return Mode::None;
    }
    if (kind == Kind::Step || (kind == Kind::GestureStep && !document.m_gestureOpen)) {
        return Mode::Record;
    }
    // An open entry takes in whatever its gesture does until it is closed.
    const UndoHistory& history = document.m_history;
    if (history.size() == 0 || (kind == Kind::GestureStep && history.isOpen())) {
        return Mode::None;
    }
    return Mode::Rebase;
}

SchematicCommit::SchematicCommit(Schematic& document, std::string description, Kind kind)
    : m_document(document), m_description(std::move(description)), m_kind(kind),
      m_mode(modeFor(document, kind)), m_uncaught(std::uncaught_exceptions()) {
    if (m_mode == Mode::Rebase) {
        m_document.closeUndo();
    }
    if (m_mode != Mode::None) {
        m_before = m_document.snapshotText();
        m_document.settleRead(m_before);
    }
    // Counted only once nothing can throw: the destructor gives it back.
    ++m_document.m_openCommits;
}

SchematicCommit::~SchematicCommit() {
    --m_document.m_openCommits;
    if (m_pushed) {
        return;
    }
    if (m_mode == Mode::Rebase) {
        try {
            rebase();
        } catch (...) {
        }
        return;
    }
    if (m_mode != Mode::Record || std::uncaught_exceptions() <= m_uncaught) {
        return;
    }
    // Unwinding: an edit that changed nothing keeps its elements (and the
    // pointers that callers hold to them); one that did is read back.
    try {
        if (m_document.snapshotText() != m_before) {
            m_document.readState(m_before);
            m_document.historyFollows(m_before);
        }
    } catch (...) {
    }
}

void SchematicCommit::rebase() {
    m_pushed = true;
    m_document.historyFollows(m_before);
}

void SchematicCommit::push() {
    if (m_mode == Mode::None || m_pushed) {
        return;
    }
    if (m_mode == Mode::Rebase) {
        rebase();
        return;
    }
    m_pushed = true;
    // An edit that the automation or the naming undid at once (a wire named
    // as its net is already named, a deleted Value block put straight back)
    // leaves nothing to take back: the edit is over all the same.
    std::string after = m_document.snapshotText();
    if (after != m_before) {
        if (m_kind == Kind::GestureStep) {
            // The drag's later steps change the sheet without a commit of their
            // own: the entry takes them in when the gesture ends.
            m_document.openUndo(m_description, std::move(m_before));
            m_document.m_gestureOpen = true;
        } else {
            m_document.pushUndo(m_description, m_before, after);
        }
    }
    m_document.recycleSnapshot(std::move(after));
    m_document.recycleSnapshot(std::move(m_before));
}

void SchematicCommit::pushIfChanged(std::string description) {
    if (m_mode != Mode::Record || m_pushed) {
        return;
    }
    m_description = std::move(description);
    push();
}
