// What the generators ask of an equation's operands: types and constant values.

#include "codegen/Operands.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/Variable.h"

#include "foundation/Numbers.h"

#include <charconv>
#include <climits>
#include <cmath>

std::string operandType(Equation& equation, const std::string& formal, CompilerMessages* messages) {
    BindingKind kind = BindingKind::Unresolved;
    equation.getActualName(formal, kind);
    if (kind != BindingKind::Input && kind != BindingKind::Output) {
        return "";
    }
    Variable* variable = equation.getVariable(formal, messages);
    return variable ? variable->getType() : "";
}

ScalarType operandScalarType(Equation& equation, const std::string& formal, CompilerMessages* messages) {
    return scalarTypeOf(operandType(equation, formal, messages));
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

std::string floatLiteral(float value, bool java) {
    if (std::isinf(value)) {
        // Java rejects a literal beyond the float range; every language folds the division.
        const char* infinity = java ? "(1f / 0f)" : "(1.0f / 0.0f)";
        return value < 0 ? std::string("(-") + infinity + ")" : infinity;
    }
    if (std::isnan(value)) {
        return java ? "(0f / 0f)" : "(0.0f / 0.0f)";
    }
    // The shortest text that reads back as this single, which every compiler
    // reads as a single (a double constant would compute in double in C).
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text + "f";
}

std::string constantText(const std::string& text, ScalarType type, bool java) {
    switch (type) {
    case ScalarType::Real:
        return floatLiteral(static_cast<float>(parseDouble(text)), java);
    case ScalarType::Int: {
        // As the simulator reads it: a signed decimal long, saturated ("1e3" is 1).
        const int32_t value = parseLong(text);
        // -2147483648 is a long in C: written as an int expression.
        return value == INT32_MIN && !java ? "(-2147483647 - 1)" : std::to_string(value);
    }
    case ScalarType::Bool: {
        const bool on = parseLong(text) != 0;
        return java ? (on ? "true" : "false") : (on ? "1" : "0");
    }
    case ScalarType::None:
        break;
    }
    return text;
}

std::string stringLiteralText(const std::string& name, bool java) {
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(name.size() + 8);
    for (std::size_t k = 0; k < name.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(name[k]);
        switch (c) {
        case '\\':
            text += "\\\\";
            break;
        case '"':
            text += "\\\"";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '?':
            // "??/" would be a backslash in C.
            text += !java && k + 1 < name.size() && name[k + 1] == '?' ? "?\\" : "?";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                // Java reads "\u0001" as the character itself, which a string may hold; C# as an escape.
                if (java) {
                    text += "\\u00";
                    text += hex[c >> 4];
                    text += hex[c & 15];
                } else {
                    text += '\\';
                    text += char('0' + (c >> 6));
                    text += char('0' + ((c >> 3) & 7));
                    text += char('0' + (c & 7));
                }
            } else {
                text += char(c);
            }
            break;
        }
    }
    return text;
}

std::string blockCommentText(const std::string& text) {
    std::string safe;
    safe.reserve(text.size());
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            safe += ' ';
        } else if ((c == '/' && !safe.empty() && safe.back() == '*') ||
                   (c == '*' && !safe.empty() && safe.back() == '/')) {
            // Neither closes the comment nor opens one inside it, which compilers warn of.
            safe += ' ';
            safe += c;
        } else if (c == '\\') {
            safe += "\\\\";
        } else {
            safe += c;
        }
    }
    return safe;
}

std::string lineCommentText(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            c = ' ';
        }
    }
    return safe;
}

void reportNotTaken(CompilerMessages& messages, int32_t id, const std::string& generation,
                    const std::string& what, const Node& flat, const Equation& equation) {
    const std::string described = flat.describeEquation(equation);
    if (described.starts_with("expression ")) {
        messages.addError(id,
                          generation + " does not take " + what + ": " + described + " of node " +
                              flat.writtenNodeName(equation.getName()) +
                              flat.describeCalls(equation.getName()) + ".",
                          nullptr, &equation, nullptr, flat.placeOf(equation));
    } else {
        messages.addError(id, generation + " does not take " + what + ": " + described + ".", nullptr,
                          &equation, nullptr);
    }
}
