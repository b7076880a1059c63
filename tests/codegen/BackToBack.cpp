/*
 * Compares what the simulator computes for a Lustre program with what the program generated from
 * it computes. layoutOf finds out a program's signals and their order, randomInputs draws one row
 * of inputs per instant, and simulateInLayout turns those rows into the expected trace. The
 * language objects build and run many generated programs in one go, and compareSamples lists where
 * two traces differ. Samples travel as text, reals as the eight hex digits of their bits, so the
 * comparison is exact. The runners rewrite the sources they are given in place.
 */
#include "BackToBack.h"

#include "codegen/CGenerator.h"
#include "compiler/CodeGenerator.h"
#include "compiler/CompilerMessages.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "simulation/SimulationFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include <unistd.h>
#include <sstream>

namespace back_to_back {

namespace {

// Filled in by the code generator and read back by layoutOf, which relies on this order: three
// input counts, three state offsets, then pairs of a type letter and a name. Each group runs bool,
// int, real.
const char* const layoutTemplate = "%NUMBER_BOOL_INPUT% %NUMBER_INT_INPUT% %NUMBER_REAL_INPUT%\n"
                                   "%OFFSET_BOOL_STATE% %OFFSET_INT_STATE% %OFFSET_REAL_STATE%\n"
                                   "b %BOOL_NAMES%\n"
                                   "i %INT_NAMES%\n"
                                   "r %REAL_NAMES%\n";

std::string baseName(const std::string& name) {
    // "a[2]" gives "a". Without a bracket, find returns npos and substr keeps the whole name.
    return name.substr(0, name.find('['));
}

/// The fault of a math-error text (after its last ": "), or the whole text of another error.
std::string faultOf(const std::string& text) {
    // "Math error at instant 3: y: Division by zero" gives "Division by zero", the form in which
    // definedResults has its keys. The 2 skips the colon and the space.
    const std::size_t colon = text.starts_with("Math error at instant ") ? text.rfind(": ") : std::string::npos;
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

} // namespace

std::string branchChainProgram(const std::string& name, int branches) {
    // Builds one nested conditional: two branches give `if n < 0 then 0 else if n < 1 then 3 else
    // 0 - 1`, so n = 0 yields 3 and any n from 1 up yields -1.
    std::string text = "node " + name + "(n : int) returns (y : int);\nlet\n  y = ";
    for (int b = 0; b < branches; ++b) {
        text += "if n < " + std::to_string(b) + " then " + std::to_string(b * 3) + " else ";
    }
    return text + "0 - 1;\ntel\n";
}

SuiteFolder::SuiteFolder(const std::string& prefix)
    : m_dir(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()))) {
    // The process id keeps test programs that run side by side apart. A folder left by an earlier
    // process with the same id is cleared, so a suite starts with no old files.
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
}

SuiteFolder::~SuiteFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw on a failed deletion; an exception leaving a
    // destructor would end the test program.
    std::filesystem::remove_all(m_dir, ignored);
}

// The values that a faulting signal is forced to when the simulation carries on, by the text of
// the fault. A fault that is not listed ends the trace.
const std::map<std::string, std::string> definedResults = {
    {"Division by zero", "0"}, {"Integer overflow", "-2147483648"}, {"Invalid floating point operation", "0"}};

