// Nodes: their equations and signals, names, type texts and type table.

#include "compiler/Node.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/FetchAhead.h"
#include "compiler/GenericScanner.h"
#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <algorithm>
#include <ostream>
#include <unordered_set>

namespace {

// Stands in m_index for an equation or signal that is in no list. A listed one has its position
// there, so a single comparison tells the two apart: removeEquation refuses the mark because it
// lies past the end of the list, and a deletion picks the names to take out of the index by it.
constexpr uint32_t notListed = UINT32_MAX;

// Each label carries the indentation before it and the blank after it, because dump writes the
// name straight behind. A value that matches no case falls through to the last return.
const char* kindLabel(VariableKind kind) {
    switch (kind) {
    case VariableKind::Input:
        return "   Input ";
    case VariableKind::Output:
        return "   Output ";
    case VariableKind::Local:
        return "   Local ";
    case VariableKind::Hidden:
        return "   Hidden ";
    case VariableKind::Constant:
        return "   Constant ";
    case VariableKind::Auxiliary:
        return "   Auxiliary ";
    }
    return "   Unknown variable kind ";
}

// Constants are listed in m_inputs together with the inputs. listCreated and dropBuiltSince both
// ask here, so that a signal is taken off the same list it was put on.
bool isInputKind(VariableKind kind) {
    return kind == VariableKind::Input || kind == VariableKind::Constant;
}

template <typename T> void eraseFirst(std::vector<T*>& list, const T* item) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == item) {
            list.erase(it);
            return;
        }
    }
}

} // namespace

Node::Node() = default;

Node::Node(const std::string& name) : m_name(name) {}

Node::Node(const std::string& name, bool native) : m_name(name), m_native(native) {}

// Equations go before signals because their bindings point at signals. Signals built in m_arena
// are destroyed here while the arena still stands, since members are destroyed only after this
// body has run.
Node::~Node() {
    m_setAside.clear();
    m_equations.clear();
    m_variables.clear();
}

// ---- Equations ----

Equation* Node::addEquation(std::unique_ptr<Equation> equation) {
    // Throws before anything is listed or indexed; the refused equation is then destroyed with the
    // parameter that owns it.
    if (!equation || equation->getOwner() != this) {
        throw internalError("Node::addEquation()", "Called node mismatch for node " + m_name + ".");
    }
    // Held names are the tail of the two lists, from m_firstHeldEquation and m_firstHeldVariable
    // on. This equation is indexed at once, so that tail has to be taken in first and begin anew
    // behind it; otherwise the equation would count as held and be indexed a second time.
    const IndexedChange change(*this);
    Equation* added = listEquation(std::move(equation));
    addEquationName(added);
    return added;
}

// Lists and counts the equation but leaves the name index alone. Each caller sees to the name:
// addEquation indexes it, addNewEquation notes it in a batch, and addNumberedEquation uses the
// place it has already found or leaves the name held.
Equation* Node::listEquation(std::unique_ptr<Equation> equation) {
    Equation* added = equation.get();
    added->m_index = static_cast<uint32_t>(m_equations.size());
    m_equations.push_back(std::move(equation));
    countKind(*added, 1);
    return added;
}

// Keeps the counts of calls and identities in step with the list: 1 when an equation enters, -1
// when it leaves. The cast turns -1 into the largest size_t, and unsigned addition wraps, so a
// count of 5 becomes 4.
void Node::countKind(const Equation& equation, int step) {
    if (equation.getOperation() == OP_NODE) {
        m_callCount += static_cast<std::size_t>(step);
    } else if (equation.getOperation() == OP_IDENTITY) {
        m_identityCount += static_cast<std::size_t>(step);
    }
}

void Node::swapEquations(std::size_t i, std::size_t j) {
    if (i == j) {
        return;
    }
    // Swapping across the start of the held names would move an unindexed equation among the
    // indexed ones and the other way round. With the held names taken in first, no such border
    // lies inside the list.
    const IndexedChange change(*this);
    std::swap(m_equations[i], m_equations[j]);
    m_equations[i]->m_index = static_cast<uint32_t>(i);
    m_equations[j]->m_index = static_cast<uint32_t>(j);
}

// Hands the equation back to the caller, or null when it is not in this node's list. The position
// is tested before the slot is read, so an equation already unlisted, whose m_index is notListed,
// reads nothing past the end.
std::unique_ptr<Equation> Node::removeEquation(Equation* equation) {
    if (!equation || equation->m_owner != this || equation->m_index >= m_equations.size() ||
        m_equations[equation->m_index].get() != equation) {
        return nullptr;
    }
    const IndexedChange change(*this);
    // forgetNotes walks all equation and target notes, so it is called just for an equation marked
    // as noted.
    if (equation->m_noted) {
        forgetNotes([equation](const Equation* noted) { return noted == equation; });
    }
    std::size_t position = equation->m_index;
    std::unique_ptr<Equation> removed = std::move(m_equations[position]);
    m_equations.erase(m_equations.begin() + static_cast<std::ptrdiff_t>(position));
    countKind(*removed, -1);
    // The erase moved what follows one place down, so numbers are wrong from this position on and
    // right before it.
    renumberEquations(position);
    // The index keeps no text and reads the name from its carrier, so the name must leave while
    // the removed equation still lives.
    removeEquationName(removed.get());
    removed->m_index = notListed;
    return removed;
}

// Remembers how long four lists are now. dropBuiltSince cuts back to these lengths, which works as
// long as new entries are appended behind the old ones.
Node::BuildMark Node::buildMark() const {
    return {m_equations.size(), m_variables.size(), m_expressionNotes.size(), m_equationNotes.size()};
}

void Node::dropBuiltSince(const BuildMark& mark) {
    // The held names go in first, so that each dropped one leaves the index
    // and is given again as a name deleted any other way is.
    const IndexedChange change(*this);
    // Notes are appended as their equations and signals are: the dropped
    // ones' are the last.
    m_expressionNotes.resize(std::min(m_expressionNotes.size(), mark.expressionNotes));
    if (m_equationNotes.size() > mark.equationNotes) {
        // m_noteIndex holds positions in m_equationNotes, and those past the cut no longer exist.
        m_equationNotes.resize(mark.equationNotes);
        m_noteIndexValid = false;
    }
    // Taking equations off the end leaves the positions of the others as they are, so nothing
    // needs renumbering.
    while (m_equations.size() > mark.equations) {
        std::unique_ptr<Equation> removed = std::move(m_equations.back());
        // The mark does not count target notes, so they are found by their equation instead of by
        // length.
        std::erase_if(m_targetNotes,
                      [&removed](const TargetNote& note) { return note.equation == removed.get(); });
        m_equations.pop_back();
        countKind(*removed, -1);
        removeEquationName(removed.get());
        removed->m_index = notListed;
    }
    // The type table counts signals by type and kind and gives out slots from those counts, so
    // losing one signal makes it stale.
    if (m_variables.size() > mark.variables) {
        m_typeInfoValid = false;
    }
    // Signals go after the equations built with them, so the bindings of the dropped equations are
    // gone before the signals they may point at.
    while (m_variables.size() > mark.variables) {
        std::unique_ptr<Variable> removed = std::move(m_variables.back());
        m_variables.pop_back();
        if (isInputKind(removed->getKind())) {
            std::erase(m_inputs, removed.get());
        } else if (removed->getKind() == VariableKind::Output) {
            std::erase(m_outputs, removed.get());
        }
        removeVariableName(removed.get());
        removed->m_index = notListed;
    }
}

