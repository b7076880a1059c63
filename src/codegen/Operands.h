#pragma once
/// What both generators ask of an equation's operands: the type of the
/// signal bound to a port, and the value of a constant written as an int.

#include <cstdint>
#include <string>

class CompilerMessages;
class Equation;

/// The type of the signal bound to `formal`; empty for a constant or nothing.
/// An unknown signal is reported to `messages` when given.
std::string operandType(Equation& equation, const std::string& formal, CompilerMessages* messages);

/// The value of a constant operand written as a plain decimal int; false for
/// a signal, a real text or a number beyond the int range.
bool integerConstant(Equation& equation, const std::string& formal, int32_t& value);
