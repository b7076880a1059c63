// Draws a small wired schematic with its frame through the Qt canvas into
// schematic-sheet.png in the build folder, for a person to look at, and
// checks pixels that must be there whatever the fonts.

#include "SchematicFixtures.h"

#include "platform/qt/QtCanvas.h"

#include <gtest/gtest.h>

#include <QImage>

TEST(SchematicRender, WiredSheetWithFrameAndJunction) {
    const std::string path = std::string(QUENTA_TEST_DATA) + "/wired.tvs";
    const auto root = loadXmlDocument(path);
    docfix::Document doc;
    Schematic schematic(path, *doc.library, doc.options, *root->getChildElement("schematic"));
    // A second reader of gain's output makes a junction on its net.
    schematic.readXml(*parseXmlElement(R"(<schematic partial="true">
   <binstance name="probe" block="Gain" x="240" y="176"/>
   <connection name="p" port1="gain.o" port2="probe.i"/>
</schematic>)"),
                      false);
    ASSERT_EQ(schematic.getJunctions().size(), 1u);
    ASSERT_NE(schematic.findConnection("gain_o_"), nullptr);
    schematic.findConnection("gain_o_")->setValueText("0.5");
    schematic.findBlockInstance("sum")->setSelected(true);

    const float scale = 2.0f;
    SchematicDrawParams params;
    params.scaleX = params.scaleY = params.unitScale = scale;
    params.showSignalNames = true;
    params.showValues = true;
    params.showFrame = true;
    QImage image(static_cast<int>(schematic.getWidth() * scale),
                 static_cast<int>(schematic.getHeight() * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QtCanvas canvas(&image);
        schematic.draw(canvas, params);
    }
    const std::string out = std::string(QUENTA_BUILD_DIR) + "/schematic-sheet.png";
    ASSERT_TRUE(image.save(QString::fromStdString(out)));

    // The junction dot is filled black at its centre.
    const Point dot = schematic.getJunctions()[0];
    EXPECT_EQ(image.pixel(static_cast<int>(dot.x * scale), static_cast<int>(dot.y * scale)), qRgb(0, 0, 0));
    // The frame rectangle hugs the sheet's edges 4 units in: its right edge
    // counts back from the sheet width.
    const int right = static_cast<int>((schematic.getWidth() - 4) * scale);
    EXPECT_EQ(image.pixel(right, 300), qRgb(0, 0, 0));
    // The selected instance is drawn in a thick pen: its top edge is three
    // units wide.
    const BlockInstance& sum = *schematic.findBlockInstance("sum");
    const int top = static_cast<int>(sum.getY() * scale);
    const int mid = static_cast<int>((sum.getX() + 16) * scale);
    EXPECT_EQ(image.pixel(mid, top + 2), qRgb(0, 0, 0));
}
