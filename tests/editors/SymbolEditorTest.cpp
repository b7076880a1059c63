/*
 * Drives the symbol editor with pointer, key and command input and checks the block, the
 * selection, the view and the undo history that result. A test opens a small block, acts on it and
 * compares coordinates or the exact XML, often before an edit, after it, after Undo and after
 * Redo. The click, press, move, release and drag helpers take symbol units, while the editor's own
 * mouse methods take pixels, which at zoom 1 lie 20 further right and down. The block, source,
 * editor, view, properties and clipboard belong to the fixture, so a test that opens several
 * blocks goes on with the same view and clipboard.
 */
#include "SymbolEditorFixture.h"

#include "foundation/ApplicationException.h"
#include "platform/RecordingCanvas.h"

// The grid spacing is 8 here. 4 and 12 lie exactly between two lines and go up to 8 and 16; 3 and
// 11 lie just below the middle and go down to 0 and 8.
TEST_F(SymbolEditorTest, SnapsToTheNearerGridLineWithTiesGoingUp) {
    open();
    struct Case {
        int32_t value, expected;
    } cases[] = {{3, 0}, {4, 8}, {5, 8}, {12, 16}, {11, 8}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(editor->snap(c.value), c.expected);
    }
}

TEST_F(SymbolEditorTest, ZoomsToFitAndKeepsItsLimits) {
    block = readSymbolBlock(R"(<block name="Q" width="64" height="64"/>)");
    view.outer = {669, 478};
    editor = std::make_unique<SymbolEditor>(view, &properties);
    editor->setup(block, source, &clipboard);
    // The height of 478 is the tighter side of the view for a square block, so it sets the factor:
    // 478 / 121.6 is about 3.93, shown as 393%.
    EXPECT_NEAR(editor->getZoom(), 478 / 121.6, 1e-4);
    EXPECT_EQ(view.zoomText, "393%");
    EXPECT_TRUE(view.canZoomIn);

    // Typed zooms work with or without the percent sign. 50 lies below the lowest level and
    // becomes 100%, where Zoom Out has no further effect; 700% is the top, where Zoom In has none.
    editor->zoomBoxEntered("50");
    EXPECT_EQ(editor->getZoom(), 1.0f);
    EXPECT_FALSE(view.canZoomOut);
    editor->zoomOut(-1, -1);
    EXPECT_EQ(editor->getZoom(), 1.0f);
    editor->zoomBoxEntered("700%");
    editor->zoomIn(-1, -1);
    EXPECT_EQ(editor->getZoom(), 7.0f);
    EXPECT_FALSE(view.canZoomIn);

    // Choosing the item chosen last works again after another zoom.
    editor->zoomBoxChange(1);
    EXPECT_EQ(editor->getZoom(), 2.0f);
    editor->zoomIn(-1, -1);
    editor->zoomBoxChange(1);
    EXPECT_EQ(editor->getZoom(), 2.0f);

    // A small block opens above the highest level; Zoom Out goes to 7.
    block = readSymbolBlock(R"(<block name="S" width="10" height="10"/>)");
    editor = std::make_unique<SymbolEditor>(view, &properties);
    editor->setup(block, source, &clipboard);
    EXPECT_GT(editor->getZoom(), 7.0f);
    editor->zoomOut(-1, -1);
    EXPECT_EQ(editor->getZoom(), 7.0f);
}

TEST_F(SymbolEditorTest, EachTabRemembersItsOwnZoomBoxItem) {
    open();
    FakeSymbolView otherView;
    SymbolEditor other(otherView, &properties);
    other.setup(block, source, &clipboard);
    // Starts the second tab away from 2.0, so that its choice below has to change the zoom.
    other.setZoom(1.0f, -1, -1);

    // The item one tab chose last does not stop the other tab from choosing it.
    editor->zoomBoxChange(1);
    other.zoomBoxChange(1);
    EXPECT_EQ(editor->getZoom(), 2.0f);
    EXPECT_EQ(other.getZoom(), 2.0f);
}

