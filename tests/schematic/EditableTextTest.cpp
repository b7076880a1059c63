/*
 * Checks one text element from XML to screen: what its reader fills in, what its writer gives
 * back, where it draws, and which points it claims. The XML tests build a text from a literal and
 * compare both its fields and the exact bytes written. The drawing tests set the fields by hand
 * and compare the calls a recording canvas collected. Hit testing depends on drawing, because the
 * box it tests is the one the last draw left behind.
 */
#include "ElementFixtures.h"

#include "foundation/Log.h"
#include "platform/RecordingCanvas.h"
#include "platform/ScreenDpi.h"
#include "schematic/EditableText.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>


namespace {

// Writes with a six-blank indent, so expected strings must begin with those blanks and end with
// the newline the writer adds.
std::string written(const EditableText& text) {
    std::ostringstream out;
    text.writeXml(out, "      ");
    return out.str();
}

std::unique_ptr<EditableText> readText(std::string_view xml) {
    return std::make_unique<EditableText>(nullptr, *parseXmlElement(xml));
}

} // namespace

// The input holds bare quotes but the writer escapes them as &quot;, so the first output differs
// from the input. The last check therefore compares a second round trip with the first.
TEST(EditableTextXml, RoundTripKeepsEveryFieldAndEscapesTheText) {
    const char* xml =
        R"(<editable x="-100" y="20" height="14" dir="right" font="Tahoma" color="0x000000FF">a &lt; b &amp; "c"</editable>)";
    auto text = readText(xml);
    EXPECT_EQ(text->getName(), "a < b & \"c\"");
    EXPECT_EQ(text->getColour(), 0xFFu);
    EXPECT_EQ(written(*text), std::string("      ") +
                                  R"(<editable x="-100" y="20" height="14" dir="right" font="Tahoma" )"
                                  R"(color="0x000000FF">a &lt; b &amp; &quot;c&quot;</editable>)" +
                                  "\n");
    EXPECT_EQ(written(*readText(written(*text))), written(*text));
}

