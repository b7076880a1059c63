// Signals of a node: their type texts and kinds.

#include "compiler/Variable.h"

#include "compiler/Node.h"
#include "compiler/NodeArena.h"
#include "compiler/Types.h"

Variable::Variable(Node* owner, std::string_view name, VariableKind kind)
    : m_name(name), m_type(&Node::anyType()), m_declaredType(&Node::anyType()), m_owner(owner), m_kind(kind),
      m_declaredKind(kind) {}

Variable::Variable(Node* owner, CompactText name, VariableKind kind, const Variable* sameTypes)
    : m_name(std::move(name)), m_type(sameTypes ? sameTypes->m_type : &Node::anyType()),
      m_declaredType(sameTypes ? sameTypes->m_declaredType : m_type), m_owner(owner), m_kind(kind),
      m_declaredKind(kind) {}

void std::default_delete<Variable>::operator()(Variable* variable) const noexcept {
    if (variable->m_inArena) {
        variable->~Variable();
        NodeArena::released(variable, sizeof(Variable));
    } else {
        delete variable;
    }
}

void Variable::setType(const std::string& type) {
    if (type == *m_type) {
        return;
    }
    m_type = &m_owner->internText(type);
    m_owner->typeChanged(this);
}

void Variable::setTypeOf(const Variable& other) {
    // The node keeps one copy of each text, so equal texts are the same copy.
    if (m_type != other.m_type) {
        m_type = other.m_type;
        m_owner->typeChanged(this);
    }
}

void Variable::setDeclaredType(const std::string& type) {
    if (type != *m_declaredType) {
        m_declaredType = &m_owner->internText(type);
    }
}

void Variable::setTypesOf(const Variable& other) {
    // The node keeps one copy of each text, so equal texts are the same copy.
    m_declaredType = other.m_declaredType;
    if (m_type != other.m_type) {
        m_type = other.m_type;
        m_owner->typeChanged(this);
    }
}

bool Variable::isResolved() const {
    return isResolvedType(*m_type);
}
