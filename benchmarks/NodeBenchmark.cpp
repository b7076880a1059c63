// Building a large node by name, as a reader does: every intermediate signal
// and every equation gets a name from makeUniqueName, bindings name their
// signals, and each new equation looks up the signal it reads.
//
// The time per element must stay flat: 100,000 elements may take at most
// 15 times as long as 10,000.

#include "compiler/Equation.h"
#include "compiler/Node.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Freed memory stays with the process between iterations instead of going
// back to the system after every node.
const bool keepFreedMemory = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

void buildNode(Node& node, int count) {
    node.addInput("u");
    std::string previous = "u";
    for (int i = 0; i < count; ++i) {
        std::string equationName = node.makeUniqueName("Primitive", true);
        std::string signalName = node.makeUniqueName(equationName + "_o", false);
        node.addVariable(signalName, VariableKind::Hidden);
        auto equation = std::make_unique<Equation>(&node, OP_ADD, equationName);
        equation->addBinding("i0", previous, BindingKind::Input);
        equation->addBinding("i1", "u", BindingKind::Input);
        equation->addBinding("o", signalName, BindingKind::Output);
        Equation* added = node.addEquation(std::move(equation));
        benchmark::DoNotOptimize(added->getVariable("i0"));
        benchmark::DoNotOptimize(node.hasName(previous));
        previous = signalName;
    }
}

void BM_BuildNodeByName(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // One untimed build first, so that both sizes run on memory the process
    // already has and the figures compare the node's work, not page faults.
    {
        Node warmUp("WarmUp");
        buildNode(warmUp, count);
    }
    for (auto _ : state) {
        auto node = std::make_unique<Node>("Big");
        buildNode(*node, count);
        benchmark::DoNotOptimize(node->findEquation("Primitive1"));
        // The node is deleted outside the measured time.
        state.PauseTiming();
        node.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_BuildNodeByName)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    // The fastest run is the one least disturbed by other work on the machine.
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);