namespace {

/// The traces up to the end of the feeds, or up to a fault that is not
/// carried on from: that fault goes to `stopped` when given, else fails the
/// test. `context` begins each failure text; `held` names the inputs forced
/// to their first value.
Traces simulateCarrying(const std::string& lustre, const std::string& top, float sampleTime,
                        const Feeds& feeds, Carry carry, std::string* stopped, const std::string& context,
                        const std::set<std::string>& held) {
    // The first feed sets the number of instants; without feeds nothing is simulated and the
    // traces are empty. Each input that is not held needs at least as many values, because every
    // round feeds its values from `done` on.
    const std::size_t instants = feeds.empty() ? 0 : feeds.front().second.size();
    Traces traces;
    std::size_t done = 0;
    // Each round runs a new simulation on what is left of the feeds. With 10 instants and a fault
    // at instant 4, the first round records instants 0 to 3, then instant 4 with the forced value,
    // and the second round is fed the values 5 to 9. The new fixture also drops the force, which
    // was meant for the one instant only.
    while (done < instants) {
        SimulationFixture sim;
        if (!sim.start(lustre, top, sampleTime)) {
            ADD_FAILURE() << context << ": " << sim.messageText() << (stopped ? "\n" + lustre : "");
            // A caller that asked for `stopped` gets no traces at all when a program does not
            // start, and the program text is added to the failure; other callers keep what earlier
            // rounds recorded.
            return stopped ? Traces{} : traces;
        }
        for (const auto& [name, values] : feeds) {
            // A held input takes the first value of the whole feed, not the one at `done`, so it
            // stays the same in every round.
            if (held.count(name) && !values.empty()) {
                // Every digit of the single's exact double, so that no rounding of the text moves it.
                char text[40];
                std::snprintf(text, sizeof text, "%.17g", values.front());
                sim.model.force(sim.signalNumber(name), text);
            } else {
                sim.feed(name, std::vector<double>(values.begin() + std::ptrdiff_t(done), values.end()));
            }
        }
        // Appends one value to the trace of every signal, so all traces keep the same length.
        // simulateInLayout relies on that when it takes the length from the first one.
        auto record = [&](int32_t n) {
            for (int32_t i = 0; i < sim.model.getSignalCount(); ++i) {
                traces[sim.model.getFullName(i)].push_back(sim.model.getType(i) == ScalarType::Real
                                                               ? realText(sim.model.getFloatValueAt(i, n))
                                                               : sim.model.getValueAt(i, n));
            }
        };
        std::string fault;
        try {
            sim.run(int32_t(instants - done));
        } catch (const ApplicationException& e) {
            fault = e.what();
        }
        const int32_t computed = sim.model.getInstantCount();
        for (int32_t n = 0; n < computed; ++n) {
            record(n);
        }
        // The instant that faulted is not in this count; it is added below once it has been
        // computed with a forced value.
        done += std::size_t(computed);
        if (fault.empty()) {
            break;
        }
        // A forced instant can fault again, for example in another signal. Attempts 0 to 9 each
        // force the signal at fault and try again; a fault still there at attempt 10 is treated as
        // one that cannot be carried on from.
        for (int attempt = 0; !fault.empty(); ++attempt) {
            const auto result = definedResults.find(faultOf(fault));
            // Only a math error has a signal to force; -1 makes any other error end the trace.
            const int32_t signal = fault.starts_with("Math error") ? sim.model.getFaultSignal() : -1;
            // A real's invalid operation gives NaN in generated code, so only ints may be meant to carry on.
            if (carry == Carry::none || result == definedResults.end() || signal < 0 ||
                (carry == Carry::ints && sim.model.getType(signal) != ScalarType::Int) || attempt == 10) {
                if (stopped) {
                    *stopped = fault;
                } else {
                    ADD_FAILURE() << context << ": " << fault;
                }
                return traces;
            }
            // Cleared before the retry, so that a run without an exception ends the loop.
            fault.clear();
            try {
                // Forcing computes the instant before again; its values are recorded already.
                sim.model.force(signal, result->second);
                sim.run(1);
            } catch (const ApplicationException& e) {
                fault = e.what();
            }
        }
        // Records just the instant that had faulted, as the ones before it were recorded above.
        record(computed);
        ++done;
    }
    return traces;
}

} // namespace

Traces simulateWithDefinedResults(const std::string& lustre, const std::string& top, float sampleTime,
                                  const Feeds& feeds) {
    // No `stopped` is passed, so a fault outside definedResults fails the test, with the name of
    // the top node in front of the text.
    return simulateCarrying(lustre, top, sampleTime, feeds, Carry::any, nullptr, top, {});
}

Samples simulateInLayout(const std::string& lustre, const std::string& top, const Layout& layout,
                         const Samples& inputs) {
    Feeds feeds;
    // The rows of `inputs` have columns for input signals only, in layout order, so this index
    // moves on only when a signal is an input.
    std::size_t column = 0;
    for (const Layout::Signal& signal : layout.signals) {
        if (signal.input) {
            std::vector<double> values;
            for (const std::vector<std::string>& row : inputs) {
                // Reals come as the hex digits of their bits, bools and ints as decimal numbers.
                values.push_back(signal.type == 'r' ? double(realOf(row[column])) : std::stod(row[column]));
            }
            feeds.emplace_back(signal.name, std::move(values));
            ++column;
        }
    }
    // The same sample time that generateSource hands to the generator; a program that uses it
    // would differ otherwise.
    const Traces traces = simulateWithDefinedResults(lustre, top, 0.01f, feeds);
    Samples trace(traces.empty() ? 0 : traces.begin()->second.size());
    for (const Layout::Signal& signal : layout.signals) {
        auto found = traces.find(signal.name);
        // A signal missing from the simulator fails the test but still gets a "-" column, so the
        // columns after it stay aligned with the layout. States are not looked for, as their
        // values are not compared.
        EXPECT_TRUE(signal.state || found != traces.end()) << top << ": the simulator has no " << signal.name;
        for (std::size_t n = 0; n < trace.size(); ++n) {
            trace[n].push_back(signal.state || found == traces.end() ? "-" : found->second[n]);
        }
    }
    return trace;
}

