#pragma once
/// One statement of a node: an application of a primitive operation or a
/// call of another node, tied to the owner's signals by a list of bindings.
///
/// An equation belongs to its owner `Node`, which deletes it; it is built
/// with its owner and handed to `Node::addEquation`. Its name never changes
/// (the owner indexes it). Bindings are held by value in the order added;
/// their index is the binding number every query uses. A binding is by name
/// (position `Binding::byName`) or positional (its place among the inputs or
/// the outputs); the binding pass gives every binding a formal and a kind.
///
/// A binding of kind `Constant` carries a constant text, never a signal:
/// `getVariable` gives null for it without looking its text up.
///
/// Problems in the user's model are reported to a `CompilerMessages` list;
/// inconsistent construction by a builder throws an internal error.

#include "compiler/NodeArena.h"
#include "compiler/Operation.h"
#include "compiler/Variable.h"
#include "foundation/CompactText.h"
#include "foundation/InlineList.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CompilerMessages;
class Node;
class Variable;
enum SimpleOperation : int32_t;

enum class BindingKind : uint8_t { Unresolved = 0, Input = 1, Output = 2, Constant = 3 };

/// The primitives' port names, one copy of each for the whole program.
/// Every binding of one of these formals points at that copy (the equation
/// hands it out when the binding is made), so that a look-up given the copy
/// compares addresses alone, and its caller builds no text to ask.
struct PrimitiveFormals {
    std::string i0{"i0"}, i1{"i1"}, i2{"i2"}, o{"o"};
    std::string value{"value"}, gain{"gain"}, initial{"initial"}, index{"index"};

    /// The input at `position`; null beyond "i2", where no primitive has one.
    const std::string* input(std::size_t position) const {
        switch (position) {
        case 0:
            return &i0;
        case 1:
            return &i1;
        case 2:
            return &i2;
        default:
            return nullptr;
        }
    }
    /// True when `text` is one of these copies (not merely an equal text).
    bool holds(const std::string& text) const {
        const auto at = reinterpret_cast<std::uintptr_t>(&text);
        const auto begin = reinterpret_cast<std::uintptr_t>(this);
        return at >= begin && at < begin + sizeof(*this);
    }
};

inline const PrimitiveFormals& primitiveFormals() {
    static const PrimitiveFormals shared;
    return shared;
}

/// One formal port tied to one actual: a signal name of the owner node, or a
/// constant text for kind `Constant`.
///
/// Once the binding knows its signal, the signal's name is the actual and the
/// binding drops its own copy of the text: flattened models hold millions of
/// bindings to long call-path names, and a second copy of each dominated
/// their memory. Forgetting the signal (`uncache`) puts the text back.
///
/// The text is a `CompactText`: up to 15 characters (the names a reader
/// makes, most constants) inside the binding, a longer one in a block of its
/// own. It shares its room with the cached signal. Bindings live inside their
/// equations, so their size is the equations' size.
struct Binding {
    static constexpr uint32_t byName = 0xffff;

    /// `formal` is a text that outlives the binding: a shared copy (`Equation` makes them).
    Binding(const std::string& formal, std::string_view actualText, BindingKind bindingKind, uint32_t place)
        : kind(bindingKind), position(place), m_formal(&formal) {
        new (&m_actual.text) CompactText(actualText);
    }
    /// A binding to a known signal, which gives the actual its name.
    Binding(const std::string& formal, Variable* signal, BindingKind bindingKind, uint32_t place)
        : kind(bindingKind), m_cached(true), position(place), m_formal(&formal) {
        m_actual.variable = signal;
    }
    Binding(const Binding& other);
    Binding(Binding&& other) noexcept;
    Binding& operator=(const Binding& other);
    Binding& operator=(Binding&& other) noexcept;
    ~Binding() { release(); }

    BindingKind kind = BindingKind::Unresolved;

private:
    /// The room holds the signal, not a text.
    bool m_cached = false;

public:
    uint32_t position = byName; ///< place among inputs or outputs, or `byName`

