// Equations: construction, bindings, their look-ups and the text form.

#include "compiler/Equation.h"
#include "compiler/MessageIds.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <algorithm>
#include <ostream>

namespace {

// Guards the constructors that take an operation: they store an empty callee name, and a node call
// without a callee could not be resolved.
void refuseNodeOperation(Operation operation, std::string_view name) {
    if (operation == OP_NODE) {
        throw internalError("Equation::Equation()",
                            "OP_NODE not allowed in primitive constructor for equation " + std::string(name) + ".");
    }
}

} // namespace

// Each from its own text, not through the `CompactText` one: readers name equations by the million.
Equation::Equation(Node* owner, Operation operation, std::string_view name)
    : m_operation(operation), m_name(name), m_calleeName(&Node::internedText(owner, std::string())),
      m_owner(owner) {
    // The test runs on the stored name. In the overload that takes a `CompactText` the argument
    // has been moved from by then, so only `m_name` still has the text for the message.
    refuseNodeOperation(operation, m_name.view());
}

// The callee's name decides the operation, so this form serves primitives and node calls alike.
// The name is interned through the owner, and the equation keeps just a pointer to it.
Equation::Equation(Node* owner, const std::string& calleeName, std::string_view name)
    : m_operation(operationFromName(calleeName)), m_name(name),
      m_calleeName(&Node::internedText(owner, calleeName)), m_owner(owner) {}

Equation::Equation(Node* owner, Operation operation, CompactText name)
    : m_operation(operation), m_name(std::move(name)),
      m_calleeName(&Node::internedText(owner, std::string())), m_owner(owner) {
    refuseNodeOperation(operation, m_name.view());
}

Equation::Equation(Node* owner, const std::string& calleeName, CompactText name)
    : m_operation(operationFromName(calleeName)), m_name(std::move(name)),
      m_calleeName(&Node::internedText(owner, calleeName)), m_owner(owner) {}

void Equation::setCalleeName(const std::string& name) {
    // A primitive's operation follows from its kind, so a new callee name would have no effect on
    // it and is refused. For a node call only the name changes here; `unbind` is what forgets the
    // node resolved before.
    if (m_operation != OP_NODE) {
        throw internalError("Equation::setCalleeName()",
                            "Equation " + std::string(m_name.view()) + " calls no node.");
    }
    m_calleeName = &Node::internedText(m_owner, name);
}

void std::default_delete<Equation>::operator()(Equation* equation) const noexcept {
    // An equation of a flattened copy may lie in its owner's room (`Node::flatten`).
    Node* owner = equation->getOwner();
    // Memory inside the owner's room was not obtained by a single `new`, so it may only be
    // destroyed in place and reported as released; `delete` on it would corrupt the heap. The
    // owner is read beforehand because the equation is gone after its destructor, and the owner
    // must still be alive at this point.
    if (owner && owner->m_equationRoom.holds(equation)) {
        equation->~Equation();
        NodeArena::released(equation, sizeof(Equation));
    } else {
        delete equation;
    }
}

Operation Equation::operationFromName(const std::string& name) {
    return operationFromBlockName(name);
}

// False as long as the call has not been resolved, even if the node it names is a native one.
bool Equation::isNativeCall() const {
    return m_operation == OP_NODE && m_calledNode && m_calledNode->isNative();
}

const std::string& Equation::ownerName() const {
    // A static string, because the function returns a reference and needs something that lives on
    // when there is no owner.
    static const std::string none;
    // In a flattened copy, the node whose text wrote the equation.
    return m_owner ? m_owner->writtenNodeName(m_name.view()) : none;
}

CompilerMessages* Equation::typeMessages() const {
    // Null without an owner, which makes look-ups that pass it on stay silent instead of
    // reporting.
    return m_owner ? m_owner->m_typeMessages : nullptr;
}

// ---- Bindings ----

