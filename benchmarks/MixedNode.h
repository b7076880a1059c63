/*
 * Builds a synthetic dataflow node with no inputs: a counter drives everything, and a chain of
 * derived signals hangs off it. Signals are declared and equations added through the testing_nodes
 * helpers, tracked by name only. Each new equation reads names that already exist, so apart from
 * the counter's own feedback through a previous value the graph has no cycle. The caller receives
 * ownership of the finished node.
 */
#pragma once
/// The node the engine and code-generator benchmarks share, so that their
/// nanoseconds per operation compare the same work.

#include "compiler/Node.h"
#include "compiler/NodeBuilder.h"
#include "compiler/Variable.h"

#include <memory>
#include <string>

namespace bench_nodes {

using testing_nodes::primitive;

// Puts the type before the kind so that calls for locals can leave the kind out.
inline void declare(Node& node, const std::string& name, const char* type,
                    VariableKind kind = VariableKind::Local) {
    testing_nodes::declare(node, name, kind, type);
}

/// A counter, its real copy, then `count` equations cycling through int,
/// real and bool arithmetic, comparisons, selections and previous values,
/// each reading the latest signals of its types. Every value stays finite.
inline std::unique_ptr<Node> mixedNode(int count) {
    auto node = std::make_unique<Node>("mixed");
    declare(*node, "cnt", "int", VariableKind::Output);
    declare(*node, "pcnt", "int");
    declare(*node, "one", "int");
    declare(*node, "seed", "real");
    primitive(*node, OP_VALUE, "One", {{"o", "one"}, {"value", "1"}});
    // Reading cnt before its own equation is listed closes no instant loop, because OP_PRE yields
    // the preceding step's value: pcnt is 0 then 1 while cnt is 1 then 2.
    primitive(*node, OP_PRE, "PreCnt", {{"o", "pcnt"}, {"i0", "cnt"}, {"initial", "0"}});
    primitive(*node, OP_ADD, "Cnt", {{"o", "cnt"}, {"i0", "pcnt"}, {"i1", "one"}});
    primitive(*node, OP_REAL, "Seed", {{"o", "seed"}, {"i0", "cnt"}});
    // Names of the two newest int signals, the newest real and the newest bool; each equation
    // moves its type's names on.
    std::string i1 = "cnt", i2 = "pcnt", r = "seed", b = "b0";
    declare(*node, b, "bool");
    primitive(*node, OP_LESS, "B0", {{"o", b}, {"i0", "pcnt"}, {"i1", "cnt"}});
    for (int k = 0; k < count; ++k) {
        const std::string name = "s" + std::to_string(k);
        const std::string eq = "e" + std::to_string(k);
        switch (k % 10) {
        case 0:
        case 1:
        case 6:
        case 8:
        case 9: {
            declare(*node, name, "int");
            if (k % 10 == 0) {
                primitive(*node, OP_ADD, eq, {{"o", name}, {"i0", i1}, {"i1", "cnt"}});
            } else if (k % 10 == 1) {
                primitive(*node, OP_SUB, eq, {{"o", name}, {"i0", i1}, {"i1", i2}});
            } else if (k % 10 == 6) {
                // The bool goes in i2 as the selector, after the two values to choose from.
                primitive(*node, OP_IF, eq, {{"o", name}, {"i0", "cnt"}, {"i1", i1}, {"i2", b}});
            } else if (k % 10 == 8) {
                primitive(*node, OP_PRE, eq, {{"o", name}, {"i0", i1}, {"initial", "3"}});
            } else {
                primitive(*node, OP_MULT, eq, {{"o", name}, {"i0", i1}, {"i1", i2}});
            }
            // Must run before i1 changes, or both names would match and s1, which is s0 - cnt,
            // would become s0 - s0.
            i2 = i1;
            i1 = name;
            break;
        }
        case 2:
        case 3:
        case 7: {
            declare(*node, name, "real");
            if (k % 10 == 2) {
                primitive(*node, OP_GAIN, eq, {{"o", name}, {"i0", r}, {"gain", "0.5"}});
            } else if (k % 10 == 3) {
                primitive(*node, OP_ADD, eq, {{"o", name}, {"i0", r}, {"i1", "seed"}});
            } else {
                primitive(*node, OP_IF, eq, {{"o", name}, {"i0", "seed"}, {"i1", r}, {"i2", b}});
            }
            r = name;
            break;
        }
        // Remainders 4 and 5, the comparisons that feed the selections at 6 and 7.
        default: {
            declare(*node, name, "bool");
            if (k % 10 == 4) {
                primitive(*node, OP_LESS, eq, {{"o", name}, {"i0", i1}, {"i1", "cnt"}});
            } else {
                primitive(*node, OP_GREATER, eq, {{"o", name}, {"i0", r}, {"i1", "seed"}});
            }
            b = name;
        }
        }
    }
    return node;
}

} // namespace bench_nodes
