/*
 * Checks two automations of a schematic: Input and Output blocks move level with the port they are
 * wired to, and unwired inputs get a Value block with a wire. Most tests write a sheet as XML,
 * open it and compare positions, names or written text with expected ones. Many read the result
 * back and expect the same text, so a sheet once put in order must stay as it is. Blocks may share
 * an edge but not overlap, and additions belong to the edit that caused them, so one undo takes
 * back both. Two tests use random sheets and check rules instead of fixed positions.
 */
#include "SchematicFixtures.h"
#include "support/PropertyRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>

using docfix::Document;
using docfix::LogCapture;
using docfix::written;

namespace {

// Gives a 600 × 400 sheet with the editor element and its switches ahead of the blocks and wires
// in content. A test that depends on other sheet bounds has to write its whole text itself, as the
// ones about hidden blocks do.
std::string sheetWith(const char* editor, const std::string& content) {
    return std::string(R"(<schematic name="Auto" width="600" height="400">
   )") + editor +
           "\n   " + content + "\n</schematic>";
}

// Each of these two switches one automation on and the other off, so a changed position has a
// single cause. Tests in which both must work together spell out their own editor element.
constexpr const char* aligning = R"(<editor gridsize="16" alignports="true" autovalue="false"/>)";
constexpr const char* valuing = R"(<editor gridsize="16" alignports="false" autovalue="true"/>)";

// Gives each Value block as name@x,y in the order of the instance list. Comparing the whole vector
// therefore checks number, names, order and places at once.
std::vector<std::string> valueInstances(const Schematic& doc) {
    std::vector<std::string> names;
    for (const auto& instance : doc.getInstances()) {
        if (instance->getBlock().getName() == "Value") {
            names.push_back(instance->getName() + "@" + std::to_string(instance->getX()) + "," +
                            std::to_string(instance->getY()));
        }
    }
    return names;
}

using Names = std::vector<std::string>;

/// "Value1 on g" for each Value block whose body shares more than an edge with another block's.
std::vector<std::string> valueBlocksOnOthers(const Schematic& doc) {
    std::vector<std::string> found;
    // Two Value blocks lying on each other are reported twice, once from each side. Callers just
    // compare with an empty list, and the names in a failure tell which blocks met.
    for (const auto& value : doc.getInstances()) {
        if (value->getBlock().getName() != "Value") {
            continue;
        }
        for (const auto& other : doc.getInstances()) {
            // The comparisons are strict so that touching edges pass: blocks spanning x 112 to 144
            // and 144 to 176 give min right 144 and max left 144, which is no overlap. Both axes
            // must overlap for a hit.
            if (other != value &&
                std::min(value->getRight(), other->getRight()) > std::max(value->getX(), other->getX()) &&
                std::min(value->getBottom(), other->getBottom()) > std::max(value->getY(), other->getY())) {
                found.push_back(value->getName() + " on " + other->getName());
            }
        }
    }
    return found;
}

} // namespace

