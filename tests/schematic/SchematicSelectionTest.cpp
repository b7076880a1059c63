// Selection as a whole, and cut, copy and paste through the clipboard: the
// offsets of repeated pastes, renames, the undo steps they record and what
// happens when the clipboard or its text fails.

#include "SchematicFixtures.h"
#include "foundation/ApplicationException.h"

#include "platform/MemoryClipboard.h"
#include "platform/qt/QtClipboard.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>

using docfix::Document;
using docfix::LogCapture;
using docfix::written;

namespace {

// Gridsize 16 makes the step between repeated pastes 32. With alignports and autovalue off, a
// paste is neither shifted to line up ports nor given extra Value blocks, so the tests can state
// exact places; those that need either setting bring a sheet of their own. The instance and the
// wire named "out" share a name on purpose, and both inputs of "a" are free for pasted wires.
constexpr const char* sheet = R"(<schematic name="Sheet" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="in" block="Input" x="32" y="104"/>
   <binstance name="Gain1" block="Gain" x="128" y="96"/>
   <binstance name="out" block="Output" x="384" y="104"/>
   <binstance name="a" block="Add" x="240" y="240"/>
   <connection name="in" port1="in.o" port2="Gain1.i"/>
   <connection name="out" port1="Gain1.o" port2="out.i"/>
</schematic>)";

/// A clipboard over a store in memory that the test can switch.
struct Board {
    // Delegates to the private constructor, so that the raw pointer to the store can be taken
    // before the clipboard takes the store over.
    Board() : Board(std::make_unique<MemoryClipboardStore>()) {}
    // Sets the text without going through a document's copy(), as if it came from elsewhere. The
    // first paste of such text stays at its stored place.
    void put(const std::string& text) { clipboard.putText(CLIPBOARD_SCHEMATIC, text); }
    std::string text() const { return clipboard.getText(CLIPBOARD_SCHEMATIC); }

    // Not owned: it points into the store that the clipboard holds, and is valid as long as this
    // Board. It must stay declared before the clipboard, because members are initialised in
    // declaration order and get() has to run before the pointer is moved away; swapped, it would
    // be null.
    MemoryClipboardStore* store;
    Clipboard clipboard;

private:
    explicit Board(std::unique_ptr<MemoryClipboardStore> owned)
        : store(owned.get()), clipboard(std::move(owned)) {}
};

using Names = std::vector<std::string>;

/// The selected instances, then the selected connections.
Names selected(const Schematic& doc) {
    // Names come in the document's order, not in the order of selecting. The "~" before a
    // connection keeps the wire "out" apart from the instance "out" in the expected lists.
    Names names;
    for (const auto& instance : doc.getInstances()) {
        if (instance->isSelected()) {
            names.push_back(instance->getName());
        }
    }
    for (const auto& connection : doc.getConnections()) {
        if (connection->isSelected()) {
            names.push_back("~" + connection->getName());
        }
    }
    return names;
}

// Reads an instance's position by name. An unknown name fails the test softly and gives a default
// Point, so the caller's comparison still runs and no null pointer is followed.
Point place(const Schematic& doc, const char* name) {
    const BlockInstance* instance = doc.findBlockInstance(name);
    EXPECT_NE(instance, nullptr) << name;
    return instance == nullptr ? Point{} : Point{instance->getX(), instance->getY()};
}

// Spells a wire as "in.o -> Gain1.i", from port1 to port2. Both ports are dereferenced unchecked,
// so the wire must be attached at both ends.
std::string ends(const Connection& connection) {
    return connection.getPort1()->getInstanceName() + "." + connection.getPort1()->getName() + " -> " +
           connection.getPort2()->getInstanceName() + "." + connection.getPort2()->getName();
}

} // namespace

// ---- Selection ----

TEST(SchematicSelection, WholeSelectionAndFirstSelected) {
    Document doc(sheet);
    EXPECT_FALSE(doc->hasSelection());
    EXPECT_EQ(doc->getFirstSelected(), nullptr);

    // The wire is selected before the instance, so the result below shows that getFirstSelected()
    // goes by kind and not by which was selected earlier.
    doc->findConnection("out")->setSelected(true);
    EXPECT_TRUE(doc->hasSelection());
    EXPECT_EQ(doc->getFirstSelected(), doc->findConnection("out"))
        << "a connection when no instance is selected";
    doc->findBlockInstance("out")->setSelected(true);
    EXPECT_EQ(doc->getFirstSelected(), doc->findBlockInstance("out")) << "instances come first";

    // Now "in" comes first although "out" was selected before it: among instances the document
    // order decides.
    doc->selectAll();
    EXPECT_EQ(selected(*doc), (Names{"in", "Gain1", "out", "a", "~in", "~out"}));
    EXPECT_EQ(doc->getFirstSelected(), doc->findBlockInstance("in"));
    doc->clearSelection();
    EXPECT_EQ(selected(*doc), Names{});
    EXPECT_FALSE(doc->isModified()) << "selecting is no edit";
    EXPECT_FALSE(doc->canUndo());
}

