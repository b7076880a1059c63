/*
 * Checks which drag mode a mouse press starts, depending on the tool, the selection and the place
 * pressed, and that the release ends it. For each row the test opens the block, selects the tool,
 * runs an optional preparation, presses, and reads the mode, the button flag and the undo text. It
 * then releases at the same point, so no row depends on any dragging in between.
 */
#include "SymbolEditorFixture.h"

#include "editors/SymbolGesture.h"

#include <functional>

namespace {

// The rectangle lies clear of the block's edges. Its centre is (20, 15) and the middle of its left
// side is (10, 15), the two places used by the handle row.
constexpr const char* smallRect = R"(<block name="R" width="64" height="48">
    <graphic class="rect" x1="10" y1="10" x2="30" y2="20"/>
</block>)";

class SymbolGestureTest : public SymbolEditorTest {};

} // namespace

// The press rows of the gesture's transition table, each followed by the
// release that always ends the gesture. Presses are in symbol units.
TEST_F(SymbolGestureTest, PressStartsTheGestureOfItsToolAndPlaceAndReleaseEndsIt) {
    // A null prepare means that nothing has to be selected first. An empty recorded text means
    // that the press leaves no undo step.
    struct Case {
        const char* name;
        const char* xml;
        SymbolTool tool;
        std::function<void(SymbolEditorTest&)> prepare;
        Point press;
        SymbolDragMode expected;
        const char* recorded;
    } cases[] = {
        {"select tool on nothing selected",
         defaultBlock,
         SymbolTool::SelectTool,
         nullptr,
         {40, 40},
         SymbolDragMode::DragSelectBox,
         ""},
        {"select tool on the selected line",
         defaultBlock,
         SymbolTool::SelectTool,
         [](SymbolEditorTest& t) { t.click(20, 20); },
         {20, 20},
         SymbolDragMode::DragGraphics,
         "Move Graphic"},
        {"select tool on a selected port",
         defaultBlock,
         SymbolTool::SelectTool,
         [](SymbolEditorTest& t) { t.click(-2, 16); },
         {-2, 16},
         SymbolDragMode::DragPorts,
         "Move Port"},
        {"select tool on a handle",
         smallRect,
         SymbolTool::SelectTool,
         [](SymbolEditorTest& t) {
             // The rectangle must be selected before its handles can be grabbed, so a click in its
             // centre comes first.
             t.click(20, 15);
             t.move(10, 15); // the left handle
         },
         {10, 15},
         SymbolDragMode::DragHandle,
         "Resize Graphic"},
        {"zoom tool", defaultBlock, SymbolTool::ZoomTool, nullptr, {20, 20}, SymbolDragMode::DragZoom, ""},
        {"rectangle tool",
         defaultBlock,
         SymbolTool::RectangleTool,
         nullptr,
         {20, 20},
         SymbolDragMode::DragRectangle,
         ""},
        {"line tool", defaultBlock, SymbolTool::LineTool, nullptr, {20, 20}, SymbolDragMode::DragLine, ""},
        {"circle tool",
         defaultBlock,
         SymbolTool::CircleTool,
         nullptr,
         {20, 20},
         SymbolDragMode::DragEllipse,
         ""},
        {"arc tool", defaultBlock, SymbolTool::ArcTool, nullptr, {20, 20}, SymbolDragMode::DragArcBox, ""},
        {"polygon tool",
         defaultBlock,
         SymbolTool::PolygonTool,
         nullptr,
         {20, 20},
         SymbolDragMode::DragPolygon,
         ""},
        {"text tool", defaultBlock, SymbolTool::TextTool, nullptr, {20, 20}, SymbolDragMode::DragNone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the block again for each row gives a fresh undo history; otherwise a step such
        // as "Move Graphic" would show up in the rows after it.
        open(c.xml);
        editor->selectTool(c.tool);
        if (c.prepare) {
            c.prepare(*this);
        }
        press(c.press.x, c.press.y);
        EXPECT_EQ(editor->gesture().mode(), c.expected);
        // For the text tool the mode stays DragNone, so this flag is what shows that the press was
        // taken.
        EXPECT_TRUE(editor->gesture().buttonHeld());
        // The undo step for a move or resize is already there at the press, before the pointer has
        // moved.
        EXPECT_EQ(editor->undoText(), c.recorded);
        release(c.press.x, c.press.y);
        EXPECT_EQ(editor->gesture().mode(), SymbolDragMode::DragNone);
        EXPECT_FALSE(editor->gesture().buttonHeld());
    }
}
