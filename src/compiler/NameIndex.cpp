#include "compiler/NameIndex.h"

#include "compiler/Equation.h"
#include "compiler/Variable.h"

#include <functional>

namespace {

uint64_t slotTagOf(uint64_t slot) {
    return slot >> 32;
}

std::size_t slotEntry(uint64_t slot) {
    return static_cast<std::size_t>((slot & 0xffffffffu) - 1);
}

} // namespace

uint64_t NameIndex::hashOf(std::string_view name) {
    return std::hash<std::string_view>()(name);
}

std::string_view NameIndex::keyOf(const Entry& entry) {
    return entry.variable ? std::string_view(entry.variable->getName())
                          : std::string_view(entry.equations->getName());
}

NameIndex::Entry* NameIndex::find(std::string_view name, uint64_t hash) {
    if (m_slots.empty()) {
        return nullptr;
    }
    const uint64_t tag = slotTag(hash);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
        const uint64_t slot = m_slots[i];
        if (slot == 0) {
            return nullptr;
        }
        if (slotTagOf(slot) == tag) {
            Entry& entry = m_entries[slotEntry(slot)];
            if (keyOf(entry) == name) {
                return &entry;
            }
        }
    }
}

NameIndex::Entry& NameIndex::insert(std::string_view name, uint64_t hash) {
    if (tooFull(m_entries.size() + 1, m_slots.size())) {
        grow();
    }
    // One probe finds the name or the free slot where it belongs.
    const uint64_t tag = slotTag(hash);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = tag & mask;
    for (; m_slots[i] != 0; i = (i + 1) & mask) {
        if (slotTagOf(m_slots[i]) != tag) {
            continue;
        }
        Entry& entry = m_entries[slotEntry(m_slots[i])];
        if (keyOf(entry) == name) {
            return entry;
        }
    }
    m_entries.push_back(Entry{});
    m_slots[i] = makeSlot(hash, m_entries.size() - 1);
    return m_entries.back();
}

void NameIndex::place(uint64_t hash, std::size_t index) {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = slotTag(hash) & mask;
    while (m_slots[i] != 0) {
        i = (i + 1) & mask;
    }
    m_slots[i] = makeSlot(hash, index);
}

std::size_t NameIndex::slotOf(std::size_t index, uint64_t hash) const {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = slotTag(hash) & mask;
    while (slotEntry(m_slots[i]) != index) {
        i = (i + 1) & mask;
    }
    return i;
}

void NameIndex::erase(Entry* entry, std::string_view name) {
    const std::size_t mask = m_slots.size() - 1;
    const std::size_t index = static_cast<std::size_t>(entry - m_entries.data());
    std::size_t hole = slotOf(index, hashOf(name));
    m_slots[hole] = 0;
    // Shift back every later slot of the run whose home lies at or before the hole.
    for (std::size_t i = (hole + 1) & mask; m_slots[i] != 0; i = (i + 1) & mask) {
        std::size_t home = slotTagOf(m_slots[i]) & mask;
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            m_slots[hole] = m_slots[i];
            m_slots[i] = 0;
            hole = i;
        }
    }
    // Keep the entries dense: the last one takes the freed place.
    const std::size_t last = m_entries.size() - 1;
    if (index != last) {
        const uint64_t lastHash = hashOf(keyOf(m_entries[last]));
        m_slots[slotOf(last, lastHash)] = makeSlot(lastHash, index);
        m_entries[index] = m_entries[last];
    }
    m_entries.pop_back();
}

void NameIndex::reserve(std::size_t count) {
    m_entries.reserve(count);
    const std::size_t slotCount = slotsFor(count, m_slots.empty() ? 16 : m_slots.size());
    if (slotCount > m_slots.size()) {
        rebuild(slotCount);
    }
}

void NameIndex::grow() {
    rebuild(m_slots.empty() ? 16 : m_slots.size() * 2);
}

void NameIndex::rebuild(std::size_t slotCount, const uint32_t* renumbered) {
    // A fresh table, so that a smaller one gives the old room back.
    std::vector<uint64_t> old(slotCount, 0);
    old.swap(m_slots);
    for (const uint64_t slot : old) {
        if (slot == 0) {
            continue;
        }
        std::size_t index = slotEntry(slot);
        if (renumbered) {
            if (renumbered[index] == 0) {
                continue;
            }
            index = renumbered[index] - 1;
        }
        place(slotTagOf(slot), index);
    }
}
