// The drawing parameters every paint operation of symbols receives.

#include "library/DrawParams.h"

#include "platform/Geometry.h"

namespace {

/// The product and sums in extended precision, rounded to double before the floor.
int32_t toScreen(int64_t v, float scale, float offset) {
    const long double exact = static_cast<long double>(v) * scale + offset + 0.5L;
    return floorToInt(static_cast<double>(exact));
}

} // namespace

int32_t DrawParams::toScreenX(int64_t x) const {
    return toScreen(x, scaleX, offsetX);
}

int32_t DrawParams::toScreenY(int64_t y) const {
    return toScreen(y, scaleY, offsetY);
}
