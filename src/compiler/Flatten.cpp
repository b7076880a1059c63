// Flattening: copying a node's whole call hierarchy into one node without calls.

#include "compiler/Flatten.h"
#include "compiler/MessageIds.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/FetchAhead.h"
#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

bool isExpandedCall(const Equation& equation) {
    return equation.getOperation() == OP_NODE && !equation.isNativeCall();
}

std::size_t capped(std::size_t a, std::size_t b) {
    std::size_t sum = a + b;
    return sum > maxFlattenedSize ? maxFlattenedSize + 1 : sum;
}

/// Equations and signals of the flattened copy of each node, computed
/// bottom-up once per node of the hierarchy, saturating above the limit.
struct ExpandedSize {
    std::size_t equations = 0;
    std::size_t signals = 0;
    bool calls = false; ///< the node itself has calls to expand
};

ExpandedSize expandedSize(const Node& top) {
    std::unordered_map<const Node*, ExpandedSize> done;
    std::unordered_map<const Node*, bool> entered;
    // Each node's equations are walked once: a call whose callee is not
    // counted yet is met again when the callee is done.
    struct Frame {
        const Node* node;
        std::size_t next = 0;
        ExpandedSize size;
    };
    std::vector<Frame> stack{{&top, 0, ExpandedSize{0, top.getVariableCount(), false}}};
    entered[&top] = true;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == 0 && frame.node->getCallCount() == 0) {
            // Without calls every equation counts once: no need to look at them.
            frame.size.equations = capped(frame.size.equations, frame.node->getEquationCount());
            frame.next = frame.node->getEquationCount();
        }
        if (frame.next < frame.node->getEquationCount()) {
            fetch_ahead::equations(*frame.node, frame.next);
            const Equation& equation = *frame.node->getEquation(frame.next);
            ExpandedSize& size = frame.size;
            if (!isExpandedCall(equation)) {
                size.equations = capped(size.equations, 1);
                ++frame.next;
                continue;
            }
            size.calls = true;
            const Node* callee = equation.getCalledNode();
            auto counted = callee ? done.find(callee) : done.end();
            // A node met again while it is being counted would be a recursion,
            // which the recursion check has excluded; it counts as empty here.
            if (callee && counted == done.end() && !entered[callee]) {
                entered[callee] = true;
                stack.push_back({callee, 0, ExpandedSize{0, callee->getVariableCount(), false}});
                continue;
            }
            size.equations = capped(size.equations, equation.getBindingCount());
            if (counted != done.end()) {
                size.equations = capped(size.equations, counted->second.equations);
                size.signals = capped(size.signals, counted->second.signals);
            }
            ++frame.next;
            continue;
        }
        done[frame.node] = frame.size;
        stack.pop_back();
    }
    return done[&top];
}

/// `a` + `b` (+ `c`) in one block of exactly its size. The library's `+`
/// copies `a` and then grows it for `b`: an allocation and a free more, and
/// up to twice the room, for each of the million long names of a flattened
/// hierarchy.
std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string text;
    text.reserve(a.size() + b.size() + c.size());
    text.append(a).append(b).append(c);
    return text;
}

/// The copies of one node's signals in the flat node, by the source signal's index.
struct SignalCopies {
    std::vector<Variable*> list;
    /// Or, for signals that all come new into an empty node (`NotedNames`),
    /// the copy's own signals, which stand in the order of their sources: no
    /// list of millions then.
    const Node* inOrder = nullptr;
    std::size_t size() const { return inOrder ? inOrder->getVariableCount() : list.size(); }
    Variable* operator[](std::size_t i) const { return inOrder ? inOrder->getVariable(i) : list[i]; }
    /// Some copy has the empty name, which a binding to it refuses (only a
    /// copy without a prefix can have it).
    bool unnamed = false;
};

