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

#include <cstdint>

enum SimpleOperation : int32_t {
    SOP_NONE = 0,               ///< no valid code
    SOP_INT_TO_BOOL = 1,        ///< d = s1 != 0
    SOP_REAL_TO_BOOL = 2,       ///< d = s1 != 0.0
    SOP_BOOL_TO_INT = 3,        ///< d = s1 ? 1 : 0
    SOP_REAL_TO_INT = 4,        ///< d = s1 truncated toward zero
    SOP_BOOL_TO_REAL = 5,       ///< d = s1 ? 1.0 : 0.0
    SOP_INT_TO_REAL = 6,        ///< d = (real)s1
    SOP_IF_BOOL = 7,            ///< d = c ? s2 : s1, bools
    SOP_IF_INT = 8,             ///< d = c ? s2 : s1, ints
    SOP_IF_REAL = 9,            ///< d = c ? s2 : s1, reals
    SOP_NOT = 10,               ///< d = not s1
    SOP_AND = 11,               ///< d = s1 and s2
    SOP_OR = 12,                ///< d = s1 or s2
    SOP_XOR = 13,               ///< d = s1 xor s2
    SOP_ADD_INT = 14,           ///< d = s1 + s2
    SOP_ADD_REAL = 15,          ///< d = s1 + s2
    SOP_SUB_INT = 16,           ///< d = s1 - s2
    SOP_SUB_REAL = 17,          ///< d = s1 - s2
    SOP_MULT_INT = 18,          ///< d = s1 * s2
    SOP_MULT_REAL = 19,         ///< d = s1 * s2
    SOP_DIV_INT = 20,           ///< d = s1 / s2
    SOP_DIV_REAL = 21,          ///< d = s1 / s2
    SOP_MOD_INT = 22,           ///< d = s1 % s2
    SOP_MOD_REAL = 23,          ///< d = fmod(s1, s2)
    SOP_SQRT = 24,              ///< d = sqrt(s1)
    SOP_LEFTSHIFT = 25,         ///< d = s1 << s2
    SOP_RIGHTSHIFT = 26,        ///< d = s1 >> s2
    SOP_LESS_INT = 27,          ///< d = s1 < s2
    SOP_LESS_REAL = 28,         ///< d = s1 < s2
    SOP_LESSEQUAL_INT = 29,     ///< d = s1 <= s2
    SOP_LESSEQUAL_REAL = 30,    ///< d = s1 <= s2
    SOP_EQUAL_INT = 31,         ///< d = s1 == s2
    SOP_EQUAL_REAL = 32,        ///< d = s1 == s2
    SOP_NOTEQUAL_INT = 33,      ///< d = s1 != s2
    SOP_NOTEQUAL_REAL = 34,     ///< d = s1 != s2
    SOP_GREATER_INT = 35,       ///< d = s1 > s2
    SOP_GREATER_REAL = 36,      ///< d = s1 > s2
    SOP_GREATEREQUAL_INT = 37,  ///< d = s1 >= s2
    SOP_GREATEREQUAL_REAL = 38, ///< d = s1 >= s2
    SOP_GAIN_INT = 39,          ///< d = immediate * s1
    SOP_GAIN_REAL = 40,         ///< d = immediate * s1
    SOP_IDENTITY_BOOL = 41,     ///< d = s1
    SOP_IDENTITY_INT = 42,      ///< d = s1
    SOP_IDENTITY_REAL = 43,     ///< d = s1
    SOP_VALUE_BOOL = 44,        ///< d = immediate
    SOP_VALUE_INT = 45,         ///< d = immediate
    SOP_VALUE_REAL = 46,        ///< d = immediate (also the sample time of Dt)
    SOP_REFERENCE_BOOL = 47,    ///< d = a data-file signal (set by the simulator only)
    SOP_REFERENCE_INT = 48,     ///< d = a data-file signal (set by the simulator only)
    SOP_REFERENCE_REAL = 49,    ///< d = a data-file signal (set by the simulator only)
    SOP_PRE_BOOL = 50,          ///< d = previous s1, the immediate at the first instant
    SOP_PRE_INT = 51,           ///< d = previous s1, the immediate at the first instant
    SOP_PRE_REAL = 52,          ///< d = previous s1, the immediate at the first instant
    SOP_FOLLOWEDBY_BOOL = 53,   ///< d = s1 at the first instant, then s2
    SOP_FOLLOWEDBY_INT = 54,    ///< d = s1 at the first instant, then s2
    SOP_FOLLOWEDBY_REAL = 55,   ///< d = s1 at the first instant, then s2
    SOP_SIN = 56,               ///< d = sin(s1)
    SOP_COS = 57,               ///< d = cos(s1)
    SOP_TAN = 58,               ///< d = tan(s1)
    SOP_ARCTAN = 59,            ///< d = atan(s1)
    SOP_ARCTAN2 = 60,           ///< d = atan2(s1, s2)
    SOP_LN = 61,                ///< d = log(s1)
    SOP_EXP = 62,               ///< d = exp(s1)
    SOP_POW = 63,               ///< d = pow(s1, s2)
};
