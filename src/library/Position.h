#pragma once
/// Where a text, label or pin sits or points: the one "position" or
/// "direction" type of the whole program, stored as a signed 32-bit value and
/// written with its XML words.

#include <cstdint>
#include <string>

enum class Position : int32_t {
    Up = 0,
    UpLeft = 1,
    UpRight = 2,
    Left = 3,
    Right = 4,
    Down = 5,
    Free = 6,
    Middle = 7
};

/// "up", "upleft", "upright", "left", "right", "down", "free", "middle";
/// "unknown" for a value outside 0..7.
const char* positionName(Position position);
/// The position a word names (exact, case-sensitive); any other word, the
/// empty one included, gives Free. Readers that treat a missing word
/// differently test for it first.
Position positionFromWord(const std::string& word);

/// Quarter turns of the four sides, for the wire router: up -> right -> down
/// -> left -> up clockwise; any other value gives Free.
Position turnClockwise(Position position);
Position turnCounterClockwise(Position position);
