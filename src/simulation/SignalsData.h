#pragma once
/// A growable, row-major history of samples of one type: one row per
/// instant, one column per signal. The simulation keeps one buffer per type,
/// a data file the same three, the signals tab one of its own.
///
/// Row r, signal s is `getData()[r * numSignals + s]`; the owner addresses
/// signal s of the current row at `getCurrentRow()[s]` and of the previous row
/// at `getCurrentRow()[s - numSignals]`. Rows are not cleared when allocated.
///
/// Invariants: numSignals and capacity are both zero (empty) or both
/// non-zero; currentRowIndex < capacity in a dimensioned buffer; the array
/// never takes more than the byte limit (64 MiB after construction). The
/// signal count of a dimensioned buffer never changes; `clear` it first.
///
/// Growth: before the current row moves to row r, r must be below the
/// capacity; an empty buffer takes max(16, 2r) rows, otherwise the capacity
/// doubles. With a limit of 4096 bytes a float buffer of one signal holds
/// 1024 rows and refuses the step to 2048, keeping its rows. A refused or
/// failed growth leaves the buffer as it was. The array is kept with the C
/// allocator so that a long history can grow without being copied.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

/// The messages of the buffers, shared by every sample type.
namespace signals_data {
[[noreturn]] void throwTooLarge();
[[noreturn]] void throwOutOfMemory();
[[noreturn]] void throwChangedSignalCount();
/// Asks the system to back a long history with large pages, so that
/// writing it takes few page faults; a hint that may be ignored.
void adviseLargeArray(void* data, std::size_t bytes);
} // namespace signals_data

template <typename T> class SignalsData {
public:
    static constexpr uint32_t defaultMaximumBytes = 67108864;

    SignalsData() = default;
    SignalsData(const SignalsData&) = delete;
    SignalsData& operator=(const SignalsData&) = delete;

    /// The current array is not touched, even when it is larger: only its next growth is refused.
    void setMaximumBytes(uint32_t bytes) { m_maxBytes = bytes; }
    uint32_t getMaximumBytes() const { return m_maxBytes; }

    /// Allocates n signals × rows, keeping the first rows of a dimensioned
    /// buffer. n or rows 0 empties the buffer. A current row beyond the new
    /// capacity becomes row 0.
    void setDimensions(uint32_t n, uint32_t rows) {
        if (n == 0 || rows == 0) {
            clear();
            return;
        }
        if (m_numSignals != 0) {
            if (n != m_numSignals) {
                signals_data::throwChangedSignalCount();
            }
            if (rows == m_capacity) {
                return;
            }
        }
        const uint64_t samples = uint64_t(n) * rows;
        if (samples * sizeof(T) > m_maxBytes) {
            signals_data::throwTooLarge();
        }
        // Large arrays grow in place where the system can remap their pages,
        // so that doubling a long history copies nothing.
        T* data = static_cast<T*>(std::realloc(m_data.get(), samples * sizeof(T)));
        if (!data) {
            signals_data::throwOutOfMemory();
        }
        (void)m_data.release();
        m_data.reset(data);
        signals_data::adviseLargeArray(data, samples * sizeof(T));
        m_numSignals = n;
        m_capacity = rows;
        if (m_currentRowIndex >= rows) {
            m_currentRowIndex = 0;
        }
        m_currentRow = m_data.get() + std::size_t(m_currentRowIndex) * n;
    }

    void clear() {
        m_data.reset();
        m_numSignals = 0;
        m_capacity = 0;
        m_currentRowIndex = 0;
        m_currentRow = nullptr;
    }

    void clearRow(uint32_t row) {
        std::fill_n(m_data.get() + std::size_t(row) * m_numSignals, m_numSignals, T());
    }

    /// Makes row r the current row, growing the buffer first when r is beyond it.
    void setCount(uint32_t row) {
        if (row >= m_capacity) {
            growFor(row);
        }
        if (m_numSignals == 0) {
            return;
        }
        m_currentRowIndex = row;
        m_currentRow = m_data.get() + std::size_t(row) * m_numSignals;
    }

    /// Grows an empty or full buffer so that the row after the current one
    /// exists; nothing when it already does. Owners call it on all their
    /// buffers before they `advance` any of them.
    void reserveNextRow() {
        if (m_numSignals != 0 && m_currentRowIndex + 1 >= m_capacity) {
            growFor(m_currentRowIndex + 1);
        }
    }
    /// Moves to the next row, which `reserveNextRow` made sure exists.
    void advance() {
        if (m_numSignals != 0) {
            ++m_currentRowIndex;
            m_currentRow += m_numSignals;
        }
    }

    T* getCurrentRow() const { return m_currentRow; }
    const T* getData() const { return m_data.get(); }
    T* getData() { return m_data.get(); }
    const T* getRow(uint32_t row) const { return m_data.get() + std::size_t(row) * m_numSignals; }
    T* getRow(uint32_t row) { return m_data.get() + std::size_t(row) * m_numSignals; }
    uint32_t getNumSignals() const { return m_numSignals; }
    uint32_t getCapacity() const { return m_capacity; }
    uint32_t getCurrentRowIndex() const { return m_currentRowIndex; }

private:
    void growFor(uint32_t row) {
        const uint64_t wanted =
            m_capacity == 0 ? std::max<uint64_t>(16, 2 * uint64_t(row)) : 2 * uint64_t(m_capacity);
        if (wanted > UINT32_MAX) {
            signals_data::throwTooLarge();
        }
        setDimensions(m_numSignals, static_cast<uint32_t>(wanted));
    }

    uint32_t m_maxBytes = defaultMaximumBytes;
    uint32_t m_numSignals = 0;
    uint32_t m_capacity = 0;
    struct Free {
        void operator()(T* data) const { std::free(data); }
    };
    static_assert(std::is_trivially_copyable_v<T>, "samples are moved by realloc");
    std::unique_ptr<T, Free> m_data;
    T* m_currentRow = nullptr;
    uint32_t m_currentRowIndex = 0;
};
