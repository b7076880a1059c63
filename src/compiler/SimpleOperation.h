#pragma once
/// The simulator's operation codes: one typed operation of its flat program
/// per equation of a flattened, scalarized and ordered node.
///
/// `Equation::getSimpleOperation` picks the code from the equation's
/// operation and the scalar type ("bool", "int" or "real") of its output, or
/// of its first input for the conversions and the comparisons. A conversion
/// to the type it already has is that type's identity; Dt is the real value
/// code whose immediate the simulator sets to the sample time; NotEqual of
/// two bools is their exclusive or. Codes 47 to 49 are never chosen here: the
/// simulator gives them to signals it reads from data files.
///
/// Operations without a code (none, the interface blocks, the array
/// operations, node calls) and types outside an operation's column throw an
/// internal error: the simulator's set-up flattens and scalarizes the node
/// and checks its signal types before it asks.
///
/// Every code is one row of `QUENTA_SIMPLE_OPERATIONS`, in the order of its
/// number, and everything the simulator knows about a code is read from
/// that row: the enumeration, the engine's instructions and their dispatch
/// labels (a row without an instruction fails to compile there), the
/// schedule's questions of what an operation reads and writes, and whether
/// its `immediate` field holds a value. Columns: the code; the instruction's
/// name; the register files that `src1`, `src2` and `condition` read in the
/// same instant (N: none); the file it writes; whether it reads its
/// immediate; its meaning. A previous value reads `src1` of the instant
/// before, not of this one, so its row names no operand.

#include "compiler/ScalarType.h"

#include <cstdint>

