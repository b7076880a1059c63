// The `schematic` element: the writers of each SchematicPart, the merging
// reader with its rename map and port references, and the frame.
//
// Layout written for an indent I (three more blanks per level):
//
//     I<schematic name="N" width="W" height="H">
//     I   <editor gridsize="G" alignports="true" autovalue="false"/>
//     I   <binstance .../>              instances, then connections (parts 1-3); the
//     I   <connection ...>...</connection>  kept ones among them where they were read (parts 2 and 3)
//     I   <frame source="S">            parts 0, 2 and 3, when the frame has texts or graphics
//     I      <editable ...>text</editable>
//     I      <graphic .../>             part 3 only
//     I   </frame>
//     I</schematic>

#include "compiler/SchematicTranslator.h"
#include "foundation/DisjointSets.h"
#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "library/Graphic.h"
#include "library/Library.h"
#include "schematic/NetAnswers.h"
#include "schematic/Schematic.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <ostream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

/// A "/" in a name would read as a step of a flattened call path; it becomes "_".
std::string withoutSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

/// The instance part of "instance.port"; the whole text without a ".".
std::string instanceOfReference(const std::string& reference) {
    std::string instance;
    std::string port;
    return SchematicTranslator::splitPortReference(reference, instance, port) ? instance : reference;
}

/// The instance part of the first end of a connection element that names a
/// dropped instance; "" when neither does.
std::string droppedEndOf(const XmlElement& connection, const std::set<std::string>& droppedNames) {
    if (droppedNames.empty()) {
        return {};
    }
    for (const char* end : {"@port1", "@port2"}) {
        std::string instance = instanceOfReference(connection.getValue(end));
        if (droppedNames.count(instance) != 0) {
            return instance;
        }
    }
    return {};
}

} // namespace

// ---- Writing ----

void Schematic::writeXml(std::ostream& out, const std::string& indent, SchematicPart part) const {
    const std::string inner = indent + "   ";
    // Snapshots hold the name too: a rename that is the sheet's own edit
    // (its block is not the library's) is undone with the sheet.
    out << indent << "<schematic name=\"" << xmlEscape(getName()) << '"';
    out << " width=\"" << m_width << "\" height=\"" << m_height << "\">\n";
    out << inner << "<editor gridsize=\"" << m_gridSize << "\" alignports=\"" << xmlBool(m_alignPorts)
        << "\" autovalue=\"" << xmlBool(m_autoValue) << "\"/>\n";
    if (part != SchematicPart::Frame) {
        writeElements(out, inner, part == SchematicPart::All || part == SchematicPart::Snapshot);
    }
    if (part != SchematicPart::Elements) {
        writeFrame(out, inner, part == SchematicPart::All);
    }
    out << indent << "</schematic>\n";
}

void Schematic::writeElements(std::ostream& out, const std::string& indent, bool kept) const {
    // Each kept element goes back where it was read, so that the file read
    // again with its block known lists everything as before.
    using Kind = SnapshotPlaces::Kind;
    SnapshotPlaces* const places = m_placesWritten;
    const auto writeList = [&](const auto& shown, KeptElements::Kind kind, Kind shownKind, Kind keptKind) {
        std::size_t next = 0;
        const auto writeKept = [&](std::size_t position, bool last) {
            const std::size_t first = next;
            const std::size_t from = places != nullptr ? places->text->size() : 0;
            m_kept.writeBefore(kind, out, indent, position, last, next);
            if (places != nullptr && next != first) {
                std::vector<size_t> starts;
                elementStarts(*places->text, from, places->text->size(), starts);
                places->valid = places->valid && starts.size() == next - first && starts.front() == from;
                for (std::size_t k = 0; k < starts.size(); ++k) {
                    places->places.push_back({starts[k], keptKind, first + k});
                }
            }
        };
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (kept) {
                writeKept(i, false);
            }
            if (places != nullptr) {
                places->places.push_back({places->text->size(), shownKind, i});
            }
            shown[i]->writeXml(out, indent);
        }
        if (kept) {
            writeKept(shown.size(), true);
        }
    };
    writeList(m_instances, KeptElements::Kind::Instances, Kind::Instance, Kind::KeptInstance);
    writeList(m_connections, KeptElements::Kind::Connections, Kind::Connection, Kind::KeptConnection);
    if (places != nullptr) {
        places->end = places->text->size();
    }
}

