// The time axis of a data file whose first column is the time.

#include "shell/TimeAxis.h"

#include <cmath>

std::optional<float> dataFileTimeStep(float first, float last, int32_t instantCount) {
    if (instantCount < 2) {
        return std::nullopt;
    }
    const float step = (last - first) / float(instantCount - 1);
    if (!(step > 0) || !std::isfinite(step)) {
        return std::nullopt;
    }
    const double exponent = std::floor(std::log(double(step)) / std::log(10.0) - 1.5);
    const double scale = std::pow(10.0, -exponent);
    // Scaled in single precision, like the step: 0.0345 gives 34.5 and so
    // 0.035. Below about 1e-37 the power of ten has no single value; the
    // double product rounds the same way there.
    const float singleScale = float(scale);
    const double scaled = std::isfinite(singleScale) ? double(step * singleScale) : double(step) * scale;
    const float rounded = float(std::floor(scaled + 0.5) / scale);
    // A step too small for a normal single has no tick the scale could label.
    if (!std::isnormal(rounded)) {
        return std::nullopt;
    }
    return rounded;
}
