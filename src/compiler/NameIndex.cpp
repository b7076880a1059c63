// The name index of a node: from a name to the signal and equations that carry it.

#include "compiler/NameIndex.h"

#include "compiler/Equation.h"
#include "compiler/Variable.h"
#include "foundation/ApplicationException.h"

#include <algorithm>
#include <functional>
#include <string_view>

NameIndex::~NameIndex() {
    for (const uint64_t slot : m_slots) {
        if (kindOf(slot) == recordKind) {
            delete pointerOf<Record>(slot);
        }
    }
}

uint64_t NameIndex::makeSlot(uint64_t hash, const void* pointer, Kind kind) {
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    if ((address & ~pointerMask) != 0) {
        throw internalError("NameIndex::makeSlot()", "An address does not fit a slot.");
    }
    return (hash >> tagShift) << tagShift | address | kind;
}

// In line: every probe that meets a likely name reads it.
inline NameKey NameIndex::keyOf(uint64_t slot) {
    switch (kindOf(slot)) {
    case variableKind:
        return pointerOf<Variable>(slot)->getNameKey();
    case equationKind:
        return pointerOf<Equation>(slot)->getNameKey();
    default: {
        const Record* record = pointerOf<Record>(slot);
        return record->variable ? record->variable->getNameKey() : record->equations.front()->getNameKey();
    }
    }
}

std::size_t NameIndex::findSlot(const NameKey& name, uint64_t hash) const {
    if (m_slots.empty()) {
        return npos;
    }
    const uint64_t tag = hash >> tagShift;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t slot = m_slots[i];
        if (slot == 0) {
            return npos;
        }
        if (slot >> tagShift == tag && slot != tombstone && keyOf(slot) == name) {
            return i;
        }
    }
}

Variable* NameIndex::findVariable(const NameKey& name) const {
    const uint64_t hash = name.hash();
    const std::size_t slot = findSlot(name, hash);
    return slot == npos ? nullptr : variableAt(Place{slot, hash});
}

NameBatch::NameBatch(const NameIndex& index, std::size_t expected)
    : m_slotCount(index.slotCount()), m_slotMask(m_slotCount == 0 ? 0 : m_slotCount - 1) {
    // Parts of 16K slots (128 KB), which the caches hold.
    constexpr int partBits = 14;
    int slotBits = 0;
    while ((std::size_t{1} << slotBits) < m_slotCount) {
        ++slotBits;
    }
    m_shift = std::min(slotBits, partBits);
    const std::size_t parts = m_slotCount == 0 ? 1 : std::max<std::size_t>(1, m_slotCount >> m_shift);
    m_parts.resize(parts);
    // The hashes spread evenly: a little more than an equal share leaves room for what varies.
    const std::size_t share = expected / parts;
    for (std::vector<Entry>& part : m_parts) {
        part.reserve(share + share / 16 + 64);
    }
}

void NameBatch::refuseAddress() {
    throw internalError("NameBatch::note()", "An address does not fit an entry.");
}

void NameIndex::add(NameBatch& batch) {
    // The entries keep the bits of the hash that a table of up to 2^32 slots uses.
    static_assert(tagShift == 48, "a batch entry keeps the hash's bits above 48");
    if (m_slots.size() > (uint64_t{1} << 32)) {
        throw internalError("NameIndex::add()", "The table is too large for a batch.");
    }
    for (std::vector<NameBatch::Entry>& part : batch.m_parts) {
        for (const NameBatch::Entry& entry : part) {
            const uint64_t word = entry.word[0] | uint64_t{entry.word[1]} << 32;
            const uint64_t hash = (word >> tagShift) << tagShift | entry.low;
            const uintptr_t carrier = word & ((uint64_t{1} << tagShift) - 1);
            if (placeNew(hash, carrier)) {
                continue;
            }
            if (carrier & 1) {
                auto* equation = reinterpret_cast<Equation*>(carrier & ~uintptr_t{1});
                addEquation(locateCarrier(makeSlot(hash, equation, equationKind), hash, {}), equation);
            } else {
                auto* variable = reinterpret_cast<Variable*>(carrier);
                setVariable(locateCarrier(makeSlot(hash, variable, variableKind), hash, {}), variable);
            }
        }
        std::vector<NameBatch::Entry>().swap(part);
    }
}

bool NameIndex::placeNew(uint64_t hash, uintptr_t carrier) {
    if (tooFull(m_used + 1, m_slots.size())) {
        return false;
    }
    // The batch's carriers are 8-byte aligned: the lowest bit marks an
    // equation, and a slot keeps the kind in the two lowest.
    const uint64_t value = (hash >> tagShift) << tagShift | (carrier & ~uintptr_t{1}) |
                           (carrier & 1 ? equationKind : variableKind);
    const uint64_t tag = hash >> tagShift;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t slot = m_slots[i];
        if (slot == 0) {
            m_slots[i] = value;
            ++m_used;
            ++m_count;
            return true;
        }
        // The mark of a removed name may be the place to take, and the same
        // bits of the hash may be the same name: both are left to `locate`.
        if (slot == tombstone || slot >> tagShift == tag) {
            return false;
        }
    }
}

