// The back-end passes on large nodes: flattening a hierarchy, cleaning the
// copy up and ordering it; ordering a chain listed in reverse; and reporting
// a loop that runs through a whole node. Each must stay well under a second
// at 100,000 equations, and grow about linearly from 10,000.

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

/// prefix + number, built in place.
std::string numbered(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

void bind(Node& node, Operation operation, const std::string& name,
          const std::vector<std::pair<std::string, std::string>>& bindings) {
    auto equation = std::make_unique<Equation>(&node, operation, name);
    for (const auto& [formal, actual] : bindings) {
        if (formal == "o") {
            equation->addBinding(formal, actual, BindingKind::Output);
        } else if (formal[0] == 'i') {
            equation->addBinding(formal, actual, BindingKind::Input);
        } else {
            equation->setConstant(formal, actual);
        }
    }
    node.addEquation(std::move(equation));
}

Variable* declare(Node& node, const std::string& name, VariableKind kind) {
    Variable* variable = node.addVariable(name, kind);
    variable->setDeclaredType("real");
    variable->setType("real");
    return variable;
}

/// A filter stage of eight equations with a previous value.
void buildStage(Node& stage) {
    declare(stage, "x", VariableKind::Input);
    declare(stage, "y", VariableKind::Output);
    for (const char* local : {"g", "s", "p", "d", "h", "k", "m"}) {
        declare(stage, local, VariableKind::Local);
    }
    bind(stage, OP_GAIN, "Gain1", {{"o", "g"}, {"i0", "x"}, {"gain", "0.5"}});
    bind(stage, OP_ADD, "Add1", {{"o", "s"}, {"i0", "g"}, {"i1", "p"}});
    bind(stage, OP_PRE, "Pre1", {{"o", "p"}, {"i0", "y"}, {"initial", "0"}});
    bind(stage, OP_SUB, "Sub1", {{"o", "d"}, {"i0", "s"}, {"i1", "x"}});
    bind(stage, OP_MULT, "Mult1", {{"o", "h"}, {"i0", "d"}, {"i1", "d"}});
    bind(stage, OP_IDENTITY, "Identity1", {{"o", "k"}, {"i0", "h"}});
    bind(stage, OP_ADD, "Add2", {{"o", "m"}, {"i0", "k"}, {"i1", "s"}});
    bind(stage, OP_GAIN, "Gain2", {{"o", "y"}, {"i0", "m"}, {"gain", "0.25"}});
}

/// A chain of `calls` stages, listed from the last to the first, so that the
/// sort has to reorder the whole flattened node.
void buildChain(Node& top, Node& stage, int calls) {
    declare(top, "u", VariableKind::Input);
    declare(top, numbered("w", calls), VariableKind::Output);
    for (int i = 1; i < calls; ++i) {
        declare(top, numbered("w", i), VariableKind::Local);
    }
    for (int i = calls; i >= 1; --i) {
        auto call = std::make_unique<Equation>(&top, stage.getName(), numbered("c", i));
        call->addBinding("x", i == 1 ? "u" : numbered("w", i - 1), BindingKind::Input);
        call->addBinding("y", numbered("w", i), BindingKind::Output);
        call->setCalledNode(&stage);
        top.addEquation(std::move(call));
    }
}

template <typename Run> void runTimed(benchmark::State& state, Run run) {
    for (auto _ : state) {
        run(state);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FlattenCleanSort(benchmark::State& state) {
    // Each stage flattens to its eight equations and two glue identities.
    const int calls = static_cast<int>(state.range(0)) / 10;
    Node stage("Stage");
    buildStage(stage);
    Node top("Top");
    buildChain(top, stage, calls);
    runTimed(state, [&](benchmark::State& s) {
        CompilerMessages messages;
        std::unique_ptr<Node> flat = top.flatten(messages);
        flat->removeUnusedEquations();
        flat->removeIdentities();
        const bool prepared = flat->scalarize(messages) && flat->causalitySort(messages);
        if (!prepared || messages.size() != 0) {
            s.SkipWithError("messages");
        }
        s.PauseTiming();
        flat.reset();
        s.ResumeTiming();
    });
}

void BM_SortReverseChain(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    runTimed(state, [&](benchmark::State& s) {
        s.PauseTiming();
        auto node = std::make_unique<Node>("Chain");
        declare(*node, "s0", VariableKind::Input);
        for (int i = 1; i <= count; ++i) {
            declare(*node, numbered("s", i), VariableKind::Local);
        }
        for (int i = count; i >= 1; --i) {
            bind(*node, OP_SIN, numbered("E", i), {{"o", numbered("s", i)}, {"i0", numbered("s", i - 1)}});
        }
        CompilerMessages messages;
        s.ResumeTiming();
        const bool sorted = node->causalitySort(messages);
        s.PauseTiming();
        if (!sorted || node->getEquation(0)->getName() != "E1") {
            s.SkipWithError("not ordered");
        }
        node.reset();
        s.ResumeTiming();
    });
}

/// A ring through every equation with a few side branches that lead nowhere:
/// the sort places nothing and the loop search walks the whole node.
void BM_SortReportsLoop(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    runTimed(state, [&](benchmark::State& s) {
        s.PauseTiming();
        auto node = std::make_unique<Node>("Ring");
        declare(*node, "u", VariableKind::Input);
        for (int i = 0; i < count; ++i) {
            declare(*node, numbered("s", i), VariableKind::Local);
            declare(*node, numbered("b", i), VariableKind::Local);
        }
        for (int i = 0; i < count; ++i) {
            // The side branch comes first, so the search meets dead ends before the ring closes.
            bind(*node, OP_ADD, numbered("B", i),
                 {{"o", numbered("b", i)}, {"i0", numbered("s", i)}, {"i1", "u"}});
            bind(*node, OP_ADD, numbered("E", i),
                 {{"o", numbered("s", i)}, {"i0", numbered("s", (i + count - 1) % count)}, {"i1", "u"}});
        }
        CompilerMessages messages;
        s.ResumeTiming();
        const bool sorted = node->causalitySort(messages);
        s.PauseTiming();
        if (sorted || messages.errorCount() != 1) {
            s.SkipWithError("no loop reported");
        }
        node.reset();
        s.ResumeTiming();
    });
}

/// A hierarchy of 24 levels, each calling the one below twice, expands to
/// 2^24 equations: flattening must refuse it by counting, without copying.
void BM_FlattenRefusesHugeHierarchy(benchmark::State& state) {
    std::vector<std::unique_ptr<Node>> levels;
    levels.push_back(std::make_unique<Node>("L0"));
    declare(*levels[0], "x", VariableKind::Input);
    declare(*levels[0], "y", VariableKind::Output);
    bind(*levels[0], OP_NOT, "Not1", {{"o", "y"}, {"i0", "x"}});
    for (int k = 1; k <= 24; ++k) {
        auto level = std::make_unique<Node>(numbered("L", k));
        declare(*level, "x", VariableKind::Input);
        declare(*level, "y", VariableKind::Output);
        declare(*level, "m", VariableKind::Local);
        for (const auto& [name, in, out] : {std::tuple{"a", "x", "m"}, std::tuple{"b", "m", "y"}}) {
            auto call = std::make_unique<Equation>(level.get(), levels.back()->getName(), name);
            call->addBinding("x", in, BindingKind::Input);
            call->addBinding("y", out, BindingKind::Output);
            call->setCalledNode(levels.back().get());
            level->addEquation(std::move(call));
        }
        levels.push_back(std::move(level));
    }
    for (auto _ : state) {
        CompilerMessages messages;
        if (levels.back()->flatten(messages) != nullptr || messages.errorCount() != 1) {
            state.SkipWithError("not refused");
        }
    }
}

/// Forty diamonds below an undriven signal before a two-signal loop: a loop
/// search that expanded every path again would take 2^40 steps.
void BM_LoopSearchThroughDiamonds(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Node node("n");
        declare(node, "x", VariableKind::Input);
        declare(node, "m", VariableKind::Local);
        std::string top = "m";
        for (int i = 0; i < 40; ++i) {
            for (const char* s : {"l", "r", "j"}) {
                declare(node, numbered(s, i), VariableKind::Local);
            }
            bind(node, OP_NOT, numbered("L", i), {{"o", numbered("l", i)}, {"i0", top}});
            bind(node, OP_NOT, numbered("R", i), {{"o", numbered("r", i)}, {"i0", top}});
            bind(node, OP_AND, numbered("J", i),
                 {{"o", numbered("j", i)}, {"i0", numbered("l", i)}, {"i1", numbered("r", i)}});
            top = numbered("j", i);
        }
        declare(node, "a", VariableKind::Local);
        declare(node, "b", VariableKind::Local);
        bind(node, OP_ADD, "A", {{"o", "a"}, {"i0", "b"}, {"i1", "x"}});
        bind(node, OP_ADD, "B", {{"o", "b"}, {"i0", "a"}, {"i1", "x"}});
        CompilerMessages messages;
        state.ResumeTiming();
        if (node.causalitySort(messages)) {
            state.SkipWithError("no loop reported");
        }
    }
}

/// Both sizes; the fastest of five runs is the one least disturbed by other work.
void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_FlattenCleanSort)->Apply(sizes);
BENCHMARK(BM_SortReverseChain)->Apply(sizes);
BENCHMARK(BM_SortReportsLoop)->Apply(sizes);
BENCHMARK(BM_FlattenRefusesHugeHierarchy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopSearchThroughDiamonds)->Unit(benchmark::kMicrosecond);