void Node::deleteEquations(const std::function<bool(Equation&)>& selected) {
    deleteEquationsAndVariables(selected, nullptr);
}

// Works in two stages. The selected items first leave the lists and get notListed as their
// position; then their names leave the index, chosen by that mark. They are destroyed, or handed
// to setAside, at the very end, because the index reads names from its carriers. An empty
// selection drops nothing of its kind.
void Node::deleteEquationsAndVariables(const std::function<bool(Equation&)>& equations,
                                       const std::function<bool(Variable&)>& variables,
                                       std::vector<std::unique_ptr<Equation>>* setAside) {
    // The lists get shorter: what is added next is held from their new ends.
    const IndexedChange change(*this);
    // Declared before handOver, so it is destroyed after it: handOver can still move the equations
    // out.
    std::vector<std::unique_ptr<Equation>> droppedEquations;
    if (equations) {
        droppedEquations = unlistEquations(equations);
    }
    std::vector<std::unique_ptr<Variable>> droppedVariables;
    if (variables) {
        droppedVariables = unlistVariables(variables);
        if (!droppedVariables.empty()) {
            m_typeInfoValid = false;
        }
    }
    // With nothing dropped, setAside keeps what it held. Once something is dropped, its old
    // content is replaced and not added to.
    if (droppedEquations.empty() && droppedVariables.empty()) {
        return;
    }
    // Equations set aside live on, and keep their notes.
    // Only this deletion's equations: those set aside before are unlisted too.
    if (!setAside) {
        // Gathered in a set so that one pass over the notes serves the whole deletion, however
        // many equations go.
        std::unordered_set<const Equation*> forgotten;
        for (const std::unique_ptr<Equation>& equation : droppedEquations) {
            if (equation->m_noted) {
                forgotten.insert(equation.get());
            }
        }
        if (!forgotten.empty()) {
            forgetNotes([&forgotten](const Equation* noted) { return forgotten.count(noted) != 0; });
        }
    }
    // Equations set aside leave the index as deleted ones do, and go to the
    // caller once their names are out.
    struct HandOver {
        // The destructor does the work, so both the return after the sweep and the one at the end
        // hand the equations over, and an exception on the way does too.
        std::vector<std::unique_ptr<Equation>>& dropped;
        std::vector<std::unique_ptr<Equation>>* setAside;
        ~HandOver() {
            // Without a list to fill, the equations stay in droppedEquations and are destroyed
            // with it.
            if (setAside) {
                *setAside = std::move(dropped);
            }
        }
    } handOver{droppedEquations, setAside};
    // The names leave the index while what carried them still lives. Many
    // at once leave in one sweep of the index, both kinds together.
    auto freed = [this](const NameKey& name) { nameFreed(name); };
    // Equations and signals are counted together because one sweep removes both kinds.
    if (isBulkRemoval(droppedEquations.size() + droppedVariables.size())) {
        auto unlistedVariable = [](const Variable* variable) { return variable->m_index == notListed; };
        auto unlistedEquation = [](const Equation* equation) { return equation->m_index == notListed; };
        // A kind with nothing dropped passes an empty selection, so the sweep has no question to
        // ask about its carriers.
        m_names.sweep(
            droppedVariables.empty() ? nullptr : std::function<bool(const Variable*)>(unlistedVariable),
            droppedEquations.empty() ? nullptr : std::function<bool(const Equation*)>(unlistedEquation),
            freed);
        return;
    }
    if (!droppedEquations.empty()) {
        // Each name once: a million glue equations share one name, and a few
        // of them going must not search its list once each.
        auto unlisted = [](const Equation* equation) { return equation->m_index == notListed; };
        std::unordered_set<NameKey, NameKeyHash> names;
        for (const std::unique_ptr<Equation>& equation : droppedEquations) {
            const NameKey name = equation->getNameKey();
            // The first equation of a name takes all its unlisted namesakes out, and later ones
            // find the name in the set. If three of five namesakes go, there is one call; it
            // returns false because two remain, so the name is not given back.
            if (names.insert(name).second && m_names.removeEquations(name, unlisted)) {
                nameFreed(name);
            }
        }
    }
    // A name has at most one signal, so there is nothing to gain from gathering signal names
    // first.
    for (const std::unique_ptr<Variable>& variable : droppedVariables) {
        removeVariableName(variable.get());
    }
}

// Splits the list in one pass and keeps the order on both sides. Names and notes are left to the
// caller.
std::vector<std::unique_ptr<Equation>> Node::unlistEquations(const std::function<bool(Equation&)>& selected) {
    std::vector<std::unique_ptr<Equation>> dropped;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_equations.size(); ++i) {
        if (selected(*m_equations[i])) {
            countKind(*m_equations[i], -1);
            dropped.push_back(std::move(m_equations[i]));
        } else {
            // Kept equations close the gaps. From A, B, C, D with B and C selected, D moves to
            // place 1 and kept ends at 2. Until something is dropped, kept equals i, and a
            // unique_ptr moved onto itself keeps its pointer.
            m_equations[kept++] = std::move(m_equations[i]);
        }
    }
    // Cuts off slots that are all empty by now, their equations having moved forward or into
    // dropped.
    m_equations.resize(kept);
    releaseSpareRoom(m_equations);
    renumberEquations(0);
    // The kept equations are numbered again; the dropped ones are marked unlisted.
    for (const std::unique_ptr<Equation>& equation : dropped) {
        equation->m_index = notListed;
    }
    return dropped;
}

// Starts type inference over from the declared types and returns what resolveTypes returns.
// Equations in m_setAside take part as well, so they are merged into the list for the run and
// taken out again.
int Node::retypeFromDeclared(CompilerMessages& messages) {
    for (const std::unique_ptr<Variable>& variable : m_variables) {
        variable->setType(variable->getDeclaredType());
    }
    if (m_setAside.empty()) {
        return resolveTypes(messages);
    }
    // Back in their places for the inference, out again after it; the
    // lists are then as they were, and no name changed.
    const IndexedChange change(*this);
    // The length before the merge; next walks up to it through the equations already listed.
    const std::size_t listed = m_equations.size();
    std::vector<std::unique_ptr<Equation>> merged;
    merged.reserve(listed + m_setAside.size());
    std::vector<std::size_t> places;
    places.reserve(m_setAside.size());
    std::size_t next = 0;
    for (auto& [place, equation] : m_setAside) {
        // Each place is a position in the merged list, and the pairs must come in rising order of
        // place. With A, B, C listed and X and Y set aside at 1 and 3, the result is A, X, B, Y,
        // C. If the listed equations run out early, the set-aside one goes right behind them.
        while (merged.size() < place && next < listed) {
            merged.push_back(std::move(m_equations[next++]));
        }
        countKind(*equation, 1);
        // The position really reached is noted, as it can differ from the stored place when the
        // list has become shorter.
        places.push_back(merged.size());
        merged.push_back(std::move(equation));
    }
    while (next < listed) {
        merged.push_back(std::move(m_equations[next++]));
    }
    m_equations.swap(merged);
    // The set-aside equations had notListed as their position; during the inference each listed
    // equation has its true one.
    renumberEquations(0);
    // Listed for a while, the set-aside equations are none of the held names.
    holdFromHere();
    // The positions in places are used again after this call, so the inference must leave the
    // order of the list as it is.
    const int passes = resolveTypes(messages);
    std::size_t kept = 0;
    std::size_t aside = 0;
    for (std::size_t i = 0; i < m_equations.size(); ++i) {
        // places rises, so one cursor finds all set-aside equations in a single pass. Each goes
        // back into its own pair, whose stored place was never changed.
        if (aside < places.size() && places[aside] == i) {
            countKind(*m_equations[i], -1);
            m_equations[i]->m_index = notListed;
            m_setAside[aside++].second = std::move(m_equations[i]);
        } else {
            m_equations[kept++] = std::move(m_equations[i]);
        }
    }
    m_equations.resize(kept);
    renumberEquations(0);
    return passes;
}

