#include "compiler/Flatten.h"
#include "compiler/MessageIds.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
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
};

ExpandedSize expandedSize(const Node& top) {
    std::unordered_map<const Node*, ExpandedSize> done;
    std::unordered_map<const Node*, bool> entered;
    struct Frame {
        const Node* node;
        std::size_t next = 0;
    };
    std::vector<Frame> stack{{&top}};
    entered[&top] = true;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.node->getEquationCount()) {
            const Equation& equation = *frame.node->getEquation(frame.next++);
            const Node* callee = equation.getCalledNode();
            if (!isExpandedCall(equation) || !callee || done.count(callee)) {
                continue;
            }
            // A node met again while it is being counted would be a recursion,
            // which the recursion check has excluded; it counts as empty here.
            if (entered[callee]) {
                continue;
            }
            entered[callee] = true;
            stack.push_back({callee});
            continue;
        }
        const Node* node = frame.node;
        ExpandedSize size;
        size.signals = node->getVariableCount();
        for (std::size_t i = 0; i < node->getEquationCount(); ++i) {
            const Equation& equation = *node->getEquation(i);
            if (!isExpandedCall(equation)) {
                size.equations = capped(size.equations, 1);
                continue;
            }
            size.equations = capped(size.equations, equation.getBindingCount());
            auto callee = done.find(equation.getCalledNode());
            if (callee != done.end()) {
                size.equations = capped(size.equations, callee->second.equations);
                size.signals = capped(size.signals, callee->second.signals);
            }
        }
        done[node] = size;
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
using SignalCopies = std::vector<Variable*>;

/// One node of the hierarchy being copied: its equations are walked in order,
/// and a call it stands for gets its output glue when the walk is done.
struct CopyFrame {
    Node* source;
    std::string prefix;
    SignalCopies signals;
    std::size_t next = 0;
    Equation* call = nullptr; ///< the call in the parent that this node stands for
    std::string callerPrefix;
    const SignalCopies* callerSignals = nullptr;
};

/// How many signals or equations ahead of the one being copied the place of
/// a copy's name in the flat node's index is fetched: the index of a huge
/// model lies far outside the caches, and a name's place is otherwise waited
/// for one name at a time.
constexpr std::size_t fetchAhead = 8;

/// Starts fetching the place of the name `prefix` + `name` in the flat node's
/// index; `buffer` is reused from call to call.
void prefetchCopyName(const Node* flat, std::string& buffer, std::string_view prefix, std::string_view name) {
    buffer.assign(prefix);
    buffer.append(name);
    flat->prefetchName(buffer);
}

