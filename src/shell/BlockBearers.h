#pragma once
/// Which project member bears each block name: the one rule that the
/// library, the project file's notes and every command that needs to know
/// follow. It is decided from what each member defines now (the sheet or
/// text of its open tab, else its file) and the project's order:
///
///   1. a name that a file outside the project bears (a primitive, a
///      standard block) stays there, and no member bears it;
///   2. the member that bears a name now keeps it while it still defines it;
///   3. else the first member in the project's order that defines it and is
///      not noted, else the first noted one.
///
/// A member is noted ("left out") exactly when it defines a name that
/// another bears. For example, with members Copy.tvs (noted) and Inner.tvs,
/// both defining Inner:
///
///     Inner.tvs bears Inner now          -> Inner.tvs keeps it, Copy.tvs noted
///     nobody bears it (project opened)   -> Inner.tvs (not noted) takes it
///     Inner.tvs leaves the project       -> Copy.tvs takes it, no longer noted
///
/// A plain value: built once per question from the members' names, in time
/// proportional to the names.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class BlockBearers {
public:
    /// One member as it stands now.
    struct Member {
        std::string path;
        /// The block names it defines now, its node left out or not.
        std::vector<std::string> names;
        /// Noted before: it comes after the others for a name nobody bears.
        bool noted = false;
    };
    /// The file that bears `name` now, if any (the library's present holder);
    /// a file that is no member holds it outside the project.
    using CurrentBearer = std::function<std::optional<std::string>(const std::string& name)>;

    /// `members` in the project's order.
    BlockBearers(const std::vector<Member>& members, const CurrentBearer& current);

    /// The member that bears `name`; null when none does (no member defines
    /// it, or a file outside the project bears it).
    const std::string* bearerOf(const std::string& name) const;
    /// Whether the member defines a name another file bears.
    bool isNoted(const std::string& path) const { return m_noted.count(path) != 0; }
    /// Whether the member defines `name` now.
    bool defines(const std::string& path, const std::string& name) const;
    /// The members that define `name` now, in the project's order.
    std::vector<std::string> definersOf(const std::string& name) const;
    /// Every name some member defines, each with its bearer (or none).
    const std::unordered_map<std::string, std::string>& bearers() const { return m_bearer; }

private:
    std::unordered_map<std::string, std::string> m_bearer;
    std::unordered_map<std::string, std::vector<std::string>> m_definers;
    std::unordered_set<std::string> m_noted;
};
