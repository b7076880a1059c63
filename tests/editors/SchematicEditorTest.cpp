// The schematic editor's zoom, commands, block placement, painting and
// print layout, against a fake view.

#include "EditorFakes.h"

#include "foundation/CommandAction.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>

using namespace editfix;

TEST(SchematicZoom, TypedZoomIsClampedAndTheBoxShowsTheZoomInForce) {
    struct Case {
        const char* typed;
        float zoom;
        const char* shown;
    };
    // Factors are kept between 0.25 and 4: 1000% ends at the upper limit, and text without a
    // number at the lower one. A number followed by other words is refused instead.
    const Case cases[] = {
        {"150%", 1.5f, "150%"},
        {"1000%", 4.0f, "400%"},
        {"abc", 0.25f, "25%"},
        {"237", 2.37f, "237%"},
        // Refused (no change): the typed text gives way to the zoom in force.
        {"100 or so", 1.0f, "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EditorFixture f;
        // Plays the user's typing. Without it the refused case would pass by the view's default
        // text, even if the editor never wrote the zoom in force back.
        f.view.zoomText = c.typed;
        f.editor.zoomTyped(c.typed);
        EXPECT_FLOAT_EQ(f.editor.getZoom(), c.zoom);
        EXPECT_EQ(f.view.zoomText, c.shown);
    }
}

TEST(SchematicZoom, StepsFollowTheTableAndStopAtItsEnds) {
    EditorFixture f;
    f.editor.zoomTyped("237");
    EXPECT_EQ(f.view.zoomIndex, -1) << "a factor off the table keeps its own text";
    // The editor's own index stays at 3, where it was for 100%, although the view was given -1.
    // Zooming in goes by the factor and not by that index: from 2.37 it lands on 3.0 at entry 7,
    // not on entry 4.
    EXPECT_EQ(f.editor.getZoomIndex(), 3);
    f.editor.zoomIn(-1, -1);
    EXPECT_FLOAT_EQ(f.editor.getZoom(), 3.0f);
    EXPECT_EQ(f.editor.getZoomIndex(), 7);
    f.editor.zoomIn(-1, -1);
    f.editor.zoomIn(-1, -1);
    EXPECT_FLOAT_EQ(f.editor.getZoom(), 4.0f);
    f.editor.zoomItemChosen(0);
    EXPECT_FLOAT_EQ(f.editor.getZoom(), 0.25f);
    f.editor.zoomOut(-1, -1);
    EXPECT_FLOAT_EQ(f.editor.getZoom(), 0.25f);
    // 903 and 602 at a quarter are 225.75 and 150.5; the fraction is cut off.
    EXPECT_EQ(f.view.canvasWidth, 225);
    EXPECT_EQ(f.view.canvasHeight, 150);
}

TEST(SchematicZoom, ZoomInKeepsThePointUnderThePointer) {
    EditorFixture f;
    // The canvas must grow before the scroll is set, because the view clamps to the canvas it
    // knows. At 1.25 the height is 752 and y may scroll up to 152, enough for the 50 needed; with
    // the old height of 602 it would stop at 2.
    f.editor.zoomIn(300, 200);
    EXPECT_FLOAT_EQ(f.editor.getZoom(), 1.25f);
    // Canvas pixel 300 (sheet unit 300) is now at 375 and still 300 pixels into the view.
    EXPECT_EQ(375 - f.view.scrollX, 300);
    EXPECT_EQ(250 - f.view.scrollY, 200);
}

TEST(SchematicZoom, ZoomToolFitsARectangleOrStepsOnAClick) {
    EditorFixture f;
    f.editor.setTool(SchematicTool::Zoom);
    EXPECT_EQ(f.view.cursor, EditorCursor::Magnify);
    f.editor.mouseDown(100, 100, false);
    f.editor.mouseMove(300, 200, false);
    f.editor.mouseUp(300, 200, false);
    EXPECT_FLOAT_EQ(f.editor.getZoom(), 4.0f); // 800 / 200 and 600 / 100, the smaller
    f.editor.mouseDown(100, 100, true);
    f.editor.mouseUp(100, 100, true);
    EXPECT_FLOAT_EQ(f.editor.getZoom(), 3.0f) << "a Ctrl click zooms out";
    // Dragged left and up, it is a click.
    f.editor.mouseDown(200, 200, false);
    // Without a mouseMove in between, the press and release points alone decide between a click
    // and a rectangle; this one zooms in by one entry, from 3.0 to 4.0.
    f.editor.mouseUp(10, 10, false);
    EXPECT_FLOAT_EQ(f.editor.getZoom(), 4.0f);
    // A rectangle in a view not shown yet fits nothing and stays in range.
    f.view.clientWidth = 0;
    f.editor.mouseDown(10, 10, false);
    // The width of 0 gives a factor of 0, which the lower limit lifts to 0.25.
    f.editor.mouseUp(100, 100, false);
    EXPECT_FLOAT_EQ(f.editor.getZoom(), 0.25f);
}

TEST(SchematicZoom, SnapIsDownOrToTheNearestLineWhileOn) {
    EditorFixture f;
    struct Case {
        int32_t v;
        bool nearest;
        int32_t snapped;
    };
    // Negative values come back unsnapped, so -5 stays -5. Snapping to the nearest line adds half
    // the grid, 8, and then rounds down: 23 becomes 31 and gives 16, while -20 becomes -12 and,
    // still negative, is left there.
    const Case cases[] = {{0, false, 0}, {15, false, 0}, {17, false, 16}, {-5, false, -5},
                          {7, true, 0},  {8, true, 16},  {23, true, 16},  {-20, true, -12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(f.editor.snap(c.v, c.nearest), c.snapped);
    }
    f.host.options.snaptogrid = false;
    EXPECT_EQ(f.editor.snap(23, true), 23);
}

TEST(SchematicCommands, EnablingFollowsTheDocument) {
    EditorFixture f;
    f.place("Gain", "g", 96, 96);
    for (int id : {CA_PRINT, CA_SELECTALL, CA_EDITSYMBOL, CA_PROPERTIES, CA_UNDO}) {
        EXPECT_TRUE(f.editor.isCommandEnabled(id)) << id;
    }
    // Nothing is selected yet and this fixture's clipboard is still empty, so Cut, Copy, Delete
    // and Paste are off; the block placed directly is already enough for Undo.
    for (int id : {CA_REDO, CA_CUT, CA_COPY, CA_PASTE, CA_DELETE, CA_SAVE, CA_COMPILE}) {
        EXPECT_FALSE(f.editor.isCommandEnabled(id)) << id;
    }
    f.editor.executeCommand(CA_SELECTALL);
    f.editor.executeCommand(CA_COPY);
    for (int id : {CA_CUT, CA_COPY, CA_PASTE, CA_DELETE}) {
        EXPECT_TRUE(f.editor.isCommandEnabled(id)) << id;
    }
}

TEST(SchematicCommands, EveryCommandRefreshesThePropertiesWindow) {
    EditorFixture f;
    f.place("Gain", "g", 96, 96);
    f.editor.executeCommand(CA_SELECTALL);
    const int before = f.view.propertiesRefreshes;
    f.editor.executeCommand(CA_COMPILE); // not the tab's, still refreshes
    EXPECT_EQ(f.view.propertiesRefreshes, before + 1);
    EXPECT_EQ(f.view.propertiesElement, f.doc->findBlockInstance("g"));
    f.editor.executeCommand(CA_PROPERTIES);
    EXPECT_EQ(f.view.propertiesShown, 1);
    f.editor.executeCommand(CA_EDITSYMBOL);
    EXPECT_EQ(f.host.calls, std::vector<std::string>{"editBlockSymbol"});

    // Undo, redo and paste make the elements anew: the window shows the sheet
    // afresh, and the canvas follows the size they give it.
    f.doc->setSize(400, 300);
    // Copy comes after the resize and fills the clipboard for the Paste below. It must leave no
    // undo step, or Undo would not bring the width back to 903.
    f.editor.executeCommand(CA_COPY);
    struct Step {
        int command;
        int canvasWidth;
    };
    for (const Step step : {Step{CA_UNDO, 903}, Step{CA_REDO, 400}, Step{CA_PASTE, 400}}) {
        SCOPED_TRACE(step.command);
        const int reloads = f.view.reloadsShown;
        f.editor.executeCommand(step.command);
        EXPECT_EQ(f.view.reloadsShown, reloads + 1);
        EXPECT_EQ(f.view.canvasWidth, step.canvasWidth);
    }
}

TEST(SchematicCommands, EveryEditOutsideTheCommandsRefreshesThePropertiesWindow) {
    EditorFixture f;
    f.place("Gain", "g", 96, 96);
    struct Case {
        const char* what;
        std::function<void()> edit;
    };
    // The cases share one fixture and depend on their order: the first needs the in-place editor
    // opened by clickNameOf, and the second looks for the name amp that the first has given.
    const Case cases[] = {
        {"an in-place rename", [&] { f.editor.textEntered("amp"); }},
        {"a typed constant",
         [&] {
             f.layOut();
             const EditableText* label = f.doc->findBlockInstance("amp")->getConstants()[0]->getLabel();
             f.click(label->getLeft() + 1, label->getTop() + 1);
             // The click that opens the editor may refresh the window as well; from here only the
             // typed value counts.
             f.view.propertiesRefreshes = 0;
             f.editor.textEntered("5");
         }},
        {"a drop from the blocks tree",
         [&] {
             f.host.selectedBlock = f.doc.library->findBlock("Add");
             f.editor.dragEnter(300, 150);
             f.editor.drop(300, 150);
         }},
        {"a block placed from the tree", [&] { f.editor.addBlock(f.doc.library->findBlock("Add")); }},
    };
    f.clickNameOf("g");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.view.propertiesRefreshes = 0;
        const size_t steps = f.doc->getUndoCount();
        c.edit();
        EXPECT_EQ(f.doc->getUndoCount(), steps + 1) << "the edit was made";
        EXPECT_EQ(f.view.propertiesRefreshes, 1);
    }
}

TEST(SchematicCommands, CutPasteDeleteAndUndoDropTheGesturePointers) {
    EditorFixture f;
    f.place("Gain", "g", 96, 96);
    f.editor.mouseMove(100, 100, false); // hovers the instance
    ASSERT_NE(f.editor.getHoverElement(), nullptr);
    f.editor.executeCommand(CA_SELECTALL);
    f.editor.executeCommand(CA_CUT);
    // The hovered instance was deleted by Cut, so a pointer kept here would dangle at the next
    // mouse move.
    EXPECT_EQ(f.editor.getHoverElement(), nullptr);
    EXPECT_TRUE(f.doc->getInstances().empty());
    f.editor.executeCommand(CA_PASTE);
    ASSERT_EQ(f.doc->getInstances().size(), 1u);
    f.editor.mouseMove(100, 100, false);
    // Works without another Select All, so the pasted instance must be selected after Paste.
    f.editor.executeCommand(CA_DELETE);
    EXPECT_TRUE(f.doc->getInstances().empty());
    f.editor.executeCommand(CA_UNDO);
    f.editor.mouseMove(300, 300, false); // would unhighlight a deleted element
    EXPECT_EQ(f.doc->getInstances().size(), 1u);
}

TEST(SchematicCommands, PlacingABlockLeavesRoomForItsValueBlock) {
    for (bool autoValue : {false, true}) {
        SCOPED_TRACE(autoValue);
        EditorFixture f;
        // Has to be set before the block is added, as it decides the position: x is 112 with it
        // and 64 without, while y stays 64.
        f.doc->setAutoValue(autoValue);
        f.editor.addBlock(f.doc.library->findBlock("Gain"));
        const BlockInstance* gain = f.doc->findBlockInstance("Gain");
        ASSERT_NE(gain, nullptr);
        // The free place starts at 48; the block sits one grid step inside it,
        // beyond a Value block's width and 16 when Value blocks come by themselves.
        EXPECT_EQ(gain->getX(), autoValue ? 48 + 16 + 32 + 16 : 48 + 16);
        EXPECT_EQ(gain->getY(), 48 + 16);
    }
}

TEST(SchematicCommands, PopContextOpensTheParentFile) {
    EditorFixture f;
    f.editor.openParent();
    EXPECT_TRUE(f.host.calls.empty());
    f.editor.setParentFile("/p/top.tvs");
    f.editor.openParent();
    EXPECT_EQ(f.host.calls, std::vector<std::string>{"openFile /p/top.tvs"});
}

TEST(SchematicPainting, GridLinesStopShortOfTheSheetEdges) {
    EditorFixture f;
    RecordingCanvas canvas;
    f.editor.paint(canvas, {0, 0, 1000, 700}, 0xFFFFFF);
    const auto& lines = canvas.lines();
    std::vector<std::string> verticals;
    for (size_t i = 1; i < lines.size(); ++i) {
        // A grid line is a moveTo followed by a lineTo, and one that ends at the sheet's height of
        // 602 is vertical. The entry before it holds its x, which is why the loop starts at 1.
        if (lines[i].ends_with(",602") && lines[i].starts_with("lineTo")) {
            verticals.push_back(lines[i - 1]);
        }
    }
    ASSERT_EQ(verticals.size(), 56u); // 16 .. 896
    EXPECT_EQ(verticals.front(), "moveTo 16,0");
    EXPECT_EQ(verticals.back(), "moveTo 896,0");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "moveTo 0,592"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "moveTo 0,602"), lines.end());
    // The sheet edge, bottom then right.
    const auto edge = std::find(lines.begin(), lines.end(), "moveTo 0,601");
    ASSERT_NE(edge, lines.end());
    EXPECT_EQ(*(edge + 1), "lineTo 902,601");
    EXPECT_EQ(*(edge + 2), "lineTo 902,0");

    // Without the grid option no dotted pen is taken; a clip away from the
    // origin moves the drawing by its corner.
    f.host.options.showgrid = false;
    // The first paint left dotted pens in the record, which would make the next check fail.
    canvas.clear();
    f.editor.paint(canvas, {100, 50, 300, 250}, 0xFFFFFF);
    EXPECT_EQ(std::find(canvas.lines().begin(), canvas.lines().end(), "penStyle dot"), canvas.lines().end());
    // The bottom edge starts at 0,601; less the clip's corner of 100,50 that gives -100,551.
    EXPECT_NE(std::find(canvas.lines().begin(), canvas.lines().end(), "moveTo -100,551"),
              canvas.lines().end());
}

