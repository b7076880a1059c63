#include "compiler/Operation.h"

#include <unordered_map>

namespace {

struct OperationRow {
    Operation operation;
    const char* name;
    int inputs; // -1: counted like a node call
};

// Indexed by the operation's value.
constexpr OperationRow operationRows[] = {
    {OP_NONE, "", 0},
    {OP_INPUT, "Input", -1},
    {OP_OUTPUT, "Output", -1},
    {OP_BOOL, "Bool", 1},
    {OP_INT, "Int", 1},
    {OP_REAL, "Real", 1},
    {OP_IF, "If", 3},
    {OP_NOT, "Not", 1},
    {OP_AND, "And", 2},
    {OP_OR, "Or", 2},
    {OP_XOR, "Xor", 2},
    {OP_ADD, "Add", 2},
    {OP_SUB, "Sub", 2},
    {OP_MULT, "Mult", 2},
    {OP_DIV, "Div", 2},
    {OP_MOD, "Mod", 2},
    {OP_SQRT, "Sqrt", 1},
    {OP_LEFTSHIFT, "LeftShift", 2},
    {OP_RIGHTSHIFT, "RightShift", 2},
    {OP_LESS, "Less", 2},
    {OP_LESSEQUAL, "LessEqual", 2},
    {OP_EQUAL, "Equal", 2},
    {OP_NOTEQUAL, "NotEqual", 2},
    {OP_GREATER, "Greater", 2},
    {OP_GREATEREQUAL, "GreaterEqual", 2},
    {OP_GAIN, "Gain", 1},
    {OP_IDENTITY, "Identity", 1},
    {OP_VALUE, "Value", 0},
    {OP_PRE, "Pre", 1},
    {OP_FOLLOWEDBY, "FollowedBy", 2},
    {OP_DT, "Dt", 0},
    {OP_SIN, "Sin", 1},
    {OP_COS, "Cos", 1},
    {OP_TAN, "Tan", 1},
    {OP_ARCTAN, "Arctan", 1},
    {OP_ARCTAN2, "Arctan2", 2},
    {OP_LN, "Ln", 1},
    {OP_EXP, "Exp", 1},
    {OP_POW, "Pow", 2},
    {OP_ARRAY, "Array", 1},
    {OP_CONCAT, "Concat", 2},
    {OP_SLICE, "Slice", 1},
    {OP_NODE, "", -1},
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
