#pragma once
/// Differential testing of generated code: a node's signals computed by a
/// reference and by the generated program, compiled with a real compiler,
/// from the same inputs, and compared at every instant.
///
/// Every value travels as text: a bool as 0 or 1, an int in decimal, a real
/// as the eight hexadecimal digits of its bits, so reals compare bit for bit.
/// The generated programs follow the templates in resources/templates: one
/// input line per instant (the input cells in array order), one output line
/// per instant (every cell in array order).

#include "codegen/CGenerator.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CodeGenerator;
class CompilerMessages;
class Node;

namespace back_to_back {

/// Conversions to the type their operand has already, which every language
/// must generate as the operand itself; both back-to-back tables run it.
inline constexpr const char* sameTypesProgram = R"(
node sameTypes(c, d : bool, a : int, x : real) returns (bc, bcd, blt : bool, ia, ik : int, rx, rk : real);
let
  bc = bool(c);
  bcd = bool(c and d);
  blt = bool(1 < 2);
  ia = int(a);
  ik = int(7);
  rx = real(x);
  rk = real(2.5);
tel
)";

/// A test suite's folder below the temporary folder, named after the
/// prefix and the process, removed with the object.
class SuiteFolder {
public:
    explicit SuiteFolder(const std::string& prefix);
    ~SuiteFolder();
    SuiteFolder(const SuiteFolder&) = delete;
    SuiteFolder& operator=(const SuiteFolder&) = delete;

    std::string folder() const { return m_dir.string() + "/"; }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

private:
    std::filesystem::path m_dir;
};

/// Node `name` of one if-then-else chain of `branches` branches on its int
/// input n: y is 3 b for the first b from 0 with n < b, and -1 past them all.
std::string branchChainProgram(const std::string& name, int branches);

/// The node's signals as the generator lays them out.
struct Layout {
    struct Signal {
        std::string name;
        char type = 'b'; ///< 'b', 'i' or 'r'
        bool input = false;
        bool state = false; ///< a state cell the generator adds for a previous value
    };
    std::vector<Signal> signals; ///< in output order: bools, ints, reals, each in cell order
};

/// One row per instant, one value text per signal in layout order.
using Samples = std::vector<std::vector<std::string>>;

/// Inclusive bounds for the random values of inputs whose name (up to "[")
/// is the key; ints and reals without an entry draw from [-1000, 1000].
using Ranges = std::map<std::string, std::pair<double, double>>;

/// The layout, found by generating the node with a template of names.
Layout layoutOf(CodeGenerator& generator, Node& top, const std::string& folder);

/// `instants` rows of random input values, seeded, in layout order of the inputs.
Samples randomInputs(const Layout& layout, const Ranges& ranges, int instants, uint32_t seed);

/// The bits of a real as eight hexadecimal digits, and back.
std::string realText(float value);
float realOf(const std::string& text);

/// The text of a trace as the programs read and print it (a blank before each value).
std::string samplesText(const Samples& trace);
Samples parseSamples(const std::string& text);

/// Runs a shell command; false (with the output in `log`) when it fails.
bool runCommand(const std::string& command, std::string& log);

/// Differences of `actual` from `expected`: one text per differing value
/// (signal, instant, both values), at most `limit`, plus a row count mismatch.
std::vector<std::string> compareSamples(const Layout& layout, const Samples& expected, const Samples& actual,
                                        std::size_t limit = 10);

/// Values of each input at every instant, by input name.
using Feeds = std::vector<std::pair<std::string, std::vector<double>>>;
/// Value texts of each signal at every instant, by full name: bools 0 or 1,
/// ints in decimal, reals as eight hexadecimal digits of their bits.
using Traces = std::map<std::string, std::vector<std::string>>;

/// What generated code gives where the simulator stops with a math error,
/// by the error's fault text: an int division or remainder by 0 gives 0,
/// -2147483648 / -1 gives -2147483648, int() of NaN or of a magnitude of 2^63
/// or more gives 0.
extern const std::map<std::string, std::string> definedResults;

/// The simulator's traces of node `top` of `lustre` over as many instants as
/// the feeds hold. At an instant where the simulator stops with a math error,
/// each failing signal is forced to its defined result and the instant is
/// computed again; the simulation then starts afresh after that instant, so a
/// node with such instants must keep no state. Failures are test failures;
/// the traces are then cut short.
Traces simulateWithDefinedResults(const std::string& lustre, const std::string& top, float sampleTime,
                                  const Feeds& feeds);

/// What the simulator computes from `inputs` (rows in the layout's order of
/// inputs) for node `top` of `lustre`: one row per instant, the values in the
/// layout's order; a state cell, which the simulator does not have, reads "-".
Samples simulateInLayout(const std::string& lustre, const std::string& top, const Layout& layout,
                         const Samples& inputs);

/// A generated trace with the state cells read as "-", as the simulator's.
Samples withoutStates(const Layout& layout, Samples trace);

/// Which math errors the simulation carries on from with their defined result.
enum class Carry {
    any,  ///< every fault with a defined result
    ints, ///< only faults of int signals
    none, ///< none: a node with state
};

/// As simulateWithDefinedResults, but a fault not carried on from ends the
/// traces before its instant and is given in `stopped` rather than failing
/// the test. `context` begins the text of a failure to start; the program
/// follows it. The inputs named in `held` are forced to their first value,
/// as a user forces a value, rather than read from a table, which limits
/// reals to +-1e37: so they can hold any single.
Traces simulateUntilFault(const std::string& lustre, const std::string& top, float sampleTime,
                          const Feeds& feeds, Carry carry, std::string& stopped, const std::string& context,
                          const std::set<std::string>& held = {});

/// Runs the test bench of the generated model.vhd in every folder of
/// `folders` (quoted paths, each after a blank), two at a time: analyses it
/// with every warning an error, then elaborates and runs it. `log` receives
/// what the analyses print, which is empty for a clean build, and the
/// output of a run that fails; a run's own reports (the float package's on
/// a real division by zero after the simulator stopped) stay in its folder.
bool runBenches(const std::string& folders, std::string& log);

/// A language: its template, the file it generates, and how the programs are built and run.
struct Language {
    const char* name;
    const char* templateFile;
    const char* sourceFile;
    bool javaSyntax;
    /// Builds the generated sources (`sources[n]`) and runs program n on the
    /// input file `inputs[n]`; its output text, or a failure in `log`. All
    /// programs are built by one run of the compiler.
    std::function<std::vector<std::string>(const std::vector<std::string>& sources,
                                           const std::vector<std::string>& inputs, const std::string& folder,
                                           std::string& log)>
        buildAndRun;
};

/// Node `top` generated in `language` with a sample time of 0.01 into
/// `programFolder`, which is made here; the source file's path, or empty
/// with the generator's complaints in `messages`. Lowered `limits` split
/// a small node as a large one is split.
std::string generateSource(const Language& language, Node& top, const std::string& programFolder,
                           CompilerMessages& messages, const CGenerator::PartLimits& limits = {});

/// C and C++ built without -fwrapv, every undefined operation (conversions
/// of reals out of an int's range included) stopping the program; Java; C#.
/// Every warning of a compiler fails the build.
extern const Language cLanguage;
extern const Language cppLanguage;
extern const Language javaLanguage;
extern const Language csharpLanguage;

} // namespace back_to_back
