/*
 * Supplies the fallback behaviour of a signals model, which concrete models build on. Float access
 * parses the text access, and block access repeats the single-sample access, so a model that
 * provides only texts still answers numeric queries, at the cost of a parse per sample. Operations
 * with no meaningful fallback throw an internal error when called. Lookups by name scan the
 * signals in index order.
 */
#include "simulation/SignalsModel.h"

#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

std::string SignalsModel::getValue(int32_t) const {
    throw internalError("SignalsModel::getValue()", "Method not implemented.");
}

float SignalsModel::getFloatValue(int32_t i) const {
    return static_cast<float>(parseReal(getValue(i)));
}

int32_t SignalsModel::getInstantCount() const {
    throw internalError("SignalsModel::getInstantCount()", "Method not implemented.");
}

std::string SignalsModel::getValueAt(int32_t, int32_t) const {
    throw internalError("SignalsModel::getValueAt()", "Method not implemented.");
}

float SignalsModel::getFloatValueAt(int32_t i, int32_t n) const {
    return static_cast<float>(parseReal(getValueAt(i, n)));
}

std::string SignalsModel::getHeldTextAt(int32_t i, int32_t n) const {
    // Ints never pass through a float: 16777217 stays 16777217.
    return getType(i) == ScalarType::Real ? exactText(getHeldValueAt(i, n)) : getValueAt(i, n);
}

// The span's size sets how many instants are read: 64 floats from instant 128 cover 128 to 191,
// and an empty span reads nothing. The caller keeps the stretch within the history.
void SignalsModel::getFloatValues(int32_t i, int32_t first, std::span<float> out) const {
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = getFloatValueAt(i, first + static_cast<int32_t>(k));
    }
}

bool SignalsModel::force(int32_t, const std::string&) {
    throw internalError("SignalsModel::force()", "Method not implemented.");
}

bool SignalsModel::unforce(int32_t) {
    throw internalError("SignalsModel::unforce()", "Method not implemented.");
}

bool SignalsModel::isForced(int32_t) const {
    throw internalError("SignalsModel::isForced()", "Method not implemented.");
}

// With duplicate names the lowest index wins.
int32_t SignalsModel::findSignal(const std::string& name) const {
    const int32_t count = getSignalCount();
    for (int32_t i = 0; i < count; ++i) {
        if (getName(i) == name) {
            return i;
        }
    }
    return -1;
}

// An unknown name gives an empty string, which looks the same as a signal whose text is empty.
std::string SignalsModel::getValueByName(const std::string& name) const {
    const int32_t i = findSignal(name);
    return i < 0 ? std::string() : getValue(i);
}

std::string SignalsModel::getValueByName(const std::string& pathFilter, const std::string& name,
                                         int32_t instant) const {
    const int32_t count = getSignalCount();
    for (int32_t i = 0; i < count; ++i) {
        // The filter matches anywhere in the path, so "ctrl" also accepts "/plant/ctrl2". A signal
        // with the right name but another path is passed over and the search goes on.
        if (getName(i) == name && (pathFilter.empty() || getPath(i).find(pathFilter) != std::string::npos)) {
            // A negative instant asks for the current value; 0 is already a recorded one.
            return instant < 0 ? getValue(i) : getValueAt(i, instant);
        }
    }
    return std::string();
}