/// One node of the hierarchy being copied: its equations are walked in order,
/// and a call it stands for gets its output glue when the walk is done.
///
/// The copies are named in the scope of their path of calls (the top
/// node's in none): each name holds its own leaf and shares the path, which
/// written out at every level would hold the square of the depth in all.
struct CopyFrame {
    Node* source;
    /// The path of calls that leads here; none for the top node.
    NameScopeRef scope;
    SignalCopies signals;
    std::size_t next = 0;
    Equation* call = nullptr; ///< the call in the parent that this node stands for
    const NameScope* callerScope = nullptr;
    const SignalCopies* callerSignals = nullptr;
};

/// The text of a scope; empty for none.
std::string textOf(const NameScope* scope) {
    return scope ? scope->text() : std::string();
}

// The copying walks read each signal or equation of the source with what it
// points at, and then the place of its copy's name in the flat node's index;
// on a huge model all of them lie far outside the caches. Each walk asks for
// them in three steps ahead of the element it copies: the element `far`
// ahead, what it points at (a long name, the signals of its bindings) `near`
// ahead, and the place of the copy's name `nearest` ahead, each step finding
// what the one before asked for.
constexpr std::size_t far = fetch_ahead::distance;
constexpr std::size_t near = far / 2;
constexpr std::size_t nearest = far / 4;

void fetchText(std::string_view text) {
    fetch_ahead::fetch(text.data());
}

/// How copies enter the flat node: each name searched for in its index as it
/// comes (the place of a name to come fetched ahead), which a copy of a
/// hierarchy needs, since the names of its parts may meet.
struct SearchedNames {
    Node* flat;
    /// Whether every name is new, noted for the index to take in later,
    /// and each signal made with its types (see `NotedNames` in `Node::flatten`).
    static constexpr bool allNew() { return false; }

    Variable* addVariable(std::string_view name, VariableKind kind, const Variable*) const {
        return flat->addVariable(name, kind);
    }
    std::unique_ptr<Equation> newPrimitive(Operation operation, const NameKey& name) const {
        return flat->createEquation(operation, CompactText::scoped(name.scope, name.leaf));
    }
    Equation* addEquation(std::unique_ptr<Equation> equation, const NameKey&) const {
        return flat->addEquation(std::move(equation));
    }
    /// A search for the name is coming: its place is fetched meanwhile.
    void prefetch(const NameKey& name) const { flat->prefetchName(name); }
};

template <typename Names>
SignalCopies copySignals(Node* source, Node* flat, const NameScope* scope, const Names& names) {
    const std::size_t count = source->getVariableCount();
    SignalCopies copies;
    const bool inOrder = Names::allNew() && flat->getVariableCount() == 0;
    if (inOrder) {
        copies.inOrder = flat;
    } else {
        copies.list.assign(count, nullptr);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i + far < count) {
            fetch_ahead::fetchWhole(source->getVariable(i + far));
        }
        if (i + near < count) {
            fetchText(source->getVariable(i + near)->getName());
        }
        if (!Names::allNew() && i + nearest < count) {
            names.prefetch(NameKey(scope, source->getVariable(i + nearest)->getName()));
        }
        const Variable* variable = source->getVariable(i);
        // Signals come in runs of one type: a copy takes the texts of the one before when it can.
        const Variable* before = i > 0 ? source->getVariable(i - 1) : nullptr;
        const Variable* sameTypes =
            before && &before->getType() == &variable->getType() ? copies[i - 1] : nullptr;
        Variable* copy = nullptr;
        bool typed = false;
        if (!scope) {
            switch (variable->getKind()) {
            case VariableKind::Input:
            case VariableKind::Output:
            case VariableKind::Local:
            case VariableKind::Hidden:
            case VariableKind::Constant:
                copy = names.addVariable(variable->getName(), variable->getKind(), sameTypes);
                typed = Names::allNew() && sameTypes;
                copies.unnamed = copies.unnamed || variable->getName().empty();
                break;
            default:
                throw internalError("Node::addSubNodesRecursive()", "Unknown variable kind.");
            }
        } else {
            copy = flat->addVariable(NameKey(scope, variable->getName()), VariableKind::Local);
            copy->setDeclaredKind(variable->getDeclaredKind());
        }
        if (sameTypes) {
            if (!typed) {
                copy->setTypesOf(*sameTypes);
            }
        } else {
            copy->setDeclaredType(variable->getType());
            copy->setType(variable->getType());
        }
        if (!inOrder) {
            copies.list[i] = copy;
        }
    }
    return copies;
}