TEST(SchematicSelection, InRectangle) {
    // in: 32,104-64,120; Gain1: 128,96-160,128; wire "in" runs from (64,112)
    // to (128,112); out: 384,104-416,120; wire "out" from (160,112) to (384,112).
    struct Case {
        const char* what;
        // Any two opposite corners; the cases give the same rectangle in three orders and expect
        // the same selection.
        int32_t x1, y1, x2, y2;
        Names expected;
    };
    // An element must lie wholly inside, borders included. With the left side at 33, "in" drops
    // out because its body starts at 32, while its wire starts at 64 and stays. With x from 100 to
    // 500, Gain1 (128 to 160), "out" (384 to 416) and the wire between them fit, but the wire "in"
    // starts at 64 and is left.
    const Case cases[] = {
        {"in order", 0, 0, 200, 200, {"in", "Gain1", "~in"}},
        {"corners swapped", 200, 200, 0, 0, {"in", "Gain1", "~in"}},
        {"other diagonal", 0, 200, 200, 0, {"in", "Gain1", "~in"}},
        {"edges count as inside", 32, 96, 160, 128, {"in", "Gain1", "~in"}},
        {"a body sticking out is left", 33, 96, 160, 128, {"Gain1", "~in"}},
        {"a wire with one point outside is left", 100, 0, 500, 200, {"Gain1", "out", "~out"}},
        {"nothing inside", 500, 300, 520, 320, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh document, because selectInRect() adds to the selection and would
        // carry one case's result into the next.
        Document doc(sheet);
        doc->selectInRect(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(selected(*doc), c.expected);
    }

    Document doc(sheet);
    // "a" stands at 240,240, outside the rectangle used next, so it can only be in the result
    // because it was selected before.
    doc->findBlockInstance("a")->setSelected(true);
    doc->selectInRect(0, 0, 200, 200);
    EXPECT_EQ(selected(*doc), (Names{"in", "Gain1", "a", "~in"})) << "nothing is deselected";
}

TEST(SchematicSelection, AtCompilerMessageLocation) {
    // Wire "out" shares its name with the instance "out".
    struct Case {
        const char* locator;
        Names expected;
    };
    // After the colon, a name alone means an instance, and a port after it, as in "Gain1.i", still
    // selects the instance. With nothing between colon and dot, or with no colon at all, the name
    // after the dot is a wire. "Sheet:nobody.out" selects nothing: an unknown instance does not
    // fall back to the wire "out". Case counts, so "gain1" finds nothing.
    const Case cases[] = {
        {"Sheet:Gain1", {"Gain1"}}, {"Sheet:out", {"out"}}, {"Sheet:Gain1.i", {"Gain1"}},
        {"Sheet:.out", {"~out"}},   {"Sheet.in", {"~in"}},  {"Sheet:nobody.out", {}},
        {"Sheet:gain1", {}},        {"Sheet", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locator);
        Document doc(sheet);
        doc->selectLocation(c.locator);
        EXPECT_EQ(selected(*doc), c.expected);
    }
    Document doc(sheet);
    doc->selectLocation("Sheet:Gain1");
    doc->selectLocation("Sheet:.in");
    EXPECT_EQ(selected(*doc), (Names{"Gain1", "~in"})) << "nothing is deselected";
}

// ---- Copy ----

TEST(SchematicClipboard, CopyWritesThePartialSchematic) {
    Document doc(sheet);
    Board board;
    // Even with nothing selected the clipboard gets a complete, childless element.
    // NothingToPasteRecordsNothing pastes this same text and expects no change.
    doc->copy(board.clipboard);
    EXPECT_EQ(board.text(), "<schematic partial=\"true\">\n</schematic>\n")
        << "an empty selection is no error";

    // The wire is written with its port names although neither of its instances is selected, so a
    // later paste can attach it to instances of those names on the receiving sheet.
    doc->findBlockInstance("out")->setSelected(true);
    doc->findConnection("in")->setSelected(true); // its ends stay behind
    std::ostringstream indented;
    // The second argument is put before every line, on top of the three blanks per nesting level:
    // two blanks for the root, five for its children, eight for the points.
    doc->writeSelection(indented, "  ");
    EXPECT_EQ(indented.str(), R"(  <schematic partial="true">
     <binstance name="out" block="Output" x="384" y="104"/>
     <connection name="in" port1="in.o" port2="Gain1.i">
        <point x="64" y="112"/>
        <point x="128" y="112"/>
     </connection>
  </schematic>
)");
    // The clipboard text must be the same as writeSelection() without an indent, so that both ways
    // of writing a selection stay in one format.
    doc->copy(board.clipboard);
    std::ostringstream plain;
    doc->writeSelection(plain, "");
    EXPECT_EQ(board.text(), plain.str());
    EXPECT_FALSE(doc->isModified());
    EXPECT_FALSE(doc->canUndo());
}

// ---- Paste ----

TEST(SchematicClipboard, CopyThenPastesStepTwoGridUnitsEach) {
    Document doc(sheet);
    Board board;
    doc->selectInRect(0, 0, 200, 200); // in, Gain1 and the wire between them
    doc->copy(board.clipboard);

    struct Step {
        const char* input;
        const char* gain;
    };
    // A clashing name gets the next free number: "in" has none and becomes "in1", while "Gain1"
    // counts on to "Gain2". Every round leaves its copy on the sheet, so the next one has to go
    // one further.
    const Step steps[] = {{"in1", "Gain2"}, {"in2", "Gain3"}, {"in3", "Gain4"}};
    // Where the current paste should lie, measured from the originals and not from the previous
    // copy. It grows by 32, two grid steps of 16, so the third paste is 96 away and Gain4 stands
    // at 224,192.
    int32_t offset = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.gain);
        offset += 32;
        const std::string before = written(*doc);
        // Compared as a difference, because the earlier rounds' pastes stay on the undo stack.
        const size_t entries = doc->getUndoCount();
        doc->paste(board.clipboard);
        EXPECT_EQ(place(*doc, step.input), (Point{32 + offset, 104 + offset}));
        EXPECT_EQ(place(*doc, step.gain), (Point{128 + offset, 96 + offset}));
        EXPECT_EQ(selected(*doc), (Names{step.input, step.gain, std::string("~") + step.input}))
            << "the pasted elements, renamed, and nothing else";
        // The wire just pasted is the last in the list. Its stored ports say "in.o" and "Gain1.i",
        // so without following the renames it would attach to the originals.
        EXPECT_EQ(ends(*doc->getConnections().back()), std::string(step.input) + ".o -> " + step.gain + ".i")
            << "the pasted wire follows the renamed instances";
        EXPECT_TRUE(doc->isModified());

        // The paste with its offset move: one step back to the text before.
        EXPECT_EQ(doc->getUndoCount(), entries + 1);
        EXPECT_EQ(doc->getUndoText(), "Paste");
        const std::string after = written(*doc);
        doc->undo();
        EXPECT_EQ(written(*doc), before);
        // Besides checking redo, this puts the copy back, which the next round needs for its names
        // and its offset.
        doc->redo();
        EXPECT_EQ(written(*doc), after);
    }
    EXPECT_EQ(place(*doc, "Gain1"), (Point{128, 96})) << "the original stays";
    EXPECT_EQ(doc->findConnection("in")->getPort2()->getInstanceName(), "Gain1");
}

