// What placed blocks, their pins and wires put on a canvas, checked with the
// recording canvas (characters are half the font height wide there).

#include "ElementFixtures.h"

#include "platform/RecordingCanvas.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"

#include <gtest/gtest.h>

#include <algorithm>

using fixtures::makeBlock;

namespace {

// Compares whole lines, so coordinates and text must match exactly, but not where in the list the
// line stands.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Keeps the drawing order, which callers depend on: some compare the whole list and one takes the
// last entry.
std::vector<std::string> textLines(const RecordingCanvas& canvas) {
    std::vector<std::string> texts;
    for (const std::string& line : canvas.lines()) {
        if (line.starts_with("textOut")) {
            texts.push_back(line);
        }
    }
    return texts;
}

/// The pen set just before the rectangle of the block's frame graphic.
std::string penBeforeRectangle(const RecordingCanvas& canvas) {
    std::string colour;
    std::string width;
    // Each pen line replaces the one remembered, so at the first rectangle the two strings hold
    // the pen in force. A property not set by then leaves its part empty, and a drawing without a
    // rectangle gives a text that no expected pen equals.
    for (const std::string& line : canvas.lines()) {
        if (line.starts_with("penColor")) {
            colour = line;
        } else if (line.starts_with("penWidth")) {
            width = line;
        } else if (line.starts_with("rectangle")) {
            return colour + " " + width + " " + line;
        }
    }
    return "no rectangle";
}

/// A 32 × 32 block: frame, an input i0 pointing left at (0, 8) with a
/// description, an output o at (32, 16), and a constant shown at (8, 8).
constexpr const char* drawnBlock = R"(<block name="Add" width="32" height="32">
   <resize allow="true"/>
   <instancename show="false" position="up"/>
   <portnames show="false" inside="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="32"><fill fill="false"/></graphic>
   <port name="i0" type="int" x="0" y="8" kind="input" dir="left"/>
   <port name="o" type="int" x="32" y="16" kind="output" dir="right"/>
   <constant name="k" value="5" show="true" x="8" y="8"/>
</block>)";

} // namespace

