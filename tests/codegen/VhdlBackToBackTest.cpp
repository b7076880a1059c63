// The VHDL generator against the simulator: each program of the table runs
// in SimulatorModel and, generated through the test bench template, in GHDL
// with the same inputs; every signal that both have is compared at every
// instant, reals bit for bit.
//
// Random reals lie on a grid of eighths so that sums, differences and
// products are exact; the mathematical functions, which the template
// supplies, are left out. The last program takes int arithmetic, divisions
// and conversions to their edge values, among them those where the simulator
// stops with a math error and the design gives its fixed result.

#include "BackToBack.h"
#include "CodegenFixture.h"
#include "codegen/VhdlGenerator.h"
#include "simulation/SimulationFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <random>
#include <sstream>

namespace {

constexpr int instants = 30;

struct Program {
    const char* name;
    const char* lustre; ///< the top-level node is the last one
    /// Inclusive bounds of the int and real inputs by name; others draw from [-1000, 1000].
    std::map<std::string, std::pair<int, int>> ranges;
    /// Inputs of every instant (bools, ints, reals, each type in port order)
    /// in place of random ones.
    std::vector<std::vector<double>> rows = {};
};

const double nan = std::nan("");

const Program programs[] = {
    {"intArithmetic",
     R"(
node intArithmetic(a, b, k : int) returns (s, d, m, ls, rs : int);
let
  s = a + b;
  d = a - b;
  m = a * b;
  ls = a << k;
  rs = a >> k;
tel
)",
     {{"a", {-30000, 30000}}, {"b", {-30000, 30000}}, {"k", {0, 40}}}},
    {"logic",
     R"(
node logic(p, q : bool, a, b : int) returns (n, c, o, e, lt, le, eq, ne, gt, ge, bq : bool);
let
  n = not p;
  c = p and q;
  o = p or q;
  e = p xor q;
  lt = a < b;
  le = a <= b;
  eq = a = b;
  ne = a <> b;
  gt = a > b;
  ge = a => b;
  bq = p = q;
tel
)",
     {{"a", {-3, 3}}, {"b", {-3, 3}}}},
    {"state",
     R"(
node state(reset : bool, step : int) returns (count : int, edge : bool, mode : int);
var last : int; var before : bool;
let
  last = 0 -> pre(count);
  count = if reset then 0 else last + step;
  before = false -> pre(reset);
  edge = reset and not before;
  mode = if count > 100 then (if step > 0 then 2 else 3) else (if reset then 4 else 5);
tel
)",
     {{"step", {-10, 40}}}},
    {"calls",
     R"(
node integrate(x : real, k : real) returns (y : real);
var p : real;
let
  p = 0.0 -> pre(y);
  y = p + k * x;
tel
node limit(v, lo, hi : int) returns (w : int);
let
  w = if v < lo then lo else if v > hi then hi else v;
tel
node calls(x : real, n : int) returns (i1, i2 : real, w : int);
let
  i1 = integrate(x, 0.5);
  i2 = integrate(i1, 0.125);
  w = limit(n, 0 - 5, 5) + limit(n * 2, 0, 3);
tel
)",
     {{"x", {-4, 4}}, {"n", {-9, 9}}}},
    {"conversions",
     R"(
node conversions(p : bool, a : int, x : real) returns (ia, ba, ip, bp : int, ra, rp : real, bx : bool);
let
  ia = int(x);
  ba = if bool(a) then 1 else 0;
  ip = int(p);
  bp = if bool(ip) then 5 else 6;
  ra = real(a);
  rp = real(p);
  bx = bool(x);
tel
)",
     {{"a", {-2, 2}}, {"x", {-3, 3}}}},
    // A start over a signed or bool start of a previous value, which the
    // reader keeps apart for its type: the outer start is the one seen, at
    // any depth.
    {"nestedFolds",
     R"(
node nestedFolds(a : int, p : bool, u : real) returns (x, m, n, k, s : int, y, w : bool, v, z, g, e : real);
let
  s = x + m + n + k;
  e = if y and w then v else z + g;
  x = 1000 -> (-2 -> pre(a));
  m = -2147483648 -> (-1 -> pre(a));
  n = 7 -> (5 -> (-2 -> pre(x - n)));
  k = 2147483647 -> (-2147483648 -> pre(m));
  y = false -> (true -> pre(p));
  w = 5 -> (true -> pre(p));
  v = 2.5 -> (-2.5 -> pre(u));
  z = -0.0 -> (-1e-45 -> pre(v));
  g = 1e30 -> (-2 -> pre(z * 0.5));
tel
)",
     {{"a", {-1000, 1000}}, {"u", {-3, 3}}}},
    // Constants that only each other type: an integer constant is the int
    // the simulator reads, one with a point or an exponent a real.
    {"constantsAlone",
     R"(
node constantsAlone(a : int) returns (e, l, n, c, t, q, g, bb : bool, ib, sat, pick : int, rr, rm : real);
let
  e = 31 = 32;
  l = 1 < 2;
  n = -3 <> 4;
  c = 1.5 < 2;
  t = true = false;
  q = 16777217 = 16777216;
  g = (1 + 2) * 3 => 9;
  bb = bool(33);
  ib = int(true);
  sat = int(2147483648);
  pick = if 1 = 1 then a else 0 - a;
  rr = real(3);
  rm = real(-2147483648);
tel
)",
     {{"a", {-50, 50}}}},
    {"realExact",
     R"(
node realExact(p : bool, x, y : real) returns (s, d, m, h, sel : real, lt, ge, eq : bool);
let
  s = x + y;
  d = x - y;
  m = x * y;
  h = x / 4.0 + 0.25;
  sel = if p then x else y;
  lt = x < y;
  ge = x => 1.5;
  eq = x = y;
tel
)",
     {{"x", {-3, 3}}, {"y", {-3, 3}}}},
    // The test bench's mathematical functions call the C library as the
    // simulator does, so they agree bit for bit under GHDL.
    {"mathFunctions",
     R"(
node mathFunctions(x, y : real) returns (s, c, t, a, a2, l, e, p, sq : real);
let
  s = sin(x);
  c = cos(x);
  t = tan(x);
  a = arctan(x);
  a2 = arctan2(x, y);
  l = ln(y);
  e = exp(x / 10.0);
  p = pow(y, x / 100.0);
  sq = sqrt(y);
tel
)",
     {{"x", {-500, 500}}, {"y", {1, 60}}}},
    // Remainders of large quotients are exact; a subnormal constant arrives as it is.
    {"remainders",
     R"(
node remainders(x, y : real) returns (m, tiny, small, nz, a : real);
let
  m = x mod y;
  a = arctan2(x, y);
  tiny = 1e-45;
  small = 1e-40 * y;
  nz = -0.0;
tel
)",
     {},
     {{3e9, 7},
      {1e10, 3},
      {-1e10, 3},
      {1e30, 1e-45},
      {-7.5, 2},
      {1e-40, 3e-41},
      {16777216, 0.1},
      {-0.0, 5},
      {-0.0, -5},
      {0.0, -0.0},
      {-0.0, -0.0},
      {5, 1e30},
      {7.006492321624085e-44, 60.63926696777344}}},
    // A quotient below the smallest normal single rounds to nearest, ties to
    // even, as in the simulator: half the smallest subnormal is 0, not 1e-45.
    {"subnormalQuotients",
     R"(
node subnormalQuotients(x, y : real) returns (q, h, t : real);
let
  q = x / y;
  h = x / 16777216.0;
  t = x / 3.0;
tel
)",
     {},
     {{1.17549435e-38, 16777216},
      {-1.17549435e-38, 16777216},
      {1.7632415262334313e-38, 16777216},
      {2.350988701644575e-38, 33554432},
      {6.709847e-39, 4},
      {-3.822354e-39, 4},
      {1.401298464324817e-45, 2},
      {-1.401298464324817e-45, 2},
      {4.203895392974451e-45, -2},
      {1e-30, 1e10},
      {nan, 2},
      {0.75, 0.25}}},
    // Signals named like what the test bench names: its textio calls, its
    // own signals and its support package's functions.
    {"benchNames",
     R"(
node benchNames(read, line : int, text : bool, string : real) returns (write, writeline, add32, sub32, mul32, div0, rem0, trunc32, hwrite, quenta_row : int, endfile, rising_edge, read_mode, ns : bool, to_slv, to_float, bits32, single : real);
var readline, quenta_b, model_tb : int;
let
  readline = read + line;
  write = readline * 3;
  writeline = read - line;
  add32 = write + writeline;
  sub32 = add32 - read;
  mul32 = sub32 * line;
  div0 = read / line;
  rem0 = read mod line;
  trunc32 = int(string);
  quenta_b = 0 -> pre(trunc32);
  model_tb = quenta_b + 1;
  hwrite = model_tb << 2;
  quenta_row = int(text);
  endfile = not text;
  rising_edge = read < line;
  read_mode = endfile and rising_edge;
  ns = bool(text);
  to_slv = string * 2.0;
  to_float = real(read);
  bits32 = real(string);
  single = to_slv + to_float;
tel
)",
     {{"read", {-50, 50}}, {"line", {1, 5}}, {"string", {-9, 9}}}},
    // A conversion to the type its operand has already is the operand.
    {"sameTypes",
     back_to_back::sameTypesProgram,
     {{"x", {-3, 3}}}},
    {"edges",
     R"(
node edges(a, b, k : int, x, y : real) returns (w, s, d, m, n, q, r, qc, rc, ls, rw, ix : int, wr, fm : real);
let
  w = a * 65536;
  s = w + w;
  d = w - 2147483647;
  m = w * 1103515245;
  n = -w;
  q = w / b;
  r = w mod b;
  qc = a / -3;
  rc = a mod 7;
  ls = a << k;
  rw = w >> k;
  ix = int(x);
  wr = real(w);
  fm = x mod y;
tel
)",
     {},
     {{0, 0, 0, 0, 0},
      {1, -1, -1, 3e9, 2.5},
      {-1, 2, 31, -3e9, 1.5},
      {32767, -1, 32, nan, 0},
      {-32768, -1, 33, 9.3e18, -0.25},
      {-32768, 0, -33, -2147483648.0, -0.0},
      {65535, 7, 64, 2147483520, 0.125},
      {16777215, 0, 1, -7.875, 2},
      {-16777216, -3, 16, 7.875, -3.5}}},
};

