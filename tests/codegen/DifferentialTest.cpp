// Seeded random programs (RandomProgram.h), each simulated and generated in
// C, C++ (strict: without -fwrapv, every undefined operation stopping the
// program), Java and C#, and a sample in VHDL under GHDL, each built with
// every warning an error; every signal is compared with the simulator's at
// every instant, reals bit for bit.
//
// The simulator shows reals beyond +-1e37 as +-1e37; the generated values
// are compared as it would show them.
//
// Where the simulator stops with a math error that the generated code gives
// a fixed result for (an int division or remainder by 0, -2147483648 / -1,
// int() of NaN or of a magnitude of 2^63 or more), a program without state
// is compared on, with that result in place; otherwise the comparison ends
// at that instant, since the simulator computes nothing after it.
//
// The test command runs one batch. QUENTA_DIFFERENTIAL_MINUTES=N runs
// batches for N minutes, QUENTA_DIFFERENTIAL_SEED=S starts from seed S; the
// number of programs run is printed. QUENTA_DIFFERENTIAL_VERBOSE=1 prints how
// many instants of each program were compared and why a comparison ended. A difference prints the program,
// its inputs up to the first differing instant, and what differs there.

#include "BackToBack.h"
#include "CodegenFixture.h"
#include "RandomProgram.h"
#include "codegen/VhdlGenerator.h"
#include "simulation/SimulationFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

using namespace back_to_back;
using testing_codegen::messageLines;

