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
