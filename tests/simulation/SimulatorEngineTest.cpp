/*
 * Runs small Lustre programs through the compiler and simulator and compares their signals with
 * traces written out in a table. Each row gives a source text, its top node, a number of instants
 * and the expected values as text. One loop starts a row's program, runs it and reads back the
 * listed signals, so a new program needs only a new row.
 */
#include "simulation/SimulationFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct ProgramCase {
    const char* name;
    const char* lustre;
    const char* top;
    // Must equal the length of every trace in expected, since traces are compared whole.
    int32_t instants;
    std::map<std::string, Trace> expected; ///< the signals checked, by full name
};

} // namespace

TEST(SimulatorEngine, ProgramsComputeTheirTracesWorkedOutByHand) {
    // Integers wrap at 32 bits: 2147483647 + 1 gives -2147483648, and 2147483646 * 65536 keeps
    // only -131072. Division truncates toward zero, so -7 / 2 is -3 and -7 mod 2 is -1. A shift by
    // -31 counts as 1, making 3 << -31 equal 6. A pre with no start value reads 0 at instant 0, as
    // p shows.
    const ProgramCase cases[] = {
        {"counter with followed-by and previous value",
         "node c() returns (n, p : int); let n = 0 -> pre(n) + 1; p = pre(n); tel",
         "c",
         5,
         {{"n", {"0", "1", "2", "3", "4"}}, {"p", {"0", "0", "1", "2", "3"}}}},
        {"integer wrap-around",
         "node w() returns (x, m : int); let x = 2147483646 -> pre(x) + 1; m = x * 65536; tel",
         "w",
         4,
         {{"x", {"2147483646", "2147483647", "-2147483648", "-2147483647"}},
          {"m", {"-131072", "-65536", "0", "65536"}}}},
        {"division and remainder with negative operands",
         "node d() returns (q1, r1, r2, q2, r3 : int); let q1 = 7 div -2; r1 = 7 mod -2; r2 = -7 mod 2; "
         "q2 = -7 / 2; r3 = -2147483648 mod -1; tel",
         "d",
         1,
         {{"q1", {"-3"}}, {"r1", {"1"}}, {"r2", {"-1"}}, {"q2", {"-3"}}, {"r3", {"0"}}}},
        {"shifts take the count modulo 32",
         "node s() returns (a, b, c, e : int); let a = 1 << 33; b = -16 >> 2; c = 1 << 31; e = 3 << -31; tel",
         "s",
         1,
         {{"a", {"2"}}, {"b", {"-4"}}, {"c", {"-2147483648"}}, {"e", {"6"}}}},
        {"nested conditionals",
         "node f() returns (y : int, b : bool); var n : int; let n = 0 -> pre(n) + 1; "
         "y = if n < 2 then 10 else if n < 4 then 20 else 30; b = n > 2 and n <> 4; tel",
         "f",
         6,
         {{"y", {"10", "10", "20", "20", "30", "30"}}, {"b", {"0", "0", "0", "1", "0", "1"}}}},
        {"calls of nodes keep their own state",
         "node acc(x : int) returns (s : int); let s = x -> pre(s) + x; tel\n"
         "node top() returns (a, b : int); let a = acc(1); b = acc(a); tel",
         "top",
         4,
         {{"a", {"1", "2", "3", "4"}}, {"b", {"1", "3", "6", "10"}}}},
        {"arrays split into scalars",
         "node arr() returns (s : int, w : int^2); var v : int^3; var n : int; let n = 1 -> pre(n) + 1; "
         "v = [n, n + 1, n * 2]; s = v[0] + v[1] * v[2]; w = [v[2], v[0]]; tel",
         "arr",
         3,
         {{"s", {"5", "14", "27"}}, {"w[0]", {"2", "4", "6"}}, {"w[1]", {"1", "2", "3"}}}},
        {"reals in single precision",
         "node r() returns (x, y, z : real, i : int); let x = 0.1 -> pre(x) + 0.1; y = x / 3.0; "
         "z = sqrt(x) * 2.0; i = int(-2.7); tel",
         "r",
         3,
         {{"x", {"0.1", "0.2", "0.3"}},
          {"y", {"0.0333333", "0.0666667", "0.1"}},
          {"z", {"0.632456", "0.894427", "1.09545"}},
          {"i", {"-2", "-2", "-2"}}}},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulationFixture sim;
        // A failed start ends the whole test, so the rows after it are not tried.
        ASSERT_TRUE(sim.start(c.lustre, c.top)) << sim.messageText();
        sim.run(c.instants);
        // Only listed signals are compared; a wrong one is reported and the rest are still
        // checked.
        for (const auto& [signal, trace] : c.expected) {
            EXPECT_EQ(sim.trace(signal), trace) << signal;
        }
    }
}
