// The clean-up and ordering passes of a node: unused equations and
// identities removed, equations sorted so that each reads computed signals.

#include "compiler/Ordering.h"
#include "compiler/MessageIds.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/FetchAhead.h"
#include "compiler/Node.h"
#include "compiler/PlaceSet.h"
#include "compiler/Types.h"
#include "compiler/Variable.h"
#include "foundation/DisjointSets.h"
#include "foundation/Log.h"
#include "foundation/Text.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t absent = static_cast<std::size_t>(-1);

bool isInternal(const Variable* variable) {
    return variable->getKind() == VariableKind::Local || variable->getKind() == VariableKind::Hidden;
}

/// Signal lists per signal in one block of memory: entry v holds the values
/// added for the signal with index v. Two rounds: `count` every (signal,
/// value) pair, then `fill` them in the reverse order, which gives each list
/// in the order counted. A list's end is the next one's start, so one number
/// per signal is all the index adds to its values: a node of millions of
/// signals is sorted with little memory beyond its own.
class SignalIndex {
public:
    SignalIndex() = default;
    explicit SignalIndex(std::size_t signalCount) : m_start(signalCount + 1, 0) {}

    void count(const Variable* signal) { ++m_start[signal->getIndex()]; }
    void endCounting() {
        // Each signal's count becomes the end of its list; filling moves it back to the start.
        uint64_t total = 0;
        for (uint32_t& start : m_start) {
            total += start;
            if (total > UINT32_MAX) {
                throw internalError("SignalIndex::endCounting()", "Too many signal references.");
            }
            start = static_cast<uint32_t>(total);
        }
        m_values.resize(total);
    }
    void fill(const Variable* signal, uint32_t value) { m_values[--m_start[signal->getIndex()]] = value; }

    const uint32_t* begin(const Variable* signal) const {
        return m_values.data() + m_start[signal->getIndex()];
    }
    const uint32_t* end(const Variable* signal) const {
        return m_values.data() + m_start[signal->getIndex() + 1];
    }

private:
    std::vector<uint32_t> m_start;
    std::vector<uint32_t> m_values;
};

/// The loop search over the equations from a first position on, whose places
/// do not change while it runs. An equation from which a search failed is
/// never expanded again: with one source per signal, a failure means no loop
/// is reachable from it and none of the signals it reaches can close the
/// path that led to it, so a later visit would fail the same way.
class LoopSearch {
public:
    LoopSearch(Node& node, std::size_t first)
        : m_node(node), m_first(first), m_readers(node.getVariableCount()),
          m_successors(node.getEquationCount() - std::min(first, node.getEquationCount())),
          m_known(m_successors.size(), 0), m_dead(m_successors.size(), 0), m_stamp(m_successors.size(), 0),
          m_inPath(node.getVariableCount(), 0) {
        const std::size_t count = node.getEquationCount();
        for (int round = 0; round < 2; ++round) {
            for (std::size_t k = m_first; k < count; ++k) {
                // Filled backwards, so that each list keeps the order of the count.
                const std::size_t pos = round == 0 ? k : count - 1 - (k - m_first);
                Equation& equation = *node.getEquation(pos);
                for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
                    if (equation.getBinding(i).kind != BindingKind::Input) {
                        continue;
                    }
                    if (Variable* signal = equation.getVariable(i, nullptr)) {
                        if (round == 0) {
                            m_readers.count(signal);
                        } else {
                            m_readers.fill(signal, static_cast<uint32_t>(pos));
                        }
                    }
                }
            }
            if (round == 0) {
                m_readers.endCounting();
            }
        }
    }

    /// Searches from `root` over the equations at `start` and after; on
    /// success `path` holds the signals that lead round the loop.
    bool find(std::size_t start, Equation& root, std::vector<Variable*>& path) {
        for (Variable* signal : path) {
            m_inPath[signal->getIndex()] = 1;
        }
        const std::size_t base = path.size();
        struct Frame {
            const std::vector<Successor>* successors;
            std::size_t next;
            std::size_t pos;
        };
        std::vector<Successor> rootSuccessors;
        collectSuccessors(root, rootSuccessors);
        std::vector<Frame> stack{{&rootSuccessors, firstFrom(rootSuccessors, start), absent}};
        bool found = false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.successors->size()) {
                if (frame.pos != absent) {
                    m_dead[frame.pos - m_first] = 1;
                }
                stack.pop_back();
                if (!stack.empty()) {
                    m_inPath[path.back()->getIndex()] = 0;
                    path.pop_back();
                }
                continue;
            }
            const Successor& next = (*frame.successors)[frame.next++];
            if (m_inPath[next.signal->getIndex()]) {
                found = true;
                break;
            }
            if (m_dead[next.pos - m_first]) {
                continue;
            }
            path.push_back(next.signal);
            m_inPath[next.signal->getIndex()] = 1;
            const std::vector<Successor>& successors = successorsAt(next.pos);
            stack.push_back({&successors, firstFrom(successors, start), next.pos});
        }
        for (std::size_t i = 0; i < path.size(); ++i) {
            m_inPath[path[i]->getIndex()] = 0;
        }
        if (!found) {
            path.resize(base);
        }
        return found;
    }

