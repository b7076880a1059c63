// Seeded random sequences of every node operation that touches names, applied
// in step to a node that holds the names it gives out (`Node::holdNewNames`,
// with and without the search for held signals, holding ended and begun
// again at random) and to a node that holds nothing. Every answer, and the
// lists after each step, must be the same; at the end every name is looked
// up in both. The held node takes its names in whenever a step first needs
// them, so the sequences try every order of holding and taking in. The
// sequences keep to what `holdNewNames` asks of its caller.
//
// A short run (100 sequences of 60 steps per setting) belongs to the test
// command. QUENTA_LONG_PROPERTY=N runs N sequences of 200 steps per setting
// instead (QUENTA_LONG_PROPERTY=1 means 20000); QUENTA_PROPERTY_SEED=S starts
// the seeds at S. A failure names its seed and its steps.

#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "support/PropertyRuns.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// Bases of numbered equations: a reader's, one that ends in a number, one a user's name shares.
constexpr const char* bases[] = {"Primitive", "Value", "Primitive7", "x"};
/// Names a user or a pass gives: free, numbered like the reader's, or ending like a hidden signal.
constexpr const char* givenNames[] = {"a",          "b",      "x", "x1",  "x2",           "Primitive1",
                                      "Primitive3", "Value2", "h", "a_o", "Primitive2_o", "f1"};
/// Other names `addVariableNamedAfter` is asked for besides an equation's with "_o".
constexpr const char* hiddenNames[] = {"h", "a_o", "t", "Value1_o", "x_o"};
constexpr VariableKind kinds[] = {VariableKind::Local, VariableKind::Hidden, VariableKind::Input,
                                  VariableKind::Output, VariableKind::Constant};

std::size_t positionOf(const Node& node, const Equation* equation) {
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        if (node.getEquation(i) == equation) {
            return i;
        }
    }
    return SIZE_MAX;
}

/// The lists as text, read without any look-up (which would take held names in).
std::string listing(const Node& node) {
    std::ostringstream out;
    for (std::size_t i = 0; i < node.getVariableCount(); ++i) {
        out << node.getVariable(i)->getName() << ':' << static_cast<int>(node.getVariable(i)->getKind())
            << ' ';
    }
    out << "| in";
    for (std::size_t i = 0; i < node.getInputCount(); ++i) {
        out << ' ' << node.getInput(i)->getName();
    }
    out << " | out";
    for (std::size_t i = 0; i < node.getOutputCount(); ++i) {
        out << ' ' << node.getOutput(i)->getName();
    }
    out << " |";
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        out << ' ' << node.getEquation(i)->getName();
    }
    return out.str();
}

class HeldRun {
public:
    HeldRun(uint32_t seed, bool search) : m_random(seed), m_search(search) { hold(); }