TEST(SchematicPainting, PreviewsFollowTheGesture) {
    EditorFixture f;
    PortInstance* from = f.place("Gain", "g", 96, 96)->findPort("o");
    RecordingCanvas canvas;
    f.editor.mouseDown(400, 300, false);
    f.editor.mouseMove(450, 350, false);
    // The rubber band belongs to the gesture in progress, so the paint has to come before mouseUp.
    f.editor.paint(canvas, {0, 0, 903, 602}, 0xFFFFFF);
    EXPECT_NE(std::find(canvas.lines().begin(), canvas.lines().end(), "rectangle 400,300,450,350"),
              canvas.lines().end())
        << "the rubber band";
    f.editor.mouseUp(450, 350, false);

    f.editor.mouseDown(conX(from), conY(from), false);
    // 300 is no multiple of 16: although snap is on, the preview ends at the pointer itself.
    f.editor.mouseMove(300, 112, false);
    canvas.clear();
    f.editor.paint(canvas, {0, 0, 903, 602}, 0xFFFFFF);
    const auto drawing = canvas.drawingLines();
    EXPECT_NE(std::find(drawing.begin(), drawing.end(), "lineTo 300,112"), drawing.end())
        << "the wire to the pointer";
}

TEST(SchematicPrinting, TheSheetFillsThePrintableWidthWithinAnInchOfMargin) {
    EditorFixture f;
    f.doc->setSize(1000, 500);
    // A square printable area of 10 inches at 300 dots per inch.
    const SchematicPrintLayout layout = f.editor.printLayout(3000, 3000, 300, 300);
    // An inch on each side takes 600 of the 3000 dots; the other 2400 spread over 1000 units give
    // 2.4. The sheet is then 1200 dots high and ends at 300 + 1200 = 1500, while the clip still
    // reaches 2700.
    EXPECT_FLOAT_EQ(layout.params.scaleX, 2.4f);
    EXPECT_FLOAT_EQ(layout.params.scaleY, 2.4f);
    EXPECT_FLOAT_EQ(layout.params.offsetX, 300.0f);
    EXPECT_FLOAT_EQ(layout.params.offsetY, 300.0f);
    EXPECT_FALSE(layout.params.onScreen);
    EXPECT_EQ(layout.clip, (Rect{297, 297, 2700, 2700}));
    EXPECT_EQ(layout.params.toScreenX(1000), 2700);
    EXPECT_EQ(layout.params.toScreenY(500), 1500) << "the lower part of the page stays empty";
}