private:
    /// An equation that reads a signal the searched one drives: its place and
    /// the first such signal in the driver's binding order.
    struct Successor {
        std::size_t pos;
        Variable* signal;
    };

    static std::size_t firstFrom(const std::vector<Successor>& successors, std::size_t start) {
        auto at = std::lower_bound(successors.begin(), successors.end(), start,
                                   [](const Successor& s, std::size_t value) { return s.pos < value; });
        return static_cast<std::size_t>(at - successors.begin());
    }

    const std::vector<Successor>& successorsAt(std::size_t pos) {
        std::size_t slot = pos - m_first;
        if (!m_known[slot]) {
            collectSuccessors(*m_node.getEquation(pos), m_successors[slot]);
            m_known[slot] = 1;
        }
        return m_successors[slot];
    }

    void collectSuccessors(Equation& equation, std::vector<Successor>& successors) {
        ++m_round;
        for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
            if (equation.getBinding(i).kind != BindingKind::Output) {
                continue;
            }
            Variable* driven = equation.getVariable(i, nullptr);
            if (!driven) {
                continue;
            }
            for (const uint32_t* reader = m_readers.begin(driven); reader != m_readers.end(driven);
                 ++reader) {
                uint32_t& stamp = m_stamp[*reader - m_first];
                if (stamp == m_round) {
                    continue;
                }
                stamp = m_round;
                successors.push_back({*reader, driven});
            }
        }
        std::sort(successors.begin(), successors.end(),
                  [](const Successor& a, const Successor& b) { return a.pos < b.pos; });
    }

    Node& m_node;
    std::size_t m_first;
    SignalIndex m_readers;
    std::vector<std::vector<Successor>> m_successors;
    std::vector<char> m_known;
    std::vector<char> m_dead;
    std::vector<uint32_t> m_stamp;
    uint32_t m_round = 0;
    std::vector<char> m_inPath;
};

/// The signal of an input or output binding, as `Equation::getVariable`
/// without messages gives it: the cached one read in line, as most are.
Variable* signalOf(Equation& equation, std::size_t i) {
    Variable* cached = equation.getBinding(i).variable();
    return cached ? cached : equation.getVariable(i, nullptr);
}

/// The state of one causality sort: the node's equations by their place at
/// the start (their id), where each stands now, which signals are known and
/// which waiting equations are ready.
class CausalitySorter {
public:
    CausalitySorter(Node& node, CompilerMessages& messages)
        : m_node(node), m_messages(messages), m_count(node.getEquationCount()),
          m_known(node.getVariableCount(), 0) {}

