#include "simulation/SignalsData.h"
#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

TEST(SignalsData, LastGrowthTakesTheRowsThatStillFitThenRefuses) {
    struct Case {
        const char* name;
        uint32_t maxBytes;
        uint32_t signals;
        uint32_t rows;    ///< before the growth
        uint32_t grownTo; ///< after it
    };
    const Case cases[] = {
        {"doubling would pass the limit", 5096, 1, 1024, 1274},
        {"several signals, a limit that is no multiple of a row", 3 * 4 * 100 + 11, 3, 64, 100},
        {"doubling fits exactly", 4 * 2048, 1, 1024, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignalsData<float> data;
        data.setMaximumBytes(c.maxBytes);
        data.setDimensions(c.signals, c.rows);
        data.getRow(c.rows - 1)[c.signals - 1] = 2.5f;
        data.setCount(c.rows - 1);
        data.reserveNextRow();
        EXPECT_EQ(data.getCapacity(), c.grownTo);
        EXPECT_EQ(data.getRow(c.rows - 1)[c.signals - 1], 2.5f);
        // Only a buffer that really is full refuses, and keeps its rows.
        data.setCount(c.grownTo - 1);
        if (uint64_t(c.grownTo) * 2 * c.signals * 4 > c.maxBytes) {
            EXPECT_THROW(data.reserveNextRow(), ApplicationException);
            EXPECT_EQ(data.getCapacity(), c.grownTo);
        }
    }
}

TEST(SignalsData, LongHistoriesGrowInPlaceAndKeepTheirMemoryWhenClearedForReuse) {
    SignalsData<int32_t> data;
    data.setMaximumBytes(64u << 20);
    // A small array first, then past the size where arrays live in reserved space.
    data.setDimensions(4, 1024);
    for (uint32_t r = 0; r < 1024; ++r) {
        data.getRow(r)[3] = int32_t(r);
    }
    data.setDimensions(4, 1u << 20);
    const int32_t* reserved = data.getData();
    data.setDimensions(4, 4u << 20);
    EXPECT_EQ(data.getData(), reserved) << "grew by moving";
    EXPECT_EQ(data.getRow(1023)[3], 1023);
    data.getRow((4u << 20) - 1)[0] = 9;

    // Emptied for the owner's next start: the same memory, whatever the new shape.
    data.clearKeepingMemory();
    EXPECT_EQ(data.getCapacity(), 0u);
    EXPECT_EQ(data.getNumSignals(), 0u);
    EXPECT_EQ(data.getCurrentRow(), nullptr);
    data.setDimensions(7, 1024);
    EXPECT_EQ(data.getData(), reserved);
    EXPECT_EQ(data.getCurrentRow(), data.getRow(0));
    data.setCount(2000);
    EXPECT_EQ(data.getCapacity(), 2048u);
    EXPECT_EQ(data.getData(), reserved);

    // A plain clear gives the memory back.
    data.clear();
    EXPECT_EQ(data.getData(), nullptr);
}

TEST(SignalsData, LongRunsFindTheirArrayInReservedSpaceAndItsUnwrittenPagesBelowTheLimit) {
    using Bytes = std::pair<std::size_t, std::size_t>;
    constexpr std::size_t kib = 1024;
    SignalsData<int32_t> data; // rows of 1 KiB
    data.setMaximumBytes(10000 * kib);
    data.setDimensions(256, 1024);
    data.getRow(1023)[255] = 7;
    // Runs that stay below the size of reserved space keep the C allocator's array.
    data.reserveRows(4000);
    EXPECT_EQ(data.freshBytes(1, 4000), Bytes(0, 0));
    // A longer one has it moved into reserved space now, rows and capacity kept.
    data.reserveRows(5000);
    EXPECT_EQ(data.getCapacity(), 1024u);
    EXPECT_EQ(data.getRow(1023)[255], 7);
    EXPECT_EQ(data.freshBytes(1, 5000), Bytes(1024 * kib, 5000 * kib));
    const int32_t* reserved = data.getData();
    data.setDimensions(256, 4096);
    EXPECT_EQ(data.getData(), reserved);
    EXPECT_EQ(data.freshBytes(1, 20000), Bytes(1024 * kib, 10000 * kib));
    // The next history, in rows of half a KiB, meets fresh pages only past this one's.
    data.setCount(3000);
    data.clearKeepingMemory();
    data.setDimensions(128, 1024);
    EXPECT_EQ(data.freshBytes(1, 100000), Bytes(3001 * kib, 10000 * kib));
    // A raised limit lets a growth move the array: no address to commit
    // ahead, until the run has the array widened first.
    data.setMaximumBytes(20000 * kib);
    EXPECT_EQ(data.freshBytes(1, 100000), Bytes(0, 0));
    data.reserveRows(100000);
    EXPECT_EQ(data.freshBytes(1, 100000), Bytes(3001 * kib, 20000 * kib));
    EXPECT_EQ(data.getCurrentRow(), data.getRow(0));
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