namespace {

constexpr int instants = 24;
constexpr std::size_t batchSize = 16;
/// Every this many programs, one without arrays and Dt() also goes through
/// GHDL, every other one of them with state (previous values, folds, calls).
constexpr std::size_t vhdlEvery = 8;

/// One random program, compiled, with its inputs and the simulator's results.
struct Case {
    uint32_t seed = 0;
    random_programs::Program program;
    bool vhdl = false;
    std::unique_ptr<Compiler> compiler;
    Node* top = nullptr;
    Layout layout;
    Samples inputs;
    Traces traces;          ///< the simulator's, by signal
    Samples expected;       ///< the same in layout order, state cells "-"
    std::string stopped;    ///< the simulator's fault that ended the comparison
    std::set<std::string> held; ///< inputs forced to one value for the whole run
};

/// Random input values that reach the edges: zeros and -1 for the
/// divisions, counts around 32 for the shifts, the int range the
/// simulator's tables hold (up to 2^24), subnormal and large reals. Now and
/// then an int or real input is held (`held`) at an edge of its type for
/// the whole run, as a user forces it: the ends of the int, the largest
/// single, the smallest normal, the largest and the smallest subnormal,
/// each of either sign, which a table could not give.
Samples drawInputs(const Layout& layout, uint32_t seed, std::set<std::string>& held) {
    std::mt19937 random(seed * 2654435761u + 17u);
    auto below = [&](int n) { return int(random() % uint32_t(n)); };
    static const char* const heldInts[] = {"2147483647", "-2147483648", "16777217", "-16777217"};
    static const float heldReals[] = {std::numeric_limits<float>::max(),
                                      -std::numeric_limits<float>::max(),
                                      std::numeric_limits<float>::min(),
                                      -std::numeric_limits<float>::min(),
                                      std::nextafter(std::numeric_limits<float>::min(), 0.0f),
                                      -std::nextafter(std::numeric_limits<float>::min(), 0.0f),
                                      std::numeric_limits<float>::denorm_min(),
                                      -std::numeric_limits<float>::denorm_min()};
    std::map<std::string, std::string> heldValues;
    for (const Layout::Signal& signal : layout.signals) {
        if (signal.input && signal.type != 'b' && below(100) < 8) {
            heldValues[signal.name] = signal.type == 'i'
                                          ? heldInts[below(int(std::size(heldInts)))]
                                          : realText(heldReals[below(int(std::size(heldReals)))]);
            held.insert(signal.name);
        }
    }
    Samples trace;
    for (int instant = 0; instant < instants; ++instant) {
        std::vector<std::string> row;
        for (const Layout::Signal& signal : layout.signals) {
            if (!signal.input) {
                continue;
            }
            if (auto found = heldValues.find(signal.name); found != heldValues.end()) {
                row.push_back(found->second);
            } else if (signal.type == 'b') {
                row.push_back(std::to_string(below(2)));
            } else if (signal.type == 'i') {
                static const int special[] = {0, 1, -1, 2, 31, 32, 33, -32, 16777216, -16777216};
                const int kind = below(100);
                const int64_t value = kind < 70   ? below(2001) - 1000
                                      : kind < 85 ? special[below(int(std::size(special)))]
                                                  : int64_t(random() % 33554433u) - 16777216;
                row.push_back(std::to_string(value));
            } else {
                static const float special[] = {0.0f, -0.0f, 1.0f, 0.5f, -1.0f, 3.0f, 1e37f, -1e37f};
                const int kind = below(100);
                const double unit = double(random()) / 4294967296.0 * 2.0 - 1.0;
                const float value = kind < 55   ? float(unit * 100.0)
                                    : kind < 65 ? special[below(int(std::size(special)))]
                                    : kind < 75 ? float(unit * std::pow(10.0, -38 - below(8)))
                                    : kind < 90 ? float(unit * 1e6)
                                                : float(unit * std::pow(10.0, 10 + below(21)));
                row.push_back(realText(value));
            }
        }
        trace.push_back(std::move(row));
    }
    return trace;
}

/// The simulator's trace in layout order.
Samples inLayoutOrder(const Layout& layout, const Traces& traces) {
    Samples trace(traces.empty() ? 0 : traces.begin()->second.size());
    for (const Layout::Signal& signal : layout.signals) {
        auto found = traces.find(signal.name);
        for (std::size_t n = 0; n < trace.size(); ++n) {
            trace[n].push_back(signal.state || found == traces.end() ? "-" : found->second[n]);
        }
    }
    return trace;
}

/// The report of a difference: the program, its inputs up to the first
/// differing instant, and the values that differ there.
std::string report(const Case& c, const char* language, const std::vector<std::string>& differences,
                   std::size_t firstInstant) {
    std::ostringstream text;
    text << language << ", seed " << c.seed << ", first difference at instant " << firstInstant << "\n"
         << c.program.lustre << "inputs (in order:";
    for (const Layout::Signal& signal : c.layout.signals) {
        if (signal.input) {
            text << " " << signal.name;
        }
    }
    text << "; reals as bits):\n";
    if (!c.held.empty()) {
        text << "forced to one value:";
        for (const std::string& name : c.held) {
            text << " " << name;
        }
        text << "\n";
    }
    for (std::size_t n = 0; n <= firstInstant && n < c.inputs.size(); ++n) {
        text << n << ":";
        for (const std::string& value : c.inputs[n]) {
            text << " " << value;
        }
        text << "\n";
    }
    for (const std::string& difference : differences) {
        text << "  " << difference << "\n";
    }
    if (!c.stopped.empty()) {
        text << "(the simulator stopped after these instants: " << c.stopped << ")\n";
    }
    return text.str();
}

/// A real as the simulator shows it: its values read beyond +-1e37 are limited to it.
std::string asShown(const std::string& value) {
    if (value.size() != 8) {
        return value;
    }
    const float x = realOf(value);
    return std::isgreater(x, 1e37f) ? realText(1e37f) : std::isless(x, -1e37f) ? realText(-1e37f) : value;
}

/// Differences of `actual` from `expected` at the first instant where they differ.
std::vector<std::string> firstDifferences(const Case& c, const Samples& actual, std::size_t& instant) {
    for (instant = 0; instant < c.expected.size(); ++instant) {
        if (instant >= actual.size()) {
            return {"the program printed " + std::to_string(actual.size()) + " instants"};
        }
        std::vector<std::string> differences;
        for (std::size_t k = 0; k < c.layout.signals.size(); ++k) {
            const Layout::Signal& signal = c.layout.signals[k];
            const std::string want = c.expected[instant][k];
            std::string got = signal.state ? "-" : k < actual[instant].size() ? actual[instant][k] : "(none)";
            if (signal.type == 'r') {
                got = asShown(got);
            }
            if (want != got) {
                differences.push_back(signal.name + ": " + want + " simulated, " + got + " computed");
            }
        }
        if (!differences.empty()) {
            return differences;
        }
    }
    return {};
}

class Differential {
public:
    explicit Differential(uint32_t firstSeed) : m_folder("quenta-differential"), m_firstSeed(firstSeed) {}

    /// One batch of programs through every language; the number run.
    std::size_t runBatch(std::size_t batch);

private:
    bool prepare(Case& c);
    void compareLanguage(const Language& language, std::vector<Case>& cases, const std::string& folder);
    void compareVhdl(std::vector<Case>& cases, const std::string& folder);

