// The typing of concatenations and slices, and the lowering of element and
// range references into slices before a node is typed.

#include "compiler/Arrays.h"
#include "compiler/MessageIds.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Flatten.h"
#include "compiler/Node.h"
#include "compiler/Scalarize.h"
#include "compiler/Types.h"
#include "compiler/Variable.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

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

bool hasDimensions(const std::string& type) {
    return type.find('^') != std::string::npos;
}

/// The length of a concatenation operand: its one dimension, 1 for a resolved
/// scalar, 0 for more dimensions (or a dimension below 1), -1 while unknown.
long operandLength(const Variable& operand) {
    if (!hasDimensions(operand.getType())) {
        return operand.isResolved() ? 1 : -1;
    }
    const long length = lengthOf(operand.getType());
    return length < 1 ? 0 : length;
}

} // namespace

int Equation::resolveConcatType(CompilerMessages& messages) {
    Variable* first = getVariable("i0", &messages);
    Variable* second = getVariable("i1", &messages);
    Variable* whole = getVariable("o", &messages);
    if (!first || !second) {
        return 0;
    }
    // Types flow both ways: the elements' base to the array and back, the
    // lengths of any two of the three to the third. A literal such as 0 in
    // [0, 0] learns its type from the array it is written into.
    // A side that only constants make gives way to the others, so that
    // where they clash the message names the constant ([true, x] on ints).
    Variable* sides[3] = {first, second, whole};
    std::stable_partition(std::begin(sides), std::end(sides),
                          [](const Variable* side) { return side && !side->isWrittenConstant(); });
    std::string base = "any";
    for (Variable* side : sides) {
        if (!side) {
            continue;
        }
        std::string sideBase;
        std::vector<std::string> dimensions;
        splitType(side->getType(), sideBase, dimensions);
        std::string unified;
        if (!unifyTypes(base, sideBase, unified)) {
            // Reports the clash.
            return unifyVariableType(side, base);
        }
        base = unified;
    }
    int changed = 0;
    for (Variable* side : {first, second, whole}) {
        // A side whose dimensions are not known yet keeps its type, so that
        // it is not taken for a scalar.
        if (side && hasDimensions(side->getType())) {
            changed += unifyVariableType(side, base);
        }
    }
    const long firstLength = operandLength(*first);
    const long secondLength = operandLength(*second);
    const long wholeLength = whole && hasDimensions(whole->getType()) ? lengthOf(whole->getType()) : -1;
    if (firstLength == 0 || secondLength == 0) {
        reportTypeError(MessageId::ConcatenationDimensions, describedAs("Concatenation") + " of node " +
                                                                ownerName() + " needs operands with one dimension.");
        return changed;
    }
    auto lengthType = [&base](long length) { return base + "^" + toString(length); };
    if (firstLength > 0 && secondLength > 0) {
        return changed + unifyVariableType(whole, lengthType(firstLength + secondLength));
    }
    if (wholeLength > 0 && firstLength > 0) {
        if (wholeLength <= firstLength) {
            return changed + unifyVariableType(whole, lengthType(firstLength + 1));
        }
        return changed + unifyVariableType(second, lengthType(wholeLength - firstLength));
    }
    if (wholeLength > 0 && secondLength > 0) {
        if (wholeLength <= secondLength) {
            return changed + unifyVariableType(whole, lengthType(secondLength + 1));
        }
        return changed + unifyVariableType(first, lengthType(wholeLength - secondLength));
    }
    return changed;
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
        const Node* holder = sliced->getOwner();
        const std::string named = holder ? holder->describeSignal(*sliced) : std::string(sliced->getName());
        reportTypeError(MessageId::SliceNeedsArray, describedAs("Slice") + " of node " + ownerName() +
                                                        " needs an array, but " +
                                                        (named.starts_with("signal ") ? named.substr(7) : named) +
                                                        " is " + sliced->getType() + ".");
        return 0;
    }
    std::string type = base;
    for (std::size_t i = 1; i < dimensions.size(); ++i) {
        type += "^" + dimensions[i];
    }
    return unifyVariableType(getVariable("o", &messages), type);
}

namespace {

/// Splits a range reference "name[1..2]" or "name[0][1..2]" into the signal
/// name, the plain indices before the range and the range's bounds; false for
/// any other text (bounds that are no plain decimal numbers included).
bool parseRangeReference(std::string_view text, std::string& name, std::vector<std::size_t>& indices,
                         std::size_t& first, std::size_t& last) {
    const std::size_t open = text.rfind('[');
    if (open == std::string_view::npos || text.back() != ']') {
        return false;
    }
    const std::string inner(text.substr(open + 1, text.size() - open - 2));
    const std::size_t dots = inner.find("..");
    if (dots == std::string::npos) {
        return false;
    }
    // Each bound read as the last index of an element reference.
    const std::string prefix(text.substr(0, open));
    std::vector<std::size_t> upper;
    if (!parseElementReference(prefix + "[" + inner.substr(0, dots) + "]", name, indices) ||
        !parseElementReference(prefix + "[" + inner.substr(dots + 2) + "]", name, upper)) {
        return false;
    }
    first = indices.back();
    last = upper.back();
    indices.pop_back();
    return true;
}

/// The number of elements a range can name at its place in a signal of the
/// given type: the length of the dimension after the `depth` indices before
/// it. 0 when a resolved type has no such dimension (a scalar, or all its
/// dimensions indexed already); -1 while the type is not resolved, when only
/// the split node knows.
long rangeCapacity(const std::string& type, std::size_t depth) {
    if (!isResolvedType(type)) {
        return -1;
    }
    std::string base;
    std::vector<std::string> dimensions;
    splitType(type, base, dimensions);
    return depth < dimensions.size() ? parseLong(dimensions[depth]) : 0;
}

} // namespace