// A point size becomes pixels: 12 gives 16, as 12 * 96 / 72. A height wins over a size, so the
// third case stays at 8. A missing dir means Middle, but an unknown one means Free. The default
// colour 0x008000 is left out of the output even when the input spelled it out.
TEST(EditableTextXml, ReaderDefaults) {
    struct Case {
        const char* xml;
        int32_t height;
        Position dir;
        Color colour;
        const char* text;
        const char* writtenBack;
    };
    const Case cases[] = {
        {R"(<editable x="1" y="2" size="12">T</editable>)", 16, Position::Middle, 0x008000, "T",
         R"(<editable x="1" y="2" height="16" dir="middle">T</editable>)"},
        {R"(<editable x="1" y="2">T</editable>)", 10, Position::Middle, 0x008000, "T",
         R"(<editable x="1" y="2" height="10" dir="middle">T</editable>)"},
        {R"(<editable height="8" size="30" dir="sideways" color="0x00008000"/>)", 8, Position::Free, 0x008000,
         "EDITABLE TEXT NOT SET",
         R"(<editable x="0" y="0" height="8" dir="free">EDITABLE TEXT NOT SET</editable>)"},
        {R"(<editable dir="upleft" color="">T</editable>)", 10, Position::UpLeft, 0x008000, "T",
         R"(<editable x="0" y="0" height="10" dir="upleft">T</editable>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto text = readText(c.xml);
        EXPECT_EQ(text->getHeight(), c.height);
        EXPECT_EQ(text->getDir(), c.dir);
        EXPECT_EQ(text->getColour(), c.colour);
        EXPECT_EQ(text->getName(), c.text);
        std::ostringstream out;
        text->writeXml(out, "");
        EXPECT_EQ(out.str(), std::string(c.writtenBack) + "\n");
    }
}

TEST(EditableTextXml, PointSizeFollowsTheScreenDpi) {
    ScreenDpi::setFixed(120);
    // The height is read while 120 dpi is in force (12 * 120 / 72 = 20), and the fixed value is
    // replaced before the check so that it does not carry over into other tests.
    const int32_t height = readText(R"(<editable size="12">T</editable>)")->getHeight();
    ScreenDpi::setSource({});
    EXPECT_EQ(height, 20);
}

// Directional placements leave a gap of 2 pixels from the anchor (50, 40): Left at height 10
// starts at 50 - 20 - 2 = 28. The height 11 cases pin the rounding of the half height: Left moves
// up by 6 to 34, Free by 5 to 35.
TEST(EditableTextDraw, PlacesTheTextByItsDirection) {
    // Recording canvas metrics: characters are half the font height wide.
    // Text "abcd" at height 10: w = 20, h = 10; at height 11: w = 20, h = 11.
    struct Case {
        Position dir;
        int32_t height;
        const char* expected;
    };
    const Case cases[] = {
        {Position::Up, 10, "textOut 40,28 abcd"},      {Position::UpLeft, 10, "textOut 28,28 abcd"},
        {Position::UpRight, 10, "textOut 52,28 abcd"}, {Position::Left, 10, "textOut 28,35 abcd"},
        {Position::Right, 10, "textOut 52,35 abcd"},   {Position::Down, 10, "textOut 40,42 abcd"},
        {Position::Free, 10, "textOut 40,35 abcd"},    {Position::Middle, 10, "textOut 40,35 abcd"},
        {Position::Left, 11, "textOut 28,34 abcd"},    {Position::Free, 11, "textOut 40,35 abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(positionName(c.dir) + std::string(" ") + std::to_string(c.height));
        EditableText text(nullptr);
        text.setName("abcd");
        text.setPosition(50, 40);
        text.setDir(c.dir);
        text.setHeight(c.height);
        RecordingCanvas canvas;
        text.draw(canvas, SchematicDrawParams());
        // This must be an ASSERT, since the next line indexes the first entry.
        ASSERT_EQ(canvas.drawingLines().size(), 1u);
        EXPECT_EQ(canvas.drawingLines()[0], c.expected);
    }
}

TEST(EditableTextDraw, NegativeCoordinatesCountFromTheSheetEdge) {
    EditableText text(nullptr);
    text.setName("ab");
    text.setPosition(-100, -10);
    text.setHeight(10);
    SchematicDrawParams params;
    params.width = 800;
    params.height = 600;
    RecordingCanvas canvas;
    text.draw(canvas, params);
    // Anchor (700, 590); "ab" is 10 × 10 and centred.
    EXPECT_EQ(canvas.drawingLines(), std::vector<std::string>{"textOut 695,585 ab"});
}

// The unit scale sizes the font: 12 * 1.5 = 18, passed as a negative height. One character is then
// 9 wide, and centring it on (0, 0) gives -4,-9. The last expected line shows that drawing puts
// back the font name it found.
TEST(EditableTextDraw, FontColourAndNameFollowHighlightAndFont) {
    EditableText text(nullptr);
    text.setName("x");
    text.setHeight(12);
    text.setFont("Courier New");
    text.setColour(0x123456);
    SchematicDrawParams params;
    params.unitScale = 1.5f;

    RecordingCanvas canvas;
    canvas.setFontName("Tahoma");
    // Drops the line recorded by setting the font, so the list holds only what the draw does.
    canvas.clear();
    text.setHighlighted(true);
    text.draw(canvas, params);
    const std::vector<std::string> expected = {"fontHeight -18", "fontColor 0x00FF0000",
                                               "fontName Courier New", "textOut -4,-9 x", "fontName Tahoma"};
    EXPECT_EQ(canvas.lines(), expected);

    canvas.clear();
    // The text is still highlighted here, but the highlight colour applies on screen only, so its
    // own colour returns.
    params.onScreen = false;
    text.draw(canvas, params);
    EXPECT_EQ(canvas.lines()[1], "fontColor 0x00123456");
}

TEST(EditableTextHit, UsesTheLastDrawnBoxAndOnlyWhileVisible) {
    EditableText text(nullptr);
    EXPECT_EQ(text.hitTest(0, 0), &text) << "an undrawn text has the box (0, 0, 0, 0)";
    EXPECT_EQ(text.hitTest(1, 0), nullptr);

    text.setName("abcd");
    text.setPosition(50, 40);
    text.setDir(Position::Right);
    text.setHeight(10);
    SchematicDrawParams params;
    params.scaleX = 2.0f;
    params.scaleY = 2.0f;
    params.offsetX = 10.0f;
    RecordingCanvas canvas;
    text.draw(canvas, params);
    // Screen anchor (110, 80): text at (112, 75), 20 × 10 pixels.
    EXPECT_EQ(canvas.drawingLines(), std::vector<std::string>{"textOut 112,75 abcd"});
    // The box is kept in sheet units, by undoing offset and scale: left is (112 - 10) / 2 = 51 and
    // right (132 - 10) / 2 = 61. Top and bottom, 37.5 and 42.5, round up to 38 and 43. Both
    // corners count as inside.
    EXPECT_EQ(text.getLeft(), 51);
    EXPECT_EQ(text.getTop(), 38);
    EXPECT_EQ(text.getRight(), 61);
    EXPECT_EQ(text.getBottom(), 43);
    EXPECT_EQ(text.hitTest(51, 38), &text);
    EXPECT_EQ(text.hitTest(61, 43), &text);
    EXPECT_EQ(text.hitTest(62, 43), nullptr);
    EXPECT_EQ(text.hitTest(55, 37), nullptr);

    text.setVisible(false);
    // The point lies inside the box, so only the visibility can make this miss.
    EXPECT_EQ(text.hitTest(55, 40), nullptr);
}

TEST(SchematicElement, RefusesAnEmptyName) {
    EXPECT_EQ(thrownText([&] {
                  // The overrides exist only so that the probe can be instantiated; the base
                  // constructor throws before either could be called.
                  struct Probe : SchematicElement {
                      Probe() : SchematicElement("") {}
                      SchematicElement* hitTest(int32_t, int32_t) override { return nullptr; }
                      void draw(Canvas&, const SchematicDrawParams&) override {}
                  } probe;
              }),
              "Missing name in schematic element. If you are opening a file, then the file is "
              "invalid. Otherwise, this indicates an internal error - please report it.");
}
