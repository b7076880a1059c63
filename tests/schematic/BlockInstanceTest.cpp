/*
 * Pins down how an instance placed on a schematic relates to the block it is made from, through
 * construction, XML, geometry and hit testing. An instance takes its ports, constants and display
 * settings from the block; what the XML stores overrides them, and the block supplies what the XML
 * leaves out. Inherited ports follow later changes of the block when updateInheritedPorts() is
 * called, while stored ones keep their place. readInstance() and written() go in opposite
 * directions, which the golden texts use for round trips.
 */
#include "ElementFixtures.h"

#include "foundation/Log.h"
#include "schematic/BlockInstance.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using fixtures::makeBlock;

namespace {

std::string written(const BlockInstance& instance) {
    std::ostringstream out;
    // The indent passed here is why the golden texts below begin with three blanks.
    instance.writeXml(out, "   ");
    return out.str();
}

std::unique_ptr<BlockInstance> readInstance(std::string_view xml, std::shared_ptr<Block> block) {
    auto element = parseXmlElement(xml);
    return std::make_unique<BlockInstance>(*element, element->getValue("@name"), std::move(block));
}

} // namespace

TEST(BlockInstance, CopiesPortsConstantsAndDisplayFromTheBlock) {
    auto block = makeBlock(fixtures::addBlock);
    BlockInstance instance("a", block, 10, 20);
    ASSERT_EQ(instance.getPorts().size(), 3u);
    EXPECT_EQ(instance.getFirstPort()->getName(), "i0");
    EXPECT_EQ(instance.getFirstPort()->getInstance(), &instance);
    // The port instance refers to the block's port object itself, not to a copy, so the addresses
    // have to match.
    EXPECT_EQ(&instance.getFirstPort()->getPort(), block->findPort("i0").get());
    // The instance's x of 10 plus the port's 32 within the block gives 42.
    EXPECT_EQ(instance.findPort("o")->getConnectionX(), 42);
    EXPECT_EQ(instance.findPort("missing"), nullptr);

    ASSERT_EQ(instance.getConstants().size(), 2u);
    EXPECT_NE(instance.findConstant("k")->getLabel(), nullptr) << "a shown constant gets a label";
    EXPECT_EQ(instance.findConstant("k")->getLabel()->getOwner(), &instance);
    EXPECT_EQ(instance.findConstant("hidden")->getLabel(), nullptr);
    EXPECT_EQ(block->findConstant("k")->getLabel(), nullptr) << "the block's own constant is untouched";

    EXPECT_TRUE(instance.usesBlockDisplay());
    EXPECT_TRUE(instance.getShowName());
    EXPECT_EQ(instance.getNamePosition(), Position::Up);
    EXPECT_FALSE(instance.getShowPortNames());
    EXPECT_TRUE(instance.arePortsInherited());
    ASSERT_NE(instance.getSizeBox(), nullptr);
    EXPECT_EQ(instance.getSizeBox()->getName(), "a.sizebox");

    BlockInstance input("x", makeBlock(fixtures::inputBlock), 0, 0);
    EXPECT_FALSE(input.arePortsInherited());
    EXPECT_TRUE(input.isInput());
    EXPECT_TRUE(input.isGenericInput());
    // An input that is not generic inherits its block's ports. The generic one keeps ports of its
    // own, which are stored with a type for the instance, as the golden texts show.
    BlockInstance intInput("y", makeBlock(fixtures::intInputBlock), 0, 0);
    EXPECT_TRUE(intInput.arePortsInherited());
    EXPECT_TRUE(intInput.isInput());
    EXPECT_FALSE(intInput.isGenericInput());
    EXPECT_EQ(intInput.getSizeBox(), nullptr);
}

TEST(BlockInstance, NullBlockIsAnInternalError) {
    EXPECT_EQ(thrownText([&] { BlockInstance instance("a", nullptr, 0, 0); }),
              "Internal error in BlockInstance::BlockInstance(): No block.");
}

