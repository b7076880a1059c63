/*
 * Tests the schematic as a document: unique names, free places for new blocks, what lies under a
 * point, clearing, queries, selection by location, port renames and drawing order. Most tests open
 * a small sheet and ask it directly. The name index is instead driven through thousands of random
 * changes and compared after each with plain scans of the same lists. Drawing is checked through a
 * canvas that records its calls as text, so order is a matter of comparing positions in a list of
 * lines.
 */
#include "SchematicFixtures.h"

#include "library/Block.h"
#include "platform/RecordingCanvas.h"
#include "schematic/SchematicNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string_view>

using docfix::Document;

namespace {

// The names each meet a rule of numbering: one ending in a digit, one with digits inside but an
// underscore last, one of digits only and one without any. The wire x and the frame text Title
// show which other names count as taken.
constexpr const char* namedSheet = R"(<schematic name="Sheet" width="903" height="602">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="Gain3" block="Gain" x="200" y="48"/>
   <binstance name="Add1_i0_" block="Add" x="300" y="48"/>
   <binstance name="42" block="Add" x="400" y="48"/>
   <binstance name="in" block="Add" x="500" y="48"/>
   <connection name="x" port1="Gain3.o" port2="Add1_i0_.i0"/>
   <frame source="f.tvf">
      <editable x="10" y="10" height="10" dir="left">Title</editable>
   </frame>
</schematic>)";

} // namespace

