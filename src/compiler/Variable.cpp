#include "compiler/Variable.h"

#include "compiler/Node.h"
#include "compiler/Types.h"

Variable::Variable(Node* owner, std::string name, VariableKind kind)
    : m_name(std::move(name)), m_kind(kind), m_declaredKind(kind), m_owner(owner) {}

void Variable::setType(const std::string& type) {
    if (type == m_type) {
        return;
    }
    m_type = type;
    m_owner->typeChanged(this);
}

bool Variable::isResolved() const {
    return isResolvedType(m_type);
}