TEST(SchematicAlignment, InterfaceBlocksFollowTheirNearestPort) {
    struct Case {
        const char* what;
        const char* editor;
        const char* content;
        int32_t inputY;  // of the Input block x
        // With -1 the check of r is skipped. Any other value needs a block r in the sheet, as the
        // lookup's result is used without a test for null.
        int32_t outputY; // of the Output block r, when there is one
    };
    // With three wires, x.o is at 108 and the ports are at 128, 98 and 118: 20 below, 10 above and
    // 10 below. The tie between the last two goes to the wire listed first, the one to g2.i1, and
    // x moves up to 90.
    const Case cases[] = {
        {"a left-facing input 20 lower", aligning,
         R"(<binstance name="x" block="Input" x="16" y="100"/>
   <binstance name="g" block="Add" x="200" y="120"/>
   <connection name="w" port1="x.o" port2="g.i0"/>)",
         120, -1},
        {"a port facing up does not count", aligning,
         R"(<binstance name="x" block="Input" x="16" y="100"/>
   <binstance name="s" block="Sink" x="200" y="200"/>
   <connection name="w" port1="x.o" port2="s.top"/>)",
         100, -1},
        {"a port facing the same way does not count", aligning,
         R"(<binstance name="x" block="Input" x="16" y="100"/>
   <binstance name="s" block="Sink" x="200" y="200"/>
   <connection name="w" port1="s.a" port2="x.o"/>)",
         100, -1},
        {"the nearest of three, the earlier wire on a tie", aligning,
         R"(<binstance name="x" block="Input" x="16" y="100"/>
   <binstance name="g1" block="Add" x="200" y="120"/>
   <binstance name="g2" block="Add" x="200" y="74"/>
   <binstance name="g3" block="Add" x="200" y="110"/>
   <connection name="w" port1="x.o" port2="g1.i0"/>
   <connection name="w" port1="x.o" port2="g2.i1"/>
   <connection name="w" port1="x.o" port2="g3.i0"/>)",
         90, -1},
        {"an output block lines up with its source", aligning,
         R"(<binstance name="x" block="Input" x="16" y="300"/>
   <binstance name="g" block="Add" x="200" y="120"/>
   <binstance name="r" block="Output" x="400" y="100"/>
   <connection name="w" port1="g.o" port2="r.i"/>)",
         300, 128},
        // The port 72 units above, where the block Twice lies.
        {"never onto another block", aligning,
         R"(<binstance name="x" block="Input" x="16" y="172"/>
   <binstance name="Twice" block="Gain" x="16" y="90"/>
   <binstance name="g" block="Add" x="200" y="100"/>
   <connection name="w" port1="x.o" port2="g.i0"/>)",
         172, -1},
        {"beside another block, an edge in common", aligning,
         R"(<binstance name="x" block="Input" x="16" y="172"/>
   <binstance name="Twice" block="Gain" x="16" y="116"/>
   <binstance name="g" block="Add" x="200" y="100"/>
   <connection name="w" port1="x.o" port2="g.i0"/>)",
         100, -1},
        {"out from on top of another block", aligning,
         R"(<binstance name="x" block="Input" x="16" y="100"/>
   <binstance name="Twice" block="Gain" x="16" y="90"/>
   <binstance name="g" block="Add" x="200" y="164"/>
   <connection name="w" port1="x.o" port2="g.i0"/>)",
         164, -1},
        {"after a block later in the list made room", aligning,
         R"(<binstance name="x" block="Input" x="16" y="172"/>
   <binstance name="r" block="Output" x="16" y="96"/>
   <binstance name="g" block="Add" x="200" y="100"/>
   <binstance name="g2" block="Add" x="300" y="200"/>
   <connection name="w" port1="x.o" port2="g.i0"/>
   <connection name="v" port1="g2.o" port2="r.i"/>)",
         100, 208},
        {"after a Value block without a wire went",
         R"(<editor gridsize="16" alignports="true" autovalue="true"/>)",
         R"(<binstance name="x" block="Input" x="16" y="172"/>
   <binstance name="v" block="Value" x="16" y="100"/>
   <binstance name="g" block="Add" x="200" y="100"/>
   <connection name="w" port1="x.o" port2="g.i0"/>)",
         100, -1},
        {"switched off", R"(<editor gridsize="16" alignports="false" autovalue="false"/>)",
         R"(<binstance name="x" block="Input" x="16" y="100"/>
   <binstance name="g" block="Add" x="200" y="120"/>
   <connection name="w" port1="x.o" port2="g.i0"/>)",
         100, -1},
    };
    // Where a later block makes room, x wants y 100 while r covers 96 to 112. r leaves for 208,
    // level with g2.o at 216, and only then is the place free. A single pass in list order would
    // leave x at 172.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc(sheetWith(c.editor, c.content));
        EXPECT_EQ(doc->findBlockInstance("x")->getY(), c.inputY);
        if (c.outputY >= 0) {
            EXPECT_EQ(doc->findBlockInstance("r")->getY(), c.outputY);
        }
        // Moved wires were routed again: every wire still ends on its ports.
        for (const auto& wire : doc->getConnections()) {
            // A wire's first point belongs to port1 and its last to port2. Comparing y is enough
            // here because aligning moves blocks up and down only.
            EXPECT_EQ(wire->getPointY(0), wire->getPort1()->getConnectionY());
            EXPECT_EQ(wire->getPointY(wire->getCount() - 1), wire->getPort2()->getConnectionY());
        }
        EXPECT_EQ(docfix::reopened(*doc, doc.options), written(*doc)) << "read back, nothing moves on";
    }
}