TEST(BlockInstanceDraw, SelectionAndHighlightOnScreenOnly) {
    BlockInstance instance("a", makeBlock(drawnBlock), 100, 50);
    struct Case {
        const char* name;
        bool selected;
        bool highlighted;
        bool sizeBoxHighlighted;
        bool onScreen;
        float unitScale;
        const char* pen;
    };
    // The body covers (100, 50) to (132, 82), and the recorded rectangle ends one further, at
    // 133,83. Selection triples the pen and the unit scale multiplies that: 1 × 3 × 2 = 6.
    // Hovering the size box colours the frame just as hovering the block does. The printed row
    // sets all but the size box flag, and none of it may show.
    const Case cases[] = {
        {"plain", false, false, false, true, 1.0f, "penColor 0x00000000 penWidth 1 rectangle 100,50,133,83"},
        {"selected", true, false, false, true, 1.0f,
         "penColor 0x00000000 penWidth 3 rectangle 100,50,133,83"},
        {"selected, unit scale 2", true, false, false, true, 2.0f,
         "penColor 0x00000000 penWidth 6 rectangle 100,50,133,83"},
        {"highlighted", false, true, false, true, 1.0f,
         "penColor 0x00FF0000 penWidth 1 rectangle 100,50,133,83"},
        {"size box hovered", false, false, true, true, 1.0f,
         "penColor 0x00FF0000 penWidth 1 rectangle 100,50,133,83"},
        {"printed", true, true, false, false, 1.0f, "penColor 0x00000000 penWidth 1 rectangle 100,50,133,83"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One instance serves all rows, so the flags are written in each round, false included;
        // otherwise a selection would carry over into the next row.
        instance.setSelected(c.selected);
        instance.setHighlighted(c.highlighted);
        instance.getSizeBox()->setHighlighted(c.sizeBoxHighlighted);
        SchematicDrawParams params;
        params.onScreen = c.onScreen;
        params.unitScale = c.unitScale;
        RecordingCanvas canvas;
        instance.draw(canvas, params);
        EXPECT_EQ(penBeforeRectangle(canvas), c.pen);
    }
}

TEST(BlockInstanceDraw, ResizedSymbolKeepsPinLengths) {
    BlockInstance instance("a", makeBlock(drawnBlock), 100, 50);
    // resize takes the new lower right corner, not a size: 164 - 100 = 64 is twice the width of
    // 32, and 82 - 50 = 32 keeps the height.
    instance.resize(164, 82); // scale 2 × 1
    RecordingCanvas canvas;
    instance.draw(canvas, SchematicDrawParams());
    const auto lines = canvas.drawingLines();
    EXPECT_TRUE(contains(lines, "rectangle 100,50,165,83"));
    // Output pin at symbol (32, 16) is now at (164, 66); its line stays 5 pixels long.
    EXPECT_TRUE(contains(lines, "moveTo 164,66"));
    // A pin line scaled with the symbol would end at 174 instead.
    EXPECT_TRUE(contains(lines, "lineTo 169,66"));
}

TEST(BlockInstanceDraw, ConstantLabelStandsUnderItsSymbolPoint) {
    BlockInstance instance("a", makeBlock(drawnBlock), 100, 50);
    RecordingCanvas canvas;
    instance.draw(canvas, SchematicDrawParams());
    EditableText* label = instance.findConstant("k")->getLabel();
    // The anchor is the instance's corner plus the constant's place in the block: 100 + 8 and 50 +
    // 8.
    EXPECT_EQ(label->getX(), 108);
    EXPECT_EQ(label->getY(), 58);
    EXPECT_EQ(label->getName(), "5");
    // Height 10, "5" is 5 × 10 pixels, centred on the anchor.
    EXPECT_TRUE(contains(canvas.drawingLines(), "textOut 106,53 5"));
    // The point lies inside the body too, so the label takes precedence over the instance while it
    // is shown.
    EXPECT_EQ(instance.hitTest(108, 58), label);

    instance.findConstant("k")->setShow(false);
    // The canvas keeps collecting lines; without clear the label of the first drawing would still
    // be found below.
    canvas.clear();
    instance.draw(canvas, SchematicDrawParams());
    EXPECT_FALSE(contains(canvas.drawingLines(), "textOut 106,53 5"));
    EXPECT_EQ(instance.hitTest(108, 58), &instance) << "a hidden label is not hit";
}

TEST(BlockInstanceDraw, NameLabelAndBlockNamePlaces) {
    // Body (100, 50)-(132, 82). "a" at height 12 is 6 × 12; "Add" is 18 × 12.
    struct Case {
        Position position;
        Point nameAnchor;
        const char* blockName;
    };
    // The anchor is the middle of the body's side in the given direction: x 100 + 16 = 116 for up
    // and down, y 50 + 16 = 66 for left and right. The text keeps a gap of 2 from it. Above, "Add"
    // starts at 116 - 18 / 2 = 107 and 50 - 2 - 12 = 36; on the left it starts at 100 - 2 - 18 =
    // 80.
    const Case cases[] = {
        {Position::Up, {116, 50}, "textOut 107,36 Add"},
        {Position::Left, {100, 66}, "textOut 80,60 Add"},
        {Position::Right, {132, 66}, "textOut 134,60 Add"},
        {Position::Down, {116, 82}, "textOut 107,84 Add"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(positionName(c.position));
        BlockInstance instance("a", makeBlock(drawnBlock), 100, 50);
        instance.setShowName(true);
        instance.setNamePosition(c.position);
        instance.setShowBlockName(true);
        instance.setBlockNamePosition(c.position);
        RecordingCanvas canvas;
        instance.draw(canvas, SchematicDrawParams());
        EXPECT_EQ(instance.getNameLabel().getX(), c.nameAnchor.x);
        EXPECT_EQ(instance.getNameLabel().getY(), c.nameAnchor.y);
        EXPECT_EQ(instance.getNameLabel().getDir(), c.position);
        // The constant and the instance name put out text as well. The block name is drawn after
        // them, which is why the last entry is the one to check.
        EXPECT_EQ(textLines(canvas).back(), c.blockName);
    }

    BlockInstance hidden("a", makeBlock(drawnBlock), 100, 50);
    RecordingCanvas canvas;
    hidden.draw(canvas, SchematicDrawParams());
    // The point lies above the body, which begins at y 50, so only the name label could answer
    // there.
    EXPECT_EQ(hidden.hitTest(116, 45), nullptr) << "the name label stays hidden";
    SchematicDrawParams all;
    // The instance's own setting still hides the name; only the drawing parameter changes. The
    // label can be hit after this draw and not after the one before, so hitTest depends on what
    // was last drawn.
    all.showAllNames = true;
    canvas.clear();
    hidden.draw(canvas, all);
    EXPECT_TRUE(contains(canvas.drawingLines(), "textOut 113,36 a"));
    EXPECT_EQ(hidden.hitTest(116, 45), &hidden.getNameLabel());
}

TEST(PortInstanceDraw, NameLabelsBesideTheWireEnd) {
    // Ports of the instance at (100, 50): i0 wire end (100, 58), o wire end (132, 66).
    // "i0" and "o" at height 10 are 10 × 10 and 5 × 10 pixels.
    BlockInstance instance("a", makeBlock(drawnBlock), 100, 50);
    // The block definition switches port names off, and the instance overrides that here.
    instance.setShowPortNames(true);
    // Keeps the constant's "5" out of the text lists, which are compared whole.
    instance.findConstant("k")->setShow(false);
    RecordingCanvas canvas;
    instance.draw(canvas, SchematicDrawParams());
    // Outside names keep 2 away from the wire end and stand above the wire: i0 starts at 100 - 2 -
    // 10 = 88, o at 132 + 2 = 134, and their tops are at 58 - 10 = 48 and 66 - 10 = 56.
    EXPECT_EQ(textLines(canvas), (std::vector<std::string>{"textOut 88,48 i0", "textOut 134,56 o"}));

    instance.setPortNamesInside(true);
    canvas.clear();
    instance.draw(canvas, SchematicDrawParams());
    // Inside names are centred on the pin's height, 58 - 5 = 53 and 66 - 5 = 61, and lie on the
    // body's side of the wire end: i0 starts at 103 and o ends at 125 + 5 = 130.
    EXPECT_EQ(textLines(canvas), (std::vector<std::string>{"textOut 103,53 i0", "textOut 125,61 o"}));

    SchematicDrawParams noNames;
    // The drawing parameter overrules the instance, whose port names are still switched on.
    noNames.showPortNames = false;
    canvas.clear();
    instance.draw(canvas, noNames);
    EXPECT_TRUE(textLines(canvas).empty());
}

TEST(PortInstanceDraw, HighlightSquareAndHint) {
    BlockInstance instance("a", makeBlock(drawnBlock), 100, 50);
    // With the constant hidden, the port's name is the only text left, so the font colour read
    // after drawing belongs to it.
    instance.findConstant("k")->setShow(false);
    PortInstance& port = *instance.findPort("i0");
    port.setHighlighted(true);
    RecordingCanvas canvas;
    instance.draw(canvas, SchematicDrawParams());
    const auto& lines = canvas.lines();
    // The square reaches 5 to each side of the wire end at (100, 58).
    const auto square = std::find(lines.begin(), lines.end(), "rectangle 95,53,105,63");
    ASSERT_NE(square, lines.end());
    // Only the lines before the square are searched, because a clear brush set after it would come
    // too late to keep it unfilled.
    EXPECT_TRUE(contains({lines.begin(), square}, "brushStyle clear"));
    EXPECT_TRUE(contains({lines.begin(), square}, "penColor 0x00FF0000"));
    // The name shows in blue while the port is under the mouse.
    EXPECT_EQ(textLines(canvas), std::vector<std::string>{"textOut 88,48 i0"});
    EXPECT_EQ(canvas.getFontColor(), 0xFF0000u);

    // The hint takes the place of the name and brings its own colour, although the port is still
    // highlighted. It is placed by its own width: 100 - 2 - 15 = 83.
    port.setHint(true, "int", 0x0000FF);
    canvas.clear();
    instance.draw(canvas, SchematicDrawParams());
    EXPECT_EQ(textLines(canvas), std::vector<std::string>{"textOut 83,48 int"});
    EXPECT_EQ(canvas.getFontColor(), 0x0000FFu);

    SchematicDrawParams printed;
    // Highlight and hint stay set on the port, so their absence below comes from the drawing
    // parameters alone.
    printed.onScreen = false;
    printed.showPortNames = false;
    canvas.clear();
    instance.draw(canvas, printed);
    EXPECT_TRUE(textLines(canvas).empty()) << "no hints or highlight on paper";
    EXPECT_FALSE(contains(canvas.drawingLines(), "rectangle 95,53,105,63"));
}

TEST(PortInstanceDraw, DescriptionNextToThePin) {
    struct Case {
        const char* symbol;
        const char* expected;
    };
    // "sum" at height 10 is 15 × 10; the pin is at (100, 58).
    const Case cases[] = {
        {"", "textOut 102,53 sum"},
        {R"( symInside="clock")", "textOut 109,53 sum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        // The raw string stops inside the port element, so that the symbol attribute, which brings
        // its own leading space, can be added before the element and the block are closed.
        const std::string xml = std::string(R"(<block name="B" width="32" height="32"><resize allow="false"/>
            <port name="i0" type="int" x="0" y="8" kind="input" dir="left" description="sum")") +
                                c.symbol + "/></block>";
        BlockInstance instance("a", makeBlock(xml), 100, 50);
        // With both kinds of names off, the description is the only text and the whole list can be
        // compared.
        instance.setShowName(false);
        instance.setShowPortNames(false);
        RecordingCanvas canvas;
        instance.draw(canvas, SchematicDrawParams());
        // The text starts 2 to the right of the pin and is centred on its height, 58 - 10 / 2 =
        // 53. The clock symbol pushes it 7 further in, from 102 to 109.
        EXPECT_EQ(textLines(canvas), std::vector<std::string>{c.expected});

        instance.setShowPortNames(true);
        instance.setPortNamesInside(true);
        canvas.clear();
        instance.draw(canvas, SchematicDrawParams());
        EXPECT_FALSE(contains(textLines(canvas), c.expected)) << "no description under inside names";
    }
}

TEST(ConnectionDraw, PensFollowSelectionAndHighlight) {
    auto block = makeBlock(drawnBlock);
    BlockInstance a("a", block, 0, 0);
    // Pin i0 lands at y 40 + 8 = 48, below the start at 16, which gives the wire a step with its
    // turns at x (32 + 100) / 2 = 66.
    BlockInstance b("b", block, 100, 40);
    Connection wire("n", a.findPort("o"), b.findPort("i0")); // (32,16)(66,16)(66,48)(100,48)
    struct Case {
        const char* name;
        bool selected;
        bool highlighted;
        bool onScreen;
        float unitScale;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> polyline = {"moveTo 32,16", "lineTo 66,16", "lineTo 66,48",
                                               "lineTo 100,48"};
    // Builds the complete recording of one draw: colour, width, then the route. The loop compares
    // all canvas lines in order, so an extra label or pen change would fail as well.
    auto with = [&](const char* colour, const char* width) {
        std::vector<std::string> lines = {colour, width};
        lines.insert(lines.end(), polyline.begin(), polyline.end());
        return lines;
    };
    // The width is the unit scale, tripled by selection on screen, so scale 2 gives 6. The printed
    // row keeps the 2 but drops both selection and highlight.
    const Case cases[] = {
        {"plain", false, false, true, 1.0f, with("penColor 0x00000000", "penWidth 1")},
        {"selected", true, false, true, 2.0f, with("penColor 0x00000000", "penWidth 6")},
        {"highlighted", false, true, true, 1.0f, with("penColor 0x00FF0000", "penWidth 1")},
        {"printed", true, true, false, 2.0f, with("penColor 0x00000000", "penWidth 2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire.setSelected(c.selected);
        wire.setHighlighted(c.highlighted);
        SchematicDrawParams params;
        params.onScreen = c.onScreen;
        params.unitScale = c.unitScale;
        RecordingCanvas canvas;
        wire.draw(canvas, params);
        EXPECT_EQ(canvas.lines(), c.expected);
    }
}

TEST(ConnectionDraw, NameAndValueLabels) {
    auto block = makeBlock(drawnBlock);
    BlockInstance a("a", block, 0, 0);
    BlockInstance b("b", block, 100, 40);
    Connection wire("longname", a.findPort("o"), b.findPort("i0")); // (32,16)(66,16)(66,48)(100,48)
    wire.setValueText("3.5");
    struct Case {
        const char* name;
        bool names;
        bool values;
        bool nameHidden;
        std::vector<std::string> texts;
    };
    // The anchor is the middle of the first horizontal segment (49, 16),
    // pushed right so that the 40 pixel wide name clears the start: 54.
    const Case cases[] = {
        {"names", true, false, false, {"textOut 34,4 longname"}},
        {"names and values", true, true, false, {"textOut 34,4 longname", "textOut 47,16 3.5"}},
        {"values only", false, true, false, {"textOut 42,4 3.5"}},
        {"name shown elsewhere", true, true, true, {"textOut 42,16 3.5"}},
        {"neither", false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchematicDrawParams params;
        params.showSignalNames = c.names;
        params.showValues = c.values;
        // Set in each round, because one wire serves all rows.
        wire.setNameHidden(c.nameHidden);
        RecordingCanvas canvas;
        wire.draw(canvas, params);
        // The name starts at 54 - 20 = 34, which is 2 past the start of the wire. The value hangs
        // below the wire from the same anchor, at 54 - 7 = 47. When no name is drawn the anchor
        // stays at 49 and the value starts at 42. It moves up to y 4 only if signal names are off;
        // a name hidden on this wire alone leaves it below at y 16.
        EXPECT_EQ(textLines(canvas), c.texts);
        const bool labelShown = c.names && !c.nameHidden;
        // The point is 8 above the wire, out of reach of its segments, but inside the name's box.
        // A value drawn in that place does not make the label answer.
        EXPECT_EQ(wire.hitTest(50, 8) == &wire.getLabel(), labelShown);
    }
}

TEST(ConnectionDraw, LabelOfARouteWithoutHorizontalSegment) {
    const char* pins = R"(<block name="Pins" width="32" height="32"><resize allow="false"/>
        <port name="u" type="int" x="16" y="0" kind="input" dir="up"/>
        <port name="d" type="int" x="16" y="32" kind="output" dir="down"/></block>)";
    auto block = makeBlock(pins);
    // Both instances have their pins at x 34 + 16 = 50, so the route is a single vertical run.
    BlockInstance a("a", block, 34, 0);
    BlockInstance b("b", block, 34, 80);
    Connection wire("n", a.findPort("d"), b.findPort("u")); // (50,32)(50,80)
    // Stops the test if the route has another shape, since the label positions below rest on these
    // two points.
    ASSERT_EQ(wire.getCount(), 2);
    SchematicDrawParams params;
    params.showSignalNames = true;
    RecordingCanvas canvas;
    wire.draw(canvas, params);
    // With no horizontal run the anchor is the middle of the vertical one, (32 + 80) / 2 = 56, and
    // the text stands above it at 56 - 2 - 10 = 44.
    EXPECT_EQ(wire.getLabel().getX(), 50);
    EXPECT_EQ(wire.getLabel().getY(), 56);
    EXPECT_EQ(textLines(canvas), std::vector<std::string>{"textOut 48,44 n"});
}

TEST(ConnectionDraw, PreviewsWhileDragging) {
    auto block = makeBlock(drawnBlock);
    BlockInstance a("a", block, 0, 0);
    BlockInstance b("b", block, 100, 40);
    SchematicDrawParams params;
    params.unitScale = 2.0f;
    RecordingCanvas canvas;
    // The preview needs a port but no Connection object. Its end is a bare point without a stub,
    // so the wire leaves the pin by 16, to x 48, and comes back to 40. The unit scale widens the
    // pen to 2 but does not lengthen the stub.
    Connection::drawToPoint(*a.findPort("o"), 40, 60, canvas, params);
    EXPECT_EQ(canvas.lines(), (std::vector<std::string>{"penColor 0x00000000", "penWidth 2", "moveTo 32,16",
                                                        "lineTo 48,16", "lineTo 48,60", "lineTo 40,60"}));
    canvas.clear();
    Connection::drawBetweenPorts(*a.findPort("o"), *b.findPort("i0"), canvas, params);
    // drawingLines leaves out the pen settings, so only the route is compared. It is the same
    // route that a connection between these two ports has in the tests above.
    EXPECT_EQ(canvas.drawingLines(),
              (std::vector<std::string>{"moveTo 32,16", "lineTo 66,16", "lineTo 66,48", "lineTo 100,48"}));
}
