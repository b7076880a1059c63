#pragma once
/// Fetching ahead in the walks of the passes over a node's lists.
///
/// A node's signals and equations are separate blocks of the heap, which the
/// lists point at; on a model of a million equations they lie far outside
/// the caches, and a walk that reads each one waits for memory once an
/// element. Asking for the element a few places ahead (and, one step later,
/// for what its bindings name) lets those waits overlap. The hints change
/// nothing: a walk reads the same elements with or without them.

#include "compiler/Equation.h"
#include "compiler/Node.h"

#include <cstddef>

namespace fetch_ahead {

/// How many places ahead an element is fetched; what its bindings name is
/// fetched at half that distance, by when the element has arrived.
constexpr std::size_t distance = 16;

inline void fetch(const void* address) {
    __builtin_prefetch(address);
}

/// Every cache line of the object.
template <typename T> void fetchWhole(const T* object) {
    const char* first = reinterpret_cast<const char*>(object);
    for (std::size_t offset = 0; offset < sizeof(T); offset += 64) {
        fetch(first + offset);
    }
    fetch(first + sizeof(T) - 1);
}

/// The signals that the equation's bindings know.
inline void fetchSignals(const Equation& equation) {
    const std::size_t count = equation.getBindingCount();
    for (std::size_t i = 0; i < count; ++i) {
        if (const Variable* signal = equation.getBinding(i).variable()) {
            fetchWhole(signal);
        }
    }
}

/// For a walk that reads equation `pos` of the node.
inline void equations(const Node& node, std::size_t pos) {
    if (pos + distance < node.getEquationCount()) {
        fetch(node.getEquation(pos + distance));
    }
}

/// For a walk that reads equation `pos` and the signals its bindings know.
inline void equationsAndSignals(const Node& node, std::size_t pos) {
    equations(node, pos);
    if (pos + distance / 2 < node.getEquationCount()) {
        fetchSignals(*node.getEquation(pos + distance / 2));
    }
}

/// For a walk that reads signal `index` of the node.
inline void signals(const Node& node, std::size_t index) {
    if (index + distance < node.getVariableCount()) {
        fetch(node.getVariable(index + distance));
    }
}

} // namespace fetch_ahead