// True for at least 1024 carriers that also make up an eighth of the names or more. Removing 2000
// from 10000 names is bulk, as 16000 is at least 10000; removing 2000 from 100000 is not.
bool Node::isBulkRemoval(std::size_t count) const {
    // One sweep of the whole index costs about as much as this many searches.
    return count >= 1024 && count * 8 >= m_names.size();
}

// Restores the rule that m_equations[i] has i as its m_index, from the first position that may be
// wrong.
void Node::renumberEquations(std::size_t from) {
    for (std::size_t i = from; i < m_equations.size(); ++i) {
        m_equations[i]->m_index = static_cast<uint32_t>(i);
    }
}

Equation* Node::addNumberedEquation(Operation operation, const std::string& base) {
    if (m_holdingNames) {
        // Held: a number no name in the index has, found with searches that
        // only read; the held names have smaller numbers (`freed`, which
        // would give one back, takes them in first).
        std::string name = m_uniqueNames.makeClaimed(
            base, [this](const std::string& candidate) { return m_names.contains(candidate); });
        // Listed without an index entry. It belongs to the held tail of m_equations, and
        // takeInHeldNames indexes it later.
        Equation* added = listEquation(std::make_unique<Equation>(this, operation, std::move(name)));
        // The other path is checked when its IndexedChange ends; this one has none, so it asks for
        // the check itself.
        checkNamesAfterChange();
        return added;
    }
    const IndexedChange change(*this);
    // Filled by each search below. The last one finds the name free, so the place left here is
    // where the returned name belongs, and no second search is needed.
    NameIndex::Place place{};
    std::string name = m_uniqueNames.makeClaimed(base, [this, &place](const std::string& candidate) {
        place = m_names.locate(candidate);
        return m_names.isTaken(place);
    });
    Equation* added = listEquation(std::make_unique<Equation>(this, operation, std::move(name)));
    // Building the equation left the index as the last search found it.
    m_names.addEquation(place, added);
    return added;
}

// In line: readers name signals and equations by the million.
inline void Node::nameClaimed(const NameKey& name) {
    // Writing out a scoped name costs a new string, so it is done just when m_uniqueNames waits
    // for a claim; otherwise the leaf alone is passed. For a name without a scope the leaf is the
    // whole name.
    if (name.scope && m_uniqueNames.awaitsClaim()) {
        m_uniqueNames.claimed(name.text());
    } else {
        m_uniqueNames.claimed(name.leaf);
    }
}

void Node::addEquationName(Equation* equation) {
    const NameKey name = equation->getNameKey();
    // A place holds until the index next changes, so it is used in the same statement that finds
    // it.
    m_names.addEquation(m_names.locate(name), equation);
    nameClaimed(name);
}

void Node::removeEquationName(Equation* equation) {
    // True only when the name itself leaves the index. While another equation or a signal still
    // carries it, the name is not free to be given again.
    if (m_names.removeEquation(equation)) {
        nameFreed(equation->getNameKey());
    }
}

void Node::removeVariableName(Variable* variable) {
    // An equation may carry the same name; then the signal leaves but the name stays taken.
    if (m_names.removeVariable(variable)) {
        nameFreed(variable->getNameKey());
    }
}

// ---- Signals ----

void Node::reserve(std::size_t equations, std::size_t signalCount) {
    // The held names go into the index first, so m_names.size() below counts them as well.
    const IndexedChange change(*this);
    m_equations.reserve(m_equations.size() + equations);
    m_variables.reserve(m_variables.size() + signalCount);
    // Reckons one name for each item, which is the most there can be, since equations may share
    // names. A NameBatch made afterwards depends on this room, because the index must not grow
    // until it takes the batch in.
    m_names.reserve(m_names.size() + equations + signalCount);
}

// In line in both ways of making a signal: the reader makes millions.
inline Variable* Node::listCreated(std::unique_ptr<Variable>&& created) {
    // Lists the signal by position and, for some kinds, among the inputs or outputs. The name
    // index is not touched, so a place that the caller located before remains good.
    Variable* variable = created.get();
    const VariableKind kind = variable->m_kind;
    variable->m_index = static_cast<uint32_t>(m_variables.size());
    m_variables.push_back(std::move(created));
    if (isInputKind(kind)) {
        m_inputs.push_back(variable);
    } else if (kind == VariableKind::Output) {
        m_outputs.push_back(variable);
    }
    // A new signal shifts the counts from which the type table gives out slots.
    m_typeInfoValid = false;
    return variable;
}

Variable* Node::addVariable(const NameKey& name, VariableKind kind) {
    // The kind is later used as an index into the counts of a type, so a value above 5 is refused
    // before anything changes.
    if (static_cast<int>(kind) > 5) {
        throw internalError("Node::addVariable()",
                            "Unknown variable kind " + toString(static_cast<int>(kind)) + ".");
    }
    const IndexedChange change(*this);
    // One probe finds the signal of that name or the place for a new one.
    const NameIndex::Place place = m_names.locate(name);
    // A name that only equations carry gives null here, and the new signal then shares the name
    // with them.
    if (Variable* existing = m_names.variableAt(place)) {
        switch (kind) {
        case VariableKind::Input:
        case VariableKind::Output:
            // Asking again for an input or output of the same kind gives the one there is, without
            // listing it twice.
            if (existing->m_kind == kind) {
                return existing;
            }
            // Just locals and hidden signals can become an input or output. An input asked for as
            // an output, or the reverse, is an error.
            if (existing->m_kind != VariableKind::Local && existing->m_kind != VariableKind::Hidden) {
                throw internalError("Node::addVariable()", "\"" + name.text() + "\" already exists.");
            }
            // The signal keeps its position in m_variables and changes its kind in place, so what
            // points at it stays good. It joins the end of m_inputs or m_outputs, whatever its
            // position among the signals.
            existing->m_kind = kind;
            existing->m_declaredKind = kind;
            (kind == VariableKind::Input ? m_inputs : m_outputs).push_back(existing);
            // The kind decides the slot in the type table.
            m_typeInfoValid = false;
            return existing;
        // A constant must have a name no signal has yet: even an existing constant of that name
        // ends here.
        case VariableKind::Constant:
            throw internalError("Node::addVariable()",
                                "\"" + name.text() + "\" is both constant and variable.");
        case VariableKind::Auxiliary:
            throw internalError("Node::addVariable()", "Auxiliary " + name.text() + " already exists.");
        // The signal comes back with the kind it has, which may be neither local nor hidden; the
        // caller must not count on the kind it asked for.
        case VariableKind::Local:
        case VariableKind::Hidden:
            return existing;
        }
    }
    // The index is left as it was until the signal is in the list.
    Variable* variable = listVariable(name, kind);
    m_names.setVariable(place, variable);
    nameClaimed(name);
    return variable;
}