/// One program: its simulation, its generated test bench and the inputs both read.
struct Prepared {
    std::unique_ptr<SimulationFixture> sim = std::make_unique<SimulationFixture>();
    std::unique_ptr<VhdlGenerator> generator = std::make_unique<VhdlGenerator>();
    std::string folder;
    back_to_back::Traces expected;
};

/// The inputs of `top`, drawn at random or taken from the program's rows,
/// as the simulator reads them; `text` receives them as the bench reads
/// them: bools, ints, reals (as bits), each type in port order.
back_to_back::Feeds feedInputs(const Program& program, Node& top, uint32_t seed, std::string& text) {
    std::mt19937 random(seed);
    const std::size_t count = program.rows.empty() ? std::size_t(instants) : program.rows.size();
    std::vector<std::vector<std::string>> rows(count);
    back_to_back::Feeds feeds;
    std::size_t column = 0;
    for (const char* type : {"bool", "int", "real"}) {
        for (std::size_t i = 0; i < top.getInputCount(); ++i) {
            const Variable& input = *top.getInput(i);
            if (input.getType() != type) {
                continue;
            }
            auto found = program.ranges.find(std::string(input.getName()));
            auto [low, high] = found != program.ranges.end() ? found->second : std::make_pair(-1000, 1000);
            std::vector<double> values;
            for (std::size_t n = 0; n < count; ++n) {
                double value = 0;
                std::string cell;
                if (!program.rows.empty()) {
                    value = program.rows[n][column];
                } else if (input.getType() == "bool") {
                    value = double(random() & 1);
                } else if (input.getType() == "int") {
                    value = double(std::uniform_int_distribution<int>(low, high)(random));
                } else {
                    value = std::uniform_int_distribution<int>(low * 8, high * 8)(random) / 8.0;
                }
                if (input.getType() == "bool") {
                    cell = value != 0 ? "1" : "0";
                } else if (input.getType() == "int") {
                    cell = std::to_string(int64_t(value));
                } else {
                    value = double(float(value));
                    cell = back_to_back::realText(float(value));
                }
                values.push_back(value);
                rows[n].push_back(cell);
            }
            feeds.emplace_back(std::string(input.getName()), std::move(values));
            ++column;
        }
    }
    text.clear();
    for (const std::vector<std::string>& row : rows) {
        for (const std::string& value : row) {
            text += value + " ";
        }
        text += "\n";
    }
    return feeds;
}

