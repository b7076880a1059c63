/*
 * Refuses to construct an element without a name, and converts a screen pixel to the nearest
 * schematic unit.
 */
#include "schematic/SchematicElement.h"

#include "foundation/Log.h"
#include "platform/Geometry.h"

#include <cmath>

SchematicElement::SchematicElement(std::string name) : m_name(std::move(name)) {
    if (m_name.empty()) {
        throw ApplicationException(
            "Missing name in schematic element. If you are opening a file, then the file is "
            "invalid. Otherwise, this indicates an internal error - please report it.");
    }
}

int32_t screenToSchematic(int32_t pixel, float scale, float offset) {
    if (scale == 0.0f) {
        return 0;
    }
    // Pixel 15 with offset 10 and scale 2 gives 2.5 + 0.5, hence unit 3.
    const long double exact = (static_cast<long double>(pixel) - offset) / scale + 0.5L;
    return floorToInt(static_cast<double>(exact));
}
