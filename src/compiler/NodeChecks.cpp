// The checks of a compiled node, its type inference, and the recursion check
// over a call hierarchy.

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/MessageIds.h"
#include "compiler/Node.h"
#include "compiler/Variable.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_set>

bool Node::checkInputsBound(CompilerMessages& messages) {
    bool passed = true;
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        passed = equation->checkInputsBound(messages) && passed;
    }
    return passed;
}

bool Node::checkConstants(CompilerMessages& messages) {
    bool passed = true;
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        passed = equation->checkConstants(messages) && passed;
    }
    return passed;
}

bool Node::checkTargetsDeclared(CompilerMessages& messages) {
    bool passed = true;
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        passed = equation->checkTargetsDeclared(messages) && passed;
    }
    return passed;
}

bool Node::checkPortTypes(CompilerMessages& messages) {
    bool passed = true;
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        passed = equation->checkPortTypes(messages) && passed;
    }
    return passed;
}

bool Node::checkBindingsResolved(CompilerMessages& messages) {
    bool passed = true;
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        passed = equation->checkBindingsResolved(messages) && passed;
    }
    return passed;
}

void Node::eraseMentionedOutputs(const Equation& equation, std::unordered_set<std::string_view>& unmentioned) const {
    // A binding that knows its signal, one of this node, names an output
    // exactly when that signal is one; only a text is looked up.
    for (const Binding& binding : equation.m_bindings) {
        const Variable* signal = binding.variable();
        if (signal && signal->getOwner() == this && signal->getKind() != VariableKind::Output) {
            continue;
        }
        unmentioned.erase(binding.actual());
    }
}

bool Node::checkOutputs(CompilerMessages& messages, bool refusedAreSourced) {
    if (m_native || m_outputs.empty()) {
        return true;
    }
    // Only the outputs' names are collected: a set of every name that some
    // binding mentions would take a node's worth of scattered entries.
    std::unordered_set<std::string_view> unmentioned;
    for (const Variable* output : m_outputs) {
        unmentioned.insert(output->getName());
    }
    if (refusedAreSourced) {
        for (const std::string& target : m_refusedTargets) {
            unmentioned.erase(target);
        }
    }
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        eraseMentionedOutputs(*equation, unmentioned);
        if (unmentioned.empty()) {
            return true;
        }
    }
    // The first unmentioned output in signal order is reported.
    const Variable* first = nullptr;
    for (const Variable* output : m_outputs) {
        if (unmentioned.count(output->getName()) && (!first || output->m_index < first->m_index)) {
            first = output;
        }
    }
    const std::string text =
        "Output " + std::string(first->getName()) + " has no source in node " + m_name + ".";
    // A text's output is said at its declaration; a schematic's by its node.
    const MessagePlace place = placeOfDeclaration(first->getName());
    if (place.fileName.empty()) {
        messages.addError(MessageId::OutputWithoutSource, text, this);
    } else {
        messages.addError(MessageId::OutputWithoutSource, text, this, nullptr, first, place);
    }
    return false;
}

bool Node::passesFirstChecks(const std::function<bool(Equation&, CompilerMessages&)>& bind,
                             bool* unused) {
    // Most nodes pass these checks, and each of them alone is a walk over
    // every equation, which on millions of them costs more in reading them
    // from memory than in checking them.
    CompilerMessages findings;
    std::unordered_set<std::string_view> unmentioned;
    if (!m_native) {
        for (const Variable* output : m_outputs) {
            unmentioned.insert(output->getName());
        }
        for (const std::string& target : m_refusedTargets) {
            unmentioned.erase(target);
        }
    }
    bool metUnused = false;
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        if (!bind(*equation, findings) || !equation->checkInputsBound(findings) ||
            !equation->checkConstants(findings) || !equation->checkTargetsDeclared(findings) ||
            findings.size() > 0) {
            return false;
        }
        metUnused = metUnused || drivesNothing(*equation);
        if (unmentioned.empty()) {
            continue;
        }
        eraseMentionedOutputs(*equation, unmentioned);
    }
    if (unused) {
        *unused = metUnused;
    }
    return unmentioned.empty();
}