    void run() {
        const std::size_t inputs = m_node.getInputCount();
        for (std::size_t i = 0; i < inputs; ++i) {
            if (i + fetch_ahead::distance < inputs) {
                fetch_ahead::fetch(m_node.getInput(i + fetch_ahead::distance));
            }
            // Taken in at once, while the signal is at hand; no equation
            // waits for a signal yet, so knowing it is all there is to do.
            Variable* input = m_node.getInput(i);
            learn(input);
            m_known[input->getIndex()] = 1;
        }
        m_learned = m_knownList.size();
        // Without previous values, the walk that looks for them is saved.
        if (placeInListOrder()) {
            return;
        }
        // Previous values first: they need none of their inputs to run.
        for (std::size_t pos = 0; pos < m_count; ++pos) {
            fetch_ahead::equations(m_node, pos);
            Equation* equation = m_node.getEquation(pos);
            if (equation->getOperation() != OP_PRE) {
                continue;
            }
            noteOutputs(equation->addAllOutputsToVector(m_knownList, &m_messages));
            learnAll();
            m_node.swapEquations(pos, m_placed);
            ++m_placed;
        }
        if (m_placed > 0 && placeInListOrder()) {
            return;
        }
        buildReadyIndex();
        bool progress = true;
        while (m_placed < m_count && progress) {
            progress = false;
            std::size_t cursor = m_placed;
            for (;;) {
                const std::size_t pos = m_ready.firstFrom(cursor);
                if (pos == PlaceSet::none) {
                    break;
                }
                place(pos);
                cursor = pos + 1;
                progress = true;
            }
            if (!progress && !m_natives.empty()) {
                std::size_t pos = *m_natives.rbegin();
                Equation* native = m_byId[m_idAt[pos]];
                m_messages.addWarning(MessageId::PossibleCausalityLoop,
                                      "Possible causality loop involving native equation " +
                                          std::string(native->getName()) + ".",
                                      &m_node, native);
                place(pos);
                progress = true;
            }
        }
        if (m_placed < m_count) {
            reportWaiting();
        }
    }

    /// Every equation was placed and every signal it drives was found.
    bool succeeded() const { return m_placed == m_count && m_outputsFound; }

private:
    void noteOutputs(bool found) { m_outputsFound = m_outputsFound && found; }
    void learn(Variable* signal) { m_knownList.push_back(signal); }

    /// Most nodes come with their equations in an order that computes every
    /// signal before it is read (a reader writes an expression inside out).
    /// One sweep confirms it: then the passes would place each equation where
    /// it stands, and the index they need is never built. False, with the
    /// known signals as they were, at the first equation that reads a signal
    /// not known at its turn, drives one known already (a second source), has
    /// a binding that the passes report or refuse, or is a previous value
    /// (which goes first); the passes then do it all again.
    bool placeInListOrder() {
        bool inOrder = true;
        for (std::size_t pos = m_placed; pos < m_count && inOrder; ++pos) {
            fetch_ahead::equationsAndSignals(m_node, pos);
            Equation& equation = *m_node.getEquation(pos);
            inOrder = equation.getOperation() != OP_PRE;
            const std::size_t bindings = equation.getBindingCount();
            for (std::size_t i = 0; i < bindings && inOrder; ++i) {
                const BindingKind kind = equation.getBinding(i).kind;
                if (kind == BindingKind::Input) {
                    const Variable* signal = signalOf(equation, i);
                    inOrder = signal && m_known[signal->getIndex()];
                } else {
                    inOrder = kind == BindingKind::Output || kind == BindingKind::Constant;
                }
            }
            // Its outputs are known only once every input was (an equation may read what it drives).
            for (std::size_t i = 0; i < bindings && inOrder; ++i) {
                if (equation.getBinding(i).kind == BindingKind::Output) {
                    const Variable* signal = signalOf(equation, i);
                    inOrder = signal && !m_known[signal->getIndex()];
                    if (inOrder) {
                        m_known[signal->getIndex()] = 1;
                    }
                }
            }
        }
        if (!inOrder) {
            std::fill(m_known.begin(), m_known.end(), 0);
            for (std::size_t i = 0; i < m_knownList.size(); ++i) {
                m_known[m_knownList[i]->getIndex()] = 1;
            }
            return false;
        }
        m_placed = m_count;
        return true;
    }

    /// Takes in the signals appended to the known list since the last call.
    void learnAll() {
        for (; m_learned < m_knownList.size(); ++m_learned) {
            if (m_learned + fetch_ahead::distance < m_knownList.size()) {
                fetch_ahead::fetch(m_knownList[m_learned + fetch_ahead::distance]);
            }
            Variable* signal = m_knownList[m_learned];
            char& known = m_known[signal->getIndex()];
            if (known) {
                continue;
            }
            known = 1;
            if (!m_indexed) {
                continue;
            }
            // A native call placed by force may wait for its own output: it is done all the same.
            for (const uint32_t* reader = m_readers.begin(signal); reader != m_readers.end(signal);
                 ++reader) {
                if (--m_pending[*reader] == 0 && !m_done[*reader]) {
                    m_ready.insert(m_posOf[*reader]);
                }
            }
        }
    }

