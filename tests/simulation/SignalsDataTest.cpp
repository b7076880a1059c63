#include "simulation/SignalsData.h"
#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string tooLarge =
    "Signals data buffer reached maximum size. Open the Options dialog (Tools|Options...) "
    "to increase the maximum buffer size and try again.";

template <typename T> std::string errorOf(SignalsData<T>& data, uint32_t n, uint32_t rows) {
    try {
        data.setDimensions(n, rows);
    } catch (const ApplicationException& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(SignalsData, ZeroSignalsOrRowsEmptiesWithoutLimitTest) {
    SignalsData<float> data;
    data.setMaximumBytes(4);
    data.setDimensions(1, 1);
    data.setDimensions(0, 1024);
    EXPECT_EQ(data.getCapacity(), 0u);
    EXPECT_EQ(data.getNumSignals(), 0u);
    data.setDimensions(5, 0);
    EXPECT_EQ(data.getCurrentRow(), nullptr);
    EXPECT_EQ(data.getMaximumBytes(), 4u);
}

TEST(SignalsData, LimitAcceptsExactSizeAndRefusesDoublingKeepingRows) {
    SignalsData<float> data;
    data.setMaximumBytes(4096);
    data.setDimensions(1, 1024);
    data.getRow(1023)[0] = 7.5f;
    data.setCount(1023);
    EXPECT_EQ(errorOf(data, 1, 2048), tooLarge);
    EXPECT_EQ(data.getCapacity(), 1024u);
    EXPECT_EQ(data.getCurrentRowIndex(), 1023u);
    EXPECT_EQ(data.getCurrentRow()[0], 7.5f);
    // The owner's step past the last row is refused the same way.
    try {
        data.reserveNextRow();
        FAIL() << "grew past the limit";
    } catch (const ApplicationException& e) {
        EXPECT_EQ(e.what(), tooLarge);
    }
    EXPECT_EQ(data.getCapacity(), 1024u);
}

TEST(SignalsData, BytesPerSampleFollowTheType) {
    SignalsData<bool> bools;
    bools.setMaximumBytes(3072);
    EXPECT_EQ(errorOf(bools, 3, 1024), "");
    SignalsData<int> ints;
    ints.setMaximumBytes(12287);
    EXPECT_EQ(errorOf(ints, 3, 1024), tooLarge);
    ints.setMaximumBytes(12288);
    EXPECT_EQ(errorOf(ints, 3, 1024), "");
}

TEST(SignalsData, ChangingSignalCountIsAnInternalError) {
    SignalsData<int> data;
    data.setDimensions(2, 16);
    EXPECT_EQ(errorOf(data, 3, 16), "Internal error in SignalsData::setDimensions(): Changed numSignals.");
    EXPECT_EQ(data.getNumSignals(), 2u);
}

TEST(SignalsData, ShrinkingBelowCurrentRowKeepsFirstRowsAndResetsCurrentRow) {
    SignalsData<int> data;
    data.setDimensions(2, 32);
    for (int r = 0; r < 32; ++r) {
        data.getRow(r)[0] = r;
        data.getRow(r)[1] = -r;
    }
    data.setCount(20);
    data.setDimensions(2, 8);
    EXPECT_EQ(data.getCurrentRowIndex(), 0u);
    EXPECT_EQ(data.getCurrentRow(), data.getRow(0));
    EXPECT_EQ(data.getRow(7)[1], -7);
}

TEST(SignalsData, GrowthDoublesAndKeepsRows) {
    SignalsData<int> data;
    data.setDimensions(1, 16);
    for (int r = 0; r < 16; ++r) {
        data.getRow(r)[0] = r * 3;
    }
    data.setCount(16);
    EXPECT_EQ(data.getCapacity(), 32u);
    EXPECT_EQ(data.getCurrentRowIndex(), 16u);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(data.getRow(r)[0], r * 3);
    }
    // Stepping row by row doubles again at the end.
    data.setCount(31);
    data.reserveNextRow();
    data.advance();
    EXPECT_EQ(data.getCapacity(), 64u);
    EXPECT_EQ(data.getCurrentRowIndex(), 32u);
    EXPECT_EQ(data.getCurrentRow(), data.getRow(32));
}

TEST(SignalsData, ClearRowZeroesOneRowOnly) {
    SignalsData<bool> data;
    data.setDimensions(3, 16);
    std::fill_n(data.getData(), 3 * 16, true);
    data.clearRow(1);
    EXPECT_TRUE(data.getRow(0)[2]);
    EXPECT_FALSE(data.getRow(1)[0] || data.getRow(1)[1] || data.getRow(1)[2]);
    EXPECT_TRUE(data.getRow(2)[0]);
}
