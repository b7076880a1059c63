// Net names and junction dots, derived from the connection list.
//
// Both rules are stated over all pairs of connections in list order; only
// connections that share a port instance (or, for names, share a name) can
// affect each other, so each connection visits just those, found through a
// port -> connections table and the name index, in list order. The results
// are those of the pairwise walk, with whole nets (found once, through the
// same table) where one neighbour at a time would make a net's names depend
// on the list's order: a net that reaches an interface block bears its name
// on every wire, and a clash renames only a wire of another net.

#include "foundation/DisjointSets.h"
#include "schematic/Schematic.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

/// Positions in the connection list, and the connections at each port instance.
struct Adjacency {
    std::unordered_map<const Connection*, size_t> position;
    std::unordered_map<const PortInstance*, std::vector<size_t>> atPort;

    explicit Adjacency(const Schematic::ConnectionList& connections) {
        position.reserve(connections.size());
        atPort.reserve(connections.size() * 2);
        for (size_t i = 0; i < connections.size(); ++i) {
            const Connection* connection = connections[i].get();
            position.emplace(connection, i);
            atPort[connection->getPort1()].push_back(i);
            if (connection->getPort2() != connection->getPort1()) {
                atPort[connection->getPort2()].push_back(i);
            }
        }
    }

    /// Positions of the connections sharing a port instance with the one at i.
    void appendNeighbours(const Connection& connection, std::vector<size_t>& out) const {
        for (const PortInstance* port : {connection.getPort1(), connection.getPort2()}) {
            const auto found = atPort.find(port);
            if (found != atPort.end()) {
                out.insert(out.end(), found->second.begin(), found->second.end());
            }
        }
    }
};

void sortUnique(std::vector<size_t>& positions) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

/// The block name a net through this connection must carry: an input block
/// at either end first, then an output block; "" for neither.
std::string ioNameOf(const Connection& connection) {
    const BlockInstance* first = connection.getPort1()->getInstance();
    const BlockInstance* second = connection.getPort2()->getInstance();
    if (first->isInput()) {
        return first->getName();
    }
    if (second->isInput()) {
        return second->getName();
    }
    if (first->isOutput()) {
        return first->getName();
    }
    if (second->isOutput()) {
        return second->getName();
    }
    return {};
}

/// The nets of the connections (joined through shared port instances, how
/// far apart in the list they may be) and the interface block name of each
/// net: the last one in list order, as the naming rule lets the later decide.
struct Nets {
    std::vector<size_t> netOf;
    std::vector<std::string> ioNameOfNet;

    Nets(const Schematic::ConnectionList& connections, const Adjacency& adjacency)
        : netOf(connections.size()), ioNameOfNet(connections.size()) {
        DisjointSets nets(connections.size());
        for (const auto& [port, positions] : adjacency.atPort) {
            for (size_t k = 1; k < positions.size(); ++k) {
                nets.join(positions[k], positions[0]);
            }
        }
        for (size_t i = 0; i < netOf.size(); ++i) {
            netOf[i] = nets.find(i);
        }
        for (size_t i = 0; i < connections.size(); ++i) {
            std::string ioName = ioNameOf(*connections[i]);
            if (!ioName.empty()) {
                ioNameOfNet[netOf[i]] = std::move(ioName);
            }
        }
    }
};

} // namespace

void Schematic::update() {
    updateAutomation();
    updateConnectionNames();
    updateJunctions();
}

void Schematic::updateConnectionNames() {
    for (const auto& connection : m_connections) {
        connection->setNameHidden(false);
        connection->setValueHidden(false);
    }
    const Adjacency adjacency(m_connections);
    const Nets nets(m_connections, adjacency);
    // A net that reaches an interface block bears its name on every wire,
    // also on those joined to it only through other wires (inout chains):
    // passed on one neighbour at a time, the name would depend on the order
    // of the list, and the text read back would name the net otherwise.
    for (size_t i = 0; i < m_connections.size(); ++i) {
        const std::string& netName = nets.ioNameOfNet[nets.netOf[i]];
        if (!netName.empty()) {
            m_names.renameConnection(m_connections[i].get(), netName);
        }
    }
    // Asked once per net and name: a net's wires share its name, and so may
    // many kept wires, so that a question per wire would cost their product.
    std::map<std::pair<size_t, std::string>, bool> keptNameOfNet;
    const auto isOwnKeptName = [&](size_t net, const std::string& name) {
        const auto [entry, added] = keptNameOfNet.try_emplace({net, name}, false);
        if (added) {
            entry->second = isKeptNameOfNet(name, [&](const PortInstance& port) {
                const auto wired = adjacency.atPort.find(&port);
                return wired != adjacency.atPort.end() && nets.netOf[wired->second.front()] == net;
            });
        }
        return entry->second;
    };
    std::vector<size_t> visit;
    for (size_t i = 0; i < m_connections.size(); ++i) {
        Connection* current = m_connections[i].get();
        const std::string ioName = ioNameOf(*current);
        const bool reachesIoBlock = !nets.ioNameOfNet[nets.netOf[i]].empty();
        if (!ioName.empty()) {
            m_names.renameConnection(current, ioName);
        } else if (!reachesIoBlock && m_names.findInstance(current->getName()) != nullptr) {
            // Instances and wires share one name space: a net left with an
            // instance's name (its input block's wire went) would become
            // that instance's signal, and reading the text back renames it.
            m_names.renameConnection(current, makeUniqueName(current->getName(), false));
        } else if (!reachesIoBlock && m_names.isKeptName(current->getName()) &&
                   !isOwnKeptName(nets.netOf[i], current->getName())) {
            // So is a net left with the name of a kept wire of another net
            // (the wire that joined the two went): read with the project,
            // the kept wire would lose its name to it.
            m_names.renameConnection(current, makeUniqueName(current->getName(), false));
        }
        // Who can change: connections of the same name and those sharing a
        // port, the whole list for an input or output net, else the later ones.
        visit.clear();
        adjacency.appendNeighbours(*current, visit);
        for (const Connection* named : m_names.connectionsNamed(current->getName())) {
            visit.push_back(adjacency.position.at(named));
        }
        sortUnique(visit);
        const std::string& name = current->getName();
        for (const size_t k : visit) {
            if (k == i || (ioName.empty() && k < i)) {
                continue;
            }
            Connection* other = m_connections[k].get();
            if (other->sharesPort(*current)) {
                m_names.renameConnection(other, name);
                other->setNameHidden(true);
                other->setValueHidden(true);
            } else if (other->getName() == name && nets.netOf[k] != nets.netOf[i]) {
                m_names.renameConnection(other, makeUniqueName(other->getName(), false));
            }
        }
        if (!ioName.empty()) {
            current->setNameHidden(false);
            current->setValueHidden(false);
        }
    }
}

void Schematic::updateJunctions() {
    m_junctions.clear();
    const Adjacency adjacency(m_connections);
    struct PointHash {
        size_t operator()(const Point& point) const {
            return std::hash<uint64_t>()((uint64_t{static_cast<uint32_t>(point.x)} << 32) |
                                         static_cast<uint32_t>(point.y));
        }
    };
    std::unordered_set<Point, PointHash> seen;
    std::vector<size_t> visit;
    for (size_t a = 0; a < m_connections.size(); ++a) {
        visit.clear();
        adjacency.appendNeighbours(*m_connections[a], visit);
        sortUnique(visit);
        for (const size_t b : visit) {
            if (b <= a) {
                continue;
            }
            Point point;
            if (m_connections[a]->findJunction(*m_connections[b], point) && seen.insert(point).second) {
                m_junctions.push_back(point);
            }
        }
    }
}
