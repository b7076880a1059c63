// Reading Lustre text: a generated file of many nodes, each with a mix of
// arithmetic, conditionals, delays, calls and comments, timed at two sizes so
// that the growth between them shows whether reading stays linear. The
// reader should manage 20 MB of source a second or more. The same text with
// every fifth equation refused (a call left open) shows that taking back
// what a refused equation built costs no more than building it.

#include "compiler/CompilerMessages.h"
#include "compiler/LustreParser.h"
#include "compiler/Node.h"

#include "BenchmarkMain.h"
#include "HeapSetup.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int equationsPerNode = 100;

/// Appends every piece in order (building with += keeps clear of a false
/// -Wrestrict warning that GCC 12 gives for chains of string additions).
template <typename... Pieces> void append(std::string& text, const Pieces&... pieces) {
    (text.append(pieces), ...);
}

std::string signalName(int i) {
    std::string name = "s";
    name += std::to_string(i);
    return name;
}

/// A Lustre text of `equations` equations, `equationsPerNode` to a node;
/// with `refused`, every fifth leaves its call open.
std::string generateLustre(int equations, bool refused) {
    std::string text;
    text.reserve(static_cast<std::size_t>(equations) * 48);
    for (int node = 0; equations > 0; ++node) {
        const int count = equations < equationsPerNode ? equations : equationsPerNode;
        equations -= count;
        const std::string n = std::to_string(node);
        append(text, "-- generated node ", n, "\n");
        append(text, "node n", n, "(a, b : real, reset : bool) returns (y : real);\n");
        text += "var s0";
        for (int i = 1; i < count; ++i) {
            append(text, ", s", std::to_string(i));
        }
        text += " : real;\nlet\n";
        for (int i = 0; i < count; ++i) {
            const std::string s = signalName(i);
            const std::string previous = i == 0 ? std::string("a") : signalName(i - 1);
            switch (i % 5) {
            case 0:
                append(text, "  ", s, " = ", previous, " + b * 2.0 - a / 3.5;\n");
                break;
            case 1:
                append(text, "  ", s, " = 0.0 -> pre(", s, ") + ", previous, ";\n");
                break;
            case 2:
                append(text, "  ", s, " = if reset then 0.0 else -", previous, " * (a + 1.0);\n");
                break;
            case 3:
                append(text, "  ", s, " = sqrt(", previous, ") + helper(", previous,
                       refused ? ", b;\n" : ", b);\n");
                break;
            default:
                append(text, "  ", s, " = with ", previous, " > a and not reset then a else ", previous,
                       ";\n");
                break;
            }
        }
        append(text, "  y = ", signalName(count - 1), ";\ntel\n\n");
    }
    return text;
}

/// Reads every node of the text and keeps them all, as the compiler does.
std::vector<std::unique_ptr<Node>> readAll(const std::string& text, CompilerMessages& messages) {
    LustreParser parser;
    parser.setText(text, "generated.lus", &messages);
    std::vector<std::unique_ptr<Node>> read;
    while (std::unique_ptr<Node> node = parser.parseNode()) {
        read.push_back(std::move(node));
    }
    benchmark::DoNotOptimize(read.data());
    return read;
}

/// The thread's processor time, in seconds.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void readLustre(benchmark::State& state) {
    const int equations = static_cast<int>(state.range(0));
    const bool refused = state.range(1) != 0;
    const std::string text = generateLustre(equations, refused);
    // One untimed read first: the first touch of fresh memory (page faults,
    // very costly on some virtual machines) would otherwise be charged to the
    // large size, which runs few iterations, and not to the small one.
    keepFreedMemory();
    CompilerMessages warmUp;
    std::size_t nodes = readAll(text, warmUp).size();
    if ((warmUp.size() != 0) != refused) {
        state.SkipWithError(refused ? "the refused equations gave no messages"
                                    : "the generated text gave messages");
    }
    // Reading is timed; giving the nodes back, which the compiler does only
    // when the file changes, is timed apart and shown as well.
    double reading = 0;
    double freeing = 0;
    for (auto _ : state) {
        CompilerMessages messages;
        const double start = threadSeconds();
        std::vector<std::unique_ptr<Node>> read = readAll(text, messages);
        const double readEnd = threadSeconds();
        state.PauseTiming();
        nodes = read.size();
        read.clear();
        freeing += threadSeconds() - readEnd;
        reading += readEnd - start;
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["equations/s"] =
        benchmark::Counter(static_cast<double>(equations), benchmark::Counter::kIsIterationInvariantRate);
    // Source read per second, in millions of bytes.
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(text.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    const auto n = static_cast<double>(state.iterations());
    state.counters["with_freeing_MB/s"] = static_cast<double>(text.size()) / 1e6 * n / (reading + freeing);
}

} // namespace

BENCHMARK(readLustre)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({40000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

int main(int argc, char** argv) {
    restartWithLargePages(argv);
    return runBenchmarks(argc, argv);
}
