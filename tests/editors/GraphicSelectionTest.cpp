/*
 * Checks the collection and selection classes on small hand-made lists, with no editor around
 * them. Each test builds its graphics through list(), whose result owns them; the collection
 * reorders that same list in place and the selection only points at its graphics, so the list has
 * to outlive both. Results are read back from bounds, list order, recorded drawing calls or
 * written text.
 */
#include "SymbolEditorFixture.h"

#include "editors/GraphicCollection.h"
#include "editors/GraphicSelection.h"
#include "platform/RecordingCanvas.h"

namespace {

GraphicList list(std::initializer_list<Graphic*> graphics) {
    GraphicList result;
    for (Graphic* graphic : graphics) {
        result.emplace_back(graphic);
    }
    return result;
}

// Spells the order from back to front, one letter per graphic: a left edge of 0 gives A, 1 gives
// B. The left edges have to differ.
std::string order(const GraphicCollection& collection) {
    std::string names;
    for (const std::unique_ptr<Graphic>& graphic : collection.list()) {
        names += char('A' + graphic->getBounds().left);
    }
    return names;
}

} // namespace

TEST(GraphicCollection, HitTestIsStrictAndWidensFlatLines) {
    GraphicList graphics =
        list({new GRect(0, 0, 10, 10), new GLine(10, 20, 30, 20), new GLine(40, 0, 40, 10)});
    GraphicCollection collection(graphics);
    // The edges of a box do not count, so x 0 and 10 miss the rectangle. A flat line is widened
    // across its length: the one at y 20 acts as a box from 18 to 22, hit at 21 but not at 18 or
    // 22. Along its length nothing is added, hence the miss at 40,0.
    struct Case {
        int32_t x, y;
        int expected; // index, -1 for none
    } cases[] = {{5, 5, 0},    {0, 5, -1}, {10, 5, -1}, {15, 21, 1}, {15, 22, -1},
                 {15, 18, -1}, {41, 5, 2}, {42, 5, -1}, {40, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Graphic* hit = collection.hitTest(c.x, c.y);
        EXPECT_EQ(hit, c.expected < 0 ? nullptr : graphics[std::size_t(c.expected)].get());
    }
}

TEST(GraphicCollection, FrontMostWinsAndDrawingOrderCommandsReorder) {
    // Each graphic is named by its left edge: A at 0, B at 1, C at 2.
    GraphicList graphics = list({new GRect(0, 0, 20, 20), new GRect(1, 1, 20, 20), new GRect(2, 2, 20, 20)});
    GraphicCollection collection(graphics);
    // Fetched before any reordering, because the commands move the entries of graphics itself and
    // an index would then name another graphic.
    Graphic* a = graphics[0].get();
    Graphic* b = graphics[1].get();
    Graphic* c = graphics[2].get();
    EXPECT_EQ(collection.hitTest(10, 10), c);

    collection.bringForward(b);
    EXPECT_EQ(order(collection), "ACB");
    collection.sendBackward(b);
    EXPECT_EQ(order(collection), "ABC");
    collection.sendToBack(b);
    EXPECT_EQ(order(collection), "BAC");
    collection.bringToFront(b);
    EXPECT_EQ(order(collection), "ACB");
    collection.bringForward(b); // already last
    collection.sendBackward(a); // already first
    EXPECT_EQ(order(collection), "ACB");
    collection.sendToBack(c);
    EXPECT_EQ(collection.hitTest(10, 10), b);

    GRect stranger(0, 0, 1, 1);
    // A graphic that is not in the list changes nothing, and find reports it with the list's size.
    collection.bringToFront(&stranger);
    EXPECT_EQ(collection.find(&stranger), collection.size());
    EXPECT_EQ(order(collection), "CAB");
}

TEST(GraphicSelection, MoveDropsTheAxisThatWouldLeaveTheCanvas) {
    GraphicList graphics = list({new GRect(2, 2, 10, 10), new GArc(0, 0, 20, 20, 20, 10, 10, 0)});
    GraphicSelection selection;
    selection.add(graphics[0].get());
    // An offending axis is dropped whole, not shortened: x would become -3, so it stays at 2,
    // while y still moves by 3. The next move would take the right edge to 70 and the bottom to
    // 73, past 64, so neither axis moves.
    selection.move(-5, 3, 64, 64);
    EXPECT_EQ(graphics[0]->getBounds(), (Rect{2, 5, 10, 13}));
    selection.move(60, 60, 64, 64);
    EXPECT_EQ(graphics[0]->getBounds(), (Rect{2, 5, 10, 13}));

    // A lone arc may leave the canvas.
    selection.clear();
    selection.add(graphics[1].get());
    selection.move(-5, -5, 64, 64);
    EXPECT_EQ(graphics[1]->getBounds(), (Rect{-5, -5, 15, 15}));
}

TEST(GraphicSelection, ResizeScalesFromTheBoxAtTheStartOfTheDrag) {
    GraphicList graphics = list({new GRect(0, 0, 5, 10), new GEllipse(5, 3, 10, 7)});
    GraphicSelection selection;
    selection.add(graphics[0].get());
    selection.add(graphics[1].get());
    selection.resize({0, 0, 20, 10});
    EXPECT_EQ(graphics[0]->getBounds(), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(graphics[1]->getBounds(), (Rect{10, 3, 20, 7}));
    // Shrinking to 7 by 3 rounds coordinates, such as 3.5 for the rectangle's right edge. Going
    // back to 10 by 10 gives the exact old boxes only because each step scales the boxes from the
    // start, not the rounded ones.
    selection.resize({0, 0, 7, 3});
    selection.resize({0, 0, 10, 10});
    selection.endResize();
    EXPECT_EQ(graphics[0]->getBounds(), (Rect{0, 0, 5, 10}));
    EXPECT_EQ(graphics[1]->getBounds(), (Rect{5, 3, 10, 7}));
}

TEST(GraphicSelection, HandlesFollowTheSidesThatHaveLength) {
    DrawParams params;
    GraphicList graphics = list(
        {new GLine(10, 0, 10, 20), new GLine(0, 10, 20, 10), new GRect(0, 0, 20, 10), new GLine(3, 3, 3, 3)});
    // Handles are 6 wide. At the left or top they centre on the edge, at the right or bottom one
    // unit beyond it: for x 20 that is 18 to 24. A vertical line keeps only its top and bottom
    // handles, and a point has none.
    struct Case {
        int graphic;
        std::vector<std::string> handles;
    } cases[] = {
        {0, {"rectangle 7,-3,13,3", "rectangle 7,18,13,24"}},
        {1, {"rectangle -3,7,3,13", "rectangle 18,7,24,13"}},
        {2,
         {"rectangle -3,-3,3,3", "rectangle 18,-3,24,3", "rectangle -3,8,3,14", "rectangle 18,8,24,14",
          "rectangle -3,2,3,8", "rectangle 18,2,24,8", "rectangle 7,-3,13,3", "rectangle 7,8,13,14"}},
        {3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graphic);
        GraphicSelection selection;
        selection.add(graphics[std::size_t(c.graphic)].get());
        RecordingCanvas canvas;
        selection.paintHandles(canvas, params);
        EXPECT_EQ(canvas.drawingLines(), c.handles);
    }
    GraphicSelection selection;
    EXPECT_EQ(selection.hitHandle(0, 0, params), HandleNone);
    selection.add(graphics[2].get());
    EXPECT_EQ(selection.hitHandle(21, 0, params), HandleTopRight);
    EXPECT_EQ(selection.hitHandle(10, 11, params), HandleBottom);
    EXPECT_EQ(selection.hitHandle(24, 0, params), HandleNone);
    selection.clear();
    selection.add(graphics[3].get());
    EXPECT_EQ(selection.hitHandle(3, 3, params), HandleNone);
}

TEST(GraphicSelection, WritesTheClipboardTextInSelectionOrder) {
    GraphicList graphics = list({new GRect(0, 0, 5, 5), new GLine(1, 2, 3, 4)});
    GraphicSelection selection;
    std::ostringstream empty;
    selection.write(empty, "");
    EXPECT_EQ(empty.str(), "<graphicselection>\n</graphicselection>\n");
    selection.add(graphics[1].get());
    selection.add(graphics[0].get());
    // Adding a graphic twice keeps its first place, so the line is written once and before the
    // rectangle.
    selection.add(graphics[1].get());
    std::ostringstream out;
    selection.write(out, "");
    EXPECT_EQ(out.str(), R"(<graphicselection>
   <graphic class="line" x1="1" y1="2" x2="3" y2="4" style="solid"/>
   <graphic class="rect" x1="0" y1="0" x2="5" y2="5"/>
</graphicselection>
)");
}
