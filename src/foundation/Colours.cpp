// Colours as the files write them.

#include "foundation/Colours.h"

#include <cstdio>
#include <cstdint>

// ---- Colours ----

int32_t parseHex(const std::string& text) {
    // A text shorter than two characters compares unequal without throwing; the empty one skips
    // the loop and gives 0.
    std::size_t start = text.compare(0, 2, "0x") == 0 ? 2 : 0;
    uint32_t value = 0;
    uint32_t weight = 1;
    for (std::size_t i = text.size(); i > start; --i) {
        char c = text[i - 1];
        // Any other character keeps this 0 but still takes up a place: "1G" gives 16.
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = uint32_t(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = uint32_t(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = uint32_t(c - 'A' + 10);
        }
        value += digit * weight;
        weight *= 16; // wraps to 0 past the eighth digit, so those digits fall away
    }
    return int32_t(value);
}

std::string toHexText(int32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    uint32_t v = uint32_t(value);
    // From the top four bits down, so leading zeros stay; -1 gives "0xFFFFFFFF", which parseHex
    // turns back into -1.
    for (int shift = 28; shift >= 0; shift -= 4) {
        text += digits[(v >> shift) & 0xF];
    }
    return text;
}
