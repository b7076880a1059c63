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

std::string UniqueNames::make(const std::string& name, bool forceNumber, const Taken& taken) {
    if (!forceNumber && !taken(name)) {
        return name;
    }
    std::string base = baseOf(name);
    if (base.empty()) {
        base = "Unnamed";
    }
    uint64_t& bound = m_firstFree.try_emplace(base, 1).first->second;
    std::string candidate = base + std::to_string(bound);
    while (taken(candidate)) {
        candidate = base + std::to_string(++bound);
    }
    return candidate;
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
