/*
 * Checks wire geometry by comparing exact point lists, first for the bare routing function and
 * then for connections between pins of placed block instances. Routes are turned into text such as
 * "(0,0)(50,0)", so expectations are plain literals and a failure shows both routes whole. A Sheet
 * supplies the pins and owns the instances behind them, so it has to be declared before the
 * connections that point into it. After a block moves, its connection keeps the old points until
 * it is marked with setNeedsRouting and routed again, and the tests follow that order.
 */
#include "ElementFixtures.h"

#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"

#include <gtest/gtest.h>

#include <sstream>

using fixtures::makeBlock;

namespace {

// The start gets a stub of 16 in all cases; only the target's stub can be chosen, and the cases
// that end at a bare point pass 0 for it. routeWire fills the front of points and returns how many
// of them count, so the entries past n are cut off before the comparison.
std::vector<Point> routed(int32_t x1, int32_t y1, Position dir1, int32_t x2, int32_t y2, Position dir2,
                          int32_t stub2 = 16) {
    Connection::Points points{};
    const int n = Connection::routeWire(points, x1, y1, dir1, x2, y2, dir2, 16, stub2);
    return {points.begin(), points.begin() + n};
}

// Returns a copy, so a route taken before moveSegment can be compared with the one after it.
std::vector<Point> pointsOf(const Connection& connection) {
    std::vector<Point> points;
    for (int i = 0; i < connection.getCount(); ++i) {
        points.push_back(connection.getPoint(i));
    }
    return points;
}

std::string text(const std::vector<Point>& points) {
    std::string result;
    for (const Point& p : points) {
        result += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    }
    return result;
}

std::string written(const Connection& connection) {
    std::ostringstream out;
    connection.writeXml(out, "   ");
    return out.str();
}

/// A 32 × 32 block with a pin on each side: l (left, input), r (right,
/// output), u (up, input) and d (down, output).
constexpr const char* pinsBlock = R"(<block name="Pins" width="32" height="32">
   <resize allow="false"/>
   <port name="l" type="int" x="0" y="16" kind="input" dir="left"/>
   <port name="r" type="int" x="32" y="16" kind="output" dir="right"/>
   <port name="u" type="int" x="16" y="0" kind="input" dir="up"/>
   <port name="d" type="int" x="16" y="32" kind="output" dir="down"/>
</block>)";

/// Block instances placed so that their pins sit where a test wants them.
struct Sheet {
    std::shared_ptr<Block> block = makeBlock(pinsBlock);
    // Held by pointer so that growing the vector moves the pointers and not the instances: ports
    // handed out by earlier pinAt calls stay valid until the vector is cleared or the sheet is
    // destroyed.
    std::vector<std::unique_ptr<BlockInstance>> instances;

    /// An instance placed so that its pin `port` has its wire end at (x, y).
    PortInstance* pinAt(const char* port, int32_t x, int32_t y) {
        // The instance goes to the wanted point minus the pin's offset in the block: pin r, at
        // (32, 16) in the block, asked for at (100, 48) puts the corner at (68, 32). The name has
        // to be one the block defines.
        const Port& definition = *block->findPort(port);
        // Instances are named b0, b1 and so on by their count at this moment, and the XML tests
        // rely on these names. After a clear the numbering starts at b0 again.
        instances.push_back(std::make_unique<BlockInstance>("b" + std::to_string(instances.size()), block,
                                                            x - definition.getX(), y - definition.getY()));
        return instances.back()->findPort(port);
    }
};

} // namespace

