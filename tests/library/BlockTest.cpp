/*
 * Checks how a library block is read from XML, written back, built from a node, matched to a
 * changed node and drawn. The XML tests pass short texts through readBlock and compare getters,
 * error messages or the text from writeBlock. The node tests make nodes with makeNode, hand them
 * to the Block constructor or to syncPorts, and then look at the ports, the size and the frame
 * found by frameOf. The tests build their own blocks and nodes and share no objects. A block must
 * stay usable after its XML element or node is gone, as these are often temporaries.
 */
#include "library/Block.h"

#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Xml.h"
#include "platform/RecordingCanvas.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The parsed element dies when this function returns, so the constructor has to take over whatever
// the block needs from it. The kind is the one the caller expects, which may conflict with a kind
// written in the text.
std::unique_ptr<Block> readBlock(const std::string& text, BlockKind kind = BlockKind::User) {
    const auto root = parseXmlElement(text);
    return std::make_unique<Block>(*root, kind);
}

std::string writeBlock(const Block& block) {
    std::ostringstream out;
    // The indent is three spaces because the golden texts below start their block element at that
    // depth.
    block.writeXml(out, "   ");
    return out.str();
}

std::string readError(const std::string& text, BlockKind kind = BlockKind::User) {
    return thrownText([&] { readBlock(text, kind); });
}

/// A node with typed inputs and outputs, as the compiler would hand it over.
std::unique_ptr<Node> makeNode(const std::string& name, const std::vector<std::string>& inputs,
                               const std::vector<std::string>& outputs, bool native = false) {
    auto node = std::make_unique<Node>(name, native);
    for (const std::string& input : inputs) {
        // Inputs are typed int and outputs real, so a test can tell from the type alone which list
        // a port came from.
        node->addInput(input)->setType("int");
    }
    for (const std::string& output : outputs) {
        node->addOutput(output)->setType("real");
    }
    return node;
}

// Looks at the first graphic only and gives null if there is none or if it is not a rectangle. The
// pointer is borrowed from the block and must not outlive that graphic.
const GRect* frameOf(const Block& block) {
    return block.getGraphics().empty() ? nullptr : dynamic_cast<const GRect*>(block.getGraphics()[0].get());
}

} // namespace

TEST(BlockXml, FullBlockRoundTripsThroughGoldenText) {
    // The text has to follow the writer exactly, as it is compared whole at the end. It mixes a
    // port and a constant that close at once with ones that hold a doc child, an empty constant
    // value that is still written, and names, values and docs that need escaping.
    const std::string text =
        R"(   <block name="Mix&amp;Match" folder="User\Sub &lt;1&gt;\" width="64" height="48">
      <resize constrainprop="true" allow="false"/>
      <instancename show="false" position="left"/>
      <blockname show="true" position="free"/>
      <portnames show="false" inside="true"/>
      <graphic class="rect" x1="0" y1="0" x2="64" y2="48"/>
      <graphic class="line" x1="0" y1="0" x2="64" y2="48" style="dot"/>
      <doc>Mixes &quot;a&quot; &amp; b. Second sentence.</doc>
      <port name="a" type="int" x="0" y="16" kind="input" dir="left"/>
      <port name="o" type="real" x="64" y="16" kind="output" symOutside="circle" description="sum" dir="right">
         <doc>The output.</doc>
      </port>
      <constant name="k" value="&lt;2&gt;" show="true" x="10" y="-4"/>
      <constant name="m" value="" show="false" x="0" y="0">
         <doc>Hidden.</doc>
      </constant>
   </block>
)";
    const auto block = readBlock(text);
    EXPECT_EQ(block->getName(), "Mix&Match");
    EXPECT_EQ(block->getFolder(), "User\\Sub <1>\\");
    EXPECT_EQ(block->getDoc(), "Mixes \"a\" & b. Second sentence.");
    EXPECT_EQ(block->getWidth(), 64);
    EXPECT_EQ(block->getHeight(), 48);
    EXPECT_TRUE(block->getConstrainProportions());
    EXPECT_FALSE(block->getAllowResize());
    EXPECT_FALSE(block->getShowInstanceName());
    EXPECT_EQ(block->getInstanceNamePosition(), Position::Left);
    EXPECT_TRUE(block->getShowBlockName());
    EXPECT_EQ(block->getBlockNamePosition(), Position::Free);
    EXPECT_FALSE(block->getShowPortNames());
    EXPECT_TRUE(block->getPortNamesInside());
    EXPECT_EQ(block->getGraphics().size(), 2u);
    ASSERT_EQ(block->getPorts().size(), 2u);
    EXPECT_EQ(block->countInputs(), 1);
    EXPECT_EQ(block->countOutputs(), 1);
    ASSERT_EQ(block->getConstants().size(), 2u);
    const Constant* k = block->findConstant("k");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->getValue(), "<2>");
    EXPECT_TRUE(k->getShow());
    EXPECT_EQ(k->getY(), -4);
    // A constant that was only read from a file has no label yet.
    EXPECT_EQ(k->getLabel(), nullptr);
    EXPECT_EQ(block->findConstant("m")->getDoc(), "Hidden.");
    EXPECT_EQ(block->findPort("o")->getDoc(), "The output.");
    EXPECT_EQ(block->findPort("none"), nullptr);
    EXPECT_EQ(writeBlock(*block), text);
}

