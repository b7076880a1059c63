// The schematic editor tab on the offscreen platform: mouse gestures through
// Qt events, commands, keys, the zoom box, the in-place editor and printing.

#include "editors/EditorFakes.h"
#include "editors/ui/TSchematicFrame.h"
#include "foundation/CommandAction.h"
#include "platform/qt/QtCanvas.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace editfix;

namespace {

// A shown editor tab on an empty document, with a fake host and an in-memory clipboard. The
// document, host and clipboard are declared before the frame that is given them, so they outlive
// it.
struct FrameFixture {
    docfix::Document doc;
    FakeHost host;
    Clipboard clipboard{std::make_unique<MemoryClipboardStore>()};
    TSchematicFrame frame{host};
    QWidget* canvas;
    std::vector<SchematicElement*> shownInProperties;
    int closedNotices = 0;
    int changeNotices = 0;

    FrameFixture() {
        // The hook is filled by position: the first entry receives the element to show, the third
        // reports closing and the fifth a change. The second and fourth stay empty, so the frame
        // has to cope with missing entries.
        frame.setPropertiesHook({[this](TSchematicFrame&, Schematic&, SchematicElement* element) {
                                     shownInProperties.push_back(element);
                                 },
                                 nullptr, [this](TSchematicFrame&) { ++closedNotices; }, nullptr,
                                 [this](TSchematicFrame&) { ++changeNotices; }});
        frame.setup(*doc, clipboard);
        frame.resize(747, 501);
        frame.show();
        // Found by object name and owned by the frame. The mouse helpers send their events to this
        // widget, not to the frame.
        canvas = frame.findChild<QWidget*>("SchematicBox");
    }
    // Adds the block straight to the document, at an exact position and without the frame's
    // addBlock. Ownership moves to the document, so the instance is looked up again by its name.
    BlockInstance* place(const std::string& block, const std::string& name, int32_t x, int32_t y) {
        doc->addBlock(std::make_unique<BlockInstance>(name, doc.library->findBlock(block), x, y));
        return doc->findBlockInstance(name);
    }
    void press(QPoint p) { QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, p); }
    void move(QPoint p) { QTest::mouseMove(canvas, p); }
    void release(QPoint p) { QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, p); }
    // Passes through the midpoint, so the editor sees a move on the way as well as one at the end
    // point before the release.
    void drag(QPoint from, QPoint to) {
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }
    // The document written out as a snapshot, which lets a test compare whole states instead of
    // single fields.
    std::string text() const { return docfix::written(*doc, SchematicPart::Snapshot); }
};

// Sheet coordinates are used directly as canvas pixels, so this fits only while the sheet is shown
// unscaled and from its origin.
QPoint at(const PortInstance* port) {
    return {port->getConnectionX(), port->getConnectionY()};
}

} // namespace

