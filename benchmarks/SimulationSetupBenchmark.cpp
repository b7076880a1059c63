// Simulate's set-up where a model grows in one direction, each model compiled
// from Lustre first (not timed), then started and run as a user's first
// Simulate starts and runs it:
//
// - BM_StartWideChain: a chain of N equations (`s1 = x + 1.0; s2 = s1 + 1.0;
//   ...`, two reals each with the constant) started with the default
//   options, and its first 16 instants. At 100,000 equations the default
//   192 MB holds some 240 rows; the model must start and run as many
//   instants as they hold (`held`; aim: set-up and instants grow linearly
//   with N).
// - BM_StartDeepCalls: a chain of D nodes, each calling the one before,
//   started and run for 16 instants (aim: 3,200 deep within 6 times 800
//   deep, in time and memory, and 6,400 within 6 times 1,600).
//
// `peak_MiB` is the process's peak resident memory when the benchmark ends,
// `setup_MiB` that peak less the resident memory before the first start
// (the compiled model and the program): run one size per process
// (--benchmark_filter=BM_StartDeepCalls/3200/) for the figures of that size
// alone.

#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"
#include "foundation/Options.h"
#include "simulation/SimulatorModel.h"
#include "simulation/WideChain.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace {

std::string deepCalls(int depth) {
    std::string text = "node level0(x : int) returns (y : int); let y = x + 1; tel\n";
    for (int k = 1; k <= depth; ++k) {
        text += "node level" + std::to_string(k) + "(x : int) returns (y : int); let y = level" +
                std::to_string(k - 1) + "(x) + 1; tel\n";
    }
    return text;
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double residentMiB() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/// Starts `top` of the compiled text with the default options and runs
/// `instants`, timing both; the start's failure skips the benchmark with its
/// text. With `countHeld`, an untimed run afterwards counts the instants the
/// budget holds (`held`).
enum class CountHeld { No, Yes };
void startAndRun(benchmark::State& state, const std::string& text, const std::string& top, int instants,
                 CountHeld countHeld = CountHeld::No) {
    Compiler compiler;
    compiler.compileLustre(text, "model.lus");
    Node* node = compiler.findNode(top);
    if (!node || compiler.getMessages().errorCount() != 0) {
        state.SkipWithError("the model does not compile");
        return;
    }
    Options options;
    const double before = residentMiB();
    for (auto _ : state) {
        SimulatorModel model;
        model.setOptions(&options);
        CompilerMessages messages;
        try {
            if (!model.start(*node, 0.001f, messages)) {
                state.SkipWithError("start failed");
                return;
            }
            model.run(instants);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
        benchmark::DoNotOptimize(model.getInstantCount());
    }
    state.counters["peak_MiB"] = peakMiB();
    state.counters["setup_MiB"] = peakMiB() - before;
    if (countHeld == CountHeld::Yes) {
        SimulatorModel model;
        model.setOptions(&options);
        CompilerMessages messages;
        if (model.start(*node, 0.001f, messages)) {
            try {
                model.run(0x7FFFFFFF);
            } catch (const std::exception&) {
                // The maximum-size message: the budget is spent.
            }
        }
        state.counters["held"] = model.getInstantCount();
    }
}

void BM_StartWideChain(benchmark::State& state) {
    startAndRun(state, wideChain(int(state.range(0))), "chain", 16, CountHeld::Yes);
}
BENCHMARK(BM_StartWideChain)
    ->Arg(25000)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StartDeepCalls(benchmark::State& state) {
    const int depth = int(state.range(0));
    startAndRun(state, deepCalls(depth), "level" + std::to_string(depth), 16);
}
BENCHMARK(BM_StartDeepCalls)
    ->Arg(800)
    ->Arg(1600)
    ->Arg(3200)
    ->Arg(6400)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