    void buildReadyIndex() {
        // Ids are the places at this point: the previous values have moved.
        m_byId.reserve(m_count);
        m_idAt.resize(m_count);
        m_posOf.resize(m_count);
        for (std::size_t i = 0; i < m_count; ++i) {
            m_byId.push_back(m_node.getEquation(i));
            m_idAt[i] = static_cast<uint32_t>(i);
            m_posOf[i] = static_cast<uint32_t>(i);
        }
        m_readers = SignalIndex(m_node.getVariableCount());
        m_ready.reset(m_count);
        m_pending.assign(m_count, 0);
        m_native.assign(m_count, 0);
        m_done.assign(m_count, 0);
        for (int round = 0; round < 2; ++round) {
            for (std::size_t k = m_placed; k < m_count; ++k) {
                // Filled backwards, so that each list keeps the order of the count.
                const std::size_t pos = round == 0 ? k : m_count - 1 - (k - m_placed);
                uint32_t id = m_idAt[pos];
                Equation& equation = *m_byId[id];
                for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
                    if (equation.getBinding(i).kind != BindingKind::Input) {
                        continue;
                    }
                    // The first look-up reports a name that is no signal (3003).
                    Variable* signal = equation.getVariable(i, round == 0 ? &m_messages : nullptr);
                    if (signal && m_known[signal->getIndex()]) {
                        continue;
                    }
                    if (round == 1) {
                        if (signal) {
                            m_readers.fill(signal, id);
                        }
                        continue;
                    }
                    ++m_pending[id];
                    if (signal) {
                        m_readers.count(signal);
                    } else {
                        m_missingInput = true;
                    }
                }
            }
            if (round == 0) {
                m_readers.endCounting();
            }
        }
        for (std::size_t pos = m_placed; pos < m_count; ++pos) {
            uint32_t id = m_idAt[pos];
            if (m_pending[id] == 0) {
                m_ready.insert(pos);
            }
            if (m_byId[id]->isNativeCall()) {
                m_native[id] = 1;
                m_natives.insert(m_natives.end(), pos);
            }
        }
        m_indexed = true;
    }

    /// Computes the equation at `pos` and swaps it with the first waiting one.
    void place(std::size_t pos) {
        uint32_t id = m_idAt[pos];
        m_done[id] = 1;
        m_ready.erase(pos);
        if (m_native[id]) {
            m_natives.erase(pos);
        }
        noteOutputs(m_byId[id]->addAllOutputsToVector(m_knownList, &m_messages));
        learnAll();
        if (pos != m_placed) {
            // The waiting equation at the front moves to the freed place.
            uint32_t moved = m_idAt[m_placed];
            if (m_pending[moved] == 0) {
                m_ready.erase(m_placed);
                m_ready.insert(pos);
            }
            if (m_native[moved]) {
                m_natives.erase(m_placed);
                m_natives.insert(pos);
            }
        }
        swapPlaces(pos, m_placed);
        ++m_placed;
    }

    void swapPlaces(std::size_t a, std::size_t b) {
        if (a == b) {
            return;
        }
        m_node.swapEquations(a, b);
        std::swap(m_idAt[a], m_idAt[b]);
        m_posOf[m_idAt[a]] = static_cast<uint32_t>(a);
        m_posOf[m_idAt[b]] = static_cast<uint32_t>(b);
    }

    /// Nothing more can be placed: name the loop, and the signals nothing drives.
    void reportWaiting() {
        LoopSearch search(m_node, m_placed);
        std::vector<Variable*> path;
        bool loop = false;
        for (std::size_t pos = m_placed; pos < m_count && !loop; ++pos) {
            path.clear();
            loop = search.find(pos, *m_node.getEquation(pos), path);
        }
        if (loop) {
            m_messages.addError(MessageId::CausalityLoop, "Causality loop involving the following signals:");
            // The signals the user named: the reader's intermediate results
            // of an expression carry names that stand nowhere in the text,
            // and a loop through one passes through the signal it computes.
            const bool named = std::any_of(path.begin(), path.end(), [](const Variable* signal) {
                return signal->getDeclaredKind() != VariableKind::Hidden;
            });
            for (Variable* signal : path) {
                if (!named) {
                    // An intermediate result alone: its expression as written.
                    m_messages.addDetail(m_node.describeSignal(*signal), &m_node, nullptr, signal);
                } else if (signal->getDeclaredKind() != VariableKind::Hidden) {
                    m_messages.addDetail("", &m_node, nullptr, signal);
                }
            }
        }
        std::vector<char> driven(m_node.getVariableCount(), 0);
        for (std::size_t pos = 0; pos < m_count; ++pos) {
            Equation& equation = *m_node.getEquation(pos);
            for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
                if (equation.getBinding(i).kind == BindingKind::Output) {
                    if (Variable* signal = equation.getVariable(i, nullptr)) {
                        driven[signal->getIndex()] = 1;
                    }
                }
            }
        }
        bool undriven = false;
        for (std::size_t pos = m_placed; pos < m_count; ++pos) {
            Equation& equation = *m_node.getEquation(pos);
            for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
                if (equation.getBinding(i).kind != BindingKind::Input) {
                    continue;
                }
                Variable* signal = equation.getVariable(i, nullptr);
                if (!signal || m_known[signal->getIndex()] || driven[signal->getIndex()]) {
                    continue;
                }
                driven[signal->getIndex()] = 1; // once per signal
                undriven = true;
                m_node.reportNotDriven(m_messages, *signal, equation);
            }
        }
        if (!loop && !undriven && !m_missingInput) {
            throw internalError("Node::causalitySort()", "Causality loop not found.");
        }
    }

    Node& m_node;
    CompilerMessages& m_messages;
    const std::size_t m_count;
    std::vector<Equation*> m_byId;
    std::vector<uint32_t> m_idAt;
    std::vector<uint32_t> m_posOf;
    std::size_t m_placed = 0;

    SignalList m_knownList;
    std::size_t m_learned = 0;
    std::vector<char> m_known;

    bool m_indexed = false;
    bool m_missingInput = false;
    bool m_outputsFound = true;
    SignalIndex m_readers;           ///< per signal not known yet: the ids of the equations that wait for it
    std::vector<uint32_t> m_pending; ///< per id: inputs not known yet
    std::vector<char> m_native;
    std::vector<char> m_done;        ///< per id: placed
    PlaceSet m_ready;                ///< places of waiting equations whose inputs are all known
    std::set<std::size_t> m_natives; ///< places of waiting native calls
};

} // namespace

