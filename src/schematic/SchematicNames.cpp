// The name index of one schematic.

#include "schematic/SchematicNames.h"

#include "foundation/Text.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace {

// Returned by reference when a name has no entry, so they must outlive each call and stay empty.
const std::vector<BlockInstance*> noInstances;
const std::vector<Connection*> noConnections;

} // namespace

uint64_t SchematicNames::orderOf(const SchematicElement* element) const {
    const auto found = m_order.find(element);
    // Sequence numbers start at 1, because the counter is incremented before it is used, which
    // leaves 0 to mean that the element is not indexed.
    return found == m_order.end() ? 0 : found->second;
}

// The element must already have its number in m_order. The newest element has the largest one and
// takes the quick append; an older one, as after a rename, is placed by binary search: 5 goes
// between 2 and 7.
template <typename T> void SchematicNames::insertInOrder(std::vector<T*>& list, T* element) {
    const uint64_t order = orderOf(element);
    if (list.empty() || orderOf(list.back()) < order) {
        list.push_back(element);
        return;
    }
    const auto place =
        std::lower_bound(list.begin(), list.end(), order,
                         [this](const T* item, uint64_t value) { return orderOf(item) < value; });
    list.insert(place, element);
}

template <typename T> void SchematicNames::eraseFrom(std::vector<T*>& list, T* element) {
    // The list is in list order: many elements of one name (the wires of a
    // wide net) are found without a walk through all of them.
    const uint64_t order = orderOf(element);
    const auto place =
        std::lower_bound(list.begin(), list.end(), order,
                         [this](const T* item, uint64_t value) { return orderOf(item) < value; });
    if (place != list.end() && *place == element) {
        list.erase(place);
        return;
    }
    // The binary search can miss an element whose number no longer fits its position, as when
    // moveInstanceToEnd renumbers before erasing. The plain walk finds it then, and an absent
    // element leaves the list unchanged.
    const auto found = std::find(list.begin(), list.end(), element);
    if (found != list.end()) {
        list.erase(found);
    }
}

SchematicNames::Entry& SchematicNames::entryOf(const std::string& name) {
    const auto [entry, added] = m_entries.try_emplace(name);
    if (added) {
        // Pointers to a map's keys and values survive rehashing, so this pointer and the entry
        // pointers held by connections stay good until the entry itself is erased.
        entry->second.name = &entry->first;
    }
    return entry->second;
}

void SchematicNames::released(const std::string& name) {
    const auto found = m_entries.find(name);
    if (found != m_entries.end()) {
        release(found);
    }
}

void SchematicNames::release(std::unordered_map<std::string, Entry>::iterator entry) {
    if (entry->second.unused()) {
        // Freed only now: a name still kept or shown stays taken.
        m_uniqueNames.freed(entry->first);
        // Erasing destroys the key as well, so freed has to read it first. The iterator is dead
        // afterwards, and a caller walking the map must already hold its successor.
        m_entries.erase(entry);
    }
}

SchematicNames::Entry& SchematicNames::keep(const std::string& name) {
    Entry& entry = entryOf(name);
    if (!entry.kept) {
        entry.kept = true;
        ++m_keptCount;
    }
    return entry;
}

void SchematicNames::unkeep(std::unordered_map<std::string, Entry>::iterator entry) {
    if (entry->second.kept) {
        entry->second.kept = false;
        --m_keptCount;
        release(entry);
    }
}

void SchematicNames::addInstance(BlockInstance* instance) {
    ++m_generation;
    ++m_instanceGeneration;
    m_order[instance] = ++m_nextOrder;
    entryOf(instance->getName()).instances.push_back(instance);
}

void SchematicNames::removeInstance(BlockInstance* instance) {
    ++m_generation;
    ++m_instanceGeneration;
    const auto found = m_entries.find(instance->getName());
    if (found != m_entries.end()) {
        eraseFrom(found->second.instances, instance);
        released(instance->getName());
    }
    // The number goes last because eraseFrom searches by it.
    m_order.erase(instance);
}

void SchematicNames::addConnection(Connection* connection) {
    ++m_generation;
    m_order[connection] = ++m_nextOrder;
    Entry& entry = entryOf(connection->getName());
    entry.connections.push_back(connection);
    connection->m_nameEntry = &entry;
}