TEST(SchematicClipboard, RepeatedPastesInACornerLandApartOnAGrownSheet) {
    struct Case {
        const char* what;
        const char* sheet; ///< width and height before the pastes
        const char* grid;
        Point at;                         ///< where Gain1 (32 × 32) stands
        std::optional<Point> expected[4]; ///< none: the paste is refused
        Point size[4];                    ///< the sheet's width and height after each paste
    };
    // In the first case the copy at 624,384 ends at 656,416, and a grid step of 16 more gives
    // 672,432. In the second, the copy at 8128 ends at 8160; the next would start there and end at
    // 8192, one more than the largest sheet allows, so it is refused. In the third, two grid steps
    // are 4000000000, which does not fit in 32 bits.
    const Case cases[] = {
        {"each copy two grid steps on, the sheet a grid step beyond it",
         R"(width="640" height="400")",
         "16",
         {592, 352},
         {Point{624, 384}, Point{656, 416}, Point{688, 448}, Point{720, 480}},
         {{672, 432}, {704, 464}, {736, 496}, {768, 528}}},
        {"on the largest sheet, copies land apart on the grid until there is no room",
         R"(width="8191" height="8191")",
         "16",
         {8032, 8032},
         {Point{8064, 8064}, Point{8096, 8096}, Point{8128, 8128}, std::nullopt},
         {{8191, 8191}, {8191, 8191}, {8191, 8191}, {8191, 8191}}},
        {"a huge grid neither overflows nor leaves a copy over the one before",
         R"(width="640" height="400")",
         "2000000000",
         {592, 352},
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         {{640, 400}, {640, 400}, {640, 400}, {640, 400}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = std::string("<schematic ") + c.sheet + R"(>
   <editor gridsize=")" + c.grid +
                                 R"(" alignports="false" autovalue="false"/>
   <binstance name="Gain1" block="Gain" x=")" +
                                 std::to_string(c.at.x) + R"(" y=")" + std::to_string(c.at.y) + R"("/>
</schematic>)";
        Document doc(text);
        Board board;
        doc->selectAll();
        doc->copy(board.clipboard);
        // Counted apart from the loop index, as a refused paste adds no instance and so uses up no
        // name.
        int copies = 0;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const std::string before = written(*doc);
            // Checked by hand instead of with EXPECT_THROW, because the message matters too.
            // ADD_FAILURE() runs only when paste() returns normally.
            if (!c.expected[i]) {
                try {
                    doc->paste(board.clipboard);
                    ADD_FAILURE() << "the paste was taken";
                } catch (const ApplicationException& e) {
                    EXPECT_EQ(std::string(e.what()),
                              "No room on the sheet for another copy: a sheet grows to 8191 × 8191 at most.");
                }
                EXPECT_EQ(written(*doc), before) << "nothing of the refused paste stays";
            } else {
                doc->paste(board.clipboard);
                ++copies;
                EXPECT_EQ(place(*doc, ("Gain" + std::to_string(copies + 1)).c_str()), *c.expected[i]);
            }
            // Checked after refused pastes as well: the sheet must not have grown for a copy that
            // was then turned down.
            EXPECT_EQ((Point{doc->getWidth(), doc->getHeight()}), c.size[i]);
        }
        EXPECT_EQ(doc->getInstances().size(), static_cast<size_t>(copies + 1));
        // The copies lie apart, each on the grid.
        std::set<std::pair<int32_t, int32_t>> places;
        // insert() reports false for a position already in the set, which would mean one copy
        // hides another. Distances are taken from where Gain1 started, since that need not be on
        // the grid itself. With the huge grid only the original is left, and its distance is 0.
        for (const auto& instance : doc->getInstances()) {
            EXPECT_TRUE(places.insert({instance->getX(), instance->getY()}).second) << instance->getName();
            EXPECT_EQ((instance->getX() - c.at.x) % doc->getGridSize(), 0) << instance->getName();
            EXPECT_EQ((instance->getY() - c.at.y) % doc->getGridSize(), 0) << instance->getName();
        }
    }
}

