// Undo and redo from the line deltas kept in the UndoHistory, and the
// replacement of the document's content by a text.

#include "compiler/SchematicTranslator.h"
#include "foundation/ApplicationException.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "library/Block.h"
#include "library/Port.h"
#include "library/Library.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"
#include "schematic/PortInstance.h"
#include "schematic/Schematic.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <unordered_map>
#include <unordered_set>

namespace {

/// The name a snapshot gives the sheet, as written.
std::string_view sheetNameIn(std::string_view text) {
    constexpr std::string_view head = "<schematic name=\"";
    if (!text.starts_with(head)) {
        return {};
    }
    const size_t end = text.find('"', head.size());
    return end == std::string_view::npos ? std::string_view() : text.substr(head.size(), end - head.size());
}

/// The snapshot with `name`, as written, in place of the sheet's name.
std::string withSheetNameAsWritten(std::string_view text, std::string_view name) {
    constexpr std::string_view head = "<schematic name=\"";
    if (!text.starts_with(head)) {
        return std::string(text);
    }
    const size_t end = text.find('"', head.size());
    if (end == std::string_view::npos) {
        return std::string(text);
    }
    std::string named;
    named.reserve(text.size() - (end - head.size()) + name.size());
    named.append(head).append(name).append(text.substr(end));
    return named;
}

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

std::string Schematic::snapshotText(SnapshotPlaces* places) const {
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
    if (places != nullptr) {
        places->places.clear();
        places->end = 0;
        places->valid = true;
        places->text = &text;
        places->places.reserve(m_instances.size() + m_connections.size() + m_kept.size());
    }
    m_placesWritten = places;
    try {
        writeXml(out, "", SchematicPart::Snapshot);
    } catch (...) {
        m_placesWritten = nullptr;
        throw;
    }
    m_placesWritten = nullptr;
    if (places != nullptr) {
        places->text = nullptr;
    }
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

namespace {

/// The snapshot with the sheet named `to` where it is named `from`; as it
/// is otherwise (a state before a rename step names the sheet as it was).
std::string withSheetName(std::string_view text, const std::string& from, const std::string& to) {
    const std::string head = "<schematic name=\"" + xmlEscape(from) + '"';
    if (!text.starts_with(head)) {
        return std::string(text);
    }
    return "<schematic name=\"" + xmlEscape(to) + '"' + std::string(text.substr(head.size()));
}

} // namespace

UndoLabels Schematic::sheetNameLabels() {
    return {[](std::string_view text) { return std::string(sheetNameIn(text)); }, withSheetNameAsWritten};
}

std::vector<std::string> Schematic::ioNames() const {
    std::vector<std::string> names;
    for (const auto& instance : m_instances) {
        if (instance->isInput() || instance->isOutput()) {
            names.push_back(instance->getName());
        }
    }
    return names;
}

void Schematic::drawnBlockFollows(const std::string& oldName, const std::vector<std::string>& ioBefore) {
    // The symbol drawn in the sheet is the sheet's block: it bears its name
    // and the names of its input and output blocks.
    const std::shared_ptr<Block>& drawn = getBlock();
    if (!drawn) {
        return;
    }
    if (getName() != oldName && drawn->getName() == oldName) {
        drawn->setName(getName());
    }
    // A block renamed stays in its place in the list; one that is gone, or
    // new, or only moved in the list, names no port anew.
    const std::vector<std::string> ioAfter = ioNames();
    if (ioAfter.size() != ioBefore.size() || ioAfter == ioBefore) {
        return;
    }
    const std::unordered_set<std::string> before(ioBefore.begin(), ioBefore.end());
    const std::unordered_set<std::string> after(ioAfter.begin(), ioAfter.end());
    for (size_t i = 0; i < ioAfter.size(); ++i) {
        if (ioBefore[i] != ioAfter[i] && after.count(ioBefore[i]) == 0 && before.count(ioAfter[i]) == 0) {
            drawnPortFollows(ioBefore[i], ioAfter[i]);
        }
    }
}

void Schematic::drawnPortFollows(const std::string& oldName, const std::string& newName) {
    if (const std::shared_ptr<Block>& drawn = getBlock(); drawn && drawn->findPort(newName) == nullptr) {
        if (const std::shared_ptr<Port> port = drawn->findPort(oldName)) {
            port->setName(newName);
        }
    }
}

void Schematic::nameChanged(const std::string& oldName) {
    if (m_openCommits > 0 || m_history.size() == 0) {
        return;
    }
    // Which of the names the steps give would the new one replace? None
    // can be told apart: the history ends.
    if (m_history.relabelling() > 0) {
        clearUndo();
        return;
    }
    // Each step reads the sheet's texts under the name it was made with:
    // only an open step, or a read not yet settled, must end at the text
    // under the old name.
    if (!m_history.isOpen() && m_readText.empty()) {
        return;
    }
    try {
        std::string before = withSheetName(snapshotText(), getName(), oldName);
        recycleSnapshot(m_history.close(before, undoBudget()));
        settleRead(before);
    } catch (const std::exception&) {
        // A history that cannot follow the name ends rather than lead to a wrong text.
        clearUndo();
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
    const std::string name = getName();
    // Only a drawn block follows the names of the sheet's ports.
    const std::vector<std::string> io = getBlock() ? ioNames() : std::vector<std::string>();
    std::string current = historyText("Schematic::undo()", &m_undoPlaces);
    std::string target = m_history.undoTarget(current);
    const bool applied = applyChanges(current, m_undoPlaces, target);
    recycleSnapshot(std::move(current));
    if (!applied) {
        applyText(m_history.undoText(), target);
    }
    m_history.stepBack();
    m_readText = std::move(target);
    drawnBlockFollows(name, io);
    setModified();
}

void Schematic::redo() {
    if (!canRedo()) {
        return;
    }
    closeUndo();
    const std::string name = getName();
    // Only a drawn block follows the names of the sheet's ports.
    const std::vector<std::string> io = getBlock() ? ioNames() : std::vector<std::string>();
    std::string current = historyText("Schematic::redo()", &m_undoPlaces);
    std::string target = m_history.redoTarget(current);
    const bool applied = applyChanges(current, m_undoPlaces, target);
    recycleSnapshot(std::move(current));
    if (!applied) {
        applyText(m_history.redoText(), target);
    }
    m_history.stepForward();
    m_readText = std::move(target);
    drawnBlockFollows(name, io);
    setModified();
}

std::string Schematic::historyText(const char* where, SnapshotPlaces* places) {
    std::string text = snapshotText(places);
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

// ---- Putting in only what changed ----

namespace {

/// A line at `at` (a line's start) that begins an element of the snapshot's
/// list: three blanks in, its inner lines further in, and every "<" of a
/// value or text escaped.
bool isElementStart(std::string_view text, size_t at, size_t to) {
    constexpr std::string_view lead = "   <";
    return at + lead.size() < to && text.compare(at, lead.size(), lead) == 0 && text[at + lead.size()] != '/';
}

} // namespace

void Schematic::elementStarts(std::string_view text, size_t from, size_t to, std::vector<size_t>& starts,
                              size_t most) {
    size_t at = from;
    while (at < to) {
        if (isElementStart(text, at, to)) {
            starts.push_back(at);
            if (--most == 0) {
                break;
            }
        }
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
}

namespace {

/// The element of one line group of a snapshot, read on its own.
std::unique_ptr<XmlNode> readElement(std::string_view text) {
    const size_t begin = text.find('<');
    if (begin == std::string_view::npos) {
        return nullptr;
    }
    XmlParser parser(text.substr(begin));
    std::unique_ptr<XmlNode> node = parser.parse();
    return node != nullptr && node->isElement() ? std::move(node) : nullptr;
}

} // namespace

bool Schematic::applyChanges(const std::string& current, const SnapshotPlaces& written, const std::string& target) {
    // An undo of a move on a sheet of thousands changes a few elements of
    // its text: read whole, the sheet would be built anew for them. Each
    // element that differs is read on its own into its place instead, and
    // the sheet must then write exactly the target, or it is read whole.
    using Kind = SnapshotPlaces::Kind;
    const std::vector<SnapshotPlaces::Place>& places = written.places;
    if (!written.valid || places.empty() || written.end > current.size()) {
        return false;
    }
    const size_t first = places.front().at;
    const size_t tail = current.size() - written.end;
    if (target.size() < first + tail || current.compare(0, first, target, 0, first) != 0 ||
        current.compare(written.end, tail, target, target.size() - tail, tail) != 0) {
        return false;
    }
    // The target's elements are found as the current ones are passed: an
    // element written alike ends where the current one ends, so only a
    // changed one is searched line by line for its end.
    const size_t limit = target.size() - tail;
    const auto startsElement = [&](size_t at) {
        return (at == 0 || target[at - 1] == '\n') && isElementStart(target, at, limit);
    };
    std::vector<size_t>& starts = m_undoStarts;
    starts.clear();
    std::vector<size_t> changed;
    std::vector<size_t>& placeOfConnection = m_undoPlaceOfConnection;
    placeOfConnection.assign(m_connections.size(), places.size());
    size_t at = first;
    for (size_t k = 0; k < places.size(); ++k) {
        if (places[k].kind == Kind::Connection && places[k].index < placeOfConnection.size()) {
            placeOfConnection[places[k].index] = k;
        }
        if (at >= limit || !startsElement(at)) {
            return false;
        }
        starts.push_back(at);
        const size_t end = k + 1 < places.size() ? places[k + 1].at : written.end;
        const std::string_view mine = std::string_view(current).substr(places[k].at, end - places[k].at);
        const bool last = k + 1 == places.size();
        if (target.compare(at, mine.size(), mine) == 0 &&
            (last ? at + mine.size() == limit : at + mine.size() < limit && startsElement(at + mine.size()))) {
            at += mine.size();
            continue;
        }
        std::vector<size_t> next;
        elementStarts(target, at, limit, next, 2);
        at = next.size() > 1 ? next[1] : limit;
        changed.push_back(k);
        // Read whole, a text of many changes costs no more.
        if (changed.size() * 4 > places.size()) {
            return false;
        }
    }
    if (at != limit) {
        return false;
    }
    starts.push_back(limit);
    const auto targetText = [&](size_t k) {
        return std::string_view(target).substr(starts[k], starts[k + 1] - starts[k]);
    };
    if (changed.empty()) {
        return false;
    }

    // Everything new is made before anything is put in.
    struct NewInstance {
        size_t index;
        std::unique_ptr<BlockInstance> instance;
    };
    struct NewConnection {
        size_t index;
        std::unique_ptr<Connection> connection;
    };
    struct NewRoute {
        size_t index;
        std::unique_ptr<XmlNode> node;
    };
    std::vector<NewInstance> instances;
    std::vector<NewConnection> connections;
    std::vector<NewRoute> routes;
    try {
        std::vector<size_t> wires;
        std::unordered_map<const BlockInstance*, BlockInstance*> freshFor;
        std::unordered_map<std::string, BlockInstance*> freshNamed;
        for (const size_t k : changed) {
            const SnapshotPlaces::Place& place = places[k];
            std::unique_ptr<XmlNode> node = readElement(targetText(k));
            if (node == nullptr) {
                return false;
            }
            const XmlElement& element = *node->asElement();
            if (place.kind == Kind::Instance) {
                if (place.index >= m_instances.size() || element.getName() != "binstance") {
                    return false;
                }
                const BlockInstance& old = *m_instances[place.index];
                const std::string name = element.getValue("@name");
                const std::shared_ptr<Block> block = m_library.findBlock(SchematicTranslator::blockNameOf(element));
                if (name != old.getName() || name.find('/') != std::string::npos || block == nullptr ||
                    block != old.getBlockPointer() || freshNamed.count(name) != 0) {
                    return false;
                }
                auto fresh = std::make_unique<BlockInstance>(element, name, block, BlockInstance::UnknownPorts::Keep);
                // A port or constant kept now that was not would be noted as a read notes it.
                if (fresh->getKeptPortNames() != old.getKeptPortNames() ||
                    fresh->getKeptConstantNames() != old.getKeptConstantNames()) {
                    return false;
                }
                freshFor.emplace(&old, fresh.get());
                freshNamed.emplace(name, fresh.get());
                instances.push_back({place.index, std::move(fresh)});
            } else if (place.kind == Kind::Connection) {
                if (place.index >= m_connections.size() || element.getName() != "connection") {
                    return false;
                }
                wires.push_back(place.index);
            } else if (place.kind == Kind::KeptConnection && m_kept.differsOnlyInRoute(place.index, element)) {
                routes.push_back({place.index, std::move(node)});
            } else {
                return false;
            }
        }
        // One pass over the wires: those at an instance put in end on its
        // new ports, so they are read again as well; each is left as a read
        // leaves the wires it makes (nothing selected or highlighted, no
        // simulated value), which a text read whole instead leaves too.
        std::vector<const PortInstance*> oldPorts;
        for (const auto& [old, fresh] : freshFor) {
            for (const auto& port : old->getPorts()) {
                oldPorts.push_back(port.get());
            }
        }
        const auto atOld = [&oldPorts](const PortInstance* port) {
            return std::find(oldPorts.begin(), oldPorts.end(), port) != oldPorts.end();
        };
        for (size_t j = 0; j < m_connections.size(); ++j) {
            Connection& connection = *m_connections[j];
            if (!oldPorts.empty() && (atOld(connection.getPort1()) || atOld(connection.getPort2()))) {
                wires.push_back(j);
            }
            connection.setSelected(false);
            connection.setHighlighted(false);
            if (!connection.getValueText().empty()) {
                connection.setValueText({});
            }
        }
        std::sort(wires.begin(), wires.end());
        wires.erase(std::unique(wires.begin(), wires.end()), wires.end());
        const auto portOf = [&](const std::string& reference) -> PortInstance* {
            std::string instanceName;
            std::string portName;
            if (!SchematicTranslator::splitPortReference(reference, instanceName, portName)) {
                return nullptr;
            }
            const auto fresh = freshNamed.find(instanceName);
            const BlockInstance* instance =
                fresh != freshNamed.end() ? fresh->second : m_names.findInstance(instanceName);
            if (instance == nullptr || freshFor.count(instance) != 0) {
                return nullptr;
            }
            return instance->findPort(portName);
        };
        for (const size_t j : wires) {
            if (placeOfConnection[j] >= places.size()) {
                return false;
            }
            const std::unique_ptr<XmlNode> node = readElement(targetText(placeOfConnection[j]));
            if (node == nullptr || node->asElement()->getName() != "connection") {
                return false;
            }
            const XmlElement& element = *node->asElement();
            const std::string name = element.getValue("@name");
            PortInstance* port1 = portOf(element.getValue("@port1"));
            PortInstance* port2 = portOf(element.getValue("@port2"));
            if (name.find('/') != std::string::npos || port1 == nullptr || port2 == nullptr) {
                return false;
            }
            connections.push_back({j, std::make_unique<Connection>(element, name, port1, port2)});
        }
    } catch (const XmlException&) {
        return false;
    } catch (const ApplicationException&) {
        return false;
    }

    // Put in, the wires before the instances whose ports they leave.
    ++m_elementGeneration;
    std::vector<std::unique_ptr<Connection>> oldConnections;
    for (NewConnection& fresh : connections) {
        std::unique_ptr<Connection>& slot = m_connections[fresh.index];
        m_names.replaceConnection(slot.get(), fresh.connection.get());
        oldConnections.push_back(std::exchange(slot, std::move(fresh.connection)));
    }
    oldConnections.clear();
    // The old instances live until the kept wires have left them.
    const uint64_t lookupBefore = keptLookup().generation;
    std::unordered_map<const BlockInstance*, const BlockInstance*> freshFor;
    std::vector<std::unique_ptr<BlockInstance>> oldInstances;
    for (NewInstance& fresh : instances) {
        std::unique_ptr<BlockInstance>& slot = m_instances[fresh.index];
        m_names.replaceInstance(slot.get(), fresh.instance.get());
        freshFor.emplace(slot.get(), fresh.instance.get());
        oldInstances.push_back(std::exchange(slot, std::move(fresh.instance)));
    }
    m_kept.shownReplaced(freshFor, lookupBefore, keptLookup().generation);
    oldInstances.clear();
    for (NewRoute& route : routes) {
        m_kept.replaceRoute(route.index, route.node);
    }
    // What a read leaves of the elements it makes (the wires were left so
    // above): nothing selected or highlighted, every kept wire end as first seen.
    for (const auto& instance : m_instances) {
        instance->setSelected(false);
        instance->setHighlighted(false);
    }
    m_kept.forgetAnchors();
    update();
    std::string after = snapshotText();
    const bool exact = after == target;
    recycleSnapshot(std::move(after));
    if (!exact) {
        Log::debug("Schematic " + getName() + " is read whole: its changed elements alone gave another text.");
    }
    return exact;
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
