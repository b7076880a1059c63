#include "compiler/Flatten.h"
#include "compiler/MessageIds.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Utilities.h"

#include <memory>
#include <string>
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

/// One node of the hierarchy being copied: its equations are walked in order,
/// and a call it stands for gets its output glue when the walk is done.
struct CopyFrame {
    Node* source;
    std::string prefix;
    std::size_t next = 0;
    Equation* call = nullptr; ///< the call in the parent that this node stands for
    std::string callerPrefix;
};

void copySignals(Node* source, Node* flat, const std::string& prefix) {
    for (std::size_t i = 0; i < source->getVariableCount(); ++i) {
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
            copy = flat->addLocal(prefix + variable->getName());
            copy->setDeclaredKind(variable->getDeclaredKind());
        }
        copy->setDeclaredType(variable->getType());
        copy->setType(variable->getType());
    }
}

void copyEquation(Equation& equation, Node* flat, const std::string& prefix) {
    std::unique_ptr<Equation> copy;
    if (equation.isNativeCall()) {
        copy = std::make_unique<Equation>(flat, equation.getCalledNode()->getName(),
                                          prefix + equation.getName());
        copy->setCalledNode(equation.getCalledNode());
    } else {
        copy = std::make_unique<Equation>(flat, equation.getOperation(), prefix + equation.getName());
    }
    Equation* added = flat->addEquation(std::move(copy));
    for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
        const Binding& binding = equation.getBinding(i);
        switch (binding.kind) {
        case BindingKind::Input:
        case BindingKind::Output:
            added->addBinding(binding.formal, prefix + binding.actual, binding.kind);
            break;
        case BindingKind::Constant:
            added->setConstant(binding.formal, binding.actual);
            break;
        default:
            throw ApplicationException(
                "Internal error in Node::addSubNodesRecursive():Unknown or unresulved binding kind.");
        }
    }
}

/// A "BindingIdentity" that copies `from` into `to`.
void addIdentityGlue(Node* flat, const std::string& from, const std::string& to) {
    auto glue = std::make_unique<Equation>(flat, OP_IDENTITY, "BindingIdentity");
    glue->addBinding("i0", from, BindingKind::Input);
    glue->addBinding("o", to, BindingKind::Output);
    flat->addEquation(std::move(glue));
}

void addInputGlue(Equation& call, Node* flat, const std::string& prefix, const std::string& sub) {
    for (std::size_t i = 0; i < call.getBindingCount(); ++i) {
        const Binding& binding = call.getBinding(i);
        switch (binding.kind) {
        case BindingKind::Input:
            addIdentityGlue(flat, prefix + binding.actual, sub + binding.formal);
            break;
        case BindingKind::Constant: {
            auto glue = std::make_unique<Equation>(flat, OP_VALUE, "BindingConstant");
            glue->setConstant("value", binding.actual);
            glue->addBinding("o", sub + binding.formal, BindingKind::Output);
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

void addOutputGlue(Equation& call, Node* flat, const std::string& prefix, const std::string& sub) {
    for (std::size_t i = 0; i < call.getBindingCount(); ++i) {
        const Binding& binding = call.getBinding(i);
        if (binding.kind == BindingKind::Output) {
            addIdentityGlue(flat, sub + binding.formal, prefix + binding.actual);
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
    addSubNodesRecursive(this, flat.get(), "");
    return flat;
}

// Depth-first over the call tree with an explicit stack: each frame copies its
// node's equations in order, descends into a call after that call's input
// glue, and adds the call's output glue when the callee's frame is done.
void Node::addSubNodesRecursive(Node* source, Node* flat, const std::string& prefix) {
    std::vector<CopyFrame> stack;
    // The recursion check runs before; this only keeps a missed cycle from copying forever.
    std::unordered_set<const Node*> open{source};
    copySignals(source, flat, prefix);
    stack.push_back({source, prefix, 0, nullptr, std::string()});
    while (!stack.empty()) {
        CopyFrame& frame = stack.back();
        if (frame.next == frame.source->getEquationCount()) {
            CopyFrame done = std::move(frame);
            stack.pop_back();
            open.erase(done.source);
            if (done.call) {
                addOutputGlue(*done.call, flat, done.callerPrefix, done.prefix);
            }
            continue;
        }
        Equation& equation = *frame.source->getEquation(frame.next++);
        if (equation.getOperation() != OP_NODE || equation.isNativeCall()) {
            copyEquation(equation, flat, frame.prefix);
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
        std::string sub = frame.prefix + equation.getName() + "/";
        addInputGlue(equation, flat, frame.prefix, sub);
        copySignals(callee, flat, sub);
        std::string callerPrefix = frame.prefix; // `frame` dangles once the stack grows
        stack.push_back({callee, sub, 0, &equation, callerPrefix});
    }
}
