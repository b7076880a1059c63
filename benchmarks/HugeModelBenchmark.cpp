// The back-end passes on huge models, phase by phase: flattening, removing
// identities, scalarizing and sorting, each reported in equations per second,
// and the heap that the prepared node holds per equation. Two inputs:
//
// - Doubling: 19 small Lustre nodes, each calling the one before twice, so
//   that about 1.2 KB of text flattens to over a million and a half equations.
// - Matrix: one equation on a 1000 x 1000 integer matrix, which scalarizes to
//   a million equations.
//
// Both lie below the size limits, so each phase should manage a million
// equations per second and the node should stay under 400 bytes an equation.

#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"

#include "BenchmarkMain.h"
#include "HeapSetup.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

namespace {

std::string doublingText() {
    std::string text = "node n0(x : int) returns (y : int); let y = x + 1; tel\n";
    for (int i = 1; i < 19; ++i) {
        const std::string callee = "n" + std::to_string(i - 1);
        text += "node n" + std::to_string(i) + "(x : int) returns (y : int); let y = " + callee + "(" +
                callee + "(x)); tel\n";
    }
    return text;
}

std::string matrixText() {
    return "node m(x : int^1000^1000) returns (y : int^1000^1000); let y = x + x; tel\n";
}

/// Bytes allocated: from the heap and, for large blocks, mapped on their own
/// (which blocks are mapped depends on what was freed before, so both count).
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/// The thread's processor time: the phases are timed by it, so that other
/// work on a shared machine does not distort the rates.
struct Clock {
    using time_point = double;
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
};

double seconds(double from, double to) {
    return to - from;
}

/// One run of the passes on a fresh flat copy: the seconds of each phase,
/// the equation counts, and the heap the passes held at the end and at most.
struct PassRun {
    double flatten = 0, identities = 0, scalarize = 0, sort = 0;
    std::size_t flatCount = 0, finalCount = 0, bytes = 0, peakBytes = 0;
    const char* failure = nullptr;
};

PassRun runPasses(Node& node) {
    PassRun run;
    CompilerMessages messages;
    const std::size_t heapBefore = heapInUse();
    const Clock::time_point t0 = Clock::now();
    std::unique_ptr<Node> flat = node.flatten(messages);
    const Clock::time_point t1 = Clock::now();
    if (!flat) {
        run.failure = "flatten failed";
        return run;
    }
    run.flatCount = flat->getEquationCount();
    // The heap is read between the phases, outside their times.
    std::size_t peak = heapInUse();
    const Clock::time_point s1 = Clock::now();
    flat->removeIdentities();
    const Clock::time_point t2 = Clock::now();
    peak = std::max(peak, heapInUse());
    const Clock::time_point s2 = Clock::now();
    const bool scalarized = flat->scalarize(messages);
    const Clock::time_point t3 = Clock::now();
    peak = std::max(peak, heapInUse());
    const Clock::time_point s3 = Clock::now();
    const bool sorted = flat->causalitySort(messages);
    const Clock::time_point t4 = Clock::now();
    run.finalCount = flat->getEquationCount();
    const std::size_t held = heapInUse();
    run.bytes = held - heapBefore;
    run.peakBytes = std::max(peak, held) - heapBefore;
    if (!scalarized || !sorted || messages.errorCount() != 0) {
        run.failure = "messages";
    }
    run.flatten = seconds(t0, t1);
    run.identities = seconds(s1, t2);
    run.scalarize = seconds(s2, t3);
    run.sort = seconds(s3, t4);
    return run;
}

void runPhases(benchmark::State& state, const std::string& text, const std::string& top) {
    Compiler compiler;
    compiler.compileLustre(text, "/bench/huge.lus");
    Node* node = compiler.findNode(top);
    if (!node || compiler.getMessages().errorCount() != 0) {
        state.SkipWithError("the model does not compile");
        return;
    }
    // One untimed run first, as in the reader's benchmark: the first touch of
    // fresh memory costs a page fault per 4 KB page, which on some virtual
    // machines outweighs the passes themselves. Its figures are kept apart
    // (cold_...), so that both the passes and that cost can be seen.
    keepFreedMemory();
    const PassRun cold = runPasses(*node);
    if (cold.failure) {
        state.SkipWithError(cold.failure);
        return;
    }
    state.counters["cold_flatten_eq/s"] = static_cast<double>(cold.flatCount) / cold.flatten;
    state.counters["cold_identities_eq/s"] = static_cast<double>(cold.flatCount) / cold.identities;
    state.counters["cold_scalarize_eq/s"] = static_cast<double>(cold.finalCount) / cold.scalarize;
    state.counters["cold_sort_eq/s"] = static_cast<double>(cold.finalCount) / cold.sort;
    PassRun total;
    PassRun last;
    for (auto _ : state) {
        last = runPasses(*node);
        if (last.failure) {
            state.SkipWithError(last.failure);
            return;
        }
        total.flatten += last.flatten;
        total.identities += last.identities;
        total.scalarize += last.scalarize;
        total.sort += last.sort;
        state.SetIterationTime(last.flatten + last.identities + last.scalarize + last.sort);
    }
    const double n = static_cast<double>(state.iterations());
    const auto flatCount = static_cast<double>(last.flatCount);
    const auto finalCount = static_cast<double>(last.finalCount);
    state.counters["flat_eq"] = flatCount;
    state.counters["final_eq"] = finalCount;
    state.counters["flatten_eq/s"] = flatCount * n / total.flatten;
    state.counters["identities_eq/s"] = flatCount * n / total.identities;
    state.counters["scalarize_eq/s"] = finalCount * n / total.scalarize;
    state.counters["sort_eq/s"] = finalCount * n / total.sort;
    // Held by the prepared node per final equation, and the most the passes
    // held at once per flattened (or, for arrays, scalar) equation.
    state.counters["bytes/eq"] = static_cast<double>(last.bytes) / finalCount;
    state.counters["peak_bytes/eq"] = static_cast<double>(last.peakBytes) / std::max(flatCount, finalCount);
}

void BM_HugeDoubling(benchmark::State& state) {
    state.counters["source_bytes"] = static_cast<double>(doublingText().size());
    runPhases(state, doublingText(), "n18");
}

void BM_HugeMatrix(benchmark::State& state) {
    runPhases(state, matrixText(), "m");
}

} // namespace

BENCHMARK(BM_HugeDoubling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HugeMatrix)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    restartWithLargePages(argv);
    return runBenchmarks(argc, argv);
}