TEST(SchematicFrame, PlaceTwoBlocksWireThemMoveOneUndoAndRedo) {
    FrameFixture f;
    const std::string empty = f.text();
    f.frame.addBlock(f.doc.library->findBlock("Gain"));
    f.frame.addBlock(f.doc.library->findBlock("Gain"));
    ASSERT_EQ(f.doc->getInstances().size(), 2u);
    const std::string placed = f.text();
    BlockInstance* first = f.doc->findBlockInstance("Gain");
    // The second block of the same kind gets a number appended, since names identify the
    // instances.
    BlockInstance* second = f.doc->findBlockInstance("Gain1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // Pressing on an output port and releasing on an input port draws a wire, while the same
    // gesture on a block's body moves the block.
    f.drag(at(first->findPort("o")), at(second->findPort("i")));
    ASSERT_EQ(f.doc->getConnections().size(), 1u);
    EXPECT_EQ(f.frame.undoText(), "Add Connection");
    const std::string wired = f.text();

    const int32_t x0 = second->getX();
    // Four to the right and two below the top left corner, a point on the body rather than on a
    // port.
    const QPoint body(x0 + 4, second->getY() + 2);
    f.drag(body, body + QPoint(64, 32));
    EXPECT_EQ(f.frame.undoText(), "Move");
    EXPECT_EQ(f.doc->findBlockInstance("Gain1")->getX(), x0 + 64);
    const std::string moved = f.text();

    struct Step {
        int command;
        const std::string& expected;
    };
    // Starting from the moved state, two undos lead back over the wire to the placed blocks, and
    // two redos return to the move. Whole snapshots are compared, so no pointer to an instance is
    // needed after an undo.
    const Step steps[] = {{CA_UNDO, wired}, {CA_UNDO, placed}, {CA_REDO, wired}, {CA_REDO, moved}};
    for (const Step& step : steps) {
        ASSERT_TRUE(f.frame.isCommandEnabled(step.command));
        f.frame.executeCommand(step.command);
        EXPECT_EQ(f.text(), step.expected);
    }
    // Makes sure that the snapshots do tell states apart; equal texts would let the loop above
    // pass without proving anything.
    EXPECT_NE(moved, empty);
    EXPECT_FALSE(f.shownInProperties.empty()) << "the properties window follows every release and command";
}

TEST(SchematicFrame, AlignedBlocksStayOffOthersAndDragOffThem) {
    // The schematic block Twice lies 72 units above the input hi, level with
    // the port hi gets wired to: aligning hi would put it on Twice.
    FrameFixture f;
    // Both blocks must be in the library before place can look them up. Twice is 64 by 48; Limit
    // has its port hi 12 below its top edge.
    for (const char* xml : {R"(<block name="Twice" folder="User\" width="64" height="48">
            <graphic class="rect" x1="0" y1="0" x2="64" y2="48"/>
            <port name="i" type="int" x="0" y="24" kind="input" dir="left"/>
            <port name="o" type="int" x="64" y="24" kind="output" dir="right"/></block>)",
                            R"(<block name="Limit" folder="User\" width="32" height="48">
            <graphic class="rect" x1="0" y1="0" x2="32" y2="48"/>
            <port name="hi" type="int" x="0" y="12" kind="input" dir="left"/>
            <port name="x" type="int" x="0" y="36" kind="input" dir="left"/>
            <port name="o" type="int" x="32" y="24" kind="output" dir="right"/></block>)"}) {
        f.doc.library->addBlock(std::make_shared<Block>(*parseXmlElement(xml), BlockKind::User),
                                "/p/user.tvs", "/p/");
    }
    // Twice covers 96 to 160 across and 96 to 144 down. The port hi of Limit lies at 96 + 12 =
    // 108, within that height, and the input starts at x 112, within that width, so levelling the
    // input with the port would lay it over Twice.
    const BlockInstance* twice = f.place("Twice", "Twice", 96, 96);
    const BlockInstance* limit = f.place("Limit", "lim", 288, 96);
    BlockInstance* hi = f.place("IntInput", "hi", 112, 172);
    f.doc->setAlignPorts(true);
    // Twice is taken one unit smaller on each side, so a block that merely touches its edge does
    // not count as lying on it.
    const auto onTwice = [&] {
        return hi->intersects(twice->getX() + 1, twice->getY() + 1, twice->getRight() - 1,
                              twice->getBottom() - 1);
    };
    // Pictures are saved only when this variable names a folder; the checks do not depend on them.
    const QString folder = qEnvironmentVariable("QUENTA_SCREENSHOT_DIR");
    const auto shot = [&](const char* name) {
        if (!folder.isEmpty()) {
            f.canvas->grab(QRect(0, 0, 480, 280)).save(folder + "/" + name);
        }
    };

    f.drag(at(hi->findPort("o")), at(limit->findPort("hi")));
    ASSERT_EQ(f.doc->getConnections().size(), 1u);
    EXPECT_EQ(hi->getY(), 172) << "left where it was, off Twice";
    shot("aligned-wired.png");

    // Dragged onto Twice by hand it stays there, and a drag takes it off.
    const QPoint body(hi->getX() + 8, 176);
    // The point lies 4 below the top of the input. Moving up by 64 takes the input from 172 to
    // 108, between the edges of Twice at 96 and 144.
    f.drag(body, body - QPoint(0, 64));
    ASSERT_EQ(hi->getY(), 108);
    ASSERT_TRUE(onTwice());
    shot("aligned-on-top.png");
    // Starts on the input's new place and goes down by 48, so it ends at 108 + 48 = 156, past the
    // bottom of Twice at 144.
    f.drag(body - QPoint(0, 64), body - QPoint(0, 16));
    EXPECT_EQ(hi->getY(), 156) << "below Twice, where it was dropped";
    EXPECT_FALSE(onTwice());
    shot("aligned-dragged-off.png");

    f.frame.executeCommand(CA_UNDO);
    // Only the last drag is taken back, so the input lies on Twice again. It is looked up by name,
    // as the undo may have replaced the object.
    EXPECT_EQ(f.doc->findBlockInstance("hi")->getY(), 108);
}