TEST(BlockInstanceXml, GoldenTexts) {
    struct Case {
        const char* name;
        const char* block;
        const char* xml;
    };
    // Each text is read, written again and compared to the byte, line breaks and indentation
    // included. Scales of 1 are left out, so the second case has scalex but no scaley. Escaped
    // characters in names and values are decoded on reading and have to be escaped again on
    // writing.
    const Case cases[] = {
        {"plain block, nothing to store", fixtures::plainBlock,
         R"(   <binstance name="p" block="Plain" x="12" y="0"/>
)"},
        {"generic input keeps its port instances", fixtures::inputBlock,
         R"(   <binstance name="in" block="Input" x="0" y="40" scalex="1.5">
      <pinstance name="o" port="o" x="32" y="8" type="real"/>
   </binstance>
)"},
        {"display and constants", fixtures::addBlock,
         R"(   <binstance name="a&amp;b" block="Add" x="10" y="20" scaley="2">
      <instancename show="false" position="down"/>
      <blockname show="true" position="upright"/>
      <portnames show="true" inside="true"/>
      <constant name="k" value="&lt;5&gt;" show="true" x="16" y="16"/>
      <constant name="hidden" value="2" show="false" x="0" y="0"/>
   </binstance>
)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = makeBlock(c.block);
        auto instance = readInstance(c.xml, block);
        EXPECT_EQ(written(*instance), c.xml);
    }
}

TEST(BlockInstanceXml, OlderFormsAndDefaults) {
    auto block = makeBlock(fixtures::addBlock);
    auto older = readInstance(R"(<cinstance name="a" x="0" x1="40" y="7" y1="9" scalex="0">
        <blockname show="false" position="left"/>
        <componentname show="true" position="right"/>
        <portnames/>
    </cinstance>)",
                              block);
    // An x of 0 gives way to x1 = 40, while y = 7 is kept over y1 = 9. A scale of 0 would leave
    // the instance without a size and is read as 1.
    EXPECT_EQ(older->getX(), 40);
    EXPECT_EQ(older->getY(), 7);
    EXPECT_EQ(older->getScaleX(), 1.0f);
    EXPECT_EQ(older->getScaleY(), 1.0f);
    EXPECT_FALSE(older->usesBlockDisplay());
    EXPECT_TRUE(older->getShowBlockName()) << "the older element name wins";
    EXPECT_EQ(older->getBlockNamePosition(), Position::Right);
    EXPECT_FALSE(older->getShowPortNames()) << "show defaults to false here";
    EXPECT_TRUE(older->arePortsInherited());
    EXPECT_EQ(older->getConstants().size(), 2u) << "missing constants come from the block";

    // An empty child element differs from a missing one: instancename without attributes means
    // hidden and Free, whereas the missing portnames leave the block's setting in force.
    auto partial = readInstance(R"(<binstance name="a" x="3"><instancename/></binstance>)", block);
    EXPECT_FALSE(partial->getShowName());
    EXPECT_EQ(partial->getNamePosition(), Position::Free);
    EXPECT_TRUE(partial->getShowPortNames() == block->getShowPortNames())
        << "an absent child keeps the block's";
}