// Puts the "-" that simulateInLayout writes for states into a trace from elsewhere, so that the
// two can be compared column by column.
Samples withoutStates(const Layout& layout, Samples trace) {
    for (std::vector<std::string>& row : trace) {
        for (std::size_t k = 0; k < row.size() && k < layout.signals.size(); ++k) {
            if (layout.signals[k].state) {
                row[k] = "-";
            }
        }
    }
    return trace;
}

Traces simulateUntilFault(const std::string& lustre, const std::string& top, float sampleTime,
                          const Feeds& feeds, Carry carry, std::string& stopped, const std::string& context,
                          const std::set<std::string>& held) {
    // `stopped` is written only when a fault ends the trace, so a caller who tests it must pass it
    // in empty.
    return simulateCarrying(lustre, top, sampleTime, feeds, carry, &stopped, context, held);
}

// Returns the path of the generated source, or an empty string when generation failed, with the
// reasons in `messages`. The folder name must end in a separator, because the file name is
// appended to it directly.
std::string generateSource(const Language& language, Node& top, const std::string& programFolder,
                           CompilerMessages& messages, const CGenerator::PartLimits& limits) {
    createFolder(programFolder);
    CGenerator generator;
    generator.setPartLimits(limits);
    generator.getSettingsFrame(PanelOwner{});
    generator.loadSettings({{"templatefile", getProgramFolder() + "templates/" + language.templateFile},
                            {"outputfile", programFolder + language.sourceFile},
                            {"javasyntax", language.javaSyntax ? "true" : "false"},
                            {"sampletime", "0.01"}});
    if (!generator.generate(top, messages)) {
        return "";
    }
    return programFolder + language.sourceFile;
}

// Learns the layout by letting the caller's own generator fill in layoutTemplate instead of its
// real template. An empty layout means that generation failed.
Layout layoutOf(CodeGenerator& generator, Node& top, const std::string& folder) {
    writeFileSafely(folder + "layout.tpl", layoutTemplate);
    CodeGeneratorSettings settings;
    generator.getSettingsFrame(PanelOwner{});
    // The caller's settings are kept aside, and only the template and output file are changed in a
    // copy, so that the layout comes from the same options as the real program.
    generator.storeSettings(settings);
    CodeGeneratorSettings layoutSettings = settings;
    layoutSettings["templatefile"] = folder + "layout.tpl";
    layoutSettings["outputfile"] = folder + "layout.txt";
    generator.loadSettings(layoutSettings);
    CompilerMessages messages;
    bool written = generator.generate(top, messages);
    // Restored before `written` is looked at, so a failed run leaves the generator with its old
    // settings too.
    generator.loadSettings(settings);
    Layout layout;
    if (!written) {
        return layout;
    }
    std::istringstream lines(readTextFile(folder + "layout.txt"));
    int inputs[3] = {0, 0, 0};
    int states[3] = {0, 0, 0};
    lines >> inputs[0] >> inputs[1] >> inputs[2] >> states[0] >> states[1] >> states[2];
    std::string type;
    std::string name;
    int seen[3] = {0, 0, 0};
    while (lines >> type >> name) {
        int t = type == "b" ? 0 : type == "i" ? 1 : 2;
        // Names are counted per type: inputs come first and states begin at the offset. With 2 int
        // inputs and an int state offset of 5, names 0 and 1 are inputs, 2 to 4 are neither, and
        // those from 5 on are states.
        layout.signals.push_back({name, type[0], seen[t] < inputs[t], seen[t] >= states[t]});
        ++seen[t];
    }
    return layout;
}

