// The rule that decides which member bears each block name.

#include "shell/BlockBearers.h"

// First collects who defines each name, then settles every name on its own. Losing a single name
// is enough to note a member, even one that bears others.
BlockBearers::BlockBearers(const std::vector<Member>& members, const CurrentBearer& current) {
    std::unordered_map<std::string, const Member*> byPath;
    for (const Member& member : members) {
        byPath.emplace(member.path, &member);
        for (const std::string& name : member.names) {
            std::vector<std::string>& definers = m_definers[name];
            // Members are read one after another, so a name that one member lists twice finds its
            // path at the back already.
            if (definers.empty() || definers.back() != member.path) {
                definers.push_back(member.path);
            }
        }
    }
    for (const auto& [name, definers] : m_definers) {
        const std::optional<std::string> now = current ? current(name) : std::nullopt;
        std::string bearer;
        if (now && byPath.count(*now) == 0) {
            // Borne outside the project: every member that defines it is left out.
            for (const std::string& definer : definers) {
                m_noted.insert(definer);
            }
            // The name gets no entry in m_bearer, so bearerOf gives null while definersOf still
            // lists its members.
            continue;
        }
        if (now) {
            for (const std::string& definer : definers) {
                if (definer == *now) {
                    bearer = definer;
                }
            }
        }
        // Also reached when the present bearer is a member that no longer defines the name. Pass 0
        // looks for the first definer not noted, pass 1 for the first noted one: with Copy.tvs
        // (noted) before Inner.tvs, pass 0 picks Inner.tvs.
        for (int pass = 0; pass < 2 && bearer.empty(); ++pass) {
            for (const std::string& definer : definers) {
                if (byPath.at(definer)->noted == (pass == 1)) {
                    bearer = definer;
                    break;
                }
            }
        }
        for (const std::string& definer : definers) {
            if (definer != bearer) {
                m_noted.insert(definer);
            }
        }
        m_bearer.emplace(name, bearer);
    }
}

// The pointer leads into m_bearer, so it must not outlive this object.
const std::string* BlockBearers::bearerOf(const std::string& name) const {
    const auto found = m_bearer.find(name);
    return found != m_bearer.end() ? &found->second : nullptr;
}

// Asks m_definers and not m_bearer, so it also holds for names that another file bears.
bool BlockBearers::defines(const std::string& path, const std::string& name) const {
    const auto found = m_definers.find(name);
    if (found == m_definers.end()) {
        return false;
    }
    for (const std::string& definer : found->second) {
        if (definer == path) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> BlockBearers::definersOf(const std::string& name) const {
    const auto found = m_definers.find(name);
    return found != m_definers.end() ? found->second : std::vector<std::string>();
}