// Adds a signal without searching for its name, so the caller must know that no signal has it. The
// index learns of the name only when it takes in the batch; until then a search does not find it.
Variable* Node::addNewVariable(std::string_view name, VariableKind kind, const Variable* sameTypes,
                               NameBatch& batch) {
    // A million copies made one allocation each for the signal and another
    // for its long name; in the arena they are a few blocks in all.
    CompactText text = CompactText::lent(CompactText::fitsInside(name) ? name : m_arena.storeText(name));
    auto* created =
        new (m_arena.allocateObject(sizeof(Variable))) Variable(this, std::move(text), kind, sameTypes);
    // Records that the signal's memory belongs to the arena, though a unique_ptr owns it like any
    // other signal.
    created->m_inArena = true;
    Variable* variable = listCreated(std::unique_ptr<Variable>(created));
    batch.noteVariable(variable, name);
    // Claimed now and not when the batch goes in, so that numberings made in between already know
    // of the name.
    m_uniqueNames.claimed(name);
    return variable;
}

// Returns null when a signal already has the name. A name carried by equations alone is no
// hindrance.
Variable* Node::addVariableIfNew(std::string_view name, VariableKind kind) {
    const IndexedChange change(*this);
    const NameIndex::Place place = m_names.locate(name);
    if (m_names.variableAt(place)) {
        return nullptr;
    }
    Variable* variable = listVariable(name, kind);
    m_names.setVariable(place, variable);
    m_uniqueNames.claimed(variable->getName());
    return variable;
}

Variable* Node::addVariableNamedAfter(const std::string& name, VariableKind kind) {
    // Held when nothing in the index has the name: no held name can be
    // this one, which ends in no number and is made of an equation's own.
    if (m_holdingNames && (!m_searchHeldSignals || !m_names.contains(name))) {
        // In a build that checks invariants this throws for a name that breaks the rules of
        // holding; otherwise it does nothing.
        checkNameToHold(name);
        Variable* variable = listVariable(std::string_view(name), kind);
        m_uniqueNames.claimed(name);
        checkNamesAfterChange();
        return variable;
    }
    const IndexedChange change(*this);
    const NameIndex::Place place = m_names.locate(name);
    // Unlike addVariable, this counts a name carried by an equation as taken too. The signal then
    // gets a numbered name, and addVariable searches for its place afresh.
    if (m_names.isTaken(place)) {
        return addVariable(makeUniqueName(name, false), kind);
    }
    Variable* variable = listVariable(std::string_view(name), kind);
    m_names.setVariable(place, variable);
    m_uniqueNames.claimed(variable->getName());
    return variable;
}

// Builds and lists the signal and leaves the index to the caller. A scoped name is handed over as
// scope and leaf, not written out as one text.
Variable* Node::listVariable(const NameKey& name, VariableKind kind) {
    if (!name.scope) {
        return listCreated(std::unique_ptr<Variable>(new Variable(this, name.leaf, kind)));
    }
    CompactText text = CompactText::scoped(name.scope, name.leaf);
    return listCreated(std::unique_ptr<Variable>(new Variable(this, std::move(text), kind, nullptr)));
}


// As addEquation, but the name goes into the batch. name must equal the equation's own name: the
// batch files the equation under the hash of this text, and a different text would put it where no
// search for its real name looks.
Equation* Node::addNewEquation(std::unique_ptr<Equation> equation, std::string_view name, NameBatch& batch) {
    if (!equation || equation->getOwner() != this) {
        throw internalError("Node::addEquation()", "Called node mismatch for node " + m_name + ".");
    }
    Equation* added = listEquation(std::move(equation));
    batch.noteEquation(added, name);
    m_uniqueNames.claimed(name);
    return added;
}

std::unique_ptr<Equation> Node::createEquation(Operation operation, std::string_view name) {
    return createEquation(operation, CompactText(name));
}

std::unique_ptr<Equation> Node::createEquation(Operation operation, CompactText name) {
    // Uses the room set apart for equations while there is some, and the heap once take gives
    // null.
    if (void* room = m_equationRoom.take()) {
        return std::unique_ptr<Equation>(new (room) Equation(this, operation, std::move(name)));
    }
    return std::make_unique<Equation>(this, operation, std::move(name));
}

// Returns true when the signal has the new name at the end, which includes having had it before,
// and false with nothing changed when another signal has it. Equations of that name do not prevent
// the change.
bool Node::renameVariable(Variable* variable, const std::string& name) {
    const IndexedChange change(*this);
    if (variable->m_name == name) {
        return true;
    }
    if (findVariable(name)) {
        return false;
    }
    // The index reads its keys from the names, so the old one leaves first.
    removeVariableName(variable);
    variable->m_name.assign(name);
    // Searched for only now, because removing the old name changed the index and would have spoilt
    // an earlier place.
    m_names.setVariable(m_names.locate(name), variable);
    return true;
}

void Node::deleteVariables(const std::function<bool(Variable&)>& selected) {
    deleteEquationsAndVariables(nullptr, selected);
}

std::vector<std::unique_ptr<Variable>> Node::unlistVariables(const std::function<bool(Variable&)>& selected) {
    // Flags by the index from before the deletion, which every signal keeps
    // until the kept ones are renumbered.
    std::vector<uint8_t> gone(m_variables.size(), 0);
    std::size_t goneCount = 0;
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        // The caller's function sees each signal once, while lists, bindings and notes are still
        // unchanged.
        if (selected(*m_variables[i])) {
            gone[i] = 1;
            ++goneCount;
        }
    }
    // Nothing selected: the notes are not reported as changed, and the walk over all bindings is
    // saved.
    if (goneCount == 0) {
        return {};
    }
    auto isGone = [&gone](Variable* variable) { return gone[variable->m_index] != 0; };
    std::erase_if(m_expressionNotes,
                  [&gone](const ExpressionNote& note) { return gone[note.variable->m_index] != 0; });
    notesChanged();
    // A binding that still names a deleted signal keeps the name as its text,
    // as before the binding knew the signal, instead of pointing at nothing.
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        for (Binding& binding : equation->m_bindings) {
            Variable* variable = binding.variable();
            // The owner is compared first because gone is indexed by positions in this node's
            // list. A signal of another node has a position in its own list, which would read a
            // wrong flag or lie past the end.
            if (variable && variable->getOwner() == this && isGone(variable)) {
                binding.uncache();
            }
        }
    }
    // These lists hold plain pointers, so the signals leave them before anyone can destroy them.
    // isGone reads old positions and must run before renumberVariables.
    std::erase_if(m_inputs, isGone);
    std::erase_if(m_outputs, isGone);
    std::vector<std::unique_ptr<Variable>> dropped;
    dropped.reserve(goneCount);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        // Moves the dropped signals out and closes the gaps in order, as unlistEquations does.
        if (gone[i]) {
            dropped.push_back(std::move(m_variables[i]));
        } else {
            m_variables[kept++] = std::move(m_variables[i]);
        }
    }
    m_variables.resize(kept);
    releaseSpareRoom(m_variables);
    releaseSpareRoom(m_inputs);
    releaseSpareRoom(m_outputs);
    renumberVariables(0);
    for (const std::unique_ptr<Variable>& variable : dropped) {
        // Marked last, so that the deletion can choose their names in the index by this value.
        variable->m_index = notListed;
    }
    return dropped;
}

