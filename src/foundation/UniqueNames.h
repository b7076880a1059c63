#pragma once
/// Numbered names that nothing bears yet, for one name space whose owner
/// says which names are taken: the base without its trailing digits
/// ("Unnamed" when nothing is left) followed by the first free number, as a
/// search from 1 would find it ("Gain3" taken -> "Gain1" when free).
///
/// A first-free bound per base keeps that search short: every number below
/// it is taken. The owner reports each name it frees, which lowers the bound
/// again, so that the search never skips a free number.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class UniqueNames {
public:
    using Taken = std::function<bool(const std::string&)>;

    /// `name` itself when `forceNumber` is false and it is not taken;
    /// otherwise the numbered name.
    std::string make(const std::string& name, bool forceNumber, const Taken& taken);
    /// A name was freed.
    void freed(const std::string& name);
    void clear() { m_firstFree.clear(); }

private:
    /// Base -> a number such that every smaller number with that base is taken.
    std::unordered_map<std::string, uint64_t> m_firstFree;
};
