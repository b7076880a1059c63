// Binding resolution and type inference of one equation.

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/MessageIds.h"
#include "compiler/Node.h"
#include "compiler/Types.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <cstring>

namespace {

const std::string boolType = "bool";

/// A bool or an array of bools: the base "bool" and nothing or dimensions after it.
bool isBoolType(const std::string& type) {
    return type.size() >= 4 && std::memcmp(type.data(), "bool", 4) == 0 && (type.size() == 4 || type[4] == '^');
}

bool isInputKind(VariableKind kind) {
    return kind == VariableKind::Input || kind == VariableKind::Constant;
}

/// The port of `node` named `formal` that a binding of `kind` can stand for:
/// inputs (and constants) for input-side kinds, then outputs.
Variable* findPort(const Node* node, const std::string& formal, BindingKind kind) {
    // Port names are signal names, unique within the node.
    Variable* port = node->findVariable(formal);
    if (!port) {
        return nullptr;
    }
    bool inputSide =
        kind == BindingKind::Unresolved || kind == BindingKind::Input || kind == BindingKind::Constant;
    bool outputSide = kind == BindingKind::Unresolved || kind == BindingKind::Output;
    if (inputSide && isInputKind(port->getKind())) {
        return port;
    }
    if (outputSide && port->getKind() == VariableKind::Output) {
        return port;
    }
    return nullptr;
}

} // namespace

std::string Equation::calleeLabel() const {
    if (m_calledNode) {
        return m_calledNode->getName();
    }
    if (!m_calleeName->empty()) {
        return *m_calleeName;
    }
    return operationName(m_operation);
}

std::string Equation::describedHere() const {
    return m_owner ? m_owner->describeEquation(*this) : "equation " + std::string(m_name.view());
}

std::string Equation::describedWithNode() const {
    // An expression as written names what it calls, and its place lies in
    // the node that holds it; an equation is named by the node it calls.
    const std::string described = describedHere();
    return described + " of node " + (described.starts_with("expression ") ? ownerName() : calleeLabel());
}

std::string Equation::describedAs(const char* what) const {
    const std::string described = describedHere();
    return described.starts_with("expression ") ? std::string(what) + " in " + described
                                                : std::string(what) + " " + std::string(m_name.view());
}

void Equation::reportTypeError(int32_t id, const std::string& text) {
    if (m_owner) {
        m_owner->markTypeErrors();
    }
    if (CompilerMessages* messages = typeMessages()) {
        messages->addError(id, text, m_owner, this);
    }
}

// ---- Binding resolution ----

bool Equation::resolveBindings(CompilerMessages& messages) {
    bool resolved = true;
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        // A primitive's binding by name whose kind its builder gave, as a
        // reader gives every one, has nothing to resolve: no call for it.
        const Binding& binding = m_bindings[i];
        if (m_operation != OP_NODE && binding.isByName() && binding.kind != BindingKind::Unresolved) {
            continue;
        }
        bool done = binding.isByName() ? resolveBindingKind(i, messages) : resolveBindingFormal(i, messages);
        resolved = done && resolved;
    }
    if (resolved && m_operation == OP_NODE && m_calledNode) {
        reportOutputsDropped(messages);
    }
    return resolved;
}

std::string Equation::outputsDroppedText() const {
    if (m_operation != OP_NODE || !m_calledNode) {
        return std::string();
    }
    // Only a call written in a text binds by position; a schematic's
    // instance binds its ports by name and may leave an output unwired.
    std::size_t taken = 0;
    for (const Binding& binding : m_bindings) {
        if (binding.isByName()) {
            return std::string();
        }
        taken += binding.kind == BindingKind::Output;
    }
    const std::size_t outputs = m_calledNode->getOutputCount();
    if (taken >= outputs) {
        return std::string();
    }
    const std::string first = taken == 1 ? "the first" : "the first " + toString(taken);
    return "Only " + first + " of the " + toString(outputs) + " outputs of node " + m_calledNode->getName() +
           (taken == 1 ? " is" : " are") + " used in " + describedHere() + " of node " + ownerName() + ".";
}

void Equation::reportOutputsDropped(CompilerMessages& messages) {
    const std::string text = outputsDroppedText();
    if (text.empty()) {
        return;
    }
    const MessagePlace place = m_owner ? m_owner->placeOf(*this) : MessagePlace();
    if (place.fileName.empty()) {
        messages.addWarning(MessageId::OutputsDropped, text, m_owner, this);
    } else {
        messages.addWarning(MessageId::OutputsDropped, text, m_owner, this, place);
    }
}

