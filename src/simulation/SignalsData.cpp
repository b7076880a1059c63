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

#if defined(__linux__)

namespace {

constexpr std::size_t largePage = std::size_t(2) << 20;

std::size_t roundUp(std::size_t bytes) {
    return (bytes + largePage - 1) & ~(largePage - 1);
}

void adviseLargePages(void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    madvise(data, bytes, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace

void* reserve(std::size_t bytes, std::size_t& reserved) {
    const std::size_t size = roundUp(bytes);
    // One large page more, to cut an aligned reservation out of it. Pages
    // are committed only where they are written.
    const std::size_t span = size + largePage;
    void* mapped =
        mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + largePage - 1) & ~std::uintptr_t(largePage - 1);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    const std::uintptr_t tail = aligned + size;
    if (start + span > tail) {
        munmap(reinterpret_cast<void*>(tail), start + span - tail);
    }
    void* data = reinterpret_cast<void*>(aligned);
    adviseLargePages(data, size);
    reserved = size;
    return data;
}

void* extend(void* data, std::size_t& reserved, std::size_t bytes) {
    const std::size_t size = roundUp(bytes);
    void* moved = mremap(data, reserved, size, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) {
        return nullptr;
    }
    adviseLargePages(moved, size);
    reserved = size;
    return moved;
}

void release(void* data, std::size_t reserved) {
    munmap(data, reserved);
}

#else

void* reserve(std::size_t, std::size_t&) {
    return nullptr;
}

void* extend(void*, std::size_t&, std::size_t) {
    return nullptr;
}

void release(void*, std::size_t) {}

#endif

void throwChangedSignalCount() {
    throw internalError("SignalsData::setDimensions()", "Changed numSignals.");
}

} // namespace signals_data
