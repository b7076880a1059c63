/*
 * Checks how a Port is read from and written to XML, where its wire attaches and what it draws.
 * The XML tests go through small helpers that turn text into a Port, a Port into text and a
 * refused element into its error message. The geometry tests build ports directly and ask for the
 * connection point, which depends on direction and outside symbol. The drawing tests run a port
 * against a RecordingCanvas and compare the recorded calls and the pen and brush left behind.
 */
#include "library/Port.h"

#include "foundation/Log.h"
#include "foundation/Xml.h"
#include "platform/RecordingCanvas.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <sstream>

namespace {

// The parsed element goes away when this returns, so the Port has to hold its own data by then.
Port readPort(const std::string& text) {
    const auto root = parseXmlElement(text);
    return Port(*root);
}

// The default indent of two spaces matches the golden text of the round trip test.
std::string writePort(const Port& port, const std::string& indent = "  ") {
    std::ostringstream out;
    port.writeXml(out, indent);
    return out.str();
}

std::string readError(const std::string& text) {
    return thrownText([&] { readPort(text); });
}

} // namespace

TEST(PortXml, FullPortRoundTripsThroughGoldenText) {
    Port port("a&b", "int^3", PortKind::Output, 40, -16);
    port.setSymbol(PortSymbol::Clock, 0);
    port.setSymbol(PortSymbol::Circle, 1);
    port.setDescription("the \"sum\" <x>");
    port.setDir(Position::Up);
    const std::string doc = "two\nlines & more";
    // Markup characters are escaped in the attributes and in the doc. The second doc line starts
    // at the left margin because the doc has to come back as exactly the two lines above.
    const std::string text =
        R"(  <port name="a&amp;b" type="int^3" x="40" y="-16" kind="output" symInside="clock" symOutside="circle" description="the &quot;sum&quot; &lt;x&gt;" dir="up">
     <doc>two
lines &amp; more</doc>
  </port>
)";
    const Port read = readPort(text);
    EXPECT_EQ(read.getName(), "a&b");
    EXPECT_EQ(read.getType(), "int^3");
    EXPECT_EQ(read.getKind(), PortKind::Output);
    EXPECT_EQ(read.getX(), 40);
    EXPECT_EQ(read.getY(), -16);
    EXPECT_EQ(read.getSymbol(0), PortSymbol::Clock);
    EXPECT_EQ(read.getSymbol(1), PortSymbol::Circle);
    EXPECT_EQ(read.getDescription(), "the \"sum\" <x>");
    EXPECT_EQ(read.getDir(), Position::Up);
    EXPECT_EQ(read.getDoc(), doc);
    // The getters above show that reading is right; this shows that writing restores the same
    // text, including attribute order and indentation.
    EXPECT_EQ(writePort(read), text);
}

// Symbols of None, an empty description and an empty doc are left out, and without a doc the
// element closes itself. An empty type and the default direction are still written.
TEST(PortXml, PlainPortIsOneLineWithoutOptionalAttributes) {
    const Port port("i0", "", PortKind::Input, 0, 8);
    EXPECT_EQ(writePort(port, "\t"),
              "\t<port name=\"i0\" type=\"\" x=\"0\" y=\"8\" kind=\"input\" dir=\"left\"/>\n");
    EXPECT_EQ(writePort(readPort(writePort(port))), writePort(port));
}

