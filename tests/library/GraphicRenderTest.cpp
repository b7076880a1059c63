// Renders every graphic kind and every port symbol in every direction into
// graphics-gallery.png in the build folder, for a person to look at.

#include "foundation/Xml.h"
#include "library/Graphic.h"
#include "library/PortSymbol.h"
#include "platform/MetafilePicture.h"
#include "platform/qt/QtCanvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <sstream>
#include <string>

namespace {

std::unique_ptr<Graphic> readGraphic(const std::string& text) {
    std::istringstream in(text);
    XmlParser parser(in);
    std::unique_ptr<XmlNode> root = parser.parse();
    return Graphic::fromXml(*root->asElement());
}

// Appends the low byte first, as metafiles store their words. Bits above the lowest 16 are
// dropped.
void put16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

/// A placeable Windows metafile of 100 × 100 units: a red-filled rectangle, a
/// blue ellipse and a diagonal line.
std::string samplePicture() {
    std::string bytes;
    // The placeable header sets the bounds to 0,0 and 100,100, and the record coordinates below
    // are given in these units.
    for (int word : {0xCDD7, 0x9AC6, 0, 0, 0, 100, 100, 1000, 0, 0, 0}) {
        put16(bytes, word);
    }
    // The 2 is the number of object slots, one for each of the two brushes created below.
    for (int word : {1, 9, 0x0300, 0, 0, 2, 0, 0, 0}) {
        put16(bytes, word);
    }
    const auto record = [&](int function, std::initializer_list<int> params) {
        // A record's size counts 16-bit words and includes its own three leading words. The
        // rectangle with four parameters therefore writes 3 + 4 = 7.
        put16(bytes, static_cast<int>(3 + params.size()));
        put16(bytes, 0);
        put16(bytes, function);
        for (int p : params) {
            put16(bytes, p);
        }
    };
    // The colour takes two words, low word first, with red in the lowest byte: 0x00FF then 0x0000
    // is red, and swapped it is blue.
    record(0x02FC, {0, 0x00FF, 0x0000, 0}); // red solid brush
    // Objects are selected by their number in order of creation, so 0 is the red brush and 1 the
    // blue one.
    record(0x012D, {0});
    // The corners are stored backwards: bottom, right, top, left.
    record(0x041B, {90, 90, 10, 10});       // rectangle
    record(0x02FC, {0, 0x0000, 0x00FF, 0}); // blue solid brush
    record(0x012D, {1});
    record(0x0418, {70, 70, 30, 30}); // ellipse
    record(0x0214, {0, 0});           // moveto
    record(0x0213, {100, 100});       // lineto
    record(0x0000, {});
    return bytes;
}

} // namespace

