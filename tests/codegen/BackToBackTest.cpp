#include "BackToBack.h"
#include "CodegenFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace back_to_back;
using testing_codegen::messageLines;

namespace {

constexpr int instants = 40;

struct Program {
    const char* name;
    const char* lustre; ///< the top-level node is the last one
    Ranges ranges;
    /// Inputs of every instant in the layout's order of inputs, in place of
    /// random ones; NaN is a real input.
    std::vector<std::vector<double>> rows = {};
};

const double nan = std::nan("");

// The simulator reads its inputs from a data table of floats: ints stay
// within 2^24, and larger ones are computed. The first programs draw random
// inputs; the last ones take every operation to its edge values, among them
// those where the simulator stops with a math error and the generated code
// gives its fixed result (`definedResults`). The programs with such instants
// keep no state, since the simulator starts again after each of them.
const Program programs[] = {
    {"intArithmetic",
     R"(
node intArithmetic(a, b, k : int) returns (s, d, m, q, r, ls, rs : int);
var nz : int;
let
  s = a + b;
  d = a - b;
  m = a * b;
  nz = if b = 0 then 7 else b;
  q = a / nz;
  r = a mod nz;
  ls = a << k;
  rs = a >> k;
tel
)",
     {{"a", {-3000000, 3000000}}, {"b", {-70000, 70000}}, {"k", {0, 31}}}},
    {"realArithmetic",
     R"(
node realArithmetic(x, y : real) returns (s, d, m, q, r, w, f : real);
let
  s = x + y;
  d = x - y;
  m = x * y;
  q = x / y;
  r = x mod y;
  w = sqrt(y);
  f = x * 0.1 + 2.5;
tel
)",
     {{"x", {-1e4, 1e4}}, {"y", {0.001, 300}}}},
    {"realFunctions",
     R"(
node realFunctions(x, y : real) returns (s, c, t, a, a2, l, e, p, d : real);
let
  s = sin(x);
  c = cos(x);
  t = tan(x);
  a = arctan(x);
  a2 = arctan2(x, y);
  l = ln(y);
  e = exp(x / 100.0);
  p = pow(y, 1.5);
  d = Dt() * x;
tel
)",
     {{"x", {-500, 500}}, {"y", {0.01, 50}}}},
    {"logic",
     R"(
node logic(p, q : bool, a, b : int, x, y : real) returns (n, c, o, e, lt, le, eq, ne, gt, ge, rl, rle, req, rne, rgt, rge, bq, bn, ib : bool, ir : real);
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
  rl = x < y;
  rle = x <= y;
  req = x = y;
  rne = x <> y;
  rgt = x > y;
  rge = x => y;
  bq = p = q;
  bn = p <> q;
  ib = if p then q else x < 0.0;
  ir = if q then x else y;
tel
)",
     {{"a", {-3, 3}}, {"b", {-3, 3}}, {"x", {-2, 2}}, {"y", {-2, 2}}}},
    {"conversions",
     R"(
node conversions(p : bool, a : int, x : real) returns (ia, ra, ba, ix, bx, ip, rp, bp : int, rr : real);
var rax : real;
let
  ia = int(x);
  rax = real(a);
  ra = int(rax * 0.5);
  ba = if bool(a) then 1 else 0;
  ix = int(real(a) + x);
  bx = if bool(x) then 2 else 3;
  ip = int(p);
  rp = int(real(p) * 10.0);
  bp = if bool(ip) then 5 else 6;
  rr = real(a) / 3.0;
tel
)",
     {{"a", {-2, 2}}, {"x", {-1.5, 1.5}}}},
    {"state",
     R"(
node state(reset : bool, step : int, u : real) returns (count : int, filtered : real, edge : bool, mode : int);
var last : int; var held : real; var before : bool;
let
  last = 0 -> pre(count);
  count = if reset then 0 else last + step;
  held = 0.0 -> pre(filtered);
  filtered = held * 0.75 + u * 0.25;
  before = false -> pre(reset);
  edge = reset and not before;
  mode = if count > 100 then (if u > 0.0 then 2 else 3) else (if reset then 4 else 5);
tel
)",
     {{"step", {-10, 40}}, {"u", {-8, 8}}}},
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
    {"arrays",
     R"(
node arrays(v : int^3, w : real^2) returns (total : int, both : real^4, first : int, doubled : int^3);
let
  total = v[0] + v[1] + v[2];
  both = w | [w[1] * 2.0, w[0] - 1.0];
  first = v[0];
  doubled = v + v;
tel
)",
     {{"v", {-100, 100}}, {"w", {-10, 10}}}},
    // A range of an array on the right is the array of its elements.
    {"slices",
     R"(
node slices(v : int^4, w : real^3) returns (ap : int^2, tail : int^3, mid : real^2, sum : int, both : real^4);
let
  ap = v[1..2];
  tail = v[1..3] + v[0..2];
  mid = w[1..2] * 2.5;
  sum = v[0] + ap[1];
  both = w[0..1] | mid;
tel
)",
     {{"v", {-100, 100}}, {"w", {-10, 10}}}},
    {"wrapAround",
     R"(
node wrapAround(seed : int) returns (lcg, acc, sq : int);
var previous : int; var last : int;
let
  previous = 1 -> pre(lcg);
  lcg = previous * 1103515245 + 12345 + seed;
  last = 2147483000 -> pre(acc);
  acc = last + 97;
  sq = seed * seed;
tel
)",
     {{"seed", {-16000000, 16000000}}}},
    // Start values written in another type's form are read as the
    // simulator reads them in the signal's type.
    {"initialValues",
     R"(
node initialValues(a, c : int, p : bool, u : real) returns (x, z : int, y, w : bool, v, g : real);
let
  x = 1e3 -> pre(a);
  z = 2.5 -> pre(c);
  y = 2 -> pre(p);
  w = 2.5 -> pre(p);
  v = 0.1 -> pre(u);
  g = 1e-45 -> pre(v);
tel
)",
     {{"u", {-1e3, 1e3}}}},
    // A start over a signed or bool start of a previous value, which the
    // reader keeps apart for its type: the outer start is the one seen, at
    // any depth, in a called node too.
    {"nestedFolds",
     R"(
node delay(e : int) returns (o : int);
let
  o = 1000 -> (-2 -> pre(e));
tel
node nestedFolds(a : int, p : bool, u : real) returns (x, m, n, k, c : int, y, w : bool, v, z, g : real);
let
  x = 1000 -> (-2 -> pre(a));
  m = -2147483648 -> (-1 -> pre(a));
  n = 7 -> (5 -> (-2 -> pre(x + n)));
  k = 2147483647 -> (-2147483648 -> pre(m));
  c = delay(a) + delay(n);
  y = false -> (true -> pre(p));
  w = 5 -> (true -> pre(p));
  v = 2.5 -> (-2.5 -> pre(u));
  z = -0.0 -> (-1e-45 -> pre(v));
  g = 1e30 -> (-2 -> pre(z * 0.5));
tel
)",
     {{"a", {-1000, 1000}}, {"u", {-1e3, 1e3}}}},
    // Constants that only each other type: an integer constant is the int
    // the simulator reads (2147483648 saturates), one with a point or an
    // exponent a real; int() of 1e19 is a math error with its fixed result.
    {"constantsAlone",
     R"(
node constantsAlone(a : int) returns (e, l, n, c, t, q, g, bb : bool, ib, sat, huge, pick, sum : int, rr, rm : real);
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
  huge = int(1e19);
  pick = if 1 = 1 then a else 0 - a;
  sum = a + int(2.5 < 3.0);
  rr = real(3);
  rm = real(-2147483648);
tel
)",
     {{"a", {-50, 50}}}},
    // A conversion to the type its operand has already is the operand.
    {"sameTypes",
     back_to_back::sameTypesProgram,
     {{"a", {-16777216, 16777216}}, {"x", {-1e30, 1e30}}}},
    {"intEdges",
     R"(
node intEdges(a, k : int) returns (w, s, d, m, n, ls, rs, lw, rw, l33, rm1 : int);
let
  w = a * 65536;
  s = w + w;
  d = w - 2147483647;
  m = w * 1103515245;
  n = -w;
  ls = a << k;
  rs = a >> k;
  lw = w << k;
  rw = w >> k;
  l33 = a << 33;
  rm1 = w >> -1;
tel
)",
     {},
     {{0, 0},
      {1, -1},
      {-1, 31},
      {32767, 32},
      {-32768, 33},
      {32768, -33},
      {65535, 64},
      {-16777216, 1},
      {16777215, 16},
      {-3, -32}}},
    {"divisionEdges",
     R"(
node divisionEdges(a, b : int, x, y : real) returns (q, r, mn, qm, rm, qc, rc, ix, iy : int, fm, fd : real);
let
  q = a / b;
  r = a mod b;
  mn = a * 65536;
  qm = mn / b;
  rm = mn mod b;
  qc = a / -3;
  rc = a mod 7;
  ix = int(x);
  iy = int(y * 1000.0);
  fm = x mod y;
  fd = x / 2.0;
tel
)",
     {},
     {{7, 0, 3e9, 0},
      {-7, 2, -3e9, 2.5},
      {-32768, -1, nan, -0.0},
      {-32768, 0, 1e19, 1e-3},
      {32767, -1, -1e19, -7.25},
      {5, 3, -7.9, 3e6},
      {0, 0, 2147483520, 0},
      {-8, -1, -2147483648.0, 4294967296.0},
      {16777215, 7, 9.3e18, -0.5},
      {1, -2, -9.3e18, 1e30}}},
};

