#include "library/Position.h"

#include <array>

namespace {

constexpr std::array<const char*, 8> positionWords = {"up",    "upleft", "upright", "left",
                                                      "right", "down",   "free",    "middle"};

} // namespace

const char* positionName(Position position) {
    const auto index = static_cast<int32_t>(position);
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