NameIndex::Place NameIndex::locate(const NameKey& name) {
    return locateCarrier(0, name.hash(), name);
}

NameIndex::Place NameIndex::locateCarrier(uint64_t carrier, uint64_t hash, const NameKey& name) {
    if (tooFull(m_used + 1, m_slots.size())) {
        // Doubled when over half full; otherwise the same size, without the removed names' marks.
        const std::size_t slotCount = m_slots.size();
        rebuild(slotCount == 0 ? 16 : 2 * (m_count + 1) > slotCount ? 2 * slotCount : slotCount);
    }
    // One probe finds the name, or the place where it belongs: the first
    // mark of a removed name on the way, else the free slot that ends it.
    const uint64_t tag = hash >> tagShift;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t free = npos;
    std::size_t i = hash & mask;
    for (; m_slots[i] != 0; i = (i + 1) & mask) {
        if (m_slots[i] == tombstone) {
            if (free == npos) {
                free = i;
            }
        } else if (m_slots[i] >> tagShift == tag && keyOf(m_slots[i]) == (carrier ? keyOf(carrier) : name)) {
            return Place{i, hash};
        }
    }
    return Place{free == npos ? i : free, hash};
}

Variable* NameIndex::variableAt(const Place& place) const {
    const uint64_t slot = m_slots[place.slot];
    switch (kindOf(slot)) {
    case variableKind:
        return pointerOf<Variable>(slot);
    case recordKind:
        return pointerOf<Record>(slot)->variable;
    default:
        return nullptr;
    }
}

void NameIndex::setVariable(const Place& place, Variable* variable) {
    uint64_t& slot = m_slots[place.slot];
    switch (kindOf(slot)) {
    case variableKind:
        throw internalError("NameIndex::setVariable()", "The name carries a signal already.");
    case equationKind:
        slot = compact(slot & hashBitsMask, new Record{variable, {pointerOf<Equation>(slot)}});
        return;
    case recordKind:
        if (pointerOf<Record>(slot)->variable) {
            throw internalError("NameIndex::setVariable()", "The name carries a signal already.");
        }
        pointerOf<Record>(slot)->variable = variable;
        return;
    default:
        fill(place, makeSlot(place.hash, variable, variableKind));
        return;
    }
}

void NameIndex::addEquation(const Place& place, Equation* equation) {
    uint64_t& slot = m_slots[place.slot];
    switch (kindOf(slot)) {
    case variableKind:
        slot = compact(slot & hashBitsMask, new Record{pointerOf<Variable>(slot), {equation}});
        return;
    case equationKind:
        slot = compact(slot & hashBitsMask, new Record{nullptr, {pointerOf<Equation>(slot), equation}});
        return;
    case recordKind:
        pointerOf<Record>(slot)->equations.push_back(equation);
        return;
    default:
        fill(place, makeSlot(place.hash, equation, equationKind));
        return;
    }
}

void NameIndex::fill(const Place& place, uint64_t value) {
    if (m_slots[place.slot] == 0) {
        ++m_used;
    }
    m_slots[place.slot] = value;
    ++m_count;
}

uint64_t NameIndex::compact(uint64_t hashBits, Record* record) {
    const std::size_t things = (record->variable ? 1 : 0) + record->equations.size();
    if (things > 1) {
        return hashBits | makeSlot(0, record, recordKind);
    }
    uint64_t single = 0;
    if (record->variable) {
        single = hashBits | makeSlot(0, record->variable, variableKind);
    } else if (!record->equations.empty()) {
        single = hashBits | makeSlot(0, record->equations.front(), equationKind);
    }
    delete record;
    return single;
}

bool NameIndex::settle(std::size_t slot, Record* record) {
    const uint64_t value = compact(m_slots[slot] & hashBitsMask, record);
    if (value == 0) {
        erase(slot);
        return true;
    }
    m_slots[slot] = value;
    return false;
}

bool NameIndex::removeVariable(const Variable* variable) {
    const NameKey name = variable->getNameKey();
    const std::size_t slot = findSlot(name, name.hash());
    if (slot == npos) {
        return false;
    }
    const uint64_t value = m_slots[slot];
    if (kindOf(value) == variableKind && pointerOf<Variable>(value) == variable) {
        erase(slot);
        return true;
    }
    if (kindOf(value) == recordKind && pointerOf<Record>(value)->variable == variable) {
        Record* record = pointerOf<Record>(value);
        record->variable = nullptr;
        return settle(slot, record);
    }
    return false;
}

bool NameIndex::removeEquation(const Equation* equation) {
    return removeEquations(equation->getNameKey(), [equation](const Equation* e) { return e == equation; });
}