TEST(BlockXml, MissingChildrenKeepDisplayDefaults) {
    const auto bare = readBlock(R"(<block name="B" width="16" height="16"/>)");
    EXPECT_TRUE(bare->getShowInstanceName());
    EXPECT_EQ(bare->getInstanceNamePosition(), Position::Up);
    EXPECT_FALSE(bare->getShowBlockName());
    EXPECT_EQ(bare->getBlockNamePosition(), Position::Down);
    EXPECT_TRUE(bare->getShowPortNames());
    EXPECT_FALSE(bare->getPortNamesInside());
    EXPECT_TRUE(bare->getAllowResize());
    EXPECT_FALSE(bare->getConstrainProportions());
    EXPECT_EQ(bare->getFolder(), "");
    EXPECT_EQ(bare->getKind(), BlockKind::User);
    // The four display children are written even when they hold defaults, so a block read without
    // them gains them on the first save.
    EXPECT_EQ(writeBlock(*bare), R"(   <block name="B" width="16" height="16">
      <resize constrainprop="false" allow="true"/>
      <instancename show="true" position="up"/>
      <blockname show="false" position="down"/>
      <portnames show="true" inside="false"/>
   </block>
)");

    // Children present with partial attributes read missing flags as false,
    // except the shown port names; positions missing read as free.
    const auto partial = readBlock(R"(<block name="B" width="16" height="16">
        <portnames inside="true"/><resize allow="yes"/><instancename show="true"/>
        <componentname show="true" position="right"/><mystery/></block>)");
    EXPECT_TRUE(partial->getShowPortNames());
    EXPECT_TRUE(partial->getPortNamesInside());
    // Only the word true counts here: allow="yes" reads as false, although a missing resize child
    // leaves resizing allowed.
    EXPECT_FALSE(partial->getAllowResize());
    EXPECT_FALSE(partial->getConstrainProportions());
    // An instancename child without a position gives Free, not the Up that applies when the whole
    // child is missing.
    EXPECT_EQ(partial->getInstanceNamePosition(), Position::Free);
    // The element componentname is read as another name for blockname, and the unknown element
    // mystery is skipped without an error.
    EXPECT_TRUE(partial->getShowBlockName());
    EXPECT_EQ(partial->getBlockNamePosition(), Position::Right);
}

