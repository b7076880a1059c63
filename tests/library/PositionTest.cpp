/*
 * Checks that quarter turns lead from one side to the next, and that Middle and UpRight turn into
 * Free.
 */
#include "library/Position.h"

#include <gtest/gtest.h>

TEST(Position, QuarterTurns) {
    using P = Position;
    EXPECT_EQ(turnClockwise(P::Up), P::Right);
    EXPECT_EQ(turnClockwise(P::Left), P::Up);
    EXPECT_EQ(turnCounterClockwise(P::Up), P::Left);
    EXPECT_EQ(turnCounterClockwise(P::Down), P::Right);
    EXPECT_EQ(turnClockwise(P::Middle), P::Free);
    EXPECT_EQ(turnCounterClockwise(P::UpRight), P::Free);
}
