#include "simulation/SignalsData.h"

#include "foundation/Log.h"

namespace signals_data {

void throwTooLarge() {
    throw ApplicationException(
        "Signals data buffer reached maximum size. Open the Options dialog (Tools|Options...) "
        "to increase the maximum buffer size and try again.");
}

void throwOutOfMemory() {
    throw ApplicationException("Out of memory.");
}

void throwChangedSignalCount() {
    throw internalError("SignalsData::setDimensions()", "Changed numSignals.");
}

} // namespace signals_data
