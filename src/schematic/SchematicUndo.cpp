// Undo and redo from the line deltas kept in the UndoHistory, and the
// replacement of the document's content by a text.

#include "foundation/ApplicationException.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "schematic/Schematic.h"

#include <ostream>
#include <streambuf>

namespace {

/// Writes straight into a string: a snapshot of a large sheet (megabytes,
/// several an edit) is neither grown by doubling nor copied out at the end.
class StringSink : public std::streambuf {
public:
    explicit StringSink(std::string& text) : m_text(text) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            m_text.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        m_text.append(s, static_cast<size_t>(n));
        return n;
    }

private:
    std::string& m_text;
};

} // namespace

std::string Schematic::snapshotText() const {
    std::string text;
    for (std::string& spare : m_spareSnapshots) {
        if (spare.capacity() > text.capacity()) {
            text.swap(spare);
        }
    }
    text.clear();
    // As long as the last one and a little more: an edit seldom grows the sheet's text by much.
    text.reserve(m_snapshotSize + m_snapshotSize / 16 + 256);
    StringSink sink(text);
    std::ostream out(&sink);
    writeXml(out, "", SchematicPart::Snapshot);
    m_snapshotSize = text.size();
    return text;
}

void Schematic::recycleSnapshot(std::string&& text) const {
    // The smaller spare makes room: two cover a commit's before and after.
    std::string& smaller =
        m_spareSnapshots[m_spareSnapshots[0].capacity() <= m_spareSnapshots[1].capacity() ? 0 : 1];
    if (text.capacity() > smaller.capacity()) {
        smaller = std::move(text);
    }
}

size_t Schematic::undoBudget() const {
    // The budget is an unsigned byte count.
    return static_cast<uint32_t>(m_options.maxundostacksize);
}

void Schematic::pushUndo(const std::string& description) {
    openUndo(description, snapshotText());
}

void Schematic::pushUndo(const std::string& description, const std::string& before, const std::string& after) {
    Log::debug("Pushing undo " + description + " for schematic " + getName() + ".");
    settleRead(before);
    recycleSnapshot(m_history.close(before, undoBudget()));
    m_history.record(description, before, after, undoBudget());
}

void Schematic::openUndo(const std::string& description, std::string before) {
    Log::debug("Pushing undo " + description + " for schematic " + getName() + ".");
    settleRead(before);
    recycleSnapshot(m_history.close(before, undoBudget()));
    m_history.open(description, std::move(before));
}

void Schematic::endGesture() {
    m_gestureOpen = false;
    closeUndo();
}

void Schematic::closeUndo() {
    if (m_history.isOpen()) {
        std::string after = snapshotText();
        recycleSnapshot(m_history.close(after, undoBudget()));
        recycleSnapshot(std::move(after));
    }
}

void Schematic::clearUndo() {
    m_history.clear();
    m_readText.clear();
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
    closeUndo();
    std::string current = historyText("Schematic::undo()");
    std::string target = m_history.undoTarget(current);
    recycleSnapshot(std::move(current));
    applyText(m_history.undoText(), target);
    m_history.stepBack();
    m_readText = std::move(target);
    setModified();
}

void Schematic::redo() {
    if (!canRedo()) {
        return;
    }
    closeUndo();
    std::string current = historyText("Schematic::redo()");
    std::string target = m_history.redoTarget(current);
    recycleSnapshot(std::move(current));
    applyText(m_history.redoText(), target);
    m_history.stepForward();
    m_readText = std::move(target);
    setModified();
}

std::string Schematic::historyText(const char* where) {
    std::string text = snapshotText();
    settleRead(text);
    if (!m_history.leadsFrom(text)) {
        // Changed behind the history's back: no step leads from this text.
        clearUndo();
        throw internalError(where, "The sheet changed outside its undo history.");
    }
    return text;
}

void Schematic::settleRead(const std::string& current) {
    if (m_readText.empty()) {
        return;
    }
    const std::string read = std::move(m_readText);
    m_readText.clear();
    if (current != read) {
        historyFollows(read, current);
    }
}

void Schematic::historyFollows(const std::string& expected) {
    if (m_history.isOpen() || m_history.size() == 0) {
        return;
    }
    historyFollows(expected, snapshotText());
}

void Schematic::historyFollows(const std::string& expected, const std::string& text) {
    if (!m_history.isOpen() && m_history.size() > 0 && text != expected) {
        m_history.rebase(expected, text);
    }
}

void Schematic::applyText(const std::string& description, const std::string& text) {
    Log::debug("Applying undo " + description + " for schematic " + getName() + ".");
    readState(text);
}

void Schematic::readState(const std::string& text) {
    const std::unique_ptr<XmlNode> root = parseText(text, "undo");
    if (root == nullptr || !root->isElement()) {
        throw ApplicationException("XML Parse error in undo: no schematic element.");
    }
    replaceContent(*root->asElement(), true);
}

// ---- Replacing the content ----

bool Schematic::KeptBefore::keptInstance(std::size_t position, const std::string& name,
                                         const std::string& block) const {
    if (elements->isInstanceAt(position, name, block)) {
        return true;
    }
    if (!instancesKnown) {
        const auto list = elements->instances();
        instances.insert(list.begin(), list.end());
        instancesKnown = true;
    }
    return instances.count({name, block}) != 0;
}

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
    // The index first, kept names and all: they go with the kept elements.
    m_names.clear(true);
    keptChanged();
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
    KeptBefore keptBefore;
    keptBefore.elements = &old.kept;
    for (const auto& instance : old.instances) {
        for (std::string& port : instance->getKeptPortNames()) {
            keptBefore.ports.emplace(instance->getName(), std::move(port));
        }
        for (std::string& constant : instance->getKeptConstantNames()) {
            keptBefore.constants.emplace(instance->getName(), std::move(constant));
        }
    }
    m_keptBeforeRead = &keptBefore;
    m_kept.readAgain(old.kept);
    try {
        readXml(element, false, UnknownBlocks::Keep);
    } catch (...) {
        m_keptBeforeRead = nullptr;
        m_kept.endReadAgain(false);
        reattach(old);
        throw;
    }
    m_keptBeforeRead = nullptr;
    m_kept.endReadAgain(true);
    m_kept.takeTextsOf(old.kept);
}
