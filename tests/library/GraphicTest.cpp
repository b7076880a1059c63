// Symbol graphics: their XML, their painting on a recording canvas and
// their geometry.

#include "library/Graphic.h"
#include "foundation/Xml.h"
#include "platform/RecordingCanvas.h"
#include "platform/ScreenDpi.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Gives null for a class that is not known, so tests that expect a graphic must check before using
// it. The parsed element is a temporary and is gone when the graphic is used.
std::unique_ptr<Graphic> readGraphic(const std::string& text) {
    return Graphic::fromXml(*parseXmlElement(text));
}

std::string written(const Graphic& graphic, const std::string& indent = "") {
    std::ostringstream out;
    graphic.writeXml(out, indent);
    return out.str();
}

// Returns every recorded call, pen, brush and font settings included. Use it where the order of
// the settings or their reset matters.
Lines painted(const Graphic& graphic, const DrawParams& params = DrawParams()) {
    RecordingCanvas canvas;
    graphic.paint(canvas, params);
    return canvas.lines();
}

// Returns only the calls that draw something, so figure tests do not depend on pen and brush
// settings.
Lines drawing(const Graphic& graphic, const DrawParams& params = DrawParams()) {
    RecordingCanvas canvas;
    graphic.paint(canvas, params);
    return canvas.drawingLines();
}

} // namespace

// ---- Mapping ----

TEST(DrawParams, StartsAtDefinedValues) {
    const DrawParams d;
    EXPECT_EQ(d.scaleX, 1.0f);
    EXPECT_EQ(d.unitScale, 1.0f);
    EXPECT_EQ(d.offsetX, 0.0f);
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.height, 0);
    EXPECT_EQ(d.lineColor, 0u);
    EXPECT_EQ(d.fillColor, 0xFFFFFFu);
    EXPECT_EQ(d.penWidth, 1);
    EXPECT_FALSE(d.overrideLineColor || d.overrideFillColor || d.overridePenWidth);
}

TEST(DrawParams, MapsUnitsToPixelsWithTheReferenceRule) {
    struct Case {
        float scale;
        float offset;
        int32_t reference;
        int32_t value;
        int32_t expected;
    };
    // A negative value first has the reference added, then the result is scaled, offset, raised by
    // 0.5 and rounded down: -1 with reference 20 becomes 19, and 2 × 19 + 10.75 = 48.75 gives 48.
    // The smallest int is spelled as a subtraction because the literal 2147483648 does not fit an
    // int.
    const Case cases[] = {
        {2, 10.25f, 0, 3, 16},                                     // floor(16.75)
        {2, 10.25f, 20, -1, 48},                                   // floor(38 + 10.75)
        {1, 0, 100, -10, 90},                                      // negative counts back from the reference
        {1, 0, 0, -10, -10},                                       // no reference: stays negative
        {0.5f, 0, 0, -3, -1},                                      // floor(-1.5 + 0.5)
        {1, 0, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1}, // saturates, never overflows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " at scale " + std::to_string(c.scale));
        DrawParams d;
        d.scaleX = d.scaleY = c.scale;
        d.offsetX = d.offsetY = c.offset;
        d.width = d.height = c.reference;
        EXPECT_EQ(d.mapX(c.value), c.expected);
        EXPECT_EQ(d.mapY(c.value), c.expected);
    }
}

// ---- Painting ----

TEST(GraphicPaint, LineCountsNegativeCoordinatesFromTheReferenceWidthButArcDoesNot) {
    DrawParams d;
    d.width = 100;
    // The line's -10 and -1 become 90 and 99. The extra pixel covers the end point that lineTo
    // leaves out, and the pen style goes back to solid so that a dashed line cannot affect what is
    // drawn next.
    EXPECT_EQ(painted(GLine(-10, 5, -1, 5), d),
              (Lines{"penWidth 1", "penColor 0x00000000", "penStyle solid", "moveTo 90,5", "lineTo 99,5",
                     "pixel 99,5 0x00000000", "penStyle solid"}));
    // The arc keeps its negative values. Its box grows by one at the far corner, so -1,5 becomes
    // 0,6, while the start and end points are passed on as they are.
    EXPECT_EQ(drawing(GArc(-10, 5, -1, 5, -10, 5, -1, 5), d), (Lines{"arc -10,5,0,6 -10,5 -1,5"}));
}