// Deleting, placing and aligning all happen in one edit. Aligning must judge free room with the
// new Value block already counted, or r would move into the gap B leaves and end up under that
// block.
TEST(SchematicAlignment, NeverOntoAValueBlockTheSameEditPlaces) {
    // r would line up with s.o (y 108) but for B; deleting B and the wire
    // into c.i frees that place, and c.i's new Value block takes it.
    Document doc(sheetWith(R"(<editor gridsize="16" alignports="true" autovalue="true"/>)",
                           R"(<binstance name="s" block="Gain" x="100" y="100"/>
   <binstance name="B" block="Gain" x="200" y="100"/>
   <binstance name="c" block="Gain" x="248" y="100"/>
   <binstance name="r" block="Output" x="200" y="300"/>
   <connection name="w" port1="s.o" port2="r.i"/>
   <connection name="w" port1="s.o" port2="c.i"/>)"));
    // B covers y 100 to 132 at r's x, so r cannot go to 108 while the sheet is being opened. The
    // rest of the test needs this starting point.
    ASSERT_EQ(doc->findBlockInstance("r")->getY(), 300);
    doc->findBlockInstance("B")->setSelected(true);
    // setSelected takes the answer of hasPort, so of the wires just the one ending on c.i is
    // selected and goes together with B.
    for (const auto& wire : doc->getConnections()) {
        wire->setSelected(wire->hasPort(doc->findBlockInstance("c")->findPort("i")));
    }
    doc->deleteSelection();
    // Value2 stood at B's input and goes with it, yet the new block is Value3, because the old
    // name is still taken when the new one is made. Value3 covers x 192 to 224 and y 108 to 124,
    // which includes the spot (200, 108) that r would want.
    EXPECT_EQ(valueInstances(*doc), (Names{"Value1@48,108", "Value3@192,108"}));
    EXPECT_EQ(doc->findBlockInstance("r")->getY(), 300) << "r stays off the new Value block";
    EXPECT_EQ(docfix::reopened(*doc, doc.options), written(*doc));
}

TEST(SchematicAlignment, ABlockOnTopOfAnotherIsDraggedOut) {
    // As a sheet aligned before blocks kept apart has it: x on Twice.
    Document doc(sheetWith(aligning, R"(<binstance name="x" block="Input" x="16" y="100"/>
   <binstance name="Twice" block="Gain" x="16" y="90"/>
   <binstance name="g" block="Add" x="200" y="100"/>
   <connection name="w" port1="x.o" port2="g.i0"/>)"));
    BlockInstance* x = doc->findBlockInstance("x");
    // The aligned place is the very one x already has: g.i0 is at 108, so x belongs at 100, and
    // Twice covers 90 to 122 there.
    ASSERT_EQ(x->getY(), 100);
    const std::string before = written(*doc);

    // A drag of small steps, the first ones still on Twice.
    x->setSelected(true);
    // Six steps of 8 take x from 100 to 148, beyond the bottom of Twice at 122. Were x put back to
    // 100 after each step, the drag could never get out.
    for (int step = 0; step < 6; ++step) {
        doc->moveSelection(0, 8);
    }
    // Ending the gesture closes the undo step. The six moves then undo together, and the sideways
    // drag that follows becomes a step of its own.
    doc->endGesture();
    EXPECT_EQ(x->getY(), 148) << "out and below Twice, where aligning would bring it back on it";
    const std::string after = written(*doc);
    EXPECT_EQ(docfix::reopened(*doc, doc.options), after);

    // A sideways drag clears Twice: the block lines up with its port again.
    doc->moveSelection(64, 0);
    doc->endGesture();
    EXPECT_EQ(x->getX(), 80);
    EXPECT_EQ(x->getY(), 100);

    // One undo for each drag: the first brings back y 148, the second the place x had when the
    // sheet was opened.
    doc->undo();
    EXPECT_EQ(written(*doc), after);
    doc->undo();
    EXPECT_EQ(written(*doc), before);
    doc->redo();
    EXPECT_EQ(written(*doc), after);
}

TEST(SchematicValueBlocks, PlacedBesideEachUnwiredInput) {
    // The capture has to exist before the document, since anything logged during opening would
    // otherwise be missed by the check for an empty log below.
    LogCapture log;
    Document doc(sheetWith(valuing, R"(<binstance name="g" block="Gain" x="200" y="84"/>
   <binstance name="s" block="Sink" x="300" y="200"/>
   <binstance name="bus" block="Bus" x="100" y="300"/>
   <binstance name="edge" block="Gain" x="0" y="0"/>
   <binstance name="top" block="Sink" x="0" y="0"/>)"));
    // g.i at (200, 100): x = 200 − 16 − 32 → 144 on the grid, y = 100 − 8.
    // s.top faces up at (316, 200): x = 268 → 256, y = 200 − 16 − 8.
    // Inout and acausal ports get none; near the corner nothing goes below
    // 0, nor onto edge and top stacked there: Value3 goes below them, Value4 below Value3.
    EXPECT_EQ(valueInstances(*doc), (Names{"Value1@144,92", "Value2@256,176", "Value3@0,32", "Value4@0,48"}));
    // The wire's name is built from the Value block's name and its port o. The Value block is at
    // port1 and the input it feeds at port2.
    const Connection& wire = *doc->findConnection("Value1_o_1");
    EXPECT_EQ(wire.getPort1(), doc->findBlockInstance("Value1")->findPort("o"));
    EXPECT_EQ(wire.getPort2(), doc->findBlockInstance("g")->findPort("i"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(doc->isModified()) << "additions alone do not mark a file just opened";
}

// Covers the ways out when the usual place is taken: an input facing left looks further left, one
// facing up looks further up, and where the sheet's edge leaves no room the block goes below.
TEST(SchematicValueBlocks, NeverPlacedOnAnotherBlock) {
    struct Case {
        const char* what;
        const char* content;
        Names expected;
    };
    // g.i at (200, 100) takes its Value block at (144, 92) when that is free;
    // s.top, facing up at (316, 200), at (256, 176).
    const Case cases[] = {
        {"a block standing where it would go: just left of it, on the grid",
         R"(<binstance name="g" block="Gain" x="200" y="84"/>
   <binstance name="stand" block="IntInput" x="150" y="96"/>)",
         {"Value1@112,92"}},
        {"a row of blocks there: past all of them",
         R"(<binstance name="g" block="Gain" x="200" y="84"/>
   <binstance name="stand" block="IntInput" x="144" y="96"/>
   <binstance name="beside" block="IntInput" x="112" y="88"/>)",
         {"Value1@80,92"}},
        {"an input facing up: above the block standing there",
         R"(<binstance name="s" block="Sink" x="300" y="200"/>
   <binstance name="stand" block="IntInput" x="256" y="170"/>)",
         {"Value1@256,154"}},
        {"no room left of an input at the sheet's edge: below its own place",
         R"(<binstance name="g" block="Gain" x="16" y="100"/>)",
         {"Value1@0,132"}},
        {"two inputs one above the other: each its own place, edge to edge",
         R"(<binstance name="a" block="Add" x="200" y="84"/>)",
         {"Value1@144,84", "Value2@144,100"}},
    };
    // For the row, left of stand is x 112, where beside lies, so the search goes on to 112 − 32 =
    // 80. At the sheet's edge g.i is at (16, 116): x would be −32 and is held at 0, where the
    // block would lie on g, so it goes to g's bottom at 132.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc(sheetWith(valuing, c.content));
        EXPECT_EQ(valueInstances(*doc), c.expected);
        EXPECT_EQ(valueBlocksOnOthers(*doc), Names{});
        EXPECT_EQ(docfix::reopened(*doc, doc.options), written(*doc)) << "the sheet reads back as it is";
    }
}

TEST(SchematicValueBlocks, StayOffHiddenBlocksAndInsideTheSheet) {
    // Mystery, unknown without the project, is 32 × 32 with it. Each sheet
    // is opened hidden with Auto Value off and switched on; what it saves,
    // opened with the project, has no Value block on another block.
    const std::unique_ptr<Library> project = docfix::makeProjectLibrary();
    struct Case {
        const char* what;
        const char* sheet;
        Names expected;
        // Width and height are those expected after the switch, not the ones written in the sheet.
        int32_t width;
        int32_t height;
    };
    // Stretched by 2, U1 spans x 192 to 256. Add1.i0 at x 272 asks for 224, so the Value block
    // goes to 192 − 32 = 160. Where the sheet grows, the lower block ends at 112 + 16 = 128, and a
    // grid step more gives the height 144.
    const Case cases[] = {
        // Add1's inputs at (240, 112) and (240, 128) take (192, 104) and
        // (192, 120), where U1 lies: left of it, on the grid.
        {"a hidden block where they would go",
         R"(<schematic name="Auto" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="U1" block="Mystery" x="192" y="96"/>
   <binstance name="Add1" block="Add" x="240" y="104"/>
</schematic>)",
         {"Value1@160,104", "Value2@160,120"},
         600,
         400},
        {"a hidden block with its port records, stretched",
         R"(<schematic name="Auto" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="U1" block="Mystery" x="192" y="96" scalex="2">
      <pinstance name="i" port="i" x="0" y="16"/>
      <pinstance name="o" port="o" x="32" y="16"/>
   </binstance>
   <binstance name="Add1" block="Add" x="272" y="104"/>
</schematic>)",
         {"Value1@160,104", "Value2@160,120"},
         600,
         400},
        // No room left of x 0, none on the Add: below it, past the sheet's
        // bottom at 96, which grows to hold them with a grid step of room.
        {"below the sheet's edge: the sheet grows",
         R"(<schematic name="Auto" width="160" height="96">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="Add" block="Add" x="0" y="64"/>
</schematic>)",
         {"Value1@0,96", "Value2@0,112"},
         160,
         144},
        {"a hidden block in the way below the sheet's edge",
         R"(<schematic name="Auto" width="160" height="96">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="Add" block="Add" x="0" y="64"/>
   <binstance name="U1" block="Mystery" x="0" y="96"/>
</schematic>)",
         {"Value1@0,128", "Value2@0,144"},
         160,
         176},
        // The largest sheet leaves no room below: above the input instead.
        {"at the foot of the largest sheet",
         R"(<schematic name="Auto" width="160" height="8191">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="Add" block="Add" x="0" y="8160"/>
</schematic>)",
         {"Value1@0,8144", "Value2@0,8128"},
         160,
         8191},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document hidden(c.sheet);
        // Auto Value is switched on after opening so that placing the blocks is an edit with its
        // own undo step, which the end of the loop takes back.
        hidden->setAutoValue(true);
        EXPECT_EQ(valueInstances(*hidden), c.expected);
        EXPECT_EQ(hidden->getWidth(), c.width);
        EXPECT_EQ(hidden->getHeight(), c.height);
        std::string saved = written(*hidden);
        EXPECT_EQ(docfix::reopened(*hidden, hidden.options), saved);
        // The text replaced is 16 characters long. With the switch off in this copy, the schematic
        // opened with the project keeps the Value blocks where they were saved. Left on, it could
        // place them anew and hide an overlap.
        saved.replace(saved.find(R"(autovalue="true")"), 16, R"(autovalue="false")");
        const Schematic shown("/p/sheet.tvs", *project, hidden.options, *parseXmlElement(saved));
        EXPECT_EQ(valueBlocksOnOthers(shown), Names{});
        hidden->undo();
        EXPECT_EQ(hidden->getHeight(), Document(c.sheet)->getHeight()) << "the sheet grew in the same step";
    }
}

