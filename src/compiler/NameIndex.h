#pragma once
/// The name index of a node: from a name to the signal and the equations
/// that carry it (signals and equations share one name space; equation names
/// may repeat).
///
/// An open-addressing table with linear probing, and nothing beside it. A
/// slot is 8 bytes: a pointer to what the name carries (its signal, its one
/// equation, or a record of several things when it carries more than one)
/// with 16 bits of the name's hash above it, so that a search reads a name
/// only when those bits agree. The index keeps no text: the key of a slot is
/// the name of what it holds. A flattened model indexes millions of names;
/// up to three quarters full, the table takes 8 to 16 bytes a name.
///
/// A removed name leaves a mark that searches pass over, so that removing
/// reads no other name; placing the slots again, when the table grows or
/// fills up with marks, hashes the names once more.
///
/// Names are searched for as keys (`NameKey`): a name in a scope hashes and
/// compares as its text, without that text being written out.

#include <cstddef>
#include <cstdint>
#include "foundation/NameHash.h"
#include "foundation/NameScope.h"

#include <functional>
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
class NameIndex;
class Variable;

/// Names noted for an index to take in together (`NameIndex::add`), each
/// with its hash, grouped by the part of the table where its search begins.
/// Taking in millions of names one by one as they come waits for memory at
/// each, the table lying far outside the caches; one part of it at a time
/// fits in them. The index must keep its size from the batch's start until
/// it takes the batch in (its room reserved for all the names).
class NameBatch {
public:
    /// For `index` at its present size; `expected` names are coming.
    NameBatch(const NameIndex& index, std::size_t expected);
    /// `name` is the carrier's name, read wherever it is at hand: a carrier
    /// just built is still being written to memory.
    void noteVariable(Variable* variable, std::string_view name) { note(variable, 0, name); }
    void noteEquation(Equation* equation, std::string_view name) { note(equation, 1, name); }

private:
    friend class NameIndex;
    /// The carrier's address (its lowest bit set for an equation) under the
    /// top 16 bits of the hash, which a slot keeps, and the low 32 bits of
    /// the hash, which find its home slot: 12 bytes, millions of them.
    struct Entry {
        uint32_t low;
        uint32_t word[2];
    };
    // In line: a flattened copy notes millions of names.
    void note(const void* carrier, uintptr_t equation, std::string_view name) {
        const uint64_t hash = hashName(name);
        const std::size_t part = (hash & m_slotMask) >> m_shift;
        const auto address = reinterpret_cast<uintptr_t>(carrier);
        if (address >> 48 != 0) {
            refuseAddress();
        }
        const uint64_t word = (hash >> 48) << 48 | address | equation;
        m_parts[part].push_back(Entry{static_cast<uint32_t>(hash),
                                      {static_cast<uint32_t>(word), static_cast<uint32_t>(word >> 32)}});
    }
    [[noreturn]] static void refuseAddress();

    std::size_t m_slotCount;
    /// The slot count less one, or 0 for an empty table (every name in part 0).
    std::size_t m_slotMask;
    int m_shift = 0;
    std::vector<std::vector<Entry>> m_parts;
};

class NameIndex {
public:
    /// The slot of a name, or the free slot where it would go, as `locate`
    /// gives it: valid until the index next changes.
    struct Place {
        std::size_t slot;
        uint64_t hash;
    };

    NameIndex() = default;
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;
    ~NameIndex();

    /// The number of names.
    std::size_t size() const { return m_count; }
    bool contains(const NameKey& name) const { return findSlot(name, name.hash()) != npos; }
    bool contains(std::string_view name) const { return contains(NameKey(name)); }
    Variable* findVariable(const NameKey& name) const;
    Variable* findVariable(std::string_view name) const { return findVariable(NameKey(name)); }
    /// Calls `visit` with each equation of the name, in no particular order.
    template <typename Visit> void forEachEquation(const NameKey& name, Visit visit) const {
        const std::size_t slot = findSlot(name, name.hash());
        if (slot == npos) {
            return;
        }
        const uint64_t value = m_slots[slot];
        if (kindOf(value) == equationKind) {
            visit(pointerOf<Equation>(value));
        } else if (kindOf(value) == recordKind) {
            for (Equation* equation : pointerOf<Record>(value)->equations) {
                visit(equation);
            }
        }
    }

    // ---- Adding: `locate`, then at once one of the calls that take its place ----
    /// The name's slot, or the free one where it belongs (the table grows first).
    Place locate(const NameKey& name);
    Place locate(std::string_view name) { return locate(NameKey(name)); }
    /// The signal of the name at the place; null for a free place.
    Variable* variableAt(const Place& place) const;
    /// Whether a signal or an equation carries the name at the place.
    bool isTaken(const Place& place) const {
        const uint64_t slot = m_slots[place.slot];
        return slot != 0 && slot != tombstone;
    }
    /// Gives the name its signal; it must have none.
    void setVariable(const Place& place, Variable* variable);
    void addEquation(const Place& place, Equation* equation);

