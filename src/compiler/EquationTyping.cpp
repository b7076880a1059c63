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

namespace {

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
        bool done =
            m_bindings[i].isByName() ? resolveBindingKind(i, messages) : resolveBindingFormal(i, messages);
        resolved = done && resolved;
    }
    return resolved;
}

bool Equation::resolveBindingKind(std::size_t i, CompilerMessages& messages) {
    Binding& binding = m_bindings[i];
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
    } else if (binding.formal() == "i0" || binding.formal() == "i1" || binding.formal() == "i2") {
        binding.kind = BindingKind::Input;
        return true;
    } else if (binding.formal() == "o") {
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
            binding.m_formal = &sharedFormal(output ? std::string("o") : inputFormal(binding.position));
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
    messages.addError(MessageId::NoPrimitivePort,
                      "No port with name " + formal + " in equation " + std::string(m_name.view()) +
                          " of node " + calleeLabel() + ".",
                      m_owner, this);
}

void Equation::reportTooMany(CompilerMessages& messages, BindingKind kind) {
    const char* what = kind == BindingKind::Output ? "lvalues" : "parameters";
    messages.addError(kind == BindingKind::Output ? MessageId::TooManyLvalues : MessageId::TooManyParameters,
                      std::string("Too many ") + what + " in equation " + std::string(m_name.view()) +
                          " of node " + calleeLabel() + ".",
                      m_owner, this);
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
        messages->addError(MessageId::NoCalledPort,
                           "No port with name " + binding.formal() + " in equation " +
                               std::string(m_name.view()) + " of node " + m_calledNode->getName() + ".",
                           m_owner, this);
    }
    return nullptr;
}

// ---- Type inference ----

void Equation::refuseBoolOperands(std::initializer_list<const char*> formals) {
    // The simulator has no bool form of the numeric operations.
    for (const char* formal : formals) {
        const Variable* variable = getVariable(formal, typeMessages());
        if (!variable) {
            continue;
        }
        const std::string& type = variable->getType();
        if (type.compare(0, 4, "bool") == 0 && (type.size() == 4 || type[4] == '^')) {
            reportTypeError(MessageId::BoolOperand, "Operation " + calleeLabel() + " in equation " +
                                                        std::string(m_name.view()) + " of node " +
                                                        ownerName() + " needs numeric operands, not bool.");
            return;
        }
    }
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
        messages->addError(MessageId::SignalTypeMismatch,
                           "Type mismatch for signal " + std::string(variable->getName()) + " (" + current +
                               " / " + type + ") in node " + ownerName() + ".",
                           m_owner, nullptr, variable);
    }
    return 0;
}

int Equation::propagateType(const std::string& a, const std::string& b) {
    Variable* first = getVariable(a, typeMessages());
    Variable* second = getVariable(b, typeMessages());
    // A text the node shares, and keeps, when the signal's type changes.
    if (first && first->isResolved()) {
        return unifyVariableType(second, first->getType());
    }
    if (second && second->isResolved()) {
        return unifyVariableType(first, second->getType());
    }
    return 0;
}

int Equation::propagateType(const std::string& a, const std::string& b, const std::string& c) {
    Variable* signals[3] = {getVariable(a, typeMessages()), getVariable(b, typeMessages()), getVariable(c, typeMessages())};
    for (int source = 0; source < 3; ++source) {
        if (!signals[source] || !signals[source]->isResolved()) {
            continue;
        }
        // A text the node shares, and keeps, when the signal's type changes.
        const std::string& type = signals[source]->getType();
        int changed = 0;
        for (int other = 0; other < 3; ++other) {
            if (other != source) {
                changed += unifyVariableType(signals[other], type);
            }
        }
        return changed;
    }
    return 0;
}

int Equation::resolveTypes(CompilerMessages& messages) {
    if (m_owner) {
        m_owner->m_typeMessages = &messages;
    }
    auto set = [this, &messages](const char* formal, const std::string& type) {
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
        return set("o", "bool");
    case OP_INT:
        return set("o", "int");
    case OP_REAL:
        return set("o", "real");
    case OP_IF: {
        int changed = propagateType("i0", "i1", "o");
        return changed + set("i2", "bool");
    }
    case OP_NOT: {
        int changed = set("i0", "bool");
        return changed + set("o", "bool");
    }
    case OP_AND:
    case OP_OR:
    case OP_XOR: {
        int changed = set("i0", "bool");
        changed += set("i1", "bool");
        return changed + set("o", "bool");
    }
    case OP_ADD:
    case OP_SUB:
    case OP_MULT:
    case OP_DIV:
    case OP_MOD: {
        int changed = propagateType("i0", "i1", "o");
        refuseBoolOperands({"i0", "i1", "o"});
        return changed;
    }
    case OP_FOLLOWEDBY:
        return propagateType("i0", "i1", "o");
    case OP_SQRT:
    case OP_SIN:
    case OP_COS:
    case OP_TAN:
    case OP_ARCTAN:
    case OP_LN:
    case OP_EXP: {
        int changed = set("i0", "real");
        return changed + set("o", "real");
    }
    case OP_LEFTSHIFT:
    case OP_RIGHTSHIFT: {
        int changed = set("i0", "int");
        changed += set("i1", "int");
        return changed + set("o", "int");
    }
    case OP_LESS:
    case OP_LESSEQUAL:
    case OP_GREATER:
    case OP_GREATEREQUAL: {
        int changed = propagateType("i0", "i1");
        refuseBoolOperands({"i0", "i1"});
        return changed + set("o", "bool");
    }
    case OP_EQUAL:
    case OP_NOTEQUAL: {
        int changed = propagateType("i0", "i1");
        return changed + set("o", "bool");
    }
    case OP_GAIN: {
        // Negation is a gain of -1.
        int changed = propagateType("i0", "o");
        refuseBoolOperands({"i0", "o"});
        return changed;
    }
    case OP_IDENTITY:
    case OP_PRE:
        return propagateType("i0", "o");
    case OP_VALUE:
        if (getActualName("value").find_first_of(".eE") != std::string::npos) {
            return set("o", "real");
        }
        return 0;
    case OP_DT:
        return set("o", "real");
    case OP_ARCTAN2:
    case OP_POW: {
        int changed = set("i0", "real");
        changed += set("i1", "real");
        return changed + set("o", "real");
    }
    case OP_ARRAY: {
        Variable* element = getVariable("i0", &messages);
        if (!element) {
            reportTypeError(MessageId::InputNotBound, "i0 not bound.");
            return 0;
        }
        int changed = set("o", element->getType() + "^1");
        // Back from the array to its element: the array's type less its last dimension.
        if (Variable* array = getVariable("o", &messages)) {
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
