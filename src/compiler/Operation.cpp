// The table of operations: names, input counts, operators and simulator codes.

#include "compiler/Operation.h"

#include <unordered_map>

namespace {

// Rows name their fields; a field a row leaves out is null, 0 or SOP_NONE.
struct OperationRow {
    // Repeats the row's place in the table. Looking up a block name returns this field, while
    // `column` finds a row by its position, so the two must agree: "Add" yields `OP_ADD`, which is
    // 11, and the row at index 11 has to be the one for Add.
    Operation operation = OP_NONE;
    // Must not be null, because building the name map reads its first character. The empty name
    // marks a row that no block name can select.
    const char* name = "";
    int inputs = 0;                     // -1: counted like a node call
    const char* infix = nullptr;        // "o = i0 <infix> i1" in an equation's text form
    // A larger number binds tighter: in a + b * c the product (6) is taken before the sum (5).
    // Each row with an infix has a priority, but the reverse does not hold: FollowedBy (1) and
    // Concat (2) have a priority and leave the infix null.
    int priority = 0;                   // how tightly the Lustre infix word binds; 0 for none
    // Set for one-input functions only: Arctan2 and Pow leave it null although they have a C
    // function. The spelling can differ from the C one, as in "arctan" against "atan" and "ln"
    // against "log".
    const char* function = nullptr;     // "o = <function>(i0)" in an equation's text form
    const char* cInfix = nullptr;       // "i0 <cInfix> i1" in C, C++, Java and C#
    // A row sets at most one of `cInfix` and `cFunction`. Those that set neither, such as If, Not
    // and Gain, need a form of their own from whoever writes the code.
    const char* cFunction = nullptr;    // "<cFunction>(i0)" or "<cFunction>(i0,i1)", behind
                                        // "(float)Math." in Java and C#
    const char* vhdlInfix = nullptr;    // "i0 <vhdlInfix> i1" in VHDL
    // The split between infix and function need not match the C one: Pow is a function in C and an
    // infix here, and the two shifts are the other way round.
    const char* vhdlFunction = nullptr; // "<vhdlFunction>(i0)" or with two inputs in VHDL
    // Conversions and comparisons are decided by the type of i0, since the output's type would not
    // tell the cases apart: Less has a bool output whether it compares ints or reals, and only i0
    // selects between `SOP_LESS_INT` and `SOP_LESS_REAL`.
    SimulatorCodes simulator{};         // all SOP_NONE: the simulator does not compute it
};

// Indexed by the operation's value. The simulator has no code for the
// equality of two bools: scalarization turns it into an exclusive or and a
// negation; two bools differ exactly when their exclusive or holds; the
// sample time is a real constant that the simulator fills in.
constexpr OperationRow operationRows[] = {
    {.operation = OP_NONE, .name = "", .inputs = 0},
    {.operation = OP_INPUT, .name = "Input", .inputs = -1},
    {.operation = OP_OUTPUT, .name = "Output", .inputs = -1},
    {.operation = OP_BOOL, .name = "Bool", .inputs = 1,
     .simulator = {.decidedByInput = true,
                   .forBool = SOP_IDENTITY_BOOL, .forInt = SOP_INT_TO_BOOL, .forReal = SOP_REAL_TO_BOOL}},
    {.operation = OP_INT, .name = "Int", .inputs = 1,
     .simulator = {.decidedByInput = true,
                   .forBool = SOP_BOOL_TO_INT, .forInt = SOP_IDENTITY_INT, .forReal = SOP_REAL_TO_INT}},
    {.operation = OP_REAL, .name = "Real", .inputs = 1,
     .simulator = {.decidedByInput = true,
                   .forBool = SOP_BOOL_TO_REAL, .forInt = SOP_INT_TO_REAL, .forReal = SOP_IDENTITY_REAL}},
    {.operation = OP_IF, .name = "If", .inputs = 3,
     .simulator = {.decidedByInput = false, .forBool = SOP_IF_BOOL, .forInt = SOP_IF_INT, .forReal = SOP_IF_REAL}},
    {.operation = OP_NOT, .name = "Not", .inputs = 1,
     .simulator = {.decidedByInput = false, .forBool = SOP_NOT, .forInt = SOP_NONE, .forReal = SOP_NONE}},
    {.operation = OP_AND, .name = "And", .inputs = 2, .infix = " and ", .priority = 3,
     .cInfix = " && ", .vhdlInfix = " and ",
     .simulator = {.decidedByInput = false, .forBool = SOP_AND, .forInt = SOP_NONE, .forReal = SOP_NONE}},
    {.operation = OP_OR, .name = "Or", .inputs = 2, .infix = " or ", .priority = 3,
     .cInfix = " || ", .vhdlInfix = " or ",
     .simulator = {.decidedByInput = false, .forBool = SOP_OR, .forInt = SOP_NONE, .forReal = SOP_NONE}},
    {.operation = OP_XOR, .name = "Xor", .inputs = 2, .infix = " xor ", .priority = 3,
     .cInfix = " ^ ", .vhdlInfix = " xor ",
     .simulator = {.decidedByInput = false, .forBool = SOP_XOR, .forInt = SOP_NONE, .forReal = SOP_NONE}},
    {.operation = OP_ADD, .name = "Add", .inputs = 2, .infix = " + ", .priority = 5,
     .cInfix = " + ", .vhdlInfix = " + ",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_ADD_INT, .forReal = SOP_ADD_REAL}},
    {.operation = OP_SUB, .name = "Sub", .inputs = 2, .infix = " - ", .priority = 5,
     .cInfix = " - ", .vhdlInfix = " - ",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_SUB_INT, .forReal = SOP_SUB_REAL}},
    {.operation = OP_MULT, .name = "Mult", .inputs = 2, .infix = " * ", .priority = 6,
     .cInfix = " * ", .vhdlInfix = " * ",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_MULT_INT, .forReal = SOP_MULT_REAL}},
    {.operation = OP_DIV, .name = "Div", .inputs = 2, .infix = " / ", .priority = 6,
     .cInfix = " / ", .vhdlInfix = " / ",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_DIV_INT, .forReal = SOP_DIV_REAL}},
    {.operation = OP_MOD, .name = "Mod", .inputs = 2, .infix = " % ", .priority = 7,
     .cInfix = " % ", .vhdlInfix = " rem ",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_MOD_INT, .forReal = SOP_MOD_REAL}},
    {.operation = OP_SQRT, .name = "Sqrt", .inputs = 1, .function = "sqrt", .cFunction = "sqrt",
     .vhdlFunction = "sqrt",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_NONE, .forReal = SOP_SQRT}},
    {.operation = OP_LEFTSHIFT, .name = "LeftShift", .inputs = 2, .infix = " << ", .priority = 7,
     .cInfix = " << ", .vhdlFunction = "shift_left",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_LEFTSHIFT, .forReal = SOP_NONE}},
    {.operation = OP_RIGHTSHIFT, .name = "RightShift", .inputs = 2, .infix = " >> ", .priority = 7,
     .cInfix = " >> ", .vhdlFunction = "shift_right",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_RIGHTSHIFT, .forReal = SOP_NONE}},
    {.operation = OP_LESS, .name = "Less", .inputs = 2, .infix = " < ", .priority = 4,
     .cInfix = " < ", .vhdlInfix = " < ",
     .simulator = {.decidedByInput = true, .forBool = SOP_NONE, .forInt = SOP_LESS_INT, .forReal = SOP_LESS_REAL}},
    {.operation = OP_LESSEQUAL, .name = "LessEqual", .inputs = 2, .infix = " <= ", .priority = 4,
     .cInfix = " <= ", .vhdlInfix = " <= ",
     .simulator = {.decidedByInput = true,
                   .forBool = SOP_NONE, .forInt = SOP_LESSEQUAL_INT, .forReal = SOP_LESSEQUAL_REAL}},
    {.operation = OP_EQUAL, .name = "Equal", .inputs = 2, .infix = " = ", .priority = 4,
     .cInfix = " == ", .vhdlInfix = " = ",
     .simulator = {.decidedByInput = true, .forBool = SOP_NONE, .forInt = SOP_EQUAL_INT, .forReal = SOP_EQUAL_REAL}},
    {.operation = OP_NOTEQUAL, .name = "NotEqual", .inputs = 2, .infix = " <> ", .priority = 4,
     .cInfix = " != ", .vhdlInfix = " /= ",
     .simulator = {.decidedByInput = true,
                   .forBool = SOP_XOR, .forInt = SOP_NOTEQUAL_INT, .forReal = SOP_NOTEQUAL_REAL}},
    {.operation = OP_GREATER, .name = "Greater", .inputs = 2, .infix = " > ", .priority = 4,
     .cInfix = " > ", .vhdlInfix = " > ",
     .simulator = {.decidedByInput = true,
                   .forBool = SOP_NONE, .forInt = SOP_GREATER_INT, .forReal = SOP_GREATER_REAL}},
    {.operation = OP_GREATEREQUAL, .name = "GreaterEqual", .inputs = 2, .infix = " >= ", .priority = 4,
     .cInfix = " >= ", .vhdlInfix = " >= ",
     .simulator = {.decidedByInput = true,
                   .forBool = SOP_NONE, .forInt = SOP_GREATEREQUAL_INT, .forReal = SOP_GREATEREQUAL_REAL}},
    {.operation = OP_GAIN, .name = "Gain", .inputs = 1,
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_GAIN_INT, .forReal = SOP_GAIN_REAL}},
    {.operation = OP_IDENTITY, .name = "Identity", .inputs = 1,
     .simulator = {.decidedByInput = false,
                   .forBool = SOP_IDENTITY_BOOL, .forInt = SOP_IDENTITY_INT, .forReal = SOP_IDENTITY_REAL}},
    {.operation = OP_VALUE, .name = "Value", .inputs = 0,
     .simulator = {.decidedByInput = false,
                   .forBool = SOP_VALUE_BOOL, .forInt = SOP_VALUE_INT, .forReal = SOP_VALUE_REAL}},
    {.operation = OP_PRE, .name = "Pre", .inputs = 1,
     .simulator = {.decidedByInput = false, .forBool = SOP_PRE_BOOL, .forInt = SOP_PRE_INT, .forReal = SOP_PRE_REAL}},
    {.operation = OP_FOLLOWEDBY, .name = "FollowedBy", .inputs = 2, .priority = 1,
     .simulator = {.decidedByInput = false,
                   .forBool = SOP_FOLLOWEDBY_BOOL, .forInt = SOP_FOLLOWEDBY_INT, .forReal = SOP_FOLLOWEDBY_REAL}},
    {.operation = OP_DT, .name = "Dt", .inputs = 0,
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_NONE, .forReal = SOP_VALUE_REAL}},
    {.operation = OP_SIN, .name = "Sin", .inputs = 1, .function = "sin", .cFunction = "sin", .vhdlFunction = "sin",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_NONE, .forReal = SOP_SIN}},
    {.operation = OP_COS, .name = "Cos", .inputs = 1, .function = "cos", .cFunction = "cos", .vhdlFunction = "cos",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_NONE, .forReal = SOP_COS}},
    {.operation = OP_TAN, .name = "Tan", .inputs = 1, .function = "tan", .cFunction = "tan", .vhdlFunction = "tan",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_NONE, .forReal = SOP_TAN}},
    {.operation = OP_ARCTAN, .name = "Arctan", .inputs = 1, .function = "arctan", .cFunction = "atan",
     .vhdlFunction = "atan",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_NONE, .forReal = SOP_ARCTAN}},
    {.operation = OP_ARCTAN2, .name = "Arctan2", .inputs = 2, .cFunction = "atan2", .vhdlFunction = "atan2",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_NONE, .forReal = SOP_ARCTAN2}},
    {.operation = OP_LN, .name = "Ln", .inputs = 1, .function = "ln", .cFunction = "log", .vhdlFunction = "log",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_NONE, .forReal = SOP_LN}},
    {.operation = OP_EXP, .name = "Exp", .inputs = 1, .function = "exp", .cFunction = "exp", .vhdlFunction = "exp",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_NONE, .forReal = SOP_EXP}},
    {.operation = OP_POW, .name = "Pow", .inputs = 2, .cFunction = "pow", .vhdlInfix = " ** ",
     .simulator = {.decidedByInput = false, .forBool = SOP_NONE, .forInt = SOP_NONE, .forReal = SOP_POW}},
    {.operation = OP_ARRAY, .name = "Array", .inputs = 1},
    {.operation = OP_CONCAT, .name = "Concat", .inputs = 2, .priority = 2},
    {.operation = OP_SLICE, .name = "Slice", .inputs = 1},
    {.operation = OP_NODE, .name = "", .inputs = -1},
};

