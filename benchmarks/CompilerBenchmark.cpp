// Compiling a large schematic as the shell compiles an open one: the text is
// parsed, translated into a node, its calls bound, checked, typed and cleaned.
//
// The generated schematic has 2,000 block instances (20 inputs, 20 outputs,
// 1,020 Add, 840 Gain and 100 calls of a Lustre node) and 3,000 connections,
// wired as a DAG in which each input port reads an earlier block's output.
// The aim is well under a second per compile.

#include "compiler/Compiler.h"
#include "compiler/Node.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The schematic text, with the numbers of instances and wires written.
std::string generateSchematic(int& instanceCount, int& connectionCount) {
    const int inputs = 20, outputs = 20, adds = 1020, gains = 840, calls = 100;
    std::ostringstream out;
    out << "<quentafile version=\"1.0\">\n   <schematic name=\"Big\" width=\"8000\" height=\"8000\">\n";
    std::vector<std::string> drivers; // "instance.port" of every output so far
    std::vector<std::string> nets;    // the name of each driver's net
    std::ostringstream wires;
    uint32_t seed = 12345;
    auto pick = [&]() -> std::size_t {
        seed = seed * 1103515245u + 12345u;
        // Mostly recent outputs, as a diagram built from left to right reads.
        const std::size_t window = std::min<std::size_t>(drivers.size(), 64);
        return drivers.size() - 1 - (seed >> 8) % window;
    };
    int x = 0;
    int wireCount = 0;
    auto wire = [&](const std::string& target) {
        const std::size_t from = pick();
        wires << "      <connection name=\"" << nets[from] << "\" port1=\"" << drivers[from] << "\" port2=\""
              << target << "\">\n         <point x=\"0\" y=\"0\"/>\n         <point x=\"16\" y=\"0\"/>\n"
              << "      </connection>\n";
        ++wireCount;
    };
    int instances = 0;
    auto place = [&](const std::string& name, const std::string& block, const std::string& extra) {
        out << "      <binstance name=\"" << name << "\" block=\"" << block << "\" x=\"" << (x += 16)
            << "\" y=\"0\"" << (extra.empty() ? "/>\n" : ">\n" + extra + "      </binstance>\n");
        ++instances;
    };
    for (int i = 0; i < inputs; ++i) {
        const std::string name = "in" + std::to_string(i);
        place(name, "RealInput", "");
        drivers.push_back(name + ".o");
        nets.push_back(name);
    }
    // The inner blocks in a fixed, shuffled order.
    std::vector<char> kinds;
    kinds.insert(kinds.end(), adds, 'a');
    kinds.insert(kinds.end(), gains, 'g');
    kinds.insert(kinds.end(), calls, 'c');
    for (std::size_t i = kinds.size() - 1; i > 0; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(kinds[i], kinds[(seed >> 8) % (i + 1)]);
    }
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        std::string name;
        std::string output = "o";
        if (kinds[i] == 'c') {
            name = "Scale" + std::to_string(i);
            place(name, "scale", "");
            wire(name + ".x");
            output = "y";
        } else if (kinds[i] == 'a') {
            name = "Add" + std::to_string(i);
            place(name, "Add", "");
            wire(name + ".i0");
            wire(name + ".i1");
        } else {
            name = "Gain" + std::to_string(i);
            place(name, "Gain",
                  "         <constant name=\"gain\" value=\"0.5\" show=\"true\" x=\"11\" y=\"16\"/>\n");
            wire(name + ".i0");
        }
        drivers.push_back(name + "." + output);
        nets.push_back(name + "_" + output + "_");
    }
    for (int i = 0; i < outputs; ++i) {
        const std::string name = "out" + std::to_string(i);
        place(name, "RealOutput", "");
        wire(name + ".i0");
    }
    out << wires.str() << "   </schematic>\n</quentafile>\n";
    instanceCount = instances;
    connectionCount = wireCount;
    return out.str();
}

void BM_CompileLargeSchematic(benchmark::State& state) {
    int instances = 0;
    int connections = 0;
    const std::string text = generateSchematic(instances, connections);
    Compiler compiler;
    compiler.compileLustre("node scale(x : real) returns (y : real); let y = 2.0 * x; tel", "/p/scale.lus");
    for (auto _ : state) {
        std::istringstream stream(text);
        // Each compile replaces the previous node of the same name and path.
        CompilationUnit* unit = compiler.compileXmlStream(stream, "/p/Big.tvs");
        benchmark::DoNotOptimize(unit->nodes.front());
    }
    if (compiler.getMessages().size() != 0) {
        state.SkipWithError(compiler.getMessages().get(0)->text.c_str());
    }
    state.counters["instances"] = instances;
    state.counters["connections"] = connections;
    state.counters["equations"] = static_cast<double>(compiler.findNode("Big")->getEquationCount());
}

BENCHMARK(BM_CompileLargeSchematic)->Unit(benchmark::kMillisecond);

} // namespace