TEST_F(SymbolEditorTest, ZoomToFitOfABlockWithoutSizeDividesByNothing) {
    open();
    block->setWidth(0);
    block->setHeight(0);
    // The fit is worked out in setup(), so a new editor is needed after the size has changed. The
    // canvas of 40 x 40 is the margin alone, 20 pixels on each side.
    editor = std::make_unique<SymbolEditor>(view, &properties);
    editor->setup(block, source, &clipboard);
    EXPECT_EQ(editor->getZoom(), 1.0f);
    EXPECT_EQ(view.canvas, (Size{40, 40}));
}

TEST_F(SymbolEditorTest, PointerPositionTruncatesTowardZero) {
    open();
    editor->setZoom(2.0f, -1, -1);
    editor->selectTool(SymbolTool::LineTool);
    // At zoom 2 the margin is 40 pixels. The press lies at 0.5 and 9.5 units and becomes (0, 9);
    // the release at pixel (59, 80) lies at 9.5 and 20 and becomes (9, 20). Rounding to the
    // nearest unit would give 10 for both halves of 9.5.
    editor->mouseDown(41, 59, 0);
    editor->mouseUp(39 + 20, 40 + 40, 0); // (9, 20)
    ASSERT_EQ(block->getGraphics().size(), 3u);
    EXPECT_EQ(block->getGraphics().back()->getBounds(), (Rect{0, 9, 9, 20}));
}

TEST_F(SymbolEditorTest, ClicksSelectPortsBeforeGraphics) {
    open();
    click(20, 20); // on the line
    ASSERT_EQ(editor->selection().size(), 1u);
    EXPECT_EQ(editor->selection().first(), block->getGraphics()[1].get());
    click(50, 40); // empty canvas inside the frame rectangle: the rectangle
    EXPECT_EQ(editor->selection().first(), block->getGraphics()[0].get());
    click(80, 80); // outside everything
    EXPECT_TRUE(editor->selection().empty());

    // The port stands at x = 0, but its pin reaches out of the block, so a click at -2 finds it.
    click(-2, 16); // port a lies over the frame rectangle
    ASSERT_EQ(editor->selectedPorts().size(), 1u);
    EXPECT_EQ(editor->selectedPorts()[0]->getName(), "a");
    EXPECT_TRUE(editor->selection().empty());
    EXPECT_EQ(properties.port, editor->selectedPorts()[0].get());
    // Graphics and ports are not selected together: a Ctrl click on the other kind changes neither
    // selection.
    click(20, 20, ModCtrl); // Ctrl on a graphic while a port is selected
    EXPECT_TRUE(editor->selection().empty());
    EXPECT_EQ(editor->selectedPorts().size(), 1u);
    click(66, 16, ModCtrl);
    EXPECT_EQ(editor->selectedPorts().size(), 2u);

    // A plain click gives up the two ports for the line. Ctrl on the frame then adds it, and the
    // same Ctrl click again takes it out.
    click(20, 20);
    click(5, 5, ModCtrl);
    EXPECT_EQ(editor->selection().size(), 2u);
    click(5, 5, ModCtrl);
    EXPECT_EQ(editor->selection().size(), 1u);
}

TEST_F(SymbolEditorTest, BoxSelectsGraphicsWhenItHoldsAnyAndPortsOtherwise) {
    open();
    // A graphic must lie wholly inside the box: the line from 10 to 30 does, while the frame is
    // only crossed.
    drag(5, 10, 40, 30); // the line only
    ASSERT_EQ(editor->selection().size(), 1u);
    drag(-20, -5, 70, 50); // everything: the two graphics, not the ports
    EXPECT_EQ(editor->selection().size(), 2u);
    EXPECT_TRUE(editor->selectedPorts().empty());
    drag(-20, 10, 12, 22); // around port a only
    EXPECT_TRUE(editor->selection().empty());
    ASSERT_EQ(editor->selectedPorts().size(), 1u);

    click(20, 20);
    // The line is already selected and lies in the box too, so a count of 2 shows that it was not
    // added a second time.
    drag(-20, -5, 70, 50, ModCtrl); // Ctrl: adds, each once
    EXPECT_EQ(editor->selection().size(), 2u);
}

