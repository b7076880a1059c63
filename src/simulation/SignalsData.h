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
/// doubles, and where the doubled size would pass the byte limit the last
/// growth takes the rows that still fit. With a limit of 5096 bytes a float
/// buffer of one signal grows from 1024 rows to 1274, and only then refuses
/// to grow; a refused or failed growth leaves the buffer as it was.
///
/// Memory: a small array lives with the C allocator; a large one in address
/// space reserved up to the byte limit at once, backed by large pages where
/// the system offers them, so that a long history grows in place without
/// being copied and takes one page fault per large page. `clearKeepingMemory`
/// empties the buffer but keeps what it had reserved and written, so that
/// the owner's next history of that size touches no fresh page;
/// `freshBytes` tells where a run will still meet fresh pages, for a helper
/// to commit them ahead of it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

/// The messages of the buffers, shared by every sample type.
namespace signals_data {
[[noreturn]] void throwTooLarge();
[[noreturn]] void throwOutOfMemory();
[[noreturn]] void throwChangedSignalCount();
/// Arrays from this size on live in reserved address space.
constexpr std::size_t reservedArrayBytes = std::size_t(4) << 20;
/// Reserves at least `bytes` of address space, aligned to and backed by
/// large pages where the system offers them; `reserved` gets the size
/// reserved. Null when the system has no such reservation or refuses it.
void* reserve(std::size_t bytes, std::size_t& reserved);
/// Makes a reservation hold at least `bytes`, moving it where it must
/// (pages move, nothing is copied); null when refused, the old one intact.
void* extend(void* data, std::size_t& reserved, std::size_t bytes);
void release(void* data, std::size_t reserved);
/// Copies a row into a long history past the cache, which would otherwise
/// first read every line it then overwrites; `streamCopied` makes the copies
/// of an instant visible before the next one starts.
void streamCopy(void* to, const void* from, std::size_t bytes);
void streamCopied();
} // namespace signals_data