    bool isByName() const { return position == byName; }
    /// "i0".."i2", "o", a parameter, or a port of the called node; empty for a
    /// positional binding until the binding pass fills it.
    const std::string& formal() const { return *m_formal; }
    /// The signal name or constant text.
    std::string_view actual() const {
        return m_cached ? m_actual.variable->getName() : m_actual.text.view();
    }
    /// The signal named by `actual`, when known; not owned.
    Variable* variable() const { return m_cached ? m_actual.variable : nullptr; }
    /// Names another signal or constant by its text; the cached signal is forgotten.
    void setActual(std::string_view text);
    /// Names `signal` (its name becomes the actual) and caches it.
    void refer(Variable* signal) {
        release();
        m_cached = true;
        m_actual.variable = signal;
    }
    /// Forgets the cached signal; the actual stays its name.
    void uncache() {
        if (m_cached) {
            const std::string_view name = m_actual.variable->getName();
            m_cached = false;
            new (&m_actual.text) CompactText(name);
        }
    }

private:
    friend class Equation;

    /// Ends the text's life, the binding then holding the cached signal's room.
    void release() {
        if (!m_cached) {
            m_actual.text.~CompactText();
            m_cached = true;
            m_actual.variable = nullptr;
        }
    }

    // Formal names repeat across a node's bindings: one shared copy of each.
    const std::string* m_formal;
    union Actual {
        Actual() {}
        ~Actual() {}
        Variable* variable;
        CompactText text;
    } m_actual;
};
static_assert(sizeof(Binding) == 32, "a binding's size is a part of every equation's");

/// An ordered list of signals with a constant-time membership test: the
/// signals already computed, or already driven, while ordering a node. The
/// signals all belong to one node and keep their indexes while the list lives
/// (membership is a flag by index: no allocation per signal).
class SignalList {
public:
    void push_back(Variable* variable);
    bool contains(const Variable* variable) const;
    std::size_t size() const { return m_items.size(); }
    Variable* operator[](std::size_t i) const { return m_items[i]; }
    const std::vector<Variable*>& items() const { return m_items; }

private:
    std::vector<Variable*> m_items;
    std::vector<uint8_t> m_members;
    const Node* m_node = nullptr;
};

class Equation {
public:
    /// A primitive given by its operation; `OP_NODE` throws an internal error.
    Equation(Node* owner, Operation operation, std::string_view name);
    /// A block or node name: a primitive name selects that primitive, any
    /// other name makes a call of the node of that name (`OP_NODE`).
    Equation(Node* owner, const std::string& calleeName, std::string_view name);
    /// The two above, named by a name that may be scoped (`CompactText::scoped`).
    Equation(Node* owner, Operation operation, CompactText name);
    Equation(Node* owner, const std::string& calleeName, CompactText name);
    Equation(const Equation&) = delete;
    Equation& operator=(const Equation&) = delete;

    /// The operation a block name selects; `OP_NODE` for any other name.
    static Operation operationFromName(const std::string& name);

    Operation getOperation() const { return m_operation; }
    /// A constant the user wrote as true or false (a Value, or the initial
    /// value a pre took from one): a bool, whatever type its text "1" or
    /// "0" would take by its context.
    bool isWrittenAsBool() const { return m_writtenAsBool; }
    void setWrittenAsBool(bool on) { m_writtenAsBool = on; }
    std::string_view getName() const { return m_name.view(); }
    /// The name as the index hashes and compares it, without writing out a scoped one.
    NameKey getNameKey() const { return m_name.key(); }
    /// The block or node name the equation was built from; empty when built from an operation.
    const std::string& getCalleeName() const { return *m_calleeName; }
    /// A call (`OP_NODE`) that is to call the node under another name, as
    /// the text it was read from now does.
    void setCalleeName(const std::string& name);
    Node* getOwner() const { return m_owner; }
    Node* getCalledNode() const { return m_calledNode; }
    /// The text of 3024 for this call as it is bound now, or nothing when it
    /// takes every output of its node (or is no call of a text, or unbound).
    std::string outputsDroppedText() const;
    void setCalledNode(Node* node) {
        m_calledNode = node;
        m_callRefused = false;
    }
    /// Leaves the call unbound because the node of its name does not take
    /// its bindings (3014 to 3016 said why): an unbound call that is no call
    /// of an unknown node.
    void refuseCall() {
        m_calledNode = nullptr;
        m_callRefused = true;
    }
    bool isCallRefused() const { return m_callRefused; }
    /// True for a call of a node read from VHDL (its behaviour lies outside the compiler).
    bool isNativeCall() const;