void Equation::reportHere(CompilerMessages& messages, int32_t id, const std::string& text,
                          const Variable* signal) {
    // Past the limit the error is dropped: no place to look for.
    if (messages.errorCount() >= CompilerMessages::errorLimit) {
        messages.addError(id, text, m_owner, this, signal);
        return;
    }
    const MessagePlace place = m_owner ? m_owner->placeOf(*this) : MessagePlace();
    if (place.fileName.empty()) {
        messages.addError(id, text, m_owner, this, signal);
        return;
    }
    // A signal the user declared is named in the link; a part of an
    // expression is named by the expression the text quotes.
    const bool declared = signal && signal->getDeclaredKind() != VariableKind::Hidden;
    messages.addError(id, text, m_owner, this, declared ? signal : nullptr, place);
}

bool Equation::resolveBindingKind(std::size_t i, CompilerMessages& messages) {
    Binding& binding = m_bindings[i];
    // A binding of a primitive's port name points at the shared copy of it.
    const PrimitiveFormals& shared = primitiveFormals();
    const std::string& formal = binding.formal();
    if (m_operation == OP_NODE) {
        if (!m_calledNode) {
            return false;
        }
        const Variable* port = m_calledNode->findVariable(binding.formal());
        if (port && isInputKind(port->getKind())) {
            // A constant given to an input (an instance constant) stays a constant.
            if (binding.kind != BindingKind::Constant) {
                binding.kind = BindingKind::Input;
            }
            return true;
        }
        if (port && port->getKind() == VariableKind::Output && binding.kind != BindingKind::Constant) {
            binding.kind = BindingKind::Output;
            return true;
        }
    } else if (binding.kind != BindingKind::Unresolved) {
        return true;
    } else if (&formal == &shared.i0 || &formal == &shared.i1 || &formal == &shared.i2) {
        binding.kind = BindingKind::Input;
        return true;
    } else if (&formal == &shared.o) {
        binding.kind = BindingKind::Output;
        return true;
    }
    // For a primitive too: a wire on a port it does not have is the user's
    // model, not a builder fault.
    reportNoPort(messages, binding.formal());
    return false;
}

bool Equation::resolveBindingFormal(std::size_t i, CompilerMessages& messages) {
    Binding& binding = m_bindings[i];
    switch (binding.kind) {
    case BindingKind::Unresolved:
        throw internalError("Equation::resolveBindingFormal()",
                            "Insufficient syntactic information for kind resolution.");
    case BindingKind::Input:
    case BindingKind::Constant:
    case BindingKind::Output: {
        const bool output = binding.kind == BindingKind::Output;
        if (binding.position >= (output ? getOutputCount() : getInputCount())) {
            reportTooMany(messages, binding.kind);
            return false;
        }
        if (m_operation != OP_NODE) {
            const PrimitiveFormals& known = primitiveFormals();
            const std::string* shared = output ? &known.o : known.input(binding.position);
            binding.m_formal = shared ? shared : &sharedFormal(inputFormal(binding.position));
            return true;
        }
        if (!m_calledNode) {
            return false;
        }
        const Variable* port =
            output ? m_calledNode->getOutput(binding.position) : m_calledNode->getInput(binding.position);
        binding.m_formal = &sharedFormal(std::string(port->getName()));
        return true;
    }
    }
    throw internalError("Equation::resolveBindingFormal()",
                        "Unexpected binding kind " + toString(static_cast<int>(binding.kind)) + ".");
}

void Equation::reportNoPort(CompilerMessages& messages, const std::string& formal) {
    reportHere(messages, MessageId::NoPrimitivePort,
               "No port with name " + formal + " in " + describedWithNode() + ".");
}

void Equation::reportTooMany(CompilerMessages& messages, BindingKind kind) {
    const char* what = kind == BindingKind::Output ? "lvalues" : "parameters";
    const int32_t id = kind == BindingKind::Output ? MessageId::TooManyLvalues : MessageId::TooManyParameters;
    reportHere(messages, id, std::string("Too many ") + what + " in " + describedWithNode() + ".");
}

Variable* Equation::getFormal(std::size_t i, CompilerMessages* messages) {
    if (!m_calledNode) {
        throw internalError("Equation::getFormal()", "No called node.");
    }
    const Binding& binding = m_bindings[i];
    if (Variable* port = findPort(m_calledNode, binding.formal(), binding.kind)) {
        return port;
    }
    if (messages) {
        reportHere(*messages, MessageId::NoCalledPort,
                   "No port with name " + binding.formal() + " in " + describedWithNode() + ".");
    }
    return nullptr;
}

