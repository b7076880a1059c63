// Every edit operation: the document's text before and after, undo restoring
// the exact text, redo the edited one, and the description shown for both.

#include "SchematicFixtures.h"

#include "simulation/SignalsModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using docfix::Document;
using docfix::written;

namespace {

// Most of the tests start from this sheet, and their expected numbers come from it: seven
// instances, three wires in the order in, g_o_, out, and no wire on h, b1 or b2. The inputs a.i1,
// h.i0 and h.i1 are free. Moving a block or adding a wire here changes counts, clamped distances
// and generated names further down.
constexpr const char* baseSheet = R"(<schematic name="Base" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="in" block="IntInput" x="32" y="104"/>
   <binstance name="g" block="Gain" x="128" y="96"/>
   <binstance name="a" block="Add" x="240" y="104"/>
   <binstance name="h" block="Add" x="240" y="200"/>
   <binstance name="b1" block="Bus" x="400" y="200"/>
   <binstance name="b2" block="Bus" x="400" y="260"/>
   <binstance name="out" block="Output" x="384" y="112"/>
   <connection name="in" port1="in.o" port2="g.i"/>
   <connection name="g_o_" port1="g.o" port2="a.i0"/>
   <connection name="out" port1="a.o" port2="out.i"/>
   <frame>
      <editable x="10" y="-20" height="10">Title</editable>
   </frame>
</schematic>)";

// One row of an edit table. The apply function gets a fresh document, and check looks at the
// result before anything is undone, so a row can't depend on the rows above it.
struct Edit {
    const char* what;
    const char* description; ///< "" when the edit records nothing
    std::function<void(Schematic&)> apply;
    std::function<void(const Schematic&)> check;
};

/// Applies each edit to a fresh document, checks its result and its entry,
/// then undo (exact text before) and redo (exact text after).
void runEdits(const std::vector<Edit>& edits, const char* sheet = baseSheet) {
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        Document doc(sheet);
        // The reference is the document's own output, not the sheet literal, so a difference in
        // layout between the literal and the writer doesn't matter.
        const std::string before = written(*doc);
        edit.apply(*doc);
        const std::string after = written(*doc);
        edit.check(*doc);
        // An edit without a description must be a complete no-op: no undo entry and the same text.
        // The rest of the loop is skipped because there is no entry to undo.
        if (std::string(edit.description).empty()) {
            EXPECT_FALSE(doc->canUndo());
            EXPECT_EQ(after, before);
            continue;
        }
        // An edit that does several things, such as replacing a wire or deleting blocks with their
        // wires, must still be a single entry. A failed ASSERT returns from this function, so the
        // remaining rows of the table don't run, while the calling test goes on.
        ASSERT_EQ(doc->getUndoCount(), 1u) << "one entry";
        EXPECT_EQ(doc->getUndoText(), edit.description);
        EXPECT_TRUE(doc->isModified());
        doc->undo();
        EXPECT_EQ(written(*doc), before);
        // The one description passes from the undo side to the redo side and back again, and the
        // side it left must report an empty text.
        EXPECT_EQ(doc->getRedoText(), edit.description);
        EXPECT_EQ(doc->getUndoText(), "");
        doc->redo();
        EXPECT_EQ(written(*doc), after);
        EXPECT_EQ(doc->getUndoText(), edit.description);
        EXPECT_EQ(doc->getRedoText(), "");
    }
}

BlockInstance& instance(const Schematic& doc, const char* name) {
    BlockInstance* found = doc.findBlockInstance(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
}

// The port is looked up in the document passed in, so each edit gets ports of its own fresh
// document. A port pointer must not be carried from one document to another.
PortInstance* port(const Schematic& doc, const char* instanceName, const char* portName) {
    return instance(doc, instanceName).findPort(portName);
}

// Gives one name per wire in the document's list order, with duplicates kept. Comparisons with it
// therefore check the order too, and a net of two wires shows its name twice.
std::vector<std::string> connectionNames(const Schematic& doc) {
    std::vector<std::string> names;
    for (const auto& connection : doc.getConnections()) {
        names.push_back(connection->getName());
    }
    return names;
}

using Names = std::vector<std::string>;

} // namespace