TEST(SchematicNaming, MakeUniqueNameTable) {
    Document doc(namedSheet);
    struct Case {
        const char* base;
        // With force a number is added even when the base is free. Without it a free base comes
        // back as it is.
        bool force;
        const char* expected;
    };
    const Case cases[] = {
        {"Gain3", false, "Gain1"},       // taken: digits stripped, first free number
        {"Sum", false, "Sum"},           // free: unchanged
        {"Sum", true, "Sum1"},           // forced number
        {"", false, ""},                 // an empty free base stays empty
        {"", true, "Unnamed1"},          // forced empty base
        {"2024", true, "Unnamed1"},      // only digits
        {"42", false, "Unnamed1"},       // a taken all-digit name
        {"Add1_i0_", true, "Add1_i0_1"}, // only trailing digits go
        {"x", false, "x1"},              // a connection's name is taken for an instance
        {"Title", false, "Title"},       // frame texts never count
        {"in", false, "in1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(doc->makeUniqueName(c.base, c.force), c.expected);
    }
    // Instances and wires share one set of taken names, but each lookup finds its own kind only: x
    // is taken, yet there is no instance x, and Gain3 is no wire.
    EXPECT_TRUE(doc->hasElementNamed("x"));
    EXPECT_TRUE(doc->hasElementNamed("Gain3"));
    EXPECT_FALSE(doc->hasElementNamed("Title"));
    EXPECT_EQ(doc->findBlockInstance("Gain3")->getBlock().getName(), "Gain");
    EXPECT_EQ(doc->findBlockInstance("x"), nullptr);
    EXPECT_EQ(doc->findConnection("x")->getPort1()->getName(), "o");
    EXPECT_EQ(doc->findConnection("Gain3"), nullptr);
}

// The index must answer exactly as linear scans of the lists would, through
// any sequence of appends, removals, renames, moves to the end, kept names
// given, changed and cleared.
TEST(SchematicNaming, IndexAgreesWithLinearScans) {
    auto block = docfix::makeLibrary()->findBlock("Add");
    // These two vectors and the set kept are the model the index is compared with. Each step must
    // change both sides alike, and the order matters because among equal names the first in the
    // list is the one found.
    std::vector<std::unique_ptr<BlockInstance>> instances; // list order
    std::vector<std::unique_ptr<Connection>> connections;
    SchematicNames names;
    // The seed is fixed, so a failing step number can be reached again by running the test once
    // more.
    std::mt19937 random(7);
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    // Few names for many elements, so duplicates are common. The pool mixes bare stems, numbered
    // ones, a leading zero, digits only and the name made for an empty stem.
    const char* pool[] = {"a", "a1", "a2", "a3", "b", "b01", "5", "Unnamed1", "c"};
    const auto randomName = [&] { return std::string(pool[pick(std::size(pool))]); };
    // Gives the connections real ports to end on. It is in neither list and never added to the
    // index, so its name must not turn up as taken.
    BlockInstance anchor("anchor", block, 0, 0);

    std::set<std::string> kept;
    // True for a name some element bears. A kept name is one the index holds as taken although no
    // element need bear it.
    const auto shown = [&](const std::string& name) {
        return std::any_of(instances.begin(), instances.end(), [&](auto& i) { return i->getName() == name; }) ||
               std::any_of(connections.begin(), connections.end(), [&](auto& c) { return c->getName() == name; });
    };
    const auto linearTaken = [&](const std::string& name) { return shown(name) || kept.count(name) != 0; };
    // The rule in its plainest form: strip trailing digits, use Unnamed if nothing is left, then
    // count from 1. With a1 and a2 taken and a3 free, a1 gives stem a and the result a3.
    const auto linearUnique = [&](const std::string& base, bool force, const auto& taken) {
        if (!force && !taken(base)) {
            return base;
        }
        std::string stem = base;
        while (!stem.empty() && isdigit(static_cast<unsigned char>(stem.back()))) {
            stem.pop_back();
        }
        if (stem.empty()) {
            stem = "Unnamed";
        }
        for (int n = 1;; ++n) {
            if (!taken(stem + std::to_string(n))) {
                return stem + std::to_string(n);
            }
        }
    };

    for (int step = 0; step < 3000; ++step) {
        switch (pick(10)) {
        case 7: {
            // Given again, some names twice: the rest stop being kept.
            std::vector<std::string> given;
            for (size_t n = pick(4); n > 0; --n) {
                given.push_back(randomName());
                given.push_back(given.back());
            }
            // The views point into given, which lives until the end of this case. The set drops
            // the doubles, so a name given twice must count as kept once.
            names.setKeptNames(std::vector<std::string_view>(given.begin(), given.end()));
            kept = std::set<std::string>(given.begin(), given.end());
            break;
        }
        case 8: {
            const std::string taken = randomName();
            const std::string left = randomName();
            names.changeKeptNames({taken}, {left});
            // Erasing comes before inserting because both names may be the same one, and such a
            // name has to stay kept.
            kept.erase(left);
            kept.insert(taken);
            break;
        }
        case 9: {
            // Rare: the index forgets the elements, and the kept names when told.
            if (pick(10) != 0) {
                // One in ten of these steps clears, about one step in a hundred overall. More
                // often, the lists would stay too short to hold many duplicates.
                break;
            }
            const bool keptToo = pick(2) == 0;
            // The index is told before the elements are destroyed, since it was given plain
            // pointers to them. The removals below keep the same order.
            names.clear(keptToo);
            instances.clear();
            connections.clear();
            if (keptToo) {
                kept.clear();
            }
            break;
        }
        case 0:
            instances.push_back(std::make_unique<BlockInstance>(randomName(), block, 0, 0));
            names.addInstance(instances.back().get());
            break;
        case 1:
            connections.push_back(
                std::make_unique<Connection>(randomName(), anchor.findPort("o"), anchor.findPort("i0")));
            names.addConnection(connections.back().get());
            break;
        case 2:
            if (!instances.empty()) {
                const size_t i = pick(instances.size());
                names.removeInstance(instances[i].get());
                instances.erase(instances.begin() + static_cast<long>(i));
            }
            break;
        case 3:
            if (!connections.empty()) {
                const size_t i = pick(connections.size());
                names.removeConnection(connections[i].get());
                connections.erase(connections.begin() + static_cast<long>(i));
            }
            break;
        case 4:
            if (!connections.empty()) {
                // The new name may well be borne by others already. The element keeps its place in
                // the list, so renaming can change which one is the first of that name.
                names.renameConnection(connections[pick(connections.size())].get(), randomName());
            }
            break;
        case 5:
            if (!instances.empty()) {
                const std::string base = randomName();
                const bool force = pick(2) == 0;
                const std::string unique = names.makeUniqueName(base, force);
                // The names must agree exactly, down to the number, not merely be free.
                ASSERT_EQ(unique, linearUnique(base, force, linearTaken)) << base;
                names.renameInstance(instances[pick(instances.size())].get(), unique.empty() ? "e" : unique);
            }
            break;
        default:
            if (!instances.empty()) {
                const size_t i = pick(instances.size());
                // Only the position changes, the element and its address stay. If it was the first
                // of several with its name, a lookup must now give the next one.
                auto moved = std::move(instances[i]);
                instances.erase(instances.begin() + static_cast<long>(i));
                names.moveInstanceToEnd(moved.get());
                instances.push_back(std::move(moved));
            }
            break;
        }
        // After each step the whole pool is asked, not just the names touched, so damage to an
        // unrelated entry shows at once. Names outside the pool, made by numbering, are not looked
        // up here.
        for (const char* name : pool) {
            const auto firstInstance = std::find_if(instances.begin(), instances.end(),
                                                    [&](auto& i) { return i->getName() == name; });
            const auto firstConnection = std::find_if(connections.begin(), connections.end(),
                                                      [&](auto& c) { return c->getName() == name; });
            ASSERT_EQ(names.findInstance(name),
                      firstInstance == instances.end() ? nullptr : firstInstance->get())
                << "step " << step << " name " << name;
            ASSERT_EQ(names.findConnection(name),
                      firstConnection == connections.end() ? nullptr : firstConnection->get());
            ASSERT_EQ(names.contains(name), linearTaken(name));
            ASSERT_EQ(names.isKeptName(name), kept.count(name) != 0);
            // The count tells kept names and connections apart. Several connections of one name
            // each count, while kept is just yes or no.
            const SchematicNames::Count count = names.count(name);
            ASSERT_EQ(count.kept, kept.count(name) != 0);
            ASSERT_EQ(count.connections, static_cast<size_t>(std::count_if(
                                             connections.begin(), connections.end(),
                                             [&](auto& c) { return c->getName() == name; })));
        }
        // A kept name the caller counts as its own is free, unless shown.
        const std::string base = randomName();
        const std::string own = randomName();
        const auto takenButOwn = [&](const std::string& name) {
            return shown(name) || (kept.count(name) != 0 && name != own);
        };
        // The predicate frees a kept name, never one an element bears. The result must be free
        // under that rule, and a free base must come back unchanged. Which number is chosen
        // otherwise is not compared here.
        const std::string made = names.makeUniqueName(base, [&](const std::string& name) { return name == own; });
        ASSERT_FALSE(takenButOwn(made)) << "step " << step << " base " << base << " own " << own;
        if (!takenButOwn(base)) {
            ASSERT_EQ(made, base) << "step " << step << " own " << own;
        }
    }
}

TEST(SchematicPlacement, FindFreePositionMarginsAndLimits) {
    struct Case {
        int32_t grid;
        int32_t w;
        bool found;
        int32_t x;
        int32_t y;
    };
    // The search starts at the margin of 48 rounded down to the grid: 48 / 20 = 2 steps give 40,
    // and a grid of 64 gives 0.
    const Case cases[] = {
        {16, 32, true, 48, 48},   {20, 32, true, 40, 40}, {64, 32, true, 0, 0}, // 48 / 64 = 0
        {0, 32, true, 48, 48},                                                  // a zero grid counts as 1
        {-5, 32, true, 48, 48},   {16, 0, true, 48, 48}, // a zero-width block still ends
        {16, 900, false, 48, 48},                        // wider than the sheet minus the margins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid << " w " << c.w);
        Document doc;
        // The option is set before the schematic is made, because a new sheet takes its grid size
        // from there.
        doc.options.defaultgridsize = c.grid;
        Schematic sheet("/p/s.tvs", *doc.library, doc.options);
        int32_t x = -1;
        int32_t y = -1;
        EXPECT_EQ(sheet.findFreePosition(c.w, 32, x, y), c.found);
        // x is compared even when nothing is found, where it still holds the first column. y is
        // then left out of the check.
        EXPECT_EQ(x, c.x);
        if (c.found) {
            EXPECT_EQ(y, c.y);
        }
    }
}

TEST(SchematicPlacement, FindFreePositionSkipsInstancesAndFullSheets) {
    Document doc(R"(<schematic width="200" height="200">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="a" block="Add" x="48" y="48"/>
   <binstance name="b" block="Add" x="48" y="96"/>
</schematic>)");
    int32_t x = 0;
    int32_t y = 0;
    // Touching edges count as overlap: in the first column every row meets a
    // or b, and the second column (x = 80) touches a's right edge.
    ASSERT_TRUE(doc->findFreePosition(32, 16, x, y));
    EXPECT_EQ(x, 112);
    EXPECT_EQ(y, 48);
    // A zero-height block fits in the first column below b's bottom edge.
    ASSERT_TRUE(doc->findFreePosition(32, 0, x, y));
    EXPECT_EQ(x, 48);
    EXPECT_EQ(y, 144);
    // Nothing 120 high fits between margins of 48 on a 200 high sheet: x
    // holds the column after the last one tried.
    EXPECT_FALSE(doc->findFreePosition(32, 120, x, y));
    EXPECT_EQ(x, 144);

    // Hidden, U1 (block Mystery, unknown here) takes the room it takes shown:
    // the first row clear of it and of its bottom edge.
    Document hidden(R"(<schematic width="200" height="200">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="U1" block="Mystery" x="48" y="48"/>
</schematic>)");
    // Shows that U1 is really kept as a hidden element here and not drawn as an instance, which
    // the next result depends on.
    ASSERT_EQ(hidden->getKeptElementCount(), 1u);
    ASSERT_TRUE(hidden->findFreePosition(32, 16, x, y));
    EXPECT_EQ(x, 48);
    EXPECT_EQ(y, 96);
}

TEST(SchematicHitTest, ConnectionsFirstThenTopmostInstanceThenFrameTexts) {
    // c1 and c2 run on the same line from a.o; "top" lies over the wire.
    Document doc(R"(<schematic width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="a" block="Add" x="100" y="100"/>
   <binstance name="b" block="Add" x="300" y="100"/>
   <binstance name="c" block="Add" x="300" y="100"/>
   <binstance name="top" block="Add" x="200" y="100"/>
   <binstance name="under" block="Add" x="200" y="200"/>
   <binstance name="over" block="Add" x="210" y="210"/>
   <connection name="c1" port1="a.o" port2="b.i1"/>
   <connection name="c2" port1="a.o" port2="c.i1"/>
   <frame>
      <editable x="500" y="300" height="10">Note</editable>
   </frame>
</schematic>)");
    Connection* c1 = doc->getConnections()[0].get();
    Connection* c2 = doc->getConnections()[1].get();
    ASSERT_EQ(c1->getName(), "c1");
    // Both wires start at a.o and so belong to one net, which bears one name. A lookup by name
    // could not tell them apart, hence the access by index above.
    ASSERT_EQ(c2->getName(), "c1") << "one net, one name";
    // A point on both wires, inside "top": the wire nearer the list's start.
    const int32_t x = 250;
    const int32_t y = c1->getPointY(c1->getCount() - 1);
    // Both wires must be hit for the next checks to mean anything, as otherwise c1 would win
    // without competition.
    ASSERT_NE(c1->hitTest(x, y), nullptr);
    ASSERT_NE(c2->hitTest(x, y), nullptr);
    EXPECT_EQ(doc->elementAt(x, y), c1);
    c2->setSelected(true);
    EXPECT_EQ(doc->elementAt(x, y), c2) << "a selected hit wins at once";
    // Overlapping instances: the one drawn last.
    EXPECT_EQ(doc->elementAt(230, 230), doc->findBlockInstance("over"));
    EXPECT_EQ(doc->elementAt(220, 204), doc->findBlockInstance("under"));
    // The point is at over's left edge, 8 below its top, which is the place of i0. The port is
    // given rather than the block it belongs to.
    EXPECT_EQ(doc->elementAt(210, 218), doc->findBlockInstance("over")->findPort("i0")) << "a port of it";
    // Frame texts are hit where they were last drawn.
    RecordingCanvas canvas;
    // Drawing comes first because it sets the bounds that getLeft and getTop return. Without it
    // the text has no place to be hit.
    doc->draw(canvas, SchematicDrawParams());
    const EditableText& note = *doc->getFrameTexts()[0];
    EXPECT_EQ(doc->elementAt(note.getLeft(), note.getTop()), &note);
    EXPECT_EQ(doc->elementAt(590, 10), nullptr);
}

TEST(SchematicClear, EachPartRemovesItsLists) {
    constexpr const char* sheet = R"(<schematic width="600" height="400">
   <binstance name="a" block="Add" x="100" y="100"/>
   <binstance name="b" block="Add" x="300" y="100"/>
   <connection name="w" port1="a.o" port2="b.i0"/>
   <frame source="f.tvf">
      <editable x="10" y="10" height="10">Title</editable>
      <graphic class="rect" x1="0" y1="0" x2="-1" y2="-1"/>
   </frame>
</schematic>)";
    struct Case {
        SchematicPart part;
        // These three columns say what is left after clearing, not what is removed. Snapshot drops
        // the elements and the texts but keeps the graphics.
        bool elements;
        bool texts;
        bool graphics;
    };
    const Case cases[] = {
        {SchematicPart::Frame, true, false, false},
        {SchematicPart::Elements, false, true, true},
        {SchematicPart::Snapshot, false, false, true},
        {SchematicPart::All, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.part));
        Document doc(sheet);
        doc->clear(c.part);
        EXPECT_EQ(!doc->getInstances().empty(), c.elements);
        EXPECT_EQ(!doc->getConnections().empty(), c.elements);
        // Lookups by name are asked as well as the lists, since an index not cleared with them
        // would still find the removed elements.
        EXPECT_EQ(doc->findBlockInstance("a") != nullptr, c.elements);
        EXPECT_EQ(doc->hasElementNamed("w"), c.elements);
        EXPECT_EQ(!doc->getFrameTexts().empty(), c.texts);
        EXPECT_EQ(!doc->getFrameGraphics().empty(), c.graphics);
    }
}