// ---- Type inference ----

void Equation::checkNumericOperands(CompilerMessages& messages) {
    // The simulator has no bool form of the arithmetic, the ordering
    // comparisons or the gain (a negation is a gain of -1). Checked once the
    // types are inferred, so that a clash of the typing rules comes first.
    const PrimitiveFormals& port = primitiveFormals();
    switch (m_operation) {
    case OP_ADD:
    case OP_SUB:
    case OP_MULT:
    case OP_DIV:
    case OP_MOD:
    case OP_LESS:
    case OP_LESSEQUAL:
    case OP_GREATER:
    case OP_GREATEREQUAL:
    case OP_GAIN:
        break;
    default:
        return;
    }
    const bool comparison = m_operation != OP_ADD && m_operation != OP_SUB && m_operation != OP_MULT &&
                            m_operation != OP_DIV && m_operation != OP_MOD && m_operation != OP_GAIN;
    const bool unary = m_operation == OP_GAIN;
    for (const std::string* formal : {&port.i0, &port.i1, &port.o}) {
        if ((unary && formal == &port.i1) || (comparison && formal == &port.o)) {
            continue;
        }
        const std::size_t i = findFormal(*formal);
        Variable* signal = i < m_bindings.size() ? getVariable(i, nullptr) : nullptr;
        // Numbers written alone are bools only through the operation they
        // meet: that one is at fault, not this.
        if (signal && isBoolType(signal->getType()) && !signal->isWrittenNumber()) {
            if (m_owner) {
                m_owner->markTypeErrors();
            }
            // An operation of an expression is named as written.
            const std::string where = describedHere();
            reportHere(messages, MessageId::BoolOperand,
                       "Operation " + calleeLabel() + " in " + where + " of node " + ownerName() +
                           " needs numeric operands, not bool.");
            return;
        }
    }
}

bool Equation::wouldClash(const Variable& variable, const std::string& type) {
    std::string unified;
    if (!unifyTypes(variable.getType(), type, unified)) {
        return true;
    }
    const std::string& declared = variable.getDeclaredType();
    return unified != variable.getType() && isResolvedType(declared) && unified != declared;
}

int Equation::unifyVariableType(Variable* variable, const std::string& type) {
    if (!variable) {
        return 0;
    }
    // A type unifies with itself into itself: the common case once a chain
    // of equations is typed, and it needs no new texts. The texts are
    // shared within a node, so that the same text is mostly the same object.
    const std::string& own = variable->getType();
    if (&own == &type || own == type || type == Node::anyType()) {
        return 0;
    }
    const std::string current = variable->getType();
    std::string unified;
    if (unifyTypes(current, type, unified)) {
        if (unified == current) {
            return 0;
        }
        // A declared bool, int or real (with its dimensions) is what the user
        // wrote: a scalar input is never widened into an array.
        const std::string& declared = variable->getDeclaredType();
        if (!isResolvedType(declared) || unified == declared) {
            variable->setType(unified);
            return 1;
        }
    }
    if (m_owner) {
        m_owner->markTypeErrors();
    }
    if (CompilerMessages* messages = typeMessages()) {
        const Node* holder = variable->getOwner();
        const std::string named =
            holder ? holder->describeSignal(*variable) : "signal " + std::string(variable->getName());
        // A signal the user declared is said with the expression that gives
        // it the other type, where the reader noted one.
        const std::string described = named.starts_with("signal ") ? describedHere() : std::string();
        if (described.starts_with("expression ")) {
            messages->addError(MessageId::SignalTypeMismatch,
                               "Type mismatch for " + named + " in " + described + " (" + current + " / " +
                                   type + ") in node " + ownerName() + ".",
                               m_owner, nullptr, variable, m_owner->placeOf(*this));
        } else if (const MessagePlace place = holder && named.starts_with("expression ")
                                                  ? holder->placeOfSignal(*variable)
                                                  : MessagePlace();
                   !place.fileName.empty()) {
            // The part of an expression is named by its text and place, not
            // by the name the compiler gave its result.
            messages->addError(MessageId::SignalTypeMismatch,
                               "Type mismatch for " + named + " (" + current + " / " + type + ") in node " +
                                   ownerName() + ".",
                               m_owner, nullptr, nullptr, place);
        } else {
            messages->addError(MessageId::SignalTypeMismatch,
                               "Type mismatch for " + named + " (" + current + " / " + type + ") in node " +
                                   ownerName() + ".",
                               m_owner, nullptr, variable);
        }
    }
    return 0;
}