/// The bench's output: a header of VHDL names, then one row of values per instant.
struct BenchTrace {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
};

BenchTrace readBench(const std::string& path) {
    BenchTrace trace;
    std::istringstream lines(fileExists(path) ? readBinaryFile(path) : std::string());
    std::string line;
    bool header = true;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> row{std::istream_iterator<std::string>(words), {}};
        if (header) {
            trace.names = row;
            header = false;
        } else {
            trace.rows.push_back(row);
        }
    }
    return trace;
}

/// Differences between the simulation and the bench, one text per value, at most `limit`.
std::vector<std::string> compare(Prepared& prepared, const BenchTrace& bench, std::size_t limit = 10) {
    std::vector<std::string> differences;
    const back_to_back::Traces& traces = prepared.expected;
    const std::size_t count = traces.empty() ? 0 : traces.begin()->second.size();
    if (count == 0 || bench.rows.size() != count) {
        differences.push_back("instants: " + std::to_string(count) + " simulated, " +
                              std::to_string(bench.rows.size()) + " computed");
        return differences;
    }
    std::size_t compared = 0;
    for (const auto& [name, values] : traces) {
        std::string vhdlName;
        try {
            vhdlName = prepared.generator->getMappedName(name);
        } catch (const ApplicationException&) {
            continue; // a signal that the generated design does not keep
        }
        auto column = std::find(bench.names.begin(), bench.names.end(), vhdlName);
        if (column == bench.names.end()) {
            differences.push_back(name + ": no column " + vhdlName);
            continue;
        }
        ++compared;
        const std::size_t k = std::size_t(column - bench.names.begin());
        for (std::size_t n = 0; n < count && differences.size() < limit; ++n) {
            std::string got = k < bench.rows[n].size() ? bench.rows[n][k] : "(none)";
            std::transform(got.begin(), got.end(), got.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (values[n] != got) {
                differences.push_back(name + " at " + std::to_string(n) + ": " + values[n] + " simulated, " +
                                      got + " in VHDL");
            }
        }
    }
    if (compared < traces.size() / 2) {
        differences.push_back("only " + std::to_string(compared) + " signals compared");
    }
    return differences;
}

/// Every program generated through the shipped bench, run under GHDL and compared with the simulator.
void compareUnderGhdl(const std::vector<Program>& table, const std::string& folderPrefix) {
    ScratchFolder folder(folderPrefix);
    std::vector<Prepared> prepared(table.size());
    std::string folders;
    uint32_t seed = 1;
    for (std::size_t n = 0; n < table.size(); ++n) {
        const Program& program = table[n];
        SCOPED_TRACE(program.name);
        Prepared& p = prepared[n];
        ASSERT_TRUE(p.sim->start(program.lustre, program.name)) << p.sim->messageText();
        Node* top = p.sim->compiler.findNode(program.name);
        p.folder = folder.path(program.name) + "/";
        createFolder(p.folder);
        std::string inputs;
        const back_to_back::Feeds feeds = feedInputs(program, *top, seed++, inputs);
        writeFileSafely(p.folder + "inputs.txt", inputs);
        p.expected = back_to_back::simulateWithDefinedResults(program.lustre, program.name, 0.001f, feeds);
        p.generator->getSettingsFrame(PanelOwner{});
        p.generator->loadSettings({{"templatefile", getProgramFolder() + "templates/testbench.vhd"},
                                   {"outputfile", p.folder + "model.vhd"}});
        CompilerMessages messages;
        ASSERT_TRUE(p.generator->generate(*top, messages))
            << ::testing::PrintToString(testing_codegen::messageLines(messages));
        folders += " '" + p.folder + "'";
    }
    // One analysis, elaboration and run per program, two at a time.
    std::string log;
    ASSERT_TRUE(back_to_back::runBenches(folders, log)) << log.substr(0, 4000);
    EXPECT_EQ(log.substr(0, 4000), "");
    for (std::size_t n = 0; n < table.size(); ++n) {
        SCOPED_TRACE(table[n].name);
        EXPECT_EQ(compare(prepared[n], readBench(prepared[n].folder + "outputs.txt")),
                  std::vector<std::string>{});
    }
}

bool ghdlInstalled() {
    std::string log;
    return back_to_back::runCommand("ghdl --version", log);
}

TEST(VhdlBackToBack, GhdlComputesWhatTheSimulatorComputes) {
    if (!ghdlInstalled()) {
        GTEST_SKIP() << "ghdl is not installed";
    }
    compareUnderGhdl(std::vector<Program>(std::begin(programs), std::end(programs)), "quenta-vhdl-backtoback");
}

// Generation says it succeeded only for a design that builds: through the
// shipped bench, each node either analyses under GHDL or is refused with no
// file. The arrays are refused; the same nodes on scalars build.
TEST(VhdlBackToBack, WhatIsGeneratedBuildsAndWhatCannotBuildIsRefused) {
    if (!ghdlInstalled()) {
        GTEST_SKIP() << "ghdl is not installed";
    }
    struct Case {
        const char* lustre;
        bool built;
    };
    const Case cases[] = {
        {"node t(v : int^3) returns (w : int^3); let w = v; tel", false},
        {"node t(v : int^3) returns (w : int^3); let w = pre(v); tel", false},
        {"node t(v : int^3, x : int) returns (y : int); let y = x; tel", false},
        {"node t(x : real) returns (y : real); var a : real^2; let y = x; tel", false},
        {"node t(v : bool^2) returns (w : bool^2); let w = v; tel", false},
        {"node t(v : bool^2^3) returns (w : bool^2^3); let w = v; tel", false},
        {"node t(v : int) returns (w : int); let w = v; tel", true},
        {"node t(v : int) returns (w : int); let w = pre(v); tel", true},
        {"node t(v, x : int) returns (y : int); let y = x; tel", true},
        {"node t(v : bool, x : real) returns (w : bool, y : real); let w = v; y = x / 16777216.0; tel", true},
    };
    ScratchFolder folder("quenta-vhdl-builds");
    const std::string bench = getProgramFolder() + "templates/testbench.vhd";
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.lustre);
        Compiler compiler;
        compiler.compileLustre(c.lustre, folder.path("t" + std::to_string(n) + ".lus"));
        ASSERT_EQ(testing_codegen::messageLines(compiler.getMessages()), std::vector<std::string>{});
        compiler.clearMessages();
        const std::string out = folder.path("t" + std::to_string(n)) + "/";
        createFolder(out);
        VhdlGenerator generator;
        generator.getSettingsFrame(PanelOwner{});
        generator.loadSettings({{"templatefile", bench}, {"outputfile", out + "model.vhd"}});
        const bool written = generator.generate(*compiler.findNode("t"), compiler.getMessages());
        const std::string said =
            ::testing::PrintToString(testing_codegen::messageLines(compiler.getMessages()));
        EXPECT_EQ(written, c.built) << said;
        EXPECT_EQ(fileExists(out + "model.vhd"), written);
        EXPECT_EQ(said.find("Successfully generated") != std::string::npos, written) << said;
        if (written) {
            std::string log;
            EXPECT_TRUE(
                back_to_back::runCommand("cd '" + out + "' && ghdl -a --std=08 -Werror model.vhd", log))
                << log.substr(0, 4000);
        }
    }
}