TEST(SchematicQueries, ConnectedInstancesAndInterfaceBlocks) {
    Document doc(R"(<schematic width="600" height="400">
   <binstance name="in" block="IntInput" x="16" y="100"/>
   <binstance name="g" block="Add" x="100" y="100"/>
   <binstance name="lonely" block="Add" x="100" y="200"/>
   <binstance name="out" block="Output" x="300" y="100"/>
   <connection name="in" port1="in.o" port2="g.i0"/>
</schematic>)");
    EXPECT_TRUE(doc->isInstanceConnected(doc->findBlockInstance("g")));
    EXPECT_FALSE(doc->isInstanceConnected(doc->findBlockInstance("lonely")));
    std::vector<BlockInstance*> io;
    // The list comes in sheet order and holds interface blocks whether they are wired or not: out
    // has no wire.
    doc->getIoInstances(io);
    ASSERT_EQ(io.size(), 2u);
    EXPECT_EQ(io[0]->getName(), "in");
    EXPECT_EQ(io[1]->getName(), "out");
}

TEST(SchematicSource, SelectionLocationAndRenames) {
    Document doc(R"(<schematic width="600" height="400">
   <binstance name="g" block="Add" x="100" y="100"/>
   <binstance name="h" block="Add" x="300" y="100"/>
   <connection name="w" port1="g.o" port2="h.i0"/>
</schematic>)");
    EXPECT_TRUE(doc->isCompilable());
    EXPECT_FALSE(doc->isNew());
    EXPECT_FALSE(doc->isNameFromFilename());
    EXPECT_FALSE(doc->isModified());
    // After the colon stands an instance's name, while a point in front of it means a wire. A name
    // that nothing bears is accepted and selects nothing.
    doc->selectLocation("Sheet:g");
    EXPECT_TRUE(doc->findBlockInstance("g")->isSelected());
    EXPECT_FALSE(doc->findConnection("w")->isSelected());
    doc->selectLocation("Sheet:.w");
    EXPECT_TRUE(doc->findConnection("w")->isSelected());
    doc->selectLocation("Sheet:nobody");
    EXPECT_FALSE(doc->findBlockInstance("h")->isSelected());
    doc->clearSelection();
    EXPECT_FALSE(doc->findBlockInstance("g")->isSelected());
    EXPECT_FALSE(doc->findConnection("w")->isSelected());

    // A rename reaches the sheet only through instances of the block. No Gain is here, so the
    // sheet must not even be marked as modified.
    doc->portRenamed("Gain", "i0", "x");
    EXPECT_FALSE(doc->isModified()) << "no instance of that block";
    doc->portRenamed("Add", "i0", "in0");
    EXPECT_TRUE(doc->isModified());
    EXPECT_NE(doc->findBlockInstance("h")->findPort("in0"), nullptr);
    // The wire follows the port's new name in the written text too, so the saved sheet still
    // connects to it.
    EXPECT_NE(docfix::written(*doc).find(R"(port2="h.in0")"), std::string::npos);
}