Binding::Binding(const Binding& other)
    : kind(other.kind), m_cached(other.m_cached), position(other.position), m_formal(other.m_formal) {
    // `m_cached` tells which member of `m_actual` is alive: a plain pointer to the signal, or a
    // text. The text has to be constructed in place, since assigning to a text that was never
    // constructed is undefined.
    if (m_cached) {
        m_actual.variable = other.m_actual.variable;
    } else {
        new (&m_actual.text) CompactText(other.m_actual.text);
    }
}

Binding::Binding(Binding&& other) noexcept
    : kind(other.kind), m_cached(other.m_cached), position(other.position), m_formal(other.m_formal) {
    if (m_cached) {
        m_actual.variable = other.m_actual.variable;
    } else {
        // The block of a long text changes hands.
        new (&m_actual.text) CompactText(std::move(other.m_actual.text));
    }
}

Binding& Binding::operator=(const Binding& other) {
    // The copy is made in a temporary and then moved in, so a failing allocation leaves this
    // binding as it was. The temporary selects the move assignment, so the operator does not call
    // itself.
    if (this != &other) {
        *this = Binding(other);
    }
    return *this;
}

Binding& Binding::operator=(Binding&& other) noexcept {
    if (this != &other) {
        // The old actual is released while `m_cached` still describes it. With the flag
        // overwritten first, a long text could leak or a pointer be treated as text.
        release();
        kind = other.kind;
        position = other.position;
        m_formal = other.m_formal;
        m_cached = other.m_cached;
        if (m_cached) {
            m_actual.variable = other.m_actual.variable;
        } else {
            new (&m_actual.text) CompactText(std::move(other.m_actual.text));
        }
    }
    return *this;
}

void Binding::setActual(std::string_view text) {
    // A cached signal is a plain pointer and needs no clean-up, so the text is simply constructed
    // over it. Afterwards the binding is known by name again and the next look-up searches the
    // owner.
    if (m_cached) {
        m_cached = false;
        new (&m_actual.text) CompactText(text);
    } else {
        // The text may be a part of the own one, which `assign` allows.
        m_actual.text.assign(text);
    }
}

// ---- Building ----

bool Equation::isNewBinding(const std::string& formal, std::string_view actual) const {
    // Binding a formal twice to the same actual is harmless and adds nothing: `i0` to `x` and
    // again `i0` to `x` leaves one binding. `i0` to `y` after that throws. An empty actual for a
    // new formal throws as well.
    std::size_t existing = findFormal(formal);
    if (existing < m_bindings.size()) {
        if (m_bindings[existing].actual() == actual) {
            return false;
        }
        throw internalError("Equation::addBinding()",
                            "Formal " + formal + " bound to several variables in node " + ownerName() + ".");
    }
    if (actual.empty()) {
        throw internalError("Equation::addBinding()", "actualName is empty for formal " + formal + ".");
    }
    return true;
}

void Equation::addBinding(const std::string& formal, std::string_view actual, BindingKind kind) {
    if (isNewBinding(formal, actual)) {
        m_bindings.emplace_back(sharedFormal(formal), actual, kind, Binding::byName);
    }
}

// The binding starts out with its signal cached, so no look-up by name is needed later. The signal
// must not be null, as its name is read for the duplicate test.
void Equation::bindSignal(const std::string& formal, Variable* signal, BindingKind kind) {
    if (isNewBinding(formal, signal->getName())) {
        m_bindings.emplace_back(sharedFormal(formal), signal, kind, Binding::byName);
    }
}

void Equation::bindNamedSignal(const std::string& formal, Variable* signal, BindingKind kind) {
    // The shortcut for a formal not bound so far: it skips the test for an empty name, so the
    // caller must pass a signal that has one. A formal already bound takes the usual way, which
    // tells a repeat from a conflict.
    if (findFormal(formal) < m_bindings.size()) {
        bindSignal(formal, signal, kind);
        return;
    }
    // A copied binding passes its own formal: a primitive's port is the shared copy already.
    m_bindings.emplace_back(primitiveFormals().holds(formal) ? formal : sharedFormal(formal), signal, kind,
                            Binding::byName);
}

