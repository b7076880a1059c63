// A name given to a sheet outside any edit (a compile's naming question, a
// Save As that the name follows) on a sheet of 8,000 Add blocks whose
// history holds 250 or 1,000 moves (four times as many), under a budget that
// keeps them all. With the second argument 1, a step that renamed the sheet
// was undone and then dropped by one more move first, so that no step of the
// history renames the sheet any more.
//
// The counters give the processor time of the name given outside
// (`name_ms`), beside the mean time of one move (`move_ms`), the steps the
// history kept through it, and whether three undos and three redos after it
// gave back exactly the texts of those steps under the new name.
//
// Aim: the name costs about what one step costs, the same at both lengths,
// and the history keeps every step.

#include "BigSchematic.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "schematic/Schematic.h"
#include "schematic/SchematicCommit.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace bench_schematic;

constexpr int blocks = 8000;

std::string textOf(const Schematic& schematic) {
    std::ostringstream out;
    schematic.writeDocument(out, "");
    return out.str();
}

/// The written sheet as it reads once named `to` instead of `from`.
std::string renamed(std::string text, const std::string& from, const std::string& to) {
    const std::string head = "<schematic name=\"" + from + "\"";
    if (const size_t at = text.find(head); at != std::string::npos) {
        text.replace(at, head.size(), "<schematic name=\"" + to + "\"");
    }
    return text;
}

/// Processor time of this thread, in milliseconds.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void move(Schematic& schematic, int i) {
    schematic.clearSelection();
    schematic.findBlockInstance("a" + std::to_string((i * 7919) % blocks))->setSelected(true);
    schematic.moveSelection(0, i % 2 == 0 ? 16 : -16);
    schematic.endGesture();
}

void BM_NameGivenOutsideAnEdit(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    const bool droppedRename = state.range(1) != 0;
    Library library;
    library.loadPrimitives(*parseText(libraryXml));
    const std::string text = generatedSchematic(blocks, 100, 80);
    Options options;
    options.maxundostacksize = 64 * 1024 * 1024;
    double nameMs = 0;
    double moveMs = 0;
    size_t keptBefore = 0;
    size_t keptAfter = 0;
    bool exact = true;
    for (auto _ : state) {
        state.PauseTiming();
        Schematic schematic("/bench/Big.tvs", library, options, *parseText(text));
        const double movesStart = threadMilliseconds();
        for (int i = 0; i < steps; ++i) {
            move(schematic, i);
        }
        moveMs = (threadMilliseconds() - movesStart) / steps;
        if (droppedRename) {
            {
                SchematicCommit commit(schematic, "Rename");
                schematic.setName("Solo");
                commit.push();
            }
            schematic.undo();
            move(schematic, steps);
        }
        // The texts of the last three steps, as they read once named anew.
        std::vector<std::string> texts{textOf(schematic)};
        for (int i = 0; i < 3; ++i) {
            schematic.undo();
            texts.push_back(textOf(schematic));
        }
        for (int i = 0; i < 3; ++i) {
            schematic.redo();
        }
        for (std::string& written : texts) {
            written = renamed(written, "Big", "Kern");
        }
        keptBefore = schematic.getUndoCount();
        state.ResumeTiming();

        const double start = threadMilliseconds();
        schematic.setName("Kern");
        nameMs = threadMilliseconds() - start;

        state.PauseTiming();
        keptAfter = schematic.getUndoCount();
        exact = textOf(schematic) == texts[0];
        for (size_t i = 1; i < texts.size() && exact; ++i) {
            schematic.undo();
            exact = textOf(schematic) == texts[i];
        }
        for (size_t i = texts.size() - 1; i > 0 && exact; --i) {
            schematic.redo();
            exact = textOf(schematic) == texts[i - 1];
        }
        state.ResumeTiming();
    }
    state.counters["steps"] = steps;
    state.counters["name_ms"] = nameMs;
    state.counters["move_ms"] = moveMs;
    state.counters["kept_before"] = static_cast<double>(keptBefore);
    state.counters["kept_after"] = static_cast<double>(keptAfter);
    state.counters["exact"] = exact ? 1 : 0;
}
BENCHMARK(BM_NameGivenOutsideAnEdit)
    ->Args({250, 0})
    ->Args({1000, 0})
    ->Args({250, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