/// The rows of a program's table as the programs read them.
Samples fixedInputs(const Layout& layout, const std::vector<std::vector<double>>& rows) {
    Samples trace;
    for (const std::vector<double>& values : rows) {
        std::vector<std::string> row;
        std::size_t column = 0;
        for (const Layout::Signal& signal : layout.signals) {
            if (signal.input && column < values.size()) {
                const double value = values[column++];
                row.push_back(signal.type == 'r'   ? realText(float(value))
                              : signal.type == 'i' ? std::to_string(int64_t(value))
                                                   : (value != 0 ? "1" : "0"));
            }
        }
        trace.push_back(std::move(row));
    }
    return trace;
}

/// One program compiled, with its layout and inputs.
struct Prepared {
    std::unique_ptr<Compiler> compiler;
    Node* top = nullptr;
    Layout layout;
    Samples inputs;
};

class BackToBack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            prepareAll();
        } catch (const ApplicationException& e) {
            FAIL() << e.what();
        }
    }
    static void prepareAll() {
        s_folder = std::make_unique<SuiteFolder>("quenta-backtoback");
        uint32_t seed = 1;
        for (const Program& program : programs) {
            Prepared prepared;
            prepared.compiler = std::make_unique<Compiler>();
            prepared.compiler->compileLustre(program.lustre,
                                             s_folder->path(std::string(program.name) + ".lus"));
            prepared.top = prepared.compiler->findNode(program.name);
            s_compileMessages[program.name] = messageLines(prepared.compiler->getMessages());
            if (prepared.top && s_compileMessages[program.name].empty()) {
                CGenerator generator;
                prepared.layout = layoutOf(generator, *prepared.top, s_folder->folder());
                prepared.inputs = program.rows.empty()
                                      ? randomInputs(prepared.layout, program.ranges, instants, seed++)
                                      : fixedInputs(prepared.layout, program.rows);
                writeFileSafely(s_folder->path(std::string(program.name) + ".in"),
                                samplesText(prepared.inputs));
            }
            s_prepared.push_back(std::move(prepared));
        }
    }
    static void TearDownTestSuite() {
        s_prepared.clear();
        s_folder.reset();
    }

    /// Every program generated, built and run in `language`; one trace per program.
    /// Program n generated in `language` below `folder`; its source file, or empty after a failure.
    static std::string generateSource(const Language& language, std::size_t n, const std::string& folder) {
        CompilerMessages messages;
        std::string source =
            back_to_back::generateSource(language, *s_prepared[n].top, folder + "p" + std::to_string(n) + "/", messages);
        if (source.empty()) {
            ADD_FAILURE() << programs[n].name << ": " << ::testing::PrintToString(messageLines(messages));
        }
        return source;
    }

    /// Every program generated, built and run in `language`; one trace per program.
    static std::vector<Samples> runAll(const Language& language) {
        std::string folder = s_folder->folder() + language.name + "/";
        createFolder(folder);
        std::vector<std::string> sources;
        std::vector<std::string> inputs;
        for (std::size_t n = 0; n < s_prepared.size(); ++n) {
            sources.push_back(generateSource(language, n, folder));
            if (sources.back().empty()) {
                return {};
            }
            inputs.push_back(s_folder->path(std::string(programs[n].name) + ".in"));
        }
        std::string log;
        std::vector<std::string> outputs = language.buildAndRun(sources, inputs, folder, log);
        EXPECT_EQ(outputs.size(), sources.size()) << log;
        std::vector<Samples> traces;
        for (const std::string& output : outputs) {
            traces.push_back(parseSamples(output));
        }
        return traces;
    }

    static std::unique_ptr<SuiteFolder> s_folder;
    static std::vector<Prepared> s_prepared;
    static std::map<std::string, std::vector<std::string>> s_compileMessages;
};