template <typename T> class SignalsData {
public:
    static constexpr uint32_t defaultMaximumBytes = 67108864;

    SignalsData() = default;
    ~SignalsData() { releaseArray(); }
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
        makeRoom(samples * sizeof(T),
                 std::min<std::size_t>(std::size_t(m_numSignals) * m_capacity, std::size_t(samples)) *
                     sizeof(T));
        m_numSignals = n;
        m_capacity = rows;
        if (m_currentRowIndex >= rows) {
            m_currentRowIndex = 0;
        }
        m_currentRow = m_data + std::size_t(m_currentRowIndex) * n;
    }

    void clear() {
        releaseArray();
        clearKeepingMemory();
    }

    /// Empties the buffer but keeps its array for the next dimensions.
    void clearKeepingMemory() {
        noteWritten();
        m_numSignals = 0;
        m_capacity = 0;
        m_currentRowIndex = 0;
        m_currentRow = nullptr;
    }

    void clearRow(uint32_t row) { std::fill_n(m_data + std::size_t(row) * m_numSignals, m_numSignals, T()); }

    /// Makes row r the current row, growing the buffer first when r is beyond it.
    void setCount(uint32_t row) {
        noteWritten();
        if (row >= m_capacity) {
            growFor(row);
        }
        if (m_numSignals == 0) {
            return;
        }
        m_currentRowIndex = row;
        m_currentRow = m_data + std::size_t(row) * m_numSignals;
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
    const T* getData() const { return m_data; }
    T* getData() { return m_data; }
    const T* getRow(uint32_t row) const { return m_data + std::size_t(row) * m_numSignals; }
    T* getRow(uint32_t row) { return m_data + std::size_t(row) * m_numSignals; }
    uint32_t getNumSignals() const { return m_numSignals; }
    uint32_t getCapacity() const { return m_capacity; }
    uint32_t getCurrentRowIndex() const { return m_currentRowIndex; }

    /// Gives the array the space that rows up to `rows` take, within the
    /// limit, now rather than at growths in the middle of a run: it moves an
    /// array of the C allocator into reserved space, and widens a
    /// reservation (after a raised limit), so that the run can have all its
    /// fresh pages committed ahead of it at addresses that stay. The
    /// capacity stays; where there is no such space nothing changes.
    void reserveRows(uint32_t rows) {
        const std::size_t kept = std::size_t(m_numSignals) * m_capacity * sizeof(T);
        const std::size_t bytes =
            std::min<std::size_t>(std::size_t(rows) * m_numSignals * sizeof(T), m_maxBytes);
        if (bytes <= std::max(kept, m_reserved)) {
            return;
        }
        if (m_mapped) {
            if (void* moved =
                    signals_data::extend(m_data, m_reserved, std::max<std::size_t>(bytes, m_maxBytes))) {
                m_data = static_cast<T*>(moved);
            }
        } else if (bytes < signals_data::reservedArrayBytes || !moveToReserved(bytes, kept)) {
            return;
        }
        m_currentRow = m_data + std::size_t(m_currentRowIndex) * m_numSignals;
    }

    /// Where rows [first, last) lie in pages never written, as byte offsets
    /// from `getData()`, within the byte limit: what a run writing them may
    /// have committed ahead of it. Empty for an array of the C allocator,
    /// and for one that a growth up to the limit would move, whose address
    /// a helper could not keep.
    std::pair<std::size_t, std::size_t> freshBytes(uint32_t first, uint32_t last) const {
        if (!m_mapped || m_numSignals == 0 || m_maxBytes > m_reserved) {
            return {0, 0};
        }
        const std::size_t rowBytes = std::size_t(m_numSignals) * sizeof(T);
        const std::size_t begin = std::max({m_written, std::size_t(first) * rowBytes, currentRowEnd()});
        const std::size_t end = std::min(std::size_t(last) * rowBytes, m_maxBytes / rowBytes * rowBytes);
        return begin < end ? std::pair(begin, end) : std::pair<std::size_t, std::size_t>(0, 0);
    }

private:
    /// The bytes up to the end of the current row, which its owner writes.
    std::size_t currentRowEnd() const {
        return m_numSignals == 0 ? 0 : (std::size_t(m_currentRowIndex) + 1) * m_numSignals * sizeof(T);
    }
    void noteWritten() { m_written = std::max(m_written, currentRowEnd()); }

    void growFor(uint32_t row) {
        noteWritten();
        uint64_t wanted =
            m_capacity == 0 ? std::max<uint64_t>(16, 2 * uint64_t(row)) : 2 * uint64_t(m_capacity);
        if (m_numSignals != 0) {
            // The limit the user set is the limit: the last step takes what still fits.
            const uint64_t fitting =
                std::min<uint64_t>(m_maxBytes / (uint64_t(m_numSignals) * sizeof(T)), UINT32_MAX);
            if (wanted > fitting && fitting > row) {
                wanted = fitting;
            }
        }
        if (wanted > UINT32_MAX) {
            signals_data::throwTooLarge();
        }
        setDimensions(m_numSignals, static_cast<uint32_t>(wanted));
    }

    /// Makes the array hold `bytes`, keeping its first `kept` bytes; throws
    /// "Out of memory." and keeps the old array when that fails.
    void makeRoom(std::size_t bytes, std::size_t kept) {
        if (bytes <= m_reserved) {
            return;
        }
        if (m_mapped) {
            void* moved = signals_data::extend(m_data, m_reserved, std::max<std::size_t>(bytes, m_maxBytes));
            if (!moved) {
                signals_data::throwOutOfMemory();
            }
            m_data = static_cast<T*>(moved);
            return;
        }
        if (bytes >= signals_data::reservedArrayBytes && moveToReserved(bytes, kept)) {
            return;
        }
        T* data = static_cast<T*>(std::realloc(m_data, bytes));
        if (!data) {
            signals_data::throwOutOfMemory();
        }
        m_data = data;
        m_reserved = bytes;
    }

    /// Moves an array of the C allocator into space reserved up to the
    /// byte limit, keeping its first `kept` bytes; false when there is none.
    bool moveToReserved(std::size_t bytes, std::size_t kept) {
        std::size_t reserved = 0;
        void* fresh = signals_data::reserve(std::max<std::size_t>(bytes, m_maxBytes), reserved);
        if (!fresh) {
            return false;
        }
        if (m_data) {
            std::memcpy(fresh, m_data, kept);
        }
        std::free(m_data);
        m_data = static_cast<T*>(fresh);
        m_reserved = reserved;
        m_mapped = true;
        m_written = kept;
        return true;
    }

    void releaseArray() {
        if (m_mapped) {
            signals_data::release(m_data, m_reserved);
        } else {
            std::free(m_data);
        }
        m_data = nullptr;
        m_reserved = 0;
        m_mapped = false;
        m_written = 0;
    }

    uint32_t m_maxBytes = defaultMaximumBytes;
    uint32_t m_numSignals = 0;
    uint32_t m_capacity = 0;
    static_assert(std::is_trivially_copyable_v<T>, "samples are moved by realloc");
    /// Owned: from the C allocator, or a reservation when `m_mapped`.
    T* m_data = nullptr;
    std::size_t m_reserved = 0; ///< bytes the array can take without moving
    bool m_mapped = false;
    /// Bytes from the start of the array that were ever written, at least.
    std::size_t m_written = 0;
    T* m_currentRow = nullptr;
    uint32_t m_currentRowIndex = 0;
};