    /// False, with the steps and the difference in `report`, when the nodes part.
    bool run(int steps, bool burst, std::string& report) {
        for (int step = 0; step < steps; ++step) {
            if (burst && step == steps / 2) {
                readLongExpression();
            } else {
                randomStep();
            }
            if (m_failed.empty() && listing(m_plain) != listing(m_held)) {
                m_failed = "lists differ:\n  plain " + listing(m_plain) + "\n  held  " + listing(m_held);
            }
            if (!m_failed.empty()) {
                report = m_log + m_failed;
                return false;
            }
        }
        finalLookUps();
        report = m_log + m_failed;
        return m_failed.empty();
    }

private:
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }
    template <std::size_t N> const char* pickOf(const char* const (&names)[N]) { return names[pick(N)]; }

    /// Runs the operation on both nodes and compares what it answers (or throws).
    void both(const std::string& step, const std::function<std::string(Node&)>& operation) {
        m_log += step + '\n';
        const std::string plain = outcome(m_plain, operation);
        const std::string held = outcome(m_held, operation);
        if (plain != held && m_failed.empty()) {
            m_failed = "answers differ: plain " + plain + ", held " + held;
        }
    }
    static std::string outcome(Node& node, const std::function<std::string(Node&)>& operation) {
        try {
            return operation(node);
        } catch (const std::exception& error) {
            return std::string("throws ") + error.what();
        }
    }

    /// A name of a signal or an equation now listed, or one of `givenNames`.
    std::string someName() {
        const std::size_t which = pick(4);
        if (which == 0 && m_plain.getVariableCount() > 0) {
            return std::string(m_plain.getVariable(pick(m_plain.getVariableCount()))->getName());
        }
        if (which == 1 && m_plain.getEquationCount() > 0) {
            return std::string(m_plain.getEquation(pick(m_plain.getEquationCount()))->getName());
        }
        if (which == 2 && m_plain.getEquationCount() > 0) {
            return std::string(m_plain.getEquation(pick(m_plain.getEquationCount()))->getName()) + "_o";
        }
        return pickOf(givenNames);
    }

    void hold() {
        m_held.holdNewNames(m_search);
        m_holding = true;
        m_given.clear();
    }

    /// What `holdNewNames` asks of a name for `addVariableNamedAfter` while names are held.
    bool mayHold(const std::string& name) const {
        if (!m_holding) {
            return true;
        }
        if (name.empty() || (name.back() >= '0' && name.back() <= '9') || m_given.count(name) != 0) {
            return false;
        }
        // The plain node carries the same names (the lists are compared after each step).
        return m_search || !m_plain.hasName(name);
    }

    void addNamedAfter(const std::string& name, VariableKind kind) {
        if (!mayHold(name)) {
            return;
        }
        if (m_holding) {
            m_given.insert(name);
        }
        both("addVariableNamedAfter " + name,
             [&](Node& node) { return std::string(node.addVariableNamedAfter(name, kind)->getName()); });
    }

    void randomStep() {
        switch (pick(16)) {
        case 0:
        case 1: {
            const std::string base = pickOf(bases);
            both("addNumberedEquation " + base,
                 [&](Node& node) { return std::string(node.addNumberedEquation(OP_ADD, base)->getName()); });
            break;
        }
        case 2:
        case 3:
            // Mostly as a reader names a hidden signal: after an equation.
            if (m_plain.getEquationCount() > 0 && pick(4) != 0) {
                addNamedAfter(std::string(m_plain.getEquation(pick(m_plain.getEquationCount()))->getName()) +
                                  "_o",
                              VariableKind::Hidden);
            } else {
                addNamedAfter(pickOf(hiddenNames), pick(2) == 0 ? VariableKind::Hidden : VariableKind::Local);
            }
            break;
        case 4: {
            // Named by the caller, or numbered as a reader names a call.
            const std::string name = pick(2) == 0 ? pickOf(givenNames) : "";
            const std::string callee = pick(2) == 0 ? "f" : "Primitive";
            both("addEquation " + (name.empty() ? "numbered " + callee : name), [&](Node& node) {
                const std::string chosen = name.empty() ? node.makeUniqueName(callee, true) : name;
                return std::string(
                    node.addEquation(std::make_unique<Equation>(&node, callee, chosen))->getName());
            });
            break;
        }
        case 5: {
            const std::string name = someName();
            const VariableKind kind = kinds[pick(std::size(kinds))];
            both("addVariable " + name + " kind " + std::to_string(static_cast<int>(kind)), [&](Node& node) {
                Variable* variable = node.addVariable(name, kind);
                return std::string(variable->getName()) + ':' +
                       std::to_string(static_cast<int>(variable->getKind()));
            });
            break;
        }
        case 6: {
            const std::string name = someName();
            both("addVariableIfNew " + name, [&](Node& node) {
                Variable* variable = node.addVariableIfNew(name, VariableKind::Local);
                return variable ? std::string(variable->getName()) : std::string("none");
            });
            break;
        }
        case 7:
            if (m_plain.getVariableCount() > 0) {
                const std::size_t i = pick(m_plain.getVariableCount());
                const std::string name = someName();
                both("renameVariable #" + std::to_string(i) + " to " + name, [&](Node& node) {
                    return std::string(node.renameVariable(node.getVariable(i), name) ? "renamed"
                                                                                      : "refused");
                });
            }
            break;
        case 8:
            if (m_plain.getEquationCount() > 0) {
                const std::size_t i = pick(m_plain.getEquationCount());
                both("removeEquation #" + std::to_string(i), [&](Node& node) {
                    return std::string(node.removeEquation(node.getEquation(i))->getName());
                });
            }
            break;
        case 9: {
            // A few, or about half of them, chosen by position.
            const std::size_t modulus = pick(2) == 0 ? 2 : 7;
            const std::size_t chosen = pick(modulus);
            if (pick(2) == 0) {
                both("deleteEquations every " + std::to_string(modulus), [&](Node& node) {
                    std::size_t k = 0;
                    node.deleteEquations([&](Equation&) { return k++ % modulus == chosen; });
                    return std::string("deleted");
                });
            } else {
                both("deleteVariables every " + std::to_string(modulus), [&](Node& node) {
                    std::size_t k = 0;
                    node.deleteVariables([&](Variable&) { return k++ % modulus == chosen; });
                    return std::string("deleted");
                });
            }
            break;
        }
        case 10:
            if (m_plain.getEquationCount() > 0) {
                const std::size_t i = pick(m_plain.getEquationCount());
                const std::size_t j = pick(m_plain.getEquationCount());
                both("swapEquations " + std::to_string(i) + " " + std::to_string(j), [&](Node& node) {
                    node.swapEquations(i, j);
                    return std::string("swapped");
                });
            }
            break;
        case 11:
        case 12:
            lookUp(someName());
            break;
        case 13: {
            const std::string name = someName();
            const bool force = pick(2) == 0;
            both("makeUniqueName " + name + (force ? " forced" : ""),
                 [&](Node& node) { return node.makeUniqueName(name, force); });
            break;
        }
        case 14:
            if (m_holding) {
                m_log += "endHoldingNames\n";
                m_held.endHoldingNames();
                m_holding = false;
            } else {
                m_log += "holdNewNames\n";
                hold();
            }
            break;
        default:
            both("reserve", [](Node& node) {
                node.reserve(3, 3);
                return std::string("reserved");
            });
            break;
        }
    }

    void lookUp(const std::string& name) {
        both("look up " + name, [&](Node& node) {
            const Variable* variable = node.findVariable(name);
            const Equation* equation = node.findEquation(name);
            return std::string(node.hasName(name) ? "named" : "free") + " signal " +
                   (variable ? std::to_string(variable->getIndex()) : "none") + " at " +
                   std::to_string(node.getVariableIndex(name)) + " equation " +
                   (equation ? std::to_string(positionOf(node, equation)) : "none");
        });
    }

    /// A reader's long expression: more held names than go in one by one.
    void readLongExpression() {
        m_log += "long expression\n";
        for (int i = 0; i < 520; ++i) {
            both("", [](Node& node) {
                return std::string(node.addNumberedEquation(OP_ADD, "Primitive")->getName());
            });
            m_log.pop_back();
            const std::string hidden =
                std::string(m_plain.getEquation(m_plain.getEquationCount() - 1)->getName()) + "_o";
            if (mayHold(hidden)) {
                if (m_holding) {
                    m_given.insert(hidden);
                }
                both("", [&](Node& node) {
                    return std::string(node.addVariableNamedAfter(hidden, VariableKind::Hidden)->getName());
                });
                m_log.pop_back();
            }
        }
    }

    void finalLookUps() {
        m_log += "final look-ups\n";
        std::set<std::string> names(std::begin(givenNames), std::end(givenNames));
        for (std::size_t i = 0; i < m_plain.getVariableCount(); ++i) {
            names.insert(std::string(m_plain.getVariable(i)->getName()));
        }
        for (std::size_t i = 0; i < m_plain.getEquationCount(); ++i) {
            names.insert(std::string(m_plain.getEquation(i)->getName()));
            names.insert(std::string(m_plain.getEquation(i)->getName()) + "_o");
        }
        for (const std::string& name : names) {
            lookUp(name);
        }
        for (const char* base : bases) {
            both(std::string("makeUniqueName ") + base + " forced",
                 [&](Node& node) { return node.makeUniqueName(base, true); });
        }
    }

    std::mt19937 m_random;
    const bool m_search;
    Node m_plain{"n"};
    Node m_held{"n"};
    bool m_holding = false;
    /// The names given to `addVariableNamedAfter` since the held node began holding.
    std::set<std::string> m_given;
    std::string m_log;
    std::string m_failed;
};

} // namespace