TEST(SchematicValueBlocks, ANameWithAPointKeepsItsValueBlockAcrossSaves) {
    // "a.b.i" names port i of a.b: the instance keeps its wires, and its
    // Value block its name, however often the sheet is saved and opened.
    const std::string sheet = sheetWith(valuing, R"(<binstance name="a.b" block="Gain" x="200" y="84"/>
   <binstance name="c" block="Gain" x="300" y="84"/>
   <connection name="w" port1="a.b.o" port2="c.i"/>)");
    Document first(sheet);
    EXPECT_EQ(valueInstances(*first), (Names{"Value1@144,92"}));
    // The two wires are w and the one from Value1 to a.b.i. c.i is fed by w and gets no Value
    // block.
    ASSERT_EQ(first->getConnections().size(), 2u);
    const std::string saved = written(*first);
    EXPECT_NE(saved.find(R"(port2="a.b.i")"), std::string::npos);
    Document second(saved);
    EXPECT_EQ(written(*second), saved);
    Document third(written(*second));
    EXPECT_EQ(written(*third), saved);
}

TEST(SchematicValueBlocks, NoneLiesOnAnotherBlockOnRandomSheets) {
    // Value is in this list too: such blocks have no wire and go again on opening, so those left
    // to check are the ones the automation placed.
    const char* blocks[] = {"Add", "Gain", "Sink", "IntInput", "Output", "Value"};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Positions are multiples of 8 from 0 to 312, half a grid step, so blocks land on each
        // other and off the grid of 16.
        const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        std::string content;
        for (int i = 0; i < 12; ++i) {
            content += "<binstance name=\"b" + std::to_string(i) + "\" block=\"" + blocks[pick(6)] +
                       "\" x=\"" + std::to_string(8 * pick(40)) + "\" y=\"" + std::to_string(8 * pick(40)) +
                       "\"/>";
        }
        Document doc(sheetWith(valuing, content));
        EXPECT_EQ(valueBlocksOnOthers(*doc), Names{});
    }
}

