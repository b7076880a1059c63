#include "compiler/PlaceSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

/// The first element of `reference` at or after `from`, as PlaceSet answers it.
std::size_t expectedFirst(const std::set<std::size_t>& reference, std::size_t from) {
    const auto found = reference.lower_bound(from);
    return found == reference.end() ? PlaceSet::none : *found;
}

// Sizes around the word and level boundaries (64, 4096, 262144): the summary
// bits of every level must stay in step with the places below them.
TEST(PlaceSet, AnswersAsAnOrderedSetAcrossWordAndLevelBoundaries) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                   std::size_t{4097}, std::size_t{300000}}) {
        SCOPED_TRACE(size);
        PlaceSet places;
        places.reset(size);
        std::set<std::size_t> reference;
        std::mt19937 random(static_cast<unsigned>(size));
        std::uniform_int_distribution<std::size_t> anyPlace(0, size - 1);
        EXPECT_EQ(places.firstFrom(0), PlaceSet::none);
        for (int step = 0; step < 20000; ++step) {
            const std::size_t place = anyPlace(random);
            // Mostly inserts while small, so that the set fills and empties again.
            if (random() % 3 != 0) {
                places.insert(place);
                reference.insert(place);
            } else if (!reference.empty()) {
                const std::size_t present = expectedFirst(reference, place) == PlaceSet::none
                                                ? *reference.begin()
                                                : expectedFirst(reference, place);
                places.erase(present);
                reference.erase(present);
            }
            const std::size_t from = anyPlace(random);
            ASSERT_EQ(places.firstFrom(from), expectedFirst(reference, from)) << "step " << step;
        }
        EXPECT_EQ(places.firstFrom(size), PlaceSet::none);
        // Emptied again, every level must be clear.
        for (const std::size_t place : reference) {
            places.erase(place);
        }
        EXPECT_EQ(places.firstFrom(0), PlaceSet::none);
    }
}

TEST(PlaceSet, ErasingAnAbsentPlaceKeepsItsNeighbours) {
    PlaceSet places;
    places.reset(5000);
    places.insert(70);
    places.insert(4500);
    places.erase(71);
    places.erase(4100);
    EXPECT_EQ(places.firstFrom(0), 70u);
    EXPECT_EQ(places.firstFrom(71), 4500u);
    places.erase(70);
    EXPECT_EQ(places.firstFrom(0), 4500u);
}

} // namespace
