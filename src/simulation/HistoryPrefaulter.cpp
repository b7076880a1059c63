// Helper threads that commit a long history's fresh pages ahead of the engine.

#include "simulation/HistoryPrefaulter.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__linux__)
#if defined(MADV_POPULATE_WRITE)
constexpr int populateWrite = MADV_POPULATE_WRITE;
#else
// Older headers lack it; a kernel that lacks it refuses it, and the helpers end.
constexpr int populateWrite = 23;
#endif
constexpr bool canPopulate = true;
#else
constexpr bool canPopulate = false;
#endif

/// Fresh bytes from which a run gets helpers: below that, starting threads
/// costs more than the pages.
constexpr std::size_t worthBytes = std::size_t(16) << 20;
/// Small enough that a stop waits little, large enough that one call
/// commits a run of large pages.
constexpr std::size_t stepBytes = std::size_t(4) << 20;
/// How far ahead of the writer the helpers may commit: the most that a run
/// which fails has committed before its rows needed it (the array keeps it
/// for the next start all the same).
constexpr std::size_t aheadBytes = std::size_t(64) << 20;

/// The cores this process may run on besides the writer's.
std::size_t spareCores() {
#if defined(__linux__)
    // The count of the machine is no guide where the process is held to fewer.
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return std::size_t(std::max(CPU_COUNT(&cores), 1)) - 1;
    }
#endif
    return std::max(std::thread::hardware_concurrency(), 1u) - 1;
}

} // namespace

void HistoryPrefaulter::start(std::span<const Array> arrays, uint32_t row) {
    stop();
    if (!canPopulate) {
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
    const std::size_t helpers = std::min(spareCores(), m_threads.size());
    if (helpers == 0) {
        return;
    }
    m_endRow = uint32_t(endRow);
    m_stepRows = uint32_t(std::clamp<std::size_t>(stepBytes / rowBytes, 1, UINT32_MAX));
    m_aheadRows =
        uint32_t(std::clamp<std::size_t>(aheadBytes / rowBytes, 2 * std::size_t(m_stepRows), UINT32_MAX));
    m_reached.store(row, std::memory_order_relaxed);
    m_next.store(row, std::memory_order_relaxed);
    m_stopping.store(false, std::memory_order_relaxed);
    try {
        while (m_threadCount < helpers) {
            m_threads[m_threadCount] = std::thread(&HistoryPrefaulter::work, this);
            ++m_threadCount;
        }
    } catch (const std::system_error&) {
        // Fewer helpers, or none: the writer commits the rest itself.
    }
}

void HistoryPrefaulter::stop() {
    m_stopping.store(true, std::memory_order_relaxed);
    for (std::size_t k = 0; k < m_threadCount; ++k) {
        m_threads[k].join();
    }
    m_threadCount = 0;
}

void HistoryPrefaulter::work() {
    while (!m_stopping.load(std::memory_order_relaxed)) {
        const uint64_t writer = m_reached.load(std::memory_order_relaxed);
        uint64_t next = m_next.load(std::memory_order_relaxed);
        // Overtaken, the writer commits what is under it: leave it a step to
        // do so while the helpers commit those after.
        const uint64_t first = next <= writer ? writer + m_stepRows : next;
        if (first >= m_endRow) {
            return;
        }
        // Whole steps only, within the distance allowed ahead of the writer.
        const uint64_t last = std::min<uint64_t>(m_endRow, first + m_stepRows);
        if (last > writer + m_aheadRows) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            continue;
        }
        if (!m_next.compare_exchange_weak(next, last, std::memory_order_relaxed)) {
            continue; // another helper took it
        }
        if (!commit(uint32_t(first), uint32_t(last))) {
            return;
        }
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
