#pragma once
/// The least and greatest value of one signal over any stretch of instants,
/// answered without reading the stretch: a pyramid of per-block extremes kept
/// up to date as instants arrive. A plot zoomed out over millions of instants
/// asks it once per pixel column, so drawing costs time in proportion to the
/// width, not the history.
///
/// Level 0 holds the extremes of each block of `blockSize` instants; level
/// k + 1 those of each group of `fanOut` entries of level k. A stretch takes
/// the aligned middle from the highest level that fits, and reads the samples
/// of a partial block at either end only when that block's extremes lie
/// outside what the middle gave. With 64-instant blocks the summary of a real
/// signal takes about 4% of its history (of a bool history, about 16%).
///
/// NaN values are skipped everywhere; a block with nothing but NaN holds the
/// empty range (least above greatest). The summary owns only its extremes;
/// it reads samples through the `SignalsModel` it is handed, which must stay
/// the same between `clear` calls.

#include <cstdint>
#include <vector>

class SignalsModel;

/// A value range, empty while `low` > `high`.
struct ValueRange {
    float low;
    float high;

    static ValueRange empty();
    bool isEmpty() const { return low > high; }
    /// Widens by v unless v is NaN.
    void add(float v) {
        if (v < low) {
            low = v;
        }
        if (v > high) {
            high = v;
        }
    }
    void add(const ValueRange& r) {
        if (r.low < low) {
            low = r.low;
        }
        if (r.high > high) {
            high = r.high;
        }
    }
};

class SignalSummary {
public:
    static constexpr int32_t blockSize = 64;
    static constexpr int32_t fanOut = 8;

    /// Forgets everything: the next `update` reads the history from instant 0.
    void clear();
    /// Instants summarised so far.
    int32_t count() const { return m_count; }
    /// Takes instants `from` to `count` - 1 of `signal` (again) into the
    /// summary, so that values at and after `from` may have changed; earlier
    /// instants must be unchanged. A `from` beyond what is summarised means
    /// "from where the summary ends".
    void update(const SignalsModel& model, int32_t signal, int32_t from, int32_t count);
    /// The extremes of instants first to last (both included, within the
    /// summarised count); empty when they are all NaN.
    ValueRange range(const SignalsModel& model, int32_t signal, int32_t first, int32_t last) const;
    /// Bytes held by the pyramid.
    std::size_t memoryBytes() const;

private:
    ValueRange scanSamples(const SignalsModel& model, int32_t signal, int32_t first, int32_t end) const;
    void rebuildParents(std::size_t fromEntry);

    std::vector<std::vector<ValueRange>> m_levels;
    int32_t m_count = 0;
};
