// A generated schematic of 2,000 block instances and 3,000 connections:
// loading it from its text (parse, build, route, name the nets), writing it
// back, and the edit cycle of the editor on it: one move with its undo
// snapshot, one undo, one redo. The memory the history holds after 100 moves
// is reported as a counter (bytes of snapshot text plus entry overhead).
//
// Aim: each figure well under a second for loading and writing, well under
// 100 ms for each step of the edit cycle.
//
// The BM_Kept* figures are a sheet opened without its project: a chain of
// 1,000 or 2,000 Gains, each with an instance of a block the library lacks
// on its output, kept with its wire (two kept elements a Gain). Opening it,
// renaming a net there and back, pasting all its shown elements and an undo
// are measured with kept wires that bear their own net's name (own = 1,
// which makes every net's name a kept one that only its net may bear) and
// with kept wires that bear names of their own (own = 0). Aim: each step
// with own = 1 within twice its time with own = 0, and twice the Gains at
// most about twice the time. BM_KeptRenameRouted renames as BM_KeptRename
// (own = 1) with every kept wire routed, as a saved sheet has them: the
// routes follow what they end on, and an edit should cost about what it
// costs without them.
//
// BM_KeptHidden* open the routed sheet (own = 1) with 1,000 or 4,000 Gains
// and Align Ports on, move a Gain whose kept wire follows it, rename a net
// there and back, and undo a move. Aim: four times the hidden instances at
// most five times the time.
//
// BM_KeptPortOpen opens a chain of 1,000 or 4,000 Gains read after their
// block lost a port: a wire from each Gain to that port, and every other
// Gain's stored port instances, are kept. Aim: four times the Gains at most
// about four times the time. BM_KeptConstantOpen opens a chain of 1,000 or
// 4,000 Gains that each give a value to a constant Gain lacks, kept (kept =
// 1), and the same sheet without those values (kept = 0). Aim: with them
// at most 1.5 times the time without.
//
// The BM_Fan* figures are one Gain whose output feeds 1,000 or 4,000 Gains,
// all wires of one net: opening it, renaming the driving Gain there and
// back, moving one fed Gain, pasting every element and undoing a move. Aim:
// four times the wires at most about four times the time (within six).
// BM_FanKeptBetweenRename renames that net with a kept wire (to an instance
// of a block the library lacks) after each shown one, as a sheet saved with
// them shown lists them: the same aim.
//
// BM_AutoValueColumns switches Auto Value on over 1,000 or 4,000 Adds in
// two tall columns, every input unwired: two Value blocks an Add, each
// placed where no block lies; BM_AutoValueColumnsOpen opens the same sheet
// with Auto Value on, the pass without the undo step's record of the lines
// it changed. Aim: four times the Adds at most about four times the time.

#include "BigSchematic.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "platform/Clipboard.h"
#include "platform/MemoryClipboard.h"
#include "schematic/Schematic.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <stdexcept>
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

/// The selection moved down and back, one move with its end of drag a step.
void moveDownAndBack(benchmark::State& state, Schematic& schematic) {
    int32_t step = 16;
    for (auto _ : state) {
        schematic.moveSelection(0, step);
        schematic.endGesture();
        step = -step;
    }
}

void BM_MoveWithUndoSnapshot(benchmark::State& state) {
    EditFixture edit;
    moveDownAndBack(state, *edit.schematic);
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

// ---- A sheet with kept elements ----

constexpr const char* gainLibraryXml = R"(<quentafile version="1.0">
<block name="Gain" folder="Primitive\" width="32" height="32">
   <resize constrainprop="false" allow="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="32"/>
   <port name="i" type="int" x="0" y="16" kind="input" dir="left"/>
   <port name="o" type="int" x="32" y="16" kind="output" dir="right"/>
   <constant name="k" value="2" show="true" x="16" y="16"/>
</block>
</quentafile>)";

