#include "codegen/Operands.h"

#include "compiler/Equation.h"
#include "compiler/Variable.h"

#include <charconv>

std::string operandType(Equation& equation, const std::string& formal, CompilerMessages* messages) {
    BindingKind kind = BindingKind::Unresolved;
    equation.getActualName(formal, kind);
    if (kind != BindingKind::Input && kind != BindingKind::Output) {
        return "";
    }
    Variable* variable = equation.getVariable(formal, messages);
    return variable ? variable->getType() : "";
}

bool integerConstant(Equation& equation, const std::string& formal, int32_t& value) {
    BindingKind kind = BindingKind::Unresolved;
    std::string_view text = equation.getActualName(formal, kind);
    if (kind != BindingKind::Constant || text.empty()) {
        return false;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}