void Node::renumberVariables(std::size_t from) {
    for (std::size_t i = from; i < m_variables.size(); ++i) {
        m_variables[i]->m_index = static_cast<uint32_t>(i);
    }
}

// To be called when a signal's type changes. Besides making the type table stale, it adds the
// signal to m_typeChanges while someone collects them; a signal that changes twice is in that list
// twice.
void Node::typeChanged(Variable* variable) {
    m_typeInfoValid = false;
    if (m_typeChanges) {
        m_typeChanges->push_back(variable);
    }
}

// ---- Finding ----

Variable* Node::findVariable(std::string_view name) const {
    // A name the index has is none of the held ones.
    Variable* found = m_names.findVariable(name);
    // Held names are taken in only after a miss, so searches for names already indexed do not end
    // the saving that holding brings. The index thus changes inside a const method.
    if (!found && holdsNames()) {
        takeInHeldNames();
        found = m_names.findVariable(name);
    }
    return found;
}

Equation* Node::findEquation(std::string_view name) const {
    // The held equations go in before the search, so the answer covers the whole list.
    indexHeldNames();
    Equation* first = nullptr;
    // The index visits namesakes in no particular order. The smallest m_index picks the one listed
    // first, so the result does not depend on the order of the slots.
    m_names.forEachEquation(name, [&first](Equation* equation) {
        if (!first || equation->m_index < first->m_index) {
            first = equation;
        }
    });
    return first;
}

bool Node::hasName(std::string_view name) const {
    indexHeldNames();
    return m_names.contains(name);
}

void Node::holdNewNames(bool searchSignals) {
    // What is listed from here on is held.
    const IndexedChange change(*this);
    // Set while change is open: when it closes, the held names begin at the present ends of both
    // lists. With searchSignals false, the caller promises that names given to
    // addVariableNamedAfter are not in the index.
    m_holdingNames = true;
    m_searchHeldSignals = searchSignals;
}

// Stops holding further names but takes none in. Those already held stay out of the index until a
// search or a change needs them.
void Node::endHoldingNames() {
    m_holdingNames = false;
}

void Node::takeInHeldNames() const {
    // Copied first, as the fields are set anew before the loops that still need the old starts.
    const std::size_t firstEquation = m_firstHeldEquation;
    const std::size_t firstVariable = m_firstHeldVariable;
    // The smaller value makes a start past the end count as no names, so the subtraction cannot
    // wrap below zero.
    const std::size_t count = (m_equations.size() - std::min(firstEquation, m_equations.size())) +
                              (m_variables.size() - std::min(firstVariable, m_variables.size()));
    // Nothing is held from here on.
    m_firstHeldEquation = m_holdingNames ? m_equations.size() : notHolding;
    m_firstHeldVariable = m_holdingNames ? m_variables.size() : notHolding;
    // For fewer than 1024 names the batch is not worth setting up.
    if (count < 1024) {
        for (std::size_t i = firstEquation; i < m_equations.size(); ++i) {
            Equation* equation = m_equations[i].get();
            // Indexed without claiming the name, which was done when the equation was listed.
            m_names.addEquation(m_names.locate(equation->getName()), equation);
        }
        for (std::size_t i = firstVariable; i < m_variables.size(); ++i) {
            Variable* variable = m_variables[i].get();
            m_names.setVariable(m_names.locate(variable->getName()), variable);
        }
        checkNamesAfterChange();
        return;
    }
    // Many go in part by part of the table, which the caches hold, where one
    // by one each would wait for a place far from the one before.
    m_names.reserve(m_names.size() + count);
    NameBatch batch(m_names, count);
    // What holds each name is fetched a few ahead: equations and signals lie
    // in memory by turns, which the processor does not foresee.
    constexpr std::size_t ahead = 8;
    for (std::size_t i = firstEquation; i < m_equations.size(); ++i) {
        // Looks 8 places ahead, and the test keeps the last 8 rounds from reading past the list.
        if (i + ahead < m_equations.size()) {
            __builtin_prefetch(m_equations[i + ahead].get());
        }
        batch.noteEquation(m_equations[i].get(), m_equations[i]->getName());
    }
    for (std::size_t i = firstVariable; i < m_variables.size(); ++i) {
        if (i + ahead < m_variables.size()) {
            __builtin_prefetch(m_variables[i + ahead].get());
        }
        batch.noteVariable(m_variables[i].get(), m_variables[i]->getName());
    }
    m_names.add(batch);
    checkNamesAfterChange();
}

// The number of signals stands for "not found", so a caller compares with it before using the
// result as a position.
std::size_t Node::getVariableIndex(std::string_view name) const {
    const Variable* variable = findVariable(name);
    return variable ? variable->m_index : m_variables.size();
}

Equation* Node::findEquationUsing(const Variable* variable) const {
    if (!variable) {
        return nullptr;
    }
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        // Compares by the signal's name, not its address, and returns the first equation in list
        // order that has a binding of that name. It walks the whole list when none has.
        if (equation->findBinding(variable->getName()) >= 0) {
            return equation.get();
        }
    }
    return nullptr;
}

bool Node::callsNode(const std::string& nodeName) const {
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        if (equation->getOperation() == OP_NODE && equation->getCalleeName() == nodeName) {
            return true;
        }
    }
    return false;
}

// Adds to calls in list order without clearing it, so one list can gather the calls of several
// nodes.
void Node::collectCalls(const std::string& nodeName, std::vector<Equation*>& calls) const {
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        if (equation->getOperation() == OP_NODE && equation->getCalleeName() == nodeName) {
            calls.push_back(equation.get());
        }
    }
}

void Node::keepSheetFault(int32_t id, std::string text, std::string equation, std::string signal) {
    m_sheetFaults.push_back({id, std::move(text), std::move(equation), std::move(signal)});
}

// True when each call has its called node; a node without calls is resolved.
bool Node::isResolved() const {
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        if (equation->getOperation() == OP_NODE && !equation->getCalledNode()) {
            return false;
        }
    }
    return true;
}

// Destructors do not let exceptions out unless declared so, and the check made here throws to
// report a broken index.
Node::IndexedChange::~IndexedChange() noexcept(false) {
    // What the change added is in the index already, so the held names begin behind it. This
    // happens even when an exception is on its way.
    m_node.holdFromHere();
    // Not while an exception leaves the change: a second one would end the program.
    if (std::uncaught_exceptions() == 0) {
        m_node.checkNamesAfterChange();
    }
}

#ifdef QUENTA_CHECK_INVARIANTS
// A constant tested inside the functions, not a condition around them, so the checking code is
// compiled in each kind of build.
constexpr bool checkInvariants = true;
#else
constexpr bool checkInvariants = false;
#endif