TEST(PortXml, ReadsDefaultsAndDirectionWords) {
    struct Case {
        const char* attributes;
        PortKind kind;
        Position dir;
    };
    // A missing or empty dir falls back to the side for the kind: right for an output, left for
    // the others. A word that is not known gives Free instead, and case matters, so UP is not up.
    const Case cases[] = {
        {R"(kind="output")", PortKind::Output, Position::Right},
        {R"(kind="inout")", PortKind::Inout, Position::Left},
        {R"(kind="acausal" dir="")", PortKind::Acausal, Position::Left},
        {R"(kind="input" dir="diagonal")", PortKind::Input, Position::Free},
        {R"(kind="input" dir="UP")", PortKind::Input, Position::Free},
        {R"(kind="output" dir="free")", PortKind::Output, Position::Free},
        {R"(kind="output" dir="middle")", PortKind::Output, Position::Middle},
        {R"(kind="input" dir="upright")", PortKind::Input, Position::UpRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const Port port = readPort(std::string(R"(<port name="a" type="int" )") + c.attributes + "/>");
        EXPECT_EQ(port.getKind(), c.kind);
        EXPECT_EQ(port.getDir(), c.dir);
        EXPECT_EQ(port.getX(), 0);
        EXPECT_EQ(port.getY(), 0);
        EXPECT_EQ(port.getSymbol(0), PortSymbol::None);
        EXPECT_EQ(port.getSymbol(1), PortSymbol::None);
        EXPECT_EQ(port.getDoc(), "");
    }
    // A number is read as far as its digits go, so 12abc gives 12. Symbol words are case sensitive
    // too, and an unknown one becomes None without an error.
    const Port odd =
        readPort(R"(<port name="a" kind="input" x="12abc" symInside="Circle" symOutside="pulse"/>)");
    EXPECT_EQ(odd.getX(), 12);
    EXPECT_EQ(odd.getSymbol(0), PortSymbol::None);
    EXPECT_EQ(odd.getSymbol(1), PortSymbol::Pulse);
}

// Unlike dir and the symbols, kind has no fallback and reading throws. A missing attribute acts as
// an empty word, which leaves nothing between the blank and the full stop.
TEST(PortXml, UnknownOrMissingKindIsRefused) {
    EXPECT_EQ(readError(R"(<port name="a" type="int"/>)"), "Unknown port kind .");
    EXPECT_EQ(readError(R"(<port name="a" kind="Input"/>)"), "Unknown port kind Input.");
}

TEST(PortXml, NamesOutsideTheirRange) {
    EXPECT_STREQ(Port::symbolName(PortSymbol::Open), "open");
    EXPECT_STREQ(Port::symbolName(static_cast<PortSymbol>(21)), "none");
    EXPECT_STREQ(Port::symbolName(static_cast<PortSymbol>(-1)), "none");
    EXPECT_STREQ(portKindName(static_cast<PortKind>(4)), "unknown");
    Port port("p", "int", PortKind::Input, 0, 0);
    port.setDir(static_cast<Position>(9));
    // Writing a direction that has no name does not fail; it puts the word unknown in the
    // attribute.
    EXPECT_NE(writePort(port).find(R"(dir="unknown")"), std::string::npos);
}

// Any outside symbol tried here moves the point 8 units along a plain direction, so 40 becomes 48
// to the right and 32 to the left. UpRight and Middle leave it where it is.
TEST(PortGeometry, ConnectionPointMovesOutByTheOutsideSymbol) {
    struct Case {
        Position dir;
        PortSymbol outside;
        int32_t x, y;
    };
    const Case cases[] = {
        {Position::Right, PortSymbol::Circle, 48, 16},   {Position::Right, PortSymbol::None, 40, 16},
        {Position::UpRight, PortSymbol::Circle, 40, 16}, {Position::Left, PortSymbol::ArrowIn, 32, 16},
        {Position::Up, PortSymbol::Digital, 40, 8},      {Position::Down, PortSymbol::Digital, 40, 24},
        {Position::Middle, PortSymbol::Digital, 40, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dir));
        Port port("o", "int", PortKind::Output, 40, 16);
        port.setDir(c.dir);
        port.setSymbol(c.outside, 1);
        port.setSymbol(PortSymbol::Clock, 0); // inside symbols never move it
        EXPECT_EQ(port.getConnectX(), c.x);
        EXPECT_EQ(port.getConnectY(), c.y);
    }
}

TEST(PortGeometry, ConnectionPointOfAPortAtTheEdgeOfTheRangeSaturates) {
    // A file may put a pin at the last coordinate there is; its wire then
    // attaches there too, and drawing it does not overflow.
    constexpr int32_t high = INT32_MAX;
    constexpr int32_t low = INT32_MIN;
    struct Case {
        Position dir;
        int32_t x, y;
        int32_t connectX, connectY;
    };
    // Each port sits on the limit that its direction points to, where adding or taking 8 would
    // overflow a signed 32-bit integer. The result has to stay on the limit.
    const Case cases[] = {
        {Position::Right, high, 0, high, 0},
        {Position::Left, low, 0, low, 0},
        {Position::Down, 0, high, 0, high},
        {Position::Up, 0, low, 0, low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dir));
        Port port("o", "int", PortKind::Output, c.x, c.y);
        port.setDir(c.dir);
        port.setSymbol(PortSymbol::Circle, 1);
        EXPECT_EQ(port.getConnectX(), c.connectX);
        EXPECT_EQ(port.getConnectY(), c.connectY);
        RecordingCanvas canvas;
        port.draw(canvas, DrawParams());
        EXPECT_FALSE(canvas.drawingLines().empty());
    }
}

