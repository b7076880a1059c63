#pragma once
/// Commits the fresh pages of a long history on other cores, ahead of the
/// thread that writes its rows. On a virtual machine the first write to a
/// page costs far more than the write itself (the system clears the page,
/// and the host may have to back it first), so that a run writing hundreds
/// of megabytes of history would otherwise spend more time there than in
/// its computation. Helper threads, one per spare core and at most three,
/// ask the system to commit the pages (Linux's populate-for-writing advice,
/// which changes no byte) a bounded distance ahead of the row the writer has
/// reached, and never past the rows the run will write. The clearing is work
/// the writer would otherwise do itself: the helpers only move it to cores
/// that would idle.
///
/// The writer never waits for the helpers: where it overtakes them, it
/// commits its pages itself and they go on past it. The owner stops the
/// helpers (`stop`, or the destructor) before anything moves or releases
/// the arrays. Elsewhere than on Linux, or where the process has one core,
/// nothing runs; a kernel without the advice (before 5.14) refuses it, and
/// each helper ends at its first refusal.
///
/// Example: a run from row 1 to row 10,001 over three arrays of 20,000,
/// 12,000 and 2,000 bytes a row starts the helpers at row 1; while the
/// writer computes row 100, they commit the pages of rows up to about 100 +
/// 2,000 (64 MiB ahead), taking steps of 4 MiB in turn, then sleep until the
/// writer comes nearer.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>

class HistoryPrefaulter {
public:
    /// One array: row r takes bytes [r * rowBytes, (r + 1) * rowBytes) from
    /// `base`; the bytes before `fresh` were written before, and those from
    /// `end` on are not the run's to commit.
    struct Array {
        unsigned char* base = nullptr;
        std::size_t rowBytes = 0;
        std::size_t fresh = 0;
        std::size_t end = 0;
    };

    HistoryPrefaulter() = default;
    ~HistoryPrefaulter() { stop(); }
    HistoryPrefaulter(const HistoryPrefaulter&) = delete;
    HistoryPrefaulter& operator=(const HistoryPrefaulter&) = delete;

    /// Starts the helpers for the rows from `row` on, where the writer is
    /// now (at most three arrays); none when there is too little to commit
    /// (under 16 MiB) for a thread to be worth it. Running helpers are
    /// stopped first.
    void start(std::span<const Array> arrays, uint32_t row);
    /// Tells the helpers that the writer has reached `row`.
    void reached(uint32_t row) { m_reached.store(row, std::memory_order_relaxed); }
    /// Stops the helpers and waits for them; each ends within one step.
    void stop();

private:
    void work();
    /// Commits rows [first, last) of every array; false when the system refuses.
    bool commit(uint32_t first, uint32_t last) const;

    std::array<Array, 3> m_arrays{};
    std::size_t m_arrayCount = 0;
    uint32_t m_endRow = 0; ///< no array has bytes to commit from this row on
    uint32_t m_stepRows = 1;
    uint32_t m_aheadRows = 1;
    std::atomic<uint32_t> m_reached{0};
    /// The first row no helper has taken yet.
    std::atomic<uint64_t> m_next{0};
    std::atomic<bool> m_stopping{false};
    std::array<std::thread, 3> m_threads;
    std::size_t m_threadCount = 0;
};
