#pragma once
/// A box's whole text as one number. The readers of Numbers.h take what a
/// number begins with, as stored files expect; a box a user types into is
/// read whole, so that a slip such as "01-3" or "2O48" is refused rather
/// than read as its first digits. Blanks around the number are allowed; no
/// conversion depends on the C locale.

#include <optional>
#include <string>

/// A sign and decimal digits; empty otherwise, or beyond 64 bits.
std::optional<long long> parseWholeNumberText(const std::string& text);
/// A finite decimal number (digits, one decimal point or the first "," as
/// one, an exponent); empty otherwise ("inf", "nan" and hexadecimal too).
std::optional<double> parseNumberText(const std::string& text);
/// A number as `parseNumberText` takes it, rounded once to the nearest
/// single, as a real signal or setting holds it: a number too small for any
/// single but 0 is 0 (or -0), one between 0 and the smallest normal single
/// its subnormal; empty when it rounds to an infinity (beyond the largest
/// single, 3.40282347e+38, by half a unit of its last place or more).
std::optional<float> parseSingleText(const std::string& text);
