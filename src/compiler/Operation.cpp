#include "compiler/Operation.h"

#include <unordered_map>

namespace {

struct OperationRow {
    Operation operation;
    const char* name;
    int inputs;               // -1: counted like a node call
    const char* infix;        // "o = i0 <infix> i1" in an equation's text form
    int priority;             // how tightly the Lustre infix word binds; 0 for none
    const char* function;     // "o = <function>(i0)" in an equation's text form
    const char* cInfix;       // "i0 <cInfix> i1" in C, C++, Java and C#
    const char* cFunction;    // "<cFunction>(i0)" or "<cFunction>(i0,i1)", behind "(float)Math." in Java and C#
    const char* vhdlInfix;    // "i0 <vhdlInfix> i1" in VHDL
    const char* vhdlFunction; // "<vhdlFunction>(i0)" or with two inputs in VHDL
};

// Indexed by the operation's value.
constexpr OperationRow operationRows[] = {
    {OP_NONE, "", 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_INPUT, "Input", -1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_OUTPUT, "Output", -1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_BOOL, "Bool", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_INT, "Int", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_REAL, "Real", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_IF, "If", 3, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_NOT, "Not", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_AND, "And", 2, " and ", 3, nullptr, " && ", nullptr, " and ", nullptr},
    {OP_OR, "Or", 2, " or ", 3, nullptr, " || ", nullptr, " or ", nullptr},
    {OP_XOR, "Xor", 2, " xor ", 3, nullptr, " ^ ", nullptr, " xor ", nullptr},
    {OP_ADD, "Add", 2, " + ", 5, nullptr, " + ", nullptr, " + ", nullptr},
    {OP_SUB, "Sub", 2, " - ", 5, nullptr, " - ", nullptr, " - ", nullptr},
    {OP_MULT, "Mult", 2, " * ", 6, nullptr, " * ", nullptr, " * ", nullptr},
    {OP_DIV, "Div", 2, " / ", 6, nullptr, " / ", nullptr, " / ", nullptr},
    {OP_MOD, "Mod", 2, " % ", 7, nullptr, " % ", nullptr, " rem ", nullptr},
    {OP_SQRT, "Sqrt", 1, nullptr, 0, "sqrt", nullptr, "sqrt", nullptr, "sqrt"},
    {OP_LEFTSHIFT, "LeftShift", 2, " << ", 7, nullptr, " << ", nullptr, nullptr, "shift_left"},
    {OP_RIGHTSHIFT, "RightShift", 2, " >> ", 7, nullptr, " >> ", nullptr, nullptr, "shift_right"},
    {OP_LESS, "Less", 2, " < ", 4, nullptr, " < ", nullptr, " < ", nullptr},
    {OP_LESSEQUAL, "LessEqual", 2, " <= ", 4, nullptr, " <= ", nullptr, " <= ", nullptr},
    {OP_EQUAL, "Equal", 2, " = ", 4, nullptr, " == ", nullptr, " = ", nullptr},
    {OP_NOTEQUAL, "NotEqual", 2, " <> ", 4, nullptr, " != ", nullptr, " /= ", nullptr},
    {OP_GREATER, "Greater", 2, " > ", 4, nullptr, " > ", nullptr, " > ", nullptr},
    {OP_GREATEREQUAL, "GreaterEqual", 2, " >= ", 4, nullptr, " >= ", nullptr, " >= ", nullptr},
    {OP_GAIN, "Gain", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_IDENTITY, "Identity", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_VALUE, "Value", 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_PRE, "Pre", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_FOLLOWEDBY, "FollowedBy", 2, nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_DT, "Dt", 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_SIN, "Sin", 1, nullptr, 0, "sin", nullptr, "sin", nullptr, "sin"},
    {OP_COS, "Cos", 1, nullptr, 0, "cos", nullptr, "cos", nullptr, "cos"},
    {OP_TAN, "Tan", 1, nullptr, 0, "tan", nullptr, "tan", nullptr, "tan"},
    {OP_ARCTAN, "Arctan", 1, nullptr, 0, "arctan", nullptr, "atan", nullptr, "atan"},
    {OP_ARCTAN2, "Arctan2", 2, nullptr, 0, nullptr, nullptr, "atan2", nullptr, "atan2"},
    {OP_LN, "Ln", 1, nullptr, 0, "ln", nullptr, "log", nullptr, "log"},
    {OP_EXP, "Exp", 1, nullptr, 0, "exp", nullptr, "exp", nullptr, "exp"},
    {OP_POW, "Pow", 2, nullptr, 0, nullptr, nullptr, "pow", " ** ", nullptr},
    {OP_ARRAY, "Array", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_CONCAT, "Concat", 2, nullptr, 2, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_SLICE, "Slice", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {OP_NODE, "", -1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
};

static_assert(sizeof(operationRows) / sizeof(operationRows[0]) == OP_NODE + 1);

bool isListed(Operation operation) {
    return operation >= OP_NONE && operation <= OP_NODE;
}

} // namespace

Operation operationFromBlockName(const std::string& name) {
    static const std::unordered_map<std::string, Operation> byName = [] {
        std::unordered_map<std::string, Operation> map;
        for (const OperationRow& row : operationRows) {
            if (row.name[0] != '\0') {
                map.emplace(row.name, row.operation);
            }
        }
        for (const char* alias : {"BoolInput", "IntInput", "RealInput"}) {
            map.emplace(alias, OP_INPUT);
        }
        for (const char* alias : {"BoolOutput", "IntOutput", "RealOutput"}) {
            map.emplace(alias, OP_OUTPUT);
        }
        return map;
    }();
    auto found = byName.find(name);
    return found == byName.end() ? OP_NODE : found->second;
}

const char* operationName(Operation operation) {
    return isListed(operation) ? operationRows[operation].name : "";
}

int primitiveInputCount(Operation operation) {
    return isListed(operation) ? operationRows[operation].inputs : -1;
}

std::string inputFormal(std::size_t position) {
    std::string formal(1, 'i');
    formal += std::to_string(position);
    return formal;
}

int lustrePriority(Operation operation) {
    return isListed(operation) ? operationRows[operation].priority : 0;
}

const char* equationInfix(Operation operation) {
    return isListed(operation) ? operationRows[operation].infix : nullptr;
}

const char* equationFunction(Operation operation) {
    return isListed(operation) ? operationRows[operation].function : nullptr;
}

const char* cInfix(Operation operation) {
    return isListed(operation) ? operationRows[operation].cInfix : nullptr;
}

const char* cFunction(Operation operation) {
    return isListed(operation) ? operationRows[operation].cFunction : nullptr;
}

const char* vhdlInfix(Operation operation) {
    return isListed(operation) ? operationRows[operation].vhdlInfix : nullptr;
}

const char* vhdlFunction(Operation operation) {
    return isListed(operation) ? operationRows[operation].vhdlFunction : nullptr;
}