TEST(BlockXml, KindOfTheFileAgainstTheExpectedKind) {
    struct Case {
        const char* kindAttribute;
        BlockKind expected;
        const char* result; // kind number read, or the error
    };
    // A file kind must equal the expected kind unless that is Unspecified, in which case the file
    // decides: standard then gives 2. Without the attribute the expected kind is taken. The word
    // is case-sensitive, so "Standard" read as User does not conflict but gives 3, as if the
    // attribute were absent.
    const Case cases[] = {
        {R"(kind="standard")", BlockKind::Primitive, "Illegal kind for block B."},
        {R"(kind="standard")", BlockKind::Unspecified, "2"},
        {R"(kind="standard")", BlockKind::Standard, "2"},
        {"", BlockKind::Primitive, "1"},
        {"", BlockKind::Unspecified, "0"},
        {R"(kind="Standard")", BlockKind::User, "3"},
        {R"(kind="user")", BlockKind::Standard, "Illegal kind for block B."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kindAttribute) + " / " + std::to_string(static_cast<int>(c.expected)));
        const std::string text =
            std::string(R"(<block name="B" width="8" height="8" )") + c.kindAttribute + "/>";
        std::string result;
        // The kind number and the error message end up in the same string, so one table column can
        // hold either outcome.
        try {
            result = std::to_string(static_cast<int>(readBlock(text, c.expected)->getKind()));
        } catch (const ApplicationException& e) {
            result = e.message;
        }
        EXPECT_EQ(result, c.result);
    }
}

TEST(BlockXml, ErrorsNameTheBlock) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The first case has both a zero width and a conflicting kind, which fixes the order: the size
    // is checked before the kind. A missing height fails like a zero one, and "Line" fails because
    // class names are case-sensitive.
    const Case cases[] = {
        {R"(<block name="B" width="0" height="8" kind="standard"/>)", "Illegal width or height for block B."},
        {R"(<block name="B" width="8"/>)", "Illegal width or height for block B."},
        {R"(<block name="B" width="8" height="8" kind="standard"/>)", "Illegal kind for block B."},
        {R"(<block name="B" width="8" height="8"><graphic class="Line"/></block>)",
         "Unknown graphic class in block B."},
        {R"(<block name="B" width="8" height="8"><constant value="1"/></block>)",
         "Missing name in constant."},
        {R"(<block name="B" width="8" height="8"><port name="p" kind="up"/></block>)",
         "Unknown port kind up."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Reading as Primitive is what makes kind="standard" a conflict; the cases without a kind
        // attribute pass that check and reach their own error.
        EXPECT_EQ(readError(c.text, BlockKind::Primitive), c.error);
    }
}

