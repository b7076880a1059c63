// Numbers to text and text to numbers, without the C locale.

#include "foundation/Numbers.h"
#include "foundation/NumberText.h"

#include "foundation/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// ---- Numbers to text ----

namespace {
template <typename T> std::string integerText(T value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
} // namespace

std::string toString(int value) {
    return integerText(value);
}
std::string toString(unsigned value) {
    return integerText(value);
}
std::string toString(unsigned short value) {
    return integerText(value);
}
std::string toString(char value) {
    return std::string(1, value);
}
std::string toString(long value) {
    return integerText(value);
}
std::string toString(long long value) {
    return integerText(value);
}
std::string toString(unsigned long value) {
    return integerText(value);
}
std::string toString(unsigned long long value) {
    return integerText(value);
}
std::string toString(float value) {
    return toString(double(value));
}

std::string toString(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    std::string text(buffer, result.ptr);
    // to_chars writes "1e+06" like printf, but spells non-finite values "inf"/"nan" as printf does too.
    return text;
}

std::string exactText(float value) {
    const std::string text = toString(double(value));
    float back = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), back);
    if (!std::isfinite(value) || (read.ec == std::errc() && back == value)) {
        return text;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// ---- Text to numbers ----

namespace {

// strtod's rules without the locale: leading blanks, optional sign, digits,
// point, exponent; "inf"/"nan" are read as strtod would.
double readDouble(const char* begin, const char* end) {
    while (begin < end && (isWhitespace(*begin) || *begin == '\v' || *begin == '\f')) {
        ++begin;
    }
    bool negative = false;
    const char* p = begin;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes a minus sign of its own; strtod reads no second sign.
    if (p < end && *p == '-') {
        return 0;
    }
    double value = 0;
    auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) {
        return 0;
    }
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves value untouched on overflow; strtod gives +-HUGE_VAL or 0.
        std::string digits(p, result.ptr);
        std::size_t e = digits.find_first_of("eE");
        bool tiny = e != std::string::npos && digits.find('-', e) != std::string::npos;
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

} // namespace

double parseDouble(const std::string& text) {
    return readDouble(text.data(), text.data() + text.size());
}

double parseReal(const std::string& text) {
    std::string copy = text;
    std::size_t comma = copy.find(',');
    if (comma != std::string::npos) {
        copy[comma] = '.';
    }
    return parseDouble(copy);
}

int32_t parseLong(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (isWhitespace(*p) || *p == '\v' || *p == '\f')) {
        ++p;
    }
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    for (; p < end && isAsciiDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t(INT32_MAX) + 1) {
            value = int64_t(INT32_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

namespace {

std::string_view trimmedBox(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::optional<long long> parseWholeNumberText(const std::string& text) {
    std::string_view digits = trimmedBox(text);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        digits.remove_prefix(1);
    }
    unsigned long long magnitude = 0;
    if (digits.empty() || digits[0] < '0' || digits[0] > '9') {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size() ||
        magnitude > (negative ? 0x8000000000000000ull : 0x7fffffffffffffffull)) {
        return std::nullopt;
    }
    return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

namespace {

/// A box's number with the blanks around it, a leading "+" and the first
/// "," (as the decimal point) dealt with, in `number`; false when the text
/// holds what no decimal number does (from_chars also reads "inf", "nan"
/// and hexadecimal digits after "0x", which a box takes none of).
bool boxNumber(const std::string& text, std::string& number) {
    number.assign(trimmedBox(text));
    if (const std::size_t comma = number.find(','); comma != std::string::npos) {
        number[comma] = '.';
    }
    if (!number.empty() && number[0] == '+') {
        number.erase(0, 1);
    }
    return !number.empty() && number.find_first_not_of("0123456789.eE+-") == std::string::npos &&
           number[0] != '+';
}

/// Whether a decimal number that reads as a whole ("-0.00012e-3") lies
/// below 1 in magnitude: where its first digit other than 0 stands, moved
/// by the exponent.
bool belowOne(std::string_view number) {
    if (!number.empty() && number[0] == '-') {
        number.remove_prefix(1);
    }
    const std::size_t mark = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, mark);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) {
        return true;
    }
    // The power of ten of that digit; the exponent saturates far beyond any number's.
    long long power =
        first < point ? static_cast<long long>(point - first - 1) : -static_cast<long long>(first - point);
    if (mark != std::string_view::npos) {
        std::string_view exponent = number.substr(mark + 1);
        const bool negative = !exponent.empty() && exponent[0] == '-';
        if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) {
            exponent.remove_prefix(1);
        }
        long long value = 0;
        for (char digit : exponent) {
            value = std::min(value * 10 + (digit - '0'), 1000000000LL);
        }
        power += negative ? -value : value;
    }
    return power < 0;
}

} // namespace

std::optional<double> parseNumberText(const std::string& text) {
    std::string number;
    if (!boxNumber(text, number)) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> parseSingleText(const std::string& text) {
    std::string number;
    if (!boxNumber(text, number)) {
        return std::nullopt;
    }
    // Read as a single at once: rounding to double first would round twice,
    // and a number just above half the smallest single would become 0.
    float value = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (end != number.data() + number.size() || error == std::errc::invalid_argument) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        // Too small for any single but 0, which it rounds to; too large
        // rounds to an infinity, which is no number.
        if (!belowOne(number)) {
            return std::nullopt;
        }
        return number[0] == '-' ? -0.0f : 0.0f;
    }
    if (error != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}
