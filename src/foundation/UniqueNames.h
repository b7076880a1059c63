#pragma once
/// Numbered names that nothing bears yet, for one name space whose owner
/// says which names are taken: the base without its trailing digits
/// ("Unnamed" when nothing is left) followed by the first free number, as a
/// search from 1 would find it ("Gain3" taken -> "Gain1" when free).
///
/// A first-free bound per base keeps that search short: every number below
/// it is taken. The owner reports each name it frees, which lowers the bound
/// again, so that the search never skips a free number.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

class UniqueNames {
public:
    UniqueNames() = default;
    // A copy or a move keeps the bounds but not the pointers to them.
    UniqueNames(const UniqueNames& other) : m_firstFree(other.m_firstFree) {}
    UniqueNames(UniqueNames&& other) noexcept : m_firstFree(std::move(other.m_firstFree)) { other.clear(); }
    UniqueNames& operator=(const UniqueNames& other);
    UniqueNames& operator=(UniqueNames&& other) noexcept;
    ~UniqueNames() = default;

    /// `name` itself when `forceNumber` is false and it is not taken;
    /// otherwise the numbered name. `taken(const std::string&)` says whether
    /// a name is in use; readers ask for hidden names by the hundred thousand,
    /// so it is called directly and every candidate reuses one buffer.
    template <typename Taken>
    std::string make(const std::string& name, bool forceNumber, const Taken& taken) {
        if (!forceNumber && !taken(name)) {
            return name;
        }
        std::string candidate;
        uint64_t& bound = firstFree(name, candidate, taken);
        m_handed = &bound;
        m_handedNumber = bound;
        m_handedName = candidate;
        return candidate;
    }
    /// `make(name, true, taken)` for an owner that gives the name to
    /// something at once: its number counts as taken from now on, as if
    /// `claimed` had been told of it. A reader names a hidden equation at
    /// each operator, and keeps no copy of each name for the claim.
    template <typename Taken> std::string makeClaimed(const std::string& name, const Taken& taken) {
        std::string candidate;
        ++firstFree(name, candidate, taken);
        m_handed = nullptr;
        return candidate;
    }
    /// Adds `ahead` (a few) to the number that ends a name `make` gave.
    static void countAhead(std::string& name, uint64_t ahead);
    /// The owner gave a name to something. When it is the name made last,
    /// its number counts as taken from now on, so that the next search for
    /// that base does not try it first.
    void claimed(std::string_view name) {
        if (m_handed && *m_handed == m_handedNumber && name == m_handedName) {
            ++*m_handed;
        }
        m_handed = nullptr;
    }
    /// Whether the name `make` gave last waits for `claimed`.
    bool awaitsClaim() const { return m_handed != nullptr; }
    /// Whether any name was made: `freed` does nothing before.
    bool madeAny() const { return !m_firstFree.empty(); }
    /// A name was freed.
    void freed(std::string_view name);
    void clear();

private:
    /// Puts the first free numbered name of the base of `name` into
    /// `candidate`; returns the base's bound, which is its number.
    template <typename Taken> uint64_t& firstFree(const std::string& name, std::string& candidate, const Taken& taken) {
        uint64_t& bound = startNumbering(name, candidate);
        const std::size_t baseLength = candidate.size();
        appendNumber(candidate, bound);
        while (taken(candidate)) {
            ++bound;
            countUp(candidate, baseLength);
        }
        return bound;
    }
    /// Puts the base of `name` into `base` and
    /// returns its first-free bound.
    uint64_t& startNumbering(const std::string& name, std::string& base);
    static void appendNumber(std::string& text, uint64_t number);
    /// Adds one to the number that `text` ends with from `numberStart` on.
    static void countUp(std::string& text, std::size_t numberStart);
    void forgetRecent();

    /// Base -> a number such that every smaller number with that base is taken.
    std::unordered_map<std::string, uint64_t> m_firstFree;
    /// The bounds of bases asked for lately, a slot per base: readers ask for
    /// a handful of bases ("Primitive", "Value") by the hundred thousand, and
    /// comparing the base with one slot costs less than hashing it. The
    /// bounds live in `m_firstFree`, whose entries never move.
    struct Recent {
        std::string base;
        uint64_t* bound = nullptr;
    };
    std::array<Recent, 16> m_recent;
    /// The bound and number of the name made last, until the owner claims it.
    uint64_t* m_handed = nullptr;
    uint64_t m_handedNumber = 0;
    std::string m_handedName;
};
