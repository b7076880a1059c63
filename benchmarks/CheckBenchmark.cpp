// Type inference on a long chain written last link first: x1 = x0 + x0 is
// the last equation, x100000 = x99999 + x99999 the first. Every pass over all
// equations would type one more signal, so applying all equations per pass
// is quadratic; re-applying only the users of changed signals is not.
// A node of 100,000 equations must infer in under a second.

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<Node> buildReversedChain(int links) {
    auto node = std::make_unique<Node>("Chain");
    Variable* first = node->addInput("x0");
    first->setDeclaredType("int");
    first->setType("int");
    for (int i = 1; i <= links; ++i) {
        node->addLocal("x" + std::to_string(i));
    }
    node->addOutput("y");
    for (int i = links; i >= 1; --i) {
        auto equation = std::make_unique<Equation>(node.get(), OP_ADD, "Add" + std::to_string(i));
        const std::string from = "x" + std::to_string(i - 1);
        equation->addBinding("i0", from, BindingKind::Input);
        equation->addBinding("i1", from, BindingKind::Input);
        equation->addBinding("o", "x" + std::to_string(i), BindingKind::Output);
        node->addEquation(std::move(equation));
    }
    auto output = std::make_unique<Equation>(node.get(), OP_IDENTITY, "Output");
    output->addBinding("i0", "x" + std::to_string(links), BindingKind::Input);
    output->addBinding("o", "y", BindingKind::Output);
    node->addEquation(std::move(output));
    return node;
}

void BM_InferReversedChain(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    int passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Node> node = buildReversedChain(links);
        CompilerMessages messages;
        state.ResumeTiming();
        passes = node->resolveTypes(messages);
        benchmark::DoNotOptimize(node->getOutput(0)->getType());
        state.PauseTiming();
        if (node->getOutput(0)->getType() != "int" || messages.size() != 0) {
            state.SkipWithError("the chain was not typed");
        }
        node.reset();
        state.ResumeTiming();
    }
    state.counters["passes"] = passes;
}

void BM_CheckReversedChain(benchmark::State& state) {
    // The node checks after inference: inputs, constants, outputs, types.
    const int links = static_cast<int>(state.range(0));
    std::unique_ptr<Node> node = buildReversedChain(links);
    CompilerMessages messages;
    node->resolveTypes(messages);
    for (auto _ : state) {
        messages.clear();
        benchmark::DoNotOptimize(node->checkRecursive(messages));
    }
    if (messages.size() != 0) {
        state.SkipWithError("the chain did not pass its checks");
    }
}

} // namespace

BENCHMARK(BM_InferReversedChain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckReversedChain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