// clang-format off
#define QUENTA_SIMPLE_OPERATIONS(X)                                                                           \
    X(SOP_INT_TO_BOOL,        IntToBool,        I, N, N, B, false, "d = s1 != 0")                              \
    X(SOP_REAL_TO_BOOL,       RealToBool,       R, N, N, B, false, "d = s1 != 0.0")                            \
    X(SOP_BOOL_TO_INT,        BoolToInt,        B, N, N, I, false, "d = s1 ? 1 : 0")                           \
    X(SOP_REAL_TO_INT,        RealToInt,        R, N, N, I, false, "d = s1 truncated toward zero")             \
    X(SOP_BOOL_TO_REAL,       BoolToReal,       B, N, N, R, false, "d = s1 ? 1.0 : 0.0")                       \
    X(SOP_INT_TO_REAL,        IntToReal,        I, N, N, R, false, "d = (real)s1")                             \
    X(SOP_IF_BOOL,            IfBool,           B, B, B, B, false, "d = c ? s2 : s1, bools")                   \
    X(SOP_IF_INT,             IfInt,            I, I, B, I, false, "d = c ? s2 : s1, ints")                    \
    X(SOP_IF_REAL,            IfReal,           R, R, B, R, false, "d = c ? s2 : s1, reals")                   \
    X(SOP_NOT,                Not,              B, N, N, B, false, "d = not s1")                               \
    X(SOP_AND,                And,              B, B, N, B, false, "d = s1 and s2")                            \
    X(SOP_OR,                 Or,               B, B, N, B, false, "d = s1 or s2")                             \
    X(SOP_XOR,                Xor,              B, B, N, B, false, "d = s1 xor s2")                            \
    X(SOP_ADD_INT,            AddInt,           I, I, N, I, false, "d = s1 + s2")                              \
    X(SOP_ADD_REAL,           AddReal,          R, R, N, R, false, "d = s1 + s2")                              \
    X(SOP_SUB_INT,            SubInt,           I, I, N, I, false, "d = s1 - s2")                              \
    X(SOP_SUB_REAL,           SubReal,          R, R, N, R, false, "d = s1 - s2")                              \
    X(SOP_MULT_INT,           MultInt,          I, I, N, I, false, "d = s1 * s2")                              \
    X(SOP_MULT_REAL,          MultReal,         R, R, N, R, false, "d = s1 * s2")                              \
    X(SOP_DIV_INT,            DivInt,           I, I, N, I, false, "d = s1 / s2")                              \
    X(SOP_DIV_REAL,           DivReal,          R, R, N, R, false, "d = s1 / s2")                              \
    X(SOP_MOD_INT,            ModInt,           I, I, N, I, false, "d = s1 % s2")                              \
    X(SOP_MOD_REAL,           ModReal,          R, R, N, R, false, "d = fmod(s1, s2)")                         \
    X(SOP_SQRT,               Sqrt,             R, N, N, R, false, "d = sqrt(s1)")                             \
    X(SOP_LEFTSHIFT,          LeftShift,        I, I, N, I, false, "d = s1 << s2")                             \
    X(SOP_RIGHTSHIFT,         RightShift,       I, I, N, I, false, "d = s1 >> s2")                             \
    X(SOP_LESS_INT,           LessInt,          I, I, N, B, false, "d = s1 < s2")                              \
    X(SOP_LESS_REAL,          LessReal,         R, R, N, B, false, "d = s1 < s2")                              \
    X(SOP_LESSEQUAL_INT,      LessEqualInt,     I, I, N, B, false, "d = s1 <= s2")                             \
    X(SOP_LESSEQUAL_REAL,     LessEqualReal,    R, R, N, B, false, "d = s1 <= s2")                             \
    X(SOP_EQUAL_INT,          EqualInt,         I, I, N, B, false, "d = s1 == s2")                             \
    X(SOP_EQUAL_REAL,         EqualReal,        R, R, N, B, false, "d = s1 == s2")                             \
    X(SOP_NOTEQUAL_INT,       NotEqualInt,      I, I, N, B, false, "d = s1 != s2")                             \
    X(SOP_NOTEQUAL_REAL,      NotEqualReal,     R, R, N, B, false, "d = s1 != s2")                             \
    X(SOP_GREATER_INT,        GreaterInt,       I, I, N, B, false, "d = s1 > s2")                              \
    X(SOP_GREATER_REAL,       GreaterReal,      R, R, N, B, false, "d = s1 > s2")                              \
    X(SOP_GREATEREQUAL_INT,   GreaterEqualInt,  I, I, N, B, false, "d = s1 >= s2")                             \
    X(SOP_GREATEREQUAL_REAL,  GreaterEqualReal, R, R, N, B, false, "d = s1 >= s2")                             \
    X(SOP_GAIN_INT,           GainInt,          I, N, N, I, true,  "d = immediate * s1")                       \
    X(SOP_GAIN_REAL,          GainReal,         R, N, N, R, true,  "d = immediate * s1")                       \
    X(SOP_IDENTITY_BOOL,      IdentityBool,     B, N, N, B, false, "d = s1")                                   \
    X(SOP_IDENTITY_INT,       IdentityInt,      I, N, N, I, false, "d = s1")                                   \
    X(SOP_IDENTITY_REAL,      IdentityReal,     R, N, N, R, false, "d = s1")                                   \
    X(SOP_VALUE_BOOL,         ValueBool,        N, N, N, B, true,  "d = immediate")                            \
    X(SOP_VALUE_INT,          ValueInt,         N, N, N, I, true,  "d = immediate")                            \
    X(SOP_VALUE_REAL,         ValueReal,        N, N, N, R, true,  "d = immediate (also the sample time of Dt)") \
    X(SOP_REFERENCE_BOOL,     ReferenceBool,    N, N, N, B, true,  "d = a data-file signal (set by the simulator only)") \
    X(SOP_REFERENCE_INT,      ReferenceInt,     N, N, N, I, true,  "d = a data-file signal (set by the simulator only)") \
    X(SOP_REFERENCE_REAL,     ReferenceReal,    N, N, N, R, true,  "d = a data-file signal (set by the simulator only)") \
    X(SOP_PRE_BOOL,           PreBool,          N, N, N, B, true,  "d = previous s1, the immediate at the first instant") \
    X(SOP_PRE_INT,            PreInt,           N, N, N, I, true,  "d = previous s1, the immediate at the first instant") \
    X(SOP_PRE_REAL,           PreReal,          N, N, N, R, true,  "d = previous s1, the immediate at the first instant") \
    X(SOP_FOLLOWEDBY_BOOL,    FollowedByBool,   B, B, N, B, false, "d = s1 at the first instant, then s2")     \
    X(SOP_FOLLOWEDBY_INT,     FollowedByInt,    I, I, N, I, false, "d = s1 at the first instant, then s2")     \
    X(SOP_FOLLOWEDBY_REAL,    FollowedByReal,   R, R, N, R, false, "d = s1 at the first instant, then s2")     \
    X(SOP_SIN,                Sin,              R, N, N, R, false, "d = sin(s1)")                              \
    X(SOP_COS,                Cos,              R, N, N, R, false, "d = cos(s1)")                              \
    X(SOP_TAN,                Tan,              R, N, N, R, false, "d = tan(s1)")                              \
    X(SOP_ARCTAN,             Arctan,           R, N, N, R, false, "d = atan(s1)")                             \
    X(SOP_ARCTAN2,            Arctan2,          R, R, N, R, false, "d = atan2(s1, s2)")                        \
    X(SOP_LN,                 Ln,               R, N, N, R, false, "d = log(s1)")                              \
    X(SOP_EXP,                Exp,              R, N, N, R, false, "d = exp(s1)")                              \
    X(SOP_POW,                Pow,              R, R, N, R, false, "d = pow(s1, s2)")