/// Gains g0 ... g<n-1> in a chain (wire n<i> into g<i>), and on the output
/// of each an instance u<i> of the unknown block Mystery with its wire,
/// named n<i+1> (its net's) when `ownNames`, else k<i>; with a route of
/// four points from the Gain's output when `routed`.
std::string keptSchematic(int gains, bool ownNames, bool routed = false) {
    constexpr int perRow = 50;
    std::ostringstream out;
    out << "<schematic name=\"Kept\" width=\"" << perRow * 96 + 96 << "\" height=\""
        << (gains / perRow) * 192 + 192 << "\">\n";
    out << "   <editor gridsize=\"16\" alignports=\"false\" autovalue=\"true\"/>\n";
    for (int i = 0; i < gains; ++i) {
        out << "   <binstance name=\"g" << i << "\" block=\"Gain\" x=\"" << 48 + (i % perRow) * 96
            << "\" y=\"" << 48 + (i / perRow) * 192 << "\"/>\n";
    }
    for (int i = 1; i < gains; ++i) {
        out << "   <connection name=\"n" << i << "\" port1=\"g" << i - 1 << ".o\" port2=\"g" << i
            << ".i\"/>\n";
    }
    for (int i = 0; i < gains; ++i) {
        out << "   <binstance name=\"u" << i << "\" block=\"Mystery\" x=\"" << 48 + (i % perRow) * 96
            << "\" y=\"" << 144 + (i / perRow) * 192 << "\"/>\n";
    }
    for (int i = 0; i < gains; ++i) {
        out << "   <connection name=\"" << (ownNames ? "n" + std::to_string(i + 1) : "k" + std::to_string(i))
            << "\" port1=\"g" << i << ".o\" port2=\"u" << i << ".i\"";
        if (!routed) {
            out << "/>\n";
            continue;
        }
        const int x = 48 + (i % perRow) * 96;
        const int y = 48 + (i / perRow) * 192;
        out << ">\n";
        for (const auto& [px, py] :
             {std::pair{x + 32, y + 16}, {x + 48, y + 16}, {x + 48, y + 112}, {x, y + 112}}) {
            out << "      <point x=\"" << px << "\" y=\"" << py << "\"/>\n";
        }
        out << "   </connection>\n";
    }
    out << "</schematic>\n";
    return out.str();
}

struct KeptFixture {
    Library library;
    Options options;

    KeptFixture() {
        library.loadPrimitives(*parseText(gainLibraryXml));
        options.maxundostacksize = 1 << 30;
    }
};

KeptFixture& keptFixture() {
    static KeptFixture instance;
    return instance;
}

/// Gains (first argument) and whether kept wires bear their net's name (second).
void keptArguments(benchmark::internal::Benchmark* b) {
    for (const int gains : {1000, 2000}) {
        for (const int own : {0, 1}) {
            b->Args({gains, own});
        }
    }
    b->ArgNames({"gains", "own"});
    b->Unit(benchmark::kMillisecond);
}

std::unique_ptr<Schematic> openKept(const benchmark::State& state, const std::string& text) {
    KeptFixture& f = keptFixture();
    auto schematic = std::make_unique<Schematic>("/bench/Kept.tvs", f.library, f.options, *parseText(text));
    if (schematic->getKeptElementCount() != 2 * static_cast<size_t>(state.range(0))) {
        throw std::logic_error("the kept elements were not kept");
    }
    return schematic;
}

/// The sheet of `text` opened, timed; each is closed untimed.
void openKeptRepeatedly(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::unique_ptr<Schematic> schematic = openKept(state, text);
        benchmark::DoNotOptimize(schematic->findConnection("n1"));
        state.PauseTiming();
        schematic.reset();
        state.ResumeTiming();
    }
}

void BM_KeptOpen(benchmark::State& state) {
    openKeptRepeatedly(state, keptSchematic(static_cast<int>(state.range(0)), state.range(1) != 0));
}
BENCHMARK(BM_KeptOpen)->Apply(keptArguments);

/// The net `name` renamed to r and back, one rename a step.
void renameNetAndBack(benchmark::State& state, Schematic& schematic, const std::string& name) {
    bool away = true;
    for (auto _ : state) {
        const std::string& from = away ? name : std::string("r");
        const std::string& to = away ? std::string("r") : name;
        schematic.rename(schematic.findConnection(from), to);
        away = !away;
    }
    if (schematic.findConnection(away ? name : "r") == nullptr) {
        state.SkipWithError("the net did not take its name back");
    }
}

void BM_KeptRename(benchmark::State& state) {
    const int gains = static_cast<int>(state.range(0));
    std::unique_ptr<Schematic> schematic = openKept(state, keptSchematic(gains, state.range(1) != 0));
    renameNetAndBack(state, *schematic, "n" + std::to_string(gains / 2));
}
BENCHMARK(BM_KeptRename)->Apply(keptArguments);