TEST(BlockXml, FolderWithoutClosingBackslashIsRepaired) {
    struct Case {
        const char* folder;
        const char* read;
    };
    // Reading turns slashes into backslashes and appends a missing closing one, so "User/Sub/" and
    // "User\Sub" both become "User\Sub\". An empty folder stays empty and does not become a lone
    // backslash.
    const Case cases[] = {
        {"User\\Sub\\", "User\\Sub\\"},
        {"User\\Sub", "User\\Sub\\"},
        {"User/Sub/", "User\\Sub\\"},
        {"Misc", "Misc\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const auto block =
            readBlock(std::string(R"(<block name="B" width="8" height="8" folder=")") + c.folder + "\"/>");
        EXPECT_EQ(block->getFolder(), c.read);
    }
}

TEST(BlockFolder, MustLieUnderTheKindFolder) {
    struct Case {
        BlockKind kind;
        const char* folder;
        bool accepted;
    };
    // setFolder wants the kind's folder as a prefix, closing backslash included, and compares
    // case. Unlike reading, it repairs nothing, so "Standard" is refused where "Standard\" is
    // accepted. An Unspecified block is held to the User folder.
    const Case cases[] = {
        {BlockKind::Standard, "Standard\\Math\\", true},
        {BlockKind::Standard, "Standard\\", true},
        {BlockKind::Standard, "Standard", false},
        {BlockKind::User, "Primitive\\", false},
        {BlockKind::User, "User\\", true},
        {BlockKind::Unspecified, "User\\X\\", true},
        {BlockKind::Unspecified, "Standard\\", false},
        {BlockKind::Primitive, "primitive\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // "Old\" lies under none of the kind folders, yet it can be read: the placement rule
        // applies to setFolder, not to loading.
        auto block = readBlock(R"(<block name="B" width="8" height="8" folder="Old\"/>)", c.kind);
        if (c.accepted) {
            EXPECT_NO_THROW(block->setFolder(c.folder));
            EXPECT_EQ(block->getFolder(), c.folder);
        } else {
            EXPECT_EQ(thrownText([&] { block->setFolder(c.folder); }),
                      std::string("Illegal folder ") + c.folder + " for block B; it must be placed under " +
                          Block::kindFolder(c.kind) + ".");
            // A refused folder must leave the former one in place, so the check has to come before
            // the assignment.
            EXPECT_EQ(block->getFolder(), "Old\\");
        }
    }
}

TEST(BlockNames, InterfaceBlockNames) {
    for (const char* name : {"Input", "BoolInput", "IntInput", "RealInput"}) {
        EXPECT_TRUE(Block::isInputName(name)) << name;
        EXPECT_FALSE(Block::isOutputName(name)) << name;
    }
    for (const char* name : {"Output", "BoolOutput", "IntOutput", "RealOutput"}) {
        EXPECT_TRUE(Block::isOutputName(name)) << name;
    }
    // Names must match exactly: a different case or a trailing space is enough to fail.
    EXPECT_FALSE(Block::isInputName("input"));
    EXPECT_FALSE(Block::isOutputName("Output "));
    EXPECT_TRUE(readBlock(R"(<block name="Input" width="8" height="8"/>)")->isInput());
    // isInput on a block is narrower than the static isInputName: it accepts "Input" but not
    // "BoolInput", although both are input names.
    EXPECT_FALSE(readBlock(R"(<block name="BoolInput" width="8" height="8"/>)")->isInput());
}

TEST(BlockFromNode, DefaultSymbolSizesAndPorts) {
    struct Case {
        int inputs, outputs;
        int32_t width, height;
    };
    // The height is 16 for each port on the fuller side plus 16 more: 2 inputs and 1 output give
    // 16 × 3 = 48, and 5 inputs give 96. In these cases the width equals the height but stops at
    // 64.
    const Case cases[] = {{2, 1, 48, 48}, {5, 0, 64, 96}, {0, 0, 16, 16}, {1, 3, 64, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inputs) + " in, " + std::to_string(c.outputs) + " out");
        std::vector<std::string> inputs, outputs;
        for (int i = 0; i < c.inputs; ++i) {
            inputs.push_back("in" + std::to_string(i));
        }
        for (int i = 0; i < c.outputs; ++i) {
            outputs.push_back("out" + std::to_string(i));
        }
        // The node is a temporary that is gone after this statement, so the checks below also need
        // the block to hold its own names and types.
        const Block block(*makeNode("N", inputs, outputs), BlockKind::User);
        EXPECT_EQ(block.getName(), "N");
        EXPECT_EQ(block.getWidth(), c.width);
        EXPECT_EQ(block.getHeight(), c.height);
        EXPECT_EQ(block.getFolder(), "");
        ASSERT_EQ(block.getPorts().size(), static_cast<std::size_t>(c.inputs + c.outputs));
        for (int i = 0; i < c.inputs + c.outputs; ++i) {
            const Port& port = *block.getPorts()[static_cast<std::size_t>(i)];
            const bool input = i < c.inputs;
            // The count starts again at the first output, so both sides begin at y 16. With 2
            // inputs and 1 output, index 2 gives k = 0 and a port at x 48, y 16.
            const int k = input ? i : i - c.inputs;
            EXPECT_EQ(port.getKind(), input ? PortKind::Input : PortKind::Output);
            EXPECT_EQ(port.getType(), input ? "int" : "real");
            EXPECT_EQ(port.getX(), input ? 0 : c.width);
            EXPECT_EQ(port.getY(), 16 * k + 16);
            EXPECT_EQ(port.getDir(), input ? Position::Left : Position::Right);
        }
        ASSERT_EQ(block.getGraphics().size(), 1u);
        const GRect* frame = frameOf(block);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getBounds(), (Rect{0, 0, c.width, c.height}));
        EXPECT_EQ(frame->getFillColor(), 0xBBFFFFu);
        EXPECT_EQ(frame->getLineColor(), 0u);
    }
    const Block native(*makeNode("V", {"a"}, {"b"}, true), BlockKind::User);
    // A native node gets its own frame colour, and syncPorts later relies on that value to tell an
    // untouched native frame from one coloured by hand.
    EXPECT_EQ(frameOf(native)->getFillColor(), 0xCCDDDDu);
    EXPECT_TRUE(frameOf(native)->getFill());
}

