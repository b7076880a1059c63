#pragma once
/// Integer points, sizes and rectangles in screen pixels or symbol units.
///
/// A `Rect` is (left, top, right, bottom); whether the right and bottom edges
/// belong to it is up to whoever uses it (the canvas excludes them).

#include <cstdint>

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const Rect&) const = default;
};

/// The 32-bit value nearest to `value`: coordinate arithmetic done in 64 bits
/// sticks at the ends of the range instead of overflowing.
int32_t saturateToInt(int64_t value);
/// Turns a real into a pixel or unit coordinate by dropping its fraction,
/// saturating instead of overflowing (NaN gives 0).
int32_t truncateToInt(double value);
/// floor(value), saturated like truncateToInt.
int32_t floorToInt(double value);
