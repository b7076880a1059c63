#pragma once
/// One signal of a node: its name, its current and declared type texts, its
/// kind, and its place in the node's per-type storage.
///
/// A `Variable` is owned by its `Node` and created only through
/// `Node::addVariable` (or its wrappers). The name and the kind are the keys
/// of the node's indexes and lists, so only the node changes them
/// (`Node::renameVariable`, the kind conversions of `Node::addVariable`).
/// Changing the type text marks the node's type table stale.
///
/// A signal created in bulk lies in its owner's `NodeArena` (`m_inArena`),
/// with its long name beside it; deleting it then only destroys it, the room
/// going back with the node (`std::default_delete<Variable>`).

#include "compiler/NodeArena.h"
#include "foundation/CompactText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Node;

enum class VariableKind : uint8_t {
    Input = 0,     ///< input of the node
    Output = 1,    ///< output of the node
    Local = 2,     ///< internal signal: a connection, a declared local, a flattened callee's signal
    Hidden = 3,    ///< intermediate result that a reader introduces
    Constant = 4,  ///< constant parameter of the node; listed among the inputs
    Auxiliary = 5, ///< signal a code generator adds for its own use
};

/// Stands for all kinds together in the count queries of the type table.
constexpr int allVariableKinds = 6;

class Variable {
public:
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

    std::string_view getName() const { return m_name.view(); }
    /// The name as the index hashes and compares it, without writing out a scoped one.
    NameKey getNameKey() const { return m_name.key(); }
    Node* getOwner() const { return m_owner; }
    /// Position in the owner's list of signals.
    std::size_t getIndex() const { return m_index; }

    /// Current type text; "any" at creation, narrowed by type inference.
    const std::string& getType() const { return *m_type; }
    void setType(const std::string& type);
    /// `setType` with the current type text of `other`, a signal of the same
    /// node, which it shares without comparing or looking it up.
    void setTypeOf(const Variable& other);
    /// The type the signal was declared with; "any" at creation.
    const std::string& getDeclaredType() const { return *m_declaredType; }
    void setDeclaredType(const std::string& type);
    /// `setDeclaredType` and `setType` with the texts of `other`, a signal of
    /// the same node, which it shares without comparing them.
    void setTypesOf(const Variable& other);

    VariableKind getKind() const { return m_kind; }
    /// The kind where the signal was declared (kept when flattening makes it `Local`).
    VariableKind getDeclaredKind() const { return m_declaredKind; }
    void setDeclaredKind(VariableKind kind) { m_declaredKind = kind; }

    /// The reader's signal of a constant the user wrote (the 2.5 of x + 2.5):
    /// where its type clashes with a signal's, the message names the
    /// constant, not the signal it met (`Equation::propagateType`).
    bool isWrittenConstant() const { return m_writtenConstant; }
    void markWrittenConstant() { m_writtenConstant = true; }
    /// A written constant that is a number, or arithmetic on such numbers
    /// alone (the 2 * 3 of 2 * 3 + x): a bool type reaches it only from the
    /// expression around it, which is where an operation on bools is.
    bool isWrittenNumber() const { return m_writtenNumber; }
    void markWrittenNumber() { m_writtenNumber = true; }

    /// Entry of the type in the owner's type table; valid after `Node::computeTypeInfo`.
    int32_t getTypeIndex() const { return m_typeIndex; }
    /// Place among the signals of its type; valid after `Node::computeTypeInfo`.
    int32_t getTypeSlot() const { return m_typeSlot; }

    /// True when the current type is resolved (`isResolvedType`).
    bool isResolved() const;

private:
    friend class Node;
    friend struct std::default_delete<Variable>;
    Variable(Node* owner, std::string_view name, VariableKind kind);
    /// A signal named `name` (kept as it is given) with the type texts of
    /// `sameTypes`, a signal of the same node, or "any" without one.
    Variable(Node* owner, CompactText name, VariableKind kind, const Variable* sameTypes);

    int32_t m_typeIndex = 0;
    int32_t m_typeSlot = 0;
    CompactText m_name;
    // Type texts are few and shared by many signals: the owner keeps one copy of each.
    const std::string* m_type;
    const std::string* m_declaredType;
    Node* m_owner;
    uint32_t m_index = 0;
    VariableKind m_kind;
    VariableKind m_declaredKind;
    bool m_inArena = false;
    bool m_writtenConstant = false;
    bool m_writtenNumber = false;
};