// GHDL analyses identifiers of at most 1,023 characters.
TEST(VhdlBackToBack, LongNamesRunUnderTheShippedBench) {
    if (!ghdlInstalled()) {
        GTEST_SKIP() << "ghdl is not installed";
    }
    const std::string a(1022, 'a');
    const std::string b(1030, 'b');
    // A port of 1,022 characters (its signal takes a suffix), names beyond
    // the limit that agree in their first 1,030 characters, and a register.
    static const std::string longNames =
        "node longNames(" + a + " : int, x" + a + " : real) returns (" + b + "y, " + b + "z : int, " + a +
        "_r : real);\nvar " + b + " : int;\nlet\n  " + b + " = 0 -> pre(" + a + ");\n  " + b + "y = " + b + " + " +
        a + ";\n  " + b + "z = " + b + "y * 3;\n  " + a + "_r = x" + a + " * 0.5;\ntel\n";
    compareUnderGhdl({{"longNames", longNames.c_str(), {{a, {-100, 100}}}}}, "quenta-vhdl-names");
}

// A chain of 5,000 branches takes some 10,000 delta cycles of an instant,
// beyond GHDL's default 5,000, which the bench's command raises. GHDL takes
// a minute or so over it.
TEST(VhdlBackToBack, AChainOf5000BranchesRunsUnderTheShippedBench) {
    if (!ghdlInstalled() || !std::getenv("QUENTA_LARGE_NODES")) {
        GTEST_SKIP() << "QUENTA_LARGE_NODES=1 runs the chain under ghdl (a minute or so)";
    }
    static const std::string branches = back_to_back::branchChainProgram("branches", 5000);
    compareUnderGhdl({{"branches", branches.c_str(), {}, {{2500}, {-3}}}}, "quenta-vhdl-chain");
}

} // namespace