// The values run from 0 to 42, so 43 rows are needed. This stops a build in which an operation was
// added without its row, but it checks the number only: the order of the rows must be kept by
// hand. `OP_NODE` has to remain the last value.
static_assert(sizeof(operationRows) / sizeof(operationRows[0]) == OP_NODE + 1);

// The enumeration has a fixed 32-bit type and can hold numbers that name no operation, so the
// range is tested before the value serves as an index: 42 passes, 43 and -1 do not.
bool isListed(Operation operation) {
    return operation >= OP_NONE && operation <= OP_NODE;
}

/// One column of an operation's row; `missing` for values outside the table.
template <typename Field>
Field column(Operation operation, Field OperationRow::* field, Field missing = Field{}) {
    // The member pointer picks the column, so one range check serves all the accessors below.
    // Without an explicit `missing`, a value outside the table gives nullptr for a text, 0 for a
    // number and `SOP_NONE` throughout for the simulator codes.
    return isListed(operation) ? operationRows[operation].*field : missing;
}

} // namespace

// Looks the name up in a map made from the table plus the typed interface names. Case matters:
// "Add" gives `OP_ADD`, "add" gives `OP_NODE`. The table is asked first, so a user node cannot be
// reached here under a primitive's name.
Operation operationFromBlockName(const std::string& name) {
    // Built once, on the first call. The language makes this initialization safe across threads,
    // and the map is const afterwards, so later calls only read it.
    static const std::unordered_map<std::string, Operation> byName = [] {
        std::unordered_map<std::string, Operation> map;
        for (const OperationRow& row : operationRows) {
            // Skips `OP_NONE` and `OP_NODE`. Otherwise the empty name would be entered for
            // `OP_NONE`, the first of the two, and would no longer come out as a node call.
            if (row.name[0] != '\0') {
                map.emplace(row.name, row.operation);
            }
        }
        // These names live only in the map, so the way back is not exact: "IntInput" gives
        // `OP_INPUT`, whose `operationName` is "Input". The type in the name is lost here, and a
        // caller that needs it must keep the name.
        for (const char* alias : {"BoolInput", "IntInput", "RealInput"}) {
            map.emplace(alias, OP_INPUT);
        }
        for (const char* alias : {"BoolOutput", "IntOutput", "RealOutput"}) {
            map.emplace(alias, OP_OUTPUT);
        }
        return map;
    }();
    auto found = byName.find(name);
    // An unknown name is no error at this point; whether a node of that name exists is not
    // checked.
    return found == byName.end() ? OP_NODE : found->second;
}

