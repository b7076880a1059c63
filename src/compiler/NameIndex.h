#pragma once
/// The name index of a node: from a name to the signal and the equations
/// that carry it (signals and equations share one name space; equation names
/// may repeat).
///
/// An open-addressing table of 8-byte slots (the low half of the name's hash
/// and an entry number) with linear probing and backward-shift removal, over
/// a dense array of entries. The slot's half hash gives the name's home slot
/// in tables of up to 2^32 slots, so that the table can be placed again
/// without the names. It stores no text of its own: an entry's key is the name of its
/// signal, or of its first equation, so an entry must hold at least one of
/// the two whenever the index is searched. The equations of one name form a
/// list through `Equation` that the owning `Node` keeps. A look-up of a free
/// name, the common case when choosing unique names, reads a few adjacent
/// slots and no entry.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

/// Gives back the room of a list that a bulk removal left mostly empty: a
/// flattened model drops two thirds of its equations and signals when its
/// identities go, and would otherwise keep the room for them.
template <typename T> void releaseSpareRoom(std::vector<T>& list) {
    if (list.capacity() > 2 * list.size() + 64) {
        list.shrink_to_fit();
    }
}

class Equation;
class Variable;

class NameIndex {
public:
    struct Entry {
        Variable* variable = nullptr;
        Equation* equations = nullptr; ///< first of the equations of this name, in no particular order
    };

    static uint64_t hashOf(std::string_view name);

    /// The entry of the name, or null; `hash` is `hashOf(name)`.
    Entry* find(std::string_view name, uint64_t hash);
    Entry* find(std::string_view name) { return find(name, hashOf(name)); }
    const Entry* find(std::string_view name) const { return const_cast<NameIndex*>(this)->find(name); }
    const Entry* find(std::string_view name, uint64_t hash) const {
        return const_cast<NameIndex*>(this)->find(name, hash);
    }
    /// The entry of the name, made empty when missing; the caller fills it
    /// before the next search. Entry pointers are invalidated by the next
    /// `insert` or `erase`.
    Entry& insert(std::string_view name, uint64_t hash);
    Entry& insert(std::string_view name) { return insert(name, hashOf(name)); }
    /// Removes an entry that carries nothing any more; `name` is the one it was found under.
    void erase(Entry* entry, std::string_view name);
    std::size_t size() const { return m_entries.size(); }
    /// Starts fetching the slot where a search for that hash begins.
    void prefetch(uint64_t hash) const {
        if (!m_slots.empty()) {
            __builtin_prefetch(&m_slots[slotTag(hash) & (m_slots.size() - 1)]);
        }
    }
    /// Room for `count` names in all without growing.
    void reserve(std::size_t count);
    /// Calls `update` on every entry; those it reports empty (true) leave the
    /// index. One pass, then the table is placed again from the kept hashes:
    /// for removing many names at once, where erasing each would search for it.
    template <typename Update> void sweep(Update update) {
        // Each kept entry's new number, plus one; 0 for those that leave.
        std::vector<uint32_t> renumbered(m_entries.size(), 0);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (!update(m_entries[i])) {
                m_entries[kept++] = m_entries[i];
                renumbered[i] = static_cast<uint32_t>(kept);
            }
        }
        m_entries.resize(kept);
        releaseSpareRoom(m_entries);
        rebuild(slotsFor(kept, 16), renumbered.data());
    }

private:
    /// The low half of the hash, which a slot keeps: it is also where the
    /// name's home slot lies.
    static uint64_t slotTag(uint64_t hash) { return hash & 0xffffffffu; }
    static uint64_t makeSlot(uint64_t hash, std::size_t index) {
        return slotTag(hash) << 32 | (static_cast<uint64_t>(index) + 1);
    }
    // Up to three quarters full: a probe then reads a few slots of 8 bytes,
    // one cache line, and a table of a million names takes 8 to 16 MB
    // instead of 16 to 32.
    static bool tooFull(std::size_t entries, std::size_t slotCount) { return entries * 4 > slotCount * 3; }
    /// The smallest power of two from `atLeast` on that holds `entries`.
    static std::size_t slotsFor(std::size_t entries, std::size_t atLeast) {
        std::size_t slotCount = atLeast;
        while (tooFull(entries, slotCount)) {
            slotCount *= 2;
        }
        return slotCount;
    }
    static std::string_view keyOf(const Entry& entry);
    /// The slot that refers to entry number `index`, whose name has that hash.
    std::size_t slotOf(std::size_t index, uint64_t hash) const;
    void place(uint64_t hash, std::size_t index);
    void grow();
    /// Places every entry again in a table of `slotCount` slots (a power of
    /// two). With `renumbered`, entry i becomes renumbered[i] - 1, or leaves
    /// when that is 0.
    void rebuild(std::size_t slotCount, const uint32_t* renumbered = nullptr);

    std::vector<uint64_t> m_slots; ///< 0 free, else hash tag << 32 | (entry number + 1)
    std::vector<Entry> m_entries;
};
