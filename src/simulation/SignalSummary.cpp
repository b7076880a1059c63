// Least and greatest values of a signal over stretches of instants, for plots.

#include "simulation/SignalSummary.h"

#include "simulation/SignalsModel.h"

#include <algorithm>
#include <limits>
#include <span>

namespace {

/// Samples read from the model in one call while a summary is built.
constexpr int32_t chunkSize = SignalSummary::blockSize * 512;

/// Resizes with an eighth to spare instead of doubling, so that a growing
/// history's summary stays a small fraction of it.
void growTo(std::vector<ValueRange>& entries, std::size_t size) {
    if (size > entries.capacity()) {
        entries.reserve(size + size / 8);
    }
    entries.resize(size);
}

/// The samples of one chunk, shared by every summary of the thread: a buffer
/// of each summary's own would keep up to a chunk for every shown signal.
std::vector<float>& scratch() {
    thread_local std::vector<float> samples;
    return samples;
}

} // namespace

ValueRange ValueRange::empty() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {inf, -inf};
}

void SignalSummary::clear() {
    m_levels.clear();
    m_count = 0;
}

ValueRange SignalSummary::scanSamples(const SignalsModel& model, int32_t signal, int32_t first,
                                      int32_t end) const {
    ValueRange r = ValueRange::empty();
    while (first < end) {
        const int32_t n = std::min(end - first, chunkSize);
        std::vector<float>& samples = scratch();
        samples.resize(std::size_t(n));
        model.getFloatValues(signal, first, std::span<float>(samples.data(), std::size_t(n)));
        for (float v : samples) {
            r.add(v);
        }
        first += n;
    }
    return r;
}

void SignalSummary::update(const SignalsModel& model, int32_t signal, int32_t from, int32_t count) {
    from = std::clamp(from, 0, m_count);
    if (count < from) {
        // The history shrank: summarise it again from the start.
        from = 0;
    }
    if (m_levels.empty()) {
        m_levels.emplace_back();
    }
    std::vector<ValueRange>& base = m_levels[0];
    const int32_t firstBlock = from / blockSize;
    const int32_t blocks = (count + blockSize - 1) / blockSize;
    growTo(base, std::size_t(blocks));
    for (int32_t start = firstBlock * blockSize; start < count; start += chunkSize) {
        const int32_t n = std::min(count - start, chunkSize);
        std::vector<float>& samples = scratch();
        samples.resize(std::size_t(n));
        model.getFloatValues(signal, start, std::span<float>(samples.data(), std::size_t(n)));
        for (int32_t k = 0; k < n; k += blockSize) {
            ValueRange r = ValueRange::empty();
            const int32_t end = std::min(n, k + blockSize);
            for (int32_t j = k; j < end; ++j) {
                r.add(samples[std::size_t(j)]);
            }
            base[std::size_t((start + k) / blockSize)] = r;
        }
    }
    m_count = count;
    rebuildParents(std::size_t(firstBlock));
}

void SignalSummary::rebuildParents(std::size_t fromEntry) {
    std::size_t level = 0;
    while (m_levels[level].size() > std::size_t(fanOut)) {
        if (m_levels.size() == level + 1) {
            m_levels.emplace_back();
        }
        const std::vector<ValueRange>& below = m_levels[level];
        std::vector<ValueRange>& above = m_levels[level + 1];
        const std::size_t size = (below.size() + fanOut - 1) / fanOut;
        growTo(above, size);
        fromEntry /= fanOut;
        for (std::size_t j = fromEntry; j < size; ++j) {
            ValueRange r = ValueRange::empty();
            const std::size_t end = std::min(below.size(), (j + 1) * fanOut);
            for (std::size_t k = j * fanOut; k < end; ++k) {
                r.add(below[k]);
            }
            above[j] = r;
        }
        ++level;
    }
    m_levels.resize(level + 1);
}

ValueRange SignalSummary::range(const SignalsModel& model, int32_t signal, int32_t first,
                                int32_t last) const {
    const int32_t end = std::min(last + 1, m_count);
    if (first >= end) {
        return ValueRange::empty();
    }
    // Blocks wholly inside the stretch; the ends outside them come from the samples.
    const int32_t firstBlock = (first + blockSize - 1) / blockSize;
    const int32_t endBlock = end / blockSize;
    if (firstBlock >= endBlock) {
        return scanSamples(model, signal, first, end);
    }
    // The whole blocks first: a partial block at either end needs its samples
    // read only when its block's extremes could widen what they gave.
    ValueRange r = ValueRange::empty();
    std::size_t p = std::size_t(firstBlock);
    std::size_t q = std::size_t(endBlock);
    for (std::size_t level = 0; p < q; ++level) {
        const std::vector<ValueRange>& entries = m_levels[level];
        const std::size_t pa = (p + fanOut - 1) / fanOut * fanOut;
        const std::size_t qb = q / fanOut * fanOut;
        if (level + 1 == m_levels.size() || pa >= qb) {
            for (std::size_t k = p; k < q; ++k) {
                r.add(entries[k]);
            }
            break;
        }
        for (std::size_t k = p; k < pa; ++k) {
            r.add(entries[k]);
        }
        for (std::size_t k = qb; k < q; ++k) {
            r.add(entries[k]);
        }
        p = pa / fanOut;
        q = qb / fanOut;
    }
    const std::vector<ValueRange>& blocks = m_levels[0];
    auto within = [&r](const ValueRange& block) {
        return block.isEmpty() || (!r.isEmpty() && block.low >= r.low && block.high <= r.high);
    };
    if (first < firstBlock * blockSize && !within(blocks[std::size_t(firstBlock - 1)])) {
        r.add(scanSamples(model, signal, first, firstBlock * blockSize));
    }
    if (endBlock * blockSize < end && !within(blocks[std::size_t(endBlock)])) {
        r.add(scanSamples(model, signal, endBlock * blockSize, end));
    }
    return r;
}

std::size_t SignalSummary::memoryBytes() const {
    std::size_t bytes = 0;
    for (const std::vector<ValueRange>& level : m_levels) {
        bytes += level.capacity() * sizeof(ValueRange);
    }
    return bytes;
}
