// The checks that a compiled node runs on each of its equations.

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/MessageIds.h"
#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Text.h"

bool Equation::checkInputsBound(CompilerMessages& messages) {
    if (m_operation == OP_NODE && !m_calledNode) {
        return false;
    }
    bool bound = true;
    const std::size_t inputs = getInputCount();
    // A primitive's inputs, "i0" to "i2", are found in one walk by their
    // shared names; only the ports of a called node (or an interface
    // block's inputs past "i2") are spelled out and looked up by text.
    const PrimitiveFormals& port = primitiveFormals();
    const bool shared = m_operation != OP_NODE && inputs <= 3;
    std::size_t places[3];
    if (shared) {
        findPorts({&port.i0, &port.i1, &port.i2}, places);
    }
    std::string spelled;
    for (std::size_t n = 0; n < inputs; ++n) {
        if (!shared) {
            spelled = m_operation == OP_NODE ? std::string(m_calledNode->getInput(n)->getName()) : inputFormal(n);
        }
        const std::string& formal = shared ? *port.input(n) : spelled;
        const std::size_t i = shared ? places[n] : findFormal(formal);
        // An instance constant binds an input of the called node; the
        // primitives read their inputs from signals only.
        if (m_operation == OP_NODE && i < m_bindings.size() && m_bindings[i].kind == BindingKind::Constant) {
            continue;
        }
        if (i < m_bindings.size() && getVariable(i, &messages)) {
            continue;
        }
        bound = false;
        // The look-up said why the reference names no signal, or that the
        // name read in an expression is no signal: the input is bound to it.
        if (i < m_bindings.size() && m_owner &&
            (m_owner->refusalOf(m_bindings[i].actual()) ||
             (m_bindings[i].kind == BindingKind::Input && describedHere().starts_with("expression ")))) {
            continue;
        }
        const std::string text =
            "Unbound input " + formal + " in " + describedHere() + " of node " + ownerName() + ".";
        // An expression of a text is said at its place there.
        const MessagePlace place = m_owner ? m_owner->placeOf(*this) : MessagePlace();
        if (place.fileName.empty()) {
            messages.addError(MessageId::UnboundInput, text, m_owner, this, formal);
        } else {
            messages.addError(MessageId::UnboundInput, text, m_owner, this, nullptr, place);
        }
        bound = false;
    }
    return bound;
}

bool Equation::checkConstants(CompilerMessages& messages) {
    bool valid = true;
    for (const Binding& binding : m_bindings) {
        if (binding.kind != BindingKind::Constant || isReal(binding.actual())) {
            continue;
        }
        messages.addError(MessageId::IllegalConstant, "Illegal value for constant " + binding.formal() + ".",
                          m_owner, this);
        valid = false;
    }
    return valid;
}

bool Equation::checkTargetsDeclared(CompilerMessages& messages) {
    bool declared = true;
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (m_bindings[i].kind == BindingKind::Output && !getVariable(i, &messages)) {
            declared = false;
        }
    }
    return declared;
}

bool Equation::checkPortTypes(CompilerMessages& messages) {
    if (m_operation != OP_NODE) {
        return true;
    }
    // An unbound call has no ports to compare; it is reported as unresolved.
    if (!m_calledNode) {
        return false;
    }
    bool matching = true;
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        Variable* signal = getVariable(i, &messages);
        Variable* port = getFormal(i, &messages);
        if (!signal || !port || signal->getType() == port->getType()) {
            continue;
        }
        reportHere(messages, MessageId::PortTypeMismatch,
                   "Type mismatch for port " + std::string(port->getName()) + " in " + describedHere() +
                       " of node " + ownerName() + ".",
                   signal);
        matching = false;
    }
    return matching;
}

bool Equation::checkBindingsResolved(CompilerMessages& messages) {
    // A call whose bindings failed lost its called node and is reported as unresolved.
    if (m_operation == OP_NODE) {
        return true;
    }
    bool resolved = true;
    for (const Binding& binding : m_bindings) {
        if (binding.kind == BindingKind::Unresolved) {
            reportNoPort(messages, binding.formal());
            resolved = false;
        } else if (!binding.isByName() && binding.formal().empty()) {
            reportTooMany(messages, binding.kind);
            resolved = false;
        }
    }
    return resolved;
}
