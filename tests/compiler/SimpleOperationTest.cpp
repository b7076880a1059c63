/*
 * Checks how an operation and the type of one deciding formal select the numeric code of a simple
 * operation, and how the table describing those codes fits the operator table. One part builds
 * single equations in a scratch node and asks each for its code, covering accepted types, refused
 * types and operations that have no code. The other goes through the simulator columns of the
 * operations and compares each code found there with its row, then looks for codes that nothing
 * chose.
 */
#include "PassFixtures.h"

#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/SimpleOperation.h"
#include "compiler/Operation.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace testing_nodes;
using namespace testing_passes;

namespace {

const std::string incompatible =
    "Internal error in Equation::getSimpleOperation(): Type incompatible with operation.";

/// The code of `operation` when the formal `deciding` has `type` and the other
/// of "o" and "i0" has a type that no column accepts; -1 when it throws
/// the type text.
int codeFor(Operation operation, const char* deciding, const std::string& type) {
    // Only the deciding side gets the type under test. For OP_LESS with "i0" and "int", `in` is
    // int and `out` is "numeric", giving 27; a lookup that went by the result instead would meet
    // "numeric" and throw.
    Node node("n");
    const bool byInput = std::string(deciding) == "i0";
    declare(node, "in", VariableKind::Input, byInput ? type : "numeric");
    declare(node, "out", VariableKind::Output, byInput ? "numeric" : type);
    Equation* equation = primitive(node, operation, "E", {{"i0", "in"}, {"o", "out"}});
    try {
        return equation->getSimpleOperation();
    } catch (const ApplicationException& e) {
        // Any other exception text fails here, so -1 stands for a refused type and does not hide
        // an unknown operation.
        EXPECT_EQ(e.message, incompatible);
        return -1;
    }
}

TEST(SimpleOperation, CodeTable) {
    struct Case {
        Operation operation;
        const char* deciding;
        int forBool, forInt, forReal; // -1: the type is refused
    };
    // Codes are not unique to an operation. Unequal on bool shares 13 with exclusive or,
    // OP_IDENTITY shares 41 to 43 with the conversions of a type to itself, and OP_DT shares 46
    // with a real OP_VALUE.
    const Case cases[] = {
        {OP_BOOL, "i0", 41, 1, 2},        {OP_INT, "i0", 3, 42, 4},
        {OP_REAL, "i0", 5, 6, 43},        {OP_IF, "o", 7, 8, 9},
        {OP_NOT, "o", 10, -1, -1},        {OP_AND, "o", 11, -1, -1},
        {OP_OR, "o", 12, -1, -1},         {OP_XOR, "o", 13, -1, -1},
        {OP_ADD, "o", -1, 14, 15},        {OP_SUB, "o", -1, 16, 17},
        {OP_MULT, "o", -1, 18, 19},       {OP_DIV, "o", -1, 20, 21},
        {OP_MOD, "o", -1, 22, 23},        {OP_SQRT, "o", -1, -1, 24},
        {OP_LEFTSHIFT, "o", -1, 25, -1},  {OP_RIGHTSHIFT, "o", -1, 26, -1},
        {OP_LESS, "i0", -1, 27, 28},      {OP_LESSEQUAL, "i0", -1, 29, 30},
        {OP_EQUAL, "i0", -1, 31, 32},     {OP_NOTEQUAL, "i0", 13, 33, 34},
        {OP_GREATER, "i0", -1, 35, 36},   {OP_GREATEREQUAL, "i0", -1, 37, 38},
        {OP_GAIN, "o", -1, 39, 40},       {OP_IDENTITY, "o", 41, 42, 43},
        {OP_VALUE, "o", 44, 45, 46},      {OP_PRE, "o", 50, 51, 52},
        {OP_FOLLOWEDBY, "o", 53, 54, 55}, {OP_DT, "o", -1, -1, 46},
        {OP_SIN, "o", -1, -1, 56},        {OP_COS, "o", -1, -1, 57},
        {OP_TAN, "o", -1, -1, 58},        {OP_ARCTAN, "o", -1, -1, 59},
        {OP_ARCTAN2, "o", -1, -1, 60},    {OP_LN, "o", -1, -1, 61},
        {OP_EXP, "o", -1, -1, 62},        {OP_POW, "o", -1, -1, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.operation));
        EXPECT_EQ(codeFor(c.operation, c.deciding, "bool"), c.forBool);
        EXPECT_EQ(codeFor(c.operation, c.deciding, "int"), c.forInt);
        EXPECT_EQ(codeFor(c.operation, c.deciding, "real"), c.forReal);
        // Anything but the three scalar types is refused.
        for (const char* other : {"numeric", "any", "real^3", "Real"}) {
            // Type names must match exactly, as "Real" with a capital and the array "real^3" are
            // refused too.
            EXPECT_EQ(codeFor(c.operation, c.deciding, other), -1) << other;
        }
    }
}