TEST(GraphicPaint, EachKindDrawsItsFigure) {
    GRect unfilled(0, 0, 10, 10);
    unfilled.setFill(false, 0xFFFFFF);
    unfilled.setLine(0x0000FF, 3);
    // Without a fill the brush is set to clear and no brush colour is sent at all.
    EXPECT_EQ(painted(unfilled),
              (Lines{"penWidth 3", "penColor 0x000000FF", "brushStyle clear", "rectangle 0,0,11,11"}));
    EXPECT_EQ(painted(GEllipse(2, 3, 12, 8)), (Lines{"penWidth 1", "penColor 0x00000000", "brushStyle solid",
                                                     "brushColor 0x00FFFFFF", "ellipse 2,3,13,9"}));

    DrawParams d;
    d.width = 100;
    d.height = 50;
    d.scaleX = d.scaleY = 2;
    const std::unique_ptr<Graphic> circle = readGraphic(R"(<graphic class="circle" x="-10" y="10" r="5"/>)");
    // The centre x is 100 - 10 = 90 units, or pixel 180, and the radius is 10 pixels. The box thus
    // runs from 170 to 190, plus one for the far edge.
    EXPECT_EQ(drawing(*circle, d), (Lines{"ellipse 170,10,191,31"}));

    GPolygon polygon;
    polygon.addPoint(0, 0);
    polygon.addPoint(-1, 0);
    polygon.addPoint(5, -1);
    // The two references differ: x -1 counts from 100 and gives 2 × 99 = 198, y -1 counts from 50
    // and gives 2 × 49 = 98.
    EXPECT_EQ(drawing(polygon, d), (Lines{"polygon 0,0 198,0 10,98"}));
    // A polygon without points returns before it touches the pen or the brush.
    EXPECT_TRUE(painted(GPolygon(), d).empty());

    GLine dotted(0, 0, 4, 0);
    dotted.setStyle(LineStyle::Dot);
    // The style is the third call, after the pen's width and colour.
    EXPECT_EQ(painted(dotted)[2], "penStyle dot");
    EXPECT_EQ(painted(dotted).back(), "penStyle solid");
}

TEST(GraphicPaint, OverridesApplyToOverridableGraphicsOnly) {
    DrawParams d;
    d.overrideLineColor = d.overrideFillColor = d.overridePenWidth = true;
    d.lineColor = 0x0000FF;
    d.fillColor = 0x00FF00;
    d.penWidth = 4;
    d.unitScale = 1.5f;
    GRect rect(0, 0, 10, 10);
    // The overriding width is scaled as well: 4 × 1.5 = 6. The rectangle itself does not grow,
    // since unitScale does not affect coordinates.
    EXPECT_EQ(painted(rect, d), (Lines{"penWidth 6", "penColor 0x000000FF", "brushStyle solid",
                                       "brushColor 0x0000FF00", "rectangle 0,0,11,11"}));
    rect.setOverridable(false);
    // The graphic's own colours and width are back, but unitScale still applies: 1 × 1.5 is cut
    // down to 1.
    EXPECT_EQ(painted(rect, d), (Lines{"penWidth 1", "penColor 0x00000000", "brushStyle solid",
                                       "brushColor 0x00FFFFFF", "rectangle 0,0,11,11"}));
    // A line of width 1 at unit scale 0.5 gets the thinnest pen.
    DrawParams half;
    half.unitScale = 0.5f;
    EXPECT_EQ(painted(GLine(0, 0, 1, 1), half)[0], "penWidth 0");
}

