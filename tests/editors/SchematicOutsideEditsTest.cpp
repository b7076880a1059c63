// Edits that reach the sheet behind the editor (the menu's Undo, the
// properties window, a reload, a rename across the project): the editor's
// hover and gesture survive each, with the pointer over the element it
// changes. The editor holds pointers across events; a use of a deleted one
// is what the sanitizer build catches here.

#include "EditorFakes.h"

#include "foundation/CommandAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace editfix;

namespace {

/// The names of the elements that show the hover highlight or a port's hint.
std::vector<std::string> litElements(const Schematic& sheet) {
    // An instance is listed once, whether its body or its name label is lit; constants and ports
    // appear as instance.name, wires by their name. The tests compare the whole list, so a
    // highlight left on some other element fails them as well.
    std::vector<std::string> lit;
    for (const auto& instance : sheet.getInstances()) {
        if (instance->isHighlighted() || instance->getNameLabel().isHighlighted()) {
            lit.push_back(instance->getName());
        }
        for (const auto& constant : instance->getConstants()) {
            // A constant may have no label, so the pointer is tested before its highlight is read.
            if (constant->getLabel() != nullptr && constant->getLabel()->isHighlighted()) {
                lit.push_back(instance->getName() + "." + constant->getName());
            }
        }
        for (const auto& port : instance->getPorts()) {
            if (port->isHighlighted()) {
                lit.push_back(instance->getName() + "." + port->getName());
            }
        }
    }
    for (const auto& wire : sheet.getConnections()) {
        if (wire->isHighlighted() || wire->getLabel().isHighlighted()) {
            lit.push_back(wire->getName());
        }
    }
    return lit;
}

/// Gains g and h wired g.o to h.i, a Gain k beside them, an unwired Value block v.
struct OutsideFixture : EditorFixture {
    // Blocks come first, since the wire looks its ports up by instance name, and the layout last,
    // when there is a wire to lay out too.
    OutsideFixture() {
        place("Gain", "g", 96, 96);
        place("Gain", "h", 288, 96);
        place("Gain", "k", 96, 240);
        place("Value", "v", 288, 320);
        wire(port("g", "o"), port("h", "i"));
        layOut();
    }
    // Looks the port up on every call, because an undo or reload replaces the instances. The
    // instance must exist: the result of the lookup is used unchecked.
    PortInstance* port(const char* instance, const char* name) const {
        return doc->findBlockInstance(instance)->findPort(name);
    }
    /// A point on the first segment of the wire g.o to h.i, away from its ends.
    Point onWire() const {
        // The constructor's wire is the first in the list. Once an edit has removed or replaced
        // it, the point belongs to whatever wire comes first then.
        const Connection& wire = *doc->getConnections().front();
        return {(wire.getPointX(0) + wire.getPointX(1)) / 2, wire.getPointY(0)};
    }
};

} // namespace

