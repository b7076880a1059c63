#pragma once
/// What both generators ask of an equation's operands: the type of the
/// signal bound to a port, and the value of a constant written as an int.

#include "compiler/ScalarType.h"

#include <cstdint>
#include <string>

class CompilerMessages;
class Equation;
class Node;

/// The type of the signal bound to `formal`; empty for a constant or nothing.
/// An unknown signal is reported to `messages` when given.
std::string operandType(Equation& equation, const std::string& formal, CompilerMessages* messages);

/// The scalar type of the signal bound to `formal`; None for a constant,
/// nothing, or a signal of another type (an array).
ScalarType operandScalarType(Equation& equation, const std::string& formal, CompilerMessages* messages);

/// Says that a generator (`generation`, "VHDL generation") does not take
/// `what`, at `equation` of the flattened node `flat` as the user wrote it:
/// the expression with its place and the calls that lead to it, or the
/// equation's name where no text was noted (a schematic's block).
void reportNotTaken(CompilerMessages& messages, int32_t id, const std::string& generation,
                    const std::string& what, const Node& flat, const Equation& equation);

/// The value of a constant operand written as a plain decimal int; false for
/// a signal, a real text or a number beyond the int range.
bool integerConstant(Equation& equation, const std::string& formal, int32_t& value);

/// A single in C, C++, Java or C# (`java`) source: the shortest text that
/// reads back as the same single, with "f" (0.1f, 2.0f, 1e-45f); infinities
/// as a division that the compilers fold.
std::string floatLiteral(float value, bool java);

/// A constant's text written as the simulator reads it in a signal of
/// `type`: a real as its single, an int as a signed decimal long ("1e3" is
/// 1), a bool as that long other than 0; None keeps the text.
std::string constantText(const std::string& text, ScalarType type, bool java);

/// A name inside a string literal of C or C++ (or, with `java`, of Java and
/// C#): quotes, backslashes and control characters escaped, and in C no "??"
/// that a compiler could read as a trigraph. The literal holds the name's bytes.
std::string stringLiteralText(const std::string& name, bool java);

/// A text inside a "/* */" comment of C, C++, Java or C#: control characters
/// become blanks, "*/" cannot close the comment nor "/*" seem to open one
/// ("* /", "/ *"), and, doubled, no backslash starts a Java unicode escape.
std::string blockCommentText(const std::string& text);

/// A text inside a VHDL "--" comment: the characters that end a line become blanks.
std::string lineCommentText(const std::string& text);