Samples randomInputs(const Layout& layout, const Ranges& ranges, int instants, uint32_t seed) {
    // The same seed, layout and ranges give the same inputs again, so a failing case can be
    // repeated. The engine's numbers are fixed by the C++ standard but the distributions' are not,
    // so this holds for one standard library.
    std::mt19937 random(seed);
    Samples trace;
    for (int instant = 0; instant < instants; ++instant) {
        std::vector<std::string> row;
        for (const Layout::Signal& signal : layout.signals) {
            if (!signal.input) {
                continue;
            }
            // Looked up without the index, so one range covers every element of an array. An input
            // without a range gets -1000 to 1000, and bools ignore ranges.
            auto found = ranges.find(baseName(signal.name));
            std::pair<double, double> range =
                found != ranges.end() ? found->second : std::make_pair(-1000.0, 1000.0);
            if (signal.type == 'b') {
                row.push_back(std::to_string(random() & 1));
            } else if (signal.type == 'i') {
                // Both ends can be drawn, and 64 bits hold any 32-bit range without overflow.
                std::uniform_int_distribution<int64_t> draw(int64_t(range.first), int64_t(range.second));
                row.push_back(std::to_string(draw(random)));
            } else {
                std::uniform_real_distribution<double> draw(range.first, range.second);
                // Rounded to a single before it becomes text, so that the simulator and the
                // generated program start from the same bits.
                row.push_back(realText(float(draw(random))));
            }
        }
        trace.push_back(std::move(row));
    }
    return trace;
}

std::string realText(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(bits));
    return text;
}

// The inverse of realText. It throws on text that is not hex, such as the "-" of a state, so
// callers must leave those out.
float realOf(const std::string& text) {
    uint32_t bits = uint32_t(std::stoul(text, nullptr, 16));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One line per instant, each value with a space before it. A row without values still gives a
// line, so the number of instants survives.
std::string samplesText(const Samples& trace) {
    std::string text;
    for (const std::vector<std::string>& row : trace) {
        for (const std::string& value : row) {
            text += ' ';
            text += value;
        }
        text += '\n';
    }
    return text;
}

Samples parseSamples(const std::string& text) {
    Samples trace;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        std::string word;
        while (words >> word) {
            row.push_back(word);
        }
        // An empty line becomes an empty row, which keeps the instants of a program without inputs
        // when text from samplesText is read back.
        trace.push_back(std::move(row));
    }
    return trace;
}

bool runCommand(const std::string& command, std::string& log) {
    // Error output joins the log. In a pipeline the shell applies this to the last command only,
    // which for runBenches is xargs and all it starts.
    std::string full = command + " 2>&1";
    FILE* pipe = ::popen(full.c_str(), "r");
    if (!pipe) {
        log = "cannot run " + command;
        return false;
    }
    char buffer[4096];
    log.clear();
    // Reads until the command has closed its output; closing the pipe earlier could stop a command
    // that is still writing.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        log.append(buffer, n);
    }
    // The status is 0 only for a normal exit with code 0, so a command ended by a signal counts as
    // failed too.
    return ::pclose(pipe) == 0;
}

bool runBenches(const std::string& folders, std::string& log) {
    // `folders` must begin with a space and hold shell words, since it becomes the arguments of
    // printf. printf puts each folder on a line of its own, and xargs runs one shell per line, two
    // at a time. A bench's output goes to run.txt and reaches the log only when the bench fails.
    // The remaining benches still run then, and xargs reports the failure at the end.
    return runCommand(
        "printf '%s\\n'" + folders +
            " | xargs -P 2 -I{} sh -c 'cd \"{}\" && ghdl -a --std=08 -Werror model.vhd && "
            "{ ghdl --elab-run --std=08 model_tb --stop-delta=1000000 > run.txt 2>&1 || { cat run.txt; exit 1; }; }'",
        log);
}

std::vector<std::string> compareSamples(const Layout& layout, const Samples& expected, const Samples& actual,
                                        std::size_t limit) {
    std::vector<std::string> differences;
    if (expected.size() != actual.size()) {
        // Traces of different length are still compared over the instants they share, so the log
        // also shows where they part.
        differences.push_back("instants: " + std::to_string(expected.size()) + " expected, " +
                              std::to_string(actual.size()) + " computed");
    }
    for (std::size_t instant = 0; instant < expected.size() && instant < actual.size(); ++instant) {
        for (std::size_t k = 0; k < layout.signals.size(); ++k) {
            // A row shorter than the layout gives "(none)", which counts as a difference unless
            // both rows are short.
            std::string want = k < expected[instant].size() ? expected[instant][k] : "(none)";
            std::string got = k < actual[instant].size() ? actual[instant][k] : "(none)";
            if (want != got && differences.size() < limit) {
                const Layout::Signal& signal = layout.signals[k];
                // Adds the decimal values for the reader. The length test keeps "-" and "(none)"
                // away from realOf. Two reals that differ in the last bit can look alike in
                // decimal, which is why the digits of the bits are shown as well.
                std::string shown =
                    signal.type == 'r' && want.size() == 8 && got.size() == 8
                        ? " (" + std::to_string(realOf(want)) + " / " + std::to_string(realOf(got)) + ")"
                        : "";
                differences.push_back(signal.name + " at " + std::to_string(instant) + ": " + want +
                                      " expected, " + got + " computed" + shown);
            }
        }
    }
    return differences;
}