TEST(SchematicEdit, SheetSettings) {
    runEdits({
        {"size clamped", "Size", [](Schematic& s) { s.setSize(10, 9000); },
         [](const Schematic& s) {
             // The width 10 is raised to 32 and the height 9000 lowered to 8191. The edit is
             // recorded with the clamped values and not refused.
             EXPECT_EQ(s.getWidth(), 32);
             EXPECT_EQ(s.getHeight(), 8191);
             // The block at x 384 now lies outside a sheet 32 wide. Shrinking the sheet must not
             // move or drop it.
             EXPECT_EQ(s.findBlockInstance("out")->getX(), 384) << "instances stay";
         }},
        {"the same size records nothing", "", [](Schematic& s) { s.setSize(600, 400); },
         [](const Schematic& s) { EXPECT_EQ(s.getWidth(), 600); }},
        {"grid below", "Grid Size", [](Schematic& s) { s.setGridSize(1); },
         [](const Schematic& s) { EXPECT_EQ(s.getGridSize(), 2); }},
        {"grid above", "Grid Size", [](Schematic& s) { s.setGridSize(5000); },
         [](const Schematic& s) { EXPECT_EQ(s.getGridSize(), 1024); }},
        {"align on", "Align Ports", [](Schematic& s) { s.setAlignPorts(true); },
         [](const Schematic& s) { EXPECT_TRUE(s.getAlignPorts()); }},
        {"align unchanged", "", [](Schematic& s) { s.setAlignPorts(false); }, [](const Schematic&) {}},
        {"auto value on", "Auto Value Blocks", [](Schematic& s) { s.setAutoValue(true); },
         [](const Schematic& s) {
             EXPECT_TRUE(s.getAutoValue());
             // Three inputs have no wire: a.i1, h.i0 and h.i1. A block named Value3 shows that the
             // numbering got as far as the third of them.
             EXPECT_NE(s.findBlockInstance("Value3"), nullptr)
                 << "the unwired inputs get Value blocks at once";
         }},
    });
}

TEST(SchematicEdit, AddingBlocksAndWires) {
    runEdits({
        {"a block", "Add Block",
         [](Schematic& s) {
             // With true, makeUniqueName adds a number even to a free name: no element is called
             // Add, yet the result is Add1. With false a free name comes back unchanged, as the
             // text field test further down shows for "h".
             s.addBlock(std::make_unique<BlockInstance>(s.makeUniqueName("Add", true),
                                                        s.getLibrary().findBlock("Add"), 64, 300));
         },
         [](const Schematic& s) { EXPECT_EQ(s.getInstances().back()->getName(), "Add1"); }},
        {"a wire to a wired input replaces its wire", "Add Connection",
         [](Schematic& s) {
             // The input a.i0 is already fed by g_o_. That wire goes and the new one is put at the
             // end of the list, and one undo has to reverse both.
             s.addConnection(std::make_unique<Connection>("n", port(s, "h", "o"), port(s, "a", "i0")));
         },
         [](const Schematic& s) {
             EXPECT_EQ(connectionNames(s), (Names{"in", "out", "n"}));
         }},
        {"a second wire from an output keeps both", "Add Connection",
         [](Schematic& s) {
             // The requested name "n" is dropped, since the new wire joins the net that starts at
             // g.o and takes that net's name. The input h.i1 is free, so no wire is replaced.
             s.addConnection(std::make_unique<Connection>("n", port(s, "g", "o"), port(s, "h", "i1")));
         },
         [](const Schematic& s) {
             EXPECT_EQ(connectionNames(s), (Names{"in", "g_o_", "out", "g_o_"})) << "one net, one name";
         }},
        {"wires between inout ports never replace", "Add Connection",
         [](Schematic& s) {
             s.addConnection(std::make_unique<Connection>("p", port(s, "b1", "io"), port(s, "b2", "io")));
         },
         [](const Schematic& s) { EXPECT_EQ(s.getConnections().size(), 4u); }},
    });
    // A second inout wire on the same port keeps the first (two steps).
    Document doc(baseSheet);
    // Both wires end at b1.io. The sheet's three wires plus these two make five, and each call
    // records its own entry.
    doc->addConnection(std::make_unique<Connection>("p", port(*doc, "b1", "io"), port(*doc, "b2", "io")));
    doc->addConnection(std::make_unique<Connection>("q", port(*doc, "b1", "io"), port(*doc, "h", "i1")));
    EXPECT_EQ(doc->getConnections().size(), 5u);
    EXPECT_EQ(doc->getUndoCount(), 2u);
}

