// Undo and redo from whole-document snapshots kept in the UndoHistory, and
// the replacement of the document's content by a text.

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
    // The budget is an unsigned byte count.
    m_history.record(UndoEntry{description, std::move(before)},
                     static_cast<uint32_t>(m_options.maxundostacksize));
}

void Schematic::clearUndo() {
    m_history.clear();
    m_gestureOpen = false;
}

std::string Schematic::getUndoText() const {
    return m_history.undoText();
}

std::string Schematic::getRedoText() const {
    return m_history.redoText();
}

void Schematic::undo() {
    if (!canUndo()) {
        return;
    }
    UndoEntry& entry = m_history.undoEntry();
    m_history.exchangeText(entry, applyText(entry.description, entry.xml));
    m_history.stepBack();
    setModified();
}

void Schematic::redo() {
    if (!canRedo()) {
        return;
    }
    UndoEntry& entry = m_history.redoEntry();
    m_history.exchangeText(entry, applyText(entry.description, entry.xml));
    m_history.stepForward();
    setModified();
}

void Schematic::applyUndo(UndoEntry& entry) {
    entry.xml = applyText(entry.description, entry.xml);
}

std::string Schematic::applyText(const std::string& description, const std::string& text) {
    Log::debug("Applying undo " + description + " for schematic " + getName() + ".");
    return exchangeState(text);
}

std::string Schematic::exchangeState(const std::string& text) {
    std::string kept = snapshotText();
    const std::unique_ptr<XmlNode> root = parseText(text, "undo");
    if (root == nullptr || !root->isElement()) {
        throw ApplicationException("XML Parse error in undo: no schematic element.");
    }
    replaceContent(*root->asElement(), true);
    return kept;
}

// ---- Replacing the content ----

Schematic::Detached Schematic::detach(bool snapshot) {
    ++m_elementGeneration;
    Detached detached;
    detached.instances = std::move(m_instances);
    detached.connections = std::move(m_connections);
    m_instances.clear();
    m_connections.clear();
    if (snapshot) {
        detached.texts = std::move(m_frameTexts);
        m_frameTexts.clear();
    }
    detached.kept = std::move(m_kept);
    m_kept.clear();
    keptChanged();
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
    if (!detached.kept.empty()) {
        m_kept = std::move(detached.kept);
        keptChanged();
    }
    for (const auto& instance : m_instances) {
        m_names.addInstance(instance.get());
    }
    for (const auto& connection : m_connections) {
        m_names.addConnection(connection.get());
    }
}

void Schematic::replaceContent(const XmlElement& element, bool snapshot) {
    // The old elements stay alive aside until the new ones are read, so that
    // a text that cannot be read leaves the document as it was. The text
    // holds the kept elements as the file would: an instance whose block the
    // library holds again is shown, one whose block it lost is kept.
    Detached old = detach(snapshot);
    // What was kept before and stays kept was said when it was first kept.
    const auto keptInstances = old.kept.instances();
    const std::set<std::pair<std::string, std::string>> keptBefore(keptInstances.begin(), keptInstances.end());
    m_keptBeforeRead = &keptBefore;
    try {
        readXml(element, false, UnknownBlocks::Keep);
    } catch (...) {
        m_keptBeforeRead = nullptr;
        reattach(old);
        throw;
    }
    m_keptBeforeRead = nullptr;
}