// The explicit "" replaces the default, which would be a null pointer, so the result can always be
// turned into a std::string.
const char* operationName(Operation operation) {
    return column(operation, &OperationRow::name, "");
}

// Outside the table the answer is -1 rather than the default 0, which would claim an operation
// without inputs. `OP_NONE` does give 0.
int primitiveInputCount(Operation operation) {
    return column(operation, &OperationRow::inputs, -1);
}

std::string inputFormal(std::size_t position) {
    // The parentheses matter: they ask for one character 'i', while braces would make a
    // two-character string. Position 2 then gives "i2"; the position is not checked against the
    // operation's input count.
    std::string formal(1, 'i');
    formal += std::to_string(position);
    return formal;
}

// Test for 0 before comparing priorities: it means "no infix word", yet as a number it would rank
// below "->", which has 1.
int lustrePriority(Operation operation) {
    return column(operation, &OperationRow::priority);
}

// Decide by this result, not by `lustrePriority`, whether the infix form applies: FollowedBy and
// Concat have a priority but give nullptr here.
const char* equationInfix(Operation operation) {
    return column(operation, &OperationRow::infix);
}

const char* equationFunction(Operation operation) {
    return column(operation, &OperationRow::function);
}

const char* cInfix(Operation operation) {
    return column(operation, &OperationRow::cInfix);
}

// The result does not tell how many arguments to write; `primitiveInputCount` does: 2 for "pow", 1
// for "sin".
const char* cFunction(Operation operation) {
    return column(operation, &OperationRow::cFunction);
}

// Mod becomes " rem ", which takes the sign of the left operand as % does in C: -7 rem 3 is -1,
// where VHDL's mod would give 2.
const char* vhdlInfix(Operation operation) {
    return column(operation, &OperationRow::vhdlInfix);
}

const char* vhdlFunction(Operation operation) {
    return column(operation, &OperationRow::vhdlFunction);
}

// Read `decidedByInput` first, then take the code for the type of i0 or of o accordingly: Int with
// a bool i0 gives `SOP_BOOL_TO_INT`, while If with an int output gives `SOP_IF_INT`. The chosen
// code may still be `SOP_NONE`.
SimulatorCodes simulatorCodes(Operation operation) {
    return column(operation, &OperationRow::simulator);
}
