// The edits that reach an open sheet behind its editor, on the real main
// window: the menu's Undo, Redo and Paste, the properties window's OK (Auto
// Value switched on, a new frame), a rename across the project and a
// compile that show kept elements again, a library reload. Each comes while
// a wire is being drawn and the pointer rests over the element it changes
// (Paste: the block it copies): the hover the editor held goes, and the
// wire is drawn on to its end.

#include "MainWindowSession.h"

#include "editors/ui/TPropertiesForm.h"
#include "editors/ui/TSchematicFrame.h"
#include "schematic/Schematic.h"

#include <QAbstractButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Two parts do not fit the library yet, on purpose. The wire k ends at b.q, but B's input is
// called x until the rename case changes it, and U1 uses Mystery, which is unknown until the
// compile case. v is left unwired for the Auto Value case.
const char* const topSheet = R"(<quentafile version="1.0">
   <schematic name="Top" width="640" height="400">
      <editor gridsize="8" alignports="false" autovalue="false"/>
      <binstance name="x" block="IntInput" x="32" y="56"/>
      <binstance name="g" block="Gain" x="160" y="120"/>
      <binstance name="v" block="Value" x="32" y="200"/>
      <binstance name="b" block="B" x="320" y="48"/>
      <binstance name="U1" block="Mystery" x="480" y="200"/>
      <connection name="k" port1="x.o" port2="b.q"/>
   </schematic>
</quentafile>
)";

// A frame with a single editable text, which gives the pointer something to rest on that belongs
// to the frame and not to a block.
const char* const frameFile = R"(<quentafile version="1.0">
   <frame>
      <editable x="300" y="8" height="14" dir="left">Title</editable>
      <graphic class="rect" x1="8" y1="8" x2="-8" y2="-8"/>
   </frame>
</quentafile>
)";

/// A sheet that defines the block `name` with the input `in` and the output `out`.
std::string blockSheet(const std::string& name, const std::string& in, const std::string& out) {
    // The wire takes the name of the input. For ("B", "x", "y") it is x, from x.o to y.i0.
    return R"(<quentafile version="1.0">
   <schematic name=")" +
           name + R"(" width="320" height="200">
      <binstance name=")" +
           in + R"(" block="IntInput" x="32" y="56"/>
      <binstance name=")" +
           out + R"(" block="IntOutput" x="160" y="56"/>
      <connection name=")" +
           in + R"(" port1=")" + in + R"(.o" port2=")" + out + R"(.i0"/>
   </schematic>
</quentafile>
)";
}

/// The project of B with the sheet Top open; Mystery.tvs lies beside it, outside the project.
struct TopSheetOpen {
    // Everything is written before the project is opened. A constructor cannot use ASSERT, so a
    // failure here is only recorded, and the test checks the pointers before it goes on.
    TopSheetOpen() : user("behind-the-editor") {
        user.files().write("B.tvs", blockSheet("B", "x", "y"));
        user.files().write("Mystery.tvs", blockSheet("Mystery", "i", "o"));
        user.files().write("Top.tvs", topSheet);
        user.files().write("p.tvp", R"(<quentafile version="1.0">
   <project>
      <file filename="B.tvs"/>
      <file filename="Top.tvs"/>
   </project>
</quentafile>
)");
        EXPECT_TRUE(user.controller().openFile(user.files().path("p.tvp")));
        // Stays null or points to a sheet that belongs to the session; this struct does not own
        // it.
        sheet = user.openSheet("Top.tvs");
        canvas = user.form().findChild<QWidget*>("SchematicBox");
        QTest::qWait(20); // painted once
    }

    /// Where the port's wires end, in canvas pixels (zoom 1, not scrolled).
    QPoint port(const char* instance, const char* name) const {
        // A missing instance or port records a failure and gives the point (0, 0), so that the
        // test can go on without using a null pointer.
        const BlockInstance* owner = sheet->findBlockInstance(instance);
        const PortInstance* found = owner != nullptr ? owner->findPort(name) : nullptr;
        EXPECT_NE(found, nullptr) << instance << "." << name;
        return found != nullptr ? QPoint(found->getConnectionX(), found->getConnectionY()) : QPoint();
    }
    QPoint body(const char* instance) const {
        const BlockInstance* owner = sheet->findBlockInstance(instance);
        EXPECT_NE(owner, nullptr) << instance;
        // A point just inside the top left corner, used to grab the block and not one of its
        // ports: g at (160, 120) gives (172, 124).
        return owner != nullptr ? QPoint(owner->getX() + 12, owner->getY() + 4) : QPoint();
    }
    bool wired(const std::string& from, const std::string& to) const {
        for (const auto& wire : sheet->getConnections()) {
            // Direction counts: a wire drawn from `to` to `from` is not found.
            if (wire->getPort1()->getInstanceName() + "." + wire->getPort1()->getName() == from &&
                wire->getPort2()->getInstanceName() + "." + wire->getPort2()->getName() == to) {
                return true;
            }
        }
        return false;
    }
    /// Moves the pointer there, by way of a pixel beside it: a move to where
    /// the last session's pointer stopped would reach no one.
    void pointTo(QPoint to) {
        QTest::mouseMove(canvas, to + QPoint(1, 1));
        QTest::mouseMove(canvas, to);
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        // The stop halfway makes the drag more than one move. For g it goes from (172, 124) over
        // (172, 132) to (172, 140).
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }
    TPropertiesForm* sheetProperties() {
        // This spot is empty on the test sheet, so the click drops any selection and the window
        // shows the sheet's properties instead of a block's.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(600, 380));
        user.key("EditProperties1", Qt::Key_Return, Qt::AltModifier);
        auto* window = user.form().findChild<TPropertiesForm*>();
        // Only recorded, so null may be returned; callers check the result before they use it.
        EXPECT_TRUE(window != nullptr && window->isVisible());
        return window;
    }