bool Node::drivesNothing(Equation& equation) {
    if (equation.getOperation() == OP_NODE) {
        return false;
    }
    // A target that names no signal is a fault of the node, not an output
    // left unwired: the equation stays, so that every later check of the
    // node (before each simulation or generation) says it again.
    return equation.findFormal(primitiveFormals().o) == equation.getBindingCount();
}

void Node::removeUnusedEquations() {
    auto unused = [](Equation& equation) { return drivesNothing(equation); };
    // Mostly there is none: a plain walk finds that, without the deletion's
    // call per equation and its renumbering of them all.
    if (std::none_of(m_equations.begin(), m_equations.end(),
                     [&unused](const std::unique_ptr<Equation>& equation) { return unused(*equation); })) {
        return;
    }
    if (m_callCount == 0) {
        deleteEquations(unused);
        return;
    }
    // A caller is typed again whenever a node it calls changes: it keeps
    // what typed its signals (`retypeFromDeclared`).
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < m_equations.size(); ++i) {
        if (unused(*m_equations[i])) {
            places.push_back(i);
        }
    }
    std::vector<std::unique_ptr<Equation>> setAside;
    deleteEquationsAndVariables(unused, nullptr, &setAside);
    for (std::size_t k = 0; k < setAside.size(); ++k) {
        m_setAside.emplace_back(places[k], std::move(setAside[k]));
    }
}

