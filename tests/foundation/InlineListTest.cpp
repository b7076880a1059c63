/*
 * Fills a list that has room for three strings inside itself with counts below, at and above that
 * room, then forces a regrowth, comparing each string both times.
 */
#include "foundation/InlineList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Long texts, so that a lost or doubled element shows up under the sanitizers.
std::string text(int i) {
    return "an element long enough to live on the heap " + std::to_string(i);
}

TEST(InlineList, KeepsItsElementsInsideThenOnTheHeap) {
    for (const int count : {0, 2, 3, 4, 7, 25}) {
        SCOPED_TRACE(count);
        InlineList<std::string, 3> list;
        for (int i = 0; i < count; ++i) {
            list.emplace_back(text(i));
        }
        ASSERT_EQ(list.size(), static_cast<std::size_t>(count));
        EXPECT_GE(list.capacity(), list.size());
        // The inline room of three must serve counts up to 3, while the fourth element must
        // already have led to a larger capacity.
        EXPECT_EQ(list.capacity() == 3, count <= 3);
        int i = 0;
        for (const std::string& element : list) {
            EXPECT_EQ(element, text(i++));
        }
        list.reserve(40);
        EXPECT_GE(list.capacity(), 40u);
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(list[static_cast<std::size_t>(k)], text(k));
        }
    }
}

} // namespace
