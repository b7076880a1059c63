// The simulation engine and the data-file readers at the sizes the signals
// tab meets: a flat node of 10,000 mixed scalar equations run for 10,000
// instants with its whole history kept (aim: under 5 ns per operation); a
// 64 MiB binary log read into a model against one fread of the same bytes
// (aim: at least a third of its speed); a 64 MiB text table (aim: 100 MB/s
// or more).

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

void BM_EngineInstants(benchmark::State& state) {
    const RecycledMemory recycled(state.range(1) != 0);
    const int instants = 10000;
    std::unique_ptr<Node> node = mixedNode(int(state.range(0)));
    Options options;
    options.maxsimulatordatasize = 0x7FFFFFFF;
    SimulatorModel model;
    model.setOptions(&options);
    std::size_t operations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CompilerMessages messages;
        if (!model.start(*node, 0.001f, messages)) {
            state.SkipWithError("start failed");
            return;
        }
        operations = model.getOperations().size();
        state.ResumeTiming();
        model.run(instants);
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
