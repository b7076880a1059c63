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
    SimulatorCodes simulator; // all SOP_NONE: the simulator does not compute it
};

// Indexed by the operation's value. The simulator has no code for the
// equality of two bools: scalarization turns it into an exclusive or and a
// negation; two bools differ exactly when their exclusive or holds; the
// sample time is a real constant that the simulator fills in.
constexpr OperationRow operationRows[] = {
    {OP_NONE, "", 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, {false, SOP_NONE, SOP_NONE, SOP_NONE}},
    {OP_INPUT, "Input", -1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_NONE, SOP_NONE, SOP_NONE}},
    {OP_OUTPUT, "Output", -1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_NONE, SOP_NONE, SOP_NONE}},
    {OP_BOOL, "Bool", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {true, SOP_IDENTITY_BOOL, SOP_INT_TO_BOOL, SOP_REAL_TO_BOOL}},
    {OP_INT, "Int", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {true, SOP_BOOL_TO_INT, SOP_IDENTITY_INT, SOP_REAL_TO_INT}},
    {OP_REAL, "Real", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {true, SOP_BOOL_TO_REAL, SOP_INT_TO_REAL, SOP_IDENTITY_REAL}},
    {OP_IF, "If", 3, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_IF_BOOL, SOP_IF_INT, SOP_IF_REAL}},
    {OP_NOT, "Not", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, {false, SOP_NOT, SOP_NONE, SOP_NONE}},
    {OP_AND, "And", 2, " and ", 3, nullptr, " && ", nullptr, " and ", nullptr, {false, SOP_AND, SOP_NONE, SOP_NONE}},
    {OP_OR, "Or", 2, " or ", 3, nullptr, " || ", nullptr, " or ", nullptr, {false, SOP_OR, SOP_NONE, SOP_NONE}},
    {OP_XOR, "Xor", 2, " xor ", 3, nullptr, " ^ ", nullptr, " xor ", nullptr, {false, SOP_XOR, SOP_NONE, SOP_NONE}},
    {OP_ADD, "Add", 2, " + ", 5, nullptr, " + ", nullptr, " + ", nullptr, {false, SOP_NONE, SOP_ADD_INT, SOP_ADD_REAL}},
    {OP_SUB, "Sub", 2, " - ", 5, nullptr, " - ", nullptr, " - ", nullptr, {false, SOP_NONE, SOP_SUB_INT, SOP_SUB_REAL}},
    {OP_MULT, "Mult", 2, " * ", 6, nullptr, " * ", nullptr, " * ", nullptr,
     {false, SOP_NONE, SOP_MULT_INT, SOP_MULT_REAL}},
    {OP_DIV, "Div", 2, " / ", 6, nullptr, " / ", nullptr, " / ", nullptr, {false, SOP_NONE, SOP_DIV_INT, SOP_DIV_REAL}},
    {OP_MOD, "Mod", 2, " % ", 7, nullptr, " % ", nullptr, " rem ", nullptr,
     {false, SOP_NONE, SOP_MOD_INT, SOP_MOD_REAL}},
    {OP_SQRT, "Sqrt", 1, nullptr, 0, "sqrt", nullptr, "sqrt", nullptr, "sqrt", {false, SOP_NONE, SOP_NONE, SOP_SQRT}},
    {OP_LEFTSHIFT, "LeftShift", 2, " << ", 7, nullptr, " << ", nullptr, nullptr, "shift_left",
     {false, SOP_NONE, SOP_LEFTSHIFT, SOP_NONE}},
    {OP_RIGHTSHIFT, "RightShift", 2, " >> ", 7, nullptr, " >> ", nullptr, nullptr, "shift_right",
     {false, SOP_NONE, SOP_RIGHTSHIFT, SOP_NONE}},
    {OP_LESS, "Less", 2, " < ", 4, nullptr, " < ", nullptr, " < ", nullptr,
     {true, SOP_NONE, SOP_LESS_INT, SOP_LESS_REAL}},
    {OP_LESSEQUAL, "LessEqual", 2, " <= ", 4, nullptr, " <= ", nullptr, " <= ", nullptr,
     {true, SOP_NONE, SOP_LESSEQUAL_INT, SOP_LESSEQUAL_REAL}},
    {OP_EQUAL, "Equal", 2, " = ", 4, nullptr, " == ", nullptr, " = ", nullptr,
     {true, SOP_NONE, SOP_EQUAL_INT, SOP_EQUAL_REAL}},
    {OP_NOTEQUAL, "NotEqual", 2, " <> ", 4, nullptr, " != ", nullptr, " /= ", nullptr,
     {true, SOP_XOR, SOP_NOTEQUAL_INT, SOP_NOTEQUAL_REAL}},
    {OP_GREATER, "Greater", 2, " > ", 4, nullptr, " > ", nullptr, " > ", nullptr,
     {true, SOP_NONE, SOP_GREATER_INT, SOP_GREATER_REAL}},
    {OP_GREATEREQUAL, "GreaterEqual", 2, " >= ", 4, nullptr, " >= ", nullptr, " >= ", nullptr,
     {true, SOP_NONE, SOP_GREATEREQUAL_INT, SOP_GREATEREQUAL_REAL}},
    {OP_GAIN, "Gain", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_NONE, SOP_GAIN_INT, SOP_GAIN_REAL}},
    {OP_IDENTITY, "Identity", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_IDENTITY_BOOL, SOP_IDENTITY_INT, SOP_IDENTITY_REAL}},
    {OP_VALUE, "Value", 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_VALUE_BOOL, SOP_VALUE_INT, SOP_VALUE_REAL}},
    {OP_PRE, "Pre", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_PRE_BOOL, SOP_PRE_INT, SOP_PRE_REAL}},
    {OP_FOLLOWEDBY, "FollowedBy", 2, nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_FOLLOWEDBY_BOOL, SOP_FOLLOWEDBY_INT, SOP_FOLLOWEDBY_REAL}},
    {OP_DT, "Dt", 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_NONE, SOP_NONE, SOP_VALUE_REAL}},
    {OP_SIN, "Sin", 1, nullptr, 0, "sin", nullptr, "sin", nullptr, "sin", {false, SOP_NONE, SOP_NONE, SOP_SIN}},
    {OP_COS, "Cos", 1, nullptr, 0, "cos", nullptr, "cos", nullptr, "cos", {false, SOP_NONE, SOP_NONE, SOP_COS}},
    {OP_TAN, "Tan", 1, nullptr, 0, "tan", nullptr, "tan", nullptr, "tan", {false, SOP_NONE, SOP_NONE, SOP_TAN}},
    {OP_ARCTAN, "Arctan", 1, nullptr, 0, "arctan", nullptr, "atan", nullptr, "atan",
     {false, SOP_NONE, SOP_NONE, SOP_ARCTAN}},
    {OP_ARCTAN2, "Arctan2", 2, nullptr, 0, nullptr, nullptr, "atan2", nullptr, "atan2",
     {false, SOP_NONE, SOP_NONE, SOP_ARCTAN2}},
    {OP_LN, "Ln", 1, nullptr, 0, "ln", nullptr, "log", nullptr, "log", {false, SOP_NONE, SOP_NONE, SOP_LN}},
    {OP_EXP, "Exp", 1, nullptr, 0, "exp", nullptr, "exp", nullptr, "exp", {false, SOP_NONE, SOP_NONE, SOP_EXP}},
    {OP_POW, "Pow", 2, nullptr, 0, nullptr, nullptr, "pow", " ** ", nullptr, {false, SOP_NONE, SOP_NONE, SOP_POW}},
    {OP_ARRAY, "Array", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_NONE, SOP_NONE, SOP_NONE}},
    {OP_CONCAT, "Concat", 2, nullptr, 2, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_NONE, SOP_NONE, SOP_NONE}},
    {OP_SLICE, "Slice", 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     {false, SOP_NONE, SOP_NONE, SOP_NONE}},
    {OP_NODE, "", -1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, {false, SOP_NONE, SOP_NONE, SOP_NONE}},
};