    std::size_t getBindingCount() const { return m_bindings.size(); }
    Binding& getBinding(std::size_t i) { return m_bindings[i]; }
    const Binding& getBinding(std::size_t i) const { return m_bindings[i]; }

    // ---- Building ----
    /// Room for `count` bindings (three fit inside the equation; more take one allocation).
    void reserveBindings(std::size_t count) { m_bindings.reserve(count); }
    /// A binding by name. The same formal and actual again changes nothing;
    /// the formal bound to another actual, or an empty actual, throws.
    void addBinding(const std::string& formal, std::string_view actual, BindingKind kind);
    /// A binding by name to a known signal of the owner, cached from the start;
    /// the same checks as `addBinding` with the signal's name as the actual.
    void bindSignal(const std::string& formal, Variable* signal, BindingKind kind);
    /// `bindSignal` for a builder that knows the signal's name is not empty:
    /// the signal is read only when `formal` is bound already (copying a
    /// million bindings, reading each signal again waited on memory).
    void bindNamedSignal(const std::string& formal, Variable* signal, BindingKind kind);
    /// A positional binding. The same position and kind with the same actual
    /// changes nothing; with another actual, or an empty actual, it throws.
    void addBinding(uint32_t position, std::string_view actual, BindingKind kind);
    /// Sets the text of the first binding of `formal` (kind and position
    /// stay; a cached signal is forgotten, since the text may name another),
    /// or appends a `Constant` binding by name. Any text is accepted.
    void setConstant(const std::string& formal, std::string_view value);

    // ---- Look-ups ----
    /// Index of the first binding of `formal`; `getBindingCount()` when none.
    /// A copy from `primitiveFormals()` is found by its address.
    std::size_t findFormal(const std::string& formal) const {
        // Every binding of a primitive's port name points at the shared copy
        // (`sharedFormal`): given that copy, the address tells. The checks
        // ask this several times of each equation, so it costs no call.
        if (primitiveFormals().holds(formal)) {
            const std::size_t count = m_bindings.size();
            const Binding* bindings = m_bindings.begin();
            for (std::size_t i = 0; i < count; ++i) {
                if (bindings[i].m_formal == &formal) {
                    return i;
                }
            }
            return count;
        }
        return findFormalText(formal);
    }
    /// The actual of the first binding of `formal`; the empty text when none.
    std::string_view getActualName(const std::string& formal) const;
    /// The same, and `kind` receives that binding's kind (`Unresolved` when none).
    std::string_view getActualName(const std::string& formal, BindingKind& kind) const;
    /// Index of the first binding of any kind whose actual is the name; -1 when none.
    int findBinding(std::string_view signalName) const;
    /// The signal that binding i names, cached in the binding. A name that is
    /// no signal of the owner gives null, is not cached, and reports 3003 to
    /// `messages` when given. A `Constant` binding gives null without a message.
    Variable* getVariable(std::size_t i, CompilerMessages* messages) {
        // The checks ask for each binding's signal several times; after the
        // first it is at hand, and asking must cost no call.
        const Binding& binding = m_bindings[i];
        Variable* cached = binding.variable();
        if (cached && binding.kind != BindingKind::Constant) {
            return cached;
        }
        return lookUpVariable(i, messages);
    }
    /// The signal bound to the first binding of `formal`, as `getVariable(i,
    /// messages)`; null without message when the formal is not bound.
    Variable* getVariable(const std::string& formal, CompilerMessages* messages = nullptr) {
        const std::size_t i = findFormal(formal);
        return i < m_bindings.size() ? getVariable(i, messages) : nullptr;
    }
    /// The list given to the latest `resolveTypes` of an equation of the
    /// owner: where type look-ups after it report; null without an owner.
    CompilerMessages* typeMessages() const;