TEST(SchematicEdit, Deleting) {
    runEdits({
        {"a selected instance takes its wires", "Delete",
         [](Schematic& s) {
             // Both wires of g go with it, "in" at its input and g_o_ at its output. Only "out",
             // which runs from a to the output block, is left.
             s.findBlockInstance("g")->setSelected(true);
             s.deleteSelection();
         },
         [](const Schematic& s) {
             EXPECT_EQ(s.findBlockInstance("g"), nullptr);
             EXPECT_EQ(connectionNames(s), (Names{"out"}));
             // The name must be given up along with the wire, or a later element could not take it
             // without getting a number.
             EXPECT_FALSE(s.hasElementNamed("g_o_"));
         }},
        {"a selected wire between selected instances goes once", "Delete",
         [](Schematic& s) {
             // The wire "out" is reached three ways here: through a, through the output block and
             // through its own selection. It must be removed once. The wire g_o_ goes too because
             // it ends at a, which leaves five of seven instances and the wire "in".
             s.findBlockInstance("a")->setSelected(true);
             s.findBlockInstance("out")->setSelected(true);
             s.findConnection("out")->setSelected(true);
             s.deleteSelection();
         },
         [](const Schematic& s) {
             EXPECT_EQ(s.getInstances().size(), 5u);
             EXPECT_EQ(connectionNames(s), (Names{"in"}));
         }},
        {"nothing selected records nothing", "", [](Schematic& s) { s.deleteSelection(); },
         [](const Schematic& s) { EXPECT_EQ(s.getConnections().size(), 3u); }},
    });
    // The direct delete calls also take the attached wires along and mark the document modified,
    // but record no undo entry. Code that needs the deletion to be undoable has to go through
    // deleteSelection.
    Document doc(baseSheet);
    doc->deleteBlockInstance(doc->findBlockInstance("a"));
    EXPECT_EQ(connectionNames(*doc), (Names{"in"}));
    doc->deleteConnection(doc->findConnection("in"));
    EXPECT_TRUE(doc->getConnections().empty());
    EXPECT_FALSE(doc->canUndo()) << "no entries of their own";
    EXPECT_TRUE(doc->isModified());
}

TEST(SchematicEdit, MovingAndResizing) {
    runEdits({
        {"clamped at the right edge", "Move",
         [](Schematic& s) {
             s.findBlockInstance("out")->setSelected(true); // right edge 416, 184 from the edge
             s.findBlockInstance("g")->setSelected(true);
             s.moveSelection(500, -500);
         },
         [](const Schematic& s) {
             // The whole selection moves by one common distance, cut to what the tightest block
             // allows. To the right that is 600 - 416 = 184, so g also moves 184 and not 500.
             // Upwards g limits it: its y of 96 turns -500 into -96.
             EXPECT_EQ(s.findBlockInstance("out")->getRight(), 600);
             EXPECT_EQ(s.findBlockInstance("g")->getX(), 128 + 184);
             EXPECT_EQ(s.findBlockInstance("g")->getY(), 0) << "the top went to 0";
             // The moved wires were routed to the new port places.
             const Connection& wire = *s.findConnection("out");
             // The last point of a wire is the place of its second port, so the route must end
             // where the moved block's input is now.
             EXPECT_EQ(wire.getPointX(wire.getCount() - 1), port(s, "out", "i")->getConnectionX());
         }},
        // Routed again between the ports that stay: nothing changes.
        {"a wire alone records nothing", "",
         [](Schematic& s) {
             s.findConnection("in")->setSelected(true);
             s.moveSelection(700, 0);
         },
         [](const Schematic&) {}},
        {"a move of (0, 0) records nothing", "",
         [](Schematic& s) {
             s.findBlockInstance("in")->setSelected(true);
             s.moveSelection(0, 0);
         },
         [](const Schematic&) {}},
        {"resizing a resizable block", "Resize Block",
         [](Schematic& s) { s.resizeBlock(s.findBlockInstance("g"), 192, 160); },
         [](const Schematic& s) {
             // The arguments of resizeBlock are the new lower right corner, not a size. The block
             // g starts at (128, 96), so (192, 160) makes it 64 by 64, and (160, 128) in the next
             // row is the corner it already has.
             EXPECT_EQ(s.findBlockInstance("g")->getRight(), 192);
             // The output g.o sits on the right edge, so the first point of its wire has to follow
             // from 160 to 192.
             EXPECT_EQ(s.findConnection("g_o_")->getPointX(0), 192);
         }},
        {"the same corner is nothing", "",
         [](Schematic& s) { s.resizeBlock(s.findBlockInstance("g"), 160, 128); }, [](const Schematic&) {}},
    });
    // A move that the sheet's corner clamps to (0, 0) records nothing.
    Document corner(R"(<schematic><binstance name="c" block="Add" x="0" y="0"/></schematic>)");
    // The block is already in the corner, so the clamped distance is (0, 0). It must count as no
    // move even though the caller asked for one.
    corner->findBlockInstance("c")->setSelected(true);
    corner->moveSelection(-10, -10);
    EXPECT_FALSE(corner->canUndo());

    Document doc(baseSheet);
    doc->findBlockInstance("h")->setSelected(true);
    // Ten moves of (3, 2) shift h by 30 in x, from 240 to 270. They merge into one entry, so a
    // single undo takes back the whole drag.
    for (int step = 0; step < 10; ++step) {
        doc->moveSelection(3, 2);
    }
    EXPECT_EQ(doc->getUndoCount(), 1u) << "one drag, one entry";
    EXPECT_EQ(doc->findBlockInstance("h")->getX(), 270);
    doc->moveSelection(1, 0);
    EXPECT_EQ(doc->getUndoCount(), 1u) << "no endGesture yet";
    // This call closes the open entry. Without it the next move would still join the drag before
    // it, as the move just above did.
    doc->endGesture();
    doc->moveSelection(1, 0);
    EXPECT_EQ(doc->getUndoCount(), 2u);
}