void Schematic::writeFrame(std::ostream& out, const std::string& indent, bool graphics) const {
    // Written whenever there is something to keep, so that texts survive a
    // save and an undo snapshot even without a drawing or a source path.
    if (m_frameTexts.empty() && m_frameGraphics.empty()) {
        return;
    }
    out << indent << "<frame";
    if (!m_frameSource.empty()) {
        out << " source=\"" << xmlEscape(m_frameSource) << '"';
    }
    out << ">\n";
    const std::string inner = indent + "   ";
    for (const auto& text : m_frameTexts) {
        text->writeXml(out, inner);
    }
    if (graphics) {
        for (const auto& graphic : m_frameGraphics) {
            graphic->writeXml(out, inner);
        }
    }
    out << indent << "</frame>\n";
}

std::string Schematic::getCompileText() const {
    std::ostringstream out;
    out << xmlDocumentStart << '\n';
    writeDocument(out, "   ");
    out << xmlDocumentEnd << '\n';
    return out.str();
}

void Schematic::writeDocument(std::ostream& out, const std::string& indent) const {
    writeXml(out, indent, SchematicPart::All);
}

// ---- Reading ----

std::unique_ptr<XmlNode> Schematic::parseText(const std::string& text, const std::string& what) {
    try {
        XmlParser parser(text);
        return parser.parse();
    } catch (const XmlException& e) {
        throw ApplicationException("XML Parse error in " + what + ": " + e.message + ".");
    }
}

void Schematic::readXml(const XmlElement& element, bool select, UnknownBlocks unknown,
                        const std::function<void(size_t first)>& dropWires) {
    // Everything the read may change, so that a failing read leaves the
    // document as it was.
    const std::string name = getName();
    const int32_t width = m_width;
    const int32_t height = m_height;
    const int32_t gridSize = m_gridSize;
    const bool alignPorts = m_alignPorts;
    const bool autoValue = m_autoValue;
    const std::string frameSource = m_frameSource;
    const size_t instanceCount = m_instances.size();
    const size_t connectionCount = m_connections.size();
    const size_t graphicCount = m_frameGraphics.size();
    const size_t textCount = m_frameTexts.size();
    const KeptElements::Mark keptMark = m_kept.mark();
    try {
        readContent(element, select, unknown, dropWires);
    } catch (...) {
        m_kept.truncate(keptMark);
        keptChanged();
        truncateConnections(connectionCount);
        truncateInstances(instanceCount);
        m_frameGraphics.resize(graphicCount);
        m_elementGeneration += m_frameTexts.size() > textCount ? 1 : 0;
        m_frameTexts.resize(textCount);
        replaceName(name);
        m_width = width;
        m_height = height;
        m_gridSize = gridSize;
        m_alignPorts = alignPorts;
        m_autoValue = autoValue;
        m_frameSource = frameSource;
        throw;
    }
    keptChanged();
    update();
}