/// Gains g0 ... g<n-1> in a chain, each with a wire k<i> from its output to
/// its port "gone", which Gain lacks, and every other one with its port
/// instances stored, "gone" among them: a file read after the block lost
/// that port, whose wires and port records are kept.
std::string keptPortSchematic(int gains) {
    constexpr int perRow = 50;
    std::ostringstream out;
    out << "<schematic name=\"KeptPort\" width=\"" << perRow * 96 + 96 << "\" height=\""
        << (gains / perRow) * 192 + 192 << "\">\n";
    out << "   <editor gridsize=\"16\" alignports=\"false\" autovalue=\"false\"/>\n";
    for (int i = 0; i < gains; ++i) {
        out << "   <binstance name=\"g" << i << "\" block=\"Gain\" x=\"" << 48 + (i % perRow) * 96
            << "\" y=\"" << 48 + (i / perRow) * 192 << "\"";
        if (i % 2 == 0) {
            out << ">\n      <pinstance name=\"i\" port=\"i\" x=\"0\" y=\"16\"/>\n"
                << "      <pinstance name=\"gone\" port=\"gone\" x=\"0\" y=\"24\"/>\n"
                << "      <pinstance name=\"o\" port=\"o\" x=\"32\" y=\"16\"/>\n   </binstance>\n";
        } else {
            out << "/>\n";
        }
    }
    for (int i = 1; i < gains; ++i) {
        out << "   <connection name=\"n" << i << "\" port1=\"g" << i - 1 << ".o\" port2=\"g" << i
            << ".i\"/>\n";
    }
    for (int i = 0; i < gains; ++i) {
        out << "   <connection name=\"k" << i << "\" port1=\"g" << i << ".o\" port2=\"g" << i << ".gone\"/>\n";
    }
    out << "</schematic>\n";
    return out.str();
}

