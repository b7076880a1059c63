#include "compiler/SimpleOperation.h"

#include "compiler/Equation.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <string>

namespace {

/// The codes of one operation for the deciding types bool, int and real;
/// SOP_NONE where the type is not allowed.
struct Choice {
    bool decidedByInput; ///< "i0" decides instead of "o"
    SimpleOperation forBool;
    SimpleOperation forInt;
    SimpleOperation forReal;
};

bool choiceOf(Operation operation, Choice& choice) {
    switch (operation) {
    case OP_BOOL:
        choice = {true, SOP_IDENTITY_BOOL, SOP_INT_TO_BOOL, SOP_REAL_TO_BOOL};
        return true;
    case OP_INT:
        choice = {true, SOP_BOOL_TO_INT, SOP_IDENTITY_INT, SOP_REAL_TO_INT};
        return true;
    case OP_REAL:
        choice = {true, SOP_BOOL_TO_REAL, SOP_INT_TO_REAL, SOP_IDENTITY_REAL};
        return true;
    case OP_IF:
        choice = {false, SOP_IF_BOOL, SOP_IF_INT, SOP_IF_REAL};
        return true;
    case OP_NOT:
        choice = {false, SOP_NOT, SOP_NONE, SOP_NONE};
        return true;
    case OP_AND:
        choice = {false, SOP_AND, SOP_NONE, SOP_NONE};
        return true;
    case OP_OR:
        choice = {false, SOP_OR, SOP_NONE, SOP_NONE};
        return true;
    case OP_XOR:
        choice = {false, SOP_XOR, SOP_NONE, SOP_NONE};
        return true;
    case OP_ADD:
        choice = {false, SOP_NONE, SOP_ADD_INT, SOP_ADD_REAL};
        return true;
    case OP_SUB:
        choice = {false, SOP_NONE, SOP_SUB_INT, SOP_SUB_REAL};
        return true;
    case OP_MULT:
        choice = {false, SOP_NONE, SOP_MULT_INT, SOP_MULT_REAL};
        return true;
    case OP_DIV:
        choice = {false, SOP_NONE, SOP_DIV_INT, SOP_DIV_REAL};
        return true;
    case OP_MOD:
        choice = {false, SOP_NONE, SOP_MOD_INT, SOP_MOD_REAL};
        return true;
    case OP_SQRT:
        choice = {false, SOP_NONE, SOP_NONE, SOP_SQRT};
        return true;
    case OP_LEFTSHIFT:
        choice = {false, SOP_NONE, SOP_LEFTSHIFT, SOP_NONE};
        return true;
    case OP_RIGHTSHIFT:
        choice = {false, SOP_NONE, SOP_RIGHTSHIFT, SOP_NONE};
        return true;
    case OP_LESS:
        choice = {true, SOP_NONE, SOP_LESS_INT, SOP_LESS_REAL};
        return true;
    case OP_LESSEQUAL:
        choice = {true, SOP_NONE, SOP_LESSEQUAL_INT, SOP_LESSEQUAL_REAL};
        return true;
    case OP_EQUAL:
        // Equality of two bools has no code of its own: scalarization turns
        // it into an exclusive or and a negation.
        choice = {true, SOP_NONE, SOP_EQUAL_INT, SOP_EQUAL_REAL};
        return true;
    case OP_NOTEQUAL:
        // Two bools differ exactly when their exclusive or holds.
        choice = {true, SOP_XOR, SOP_NOTEQUAL_INT, SOP_NOTEQUAL_REAL};
        return true;
    case OP_GREATER:
        choice = {true, SOP_NONE, SOP_GREATER_INT, SOP_GREATER_REAL};
        return true;
    case OP_GREATEREQUAL:
        choice = {true, SOP_NONE, SOP_GREATEREQUAL_INT, SOP_GREATEREQUAL_REAL};
        return true;
    case OP_GAIN:
        choice = {false, SOP_NONE, SOP_GAIN_INT, SOP_GAIN_REAL};
        return true;
    case OP_IDENTITY:
        choice = {false, SOP_IDENTITY_BOOL, SOP_IDENTITY_INT, SOP_IDENTITY_REAL};
        return true;
    case OP_VALUE:
        choice = {false, SOP_VALUE_BOOL, SOP_VALUE_INT, SOP_VALUE_REAL};
        return true;
    case OP_PRE:
        choice = {false, SOP_PRE_BOOL, SOP_PRE_INT, SOP_PRE_REAL};
        return true;
    case OP_FOLLOWEDBY:
        choice = {false, SOP_FOLLOWEDBY_BOOL, SOP_FOLLOWEDBY_INT, SOP_FOLLOWEDBY_REAL};
        return true;
    case OP_DT:
        // The sample time is a real constant that the simulator fills in.
        choice = {false, SOP_NONE, SOP_NONE, SOP_VALUE_REAL};
        return true;
    case OP_SIN:
        choice = {false, SOP_NONE, SOP_NONE, SOP_SIN};
        return true;
    case OP_COS:
        choice = {false, SOP_NONE, SOP_NONE, SOP_COS};
        return true;
    case OP_TAN:
        choice = {false, SOP_NONE, SOP_NONE, SOP_TAN};
        return true;
    case OP_ARCTAN:
        choice = {false, SOP_NONE, SOP_NONE, SOP_ARCTAN};
        return true;
    case OP_ARCTAN2:
        choice = {false, SOP_NONE, SOP_NONE, SOP_ARCTAN2};
        return true;
    case OP_LN:
        choice = {false, SOP_NONE, SOP_NONE, SOP_LN};
        return true;
    case OP_EXP:
        choice = {false, SOP_NONE, SOP_NONE, SOP_EXP};
        return true;
    case OP_POW:
        choice = {false, SOP_NONE, SOP_NONE, SOP_POW};
        return true;
    default:
        // OP_NONE, the interface blocks, the array operations and node calls.
        return false;
    }
}

} // namespace

SimpleOperation Equation::getSimpleOperation() {
    Choice choice;
    if (!choiceOf(m_operation, choice)) {
        throw internalError("Equation::getSimpleOperation()",
                            "Illegal operation " + toString(static_cast<int>(m_operation)) + ".");
    }
    Variable* deciding = getVariable(choice.decidedByInput ? "i0" : "o", typeMessages());
    static const std::string none;
    const std::string& type = deciding ? deciding->getType() : none;
    SimpleOperation code = SOP_NONE;
    if (type == "bool") {
        code = choice.forBool;
    } else if (type == "int") {
        code = choice.forInt;
    } else if (type == "real") {
        code = choice.forReal;
    }
    if (code == SOP_NONE) {
        throw internalError("Equation::getSimpleOperation()", "Type incompatible with operation.");
    }
    return code;
}