TEST(SchematicValueBlocks, NeverOnABlockNorOffTheSheetOnCrowdedSheets) {
    // Small sheets crowded with blocks, some hidden (Mystery, 32 × 32 with
    // the project), some named with a point; Auto Value switched on. No
    // Value block lies on a block, shown or hidden, or beyond the sheet; the
    // step undoes to the text it had, and a second save writes the first.
    const std::unique_ptr<Library> project = docfix::makeProjectLibrary();
    // Mystery stands twice, which makes about two blocks in seven hidden. Value is left out, so
    // each Value block found later was placed by the switch.
    const char* blocks[] = {"Add", "Gain", "Sink", "IntInput", "Output", "Mystery", "Mystery"};
    const int rounds = property_runs::sequences(60);
    const uint32_t first = property_runs::firstSeed();
    size_t placed = 0;
    size_t grown = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round has its own seed, shown in the trace of a failure, so one sheet can be built
        // again without the rounds before it.
        const uint32_t seed = first + static_cast<uint32_t>(round);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        // Widths run from 64 to 304 and heights from 64 to 240, small enough for 3 to 16 blocks to
        // leave little room.
        const int width = 64 + 16 * pick(16);
        const int height = 64 + 16 * pick(12);
        std::string content;
        const int count = 3 + pick(14);
        for (int i = 0; i < count; ++i) {
            // Positions stay inside the sheet but the blocks need not: an Add, 32 wide, at width −
            // 8 reaches 24 beyond the edge.
            content += "<binstance name=\"" + std::string(pick(4) == 0 ? "a." : "") + "b" +
                       std::to_string(i) + "\" block=\"" + blocks[pick(7)] + "\" x=\"" +
                       std::to_string(8 * pick(width / 8)) + "\" y=\"" +
                       std::to_string(8 * pick(height / 8)) + "\"/>\n";
        }
        const std::string sheet = "<schematic name=\"Auto\" width=\"" + std::to_string(width) +
                                  "\" height=\"" + std::to_string(height) + "\">\n" +
                                  R"(<editor gridsize="16" alignports="false" autovalue="false"/>)" + "\n" +
                                  content + "</schematic>";
        Document hidden(sheet);
        const std::string before = written(*hidden);
        hidden->setAutoValue(true);
        const std::string saved = written(*hidden);
        grown += hidden->getWidth() != width || hidden->getHeight() != height ? 1 : 0;
        for (const auto& value : hidden->getInstances()) {
            if (value->getBlock().getName() == "Value") {
                ++placed;
                // The bounds are read after the switch, so a block in the part the sheet grew by
                // counts as inside.
                EXPECT_TRUE(value->getX() >= 0 && value->getY() >= 0 &&
                            value->getRight() <= hidden->getWidth() &&
                            value->getBottom() <= hidden->getHeight())
                    << value->getName() << " off the sheet";
            }
        }
        std::string off = saved;
        off.replace(off.find(R"(autovalue="true")"), 16, R"(autovalue="false")");
        const Schematic shown("/p/sheet.tvs", *project, hidden.options, *parseXmlElement(off));
        EXPECT_EQ(valueBlocksOnOthers(shown), Names{});
        EXPECT_EQ(Document(saved)->getConnections().size(), hidden->getConnections().size())
            << "every Value block's wire reads back";
        EXPECT_EQ(written(*Document(written(*Document(saved)))), saved) << "saved twice";
        hidden->undo();
        EXPECT_EQ(written(*hidden), before);
        // Stops at the first sheet that fails, so the output shows one seed instead of a long run
        // of them.
        if (HasFailure()) {
            break;
        }
    }
    // Nothing above requires that a Value block was placed or a sheet grew. These counts let a
    // reader see whether the run reached those cases at all.
    std::cout << "[ crowded  ] " << rounds << " sheets from seed " << first << ", " << placed
              << " Value blocks, " << grown << " sheets grown\n";
}