void Node::checkNamesAfterChange() const {
    if (!checkInvariants) {
        return;
    }
    const std::size_t size = m_equations.size() + m_variables.size();
    // One check walks both lists, so a large node is not checked at each change. Up to 256 items
    // it is; with 8000 items, 999 calls return here and the thousandth checks, which keeps the
    // cost in proportion to the changes.
    if (size > 256 && ++m_changesUnchecked < size / 8) {
        return;
    }
    m_changesUnchecked = 0;
    checkNames();
}

// Compares lists and index in both directions: what is listed before the held tail must be indexed
// once, what is held must not be indexed at all, and the index must carry nothing more. Throws at
// the first difference.
void Node::checkNames() const {
    auto fail = [](const std::string& finding) { throw internalError("Node::checkNames()", finding); };
    if ((m_firstHeldEquation != notHolding && m_firstHeldEquation > m_equations.size()) ||
        (m_firstHeldVariable != notHolding && m_firstHeldVariable > m_variables.size())) {
        fail("The held names lie beyond the lists.");
    }
    const std::size_t indexedEquations = std::min(m_firstHeldEquation, m_equations.size());
    const std::size_t indexedVariables = std::min(m_firstHeldVariable, m_variables.size());
    std::unordered_set<std::string_view> indexedNames;
    for (std::size_t i = 0; i < m_equations.size(); ++i) {
        const Equation* equation = m_equations[i].get();
        std::size_t found = 0;
        // Counts how often this very equation is found among its namesakes: once if indexed, never
        // if held.
        m_names.forEachEquation(equation->getName(), [&found, equation](const Equation* carrier) {
            found += carrier == equation ? 1 : 0;
        });
        const bool indexed = i < indexedEquations;
        if (found != (indexed ? 1u : 0u)) {
            fail("Equation " + std::string(equation->getName()) +
                 (indexed ? " is not in the index once." : " is held and in the index."));
        }
        if (indexed) {
            indexedNames.insert(equation->getName());
        }
    }
    std::unordered_set<std::string_view> heldSignals;
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        const Variable* variable = m_variables[i].get();
        const std::string_view name = variable->getName();
        // Asks the index itself. Node::findVariable would take the held names in on a miss and so
        // change the state being checked.
        const Variable* carrier = m_names.findVariable(name);
        if (i < indexedVariables) {
            if (carrier != variable) {
                fail("Signal " + std::string(name) + " is not in the index.");
            }
            indexedNames.insert(name);
        } else if (carrier != nullptr || !heldSignals.insert(name).second) {
            fail("Held signal " + std::string(name) + " shares its name with another signal.");
        }
    }
    // All listed carriers were found above, so equal totals leave no room for an entry whose
    // carrier has left the lists.
    if (indexedNames.size() != m_names.size() ||
        m_names.carrierCount() != indexedEquations + indexedVariables) {
        fail("The index carries what the lists do not hold.");
    }
}

void Node::checkNameToHold(std::string_view name) const {
    if (!checkInvariants) {
        return;
    }
    // While names are held, addNumberedEquation looks for a free number in the index alone. It
    // would not see a held name ending in a digit and could make the same one.
    if (!name.empty() && isAsciiDigit(name.back())) {
        throw internalError("Node::addVariableNamedAfter()",
                            "The held name " + std::string(name) + " could be a numbered one.");
    }
    // Without a search the caller vouches for the name, and this is where that promise is tested.
    if (!m_searchHeldSignals && m_names.contains(name)) {
        throw internalError("Node::addVariableNamedAfter()",
                            "The name " + std::string(name) + " is held without a search, but it is taken.");
    }
}

void Node::noteExpression(const Variable* hidden, int line, int column, int endLine, int endColumn) {
    // Notes quote the source, so without its text, or with a line or column below 1, there is
    // nothing to note. The other methods that take notes apply the same test.
    if (m_sourceText && line > 0 && column > 0) {
        m_expressionNotes.push_back(ExpressionNote{hidden, line, column, endLine, endColumn});
        notesChanged();
    }
}

// The end column is the one after the last character: a name of length 3 at column 5 runs to
// column 8.
void Node::noteDeclaration(std::string_view name, int line, int column, int length) {
    if (m_sourceText && line > 0 && column > 0) {
        m_declarationNotes.emplace_back(std::string(name),
                                        ExpressionNote{nullptr, line, column, line, column + length});
        notesChanged();
    }
}

MessagePlace Node::placeOfDefinition(const std::string& path) const {
    return {path, m_definitionLine, m_definitionColumn, m_definitionLength};
}

// Kept by its text alone, with no signal or equation attached; noteReadAs later looks the text up
// and makes the real notes.
void Node::noteReference(std::string_view text, int line, int column, int endLine, int endColumn) {
    if (m_sourceText && line > 0 && column > 0) {
        m_referenceNotes.emplace_back(std::string(text),
                                      ExpressionNote{nullptr, line, column, endLine, endColumn});
    }
}

void Node::noteReadAs(const Variable* hidden, std::string_view text, const Equation* driver) {
    if (!hidden) {
        return;
    }
    for (const auto& [reference, note] : m_referenceNotes) {
        // The first reference noted with this text gives its place, even if the same text occurs
        // again further on. The driving equation, when given, gets the same place.
        if (reference == text) {
            noteExpression(hidden, note.line, note.column, note.endLine, note.endColumn);
            if (driver) {
                noteEquation(driver, note.line, note.column, note.endLine, note.endColumn);
            }
            return;
        }
    }
}

MessagePlace Node::placeOfSignal(const Variable& variable) const {
    // In a node with copied frames the answer is an empty place, as it is for a signal without a
    // note.
    if (m_copiedFrames.empty()) {
        for (const ExpressionNote& note : m_expressionNotes) {
            if (note.variable == &variable) {
                return placeOfNote(m_sourceFile, note);
            }
        }
    }
    return {};
}

std::string Node::describeSignal(const Variable& variable) const {
    // Chooses the best text at hand: the description of a copy, then the quoted source of the
    // signal's first note, then just its name.
    if (!m_copiedFrames.empty()) {
        return describeCopied(variable.getName(), false);
    }
    const ExpressionNote* note = nullptr;
    for (const ExpressionNote& candidate : m_expressionNotes) {
        if (candidate.variable == &variable) {
            note = &candidate;
            break;
        }
    }
    if (!note) {
        return "signal " + std::string(variable.getName());
    }
    return quoteNote(*note);
}

void Node::noteEquation(const Equation* equation, int line, int column, int endLine, int endColumn) {
    if (m_sourceText && line > 0 && column > 0) {
        m_equationNotes.push_back({equation, false, ExpressionNote{nullptr, line, column, endLine, endColumn}});
        // The mark lets findNote and the removals skip equations without notes. It lies on the
        // equation, hence the cast.
        const_cast<Equation*>(equation)->m_noted = true;
        m_noteIndexValid = false;
        notesChanged();
    }
}

void Node::noteStart(const Equation* pre, int line, int column, int endLine, int endColumn) {
    if (m_sourceText && line > 0 && column > 0) {
        // Goes into the same list as the notes of noteEquation, told apart by the flag, so one
        // equation can have a place of each sort.
        m_equationNotes.push_back({pre, true, ExpressionNote{nullptr, line, column, endLine, endColumn}});
        const_cast<Equation*>(pre)->m_noted = true;
        m_noteIndexValid = false;
        notesChanged();
    }
}

