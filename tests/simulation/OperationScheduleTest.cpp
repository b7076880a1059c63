/*
 * Checks that the order chosen for the operations of one instant groups operations of the same
 * code without letting one run ahead of an operation whose result it reads. The schedule is a list
 * of indices into the operation table, so the table itself keeps its order. Hand-made tables cover
 * grouping, chains and tables that cannot be scheduled; the last test compiles a node and checks
 * that a fault is still reported by table order.
 */
#include "simulation/OperationSchedule.h"
#include "compiler/SimpleOperation.h"
#include "simulation/SimulationFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Operands that a test leaves out refer to register 0. That is harmless for operations that do not
// use them, since operandType then gives None and no dependency follows.
SimulatorOperation op(int32_t code, int32_t d, int32_t s1 = 0, int32_t s2 = 0, int32_t c = 0) {
    SimulatorOperation o;
    o.code = code;
    o.destination = d;
    o.src1 = s1;
    o.src2 = s2;
    o.condition = c;
    return o;
}

/// True when every operation runs after the writers of what it reads in the same instant.
bool respectsDependencies(const std::vector<SimulatorOperation>& ops, const std::vector<uint32_t>& order) {
    // The inverse of order: position[k] is the place at which operation k runs. For the order 0,
    // 2, 1, 3 operation 2 has position 1.
    std::vector<std::size_t> position(ops.size());
    for (std::size_t p = 0; p < order.size(); ++p) {
        position[order[p]] = p;
    }
    for (std::size_t k = 0; k < ops.size(); ++k) {
        const int32_t regs[3] = {ops[k].src1, ops[k].src2, ops[k].condition};
        for (int o = 0; o < 3; ++o) {
            const ScalarType type = operandType(ops[k].code, o);
            // Registers are numbered separately for each type, so a writer counts if both the
            // number and the type agree: integer register 1 and bool register 1 are different
            // places.
            for (std::size_t w = 0; type != ScalarType::None && w < ops.size(); ++w) {
                if (ops[w].destination == regs[o] && resultType(ops[w].code) == type &&
                    position[w] > position[k]) {
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

TEST(OperationSchedule, GroupsLikeOperationsWithoutBreakingDependencies) {
    // The example of the header: two adds, then the two compares that read them.
    const std::vector<SimulatorOperation> pairs = {op(SOP_ADD_INT, 1, 0, 0), op(SOP_LESS_INT, 0, 1, 0),
                                                   op(SOP_ADD_INT, 2, 0, 0), op(SOP_LESS_INT, 1, 2, 0)};
    // The second argument holds the register counts for bool, int and real. Here bool registers 0
    // and 1 and integer registers 0 to 2 are in use, hence 2, 3, 0.
    EXPECT_EQ(scheduleOperations(pairs, {2, 3, 0}), (std::vector<uint32_t>{0, 2, 1, 3}));

    // A chain that allows no change, interleaved with independent work of
    // another kind; previous values read nothing of the instant.
    const std::vector<SimulatorOperation> chain = {
        op(SOP_PRE_INT, 0, 3),     op(SOP_ADD_INT, 1, 0, 0),   op(SOP_VALUE_REAL, 0),
        op(SOP_LESS_INT, 0, 1, 0), op(SOP_ADD_INT, 2, 1, 0),   op(SOP_ADD_REAL, 1, 0, 0),
        op(SOP_NOT, 1, 0),         op(SOP_IF_INT, 3, 2, 1, 1), op(SOP_ADD_REAL, 2, 1, 0),
        op(SOP_ADD_INT, 4, 3, 3),
    };
    const std::vector<uint32_t> order = scheduleOperations(chain, {2, 5, 3});
    // The length must be right before the permutation check and the lookups by position below,
    // which read ten entries.
    ASSERT_EQ(order.size(), chain.size());
    EXPECT_TRUE(std::is_permutation(order.begin(), order.end(),
                                    std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}.begin()));
    EXPECT_TRUE(respectsDependencies(chain, order));
    // The two real additions depend only on each other and on a value: they run together.
    std::vector<std::size_t> reals;
    for (std::size_t p = 0; p < order.size(); ++p) {
        if (chain[order[p]].code == SOP_ADD_REAL) {
            reals.push_back(p);
        }
    }
    // There are two real additions and their positions were collected in rising order, so a
    // distance of 1 means that they are neighbours.
    EXPECT_EQ(reals.back() - reals.front(), 1u);
}

TEST(OperationSchedule, KeepsTheTableOrderForRegistersOutOfRangeOrACycle) {
    const std::vector<SimulatorOperation> outOfRange = {op(SOP_ADD_INT, 1, 0, 0), op(SOP_ADD_INT, 0, 7, 0)};
    // With two integer registers, register 7 is out of range.
    EXPECT_EQ(scheduleOperations(outOfRange, {0, 2, 0}), (std::vector<uint32_t>{0, 1}));
    const std::vector<SimulatorOperation> cycle = {op(SOP_ADD_INT, 1, 0, 0), op(SOP_ADD_INT, 0, 1, 1),
                                                   op(SOP_LESS_INT, 0, 0, 1)};
    // The first addition reads register 0, which the second writes, and the second reads register
    // 1, which the first writes, so neither can go first.
    EXPECT_EQ(scheduleOperations(cycle, {1, 2, 0}), (std::vector<uint32_t>{0, 1, 2}));
}

TEST(OperationSchedule, TwoFaultsInOneInstantAreReportedInTheTablesOrder) {
    // The engine may run operations in another order; which fault it names
    // still follows the operation table.
    SimulationFixture sim;
    // Both divisors are 0 at instant 0. The expected columns 90 and 103 count characters in this
    // joined text, so a change of its spacing changes them.
    ASSERT_TRUE(sim.start("node m() returns (q : real, r : int); var z : int; var y : real; "
                          "let z = 0; y = 0.0; q = 1.0 / y; r = 1 div z; tel",
                          "m"))
        << sim.messageText();
    const std::vector<SimulatorOperation>& ops = sim.model.getOperations();
    // Index of the first operation with this code, or the size of the table when there is none.
    const auto at = [&](int32_t code) {
        return std::find_if(ops.begin(), ops.end(),
                            [&](const SimulatorOperation& o) { return o.code == code; }) -
               ops.begin();
    };
    const bool realFirst = at(SOP_DIV_REAL) < at(SOP_DIV_INT);
    std::string error;
    try {
        sim.run(1);
    } catch (const ApplicationException& e) {
        error = e.what();
    }
    EXPECT_EQ(error, realFirst ? "Math error at instant 0 for variable q in expression '1.0 / y' at line 1, "
                                 "column 90 of node m: Floating point division by zero"
                               : "Math error at instant 0 for variable r in expression '1 div z' at line 1, "
                                 "column 103 of node m: Division by zero");
}