bool Node::checkEquationsResolved(CompilerMessages& messages) {
    bool passed = true;
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        if (equation->getOperation() != OP_NODE || equation->getCalledNode()) {
            continue;
        }
        passed = false;
        // A call whose bindings the node of its name refused: the binding
        // said so, and the node is defined.
        if (equation->isCallRefused()) {
            continue;
        }
        // A call the reader noted is named as written: by the node it
        // calls and its expression, pointing there (not by the name the
        // reader gave the call).
        const std::string described = describeEquation(*equation);
        MessagePlace place = placeOf(*equation);
        if (described.starts_with("expression ") && !place.fileName.empty()) {
            place.length = static_cast<int32_t>(equation->getCalleeName().size());
            messages.addError(MessageId::EquationNotResolved,
                              "Call of node " + equation->getCalleeName() + " in " + described +
                                  " not resolved in node " + m_name + ": no node of that name is defined.",
                              this, nullptr, nullptr, place);
        } else {
            messages.addError(MessageId::EquationNotResolved,
                              "Equation " + std::string(equation->getName()) + " not resolved in node " +
                                  m_name + ".",
                              this, equation.get());
        }
        passed = false;
    }
    return passed;
}

bool Node::checkOutputsWritten(CompilerMessages& messages) {
    if (m_native || m_outputs.empty()) {
        return true;
    }
    std::unordered_set<const Variable*> unwritten(m_outputs.begin(), m_outputs.end());
    for (const std::string& target : m_refusedTargets) {
        unwritten.erase(findVariable(target));
    }
    auto signalOf = [this](const Binding& binding) -> const Variable* {
        if (binding.kind == BindingKind::Constant) {
            return nullptr;
        }
        const Variable* signal = binding.variable();
        return signal ? signal : findVariable(binding.actual());
    };
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        for (const Binding& binding : equation->m_bindings) {
            // A known signal that is no output needs no look-up. A binding
            // whose kind is not known yet (a call not bound) may write.
            const Variable* known = binding.variable();
            const bool writes = binding.kind == BindingKind::Output || binding.kind == BindingKind::Unresolved;
            if (writes &&
                !(known && known->getOwner() == this && known->getKind() != VariableKind::Output)) {
                unwritten.erase(signalOf(binding));
            }
        }
        if (unwritten.empty()) {
            return true;
        }
    }
    // Each output read and never written, at its first read, in signal order.
    bool passed = true;
    for (const Variable* output : m_outputs) {
        if (!unwritten.count(output)) {
            continue;
        }
        for (const std::unique_ptr<Equation>& equation : m_equations) {
            const auto reads = std::find_if(equation->m_bindings.begin(), equation->m_bindings.end(),
                                            [&](const Binding& binding) {
                                                return binding.kind == BindingKind::Input &&
                                                       signalOf(binding) == output;
                                            });
            if (reads != equation->m_bindings.end()) {
                reportNotDriven(messages, *output, *equation);
                passed = false;
                break;
            }
        }
    }
    return passed;
}

bool Node::checkTypesResolved(CompilerMessages& messages) {
    bool passed = true;
    for (const std::unique_ptr<Variable>& variable : m_variables) {
        if (variable->isResolved()) {
            continue;
        }
        // After a type error the reader's intermediate results stay as the
        // error left them (its constants are not settled): that error is the
        // one to read, not a signal the user never wrote.
        if (m_typeErrors && variable->getDeclaredKind() == VariableKind::Hidden) {
            passed = false;
            continue;
        }
        messages.addError(MessageId::TypeNotResolved,
                          "Type not resolved for " + describeSignal(*variable) + " in node " + m_name + ".",
                          this, nullptr, variable.get());
        passed = false;
    }
    return passed;
}

// ---- Type inference ----
//
// The passes are those of applying every equation in order until a pass
// changes no type, and they report the same messages in the same order. An
// equation's rule reads only the types of its own signals (and, for a call,
// the port types of the called node), so applying it again when none of them
// changed since its last application changes nothing and reports only
// duplicates, which the message list drops. Each pass therefore applies only
// the equations marked since their last application: a change of a signal
// marks its users, in the running pass when they come later in the order,
// otherwise in the next one. A call of the node itself reads ports that the
// pass may change, so it is applied in every pass.

