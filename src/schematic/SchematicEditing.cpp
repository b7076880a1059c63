// The edit operations of the document: sheet settings, adding, deleting,
// moving and resizing, names and values, the order of interface blocks, the
// reactions to changed library blocks and the display of simulated values.

#include "compiler/SchematicTranslator.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "platform/Geometry.h"
#include "schematic/Schematic.h"
#include "schematic/SchematicCommit.h"
#include "simulation/SignalsModel.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

// ---- Lists ----

namespace {

/// Deletes every element of the list the predicate picks, after `unindex`
/// has seen it; the positions they had, ascending.
template <typename List, typename Predicate, typename Unindex>
std::vector<size_t> removeFromList(List& list, const Predicate& predicate, const Unindex& unindex) {
    std::vector<size_t> removed;
    for (size_t i = 0; i < list.size(); ++i) {
        if (predicate(*list[i])) {
            unindex(list[i].get());
            list[i].reset();
            removed.push_back(i);
        }
    }
    if (!removed.empty()) {
        std::erase(list, nullptr);
    }
    return removed;
}

} // namespace

size_t Schematic::removeConnectionsIf(const std::function<bool(const Connection&)>& predicate) {
    const std::vector<size_t> removed = removeFromList(
        m_connections, predicate, [this](Connection* connection) { m_names.removeConnection(connection); });
    m_kept.shownRemoved(KeptElements::Kind::Connections, removed);
    m_elementGeneration += removed.empty() ? 0 : 1;
    return removed.size();
}

size_t Schematic::removeInstancesIf(const std::function<bool(const BlockInstance&)>& predicate) {
    const std::vector<size_t> removed = removeFromList(
        m_instances, predicate, [this](BlockInstance* instance) { m_names.removeInstance(instance); });
    m_kept.shownRemoved(KeptElements::Kind::Instances, removed);
    m_elementGeneration += removed.empty() ? 0 : 1;
    return removed.size();
}

void Schematic::routeConnectionsTouching(const BlockInstance* instance) {
    for (const auto& connection : m_connections) {
        if (connection->touchesInstance(instance)) {
            connection->setNeedsRouting();
            connection->route();
        }
    }
}

// ---- Sheet settings ----

void Schematic::setSize(int32_t width, int32_t height) {
    SchematicCommit commit(*this, "Size");
    m_width = std::clamp(width, 32, 8191);
    m_height = std::clamp(height, 32, 8191);
    setModified();
    // Port alignment looks no farther than the sheet's height: the document
    // must be what reading its text back gives.
    update();
    commit.push();
}

void Schematic::growSheet(int64_t right, int64_t bottom, int32_t margin) {
    if (!widenSheet(right, bottom, margin)) {
        return;
    }
    setModified();
    // As for `setSize`: port alignment looks no farther than the sheet's height.
    update();
}

