// The gestures of the schematic editor, driven through its state machine
// with a fake view: each ends in the expected document and one undo step.

#include "EditorFakes.h"

#include "foundation/CommandAction.h"
#include "foundation/Text.h"

#include <gtest/gtest.h>

#include <functional>

using namespace editfix;

namespace {

/// Runs the gesture and checks that it made exactly one undo step of that
/// description, which undo and redo take back and forth.
void expectOneStep(EditorFixture& f, const std::string& description, const std::function<void()>& gesture) {
    // The whole document text is compared, not just the property a gesture aims at, so a side
    // effect that undo fails to take back shows up too. The helper leaves the document in the
    // redone state: callers can check the result after it, but must look elements up again,
    // because undo puts new objects in their place.
    const std::string before = f.text();
    // Compared as a difference, so steps left by the preparation of a test do not matter.
    const size_t count = f.doc->getUndoCount();
    gesture();
    const std::string after = f.text();
    EXPECT_NE(after, before);
    EXPECT_EQ(f.doc->getUndoCount(), count + 1);
    EXPECT_EQ(f.doc->getUndoText(), description);
    // Undo and redo go through the editor's command handler and not straight to the document, so
    // the editor itself has to cope with the replaced elements.
    f.editor.executeCommand(CA_UNDO);
    EXPECT_EQ(f.text(), before);
    f.editor.executeCommand(CA_REDO);
    EXPECT_EQ(f.text(), after);
}

} // namespace