TEST(GraphicPaint, ArrowheadsAreSixUnitsLongAndFourWide) {
    GLine line(0, 0, 0, 10);
    line.setArrowStart(true);
    line.setArrowEnd(true);
    DrawParams d;
    d.width = 100; // a corner left of 0 counts back from the reference width
    const Lines lines = painted(line, d);
    // Each head takes three calls, so the last six lines are the start head followed by the end
    // head.
    const Lines heads(lines.end() - 6, lines.end());
    EXPECT_EQ(heads, (Lines{"brushColor 0x00000000", "brushStyle solid", "polygon 0,0 98,6 2,6 0,0",
                            "brushColor 0x00000000", "brushStyle solid", "polygon 0,10 98,4 2,4 0,10"}));

    GLine diagonal(0, 0, 30, 40);
    diagonal.setArrowEnd(true);
    diagonal.setLine(0xFF0000, 1);
    // The line is 50 long with direction 0.6,0.8. Six units back from the tip lies 26.4,35.2, and
    // two units to either side of that are 24.8,36.4 and 28,34. Fractions are cut off, which gives
    // 24,36.
    EXPECT_EQ(drawing(diagonal).back(), "polygon 30,40 24,36 28,34 30,40");
}

TEST(GraphicPaint, ArrowedLineWithCoincidingEndsDrawsNoHeads) {
    GLine dot(5, 5, 5, 5);
    dot.setArrowStart(true);
    dot.setArrowEnd(true);
    // A line without length has no direction to point a head along, so only the line and its end
    // pixel remain.
    EXPECT_EQ(drawing(dot), (Lines{"moveTo 5,5", "lineTo 5,5", "pixel 5,5 0x00000000"}));
}

TEST(GraphicPaint, TextHeightFollowsTheSmallerScaleAndHidesSmallTexts) {
    struct Case {
        int32_t height;
        bool showAlways;
        float scaleX, scaleY;
        int32_t expectedPixels; // 0: not drawn
    };
    // The smaller scale decides, so 20 at 2 and 0.5 gives 10 pixels. Below 9 pixels a text is left
    // out unless it is always shown; then 7 and 8 are raised to 9, while 6 stays 6.
    const Case cases[] = {
        {8, false, 1, 1, 0},      {8, true, 1, 1, 9},       {7, true, 1, 1, 9},  {6, true, 1, 1, 6},
        {20, false, 2, 0.5f, 10}, {20, false, 0.5f, 2, 10}, {9, false, 1, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + (c.showAlways ? " always" : ""));
        GText text(0, 0, c.height, "t", c.showAlways, "");
        DrawParams d;
        d.scaleX = c.scaleX;
        d.scaleY = c.scaleY;
        const Lines lines = painted(text, d);
        if (c.expectedPixels == 0) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_FALSE(lines.empty());
            // The height goes to the canvas as a negative number, which in Windows fonts means the
            // height of the characters rather than of the whole cell.
            EXPECT_EQ(lines[0], "fontHeight " + std::to_string(-c.expectedPixels));
        }
    }
}