void SchematicNames::removeConnection(Connection* connection) {
    ++m_generation;
    const auto found = m_entries.find(connection->getName());
    if (found != m_entries.end()) {
        eraseFrom(found->second.connections, connection);
        released(connection->getName());
    }
    // Cleared because released may have destroyed the entry; count then falls back to a lookup by
    // name.
    connection->m_nameEntry = nullptr;
    m_order.erase(connection);
}

void SchematicNames::renameInstance(BlockInstance* instance, const std::string& name) {
    if (instance->getName() == name) {
        return;
    }
    ++m_instanceGeneration;
    ++m_generation;
    // A copy, since setName overwrites the string that getName refers to and the old name is
    // needed again at the end.
    const std::string old = instance->getName();
    const auto found = m_entries.find(old);
    if (found != m_entries.end()) {
        eraseFrom(found->second.instances, instance);
    }
    instance->setName(name);
    // The element keeps its sequence number through a rename. If number 1 takes a name so far
    // borne by number 3, it goes in front, and findInstance then returns it.
    insertInOrder(entryOf(name).instances, instance);
    released(old);
}

void SchematicNames::renameConnection(Connection* connection, const std::string& name) {
    if (connection->getName() == name) {
        return;
    }
    ++m_generation;
    const std::string old = connection->getName();
    const auto found = m_entries.find(old);
    if (found != m_entries.end()) {
        eraseFrom(found->second.connections, connection);
    }
    connection->setName(name);
    Entry& entry = entryOf(name);
    insertInOrder(entry.connections, connection);
    connection->m_nameEntry = &entry;
    released(old);
}

template <typename T> void SchematicNames::replace(std::vector<T*> Entry::*list, T* old, T* fresh) {
    ++m_generation;
    const auto found = m_entries.find(old->getName());
    if (found != m_entries.end()) {
        eraseFrom(found->second.*list, old);
    }
    const uint64_t order = orderOf(old);
    m_order.erase(old);
    // The fresh element inherits the old one's number and with it the place among its namesakes;
    // if the old element was not indexed, the fresh one gets a new number, as if appended.
    m_order[fresh] = order != 0 ? order : ++m_nextOrder;
    Entry& entry = entryOf(fresh->getName());
    insertInOrder(entry.*list, fresh);
    old->m_nameEntry = nullptr;
    fresh->m_nameEntry = &entry;
    // Released only after the insertion: when both bear the same name and old was its sole bearer,
    // the entry is empty for a moment but survives, and the name is not reported free.
    released(old->getName());
}

void SchematicNames::replaceInstance(BlockInstance* old, BlockInstance* fresh) {
    ++m_instanceGeneration;
    replace(&Entry::instances, old, fresh);
}

void SchematicNames::replaceConnection(Connection* old, Connection* fresh) {
    replace(&Entry::connections, old, fresh);
}

void SchematicNames::moveInstanceToEnd(BlockInstance* instance) {
    ++m_generation;
    ++m_instanceGeneration;
    // With namesakes numbered 1 and 2, moving the first gives it 3, so findInstance then returns
    // the other.
    m_order[instance] = ++m_nextOrder;
    std::vector<BlockInstance*>& list = entryOf(instance->getName()).instances;
    eraseFrom(list, instance);
    list.push_back(instance);
}

void SchematicNames::setKeptNames(const std::vector<std::string_view>& names) {
    ++m_generation;
    ++m_keptStamp;
    size_t given = 0;
    for (const std::string_view name : names) {
        Entry& entry = keep(std::string(name));
        // The stamp marks entries already seen in this call, so duplicates count once: A, A, B
        // gives 2.
        if (entry.keptStamp != m_keptStamp) {
            entry.keptStamp = m_keptStamp;
            ++given;
        }
    }
    // More kept than given: some went. Most calls give the names kept before.
    if (m_keptCount > given) {
        for (auto entry = m_entries.begin(); entry != m_entries.end();) {
            // unkeep may erase the entry, which invalidates its own iterator but no other, so the
            // successor is taken beforehand. Entries that are not kept can fail the stamp test
            // too, and unkeep passes over them.
            const auto next = std::next(entry);
            if (entry->second.keptStamp != m_keptStamp) {
                unkeep(entry);
            }
            entry = next;
        }
    }
}

