#pragma once
/// Sets of the numbers 0 to count - 1 that can be joined, each set named by
/// one of its members, its root. Finding halves the path it walks, so that a
/// long chain of joins stays cheap to search.

#include <cstddef>
#include <numeric>
#include <vector>

class DisjointSets {
public:
    explicit DisjointSets(std::size_t count) : m_parent(count) {
        std::iota(m_parent.begin(), m_parent.end(), std::size_t(0));
    }

    std::size_t find(std::size_t i) {
        while (m_parent[i] != i) {
            m_parent[i] = m_parent[m_parent[i]];
            i = m_parent[i];
        }
        return i;
    }
    /// Joins the set of `i` to the set of `into`, whose root stays the root.
    void join(std::size_t i, std::size_t into) {
        const std::size_t root = find(into);
        m_parent[find(i)] = root;
    }

private:
    std::vector<std::size_t> m_parent;
};