/// The copy of the signal `name` of `source`; null when it names none.
Variable* copyOf(const Node& source, const SignalCopies& copies, std::string_view name) {
    const Variable* variable = source.findVariable(name);
    return variable && variable->getIndex() < copies.size() ? copies[variable->getIndex()] : nullptr;
}

/// The copy of the signal a binding of `source` names, through the binding's
/// cache when it has one; null when it names no signal.
Variable* copyOf(const Node& source, const SignalCopies& copies, const Binding& binding) {
    const Variable* variable = binding.variable();
    if (variable && variable->getOwner() == &source && variable->getIndex() < copies.size()) {
        return copies[variable->getIndex()];
    }
    return copyOf(source, copies, binding.actual());
}

/// What a binding of the flat node names: the copy of a signal, or without
/// one (a name that is no signal, such as an array element) the name under
/// its frame's scope: a binding's actual, or a port's name.
struct CopiedActual {
    Variable* copy;
    const NameScope* scope;
    const Binding* binding;
    std::string_view port;
    bool named; ///< the copy's name is known not to be empty

    std::string_view name() const { return binding ? binding->actual() : port; }
};

CopiedActual actualOf(const Node& source, const SignalCopies& copies, const NameScope* scope,
                      const Binding& binding) {
    return {copyOf(source, copies, binding), scope, &binding, {}, !copies.unnamed};
}

CopiedActual portOf(const Node& source, const SignalCopies& copies, const NameScope* scope,
                    std::string_view port) {
    return {copyOf(source, copies, port), scope, nullptr, port, !copies.unnamed};
}

void bindCopy(Equation& equation, const std::string& formal, const CopiedActual& actual, BindingKind kind) {
    if (!actual.copy) {
        equation.addBinding(formal, joined(textOf(actual.scope), actual.name()), kind);
    } else if (actual.named) {
        equation.bindNamedSignal(formal, actual.copy, kind);
    } else {
        equation.bindSignal(formal, actual.copy, kind);
    }
}

/// A "BindingIdentity" that copies `from` into `to`.
void addIdentityGlue(Node* flat, const CopiedActual& from, const CopiedActual& to) {
    auto glue = flat->createEquation(OP_IDENTITY, "BindingIdentity");
    bindCopy(*glue, "i0", from, BindingKind::Input);
    bindCopy(*glue, "o", to, BindingKind::Output);
    flat->addEquation(std::move(glue));
}

template <typename Names>
void copyEquation(Equation& equation, Node* flat, const CopyFrame& frame, const Names& names) {
    const NameScope* scope = frame.scope.get();
    std::unique_ptr<Equation> copy;
    const bool native = equation.isNativeCall();
    const NameKey name(scope, equation.getName());
    if (native) {
        copy = std::make_unique<Equation>(flat, equation.getCalledNode()->getName(),
                                          CompactText::scoped(scope, name.leaf));
        copy->setCalledNode(equation.getCalledNode());
    } else {
        copy = names.newPrimitive(equation.getOperation(), name);
    }
    copy->reserveBindings(equation.getBindingCount());
    Equation* added = names.addEquation(std::move(copy), name);
    // A native call's bindings name their signals by text under the path of calls.
    const std::string prefix = native ? textOf(scope) : std::string();
    for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
        const Binding& binding = equation.getBinding(i);
        switch (binding.kind) {
        case BindingKind::Input:
        case BindingKind::Output:
            // A copied call lists its bindings' cache in its dump, so it binds by text as read.
            if (native) {
                added->addBinding(binding.formal(), joined(prefix, binding.actual()), binding.kind);
            } else if (Variable* copy = copyOf(*frame.source, frame.signals, binding);
                       copy && !frame.signals.unnamed) {
                // The common case in line: a signal whose copy has a name.
                added->bindNamedSignal(binding.formal(), copy, binding.kind);
            } else {
                bindCopy(*added, binding.formal(), {copy, scope, &binding, {}, !frame.signals.unnamed},
                         binding.kind);
            }
            break;
        case BindingKind::Constant:
            added->setConstant(binding.formal(), binding.actual());
            break;
        default:
            throw ApplicationException(
                "Internal error in Node::addSubNodesRecursive():Unknown or unresulved binding kind.");
        }
    }
}