TEST(SchematicValueBlocks, FollowTheWiresOfTheirInputs) {
    Document doc(sheetWith(valuing, R"(<binstance name="g" block="Gain" x="200" y="84"/>)"));
    ASSERT_EQ(valueInstances(*doc), (Names{"Value1@144,92"}));

    // A wire deleted: a fresh Value block, the old one goes in the same run.
    doc->findConnection("Value1_o_1")->setSelected(true);
    doc->deleteSelection();
    EXPECT_EQ(valueInstances(*doc), (Names{"Value2@144,92"}));
    // The block deleted: a new one again.
    doc->findBlockInstance("Value2")->setSelected(true);
    doc->deleteSelection();
    EXPECT_EQ(valueInstances(*doc), (Names{"Value1@144,92"}));
    // A Value block added by hand has no wire and goes again: the sheet is
    // as it was, and no step is recorded.
    doc->addBlock(std::make_unique<BlockInstance>("Value5", doc.library->findBlock("Value"), 300, 300));
    EXPECT_EQ(doc->findBlockInstance("Value5"), nullptr);
    // The text still names the deletion before it, which shows that adding Value5 left no step
    // behind.
    EXPECT_EQ(doc->getUndoText(), "Delete");
    // Undoing restores what the automation had made with the step.
    doc->undo();
    EXPECT_EQ(valueInstances(*doc), (Names{"Value2@144,92"}));
}