TEST(BlockInstanceXml, DropsWhatTheBlockNoLongerHasAndAddsWhatIsNew) {
    auto block = makeBlock(fixtures::addBlock);
    // Clearing the log first makes sure that the messages found below come from this read.
    Log::clearText();
    auto instance = readInstance(R"(<binstance name="a" x="0" y="0">
        <pinstance name="o" port="o" x="32" y="20"/>
        <pinstance name="gone" port="gone" x="0" y="0"/>
        <constant name="k" value="7" show="false" x="1" y="2"/>
        <constant name="old" value="1" show="true" x="0" y="0"/>
    </binstance>)",
                                 block);
    EXPECT_NE(Log::getText().find("Removed unknown port \"gone\"."), std::string::npos);
    EXPECT_NE(Log::getText().find("Removed unknown constant \"old\"."), std::string::npos);
    EXPECT_FALSE(instance->arePortsInherited());
    std::vector<std::string> ports;
    for (auto it = instance->portsBegin(); it != instance->portsEnd(); ++it) {
        ports.push_back((*it)->getName());
    }
    EXPECT_EQ(ports, (std::vector<std::string>{"o", "i0", "i1"}))
        << "stored order first, then the block's new ports";
    EXPECT_EQ(instance->findPort("o")->getY(), 20);
    EXPECT_EQ(instance->findConstant("k")->getValue(), "7");
    // The stored show="false" wins over the block, which shows k, so no label is made.
    EXPECT_EQ(instance->findConstant("k")->getLabel(), nullptr);
    EXPECT_EQ(instance->findConstant("hidden")->getValue(), "2");
}

TEST(BlockInstanceXml, ValueLabelsOnTheLowerEdgeMoveToTheMiddle) {
    const char* value = R"(<block name="Value" width="32" height="16">
        <port name="o" type="int" x="32" y="8" kind="output" dir="right"/>
        <constant name="value" value="0" show="true" x="16" y="8"/></block>)";
    const char* stored =
        R"(<binstance name="v" x="0" y="0"><constant name="value" value="3" show="true" x="16" y="16"/></binstance>)";
    // The block is 16 high, so a stored y of 16 is its lower edge and becomes 16 / 2 = 8. The rule
    // goes by the block's name: under the name Other the same data keeps 16.
    EXPECT_EQ(readInstance(stored, makeBlock(value))->findConstant("value")->getY(), 8);
    // find() is case sensitive, so it hits the block's name and leaves the constant called "value"
    // alone.
    const std::string other = std::string(value).replace(std::string(value).find("Value"), 5, "Other");
    EXPECT_EQ(readInstance(stored, makeBlock(other))->findConstant("value")->getY(), 16);
}

TEST(BlockInstanceXml, EmptyPortInstanceNameRefusesTheInstance) {
    auto block = makeBlock(fixtures::inputBlock);
    EXPECT_THROW(readInstance(R"(<binstance name="a"><pinstance name="" port="o"/></binstance>)", block),
                 ApplicationException);
}

TEST(BlockInstance, GeometryMoveAndResize) {
    BlockInstance instance("a", makeBlock(fixtures::addBlock), 20, 30);
    EXPECT_EQ(instance.getRight(), 52);
    EXPECT_EQ(instance.getBottom(), 62);
    // resize() takes the new lower right corner, not a size. (25, 35) would leave 5 by 5 units, so
    // the minimum of 16 applies: right is 20 + 16 = 36, bottom 30 + 16 = 46, and the scale 16 / 32
    // = 0.5.
    instance.resize(25, 35);
    EXPECT_EQ(instance.getRight(), 36) << "at least 16 units wide";
    EXPECT_EQ(instance.getBottom(), 46);
    EXPECT_EQ(instance.getScaleX(), 0.5f);
    instance.resize(84, 62);
    EXPECT_EQ(instance.getScaleX(), 2.0f);
    // Block coordinates are scaled before the origin is added: 20 + 8 * 2 = 36 across, but 30 + 8
    // * 1 = 38 down, as the height is back at 32.
    EXPECT_EQ(instance.toSchematicX(8), 36);
    EXPECT_EQ(instance.toSchematicY(8), 38);
    // move() takes a distance and stops at 0: 20 - 100 becomes 0, while 30 + 5 gives 35.
    instance.move(-100, 5);
    EXPECT_EQ(instance.getX(), 0);
    EXPECT_EQ(instance.getY(), 35);

    EXPECT_TRUE(instance.isInsideRect(0, 35, 64, 67));
    EXPECT_FALSE(instance.isInsideRect(0, 35, 63, 67));
    EXPECT_TRUE(instance.intersects(64, 67, 100, 100)) << "touching corners count";
    EXPECT_FALSE(instance.intersects(65, 0, 100, 100));
}