/// Asks for the equations ahead of the one the frame copies next, in the three steps above.
template <typename Names> void fetchEquationsAhead(const CopyFrame& frame, const Names& names) {
    const Node& source = *frame.source;
    const std::size_t count = source.getEquationCount();
    if (frame.next + far < count) {
        fetch_ahead::fetchWhole(source.getEquation(frame.next + far));
    }
    if (frame.next + near < count) {
        const Equation& equation = *source.getEquation(frame.next + near);
        fetch_ahead::fetchSignals(equation);
        fetchText(equation.getName());
    }
    if (!Names::allNew() && frame.next + nearest < count) {
        names.prefetch(NameKey(frame.scope.get(), source.getEquation(frame.next + nearest)->getName()));
    }
}

/// The glue into the callee of `call`: `caller` is the frame that holds the
/// call, `callee` the frame just opened for it.
void addInputGlue(Equation& call, Node* flat, const CopyFrame& caller, const CopyFrame& callee) {
    for (std::size_t i = 0; i < call.getBindingCount(); ++i) {
        const Binding& binding = call.getBinding(i);
        switch (binding.kind) {
        case BindingKind::Input:
            addIdentityGlue(flat, actualOf(*caller.source, caller.signals, caller.scope.get(), binding),
                            portOf(*callee.source, callee.signals, callee.scope.get(), binding.formal()));
            break;
        case BindingKind::Constant: {
            auto glue = flat->createEquation(OP_VALUE, "BindingConstant");
            glue->setConstant("value", binding.actual());
            bindCopy(*glue, "o", portOf(*callee.source, callee.signals, callee.scope.get(), binding.formal()),
                     BindingKind::Output);
            flat->addEquation(std::move(glue));
            break;
        }
        case BindingKind::Output:
            break;
        default:
            throw ApplicationException(
                "Internal error in Node::addSubNodesRecursive():Unknown or unresolved binding kind.");
        }
    }
}

/// The glue out of the callee whose frame `done` is closing.
void addOutputGlue(Node* flat, const CopyFrame& done) {
    Equation& call = *done.call;
    for (std::size_t i = 0; i < call.getBindingCount(); ++i) {
        const Binding& binding = call.getBinding(i);
        if (binding.kind == BindingKind::Output) {
            const Node& caller = *call.getOwner();
            addIdentityGlue(flat, portOf(*done.source, done.signals, done.scope.get(), binding.formal()),
                            actualOf(caller, *done.callerSignals, done.callerScope, binding));
        }
    }
}

/// Copies a node without calls to expand, as the walk over a hierarchy
/// copies its top node.
template <typename Names> void copyWithoutCalls(Node* source, Node* flat, const Names& names) {
    CopyFrame frame{source, {}, {}, 0, nullptr, nullptr, nullptr};
    frame.signals = copySignals(source, flat, nullptr, names);
    while (frame.next < source->getEquationCount()) {
        fetchEquationsAhead(frame, names);
        copyEquation(*source->getEquation(frame.next++), flat, frame, names);
    }
}

} // namespace

std::size_t flattenedEquationCount(const Node& top) {
    return expandedSize(top).equations;
}