// The press alone must choose the mode, before the pointer moves. The second block of the wire
// sits 144 lower than the first, which gives the wire a vertical run between points 1 and 2 to
// press on.
TEST(SchematicGestures, PressPicksTheGestureByWhatLiesUnderThePointer) {
    EditorFixture f;
    BlockInstance* gain = f.place("Gain", "g", 96, 96);
    BlockInstance* add = f.place("Add", "a", 288, 96);
    Connection* wire = f.wire(gain->findPort("o"), f.place("Gain", "h", 288, 240)->findPort("i"));
    f.layOut();
    const EditableText& label = add->getNameLabel();
    struct Case {
        const char* what;
        int32_t x, y;
        SchematicEditMode mode;
    };
    // The coordinates are worked out once, before the loop. A press and release on the spot must
    // therefore leave the layout as it was, or the later cases would aim at stale points.
    const Case cases[] = {
        {"body", 300, 100, SchematicEditMode::MoveSelection},
        {"port", conX(add->findPort("i0")), conY(add->findPort("i0")), SchematicEditMode::Wiring},
        {"size box", gain->getRight(), gain->getBottom(), SchematicEditMode::ResizeBlock},
        {"name label", label.getLeft() + 1, label.getTop() + 1, SchematicEditMode::TextPressed},
        {"wire", wire->getPointX(1), (wire->getPointY(1) + wire->getPointY(2)) / 2,
         SchematicEditMode::MoveSegment},
        {"nothing", 600, 500, SchematicEditMode::RubberBand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mode is read while the button is still down; the release at the same point then ends
        // the press without a drag.
        f.editor.mouseDown(c.x, c.y, false);
        EXPECT_EQ(f.editor.getMode(), c.mode);
        f.editor.mouseUp(c.x, c.y, false);
        f.editor.escape(); // a click on a port leaves a wire pending
        EXPECT_FALSE(f.editor.isWiringPending());
    }
}

TEST(SchematicGestures, MoveDragsTheSelectionInGridStepsAsOneUndoStep) {
    EditorFixture f;
    BlockInstance* gain = f.place("Gain", "g", 96, 96);
    expectOneStep(f, "Move", [&] {
        // The pointer travels 40 right and 25 down, and the block 32 and 16: the distance is cut
        // down to multiples of 16, not rounded, since 25 would round to 32.
        f.drag(100, 100, 140, 125);
        EXPECT_TRUE(f.doc->findBlockInstance("g")->isSelected()) << "a moved instance stays selected";
    });
    // Looked up again because the undo and redo inside expectOneStep replaced the instance.
    gain = f.doc->findBlockInstance("g");
    EXPECT_EQ(gain->getX(), 96 + 32);
    EXPECT_EQ(gain->getY(), 96 + 16);

    // Dragged above and left of the sheet, it stops at the origin.
    f.editor.executeCommand(CA_UNDO);
    // The undo before this put the block back at 96, 96, so the press at 100, 100 hits it; at 128,
    // 112 it would have missed. The drag of 400 up and left would end at -304 without the stop at
    // the origin.
    f.drag(100, 100, -300, -300);
    gain = f.doc->findBlockInstance("g");
    EXPECT_EQ(gain->getX(), 0);
    EXPECT_EQ(gain->getY(), 0);
}

TEST(SchematicGestures, CtrlClickTogglesSelection) {
    EditorFixture f;
    f.place("Gain", "g", 96, 96);
    f.place("Add", "a", 288, 96);
    f.click(100, 100);
    // The third argument is the Ctrl key: with it the click adds to the selection, so the Gain
    // selected by the plain click before stays selected.
    f.click(300, 100, true);
    EXPECT_TRUE(f.doc->findBlockInstance("g")->isSelected());
    EXPECT_TRUE(f.doc->findBlockInstance("a")->isSelected());
    // Ctrl on a selected instance takes out that one alone, and the other must keep its selection.
    f.click(100, 100, true);
    EXPECT_FALSE(f.doc->findBlockInstance("g")->isSelected()) << "Ctrl on a selected instance deselects it";
    EXPECT_TRUE(f.doc->findBlockInstance("a")->isSelected());
    f.click(600, 500);
    EXPECT_FALSE(f.doc->hasSelection()) << "a click on nothing clears the selection";
}

TEST(SchematicGestures, RubberBandSelectsWhatLiesWhollyInside) {
    EditorFixture f;
    f.place("Gain", "g", 96, 96);
    f.place("Add", "a", 288, 96);
    const size_t count = f.doc->getUndoCount();
    // The drag starts on empty sheet, left of and above the Gain, or it would move the block
    // instead of opening a band. The band ends at x 200, short of the Add at 288.
    f.drag(80, 80, 200, 200);
    EXPECT_TRUE(f.doc->findBlockInstance("g")->isSelected());
    EXPECT_FALSE(f.doc->findBlockInstance("a")->isSelected());
    // Selecting is no edit, so it must not leave a step that the user would have to undo.
    EXPECT_EQ(f.doc->getUndoCount(), count);
    EXPECT_EQ(f.view.propertiesElement, f.doc->findBlockInstance("g")) << "the properties show the selection";
}

TEST(SchematicGestures, ResizeDragsTheSizeBox) {
    EditorFixture f;
    BlockInstance* gain = f.place("Gain", "g", 96, 96);
    // The corner is dropped at 170, which is no multiple of 16, and lands on 176, the nearest one.
    // The pointer to the block is used only inside the gesture, before expectOneStep undoes it.
    expectOneStep(f, "Resize Block", [&] { f.drag(gain->getRight(), gain->getBottom(), 170, 170); });
    gain = f.doc->findBlockInstance("g");
    EXPECT_EQ(gain->getRight(), 176);
    EXPECT_EQ(gain->getBottom(), 176);
}

TEST(SchematicGestures, WireFromPortToPort) {
    EditorFixture f;
    PortInstance* from = f.place("Gain", "g", 96, 96)->findPort("o");
    PortInstance* to = f.place("Gain", "h", 288, 96)->findPort("i");
    // The drag start becomes port 1 and the drop target port 2. The port pointers serve only for
    // this gesture; after the undo and redo the ends are checked by instance name instead.
    expectOneStep(f, "Add Connection", [&] { f.drag(conX(from), conY(from), conX(to), conY(to)); });
    // Asserted, since front() on an empty list below would be undefined.
    ASSERT_EQ(f.doc->getConnections().size(), 1u);
    const Connection& wire = *f.doc->getConnections().front();
    EXPECT_EQ(wire.getPort1()->getInstanceName(), "g");
    EXPECT_EQ(wire.getPort2()->getInstanceName(), "h");
}

TEST(SchematicGestures, ClickOnAPortThenOnAnotherMakesTheWire) {
    EditorFixture f;
    PortInstance* from = f.place("Gain", "g", 96, 96)->findPort("o");
    PortInstance* to = f.place("Gain", "h", 288, 96)->findPort("i");
    // Press and release on the same port end no wire: the mode stays Wiring with the button up,
    // and the wire waits for a second click.
    f.click(conX(from), conY(from));
    EXPECT_TRUE(f.editor.isWiringPending());
    EXPECT_EQ(f.editor.getMode(), SchematicEditMode::Wiring);
    // A move without a button, as between the two clicks. The port under the pointer becomes the
    // hover element, although a wire is pending.
    f.editor.mouseMove(conX(to), conY(to), false);
    EXPECT_EQ(f.editor.getHoverElement(), to);
    f.click(conX(to), conY(to));
    EXPECT_FALSE(f.editor.isWiringPending());
    EXPECT_EQ(f.editor.getMode(), SchematicEditMode::None);
    EXPECT_EQ(f.doc->getConnections().size(), 1u);

    // Esc drops a pending wire.
    f.click(conX(from), conY(from));
    f.editor.escape();
    EXPECT_FALSE(f.editor.isWiringPending());
}

TEST(SchematicGestures, IncompatiblePortsMakeNoWire) {
    EditorFixture f;
    PortInstance* intOut = f.place("Add", "a", 96, 96)->findPort("o");
    PortInstance* realIn = f.place("Gain", "g", 288, 96)->findPort("i");
    PortInstance* otherOut = f.place("Gain", "h", 288, 240)->findPort("o");
    const size_t count = f.doc->getUndoCount();
    // Three refusals in a row: an Add's output on a Gain's input, an output dropped on another
    // output, and an input dragged to an empty spot.
    f.drag(conX(intOut), conY(intOut), conX(realIn), conY(realIn));
    f.drag(conX(otherOut), conY(otherOut), conX(intOut), conY(intOut));
    f.drag(conX(realIn), conY(realIn), 500, 500);
    EXPECT_TRUE(f.doc->getConnections().empty());
    // A refused wire must not leave an empty undo step either.
    EXPECT_EQ(f.doc->getUndoCount(), count);
}

TEST(SchematicGestures, SegmentSlideMovesTheInnerSegment) {
    EditorFixture f;
    PortInstance* from = f.place("Gain", "g", 96, 96)->findPort("o");
    PortInstance* to = f.place("Gain", "h", 288, 144)->findPort("i");
    Connection* wire = f.wire(from, to);
    // The blocks differ by 48 in height, so the wire needs a bend: four points make three
    // segments, and only the one between points 1 and 2 touches neither port.
    ASSERT_EQ(wire->getCount(), 4);
    const int32_t x = wire->getPointX(1);
    const int32_t midY = (wire->getPointY(1) + wire->getPointY(2)) / 2;
    // The drop at 229 snaps to 224, which is 14 steps of 16. The 3 units of vertical travel count
    // for nothing, as a vertical segment slides sideways only. Points 1 and 2 must both get the
    // new x, or the segment would slant.
    expectOneStep(f, "Move Connection", [&] { f.drag(x, midY, 229, midY + 3); });
    // The wire is fetched anew, as undo and redo replaced it.
    wire = f.doc->getConnections().front().get();
    EXPECT_EQ(wire->getPointX(1), 224);
    EXPECT_EQ(wire->getPointX(2), 224);
}

TEST(SchematicGestures, DropFromTheBlocksTreePlacesTheBlockOnTheGrid) {
    EditorFixture f;
    // Stands for the block selected in the tree: the drag events carry a position only, and the
    // editor gets the block from the host.
    f.host.selectedBlock = f.doc.library->findBlock("Add");
    expectOneStep(f, "Add Block", [&] {
        f.editor.dragEnter(150, 150);
        EXPECT_EQ(f.editor.getMode(), SchematicEditMode::DragLibraryBlock);
        // The drop position is cut down to the grid: 203 becomes 192, where rounding would give
        // 208, and 150 becomes 144.
        f.editor.dragMove(203, 150);
        f.editor.drop(203, 150);
    });
    // The new instance takes the name of its block, as no other bears it yet.
    const BlockInstance* added = f.doc->findBlockInstance("Add");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getX(), 192);
    EXPECT_EQ(added->getY(), 144);
    EXPECT_EQ(f.editor.getMode(), SchematicEditMode::None);

    // A drag that leaves again places nothing.
    f.editor.dragEnter(150, 150);
    f.editor.dragLeave();
    EXPECT_EQ(f.editor.getMode(), SchematicEditMode::None);
    // The one instance is the Add dropped before.
    EXPECT_EQ(f.doc->getInstances().size(), 1u);
}

