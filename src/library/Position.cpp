/*
 * Converts positions to and from their XML words and turns the four sides by quarter steps. Both
 * conversions share one word table indexed by the enum value, so a known position survives being
 * written and read back.
 */
#include "library/Position.h"

#include <array>

namespace {

// The order must match the enum values, because the index is the value.
constexpr std::array<const char*, 8> positionWords = {"up",    "upleft", "upright", "left",
                                                      "right", "down",   "free",    "middle"};

} // namespace

const char* positionName(Position position) {
    const auto index = static_cast<int32_t>(position);
    // The range test comes first, since a cast can produce a Position outside the table.
    return index >= 0 && index < static_cast<int32_t>(positionWords.size()) ? positionWords[index]
                                                                            : "unknown";
}

Position positionFromWord(const std::string& word) {
    for (std::size_t i = 0; i < positionWords.size(); ++i) {
        if (word == positionWords[i]) {
            return static_cast<Position>(i);
        }
    }
    return Position::Free;
}

// Undone by turnCounterClockwise for the four sides only; a corner becomes Free and stays so.
Position turnClockwise(Position position) {
    switch (position) {
    case Position::Up:
        return Position::Right;
    case Position::Right:
        return Position::Down;
    case Position::Down:
        return Position::Left;
    case Position::Left:
        return Position::Up;
    default:
        return Position::Free;
    }
}

Position turnCounterClockwise(Position position) {
    switch (position) {
    case Position::Up:
        return Position::Left;
    case Position::Right:
        return Position::Up;
    case Position::Down:
        return Position::Right;
    case Position::Left:
        return Position::Down;
    default:
        return Position::Free;
    }
}
