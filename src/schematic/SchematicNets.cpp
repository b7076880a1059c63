// Net names and junction dots, derived from the connection list.
//
// Both rules are stated over all pairs of connections in list order; only
// connections that share a port instance (or, for names, share a name) can
// affect each other, so each connection visits just those, found through a
// port -> connections table and a name index by net, in list order; and of
// the wires at a port, only those that do not bear its name already, so
// that one output feeding many inputs costs a visit per wire, not per pair.
// The results are those of the pairwise walk, with whole nets (found once,
// through the same table) where one neighbour at a time would make a net's
// names depend on the list's order: a net that reaches an interface block
// bears its name on every wire, and a clash renames only a wire of another
// net. Junctions are found per port from its wires sorted by their routes.

#include "foundation/DisjointSets.h"
#include "schematic/NetAnswers.h"
#include "schematic/Schematic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory_resource>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace {

/// The positions in the connection list of the connections at each port
/// instance, ascending. Built at each update and rename: the ports with
/// wires numbered as first met, in an open table of their own, and each
/// one's positions a run of one list, counted into place in list order, so
/// that it costs neither an allocation nor a sort per port: on a sheet of
/// thousands a sort of the ends by port took more than the walk.
class Adjacency {
public:
    static constexpr size_t none = SIZE_MAX;

    explicit Adjacency(const Schematic::ConnectionList& connections) {
        const size_t capacity = std::bit_ceil(std::max<size_t>(16, connections.size() * 4));
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        // Each connection's port numbers (the same twice for a wire from a port to itself).
        std::vector<std::array<size_t, 2>> ends(connections.size());
        for (size_t i = 0; i < connections.size(); ++i) {
            const Connection& connection = *connections[i];
            ends[i] = {number(connection.getPort1()), number(connection.getPort2())};
        }
        m_starts.assign(m_ports.size() + 1, 0);
        for (const auto& [first, second] : ends) {
            ++m_starts[first + 1];
            if (second != first) {
                ++m_starts[second + 1];
            }
        }
        for (size_t port = 0; port < m_ports.size(); ++port) {
            m_starts[port + 1] += m_starts[port];
        }
        m_positions.resize(m_starts.back());
        std::vector<size_t> filled(m_starts.begin(), m_starts.end() - 1);
        for (size_t i = 0; i < ends.size(); ++i) {
            m_positions[filled[ends[i][0]]++] = i;
            if (ends[i][1] != ends[i][0]) {
                m_positions[filled[ends[i][1]]++] = i;
            }
        }
    }

    /// How many ports have wires; each is numbered below that.
    size_t portCount() const { return m_ports.size(); }
    /// The number of the port, or `none` when it has no wire.
    size_t indexOf(const PortInstance* port) const {
        for (size_t slot = hashOf(port) & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_slots[slot].port == port) {
                return m_slots[slot].number;
            }
            if (m_slots[slot].port == nullptr) {
                return none;
            }
        }
    }
    std::span<const size_t> wiresOf(size_t index) const {
        return {m_positions.data() + m_starts[index], m_starts[index + 1] - m_starts[index]};
    }
    /// The positions at the port; empty when it has none.
    std::span<const size_t> at(const PortInstance* port) const {
        const size_t index = port == nullptr ? none : indexOf(port);
        return index == none ? std::span<const size_t>() : wiresOf(index);
    }

