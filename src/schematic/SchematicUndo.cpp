// Undo and redo from whole-document snapshots.
//
// Each entry holds the text of the state on the other side of its step:
// before the edit while it can be undone, after it while it can be redone.
// Applying an entry writes the current state, reads the entry's text in its
// place and keeps the written text in the entry:
//
//     state A, edit "Move" -> entry {Move, A}, state B
//     undo                 -> state A, entry {Move, B}
//     redo                 -> state B, entry {Move, A}

#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "schematic/Schematic.h"

#include <sstream>

std::string Schematic::snapshotText() const {
    std::ostringstream out;
    writeXml(out, "", SchematicPart::Snapshot);
    return out.str();
}

void Schematic::pushUndo(const std::string& description) {
    pushUndo(description, snapshotText());
}

void Schematic::pushUndo(const std::string& description, std::string before) {
    Log::debug("Pushing undo " + description + " for schematic " + getName() + ".");
    while (m_undoStack.size() > m_undoPos) {
        m_undoBytes -= m_undoStack.back().cost();
        m_undoStack.pop_back();
    }
    m_undoStack.push_back(UndoEntry{description, std::move(before)});
    m_undoBytes += m_undoStack.back().cost();
    m_undoPos = m_undoStack.size();
    // The budget is an unsigned byte count. The newest entry always stays, so
    // the step just made can be undone even when it alone is over budget.
    const size_t budget = static_cast<uint32_t>(m_options.maxundostacksize);
    while (m_undoBytes > budget && m_undoStack.size() > 1) {
        m_undoBytes -= m_undoStack.front().cost();
        m_undoStack.pop_front();
        --m_undoPos;
    }
}

void Schematic::clearUndo() {
    m_undoStack.clear();
    m_undoPos = 0;
    m_undoBytes = 0;
    m_gestureOpen = false;
}

std::string Schematic::getUndoText() const {
    return canUndo() ? m_undoStack[m_undoPos - 1].description : std::string();
}

std::string Schematic::getRedoText() const {
    return canRedo() ? m_undoStack[m_undoPos].description : std::string();
}

void Schematic::undo() {
    if (!canUndo()) {
        return;
    }
    applyUndo(m_undoStack[m_undoPos - 1]);
    --m_undoPos;
    setModified();
}

void Schematic::redo() {
    if (!canRedo()) {
        return;
    }
    applyUndo(m_undoStack[m_undoPos]);
    ++m_undoPos;
    setModified();
}

void Schematic::applyUndo(UndoEntry& entry) {
    Log::debug("Applying undo " + entry.description + " for schematic " + getName() + ".");
    std::string kept = snapshotText();
    const std::unique_ptr<XmlNode> root = parseText(entry.xml, "undo");
    if (root == nullptr || !root->isElement()) {
        throw ApplicationException("XML Parse error in undo: no schematic element.");
    }
    replaceContent(*root->asElement(), true);
    m_undoBytes = m_undoBytes - entry.xml.size() + kept.size();
    entry.xml = std::move(kept);
}

// ---- Replacing the content ----

Schematic::Detached Schematic::detach(bool frameTexts) {
    Detached detached;
    detached.instances = std::move(m_instances);
    detached.connections = std::move(m_connections);
    m_instances.clear();
    m_connections.clear();
    if (frameTexts) {
        detached.texts = std::move(m_frameTexts);
        m_frameTexts.clear();
    }
    m_names.clear();
    return detached;
}

void Schematic::reattach(Detached& detached) {
    clear(SchematicPart::Elements);
    m_instances = std::move(detached.instances);
    m_connections = std::move(detached.connections);
    if (!detached.texts.empty()) {
        m_frameTexts = std::move(detached.texts);
    }
    for (const auto& instance : m_instances) {
        m_names.addInstance(instance.get());
    }
    for (const auto& connection : m_connections) {
        m_names.addConnection(connection.get());
    }
}

void Schematic::replaceContent(const XmlElement& element, bool frameTexts) {
    // The old elements stay alive aside until the new ones are read, so that
    // a text that cannot be read leaves the document as it was.
    Detached old = detach(frameTexts);
    try {
        readXml(element, false);
    } catch (...) {
        reattach(old);
        throw;
    }
}
