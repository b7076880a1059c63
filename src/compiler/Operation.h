#pragma once
/// The operation of an equation: one of the 41 primitives or a call of a
/// user node.
///
/// Block names select an operation exactly and case-sensitively
/// (`Equation::operationFromName`); every other name is a node call. The
/// formal ports of a primitive are the inputs "i0", "i1", "i2" (the input at
/// position n is "i" + n), the one output "o", and the parameters "gain",
/// "value", "initial" and "index", bound as constants by name and not
/// counted among the inputs.

#include "compiler/SimpleOperation.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum Operation : int32_t {
    OP_NONE = 0,          ///< no operation; every pass rejects it
    OP_INPUT = 1,         ///< interface block of a schematic: "Input", "BoolInput", "IntInput", "RealInput"
    OP_OUTPUT = 2,        ///< interface block: "Output", "BoolOutput", "IntOutput", "RealOutput"
    OP_BOOL = 3,          ///< o = (bool)i0
    OP_INT = 4,           ///< o = (int)i0
    OP_REAL = 5,          ///< o = (real)i0
    OP_IF = 6,            ///< o = if i2 then i1 else i0
    OP_NOT = 7,           ///< o = not i0
    OP_AND = 8,           ///< o = i0 and i1
    OP_OR = 9,            ///< o = i0 or i1
    OP_XOR = 10,          ///< o = i0 xor i1
    OP_ADD = 11,          ///< o = i0 + i1
    OP_SUB = 12,          ///< o = i0 - i1
    OP_MULT = 13,         ///< o = i0 * i1
    OP_DIV = 14,          ///< o = i0 / i1
    OP_MOD = 15,          ///< o = i0 % i1
    OP_SQRT = 16,         ///< o = sqrt(i0)
    OP_LEFTSHIFT = 17,    ///< o = i0 << i1
    OP_RIGHTSHIFT = 18,   ///< o = i0 >> i1
    OP_LESS = 19,         ///< o = i0 < i1
    OP_LESSEQUAL = 20,    ///< o = i0 <= i1
    OP_EQUAL = 21,        ///< o = i0 = i1
    OP_NOTEQUAL = 22,     ///< o = i0 <> i1
    OP_GREATER = 23,      ///< o = i0 > i1
    OP_GREATEREQUAL = 24, ///< o = i0 >= i1
    OP_GAIN = 25,         ///< o = gain * i0
    OP_IDENTITY = 26,     ///< o = i0
    OP_VALUE = 27,        ///< o = value (no input)
    OP_PRE = 28,          ///< o = initial -> pre(i0)
    OP_FOLLOWEDBY = 29,   ///< o = i0 -> i1
    OP_DT = 30,           ///< o = the sample time (no input)
    OP_SIN = 31,          ///< o = sin(i0)
    OP_COS = 32,          ///< o = cos(i0)
    OP_TAN = 33,          ///< o = tan(i0)
    OP_ARCTAN = 34,       ///< o = arctan(i0)
    OP_ARCTAN2 = 35,      ///< o = arctan2(i0, i1)
    OP_LN = 36,           ///< o = ln(i0)
    OP_EXP = 37,          ///< o = exp(i0)
    OP_POW = 38,          ///< o = pow(i0, i1)
    OP_ARRAY = 39,        ///< o = [i0], a one-element array
    OP_CONCAT = 40,       ///< o = i0 | i1, concatenation
    OP_SLICE = 41,        ///< o = i0[index]
    OP_NODE = 42,         ///< a call of the user node named by the equation's callee name
};

/// The operation a block name selects; `OP_NODE` for every other name, the
/// empty one included. Never `OP_NONE`.
Operation operationFromBlockName(const std::string& name);

/// The first block name of a primitive ("Add", "Input"); "" for `OP_NONE`,
/// `OP_NODE` and values outside the enumeration. Messages use it to name a
/// primitive where they would name a called node.
const char* operationName(Operation operation);

/// The formal name of a primitive's input at `position`: "i0", "i1", ...
std::string inputFormal(std::size_t position);

/// The number of inputs of a primitive (0 to 3), -1 for the operations that
/// count their inputs like a node call (`OP_INPUT`, `OP_OUTPUT`, `OP_NODE`,
/// and values above `OP_SLICE`).
int primitiveInputCount(Operation operation);

/// Whether an operation compares its two inputs (`OP_LESS` to `OP_GREATEREQUAL`).
inline bool isComparison(Operation operation) {
    return operation >= OP_LESS && operation <= OP_GREATEREQUAL;
}

/// How tightly an operation binds as a Lustre infix word (1, "->", the
/// loosest, to 7), 0 for operations that are no infix word.
int lustrePriority(Operation operation);

/// The infix of an equation's text form with its spaces (" + ", " % "),
/// nullptr for operations not written "o = i0 <infix> i1".
const char* equationInfix(Operation operation);

/// The function name of a one-input operation written "o = <name>(i0)" in an
/// equation's text form ("sqrt"), nullptr for the others.
const char* equationFunction(Operation operation);

/// The infix of an operation in the C family (C, C++, Java, C#) with its
/// spaces (" && ", " != "), nullptr for operations written otherwise. Int
/// arithmetic may still take a guarded or wrapping form around it.
const char* cInfix(Operation operation);

/// The C library function of an operation ("atan", "pow"), written
/// "name(i0)" or "name(i0,i1)"; Java and C# call it behind "(float)Math.".
/// nullptr for operations written otherwise.
const char* cFunction(Operation operation);

/// The infix of an operation in VHDL with its spaces (" xor ", " /= "),
/// nullptr for operations written otherwise; a comparison's result is made
/// a bit around it.
const char* vhdlInfix(Operation operation);

/// The VHDL function of an operation ("sqrt", "shift_left"), nullptr for
/// operations written otherwise.
const char* vhdlFunction(Operation operation);

/// The simulator's codes of one operation for the deciding types bool, int
/// and real; SOP_NONE where the type is not allowed.
struct SimulatorCodes {
    bool decidedByInput = false; ///< "i0" decides instead of "o"
    SimpleOperation forBool = SOP_NONE;
    SimpleOperation forInt = SOP_NONE;
    SimpleOperation forReal = SOP_NONE;
};

/// The simulator's codes of an operation; all SOP_NONE for the operations it
/// does not compute (`OP_NONE`, the interface blocks, the array operations
/// and node calls).
SimulatorCodes simulatorCodes(Operation operation);