std::unique_ptr<SuiteFolder> BackToBack::s_folder;
std::vector<Prepared> BackToBack::s_prepared;
std::map<std::string, std::vector<std::string>> BackToBack::s_compileMessages;

TEST_F(BackToBack, GeneratedProgramsComputeWhatTheSimulatorComputes) {
    std::vector<Samples> expected;
    for (std::size_t n = 0; n < s_prepared.size(); ++n) {
        ASSERT_EQ(s_compileMessages[programs[n].name], std::vector<std::string>{}) << programs[n].name;
        expected.push_back(
            simulateInLayout(programs[n].lustre, programs[n].name, s_prepared[n].layout, s_prepared[n].inputs));
        ASSERT_EQ(expected.back().size(), s_prepared[n].inputs.size()) << programs[n].name;
    }
    for (const Language* language : {&cLanguage, &cppLanguage, &javaLanguage, &csharpLanguage}) {
        SCOPED_TRACE(language->name);
        std::vector<Samples> actual = runAll(*language);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t n = 0; n < actual.size(); ++n) {
            SCOPED_TRACE(programs[n].name);
            const Layout& layout = s_prepared[n].layout;
            EXPECT_EQ(compareSamples(layout, expected[n], withoutStates(layout, actual[n])),
                      std::vector<std::string>{});
        }
    }
}

// A program that fails part of the way (here on an input line that is no
// number) has printed every instant before the failure.
TEST_F(BackToBack, JavaAndCSharpPrintTheInstantsBeforeAFailure) {
    for (const Language* language : {&javaLanguage, &csharpLanguage}) {
        SCOPED_TRACE(language->name);
        std::string folder = s_folder->folder() + "failing-" + language->name + "/";
        createFolder(folder);
        std::string source = generateSource(*language, 0, folder);
        ASSERT_FALSE(source.empty());
        Samples inputs(s_prepared[0].inputs.begin(), s_prepared[0].inputs.begin() + 3);
        std::string text = samplesText(inputs) + " x\n";
        writeFileSafely(folder + "failing.in", text);
        std::string log;
        EXPECT_EQ(language->buildAndRun({source}, {folder + "failing.in"}, folder, log),
                  std::vector<std::string>{});
        EXPECT_EQ(parseSamples(readBinaryFile(source + ".out")).size(), std::size_t(3)) << log;
    }
}

} // namespace