void Node::forgetNotes(const std::function<bool(const Equation*)>& going) {
    std::erase_if(m_equationNotes, [&going](const EquationNote& note) { return going(note.equation); });
    std::erase_if(m_targetNotes, [&going](const TargetNote& note) { return going(note.equation); });
    // Erasing moves the remaining notes, and m_noteIndex refers to them by position.
    m_noteIndexValid = false;
    notesChanged();
}

// Gives the equation's own place or, with start, the one from noteStart; null when there is none.
// The pointer leads into m_equationNotes and holds until that list changes.
const Node::ExpressionNote* Node::findNote(const Equation& equation, bool start) const {
    if (!equation.m_noted) {
        return nullptr;
    }
    if (!m_noteIndexValid) {
        // The places of the notes, -1 for none; a later note of an equation replaces an earlier one.
        m_noteIndex.clear();
        for (std::size_t i = 0; i < m_equationNotes.size(); ++i) {
            const EquationNote& note = m_equationNotes[i];
            // Each equation has two positions, first for its own note and second for its start.
            // Later notes overwrite earlier ones, so the newest of each sort wins.
            auto& places = m_noteIndex.try_emplace(note.equation, -1, -1).first->second;
            (note.start ? places.second : places.first) = static_cast<int64_t>(i);
        }
        m_noteIndexValid = true;
    }
    const auto found = m_noteIndex.find(&equation);
    // An equation can be marked as noted and still be missing here, when dropBuiltSince has cut
    // its notes off the list.
    if (found == m_noteIndex.end()) {
        return nullptr;
    }
    const int64_t at = start ? found->second.second : found->second.first;
    return at < 0 ? nullptr : &m_equationNotes[static_cast<std::size_t>(at)].place;
}

std::string Node::describeEquation(const Equation& equation) const {
    // An intermediate result is named by the hidden signal that carries it.
    // (In a copy the signal is found by its name, under its call's prefix.)
    for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
        const Binding& binding = equation.getBinding(i);
        if (binding.kind != BindingKind::Output) {
            continue;
        }
        // A call's result is bound by its name until the call is resolved.
        const Variable* result = binding.variable() ? binding.variable() : findVariable(binding.actual());
        // Goes by the declared kind, which addVariable sets along with the kind when a hidden
        // signal becomes an input or output.
        if (result && result->getOwner() == this && result->getDeclaredKind() == VariableKind::Hidden) {
            const std::string described = describeSignal(*result);
            // describeSignal falls back to the bare name of a signal when it has no note. Such a
            // text says less than the equation's own note, so the search goes on.
            if (described.starts_with("expression ")) {
                return described;
            }
        }
    }
    if (!m_copiedFrames.empty()) {
        return describeCopied(equation.getName(), true);
    }
    if (const ExpressionNote* note = findNote(equation, false)) {
        return quoteNote(*note);
    }
    return "equation " + std::string(equation.getName());
}

MessagePlace Node::placeOf(const Equation& equation) const {
    // Otherwise chooses in the same order as describeEquation, the noted hidden result before the
    // equation's own note, so that text and place of a message agree.
    if (!m_copiedFrames.empty()) {
        return placeOfCopy(equation);
    }
    for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
        const Binding& binding = equation.getBinding(i);
        if (binding.kind != BindingKind::Output) {
            continue;
        }
        // A call's result is bound by its name until the call is resolved.
        const Variable* result = binding.variable() ? binding.variable() : findVariable(binding.actual());
        if (result && result->getOwner() == this &&
            result->getDeclaredKind() == VariableKind::Hidden) {
            for (const ExpressionNote& note : m_expressionNotes) {
                if (note.variable == result) {
                    return placeOfNote(m_sourceFile, note);
                }
            }
        }
    }
    if (const ExpressionNote* note = findNote(equation, false)) {
        return placeOfNote(m_sourceFile, *note);
    }
    return {};
}

void Node::noteTarget(const Equation* equation, std::string_view name, int line, int column, int endLine,
                      int endColumn) {
    if (m_sourceText && line > 0 && column > 0) {
        m_targetNotes.push_back(
            {equation, std::string(name), ExpressionNote{nullptr, line, column, endLine, endColumn}});
    }
}

MessagePlace Node::placeOfTarget(const Equation& equation, std::string_view name) const {
    for (const TargetNote& note : m_targetNotes) {
        // An equation can have several targets, so both the equation and the name must match; the
        // first such note counts.
        if (note.equation == &equation && note.name == name) {
            return placeOfNote(m_sourceFile, note.place);
        }
    }
    return {};
}

// Columns 5 to 9 on one line give a length of 4. An expression that ends on a later line, or has
// no width, gets 1.
MessagePlace Node::placeOfNote(const std::string& file, const ExpressionNote& note) {
    // The length marks the expression where it fits on its first line.
    const int32_t length = note.endLine == note.line && note.endColumn > note.column ? note.endColumn - note.column : 1;
    return {file, note.line, note.column, length};
}

std::string Node::describeStart(const Equation& pre) const {
    const ExpressionNote* note = findNote(pre, true);
    return note ? quoteNote(*note) : std::string();
}

std::string Node::quoteNote(const ExpressionNote& noted) const {
    // Notes are taken only while m_sourceText is set, which is what reading through it here relies
    // on.
    return quoteNote(*m_sourceText, noted);
}

std::string Node::quoteNote(const std::string& sourceText, const ExpressionNote& noted) {
    const ExpressionNote* note = &noted;
    // Lines and columns are the scanner's, which reads the text after its byte-order mark.
    std::string_view text = sourceText;
    text.remove_prefix(byteOrderMarkLength(text));
    const std::size_t begin = GenericScanner::offsetOf(text, note->line, note->column);
    // An end before the beginning gives an empty quotation and not a length that wraps.
    const std::size_t end = std::max(begin, GenericScanner::offsetOf(text, note->endLine, note->endColumn));
    // One line, blanks and line ends as single blanks, and short enough to read.
    constexpr std::size_t longest = 40;
    std::string written;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (GenericScanner::isBlank(c)) {
            // Leading blanks are dropped and a run of them becomes one, so "a +" with "b" indented
            // on the next line reads "a + b".
            if (!written.empty() && written.back() != ' ') {
                written += ' ';
            }
        } else {
            written += c;
        }
        if (written.size() > longest) {
            // Cuts between characters, not inside one. Bytes of the form 10xxxxxx continue a UTF-8
            // character; they go first, then the byte that begins it. Plain text stops at 41
            // bytes, loses one, and ends as 40 bytes and three dots.
            while ((static_cast<unsigned char>(written.back()) & 0xC0) == 0x80) {
                written.pop_back();
            }
            written.pop_back();
            written += "...";
            break;
        }
    }
    // describeEquation recognises a quoted expression by the first word of this text, so the two
    // must be changed together.
    return "expression '" + written + "' at line " + toString(note->line) + ", column " +
           toString(note->column);
}

void Node::refuseReference(std::string text, std::string reason) {
    // The first reason given for a text stays; later ones are dropped.
    if (!refusalOf(text)) {
        m_refusedReferences.emplace_back(std::move(text), std::move(reason));
    }
}

