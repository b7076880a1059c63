#include "simulation/HistoryPrefaulter.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__linux__)
#if defined(MADV_POPULATE_WRITE)
constexpr int populateWrite = MADV_POPULATE_WRITE;
#else
// Older headers lack it; a kernel that lacks it refuses it, and the helper stops.
constexpr int populateWrite = 23;
#endif
constexpr bool canPopulate = true;
#else
constexpr bool canPopulate = false;
#endif

/// Small enough that a stop waits little, large enough that one call
/// commits a run of large pages.
constexpr std::size_t stepBytes = std::size_t(4) << 20;
/// How far ahead of the writer the helper may commit: what a run that stops
/// early (its last instant, a fault, the byte limit) has committed for
/// nothing.
constexpr std::size_t aheadBytes = std::size_t(64) << 20;

} // namespace

void HistoryPrefaulter::start(std::span<const Array> arrays, uint32_t row) {
    stop();
    if (!canPopulate || std::thread::hardware_concurrency() < 2) {
        return;
    }
    m_arrayCount = 0;
    std::size_t rowBytes = 0;
    std::size_t freshBytes = 0;
    uint64_t endRow = row;
    for (const Array& array : arrays) {
        if (array.rowBytes == 0 || array.end <= array.fresh || m_arrayCount == m_arrays.size()) {
            continue;
        }
        m_arrays[m_arrayCount++] = array;
        rowBytes += array.rowBytes;
        freshBytes += array.end - array.fresh;
        endRow = std::max<uint64_t>(endRow, (array.end + array.rowBytes - 1) / array.rowBytes);
    }
    if (freshBytes < worthBytes || endRow > UINT32_MAX) {
        return;
    }
    m_firstRow = row;
    m_endRow = uint32_t(endRow);
    m_stepRows = uint32_t(std::clamp<std::size_t>(stepBytes / rowBytes, 1, UINT32_MAX));
    m_aheadRows = uint32_t(std::clamp<std::size_t>(aheadBytes / rowBytes, m_stepRows, UINT32_MAX));
    m_reached.store(row, std::memory_order_relaxed);
    m_stopping.store(false, std::memory_order_relaxed);
    try {
        m_thread = std::thread(&HistoryPrefaulter::work, this);
    } catch (const std::system_error&) {
        // No thread: the writer commits its pages itself, as without a helper.
    }
}

void HistoryPrefaulter::stop() {
    if (m_thread.joinable()) {
        m_stopping.store(true, std::memory_order_relaxed);
        m_thread.join();
    }
}

void HistoryPrefaulter::work() {
    uint64_t next = m_firstRow;
    while (!m_stopping.load(std::memory_order_relaxed) && next < m_endRow) {
        const uint64_t writer = m_reached.load(std::memory_order_relaxed);
        if (next <= writer) {
            // Overtaken: the writer commits what is under it. Leave it a step
            // to do so while the helper commits the one after.
            next = writer + m_stepRows;
            continue;
        }
        const uint64_t limit = std::min<uint64_t>(m_endRow, writer + m_aheadRows);
        if (next >= limit) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            continue;
        }
        const uint64_t last = std::min<uint64_t>(limit, next + m_stepRows);
        if (!commit(uint32_t(next), uint32_t(last))) {
            return;
        }
        next = last;
    }
}

bool HistoryPrefaulter::commit(uint32_t first, uint32_t last) const {
#if defined(__linux__)
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    for (std::size_t k = 0; k < m_arrayCount; ++k) {
        const Array& array = m_arrays[k];
        const std::size_t begin = std::max(array.fresh, std::size_t(first) * array.rowBytes);
        const std::size_t end = std::min(array.end, std::size_t(last) * array.rowBytes);
        // Whole pages, none past the end: the writer commits a last partial
        // one itself. Committing a page the writer already wrote in changes
        // nothing in it.
        const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(array.base) + begin) & ~(page - 1);
        const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(array.base) + end) & ~(page - 1);
        if (begin < end && from < to &&
            madvise(reinterpret_cast<void*>(from), to - from, populateWrite) != 0) {
            return false;
        }
    }
#else
    (void)first;
    (void)last;
#endif
    return true;
}