    ScratchFolder m_folder;
    uint32_t m_firstSeed;
};

bool Differential::prepare(Case& c) {
    c.compiler = std::make_unique<Compiler>();
    c.compiler->compileLustre(c.program.lustre, m_folder.path("random.lus"));
    c.top = c.compiler->findNode(c.program.top);
    const std::vector<std::string> messages = messageLines(c.compiler->getMessages());
    if (!c.top || !messages.empty()) {
        ADD_FAILURE() << "seed " << c.seed << ": " << ::testing::PrintToString(messages) << "\n" << c.program.lustre;
        return false;
    }
    CGenerator generator;
    c.layout = layoutOf(generator, *c.top, m_folder.folder());
    if (c.layout.signals.empty()) {
        // The generator refused the program: run it again for its messages.
        generator.loadSettings(
            {{"templatefile", m_folder.path("layout.tpl")}, {"outputfile", m_folder.path("out.txt")}});
        CompilerMessages messages;
        generator.generate(*c.top, messages);
        ADD_FAILURE() << "seed " << c.seed << ": not generated: " << ::testing::PrintToString(messageLines(messages))
                      << "\n"
                      << c.program.lustre;
        return false;
    }
    c.inputs = drawInputs(c.layout, c.seed, c.held);
    Feeds feeds;
    std::size_t column = 0;
    for (const Layout::Signal& signal : c.layout.signals) {
        if (signal.input) {
            std::vector<double> values;
            for (const std::vector<std::string>& row : c.inputs) {
                values.push_back(signal.type == 'r' ? double(realOf(row[column])) : std::stod(row[column]));
            }
            feeds.emplace_back(signal.name, std::move(values));
            ++column;
        }
    }
    const bool stateless = c.program.lustre.find("pre(") == std::string::npos;
    // At a fault without a fixed result the comparison ends, since the simulator computes nothing after it.
    c.traces = simulateUntilFault(c.program.lustre, c.program.top, 0.01f, feeds,
                                  stateless ? Carry::ints : Carry::none, c.stopped,
                                  "seed " + std::to_string(c.seed), c.held);
    c.expected = inLayoutOrder(c.layout, c.traces);
    if (c.traces.empty() && c.stopped.empty()) {
        ADD_FAILURE() << "seed " << c.seed << ": the simulator computed nothing\n" << c.program.lustre;
        return false;
    }
    return true;
}

void Differential::compareLanguage(const Language& language, std::vector<Case>& cases, const std::string& root) {
    const std::string folder = root + language.name + "/";
    createFolder(folder);
    std::vector<std::string> sources;
    std::vector<std::string> inputs;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const std::string programFolder = folder + "p" + std::to_string(n) + "/";
        CompilerMessages messages;
        const std::string source = generateSource(language, *cases[n].top, programFolder, messages);
        if (source.empty()) {
            ADD_FAILURE() << language.name << ", seed " << cases[n].seed << ": "
                          << ::testing::PrintToString(messageLines(messages)) << "\n"
                          << cases[n].program.lustre;
            return;
        }
        sources.push_back(source);
        inputs.push_back(programFolder + "inputs.txt");
        writeFileSafely(inputs.back(), samplesText(cases[n].inputs));
    }
    std::string log;
    const std::vector<std::string> outputs = language.buildAndRun(sources, inputs, folder, log);
    if (outputs.size() != sources.size()) {
        std::string seeds;
        for (const Case& c : cases) {
            seeds += " " + std::to_string(c.seed);
        }
        ADD_FAILURE() << language.name << " failed to build or run the programs of seeds" << seeds << ":\n"
                      << log.substr(0, 4000);
        return;
    }
    for (std::size_t n = 0; n < cases.size(); ++n) {
        std::size_t instant = 0;
        const std::vector<std::string> differences = firstDifferences(cases[n], parseSamples(outputs[n]), instant);
        if (!differences.empty()) {
            ADD_FAILURE() << report(cases[n], language.name, differences, instant);
        }
    }
}