TEST(PortGeometry, SymbolSidesAndDefaultDirections) {
    Port port("x", "", PortKind::Inout, 0, 0);
    EXPECT_EQ(port.getDir(), Position::Left);
    EXPECT_EQ(Port("y", "", PortKind::Output, 0, 0).getDir(), Position::Right);
    // Side 0 is inside and side 1 outside. Setting another side is ignored, and reading one gives
    // None even when side 0 holds a symbol.
    port.setSymbol(PortSymbol::Schmitt, 2);
    EXPECT_EQ(port.getSymbol(0), PortSymbol::None);
    EXPECT_EQ(port.getSymbol(1), PortSymbol::None);
    port.setSymbol(PortSymbol::Schmitt, 0);
    EXPECT_EQ(port.getSymbol(0), PortSymbol::Schmitt);
    EXPECT_EQ(port.getSymbol(-1), PortSymbol::None);
}

// The port (40, 16) at zoom 2 is the screen point (80, 32). The circle takes 8 pixels, so the pin
// starts at 88 and runs 5 further to 93. Scaling the connection point 48 by the zoom would start
// it at 96 instead.
TEST(PortDrawing, PinFollowsUnitScaleNotZoom) {
    Port port("o", "int", PortKind::Output, 40, 16);
    port.setSymbol(PortSymbol::Circle, 1);
    DrawParams params;
    params.scaleX = 2;
    params.scaleY = 2;
    RecordingCanvas canvas;
    port.draw(canvas, params);
    const std::vector<std::string> lines = canvas.drawingLines();
    // Stops the test here if there are too few calls, since the lines below index the first three.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "moveTo 88,32");
    EXPECT_EQ(lines[1], "lineTo 93,32");
    // The outside symbol sits at the port point, not at the connection point.
    EXPECT_EQ(lines[2], "ellipse 80,28,88,36");
    EXPECT_EQ(canvas.getPenColor(), 0u);
    EXPECT_EQ(canvas.getBrushColor(), 0xFFFFFFu);
}

TEST(PortDrawing, DirectionsAndOverrides) {
    struct Case {
        Position dir;
        std::vector<std::string> lines;
    };
    // The offset of 2 turns (10, 20) into (12, 22), and the pin is 5 * 2 = 10 long at unit scale
    // 2, so upwards it ends at 22 - 10 = 12. UpLeft and Free set the start but draw no line.
    const Case cases[] = {
        {Position::Up, {"moveTo 12,22", "lineTo 12,12"}},
        {Position::Left, {"moveTo 12,22", "lineTo 2,22"}},
        {Position::Down, {"moveTo 12,22", "lineTo 12,32"}},
        {Position::UpLeft, {"moveTo 12,22"}},
        {Position::Free, {"moveTo 12,22"}},
    };
    DrawParams params;
    params.unitScale = 2;
    params.offsetX = 2;
    params.offsetY = 2;
    params.overrideLineColor = true;
    params.lineColor = 0xFF0000;
    params.overridePenWidth = true;
    params.penWidth = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dir));
        RecordingCanvas canvas;
        Port::drawPin(canvas, params, 10, 20, 10, 20, c.dir, PortSymbol::None, PortSymbol::None, 0x00FF00);
        EXPECT_EQ(canvas.drawingLines(), c.lines);
        // The override wins over the green passed to drawPin.
        EXPECT_EQ(canvas.getPenColor(), 0xFF0000u);
        EXPECT_EQ(canvas.getPenWidth(), 3);
    }
    // Without overrides the colour passed in is used, with a pen width of 1.
    RecordingCanvas plain;
    Port::drawPin(plain, DrawParams(), 0, 0, 0, 0, Position::Left, PortSymbol::None, PortSymbol::None,
                  0x00FF00);
    EXPECT_EQ(plain.getPenColor(), 0x00FF00u);
    EXPECT_EQ(plain.getPenWidth(), 1);
}