void Schematic::readContent(const XmlElement& element, bool select, UnknownBlocks unknown,
                            const std::function<void(size_t first)>& dropWires) {
    const std::string name = element.getValue("@name");
    if (!name.empty()) {
        replaceName(name);
    }
    if (const int32_t width = element.getInt("@width"); width > 0) {
        m_width = width;
    }
    if (const int32_t height = element.getInt("@height"); height > 0) {
        m_height = height;
    }
    if (const XmlElement* editor = element.getChildElement("editor")) {
        if (const int32_t gridSize = editor->getInt("@gridsize"); gridSize > 0) {
            m_gridSize = gridSize;
        }
        m_alignPorts = editor->getBool("@alignports", true);
        m_autoValue = editor->getBool("@autovalue", true);
    }
    if (const XmlElement* frame = element.getChildElement("frame")) {
        m_frameSource = frame->getValue("@source");
        readFrame(*frame);
    }

    const std::string& path = getFilename();
    const size_t connectionCount = m_connections.size();
    const std::vector<const XmlElement*> instances = SchematicTranslator::instancesOf(element);
    RenameMap renameMap;
    renameMap.reserve(instances.size());
    // The names of the instances kept unresolved, as read: their connections are kept with them.
    std::unordered_set<std::string> keptNames;
    // The names of the instances dropped, as read, which no earlier instance
    // of the text bore: their connections go with them, and never reach an
    // instance of that name the document had before.
    std::set<std::string> droppedNames;
    const auto dropped = [&](const std::string& readName) {
        if (renameMap.count(readName) == 0 && keptNames.count(readName) == 0) {
            droppedNames.insert(readName);
        }
    };
    for (const XmlElement* child : instances) {
        const std::string readName = child->getValue("@name");
        const std::string blockName = SchematicTranslator::blockNameOf(*child);
        std::shared_ptr<Block> block = blockName.empty() ? nullptr : m_library.findBlock(blockName);
        if (block == nullptr && unknown == UnknownBlocks::Keep) {
            // A schematic opened without its project: what it cannot show
            // goes back into the file as it was.
            if (m_keptBeforeRead == nullptr || !m_keptBeforeRead->keptInstance(m_kept.mark().instances, readName, blockName)) {
                Log::note(path + ": Instance \"" + readName + "\" of unknown block \"" + blockName +
                          "\" is not shown; it and its connections are kept and saved unchanged, "
                          "but a new wire into an input it drives replaces that connection.");
            }
            // Named like an instance before it, it would take a number
            // read with the project, and the text's references would mean
            // that other instance: so it does now. Its name is taken at
            // once, so that an instance after it named alike takes a number
            // as well.
            if (m_names.contains(readName)) {
                const std::string name = makeUniqueName(readName, true);
                m_kept.addInstance(*child, m_instances.size(), name);
                m_names.changeKeptNames({name}, {});
                continue;
            }
            m_kept.addInstance(*child, m_instances.size());
            m_names.changeKeptNames({readName}, {});
            keptNames.insert(readName);
            continue;
        }
        // A file is outside input: an instance without a block is dropped
        // like one of an unknown block, not taken for a programming fault.
        if (blockName.empty()) {
            Log::note(path + ": Removed instance \"" + readName + "\" without a block.");
            dropped(readName);
            continue;
        }
        if (block == nullptr) {
            Log::note(path + ": Removed instance of unknown block \"" + blockName + "\".");
            dropped(readName);
            continue;
        }
        std::string instanceName = withoutSlashes(readName);
        if (instanceName != readName) {
            Log::note(path + ": Renamed instance \"" + readName + "\" to \"" + instanceName + "\".");
        }
        auto instance = std::make_unique<BlockInstance>(*child, instanceName, std::move(block),
                                                        unknown == UnknownBlocks::Keep
                                                            ? BlockInstance::UnknownPorts::Keep
                                                            : BlockInstance::UnknownPorts::Drop);
        for (const std::string& port : instance->getKeptPortNames()) {
            if (m_keptBeforeRead == nullptr || m_keptBeforeRead->ports.count({readName, port}) == 0) {
                Log::note(path + ": Port instance \"" + readName + "." + port + "\" of a port block \"" +
                          blockName + "\" lacks is not shown; it is kept and saved unchanged.");
            }
        }
        for (const std::string& constant : instance->getKeptConstantNames()) {
            if (m_keptBeforeRead == nullptr || m_keptBeforeRead->constants.count({readName, constant}) == 0) {
                Log::note(path + ": Constant \"" + constant + "\" of instance \"" + readName +
                          "\", which block \"" + blockName +
                          "\" lacks, is not shown; it is kept with its value and saved unchanged.");
            }
        }
        // Instances and wires share one name space: a pasted instance named
        // like a wire would otherwise become that wire's signal.
        if (m_names.contains(instanceName)) {
            instanceName = makeUniqueName(instanceName, true);
            instance->setName(instanceName);
        }
        instance->setSelected(select);
        noteReadInstance(renameMap, readName, appendInstance(std::move(instance)));
    }

    for (const auto& node : element.children()) {
        const XmlElement* child = node->asElement();
        if (child == nullptr || child->getName() != "connection") {
            continue;
        }
        if (!keptNames.empty() && (keptNames.count(instanceOfReference(child->getValue("@port1"))) != 0 ||
                                   keptNames.count(instanceOfReference(child->getValue("@port2"))) != 0)) {
            m_kept.addConnection(*child, m_connections.size());
            continue;
        }
        const std::string droppedEnd = droppedEndOf(*child, droppedNames);
        if (!droppedEnd.empty()) {
            Log::note(path + ": Removed connection to unknown block instance \"" + droppedEnd + "\".");
            continue;
        }
        PortInstance* ends[2] = {nullptr, nullptr};
        if (unknown == UnknownBlocks::Keep) {
            // A wire to a port the block lost since the file was written
            // is the user's drawing: it waits for the port to return.
            if (const std::string end = unknownPortEnd(*child, renameMap, ends); !end.empty()) {
                const KeptElements* before = m_keptBeforeRead != nullptr ? m_keptBeforeRead->elements : nullptr;
                std::string instance;
                std::string port;
                SchematicTranslator::splitPortReference(end, instance, port);
                if (before == nullptr || !before->touchesPort(instance, port)) {
                    Log::note(path + ": Connection \"" + child->getValue("@name") + "\" to unknown port \"" + end +
                              "\" is not shown; it is kept and saved unchanged.");
                }
                m_kept.addConnection(*child, m_connections.size());
                continue;
            }
        }
        const std::string readName = child->getValue("@name");
        const bool resolved = ends[0] != nullptr && ends[1] != nullptr;
        PortInstance* port1 = resolved ? ends[0] : resolvePortReference(child->getValue("@port1"), renameMap);
        PortInstance* port2 = resolved ? ends[1] : resolvePortReference(child->getValue("@port2"), renameMap);
        if (port1 == nullptr || port2 == nullptr) {
            continue;
        }
        std::string connectionName = withoutSlashes(readName);
        if (connectionName != readName) {
            Log::note(path + ": Renamed connection \"" + readName + "\" to \"" + connectionName + "\".");
        }
        auto connection = std::make_unique<Connection>(*child, connectionName, port1, port2);
        connection->setSelected(select);
        appendConnection(std::move(connection));
    }
    // A wire that goes again must not leave its net's name to the wires it
    // joined for a moment: names are given once the nets are final.
    if (dropWires) {
        dropWires(connectionCount);
    }
    resolveConnectionClashes(connectionCount);
}