    /// Inputs of the operation (0 to 3 for primitives); for a node call and the
    /// interface blocks the called node's inputs, or without one the bindings
    /// of kind `Input` or `Constant`.
    std::size_t getInputCount() const;
    /// 1 except for a node call: the called node's outputs, or without one the
    /// bindings of kind `Output`.
    std::size_t getOutputCount() const;

    // ---- Changing bindings ----
    /// Returns a node call to its state before the binding pass: no called
    /// node, types of the bound signals reset to their declared types, caches
    /// cleared, formals of positional bindings emptied. True when every
    /// binding of a signal kind found its signal.
    bool unbind();
    /// Every binding whose signal is `old` names `replacement` instead.
    void replaceVariable(Variable* old, Variable* replacement);

    // ---- Queries for ordering ----
    /// Appends the signal of every `Output` binding to `outputs`; a signal
    /// already there is reported as 3002 (and appended all the same). False
    /// when some signal had a second source.
    bool addAllOutputsToVector(SignalList& outputs, CompilerMessages* messages);
    /// True when the signal of every `Input` binding is in `known`.
    bool inputsKnown(const SignalList& known, CompilerMessages* messages);
    /// The first signal that this equation drives and `other` reads as an input; null when none.
    Variable* findConnectingSignal(Equation& other);

    /// The simulator's code for the operation and the scalar type of "o" (of "i0" for
    /// conversions and comparisons), see compiler/SimpleOperation.h. Throws an internal
    /// error for an operation without a code or a type outside its choices.
    SimpleOperation getSimpleOperation();

    // ---- Binding resolution ----
    /// Gives every binding its kind (by name) or its formal (positional).
    /// All bindings are processed; true when all succeeded.
    bool resolveBindings(CompilerMessages& messages);
    bool resolveBindingKind(std::size_t i, CompilerMessages& messages);
    bool resolveBindingFormal(std::size_t i, CompilerMessages& messages);
    /// The port of the called node that binding i stands for, or null (3008
    /// when `messages` is given). Without a called node it throws.
    Variable* getFormal(std::size_t i, CompilerMessages* messages);

    // ---- Type inference ----
    /// One application of the operation's typing rule; returns how many
    /// signal types changed. The owner remembers `messages` for the later
    /// look-ups of its equations.
    int resolveTypes(CompilerMessages& messages);
    /// After inference: 3023 when an operation the simulator computes on
    /// numbers only (arithmetic, ordering, gain) has a bool operand or result.
    void checkNumericOperands(CompilerMessages& messages);
    /// Narrows the signal's type by unification; 1 when it changed. A clash
    /// (3017) leaves the type. A signal declared with a resolved type keeps it.
    int unifyVariableType(Variable* variable, const std::string& type);
    /// The same with the type of `source`, a signal too.
    int unifyVariableType(Variable* variable, const Variable& source);

    // ---- Equation checks ----
    /// Every input of the operation or the called node is bound (3004).
    bool checkInputsBound(CompilerMessages& messages);
    /// Every constant binding holds a number (3001).
    bool checkConstants(CompilerMessages& messages);
    /// Every target (an output binding) names a signal of the node (3003, or
    /// 2014 for an element reference the node refuses). An unbound call's
    /// targets are not known yet and pass.
    bool checkTargetsDeclared(CompilerMessages& messages);
    /// Every signal bound to a port of the called node has exactly the port's type (3018).
    bool checkPortTypes(CompilerMessages& messages);
    /// A primitive's bindings all found a formal port (3014, 3015, 3016).
    bool checkBindingsResolved(CompilerMessages& messages);

    /// Writes the equation as text: a primitive as one Lustre-like statement,
    /// a call as its list of bindings, each line begun with `indent`.
    void dump(std::ostream& out, const std::string& indent) const;

private:
    friend class Node;