TEST(GraphicPaint, TextIsPlacedByDirection) {
    // Recording metrics: "abcd" at 11 pixels is 20 wide and 11 high; the gap is 2 × unitScale.
    struct Case {
        Position dir;
        const char* expected;
    };
    // From the anchor 50,50, Up gives y 50 - 11 - 2 = 37, Left gives x 50 - 20 - 2 = 28, and Right
    // and Down start at 52. Left and Right sit at y 44, one above the centred 45. Free and UpLeft
    // are placed like Middle.
    const Case cases[] = {
        {Position::Up, "textOut 40,37 abcd"},     {Position::Left, "textOut 28,44 abcd"},
        {Position::Right, "textOut 52,44 abcd"},  {Position::Down, "textOut 40,52 abcd"},
        {Position::Middle, "textOut 40,45 abcd"}, {Position::Free, "textOut 40,45 abcd"},
        {Position::UpLeft, "textOut 40,45 abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(positionName(c.dir));
        GText text(50, 50, 11, "abcd", false, "");
        text.setDir(c.dir);
        EXPECT_EQ(drawing(text), (Lines{c.expected}));
    }
    GText font(50, 50, 11, "abcd", false, "Courier New");
    font.setLine(0x00FF00, 1);
    // The text colour comes from the line colour. The font name is set back afterwards, so a text
    // drawn later does not inherit Courier New.
    EXPECT_EQ(painted(font), (Lines{"fontHeight -11", "fontName Courier New", "fontColor 0x0000FF00",
                                    "textOut 40,45 abcd", "fontName Microsoft Sans Serif"}));
}

TEST(GraphicPaint, HighlightedTextIsDrawnTwiceOnePixelApart) {
    GText text(50, 50, 11, "abcd", false, "");
    DrawParams d;
    d.overridePenWidth = true;
    d.penWidth = 3;
    // An overriding pen width of 3 marks the text as highlighted. Text has no outline to thicken,
    // so it is drawn a second time one pixel to the right.
    EXPECT_EQ(drawing(text, d), (Lines{"textOut 40,45 abcd", "textOut 41,45 abcd"}));
    d.penWidth = 1;
    EXPECT_EQ(drawing(text, d), (Lines{"textOut 40,45 abcd"}));
}

TEST(GraphicPaint, TextAtTheEdgesOfTheRangeDrawsWithoutOverflow) {
    // Coordinates and heights read from a file saturate at the ends of the
    // 32-bit range; placing, measuring and sizing such a text stays defined.
    for (Position dir : {Position::Up, Position::Left, Position::Right, Position::Down, Position::Middle}) {
        SCOPED_TRACE(positionName(dir));
        GText text(INT32_MIN, INT32_MAX, 11, "abcd", false, "");
        text.setDir(dir);
        const Lines lines = drawing(text);
        ASSERT_EQ(lines.size(), 1u);
        if (dir == Position::Middle) {
            // The x stays at the smallest value because subtracting the half width of 10
            // saturates; y has room and becomes 2147483647 - 5.
            EXPECT_EQ(lines[0], "textOut -2147483648,2147483642 abcd");
        }
        const Rect bounds = text.getBounds();
        // Both edges may saturate to the same value, so they can be equal but must not cross.
        EXPECT_LE(bounds.left, bounds.right);
    }
    for (int32_t height : {INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(height);
        // The text is always shown, as the hugely negative height would otherwise be hidden for
        // being small. That height is also the one whose negation does not fit 32 bits.
        GText text(0, 0, height, "abcd", true, "");
        EXPECT_EQ(drawing(text).size(), 1u);
        text.getBounds();
    }
}

// ---- Geometry ----

TEST(GraphicGeometry, BoundsPerKind) {
    // A line's bounds are put in order whatever way it was drawn, in contrast to the ellipse
    // below.
    EXPECT_EQ(GLine(10, 0, 0, 5).getBounds(), (Rect{0, 0, 10, 5}));
    EXPECT_EQ(readGraphic(R"(<graphic class="circle" x="10" y="20" r="5"/>)")->getBounds(),
              (Rect{5, 15, 15, 25}));
    EXPECT_EQ(GEllipse(10, 0, 0, 5).getBounds(), (Rect{10, 0, 0, 5})); // as stored, not in order
    // An arc's bounds are those of its full box; the start and end points play no part.
    EXPECT_EQ(GArc(0, 0, 10, 5, 1, 2, 3, 4).getBounds(), (Rect{0, 0, 10, 5}));
    GPolygon polygon;
    polygon.addPoint(3, 9);
    polygon.addPoint(-2, 4);
    EXPECT_EQ(polygon.getBounds(), (Rect{-2, 4, 3, 9}));
}

TEST(GraphicGeometry, EmptyPolygonHasInvertedBoundsThatListsIgnore) {
    auto empty = std::make_unique<GPolygon>();
    // The bounds start with the largest value as minimum and the smallest as maximum. Without
    // points nothing narrows them, so joining them with another box yields just that box.
    EXPECT_EQ(empty->getBounds(), (Rect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1}));
    std::vector<std::unique_ptr<Graphic>> list;
    // A list without graphics gives a zero box and not the inverted one, which callers could
    // mistake for a real size.
    EXPECT_EQ(getGraphicsBounds(list), (Rect{0, 0, 0, 0}));
    list.push_back(std::move(empty));
    list.push_back(std::make_unique<GRect>(0, 0, 10, 10));
    EXPECT_EQ(getGraphicsBounds(list), (Rect{0, 0, 10, 10}));
}

TEST(GraphicGeometry, TextBoundsAreMeasuredByDirection) {
    // Recording metrics: "abcd" at height 10 is 20 × 10, halves 10 and 5.
    struct Case {
        Position dir;
        Rect expected;
    };
    // Left spans 50 - 20 = 30 to 50 and Right 50 to 70, so the bounds touch the anchor without the
    // gap of two that painting leaves. The centred directions span 40 to 60.
    const Case cases[] = {
        {Position::Up, {40, 39, 60, 49}},     {Position::Left, {30, 46, 50, 56}},
        {Position::Right, {50, 46, 70, 56}},  {Position::Down, {40, 51, 60, 61}},
        {Position::Middle, {40, 46, 60, 56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(positionName(c.dir));
        GText text(50, 50, 10, "abcd", false, "");
        text.setDir(c.dir);
        EXPECT_EQ(text.getBounds(), c.expected);
    }
}

TEST(GraphicGeometry, MoveShiftsEveryStoredPoint) {
    GArc arc(0, 0, 10, 10, 10, 5, 5, 0);
    arc.move(3, -2);
    EXPECT_EQ(arc.getBounds(), (Rect{3, -2, 13, 8}));
    // The bounds do not cover the arc's start and end points, so these are checked one by one: 10
    // + 3 = 13 and 0 - 2 = -2.
    EXPECT_EQ(arc.getX3(), 13);
    EXPECT_EQ(arc.getY4(), -2);
    GText text(1, 2, 10, "t", false, "");
    text.move(3, -2);
    EXPECT_EQ(text.getX(), 4);
    // The height is a size and not a coordinate, so a move must leave it alone.
    EXPECT_EQ(text.getHeight(), 10);
    std::unique_ptr<Graphic> circle = readGraphic(R"(<graphic class="circle" x="10" y="20" r="5"/>)");
    circle->move(-10, 1);
    EXPECT_EQ(circle->getBounds(), (Rect{-5, 16, 5, 26}));
    GLine far(2147483647, 0, 0, 0);
    far.move(10, 0); // saturates instead of overflowing
    EXPECT_EQ(far.getX1(), 2147483647);
}

TEST(GraphicGeometry, FittingKeepsALinesDirection) {
    GLine line(10, 0, 0, 10);
    line.setBounds({0, 0, 20, 30});
    // The line ran from top right to bottom left, so its first point takes the right edge of the
    // new box. Copying left to x1 would mirror it.
    EXPECT_EQ(line.getX1(), 20);
    EXPECT_EQ(line.getX2(), 0);
    EXPECT_EQ(line.getY1(), 0);
    EXPECT_EQ(line.getY2(), 30);
    GRect rect(0, 0, 1, 1);
    rect.setBounds({5, 6, 7, 8});
    EXPECT_EQ(rect.getBounds(), (Rect{5, 6, 7, 8}));
    GText text(1, 2, 10, "t", false, "");
    text.setBounds({100, 100, 200, 200});
    // A text takes its extent from its height and wording, so setBounds leaves its position
    // unchanged.
    EXPECT_EQ(text.getX(), 1);
}

TEST(GraphicGeometry, CircleFitsTheBoxAtItsTopLeft) {
    std::unique_ptr<Graphic> circle = readGraphic(R"(<graphic class="circle" x="0" y="0" r="1"/>)");
    circle->setBounds({10, 10, 20, 40}); // taller than wide
    // The box is 10 wide and 30 high, so the radius is 5 and the centre 15,15; the lower part of
    // the box stays empty.
    EXPECT_EQ(circle->getBounds(), (Rect{10, 10, 20, 20}));
    circle->setBounds({0, 0, 30, 8}); // wider than tall: half the smaller side
    EXPECT_EQ(circle->getBounds(), (Rect{0, 0, 8, 8}));
}

TEST(GraphicGeometry, ResizeRebuildsArcAndPolygonFromStoredFractions) {
    GArc arc(0, 0, 100, 50, 100, 25, 50, 0);
    // beginResize stores each inner point as a fraction of the box: y3 is 25 of 50, or 0.5, and so
    // becomes 50 in a box 100 high. Every setBounds up to endResize works from these fractions.
    arc.beginResize();
    arc.setBounds({0, 0, 200, 100});
    EXPECT_EQ(arc.getX3(), 200);
    EXPECT_EQ(arc.getY3(), 50);
    EXPECT_EQ(arc.getX4(), 100);
    arc.setBounds({0, 0, 3, 3});
    arc.setBounds({0, 0, 100, 50}); // no rounding piles up between calls
    arc.endResize();
    // Comparing the written text covers all eight coordinates at once, after a squeeze to 3 × 3
    // that would have ruined them if each step had built on the last.
    EXPECT_EQ(written(arc), written(GArc(0, 0, 100, 50, 100, 25, 50, 0)));

    GPolygon polygon;
    polygon.addPoint(0, 0);
    polygon.addPoint(10, 0);
    polygon.addPoint(5, 10);
    polygon.beginResize();
    polygon.setBounds({0, 0, 20, 20});
    EXPECT_EQ(polygon.getPoint(2), (Point{10, 20}));
    polygon.setBounds({0, 0, 3, 3});
    polygon.setBounds({0, 0, 10, 10});
    polygon.endResize();
    EXPECT_EQ(polygon.getPoint(1), (Point{10, 0}));
    EXPECT_EQ(polygon.getPoint(2), (Point{5, 10}));
}

TEST(GraphicGeometry, ResizeOfAFlatBoxKeepsPointsOnTheBox) {
    GPolygon vertical;
    vertical.addPoint(5, 0);
    vertical.addPoint(5, 10);
    vertical.beginResize();
    vertical.setBounds({0, 0, 20, 20});
    // The old box has no width, so no fraction of it can be formed for x; the points go to the
    // left edge of the new box, while y is still scaled.
    EXPECT_EQ(vertical.getPoint(0), (Point{0, 0}));
    EXPECT_EQ(vertical.getPoint(1), (Point{0, 20}));
    vertical.endResize();

    GArc flat(0, 5, 10, 5, 10, 5, 0, 5);
    flat.beginResize();
    flat.setBounds({0, 0, 10, 10});
    // The arc is flat in the other direction, so its inner points go to the top edge.
    EXPECT_EQ(flat.getY3(), 0);
    flat.endResize();

    GPolygon empty;
    // Without points the bounds are inverted, and the resize calls must cope with that and add no
    // point.
    empty.beginResize();
    empty.setBounds({0, 0, 10, 10});
    empty.endResize();
    EXPECT_EQ(empty.getCount(), 0);
}

// ---- XML ----

TEST(GraphicXml, EveryKindWritesBackTheTextItWasReadFrom) {
    const std::string golden = R"(   <graphic class="line" x1="0" y1="0" x2="10" y2="10" style="solid"/>
   <graphic class="line" x1="-10" y1="5" x2="-1" y2="5" arrowStart="true" arrowEnd="true" style="dash">
      <line width="2" color="0x000000FF"/>
   </graphic>
   <graphic class="line" x1="1" y1="2" x2="3" y2="4" arrowEnd="true" style="dot"/>
   <graphic class="circle" x="5" y="6" r="7">
      <fill fill="false" color="0x00FFFFFF"/>
   </graphic>
   <graphic class="ellipse" x1="10" y1="0" x2="0" y2="5"/>
   <graphic class="arc" x1="0" y1="0" x2="100" y2="50" x3="100" y3="25" x4="50" y4="0"/>
   <graphic class="rect" x1="0" y1="0" x2="10" y2="10">
      <fill fill="true" color="0x00CCDDDD"/>
      <line width="2" color="0x00FF0000"/>
   </graphic>
   <graphic class="polygon">
      <point x="0" y="0"/>
      <point x="10" y="0"/>
      <point x="5" y="10"/>
   </graphic>
   <graphic class="polygon">
   </graphic>
   <graphic class="text" x="4" y="5" height="12" s="a &lt;b&gt; &amp; &quot;c&quot;" showalways="true" font="Courier New" dir="free"/>
   <graphic class="text" x="4" y="5" height="10" s="plain" dir="up"/>
   <graphic class="text" x="4" y="5" height="10" s="centred"/>
)";
    // The golden text has many top-level elements, so it is wrapped in one root to become a single
    // document.
    const std::unique_ptr<XmlElement> root = parseXmlElement("<root>\n" + golden + "</root>");
    std::string rewritten;
    for (const auto& child : root->children()) {
        // Anything between the graphics that is not an element, such as line breaks, has no
        // graphic to read and is passed over.
        if (child->isElement()) {
            std::unique_ptr<Graphic> graphic = Graphic::fromXml(*child->asElement());
            ASSERT_NE(graphic, nullptr);
            rewritten += written(*graphic, "   ");
        }
    }
    EXPECT_EQ(rewritten, golden);
}

TEST(GraphicXml, WritesChildrenOnlyWhenNotDefault) {
    GRect rect(0, 0, 10, 10);
    EXPECT_EQ(written(rect), "<graphic class=\"rect\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"10\"/>\n");
    rect.setLine(0xFF0000, 2);
    EXPECT_EQ(written(rect, "  "), "  <graphic class=\"rect\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"10\">\n"
                                   "     <line width=\"2\" color=\"0x00FF0000\"/>\n"
                                   "  </graphic>\n");
    GLine line(0, 0, 1, 1);
    line.setLine(0x0000FF, 1);
    // A colour that differs is enough to write the line child, and the default width of 1 is then
    // written along with it. Children are indented three spaces deeper than their graphic.
    EXPECT_EQ(written(line), "<graphic class=\"line\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" style=\"solid\">\n"
                             "   <line width=\"1\" color=\"0x000000FF\"/>\n"
                             "</graphic>\n");
}

TEST(GraphicXml, ReadingFallsBackToDefaults) {
    std::unique_ptr<Graphic> rect =
        readGraphic(R"(<graphic class="rect"><fill fill="maybe"/><line width="0"/></graphic>)");
    // A fill word that is neither true nor false keeps the default of true, and a line width of 0
    // is replaced by 1.
    EXPECT_TRUE(rect->getFill());
    EXPECT_EQ(rect->getFillColor(), 0xFFFFFFu);
    EXPECT_EQ(rect->getLineWidth(), 1);
    EXPECT_EQ(rect->getLineColor(), 0u);
    EXPECT_EQ(rect->getBounds(), (Rect{0, 0, 0, 0}));

    std::unique_ptr<Graphic> colored = readGraphic(
        R"(<graphic class="ellipse"><fill fill="false" color="0xff"/><line width="3" color="00FF00"/></graphic>)");
    EXPECT_FALSE(colored->getFill());
    EXPECT_EQ(colored->getFillColor(), 0xFFu);
    // Colours are read as hexadecimal with or without the 0x prefix and need not have all digits.
    EXPECT_EQ(colored->getLineColor(), 0xFF00u);
    EXPECT_EQ(colored->getLineWidth(), 3);

    const std::unique_ptr<Graphic> dotWord = readGraphic(R"(<graphic class="line" style="DOT"/>)");
    const auto* line = dynamic_cast<const GLine*>(dotWord.get());
    ASSERT_NE(line, nullptr);
    // The style word is case-sensitive, so "DOT" falls back to solid.
    EXPECT_EQ(line->getStyle(), LineStyle::Solid);
    EXPECT_EQ(readGraphic(R"(<graphic class="Line"/>)"), nullptr);
    EXPECT_EQ(readGraphic(R"(<graphic/>)"), nullptr);
}

TEST(GraphicXml, TextHeightComesFromSizeAndDirectionFromItsWord) {
    // The DPI setting is shared by the whole process, so it is fixed here to make the results
    // independent of the screen and put back at the end.
    ScreenDpi::setFixed(96);
    struct Case {
        const char* xml;
        int32_t height;
        Position dir;
    };
    // A nonzero height wins over size; otherwise size is in points, so 12 × 96 / 72 = 16. With
    // neither, the height is 10. A missing or empty dir means Middle, while a word that is not
    // recognised, "Down" included, means Free.
    const Case cases[] = {
        {R"(<graphic class="text" s="a"/>)", 10, Position::Middle},
        {R"(<graphic class="text" height="0" size="12" s="a"/>)", 16, Position::Middle},
        {R"(<graphic class="text" height="7" size="12" dir="down"/>)", 7, Position::Down},
        {R"(<graphic class="text" height="7" dir="middle"/>)", 7, Position::Middle},
        {R"(<graphic class="text" height="7" dir="free"/>)", 7, Position::Free},
        {R"(<graphic class="text" height="7" dir="Down"/>)", 7, Position::Free},
        {R"(<graphic class="text" height="7" dir=""/>)", 7, Position::Middle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::unique_ptr<Graphic> graphic = readGraphic(c.xml);
        const auto* text = dynamic_cast<const GText*>(graphic.get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getHeight(), c.height);
        EXPECT_EQ(text->getDir(), c.dir);
    }
    ScreenDpi::setFixed(120);
    const std::unique_ptr<Graphic> large = readGraphic(R"(<graphic class="text" size="12"/>)");
    // The same 12 points give 12 × 120 / 72 = 20, so the height depends on the DPI at the time of
    // reading.
    EXPECT_EQ(dynamic_cast<const GText&>(*large).getHeight(), 20);
    ScreenDpi::setSource({});
}

TEST(GraphicXml, PolygonKeepsTwelvePoints) {
    std::string xml = R"(<graphic class="polygon">)";
    for (int i = 0; i < 13; ++i) {
        xml += "<point x=\"" + std::to_string(i) + "\" y=\"1\"/>";
    }
    xml += "</graphic>";
    const std::unique_ptr<Graphic> graphic = readGraphic(xml);
    const auto& polygon = dynamic_cast<const GPolygon&>(*graphic);
    // The thirteenth point is dropped without an error, and the first twelve keep their order, so
    // index 11 holds x 11.
    EXPECT_EQ(polygon.getCount(), 12);
    EXPECT_EQ(polygon.getPoint(11), (Point{11, 1}));
    EXPECT_EQ(written(GPolygon()), "<graphic class=\"polygon\">\n</graphic>\n");
}

TEST(GraphicXml, UnknownDirectionIsWrittenAsUnknown) {
    GText text(0, 0, 10, "t", false, "");
    // The cast makes a value that has no direction word. Writing it must still give a valid
    // attribute.
    text.setDir(static_cast<Position>(12));
    EXPECT_EQ(written(text),
              "<graphic class=\"text\" x=\"0\" y=\"0\" height=\"10\" s=\"t\" dir=\"unknown\"/>\n");
}