TEST(SchematicFrame, DoubleClickOpensABlockSource) {
    FrameFixture f;
    f.doc->addBlock(std::make_unique<BlockInstance>("f", userBlock(), 96, 96));
    // Both gestures hit a point 4 units inside the block, and the plain click comes first as with
    // a real mouse. The host must be called exactly once, and no gesture may be left running.
    QTest::mouseClick(f.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseDClick(f.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(f.host.calls, std::vector<std::string>{"openBlockSource Filter f/ /p/sheet.tvs"});
    EXPECT_EQ(f.frame.editor().getMode(), SchematicEditMode::None);
}

TEST(SchematicFrame, InPlaceEditorRenamesAndOwnsTheClipboardCommands) {
    FrameFixture f;
    f.frame.addBlock(f.doc.library->findBlock("Gain"));
    f.canvas->grab(); // a paint lays the labels out
    const EditableText& label = f.doc->findBlockInstance("Gain")->getNameLabel();
    // One pixel inside the label's corner, so the click meets the name and not the body of the
    // block.
    const QPoint p(label.getLeft() + 1, label.getTop() + 1);
    QTest::mouseClick(f.canvas, Qt::LeftButton, Qt::NoModifier, p);
    auto* edit = f.frame.findChild<QLineEdit*>("NameEdit");
    ASSERT_FALSE(edit->isHidden());
    EXPECT_EQ(edit->text(), "Gain");
    // The edit field has to cover the label exactly, with its top left corner on the label's.
    EXPECT_EQ(edit->pos(), QPoint(label.getLeft(), label.getTop()));

    // Cut, copy and paste act on the edited text; key commands are ignored.
    edit->selectAll();
    EXPECT_TRUE(f.frame.isCommandEnabled(CA_COPY));
    f.frame.executeCommand(CA_CUT);
    EXPECT_EQ(f.clipboard.getText(CLIPBOARD_TEXT), "Gain");
    EXPECT_TRUE(f.frame.isCommandEnabled(CA_PASTE));
    // The cut emptied the field, so two pastes give "GainGain", a name that differs from the old
    // one and makes the rename visible.
    f.frame.executeCommand(CA_PASTE);
    f.frame.executeCommand(CA_PASTE);
    // Elsewhere this key switches the grid. While the name is being edited it must do nothing, so
    // the option stays on.
    f.frame.keyDown(Qt::Key_G);
    EXPECT_TRUE(f.host.options.showgrid);

    // Return hides the field and writes the name to the document as one undo step.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->isHidden());
    EXPECT_NE(f.doc->findBlockInstance("GainGain"), nullptr);
    EXPECT_EQ(f.frame.undoText(), "Rename");
}

TEST(SchematicFrame, KeysAndTheZoomBox) {
    FrameFixture f;
    auto* box = f.frame.findChild<QComboBox*>("ZoomBox");
    auto* zoomIn = f.frame.findChild<QToolButton*>("ZoomInButton");
    f.frame.keyDown(Qt::Key_F3);
    EXPECT_EQ(box->currentText(), "125%");
    EXPECT_EQ(f.canvas->width(), 1128);

    box->lineEdit()->selectAll();
    // 1000% is above the largest zoom, so it is cut to 400% and there is no further step for the
    // zoom-in button.
    QTest::keyClicks(box->lineEdit(), "1000%");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_FLOAT_EQ(f.frame.editor().getZoom(), 4.0f);
    EXPECT_EQ(box->currentText(), "400%");
    EXPECT_FALSE(zoomIn->isEnabled());

    // Typed again at the bound: refused, and the box shows the zoom in force.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "900");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->currentText(), "400%");

    box->setCurrentIndex(0);
    // Qt sends activated only when the user picks an entry, not from setCurrentIndex, so the test
    // sends it itself. Entry 0 is the smallest zoom, 25%.
    Q_EMIT box->activated(0);
    EXPECT_FLOAT_EQ(f.frame.editor().getZoom(), 0.25f);

    f.frame.keyDown(Qt::Key_G);
    // The key changes the option held by the host, and the button has to follow it.
    EXPECT_FALSE(f.host.options.showgrid);
    EXPECT_FALSE(f.frame.findChild<QToolButton*>("ShowGridButton")->isChecked());
    // Switched in another tab, the option shows when this tab is shown again.
    f.frame.hide();
    f.host.options.showgrid = true;
    f.frame.show();
    EXPECT_TRUE(f.frame.findChild<QToolButton*>("ShowGridButton")->isChecked());
    f.frame.keyDown(Qt::Key_Z);
    EXPECT_EQ(f.frame.editor().getTool(), SchematicTool::Zoom);
    EXPECT_TRUE(f.frame.findChild<QToolButton*>("ZoomToolButton")->isChecked());
    EXPECT_FALSE(f.frame.findChild<QToolButton*>("ParentButton")->isEnabled());
    f.frame.keyDown(Qt::Key_X);
    // The list covers the whole test, so none of the keys or zoom entries above may have led to a
    // recorded host call.
    EXPECT_TRUE(f.host.calls.empty());
}

TEST(SchematicFrame, PrintsTheSheetToAPdfFile) {
    FrameFixture f;
    f.frame.addBlock(f.doc.library->findBlock("Gain"));
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.pdf");
    QPrinter printer(QPrinter::HighResolution);
    // Printing to a PDF file needs no real printer, and handing the printer over lets the command
    // run without one being chosen.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    f.frame.setPrinter(&printer);
    f.frame.executeCommand(CA_PRINT);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The printer still exists here, so the command itself must have brought the output to disk.
    // The size check below rules out a file with little more than a header.
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_GT(file.size(), 1000);
}

TEST(SchematicFrame, ClosingTellsThePropertiesWindow) {
    int closed = 0;
    {
        // The inner scope destroys the frame, and that alone has to send the notice; nothing
        // closes the tab explicitly. The counter lies outside the scope so that it can be read
        // afterwards.
        FrameFixture f;
        f.frame.setPropertiesHook({nullptr, nullptr, [&](TSchematicFrame&) { ++closed; }, nullptr, nullptr});
    }
    EXPECT_EQ(closed, 1);
}

TEST(SchematicFrame, ARefreshByTheControllerTellsThePropertiesWindow) {
    // A rename across the project, a compile or a reload changed the sheet.
    FrameFixture f;
    f.frame.refresh();
    // Exactly one notice: setting up and showing the frame in the fixture must not count as
    // changes.
    EXPECT_EQ(f.changeNotices, 1);
}

TEST(SchematicFrame, PaintsASmallSchematicAtTwoZoomSteps) {
    FrameFixture f;
    BlockInstance* in = f.place("IntInput", "x", 48, 96);
    BlockInstance* add = f.place("Add", "sum", 160, 80);
    BlockInstance* out = f.place("IntOutput", "y", 288, 88);
    // The wires are added to the document directly, so this test rests on painting alone and not
    // on the mouse gestures.
    f.doc->addConnection(std::make_unique<Connection>("x", in->findPort("o"), add->findPort("i0")));
    f.doc->addConnection(std::make_unique<Connection>("y", add->findPort("o"), out->findPort("i")));
    const QString folder = qEnvironmentVariable("QUENTA_SCREENSHOT_DIR");
    for (int step : {3, 6}) {
        SCOPED_TRACE(step);
        // The step is an index into zoomLevels, the same one used below to work out where the wire
        // should be.
        f.frame.editor().zoomItemChosen(step);
        const QImage image = f.canvas->grab(QRect(0, 0, 800, 480)).toImage();
        // The wire from the output of "sum" runs black at its zoomed place.
        const float zoom = SchematicEditor::zoomLevels[static_cast<size_t>(step)];
        const int wireY = static_cast<int>(96 * zoom);
        // In sheet units the point is 200, 96: to the right of "sum", which starts at 160, and to
        // the left of "y" at 288. Both coordinates are scaled by the zoom before the pixel is
        // read.
        EXPECT_EQ(image.pixelColor(static_cast<int>(200 * zoom), wireY), QColor(Qt::black));
        if (!folder.isEmpty()) {
            image.save(folder + QString("/schematic-%1.png").arg(step));
        }
    }
    if (!folder.isEmpty()) {
        auto* scrollBox = f.frame.findChild<QScrollArea*>("SchematicScrollBox");
        // Scrolled back to the origin, so the picture starts at the top left of the sheet wherever
        // the zoom steps left the view.
        scrollBox->horizontalScrollBar()->setValue(0);
        scrollBox->verticalScrollBar()->setValue(0);
        f.frame.grab().save(folder + "/frame.png");
    }
}
