// The simulation engine and the data-file readers at the sizes the signals
// tab meets: a flat node of 10,000 mixed scalar equations run for 10,000
// instants with its whole history kept (aim: within 5 times the generated
// C's time per operation, CodegenBenchmark's BM_GeneratedCPerOperation, with
// the memory of an earlier run; at the first run, within 1.5 times that);
// the share of a 192 MB history budget a simulation fills before the
// maximum-size message (aim: all of it, less than a row); a 64 MiB binary
// log read into a model against one fread of the same bytes (aim: at least
// a third of its speed); a 64 MiB text table (aim: 100 MB/s or more).
//
// scripts/compare-engine.py runs these beside the same benchmarks built on
// an earlier commit and prints the ratios.

#include "MixedNode.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/NodeBuilder.h"
#include "foundation/Options.h"
#include "simulation/DatafileModel.h"
#include "simulation/SimulatorModel.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/// While it lives, freed memory stays with the allocator, so that from the
/// second iteration on a benchmark writes pages it wrote before. On this
/// virtual machine every first write to a fresh page is a trap to the host
/// that costs tens of microseconds, which otherwise dominates any figure
/// that writes a long history; the runs with argument 1 show the figures
/// without that cost, those with 0 with it.
class RecycledMemory {
public:
    explicit RecycledMemory(bool on) : m_on(on) {
        if (m_on) {
            mallopt(M_MMAP_MAX, 0);
            mallopt(M_TRIM_THRESHOLD, 0x7FFFFFFF);
        }
    }
    ~RecycledMemory() {
        if (m_on) {
            mallopt(M_MMAP_MAX, 65536);
            mallopt(M_TRIM_THRESHOLD, 128 * 1024);
            malloc_trim(0);
        }
    }

private:
    bool m_on;
};

using bench_nodes::mixedNode;

/// Argument 1 is 0 for what a user meets at the first Simulate: a model
/// that has never run, so that its history lands in fresh memory; 1 for a
/// model that ran as long before and writes its history again.
void BM_EngineInstants(benchmark::State& state) {
    const bool again = state.range(1) != 0;
    const RecycledMemory recycled(again);
    const int instants = 10000;
    std::unique_ptr<Node> node = mixedNode(int(state.range(0)));
    Options options;
    options.maxsimulatordatasize = 0x7FFFFFFF;
    auto model = std::make_unique<SimulatorModel>();
    std::size_t operations = 0;
    auto start = [&] {
        if (!again) {
            model = std::make_unique<SimulatorModel>();
        }
        model->setOptions(&options);
        CompilerMessages messages;
        if (!model->start(*node, 0.001f, messages)) {
            state.SkipWithError("start failed");
            return false;
        }
        operations = model->getOperations().size();
        return true;
    };
    if (again && start()) {
        model->run(instants);
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool started = start();
        state.ResumeTiming();
        if (!started) {
            return;
        }
        model->run(instants);
    }
    state.counters["operations"] = double(operations);
    state.counters["per_operation"] =
        benchmark::Counter(double(operations) * instants,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineInstants)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// A counter and 101 int signals that follow it, run with a budget of 192 MiB
/// until the maximum-size message: the mebibytes of history it then holds.
void BM_BufferBudgetUsed(benchmark::State& state) {
    const uint32_t budget = 192u << 20;
    auto node = std::make_unique<Node>("budget");
    bench_nodes::declare(*node, "n", "int", VariableKind::Output);
    bench_nodes::declare(*node, "pn", "int");
    bench_nodes::declare(*node, "one", "int");
    testing_nodes::primitive(*node, OP_VALUE, "One", {{"o", "one"}, {"value", "1"}});
    testing_nodes::primitive(*node, OP_PRE, "PreN", {{"o", "pn"}, {"i0", "n"}, {"initial", "0"}});
    testing_nodes::primitive(*node, OP_ADD, "N", {{"o", "n"}, {"i0", "pn"}, {"i1", "one"}});
    for (int k = 0; k < 99; ++k) {
        const std::string name = "s" + std::to_string(k);
        bench_nodes::declare(*node, name, "int");
        testing_nodes::primitive(
            *node, OP_ADD, "e" + std::to_string(k),
            {{"o", name}, {"i0", k == 0 ? "n" : "s" + std::to_string(k - 1)}, {"i1", "one"}});
    }
    Options options;
    options.maxsimulatordatasize = int32_t(budget);
    double used = 0;
    for (auto _ : state) {
        SimulatorModel model;
        model.setOptions(&options);
        CompilerMessages messages;
        if (!model.start(*node, 0.001f, messages)) {
            state.SkipWithError("start failed");
            return;
        }
        try {
            model.run(0x7FFFFFFF);
        } catch (const std::exception&) {
            // The maximum-size message: the budget is spent.
        }
        // The rows in use and the one being written when the message came.
        used = double(model.getRowCount() + 1) * double(model.getSignalCount()) * 4.0;
    }
    state.counters["signals"] = 102;
    state.counters["budget_MiB"] = double(budget) / (1 << 20);
    state.counters["used_MiB"] = used / (1 << 20);
    state.counters["used_share"] = used / budget;
}
BENCHMARK(BM_BufferBudgetUsed)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

/// A scratch file of the given content, made once per process.
std::string scratchFile(const std::string& name, const std::function<void(std::ofstream&)>& write) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        write(out);
    }
    return path;
}