TEST_F(SymbolEditorTest, DraggingGraphicsSnapsOnceThenMovesInGridSteps) {
    open(R"(<block name="M" width="64" height="48">
        <graphic class="rect" x1="3" y1="5" x2="13" y2="15"/>
    </block>)");
    editor->setSnapToGrid(true);
    click(6, 8);
    press(6, 8);
    // The undo step is made at the press, before anything has moved; it has to hold the state from
    // before the drag.
    EXPECT_EQ(editor->undoText(), "Move Graphic");
    // The corner goes from 3 to 0 and from 5 to 8, and the box keeps its size of 10 x 10. This
    // jump does not follow the pointer, which moved by one unit only.
    move(7, 8); // first step aligns the top-left corner to the grid
    EXPECT_EQ(block->getGraphics()[0]->getBounds(), (Rect{0, 8, 10, 18}));
    // The pointer's 17 snaps to 16 and its earlier 7 to 8, so the box moves 8 to the right; 9 and
    // 8 both snap to 8, so it does not move down.
    move(17, 9); // then grid steps: the snapped pointer moved 16 - 8
    EXPECT_EQ(block->getGraphics()[0]->getBounds(), (Rect{8, 8, 18, 18}));
    release(17, 9);
    EXPECT_EQ(editor->selection().size(), 1u);
    EXPECT_TRUE(source->isModified());
    // One undo takes back the snap and the step after it, as both belong to the same press.
    editor->undo();
    EXPECT_EQ(xml(), "<graphic class=\"rect\" x1=\"3\" y1=\"5\" x2=\"13\" y2=\"15\"/>\n");
}

TEST_F(SymbolEditorTest, DraggingAwayAndBackIsAClick) {
    open();
    editor->selectAll();
    press(5, 5);
    move(10, 10);
    move(5, 5);
    // The pointer is back where it was pressed, so the release counts as a click and leaves only
    // the graphic under it selected. The step made at the press stays in the history.
    release(5, 5);
    ASSERT_EQ(editor->selection().size(), 1u);
    EXPECT_EQ(editor->selection().first(), block->getGraphics()[0].get());
    EXPECT_EQ(editor->undoText(), "Move Graphic");
}

TEST_F(SymbolEditorTest, SelectionAtTheBlockEdgeMovesOnlyAlongIt) {
    open();
    editor->selectAll(); // the frame fills the block
    press(20, 20);
    // The frame touches all four edges, so neither the 10 units to the right nor the 2 down are
    // possible, and the line, selected with it, stays too.
    move(30, 20);
    move(30, 22);
    release(30, 22);
    EXPECT_EQ(block->getGraphics()[1]->getBounds(), (Rect{10, 20, 30, 20}));
}

TEST_F(SymbolEditorTest, HandlesResizeWithoutTurningTheBoxInsideOut) {
    open(R"(<block name="R" width="64" height="48">
        <graphic class="rect" x1="10" y1="10" x2="30" y2="20"/>
    </block>)");
    click(20, 15);
    // The left handle sits at pixel (30, 35).
    editor->mouseMove(30, 35, 0);
    EXPECT_EQ(view.cursor, SymbolCursor::SizeWE);
    editor->mouseDown(30, 35, 0);
    EXPECT_EQ(editor->undoText(), "Resize Graphic");
    // Ten pixels to the left at zoom 1 take the left edge from 10 to 0. The next move would carry
    // it far past the right edge at 30, and it stops one unit short, at 29.
    editor->mouseMove(20, 35, 0);
    EXPECT_EQ(block->getGraphics()[0]->getBounds(), (Rect{0, 10, 30, 20}));
    editor->mouseMove(90, 35, 0);
    EXPECT_EQ(block->getGraphics()[0]->getBounds(), (Rect{29, 10, 30, 20}));
    editor->mouseUp(90, 35, 0);
    editor->undo();
    EXPECT_EQ(xml(), "<graphic class=\"rect\" x1=\"10\" y1=\"10\" x2=\"30\" y2=\"20\"/>\n");
}

TEST_F(SymbolEditorTest, HandleResizeSnapsTheMovedEdge) {
    open(R"(<block name="R" width="64" height="48">
        <graphic class="rect" x1="10" y1="10" x2="30" y2="20"/>
    </block>)");
    editor->setSnapToGrid(true);
    click(20, 15);
    editor->mouseMove(51, 41, 0); // bottom-right handle
    editor->mouseDown(51, 41, 0);
    // The right edge comes to rest on 32 and the bottom on 24, the nearest grid lines. The left
    // and top edges are not being moved and keep their 10, off the grid.
    editor->mouseMove(54, 44, 0);
    editor->mouseUp(54, 44, 0);
    EXPECT_EQ(block->getGraphics()[0]->getBounds(), (Rect{10, 10, 32, 24}));
}