namespace {

/// Every C or C++ program in one run of the compiler: each source's `main`
/// renamed, and a driver that runs them one after another on their inputs.
std::vector<std::string> buildAndRunAll(const std::string& compiler, const std::vector<std::string>& sources,
                                        const std::vector<std::string>& inputs, const std::string& folder,
                                        std::string& log) {
    std::string list;
    std::string driver = "#include <stdio.h>\n";
    std::string calls;
    for (std::size_t n = 0; n < sources.size(); ++n) {
        const std::string name = "quenta_main_" + std::to_string(n);
        // The define on the first line gives each program's `main` a name of its own, so that all
        // of them link into one executable. The old content is read before the file is written
        // again.
        writeFileSafely(sources[n], "#define main " + name + "\n" + readBinaryFile(sources[n]));
        list += " '" + sources[n] + "'";
        driver += "int " + name + "(int, char**);\n";
        // Program n reads the file in argv[2n + 1] and writes the one in argv[2n + 2], so program
        // 1 uses 3 and 4. The flush gets its output into the file before the next program
        // redirects stdout.
        calls += "    if (!freopen(argv[" + std::to_string(2 * n + 1) + "], \"r\", stdin) || !freopen(argv[" +
                 std::to_string(2 * n + 2) + "], \"w\", stdout)) return 1;\n    " + name +
                 "(1, argv);\n    fflush(stdout);\n";
    }
    driver += "int main(int argc, char** argv) {\n    (void)argc;\n" + calls + "    return 0;\n}\n";
    // The driver must be compiled as the same language as the programs, because C++ encodes
    // parameter types in the names that the linker looks for.
    const bool cpp = compiler.find("++") != std::string::npos;
    const std::string driverFile = folder + (cpp ? "driver.cpp" : "driver.c");
    writeFileSafely(driverFile, driver);
    // The maths library comes last, since the linker may take from a library only what the files
    // before it still need.
    if (!runCommand(compiler + " -o '" + folder + "all.bin' '" + driverFile + "'" + list + " -lm", log)) {
        return {};
    }
    std::string arguments;
    for (std::size_t n = 0; n < sources.size(); ++n) {
        // The pairs follow the order of the sources, which is the order the driver counts in.
        arguments += " '" + inputs[n] + "' '" + sources[n] + ".out'";
    }
    // All programs share this one process, so a program stopped by the sanitizer ends the run for
    // the others too. The empty result tells the caller to look at the log.
    if (!runCommand("'" + folder + "all.bin'" + arguments, log)) {
        return {};
    }
    std::vector<std::string> outputs;
    for (const std::string& source : sources) {
        // One output per source, in the same order, so a caller can match them by index.
        outputs.push_back(readBinaryFile(source + ".out"));
    }
    return outputs;
}

} // namespace

// Without -fwrapv, and with every undefined operation (conversions of
// reals out of an int's range included) stopping the program; every
// warning fails the build.
const std::string strictFlags = "-O2 -ffp-contract=off -Wall -Wextra -Werror "
                                "-fsanitize=undefined,float-cast-overflow -fno-sanitize-recover=all";

const Language cLanguage{"C", "model.c", "model.c", false,
                         [](const std::vector<std::string>& sources, const std::vector<std::string>& inputs,
                            const std::string& folder, std::string& log) {
                             return buildAndRunAll("gcc -std=c11 " + strictFlags, sources, inputs, folder, log);
                         }};

// The "++" in this command is what makes buildAndRunAll write a C++ driver.
const Language cppLanguage{"C++", "model.cpp", "model.cpp", false,
                           [](const std::vector<std::string>& sources, const std::vector<std::string>& inputs,
                              const std::string& folder, std::string& log) {
                               return buildAndRunAll("g++ -std=c++17 " + strictFlags, sources, inputs, folder,
                                                     log);
                           }};