    // ---- Removing: each returns true, or calls `freed`, for a name that leaves the index ----
    /// Takes the signal off its name, when the name carries that signal.
    bool removeVariable(const Variable* variable);
    bool removeEquation(const Equation* equation);
    /// Takes off every equation of the name that `dropped` selects.
    bool removeEquations(const NameKey& name, const std::function<bool(const Equation*)>& dropped);
    /// Takes off every signal and equation selected, in one pass over the
    /// table, then places what is left again: for removing many at once,
    /// where removing each would search for it. `freed` gets each name that
    /// leaves, while its carriers still live. Either selection may be empty.
    void sweep(const std::function<bool(const Variable*)>& droppedVariable,
               const std::function<bool(const Equation*)>& droppedEquation,
               const std::function<void(const NameKey&)>& freed);

    /// Starts fetching the slot where a search for the name begins.
    void prefetch(const NameKey& name) const {
        if (!m_slots.empty()) {
            __builtin_prefetch(&m_slots[name.hash() & (m_slots.size() - 1)]);
            // Fetching is all this does: without a visible effect the compiler
            // takes a call of it for a pure one whose result is unused, and drops it.
            asm volatile("");
        }
    }
    /// Starts fetching what the name's home slot holds, when that looks
    /// like the name: the second step of a search, for a name whose slot was
    /// fetched a while before.
    void prefetchCarrier(std::string_view name) const {
        if (m_slots.empty()) {
            return;
        }
        // The first few places of its probe: a name is seldom further on.
        const uint64_t hash = hashName(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask, left = 4; left > 0; i = (i + 1) & mask, --left) {
            const uint64_t slot = m_slots[i];
            if (slot == 0) {
                return;
            }
            if (slot != tombstone && slot >> tagShift == hash >> tagShift) {
                __builtin_prefetch(pointerOf<void>(slot));
                return;
            }
        }
    }
    /// Room for `count` names in all without growing.
    void reserve(std::size_t count);
    /// Takes in every name of the batch, as `locate` with `setVariable` or
    /// `addEquation` would one by one in the order noted, part by part of
    /// the table; the batch is left empty.
    void add(NameBatch& batch);
    std::size_t slotCount() const { return m_slots.size(); }
    /// The number of signals and equations the names carry, for the checks.
    std::size_t carrierCount() const;

private:
    /// What a name carries when that is more than one thing: its signal and
    /// its equations, or two or more equations.
    struct Record {
        Variable* variable = nullptr;
        std::vector<Equation*> equations;
    };
    enum Kind : uint64_t { variableKind = 1, equationKind = 2, recordKind = 3 };

    // The top 16 bits of a slot keep those of the hash; user-space addresses
    // lie below 2^48 on the machines Linux runs on. The home slot comes from
    // the low bits of the hash.
    static constexpr int tagShift = 48;
    static constexpr uint64_t kindMask = 3;
    static constexpr uint64_t pointerMask = ((uint64_t(1) << tagShift) - 1) & ~kindMask;
    static constexpr uint64_t hashBitsMask = ~((uint64_t(1) << tagShift) - 1);
    static constexpr std::size_t npos = SIZE_MAX;
    /// The mark of a removed name: no pointer, no kind.
    static constexpr uint64_t tombstone = 4;

    static Kind kindOf(uint64_t slot) { return static_cast<Kind>(slot & kindMask); }
    template <typename T> static T* pointerOf(uint64_t slot) {
        return reinterpret_cast<T*>(slot & pointerMask);
    }
    static uint64_t makeSlot(uint64_t hash, const void* pointer, Kind kind);
    static NameKey keyOf(uint64_t slot);
    // Up to three quarters full: a probe then reads a few slots of 8 bytes,
    // one cache line.
    static bool tooFull(std::size_t names, std::size_t slotCount) { return names * 4 > slotCount * 3; }
    /// The smallest power of two from `atLeast` on that holds `names`.
    static std::size_t slotsFor(std::size_t names, std::size_t atLeast) {
        std::size_t slotCount = atLeast;
        while (tooFull(names, slotCount)) {
            slotCount *= 2;
        }
        return slotCount;
    }

    std::size_t findSlot(const NameKey& name, uint64_t hash) const;
    /// Puts a carrier of a batch (an equation when its lowest bit is set) in
    /// the free slot that ends its probe, when that probe meets neither a
    /// mark nor a slot with the same bits of the hash (the common case when
    /// the names are new). False, and no change, otherwise.
    bool placeNew(uint64_t hash, uintptr_t carrier);
    /// `locate` with the name's hash, for `name` or, when `carrier` is not
    /// 0, for the name of what that slot value holds (read only when a slot
    /// on the way has the same bits of the hash).
    Place locateCarrier(uint64_t carrier, uint64_t hash, const NameKey& name);
    /// The slot for what a record holds, with `hashBits` on top: the record
    /// for more than one thing; a bare pointer for one and 0 for none, the
    /// record then freed.
    static uint64_t compact(uint64_t hashBits, Record* record);
    /// Stores in a slot what its record holds now; a slot left with nothing
    /// is erased (true).
    bool settle(std::size_t slot, Record* record);
    /// Puts a new carrier in a free or marked slot.
    void fill(const Place& place, uint64_t value);
    /// Marks a slot as removed, or frees it when no search needs the mark.
    void erase(std::size_t slot);
    /// Places every slot again in a table of `slotCount` slots (a power of two).
    void rebuild(std::size_t slotCount);

    std::vector<uint64_t> m_slots; ///< 0 free
    std::size_t m_count = 0;       ///< names
    std::size_t m_used = 0;        ///< names and marks
};