// Merges are recorded in a union-find forest over the signals and applied to
// the bindings in one sweep at the end: each identity looks at the signals
// its bindings stand for after the merges before it, as a rebinding at every
// step would give.
void Node::removeIdentities() {
    // Most nodes read from Lustre have none left: their references are
    // bound to the signals themselves.
    if (m_identityCount == 0) {
        return;
    }
    const std::size_t signalCount = m_variables.size();
    DisjointSets signals(signalCount);
    const auto find = [&signals](std::size_t i) { return signals.find(i); };
    // Flags by signal and by equation index: sets of pointers would allocate
    // once per dropped identity, which dominated on flattened models.
    std::vector<uint8_t> droppedSignals(signalCount, 0);
    std::vector<uint8_t> droppedIdentities(m_equations.size(), 0);
    // A signal written twice keeps its name, so that the sort reports that
    // signal as having two sources (u in u = c; u = d;), not one it merged into.
    std::vector<uint8_t> writers(signalCount, 0);
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        for (std::size_t i = 0; i < equation->getBindingCount(); ++i) {
            const Variable* signal = equation->getBinding(i).kind == BindingKind::Output
                                         ? equation->getVariable(i, nullptr)
                                         : nullptr;
            if (signal && signal->getOwner() == this && writers[signal->getIndex()] < 2) {
                ++writers[signal->getIndex()];
            }
        }
    }
    const auto mayDrop = [&writers](const Variable* signal) {
        return isInternal(signal) && writers[signal->getIndex()] < 2;
    };
    bool merged = false;
    bool unbound = false;
    for (std::size_t e = 0; e < m_equations.size() && !unbound; ++e) {
        Equation& identity = *m_equations[e];
        if (identity.getOperation() != OP_IDENTITY) {
            continue;
        }
        const std::size_t in = identity.findFormal("i0");
        const std::size_t out = identity.findFormal("o");
        if (in == identity.getBindingCount() || out == identity.getBindingCount()) {
            unbound = true;
            break;
        }
        Variable* s = identity.getVariable(in, nullptr);
        Variable* t = identity.getVariable(out, nullptr);
        // A name that is no signal yet (an array element) keeps its identity.
        if (!s || !t) {
            continue;
        }
        s = m_variables[find(s->getIndex())].get();
        t = m_variables[find(t->getIndex())].get();
        // x = x: nothing to merge; the sort reports it as a loop.
        if (s == t) {
            continue;
        }
        Variable* drop = nullptr;
        if (mayDrop(s) && mayDrop(t)) {
            drop = countCharacter(s->getName(), '/') > countCharacter(t->getName(), '/') ? s : t;
        } else if (mayDrop(s)) {
            drop = s;
        } else if (mayDrop(t)) {
            drop = t;
        } else {
            continue;
        }
        Variable* keep = drop == s ? t : s;
        // The kept signal carries both declarations: typed again from them
        // (a caller whose callee changed), it takes what the two took. Two
        // that differ where each is a type the user wrote, or that clash,
        // keep their identity, whose typing reports them.
        const std::string& keepDeclared = keep->getDeclaredType();
        const std::string& dropDeclared = drop->getDeclaredType();
        if (&keepDeclared != &dropDeclared && keepDeclared != dropDeclared) {
            std::string both;
            if ((isResolvedType(keepDeclared) && isResolvedType(dropDeclared)) ||
                !unifyTypes(keepDeclared, dropDeclared, both)) {
                continue;
            }
            if (both != keepDeclared) {
                keep->setDeclaredType(both);
            }
        }
        signals.join(drop->getIndex(), keep->getIndex());
        droppedSignals[drop->getIndex()] = 1;
        droppedIdentities[e] = 1;
        merged = true;
    }
    if (merged) {
        for (std::size_t e = 0; e < m_equations.size(); ++e) {
            Equation& equation = *m_equations[e];
            if (droppedIdentities[e]) {
                continue;
            }
            for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
                Variable* signal = equation.getVariable(i, nullptr);
                if (!signal) {
                    continue;
                }
                Variable* kept = m_variables[find(signal->getIndex())].get();
                if (kept == signal) {
                    continue;
                }
                equation.getBinding(i).refer(kept);
            }
        }
        for (auto& [place, equation] : m_setAside) {
            for (std::size_t i = 0; i < equation->getBindingCount(); ++i) {
                Variable* signal = equation->getVariable(i, nullptr);
                if (signal && signal->getOwner() == this && droppedSignals[signal->getIndex()]) {
                    equation->getBinding(i).refer(m_variables[find(signal->getIndex())].get());
                }
            }
        }
        // Both see the indices from before the deletion.
        deleteEquationsAndVariables(
            [&droppedIdentities](Equation& equation) { return droppedIdentities[equation.m_index] != 0; },
            [&droppedSignals](Variable& variable) { return droppedSignals[variable.getIndex()] != 0; });
        m_typeInfoValid = false;
    }
    if (unbound) {
        throw internalError("Node::removeIdentities()", "i0 or o is not bound.");
    }
}