bool NameIndex::removeEquations(const NameKey& name, const std::function<bool(const Equation*)>& dropped) {
    const std::size_t slot = findSlot(name, name.hash());
    if (slot == npos) {
        return false;
    }
    const uint64_t value = m_slots[slot];
    if (kindOf(value) == equationKind) {
        if (!dropped(pointerOf<Equation>(value))) {
            return false;
        }
        erase(slot);
        return true;
    }
    if (kindOf(value) == recordKind) {
        Record* record = pointerOf<Record>(value);
        if (std::erase_if(record->equations, dropped) != 0) {
            return settle(slot, record);
        }
    }
    return false;
}

void NameIndex::sweep(const std::function<bool(const Variable*)>& droppedVariable,
                      const std::function<bool(const Equation*)>& droppedEquation,
                      const std::function<void(const NameKey&)>& freed) {
    auto drops = [&](const Variable* variable) { return droppedVariable && droppedVariable(variable); };
    auto dropsEquation = [&](const Equation* equation) {
        return droppedEquation && droppedEquation(equation);
    };
    // Removing leaves marks and places nothing again, so no name is read but
    // those of the slots that are asked about. A slot that `erase` frees
    // instead of marking lies behind the sweep, or is a mark ahead of it.
    constexpr std::size_t ahead = 16;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (i + ahead < m_slots.size() && kindOf(m_slots[i + ahead]) != 0) {
            __builtin_prefetch(pointerOf<void>(m_slots[i + ahead]));
        }
        uint64_t& slot = m_slots[i];
        bool leaves = false;
        switch (kindOf(slot)) {
        case variableKind:
            leaves = drops(pointerOf<Variable>(slot));
            break;
        case equationKind:
            leaves = dropsEquation(pointerOf<Equation>(slot));
            break;
        case recordKind: {
            Record* record = pointerOf<Record>(slot);
            // The name is read while its carriers still live.
            const NameKey name = keyOf(slot);
            if (record->variable && drops(record->variable)) {
                record->variable = nullptr;
            }
            std::erase_if(record->equations, dropsEquation);
            slot = compact(slot & hashBitsMask, record);
            if (slot == 0) {
                freed(name);
                erase(i);
            }
            break;
        }
        default:
            break;
        }
        if (leaves) {
            freed(keyOf(slot));
            erase(i);
        }
    }
    // A table that half its size would hold gives its room back: a compiled
    // node keeps its index for as long as it lives, and the names a bulk
    // removal takes out (the identities of a wide expression, two fifths of
    // its names) would otherwise keep their room.
    const std::size_t needed = slotsFor(m_count, 16);
    if (needed * 2 <= m_slots.size()) {
        rebuild(needed);
    }
}

void NameIndex::erase(std::size_t slot) {
    const std::size_t mask = m_slots.size() - 1;
    --m_count;
    if (m_slots[(slot + 1) & mask] != 0) {
        m_slots[slot] = tombstone;
        return;
    }
    // At the end of a run no search needs the mark, nor the marks before it.
    m_slots[slot] = 0;
    --m_used;
    for (std::size_t i = (slot - 1) & mask; m_slots[i] == tombstone; i = (i - 1) & mask) {
        m_slots[i] = 0;
        --m_used;
    }
}

void NameIndex::reserve(std::size_t count) {
    const std::size_t slotCount = slotsFor(count, m_slots.empty() ? 16 : m_slots.size());
    if (slotCount > m_slots.size()) {
        rebuild(slotCount);
    }
}

void NameIndex::rebuild(std::size_t slotCount) {
    // A fresh table, so that a smaller one gives the old room back.
    std::vector<uint64_t> old(slotCount, 0);
    old.swap(m_slots);
    const std::size_t mask = slotCount - 1;
    // The names are read in the order of the old slots, which is no order in
    // memory: what holds each name is fetched a few slots ahead, so that
    // growing a table of millions waits for memory a few times, not once a name.
    constexpr std::size_t ahead = 16;
    for (std::size_t k = 0; k < old.size(); ++k) {
        if (k + ahead < old.size() && kindOf(old[k + ahead]) != 0) {
            __builtin_prefetch(pointerOf<void>(old[k + ahead]));
        }
        const uint64_t slot = old[k];
        if (slot == 0 || slot == tombstone) {
            continue;
        }
        std::size_t i = keyOf(slot).hash() & mask;
        while (m_slots[i] != 0) {
            i = (i + 1) & mask;
        }
        m_slots[i] = slot;
    }
    m_used = m_count;
}

std::size_t NameIndex::carrierCount() const {
    std::size_t count = 0;
    for (const uint64_t slot : m_slots) {
        if (slot == 0 || slot == tombstone) {
            continue;
        }
        if (kindOf(slot) == recordKind) {
            const Record* record = pointerOf<Record>(slot);
            count += (record->variable ? 1 : 0) + record->equations.size();
        } else {
            ++count;
        }
    }
    return count;
}
