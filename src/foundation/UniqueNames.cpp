#include "foundation/UniqueNames.h"

#include "foundation/Utilities.h"

namespace {

/// The name without its trailing digits.
std::string baseOf(const std::string& name) {
    size_t end = name.size();
    while (end > 0 && isAsciiDigit(name[end - 1])) {
        --end;
    }
    return name.substr(0, end);
}

} // namespace

uint64_t& UniqueNames::startNumbering(const std::string& name, std::string& base) {
    std::size_t end = name.size();
    while (end > 0 && isAsciiDigit(name[end - 1])) {
        --end;
    }
    if (end == 0) {
        base.reserve(sizeof("Unnamed") + 20);
        base = "Unnamed";
    } else {
        base.reserve(end + 20);
        base.assign(name, 0, end);
    }
    return m_firstFree.try_emplace(base, 1).first->second;
}

void UniqueNames::appendNumber(std::string& text, uint64_t number) {
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0) {
        text.push_back(digits[--count]);
    }
}

void UniqueNames::freed(const std::string& name) {
    // Passes free names by the million on flattened models; most never made one.
    if (m_firstFree.empty()) {
        return;
    }
    const std::string base = baseOf(name);
    const size_t digits = name.size() - base.size();
    // Only base + a number written without leading zeros is a name `make` gives.
    if (base.empty() || digits == 0 || digits > 18 || name[base.size()] == '0') {
        return;
    }
    const auto found = m_firstFree.find(base);
    if (found == m_firstFree.end()) {
        return;
    }
    uint64_t number = 0;
    for (size_t i = base.size(); i < name.size(); ++i) {
        number = number * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    if (number < found->second) {
        found->second = number;
    }
}
