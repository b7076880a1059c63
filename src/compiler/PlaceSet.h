#pragma once
/// A set of places (equation positions) for the causality sort.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

/// A set of places in [0, size) with insertion, removal and "the first at or
/// after" in a few word operations each: a bit per place, and above that a bit
/// per non-empty word of the level below. (A tree set allocated a node per
/// ready equation, which showed in the sort of a million equations.) Places
/// outside [0, size) must not be inserted or erased.
class PlaceSet {
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    /// Empty, for places below `size`.
    void reset(std::size_t size) {
        m_levels.clear();
        std::size_t count = size;
        do {
            count = (count + 63) / 64;
            m_levels.emplace_back(count, 0);
        } while (count > 1);
    }

    void insert(std::size_t place) {
        for (std::vector<uint64_t>& level : m_levels) {
            uint64_t& word = level[place / 64];
            const bool wasEmpty = word == 0;
            word |= uint64_t{1} << (place % 64);
            if (!wasEmpty) {
                return;
            }
            place /= 64;
        }
    }

    void erase(std::size_t place) {
        for (std::vector<uint64_t>& level : m_levels) {
            uint64_t& word = level[place / 64];
            word &= ~(uint64_t{1} << (place % 64));
            if (word != 0) {
                return;
            }
            place /= 64;
        }
    }

    /// The first place at or after `from` in the set; `none` when there is none.
    std::size_t firstFrom(std::size_t from) const {
        // Up until a word holds a bit at or after the place, then down along the first bits.
        std::size_t level = 0;
        std::size_t place = from;
        for (;; ++level) {
            if (level == m_levels.size() || place / 64 >= m_levels[level].size()) {
                return none;
            }
            const uint64_t word = m_levels[level][place / 64] & (~uint64_t{0} << (place % 64));
            if (word != 0) {
                place = place / 64 * 64 + static_cast<std::size_t>(std::countr_zero(word));
                break;
            }
            place = place / 64 + 1;
        }
        while (level > 0) {
            --level;
            place = place * 64 + static_cast<std::size_t>(std::countr_zero(m_levels[level][place]));
        }
        return place;
    }

private:
    std::vector<std::vector<uint64_t>> m_levels;
};