/// The sheet of `keptPortSchematic` opened (Gains: 1,000 or 4,000).
void BM_KeptPortOpen(benchmark::State& state) {
    KeptFixture& f = keptFixture();
    const std::string text = keptPortSchematic(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto schematic = std::make_unique<Schematic>("/bench/KeptPort.tvs", f.library, f.options, *parseText(text));
        benchmark::DoNotOptimize(schematic->findConnection("n1"));
        state.PauseTiming();
        schematic.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeptPortOpen)->Arg(1000)->Arg(4000)->ArgName("gains")->Unit(benchmark::kMillisecond);

/// The chain of `keptPortSchematic` without the port "gone": Gains wired in
/// a chain, each with its own value for its constant k and, with `kept`, a
/// value for "gone", a constant Gain lacks, which the read keeps.
std::string keptConstantSchematic(int gains, bool kept) {
    constexpr int perRow = 50;
    std::ostringstream out;
    out << "<schematic name=\"KeptConstant\" width=\"" << perRow * 96 + 96 << "\" height=\""
        << (gains / perRow) * 192 + 192 << "\">\n";
    out << "   <editor gridsize=\"16\" alignports=\"false\" autovalue=\"false\"/>\n";
    for (int i = 0; i < gains; ++i) {
        out << "   <binstance name=\"g" << i << "\" block=\"Gain\" x=\"" << 48 + (i % perRow) * 96
            << "\" y=\"" << 48 + (i / perRow) * 192 << "\">\n";
        if (kept) {
            out << "      <constant name=\"gone\" value=\"" << i << "\" show=\"true\" x=\"16\" y=\"8\"/>\n";
        }
        out << "      <constant name=\"k\" value=\"" << i % 7 << "\" show=\"true\" x=\"16\" y=\"16\"/>\n";
        out << "   </binstance>\n";
    }
    for (int i = 1; i < gains; ++i) {
        out << "   <connection name=\"n" << i << "\" port1=\"g" << i - 1 << ".o\" port2=\"g" << i
            << ".i\"/>\n";
    }
    out << "</schematic>\n";
    return out.str();
}

/// The sheet of `keptConstantSchematic` opened (Gains: 1,000 or 4,000; kept: 0 or 1).
void BM_KeptConstantOpen(benchmark::State& state) {
    KeptFixture& f = keptFixture();
    const std::string text = keptConstantSchematic(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        auto schematic =
            std::make_unique<Schematic>("/bench/KeptConstant.tvs", f.library, f.options, *parseText(text));
        benchmark::DoNotOptimize(schematic->findConnection("n1"));
        state.PauseTiming();
        schematic.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeptConstantOpen)
    ->ArgNames({"gains", "kept"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({4000, 0})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond);

/// As BM_KeptRename (own = 1), with every kept wire routed: each edit asks
/// where the shown end of every routed kept wire lies.
void BM_KeptRenameRouted(benchmark::State& state) {
    const int gains = static_cast<int>(state.range(0));
    std::unique_ptr<Schematic> schematic = openKept(state, keptSchematic(gains, true, true));
    renameNetAndBack(state, *schematic, "n" + std::to_string(gains / 2));
}
BENCHMARK(BM_KeptRenameRouted)->ArgName("gains")->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

/// Every element of the sheet copied and pasted, timed; each paste is
/// undone untimed. A paste may drop `mayDrop` of the copied wires.
void pasteEverything(benchmark::State& state, Schematic& schematic, size_t mayDrop) {
    Clipboard clipboard(std::make_unique<MemoryClipboardStore>());
    schematic.selectAll();
    schematic.copy(clipboard);
    const size_t connections = schematic.getConnections().size();
    for (auto _ : state) {
        schematic.paste(clipboard);
        state.PauseTiming();
        if (schematic.getConnections().size() + mayDrop < 2 * connections) {
            state.SkipWithError("the paste lost wires");
        }
        schematic.undo();
        state.ResumeTiming();
    }
}

/// The undo of a move of the instance `name`, timed; its redo is untimed.
void undoMoveOf(benchmark::State& state, Schematic& schematic, const std::string& name) {
    schematic.findBlockInstance(name)->setSelected(true);
    schematic.moveSelection(0, 16);
    for (auto _ : state) {
        schematic.undo();
        state.PauseTiming();
        schematic.redo();
        state.ResumeTiming();
    }
}

/// Every shown element copied and pasted (a kept wire's input takes no second driver).
void BM_KeptPaste(benchmark::State& state) {
    std::unique_ptr<Schematic> schematic =
        openKept(state, keptSchematic(static_cast<int>(state.range(0)), state.range(1) != 0));
    pasteEverything(state, *schematic, 1);
}
BENCHMARK(BM_KeptPaste)->Apply(keptArguments);

/// The undo of a move of one Gain.
void BM_KeptUndo(benchmark::State& state) {
    const int gains = static_cast<int>(state.range(0));
    std::unique_ptr<Schematic> schematic = openKept(state, keptSchematic(gains, state.range(1) != 0));
    undoMoveOf(state, *schematic, "g" + std::to_string(gains / 2));
}
BENCHMARK(BM_KeptUndo)->Apply(keptArguments);

// ---- Hidden instances with routed kept wires, Align Ports on ----

/// The routed sheet of `keptSchematic` (own names) with Align Ports on and
/// Auto Value off: its
/// 1,000 or 4,000 hidden instances and their kept wires answer every edit.
std::string hiddenSchematic(const benchmark::State& state) {
    std::string text = keptSchematic(static_cast<int>(state.range(0)), true, true);
    // Auto Value off: its search for room is measured elsewhere.
    const std::string editor = "alignports=\"false\" autovalue=\"true\"";
    text.replace(text.find(editor), editor.size(), "alignports=\"true\" autovalue=\"false\"");
    return text;
}

std::unique_ptr<Schematic> openHidden(const benchmark::State& state) {
    return openKept(state, hiddenSchematic(state));
}

void hiddenArguments(benchmark::internal::Benchmark* b) {
    b->ArgName("hidden")->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
}

/// The text read and the sheet built from it; the text is made once, as for the other sheets opened.
void BM_KeptHiddenOpen(benchmark::State& state) {
    openKeptRepeatedly(state, hiddenSchematic(state));
}
BENCHMARK(BM_KeptHiddenOpen)->Apply(hiddenArguments);

/// A Gain whose output's kept wire follows it moved down and back, one move a step.
void BM_KeptHiddenMove(benchmark::State& state) {
    std::unique_ptr<Schematic> schematic = openHidden(state);
    schematic->findBlockInstance("g" + std::to_string(state.range(0) / 2))->setSelected(true);
    moveDownAndBack(state, *schematic);
}
BENCHMARK(BM_KeptHiddenMove)->Apply(hiddenArguments);

void BM_KeptHiddenRename(benchmark::State& state) {
    std::unique_ptr<Schematic> schematic = openHidden(state);
    renameNetAndBack(state, *schematic, "n" + std::to_string(state.range(0) / 2));
}
BENCHMARK(BM_KeptHiddenRename)->Apply(hiddenArguments);

void BM_KeptHiddenUndo(benchmark::State& state) {
    std::unique_ptr<Schematic> schematic = openHidden(state);
    undoMoveOf(state, *schematic, "g" + std::to_string(state.range(0) / 2));
}
BENCHMARK(BM_KeptHiddenUndo)->Apply(hiddenArguments);

// ---- One output feeding many inputs ----

/// Gain d feeding Gains f0 ... f<n-1>, 100 to a column, one wire each, all
/// bearing the net's name "fan"; with `keptBetween`, each wire followed by
/// one from d to an instance u<i> of a block the library lacks.
std::string fanSchematic(int fed, bool keptBetween = false) {
    constexpr int perColumn = 100;
    const int columns = (fed + perColumn - 1) / perColumn;
    std::ostringstream out;
    out << "<schematic name=\"Fan\" width=\"" << 192 + columns * 96 + 96 << "\" height=\""
        << perColumn * 64 + 96 << "\">\n";
    out << "   <editor gridsize=\"16\" alignports=\"false\" autovalue=\"false\"/>\n";
    out << "   <binstance name=\"d\" block=\"Gain\" x=\"48\" y=\"48\"/>\n";
    for (int i = 0; i < fed; ++i) {
        out << "   <binstance name=\"f" << i << "\" block=\"Gain\" x=\"" << 192 + (i / perColumn) * 96
            << "\" y=\"" << 48 + (i % perColumn) * 64 << "\"/>\n";
    }
    for (int i = 0; keptBetween && i < fed; ++i) {
        out << "   <binstance name=\"u" << i << "\" block=\"Mystery\" x=\"" << 192 + (i / perColumn) * 96 + 48
            << "\" y=\"" << 48 + (i % perColumn) * 64 << "\"/>\n";
    }
    for (int i = 0; i < fed; ++i) {
        out << "   <connection name=\"fan\" port1=\"d.o\" port2=\"f" << i << ".i\"/>\n";
        if (keptBetween) {
            out << "   <connection name=\"fan\" port1=\"d.o\" port2=\"u" << i << ".i\"/>\n";
        }
    }
    out << "</schematic>\n";
    return out.str();
}

void fanArguments(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(4000)->ArgName("wires")->Unit(benchmark::kMillisecond);
}

std::unique_ptr<Schematic> openFan(const std::string& text) {
    KeptFixture& f = keptFixture();
    return std::make_unique<Schematic>("/bench/Fan.tvs", f.library, f.options, *parseText(text));
}

void BM_FanOpen(benchmark::State& state) {
    const std::string text = fanSchematic(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<Schematic> schematic = openFan(text);
        benchmark::DoNotOptimize(schematic->findConnection("fan"));
        state.PauseTiming();
        if (schematic->getConnections().size() != static_cast<size_t>(state.range(0))) {
            state.SkipWithError("the wires were not read");
        }
        schematic.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FanOpen)->Apply(fanArguments);

/// The driving Gain renamed to r and back, one rename a step.
void BM_FanRenameDriver(benchmark::State& state) {
    std::unique_ptr<Schematic> schematic = openFan(fanSchematic(static_cast<int>(state.range(0))));
    bool away = true;
    for (auto _ : state) {
        schematic->rename(schematic->findBlockInstance(away ? "d" : "r"), away ? "r" : "d");
        away = !away;
    }
    if (schematic->findBlockInstance(away ? "d" : "r") == nullptr) {
        state.SkipWithError("the driver did not take its name");
    }
}
BENCHMARK(BM_FanRenameDriver)->Apply(fanArguments);

/// The net renamed to r and back, one rename a step, with a kept wire
/// after each shown one: each passes the net's name on at d.o.
void BM_FanKeptBetweenRename(benchmark::State& state) {
    const int fed = static_cast<int>(state.range(0));
    std::unique_ptr<Schematic> schematic = openFan(fanSchematic(fed, true));
    if (schematic->getKeptElementCount() != 2 * static_cast<size_t>(fed)) {
        state.SkipWithError("the kept elements were not kept");
    }
    renameNetAndBack(state, *schematic, "fan");
}
BENCHMARK(BM_FanKeptBetweenRename)->Apply(fanArguments);

/// A fed Gain in the middle moved down and back, each move its own step.
void BM_FanMove(benchmark::State& state) {
    const int fed = static_cast<int>(state.range(0));
    std::unique_ptr<Schematic> schematic = openFan(fanSchematic(fed));
    schematic->findBlockInstance("f" + std::to_string(fed / 2))->setSelected(true);
    moveDownAndBack(state, *schematic);
}
BENCHMARK(BM_FanMove)->Apply(fanArguments);

void BM_FanPaste(benchmark::State& state) {
    std::unique_ptr<Schematic> schematic = openFan(fanSchematic(static_cast<int>(state.range(0))));
    pasteEverything(state, *schematic, 0);
}
BENCHMARK(BM_FanPaste)->Apply(fanArguments);

/// The undo of a move of the driving Gain.
void BM_FanUndo(benchmark::State& state) {
    std::unique_ptr<Schematic> schematic = openFan(fanSchematic(static_cast<int>(state.range(0))));
    undoMoveOf(state, *schematic, "d");
}
BENCHMARK(BM_FanUndo)->Apply(fanArguments);

// ---- Auto Value over tall columns ----

constexpr const char* valueLibraryXml = R"(<quentafile version="1.0">
<block name="Add" folder="Primitive\" width="32" height="32">
   <resize constrainprop="false" allow="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="32"/>
   <port name="i0" type="int" x="0" y="8" kind="input" dir="left"/>
   <port name="i1" type="int" x="0" y="24" kind="input" dir="left"/>
   <port name="o" type="int" x="32" y="16" kind="output" dir="right"/>
</block>
<block name="Value" folder="Primitive\" width="32" height="16">
   <resize constrainprop="false" allow="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="16"/>
   <port name="o" type="any" x="32" y="8" kind="output" dir="right"/>
   <constant name="value" value="0" show="true" x="16" y="8"/>
</block>
</quentafile>)";

/// Adds a0 ... a<n-1> in two columns, edge to edge, no wire, Auto Value
/// off (on when `autoValue`).
std::string addColumns(int adds, bool autoValue = false) {
    constexpr int columns = 2;
    const int perColumn = (adds + columns - 1) / columns;
    std::ostringstream out;
    out << "<schematic name=\"Columns\" width=\"" << columns * 128 + 64 << "\" height=\""
        << perColumn * 32 + 64 << "\">\n";
    out << "   <editor gridsize=\"16\" alignports=\"false\" autovalue=\"" << (autoValue ? "true" : "false")
        << "\"/>\n";
    for (int i = 0; i < adds; ++i) {
        out << "   <binstance name=\"a" << i << "\" block=\"Add\" x=\"" << 64 + (i / perColumn) * 128
            << "\" y=\"" << 32 + (i % perColumn) * 32 << "\"/>\n";
    }
    out << "</schematic>\n";
    return out.str();
}

Library& valueLibrary() {
    static const std::unique_ptr<Library> library = [] {
        auto made = std::make_unique<Library>();
        made->loadPrimitives(*parseText(valueLibraryXml));
        return made;
    }();
    return *library;
}

/// "Auto Value Blocks" switched on, undone between the runs.
void BM_AutoValueColumns(benchmark::State& state) {
    Library* library = &valueLibrary();
    Options options;
    options.maxundostacksize = 1 << 30;
    const int adds = static_cast<int>(state.range(0));
    Schematic schematic("/bench/Columns.tvs", *library, options, *parseText(addColumns(adds)));
    for (auto _ : state) {
        schematic.setAutoValue(true);
        state.PauseTiming();
        if (schematic.getInstances().size() != 3 * static_cast<size_t>(adds)) {
            state.SkipWithError("not every input took its Value block");
        }
        schematic.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutoValueColumns)->Arg(1000)->Arg(4000)->ArgName("adds")->Unit(benchmark::kMillisecond);

/// The same sheet opened with Auto Value on: the pass without the undo
/// step's record of the lines it changed.
void BM_AutoValueColumnsOpen(benchmark::State& state) {
    Options options;
    const int adds = static_cast<int>(state.range(0));
    const std::unique_ptr<XmlElement> root = parseText(addColumns(adds, true));
    for (auto _ : state) {
        auto schematic = std::make_unique<Schematic>("/bench/Columns.tvs", valueLibrary(), options, *root);
        state.PauseTiming();
        if (schematic->getInstances().size() != 3 * static_cast<size_t>(adds)) {
            state.SkipWithError("not every input took its Value block");
        }
        schematic.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutoValueColumnsOpen)->Arg(1000)->Arg(4000)->ArgName("adds")->Unit(benchmark::kMillisecond);

} // namespace