std::unique_ptr<Node> Node::flatten(CompilerMessages& messages) {
    if (!checkRecursiveShallow(messages)) {
        return nullptr;
    }
    ExpandedSize size = expandedSize(*this);
    if (size.equations > maxFlattenedSize || size.signals > maxFlattenedSize) {
        messages.addError(MessageId::FlattenTooLarge,
                          "Node " + m_name + " is too large to flatten: its calls expand to more than " +
                              toString(static_cast<unsigned long>(maxFlattenedSize)) +
                              " equations or signals.",
                          this);
        return nullptr;
    }
    auto flat = std::make_unique<Node>(m_name);
    flat->reserve(size.equations, size.signals);
    flat->m_equationRoom.reserve(size.equations, sizeof(Equation));
    if (size.calls) {
        addSubNodesRecursive(this, flat.get());
        return flat;
    }
    // The names of a node without calls are its own, all distinct already:
    // they need no search as they come, and go into the index together.
    // Each copy is new, made with its types, and stands where its source does.
    struct NotedNames {
        Node* flat;
        NameBatch* batch;

        static constexpr bool allNew() { return true; }

        Variable* addVariable(std::string_view name, VariableKind kind, const Variable* sameTypes) const {
            return flat->addNewVariable(name, kind, sameTypes, *batch);
        }
        // The names of a node without calls are in no scope: all leaf.
        std::unique_ptr<Equation> newPrimitive(Operation operation, const NameKey& name) const {
            return flat->createEquation(operation, name.leaf);
        }
        Equation* addEquation(std::unique_ptr<Equation> equation, const NameKey& name) const {
            return flat->addNewEquation(std::move(equation), name.leaf, *batch);
        }
        void prefetch(const NameKey&) const {}
    };
    flat->m_inputs.reserve(m_inputs.size());
    flat->m_outputs.reserve(m_outputs.size());
    NameBatch batch(flat->m_names, size.equations + size.signals);
    flat->addCopiedFrame(*this, {});
    copyWithoutCalls(this, flat.get(), NotedNames{flat.get(), &batch});
    flat->m_names.add(batch);
    return flat;
}

// Depth-first over the call tree with an explicit stack: each frame copies its
// node's equations in order, descends into a call after that call's input
// glue, and adds the call's output glue when the callee's frame is done.
void Node::addSubNodesRecursive(Node* source, Node* flat) {
    // A deque: each frame points at its caller's signal copies, which must stay in place.
    std::deque<CopyFrame> stack;
    // The recursion check runs before; this only keeps a missed cycle from copying forever.
    std::unordered_set<const Node*> open{source};
    const SearchedNames names{flat};
    flat->addCopiedFrame(*source, {});
    stack.push_back({source, {}, copySignals(source, flat, nullptr, names), 0, nullptr, nullptr, nullptr});
    while (!stack.empty()) {
        CopyFrame& frame = stack.back();
        if (frame.next == frame.source->getEquationCount()) {
            CopyFrame done = std::move(frame);
            stack.pop_back();
            open.erase(done.source);
            if (done.call) {
                addOutputGlue(flat, done);
            }
            continue;
        }
        fetchEquationsAhead(frame, names);
        Equation& equation = *frame.source->getEquation(frame.next++);
        if (equation.getOperation() != OP_NODE || equation.isNativeCall()) {
            copyEquation(equation, flat, frame, names);
            continue;
        }
        Node* callee = equation.getCalledNode();
        if (!callee) {
            throw internalError("Node::addSubNodesRecursive()", "Unresolved OP_NODE equation.");
        }
        if (!open.insert(callee).second) {
            throw internalError("Node::addSubNodesRecursive()",
                                "Recursive call of node " + callee->getName() + ".");
        }
        NameScopeRef scope = NameScope::make(frame.scope.get(), joined(equation.getName(), "/"));
        flat->addCopiedFrame(*callee, scope);
        SignalCopies signals = copySignals(callee, flat, scope.get(), names);
        stack.push_back(
            {callee, std::move(scope), std::move(signals), 0, &equation, frame.scope.get(), &frame.signals});
        addInputGlue(equation, flat, *(stack.end() - 2), stack.back());
    }
}