TEST_F(SymbolEditorTest, MovedPortsFaceTheEdgeTheyReach) {
    open();
    click(-2, 16);
    press(-2, 16);
    EXPECT_EQ(editor->undoText(), "Move Port");
    // From -2 to 62 is 64 units, the width of the block, so the port goes from the left edge to
    // the right one and its pin is found at 66 from then on. The second drag lifts it 16 units
    // into the top corner, where it faces up.
    move(62, 16);
    release(62, 16);
    const std::shared_ptr<Port> a = block->findPort("a");
    EXPECT_EQ(a->getX(), 64);
    EXPECT_EQ(a->getDir(), Position::Right);
    press(66, 16);
    move(66, 0);
    release(66, 0);
    EXPECT_EQ(a->getY(), 0);
    EXPECT_EQ(a->getDir(), Position::Up);
    editor->undo();
    editor->undo();
    EXPECT_EQ(xml(), symbolXml(*readSymbolBlock(defaultBlock)));

    // Ports at both edges cannot move sideways at all.
    editor->selectInBox(-20, 10, 90, 19);
    ASSERT_EQ(editor->selectedPorts().size(), 2u);
    editor->movePorts(5, 0);
    EXPECT_EQ(a->getX(), 0);
    editor->keyDown(KeyDown);
    EXPECT_EQ(a->getY(), 17);
}

TEST_F(SymbolEditorTest, PortDragSnapsTheFirstPortToTheGrid) {
    open(R"(<block name="P" width="64" height="48">
        <port name="a" type="int" x="0" y="13" kind="input" dir="left"/>
    </block>)");
    editor->setSnapToGrid(true);
    click(-2, 13);
    press(-2, 13);
    // The port's 13 and the 14 it would reach both lie past 12, the middle between 8 and 16, so it
    // lands on 16.
    move(-2, 14);
    release(-2, 14);
    EXPECT_EQ(block->findPort("a")->getY(), 16);
}

TEST_F(SymbolEditorTest, DrawingOrderCommandsMoveTheFirstSelectedGraphic) {
    open(R"(<block name="O" width="64" height="48">
        <graphic class="rect" x1="0" y1="0" x2="10" y2="10"/>
        <graphic class="rect" x1="1" y1="1" x2="10" y2="10"/>
        <graphic class="rect" x1="2" y1="2" x2="10" y2="10"/>
    </block>)");
    // Names the rectangles by their left edges: 0 is A, 1 is B, 2 is C. The last letter is the
    // graphic in front.
    auto order = [&] {
        std::string names;
        for (const auto& g : block->getGraphics()) {
            names += char('A' + g->getBounds().left);
        }
        return names;
    };
    editor->selection().add(block->getGraphics()[1].get());
    ASSERT_TRUE(editor->isCommandEnabled(CA_BRINGTOFRONY));
    editor->executeCommand(CA_BRINGFORWARD);
    EXPECT_EQ(order(), "ACB");
    editor->executeCommand(CA_SENDBACKWARD);
    EXPECT_EQ(order(), "ABC");
    editor->executeCommand(CA_SENDTOBACK);
    EXPECT_EQ(order(), "BAC");
    editor->executeCommand(CA_BRINGTOFRONY);
    EXPECT_EQ(order(), "ACB");
    EXPECT_TRUE(source->isModified());
    // Each change of the order is a step; one that changes nothing is none.
    editor->executeCommand(CA_BRINGTOFRONY);
    // The size runs one above the number of steps: four changes give 5, as two key presses give 3
    // in the arrow key test. The undo that follows gives BAC, the order before the last real
    // change, so the command without effect left no step.
    EXPECT_EQ(editor->history().size(), 5u);
    editor->executeCommand(CA_UNDO);
    EXPECT_EQ(order(), "BAC");
}

