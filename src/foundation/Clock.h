#pragma once
/// The date and time texts of log entries, from a clock that tests can replace.

#include <chrono>
#include <functional>
#include <string>

// ---- Date and time ----
using Clock = std::function<std::chrono::system_clock::time_point()>;
/// Replaces the clock behind the date and time texts; an empty clock restores the system clock.
void setClock(Clock clock);
/// Local date as "YYYY-MM-DD".
std::string currentDateText();
/// Local time as "HH:MM:SS".
std::string currentTimeText();
