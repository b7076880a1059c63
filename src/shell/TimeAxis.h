#pragma once
/// The time axis of a data file whose first column is the time: the mean
/// step between instants, rounded to the digits a scale label can show.
///
///     step 0.001     -> 0.001
///     step 0.0123456 -> 0.0123  (three significant digits below about 3.16)
///     step 0.0345    -> 0.035   (two above)

#include <cstdint>
#include <optional>

/// The rounded step from the first and last time over `instantCount`
/// instants; none when there are fewer than two instants or the time does
/// not increase, or when the rounded step is not a normal single (no step
/// would be meaningful then).
std::optional<float> dataFileTimeStep(float first, float last, int32_t instantCount);