TEST(SchematicEdit, SlidingASegment) {
    // Both wires are called "w", so a name can't tell them apart and the edits below pick the
    // second one by its index in the list.
    constexpr const char* sheet = R"(<schematic width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="g" block="Add" x="100" y="100"/>
   <binstance name="t1" block="Add" x="300" y="20"/>
   <binstance name="t2" block="Add" x="300" y="200"/>
   <connection name="w" port1="g.o" port2="t1.i0"/>
   <connection name="w" port1="g.o" port2="t2.i0"/>
</schematic>)";
    // Both wires run (132,116) (216,116) (216,y) (300,y): segment 1 is vertical.
    runEdits(
        {
            {"a vertical segment takes x", "Move Connection",
             [](Schematic& s) { s.moveConnectionSegment(s.getConnections()[1].get(), 1, 180, 999); },
             [](const Schematic& s) {
                 const Connection& wire = *s.getConnections()[1];
                 // Segment 1 lies between points 1 and 2, so both get the new x of 180. The 999
                 // passed for y is ignored because a vertical segment slides only sideways.
                 EXPECT_EQ(wire.getPointX(1), 180);
                 EXPECT_EQ(wire.getPointX(2), 180);
                 // The wires now part at x 180 and not at 216: the second one turns down there
                 // while the first runs straight on. The junction must be worked out again from
                 // the new route.
                 EXPECT_EQ(s.getJunctions().front(), (Point{180, 116})) << "junctions follow";
             }},
            {"no change on its axis", "",
             [](Schematic& s) { s.moveConnectionSegment(s.getConnections()[1].get(), 1, 216, 50); },
             [](const Schematic&) {}},
            {"the first segment never moves", "",
             [](Schematic& s) { s.moveConnectionSegment(s.getConnections()[1].get(), 0, 150, 150); },
             [](const Schematic&) {}},
            {"an index outside the route is nothing", "",
             [](Schematic& s) {
                 // One index below the route and one beyond its end. Both calls must be ignored
                 // without touching the points or recording an entry.
                 s.moveConnectionSegment(s.getConnections()[1].get(), -1, 150, 150);
                 s.moveConnectionSegment(s.getConnections()[1].get(), 1000, 150, 150);
             },
             [](const Schematic&) {}},
        },
        sheet);
}