TEST_F(SymbolEditorTest, DrawingOrderOfSeveralSelectedGraphicsIsUndoneAndRedoneExactly) {
    // Four rectangles named by their left edges; the command moves the first
    // selected one, and every selected one is recorded.
    static constexpr const char* fourRects = R"(<block name="O" width="64" height="48">
        <graphic class="rect" x1="0" y1="0" x2="40" y2="40"/>
        <graphic class="rect" x1="11" y1="1" x2="40" y2="40"/>
        <graphic class="rect" x1="2" y1="2" x2="40" y2="40"/>
        <graphic class="rect" x1="20" y1="3" x2="40" y2="40"/>
    </block>)";
    // In the first case the indices 2 and 3 are selected in the order 0 11 2 20. Only index 2, the
    // rectangle at 2, moves to the end, which gives 0 11 20 2; index 3 just shifts down by one.
    // The order of `selected` matters: with {1, 0} it is the rectangle at 11 that moves.
    struct Case {
        int command;
        std::vector<int> selected; // indices, the first one moves
        const char* after;
    } cases[] = {
        {CA_BRINGTOFRONY, {2, 3}, "0 11 20 2"},     {CA_BRINGFORWARD, {2, 3}, "0 11 20 2"},
        {CA_BRINGTOFRONY, {0, 1, 3}, "11 2 20 0"},  {CA_BRINGFORWARD, {1, 0}, "0 2 11 20"},
        {CA_SENDTOBACK, {2, 0}, "2 0 11 20"},       {CA_SENDBACKWARD, {3, 1, 2}, "0 11 20 2"},
        {CA_SENDTOBACK, {3, 2, 1, 0}, "20 0 11 2"},
    };
    auto lefts = [&] {
        std::string text;
        for (const auto& g : block->getGraphics()) {
            text += (text.empty() ? "" : " ") + std::to_string(g->getBounds().left);
        }
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandActionName(c.command) + " of " + std::to_string(c.selected.size()));
        // Each case starts from a fresh block and an empty selection, as the command before has
        // changed the order.
        open(fourRects);
        const std::string before = xml();
        for (int i : c.selected) {
            editor->selection().add(block->getGraphics()[std::size_t(i)].get());
        }
        editor->executeCommand(c.command);
        ASSERT_EQ(lefts(), c.after);
        const std::string after = xml();
        // The second round undoes from a state that Redo made, not the command itself, so it also
        // shows that Redo leaves the history fit for use.
        for (int round = 0; round < 2; ++round) {
            editor->executeCommand(CA_UNDO);
            EXPECT_EQ(xml(), before);
            editor->executeCommand(CA_REDO);
            EXPECT_EQ(lefts(), c.after);
            EXPECT_EQ(xml(), after);
        }
    }
}

TEST_F(SymbolEditorTest, CopyAndPasteGoThroughTheGraphicClipboard) {
    open();
    EXPECT_FALSE(editor->isCommandEnabled(CA_PASTE));
    editor->executeCommand(CA_COPY); // nothing selected: nothing happens
    EXPECT_FALSE(editor->isCommandEnabled(CA_PASTE));
    click(20, 20);
    editor->executeCommand(CA_COPY);
    EXPECT_EQ(clipboard.getText(CLIPBOARD_GRAPHIC),
              "<graphicselection>\n   <graphic class=\"line\" x1=\"10\" y1=\"20\" x2=\"30\" y2=\"20\" "
              "style=\"solid\"/>\n</graphicselection>\n");
    ASSERT_TRUE(editor->isCommandEnabled(CA_PASTE));
    editor->executeCommand(CA_PASTE);
    ASSERT_EQ(block->getGraphics().size(), 3u);
    EXPECT_EQ(editor->selection().size(), 1u);
    EXPECT_EQ(editor->selection().first(), block->getGraphics()[2].get());
    // The pasted line is an exact copy and lies on top of the original, without an offset.
    EXPECT_EQ(graphicSnapshot(*block->getGraphics()[2]), graphicSnapshot(*block->getGraphics()[1]));
    EXPECT_EQ(editor->undoText(), "Paste");

    // The paste left the copy selected, so Cut removes that one and not the original. Its undo
    // step bears the name of a delete.
    editor->executeCommand(CA_CUT);
    EXPECT_EQ(block->getGraphics().size(), 2u);
    EXPECT_EQ(editor->undoText(), "Delete Graphic");

    // Valid XML without a graphic in it: pasting clears the selection and adds nothing.
    clipboard.putText(CLIPBOARD_GRAPHIC, "<graphicselection/>");
    click(20, 20);
    editor->executeCommand(CA_PASTE);
    EXPECT_TRUE(editor->selection().empty());
    EXPECT_EQ(block->getGraphics().size(), 2u);

    // The text breaks off inside a tag. The paste must report this by an exception and leave the
    // block as it was.
    clipboard.putText(CLIPBOARD_GRAPHIC, "<graphicselection><graphic class=\"rect\"");
    try {
        editor->pasteFromClipboard();
        FAIL() << "no error";
    } catch (const ApplicationException& e) {
        // rfind with position 0 finds the text only at the very start, so this checks how the
        // message begins without fixing the position it goes on to name.
        EXPECT_EQ(e.message.rfind("XML Parse error in clipboard: (", 0), 0u) << e.message;
        EXPECT_EQ(e.message.back(), '.');
    }
    EXPECT_EQ(block->getGraphics().size(), 2u);
}

