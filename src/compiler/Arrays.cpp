#include "compiler/Arrays.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/Scalarize.h"
#include "compiler/Types.h"
#include "compiler/Variable.h"
#include "foundation/Utilities.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

/// The dimensions after the base, as written: "^2^3" for real^2^3, "" for a scalar.
std::string dimensionText(const std::string& type) {
    std::size_t caret = type.find('^');
    return caret == std::string::npos ? std::string() : type.substr(caret);
}

/// The number of elements along the one dimension of a resolved type: 1 for a
/// scalar, 0 for a type with more dimensions.
long lengthOf(const std::string& type) {
    std::string base;
    std::vector<std::string> dimensions;
    splitType(type, base, dimensions);
    if (dimensions.empty()) {
        return 1;
    }
    if (dimensions.size() > 1) {
        return 0;
    }
    return parseLong(dimensions[0]);
}

} // namespace

int Equation::resolveConcatType(CompilerMessages& messages) {
    Variable* first = getVariable("i0", &messages);
    Variable* second = getVariable("i1", &messages);
    // The output follows once both operands are known.
    if (!first || !second || !first->isResolved() || !second->isResolved()) {
        return 0;
    }
    std::string firstBase;
    std::string secondBase;
    std::vector<std::string> dimensions;
    splitType(first->getType(), firstBase, dimensions);
    splitType(second->getType(), secondBase, dimensions);
    if (firstBase != secondBase) {
        return unifyVariableType(second, firstBase + dimensionText(second->getType()));
    }
    long firstLength = lengthOf(first->getType());
    long secondLength = lengthOf(second->getType());
    if (firstLength < 1 || secondLength < 1) {
        reportTypeError(3019, "Concatenation " + m_name + " of node " + ownerName() +
                                  " needs operands with one dimension.");
        return 0;
    }
    return unifyVariableType(getVariable("o", &messages),
                             firstBase + "^" + toString(firstLength + secondLength));
}

int Equation::resolveSliceType(CompilerMessages& messages) {
    Variable* sliced = getVariable("i0", &messages);
    if (!sliced || !sliced->isResolved()) {
        return 0;
    }
    std::string base;
    std::vector<std::string> dimensions;
    splitType(sliced->getType(), base, dimensions);
    if (dimensions.empty()) {
        reportTypeError(3021, "Slice " + m_name + " of node " + ownerName() + " needs an array, but " +
                                  sliced->getName() + " is " + sliced->getType() + ".");
        return 0;
    }
    std::string type = base;
    for (std::size_t i = 1; i < dimensions.size(); ++i) {
        type += "^" + dimensions[i];
    }
    return unifyVariableType(getVariable("o", &messages), type);
}

void lowerElementReferences(Node& node) {
    // Reference text (a prefix such as m[1] included) -> the hidden signal that holds it.
    std::unordered_map<std::string, std::string> lowered;
    auto sliceOf = [&node, &lowered](const std::string& name, const std::vector<std::size_t>& indices) {
        std::string from = name;
        std::string text = name;
        for (std::size_t index : indices) {
            text += '[';
            text += toString(static_cast<unsigned long>(index));
            text += ']';
            auto found = lowered.find(text);
            if (found != lowered.end()) {
                from = found->second;
                continue;
            }
            std::string sliceName = node.makeUniqueName("Slice", true);
            Variable* element =
                node.addVariable(node.makeUniqueName(sliceName + "_o", false), VariableKind::Hidden);
            auto slice = std::make_unique<Equation>(&node, OP_SLICE, sliceName);
            slice->addBinding("i0", from, BindingKind::Input);
            slice->setConstant("index", toString(static_cast<unsigned long>(index)));
            slice->addBinding("o", element->getName(), BindingKind::Output);
            node.addEquation(std::move(slice));
            lowered.emplace(text, element->getName());
            from = element->getName();
        }
        return from;
    };
    const std::size_t count = node.getEquationCount();
    for (std::size_t e = 0; e < count; ++e) {
        Equation& equation = *node.getEquation(e);
        for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
            Binding& binding = equation.getBinding(i);
            if (binding.kind != BindingKind::Input || node.findVariable(binding.actual)) {
                continue;
            }
            std::string name;
            std::vector<std::size_t> indices;
            if (!parseElementReference(binding.actual, name, indices) || !node.findVariable(name)) {
                continue;
            }
            binding.actual = sliceOf(name, indices);
            binding.variable = nullptr;
        }
    }
}