TEST(SchematicEdit, NamesConstantsAndTexts) {
    // A typed name is cleaned first and made unique afterwards. "3x" becomes "x", and ".x" has
    // nothing left before the point and becomes "Unnamed". "h " is cleaned to "h", which is in use
    // by the very block being renamed, so the result is "h1".
    runEdits({
        {"a wire taking a name in use gets a number", "Rename",
         [](Schematic& s) { s.rename(s.findConnection("g_o_"), "in"); },
         [](const Schematic& s) {
             // The renamed wire keeps its place in the list and only its name changes. The name
             // "in" is taken, so it gets the next free one, "in1".
             EXPECT_EQ(connectionNames(s), (Names{"in", "in1", "out"}));
         }},
        {"leading digits go", "Rename", [](Schematic& s) { s.rename(s.findBlockInstance("g"), "3x"); },
         [](const Schematic& s) { EXPECT_NE(s.findBlockInstance("x"), nullptr); }},
        {"text after a point goes", "Rename", [](Schematic& s) { s.rename(s.findBlockInstance("g"), ".x"); },
         [](const Schematic& s) { EXPECT_NE(s.findBlockInstance("Unnamed"), nullptr); }},
        {"its own identifier gets a number", "Rename",
         [](Schematic& s) { s.rename(s.findBlockInstance("h"), "h "); },
         [](const Schematic& s) { EXPECT_NE(s.findBlockInstance("h1"), nullptr); }},
        {"an interface block's wire keeps the block's name", "Rename",
         [](Schematic& s) { s.rename(s.findBlockInstance("in"), "speed"); },
         [](const Schematic& s) {
             // The wire at the renamed input block follows it from "in" to "speed". The wire
             // behind the Gain block is another net and keeps its name.
             EXPECT_EQ(connectionNames(s), (Names{"speed", "g_o_", "out"}));
         }},
        {"the same text is nothing", "", [](Schematic& s) { s.rename(s.findBlockInstance("g"), "g"); },
         [](const Schematic&) {}},
        {"a constant without markup", "Set Constant",
         [](Schematic& s) {
             BlockInstance& g = *s.findBlockInstance("g");
             // Quotes and angle brackets are removed from a constant's value, so this text is
             // stored as 1.5. The next row shows that a frame text keeps the same characters.
             s.setConstant(&g, g.findConstant("k")->getLabel(), R"("<1.5>')");
         },
         [](const Schematic& s) {
             EXPECT_EQ(s.findBlockInstance("g")->findConstant("k")->getValue(), "1.5");
         }},
        {"a frame text as typed", "Set Text Field",
         [](Schematic& s) { s.setText(s.getFrameTexts()[0].get(), R"(<"Rev" & 'B'>)"); },
         [](const Schematic& s) { EXPECT_EQ(s.getFrameTexts()[0]->getName(), R"(<"Rev" & 'B'>)"); }},
    });
    // Renaming one wire of a net renames the net.
    runEdits({{"a net", "Rename", [](Schematic& s) { s.rename(s.getConnections()[2].get(), "speed"); },
               [](const Schematic& s) {
                   // Both wires from g.o change although only one was renamed. The wire "x"
                   // touches the blocks t1 and t2 as well, but at other ports, so it isn't part of
                   // the net.
                   EXPECT_EQ(connectionNames(s), (Names{"x", "speed", "speed"}));
               }}},
             R"(<schematic>
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="g" block="Add" x="100" y="100"/>
   <binstance name="t1" block="Add" x="300" y="20"/>
   <binstance name="t2" block="Add" x="300" y="200"/>
   <connection name="x" port1="t1.o" port2="t2.i1"/>
   <connection name="w" port1="g.o" port2="t1.i0"/>
   <connection name="w" port1="g.o" port2="t2.i0"/>
</schematic>)");
    // Also the wires joined to it only through others, wherever the list puts them.
    runEdits(
        {{"a chain of buses", "Rename", [](Schematic& s) { s.rename(s.getConnections()[0].get(), "speed"); },
          [](const Schematic& s) {
              // The renamed wire runs b1 to b2 and the second in the list b3 to b4, so they share
              // no port. Only the third, b2 to b3, joins them. A single pass through the list
              // would miss the second wire, so the search has to go on until no further wire is
              // found.
              EXPECT_EQ(connectionNames(s), (Names{"speed", "speed", "speed"}));
          }}},
        R"(<schematic>
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="b1" block="Bus" x="100" y="100"/>
   <binstance name="b2" block="Bus" x="200" y="100"/>
   <binstance name="b3" block="Bus" x="300" y="100"/>
   <binstance name="b4" block="Bus" x="400" y="100"/>
   <connection name="n" port1="b1.io" port2="b2.io"/>
   <connection name="n" port1="b3.io" port2="b4.io"/>
   <connection name="n" port1="b2.io" port2="b3.io"/>
</schematic>)");

    // An instance renamed by its text field is found under the new name only.
    Document doc(baseSheet);
    // Setting the text of an instance is a rename, so the lookup by name must change with it. The
    // last check asks for "h" and gets it without a number, which shows the old name is free
    // again.
    doc->setText(doc->findBlockInstance("h"), "k");
    EXPECT_NE(doc->findBlockInstance("k"), nullptr);
    EXPECT_EQ(doc->findBlockInstance("h"), nullptr);
    EXPECT_EQ(doc->makeUniqueName("h", false), "h");

    // The text of an instance or a wire stays a unique name, so that the
    // document reads back as it was: no empty name, no second "a".
    runEdits({
        {"an instance's text naming another instance", "Rename",
         [](Schematic& s) { s.setText(s.findBlockInstance("h"), "a"); },
         [](const Schematic& s) {
             EXPECT_NE(s.findBlockInstance("a1"), nullptr);
             // The edited block became "a1", and the wire must still start at the block that was
             // called "a" before. A duplicate name would leave it open which of the two the saved
             // wire means.
             EXPECT_EQ(s.findConnection("out")->getPort1()->getInstance(), s.findBlockInstance("a"));
         }},
        {"a wire's empty text", "Rename", [](Schematic& s) { s.setText(s.findConnection("g_o_"), ""); },
         [](const Schematic& s) { EXPECT_NE(s.findConnection("Unnamed"), nullptr); }},
    });
}

TEST(SchematicEdit, ReorderingInterfaceBlocks) {
    Document doc(R"(<schematic>
   <binstance name="x" block="IntInput" x="0" y="0"/>
   <binstance name="g" block="Add" x="100" y="0"/>
   <binstance name="y" block="IntInput" x="0" y="100"/>
   <binstance name="r" block="Output" x="300" y="0"/>
</schematic>)");
    // A name without an instance is skipped. Instances that aren't listed come first, here g,
    // followed by the first list and then the second, each in the order given.
    doc->reorderInstances({"y", "nobody", "x"}, {"r"});
    Names order;
    for (const auto& instance : doc->getInstances()) {
        order.push_back(instance->getName());
    }
    EXPECT_EQ(order, (Names{"g", "y", "x", "r"}));
    // The new order is neither an undoable edit nor a modification, unlike the edits in the tables
    // above.
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(doc->isModified());
    std::vector<BlockInstance*> io;
    doc->getIoInstances(io);
    EXPECT_EQ(io.front()->getName(), "y");
}

TEST(SchematicEdit, LibraryChanges) {
    Document doc(baseSheet);
    // This is the definition the instances on the sheet are built from. Changing it doesn't go
    // through the document, so the document has to be told with updateInheritedPorts or reload.
    Block& add = *doc.library->findBlock("Add");
    // A block whose input moved: inherited ports follow, wires are routed.
    add.findPort("i0")->setY(4);
    doc->updateInheritedPorts();
    // The instance a stands at y 104, so a port at 4 inside the block lies at 108 on the sheet.
    // The wire's last point has to arrive at the same place.
    EXPECT_EQ(port(*doc, "a", "i0")->getConnectionY(), 108);
    const Connection& wire = *doc->findConnection("g_o_");
    EXPECT_EQ(wire.getPointY(wire.getCount() - 1), 108);
    EXPECT_FALSE(doc->canUndo());

    // Reload rebuilds the instances from their own text: a constant the
    // block gained appears, and a wire to a port the block lost is kept, not
    // shown, written back in its place, and shown again when the port returns.
    add.addConstant(std::make_unique<Constant>("bias", "0", "", true, 16, 24));
    doc->reload();
    EXPECT_NE(doc->findBlockInstance("a")->findConstant("bias"), nullptr);
    // The shared pointer keeps the port alive while it is out of the block, so the same port can
    // be put back further down.
    const std::shared_ptr<Port> i0 = add.getPorts().front();
    add.getPorts().erase(add.getPorts().begin());
    // Taken while the wire is still in the document. The text after the reload must equal it,
    // although the wire is then only kept and no longer among the connections.
    const std::string withWire = written(*doc);
    docfix::LogCapture log;
    doc->reload();
    EXPECT_EQ(doc->findConnection("g_o_"), nullptr);
    EXPECT_EQ(written(*doc), withWire);
    EXPECT_FALSE(doc->hasKeptToShow());
    EXPECT_EQ(log.lines, (Names{R"(NTE /p/sheet.tvs: Connection "g_o_" to unknown port "a.i0" is not )"
                                R"(shown; it is kept and saved unchanged.)"}));
    log.lines.clear();
    doc->reload();
    EXPECT_TRUE(log.lines.empty()) << "said once";
    EXPECT_FALSE(doc->canUndo());
    add.getPorts().insert(add.getPorts().begin(), i0);
    // The port is back in the block but the document hasn't been reloaded. The answer must already
    // be true here, since it tells that a reload would bring a kept element back.
    EXPECT_TRUE(doc->hasKeptToShow());
    doc->reload();
    EXPECT_NE(doc->findConnection("g_o_"), nullptr);
    EXPECT_EQ(doc->getKeptElementCount(), 0u);
    EXPECT_EQ(written(*doc), withWire);

    // The sheet stores the name of the block behind each instance, so renaming a block changes
    // what has to be saved.
    doc->blockRenamed("Add", "Plus");
    EXPECT_TRUE(doc->isModified());

    // A block that lost a port its instances inherit, seen before any reload:
    // the document rebuilds itself as reload does instead of failing.
    Document lost(baseSheet);
    Block& adder = *lost.library->findBlock("Add");
    adder.getPorts().erase(adder.getPorts().begin()); // i0
    log.lines.clear();
    // No reload is called here. The update itself must notice that an inherited port is gone,
    // rebuild the instances and keep the wire g_o_ aside with the same message as above.
    lost->updateInheritedPorts();
    EXPECT_EQ(lost->findBlockInstance("a")->findPort("i0"), nullptr);
    EXPECT_EQ(lost->findConnection("g_o_"), nullptr);
    EXPECT_EQ(lost->getKeptElementCount(), 1u);
    EXPECT_EQ(log.lines, (Names{R"(NTE /p/sheet.tvs: Connection "g_o_" to unknown port "a.i0" is not )"
                                R"(shown; it is kept and saved unchanged.)"}));
    EXPECT_FALSE(lost->canUndo());
    EXPECT_FALSE(lost->isModified());
}

namespace {

// A signal list with fixed contents. Values at an instant get a suffix, so "2" at instant 7 reads
// "2@7" and a test can tell from the text whether the instant was passed on.
class FakeSignals : public SignalsModel {
public:
    struct Signal {
        std::string name;
        std::string path;
        std::string value;
    };
    std::vector<Signal> signals;

    bool isDynamic() const override { return true; }
    bool hasInstants() const override { return true; }
    int32_t getSignalCount() const override { return static_cast<int32_t>(signals.size()); }
    std::string getName(int32_t i) const override { return signals[i].name; }
    std::string getPath(int32_t i) const override { return signals[i].path; }
    std::string getFullName(int32_t i) const override { return signals[i].path + signals[i].name; }
    int32_t getKind(int32_t) const override { return 3; }
    ScalarType getType(int32_t) const override { return ScalarType::Int; }
    std::string getValue(int32_t i) const override { return signals[i].value; }
    std::string getValueAt(int32_t i, int32_t instant) const override {
        return signals[i].value + "@" + std::to_string(instant);
    }
};

} // namespace

TEST(SchematicEdit, ShowValuesTakesTheFirstSignalThePathLetsThrough) {
    Document doc(baseSheet);
    FakeSignals model;
    // The order matters because the first match wins. With an empty filter "in" gives 1 and "out"
    // gives 3, while the filter "sub" skips those paths and gives 2 and 4. There is no signal for
    // g_o_, so its text stays empty.
    model.signals = {
        {"in", "Top/other", "1"}, {"in", "Top/sub", "2"}, {"out", "Top", "3"}, {"out", "Top/sub", "4"}};
    struct Case {
        const char* filter;
        int32_t instant;
        Names values; // in, g_o_, out
    };
    const Case cases[] = {
        {"", -1, {"1", "", "3"}},
        {"sub", -1, {"2", "", "4"}},
        {"sub", 7, {"2@7", "", "4@7"}},
        {"none", -1, {"", "", ""}},
    };
    // All cases run on the same document. The last one, which matches nothing, therefore also
    // shows that values from the case before are cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        doc->showValues(model, c.filter, c.instant);
        Names values;
        for (const auto& connection : doc->getConnections()) {
            values.push_back(connection->getValueText());
            // The text at the wire must agree with the model's own lookup by name, so that the two
            // follow the same rule for choosing a signal.
            EXPECT_EQ(connection->getValueText(),
                      model.getValueByName(c.filter, connection->getName(), c.instant));
        }
        EXPECT_EQ(values, c.values);
    }
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(doc->isModified());
}