TEST(SchematicClipboard, CutThenPasteKeepsNamesAndPlaces) {
    Document doc(sheet);
    Board board;
    const std::string original = written(*doc);
    doc->selectAll();
    // A cut is a copy followed by a deletion, and the deletion is what lands on the undo stack,
    // hence the text "Delete" below.
    doc->cut(board.clipboard);
    EXPECT_TRUE(doc->getInstances().empty());
    EXPECT_TRUE(doc->getConnections().empty());
    EXPECT_EQ(doc->getUndoText(), "Delete");
    EXPECT_TRUE(doc->isModified());
    doc->undo();
    EXPECT_EQ(written(*doc), original) << "undo of a cut restores the exact text";
    // Empties the sheet again, so that the following paste finds every name and place free.
    doc->redo();

    const std::string empty = written(*doc);
    doc->paste(board.clipboard);
    EXPECT_EQ(written(*doc), original) << "same names, same places, same order";
    EXPECT_EQ(doc->getUndoText(), "Paste") << "the first paste after a cut is not moved";
    doc->undo();
    EXPECT_EQ(written(*doc), empty);
    doc->redo();
    EXPECT_EQ(written(*doc), original);

    // The same text once more, now with the originals back on the sheet: everything is renamed and
    // moved by 32, Gain1 from 128,96 to 160,128 and "a" from 240,240 to 272,272.
    doc->paste(board.clipboard);
    EXPECT_EQ(selected(*doc), (Names{"in1", "Gain2", "out1", "a1", "~in1", "~out1"}));
    EXPECT_EQ(place(*doc, "Gain2"), (Point{160, 128}));
    EXPECT_EQ(place(*doc, "a1"), (Point{272, 272}));
}

TEST(SchematicClipboard, TextFromAnotherDocumentLandsInPlaceFirst) {
    Document source(sheet);
    // This document never ran copy() itself, so it shows that the offset of the second paste does
    // not depend on having made the text.
    Document target;
    Board board;
    source->findBlockInstance("Gain1")->setSelected(true);
    source->copy(board.clipboard);
    target->paste(board.clipboard);
    EXPECT_EQ(place(*target, "Gain1"), (Point{128, 96})) << "no clash: the old name, the stored place";
    EXPECT_EQ(target->getUndoText(), "Paste");
    target->paste(board.clipboard);
    EXPECT_EQ(place(*target, "Gain2"), (Point{160, 128}));
}