TEST(SchematicValueBlocks, SwitchedOffNothingIsAddedOrRemoved) {
    Document doc(sheetWith(R"(<editor gridsize="16" alignports="false" autovalue="false"/>)",
                           R"(<binstance name="g" block="Gain" x="200" y="84"/>
   <binstance name="Value7" block="Value" x="16" y="16"/>)"));
    EXPECT_EQ(valueInstances(*doc), (Names{"Value7@16,16"}));
    EXPECT_FALSE(doc->isModified());
    // Switched on, an unwired Value block goes, which marks a file just opened modified.
    Document on(sheetWith(valuing, R"(<binstance name="Value7" block="Value" x="16" y="16"/>)"));
    // Value7 was the only block, so the sheet is empty. Removing something that was in the file
    // counts as a change, while adding blocks, as an earlier test shows, does not.
    EXPECT_TRUE(on->getInstances().empty());
    EXPECT_TRUE(on->isModified());
    EXPECT_FALSE(on->isNew());
}

TEST(SchematicValueBlocks, WithoutAValueBlockTheSchematicStillOpens) {
    struct Case {
        const char* what;
        bool withValue;
        const char* warning;
    };
    const Case cases[] = {
        {"no block", false,
         R"(WAR /p/sheet.tvs: No automatic Value blocks: the library has no block "Value".)"},
        {"no port o", true, R"(WAR /p/sheet.tvs: No automatic Value blocks: block "Value" has no port "o".)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, made before the schematic, so that the log holds this
        // case's warning and nothing from the last one.
        LogCapture log;
        auto library = std::make_unique<Library>();
        std::string text = docfix::libraryXml;
        if (c.withValue) {
            // The search for the port starts at the Value block, since other blocks have a port o
            // as well. The 14 characters replaced are the whole opening of the port's tag up to
            // its name.
            const size_t value = text.find(R"(<block name="Value")");
            const size_t port = text.find(R"(<port name="o")", value);
            text.replace(port, 14, R"(<port name="q")");
        }
        library->loadPrimitives(*parseXmlElement(text));
        if (!c.withValue) {
            library->remove("Value");
        }
        Options options = docfix::quietOptions();
        Schematic doc(
            "/p/sheet.tvs", *library, options,
            *parseXmlElement(sheetWith(valuing, R"(<binstance name="g" block="Gain" x="200" y="84"/>)")));
        // Updating twice must not repeat the warning: the log is compared with a list of exactly
        // one line.
        doc.update();
        doc.update();
        EXPECT_EQ(doc.getInstances().size(), 1u);
        EXPECT_EQ(log.lines, (Names{c.warning}));
    }
}

TEST(SchematicValueBlocks, ANewOutputBlocksValueWireIsNamedAtOnce) {
    Document doc(sheetWith(valuing, R"(<binstance name="in" block="Input" x="32" y="104"/>)"));
    const std::string before = written(*doc);
    // The new block's input has no wire, so the same edit also brings a Value block and its wire.
    // The wire is named after the output block at once, not after Value1, or the text would change
    // when read back.
    doc->addBlock(std::make_unique<BlockInstance>(doc->makeUniqueName("Output", true),
                                                  doc->getLibrary().findBlock("Output"), 300, 104));
    ASSERT_EQ(doc->getConnections().size(), 1u) << "the new Value block's wire";
    EXPECT_EQ(doc->getConnections()[0]->getName(), "Output1") << "the net of an output block bears its name";
    const std::string after = written(*doc);
    // A single undo has to remove the output block, the Value block and the wire, since the text
    // before held none of them.
    doc->undo();
    EXPECT_EQ(written(*doc), before);
    doc->redo();
    EXPECT_EQ(written(*doc), after);
    EXPECT_EQ(docfix::reopened(*doc, doc.options), after);
}
