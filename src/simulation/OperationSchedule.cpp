// The order that runs an instant's operations grouped by kind.

#include "simulation/OperationSchedule.h"

#include "compiler/SimpleOperation.h"

#include <numeric>

ScalarType operandType(int32_t code, int operand) {
    return simpleOperationRow(code).operands[operand];
}

ScalarType resultType(int32_t code) {
    return simpleOperationRow(code).result;
}

namespace {

// The table's own order 0, 1, ..., n - 1, given back wherever the operations cannot be scheduled.
std::vector<uint32_t> tableOrder(std::size_t n) {
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    return order;
}

} // namespace

// A topological sort with one queue of ready operations per code. It finds the writer of each
// register, counts for each operation how many of its operands are still to be written, and then
// takes ready operations one by one, each releasing the readers of its result.
std::vector<uint32_t> scheduleOperations(std::span<const SimulatorOperation> operations,
                                         const uint32_t (&counts)[scalarTypeCount]) {
    const std::size_t n = operations.size();
    constexpr uint32_t noWriter = UINT32_MAX;
    // Who writes each register of each file.
    std::vector<uint32_t> writers[scalarTypeCount];
    for (std::size_t t = 0; t < scalarTypeCount; ++t) {
        writers[t].assign(counts[t], noWriter);
    }
    for (std::size_t k = 0; k < n; ++k) {
        const ScalarType type = resultType(operations[k].code);
        const int32_t d = operations[k].destination;
        if (type == ScalarType::None || d < 0 || uint32_t(d) >= counts[typeIndex(type)]) {
            return tableOrder(n);
        }
        writers[typeIndex(type)][std::size_t(d)] = uint32_t(k);
    }
    // Edges from each writer to its readers in the same instant, as
    // compressed rows: first the number of readers of each operation.
    std::vector<uint32_t> pending(n, 0);
    std::vector<uint32_t> start(n + 1, 0);
    // Visits the writer of each operand and returns false for a register outside its file. An
    // operation that reads one register twice visits its writer twice; the count in pending and
    // the entries in readers both include the repeat, so they agree.
    auto forEachWriter = [&](std::size_t k, auto&& visit) {
        const SimulatorOperation& op = operations[k];
        const int32_t registers[3] = {op.src1, op.src2, op.condition};
        for (int o = 0; o < 3; ++o) {
            const ScalarType type = operandType(op.code, o);
            if (type == ScalarType::None) {
                continue;
            }
            const int32_t reg = registers[o];
            if (reg < 0 || uint32_t(reg) >= counts[typeIndex(type)]) {
                return false;
            }
            const uint32_t writer = writers[typeIndex(type)][std::size_t(reg)];
            // A register nobody writes in this instant is ready from the start, and an operation
            // that reads its own destination must not wait for itself.
            if (writer != noWriter && writer != k) {
                visit(writer);
            }
        }
        return true;
    };
    for (std::size_t k = 0; k < n; ++k) {
        if (!forEachWriter(k, [&](uint32_t w) {
                // Counted one place further on, so that the running sum makes start[w] the first
                // entry of w. In the header's example the counts 0, 1, 0, 1, 0 become 0, 1, 1, 2,
                // 2: operation 0 has reader 1, operation 2 has reader 3.
                ++start[w + 1];
                ++pending[k];
            })) {
            return tableOrder(n);
        }
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<uint32_t> readers(start[n]);
    {
        // A copy serves as the write positions, because start must stay intact for the loop that
        // releases readers.
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < n; ++k) {
            forEachWriter(k, [&](uint32_t w) { readers[fill[w]++] = uint32_t(k); });
        }
    }

    // Ready operations, one queue per code (first in, first out, so that
    // the table's order shows through where nothing else decides).
    constexpr int32_t codeCount = SOP_COUNT + 1; // the last one takes invalid codes
    auto bucketOf = [](int32_t code) { return isSimpleOperation(code) ? code : int32_t(SOP_COUNT); };
    std::vector<uint32_t> queue[codeCount];
    std::size_t head[codeCount] = {};
    for (std::size_t k = 0; k < n; ++k) {
        if (pending[k] == 0) {
            queue[bucketOf(operations[k].code)].push_back(uint32_t(k));
        }
    }
    auto ready = [&](int32_t code) { return queue[code].size() - head[code]; };
    int32_t followedLast[codeCount];
    std::fill(std::begin(followedLast), std::end(followedLast), -1);

    std::vector<uint32_t> order;
    order.reserve(n);
    int32_t current = -1;
    while (order.size() < n) {
        int32_t next = -1;
        if (current >= 0 && ready(current) != 0) {
            next = current;
        } else if (current >= 0 && followedLast[current] >= 0 && ready(followedLast[current]) != 0) {
            next = followedLast[current];
        } else {
            std::size_t most = 0;
            for (int32_t c = 0; c < codeCount; ++c) {
                // On a tie the lowest code wins, which keeps the result the same from run to run.
                if (ready(c) > most) {
                    most = ready(c);
                    next = c;
                }
            }
            if (next < 0) {
                // Operations remain but none is ready, so they wait for each other; the partial
                // order is thrown away.
                return tableOrder(n); // a cycle
            }
        }
        if (current >= 0 && next != current) {
            followedLast[current] = next;
        }
        current = next;
        const uint32_t k = queue[next][head[next]++];
        order.push_back(k);
        for (uint32_t e = start[k]; e < start[k + 1]; ++e) {
            const uint32_t reader = readers[e];
            // The last missing operand has been written. In the header's example operation 0
            // releases 1, but the other add is still ready and runs first, releasing 3; then both
            // compares follow.
            if (--pending[reader] == 0) {
                queue[bucketOf(operations[reader].code)].push_back(reader);
            }
        }
    }
    return order;
}
