// The growable history of samples of one type, one row per instant.

#include "simulation/SignalsData.h"

#include "foundation/Log.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace signals_data {

void throwTooLarge() {
    throw ApplicationException(
        "Signals data buffer reached maximum size. Open the Options dialog (Tools|Options...) "
        "to increase the maximum buffer size and try again.");
}

// Also raised when extending a reservation fails, at which point the old array and its size are
// still in place.
void throwOutOfMemory() {
    throw ApplicationException("Out of memory.");
}

#if defined(__linux__)

namespace {

constexpr std::size_t largePage = std::size_t(2) << 20;

std::size_t roundUp(std::size_t bytes) {
    // The mask works only because largePage is a power of two: 5 MiB becomes 6 MiB, while an exact
    // multiple stays as it is.
    return (bytes + largePage - 1) & ~(largePage - 1);
}

void adviseLargePages(void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    // The result is ignored because this is only a hint: if it is refused, the mapping still works
    // with ordinary pages.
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
    // A mapping that starts 0.5 MiB past a boundary gives back 1.5 MiB here and 0.5 MiB at the
    // tail. One already aligned skips this step, since munmap rejects a length of zero, and gives
    // back a whole large page at the tail.
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    const std::uintptr_t tail = aligned + size;
    if (start + span > tail) {
        munmap(reinterpret_cast<void*>(tail), start + span - tail);
    }
    void* data = reinterpret_cast<void*>(aligned);
    adviseLargePages(data, size);
    // Leaves out the trimmed page, because extend and release later pass this size to the system
    // as the exact length of the mapping.
    reserved = size;
    return data;
}

void* extend(void* data, std::size_t& reserved, std::size_t bytes) {
    const std::size_t size = roundUp(bytes);
    // After a move the old address is no longer valid, so the caller must replace its pointer. On
    // failure neither the mapping nor `reserved` has changed.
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

// Null sends SignalsData back to realloc and leaves its m_mapped false, so it never calls the
// extend and release below.
void* reserve(std::size_t, std::size_t&) {
    return nullptr;
}

void* extend(void*, std::size_t&, std::size_t) {
    return nullptr;
}

void release(void*, std::size_t) {}

#endif

#if defined(__x86_64__) || defined(_M_X64)

void streamCopy(void* to, const void* from, std::size_t bytes) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    // Short rows, and the ends that are not whole aligned blocks, go the usual way.
    const std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(out) & 15)) & 15;
    if (bytes < 256 || bytes < head) {
        std::memcpy(out, in, bytes);
        return;
    }
    // The streaming store needs a destination aligned to 16 bytes, while the source may lie
    // anywhere. For 300 bytes to an address ending in 5, this copies 11, the loop 18 blocks of 16,
    // and the last memcpy 1.
    std::memcpy(out, in, head);
    out += head;
    in += head;
    bytes -= head;
    const std::size_t blocks = bytes / 16;
    for (std::size_t k = 0; k < blocks; ++k) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(out) + k,
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + k));
    }
    std::memcpy(out + blocks * 16, in + blocks * 16, bytes - blocks * 16);
}

void streamCopied() {
    // Streaming stores are weakly ordered, so the fence puts them before any later store. One call
    // after all the rows of an instant is enough.
    _mm_sfence();
}

#else

void streamCopy(void* to, const void* from, std::size_t bytes) {
    std::memcpy(to, from, bytes);
}

void streamCopied() {}

#endif

void throwChangedSignalCount() {
    throw internalError("SignalsData::setDimensions()", "Changed numSignals.");
}

} // namespace signals_data