TEST(BlockSyncPorts, MatchingPortsAreKeptWithTheirDetails) {
    Block block(*makeNode("N", {"a", "b"}, {"o"}), BlockKind::User);
    // Inputs come before outputs in a block built from a node, so index 2 is the output "o".
    block.getPorts()[2]->setDescription("result");
    // Outputs listed first: the order between kinds does not matter.
    std::rotate(block.getPorts().begin(), block.getPorts().begin() + 2, block.getPorts().end());
    const std::vector<std::shared_ptr<Port>> before = block.getPorts();
    block.syncPorts(*makeNode("N", {"a", "b"}, {"o"}));
    // The vectors hold shared pointers, so equality means the very same Port objects in the same
    // order, not merely equal contents.
    EXPECT_EQ(block.getPorts(), before);
    EXPECT_EQ(block.findPort("o")->getDescription(), "result");
}

TEST(BlockSyncPorts, ChangedSignalsRebuildPortsAndOldOnesStayValid) {
    Block block(*makeNode("N", {"a", "b"}, {"o"}), BlockKind::User);
    std::shared_ptr<Port> held = block.findPort("a"); // as a port instance holds it
    std::weak_ptr<Port> dropped = block.findPort("b");
    held->setDescription("kept by its holder");

    block.syncPorts(*makeNode("N", {"a", "renamed"}, {"o"}));
    ASSERT_EQ(block.getPorts().size(), 3u);
    // One changed signal replaces the whole list: even "a", which did not change, is a new object,
    // and its description is lost because a node carries none.
    EXPECT_NE(block.findPort("a"), held);
    EXPECT_EQ(block.findPort("a")->getDescription(), "");
    EXPECT_NE(block.findPort("renamed"), nullptr);
    EXPECT_EQ(held->getName(), "a");
    EXPECT_EQ(held->getDescription(), "kept by its holder");
    EXPECT_TRUE(dropped.expired()); // nobody held it: freed, not leaked
}

