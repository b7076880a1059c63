// The undo history of a large sheet under the default budget (the option
// maxundostacksize, 1 MB): 100 moves of single blocks spread over a sheet of
// 500, 2,000 or 8,000 Add blocks (each move its own step), then undo all the
// way and redo all the way. The counters give the mean processor time of a
// move, an undo and a redo in milliseconds (steady on a busy machine), how
// many of the 100 steps the history kept, and the bytes it holds. Every undo and redo is checked against the
// text the sheet had at that step.
//
// Aim: at 2,000 instances all 100 steps kept, each undo and redo under 100 ms.

#include "BigSchematic.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "schematic/Schematic.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace bench_schematic;

constexpr int moves = 100;

struct Sheet {
    Library library;
    std::string text;
};

/// Sheets of `count` Add blocks, made once each.
Sheet& sheet(int count) {
    static std::map<int, std::unique_ptr<Sheet>> sheets;
    std::unique_ptr<Sheet>& made = sheets[count];
    if (made == nullptr) {
        made = std::make_unique<Sheet>();
        made->library.loadPrimitives(*parseText(libraryXml));
        // Within the largest sheet (8191 x 8191) at every size.
        made->text = count <= 2000 ? generatedSchematic(count) : generatedSchematic(count, 100, 80);
    }
    return *made;
}

std::string textOf(const Schematic& schematic) {
    std::ostringstream out;
    schematic.writeDocument(out, "");
    return out.str();
}

/// Processor time of this thread, in milliseconds.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_UndoHundredMoves(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Sheet& made = sheet(count);
    const Options options; // the default budget
    double moveMs = 0;
    double undoMs = 0;
    double redoMs = 0;
    size_t kept = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Schematic schematic("/bench/Big.tvs", made.library, options, *parseText(made.text));
        std::vector<std::string> texts{textOf(schematic)};
        state.ResumeTiming();
        moveMs = undoMs = redoMs = 0;
        for (int i = 0; i < moves; ++i) {
            schematic.clearSelection();
            schematic.findBlockInstance("a" + std::to_string((i * 7919) % count))->setSelected(true);
            const double start = threadMilliseconds();
            schematic.moveSelection(0, i % 2 == 0 ? 16 : -16);
            schematic.endGesture();
            moveMs += threadMilliseconds() - start;
            state.PauseTiming();
            texts.push_back(textOf(schematic));
            state.ResumeTiming();
        }
        kept = schematic.getUndoCount();
        bytes = schematic.getUndoBytes();
        for (size_t step = kept; step > 0; --step) {
            const double start = threadMilliseconds();
            schematic.undo();
            undoMs += threadMilliseconds() - start;
            state.PauseTiming();
            const bool exact = textOf(schematic) == texts[texts.size() - 1 - kept + step - 1];
            state.ResumeTiming();
            if (!exact) {
                state.SkipWithError("undo gave another text");
                return;
            }
        }
        for (size_t step = 1; step <= kept; ++step) {
            const double start = threadMilliseconds();
            schematic.redo();
            redoMs += threadMilliseconds() - start;
            state.PauseTiming();
            const bool exact = textOf(schematic) == texts[texts.size() - 1 - kept + step];
            state.ResumeTiming();
            if (!exact) {
                state.SkipWithError("redo gave another text");
                return;
            }
        }
    }
    state.counters["instances"] = count;
    state.counters["move_ms"] = moveMs / moves;
    state.counters["undo_ms"] = kept > 0 ? undoMs / double(kept) : 0;
    state.counters["redo_ms"] = kept > 0 ? redoMs / double(kept) : 0;
    state.counters["steps_kept"] = static_cast<double>(kept);
    state.counters["history_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_UndoHundredMoves)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