// An edit goes straight to the document, past the editor, while the pointer rests on an element.
// The hover must be empty at once, without waiting for a mouse event, then neither painting nor
// the next move may touch the old element.
TEST(SchematicOutsideEdits, TheHoverOfAnElementThatAnOutsideEditDeletedIsDropped) {
    struct Case {
        const char* what;
        std::function<Point(OutsideFixture&)> hover;
        std::function<void(OutsideFixture&)> edit;
    };
    // The cases take the fixture as an argument because the loop builds a new one for each: an
    // edit in one case cannot change what the next one hovers.
    const Case cases[] = {
        {"a wire that replaces the hovered wire", [](OutsideFixture& f) { return f.onWire(); },
         [](OutsideFixture& f) {
             // An input takes one wire, so the new wire into h.i removes the one from g.o that
             // lies under the pointer.
             f.doc->addConnection(std::make_unique<Connection>("kh", f.port("k", "o"), f.port("h", "i")));
         }},
        {"Auto Value deleting the hovered unwired Value block",
         [](OutsideFixture&) {
             return Point{296, 324};
         },
         [](OutsideFixture& f) { f.doc->setAutoValue(true); }},
        {"a delete of the hovered instance",
         [](OutsideFixture&) {
             return Point{100, 100};
         },
         [](OutsideFixture& f) {
             f.doc->selectLocation("sheet:g");
             f.doc->deleteSelection();
         }},
        {"an undo",
         [](OutsideFixture&) {
             return Point{100, 100};
         },
         [](OutsideFixture& f) {
             // The move of k and its undo leave the sheet as it was, and g was never touched. The
             // hover on g is stale all the same, as undo makes the elements anew. endGesture()
             // closes the move into a step; without it there would be nothing for undo to take
             // back.
             f.doc->selectLocation("sheet:k");
             f.doc->moveSelection(16, 0);
             f.doc->endGesture();
             f.doc->undo();
         }},
        {"a reload", [](OutsideFixture& f) { return f.onWire(); },
         [](OutsideFixture& f) { f.doc->reload(); }},
        // The hovered wire stays; what lit it must not stay lit.
        {"a delete of another element", [](OutsideFixture& f) { return f.onWire(); },
         [](OutsideFixture& f) {
             f.doc->selectLocation("sheet:v");
             f.doc->deleteSelection();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutsideFixture f;
        const Point over = c.hover(f);
        f.editor.mouseMove(over.x, over.y, false);
        ASSERT_NE(f.editor.getHoverElement(), nullptr);
        // Exactly one lit element to begin with, or the empty lists below would prove nothing.
        ASSERT_EQ(litElements(*f.doc).size(), 1u);
        c.edit(f);
        EXPECT_EQ(f.editor.getHoverElement(), nullptr) << "no pointer that may dangle is handed out";
        RecordingCanvas canvas;
        // Painting comes before the next mouse move, as after a real edit, so the editor cannot
        // rely on a move to clear its old pointers first.
        f.editor.paint(canvas, {0, 0, 903, 602}, 0xFFFFFF);
        f.editor.mouseMove(600, 40, false);
        EXPECT_EQ(f.editor.getHoverElement(), nullptr);
        EXPECT_TRUE(litElements(*f.doc).empty());
        // The next hover lights what lies under the pointer again.
        f.editor.mouseMove(296, 100, false);
        // None of the edits removes or moves h, so this point hits it in every case.
        EXPECT_EQ(litElements(*f.doc), std::vector<std::string>{"h"});
        f.editor.mouseLeave();
        EXPECT_TRUE(litElements(*f.doc).empty());
    }
}

// Unlike the hover, a running gesture may not simply be dropped. Both edits leave the sheet's
// content as it was but replace its objects, so a gesture can go on only if it finds its elements
// by name.
TEST(SchematicOutsideEdits, AGestureGoesOnWithItsElementsFoundAgainByName) {
    const auto outsideEdits = std::vector<std::pair<const char*, std::function<void(OutsideFixture&)>>>{
        {"an undo",
         [](OutsideFixture& f) {
             f.doc->selectLocation("sheet:k");
             f.doc->moveSelection(0, 16);
             f.doc->endGesture();
             f.doc->undo();
             // The move selected k; cleared so that the gesture under test does not go on with a
             // selection it did not make.
             f.doc->clearSelection();
         }},
        {"a reload", [](OutsideFixture& f) { f.doc->reload(); }},
    };
    for (const auto& [what, edit] : outsideEdits) {
        SCOPED_TRACE(what);
        {
            SCOPED_TRACE("a wire being drawn, with the pointer over its end");
            OutsideFixture f;
            const PortInstance* from = f.port("k", "o");
            f.click(conX(from), conY(from));
            ASSERT_TRUE(f.editor.isWiringPending());
            // Copied as numbers before the edit, after which the ports are other objects.
            const Point to{conX(f.port("h", "i")), conY(f.port("h", "i"))};
            f.editor.mouseMove(to.x, to.y, false);
            edit(f);
            RecordingCanvas canvas;
            f.editor.paint(canvas, {0, 0, 903, 602}, 0xFFFFFF); // the wire's preview
            f.editor.mouseMove(to.x, to.y, false);
            f.click(to.x, to.y);
            // The new wire replaces the one from g into h.i and is the last in the list. Had the
            // pending wire been lost, the last wire would still start at g, and the check for k
            // would fail.
            const Connection* into =
                f.doc->getConnections().empty() ? nullptr : f.doc->getConnections().back().get();
            ASSERT_NE(into, nullptr);
            EXPECT_EQ(into->getPort1()->getInstanceName(), "k");
            EXPECT_EQ(into->getPort2()->getInstanceName(), "h");
            f.editor.mouseLeave();
            EXPECT_TRUE(litElements(*f.doc).empty());
        }
        {
            SCOPED_TRACE("an in-place rename");
            OutsideFixture f;
            f.clickNameOf("g");
            ASSERT_TRUE(f.view.editorVisible);
            edit(f);
            // The text arrives after the instance was replaced, so the editor must find g by its
            // name to rename it.
            f.editor.textEntered("amp");
            EXPECT_NE(f.doc->findBlockInstance("amp"), nullptr);
            EXPECT_EQ(f.doc->findBlockInstance("g"), nullptr);
        }
        {
            SCOPED_TRACE("a resize");
            OutsideFixture f;
            // Taken before the press, since both the drag target and the final check start from
            // the old corner.
            const int32_t right = f.doc->findBlockInstance("g")->getRight();
            const int32_t bottom = f.doc->findBlockInstance("g")->getBottom();
            f.editor.mouseDown(right, bottom, false);
            ASSERT_EQ(f.editor.getMode(), SchematicEditMode::ResizeBlock);
            edit(f);
            f.editor.mouseMove(right + 32, bottom + 32, false);
            f.editor.mouseUp(right + 32, bottom + 32, false);
            // More than 16 and not exactly 32, which leaves room for the grid but still demands
            // that the drag took effect.
            EXPECT_GT(f.doc->findBlockInstance("g")->getRight(), right + 16);
        }
        {
            SCOPED_TRACE("a slide of a segment, whose wire is not found again");
            OutsideFixture f;
            f.editor.mouseDown(f.onWire().x, f.onWire().y, false);
            ASSERT_EQ(f.editor.getMode(), SchematicEditMode::MoveSegment);
            // Taken after the press but before the edit. As the edit changes no content, an equal
            // text at the end means that the slide was given up and the release wrote nothing.
            const std::string before = f.text();
            edit(f);
            // The point is worked out anew from the wire that is there now, so the pointer does
            // lie on a segment and only the lost gesture keeps it in place.
            f.editor.mouseMove(f.onWire().x, f.onWire().y + 32, false);
            f.editor.mouseUp(f.onWire().x, f.onWire().y + 32, false);
            EXPECT_EQ(f.text(), before);
        }
    }
}