TEST(WireRouter, TableOfShapes) {
    struct Case {
        const char* name;
        std::vector<Point> route;
        const char* expected;
    };
    using P = Position;
    // Two facing pins with room between them meet in the middle, so 0 and 100 turn at x 50. In the
    // too close case the stubs end at x 16 and 20 - 16 = 4, past each other, so the wire crosses
    // back at half height, y 20. Behind the start both ends lie at y 0, half height would run back
    // over them, and the crossing goes to y 16 instead. A pin approached from its far side is
    // overshot by its stub, as in -50 - 16 = -66.
    const Case cases[] = {
        {"straight across", routed(0, 0, P::Right, 100, 0, P::Left), "(0,0)(100,0)"},
        {"one step down", routed(0, 0, P::Right, 100, 40, P::Left), "(0,0)(50,0)(50,40)(100,40)"},
        {"too close for a step", routed(0, 0, P::Right, 20, 40, P::Left),
         "(0,0)(16,0)(16,20)(4,20)(4,40)(20,40)"},
        {"behind the start", routed(0, 0, P::Right, -40, 0, P::Left),
         "(0,0)(16,0)(16,16)(-56,16)(-56,0)(-40,0)"},
        {"up to a pin facing down", routed(0, 0, P::Up, 40, -100, P::Down), "(0,0)(0,-50)(40,-50)(40,-100)"},
        {"up to a pin facing up", routed(0, 0, P::Up, 40, -100, P::Up), "(0,0)(0,-116)(40,-116)(40,-100)"},
        {"corner into a pin from above", routed(0, 0, P::Right, 100, 50, P::Up), "(0,0)(100,0)(100,50)"},
        {"corner into a pin from below", routed(0, 0, P::Right, 100, -50, P::Down), "(0,0)(100,0)(100,-50)"},
        {"over the top into a pin facing up", routed(0, 0, P::Right, 100, -50, P::Up),
         "(0,0)(50,0)(50,-66)(100,-66)(100,-50)"},
        {"under into a pin facing down", routed(0, 0, P::Right, 100, 50, P::Down),
         "(0,0)(50,0)(50,66)(100,66)(100,50)"},
        {"leftwards", routed(0, 0, P::Left, -100, 40, P::Right), "(0,0)(-50,0)(-50,40)(-100,40)"},
        {"downwards", routed(0, 0, P::Down, 40, 100, P::Up), "(0,0)(0,50)(40,50)(40,100)"},
        {"to a bare point ahead", routed(0, 0, P::Right, 100, 50, P::Free, 0), "(0,0)(100,0)(100,50)"},
        {"to a bare point behind", routed(0, 0, P::Right, -50, 30, P::Free, 0), "(0,0)(16,0)(16,30)(-50,30)"},
        // Directions the table has no frame or shape for still give a route.
        {"start without a side, target right of it", routed(0, 0, P::Free, 100, 40, P::Left),
         "(0,0)(50,0)(50,40)(100,40)"},
        {"start in the middle, target left of it", routed(0, 0, P::Middle, -100, 40, P::Right),
         "(0,0)(-50,0)(-50,40)(-100,40)"},
        {"start up-left leaves upwards", routed(0, 0, P::UpLeft, 40, -100, P::Down),
         "(0,0)(0,-50)(40,-50)(40,-100)"},
        {"target up-left counts as free", routed(0, 0, P::Right, 100, 40, P::UpLeft), "(0,0)(100,0)(100,40)"},
        {"target out of range counts as free", routed(0, 0, P::Right, 100, 0, static_cast<P>(42)),
         "(0,0)(100,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.route), c.expected);
    }
}

// The vertical run is routed in the middle, at (32 + 100) / 2 = 66. Sliding it to 80 takes it off
// that middle, so a position that was kept can be told from a fresh route in the later steps.
TEST(ConnectionRoute, KeepsASlidSegmentWhileTheShapeHolds) {
    Sheet sheet;
    PortInstance* from = sheet.pinAt("r", 32, 16);
    PortInstance* to = sheet.pinAt("l", 100, 48);
    Connection connection("n", from, to);
    EXPECT_EQ(text(pointsOf(connection)), "(32,16)(66,16)(66,48)(100,48)");
    // Orientation 1 is a vertical run and 0 a horizontal one; a run whose ends coincide gives 2,
    // as the next test shows.
    EXPECT_EQ(connection.getSegmentOrientation(1), 1);

    // A vertical run takes only the x it is given; the y of 0 has no effect.
    connection.moveSegment(1, 80, 0);
    EXPECT_EQ(text(pointsOf(connection)), "(32,16)(80,16)(80,48)(100,48)");

    // move takes a distance, not a place: the pin goes from y 48 to 68.
    to->getInstance()->move(0, 20);
    connection.setNeedsRouting();
    connection.route();
    EXPECT_EQ(text(pointsOf(connection)), "(32,16)(80,16)(80,68)(100,68)") << "the slid x survives";

    // Still marked? No: route() without a mark changes nothing.
    to->getInstance()->move(0, 20);
    connection.route();
    EXPECT_EQ(text(pointsOf(connection)), "(32,16)(80,16)(80,68)(100,68)");

    // Moving the start far right makes a six-point loop: routed afresh.
    from->getInstance()->move(150, 0);
    connection.setNeedsRouting();
    connection.route();
    // The start pin is now at x 182 and its stub ends at 198, while the target's stub ends at 100
    // - 16 = 84. The four-point shape no longer fits, so the slid 80 is dropped. The last point
    // also picks up y 88 from the move that the unmarked route() ignored.
    EXPECT_EQ(connection.getCount(), 6);
    EXPECT_EQ(connection.getPoint(0), (Point{182, 16}));
    EXPECT_EQ(connection.getPoint(5), (Point{100, 88}));
}

TEST(ConnectionRoute, SlidSegmentsKeepTheirStubs) {
    Sheet sheet;
    Connection connection("n", sheet.pinAt("r", 32, 16), sheet.pinAt("l", 100, 48));
    // A slide is clamped to leave both stubs whole: 40 would leave only 8 at the start, so the run
    // stops at 32 + 16 = 48. The slide to 95 stops at 100 - 16 = 84 in the same way.
    connection.moveSegment(1, 40, 0);
    EXPECT_EQ(text(pointsOf(connection)), "(32,16)(48,16)(48,48)(100,48)") << "16 units out of the start";
    connection.moveSegment(1, 95, 0);
    EXPECT_EQ(text(pointsOf(connection)), "(32,16)(84,16)(84,48)(100,48)") << "16 units before the target";

    const std::string before = text(pointsOf(connection));
    connection.moveSegment(0, 60, 60);
    connection.moveSegment(2, 60, 60);
    EXPECT_EQ(text(pointsOf(connection)), before) << "the first and the last segment never move";
    EXPECT_EQ(connection.getSegmentOrientation(0), 0);
    EXPECT_EQ(connection.getSegmentOrientation(2), 0);

    // Two turns on one point: the segment between them has no length.
    Connection twice("t", sheet.pinAt("r", 224, 304), sheet.pinAt("u", 240, 272));
    EXPECT_EQ(text(pointsOf(twice)), "(224,304)(240,304)(240,256)(240,256)(240,272)");
    EXPECT_EQ(twice.getSegmentOrientation(2), 2);
    // The points no longer tell this run's direction, yet it slides as the horizontal run its
    // place in the shape makes it: both turns take y 200 and the x of 300 is ignored. Taking the x
    // instead would tilt the vertical runs on either side.
    twice.moveSegment(2, 300, 200);
    EXPECT_EQ(text(pointsOf(twice)), "(224,304)(240,304)(240,200)(240,200)(240,272)");
}

TEST(ConnectionRoute, SlidingKeepsEveryRunSquareAndReadsBackTheSame) {
    // Every pair of pin sides, targets around the stub lengths (where routes
    // get runs of no length: right at (0, 0) to a pin facing up at (16, -48)
    // turns at (16, -64) twice), every inner segment slid both ways.
    const char* const pins[] = {"r", "l", "u", "d"};
    const int32_t offsets[] = {-48, -17, -16, -15, -1, 0, 1, 15, 16, 17, 48};
    // Given as x and y alike, so the same values serve vertical and horizontal runs. Added to 200
    // they reach from 100 to 400, on both sides of the pins and well past the stubs.
    const int32_t slides[] = {-100, -1, 16, 33, 200};
    // Points that coincide count as square, so runs of no length are held to the rule as well.
    const auto square = [](Point a, Point b) { return a.x == b.x || a.y == b.y; };
    int slid = 0;
    Sheet sheet;
    for (const char* start : pins) {
        for (const char* end : pins) {
            for (const int32_t u : offsets) {
                for (const int32_t v : offsets) {
                    // The connection of the previous round is already destroyed here, because it
                    // lives inside the loop body. Clearing the instances while it still existed
                    // would leave it with dangling ports.
                    sheet.instances.clear();
                    Connection connection("n", sheet.pinAt(start, 200, 200),
                                          sheet.pinAt(end, 200 + u, 200 + v));
                    // With n points the segments are 0 to n - 2, and the first and the last are
                    // left out because they never move. Routes of two or three points have no
                    // inner segment and skip this loop.
                    for (int segment = 1; segment < connection.getCount() - 2; ++segment) {
                        for (const int32_t to : slides) {
                            // Slides add up: each starts from the route the previous one left
                            // behind, not from a fresh one.
                            const std::vector<Point> before = pointsOf(connection);
                            connection.moveSegment(segment, 200 + to, 200 + to);
                            const std::vector<Point> after = pointsOf(connection);
                            connection.setNeedsRouting();
                            connection.route();
                            // The pins have not moved, so routing again has to read the slid
                            // points back and return them unchanged.
                            bool kept = pointsOf(connection) == after;
                            for (size_t i = 0; i + 1 < after.size(); ++i) {
                                // A run is judged only if it was square before the slide. One
                                // index serves both routes, so this relies on a slide keeping the
                                // number of points.
                                kept = kept &&
                                       (!square(before[i], before[i + 1]) || square(after[i], after[i + 1]));
                            }
                            ASSERT_TRUE(kept) << start << " to " << end << " at " << u << "," << v
                                              << ", segment " << segment << ": " << text(before) << " -> "
                                              << text(after) << ", read back " << text(pointsOf(connection));
                            slid += after != before;
                        }
                    }
                }
            }
        }
    }
    // Guards against an empty pass: if moveSegment did nothing, the checks above would still hold.
    EXPECT_GT(slid, 1000) << slid;
}

TEST(ConnectionRoute, ShortRoutesKeepTheirEndsOnThePorts) {
    struct Case {
        const char* name;
        const char* fromPort;
        Point from;
        const char* toPort;
        Point to;
        const char* expected;
    };
    // The first pair is 10 apart, less than one stub of 16, and is still joined by a straight
    // line. The three-point route turns at (50, 16), the target's x and the start's y.
    const Case cases[] = {
        {"two points closer than a stub", "r", {32, 16}, "l", {42, 16}, "(32,16)(42,16)"},
        {"two points, vertical", "d", {50, 32}, "u", {50, 80}, "(50,32)(50,80)"},
        {"three points", "r", {32, 16}, "u", {50, 40}, "(32,16)(50,16)(50,40)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet;
        Connection connection("n", sheet.pinAt(c.fromPort, c.from.x, c.from.y),
                              sheet.pinAt(c.toPort, c.to.x, c.to.y));
        EXPECT_EQ(text(pointsOf(connection)), c.expected);
        // This second routing starts with points already stored. There is no inner run to carry
        // over, and both ends must still come out on the pins.
        connection.setNeedsRouting();
        connection.route();
        EXPECT_EQ(text(pointsOf(connection)), c.expected);
    }
}

TEST(ConnectionXml, RoundTripAndStoredPoints) {
    Sheet sheet;
    // The pins are made in separate statements because the golden text needs b0 to be the start
    // and b1 the target, and C++ does not fix the order in which function arguments are evaluated.
    PortInstance* from = sheet.pinAt("r", 32, 16);
    PortInstance* to = sheet.pinAt("l", 100, 48);
    Connection connection("a<b", from, to);
    // Takes the run off the routed 66, so an 80 after reading back can only come from the stored
    // points.
    connection.moveSegment(1, 80, 0);
    const std::string golden = R"(   <connection name="a&lt;b" port1="b0.r" port2="b1.l">
      <point x="32" y="16"/>
      <point x="80" y="16"/>
      <point x="80" y="48"/>
      <point x="100" y="48"/>
   </connection>
)";
    EXPECT_EQ(written(connection), golden);
    const Connection again(*parseXmlElement(golden), "a<b", from, to);
    EXPECT_EQ(written(again), golden) << "stored points stay while the shape holds";

    // A stored route of another length is routed afresh; a ninth point is ignored.
    const Connection other(*parseXmlElement(R"(<connection>
        <point x="1" y="1"/><point x="2" y="2"/><point x="3" y="3"/><point x="4" y="4"/>
        <point x="5" y="5"/><point x="6" y="6"/><point x="7" y="7"/><point x="8" y="8"/>
        <point x="9" y="9"/></connection>)"),
                           "n", from, to);
    EXPECT_EQ(text(pointsOf(other)), "(32,16)(66,16)(66,48)(100,48)");
}

TEST(ConnectionXml, WithoutStoredPointsIsRoutedAndStillClosed) {
    Sheet sheet;
    PortInstance* from = sheet.pinAt("r", 32, 16);
    PortInstance* to = sheet.pinAt("l", 100, 16);
    const Connection empty(*parseXmlElement("<connection/>"), "n", from, to);
    EXPECT_EQ(text(pointsOf(empty)), "(32,16)(100,16)");
    EXPECT_EQ(written(empty), "   <connection name=\"n\" port1=\"b0.r\" port2=\"b1.l\">\n"
                              "      <point x=\"32\" y=\"16\"/>\n      <point x=\"100\" y=\"16\"/>\n"
                              "   </connection>\n");
}

TEST(Connection, HitTestPortsSegmentsAndLabel) {
    Sheet sheet;
    PortInstance* from = sheet.pinAt("r", 32, 16);
    PortInstance* to = sheet.pinAt("l", 100, 48);
    Connection connection("n", from, to);
    // Both points are also just 2 units away from a run of the wire, so getting the ports back
    // shows that they win over the segments.
    EXPECT_EQ(connection.hitTest(34, 18), from);
    EXPECT_EQ(connection.hitTest(98, 50), to);
    // A run is hit from up to 5 units away: y 21 against 16 hits and 22 misses, x 61 against 66
    // hits and 60 misses. getHitSegment is read right after each hit, before the next one replaces
    // it.
    EXPECT_EQ(connection.hitTest(50, 21), &connection);
    EXPECT_EQ(connection.getHitSegment(), 0);
    EXPECT_EQ(connection.hitTest(50, 22), nullptr);
    EXPECT_EQ(connection.hitTest(61, 30), &connection);
    EXPECT_EQ(connection.getHitSegment(), 1);
    EXPECT_EQ(connection.hitTest(60, 30), nullptr);
    EXPECT_EQ(connection.hitTest(80, 43), &connection);
    EXPECT_EQ(connection.getHitSegment(), 2);
    EXPECT_EQ(connection.hitTest(0, 0), nullptr) << "the label is not hit before it is shown";
}

TEST(Connection, QueriesAndTranslate) {
    Sheet sheet;
    PortInstance* from = sheet.pinAt("r", 32, 16);
    PortInstance* to = sheet.pinAt("l", 100, 48);
    PortInstance* third = sheet.pinAt("l", 100, 148);
    // a and b meet at one pin, b and c at another, so a and c are linked only through b.
    // sharesPort looks at the two wires' own ports and does not follow such chains.
    Connection a("a", from, to);
    Connection b("b", from, third);
    Connection c("c", sheet.pinAt("r", 32, 216), third);
    Connection d("d", sheet.pinAt("r", 32, 316), sheet.pinAt("l", 100, 316));
    EXPECT_TRUE(a.hasPort(to));
    EXPECT_FALSE(a.hasPort(third));
    EXPECT_TRUE(a.touchesInstance(from->getInstance()));
    EXPECT_FALSE(a.touchesInstance(third->getInstance()));
    EXPECT_TRUE(a.sharesPort(b));
    EXPECT_TRUE(b.sharesPort(c));
    EXPECT_FALSE(a.sharesPort(c));
    EXPECT_FALSE(a.sharesPort(d));
    // The border counts as inside: this rectangle is exactly the extent of the route. Moving its
    // left side to 33 leaves out the start at x 32.
    EXPECT_TRUE(a.isInsideRect(32, 16, 100, 48));
    EXPECT_FALSE(a.isInsideRect(33, 16, 100, 48));
    // All points shift while the blocks stay where they are, so the route leaves its pins until it
    // is routed again.
    a.translate(5, -6);
    EXPECT_EQ(text(pointsOf(a)), "(37,10)(71,10)(71,42)(105,42)");
}

TEST(ConnectionJunction, WhereTwoWiresOfOneNetPart) {
    Sheet sheet;
    PortInstance* source = sheet.pinAt("r", 32, 16);
    PortInstance* near = sheet.pinAt("l", 100, 48);
    PortInstance* far = sheet.pinAt("l", 150, 98);
    Connection toNear("near", source, near); // (32,16)(66,16)(66,48)(100,48)
    Connection toFar("far", source, far);    // (32,16)(91,16)(91,98)(150,98)
    Connection farBack("back", far, source); // (150,98)(91,98)(91,16)(32,16)
    ASSERT_EQ(text(pointsOf(farBack)), "(150,98)(91,98)(91,16)(32,16)");

    struct Case {
        const char* name;
        const Connection& a;
        const Connection& b;
        bool found;
        Point point;
    };
    // Both wires leave the source along y 16; one turns off at x 66 and the other runs on to 91.
    // They part at the end of the shorter leg, whichever wire is asked and in whichever direction
    // its points are stored.
    const Case cases[] = {
        {"shorter leg first", toNear, toFar, true, {66, 16}},
        {"longer leg first", toFar, toNear, true, {66, 16}},
        {"other walks backwards", toNear, farBack, true, {66, 16}},
        {"this walks backwards", farBack, toNear, true, {66, 16}},
        {"identical routes never part", toFar, farBack, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point point{-1, -1};
        EXPECT_EQ(c.a.findJunction(c.b, point), c.found);
        // Without a junction only the return value matters; what point holds then is left open.
        if (c.found) {
            EXPECT_EQ(point, c.point);
        }
    }

    // Legs going opposite ways part at the last shared point.
    PortInstance* above = sheet.pinAt("l", 100, 2);
    Connection up("up", source, above); // (32,16)(66,16)(66,2)(100,2)
    Point point;
    ASSERT_TRUE(toNear.findJunction(up, point));
    EXPECT_EQ(point, (Point{66, 16}));

    Connection unrelated("u", sheet.pinAt("r", 32, 300), sheet.pinAt("l", 100, 300));
    EXPECT_FALSE(toNear.findJunction(unrelated, point));
}
