#pragma once
/// Numbers to text and text to numbers, as saved files and messages write
/// them. No conversion depends on the C locale: Qt sets the locale from the
/// user's settings, and a saved file must read back the same everywhere.

#include <cstdint>
#include <string>

// ---- Numbers to text ----
std::string toString(int value);
std::string toString(unsigned value);
std::string toString(unsigned short value);
std::string toString(char value);
std::string toString(long value);
std::string toString(long long value);
std::string toString(unsigned long value);
std::string toString(unsigned long long value);
std::string toString(float value);
/// "%.6g" in the C locale: 0.333333, 100, 1e+06.
std::string toString(double value);
/// A single as a text that reads back as that very single: its "%.6g" text
/// when that does (0.5, 1e-07), otherwise the shortest text that does
/// (16777216, not 1.67772e+07). "inf" and "nan" as "%.6g" writes them.
std::string exactText(float value);

// ---- Text to numbers (C library rules, locale-free) ----
/// The first "," becomes "." and the text is read like strtod: leading
/// blanks skipped, stops at the first character that does not fit, 0 when
/// nothing fits. "2,5" -> 2.5, "1,5,3" -> 1.5.
double parseReal(const std::string& text);
/// strtod without the comma rule: leading blanks, an optional sign, then a
/// decimal number with an optional fraction and exponent, or "inf" or "nan";
/// the longest such start counts, 0 when none (no hexadecimal form). Too
/// large a magnitude gives an infinity, too small one 0.
double parseDouble(const std::string& text);
/// Read as a signed decimal long (strtol rules), saturated to the 32-bit
/// range: leading blanks, an optional sign, the decimal digits up to the
/// first other character; 0 when no digit follows. "12ab" -> 12, "1e3" -> 1.
int32_t parseLong(const std::string& text);
