#pragma once
/// Helpers for the tests of the back-end passes: node calls bound by name as
/// the binding pass leaves them, the message list as text, and the text of a
/// thrown exception.

#include "NodeBuilder.h"
#include "compiler/CompilerMessages.h"
#include "foundation/Log.h"

#include <functional>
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
    for (const auto& [formal, actual] : inputs)
        equation->addBinding(formal, actual, BindingKind::Input);
    for (const auto& [formal, actual] : constants)
        equation->setConstant(formal, actual);
    for (const auto& [formal, actual] : outputs)
        equation->addBinding(formal, actual, BindingKind::Output);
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
        for (const auto& detail : message.details)
            lines.push_back("  " + describe(*detail));
    }
    return lines;
}

inline std::string thrownText(const std::function<void()>& action) {
    try {
        action();
    } catch (const ApplicationException& e) {
        return e.message;
    }
    return "(nothing thrown)";
}

/// The names of the node's equations in their order, joined by blanks.
inline std::string equationOrder(const Node& node) {
    std::string order;
    for (std::size_t i = 0; i < node.getEquationCount(); ++i)
        order += (i ? " " : "") + node.getEquation(i)->getName();
    return order;
}

} // namespace testing_passes
