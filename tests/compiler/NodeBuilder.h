#pragma once
/// Builds small test nodes through the node and equation API, in place of a
/// reader: signals with their types, primitives bound by name, node calls
/// bound by position.

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_nodes {

/// A signal of the given kind whose declared and current type is `type`.
inline Variable* declare(Node& node, const std::string& name, VariableKind kind,
                         const std::string& type = "any") {
    Variable* variable = node.addVariable(name, kind);
    variable->setDeclaredType(type);
    variable->setType(type);
    return variable;
}

/// A primitive whose formals are bound by name: "o" as an output, "i0".."i2"
/// as inputs, any other formal (a parameter) as a constant.
inline Equation* primitive(Node& node, Operation operation, const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& bindings) {
    auto equation = std::make_unique<Equation>(&node, operation, name);
    for (const auto& [formal, actual] : bindings) {
        if (formal == "o") {
            equation->addBinding(formal, actual, BindingKind::Output);
        } else if (formal.size() == 2 && formal[0] == 'i') {
            equation->addBinding(formal, actual, BindingKind::Input);
        } else {
            equation->setConstant(formal, actual);
        }
    }
    return node.addEquation(std::move(equation));
}

/// A call of `callee` with its arguments and results bound by position.
inline Equation* call(Node& node, const std::string& callee, const std::string& name,
                      const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    auto equation = std::make_unique<Equation>(&node, callee, name);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        equation->addBinding(static_cast<uint32_t>(i), inputs[i], BindingKind::Input);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        equation->addBinding(static_cast<uint32_t>(i), outputs[i], BindingKind::Output);
    }
    return node.addEquation(std::move(equation));
}

/// The node's listing as text.
std::string dumpText(const Node& node, const std::string& prefix = "");
std::string dumpText(const Equation& equation, const std::string& indent = "");

/// Every top-level message as "id text", in order.
std::vector<std::string> messageTexts(const CompilerMessages& messages);

/// The text of the `ApplicationException` the action throws, or "(nothing thrown)".
std::string thrownText(const std::function<void()>& action);

} // namespace testing_nodes