// Every program's Model goes into a package of its own, so that one javac
// run compiles them all and one virtual machine runs them one after another.
const char* const javaDriver = R"(import java.io.*;
public class Driver {
    public static void main(String[] args) throws Exception {
        for (int n = 0; n < args.length / 2; ++n) {
            System.setIn(new FileInputStream(args[2 * n]));
            PrintStream out = new PrintStream(new FileOutputStream(args[2 * n + 1]));
            System.setOut(out);
            Class.forName("p" + n + ".Model").getMethod("main", String[].class).invoke(null, (Object) new String[0]);
            out.close();
        }
    }
}
)";

// Runs on the same terms as the C programs: the sources are rewritten, the outputs come back in
// source order, and an empty result means that compiling or running failed.
const Language javaLanguage{
    "Java", "Model.java", "Model.java", true,
    [](const std::vector<std::string>& sources, const std::vector<std::string>& inputs,
       const std::string& folder, std::string& log) {
        writeFileSafely(folder + "Driver.java", javaDriver);
        std::string files = " '" + folder + "Driver.java'";
        std::string arguments;
        for (std::size_t n = 0; n < sources.size(); ++n) {
            // The package name must agree with the "p" + n + ".Model" that the driver looks up,
            // and the line has to come before any import in the source.
            writeFileSafely(sources[n], "package p" + std::to_string(n) + ";\n" + readBinaryFile(sources[n]));
            files += " '" + sources[n] + "'";
            // Input and output alternate, as the driver takes args[2n] and args[2n + 1]; unlike in
            // C, the arguments start at 0 here.
            arguments += " '" + inputs[n] + "' '" + sources[n] + ".out'";
        }
        std::vector<std::string> outputs;
        // javac runs once over much code: its own code is best compiled fast rather than well.
        if (!runCommand("javac -J-XX:TieredStopAtLevel=1 -Xlint:all -Werror -d '" + folder + "classes'" + files, log) ||
            !runCommand("java -XX:TieredStopAtLevel=1 -cp '" + folder + "classes' Driver" + arguments, log)) {
            return outputs;
        }
        for (const std::string& source : sources) {
            outputs.push_back(readBinaryFile(source + ".out"));
        }
        return outputs;
    }};

// C# in the same way: every Model in a namespace of its own, one mcs run,
// one mono run.
const char* const csharpDriver = R"(using System;
using System.IO;
public class Driver {
    public static void Main(string[] args) {
        for (int n = 0; n < args.Length / 2; ++n) {
            using (var input = new StreamReader(args[2 * n]))
            using (var output = new StreamWriter(args[2 * n + 1])) {
                Console.SetIn(input);
                Console.SetOut(output);
                Type.GetType("p" + n + ".Model").GetMethod("Main").Invoke(null, new object[] { new string[0] });
            }
        }
    }
}
)";

// Follows the Java runner step by step, with the file pairs again starting at argument 0.
const Language csharpLanguage{
    "C#", "Model.cs", "Model.cs", true,
    [](const std::vector<std::string>& sources, const std::vector<std::string>& inputs,
       const std::string& folder, std::string& log) {
        writeFileSafely(folder + "Driver.cs", csharpDriver);
        std::string files = " '" + folder + "Driver.cs'";
        std::string arguments;
        for (std::size_t n = 0; n < sources.size(); ++n) {
            // A namespace encloses its content, so the source gets a line in front and a closing
            // brace behind, where Java needs only the line in front.
            writeFileSafely(sources[n],
                            "namespace p" + std::to_string(n) + " {\n" + readBinaryFile(sources[n]) + "}\n");
            files += " '" + sources[n] + "'";
            arguments += " '" + inputs[n] + "' '" + sources[n] + ".out'";
        }
        std::vector<std::string> outputs;
        // Every Model has a Main of its own, so the compiler must be told that the program starts
        // in Driver. Warnings count as errors here too.
        if (!runCommand("mcs -warn:4 -warnaserror -main:Driver -out:'" + folder + "Driver.exe'" + files,
                        log) ||
            // Mono's JIT computes Math.Sin, Cos and Tan with the x87 instructions, whose reduction of large
            // arguments is a few units off in the last place; without them it calls the C library, as .NET does.
            !runCommand("mono --optimize=-intrins '" + folder + "Driver.exe'" + arguments, log)) {
            return outputs;
        }
        for (const std::string& source : sources) {
            // Read only after both commands have succeeded, so each file comes from a run that
            // reached its end.
            outputs.push_back(readBinaryFile(source + ".out"));
        }
        return outputs;
    }};

} // namespace back_to_back