private:
    struct Slot {
        const PortInstance* port = nullptr;
        size_t number = 0;
    };
    static size_t hashOf(const PortInstance* port) {
        // The low bits of a heap address say little: mixed, they spread.
        uint64_t bits = reinterpret_cast<uintptr_t>(port);
        bits ^= bits >> 33;
        bits *= 0xff51afd7ed558ccdULL;
        bits ^= bits >> 33;
        return static_cast<size_t>(bits);
    }
    /// The port's number, given when it is first met.
    size_t number(const PortInstance* port) {
        for (size_t slot = hashOf(port) & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_slots[slot].port == port) {
                return m_slots[slot].number;
            }
            if (m_slots[slot].port == nullptr) {
                m_slots[slot] = {port, m_ports.size()};
                m_ports.push_back(port);
                return m_slots[slot].number;
            }
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    std::vector<const PortInstance*> m_ports;
    std::vector<size_t> m_starts;
    std::vector<size_t> m_positions;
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
        for (size_t port = 0; port < adjacency.portCount(); ++port) {
            const std::span<const size_t> positions = adjacency.wiresOf(port);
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

std::vector<Connection*> Schematic::netConnections(const std::vector<const PortInstance*>& ports) const {
    const Adjacency adjacency(m_connections);
    std::unordered_set<const PortInstance*> seen(ports.begin(), ports.end());
    std::vector<const PortInstance*> open(ports.begin(), ports.end());
    std::vector<char> inNet(m_connections.size(), 0);
    while (!open.empty()) {
        const PortInstance* port = open.back();
        open.pop_back();
        for (const size_t k : adjacency.at(port)) {
            if (inNet[k] != 0) {
                continue;
            }
            inNet[k] = 1;
            for (const PortInstance* other : {m_connections[k]->getPort1(), m_connections[k]->getPort2()}) {
                if (seen.insert(other).second) {
                    open.push_back(other);
                }
            }
        }
    }
    std::vector<Connection*> net;
    for (size_t i = 0; i < m_connections.size(); ++i) {
        if (inNet[i] != 0) {
            net.push_back(m_connections[i].get());
        }
    }
    return net;
}

void Schematic::update() {
    updateAutomation();
    if (m_named != namingStamp()) {
        updateConnectionNames();
    } else {
#ifndef NDEBUG
        // The tests run this build: each proves on its own sheets that
        // naming again would have given every wire, shown or kept, the name
        // it bears. (Which wire of a net shows the name may differ: that
        // follows the order the last naming met the wires in; it stays as
        // the build for users leaves it.)
        std::vector<std::pair<bool, bool>> shows;
        for (const auto& connection : m_connections) {
            shows.emplace_back(connection->isNameHidden(), connection->isValueHidden());
        }
        const auto names = [this] {
            std::vector<std::string> connections;
            for (const auto& connection : m_connections) {
                connections.push_back(connection->getName());
            }
            return std::pair(connections, m_kept.names());
        };
        const auto before = names();
        updateConnectionNames();
        if (names() != before) {
            std::fputs("Schematic::update(): naming changed a sheet it had named, unchanged since.\n", stderr);
            std::abort();
        }
        for (size_t i = 0; i < m_connections.size(); ++i) {
            m_connections[i]->setNameHidden(shows[i].first);
            m_connections[i]->setValueHidden(shows[i].second);
        }
#endif
    }
    updateJunctions();
}

void Schematic::updateKeptConnectionNames(
    const std::function<const Connection*(const PortInstance*)>& firstWireAt,
    const std::unordered_map<std::string, std::string>& passedAtEnd) {
    if (m_kept.empty()) {
        return;
    }
    // Shown, a kept wire would be a wire of the net at its shown end and bear
    // its name: it does so now, so that a rename of that net, of its input or
    // output block or of that block's port reaches the file as it would
    // reach the wire shown, and the file reads back as it was written.
    const bool anyIo = std::any_of(m_instances.begin(), m_instances.end(), [](const auto& instance) {
        return instance->isInput() || instance->isOutput();
    });
    KeptElements::NameChanges changes;
    const bool renamed = m_kept.nameConnections(
        keptLookup(),
        [&](const KeptElements::End& end) -> std::string {
            if (const auto passed = passedAtEnd.find(end.reference); passed != passedAtEnd.end()) {
                return passed->second;
            }
            const PortInstance* port = end.shown.port;
            if (port == nullptr) {
                return {};
            }
            if (const Connection* wired = firstWireAt(port)) {
                return wired->getName();
            }
            const BlockInstance* instance = port->getInstance();
            return instance->isInput() || instance->isOutput() ? instance->getName() : std::string();
        },
        [&](const KeptElements::End& first, const KeptElements::End& second) {
            // As `ioNameOf` gives it for a shown wire.
            if (!anyIo) {
                return std::string();
            }
            const BlockInstance* blocks[2] = {
                first.shown.port != nullptr ? first.shown.port->getInstance() : nullptr,
                second.shown.port != nullptr ? second.shown.port->getInstance() : nullptr};
            for (const auto isIo : {&BlockInstance::isInput, &BlockInstance::isOutput}) {
                for (const BlockInstance* block : blocks) {
                    if (block != nullptr && (block->*isIo)()) {
                        return block->getName();
                    }
                }
            }
            return std::string();
        },
        [&](const std::string& name) { return m_names.findInstance(name) != nullptr; },
        [&](const std::string& base) {
            // Taken at once: the next net renamed from the same base needs another.
            std::string fresh = makeUniqueName(base, false);
            m_names.changeKeptNames({fresh}, {});
            return fresh;
        },
        &changes);
    if (renamed) {
        m_names.changeKeptNames(changes.taken, changes.left);
    }
}

namespace {

/// What each port of the sheet has settled to during the naming walk, so
/// that a connection passes its name on only to the wires at its ports that
/// do not bear it yet. Passing a name on to a wire that already bears it,
/// hidden, changes nothing; one output feeding many inputs would otherwise
/// pass the net's name to every later wire at the port, once per wire.
///
/// After a connection at a port passed its name on, every wire at the port
/// except those in `unsettled` bears `name`, hidden. A wire that changes
/// while the walk runs is added to `unsettled` of its ports.
struct PortNaming {
    bool named = false;
    std::string name;
    std::pmr::set<size_t> unsettled;
    /// When the name was passed on here last, in steps of the walk.
    size_t step = 0;
};

/// A kept wire at shown ports that have wires: where it stands among the
/// shown wires, and those ports (as indices of the walk) with its ends there.
struct KeptAtPorts {
    size_t shownBefore = 0;
    const std::string* name = nullptr;
    size_t count = 0;
    std::array<size_t, 2> ports{};
    std::array<const std::string*, 2> ends{};
};

/// The connections of each name, by net, in list order: a name passes only
/// to the wires of its net, and a wire of another net that bears it is
/// renamed, so a net's own wires of the name need no visit. Built when a
/// name is first met on more than one wire: most sheets have none.
using NamesByNet = std::pmr::unordered_map<std::string, std::pmr::map<size_t, std::pmr::set<size_t>>>;

/// Takes memory from the system for an arena that outgrew the room it was
/// given, and counts it.
class CountingResource : public std::pmr::memory_resource {
public:
    size_t taken = 0;

private:
    void* do_allocate(size_t bytes, size_t alignment) override {
        taken += bytes;
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    void do_deallocate(void* pointer, size_t bytes, size_t alignment) override {
        std::pmr::new_delete_resource()->deallocate(pointer, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

} // namespace

void Schematic::updateConnectionNames() {
    // The walk's own sets and maps live in one arena, in the room the last
    // walk needed: every update builds a set, a map and a hash entry per
    // wire and port, and on a sheet of thousands their allocations and
    // scattered nodes cost more than the walk itself.
    if (m_namingRoom.size() < m_namingRoomWanted) {
        m_namingRoom.resize(m_namingRoomWanted);
    }
    CountingResource beyond;
    std::pmr::monotonic_buffer_resource arena(m_namingRoom.data(), m_namingRoom.size(), &beyond);
    // Grown for the next walk when this one outgrew it.
    struct Want {
        const CountingResource& beyond;
        size_t& wanted;
        size_t room;
        ~Want() { wanted = std::max(wanted, room + beyond.taken); }
    } want{beyond, m_namingRoomWanted, m_namingRoom.size()};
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
    // So do the kept wires of such a net, before any name is judged taken:
    // shown, they would give up their own names as the shown wires do.
    const bool anyIoNet = std::any_of(nets.ioNameOfNet.begin(), nets.ioNameOfNet.end(),
                                      [](const std::string& name) { return !name.empty(); });
    if (!m_kept.empty() && anyIoNet) {
        KeptElements::NameChanges changes;
        const bool renamed = m_kept.renameNets(
            keptLookup(),
            [&](const KeptElements::End& end) -> std::string {
                const std::span<const size_t> wires = adjacency.at(end.shown.port);
                return wires.empty() ? std::string() : nets.ioNameOfNet[nets.netOf[wires.front()]];
            },
            changes);
        if (renamed) {
            m_names.changeKeptNames(changes.taken, changes.left);
        }
    }
    // Asked once per net and name: a net's wires share its name, and so may
    // many kept wires, so that a question per wire would cost their product.
    NetAnswers keptNameOfNet(m_connections.size(), &arena);
    const auto isOwnKeptName = [&](size_t net, const std::string& name) {
        return keptNameOfNet.get(net, name, [&] {
            // Kept wires on another shown net take that net's name: the
            // name they bear now is not theirs to keep.
            return isKeptNameOfNet(
                name,
                [&](const PortInstance& port) {
                    const std::span<const size_t> wires = adjacency.at(&port);
                    return !wires.empty() && nets.netOf[wires.front()] == net;
                },
                [&](const PortInstance& port) { return !adjacency.at(&port).empty(); });
        });
    };

    // The ports of each connection as their numbers in `adjacency` (the
    // same twice for a wire from a port to itself).
    const auto wiresAt = [&adjacency](size_t port) { return adjacency.wiresOf(port); };
    std::vector<std::array<size_t, 2>> portsOf(m_connections.size());
    for (size_t i = 0; i < m_connections.size(); ++i) {
        portsOf[i] = {adjacency.indexOf(m_connections[i]->getPort1()),
                      adjacency.indexOf(m_connections[i]->getPort2())};
    }
    std::vector<PortNaming> ports;
    ports.reserve(adjacency.portCount());
    for (size_t port = 0; port < adjacency.portCount(); ++port) {
        ports.push_back({false, {}, std::pmr::set<size_t>(&arena), 0});
    }
    std::optional<NamesByNet> namesByNet;
    const auto byNet = [&]() -> NamesByNet& {
        if (!namesByNet) {
            namesByNet.emplace(&arena);
            for (size_t i = 0; i < m_connections.size(); ++i) {
                (*namesByNet)[m_connections[i]->getName()][nets.netOf[i]].insert(i);
            }
        }
        return *namesByNet;
    };
    const auto changed = [&](size_t k) {
        for (const size_t port : portsOf[k]) {
            if (ports[port].named) {
                ports[port].unsettled.insert(k);
            }
        }
    };
    const auto rename = [&](size_t k, const std::string& name) {
        Connection* connection = m_connections[k].get();
        if (connection->getName() == name) {
            return;
        }
        if (namesByNet) {
            const auto old = namesByNet->find(connection->getName());
            auto& ofNet = old->second[nets.netOf[k]];
            ofNet.erase(k);
            if (ofNet.empty()) {
                old->second.erase(nets.netOf[k]);
                if (old->second.empty()) {
                    namesByNet->erase(old);
                }
            }
            (*namesByNet)[name][nets.netOf[k]].insert(k);
        }
        m_names.renameConnection(connection, name);
        changed(k);
    };

    // A kept wire stands between the shown ones, as it is written: read with
    // the project, it takes the name passed on last at its ports, or keeps
    // its own where none reached it, and passes it on to the wires after it
    // there, as a shown wire would (a new wire on its net takes its name). A
    // rename of its net renamed it with the shown wires, so its own name is
    // the net's.
    std::vector<KeptAtPorts> kept;
    if (!m_kept.empty()) {
        m_kept.forEachWireBefore(m_connections.size(), keptLookup(),
                                 [&](size_t shownBefore, const std::string& name, const KeptElements::End& first,
                                     const KeptElements::End& second) {
            KeptAtPorts at;
            at.shownBefore = shownBefore;
            at.name = &name;
            for (const KeptElements::End* end : {&first, &second}) {
                const size_t port = end->shown.port == nullptr ? Adjacency::none
                                                               : adjacency.indexOf(end->shown.port);
                if (port != Adjacency::none && (at.count == 0 || at.ports[0] != port)) {
                    at.ports[at.count] = port;
                    at.ends[at.count] = &end->reference;
                    ++at.count;
                }
            }
            if (at.count != 0) {
                kept.push_back(at);
            }
        });
    }
    std::vector<size_t> visit;
    std::unordered_map<std::string, std::string> passedAtEnd;
    size_t step = 0;
    size_t nextKept = 0;
    const auto passKept = [&](const KeptAtPorts& at, size_t i) {
        const PortNaming* from = nullptr;
        for (size_t e = 0; e < at.count; ++e) {
            const PortNaming& port = ports[at.ports[e]];
            if (port.named && (from == nullptr || port.step > from->step)) {
                from = &port;
            }
        }
        // Where no name reached it, it passes its own, as a shown wire
        // does: its net's interface block's name, else the one it bears
        // (a rename of the net renamed it with the shown wires).
        std::string name;
        if (from != nullptr) {
            name = from->name;
        } else {
            for (size_t e = 0; e < at.count && name.empty(); ++e) {
                name = nets.ioNameOfNet[nets.netOf[wiresAt(at.ports[e]).front()]];
            }
            if (name.empty() && m_names.findInstance(*at.name) == nullptr) {
                name = *at.name;
            }
            if (name.empty()) {
                return;
            }
        }
        ++step;
        for (size_t e = 0; e < at.count; ++e) {
            PortNaming& port = ports[at.ports[e]];
            // Where the port settled to this name, only the wires after it
            // that changed since need it again, as for a shown wire.
            const bool renamesAll = !port.named || port.name != name;
            visit.clear();
            if (renamesAll) {
                const std::span<const size_t> wires = wiresAt(at.ports[e]);
                visit.assign(std::lower_bound(wires.begin(), wires.end(), i), wires.end());
            } else {
                visit.assign(port.unsettled.lower_bound(i), port.unsettled.end());
            }
            for (const size_t k : visit) {
                rename(k, name);
                m_connections[k]->setNameHidden(true);
                m_connections[k]->setValueHidden(true);
            }
            if (renamesAll) {
                port.unsettled.clear();
                for (const size_t k : wiresAt(at.ports[e])) {
                    if (k < i) {
                        port.unsettled.insert(k);
                    }
                }
            } else {
                port.unsettled.erase(port.unsettled.lower_bound(i), port.unsettled.end());
            }
            port.named = true;
            port.name = name;
            port.step = step;
            // A net through an interface block bears its name on every
            // wire, the kept ones too, whatever passed before.
            if (nets.ioNameOfNet[nets.netOf[wiresAt(at.ports[e]).front()]].empty()) {
                passedAtEnd[*at.ends[e]] = name;
            }
        }
    };

    for (size_t i = 0; i < m_connections.size(); ++i) {
        for (; nextKept < kept.size() && kept[nextKept].shownBefore <= i; ++nextKept) {
            passKept(kept[nextKept], i);
        }
        Connection* current = m_connections[i].get();
        const std::string ioName = ioNameOf(*current);
        const bool reachesIoBlock = !nets.ioNameOfNet[nets.netOf[i]].empty();
        SchematicNames::Count bearers = m_names.count(*current);
        const std::string before = current->getName();
        if (!ioName.empty()) {
            rename(i, ioName);
        } else if (!reachesIoBlock && bearers.instances != 0) {
            // Instances and wires share one name space: a net left with an
            // instance's name (its input block's wire went) would become
            // that instance's signal, and reading the text back renames it.
            rename(i, makeUniqueName(current->getName(), false));
        } else if (!reachesIoBlock && bearers.kept &&
                   !isOwnKeptName(nets.netOf[i], current->getName())) {
            // So is a net left with the name of a kept wire of another net
            // (the wire that joined the two went): read with the project,
            // the kept wire would lose its name to it.
            rename(i, makeUniqueName(current->getName(), false));
        }
        // Who can change: connections sharing a port and those of the same
        // name in other nets, the whole list for an input or output net,
        // else the later ones; of those at a port that settled to this
        // name, only the ones that changed since.
        const std::string name = current->getName();
        const bool wholeList = !ioName.empty();
        const auto reaches = [&](size_t k) { return k != i && (wholeList || k > i); };
        visit.clear();
        const size_t portCount = portsOf[i][0] == portsOf[i][1] ? 1 : 2;
        bool renamesAll[2] = {false, false};
        for (size_t end = 0; end < portCount; ++end) {
            PortNaming& port = ports[portsOf[i][end]];
            renamesAll[end] = !port.named || port.name != name;
            if (renamesAll[end]) {
                for (const size_t k : wiresAt(portsOf[i][end])) {
                    if (reaches(k)) {
                        visit.push_back(k);
                    }
                }
            } else {
                for (auto it = wholeList ? port.unsettled.begin() : port.unsettled.upper_bound(i);
                     it != port.unsettled.end(); ++it) {
                    if (*it != i) {
                        visit.push_back(*it);
                    }
                }
            }
        }
        if (name != before) {
            bearers = m_names.count(*current);
        }
        if (bearers.connections < 2) {
            // No other wire bears the name.
        } else if (const auto named = byNet().find(name); named != namesByNet->end()) {
            for (const auto& [net, positions] : named->second) {
                if (net == nets.netOf[i]) {
                    continue;
                }
                for (auto it = wholeList ? positions.begin() : positions.upper_bound(i);
                     it != positions.end(); ++it) {
                    if (*it != i) {
                        visit.push_back(*it);
                    }
                }
            }
        }
        sortUnique(visit);
        for (const size_t k : visit) {
            Connection* other = m_connections[k].get();
            if (other->sharesPort(*current)) {
                rename(k, name);
                other->setNameHidden(true);
                other->setValueHidden(true);
            } else if (other->getName() == name && nets.netOf[k] != nets.netOf[i]) {
                rename(k, makeUniqueName(other->getName(), false));
            }
        }
        if (!ioName.empty()) {
            current->setNameHidden(false);
            current->setValueHidden(false);
        }
        // Every wire this connection reaches at its ports now bears its name, hidden.
        ++step;
        for (size_t end = 0; end < portCount; ++end) {
            PortNaming& port = ports[portsOf[i][end]];
            port.step = step;
            if (renamesAll[end]) {
                port.named = true;
                port.name = name;
                port.unsettled.clear();
                for (const size_t k : wiresAt(portsOf[i][end])) {
                    if (!reaches(k)) {
                        port.unsettled.insert(k);
                    }
                }
            } else {
                port.unsettled.erase(wholeList ? port.unsettled.begin() : port.unsettled.upper_bound(i),
                                     port.unsettled.end());
                if (wholeList) {
                    port.unsettled.insert(i);
                }
            }
        }
        changed(i);
    }
    updateKeptConnectionNames([&](const PortInstance* port) -> const Connection* {
        const std::span<const size_t> wires = adjacency.at(port);
        return wires.empty() ? nullptr : m_connections[wires.front()].get();
    }, passedAtEnd);
    m_named = namingStamp();
}

namespace {

/// Walking from a port along a wire: its points from the port's end.
struct Walk {
    std::array<Point, Connection::maxPoints> points{};
    int count = 0;

    Walk(const Connection& connection, const PortInstance* from) {
        count = std::clamp(connection.getCount(), 0, Connection::maxPoints);
        // A wire from a port to itself is walked from its first end, as
        // `Connection::findJunction` walks it.
        const bool forward = connection.getPort1() == from;
        for (int i = 0; i < count; ++i) {
            points[i] = connection.getPoint(forward ? i : count - 1 - i);
        }
    }
};

bool pointBefore(const Point& a, const Point& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

bool walkBefore(const Walk& a, const Walk& b) {
    for (int i = 0; i < a.count && i < b.count; ++i) {
        if (a.points[i] != b.points[i]) {
            return pointBefore(a.points[i], b.points[i]);
        }
    }
    return a.count < b.count;
}

/// The port of two wires that `Connection::findJunction` walks them from,
/// the earlier wire asked: the first of their ends that both share.
const PortInstance* sharedEnd(const Connection& a, const Connection& b) {
    if (a.getPort1() == b.getPort1() || a.getPort1() == b.getPort2()) {
        return a.getPort1();
    }
    return a.getPort2();
}

/// The junctions of wires leaving one point along the same first `depth`
/// points (walks sorted, from `first` to `last`): two walks part where their
/// next points differ. Of two next points the same way the nearer is a
/// junction, unless both are as near; going opposite ways they part at the
/// point they share. So a next point is a junction when a farther one goes
/// its way (or, for one that stays, any other goes anywhere), and the shared
/// point when next points go both ways.
template <typename Add>
void addPartings(const std::vector<Walk>& walks, size_t first, size_t last, int depth, const Add& add) {
    // Walks that end here part from none.
    while (first < last && walks[first].count <= depth) {
        ++first;
    }
    if (last - first < 2) {
        return;
    }
    const Point shared = walks[first].points[depth - 1];
    const auto sumOf = [&shared](const Point& next) {
        return int64_t{next.x} - shared.x + int64_t{next.y} - shared.y;
    };
    int64_t farthestUp = 0;   // the largest sum of those going right or down, or staying
    int64_t farthestDown = 0; // the smallest of those going left or up, or staying
    bool anyMoves = false;
    size_t groups = 0;
    for (size_t k = first; k < last; ++k) {
        if (k == first || walks[k].points[depth] != walks[k - 1].points[depth]) {
            ++groups;
            const int64_t sum = sumOf(walks[k].points[depth]);
            farthestUp = std::max(farthestUp, sum);
            farthestDown = std::min(farthestDown, sum);
            anyMoves = anyMoves || sum != 0;
        }
    }
    if (groups > 1) {
        if (farthestUp > 0 && farthestDown < 0) {
            add(shared);
        }
        for (size_t k = first; k < last; ++k) {
            if (k == first || walks[k].points[depth] != walks[k - 1].points[depth]) {
                const int64_t sum = sumOf(walks[k].points[depth]);
                if ((sum > 0 && farthestUp > sum) || (sum < 0 && farthestDown < sum) ||
                    (sum == 0 && anyMoves)) {
                    add(walks[k].points[depth]);
                }
            }
        }
    }
    for (size_t k = first; k < last;) {
        size_t end = k + 1;
        while (end < last && walks[end].points[depth] == walks[k].points[depth]) {
            ++end;
        }
        addPartings(walks, k, end, depth + 1, add);
        k = end;
    }
}

} // namespace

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
    const auto add = [&](const Point& point) {
        if (seen.insert(point).second) {
            m_junctions.push_back(point);
        }
    };
    // Each pair of wires parts at one of the ports they share: the wires at
    // a port are sorted by their walks from it, so that those that part
    // first are found together, not pair by pair.
    std::vector<char> done(adjacency.portCount(), 0);
    std::vector<Walk> walks;
    std::unordered_set<const PortInstance*> farEnds;
    for (const auto& connection : m_connections) {
        for (const PortInstance* port : {connection->getPort1(), connection->getPort2()}) {
            const size_t index = adjacency.indexOf(port);
            const std::span<const size_t> wires = adjacency.wiresOf(index);
            if (wires.size() < 2 || done[index] != 0) {
                continue;
            }
            done[index] = 1;
            walks.clear();
            farEnds.clear();
            bool pairwise = false;
            for (const size_t k : wires) {
                const Connection& wire = *m_connections[k];
                const PortInstance* farEnd = wire.getPort1() == port ? wire.getPort2() : wire.getPort1();
                // Two wires between the same two ports part at the one the
                // earlier names first, and walks from different points part
                // where each started: those few go pair by pair.
                pairwise = pairwise || (farEnd != port && !farEnds.insert(farEnd).second);
                walks.emplace_back(wire, port);
                if (walks.back().count < 2) {
                    walks.pop_back();
                } else if (walks.back().points[0] != walks.front().points[0]) {
                    pairwise = true;
                }
            }
            if (pairwise) {
                for (size_t a = 0; a < wires.size(); ++a) {
                    for (size_t b = a + 1; b < wires.size(); ++b) {
                        const Connection& first = *m_connections[wires[a]];
                        const Connection& second = *m_connections[wires[b]];
                        Point point;
                        if (sharedEnd(first, second) == port && first.findJunction(second, point)) {
                            add(point);
                        }
                    }
                }
                continue;
            }
            std::sort(walks.begin(), walks.end(), walkBefore);
            addPartings(walks, 0, walks.size(), 1, add);
        }
    }
}