TEST(SchematicClipboard, PastedWireIntoDrivenInputIsDropped) {
    Document doc(sheet);
    Board board;
    LogCapture log;
    // The wires name instances that were not copied; they attach to the
    // document's own. out.i already has a driver, a.i1 gets two.
    board.put(R"(<schematic partial="true">
   <binstance name="src" block="Input" x="32" y="240"/>
   <connection name="x" port1="src.o" port2="out.i"/>
   <connection name="y" port1="out.i" port2="src.o"/>
   <connection name="z" port1="src.o" port2="a.i1"/>
   <connection name="w" port1="src.o" port2="a.i1"/>
</schematic>
)");
    // Taken after the clipboard is filled but before the paste; the single undo at the end must
    // lead back to it, dropped wires included.
    const std::string before = written(*doc);
    doc->paste(board.clipboard);
    // The two wires of the sheet and one of the four pasted. "x" and "y" both end at out.i, which
    // the sheet's own wire drives; "z" takes the free a.i1, and "w" then finds it occupied.
    ASSERT_EQ(doc->getConnections().size(), 3u);
    EXPECT_EQ(ends(*doc->getConnections().back()), "src.o -> a.i1");
    // The surviving wire was pasted as "z" but ends up named "src", after the Input instance that
    // drives it.
    EXPECT_EQ(selected(*doc), (Names{"src", "~src"}));
    EXPECT_EQ(doc->findConnection("out")->getPort1()->getInstanceName(), "Gain1") << "the old driver stays";
    const std::string note = "NTE /p/sheet.tvs: Removed pasted connection from \"src.o\" to ";
    // The notes follow the order of the wires in the text: x, y, w. "y" is written from the input
    // to the output, yet its note names the output first, just as that of "x" does.
    EXPECT_EQ(log.lines, (Names{note + "\"out.i\": the input is already connected.",
                                note + "\"out.i\": the input is already connected.",
                                note + "\"a.i1\": the input is already connected."}));
    doc->undo();
    EXPECT_EQ(written(*doc), before);
}

TEST(SchematicClipboard, PortReferenceWithoutPointIsReportedAndSkipped) {
    Document doc(sheet);
    Board board;
    LogCapture log;
    // "h" alone names an instance but no port, so the wire "bad" cannot be read. The wire after it
    // shows that reading goes on past the error.
    board.put(R"(<schematic partial="true">
   <binstance name="h" block="Gain" x="300" y="300"/>
   <connection name="bad" port1="h" port2="a.i0"/>
   <connection name="good" port1="h.o" port2="a.i1"/>
</schematic>
)");
    doc->paste(board.clipboard);
    EXPECT_EQ(selected(*doc), (Names{"h", "~good"}));
    EXPECT_EQ(ends(*doc->getConnections().back()), "h.o -> a.i1");
    // Fatal on purpose, since the next line indexes the first entry.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("syntax error \"h\""), std::string::npos) << log.lines[0];
    EXPECT_EQ(doc->getUndoText(), "Paste");
}

TEST(SchematicClipboard, PasteSelectsOnlyWhatItAdds) {
    // The automation wires a Value block to the pasted Gain's input; the
    // Value block and its wire stay unselected.
    Document doc(R"(<schematic name="Sheet" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="true"/>
</schematic>)");
    Board board;
    board.put(R"(<schematic partial="true">
   <binstance name="h" block="Gain" x="300" y="300"/>
</schematic>
)");
    doc->paste(board.clipboard);
    // Fatal, because the second instance is indexed below. The sheet starts empty, so the two
    // instances are the pasted Gain and the Value block added for its input.
    ASSERT_EQ(doc->getInstances().size(), 2u);
    ASSERT_EQ(doc->getConnections().size(), 1u);
    EXPECT_EQ(doc->getInstances()[1]->getBlock().getName(), "Value");
    EXPECT_EQ(selected(*doc), Names{"h"});
}

