#pragma once
// How many seeded random sequences a property test runs, and from which
// seed: a short set for the test command; QUENTA_LONG_PROPERTY=N runs N
// (1 means 20000), and QUENTA_PROPERTY_SEED=S starts the seeds at S.

#include <cstdint>
#include <cstdlib>

namespace property_runs {

inline bool isLong() {
    const char* value = std::getenv("QUENTA_LONG_PROPERTY");
    return value != nullptr && *value != '\0';
}

/// `shortCount` for the test command, or the long run's count.
inline int sequences(int shortCount) {
    if (!isLong()) {
        return shortCount;
    }
    const int count = std::atoi(std::getenv("QUENTA_LONG_PROPERTY"));
    return count <= 1 ? 20000 : count;
}

inline uint32_t firstSeed() {
    const char* value = std::getenv("QUENTA_PROPERTY_SEED");
    return value == nullptr ? 1 : static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
}

} // namespace property_runs
