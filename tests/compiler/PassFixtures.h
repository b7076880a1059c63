#pragma once
/// Helpers for the tests of the back-end passes: node calls bound by name as
/// the binding pass leaves them, the message list as text, and Lustre nodes
/// compiled as the compiler compiles them.

#include "NodeBuilder.h"
#include "compiler/Arrays.h"
#include "compiler/CompilerMessages.h"
#include "compiler/LustreParser.h"
#include "foundation/Log.h"

#include <string>
#include <utility>
#include <vector>

namespace testing_passes {

using Pairs = std::vector<std::pair<std::string, std::string>>;

/// A resolved call of `callee`: inputs and outputs bound by port name, and
/// constant arguments by port name.
inline Equation* callNode(Node& node, Node& callee, const std::string& name, const Pairs& inputs,
                          const Pairs& outputs, const Pairs& constants = {}) {
    auto equation = std::make_unique<Equation>(&node, callee.getName(), name);
    for (const auto& [formal, actual] : inputs) {
        equation->addBinding(formal, actual, BindingKind::Input);
    }
    for (const auto& [formal, actual] : constants) {
        equation->setConstant(formal, actual);
    }
    for (const auto& [formal, actual] : outputs) {
        equation->addBinding(formal, actual, BindingKind::Output);
    }
    equation->setCalledNode(&callee);
    return node.addEquation(std::move(equation));
}

/// Every message as "id text [node|equation|signal]", detail lines indented
/// by two blanks.
inline std::vector<std::string> messageLines(const CompilerMessages& messages) {
    std::vector<std::string> lines;
    auto describe = [](const CompilerMessage& m) {
        return std::to_string(m.id) + " " + m.text + " [" + m.nodeName + "|" + m.equationName + "|" +
               m.variableName + "]";
    };
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const CompilerMessage& message = *messages.get(i);
        lines.push_back(describe(message));
        for (const auto& detail : message.details) {
            lines.push_back("  " + describe(*detail));
        }
    }
    return lines;
}

/// The nodes of a Lustre text, each compiled as the compiler does it: element
/// references lowered, calls bound to the nodes read before, the input,
/// constant and output checks, type inference, unused equations and (when the
/// checks passed) identities removed.
struct CompiledLustre {
    std::vector<std::unique_ptr<Node>> nodes;
    CompilerMessages messages;

    explicit CompiledLustre(const std::string& text) {
        LustreParser parser;
        parser.setText(text, "test.lus", &messages);
        while (std::unique_ptr<Node> node = parser.parseNode()) {
            lowerElementReferences(*node);
            bool bound = true;
            for (std::size_t i = 0; i < node->getEquationCount(); ++i) {
                Equation& equation = *node->getEquation(i);
                if (equation.getOperation() == OP_NODE) {
                    for (const auto& callee : nodes) {
                        if (callee->getName() == equation.getCalleeName()) {
                            equation.setCalledNode(callee.get());
                        }
                    }
                }
                if (equation.getOperation() == OP_NODE && !equation.getCalledNode()) {
                    bound = false;
                } else if (!equation.resolveBindings(messages)) {
                    equation.setCalledNode(nullptr);
                    bound = false;
                }
            }
            const bool inputs = node->checkInputsBound(messages);
            const bool constants = node->checkConstants(messages);
            const bool outputs = node->checkOutputs(messages);
            node->resolveTypes(messages);
            node->removeUnusedEquations();
            if (bound && inputs && constants && outputs) {
                node->removeIdentities();
            }
            nodes.push_back(std::move(node));
        }
    }

    Node& node(const std::string& name) {
        for (const auto& node : nodes) {
            if (node->getName() == name) {
                return *node;
            }
        }
        throw ApplicationException("no node " + name);
    }
};

/// The names of the node's equations in their order, joined by blanks.
inline std::string equationOrder(const Node& node) {
    std::string order;
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        order += (i ? " " : "") + std::string(node.getEquation(i)->getName());
    }
    return order;
}

} // namespace testing_passes