namespace {

/// Records the signals whose type changes while it lives.
class TypeChangeLog {
public:
    TypeChangeLog(std::vector<Variable*>*& slot, std::vector<Variable*>& log) : m_slot(slot) {
        m_slot = &log;
    }
    ~TypeChangeLog() { m_slot = nullptr; }
    TypeChangeLog(const TypeChangeLog&) = delete;
    TypeChangeLog& operator=(const TypeChangeLog&) = delete;

private:
    std::vector<Variable*>*& m_slot;
};

/// Whether the equation's rule, applied again at once, would change
/// nothing: true of the rules that share one type among all their signals
/// once those signals have that one type (applying such a rule gives a
/// signal a type only where it differs). Then the equation need not be
/// applied again for the changes it made itself, which in a long chain of
/// additions saves a whole pass. Other rules are applied again as before.
bool ruleHolds(const Equation& equation) {
    switch (equation.getOperation()) {
    case OP_ADD:
    case OP_SUB:
    case OP_MULT:
    case OP_DIV:
    case OP_MOD:
    case OP_FOLLOWEDBY:
    case OP_GAIN:
    case OP_IDENTITY:
    case OP_PRE:
        break;
    default:
        return false;
    }
    const std::string* shared = nullptr;
    for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
        const Binding& binding = equation.getBinding(i);
        if (binding.kind == BindingKind::Constant) {
            continue;
        }
        const Variable* signal = binding.variable();
        if (!signal) {
            continue;
        }
        if (!shared) {
            shared = &signal->getType();
        } else if (&signal->getType() != shared && signal->getType() != *shared) {
            return false;
        }
    }
    return true;
}

} // namespace

int Node::resolveTypes(CompilerMessages& messages) {
    int passes = inferTypes(messages);
    // After a type error the node is refused anyway, and a constant settled
    // as an int would only add a second message for the same clash.
    if (!m_typeErrors && settleConstantTypes()) {
        passes += inferTypes(messages);
    }
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        equation->checkNumericOperands(messages);
    }
    return passes;
}

bool Node::settleConstantTypes() {
    // An integer constant that nothing types (both operands of 31 = 32,
    // the operand of real(3)) would leave its comparison or conversion
    // without a type that the simulator or a generator computes with. After
    // inference, such a constant is what the simulator reads it as: an int
    // (its point or exponent made it a real already). Only the reader's
    // intermediate results are settled; what a user declared stays as
    // declared.
    const PrimitiveFormals& port = primitiveFormals();
    bool settled = false;
    for (const std::unique_ptr<Equation>& equation : m_equations) {
        if (equation->getOperation() != OP_VALUE) {
            continue;
        }
        Variable* output = equation->getVariable(port.o, nullptr);
        if (!output || output->getOwner() != this || output->getDeclaredKind() != VariableKind::Hidden) {
            continue;
        }
        const std::string& type = output->getType();
        if (type == "any" || type == "numeric") {
            output->setType("int");
            settled = true;
        }
    }
    return settled;
}