// clang-format on

enum SimpleOperation : int32_t {
    SOP_NONE = 0, ///< no valid code
#define QUENTA_SOP_ENUM(code, instruction, src1, src2, condition, result, immediate, meaning) code,
    QUENTA_SIMPLE_OPERATIONS(QUENTA_SOP_ENUM)
#undef QUENTA_SOP_ENUM
        SOP_COUNT ///< one past the last code: the number of codes, SOP_NONE included
};

// The numbers are stored in nothing, but they are the ones the design gives.
static_assert(SOP_IF_BOOL == 7 && SOP_GAIN_INT == 39 && SOP_REFERENCE_BOOL == 47 && SOP_PRE_BOOL == 50 &&
              SOP_POW == 63 && SOP_COUNT == 64);

/// What the simulator reads of a code's row.
struct SimpleOperationRow {
    ScalarType operands[3]; ///< the files `src1`, `src2` and `condition` read in the same instant
    ScalarType result;      ///< the file `destination` is in
    bool immediate;         ///< whether `immediate` holds a value (else it is unused)
    const char* meaning;
};

namespace simple_operation_detail {
constexpr ScalarType N = ScalarType::None;
constexpr ScalarType B = ScalarType::Bool;
constexpr ScalarType I = ScalarType::Int;
constexpr ScalarType R = ScalarType::Real;
inline constexpr SimpleOperationRow rows[SOP_COUNT] = {
    {{N, N, N}, N, false, "no valid code"},
#define QUENTA_SOP_ROW(code, instruction, src1, src2, condition, result, immediate, meaning)                \
    {{src1, src2, condition}, result, immediate, meaning},
    QUENTA_SIMPLE_OPERATIONS(QUENTA_SOP_ROW)
#undef QUENTA_SOP_ROW
};
} // namespace simple_operation_detail

/// Whether `code` is one of the codes (SOP_NONE is not).
constexpr bool isSimpleOperation(int32_t code) {
    return code > SOP_NONE && code < SOP_COUNT;
}

/// The row of a code; SOP_NONE's row (nothing read or written) for a value that is no code.
constexpr const SimpleOperationRow& simpleOperationRow(int32_t code) {
    return simple_operation_detail::rows[isSimpleOperation(code) ? code : SOP_NONE];
}