template <std::size_t N>
void Equation::portSignals(const std::string* const (&ports)[N], Variable* (&signals)[N]) {
    // Looked up in the order given, so that unknown names are reported as
    // separate look-ups would report them. The rules look each operand up
    // once for the rule and the checks after it: a second look-up of an
    // unknown name would only report it again, which the list drops.
    std::size_t places[N];
    findPorts(ports, places);
    CompilerMessages* messages = typeMessages();
    for (std::size_t p = 0; p < N; ++p) {
        signals[p] = places[p] < m_bindings.size() ? getVariable(places[p], messages) : nullptr;
    }
}

int Equation::unifyVariableType(Variable* variable, const Variable& source) {
    // The same text, the commonest case once a chain is typed, changes nothing.
    if (!variable || &variable->getType() == &source.getType()) {
        return 0;
    }
    // "any" unifies with every other type into that type, and a signal
    // declared "any" takes it: the commonest change by far, every new
    // intermediate result taking its operands' type. The source's text is
    // already the node's one copy ("any" is always the one text), so the
    // signal shares it without unifying texts or looking the copy up.
    static const std::string* const any = &Node::anyType();
    const std::string& type = source.getType();
    if (&variable->getType() == any && &variable->getDeclaredType() == any && &type != any &&
        source.getOwner() == variable->getOwner()) {
        variable->setTypeOf(source);
        return 1;
    }
    return unifyVariableType(variable, type);
}

int Equation::propagateType(Variable* const* signals, std::size_t count) {
    // A constant the user wrote gives way to a signal, so that where the two
    // clash the message names the constant (y = -2.5 -> x on an int names
    // '-2.5', as y = x -> -2.5 does), never a sound signal it met.
    std::size_t source = count;
    for (std::size_t k = 0; k < count; ++k) {
        if (signals[k] && signals[k]->isResolved()) {
            if (source == count) {
                source = k;
            }
            if (!signals[k]->isWrittenConstant()) {
                source = k;
                break;
            }
        }
    }
    if (source == count) {
        return 0;
    }
    // The source keeps its type: where it is also another operand, it
    // unifies with itself, which changes nothing.
    int changed = 0;
    for (std::size_t other = 0; other < count; ++other) {
        if (other != source) {
            changed += unifyVariableType(signals[other], *signals[source]);
        }
    }
    return changed;
}

