#pragma once
/// Random Lustre programs for differential testing, the same for the same
/// seed: int, real and bool inputs, every operator of the operation table
/// nested up to three deep, constants at the edges of their types
/// (2147483647, -2147483648, 1e38, subnormals, reals that round), start
/// values and previous values in chains and feedback loops, calls of nodes
/// that keep state, and int and real arrays.
///
/// Comparisons and conversions now and then take constants alone (31 = 32,
/// real(3), bool(33), an int constant against a real one), and conversions
/// take operands of their own type (int(i0), bool(b0 and b1)); array
/// equations join whole arrays, ranges of them within their bounds (often
/// at their ends: v[2..2]) and lists. Start values may be signed constants
/// of the type they meet, also in nested folds (-2 -> (7 -> pre(e))). Now
/// and then a signal takes a name that a target language or a shipped
/// template holds for itself ("write", "line", "add32", "signal", "main").
///
/// Left out, since the generators do not take it: "a -> b" other than a
/// constant start value before `pre` (4013, 4113).
///
/// Mathematical functions mostly take arguments guarded into their domain,
/// so that a run goes on past them; now and then one is left bare and can
/// stop the simulator, as divisions by a signal or by 0 and int() of a large
/// real can.
///
///     node top(i0, i1, i2 : int, r0, r1, r2 : real, b0, b1 : bool) returns (s0 : int, f0 : real, ...);
///     let
///       f0 = 2.5 -> pre((r1 * s2));
///       s0 = ((i0 / i1) + 2147483647);
///       ...
///     tel

#include <cstdint>
#include <string>

namespace random_programs {

struct Options {
    bool arrays = true;   ///< int^3 and real^2 inputs, array equations and elements
    bool state = true;    ///< previous values and calls of nodes with state
    bool sampleTime = true; ///< Dt() among the real operands
};

struct Program {
    std::string lustre; ///< the top-level node is the last one
    std::string top;
};

Program generate(uint32_t seed, const Options& options);

} // namespace random_programs
