#include "simulation/SignalsData.h"

#include "foundation/Log.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace signals_data {

void throwTooLarge() {
    throw ApplicationException(
        "Signals data buffer reached maximum size. Open the Options dialog (Tools|Options...) "
        "to increase the maximum buffer size and try again.");
}

void throwOutOfMemory() {
    throw ApplicationException("Out of memory.");
}

void adviseLargeArray(void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t page = 2u << 20;
    if (bytes < 2 * page) {
        return;
    }
    // The whole large pages inside the array.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

void throwChangedSignalCount() {
    throw internalError("SignalsData::setDimensions()", "Changed numSignals.");
}

} // namespace signals_data
