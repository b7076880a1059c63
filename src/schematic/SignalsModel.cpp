/*
 * Looks signals up by name on top of the virtual accessors: a linear scan gives the index of the
 * first match, and the sign of the instant then picks the accessor.
 */
#include "schematic/SignalsModel.h"

int32_t SignalsModel::findSignal(const std::string& pathFilter, const std::string& name) const {
    const int32_t count = getSignalCount();
    for (int32_t i = 0; i < count; ++i) {
        if (getName(i) == name && (pathFilter.empty() || getPath(i).find(pathFilter) != std::string::npos)) {
            return i;
        }
    }
    return -1;
}

std::string SignalsModel::valueOf(int32_t index, int32_t instant) const {
    return instant < 0 ? getValue(index) : getValueAt(index, instant);
}

std::string SignalsModel::getValueByName(const std::string& pathFilter, const std::string& name,
                                         int32_t instant) const {
    const int32_t index = findSignal(pathFilter, name);
    // A −1 must stop here, since valueOf passes its index on unchecked.
    return index < 0 ? std::string() : valueOf(index, instant);
}