void Schematic::noteReadInstance(RenameMap& renameMap, const std::string& readName, BlockInstance* instance) {
    // The first instance of a name in the text is the one its references mean.
    const auto [entry, added] = renameMap.try_emplace(readName, instance);
    if (!added && entry->second == nullptr) {
        entry->second = instance;
    }
    // A name the read gave away must not lead a reference of the text to an
    // instance it did not mean: Gain1 pasted as Gain2 is no target for "Gain2".
    renameMap.try_emplace(instance->getName(), nullptr);
}

void Schematic::resolveConnectionClashes(size_t first) {
    // Clashes are judged once every wire of the read is there, by net: the
    // wires of one net share their name by design, so a wire whose name an
    // earlier wire of its own net bears is no clash, whatever order the
    // text lists them in.
    const size_t count = m_connections.size();
    if (first >= count) {
        return;
    }
    DisjointSets nets(count);
    const auto root = [&nets](size_t i) { return nets.find(i); };
    std::unordered_map<const PortInstance*, size_t> firstAtPort;
    firstAtPort.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        for (const PortInstance* port : {m_connections[i]->getPort1(), m_connections[i]->getPort2()}) {
            const auto [found, added] = firstAtPort.try_emplace(port, i);
            if (!added) {
                nets.join(i, found->second);
            }
        }
    }
    // A net that reaches an input or output block takes that block's name in
    // `update`, which also settles its clashes.
    std::unordered_set<size_t> ioNets;
    for (size_t i = 0; i < count; ++i) {
        const Connection& connection = *m_connections[i];
        for (const PortInstance* port : {connection.getPort1(), connection.getPort2()}) {
            const BlockInstance* owner = port->getInstance();
            if (owner->isInput() || owner->isOutput()) {
                ioNets.insert(root(i));
            }
        }
    }
    // The net that holds each name: the document's wires first, then the
    // read's in list order.
    std::unordered_map<std::string, size_t> holder;
    for (size_t i = 0; i < first; ++i) {
        holder.try_emplace(m_connections[i]->getName(), root(i));
    }
    // A kept name is taken, unless it is the name of kept wires that end on
    // shown ports of the net itself: the wires of one net share their name.
    // Asked once per net and name, as the net naming does.
    NetAnswers keptClashes(count);
    const auto keptClash = [&](const std::string& name, size_t net) {
        return keptClashes.get(net, name, [&] {
            return !isKeptNameOfNet(name, [&](const PortInstance& port) {
                const auto wired = firstAtPort.find(&port);
                return wired != firstAtPort.end() && root(wired->second) == net;
            });
        });
    };
    std::map<std::pair<size_t, std::string>, std::string> renamedInNet;
    for (size_t i = first; i < count; ++i) {
        Connection* connection = m_connections[i].get();
        const size_t net = root(i);
        if (ioNets.count(net) != 0) {
            continue;
        }
        const std::string name = connection->getName();
        const auto held = holder.find(name);
        const SchematicNames::Count bearers = m_names.count(*connection);
        const bool clash = (held != holder.end() && held->second != net) || bearers.instances != 0 ||
                           (bearers.kept && keptClash(name, net));
        if (!clash) {
            holder.try_emplace(name, net);
            continue;
        }
        const auto key = std::make_pair(net, name);
        auto renamed = renamedInNet.find(key);
        if (renamed == renamedInNet.end()) {
            renamed = renamedInNet
                          .emplace(key, makeUniqueName(connection->getPort1()->getDefaultConnectionName(), true))
                          .first;
            holder.try_emplace(renamed->second, net);
        }
        m_names.renameConnection(connection, renamed->second);
    }
}

