#pragma once
/// Colours as the files write them: hexadecimal texts of 0x00BBGGRR values.

#include <cstdint>
#include <string>

// ---- Colours ----
/// Optional leading "0x" (lower-case x), then hex digits read right to left,
/// any other character counting as 0, summed in 32 bits. Never fails.
int32_t parseHex(const std::string& text);
/// "0x" and eight upper-case hex digits: 255 -> "0x000000FF".
std::string toHexText(int32_t value);