TEST(SchematicPainting, OnlyElementsNearTheExposedRectangleAreDrawn) {
    EditorFixture f;
    f.place("Gain", "near", 96, 96);
    f.place("Gain", "far", 800, 500);
    const auto drawsName = [&](const Rect& clip, const std::string& name) {
        RecordingCanvas canvas;
        f.editor.paint(canvas, clip, 0xFFFFFF);
        const auto& lines = canvas.lines();
        // The name is the last word of a recorded line; the leading space keeps a longer name with
        // the same ending from matching.
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.ends_with(" " + name); });
    };
    EXPECT_TRUE(drawsName({0, 0, 200, 200}, "near"));
    EXPECT_FALSE(drawsName({0, 0, 200, 200}, "far"));
    EXPECT_TRUE(drawsName({0, 0, 903, 602}, "far"));
    // At 25% the same pixels show the whole sheet.
    f.editor.setZoom(0.25f, -1, -1);
    // The instance at 800,500 now lies at 200,125, and the clip covers the sheet's 225.75 by 150.5
    // pixels, rounded up.
    EXPECT_TRUE(drawsName({0, 0, 226, 151}, "far"));
}

TEST(SchematicPainting, ALabelLeftOutOfThePaintIsNotHitWhereItWas) {
    EditorFixture f;
    f.place("Gain", "g", 96, 96);
    f.layOut();
    const EditableText& label = f.doc->findBlockInstance("g")->getNameLabel();
    // Stored as numbers, because the reference follows the label and its box changes with the
    // later paints.
    const int32_t x = label.getLeft() + 1;
    const int32_t y = label.getTop() + 1;
    ASSERT_EQ(f.doc->elementAt(x, y), &label);
    f.doc->findBlockInstance("g")->setSelected(true);
    f.doc->moveSelection(700, 400);
    RecordingCanvas canvas;
    f.editor.paint(canvas, {0, 0, 200, 200}, 0xFFFFFF);
    // The paint has to clear the box of a label it leaves out, or this point would still hit the
    // label at its old place.
    EXPECT_EQ(f.doc->elementAt(x, y), nullptr);
    f.layOut();
    EXPECT_EQ(f.doc->elementAt(label.getLeft() + 1, label.getTop() + 1), &label) << "drawn again, it is hit";
}