TEST(SchematicDraw, OrderFrameSwitchJunctionDotsAndHighlightLast) {
    Document doc(R"(<schematic width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="a" block="Add" x="100" y="100"/>
   <binstance name="b" block="Add" x="300" y="100"/>
   <binstance name="c" block="Add" x="300" y="200"/>
   <connection name="w" port1="a.o" port2="b.i0"/>
   <connection name="w" port1="a.o" port2="c.i0"/>
   <frame>
      <editable x="-100" y="10" height="10">Title</editable>
      <graphic class="line" x1="0" y1="0" x2="-1" y2="0"/>
   </frame>
</schematic>)");
    // Two wires leave a.o and part on their way to b and c, which makes one junction. Its place is
    // read from the document, so the test does not depend on the exact routing.
    ASSERT_EQ(doc->getJunctions().size(), 1u);
    const Point dot = doc->getJunctions()[0];
    // Gives the number of the first line containing part, or the number of lines when there is
    // none. A result equal to the size therefore means that nothing was found.
    const auto indexOf = [](const std::vector<std::string>& lines, const std::string& part) {
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
        return found - lines.begin();
    };
    const auto box = [](int l, int t, int r, int b) {
        return "ellipse " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
               std::to_string(b);
    };

    SchematicDrawParams params;
    params.showFrame = true;
    RecordingCanvas canvas;
    doc->draw(canvas, params);
    std::vector<std::string> lines = canvas.drawingLines();
    const long count = static_cast<long>(lines.size());
    // The frame line reaches the sheet's right edge, the title stands 100 from it.
    EXPECT_EQ(lines[0], "moveTo 0,0");
    EXPECT_EQ(lines[1], "lineTo 599,0");
    const long title = indexOf(lines, "Title");
    ASSERT_LT(title, count);
    EXPECT_EQ(lines[title], "textOut 488,5 Title");
    const long firstSymbol = indexOf(lines, "rectangle 100,100");
    // The ellipse reaches 2 to the left and top and one more to the right and bottom, so it covers
    // 5 units with the junction in the middle.
    const long dotLine = indexOf(lines, box(dot.x - 2, dot.y - 2, dot.x + 3, dot.y + 3));
    const long lastSymbol = indexOf(lines, "rectangle 300,200");
    RecordingCanvas wire;
    doc->getConnections()[0]->draw(wire, params);
    const std::vector<std::string> wireLines = wire.drawingLines();
    // Looks for the wire's own drawing as an unbroken run of lines within the whole, because
    // single lines such as a moveTo could come from something else.
    const long firstWire =
        std::search(lines.begin(), lines.end(), wireLines.begin(), wireLines.end()) - lines.begin();
    EXPECT_LT(title, firstSymbol);
    EXPECT_LT(lastSymbol, dotLine);
    EXPECT_LT(dotLine, firstWire);
    // A line not found has the index count. This check ends the chain above, so the last symbol,
    // the dot and the wire are proved present as well as in order.
    ASSERT_LT(firstWire, count);
    // The dot is filled black whatever the brush was before.
    const std::vector<std::string> all = canvas.lines();
    const long dotInAll = indexOf(all, "ellipse");
    EXPECT_LT(indexOf(all, "brushStyle solid"), dotInAll);

    // Scaled view: the dot's bounds follow the screen point and the unit scale.
    params.scaleX = params.scaleY = 2.0f;
    params.unitScale = 2.0f;
    params.offsetX = 5.0f;
    canvas.clear();
    doc->draw(canvas, params);
    // The offset applies to x only. The dot's reach of 2 grows with the unit scale to 4, and the
    // extra one on the right and bottom stays one, which gives 4 and 5.
    const int sx = dot.x * 2 + 5;
    const int sy = dot.y * 2;
    EXPECT_LT(indexOf(canvas.drawingLines(), box(sx - 4, sy - 4, sx + 5, sy + 5)),
              static_cast<long>(canvas.drawingLines().size()));

    // Without the frame switch neither frame graphics nor texts are drawn.
    params = SchematicDrawParams();
    params.showFrame = false;
    canvas.clear();
    doc->draw(canvas, params);
    lines = canvas.drawingLines();
    EXPECT_EQ(indexOf(lines, "Title"), static_cast<long>(lines.size()));
    EXPECT_EQ(indexOf(lines, "lineTo 599,0"), static_cast<long>(lines.size()));

    // The highlighted wire is drawn after every other one.
    doc->getConnections()[0]->setHighlighted(true);
    canvas.clear();
    doc->draw(canvas, params);
    RecordingCanvas alone;
    doc->getConnections()[0]->draw(alone, params);
    const std::vector<std::string> own = alone.drawingLines();
    lines = canvas.drawingLines();
    // Keeps the iterator in the next line from going before the start of lines when less was drawn
    // than the wire alone needs.
    ASSERT_GE(lines.size(), own.size());
    EXPECT_TRUE(std::equal(own.begin(), own.end(), lines.end() - static_cast<long>(own.size())));
}
