/*
 * Fits a stored window rectangle into a screen area, shrinking it first and moving it second.
 */
#include "shell/WindowPlacement.h"

#include <algorithm>

WindowPlacement clampToScreen(const WindowPlacement& placement, const ScreenArea& area) {
    WindowPlacement result = placement;
    result.width = std::min(placement.width, area.width);
    result.height = std::min(placement.height, area.height);
    // With the width already limited to the area's, the upper bound cannot fall below the lower
    // one, which std::clamp requires.
    result.x = std::clamp(placement.x, area.x, area.x + area.width - result.width);
    result.y = std::clamp(placement.y, area.y, area.y + area.height - result.height);
    return result;
}