TEST(BlockSyncPorts, RebuildTriggers) {
    struct Case {
        const char* what;
        std::vector<std::string> inputs, outputs;
        bool rebuilt;
    };
    // In the last case "b" changes sides while the total stays at three ports, so comparing the
    // total alone would miss it.
    const Case cases[] = {
        {"same", {"a", "b"}, {"o"}, false},
        {"renamed input", {"a", "c"}, {"o"}, true},
        {"extra output", {"a", "b"}, {"o", "p"}, true},
        {"missing input", {"a"}, {"o"}, true},
        {"input became output", {"a"}, {"b", "o"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Block block(*makeNode("N", {"a", "b"}, {"o"}), BlockKind::User);
        const Port* first = block.getPorts()[0].get();
        block.syncPorts(*makeNode("N", c.inputs, c.outputs));
        EXPECT_EQ(block.getPorts()[0].get() != first, c.rebuilt);
    }
    // A changed type rebuilds too.
    Block typed(*makeNode("N", {"a"}, {}), BlockKind::User);
    auto retyped = makeNode("N", {"a"}, {});
    // Name, direction and count stay the same here, so the type is the only thing that can trigger
    // the rebuild.
    retyped->getInput(0)->setType("bool");
    typed.syncPorts(*retyped);
    EXPECT_EQ(typed.findPort("a")->getType(), "bool");
    // An inout port is always a mismatch.
    auto withInout = readBlock(R"(<block name="N" width="16" height="16">
        <port name="a" type="int" kind="inout"/></block>)");
    withInout->syncPorts(*makeNode("N", {"a"}, {}));
    EXPECT_EQ(withInout->findPort("a")->getKind(), PortKind::Input);
}

TEST(BlockSyncPorts, HeightGrowsAlwaysAndShrinksOnlyForABareFrame) {
    Block block(*makeNode("N", {"a"}, {"o"}), BlockKind::User); // 32 × 32
    // Three inputs need 16 × 4 = 64 in height. The width is not worked out again, so it stays at
    // 32 and the output keeps its x of 32.
    block.syncPorts(*makeNode("N", {"a", "b", "c"}, {"o"}));
    EXPECT_EQ(block.getHeight(), 64);
    EXPECT_EQ(block.getWidth(), 32);
    EXPECT_EQ(frameOf(block)->getY2(), 64);
    EXPECT_EQ(block.findPort("o")->getX(), 32);

    block.syncPorts(*makeNode("N", {"a"}, {}));
    // With the frame as the only graphic the block shrinks again to 16 × 2 = 32, and the lower
    // edge of the frame moves along with the block height.
    EXPECT_EQ(block.getHeight(), 32);
    EXPECT_EQ(frameOf(block)->getY2(), 32);

    block.addGraphic(std::make_unique<GLine>(0, 0, 4, 4));
    block.syncPorts(*makeNode("N", {}, {}));
    EXPECT_EQ(block.getHeight(), 32); // more than the frame: keeps its size

    auto drawn = readBlock(R"(<block name="N" width="40" height="80">
        <graphic class="ellipse" x1="0" y1="0" x2="40" y2="80"/></block>)");
    drawn->syncPorts(*makeNode("N", {"a"}, {}));
    EXPECT_EQ(drawn->getHeight(), 80); // no frame rectangle: keeps its size
    drawn->syncPorts(*makeNode("N", {"a", "b", "c", "d", "e", "f"}, {}));
    // Six inputs need 16 × 7 = 112, more than the drawn 80. Growing is not tied to a bare frame,
    // because the pins have to fit in any case.
    EXPECT_EQ(drawn->getHeight(), 112);
}

TEST(BlockSyncPorts, NativeColourTurnsCompiledAndNameFollowsTheNode) {
    Block block(*makeNode("V", {"a"}, {}, true), BlockKind::User);
    block.syncPorts(*makeNode("V", {"a"}, {}, true));
    EXPECT_EQ(frameOf(block)->getFillColor(), 0xCCDDDDu);
    // The port list still matches, so no rebuild happens here; the colour and the name are updated
    // all the same.
    block.syncPorts(*makeNode("W", {"a"}, {}));
    EXPECT_EQ(frameOf(block)->getFillColor(), 0xBBFFFFu);
    EXPECT_EQ(block.getName(), "W");

    // Only the native colour changes; any other stays.
    auto coloured = readBlock(R"(<block name="N" width="16" height="16">
        <graphic class="rect" x1="0" y1="0" x2="16" y2="16"><fill fill="true" color="0x00112233"/></graphic>
        </block>)");
    coloured->syncPorts(*makeNode("N", {}, {}));
    EXPECT_EQ(frameOf(*coloured)->getFillColor(), 0x112233u);
}

TEST(BlockDrawing, GraphicsThenPortsInListOrder) {
    const auto block = readBlock(R"(<block name="B" width="32" height="16">
        <graphic class="rect" x1="0" y1="0" x2="32" y2="16"/>
        <graphic class="line" x1="0" y1="8" x2="32" y2="8"/>
        <port name="i" type="int" x="0" y="8" kind="input"/>
        <port name="o" type="int" x="32" y="8" kind="output"/>
        </block>)");
    DrawParams params;
    params.offsetX = 2;
    params.offsetY = 2;
    RecordingCanvas graphics;
    block->drawGraphics(graphics, params);
    // The rectangle's far corner is one pixel beyond the mapped corner: 32 + 2 + 1 = 35 and 16 + 2
    // + 1 = 19. The line is followed by a single pixel at its end, since a lineTo leaves its last
    // point out.
    EXPECT_EQ(graphics.drawingLines(), (std::vector<std::string>{"rectangle 2,2,35,19", "moveTo 2,10",
                                                                 "lineTo 34,10", "pixel 34,10 0x00000000"}));
    RecordingCanvas ports;
    block->drawPorts(ports, params);
    // Each pin is a stub five pixels long that leads away from the block: the input runs from 2 to
    // -3, the output from 34 to 39. Neither port gives a dir in the XML, yet the two point in
    // opposite directions.
    EXPECT_EQ(ports.drawingLines(),
              (std::vector<std::string>{"moveTo 2,10", "lineTo -3,10", "moveTo 34,10", "lineTo 39,10"}));
}