int Equation::resolveTypes(CompilerMessages& messages) {
    if (m_owner) {
        m_owner->m_typeMessages = &messages;
    }
    const PrimitiveFormals& port = primitiveFormals();
    auto set = [this, &messages](const std::string& formal, const std::string& type) {
        return unifyVariableType(getVariable(formal, &messages), type);
    };
    switch (m_operation) {
    case OP_NONE:
        throw internalError("Equation::resolveTypes()", "Illegal operation OP_NONE.");
    case OP_INPUT:
    case OP_OUTPUT:
        // Only a schematic's interface blocks have these names; elsewhere
        // (a Lustre call of "Input") they are an error of the model.
        reportTypeError(MessageId::InterfaceBlockInEquation,
                        "Interface block " + calleeLabel() + " not allowed in equation " +
                            std::string(m_name.view()) + " of node " + ownerName() + ".");
        return 0;
    case OP_BOOL:
        return set(port.o, "bool");
    case OP_INT:
        return set(port.o, "int");
    case OP_REAL:
        return set(port.o, "real");
    case OP_IF: {
        Variable* signals[3];
        portSignals({&port.i0, &port.i1, &port.o}, signals);
        int changed = propagateType(signals, 3);
        return changed + set(port.i2, "bool");
    }
    case OP_NOT: {
        int changed = set(port.i0, "bool");
        return changed + set(port.o, "bool");
    }
    case OP_AND:
    case OP_OR:
    case OP_XOR: {
        int changed = set(port.i0, "bool");
        changed += set(port.i1, "bool");
        return changed + set(port.o, "bool");
    }
    case OP_ADD:
    case OP_SUB:
    case OP_MULT:
    case OP_DIV:
    case OP_MOD: {
        Variable* signals[3];
        portSignals({&port.i0, &port.i1, &port.o}, signals);
        return propagateType(signals, 3);
    }
    case OP_FOLLOWEDBY: {
        Variable* signals[3];
        portSignals({&port.i0, &port.i1, &port.o}, signals);
        return propagateType(signals, 3);
    }
    case OP_SQRT:
    case OP_SIN:
    case OP_COS:
    case OP_TAN:
    case OP_ARCTAN:
    case OP_LN:
    case OP_EXP: {
        int changed = set(port.i0, "real");
        return changed + set(port.o, "real");
    }
    case OP_LEFTSHIFT:
    case OP_RIGHTSHIFT: {
        int changed = set(port.i0, "int");
        changed += set(port.i1, "int");
        return changed + set(port.o, "int");
    }
    case OP_LESS:
    case OP_LESSEQUAL:
    case OP_GREATER:
    case OP_GREATEREQUAL: {
        Variable* signals[2];
        portSignals({&port.i0, &port.i1}, signals);
        const int changed = propagateType(signals, 2);
        return changed + set(port.o, "bool");
    }
    case OP_EQUAL:
    case OP_NOTEQUAL: {
        Variable* signals[2];
        portSignals({&port.i0, &port.i1}, signals);
        int changed = propagateType(signals, 2);
        return changed + set(port.o, "bool");
    }
    case OP_GAIN: {
        Variable* signals[2];
        portSignals({&port.i0, &port.o}, signals);
        return propagateType(signals, 2);
    }
    case OP_IDENTITY: {
        Variable* signals[2];
        portSignals({&port.i0, &port.o}, signals);
        return propagateType(signals, 2);
    }
    case OP_PRE: {
        Variable* signals[2];
        portSignals({&port.i0, &port.o}, signals);
        const int changed = propagateType(signals, 2);
        const std::string* initial =
            m_writtenAsBool ? &boolType : signedConstantType(getActualName(port.initial));
        if (!initial) {
            return changed;
        }
        // The start value the reader folded in is what clashes, as a
        // constant before any other operand is (true -> pre(n) on an int).
        const std::string start = m_owner && signals[1] ? m_owner->describeStart(*this) : std::string();
        if (!start.empty() && wouldClash(*signals[1], *initial)) {
            reportTypeError(MessageId::SignalTypeMismatch, "Type mismatch for " + start + " (" + *initial +
                                                               " / " + signals[1]->getType() + ") in node " +
                                                               ownerName() + ".");
            return changed;
        }
        return changed + set(port.o, *initial);
    }
    case OP_VALUE: {
        if (m_writtenAsBool) {
            return set(port.o, boolType);
        }
        const std::string_view value = getActualName(port.value);
        if (value.find_first_of(".eE") != std::string_view::npos) {
            return set(port.o, "real");
        }
        const std::string* number = signedConstantType(value);
        return number ? set(port.o, *number) : 0;
    }
    case OP_DT:
        return set(port.o, "real");
    case OP_ARCTAN2:
    case OP_POW: {
        int changed = set(port.i0, "real");
        changed += set(port.i1, "real");
        return changed + set(port.o, "real");
    }
    case OP_ARRAY: {
        Variable* element = getVariable(port.i0, &messages);
        if (!element) {
            reportTypeError(MessageId::InputNotBound, "i0 not bound.");
            return 0;
        }
        int changed = set(port.o, element->getType() + "^1");
        // Back from the array to its element: the array's type less its last dimension.
        if (Variable* array = getVariable(port.o, &messages)) {
            const std::string& type = array->getType();
            const std::size_t caret = type.rfind('^');
            if (caret != std::string::npos) {
                changed += unifyVariableType(element, type.substr(0, caret));
            }
        }
        return changed;
    }
    case OP_CONCAT:
        return resolveConcatType(messages);
    case OP_SLICE:
        return resolveSliceType(messages);
    case OP_NODE: {
        if (!m_calledNode) {
            return 0;
        }
        int changed = 0;
        for (std::size_t i = 0; i < m_bindings.size(); ++i) {
            // A constant's text is no signal to type.
            if (m_bindings[i].kind == BindingKind::Constant) {
                continue;
            }
            Variable* port = getFormal(i, &messages);
            Variable* signal = getVariable(i, &messages);
            if (port) {
                changed += unifyVariableType(signal, std::string(port->getType()));
            }
        }
        return changed;
    }
    }
    throw internalError("Equation::resolveTypes()",
                        "Unknown operation " + toString(static_cast<int>(m_operation)) + ".");
}
