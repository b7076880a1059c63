// One undoable edit of a schematic.

#include "schematic/SchematicCommit.h"

#include "schematic/Schematic.h"

#include <exception>
#include <utility>

SchematicCommit::SchematicCommit(Schematic& document, std::string description, Kind kind)
    : m_document(document), m_description(std::move(description)), m_kind(kind),
      m_active(kind == Kind::Step || !document.m_gestureOpen), m_uncaught(std::uncaught_exceptions()) {
    if (m_active) {
        m_before = m_document.snapshotText();
    }
}

SchematicCommit::~SchematicCommit() {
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
    m_document.pushUndo(m_description, std::move(m_before));
    if (m_kind == Kind::GestureStep) {
        m_document.m_gestureOpen = true;
    }
}

SchematicEditGroup::SchematicEditGroup(Schematic& document) : m_document(document) {
    if (m_document.m_editGroupDepth++ == 0) {
        m_document.m_editGroupRecorded = false;
    }
}

SchematicEditGroup::~SchematicEditGroup() {
    --m_document.m_editGroupDepth;
}