    /// `findFormal` for a formal given as any text.
    std::size_t findFormalText(const std::string& formal) const;
    /// `getVariable` for a binding whose signal is not cached yet.
    Variable* lookUpVariable(std::size_t i, CompilerMessages* messages);
    /// The shared copy of a formal name that this equation's bindings point at.
    const std::string& sharedFormal(const std::string& formal) const;
    /// False when `formal` is already bound to `actual`; throws when it is bound to another or `actual` is
    /// empty.
    bool isNewBinding(const std::string& formal, std::string_view actual) const;
    const std::string& ownerName() const;
    /// The name that messages 3014 to 3016 give the called node; a primitive's operation name.
    std::string calleeLabel() const;
    /// 3014: no port `formal` on the called node or the primitive.
    void reportNoPort(CompilerMessages& messages, const std::string& formal);
    /// 3015 (inputs) or 3016 (outputs, `kind` Output): a position beyond the ports.
    void reportTooMany(CompilerMessages& messages, BindingKind kind);
    /// An error about this equation, pointing at the expression as written
    /// where the reader noted it; `signal` is named only where it is not.
    void reportHere(CompilerMessages& messages, int32_t id, const std::string& text,
                    const Variable* signal = nullptr);
    /// 3024 (a warning): a call written in a text binds fewer targets than
    /// the called node has outputs, so that the others are dropped.
    void reportOutputsDropped(CompilerMessages& messages);
    void reportTypeError(int32_t id, const std::string& text);
    /// How messages name this equation: the expression as written where the
    /// reader noted it (`Node::describeEquation`), else "equation E".
    std::string describedHere() const;
    /// `describedHere` with the node the binding messages (3008, 3014 to
    /// 3016) name: "expression 'f(x, x)' at line 13, column 7 of node t",
    /// the node that holds it, or "equation f1 of node f", the called node.
    std::string describedWithNode() const;
    /// "Concatenation in expression '[a, a]' at line 3, column 7", or
    /// "Concatenation E" for an equation the reader did not note.
    std::string describedAs(const char* what) const;
    /// Whether unifying the signal's type with `type` reports a clash.
    static bool wouldClash(const Variable& variable, const std::string& type);
    /// `findFormal` of a few of the primitive's ports (copies from
    /// `primitiveFormals()`) at once, into `places`: the bindings walked once.
    template <std::size_t N>
    void findPorts(const std::string* const (&ports)[N], std::size_t (&places)[N]) const {
        // A binding of a port points at its shared copy. The walk goes from
        // the back, so that the first binding of a port is the one noted last.
        const std::size_t count = m_bindings.size();
        const Binding* bindings = m_bindings.begin();
        for (std::size_t p = 0; p < N; ++p) {
            places[p] = count;
        }
        for (std::size_t i = count; i-- > 0;) {
            for (std::size_t p = 0; p < N; ++p) {
                if (bindings[i].m_formal == ports[p]) {
                    places[p] = i;
                }
            }
        }
    }
    /// The signals of a few ports into `signals`, as `getVariable(port,
    /// typeMessages())` gives them one after the other; null for a port not bound.
    template <std::size_t N>
    void portSignals(const std::string* const (&ports)[N], Variable* (&signals)[N]);
    /// Shares the resolved type of the first signal that has one with the
    /// others; null entries (unknown or unbound) are passed over.
    int propagateType(Variable* const* signals, std::size_t count);
    /// The typing rules of concatenation and slicing (compiler/Arrays.h).
    int resolveConcatType(CompilerMessages& messages);
    int resolveSliceType(CompilerMessages& messages);

    // Beside the flag in the room of one operation, so that equations stay as small.
    Operation m_operation : 16;
    bool m_writtenAsBool : 1 = false;
    // The owner noted where the reader read it (`Node::noteEquation`, `Node::noteStart`).
    bool m_noted : 1 = false;
    // The called node was found and refused the bindings (`refuseCall`).
    bool m_callRefused : 1 = false;
    // Kept by the owner: the place in its list.
    uint32_t m_index = UINT32_MAX;
    CompactText m_name;
    // Callee names repeat across a node's calls: the owner keeps one copy of each.
    const std::string* m_calleeName;
    Node* m_owner;
    Node* m_calledNode = nullptr;
    InlineList<Binding, 3> m_bindings;
};
