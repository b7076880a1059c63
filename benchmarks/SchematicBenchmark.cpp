// A generated schematic of 2,000 block instances and 3,000 connections:
// loading it from its text (parse, build, route, name the nets), writing it
// back, and the edit cycle of the editor on it: one move with its undo
// snapshot, one undo, one redo. The memory the history holds after 100 moves
// is reported as a counter (bytes of snapshot text plus entry overhead).
//
// Aim: each figure well under a second for loading and writing, well under
// 100 ms for each step of the edit cycle.

#include "BigSchematic.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "schematic/Schematic.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace bench_schematic;

struct Fixture {
    Library library;
    Options options;
    std::string text; ///< the generated schematic as the writer writes it (routed points)

    Fixture() {
        library.loadPrimitives(*parseText(libraryXml));
        options.maxundostacksize = 1 << 30;
        Schematic first("/bench/Big.tvs", library, options, *parseText(generatedSchematic()));
        std::ostringstream out;
        first.writeDocument(out, "");
        text = out.str();
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void BM_LoadSchematic(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto root = parseText(f.text);
        auto schematic = std::make_unique<Schematic>("/bench/Big.tvs", f.library, f.options, *root);
        benchmark::DoNotOptimize(schematic->findBlockInstance("a1999"));
        state.PauseTiming();
        schematic.reset();
        root.reset();
        state.ResumeTiming();
    }
    state.counters["instances"] = instanceCount;
    state.counters["connections"] = 3000;
}
BENCHMARK(BM_LoadSchematic)->Unit(benchmark::kMillisecond);

void BM_WriteSchematic(benchmark::State& state) {
    Fixture& f = fixture();
    Schematic schematic("/bench/Big.tvs", f.library, f.options, *parseText(f.text));
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        schematic.writeDocument(out, "");
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteSchematic)->Unit(benchmark::kMillisecond);

/// A loaded schematic with one instance in the middle selected, and the
/// default undo budget (1 MiB, so that a long run keeps one or two entries).
struct EditFixture {
    Options options;
    std::unique_ptr<Schematic> schematic;

    EditFixture() {
        Fixture& f = fixture();
        schematic = std::make_unique<Schematic>("/bench/Big.tvs", f.library, options, *parseText(f.text));
        schematic->findBlockInstance("a1000")->setSelected(true);
    }
};

void BM_MoveWithUndoSnapshot(benchmark::State& state) {
    EditFixture edit;
    int32_t step = 16;
    for (auto _ : state) {
        edit.schematic->moveSelection(0, step);
        edit.schematic->endGesture();
        step = -step;
    }
    state.counters["entries"] = static_cast<double>(edit.schematic->getUndoCount());
}
BENCHMARK(BM_MoveWithUndoSnapshot)->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& state) {
    EditFixture edit;
    edit.schematic->moveSelection(0, 16);
    for (auto _ : state) {
        edit.schematic->undo();
        state.PauseTiming();
        edit.schematic->redo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

void BM_Redo(benchmark::State& state) {
    EditFixture edit;
    edit.schematic->moveSelection(0, 16);
    edit.schematic->undo();
    for (auto _ : state) {
        edit.schematic->redo();
        state.PauseTiming();
        edit.schematic->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Redo)->Unit(benchmark::kMillisecond);

/// 100 moves, each its own step, with a budget that keeps them all: the
/// counter is the history's cost in bytes (snapshot texts plus 80 per entry).
void BM_HundredUndoSteps(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EditFixture edit;
        edit.options.maxundostacksize = 1 << 30;
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) {
            edit.schematic->moveSelection(0, i % 2 == 0 ? 16 : -16);
            edit.schematic->endGesture();
        }
        bytes = edit.schematic->getUndoBytes();
        state.PauseTiming();
        edit.schematic.reset();
        state.ResumeTiming();
    }
    state.counters["undo_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HundredUndoSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
