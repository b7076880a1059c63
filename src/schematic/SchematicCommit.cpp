// One undoable edit of a schematic.

#include "schematic/SchematicCommit.h"

#include "schematic/Schematic.h"

#include <exception>
#include <utility>

SchematicCommit::SchematicCommit(Schematic& document, std::string description, Kind kind)
    : m_document(document), m_description(std::move(description)), m_kind(kind),
      m_active(document.m_openCommits == 0 && (kind == Kind::Step || !document.m_gestureOpen)),
      m_uncaught(std::uncaught_exceptions()) {
    if (m_active) {
        m_before = m_document.snapshotText();
    }
    // Counted only once nothing can throw: the destructor gives it back.
    ++m_document.m_openCommits;
}

SchematicCommit::~SchematicCommit() {
    --m_document.m_openCommits;
    if (!m_active || m_pushed || std::uncaught_exceptions() <= m_uncaught) {
        return;
    }
    // Unwinding: an edit that changed nothing keeps its elements (and the
    // pointers that callers hold to them); one that did is read back.
    try {
        if (m_document.snapshotText() != m_before) {
            m_document.exchangeState(m_before);
        }
    } catch (...) {
    }
}

void SchematicCommit::push() {
    if (!m_active || m_pushed) {
        return;
    }
    m_pushed = true;
    // An edit that the automation or the naming undid at once (a wire named
    // as its net is already named, a deleted Value block put straight back)
    // leaves nothing to take back: the edit is over all the same.
    if (m_document.snapshotText() == m_before) {
        return;
    }
    m_document.pushUndo(m_description, std::move(m_before));
    if (m_kind == Kind::GestureStep) {
        m_document.m_gestureOpen = true;
    }
}

void SchematicCommit::pushIfChanged(std::string description) {
    if (!m_active || m_pushed) {
        return;
    }
    m_description = std::move(description);
    push();
}