void SchematicNames::changeKeptNames(const std::vector<std::string>& taken,
                                     const std::vector<std::string>& left) {
    ++m_generation;
    // Names going out are handled first, so a name in both lists ends up kept.
    for (const std::string& name : left) {
        if (const auto found = m_entries.find(name); found != m_entries.end()) {
            unkeep(found);
        }
    }
    for (const std::string& name : taken) {
        keep(name);
    }
}

void SchematicNames::clear(bool keptToo) {
    ++m_generation;
    ++m_instanceGeneration;
    if (keptToo || m_keptCount == 0) {
        m_entries.clear();
        m_keptCount = 0;
    } else {
        // The kept names stay taken.
        for (auto entry = m_entries.begin(); entry != m_entries.end();) {
            if (entry->second.kept) {
                entry->second.instances.clear();
                entry->second.connections.clear();
                ++entry;
            } else {
                entry = m_entries.erase(entry);
            }
        }
    }
    m_order.clear();
    // With names gone, remembered bounds could lie above numbers that are free again.
    m_uniqueNames.clear();
}

bool SchematicNames::isKeptName(const std::string& name) const {
    const auto found = m_entries.find(name);
    return found != m_entries.end() && found->second.kept;
}

BlockInstance* SchematicNames::findInstance(const std::string& name) const {
    const auto found = m_entries.find(name);
    // An entry can exist without instances, when connections or a kept name hold it, so finding
    // one is not enough.
    return found == m_entries.end() || found->second.instances.empty() ? nullptr
                                                                       : found->second.instances.front();
}

Connection* SchematicNames::findConnection(const std::string& name) const {
    const auto found = m_entries.find(name);
    return found == m_entries.end() || found->second.connections.empty() ? nullptr
                                                                         : found->second.connections.front();
}

// The result refers into the index: changing who bears this name alters the list or destroys it
// with its entry, so a caller that does so while iterating needs a copy.
const std::vector<BlockInstance*>& SchematicNames::instancesNamed(const std::string& name) const {
    const auto found = m_entries.find(name);
    return found == m_entries.end() ? noInstances : found->second.instances;
}

const std::vector<Connection*>& SchematicNames::connectionsNamed(const std::string& name) const {
    const auto found = m_entries.find(name);
    return found == m_entries.end() ? noConnections : found->second.connections;
}

SchematicNames::Count SchematicNames::count(const std::string& name) const {
    const auto found = m_entries.find(name);
    return found == m_entries.end() ? Count{}
                                    : Count{found->second.instances.size(), found->second.connections.size(),
                                            found->second.kept};
}

SchematicNames::Count SchematicNames::count(const Connection& connection) const {
    // A name set behind the index's back is asked after by name.
    const auto* entry = static_cast<const Entry*>(connection.m_nameEntry);
    if (entry == nullptr || *entry->name != connection.getName()) {
        return count(connection.getName());
    }
    // Equal names mean that the stored pointer is the entry a lookup would find; comparing the
    // strings replaces that lookup.
    assert(entry == &m_entries.find(connection.getName())->second);
    return {entry->instances.size(), entry->connections.size(), entry->kept};
}

bool SchematicNames::contains(const std::string& name) const {
    // Entries are dropped as soon as they are unused.
    return m_entries.count(name) != 0;
}

std::string SchematicNames::makeUniqueName(const std::string& base, bool forceNumber) const {
    return m_uniqueNames.make(base, forceNumber, [this](const std::string& name) { return contains(name); });
}

std::string SchematicNames::makeUniqueName(const std::string& base,
                                           const std::function<bool(const std::string&)>& ownKept) const {
    // Fewer names taken keep the first-free bounds true: every number below one is still taken.
    return m_uniqueNames.make(base, false, [&](const std::string& name) {
        const auto found = m_entries.find(name);
        // ownKept is asked just about names without shown elements. If Net5 is kept and accepted,
        // base Net5 comes back as it is; once a connection bears it, the result is Net with the
        // first free number.
        return found != m_entries.end() && (found->second.shown() || !ownKept(name));
    });
}