void Equation::addBinding(uint32_t position, std::string_view actual, BindingKind kind) {
    // Position and kind together identify a parameter, so input 0 and output 0 can stand side by
    // side. The same actual again is ignored, and a different one throws.
    for (const Binding& binding : m_bindings) {
        if (binding.position != position || binding.kind != kind) {
            continue;
        }
        if (binding.actual() == actual) {
            return;
        }
        throw internalError("Equation::addBinding()", "Parameter " + toString(position) +
                                                          " bound to several variables in node " +
                                                          ownerName() + ".");
    }
    if (actual.empty()) {
        throw internalError("Equation::addBinding()",
                            "actualName is empty for parameter " + toString(position) + ".");
    }
    // A binding by position carries the shared empty formal, so its formal can be read like that
    // of any other binding.
    m_bindings.emplace_back(sharedFormal(std::string()), actual, kind, position);
}

void Equation::setConstant(const std::string& formal, std::string_view value) {
    std::size_t existing = findFormal(formal);
    // Setting a value again replaces the old one, where `addBinding` would throw. An existing
    // binding keeps its kind, and a signal cached in it gives way to the text.
    if (existing < m_bindings.size()) {
        m_bindings[existing].setActual(value);
    } else {
        m_bindings.emplace_back(sharedFormal(formal), value, BindingKind::Constant, Binding::byName);
    }
}

