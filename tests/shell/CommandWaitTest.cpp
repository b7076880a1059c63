/*
 * Drives the wait for a running command on a clock that the test moves by hand, so no real time
 * passes. The control() answers go from Continue to one Terminate after stop(), and to one Kill
 * once the grace time has run out. A request to close the window either asks a question first or
 * joins a stop already under way.
 */
#include "shell/CommandWait.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

/// A wait on a clock that the test moves.
struct TimedWait {
    milliseconds now{5000};
    // Declared after now because members are initialised in this order and the lambda reads now
    // through this; a copy of a TimedWait would still read the first one's clock.
    CommandWait wait{"make all", [this] { return now; }};
};

TEST(CommandWait, TheBoxComesAfterASecondAndStopTerminatesThenKillsAfterTheGraceTime) {
    TimedWait t;
    EXPECT_FALSE(t.wait.boxDue());
    EXPECT_EQ(t.wait.control(), ProcessControl::Continue);
    t.now += milliseconds(999);
    EXPECT_FALSE(t.wait.boxDue());
    t.now += milliseconds(1);
    EXPECT_TRUE(t.wait.boxDue());
    EXPECT_EQ(t.wait.control(), ProcessControl::Continue) << "nothing ends the command unasked";

    t.now += milliseconds(3000);
    t.wait.stop();
    EXPECT_TRUE(t.wait.isStopping());
    EXPECT_EQ(t.wait.control(), ProcessControl::Terminate);
    EXPECT_EQ(t.wait.control(), ProcessControl::Continue) << "TERM goes once";
    // The stop came at 9000, so this is one millisecond short of the limit; the last move of the
    // clock reaches the limit exactly, and that already counts.
    t.now += CommandWait::graceTime - milliseconds(1);
    t.wait.stop(); // pressed again: the grace time still runs from the first press
    EXPECT_EQ(t.wait.control(), ProcessControl::Continue);
    t.now += milliseconds(1);
    EXPECT_EQ(t.wait.control(), ProcessControl::Kill);
    EXPECT_EQ(t.wait.control(), ProcessControl::Continue) << "KILL goes once";
    EXPECT_FALSE(t.wait.closeWhenEnded());
}

TEST(CommandWait, ACloseRequestAsksWhetherToStopUnlessAStopWasAskedForAlready) {
    struct Case {
        const char* name;
        bool stoppedBefore;
        bool answer; // to the question, when it is asked
        bool asked;
        bool stopping;
        bool closes;
    };
    for (const Case& c :
         {Case{"no: the command runs on, the window stays", false, false, true, false, false},
          Case{"yes: stopped, and closed when it has ended", false, true, true, true, true},
          Case{"after Stop: no question, closed at the end", true, false, false, true, true}}) {
        SCOPED_TRACE(c.name);
        TimedWait t;
        if (c.stoppedBefore) {
            t.wait.stop();
        }
        const bool asked = t.wait.closeRequested();
        EXPECT_EQ(asked, c.asked);
        if (asked) {
            t.wait.closeAnswered(c.answer);
        }
        EXPECT_EQ(t.wait.isStopping(), c.stopping);
        EXPECT_EQ(t.wait.closeWhenEnded(), c.closes);
        // Answering no leaves the command alone; either way of stopping sends Terminate here.
        EXPECT_EQ(t.wait.control(), c.stopping ? ProcessControl::Terminate : ProcessControl::Continue);
    }
    TimedWait t;
    EXPECT_EQ(
        t.wait.closeQuestion(),
        "The post-generate command is still running:\nmake all\nStop it and close Quenta when it has ended?");
}

} // namespace