TEST(SchematicGestures, AValueBlockDroppedOnAnAutomaticSheetIsRefused) {
    EditorFixture f;
    f.doc->setAutoValue(true);
    // Counted after the switch is set, so that a step for the switch itself could not hide one
    // left by the refused drop.
    const size_t count = f.doc->getUndoCount();
    f.host.selectedBlock = f.doc.library->findBlock("Value");
    f.editor.dragEnter(150, 150);
    f.editor.drop(150, 150);
    ASSERT_EQ(f.host.errors.size(), 1u);
    EXPECT_EQ(
        f.host.errors[0],
        "The schematic is set to handle Value blocks automatically. Add the block that will use the value "
        "first, or uncheck \"Add and remove Value blocks automatically\" in the Properties dialog.");
    EXPECT_EQ(f.doc->getUndoCount(), count);
}

TEST(SchematicGestures, InPlaceRenameOfAnInstance) {
    EditorFixture f;
    f.place("Gain", "g", 96, 96);
    // The label reference is good only until the rename below, whose undo replaces the instance;
    // its position is therefore compared first.
    const EditableText& label = f.clickNameOf("g");
    ASSERT_TRUE(f.view.editorVisible);
    EXPECT_EQ(f.view.editorText, "g");
    EXPECT_EQ(f.view.editorX, label.getLeft());
    expectOneStep(f, "Rename", [&] { f.editor.textEntered("my gain"); });
    // The typed text has a space, so it is turned into an identifier before it becomes the name.
    // The test uses the same function and does not spell out the result.
    EXPECT_NE(f.doc->findBlockInstance(makeIdentifier("my gain")), nullptr);

    // An empty or unchanged text changes nothing.
    const size_t count = f.doc->getUndoCount();
    f.editor.textEntered("");
    // The stored name, not the text typed before, is what counts as unchanged.
    f.editor.textEntered(makeIdentifier("my gain"));
    EXPECT_EQ(f.doc->getUndoCount(), count);
}