constexpr std::size_t logBytes = 64u << 20;
constexpr uint32_t logSignals = 16;

std::string binaryLog() {
    return scratchFile("quenta-bench-64mib.dat", [](std::ofstream& out) {
        std::vector<float> values(logBytes / 4);
        for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = float(k % 1000) * 0.25f;
        }
        out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(logBytes));
    });
}

void BM_DatLoad(benchmark::State& state) {
    const RecycledMemory recycled(state.range(0) != 0);
    const std::string path = binaryLog();
    for (auto _ : state) {
        DatafileModel model;
        model.readWithSignalCount(path, logSignals);
        benchmark::DoNotOptimize(model.getInstantCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(logBytes));
}
BENCHMARK(BM_DatLoad)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DatOneFread(benchmark::State& state) {
    const RecycledMemory recycled(state.range(0) != 0);
    const std::string path = binaryLog();
    for (auto _ : state) {
        // Uninitialised, as the model's array is: the bytes are written once, by the read.
        const std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(logBytes);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const std::size_t got = std::fread(bytes.get(), 1, logBytes, file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(bytes.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(logBytes));
}
BENCHMARK(BM_DatOneFread)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvParse(benchmark::State& state) {
    const RecycledMemory recycled(state.range(0) != 0);
    std::size_t size = 0;
    const std::string path = scratchFile("quenta-bench-64mib.csv", [](std::ofstream& out) {
        out << "time,speed,position,angle,torque,current,voltage,flag\n";
        std::size_t written = 0;
        char line[160];
        for (int n = 0; written < logBytes; ++n) {
            const int length = std::snprintf(line, sizeof line, "%.3f,%.6g,%.6g,%.6g,%.6g,%d,%.2f,%d\n",
                                             n * 0.001, n * 0.37, n * -1.25e-3, (n % 3600) * 0.1,
                                             1.0 / (n + 1), n % 1000, 230.0 + (n % 7), n % 2);
            out.write(line, length);
            written += std::size_t(length);
        }
    });
    size = std::filesystem::file_size(path);
    for (auto _ : state) {
        DatafileModel model;
        model.readTextFile(path);
        benchmark::DoNotOptimize(model.getInstantCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_CsvParse)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {

/// The same node computing one instant again and again in rows already
/// written: the operations alone, without first writes to new memory.
void BM_EngineSameRow(benchmark::State& state) {
    std::unique_ptr<Node> node = mixedNode(int(state.range(0)));
    SimulatorModel model;
    CompilerMessages messages;
    model.start(*node, 0.001f, messages);
    model.run(2);
    for (auto _ : state) {
        model.recomputeLastInstant();
    }
    state.counters["per_operation"] =
        benchmark::Counter(double(model.getOperations().size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineSameRow)->Arg(10000)->UseRealTime();

} // namespace
