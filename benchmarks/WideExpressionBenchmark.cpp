// Compiling one very wide Lustre expression: a sum of N inputs,
//
//   node wide(x1, x2, ..., xN : int) returns (y : int); let y = x1 + x2 + ... + xN; tel
//
// which the reader turns into a left-deep chain: N identities and N - 1
// additions, each feeding the next. Every step of a compile runs on it:
// reading and the node checks (the compiler's compileLustre, which also
// infers the types and removes the identities), then the back-end passes
// (flatten, identities, scalarize, sort, the per-type table). Timed at 10^5
// and 10^6 terms, so that the growth between them shows whether each step
// stays linear: each should manage a million equations a second, and the
// compiled node should stay under 400 bytes an equation, as on the huge
// models (HugeModelBenchmark).
//
// An equation here is one addition of the chain (N - 1 of them), the figure
// the user sees in the prepared node; the reader builds about twice as many
// before the identities go. Counters: compile_eq/s (compileLustre),
// prepare_eq/s (the back end), eq/s (both); compiled_bytes/eq and
// prepared_bytes/eq (what each node holds); compile_peak_bytes/eq and
// prepare_peak_bytes/eq (the most each step held at once beyond what was
// there before it, counted at every allocation, as the huge-model passes
// count theirs: the prepared node's figure leaves out the compiled node it
// is made from); cold_compile_eq/s (the first compile, page faults included).

#include "compiler/BackEnd.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"

#include "BenchmarkMain.h"
#include "HeapSetup.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>

namespace {

std::string wideSumText(int terms) {
    std::string text;
    text.reserve(static_cast<std::size_t>(terms) * 20 + 100);
    text += "node wide(";
    for (int i = 1; i <= terms; ++i) {
        if (i > 1) {
            text += ", ";
        }
        text += 'x';
        text += std::to_string(i);
    }
    text += " : int) returns (y : int);\nlet\n  y = ";
    for (int i = 1; i <= terms; ++i) {
        if (i > 1) {
            text += " + ";
        }
        text += 'x';
        text += std::to_string(i);
    }
    text += ";\ntel\n";
    return text;
}

/// The bytes that operator new has handed out and not yet had back, and the
/// most of them at once since the last `resetPeak` (sampling the heap between
/// the steps would miss what a step holds only while it runs).
std::size_t g_live = 0;
std::size_t g_peak = 0;

std::size_t heapInUse() {
    return g_live;
}

void resetPeak() {
    g_peak = g_live;
}

/// The thread's processor time, in seconds.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// One compile of the text and one preparation of its node: the seconds of
/// each, the equations of the prepared node, and the heap held by the
/// compiled and the prepared node (each alone) and at most during the run.
struct WideRun {
    double compile = 0, prepare = 0;
    std::size_t equations = 0, compiledBytes = 0, preparedBytes = 0, compilePeak = 0, preparePeak = 0;
    const char* failure = nullptr;
};

WideRun runOnce(const std::string& text) {
    WideRun run;
    const std::size_t heapBefore = heapInUse();
    resetPeak();
    auto compiler = std::make_unique<Compiler>();
    const double t0 = threadSeconds();
    compiler->compileLustre(text, "/bench/wide.lus");
    const double t1 = threadSeconds();
    Node* node = compiler->findNode("wide");
    if (!node || compiler->getMessages().errorCount() != 0) {
        run.failure = "the model does not compile";
        return run;
    }
    const std::size_t compiled = heapInUse();
    run.compilePeak = g_peak - heapBefore;
    resetPeak();
    CompilerMessages messages;
    const double t2 = threadSeconds();
    std::unique_ptr<Node> flat = prepareFlatNode(*node, messages, IdentityRemoval::Remove,
                                                 StartFolding::Complete, Scalarization::Split);
    const double t3 = threadSeconds();
    if (!flat) {
        run.failure = "the node does not prepare";
        return run;
    }
    const std::size_t prepared = heapInUse();
    run.equations = flat->getEquationCount();
    run.compile = t1 - t0;
    run.prepare = t3 - t2;
    run.compiledBytes = compiled - heapBefore;
    run.preparedBytes = prepared - compiled;
    run.preparePeak = g_peak - compiled;
    return run;
}

void BM_WideSum(benchmark::State& state) {
    const int terms = static_cast<int>(state.range(0));
    const std::string text = wideSumText(terms);
    // One untimed run first, as in the other large-model benchmarks: the
    // first touch of fresh memory costs a page fault per page.
    keepFreedMemory();
    const WideRun cold = runOnce(text);
    if (cold.failure) {
        state.SkipWithError(cold.failure);
        return;
    }
    state.counters["cold_compile_eq/s"] = static_cast<double>(cold.equations) / cold.compile;
    WideRun total;
    WideRun last;
    for (auto _ : state) {
        last = runOnce(text);
        if (last.failure) {
            state.SkipWithError(last.failure);
            return;
        }
        total.compile += last.compile;
        total.prepare += last.prepare;
        state.SetIterationTime(last.compile + last.prepare);
    }
    const double n = static_cast<double>(state.iterations());
    const auto equations = static_cast<double>(last.equations);
    state.counters["eq"] = equations;
    state.counters["source_bytes"] = static_cast<double>(text.size());
    state.counters["compile_eq/s"] = equations * n / total.compile;
    state.counters["prepare_eq/s"] = equations * n / total.prepare;
    state.counters["eq/s"] = equations * n / (total.compile + total.prepare);
    state.counters["compiled_bytes/eq"] = static_cast<double>(last.compiledBytes) / equations;
    state.counters["prepared_bytes/eq"] = static_cast<double>(last.preparedBytes) / equations;
    state.counters["compile_peak_bytes/eq"] = static_cast<double>(last.compilePeak) / equations;
    state.counters["prepare_peak_bytes/eq"] = static_cast<double>(last.preparePeak) / equations;
}

} // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) {
        throw std::bad_alloc();
    }
    g_live += malloc_usable_size(p);
    g_peak = std::max(g_peak, g_live);
    return p;
}

void operator delete(void* p) noexcept {
    if (p) {
        g_live -= malloc_usable_size(p);
        std::free(p);
    }
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

BENCHMARK(BM_WideSum)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

int main(int argc, char** argv) {
    restartWithLargePages(argv);
    return runBenchmarks(argc, argv);
}