TEST(SchematicGestures, RenamingAnInterfaceBlockAsksTheHostFirst) {
    EditorFixture f;
    f.place("Input", "x", 96, 96);
    f.clickNameOf("x");
    f.host.renameAnswer = false;
    // The text goes to the host as a port rename from x to y, and the sheet keeps its name until
    // the host agrees.
    f.editor.textEntered("y");
    EXPECT_EQ(f.host.calls, std::vector<std::string>{"renamePort sheet x y"});
    EXPECT_NE(f.doc->findBlockInstance("x"), nullptr) << "a refused port rename leaves the old name";
    f.host.renameAnswer = true;
    // Entered without another click on the label: after a refusal the editor must still know which
    // instance it is renaming.
    f.editor.textEntered("y");
    EXPECT_NE(f.doc->findBlockInstance("y"), nullptr);
    EXPECT_FALSE(f.doc->canUndo()) << "the callers took the rename: no undo here alone";

    // A port that is the sheet's own (another file's block bears its name)
    // is renamed as any edit, and undone.
    f.host.sheetOnly = true;
    f.clickNameOf("y");
    expectOneStep(f, "Rename", [&] { f.editor.textEntered("z"); });
    EXPECT_NE(f.doc->findBlockInstance("z"), nullptr);
    // Only the rename to z is taken back. The earlier one, from x to y, went through the host and
    // is no step here.
    f.doc->undo();
    EXPECT_NE(f.doc->findBlockInstance("y"), nullptr);
}