TEST(GraphicRender, GalleryOfAllKindsAndSymbols) {
    QtImageCanvas image(760, 460);
    Canvas& canvas = image.canvas();
    DrawParams d;
    // A unit coordinate u lands on pixel 10 + 2 × u. The pixel checks at the end repeat this
    // formula, so they must change together with the scale and the offset.
    d.scaleX = d.scaleY = 2;
    d.offsetX = d.offsetY = 10;
    // Negative coordinates count back from this width. The rectangle from -50 to -10 covers units
    // 320 to 360, so it ends at pixel 730, inside the image of 760.
    d.width = 370;

    std::vector<std::unique_ptr<Graphic>> graphics;
    auto arrow = std::make_unique<GLine>(0, 10, 40, 40);
    arrow->setArrowStart(true);
    arrow->setArrowEnd(true);
    graphics.push_back(std::move(arrow));
    graphics.push_back(readGraphic(R"(<graphic class="line" x1="0" y1="50" x2="40" y2="50" style="dash"/>)"));
    graphics.push_back(readGraphic(R"(<graphic class="line" x1="0" y1="56" x2="40" y2="56" style="dot"/>)"));
    graphics.push_back(readGraphic(R"(<graphic class="circle" x="70" y="30" r="20">
        <fill fill="true" color="0x0080FFFF"/><line width="2" color="0x00008000"/></graphic>)"));
    graphics.push_back(readGraphic(R"(<graphic class="ellipse" x1="100" y1="10" x2="150" y2="50">
        <fill fill="true" color="0x00FFC080"/></graphic>)"));
    graphics.push_back(readGraphic(
        R"(<graphic class="arc" x1="160" y1="10" x2="210" y2="50" x3="210" y3="30" x4="185" y4="10">
        <line width="2" color="0x000000FF"/></graphic>)"));
    graphics.push_back(readGraphic(R"(<graphic class="rect" x1="220" y1="10" x2="260" y2="50">
        <fill fill="false" color="0x00FFFFFF"/><line width="2" color="0x00FF0000"/></graphic>)"));
    graphics.push_back(readGraphic(R"(<graphic class="polygon">
        <point x="290" y="10"/><point x="302" y="50"/><point x="270" y="24"/><point x="310" y="24"/>
        <point x="278" y="50"/><fill fill="true" color="0x0000C0C0"/></graphic>)"));
    graphics.push_back(readGraphic(R"(<graphic class="rect" x1="-50" y1="10" x2="-10" y2="50">
        <fill fill="true" color="0x00E0E0E0"/></graphic>)"));
    // All four texts share one anchor point and differ only in direction, so the picture shows how
    // each is placed around it.
    for (const auto& [dir, word] : {std::pair{"up", "up"}, std::pair{"down", "down"},
                                    std::pair{"left", "left"}, std::pair{"right", "right"}}) {
        graphics.push_back(readGraphic(std::string(R"(<graphic class="text" x="-30" y="30" height="9" s=")") +
                                       word + R"(" dir=")" + dir +
                                       R"("><line width="1" color="0x00800000"/></graphic>)"));
    }
    graphics.push_back(readGraphic(
        R"(<graphic class="text" x="10" y="80" height="12" s="Courier text" font="Courier New" dir="right"/>)"));
    graphics.push_back(
        std::make_unique<GMeta>(MetafilePicture::fromBytes(samplePicture()), 120, 62, 160, 92));
    for (const auto& graphic : graphics) {
        graphic->paint(canvas, d);
    }

    // The twenty symbols, one row per direction, each on a pin at a grey block edge.
    DrawParams s;
    s.unitScale = 2;
    const Position dirs[] = {Position::Up, Position::Left, Position::Right, Position::Down};
    for (int row = 0; row < 4; ++row) {
        for (int symbol = 1; symbol <= 20; ++symbol) {
            // Columns run from x 30 to 714 and rows from y 250 to 406, which keeps the grid below
            // the graphics and inside the 760 × 460 image. A larger step or more symbols needs a
            // larger image.
            const int x = 20 + (symbol - 1) * 36 + 10;
            const int y = 250 + row * 52;
            canvas.setPenColor(0x808080);
            canvas.setPenWidth(1);
            canvas.moveTo(x - 12, y);
            canvas.lineTo(x + 13, y);
            canvas.moveTo(x, y - 12);
            canvas.lineTo(x, y + 13);
            // The canvas keeps its pen between calls, so black and a white solid brush are set
            // again; otherwise the symbol would start out with the grey of the cross.
            canvas.setPenColor(0);
            canvas.setPenWidth(1);
            canvas.setBrushStyle(BrushStyle::Solid);
            canvas.setBrushColor(0xFFFFFF);
            drawPortSymbol(canvas, s, x, y, dirs[row], static_cast<PortSymbol>(symbol));
        }
    }

    const std::string path = std::string(QUENTA_BUILD_DIR) + "/graphics-gallery.png";
    saveImage(image.image(), path, ImageFormat::Png);
    // Loading the file again shows that it exists and decodes as an image; the pixel checks below
    // use the canvas in memory.
    const QImage written(QString::fromStdString(path));
    ASSERT_FALSE(written.isNull());
    // Unit 240,30 is the centre of the rectangle from 220,10 to 260,50, where the white background
    // has to show through.
    EXPECT_EQ(image.pixel(10 + 2 * 240, 10 + 2 * 30), 0xFFFFFFu); // the unfilled rectangle's inside
    EXPECT_EQ(image.pixel(10 + 2 * 240, 10 + 2 * 10), 0xFF0000u); // its blue outline
}
