#pragma once
/// Yes-or-no answers about a name within a net, each asked once: the naming
/// walk and the read ask them per wire, and a net's wires share its name.
/// A net seldom meets more than one such name, so a short list per net finds
/// an answer again without a tree or hash of names over the whole sheet,
/// whose scattered nodes cost a large sheet more than the question does.

#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

class NetAnswers {
public:
    /// Nets are numbered below `nets`; the lists live in `memory`.
    explicit NetAnswers(size_t nets, std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : m_nets(nets), m_byNet(memory) {}

    /// The answer for `name` in `net`, from `ask()` the first time.
    template <class Ask> bool get(size_t net, const std::string& name, const Ask& ask) {
        if (m_byNet.empty()) {
            m_byNet.resize(m_nets);
        }
        std::pmr::vector<Answer>& answers = m_byNet[net];
        for (const Answer& answer : answers) {
            if (std::string_view(answer.name) == name) {
                return answer.yes;
            }
        }
        const bool yes = ask();
        answers.push_back({std::pmr::string(name, m_byNet.get_allocator()), yes});
        return yes;
    }

private:
    struct Answer {
        std::pmr::string name;
        bool yes = false;
    };
    size_t m_nets;
    std::pmr::vector<std::pmr::vector<Answer>> m_byNet;
};