TEST_F(SymbolEditorTest, SelectAllTwiceSelectsEachGraphicOnce) {
    open();
    click(20, 20);
    editor->executeCommand(CA_SELECTALL);
    editor->executeCommand(CA_SELECTALL);
    EXPECT_EQ(editor->selection().size(), 2u);
    EXPECT_FALSE(editor->isCommandEnabled(CA_PROPERTIES));
}

TEST_F(SymbolEditorTest, UndoAndRedoOfEveryEventKindGiveBackTheExactXml) {
    // `name` is both the trace label and the undo text the edit must leave. The edits take the
    // test as a parameter and reach the block and editor through it, so they work on those the
    // latest open() has set up.
    struct Case {
        const char* name;
        std::function<void(SymbolEditorTest&)> edit;
    } cases[] = {
        {"Move Graphic", [](SymbolEditorTest& t) { t.click(20, 20), t.drag(20, 20, 25, 30); }},
        {"Resize Graphic",
         [](SymbolEditorTest& t) {
             t.click(20, 20);
             // The line's right handle lies one pixel past its end. The move without a button
             // comes first, as a pointer reaches a handle before it is pressed.
             t.editor->mouseMove(t.px(30) + 1, t.px(20), 0);
             t.editor->mouseDown(t.px(30) + 1, t.px(20), 0);
             t.editor->mouseMove(t.px(50), t.px(20), 0);
             t.editor->mouseUp(t.px(50), t.px(20), 0);
         }},
        {"Move Port", [](SymbolEditorTest& t) { t.click(-2, 16), t.drag(-2, 16, -2, 40); }},
        {"Delete Graphic",
         [](SymbolEditorTest& t) {
             t.editor->selectAll();
             t.editor->keyDown(KeyDelete);
         }},
        {"Color Change",
         [](SymbolEditorTest& t) {
             t.editor->selectAll();
             t.editor->colorGridClicked(false, 0, 0x00FFFF);
         }},
        {"Line Properties",
         [](SymbolEditorTest& t) {
             t.click(20, 20);
             t.editor->toggleArrowStart();
         }},
        {"Block Resize",
         [](SymbolEditorTest& t) {
             // The step must be made before the size changes, since it records the block as it is
             // at that moment. clampToBlock() comes last because it needs the new size.
             t.editor->makeUndoEvent(SymbolSnapshot::WholeBlock, "Block Resize");
             t.block->setWidth(16);
             t.block->setHeight(16);
             t.editor->clampToBlock();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const std::string before = xml();
        c.edit(*this);
        const std::string after = xml();
        // Without a change the undo checks below would pass without proving anything.
        ASSERT_NE(after, before);
        EXPECT_EQ(editor->undoText(), c.name);
        editor->executeCommand(CA_UNDO);
        EXPECT_EQ(xml(), before);
        EXPECT_EQ(editor->redoText(), c.name);
        // An empty undo text after a single Undo shows that the whole edit was one step.
        EXPECT_EQ(editor->undoText(), "");
        editor->executeCommand(CA_REDO);
        EXPECT_EQ(xml(), after);
        editor->executeCommand(CA_UNDO);
        EXPECT_EQ(xml(), before);
        EXPECT_TRUE(editor->selection().empty());
    }
}

TEST_F(SymbolEditorTest, UndoOfADeleteRestoresTheDrawingOrderWhateverTheSelectionOrder) {
    open(R"(<block name="O" width="64" height="48">
        <graphic class="rect" x1="0" y1="0" x2="10" y2="10"/>
        <graphic class="rect" x1="1" y1="1" x2="10" y2="10"/>
        <graphic class="rect" x1="2" y1="2" x2="10" y2="10"/>
        <graphic class="rect" x1="3" y1="3" x2="10" y2="10"/>
    </block>)");
    const std::string before = xml();
    // Refers to the block's own list, so the size checked after each redo is the present one.
    const auto& graphics = block->getGraphics();
    // Added from back to front and leaving out index 2, so an undo that put the graphics back in
    // selection order would write them in the wrong places.
    for (int i : {3, 1, 0}) {
        editor->selection().add(graphics[std::size_t(i)].get());
    }
    editor->deleteSelection();
    for (int round = 0; round < 2; ++round) {
        editor->undo();
        EXPECT_EQ(xml(), before);
        editor->redo();
        EXPECT_EQ(graphics.size(), 1u);
    }
}

TEST_F(SymbolEditorTest, BlockResizeUndoRestoresSizeAndPulledInCoordinates) {
    open();
    editor->makeUndoEvent(SymbolSnapshot::WholeBlock, "Block Resize");
    block->setWidth(32);
    block->setHeight(32);
    // Pulls in what now lies outside: the port's x goes from 64 to 32 and the frame from 64 x 48
    // to 32 x 32. The undo has to bring back these coordinates along with the size.
    editor->clampToBlock();
    EXPECT_EQ(block->findPort("o")->getX(), 32);
    EXPECT_EQ(block->getGraphics()[0]->getBounds(), (Rect{0, 0, 32, 32}));
    editor->undo();
    EXPECT_EQ(block->getWidth(), 64);
    EXPECT_EQ(block->getHeight(), 48);
    EXPECT_EQ(block->findPort("o")->getX(), 64);
    EXPECT_EQ(block->getGraphics()[0]->getBounds(), (Rect{0, 0, 64, 48}));
    EXPECT_EQ(properties.refreshes, 1);
}

TEST_F(SymbolEditorTest, ArrowKeysMoveTheSelectionOneUnitAndMarkTheSource) {
    open();
    click(20, 20);
    editor->keyDown(KeyRight);
    editor->keyDown(KeyUp);
    // One unit right and one up: x from 10 to 11, y from 20 to 19.
    EXPECT_EQ(block->getGraphics()[1]->getBounds(), (Rect{11, 19, 31, 19}));
    EXPECT_TRUE(source->isModified());
    // Each press is a step; one the block's edge stops is none.
    EXPECT_EQ(editor->history().size(), 3u);
    // The frame is now selected too and already touches the left edge, so the key moves nothing
    // and the history keeps its size.
    editor->selectAll();
    editor->keyDown(KeyLeft);
    EXPECT_EQ(editor->history().size(), 3u);
}

TEST_F(SymbolEditorTest, AnArrowKeyThatOnlyTurnsAPortToItsEdgeIsAnUndoStep) {
    // Input b stands in the bottom-left corner facing left; Down cannot move
    // it, but turns it to face down, the edge it stands on.
    open(R"(<block name="B" width="64" height="48">
        <port name="b" type="int" x="0" y="48" kind="input" dir="left"/>
    </block>)");
    const std::string before = xml();
    click(-2, 48);
    ASSERT_EQ(editor->selectedPorts().size(), 1u);
    // The port's coordinates stay the same and only its direction changes, so a test for movement
    // alone would miss this step.
    editor->keyDown(KeyDown);
    const std::string after = xml();
    EXPECT_EQ(block->findPort("b")->getDir(), Position::Down);
    EXPECT_EQ(editor->undoText(), "Move Port");
    editor->executeCommand(CA_UNDO);
    EXPECT_EQ(xml(), before);
    editor->executeCommand(CA_REDO);
    EXPECT_EQ(xml(), after);
}

TEST_F(SymbolEditorTest, EditsThatAddOrReorderGraphicsAreUndoneToo) {
    // Several cases share an undo text, so a separate label tells them apart in a failure message.
    struct Case {
        const char* label;
        const char* name;
        std::function<void(SymbolEditorTest&)> edit;
    } cases[] = {
        {"a rectangle drawn", "Add Graphic",
         [](SymbolEditorTest& t) {
             t.editor->selectTool(SymbolTool::RectangleTool);
             t.drag(40, 10, 50, 30);
         }},
        {"an arc drawn", "Add Graphic",
         [](SymbolEditorTest& t) {
             t.editor->selectTool(SymbolTool::ArcTool);
             // An arc takes three gestures, a drag for its box and two clicks, here at the middle
             // of the right and of the top side. Together they must make one undo step.
             t.drag(0, 0, 20, 20);
             t.click(20, 10);
             t.click(10, 0);
         }},
        {"a text typed", "Add Text",
         [](SymbolEditorTest& t) {
             t.editor->selectTool(SymbolTool::TextTool);
             // The click only opens the in-place editor; the graphic is added when the text is
             // entered.
             t.click(10, 30);
             t.editor->textEditorEnter("Hi");
         }},
        {"a picture imported", "Add Picture",
         [](SymbolEditorTest& t) {
             t.view.pictureAnswer = std::string(QUENTA_SOURCE_DIR) + "/tests/fuzz/seeds/metafile/placeable.wmf";
             t.editor->importPicture();
         }},
        {"two graphics pasted", "Paste",
         [](SymbolEditorTest& t) {
             // Selecting and copying must leave no step of their own, or the undo text would not
             // be empty after one Undo.
             t.editor->selectAll();
             t.editor->executeCommand(CA_COPY);
             t.editor->executeCommand(CA_PASTE);
         }},
        {"a graphic moved by a key", "Move Graphic",
         [](SymbolEditorTest& t) {
             t.click(20, 20);
             t.editor->keyDown(KeyDown);
         }},
        {"a port moved by a key", "Move Port",
         [](SymbolEditorTest& t) {
             t.click(-2, 16);
             t.editor->keyDown(KeyDown);
         }},
        {"a graphic sent to the back", "Drawing Order",
         [](SymbolEditorTest& t) {
             t.click(20, 20);
             t.editor->executeCommand(CA_SENDTOBACK);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open();
        const std::string before = xml();
        c.edit(*this);
        const std::string after = xml();
        ASSERT_NE(after, before);
        EXPECT_EQ(editor->undoText(), c.name);
        editor->executeCommand(CA_UNDO);
        EXPECT_EQ(xml(), before);
        EXPECT_EQ(editor->undoText(), "");
        editor->executeCommand(CA_REDO);
        EXPECT_EQ(xml(), after);
        editor->executeCommand(CA_UNDO);
        EXPECT_EQ(xml(), before);
    }
}

TEST_F(SymbolEditorTest, PaintsGridPortNamesAndSelection) {
    open(R"(<block name="G" width="32" height="16">
        <port name="a" type="int" x="0" y="8" kind="input" dir="left"/>
    </block>)");
    editor->setShowGrid(true);
    editor->setShowPortNames(true);
    RecordingCanvas canvas;
    // The area is the whole canvas: 32 x 16 units at zoom 1 plus a margin of 20 on each side.
    editor->paint(canvas, {0, 0, 72, 56});
    const std::vector<std::string> lines = canvas.drawingLines();
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("rectangle 20,20,53,37")); // the block area
    // Lines stand at 8, 16 and 24 units across and at 8 down, which with the margin are pixels 28,
    // 36, 44 and 28. They run to the block's bottom at 36 or its right edge at 52. A line ending
    // at (52, 36) would lie on the edge itself, where none is drawn.
    for (const char* grid : {"lineTo 28,36", "lineTo 36,36", "lineTo 44,36", "lineTo 52,28"}) {
        EXPECT_TRUE(has(grid)) << grid;
    }
    EXPECT_FALSE(has("lineTo 52,36"));
    // Port name "a" (5 x 10 with the test metrics) ends 2 pixels left of the pin, 3 above it.
    EXPECT_TRUE(has("textOut 13,15 a"));
}