void Node::foldStartValues() {
    if (std::none_of(m_equations.begin(), m_equations.end(), [](const std::unique_ptr<Equation>& equation) {
            return equation->getOperation() == OP_FOLLOWEDBY;
        })) {
        return;
    }
    const PrimitiveFormals& formals = primitiveFormals();
    const std::size_t signalCount = m_variables.size();
    std::vector<Equation*> writer(signalCount, nullptr);
    std::vector<Equation*> reader(signalCount, nullptr);
    std::vector<uint32_t> readCount(signalCount, 0);
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        for (std::size_t i = 0; i < equation->getBindingCount(); ++i) {
            const Variable* signal = equation->getVariable(i, nullptr);
            if (!signal) {
                continue;
            }
            const std::size_t at = signal->getIndex();
            if (equation->getBinding(i).kind == BindingKind::Output) {
                writer[at] = equation.get();
            } else {
                reader[at] = equation.get();
                ++readCount[at];
            }
        }
    }
    // Only the reader's own intermediate results: a signal the user named
    // (t in t = -2 -> pre(e); y = 5 -> t;) or wired keeps its followed-by.
    auto operand = [&](Equation& followedBy, const std::string& formal, Operation operation) -> Variable* {
        Variable* signal = followedBy.getVariable(formal);
        if (!signal || signal->getDeclaredKind() != VariableKind::Hidden || !isInternal(signal) ||
            readCount[signal->getIndex()] != 1) {
            return nullptr;
        }
        const Equation* source = writer[signal->getIndex()];
        return source && source->getOperation() == operation ? signal : nullptr;
    };
    std::vector<uint8_t> droppedEquations(m_equations.size(), 0);
    std::vector<uint8_t> droppedSignals(signalCount, 0);
    bool folded = false;
    for (std::size_t e = 0; e < m_equations.size(); ++e) {
        Equation* followedBy = m_equations[e].get();
        while (followedBy && followedBy->getOperation() == OP_FOLLOWEDBY &&
               !droppedEquations[followedBy->m_index]) {
            Variable* value = operand(*followedBy, formals.i0, OP_VALUE);
            Variable* previous = operand(*followedBy, formals.i1, OP_PRE);
            Variable* output = followedBy->getVariable(formals.o);
            if (!value || !previous || !output) {
                break;
            }
            Equation& start = *writer[value->getIndex()];
            Equation& pre = *writer[previous->getIndex()];
            BindingKind kind = BindingKind::Unresolved;
            const std::string_view text = start.getActualName(formals.value, kind);
            const std::size_t preOutput = pre.findFormal(formals.o);
            if (kind != BindingKind::Constant || preOutput == pre.getBindingCount()) {
                break;
            }
            pre.setConstant(formals.initial, text);
            pre.setWrittenAsBool(start.isWrittenAsBool());
            pre.getBinding(preOutput).refer(output);
            writer[output->getIndex()] = &pre;
            droppedEquations[followedBy->m_index] = 1;
            droppedEquations[start.m_index] = 1;
            droppedSignals[value->getIndex()] = 1;
            droppedSignals[previous->getIndex()] = 1;
            folded = true;
            // An outer fold may stand before this one in the list.
            followedBy = readCount[output->getIndex()] == 1 ? reader[output->getIndex()] : nullptr;
        }
    }
    if (folded) {
        // Both see the indices from before the deletion.
        deleteEquationsAndVariables(
            [&droppedEquations](Equation& equation) { return droppedEquations[equation.m_index] != 0; },
            [&droppedSignals](Variable& variable) { return droppedSignals[variable.getIndex()] != 0; });
        m_typeInfoValid = false;
    }
}

bool Node::causalitySort(CompilerMessages& messages) {
    CausalitySorter sorter(*this, messages);
    sorter.run();
    return sorter.succeeded();
}

bool Node::findCausalityLoop(std::size_t start, Equation* equation, std::vector<Variable*>& path) {
    if (!equation || start >= m_equations.size()) {
        return false;
    }
    LoopSearch search(*this, start);
    return search.find(start, *equation, path);
}