void lowerElementReferences(Node& node) {
    // Reference text (a prefix such as m[1] included) -> the hidden signal that holds it.
    std::unordered_map<std::string, std::string> lowered;
    // A hidden signal and the equation that drives it from the inputs given
    // (a slice also takes the index of its element).
    // The equation that computes each result, for the note of what it reads.
    std::unordered_map<std::string, const Equation*> drivers;
    auto driverOf = [&drivers](std::string_view result) -> const Equation* {
        const auto found = drivers.find(std::string(result));
        return found == drivers.end() ? nullptr : found->second;
    };
    auto derive = [&node, &drivers](Operation operation, const char* base, const std::string& first,
                                    const std::string* second, const std::string* index = nullptr) {
        const std::string equationName = node.makeUniqueName(base, true);
        Variable* result =
            node.addVariable(node.makeUniqueName(equationName + "_o", false), VariableKind::Hidden);
        auto equation = std::make_unique<Equation>(&node, operation, equationName);
        equation->addBinding("i0", first, BindingKind::Input);
        if (second) {
            equation->addBinding("i1", *second, BindingKind::Input);
        }
        if (index) {
            equation->setConstant("index", *index);
        }
        equation->addBinding("o", result->getName(), BindingKind::Output);
        drivers[std::string(result->getName())] = equation.get();
        node.addEquation(std::move(equation));
        return std::string(result->getName());
    };
    auto sliceOf = [&derive, &lowered](const std::string& name, const std::vector<std::size_t>& indices) {
        std::string from = name;
        std::string text = name;
        for (std::size_t index : indices) {
            const std::string indexText = toString(static_cast<unsigned long>(index));
            text += '[';
            text += indexText;
            text += ']';
            auto found = lowered.find(text);
            if (found != lowered.end()) {
                from = found->second;
                continue;
            }
            from = derive(OP_SLICE, "Slice", from, nullptr, &indexText);
            lowered.emplace(text, from);
        }
        return from;
    };
    // A range is its elements joined as an array literal of them is:
    // v[1..3] reads as [v[1], v[2], v[3]].
    auto rangeOf = [&](const std::string& text, const std::string& name, std::vector<std::size_t> indices,
                       std::size_t first, std::size_t last) {
        auto found = lowered.find(text);
        if (found != lowered.end()) {
            return found->second;
        }
        std::string joined;
        indices.push_back(first);
        for (std::size_t index = first; index <= last; ++index) {
            indices.back() = index;
            const std::string element = derive(OP_ARRAY, "Array", sliceOf(name, indices), nullptr);
            joined = joined.empty() ? element : derive(OP_CONCAT, "Concat", joined, &element);
        }
        lowered.emplace(text, joined);
        return joined;
    };
    const std::size_t count = node.getEquationCount();
    for (std::size_t e = 0; e < count; ++e) {
        Equation& equation = *node.getEquation(e);
        for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
            Binding& binding = equation.getBinding(i);
            if (binding.kind != BindingKind::Input || binding.variable() ||
                node.findVariable(binding.actual())) {
                continue;
            }
            std::string name;
            std::vector<std::size_t> indices;
            std::size_t first = 0;
            std::size_t last = 0;
            if (parseElementReference(binding.actual(), name, indices)) {
                if (node.findVariable(name)) {
                    const std::string text(binding.actual());
                    binding.setActual(sliceOf(name, indices));
                    node.noteReadAs(binding.variable() ? binding.variable()
                                                       : node.findVariable(binding.actual()),
                                    text, driverOf(binding.actual()));
                }
            } else if (parseRangeReference(binding.actual(), name, indices, first, last) && first <= last &&
                       last - first < maxFlattenedSize) {
                const Variable* array = node.findVariable(name);
                if (!array) {
                    continue;
                }
                // Checked before any element is made: a range costs no more
                // than the elements its array has.
                const long capacity = rangeCapacity(array->getType(), indices.size());
                if (capacity >= 0 && last >= static_cast<std::size_t>(capacity)) {
                    // Reported by the look-ups of the checks, now and before
                    // every simulation or generation, with the equation that reads it.
                    node.refuseReference(std::string(binding.actual()), "the range " +
                                                                            std::string(binding.actual()) +
                                                                            " lies outside " + name);
                    continue;
                }
                const std::string text(binding.actual());
                binding.setActual(rangeOf(text, name, indices, first, last));
                node.noteReadAs(node.findVariable(binding.actual()), text, driverOf(binding.actual()));
            }
        }
    }
}
