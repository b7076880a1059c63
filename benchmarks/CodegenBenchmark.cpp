// The C-family generator on large flat nodes: generating C for 100,000
// equations must stay under a second; and the speed of the generated C,
// compiled with -O2, in nanoseconds per operation (one equation computed
// once), to set beside the simulation engine's on the same node.
//
// The node is the engine benchmark's: a counter, then equations cycling
// through int, real and bool arithmetic, comparisons, selections and
// previous values.
//
// BM_BuildGeneratedC: the time gcc -O2 takes to build the C that the shipped
// template gets for a Lustre node of arrays, previous values, selections and
// calls (tests/codegen/MixedProgram.h), which should grow linearly with the
// node; the second argument 0 builds the same statements in one function per
// block, as a template without "%C_DECLARATIONS%" has them.

#include "MixedNode.h"
#include "codegen/CGenerator.h"
#include "codegen/MixedProgram.h"
#include "codegen/VhdlGenerator.h"
#include "compiler/BackEnd.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/NodeBuilder.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using bench_nodes::mixedNode;

/// A folder of its own below the temporary folder, removed with the object.
struct BenchFolder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quenta-codegen-bench-" + std::to_string(::getpid()));
    BenchFolder() { std::filesystem::create_directories(dir); }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

bool generate(CodeGenerator& generator, Node& node, const BenchFolder& folder,
              const std::string& templateText) {
    writeFileSafely(folder.path("bench.tpl"), templateText);
    generator.getSettingsFrame(PanelOwner{});
    generator.loadSettings(
        {{"templatefile", folder.path("bench.tpl")}, {"outputfile", folder.path("bench.c")}});
    CompilerMessages messages;
    try {
        return generator.generate(node, messages);
    } catch (const ApplicationException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

void BM_GenerateC(benchmark::State& state) {
    const int equations = int(state.range(0));
    std::unique_ptr<Node> node = mixedNode(equations);
    BenchFolder folder;
    CGenerator generator;
    const std::string text =
        "float r[%NUMBER_REAL%];\nvoid init(void) {\n    %INITIAL_EQUATIONS%\n}\n"
        "void step(void) {\n    %OUTPUT_UPDATE_EQUATIONS%\n    %STATE_UPDATE_EQUATIONS%\n}\n";
    for (auto _ : state) {
        if (!generate(generator, *node, folder, text)) {
            state.SkipWithError("generation failed");
            break;
        }
    }
    state.counters["equations"] = equations;
}
BENCHMARK(BM_GenerateC)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The VHDL generator on the same node: names for every signal, one statement per equation.
void BM_GenerateVhdl(benchmark::State& state) {
    const int equations = int(state.range(0));
    std::unique_ptr<Node> node = mixedNode(equations);
    BenchFolder folder;
    VhdlGenerator generator;
    const std::string text = "entity chain is port (\n    %ALL_PORTS%\n  );\nend chain;\n"
                             "architecture a of chain is\n  %ALL_SIGNALS%\nbegin\n  %INPUT_MAP%\n"
                             "  %OUTPUT_MAP%\n  %OUTPUT_UPDATE_EQUATIONS%\n  process (clk, rst) begin\n"
                             "    if rst = '1' then\n      %INITIAL_EQUATIONS%\n"
                             "    elsif rising_edge(clk) then\n      %STATE_UPDATE_EQUATIONS%\n"
                             "    end if;\n  end process;\nend a;\n";
    for (auto _ : state) {
        if (!generate(generator, *node, folder, text)) {
            state.SkipWithError("generation failed");
            break;
        }
    }
    state.counters["equations"] = equations;
}
BENCHMARK(BM_GenerateVhdl)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The preparation the generator shares with the simulator (flattened copy,
// identities removed, ordered), to tell its share of a generation.
void BM_PrepareFlatNode(benchmark::State& state) {
    std::unique_ptr<Node> node = mixedNode(int(state.range(0)));
    for (auto _ : state) {
        CompilerMessages messages;
        std::unique_ptr<Node> flat = prepareFlatNode(*node, messages, IdentityRemoval::Remove,
                                                     StartFolding::Complete, Scalarization::Split);
        benchmark::DoNotOptimize(flat.get());
    }
}
BENCHMARK(BM_PrepareFlatNode)->Arg(100000)->Unit(benchmark::kMillisecond);

// The program times its own loop, so that starting it is not counted.
const char* const timingTemplate = R"(#define _POSIX_C_SOURCE 199309L
#include <math.h>
#include <stdio.h>
#include <time.h>
#include <stdbool.h>
#include <stdint.h>
static bool b[%NUMBER_BOOL%];
static int32_t i[%NUMBER_INT%];
static float r[%NUMBER_REAL%];
static void init(void) {
    %INITIAL_EQUATIONS%
}
static void step(void) {
    %OUTPUT_UPDATE_EQUATIONS%
    %STATE_UPDATE_EQUATIONS%
}
int main(void) {
    const long instants = 10000;
    struct timespec t0, t1;
    long k;
    init();
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (k = 0; k < instants; ++k) {
        step();
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    double ns = (t1.tv_sec - t0.tv_sec) * 1e9 + (t1.tv_nsec - t0.tv_nsec);
    printf("%.6f %.9g\n", ns / ((double)instants * EQUATIONS), (double)i[0] + r[%NUMBER_REAL% - 1] + b[0]);
    return 0;
}
)";

void BM_GeneratedCPerOperation(benchmark::State& state) {
    const int equations = int(state.range(0));
    std::unique_ptr<Node> node = mixedNode(equations);
    BenchFolder folder;
    CGenerator generator;
    double nsPerOperation = 0;
    if (!generate(generator, *node, folder, timingTemplate)) {
        state.SkipWithError("generation failed");
        return;
    }
    std::string build =
        "gcc -std=c11 -O2 -fwrapv -ffp-contract=off -DEQUATIONS=" + std::to_string(equations) + " -o '" +
        folder.path("bench") + "' '" + folder.path("bench.c") + "' -lm";
    if (std::system(build.c_str()) != 0) {
        state.SkipWithError("gcc failed");
        return;
    }
    for (auto _ : state) {
        FILE* pipe = ::popen(("'" + folder.path("bench") + "'").c_str(), "r");
        double output = 0;
        if (!pipe || std::fscanf(pipe, "%lf %lf", &nsPerOperation, &output) != 2) {
            state.SkipWithError("the generated program failed");
        }
        if (pipe) {
            ::pclose(pipe);
        }
        benchmark::DoNotOptimize(output);
    }
    state.counters["ns_per_operation"] = nsPerOperation;
}
BENCHMARK(BM_GeneratedCPerOperation)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_BuildGeneratedC(benchmark::State& state) {
    const int equations = int(state.range(0));
    const bool parts = state.range(1) != 0;
    Compiler compiler;
    BenchFolder folder;
    compiler.compileLustre(mixedProgram("mixed", equations), folder.path("mixed.lus"));
    Node* top = compiler.findNode("mixed");
    std::string text = readBinaryFile(std::string(QUENTA_SOURCE_DIR) + "/resources/templates/model.c");
    if (!parts) {
        text.replace(text.find("%C_DECLARATIONS%"), 16, "");
    }
    CGenerator generator;
    if (!top || !generate(generator, *top, folder, text)) {
        state.SkipWithError("generation failed");
        return;
    }
    const std::string build = "gcc -std=c11 -O2 -ffp-contract=off -o '" + folder.path("bench") + "' '" +
                              folder.path("bench.c") + "' -lm";
    // gcc's processor time as well, which a machine busy with other work changes less.
    auto childSeconds = [] {
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    };
    double seconds = 0;
    double processorSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double processorStart = childSeconds();
        if (std::system(build.c_str()) != 0) {
            state.SkipWithError("gcc failed");
            break;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        processorSeconds = childSeconds() - processorStart;
    }
    state.counters["equations"] = equations;
    state.counters["gcc_s"] = seconds;
    state.counters["gcc_processor_s"] = processorSeconds;
}
BENCHMARK(BM_BuildGeneratedC)
    ->Args({5000, 1})
    ->Args({20000, 1})
    ->Args({5000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
