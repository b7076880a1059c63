/*
 * Compares a condensed record of a signal's lowest and highest values with a plain scan over the
 * samples. Each test fills a fake model, tells the summary which instants are new through update,
 * and then asks for the range of inclusive stretches. Samples that change afterwards have to be
 * announced by another update that starts at the changed instant.
 */
#include "simulation/SignalSummary.h"
#include "FakeSignalsModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The reference result, found by looking at every sample from first to last, both included. NaN
// leaves the range as it is, so a stretch of nothing but NaN stays empty.
ValueRange bruteRange(const std::vector<float>& v, int32_t first, int32_t last) {
    ValueRange r = ValueRange::empty();
    for (int32_t i = first; i <= last; ++i) {
        r.add(v[std::size_t(i)]);
    }
    return r;
}

std::vector<float> noise(int32_t n, uint32_t seed) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& x : v) {
        // The unsigned product wraps, so a seed gives the same series on every run. The remainder
        // lies in 0 to 20000, which makes values from -100 to 100.
        seed = seed * 1664525u + 1013904223u;
        x = float(int32_t(seed >> 8) % 20001 - 10000) * 0.01f;
    }
    return v;
}

} // namespace

TEST(SignalSummary, RangesMatchTheSamplesAcrossBlockAndLevelBoundaries) {
    FakeSignalsModel model;
    const int32_t n = SignalSummary::blockSize * SignalSummary::fanOut * SignalSummary::fanOut * 3 +
                      77; // and a ragged tail
    std::vector<float> values = noise(n, 7);
    values[1000] = std::numeric_limits<float>::quiet_NaN();
    values[5000] = 1e6f; // a spike inside a block, at either end of some stretches
    model.add("x", "real", 2, values);
    SignalSummary summary;
    summary.update(model, 0, 0, n);
    ASSERT_EQ(summary.count(), n);

    struct Case {
        int32_t first, last;
    };
    // Single samples, the whole history, stretches that cross an edge such as 127 to 128, and
    // stretches around the NaN at 1000 and the spike at 5000.
    const Case cases[] = {{0, 0},       {0, n - 1},      {5, 126},    {127, 128}, {100, 700},
                          {128, 639},   {1000, 1000},    {999, 1001}, {1, n - 2}, {4990, 5010},
                          {2048, 4095}, {n - 77, n - 1}, {300, 6000}, {129, 2047}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        const ValueRange expected = bruteRange(values, c.first, c.last);
        const ValueRange got = summary.range(model, 0, c.first, c.last);
        EXPECT_EQ(got.isEmpty(), expected.isEmpty());
        if (!expected.isEmpty()) {
            EXPECT_EQ(got.low, expected.low);
            EXPECT_EQ(got.high, expected.high);
        }
    }
    EXPECT_TRUE(summary.range(model, 0, 1000, 1000).isEmpty()) << "a NaN alone has no range";
    EXPECT_LT(summary.memoryBytes(), values.size() * sizeof(float) / 10);
}

TEST(SignalSummary, GrowsWithTheHistoryAndRereadsChangedInstants) {
    FakeSignalsModel model;
    std::vector<float> values = noise(1000, 3);
    model.add("x", "real", 2, values);
    SignalSummary summary;
    summary.update(model, 0, 0, 300);
    summary.update(model, 0, 300, 1000); // 700 instants arrive
    model.series[0].values[999] = 500;   // the last instant is computed again
    summary.update(model, 0, 999, 1000);
    values[999] = 500;
    const ValueRange r = summary.range(model, 0, 0, 999);
    // The noise stays within 100, so 500 can be the highest value only if instant 999 was read a
    // second time.
    EXPECT_EQ(r.high, 500);
    EXPECT_EQ(r.low, bruteRange(values, 0, 999).low);

    // A history that shrank (a restarted simulation) is summarised from the start.
    model.series[0].values.assign(10, 1.0f);
    // The first new instant, 1000, lies past the new count of 10. That is how the summary learns
    // that the history was replaced.
    summary.update(model, 0, 1000, 10);
    EXPECT_EQ(summary.count(), 10);
    EXPECT_EQ(summary.range(model, 0, 0, 9).high, 1.0f);
}