int Node::inferTypes(CompilerMessages& messages) {
    m_typeErrors = false;
    const std::size_t count = m_equations.size();

    // The first pass applies every equation in order. Just before it applies
    // one, it caches each binding's signal (as applying the rules would) and
    // notes the first equation that binds each signal: when a change asks
    // whether an earlier equation binds the signal, every earlier one is
    // noted. (A walk of its own for this read a node of millions of
    // equations from memory once more.)
    constexpr uint32_t unbound = UINT32_MAX;
    std::vector<uint32_t> firstUser(m_variables.size(), unbound);
    std::vector<uint32_t> everyPass;
    auto noteSignals = [&](uint32_t k) {
        Equation& equation = *m_equations[k];
        if (equation.getOperation() == OP_NODE && equation.getCalledNode() == this) {
            everyPass.push_back(k);
        }
        for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
            Variable* variable = equation.getVariable(i, nullptr);
            // Once the users are listed, the first ones are not needed.
            if (variable && !firstUser.empty() && variable->getOwner() == this &&
                firstUser[variable->m_index] == unbound) {
                firstUser[variable->m_index] = k;
            }
        }
    };

    // The equations that read or write each signal, grouped by signal
    // index: listed when a change first needs them. A model typed in one
    // pass (a long chain, whose every change reaches only equations after
    // it) never lists them, and on millions of equations they would be the
    // most this check holds at once.
    std::vector<uint32_t> userStart;
    std::vector<uint32_t> users;
    auto signalOf = [this](const Binding& binding) -> Variable* {
        if (binding.kind == BindingKind::Constant) {
            return nullptr;
        }
        Variable* variable = binding.variable() ? binding.variable() : findVariable(binding.actual());
        return variable && variable->getOwner() == this ? variable : nullptr;
    };
    auto listUsers = [&] {
        std::vector<uint32_t>().swap(firstUser);
        userStart.assign(m_variables.size() + 1, 0);
        for (std::size_t k = 0; k < count; ++k) {
            const Equation& equation = *m_equations[k];
            for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
                if (Variable* variable = signalOf(equation.getBinding(i))) {
                    ++userStart[variable->m_index + 1];
                }
            }
        }
        for (std::size_t v = 0; v < m_variables.size(); ++v) {
            userStart[v + 1] += userStart[v];
        }
        users.resize(userStart.back());
        // Filled from the back, each signal's end moving down to its start,
        // so that the lists come out in order without an array of cursors.
        for (std::size_t k = count; k-- > 0;) {
            const Equation& equation = *m_equations[k];
            for (std::size_t i = equation.getBindingCount(); i-- > 0;) {
                if (Variable* variable = signalOf(equation.getBinding(i))) {
                    users[--userStart[variable->m_index + 1]] = static_cast<uint32_t>(k);
                }
            }
        }
        // Each end now holds the start of its signal's list: one place down.
        std::copy(userStart.begin() + 1, userStart.end(), userStart.begin());
        userStart.back() = static_cast<uint32_t>(users.size());
    };

    // The equations still to apply in this pass, in order: `current`, a
    // sorted list read from `cursor` on, and `added`, a min-heap of the later
    // equations that a change marked after the pass began. Reading the list
    // in order keeps the first pass, which applies every equation, a plain
    // walk; only the few marked ones pay for the heap. The first pass's list
    // is every equation: counted, not stored.
    std::vector<uint32_t> current;
    bool everyEquation = true;
    auto currentSize = [&] { return everyEquation ? count : current.size(); };
    auto currentAt = [&](std::size_t i) { return everyEquation ? static_cast<uint32_t>(i) : current[i]; };
    std::vector<uint32_t> added;
    std::vector<uint32_t> next;
    std::vector<uint8_t> inCurrent(count, 1), inNext(count, 0);
    const auto later = std::greater<uint32_t>();
    auto markNext = [&](uint32_t k) {
        if (!inNext[k]) {
            inNext[k] = 1;
            next.push_back(k);
        }
    };

    std::vector<Variable*> changes;
    TypeChangeLog log(m_typeChanges, changes);
    int passes = 0;
    for (;;) {
        ++passes;
        int changed = 0;
        std::size_t cursor = 0;
        for (;;) {
            uint32_t k;
            if (!added.empty() && (cursor == currentSize() || added.front() < currentAt(cursor))) {
                std::pop_heap(added.begin(), added.end(), later);
                k = added.back();
                added.pop_back();
            } else if (cursor < currentSize()) {
                k = currentAt(cursor++);
            } else {
                break;
            }
            inCurrent[k] = 0;
            if (passes == 1) {
                noteSignals(k);
            }
            changes.clear();
            changed += m_equations[k]->resolveTypes(messages);
            if (changes.empty()) {
                continue;
            }
            const bool again = !ruleHolds(*m_equations[k]);
            if (again) {
                markNext(k);
            }
            for (Variable* variable : changes) {
                if (userStart.empty()) {
                    // In the first pass every later equation is still to
                    // apply: only an earlier user needs the change noted.
                    if (everyEquation && firstUser[variable->m_index] >= k) {
                        continue;
                    }
                    listUsers();
                }
                for (uint32_t u = userStart[variable->m_index]; u < userStart[variable->m_index + 1]; ++u) {
                    const uint32_t user = users[u];
                    if (user == k && !again) {
                        continue;
                    }
                    if (user <= k) {
                        markNext(user);
                    } else if (!inCurrent[user]) {
                        inCurrent[user] = 1;
                        added.push_back(user);
                        std::push_heap(added.begin(), added.end(), later);
                    }
                }
            }
        }
        if (changed <= 0) {
            break;
        }
        for (uint32_t k : everyPass) {
            markNext(k);
        }
        std::sort(next.begin(), next.end());
        current.swap(next);
        everyEquation = false;
        next.clear();
        for (uint32_t k : current) {
            inNext[k] = 0;
            inCurrent[k] = 1;
        }
    }
    m_typeInfoValid = false;
    return passes;
}

