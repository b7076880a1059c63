// The C-family generator on large flat nodes: generating C for 100,000
// equations must stay under a second; and the speed of the generated C,
// compiled with -O2, on a 10,000-equation node, in nanoseconds per
// operation (one equation computed once), to compare with the simulator's.
//
// The node is a chain of filter stages of four equations with a previous
// value each: g = 0.5 * x; p = 0 -> pre(a); a = g + p; x' = 0.999 * a.

#include "codegen/CGenerator.h"
#include "codegen/VhdlGenerator.h"
#include "compiler/BackEnd.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "foundation/Log.h"
#include "foundation/Utilities.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

Variable* declare(Node& node, const std::string& name, VariableKind kind) {
    Variable* variable = node.addVariable(name, kind);
    variable->setDeclaredType("real");
    variable->setType("real");
    return variable;
}

void bind(Node& node, Operation operation, const std::string& name,
          const std::vector<std::pair<std::string, std::string>>& bindings) {
    auto equation = std::make_unique<Equation>(&node, operation, name);
    for (const auto& [formal, actual] : bindings) {
        if (formal == "o") {
            equation->addBinding(formal, actual, BindingKind::Output);
        } else if (formal.size() == 2 && formal[0] == 'i') {
            equation->addBinding(formal, actual, BindingKind::Input);
        } else {
            equation->setConstant(formal, actual);
        }
    }
    node.addEquation(std::move(equation));
}

/// A flat node of `equations` equations (a multiple of four).
std::unique_ptr<Node> filterChain(int equations) {
    auto node = std::make_unique<Node>("chain");
    declare(*node, "x", VariableKind::Input);
    std::string previous = "x";
    for (int stage = 0; stage < equations / 4; ++stage) {
        std::string n = std::to_string(stage);
        bool last = stage == equations / 4 - 1;
        std::string out = last ? "y" : "x" + n;
        for (const std::string& local : {"g" + n, "p" + n, "a" + n}) {
            declare(*node, local, VariableKind::Local);
        }
        declare(*node, out, last ? VariableKind::Output : VariableKind::Local);
        bind(*node, OP_GAIN, "Gain" + n, {{"o", "g" + n}, {"i0", previous}, {"gain", "0.5"}});
        bind(*node, OP_PRE, "Pre" + n, {{"o", "p" + n}, {"i0", "a" + n}, {"initial", "0"}});
        bind(*node, OP_ADD, "Add" + n, {{"o", "a" + n}, {"i0", "g" + n}, {"i1", "p" + n}});
        bind(*node, OP_GAIN, "Scale" + n, {{"o", out}, {"i0", "a" + n}, {"gain", "0.999"}});
        previous = out;
    }
    return node;
}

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
        std::fprintf(stderr, "%s\n", e.what().c_str());
        return false;
    }
}

void BM_GenerateC(benchmark::State& state) {
    const int equations = int(state.range(0));
    std::unique_ptr<Node> node = filterChain(equations);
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
    std::unique_ptr<Node> node = filterChain(equations);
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
    std::unique_ptr<Node> node = filterChain(int(state.range(0)));
    for (auto _ : state) {
        CompilerMessages messages;
        std::unique_ptr<Node> flat =
            prepareFlatNode(*node, messages, IdentityRemoval::Remove, Scalarization::Split);
        benchmark::DoNotOptimize(flat.get());
    }
}
BENCHMARK(BM_PrepareFlatNode)->Arg(100000)->Unit(benchmark::kMillisecond);

// The program times its own loop, so that starting it is not counted.
const char* const timingTemplate = R"(#define _POSIX_C_SOURCE 199309L
#include <math.h>
#include <stdio.h>
#include <time.h>
static float r[%NUMBER_REAL%];
static void init(void) {
    %INITIAL_EQUATIONS%
}
static void step(void) {
    %OUTPUT_UPDATE_EQUATIONS%
    %STATE_UPDATE_EQUATIONS%
}
int main(void) {
    const long instants = 20000;
    struct timespec t0, t1;
    long k;
    init();
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (k = 0; k < instants; ++k) {
        r[0] = (float)(k & 1023) * 0.001f;
        step();
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    double ns = (t1.tv_sec - t0.tv_sec) * 1e9 + (t1.tv_nsec - t0.tv_nsec);
    printf("%.6f %.9g\n", ns / ((double)instants * EQUATIONS), (double)r[%OFFSET_REAL_OUTPUT%]);
    return 0;
}
)";

void BM_GeneratedCPerOperation(benchmark::State& state) {
    const int equations = int(state.range(0));
    std::unique_ptr<Node> node = filterChain(equations);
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

} // namespace
