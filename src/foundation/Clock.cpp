// The date and time texts of log entries.

#include "foundation/Clock.h"

#include <ctime>

// ---- Date and time ----

namespace {
// Built on first use, so setClock works even during static initialisation; the slot starts empty,
// which localNow reads as the system clock.
Clock& clockSlot() {
    static Clock clock;
    return clock;
}

std::tm localNow() {
    auto now = clockSlot() ? clockSlot()() : std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
} // namespace

void setClock(Clock clock) {
    clockSlot() = std::move(clock);
}

std::string currentDateText() {
    std::tm tm = localNow();
    char buffer[32];
    // tm_year counts from 1900 and tm_mon from 0: 124, 1 and 5 give 2024-02-05.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buffer;
}

std::string currentTimeText() {
    std::tm tm = localNow();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}
