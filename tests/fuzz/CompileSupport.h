#pragma once
/// The checks that follow a compile in the program: every node of the unit
/// through the deep check and, when that passes, the preparation for
/// simulation with an operation code for every equation.

#include "FuzzSupport.h"
#include "compiler/BackEnd.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Flatten.h"
#include "compiler/Node.h"
#include "compiler/Types.h"
#include "compiler/Variable.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fuzzing {

constexpr std::size_t maxPreparedEquations = 20000;

/// The elements of the largest signal of the unit's nodes.
inline std::size_t largestSignal(const CompilationUnit& unit) {
    std::size_t largest = 1;
    for (const Node* node : unit.nodes) {
        for (std::size_t i = 0; i < node->getVariableCount(); ++i) {
            std::string base;
            std::vector<std::string> dimensions;
            splitType(node->getVariable(i)->getType(), base, dimensions);
            std::size_t elements = 1;
            for (const std::string& dimension : dimensions) {
                const long length = parseLong(dimension);
                elements *= length > 1 ? static_cast<std::size_t>(length) : 1;
                elements = std::min(elements, maxPreparedEquations + 1);
            }
            largest = std::max(largest, elements);
        }
    }
    return largest;
}

/// For a fixed text of a target that must compile.
[[noreturn]] inline void failWithMessages(const std::string& finding, const CompilerMessages& messages) {
    std::string text = finding;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        text += "\n" + messages.get(i)->text;
    }
    fail(text);
}

inline void prepareEveryNode(CompilationUnit* unit) {
    if (!unit || largestSignal(*unit) > maxPreparedEquations) {
        return;
    }
    for (Node* node : unit->nodes) {
        CompilerMessages messages;
        // Hierarchies and arrays that expand to many equations are valid
        // input, but preparing them takes seconds: left to the benchmarks.
        if (!node->checkRecursive(messages) || flattenedEquationCount(*node) > maxPreparedEquations) {
            continue;
        }
        std::unique_ptr<Node> flat = prepareFlatNode(*node, messages, IdentityRemoval::Remove,
                                                     StartFolding::Complete, Scalarization::Split);
        if (!flat) {
            continue;
        }
        for (std::size_t i = 0; i < flat->getEquationCount(); ++i) {
            if (!flat->getEquation(i)->isNativeCall()) {
                flat->getEquation(i)->getSimpleOperation();
            }
        }
    }
}

} // namespace fuzzing
