// A generated schematic of 2,000 block instances and 3,000 connections:
// loading it from its text (parse, build, route, name the nets), writing it
// back, and the edit cycle of the editor on it: one move with its undo
// snapshot, one undo, one redo. The memory the history holds after 100 moves
// is reported as a counter (bytes of snapshot text plus entry overhead).
//
// Aim: each figure well under a second for loading and writing, well under
// 100 ms for each step of the edit cycle.

#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "schematic/Schematic.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr const char* libraryXml = R"(<quentafile version="1.0">
<block name="Add" folder="Primitive\" width="32" height="32">
   <resize constrainprop="false" allow="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="32"/>
   <port name="i0" type="int" x="0" y="8" kind="input" dir="left"/>
   <port name="i1" type="int" x="0" y="24" kind="input" dir="left"/>
   <port name="o" type="int" x="32" y="16" kind="output" dir="right"/>
   <constant name="k" value="1" show="true" x="16" y="16"/>
</block>
</quentafile>)";

constexpr int instanceCount = 2000;
constexpr int columns = 50;

std::unique_ptr<XmlElement> parseText(const std::string& text) {
    XmlParser parser(text);
    std::unique_ptr<XmlNode> root = parser.parse();
    return std::unique_ptr<XmlElement>(static_cast<XmlElement*>(root.release()));
}

/// Instance i feeds input i0 of instance i + 1 and, for the first 1,001,
/// input i1 of instance i + 2: 1,999 + 1,001 = 3,000 wires.
std::string generatedSchematic() {
    std::ostringstream out;
    out << "<schematic name=\"Big\" width=\"" << columns * 96 + 96 << "\" height=\""
        << (instanceCount / columns) * 96 + 96 << "\">\n";
    out << "   <editor gridsize=\"16\" alignports=\"true\" autovalue=\"false\"/>\n";
    for (int i = 0; i < instanceCount; ++i) {
        out << "   <binstance name=\"a" << i << "\" block=\"Add\" x=\"" << 48 + (i % columns) * 96
            << "\" y=\"" << 48 + (i / columns) * 96 << "\"/>\n";
    }
    for (int i = 1; i < instanceCount; ++i) {
        out << "   <connection name=\"n" << i << "\" port1=\"a" << i - 1 << ".o\" port2=\"a" << i
            << ".i0\"/>\n";
    }
    for (int i = 2; i <= 1002; ++i) {
        out << "   <connection name=\"m" << i << "\" port1=\"a" << i - 2 << ".o\" port2=\"a" << i
            << ".i1\"/>\n";
    }
    out << "</schematic>\n";
    return out.str();
}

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