TEST(NodeHeldNamesProperty, HeldNamesAnswerAsNamesIndexedAtOnce) {
    const int sequences = property_runs::sequences(100);
    const uint32_t first = property_runs::firstSeed();
    for (const bool search : {true, false}) {
        for (int i = 0; i < sequences; ++i) {
            const uint32_t seed = first + static_cast<uint32_t>(i);
            HeldRun run(seed, search);
            std::string report;
            // Now and then a long expression, whose held names go in part by part of the index.
            if (!run.run(property_runs::isLong() ? 200 : 60, seed % 50 == 0, report)) {
                FAIL() << "seed " << seed << " (QUENTA_PROPERTY_SEED=" << seed
                       << " QUENTA_LONG_PROPERTY=2 runs it first), searching " << search << ":\n"
                       << report;
            }
        }
    }
}

// A name added once holding has ended goes into the index at once, and a
// later look-up that takes in what is still held must not add it again.
TEST(NodeHeldNames, NamesAddedAfterHoldingEndsAreIndexedOnce) {
    for (const bool search : {true, false}) {
        SCOPED_TRACE(search);
        Node node("n");
        node.holdNewNames(search);
        node.endHoldingNames();
        Variable* hidden = node.addVariableNamedAfter("a_o", VariableKind::Hidden);
        Equation* sum = node.addNumberedEquation(OP_ADD, "Primitive");
        EXPECT_EQ(node.findVariable("b"), nullptr);
        EXPECT_EQ(node.findVariable("a_o"), hidden);
        EXPECT_EQ(node.findEquation("Primitive1"), sum);
        ASSERT_NE(node.removeEquation(sum), nullptr);
        EXPECT_FALSE(node.hasName("Primitive1"));
    }
}

#ifdef QUENTA_CHECK_INVARIANTS
// A caller that drops an equation after naming a hidden signal after it, and
// names the next equation's signal so, breaks what holding without a search
// relies on: the check build says so where the name is given, not later
// where the held names go in.
TEST(NodeHeldNames, AHiddenNameGivenAgainWithoutASearchIsReportedWhereItIsGiven) {
    Node node("n");
    node.holdNewNames(false);
    Equation* first = node.addNumberedEquation(OP_ADD, "Primitive");
    node.addVariableNamedAfter("Primitive1_o", VariableKind::Hidden);
    node.removeEquation(first);
    EXPECT_EQ(node.addNumberedEquation(OP_ADD, "Primitive")->getName(), "Primitive1");
    try {
        node.addVariableNamedAfter("Primitive1_o", VariableKind::Hidden);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(),
                     "Internal error in Node::addVariableNamedAfter(): The name Primitive1_o is "
                     "held without a search, but it is taken.");
    }
}
#endif