namespace {

/// Equality of two formal names, which are short: byte by byte in line,
/// where a library compare would be a call per binding looked at.
bool sameFormal(const std::string& a, const std::string& b) {
    // Formals are shared strings, so equal names mostly have the same address and the bytes are
    // not read at all.
    if (&a == &b) {
        return true;
    }
    const std::size_t n = a.size();
    if (n != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// Bindings keep a pointer to the formal, so the returned string must outlive the caller's
// argument. The steps go from cheap to dear: an address test for the primitives' own strings, a
// comparison with the eight port names, and interning through the owner for the rest.
const std::string& Equation::sharedFormal(const std::string& formal) const {
    // The primitives' ports, shared by every node without a look-up.
    const PrimitiveFormals& known = primitiveFormals();
    if (known.holds(formal)) {
        return formal;
    }
    for (const std::string* name : {&known.i0, &known.i1, &known.i2, &known.o, &known.value, &known.gain,
                                    &known.initial, &known.index}) {
        if (sameFormal(*name, formal)) {
            return *name;
        }
    }
    return Node::internedText(m_owner, formal);
}

// ---- Look-ups ----

std::size_t Equation::findFormalText(const std::string& formal) const {
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (sameFormal(m_bindings[i].formal(), formal)) {
            return i;
        }
    }
    // The number of bindings stands for "not found", so callers compare with `m_bindings.size()`
    // before they use the index.
    return m_bindings.size();
}

std::string_view Equation::getActualName(const std::string& formal) const {
    BindingKind kind;
    return getActualName(formal, kind);
}

std::string_view Equation::getActualName(const std::string& formal, BindingKind& kind) const {
    const std::size_t i = findFormal(formal);
    // A missing formal gives an empty name and the kind Unresolved. The name that is returned
    // otherwise is a view, good only until the binding changes.
    if (i == m_bindings.size()) {
        kind = BindingKind::Unresolved;
        return {};
    }
    kind = m_bindings[i].kind;
    return m_bindings[i].actual();
}

int Equation::findBinding(std::string_view signalName) const {
    // Compares names whatever the kind, so a constant whose text equals the name is found too. The
    // first match wins, and -1 means none.
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (m_bindings[i].actual() == signalName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Tries the cache, then the owner's signals, then the reasons the owner holds for names it
// refused. A name that fails all three is unknown. Null messages make the look-up silent; with
// messages given, the equation needs an owner, which is used for the texts without a test.
Variable* Equation::lookUpVariable(std::size_t i, CompilerMessages* messages) {
    Binding& binding = m_bindings[i];
    // A constant's text names no signal, even when it happens to look like one.
    if (binding.kind == BindingKind::Constant) {
        return nullptr;
    }
    if (Variable* cached = binding.variable()) {
        return cached;
    }
    Variable* variable = m_owner ? m_owner->findVariable(binding.actual()) : nullptr;
    if (variable) {
        // From here on the binding refers to the signal itself, so this name is searched once
        // until `uncache` or `setActual` brings back the text.
        binding.refer(variable);
    } else if (const std::string* reason = m_owner ? m_owner->refusalOf(binding.actual()) : nullptr) {
        if (messages) {
            messages->addError(MessageId::ArrayNotSupported,
                               "Unsupported use of arrays in " + describedHere() + " of node " + ownerName() +
                                   ": " + *reason + ".",
                               m_owner, this);
        }
    } else if (messages) {
        // The name is reported as its own node's text writes it, without the prefix that a
        // flattened copy puts before it.
        const std::string written(m_owner->writtenName(binding.actual()));
        // A name read in an expression is said with that expression and its
        // place; the copy that holds it names nothing else the user wrote.
        const std::string described = binding.kind == BindingKind::Output ? std::string() : describedHere();
        // A name on the output side is placed where it is written as a target. When that place is
        // unknown its file name is empty, and the last branch reports without a position.
        const MessagePlace target = binding.kind == BindingKind::Output
                                        ? m_owner->placeOfTarget(*this, binding.actual())
                                        : MessagePlace();
        if (described.starts_with("expression ")) {
            messages->addError(MessageId::UnknownSignal,
                               "Unknown signal " + written + " in " + described + " of node " + ownerName() +
                                   ".",
                               m_owner, this, nullptr, m_owner->placeOf(*this));
        } else if (!target.fileName.empty()) {
            messages->addError(MessageId::UnknownSignal,
                               "Unknown signal " + written + " at line " + toString(target.line) +
                                   ", column " + toString(target.column) + " of node " + ownerName() + ".",
                               m_owner, this, nullptr, target);
        } else {
            messages->addError(MessageId::UnknownSignal,
                               "Unknown signal " + written + " in node " + ownerName() + ".", m_owner, this);
        }
    }
    return variable;
}

std::size_t Equation::getInputCount() const {
    int count = primitiveInputCount(m_operation);
    // A negative count means that the operation itself does not fix the number of inputs. The
    // resolved node then decides, and before that the bindings do. Constants count as inputs
    // there: an unresolved call `f(x, 2.0)` has two.
    if (count >= 0) {
        return static_cast<std::size_t>(count);
    }
    if (m_calledNode) {
        return m_calledNode->getInputCount();
    }
    std::size_t bound = 0;
    for (const Binding& binding : m_bindings) {
        if (binding.kind == BindingKind::Input || binding.kind == BindingKind::Constant) {
            ++bound;
        }
    }
    return bound;
}

std::size_t Equation::getOutputCount() const {
    if (m_operation != OP_NODE) {
        return 1;
    }
    // Once the call is resolved, the node's own number is given, which can differ from the number
    // of outputs bound here.
    if (m_calledNode) {
        return m_calledNode->getOutputCount();
    }
    std::size_t bound = 0;
    for (const Binding& binding : m_bindings) {
        if (binding.kind == BindingKind::Output) {
            ++bound;
        }
    }
    return bound;
}

// ---- Changing bindings ----

bool Equation::unbind() {
    // Takes the equation back to its state before the call and the types were resolved. Every
    // binding is gone through even after a failure, so one unknown name does not leave the others
    // half reset; the result tells whether all names were found.
    m_calledNode = nullptr;
    m_callRefused = false;
    bool allFound = true;
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        Binding& binding = m_bindings[i];
        if (binding.kind != BindingKind::Constant) {
            if (Variable* variable = getVariable(i, typeMessages())) {
                // The signal has to be reached before `uncache` below, which drops the pointer to
                // it. Going back to the declared type removes what an earlier type check had
                // inferred.
                variable->setType(variable->getDeclaredType());
            } else {
                allFound = false;
            }
        }
        binding.uncache();
        if (!binding.isByName()) {
            // A binding by position belongs to no particular formal until the call is resolved, so
            // a formal it received from the callee is taken off again.
            binding.m_formal = &sharedFormal(std::string());
        }
    }
    return allFound;
}

void Equation::replaceVariable(Variable* old, Variable* replacement) {
    // Constants and unknown names look up as null, so a null `old` would match all of them.
    // Leaving early keeps them untouched.
    if (!old) {
        return;
    }
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (getVariable(i, nullptr) != old) {
            continue;
        }
        // Checked only when a binding really refers to `old`, so a null replacement passes when
        // there is nothing to replace.
        if (!replacement || replacement->getName().empty()) {
            throw internalError("Equation::replaceVariable()", "Replacement variable has no name.");
        }
        // The replacement is stored by name, not as a pointer, so the owner must know that name by
        // the next look-up.
        m_bindings[i].setActual(replacement->getName());
    }
}

// ---- Queries for ordering ----

void SignalList::push_back(Variable* variable) {
    // The first signal fixes the node of the whole list. Membership is kept by index, and an index
    // means the same signal only within one node, so a signal of another node throws.
    if (!m_node) {
        m_node = variable->getOwner();
    } else if (variable->getOwner() != m_node) {
        throw internalError("SignalList::push_back()",
                            "Signal " + std::string(variable->getName()) + " of another node.");
    }
    const std::size_t index = variable->getIndex();
    if (index >= m_members.size()) {
        // At least doubling keeps repeated growth cheap. Index 5 on an empty list makes 6 flags;
        // index 6 then makes 12, not 7.
        m_members.resize(std::max(index + 1, 2 * m_members.size()), 0);
    }
    m_members[index] = 1;
    m_items.push_back(variable);
}

bool SignalList::contains(const Variable* variable) const {
    const std::size_t index = variable->getIndex();
    // A signal of another node may share an index with a member, so the owner is compared as well.
    // Indexes beyond the flags are simply not members.
    return variable->getOwner() == m_node && index < m_members.size() && m_members[index] != 0;
}

// Meant to be called with one list for a series of equations: a signal already in it has a source,
// so a second one makes the result false. An unknown output leaves the result as it is.
bool Equation::addAllOutputsToVector(SignalList& outputs, CompilerMessages* messages) {
    bool single = true;
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        const Binding& binding = m_bindings[i];
        if (binding.kind == BindingKind::Unresolved) {
            throw internalError("Equation::addAllOutputsToVector", "Unresolved binding kind for formal " +
                                                                       binding.formal() + " in equation " +
                                                                       std::string(m_name.view()) + ".");
        }
        if (binding.kind != BindingKind::Output) {
            continue;
        }
        Variable* variable = getVariable(i, messages);
        // An unknown signal is reported by the look-up; it is no second source of anything.
        if (!variable) {
            continue;
        }
        if (outputs.contains(variable)) {
            if (messages) {
                // Named as its node writes it, also in a flattened copy, and
                // placed at this further source, so that a click leads there.
                const Node& owner = *variable->getOwner();
                messages->addError(MessageId::MultipleSources,
                                   "Multiple sources for signal " + std::string(owner.writtenName(binding.actual())) +
                                       " in node " + owner.writtenNodeName(binding.actual()) + ".",
                                   m_owner, nullptr, variable, m_owner->placeOf(*this));
            }
            // The signal is appended again all the same, so the list holds one entry per source
            // and not per signal.
            single = false;
        }
        outputs.push_back(variable);
    }
    return single;
}

// Tells whether the equation can be placed after the signals known so far. One without input
// bindings is ready at once. The first input that is missing ends the test, so later names are not
// looked up in this call.
bool Equation::inputsKnown(const SignalList& known, CompilerMessages* messages) {
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (m_bindings[i].kind != BindingKind::Input) {
            continue;
        }
        Variable* variable = getVariable(i, messages);
        if (!variable || !known.contains(variable)) {
            return false;
        }
    }
    return true;
}