TEST(BlockInstance, HitOrder) {
    auto block = makeBlock(fixtures::addBlock);
    BlockInstance instance("a", block, 100, 100);
    // Body (100, 100)-(132, 132); port o's wire end (132, 116); size box at (132, 132).
    EXPECT_EQ(instance.hitTest(132, 116), instance.findPort("o")) << "a port wins over the body";
    // The port still answers 4 units below its wire end but no longer at 6. The size box reaches 4
    // units past the corner, so 136 hits it and 137 does not.
    EXPECT_EQ(instance.hitTest(132, 120), instance.findPort("o"));
    EXPECT_EQ(instance.hitTest(132, 122), &instance) << "the right edge belongs to the body";
    EXPECT_EQ(instance.hitTest(130, 130), instance.getSizeBox()) << "the size box wins over the body";
    EXPECT_EQ(instance.hitTest(136, 136), instance.getSizeBox());
    EXPECT_EQ(instance.hitTest(137, 136), nullptr);
    EXPECT_EQ(instance.hitTest(99, 100), nullptr);

    // Labels are hit only after a draw made them visible somewhere.
    EditableText* constantLabel = instance.findConstant("k")->getLabel();
    EXPECT_EQ(instance.hitTest(0, 0), nullptr) << "labels start invisible";
    constantLabel->setVisible(true);
    EXPECT_EQ(instance.hitTest(0, 0), constantLabel) << "an undrawn label has the box (0, 0, 0, 0)";
    // Both labels are undrawn and share the box at (0, 0), so the constant's is hidden again to
    // leave the hit to the name label.
    constantLabel->setVisible(false);
    instance.getNameLabel().setVisible(true);
    EXPECT_EQ(instance.hitTest(0, 0), &instance.getNameLabel());
}

TEST(BlockInstance, InheritedPortsFollowTheBlock) {
    auto block = makeBlock(fixtures::addBlock);
    BlockInstance instance("a", block, 0, 0);
    // False means that the ports already matched the block; true reports that at least one was
    // changed to follow it.
    EXPECT_FALSE(instance.updateInheritedPorts());
    block->findPort("o")->setY(20);
    block->findPort("o")->setDir(Position::Down);
    EXPECT_TRUE(instance.updateInheritedPorts());
    EXPECT_EQ(instance.findPort("o")->getY(), 20);
    EXPECT_EQ(instance.findPort("o")->getConY(), 20);
    EXPECT_EQ(instance.findPort("o")->getDir(), Position::Down);

    // Port o is the last one in the block, so this removes it while the instance still has its
    // port instance.
    block->getPorts().pop_back();
    const std::string thrown = thrownText([&] { instance.updateInheritedPorts(); });
    EXPECT_EQ(thrown,
              "Internal error in BlockInstance::updateInheritedPorts(): Port o not found in block Add.");

    auto inputBlock = makeBlock(fixtures::inputBlock);
    BlockInstance input("in", inputBlock, 0, 0);
    inputBlock->findPort("o")->setY(2);
    EXPECT_FALSE(input.updateInheritedPorts()) << "stored ports do not follow";
    EXPECT_EQ(input.findPort("o")->getY(), 8);
}

TEST(BlockInstance, ConstantValueByLabel) {
    BlockInstance instance("a", makeBlock(fixtures::addBlock), 0, 0);
    instance.setConstantValue(instance.findConstant("k")->getLabel(), "42");
    EXPECT_EQ(instance.findConstant("k")->getValue(), "42");
    EditableText stranger(nullptr);
    instance.setConstantValue(&stranger, "9");
    // The constant "hidden" has no label, so its label pointer is null too. A null argument must
    // not match it, which the check for the value 2 below confirms.
    instance.setConstantValue(nullptr, "9");
    EXPECT_EQ(instance.findConstant("k")->getValue(), "42");
    EXPECT_EQ(instance.findConstant("hidden")->getValue(), "2");
}
