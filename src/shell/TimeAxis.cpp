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
    // Scaled in single precision, like the step: 0.0345 gives 34.5 and so 0.035.
    const float scaled = step * float(scale);
    return float(std::floor(double(scaled) + 0.5) / scale);
}