TEST(SchematicEdit, StretchesAndBlankTextsComeBackExactly) {
    struct Case {
        const char* what;
        std::function<void(Schematic&)> apply;
        std::function<std::string(const Schematic&)> probe; ///< what must come back
    };
    const Case cases[] = {
        // 325 / 32 = 10.15625 has seven digits: at six the input pin (16 × scale)
        // rounds from 163 down to 162.
        {"a stretch whose scale has seven digits",
         [](Schematic& s) { s.resizeBlock(s.findBlockInstance("g"), 160, 96 + 325); },
         [](const Schematic& s) {
             // The bottom edge is 96 + 325 = 421. The pin lies at 16 × 10.15625 = 162.5, rounded
             // to 163, so at y 259. With the scale cut to 10.1562 the product is 162.4992 and the
             // pin would land at 258.
             const BlockInstance& g = *s.findBlockInstance("g");
             return std::to_string(g.getBottom()) + " pin " +
                    std::to_string(g.findPort("i")->getConnectionY());
         }},
        {"a frame text of one blank",
         [](Schematic& s) { s.setText(s.getFrameTexts()[0].get(), " "); },
         [](const Schematic& s) { return "[" + s.getFrameTexts()[0]->getName() + "]"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc(baseSheet);
        c.apply(*doc);
        const std::string after = written(*doc);
        // The probe is compared besides the text because a rounded scale can give the same text
        // again and still put the pin elsewhere. The brackets in the second probe make a lost
        // blank visible.
        const std::string shown = c.probe(*doc);
        doc->undo();
        doc->redo();
        EXPECT_EQ(written(*doc), after);
        EXPECT_EQ(c.probe(*doc), shown);
        // Builds a second document from the saved text alone, with the same library and options.
        // It catches a value that survives undo and redo but is lost when a file is read.
        const Schematic copy(doc->getFilename(), *doc.library, doc.options, *parseXmlElement(after));
        EXPECT_EQ(written(copy), after);
        EXPECT_EQ(c.probe(copy), shown);
    }
}

namespace {

/// Every element `elementAt` can return, by address.
std::set<const SchematicElement*> elementsOf(const Schematic& doc) {
    std::set<const SchematicElement*> elements;
    for (const auto& instance : doc.getInstances()) {
        elements.insert({instance.get(), &instance->getNameLabel(), instance->getSizeBox()});
        for (const auto& port : instance->getPorts()) {
            elements.insert(port.get());
        }
        for (const auto& constant : instance->getConstants()) {
            elements.insert(constant->getLabel());
        }
    }
    for (const auto& connection : doc.getConnections()) {
        elements.insert({connection.get(), &connection->getLabel()});
    }
    for (const auto& text : doc.getFrameTexts()) {
        elements.insert(text.get());
    }
    // An instance without a size box would add a null pointer. It is no element, and leaving it in
    // could make the comparison of two sets fail for no reason.
    elements.erase(nullptr);
    return elements;
}

} // namespace

TEST(SchematicEdit, TheElementGenerationMovesWithEveryEditThatDeletesAnElement) {
    // The editor checks it before it uses what it points at, and finds its
    // gesture's elements again when it moved: an edit that deletes nothing
    // leaves it, so that a drag or a wire in progress keeps its elements.
    struct Case {
        const char* what;
        bool deletes;
        std::function<void(Schematic&)> edit;
    };
    const Case cases[] = {
        {"a move", false,
         [](Schematic& doc) {
             doc.selectLocation("Base:g");
             doc.moveSelection(16, 0);
         }},
        {"a rename", false, [](Schematic& doc) { doc.rename(&instance(doc, "g"), "amp"); }},
        {"a wire into a free input", false,
         [](Schematic& doc) {
             doc.addConnection(std::make_unique<Connection>("w", port(doc, "in", "o"), port(doc, "h", "i0")));
         }},
        {"Auto Value with no unwired Value block", false, [](Schematic& doc) { doc.setAutoValue(true); }},
        {"a wire that replaces another", true,
         [](Schematic& doc) {
             doc.addConnection(std::make_unique<Connection>("w", port(doc, "h", "o"), port(doc, "g", "i")));
         }},
        {"a delete", true,
         [](Schematic& doc) {
             doc.selectLocation("Base:b2");
             doc.deleteSelection();
         }},
        {"Auto Value deleting an unwired Value block", true,
         [](Schematic& doc) {
             doc.addBlock(std::make_unique<BlockInstance>("v", doc.getLibrary().findBlock("Value"), 480, 32));
             doc.setAutoValue(true);
         }},
        {"an undo", true,
         [](Schematic& doc) {
             // The rename alone leaves the generation as it is, as the rename row above shows, so
             // the change seen here comes from the undo.
             doc.rename(&instance(doc, "g"), "amp");
             doc.undo();
         }},
        {"a redo", true,
         [](Schematic& doc) {
             doc.rename(&instance(doc, "g"), "amp");
             doc.undo();
             doc.redo();
         }},
        {"a reload", true, [](Schematic& doc) { doc.reload(); }},
        {"a new frame", true,
         [](Schematic& doc) {
             doc.setFrame("Other.tvf",
                          *parseXmlElement(R"(<frame><editable x="10" y="-20">New</editable></frame>)"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc(baseSheet);
        // The set holds addresses that are only compared and never followed, since some of these
        // elements may be gone after the edit. An ordered set also gives std::includes the sorted
        // ranges it needs.
        const std::set<const SchematicElement*> before = elementsOf(*doc);
        const uint64_t generation = doc->getElementGeneration();
        c.edit(*doc);
        const std::set<const SchematicElement*> after = elementsOf(*doc);
        const bool allStay = std::includes(after.begin(), after.end(), before.begin(), before.end());
        EXPECT_EQ(doc->getElementGeneration() != generation, c.deletes);
        // The check goes one way only. A missing address proves a deletion, but a new element may
        // be given the address of a deleted one, so finding every address again proves nothing for
        // the rows that delete.
        EXPECT_TRUE(c.deletes || allStay) << "an edit said to delete nothing deleted something";
    }
}