// Gives the first output of this equation, in binding order, that the other one reads, or null
// when nothing links them. Unknown names are skipped without a message.
Variable* Equation::findConnectingSignal(Equation& other) {
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (m_bindings[i].kind != BindingKind::Output) {
            continue;
        }
        Variable* driven = getVariable(i, nullptr);
        if (!driven) {
            continue;
        }
        for (std::size_t j = 0; j < other.m_bindings.size(); ++j) {
            if (other.m_bindings[j].kind == BindingKind::Input && other.getVariable(j, nullptr) == driven) {
                return driven;
            }
        }
    }
    return nullptr;
}

// ---- Text form ----

namespace {

const char* bindingLabel(BindingKind kind) {
    switch (kind) {
    case BindingKind::Input:
        return "   Input binding ";
    case BindingKind::Output:
        return "   Output binding ";
    case BindingKind::Constant:
        return "   Constant binding ";
    default:
        return "   Unresolved binding ";
    }
}

} // namespace

void Equation::dump(std::ostream& out, const std::string& indent) const {
    // A formal that is not bound prints as nothing, so an incomplete equation can still be dumped.
    auto a = [this](const char* formal) { return getActualName(formal); };
    out << indent << "Equation " << m_name.view() << ": ";
    // Operators and functions that follow a common pattern are printed from their tables; the
    // switch holds the forms that need their own layout.
    if (const char* infix = equationInfix(m_operation)) {
        out << a("o") << " = " << a("i0") << infix << a("i1") << ";" << '\n';
        return;
    }
    if (const char* function = equationFunction(m_operation)) {
        out << a("o") << " = " << function << "(" << a("i0") << ");" << '\n';
        return;
    }
    switch (m_operation) {
    case OP_NONE:
        out << ";" << '\n';
        return;
    case OP_BOOL:
        out << a("o") << " = (bool)" << a("i0") << ";" << '\n';
        return;
    case OP_INT:
        out << a("o") << " = (int)" << a("i0") << ";" << '\n';
        return;
    case OP_REAL:
        out << a("o") << " = (real)" << a("i0") << ";" << '\n';
        return;
    case OP_IF:
        // The ports run against the order of reading: `i2` is the condition, `i1` the value when
        // it holds and `i0` the other one.
        out << a("o") << " = if " << a("i2") << " then " << a("i1") << " else " << a("i0") << ";" << '\n';
        return;
    case OP_NOT:
        out << a("o") << " = not " << a("i0") << ";" << '\n';
        return;
    case OP_GAIN:
        out << a("o") << " = " << a("gain") << " * " << a("i0") << ";" << '\n';
        return;
    case OP_IDENTITY:
        out << a("o") << " = " << a("i0") << ";" << '\n';
        return;
    case OP_VALUE:
        out << a("o") << " = " << a("value") << ";" << '\n';
        return;
    case OP_PRE:
        out << a("o") << " = " << a("initial") << " -> pre(" << a("i0") << ");" << '\n';
        return;
    case OP_FOLLOWEDBY:
        out << a("o") << " = " << a("i0") << " -> " << a("i1") << ";" << '\n';
        return;
    case OP_DT:
        out << a("o") << " = dt;" << '\n';
        return;
    case OP_ARCTAN2:
        out << a("o") << " = arctan2(" << a("i0") << "," << a("i1") << ");" << '\n';
        return;
    case OP_POW:
        out << a("o") << " = pow(" << a("i0") << ", " << a("i1") << ");" << '\n';
        return;
    case OP_ARRAY:
        out << a("o") << " = [" << a("i0") << "]" << '\n';
        return;
    case OP_CONCAT:
        out << a("o") << " = " << a("i0") << " | " << a("i1") << '\n';
        return;
    case OP_SLICE:
        out << a("o") << " = " << a("i0") << "[" << a("index") << "]" << '\n';
        return;
    default:
        break;
    }
    // The interface blocks, node calls and anything unknown list their bindings.
    out << (m_calledNode ? "(Resolved)" : "(Unresolved)") << '\n';
    for (const Binding& binding : m_bindings) {
        out << indent << bindingLabel(binding.kind);
        // A binding by position has an empty formal, so its number is printed in place of the
        // name.
        if (binding.isByName()) {
            out << binding.formal();
        } else {
            out << binding.position;
        }
        out << " <- " << binding.actual() << " ";
        if (binding.variable()) {
            out << "(Actual cached)";
        }
        out << '\n';
    }
}
