#pragma once
/// The name index of a node: from a name to the signal and the equations
/// that carry it (signals and equations share one name space; equation names
/// may repeat).
///
/// An open-addressing table of 8-byte slots (a hash tag and an entry number)
/// with linear probing and backward-shift removal, over a dense array of
/// entries. It stores no text of its own: an entry's key is the name of its
/// signal, or of its first equation, so an entry must hold at least one of
/// the two whenever the index is searched. The equations of one name form a
/// list through `Equation` that the owning `Node` keeps. A look-up of a free
/// name, the common case when choosing unique names, reads one slot.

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
        uint64_t hash = 0;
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
    /// Removes an entry that carries nothing any more.
    void erase(Entry* entry);
    std::size_t size() const { return m_entries.size(); }
    /// Starts fetching the slot where a search for that hash begins.
    void prefetch(uint64_t hash) const {
        if (!m_slots.empty()) {
            __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
        }
    }
    /// Room for `count` names in all without growing.
    void reserve(std::size_t count);
    /// Calls `update` on every entry; those it reports empty (true) leave the
    /// index. One pass, then the table is placed again from the kept hashes:
    /// for removing many names at once, where erasing each would search for it.
    template <typename Update> void sweep(Update update) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (!update(m_entries[i])) {
                m_entries[kept++] = m_entries[i];
            }
        }
        m_entries.resize(kept);
        releaseSpareRoom(m_entries);
        std::size_t slotCount = 16;
        while (slotCount < kept * 2) {
            slotCount *= 2;
        }
        rebuild(slotCount);
    }

private:
    static std::string_view keyOf(const Entry& entry);
    /// The slot that refers to entry number `index`.
    std::size_t slotOf(std::size_t index) const;
    void place(uint64_t hash, std::size_t index);
    void grow();
    /// Places every entry again in a table of `slots` slots (a power of two).
    void rebuild(std::size_t slotCount);

    std::vector<uint64_t> m_slots; ///< 0 free, else hash tag << 32 | (entry number + 1)
    std::vector<Entry> m_entries;
};