// ---- Recursion ----

bool Node::runDeepChecks(CompilerMessages& messages) {
    // The sheet's faults are said first, as its compile said them.
    for (const SheetFault& fault : m_sheetFaults) {
        messages.addError(fault.id, fault.text, this, findEquation(fault.equation), fault.signal);
    }
    // The port check needs bound calls.
    if (!checkEquationsResolved(messages)) {
        return false;
    }
    // Inference runs again on a node whose typing rules failed, so that the
    // caller about to simulate or generate it sees why it refuses.
    bool passed = true;
    if (m_typeErrors) {
        // Later look-ups keep reporting to the list of the compile, not to
        // this check's list, which may not outlive the node.
        CompilerMessages* const compileList = m_typeMessages;
        resolveTypes(messages);
        m_typeMessages = compileList;
        passed = !m_typeErrors;
    }
    passed = checkInputsBound(messages) && passed;
    passed = checkConstants(messages) && passed;
    passed = checkTargetsDeclared(messages) && passed;
    passed = checkOutputs(messages) && passed;
    passed = checkTypesResolved(messages) && passed;
    passed = checkPortTypes(messages) && passed;
    passed = checkBindingsResolved(messages) && passed;
    return passed && m_sheetFaults.empty();
}

bool Node::checkRecursive(CompilerMessages& messages) {
    return checkCallHierarchy(messages, true);
}

bool Node::checkRecursiveShallow(CompilerMessages& messages) {
    return checkCallHierarchy(messages, false);
}

bool Node::checkCallHierarchy(CompilerMessages& messages, bool deep) {
    // A depth-first walk with an explicit stack, so that deep hierarchies do
    // not exhaust the program's own stack.
    struct Frame {
        Node* node;
        std::size_t nextEquation;
        bool passed;
    };
    std::vector<Frame> stack;
    std::unordered_set<const Node*> onStack;
    std::unordered_set<const Node*> visited;

    // Enters `node`; false (with the node's result in `passed`) when it is not entered.
    auto enter = [&](Node* node, bool& passed) {
        if (onStack.count(node)) {
            std::size_t k = 0;
            while (stack[k].node != node) {
                ++k;
            }
            messages.addError(MessageId::Recursion, "Recursion in node " + node->getName() + ".", node);
            for (std::size_t i = stack.size(); i-- > k;) {
                // Each caller is on the stack at the call it follows: the
                // line names that call, and points at it in its file.
                const Node* caller = stack[i].node;
                const Equation& call = *caller->getEquation(stack[i].nextEquation - 1);
                const std::string text =
                    "called by " + caller->getName() + " in " + caller->describeEquation(call);
                if (const MessagePlace place = caller->placeOf(call); !place.fileName.empty()) {
                    messages.addDetail(text, caller, &call, place);
                } else {
                    messages.addDetail(text, caller, &call);
                }
            }
            passed = false;
            return false;
        }
        if (!visited.insert(node).second) {
            passed = true;
            return false;
        }
        bool checked = !deep || node->runDeepChecks(messages);
        // A node without calls has no equation to look at for them.
        stack.push_back(Frame{node, node->getCallCount() == 0 ? node->getEquationCount() : 0, checked});
        onStack.insert(node);
        return true;
    };

    bool passed = true;
    if (!enter(this, passed)) {
        return passed;
    }
    for (;;) {
        Frame& top = stack.back();
        Node* callee = nullptr;
        while (!callee && top.nextEquation < top.node->getEquationCount()) {
            callee = top.node->getEquation(top.nextEquation++)->getCalledNode();
        }
        if (callee) {
            const std::size_t caller = stack.size() - 1;
            bool calleePassed = true;
            if (!enter(callee, calleePassed)) {
                stack[caller].passed = stack[caller].passed && calleePassed;
            }
            continue;
        }
        const bool nodePassed = top.passed;
        onStack.erase(top.node);
        stack.pop_back();
        if (stack.empty()) {
            return nodePassed;
        }
        stack.back().passed = stack.back().passed && nodePassed;
    }
}