TEST(SimpleOperation, OperationsWithoutCodeThrow) {
    // The cast value 43 is an operation number beyond the named ones. Both formals are int below,
    // a type many operations accept, so the error must come from the operation.
    const Operation illegal[] = {
        OP_NONE, OP_INPUT, OP_OUTPUT, OP_ARRAY, OP_CONCAT, OP_SLICE, static_cast<Operation>(43)};
    for (Operation operation : illegal) {
        SCOPED_TRACE(static_cast<int>(operation));
        Node node("n");
        declare(node, "x", VariableKind::Input, "int");
        Equation* equation = primitive(node, operation, "E", {{"i0", "x"}, {"o", "x"}});
        EXPECT_EQ(thrownText([&] { equation->getSimpleOperation(); }),
                  "Internal error in Equation::getSimpleOperation(): Illegal operation " +
                      std::to_string(static_cast<int>(operation)) + ".");
    }
    Node node("n");
    // An equation that calls a node has an operation number as well, 42, and is refused with the
    // same text. The node owns the equation; `call` merely points to it.
    Equation* call = node.addEquation(std::make_unique<Equation>(&node, "f", "f1"));
    EXPECT_EQ(thrownText([&] { call->getSimpleOperation(); }),
              "Internal error in Equation::getSimpleOperation(): Illegal operation 42.");
    // A comparison without "i0" has no type to decide by.
    declare(node, "y", VariableKind::Output, "bool");
    // The bool result is bound and still does not help, because a comparison goes by its first
    // operand. The error is therefore about the type and not about the operation.
    Equation* less = primitive(node, OP_LESS, "Less1", {{"o", "y"}});
    EXPECT_EQ(thrownText([&] { less->getSimpleOperation(); }), incompatible);
}

} // namespace

TEST(SimpleOperation, EveryCodesRowAgreesWithTheOperatorTable) {
    // Every code but the data-file references is chosen by some operation's
    // simulator column, for the type its row says decides it: the result's,
    // or the first operand's where the input decides. The row reads as many
    // operands of the instant as the operation has inputs (a previous value
    // reads the instant before), and its immediate where the operation has
    // a parameter.
    std::vector<int> chosen(SOP_COUNT, 0);
    // Counts in `chosen` how often each code is found. More than once is fine, since operations
    // share codes.
    for (int o = OP_NONE; o <= OP_NODE; ++o) {
        const Operation operation = Operation(o);
        const SimulatorCodes codes = simulatorCodes(operation);
        const std::pair<SimpleOperation, ScalarType> columns[] = {
            {codes.forBool, ScalarType::Bool}, {codes.forInt, ScalarType::Int}, {codes.forReal, ScalarType::Real}};
        for (const auto& [code, type] : columns) {
            // An empty column means the operation refuses that type, so there is no row to
            // compare.
            if (code == SOP_NONE) {
                continue;
            }
            SCOPED_TRACE(std::string(operationName(operation)) + " " + std::to_string(code));
            // Must stop the test on failure, because the code is used as an index right after.
            ASSERT_TRUE(isSimpleOperation(code));
            ++chosen[std::size_t(code)];
            const SimpleOperationRow& row = simpleOperationRow(code);
            EXPECT_EQ(codes.decidedByInput ? row.operands[0] : row.result, type);
            const int read = int(std::count_if(std::begin(row.operands), std::end(row.operands),
                                               [](ScalarType t) { return t != ScalarType::None; }));
            // OP_PRE has an input but its row reads no operand of the current instant, so 0 is
            // expected in place of its input count.
            EXPECT_EQ(read, operation == OP_PRE ? 0 : primitiveInputCount(operation));
            const bool parameter =
                operation == OP_GAIN || operation == OP_VALUE || operation == OP_PRE || operation == OP_DT;
            EXPECT_EQ(row.immediate, parameter);
        }
    }
    for (int code = SOP_NONE + 1; code < SOP_COUNT; ++code) {
        const bool reference = code >= SOP_REFERENCE_BOOL && code <= SOP_REFERENCE_REAL;
        // Works in both directions: an ordinary code that no operation chooses fails, and so does
        // a reference code that one does.
        EXPECT_EQ(chosen[std::size_t(code)] != 0, !reference) << code;
        if (reference) {
            EXPECT_TRUE(simpleOperationRow(code).immediate);
        }
    }
    // Numbers just outside the valid range, below and above, must still give a row, one whose
    // result type is None.
    EXPECT_EQ(simpleOperationRow(SOP_NONE).result, ScalarType::None);
    EXPECT_EQ(simpleOperationRow(SOP_COUNT).result, ScalarType::None) << "no code: no row of its own";
}
