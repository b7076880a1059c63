/*
 * Fetches an operation's candidate codes, one per scalar type, and lets the type of one deciding
 * signal select among them; SOP_NONE is thrown as an internal error, never returned.
 */
#include "compiler/SimpleOperation.h"

#include "compiler/Equation.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <string>

SimpleOperation Equation::getSimpleOperation() {
    const SimulatorCodes choice = simulatorCodes(m_operation);
    if (choice.forBool == SOP_NONE && choice.forInt == SOP_NONE && choice.forReal == SOP_NONE) {
        throw internalError("Equation::getSimpleOperation()",
                            "Illegal operation " + toString(static_cast<int>(m_operation)) + ".");
    }
    // A comparison's output is bool whatever it compares, so only "i0" can tell SOP_LESS_INT from
    // SOP_LESS_REAL.
    Variable* deciding = getVariable(choice.decidedByInput ? "i0" : "o", typeMessages());
    SimpleOperation code = SOP_NONE;
    switch (deciding ? scalarTypeOf(deciding->getType()) : ScalarType::None) {
    case ScalarType::Bool:
        code = choice.forBool;
        break;
    case ScalarType::Int:
        code = choice.forInt;
        break;
    case ScalarType::Real:
        code = choice.forReal;
        break;
    case ScalarType::None:
        break;
    }
    // Catches three cases at once: no deciding signal, a type that is not scalar, and a scalar
    // type for which the operation has no code.
    if (code == SOP_NONE) {
        throw internalError("Equation::getSimpleOperation()", "Type incompatible with operation.");
    }
    return code;
}
