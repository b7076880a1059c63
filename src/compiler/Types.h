#pragma once
/// Type texts of signals and ports, and the three functions over them.
///
/// A type text is a base followed by zero or more dimensions, each written
/// "^" and a decimal number: "bool", "int", "real", "numeric" (int or real,
/// not yet decided) and "any" (not constrained) are the bases the compiler
/// knows; real^3 is a vector of three reals, int^2^4 a matrix of two rows and
/// four columns. Texts are compared whole and case-sensitively: bool^3 and
/// bool^03 are two different types. Other bases are not rejected here; such a
/// base unifies only with itself and with "any" and is never resolved.

#include <string>
#include <string_view>
#include <vector>

/// Takes a type text apart: "real^2^3" gives the base "real" and the
/// dimensions "2", "3". Dimension texts are kept as written (possibly empty
/// or not a number: "real^" gives one empty dimension, "^3" an empty base).
void splitType(std::string text, std::string& base, std::vector<std::string>& dimensions);

/// True when the text is concrete enough to simulate or generate: "bool",
/// "int", "real", or one of those bases with dimensions that all read (as a
/// leading decimal integer) at least 1. Anything that starts with "any" or
/// "numeric" is unresolved. int^3 and real^2^3 are resolved; int^0, int^x and
/// bool^ are not; int^3abc is (it reads as 3).
bool isResolvedType(const std::string& text);

/// The common type of two texts. The dimensions of a side without
/// dimensions adopt the other side's (a scalar unifies with an array of a
/// compatible base and gives the array type); two sides with dimensions must
/// have the same dimension texts. Bases: equal gives that base, "any" gives
/// the other base, "numeric" against "int" or "real" gives that one.
///
///   any / int -> int          numeric / bool -> fails
///   bool / bool^3 -> bool^3   int^3 / int^4 -> fails
///   any^3 / int -> int^3      numeric^3 / int^3 -> int^3
///
/// On failure `result` is unspecified and must not be used.
bool unifyTypes(const std::string& a, const std::string& b, std::string& result);

/// The type a constant written with a sign imposes wherever it stands (a
/// value, a previous value's initial value, a schematic's initial value):
/// a number, int or real as its context says, and a real when it reads as
/// one ("-2.5"), but never a bool, which "1" and "0" may stand for. Null
/// for a text without a sign, which imposes nothing beyond what its own
/// rule says.
const std::string* signedConstantType(std::string_view text);