    // Declared before the pointers below, which refer to objects inside the session.
    MainWindowSession user;
    Schematic* sheet = nullptr;
    QWidget* canvas = nullptr;
    TPropertiesForm* properties = nullptr;
};

} // namespace

// Every case runs the same course: prepare, start a wire at x.o, rest the pointer on an element,
// make the edit, then end the wire at g.i0. An editor that kept its hover over the changed
// element, or dropped the wire, fails at one of the repaints, moves or the last check.
TEST(SheetChangedBehindTheEditor, AWireBeingDrawnOutlivesEachEditWithThePointerOverWhatItChanges) {
    struct Case {
        const char* what;
        std::function<void(TopSheetOpen&)> before; // ahead of the wire
        // A function and not a fixed point, because the preparation may move the element first.
        std::function<QPoint(TopSheetOpen&)> over; // the element the edit changes
        std::function<void(TopSheetOpen&)> edit;
    };
    // The drags move g down by 16 pixels, two steps of the grid of 8, so Undo and Redo move the
    // very port the pointer rests on.
    const Case cases[] = {
        {"Undo", [](TopSheetOpen& w) { w.drag(w.body("g"), w.body("g") + QPoint(0, 16)); },
         [](TopSheetOpen& w) { return w.port("g", "i0"); },
         [](TopSheetOpen& w) { w.user.key("EditUndo1", Qt::Key_Z, Qt::ControlModifier); }},
        {"Redo",
         [](TopSheetOpen& w) {
             w.drag(w.body("g"), w.body("g") + QPoint(0, 16));
             // Redo needs something undone, so the move is made and taken back before the wire
             // starts.
             w.user.key("EditUndo1", Qt::Key_Z, Qt::ControlModifier);
         },
         [](TopSheetOpen& w) { return w.port("g", "i0"); },
         [](TopSheetOpen& w) {
             w.user.key("EditRedo1", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"Paste",
         [](TopSheetOpen& w) {
             // The click selects v, which Copy then takes; Paste comes later, during the wire,
             // with the pointer over the original.
             QTest::mouseClick(w.canvas, Qt::LeftButton, {}, w.body("v"));
             w.user.key("EditCopy1", Qt::Key_C, Qt::ControlModifier);
         },
         [](TopSheetOpen& w) { return w.body("v"); },
         [](TopSheetOpen& w) { w.user.key("EditPaste1", Qt::Key_V, Qt::ControlModifier); }},
        {"the properties window's OK, switching Auto Value on, which deletes the unwired Value block",
         [](TopSheetOpen& w) {
             // The window is opened and the box ticked ahead of the wire, but nothing reaches the
             // sheet until Enter is pressed in the edit step.
             w.properties = w.sheetProperties();
             ASSERT_NE(w.properties, nullptr);
             QTabBar* tabs = w.properties->findChild<QTabWidget*>("SchemPageControl")->tabBar();
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
             w.properties->findChild<QAbstractButton*>("AutoValueBox")->click();
         },
         [](TopSheetOpen& w) { return w.body("v"); },
         [](TopSheetOpen& w) {
             // Enter in the window, the pointer resting on the sheet.
             QTest::keyClick(w.properties, Qt::Key_Return);
             ASSERT_FALSE(w.properties->isVisible());
             // Makes sure that the block under the pointer is really gone; if it were still there,
             // the case would test nothing.
             ASSERT_EQ(w.sheet->findBlockInstance("v"), nullptr);
         }},
        {"the properties window's OK, replacing the frame whose text the pointer rests on",
         [](TopSheetOpen& w) {
             w.user.files().write("Frame.tvf", frameFile);
             w.user.files().write("Other.tvf", frameFile);
             // The first round applies Frame.tvf, since the sheet has no frame text yet. The
             // second finds that text, so it chooses Other.tvf but leaves the window open, and the
             // replacement waits for the edit step.
             for (const char* frame : {"Frame.tvf", "Other.tvf"}) {
                 w.properties = w.sheetProperties();
                 ASSERT_NE(w.properties, nullptr);
                 // The answer is queued before the click, because the button asks for the file
                 // while the click is being handled.
                 w.user.dialogs().answerFile(true, w.user.files().path(frame));
                 w.properties->findChild<QAbstractButton*>("BrowseButton")->click();
                 if (w.sheet->getFrameTexts().empty()) {
                     QTest::keyClick(w.properties, Qt::Key_Return);
                     w.canvas->repaint(); // the frame's text has its place
                 }
             }
             ASSERT_EQ(w.sheet->getFrameTexts().size(), 1u);
         },
         [](TopSheetOpen& w) {
             // Two pixels inside the text. Both frame files have the same content, so the new text
             // appears at the same place, as a different object.
             const EditableText& title = *w.sheet->getFrameTexts().front();
             return QPoint(title.getLeft() + 2, title.getTop() + 2);
         },
         [](TopSheetOpen& w) {
             // Kept only to compare addresses. The object is gone after the replacement, so the
             // pointer must not be followed.
             const EditableText* old = w.sheet->getFrameTexts().front().get();
             w.user.dialogs().answerButton(IDOK); // Replace Frame
             QTest::keyClick(w.properties, Qt::Key_Return);
             ASSERT_FALSE(w.properties->isVisible());
             ASSERT_EQ(w.sheet->getFrameSource(), "Other.tvf");
             ASSERT_NE(w.sheet->getFrameTexts().front().get(), old);
         }},
        {"a rename across the project, which shows a kept wire", [](TopSheetOpen&) {},
         [](TopSheetOpen& w) { return w.port("b", "x"); },
         [](TopSheetOpen& w) {
             w.user.dialogs().answerButton(IDOK);
             ASSERT_TRUE(w.user.controller().renamePort("B", "x", "q"));
             // The wire to b.q was in the file from the start and could not be shown while B had
             // no such port; the rename supplies it. The port b.x under the pointer changes in the
             // same step.
             ASSERT_TRUE(w.wired("x.o", "b.q"));
         }},
        {"a compile, which shows a kept instance", [](TopSheetOpen&) {},
         [](TopSheetOpen& w) { return w.port("g", "i0"); },
         [](TopSheetOpen& w) {
             // Mystery.tvs is not part of the project, so compiling it is what brings its block
             // into the library and gives U1 something to show.
             w.user.controller().compileFile(w.user.files().path("Mystery.tvs"));
             ASSERT_NE(w.user.controller().getLibrary().findBlock("Mystery"), nullptr);
             ASSERT_NE(w.sheet->findBlockInstance("U1"), nullptr);
         }},
        {"a library reload", [](TopSheetOpen&) {}, [](TopSheetOpen& w) { return w.port("g", "i0"); },
         [](TopSheetOpen& w) { w.user.controller().reloadLibrary(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each case, so no edit, selection or clipboard step of one case carries
        // over into the sheet of the next.
        TopSheetOpen w;
        ASSERT_NE(w.sheet, nullptr);
        ASSERT_NE(w.canvas, nullptr);
        // The starting point the cases rely on: B is known and can be renamed, while Mystery is
        // still unknown and can arrive by the compile.
        ASSERT_NE(w.user.controller().getLibrary().findBlock("B"), nullptr);
        ASSERT_EQ(w.user.controller().getLibrary().findBlock("Mystery"), nullptr);
        c.before(w);
        // A click, not a drag, starts the wire. It then follows the pointer until a click on
        // another port ends it, which leaves room for the edit in between.
        QTest::mouseClick(w.canvas, Qt::LeftButton, {}, w.port("x", "o"));
        w.pointTo(c.over(w));
        // Without a hover held at this moment the edit would have nothing to pull away, and the
        // case would pass without testing anything.
        ASSERT_NE(w.user.form().findChild<TSchematicFrame*>()->editor().getHoverElement(), nullptr);
        w.canvas->repaint();
        c.edit(w);
        // repaint draws at once, not at some later event, so the editor has to draw its hover and
        // the unfinished wire right after the edit, before any mouse move could refresh them.
        w.canvas->repaint();
        // First away to an empty spot, so that the editor leaves its old hover, and then to the
        // target. The port's place is asked for again because Undo and Redo have moved g.
        w.pointTo(QPoint(600, 20));
        w.pointTo(w.port("g", "i0"));
        QTest::mouseClick(w.canvas, Qt::LeftButton, {}, w.port("g", "i0"));
        EXPECT_TRUE(w.wired("x.o", "g.i0")) << "the wire is drawn to its end";
    }
}