static_assert(sizeof(operationRows) / sizeof(operationRows[0]) == OP_NODE + 1);

bool isListed(Operation operation) {
    return operation >= OP_NONE && operation <= OP_NODE;
}

/// One column of an operation's row; `missing` for values outside the table.
template <typename Field>
Field column(Operation operation, Field OperationRow::* field, Field missing = Field{}) {
    return isListed(operation) ? operationRows[operation].*field : missing;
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
    return column(operation, &OperationRow::name, "");
}

int primitiveInputCount(Operation operation) {
    return column(operation, &OperationRow::inputs, -1);
}

std::string inputFormal(std::size_t position) {
    std::string formal(1, 'i');
    formal += std::to_string(position);
    return formal;
}

int lustrePriority(Operation operation) {
    return column(operation, &OperationRow::priority);
}

const char* equationInfix(Operation operation) {
    return column(operation, &OperationRow::infix);
}

const char* equationFunction(Operation operation) {
    return column(operation, &OperationRow::function);
}

const char* cInfix(Operation operation) {
    return column(operation, &OperationRow::cInfix);
}

const char* cFunction(Operation operation) {
    return column(operation, &OperationRow::cFunction);
}

const char* vhdlInfix(Operation operation) {
    return column(operation, &OperationRow::vhdlInfix);
}

const char* vhdlFunction(Operation operation) {
    return column(operation, &OperationRow::vhdlFunction);
}

SimulatorCodes simulatorCodes(Operation operation) {
    return column(operation, &OperationRow::simulator);
}