TEST(SchematicGestures, PressingALabelAndMovingMovesItsInstance) {
    EditorFixture f;
    f.place("Gain", "g", 96, 96);
    f.layOut();
    const EditableText& label = f.doc->findBlockInstance("g")->getNameLabel();
    // Copied as numbers before the drag, because the label travels with its instance.
    const int32_t x = label.getLeft() + 1;
    const int32_t y = label.getTop() + 1;
    f.editor.mouseDown(x, y, false);
    // A shift of 2 is enough to turn the pressed label into a move, so the release no longer opens
    // the text editor.
    f.editor.mouseMove(x + 2, y, false);
    EXPECT_EQ(f.editor.getMode(), SchematicEditMode::MoveSelection);
    f.editor.mouseMove(x + 40, y, false);
    f.editor.mouseUp(x + 40, y, false);
    EXPECT_GT(f.doc->findBlockInstance("g")->getX(), 96);
    EXPECT_FALSE(f.view.editorVisible);
}

TEST(SchematicGestures, DoubleClickOpensTheSourceOfANonPrimitiveBlock) {
    EditorFixture f;
    f.doc->addBlock(std::make_unique<BlockInstance>("f", userBlock(), 96, 96));
    f.place("Gain", "g", 288, 96);
    f.editor.setContextPath("top/");
    // At y 100, x 100 hits the user's block and x 290 the Gain. Only the first may reach the host,
    // so the log below has a single entry.
    for (int32_t x : {100, 290}) {
        f.click(x, 100);
        f.editor.doubleClick();
        f.editor.mouseDown(x, 100, false); // the second press, swallowed
        EXPECT_EQ(f.editor.getMode(), SchematicEditMode::None);
        f.editor.mouseUp(x, 100, false);
    }
    // The context path handed over is that of the opened block: the editor's own, top/, with the
    // instance name f and a slash appended.
    EXPECT_EQ(f.host.calls, std::vector<std::string>{"openBlockSource Filter top/f/ /p/sheet.tvs"});
}

TEST(SchematicGestures, ScrollToolDragsTheView) {
    EditorFixture f;
    f.editor.setZoom(4.0f, 0, 0);
    // Set after the zoom, so the scroll starts at exactly 1000 whatever the zoom did to it.
    f.view.setScroll(1000, 1000);
    f.editor.setTool(SchematicTool::Scroll);
    EXPECT_EQ(f.view.cursor, EditorCursor::Hand);
    f.editor.mouseDown(400, 300, false);
    // The sheet follows the hand: 10 left and 20 up raise the scroll position by 10 and 20. The
    // distance is not scaled by the zoom of 4.
    f.editor.mouseMove(390, 280, false);
    EXPECT_EQ(f.view.scrollX, 1010);
    EXPECT_EQ(f.view.scrollY, 1020);
}

TEST(SchematicGestures, HoverHighlightsAndSetsTheCursor) {
    EditorFixture f;
    BlockInstance* gain = f.place("Gain", "g", 96, 96);
    f.layOut();
    f.editor.mouseMove(gain->getRight(), gain->getBottom(), false);
    EXPECT_EQ(f.view.cursor, EditorCursor::SizeDiagonal);
    const EditableText& label = gain->getNameLabel();
    f.editor.mouseMove(label.getLeft() + 1, label.getTop() + 1, false);
    EXPECT_EQ(f.view.cursor, EditorCursor::Text);
    EXPECT_TRUE(label.isHighlighted());
    // Leaving the view must both reset the highlight on the label and forget the hover element, as
    // no further move would come to do it.
    f.editor.mouseLeave();
    EXPECT_FALSE(label.isHighlighted());
    EXPECT_EQ(f.editor.getHoverElement(), nullptr);
}