// The pointer leads into m_refusedReferences and may not outlive the next refusal added, which can
// move the entries.
const std::string* Node::refusalOf(std::string_view text) const {
    for (const auto& [refused, reason] : m_refusedReferences) {
        if (refused == text) {
            return &reason;
        }
    }
    return nullptr;
}

// ---- Unique names ----

std::string Node::makeUniqueName(const std::string& name, bool force) const {
    // hasName takes the held names in first and counts equations as well as signals, so a
    // candidate equal to either is passed over.
    return m_uniqueNames.make(name, force,
                              [this](const std::string& candidate) { return hasName(candidate); });
}

const std::string& Node::anyType() {
    static const std::string any = "any";
    return any;
}

const std::string& Node::internText(const std::string& text) {
    // This one text has the same address in all nodes; other texts are shared within their node.
    if (text == anyType()) {
        return anyType();
    }
    // Types tend to come in runs, so comparing with the last text often saves the search in the
    // set. Signals keep the address of the shared copy, so it must stay in place as the set grows.
    if (m_lastShared == nullptr || *m_lastShared != text) {
        m_lastShared = &*m_sharedTexts.insert(text).first;
    }
    return *m_lastShared;
}

const std::string& Node::internedText(Node* owner, const std::string& text) {
    static const std::string empty;
    if (text.empty()) {
        return empty;
    }
    if (owner) {
        return owner->internText(text);
    }
    // An equation built without a node is a test's or a tool's; its few texts stay for the run.
    static std::unordered_set<std::string> ownerless;
    return *ownerless.insert(text).first;
}

void Node::nameFreed(const NameKey& name) const {
    // Only a numbered name that a numbering made matters: a scoped one is
    // written out for it alone, and not when its leaf ends in no digit.
    if (!m_uniqueNames.madeAny()) {
        return;
    }
    if (!name.scope) {
        m_uniqueNames.freed(name.leaf);
    } else if (name.leaf.empty() || (name.leaf.back() >= '0' && name.leaf.back() <= '9')) {
        // With an empty leaf the last character comes from the scope, so the name has to be
        // written out to see whether it ends in a digit.
        m_uniqueNames.freed(name.text());
    }
}

// ---- Per-type table ----

void Node::computeTypeInfo() const {
    // The table is built when first asked for after a change. The first pass counts signals by
    // type and kind and numbers each within its own kind; the second adds the counts of the lower
    // kinds, which are known only when all signals have been counted.
    if (m_typeInfoValid) {
        return;
    }
    m_typeInfos.clear();
    m_typeInfoIndex.clear();
    // Signals share the node's one copy of each type text: a run of the same
    // copy, the common case, looks its entry up once.
    const std::string* lastType = nullptr;
    std::size_t lastEntry = 0;
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        fetch_ahead::signals(*this, i);
        Variable* variable = m_variables[i].get();
        if (variable->m_type != lastType) {
            // The size before the entry is added is the position it will get. Two copies of one
            // text at different addresses still meet in the same entry, because the search goes by
            // text.
            auto [entry, added] = m_typeInfoIndex.try_emplace(*variable->m_type, m_typeInfos.size());
            if (added) {
                m_typeInfos.push_back(TypeInfo{*variable->m_type, {}});
            }
            lastType = variable->m_type;
            lastEntry = entry->second;
        }
        // Taken after a possible push_back, which can move the entries and would leave an earlier
        // reference dangling.
        TypeInfo& info = m_typeInfos[lastEntry];
        int kind = static_cast<int>(variable->m_kind);
        variable->m_typeIndex = static_cast<int32_t>(lastEntry);
        variable->m_typeSlot = info.counts[kind]++;
    }
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        fetch_ahead::signals(*this, i);
        Variable* variable = m_variables[i].get();
        const TypeInfo& info = m_typeInfos[variable->m_typeIndex];
        // With counts of 2 and 3 for kinds 0 and 1, the second signal of kind 1 has 1 from the
        // first pass and ends at slot 3. Signals of one type thus get slots without gaps, ordered
        // by kind and then by position.
        for (int kind = 0; kind < static_cast<int>(variable->m_kind); ++kind) {
            variable->m_typeSlot += info.counts[kind];
        }
    }
    m_typeInfoValid = true;
}

std::size_t Node::getTypeInfoCount() const {
    computeTypeInfo();
    return m_typeInfos.size();
}

const TypeInfo& Node::getTypeInfo(std::size_t i) const {
    computeTypeInfo();
    if (i >= m_typeInfos.size()) {
        throw internalError("Node::getTypeInfo()", "Index out of range.");
    }
    return m_typeInfos[i];
}

// Null for a type no signal has. The pointer holds until the table is built again.
const TypeInfo* Node::findTypeInfo(const std::string& typeName) const {
    computeTypeInfo();
    auto found = m_typeInfoIndex.find(typeName);
    return found == m_typeInfoIndex.end() ? nullptr : &m_typeInfos[found->second];
}

int32_t Node::countVariables(const std::string& typeName, int kind) const {
    const TypeInfo* info = findTypeInfo(typeName);
    // The distance from the start of the table is the type's index, so both forms share one way of
    // counting.
    return info ? countVariables(static_cast<std::size_t>(info - m_typeInfos.data()), kind) : 0;
}

int32_t Node::countVariables(std::size_t typeIndex, int kind) const {
    computeTypeInfo();
    if (typeIndex >= m_typeInfos.size() || kind < 0) {
        return 0;
    }
    const TypeInfo& info = m_typeInfos[typeIndex];
    // A kind from allVariableKinds on asks for the signals of all kinds together; a negative one
    // has already given 0.
    if (kind < allVariableKinds) {
        return info.counts[kind];
    }
    int32_t sum = 0;
    for (int32_t count : info.counts) {
        sum += count;
    }
    return sum;
}

int32_t Node::getVariableOffset(const std::string& typeName, int kind) const {
    const TypeInfo* info = findTypeInfo(typeName);
    return info ? getVariableOffset(static_cast<std::size_t>(info - m_typeInfos.data()), kind) : 0;
}

int32_t Node::getVariableOffset(std::size_t typeIndex, int kind) const {
    computeTypeInfo();
    if (typeIndex >= m_typeInfos.size()) {
        return 0;
    }
    const TypeInfo& info = m_typeInfos[typeIndex];
    int32_t offset = 0;
    // Adds up the kinds below the one asked for, the same sum computeTypeInfo adds to a slot.
    // Counts of 2, 3 and 1 give kind 2 the offset 5, and a kind past the last gives the total.
    for (int k = 0; k < kind && k < allVariableKinds; ++k) {
        offset += info.counts[k];
    }
    return offset;
}

// ---- Listing ----

void Node::dump(std::ostream& out, const std::string& prefix) const {
    out << prefix << "Node " << m_name << '\n';
    for (const std::unique_ptr<Variable>& variable : m_variables) {
        // Shows the present kind, not the declared one, so a local that became an output is listed
        // as an output.
        out << prefix << kindLabel(variable->m_kind) << variable->m_name.view() << " : " << *variable->m_type
            << '\n';
    }
    const std::string indent = prefix + "   ";
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        equation->dump(out, indent);
    }
}