TEST(SchematicClipboard, NothingToPasteRecordsNothing) {
    struct Case {
        const char* what;
        const char* text; ///< null: the clipboard holds no schematic
    };
    // None of these gives an element to add. The graphic does contain a binstance, but its root is
    // not a schematic. The last one carries a name and a width, which must not be taken over by
    // the receiving sheet.
    const Case cases[] = {
        {"no schematic on the clipboard", nullptr},
        {"blanks only", "  \n "},
        {"text only", "hello"},
        {"an empty selection's copy", "<schematic partial=\"true\">\n</schematic>\n"},
        {"another element", "<graphic class=\"rect\"><binstance name=\"x\" block=\"Gain\"/></graphic>"},
        {"only a name", "<schematic name=\"Other\" width=\"50\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc(sheet);
        Board board;
        if (c.text != nullptr) {
            board.put(c.text);
        } else {
            // Text that looks like a schematic, stored as plain text: the format it is filed under
            // decides, not what it says.
            board.clipboard.putText(CLIPBOARD_TEXT, "<schematic/>");
        }
        // A paste that adds something replaces the selection, so a selected instance reveals
        // whether an empty paste wrongly cleared it.
        doc->findBlockInstance("Gain1")->setSelected(true);
        const std::string before = written(*doc);
        doc->paste(board.clipboard);
        EXPECT_EQ(written(*doc), before);
        EXPECT_FALSE(doc->canUndo());
        EXPECT_FALSE(doc->isModified());
        EXPECT_EQ(selected(*doc), Names{"Gain1"});
    }
}

TEST(SchematicClipboard, MalformedTextIsAnErrorBeforeAnyChange) {
    Document doc(sheet);
    Board board;
    board.put("<schematic partial=\"true\">\n   <binstance name=\"h\"\n");
    doc->findBlockInstance("Gain1")->setSelected(true);
    const std::string before = written(*doc);
    // The text has to be parsed in full before the document is touched; otherwise the selection
    // checked below would already be gone.
    EXPECT_EQ(thrownText([&] { doc->paste(board.clipboard); }),
              "XML Parse error in clipboard: (3,2): Expected text, '>', or '/'.");
    EXPECT_EQ(written(*doc), before);
    EXPECT_FALSE(doc->canUndo());
    EXPECT_EQ(selected(*doc), Names{"Gain1"});
}

TEST(SchematicClipboard, AReadErrorLeavesNoStep) {
    Document doc(sheet);
    Board board;
    doc->setSize(500, 400);
    doc->undo(); // a redo entry that the failed paste must not drop
    const std::string before = written(*doc);
    // The first instance is sound and the second has no name, so the error comes after "h" could
    // be read. The comparison with the earlier text therefore also shows that "h" is taken back.
    board.put(R"(<schematic partial="true">
   <binstance name="h" block="Gain" x="300" y="300"/>
   <binstance block="Gain" x="300" y="200"/>
</schematic>
)");
    const std::string thrown = thrownText([&] { doc->paste(board.clipboard); });
    // rfind() with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(thrown.rfind("Missing name in schematic element.", 0), 0u) << thrown;
    EXPECT_EQ(written(*doc), before);
    EXPECT_FALSE(doc->canUndo()) << "no \"Paste\" that changes nothing";
    // Recording a new edit would drop the redo entry, so its survival shows that no step was
    // recorded even for a moment.
    EXPECT_EQ(doc->getRedoText(), "Size");
}

TEST(SchematicClipboard, ClipboardFailuresAreErrors) {
    Document doc(sheet);
    Board board;
    const std::string original = written(*doc);
    doc->selectInRect(0, 0, 200, 200);
    doc->copy(board.clipboard);
    // Kept so that the very same text can be put back at the end, after the failures in between.
    const std::string copied = board.text();

    // A failed copy keeps the remembered text: a later paste of it still steps aside.
    doc->clearSelection();
    doc->findBlockInstance("a")->setSelected(true);
    board.store->setRefuseStore(true);
    EXPECT_THROW(doc->copy(board.clipboard), ApplicationException);

    // A cut whose copy failed deletes nothing and records nothing.
    EXPECT_EQ(thrownText([&] { doc->cut(board.clipboard); }), "Clipboard operation failed.");
    EXPECT_EQ(written(*doc), original);
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(doc->isModified());

    board.store->setRefuseStore(false);
    board.store->setAvailable(false);
    EXPECT_EQ(thrownText([&] { doc->paste(board.clipboard); }), Clipboard::unavailableText);
    EXPECT_EQ(written(*doc), original);
    EXPECT_FALSE(doc->canUndo());

    board.store->setAvailable(true);
    // This is the text of the last copy that succeeded, so the paste steps aside by 32, from
    // 128,96 to 160,128. It would stay in place if the document took the text for a new one.
    board.put(copied);
    doc->paste(board.clipboard);
    EXPECT_EQ(place(*doc, "Gain2"), (Point{160, 128}));
}

TEST(SchematicClipboard, APasteBeyondTheSheetGrowsItInTheSameStep) {
    struct Case {
        const char* what;
        int32_t width, height;           // the sheet's
        int32_t x, y;                    // where the pasted Gain lies; its wire leaves it to the right
        int32_t grownWidth, grownHeight; // 0: as far as the paste reaches (pins and wire
                                         // included) and a grid step more
    };
    // The Gain is 32 units square, so at y 390 its body ends at 422, past the 400 of the sheet,
    // while the width is enough and stays. Growth stops at 8191 and the first paste of a text is
    // still taken there, unlike the offset copies that are refused for want of room. A sheet
    // already 9000 wide is neither grown nor cut back.
    const Case cases[] = {
        {"beyond both edges", 600, 400, 700, 500, 0, 0},
        {"beyond the bottom edge", 600, 400, 300, 390, 600, 0},
        {"inside", 600, 400, 300, 300, 600, 400},
        {"beyond the largest sheet", 600, 400, 9000, 100, 8191, 400},
        {"a sheet read larger than that", 9000, 400, 9100, 100, 9000, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = sheet;
        // 24 is the length of the text searched for, so exactly the two size attributes are
        // replaced. Changing the size in the shared sheet means changing both the search text and
        // this count.
        text.replace(text.find(R"(width="600" height="400")"), 24,
                     "width=\"" + std::to_string(c.width) + "\" height=\"" + std::to_string(c.height) + "\"");
        Document doc(text.c_str());
        Board board;
        board.put(R"(<schematic partial="true">
   <binstance name="far" block="Gain" x=")" +
                  std::to_string(c.x) + R"(" y=")" + std::to_string(c.y) + R"("/>
   <connection name="w" port1="far.o" port2="a.i1"/>
</schematic>
)");
        const std::string before = written(*doc);
        doc->paste(board.clipboard);
        const BlockInstance* far = doc->findBlockInstance("far");
        ASSERT_NE(far, nullptr);
        const Connection& wire = *doc->getConnections().back();
        ASSERT_EQ(ends(wire), "far.o -> a.i1");
        // Works out how far the paste reaches from the result itself: the instance's edges first,
        // then every point of the wire, which may run beyond them. The cases marked 0 expect one
        // grid step of 16 more than this.
        int32_t right = far->getRight();
        int32_t bottom = far->getBottom();
        for (int i = 0; i < wire.getCount(); ++i) {
            right = std::max(right, wire.getPointX(i));
            bottom = std::max(bottom, wire.getPointY(i));
        }
        EXPECT_EQ(doc->getWidth(), c.grownWidth != 0 ? c.grownWidth : right + 16);
        EXPECT_EQ(doc->getHeight(), c.grownHeight != 0 ? c.grownHeight : bottom + 16);
        const std::string after = written(*doc);
        EXPECT_EQ(doc->getUndoCount(), 1u);
        EXPECT_EQ(doc->getUndoText(), "Paste");
        // The growth belongs to the same step, so a single undo must bring back the old size along
        // with the old content.
        doc->undo();
        EXPECT_EQ(written(*doc), before);
        doc->redo();
        EXPECT_EQ(written(*doc), after);
    }
}

TEST(SchematicClipboard, APasteThatPortAlignmentMovesFartherOnAGrownSheetStillLiesOnIt) {
    // Alignment looks no farther than the sheet's height: only the grown
    // sheet lets the pasted output line up with the port far below that its
    // wire reaches, which takes it farther still, and the sheet must grow
    // again to hold it.
    Document doc(R"(<schematic name="Sheet" width="600" height="60">
   <editor gridsize="2" alignports="true" autovalue="false"/>
   <binstance name="g" block="Gain" x="96" y="304"/>
</schematic>)");
    Board board;
    // The wire starts at g.o, halfway down a Gain of height 32: 304 + 16 = 320. The input of an
    // Output lies 8 below its top, so lining up takes "o" from y 16 to 312, with its bottom at
    // 328, far below the original height of 60.
    board.put(R"(<schematic partial="true">
   <binstance name="o" block="Output" x="320" y="16"/>
   <connection name="w" port1="g.o" port2="o.i"/>
</schematic>
)");
    doc->paste(board.clipboard);
    const BlockInstance* o = doc->findBlockInstance("o");
    ASSERT_NE(o, nullptr);
    EXPECT_GT(o->getY(), 300) << "aligned with its port";
    EXPECT_LE(o->getBottom(), doc->getHeight());
    // Paste, growth and alignment together must count as one step.
    EXPECT_EQ(doc->getUndoCount(), 1u);
}

TEST(SchematicClipboard, PasteEndsTheGesture) {
    Document doc(sheet);
    Board board;
    board.put(R"(<schematic partial="true">
   <binstance name="h" block="Gain" x="300" y="300"/>
</schematic>
)");
    doc->findBlockInstance("a")->setSelected(true);
    // No endGesture() follows, so another move right after this would join the same undo entry.
    // The paste has to close that entry, or it would be merged with the drag.
    doc->moveSelection(16, 0); // a drag whose button is still down
    ASSERT_EQ(doc->getUndoCount(), 1u);
    doc->paste(board.clipboard);
    EXPECT_EQ(doc->getUndoCount(), 2u);
    // This moves the pasted "h", since the paste has replaced the selection of "a".
    doc->moveSelection(16, 0);
    EXPECT_EQ(doc->getUndoCount(), 3u) << "the drag after a paste is a step of its own";
    EXPECT_EQ(doc->getUndoText(), "Move");
    doc->moveSelection(16, 0);
    EXPECT_EQ(doc->getUndoCount(), 3u) << "while its steps still share one";
    doc->endGesture();

    // From here the count rises by one with each call: paste 4, move 5, paste 6, move 7. A
    // repeated paste contains a move of its own, which must join neither the drag before it nor
    // the one after it.
    doc->paste(board.clipboard); // the same text again: the paste and its offset move
    EXPECT_EQ(doc->getUndoCount(), 4u);
    doc->moveSelection(16, 0);
    EXPECT_EQ(doc->getUndoCount(), 5u);

    // A drag still open neither swallows a repeated paste nor splits it.
    doc->paste(board.clipboard);
    EXPECT_EQ(doc->getUndoCount(), 6u);
    EXPECT_EQ(doc->getUndoText(), "Paste");
    doc->moveSelection(16, 0);
    EXPECT_EQ(doc->getUndoCount(), 7u);
}

// ---- The system clipboard ----

TEST(SchematicClipboard, RoundTripThroughTheQtClipboard) {
    // The other clipboard tests use a store in memory; this one sends the text through the
    // platform's clipboard, to show that format and content survive the trip.
    Clipboard clipboard(std::make_unique<QtClipboardStore>());
    Document source(sheet);
    source->selectAll();
    source->copy(clipboard);
    EXPECT_TRUE(clipboard.hasFormat(CLIPBOARD_SCHEMATIC));
    EXPECT_FALSE(clipboard.hasFormat(CLIPBOARD_GRAPHIC)) << "a schematic is no symbol graphic";

    Document target;
    target->paste(clipboard);
    // Sheet name and size differ; the editor settings and the content do not.
    const auto content = [](const Schematic& doc) {
        // The first line holds the opening tag with the sheet's name and size. Cutting at the
        // first line break leaves that out and compares all the rest.
        const std::string text = written(doc, SchematicPart::Elements);
        return text.substr(text.find('\n'));
    };
    EXPECT_EQ(content(*target), content(*source)) << "same instances, wires, names and places";
    EXPECT_EQ(selected(*target), (Names{"in", "Gain1", "out", "a", "~in", "~out"}));
    target->paste(clipboard);
    EXPECT_EQ(place(*target, "Gain2"), (Point{160, 128})) << "the second paste steps aside";
}

TEST(SchematicClipboard, APastedWireMeansThePastedInstancesFirstThenTheSheetsOwn) {
    // Sheet A: Gain1 -> Gain2 by wire mid; Gain1 and mid are copied, Gain2 is not.
    Document source(R"(<schematic name="A" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="Gain1" block="Gain" x="96" y="96"/>
   <binstance name="Gain2" block="Gain" x="224" y="96"/>
   <connection name="mid" port1="Gain1.o" port2="Gain2.i"/>
</schematic>)");
    // Gain2 is left out on purpose: the copied wire still names it as its end, and what that name
    // means on another sheet is what the cases are about.
    source->findBlockInstance("Gain1")->setSelected(true);
    source->findConnection("mid")->setSelected(true);
    Board board;
    source->copy(board.clipboard);
    struct Case {
        const char* what;
        const char* target; ///< the instances of sheet B
        Names wires;        ///< after the paste
        Names notes;
    };
    // In the first case B's own Gain1 forces the pasted one to become Gain2. Matching the wire's
    // "Gain2" after the renaming would tie the pasted block's output to its own input, so the wire
    // has to go. In the second case both names are taken, the pasted block becomes Gain3, and the
    // wire runs to B's Gain2.
    const Case cases[] = {
        {"B has no Gain2: the pasted Gain1 (now Gain2) is no end of the wire",
         R"(<binstance name="Gain1" block="Gain" x="96" y="296"/>)",
         {},
         {"NTE /p/sheet.tvs: Removed connection to unknown block instance \"Gain2\"."}},
        {"B has its own Gain2: the wire ends there",
         R"(<binstance name="Gain1" block="Gain" x="96" y="296"/>
            <binstance name="Gain2" block="Gain" x="224" y="296"/>)",
         {"Gain3.o -> Gain2.i"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document target(std::string(R"(<schematic name="B" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>)") +
                        c.target + "</schematic>");
        // Created after the target has been read, so the captured lines are those of the paste.
        LogCapture log;
        target->paste(board.clipboard);
        Names wires;
        for (const auto& connection : target->getConnections()) {
            wires.push_back(ends(*connection));
        }
        EXPECT_EQ(wires, c.wires);
        EXPECT_EQ(log.lines, c.notes);
    }
}

TEST(SchematicClipboard, APastedInstanceTakesNoWiresName) {
    // A lone Input named "x" is copied. The target has no instance of that name but does have a
    // wire "x", so checking the new name against instances alone would let it through.
    Document source(R"(<schematic name="A" width="600" height="400">
   <binstance name="x" block="Input" x="32" y="300"/>
</schematic>)");
    source->selectAll();
    Board board;
    source->copy(board.clipboard);
    // u -> Gain1 -> (wire x) -> Gain2 -> y
    Document target(R"(<schematic name="B" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="u" block="Input" x="32" y="104"/>
   <binstance name="Gain1" block="Gain" x="128" y="96"/>
   <binstance name="Gain2" block="Gain" x="256" y="96"/>
   <binstance name="y" block="Output" x="384" y="104"/>
   <connection name="u" port1="u.o" port2="Gain1.i"/>
   <connection name="x" port1="Gain1.o" port2="Gain2.i"/>
   <connection name="y" port1="Gain2.o" port2="y.i"/>
</schematic>)");
    target->paste(board.clipboard);
    // The pasted instance steps aside to "x1" and the wire keeps its name and its driver. Sharing
    // the name could otherwise make the wire appear to belong to the new Input.
    EXPECT_EQ(selected(*target), (Names{"x1"}));
    EXPECT_EQ(target->findConnection("x")->getPort1()->getInstanceName(), "Gain1");
    EXPECT_EQ(target->findBlockInstance("x"), nullptr);
}