void Differential::compareVhdl(std::vector<Case>& cases, const std::string& root) {
    std::string folders;
    std::vector<std::pair<Case*, std::unique_ptr<VhdlGenerator>>> runs;
    for (Case& c : cases) {
        if (!c.vhdl) {
            continue;
        }
        const std::string folder = root + "vhdl" + std::to_string(c.seed) + "/";
        createFolder(folder);
        auto generator = std::make_unique<VhdlGenerator>();
        generator->getSettingsFrame(PanelOwner{});
        generator->loadSettings({{"templatefile", getProgramFolder() + "templates/testbench.vhd"},
                                 {"outputfile", folder + "model.vhd"}});
        CompilerMessages messages;
        if (!generator->generate(*c.top, messages)) {
            ADD_FAILURE() << "VHDL, seed " << c.seed << ": " << ::testing::PrintToString(messageLines(messages))
                          << "\n"
                          << c.program.lustre;
            continue;
        }
        writeFileSafely(folder + "inputs.txt", samplesText(c.inputs));
        folders += " '" + folder + "'";
        runs.emplace_back(&c, std::move(generator));
    }
    if (runs.empty()) {
        return;
    }
    std::string log;
    if (!runBenches(folders, log) || !log.empty()) {
        std::string seeds;
        for (const auto& run : runs) {
            seeds += " " + std::to_string(run.first->seed);
        }
        ADD_FAILURE() << "GHDL failed or warned for the programs of seeds" << seeds << ":\n"
                      << log.substr(0, 4000);
    }
    for (auto& [c, generator] : runs) {
        const Samples bench = parseSamples(readBinaryFile(root + "vhdl" + std::to_string(c->seed) + "/outputs.txt"));
        if (bench.empty()) {
            ADD_FAILURE() << "VHDL, seed " << c->seed << ": no output\n" << c->program.lustre;
            continue;
        }
        const std::vector<std::string>& header = bench.front();
        // The bench's rows in the layout's order: a signal the design does not keep reads as the simulator's.
        Samples actual(bench.size() - 1);
        for (std::size_t n = 0; n + 1 < bench.size(); ++n) {
            for (std::size_t k = 0; k < c->layout.signals.size(); ++k) {
                std::string value = n < c->expected.size() ? c->expected[n][k] : "-";
                try {
                    const std::string vhdlName = generator->getMappedName(c->layout.signals[k].name);
                    auto column = std::find(header.begin(), header.end(), vhdlName);
                    if (column != header.end() && std::size_t(column - header.begin()) < bench[n + 1].size()) {
                        value = bench[n + 1][std::size_t(column - header.begin())];
                        std::transform(value.begin(), value.end(), value.begin(),
                                       [](unsigned char ch) { return char(std::tolower(ch)); });
                    }
                } catch (const ApplicationException&) {
                }
                actual[n].push_back(value);
            }
        }
        std::size_t instant = 0;
        const std::vector<std::string> differences = firstDifferences(*c, actual, instant);
        if (!differences.empty()) {
            ADD_FAILURE() << report(*c, "VHDL", differences, instant);
        }
    }
}

std::size_t Differential::runBatch(std::size_t batch) {
    std::vector<Case> cases(batchSize);
    for (std::size_t n = 0; n < batchSize; ++n) {
        Case& c = cases[n];
        c.seed = m_firstSeed + uint32_t(batch * batchSize + n);
        random_programs::Options options;
        c.vhdl = n % vhdlEvery == vhdlEvery - 1 - (n / vhdlEvery) % 2;
        options.arrays = !c.vhdl && n % 3 != 2;
        options.sampleTime = !c.vhdl;
        options.state = n % 2 == 0;
        c.program = random_programs::generate(c.seed, options);
    }
    std::vector<Case> prepared;
    for (Case& c : cases) {
        const bool ready = prepare(c);
        if (std::getenv("QUENTA_DIFFERENTIAL_VERBOSE")) {
            std::cout << "seed " << c.seed << ": " << c.expected.size() << " instants compared " << c.stopped
                      << std::endl;
        }
        if (ready) {
            prepared.push_back(std::move(c));
        }
    }
    const std::string root = m_folder.folder() + "batch" + std::to_string(batch) + "/";
    createFolder(root);
    for (const Language* language : {&cLanguage, &cppLanguage, &javaLanguage, &csharpLanguage}) {
        compareLanguage(*language, prepared, root);
    }
    std::string log;
    if (runCommand("ghdl --version", log)) {
        compareVhdl(prepared, root);
    }
    std::filesystem::remove_all(root);
    return prepared.size();
}

uint32_t environmentNumber(const char* name, uint32_t otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? uint32_t(std::strtoul(value, nullptr, 10)) : otherwise;
}

TEST(Differential, RandomProgramsComputeWhatTheSimulatorComputes) {
    const uint32_t minutes = environmentNumber("QUENTA_DIFFERENTIAL_MINUTES", 0);
    Differential differential(environmentNumber("QUENTA_DIFFERENTIAL_SEED", 1));
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
    std::size_t programs = 0;
    std::size_t batch = 0;
    do {
        programs += differential.runBatch(batch++);
        if (minutes > 0) {
            std::cout << "differential: " << programs << " programs, "
                      << ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count()
                      << " failures" << std::endl;
        }
    } while (std::chrono::steady_clock::now() < end);
    std::cout << "differential: " << programs << " random programs compared" << std::endl;
}

} // namespace