PortInstance* Schematic::resolvePortReference(const std::string& reference,
                                              const RenameMap& renameMap) const {
    std::string instanceName;
    std::string portName;
    if (!SchematicTranslator::splitPortReference(reference, instanceName, portName)) {
        Log::note(getFilename() + ": Removed connection with port instance name syntax error \"" + reference +
                  "\".");
        return nullptr;
    }
    const BlockInstance* instance = readInstance(instanceName, renameMap);
    if (instance == nullptr) {
        Log::note(getFilename() + ": Removed connection to unknown block instance \"" + instanceName + "\".");
        return nullptr;
    }
    PortInstance* port = instance->findPort(portName);
    if (port == nullptr) {
        Log::note(getFilename() + ": Removed connection to unknown port \"" + reference + "\".");
    }
    return port;
}

const BlockInstance* Schematic::readInstance(std::string& instanceName, const RenameMap& renameMap) const {
    // The read's own instances are held in the map: thousands of wire ends
    // ask for them, each found at once rather than by its name again.
    if (const auto renamed = renameMap.find(instanceName); renamed == renameMap.end()) {
        return findBlockInstance(instanceName);
    } else if (renamed->second != nullptr) {
        instanceName = renamed->second->getName();
        return renamed->second;
    }
    return nullptr;
}

std::string Schematic::unknownPortEnd(const XmlElement& connection, const RenameMap& renameMap,
                                      PortInstance* (&ends)[2]) const {
    std::string unknownEnd;
    for (int i = 0; i < 2; ++i) {
        const std::string reference = connection.getValue(i == 0 ? "@port1" : "@port2");
        std::string readName;
        std::string portName;
        if (!SchematicTranslator::splitPortReference(reference, readName, portName)) {
            return {};
        }
        // Kept, an end goes back as written: an instance the read renamed
        // would not be the one it names.
        std::string instanceName = readName;
        const BlockInstance* instance = readInstance(instanceName, renameMap);
        if (instance == nullptr) {
            return {};
        }
        if (PortInstance* port = instance->findPort(portName)) {
            ends[i] = port;
            continue;
        }
        // Only a port's name, of an instance under the name written: any
        // other text was never a port of the block, and an instance the read
        // renamed is not the one a kept end would name.
        if (instanceName != readName || !isIdentifier(portName)) {
            return {};
        }
        if (unknownEnd.empty()) {
            unknownEnd = reference;
        }
    }
    return unknownEnd;
}

// ---- Frame ----

void Schematic::readFrame(const XmlElement& element) {
    FrameGraphicList graphics;
    FrameTextList texts;
    for (const auto& node : element.children()) {
        const XmlElement* child = node->asElement();
        if (child != nullptr && child->getName() == "graphic") {
            std::unique_ptr<Graphic> graphic = Graphic::fromXml(*child);
            if (graphic == nullptr) {
                throw ApplicationException("Unknown graphic class in frame data.");
            }
            graphics.push_back(std::move(graphic));
        }
    }
    for (const auto& node : element.children()) {
        const XmlElement* child = node->asElement();
        if (child != nullptr && child->getName() == "editable") {
            texts.push_back(std::make_unique<EditableText>(nullptr, *child));
        }
    }
    for (auto& graphic : graphics) {
        m_frameGraphics.push_back(std::move(graphic));
    }
    for (auto& text : texts) {
        m_frameTexts.push_back(std::move(text));
    }
}

void Schematic::setFrame(const std::string& path, const XmlElement& element) {
    FrameGraphicList oldGraphics = std::move(m_frameGraphics);
    FrameTextList oldTexts = std::move(m_frameTexts);
    m_frameGraphics.clear();
    m_frameTexts.clear();
    try {
        readFrame(element);
    } catch (...) {
        m_frameGraphics = std::move(oldGraphics);
        m_frameTexts = std::move(oldTexts);
        throw;
    }
    m_frameSource = path;
    ++m_elementGeneration;
    setModified();
    // Snapshots hold the frame texts but not the drawing: undoing across a
    // new frame would mix the old texts with the new drawing.
    clearUndo();
}