bool Schematic::widenSheet(int64_t right, int64_t bottom, int32_t margin) {
    const auto grown = [margin](int32_t size, int64_t reach) {
        if (reach <= size) {
            return size;
        }
        const int64_t wanted = std::min<int64_t>(reach + margin, Options::maxSheetSize);
        return wanted > size ? int32_t(wanted) : size;
    };
    const int32_t width = grown(m_width, right);
    const int32_t height = grown(m_height, bottom);
    if (width == m_width && height == m_height) {
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

void Schematic::setGridSize(int32_t size) {
    SchematicCommit commit(*this, "Grid Size");
    m_gridSize = std::clamp(size, 2, 1024);
    setModified();
    commit.push();
}

void Schematic::setAlignPorts(bool align) {
    if (align == m_alignPorts) {
        return;
    }
    SchematicCommit commit(*this, "Align Ports");
    m_alignPorts = align;
    setModified();
    // The switch takes effect at once, as it does when the step is redone.
    update();
    commit.push();
}

void Schematic::setAutoValue(bool autoValue) {
    if (autoValue == m_autoValue) {
        return;
    }
    SchematicCommit commit(*this, "Auto Value Blocks");
    m_autoValue = autoValue;
    setModified();
    update();
    commit.push();
}

// ---- Adding and deleting ----

void Schematic::addBlock(std::unique_ptr<BlockInstance> instance) {
    SchematicCommit commit(*this, "Add Block");
    appendInstance(std::move(instance));
    setModified();
    // The whole update, not the automation alone: a Value block's new wire
    // must carry its net's name now, as it does once the step is redone.
    update();
    commit.push();
}

void Schematic::addConnection(std::unique_ptr<Connection> connection) {
    SchematicCommit commit(*this, "Add Connection");
    // An input port keeps a single wire: the first wire already ending on an
    // input port of the new one goes.
    const auto endsOnInputOf = [&connection](const PortInstance* end) {
        return end->getKind() == PortKind::Input && connection->hasPort(end);
    };
    const auto replaced = std::find_if(m_connections.begin(), m_connections.end(), [&](const auto& existing) {
        return endsOnInputOf(existing->getPort1()) || endsOnInputOf(existing->getPort2());
    });
    if (replaced != m_connections.end()) {
        const Connection* old = replaced->get();
        removeConnectionsIf([old](const Connection& c) { return &c == old; });
    }
    // So does a kept wire into one of its inputs.
    bool keptRemoved = false;
    for (const PortInstance* end : {connection->getPort1(), connection->getPort2()}) {
        if (end->getKind() == PortKind::Input) {
            keptRemoved =
                m_kept.removeConnectionsAt(end->getInstanceName(), end->getName()) > 0 || keptRemoved;
        }
    }
    if (keptRemoved) {
        keptChanged();
    }
    appendConnection(std::move(connection));
    setModified();
    update();
    commit.push();
}

void Schematic::deleteSelection() {
    SchematicCommit commit(*this, "Delete");
    std::unordered_set<const BlockInstance*> doomed;
    for (const auto& instance : m_instances) {
        if (instance->isSelected()) {
            doomed.insert(instance.get());
        }
    }
    // A kept wire to a deleted instance goes too: reopened with the project,
    // it would otherwise end on nothing, or on a new instance of that name.
    removeKeptConnectionsTouching({doomed.begin(), doomed.end()});
    // The wires of deleted instances go with them, then the selected wires.
    removeConnectionsIf([&doomed](const Connection& c) {
        return c.isSelected() || doomed.count(c.getPort1()->getInstance()) != 0 ||
               doomed.count(c.getPort2()->getInstance()) != 0;
    });
    removeInstancesIf([](const BlockInstance& i) { return i.isSelected(); });
    setModified();
    update();
    commit.push();
}

void Schematic::deleteBlockInstance(BlockInstance* instance) {
    removeKeptConnectionsTouching({instance});
    removeConnectionsIf([instance](const Connection& c) { return c.touchesInstance(instance); });
    removeInstancesIf([instance](const BlockInstance& i) { return &i == instance; });
    setModified();
}

void Schematic::deleteConnection(Connection* connection) {
    removeConnectionsIf([connection](const Connection& c) { return &c == connection; });
    setModified();
}

// ---- Moving and resizing ----

void Schematic::moveSelection(int32_t dx, int32_t dy) {
    int64_t minX = m_width;
    int64_t minY = m_height;
    int64_t maxX = 0;
    int64_t maxY = 0;
    std::unordered_set<const BlockInstance*> moving;
    for (const auto& instance : m_instances) {
        if (instance->isSelected()) {
            moving.insert(instance.get());
            minX = std::min<int64_t>(minX, instance->getX());
            minY = std::min<int64_t>(minY, instance->getY());
            maxX = std::max<int64_t>(maxX, instance->getRight());
            maxY = std::max<int64_t>(maxY, instance->getBottom());
        }
    }
    int64_t mx = dx;
    int64_t my = dy;
    if (maxX + mx > m_width) {
        mx = m_width - maxX;
    }
    if (maxY + my > m_height) {
        my = m_height - maxY;
    }
    if (minX + mx < 0) {
        mx = -minX;
    }
    if (minY + my < 0) {
        my = -minY;
    }
    if (mx == 0 && my == 0) {
        return;
    }
    dx = saturateToInt(mx);
    dy = saturateToInt(my);
    SchematicCommit commit(*this, "Move", SchematicCommit::Kind::GestureStep);
    for (const auto& instance : m_instances) {
        if (instance->isSelected()) {
            instance->move(dx, dy);
            setModified();
        }
    }
    for (const auto& connection : m_connections) {
        if (moving.count(connection->getPort1()->getInstance()) != 0 ||
            moving.count(connection->getPort2()->getInstance()) != 0) {
            connection->setNeedsRouting();
        }
    }
    for (const auto& connection : m_connections) {
        if (connection->isSelected()) {
            connection->translate(dx, dy);
            connection->setNeedsRouting();
            setModified();
        }
    }
    for (const auto& connection : m_connections) {
        connection->route();
    }
    update();
    commit.push();
}

void Schematic::resizeBlock(BlockInstance* instance, int32_t right, int32_t bottom) {
    if (right == instance->getRight() && bottom == instance->getBottom()) {
        return;
    }
    SchematicCommit commit(*this, "Resize Block", SchematicCommit::Kind::GestureStep);
    instance->resize(right, bottom);
    setModified();
    routeConnectionsTouching(instance);
    update();
    commit.push();
}

void Schematic::moveConnectionSegment(Connection* connection, int segment, int32_t x, int32_t y) {
    // An orientation of 0 covers every index outside the inner segments, so
    // the point is read only for a segment that exists.
    const int orientation = connection->getSegmentOrientation(segment);
    if (orientation == 0) {
        return;
    }
    const Point first = connection->getPoint(segment);
    if ((orientation == 1 && x != first.x) || (orientation == 2 && y != first.y)) {
        SchematicCommit commit(*this, "Move Connection", SchematicCommit::Kind::GestureStep);
        connection->moveSegment(segment, x, y);
        setModified();
        updateJunctions();
        commit.push();
    }
}

// ---- Names and values ----

void Schematic::rename(SchematicElement* element, const std::string& text) {
    auto* instance = dynamic_cast<BlockInstance*>(element);
    auto* connection = dynamic_cast<Connection*>(element);
    if ((instance == nullptr && connection == nullptr) || text == element->getName()) {
        return;
    }
    const std::string newName = nameForRename(*element, text);
    if (newName == element->getName()) {
        return;
    }
    SchematicCommit commit(*this, "Rename");
    if (instance != nullptr) {
        const std::string oldName = instance->getName();
        m_names.renameInstance(instance, newName);
        // The symbol drawn in the sheet, which its save writes, names its ports as the sheet does.
        if (instance->isInput() || instance->isOutput()) {
            drawnPortFollows(oldName, newName);
        }
        // Kept wires reach the instance by its name.
        if (m_kept.renameInstance(oldName, newName)) {
            keptChanged();
        }
    } else {
        // The whole net, also the wires joined to this one only through
        // others: the naming that follows passes a name on one neighbour at
        // a time, and a wire left with the old name would give it back to
        // the wires after it.
        // The net's ports as kept wire ends name them ("instance.port").
        std::unordered_set<std::string> net;
        const auto addEnd = [&net](const PortInstance* port) {
            net.insert(SchematicTranslator::portReference(port->getInstanceName(), port->getName()));
        };
        addEnd(connection->getPort1());
        addEnd(connection->getPort2());
        for (Connection* wire : netConnections({connection->getPort1(), connection->getPort2()})) {
            m_names.renameConnection(wire, newName);
            addEnd(wire->getPort1());
            addEnd(wire->getPort2());
        }
        // So do the kept wires of the net, which pass their name on to the
        // shown wires after them as they would shown.
        KeptElements::NameChanges changes;
        if (!m_kept.empty() &&
            m_kept.renameNets(
                keptLookup(),
                [&](const KeptElements::End& end) { return net.count(end.reference) != 0 ? newName : std::string(); },
                changes)) {
            m_names.changeKeptNames(changes.taken, changes.left);
        }
    }
    updateConnectionNames();
    setModified();
    commit.push();
}

void Schematic::setConstant(BlockInstance* instance, const EditableText* label, const std::string& value) {
    SchematicCommit commit(*this, "Set Constant");
    instance->setConstantValue(label, removeMarkupCharacters(value));
    setModified();
    commit.push();
}

void Schematic::setText(SchematicElement* element, const std::string& text) {
    // The text of an instance or a wire is its name: taken as typed, an empty
    // or shared name would make the document's text unreadable, or reattach
    // wires to the wrong instance when it is read back (undo, reload, open).
    if (dynamic_cast<BlockInstance*>(element) != nullptr || dynamic_cast<Connection*>(element) != nullptr) {
        rename(element, text);
        return;
    }
    SchematicCommit commit(*this, "Set Text Field");
    element->setName(text);
    setModified();
    commit.push();
}

void Schematic::reorderInstances(const std::vector<std::string>& first,
                                 const std::vector<std::string>& second) {
    for (const std::vector<std::string>* names : {&first, &second}) {
        for (const std::string& name : *names) {
            BlockInstance* instance = findBlockInstance(name);
            if (instance == nullptr) {
                continue;
            }
            const auto place = std::find_if(m_instances.begin(), m_instances.end(),
                                            [instance](const auto& i) { return i.get() == instance; });
            // Kept instances stay beside the ones they were read between.
            m_kept.shownRemoved(KeptElements::Kind::Instances, {size_t(place - m_instances.begin())});
            std::rotate(place, place + 1, m_instances.end());
            m_names.moveInstanceToEnd(instance);
        }
    }
}

// ---- Library changes ----

void Schematic::updateInheritedPorts() {
    SchematicCommit commit(*this, "", SchematicCommit::Kind::Outside);
    bool moved = false;
    try {
        for (const auto& instance : m_instances) {
            // Every instance follows its block, whatever the others did.
            moved = instance->updateInheritedPorts() || moved;
        }
    } catch (const ApplicationException&) {
        // A block lost a port that an instance inherits (a recompile synced
        // its ports before the document was reloaded). Only a rebuild from
        // the text can drop that port instance and its wires, with a note.
        reload();
        commit.push();
        return;
    }
    if (!moved) {
        return;
    }
    for (const auto& connection : m_connections) {
        connection->setNeedsRouting();
        connection->route();
    }
    update();
    commit.push();
}

void Schematic::reload() {
    // The elements' own text with the kept ones, read as a file is: dropping
    // the instances of a block that left the library (a member removed from
    // the project) would change the sheet behind its save, which would then
    // write them away unasked.
    SchematicCommit commit(*this, "", SchematicCommit::Kind::Outside);
    std::ostringstream out;
    out << "<schematic>\n";
    writeElements(out, "   ", true);
    out << "</schematic>\n";
    const std::unique_ptr<XmlNode> root = parseText(out.str(), "update");
    replaceContent(*root->asElement(), false);
    commit.push();
}

void Schematic::showValues(const SignalsModel& model, const std::string& pathFilter, int32_t instant) {
    // One pass over the signals finds, for every name, the first signal the
    // filter lets through, as a walk per wire would.
    std::unordered_map<std::string, int32_t> firstByName;
    const int32_t count = model.getSignalCount();
    for (int32_t i = 0; i < count; ++i) {
        std::string name = model.getName(i);
        if (firstByName.count(name) == 0 &&
            (pathFilter.empty() || model.getPath(i).find(pathFilter) != std::string::npos)) {
            firstByName.emplace(std::move(name), i);
        }
    }
    for (const auto& connection : m_connections) {
        const auto found = firstByName.find(connection->getName());
        std::string value;
        if (found != firstByName.end()) {
            value = instant < 0 ? model.getValue(found->second) : model.getValueAt(found->second, instant);
        }
        connection->setValueText(value);
    }
}