SignalCopies copySignals(Node* source, Node* flat, const std::string& prefix) {
    SignalCopies copies(source->getVariableCount(), nullptr);
    std::string ahead;
    for (std::size_t i = 0; i < source->getVariableCount(); ++i) {
        if (i + fetchAhead < source->getVariableCount()) {
            prefetchCopyName(flat, ahead, prefix, source->getVariable(i + fetchAhead)->getName());
        }
        const Variable* variable = source->getVariable(i);
        Variable* copy = nullptr;
        if (prefix.empty()) {
            switch (variable->getKind()) {
            case VariableKind::Input:
            case VariableKind::Output:
            case VariableKind::Local:
            case VariableKind::Hidden:
            case VariableKind::Constant:
                copy = flat->addVariable(variable->getName(), variable->getKind());
                break;
            default:
                throw internalError("Node::addSubNodesRecursive()", "Unknown variable kind.");
            }
        } else {
            copy = flat->addLocal(joined(prefix, variable->getName()));
            copy->setDeclaredKind(variable->getDeclaredKind());
        }
        copy->setDeclaredType(variable->getType());
        copy->setType(variable->getType());
        copies[i] = copy;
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
/// its frame's prefix.
struct CopiedActual {
    Variable* copy;
    const std::string& prefix;
    std::string_view name;
};

void bindCopy(Equation& equation, const std::string& formal, const CopiedActual& actual, BindingKind kind) {
    if (actual.copy) {
        equation.bindSignal(formal, actual.copy, kind);
    } else {
        equation.addBinding(formal, joined(actual.prefix, actual.name), kind);
    }
}

/// A "BindingIdentity" that copies `from` into `to`.
void addIdentityGlue(Node* flat, const CopiedActual& from, const CopiedActual& to) {
    auto glue = std::make_unique<Equation>(flat, OP_IDENTITY, "BindingIdentity");
    bindCopy(*glue, "i0", from, BindingKind::Input);
    bindCopy(*glue, "o", to, BindingKind::Output);
    flat->addEquation(std::move(glue));
}

void copyEquation(Equation& equation, Node* flat, const CopyFrame& frame) {
    const std::string& prefix = frame.prefix;
    std::unique_ptr<Equation> copy;
    const bool native = equation.isNativeCall();
    if (native) {
        copy = std::make_unique<Equation>(flat, equation.getCalledNode()->getName(),
                                          joined(prefix, equation.getName()));
        copy->setCalledNode(equation.getCalledNode());
    } else {
        copy = std::make_unique<Equation>(flat, equation.getOperation(), joined(prefix, equation.getName()));
    }
    copy->reserveBindings(equation.getBindingCount());
    Equation* added = flat->addEquation(std::move(copy));
    for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
        const Binding& binding = equation.getBinding(i);
        switch (binding.kind) {
        case BindingKind::Input:
        case BindingKind::Output:
            // A copied call lists its bindings' cache in its dump, so it binds by text as read.
            if (native) {
                added->addBinding(binding.formal(), joined(prefix, binding.actual()), binding.kind);
            } else {
                bindCopy(*added, binding.formal(),
                         {copyOf(*frame.source, frame.signals, binding), prefix, binding.actual()},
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

/// The glue into the callee of `call`: `caller` is the frame that holds the
/// call, `callee` the frame just opened for it.
void addInputGlue(Equation& call, Node* flat, const CopyFrame& caller, const CopyFrame& callee) {
    for (std::size_t i = 0; i < call.getBindingCount(); ++i) {
        const Binding& binding = call.getBinding(i);
        switch (binding.kind) {
        case BindingKind::Input:
            addIdentityGlue(
                flat, {copyOf(*caller.source, caller.signals, binding), caller.prefix, binding.actual()},
                {copyOf(*callee.source, callee.signals, binding.formal()), callee.prefix, binding.formal()});
            break;
        case BindingKind::Constant: {
            auto glue = std::make_unique<Equation>(flat, OP_VALUE, "BindingConstant");
            glue->setConstant("value", binding.actual());
            bindCopy(
                *glue, "o",
                {copyOf(*callee.source, callee.signals, binding.formal()), callee.prefix, binding.formal()},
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
            addIdentityGlue(
                flat, {copyOf(*done.source, done.signals, binding.formal()), done.prefix, binding.formal()},
                {copyOf(caller, *done.callerSignals, binding), done.callerPrefix, binding.actual()});
        }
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
    addSubNodesRecursive(this, flat.get(), "");
    return flat;
}

// Depth-first over the call tree with an explicit stack: each frame copies its
// node's equations in order, descends into a call after that call's input
// glue, and adds the call's output glue when the callee's frame is done.
void Node::addSubNodesRecursive(Node* source, Node* flat, const std::string& prefix) {
    // A deque: each frame points at its caller's signal copies, which must stay in place.
    std::deque<CopyFrame> stack;
    // The recursion check runs before; this only keeps a missed cycle from copying forever.
    std::unordered_set<const Node*> open{source};
    stack.push_back({source, prefix, copySignals(source, flat, prefix), 0, nullptr, std::string(), nullptr});
    std::string ahead;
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
        if (frame.next + fetchAhead < frame.source->getEquationCount()) {
            prefetchCopyName(flat, ahead, frame.prefix,
                             frame.source->getEquation(frame.next + fetchAhead)->getName());
        }
        Equation& equation = *frame.source->getEquation(frame.next++);
        if (equation.getOperation() != OP_NODE || equation.isNativeCall()) {
            copyEquation(equation, flat, frame);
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
        std::string sub = joined(frame.prefix, equation.getName(), "/");
        SignalCopies signals = copySignals(callee, flat, sub);
        stack.push_back(
            {callee, std::move(sub), std::move(signals), 0, &equation, frame.prefix, &frame.signals});
        addInputGlue(equation, flat, *(stack.end() - 2), stack.back());
    }
}
