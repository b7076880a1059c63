#pragma once
/// The name index of one schematic: which block instances and which
/// connections bear a name, in the order of the schematic's lists, and the
/// first free numbered name for a base.
///
/// The schematic keeps it in step with its lists: every element it appends,
/// removes, renames or moves to the end of its list goes through here, so an
/// element's name may change only through the schematic (`Schematic::rename`,
/// `Schematic::setText` and the net naming). Elements are not owned.
///
/// List order is kept as a sequence number per element that grows with every
/// append (and with every move to the end), so "the first of that name in list
/// order" is the front of the name's entry:
///
///     append Gain1, x (connection), Gain2;  rename Gain2 -> Gain1
///     findInstance("Gain1") -> the first Gain1; contains("x") -> true
///
/// Names the schematic keeps without showing their elements (`setKeptNames`)
/// are taken as well, and stay so across `clear`.
///
/// Unique names: `makeUniqueName("Gain3", false)` with Gain3 taken strips the
/// digits and gives the first free Gain<n>. A remembered lower bound of the
/// first free number per base (lowered again when a name of that base is
/// freed) keeps a run of new names from probing 1, 2, 3, ... every time.

#include "foundation/UniqueNames.h"
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class BlockInstance;
class Connection;
class SchematicElement;

class SchematicNames {
public:
    void addInstance(BlockInstance* instance);
    void removeInstance(BlockInstance* instance);
    void addConnection(Connection* connection);
    void removeConnection(Connection* connection);
    /// The element takes the name (SchematicElement::setName) and is indexed under it.
    void renameInstance(BlockInstance* instance, const std::string& name);
    void renameConnection(Connection* connection, const std::string& name);
    /// The names of the elements kept without being shown replace those
    /// given before; a name may come more than once.
    void setKeptNames(const std::vector<std::string_view>& names);
    /// The kept names `taken` came into use and those `left` went out of it.
    void changeKeptNames(const std::vector<std::string>& taken, const std::vector<std::string>& left);
    /// A kept element bears the name or a kept wire's end names it.
    bool isKeptName(const std::string& name) const;
    /// `fresh` takes the place of `old` in the schematic's list, under its own name.
    void replaceInstance(BlockInstance* old, BlockInstance* fresh);
    void replaceConnection(Connection* old, Connection* fresh);
    /// The instance went to the end of the schematic's list.
    void moveInstanceToEnd(BlockInstance* instance);
    /// Forgets every element; the kept names stay unless `keptToo`.
    void clear(bool keptToo = false);

    /// The first of that name in list order, or null.
    BlockInstance* findInstance(const std::string& name) const;
    Connection* findConnection(const std::string& name) const;
    /// Every instance (connection) of that name in list order; empty when none.
    const std::vector<BlockInstance*>& instancesNamed(const std::string& name) const;
    const std::vector<Connection*>& connectionsNamed(const std::string& name) const;
    /// How many instances and connections bear the name, in one look.
    struct Count {
        size_t instances = 0;
        size_t connections = 0;
        /// It is a kept name as well (`isKeptName`).
        bool kept = false;
    };
    Count count(const std::string& name) const;
    /// The same for the name of an indexed connection, without a question by name.
    Count count(const Connection& connection) const;
    /// An instance or a connection bears the name, or it is a kept name.
    bool contains(const std::string& name) const;
    /// Changes whenever the instance `findInstance` gives for some name may
    /// have changed (an instance added, removed, renamed or moved to the end).
    uint64_t instanceGeneration() const { return m_instanceGeneration; }
    /// Changes whenever any name, element or kept name here may have changed.
    uint64_t generation() const { return m_generation; }

    /// The base itself when forceNumber is false and the base is free (an
    /// empty base stays empty); otherwise the base without its trailing digits
    /// ("Unnamed" when nothing is left) followed by the first free number.
    std::string makeUniqueName(const std::string& base, bool forceNumber) const;
    /// As `makeUniqueName(base, false)`, with the kept names that `ownKept`
    /// accepts counted free: they belong to what is being named. A name that
    /// an instance or a connection bears stays taken.
    std::string makeUniqueName(const std::string& base,
                               const std::function<bool(const std::string&)>& ownKept) const;

private:
    /// A name in use: by shown elements, or kept, or both. The kept names
    /// share the entries of the shown ones, so that naming learns both of
    /// a wire's name with one question.
    struct Entry {
        std::vector<BlockInstance*> instances;
        std::vector<Connection*> connections;
        bool kept = false;
        /// The entry's own name, its key in the index.
        const std::string* name = nullptr;
        /// The `setKeptNames` that gave the name last.
        uint64_t keptStamp = 0;

        bool unused() const { return instances.empty() && connections.empty() && !kept; }
        bool shown() const { return !instances.empty() || !connections.empty(); }
    };

    uint64_t orderOf(const SchematicElement* element) const;
    template <typename T> void insertInOrder(std::vector<T*>& list, T* element);
    template <typename T> void eraseFrom(std::vector<T*>& list, T* element);
    template <typename T>
    void replace(std::vector<T*> Entry::*list, T* old, T* fresh);
    /// Drops an unused entry and lowers the free-number bound of its base.
    void released(const std::string& name);
    void release(std::unordered_map<std::string, Entry>::iterator entry);
    /// The name is kept (not kept any more); its entry.
    Entry& keep(const std::string& name);
    void unkeep(std::unordered_map<std::string, Entry>::iterator entry);
    /// The entry of the name, made when there is none.
    Entry& entryOf(const std::string& name);

    std::unordered_map<std::string, Entry> m_entries;
    std::unordered_map<const SchematicElement*, uint64_t> m_order;
    uint64_t m_nextOrder = 0;
    uint64_t m_instanceGeneration = 0;
    uint64_t m_generation = 0;
    /// Entries whose `kept` is set.
    size_t m_keptCount = 0;
    uint64_t m_keptStamp = 0;
    mutable UniqueNames m_uniqueNames;
};
