// Draws a few placed and wired primitive blocks through the Qt canvas into
// a picture under the build folder, for a person to look at, and checks a
// few pixels that must be there whatever the fonts.

#include "foundation/Xml.h"
#include "library/Block.h"
#include "platform/qt/QtCanvas.h"
#include "schematic/BlockInstance.h"
#include "schematic/Connection.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::shared_ptr<Block>> loadPrimitives() {
    std::map<std::string, std::shared_ptr<Block>> blocks;
    auto document = loadXmlDocument(std::string(QUENTA_SOURCE_DIR) + "/resources/Primitive.xml");
    for (const auto& node : document->children()) {
        if (const XmlElement* element = node->asElement();
            element != nullptr && element->getName() == "block") {
            auto block = std::make_shared<Block>(*element, BlockKind::Primitive);
            blocks[block->getName()] = block;
        }
    }
    return blocks;
}

} // namespace

TEST(SheetPicture, PlacedAndWiredBlocks) {
    auto blocks = loadPrimitives();
    ASSERT_TRUE(blocks.count("Add") && blocks.count("IntInput") && blocks.count("Value") &&
                blocks.count("Pre") && blocks.count("If") && blocks.count("IntOutput") &&
                blocks.count("BoolInput"));

    std::vector<std::unique_ptr<BlockInstance>> instances;
    auto place = [&](const char* name, const char* block, int32_t x, int32_t y) {
        instances.push_back(std::make_unique<BlockInstance>(name, blocks.at(block), x, y));
        return instances.back().get();
    };
    BlockInstance* x = place("x", "IntInput", 40, 40);
    BlockInstance* two = place("two", "Value", 40, 100);
    two->setConstantValue(two->findConstant("value")->getLabel(), "2");
    BlockInstance* sum = place("sum", "Add", 130, 56);
    sum->setShowName(true);
    BlockInstance* delay = place("delay", "Pre", 220, 120);
    delay->setShowBlockName(true);
    BlockInstance* reset = place("reset", "BoolInput", 130, 200);
    BlockInstance* choose = place("choose", "If", 320, 48);
    choose->setSelected(true);
    BlockInstance* y = place("y", "IntOutput", 420, 64);
    y->setHighlighted(true);

    std::vector<std::unique_ptr<Connection>> wires;
    auto wire = [&](const char* name, BlockInstance* from, const char* out, BlockInstance* to,
                    const char* in) {
        wires.push_back(std::make_unique<Connection>(name, from->findPort(out), to->findPort(in)));
        return wires.back().get();
    };
    wire("x", x, "o", sum, "i0");
    wire("two_o_", two, "o", sum, "i1");
    Connection* total = wire("total", sum, "o", choose, "i0");
    wire("total", sum, "o", delay, "i0")->setNameHidden(true);
    wire("last", delay, "o", choose, "i1")->setSelected(true);
    wire("reset", reset, "o", choose, "i2");
    wire("result", choose, "o", y, "i0")->setHighlighted(true);
    total->setValueText("42");

    SchematicDrawParams params;
    params.scaleX = params.scaleY = params.unitScale = 2.0f;
    params.width = 480;
    params.height = 260;
    params.showSignalNames = true;
    params.showValues = true;

    QtImageCanvas image(960, 520);
    for (const auto& instance : instances) {
        instance->draw(image.canvas(), params);
    }
    for (const auto& connection : wires) {
        connection->draw(image.canvas(), params);
    }
    saveImage(image.image(), std::string(QUENTA_BUILD_DIR) + "/schematic_elements.png", ImageFormat::Png);

    // The wire x runs from the input's wire end (72, 48) to the adder's i0
    // (130, 64); its first segment is horizontal at y = 48, i.e. pixel row 96.
    ASSERT_EQ(wires[0]->getPoint(0), (Point{72, 48}));
    EXPECT_EQ(image.pixel(2 * 80, 96), 0x000000u);
    // The highlighted wire into y is blue, the selected one three pixels wide per unit scale.
    const Point resultStart = wires[6]->getPoint(0);
    EXPECT_EQ(image.pixel(2 * resultStart.x + 6, 2 * resultStart.y), 0xFF0000u);
    const Point lastStart = wires[4]->getPoint(0);
    EXPECT_EQ(image.pixel(2 * lastStart.x + 6, 2 * lastStart.y + 2), 0x000000u);
    EXPECT_EQ(image.pixel(2 * lastStart.x + 6, 2 * lastStart.y + 8), 0xFFFFFFu);
}
