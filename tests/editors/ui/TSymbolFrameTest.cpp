/*
 * Drives a symbol editor frame with Qt mouse, key and action events and checks the block it edits.
 * The fixture reads a fresh block for each test, opens a frame on it and fixes zoom and scroll
 * position, because the tests name places in symbol units and turn them into canvas pixels with a
 * fixed formula. Events go to the frame's paint box, text field or actions. Results are read from
 * the block, from the undo and redo texts, or from the properties form that the host lends to the
 * frame. Some undo tests compare the block's whole XML, so a side effect on another shape shows
 * too.
 */
#include "editors/ui/TSymbolFrame.h"
#include "editors/ui/TSymbolPropertiesForm.h"

#include "../SymbolEditorFixture.h"
#include "foundation/CommandAction.h"
#include "platform/ScratchCanvas.h"
#include "platform/qt/QtCanvas.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

namespace {

// Lends one and the same form to the frames built on this host, so a test can still look at the
// window through host.form after the frame that opened it is gone.
class FormHost : public SymbolEditorHost {
public:
    SymbolPropertiesWindow* symbolPropertiesWindow() override { return &form; }
    TSymbolPropertiesForm form;
};

class TSymbolFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        installQtScratchCanvas();
        block = readSymbolBlock(SymbolEditorTest::defaultBlock);
        frame.reset(createSymbolFrame(nullptr, host, block, source, clipboard));
        frame->resize(640, 480);
        frame->show();
        // A fatal failure here keeps the test body from running, so no test clicks on a frame that
        // did not reach the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        // Work at zoom 2 with the view unscrolled: symbol (x, y) is pixel (40 + 2x, 40 + 2y).
        frame->editor().setZoom(2.0f, 0, 0);
        frame->scrollBox()->horizontalScrollBar()->setValue(0);
        frame->scrollBox()->verticalScrollBar()->setValue(0);
    }
    void TearDown() override {
        // The frame goes while the canvas factory that SetUp installed is still in place; the
        // factory is cleared after that.
        frame.reset();
        setScratchCanvasFactory({});
    }

    // The 40 pixels are a margin, so places outside the block can be clicked too: (-2, 16) is
    // pixel (36, 72), and (70, 60), beyond a block of 64 by 48, is pixel (180, 160).
    static QPoint at(int x, int y) { return {40 + 2 * x, 40 + 2 * y}; }
    // Finds the action by its object name among the frame's children. A wrong name is reported
    // with that name, and trigger() is then not reached.
    void tool(const char* name) {
        QAction* action = frame->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    // The move to the halfway point gives the tool a step between press and end: from (120, 100)
    // to (140, 120) it passes (130, 110).
    void drag(QPoint from, QPoint to) {
        QWidget* box = frame->paintBox();
        QTest::mousePress(box, Qt::LeftButton, {}, from);
        QTest::mouseMove(box, (from + to) / 2);
        QTest::mouseMove(box, to);
        QTest::mouseRelease(box, Qt::LeftButton, {}, to);
    }

    FormHost host;
    std::shared_ptr<FixtureSource> source = std::make_shared<FixtureSource>();
    Clipboard clipboard{std::make_unique<MemoryClipboardStore>()};
    std::shared_ptr<Block> block;
    // Declared last, so that it is destroyed before the host, source, clipboard and block it was
    // built with.
    std::unique_ptr<TSymbolFrame> frame;
};

} // namespace

TEST_F(TSymbolFrameTest, OpensZoomedToFitWithItsControls) {
    // A second frame is needed, since SetUp has already changed the zoom of the fixture's own one.
    // The fitted zoom has to come out above 2 for this block in a frame of 640 by 480.
    auto fresh = std::unique_ptr<TSymbolFrame>(createSymbolFrame(nullptr, host, block, source, clipboard));
    fresh->resize(640, 480);
    fresh->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fresh.get()));
    EXPECT_GT(fresh->editor().getZoom(), 2.0f);
    EXPECT_EQ(fresh->getBlock(), block.get());
    for (const char* name :
         {"ZoomBox", "ZoomInButton", "ZoomOutButton", "ColorGrid", "PaintBox", "TextEdit"}) {
        EXPECT_NE(fresh->findChild<QWidget*>(name), nullptr) << name;
    }
}

TEST_F(TSymbolFrameTest, EachTabsZoomBoxChoosesTheItemAnotherTabChoseLast) {
    // Both frames edit the same block and share host, source and clipboard.
    auto other = std::unique_ptr<TSymbolFrame>(createSymbolFrame(nullptr, host, block, source, clipboard));
    other->resize(640, 480);
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
    auto choose = [](TSymbolFrame& tab, int index) {
        auto* zoom = tab.findChild<QComboBox*>("ZoomBox");
        zoom->setCurrentIndex(index);
        // QComboBox emits activated() for a choice by the user, not for setCurrentIndex() from
        // code, so the signal is sent by hand.
        Q_EMIT zoom->activated(index);
    };
    choose(*frame, 2);
    // Repeats the choice just made in the first tab; item 2 has to set zoom 3 here as well.
    choose(*other, 2);
    EXPECT_EQ(frame->editor().getZoom(), 3.0f);
    EXPECT_EQ(other->editor().getZoom(), 3.0f);
}

TEST_F(TSymbolFrameTest, AFrameWithoutBlockPaintsAndIgnoresTheMouse) {
    // Built by the constructor alone, without the block, source and clipboard that
    // createSymbolFrame() is given, so painting, a click and a command all have to cope with a
    // null block.
    TSymbolFrame bare(nullptr, host);
    bare.resize(300, 200);
    bare.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
    QTest::mouseClick(bare.paintBox(), Qt::LeftButton, {}, QPoint(5, 5));
    bare.executeCommand(CA_SELECTALL);
    EXPECT_FALSE(bare.grab().isNull());
    EXPECT_EQ(bare.getBlock(), nullptr);
}

TEST_F(TSymbolFrameTest, DrawsARectangleAndAText) {
    tool("RectangleToolButton");
    drag(at(40, 30), at(50, 40));
    // The block starts with two graphics, so the new one has index 2. The drag ran from pixel
    // (120, 100) to (140, 120), which leads back to the corners (40, 30) and (50, 40).
    ASSERT_EQ(block->getGraphics().size(), 3u);
    EXPECT_EQ(block->getGraphics()[2]->getBounds(), (Rect{40, 30, 50, 40}));
    EXPECT_TRUE(source->isModified());

    tool("TextToolButton");
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, at(4, 6));
    // The click opens the text field, and Return turns what was typed into a graphic of the block
    // and hides the field again.
    ASSERT_TRUE(frame->textEdit()->isVisible());
    QTest::keyClicks(frame->textEdit(), "Sum");
    QTest::keyClick(frame->textEdit(), Qt::Key_Return);
    ASSERT_EQ(block->getGraphics().size(), 4u);
    const auto& text = dynamic_cast<const GText&>(*block->getGraphics()[3]);
    EXPECT_EQ(text.getText(), "Sum");
    EXPECT_EQ(text.getX(), 4);
    EXPECT_FALSE(frame->textEdit()->isVisible());
}

TEST_F(TSymbolFrameTest, MovesAPortAndUndoesIt) {
    tool("SelectToolButton");
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, at(-2, 16));
    // Port a sits at y 16. The drag goes 32 pixels down, which is 16 units at zoom 2, so the port
    // lands on y 32.
    drag(at(-2, 16), at(-2, 32));
    const std::shared_ptr<Port> a = block->findPort("a");
    EXPECT_EQ(a->getY(), 32);
    EXPECT_EQ(frame->undoText(), "Move Port");
    ASSERT_TRUE(frame->isCommandEnabled(CA_UNDO));
    frame->executeCommand(CA_UNDO);
    // Read through the pointer taken before the undo: undo has to change that same Port, not put
    // another one in its place.
    EXPECT_EQ(a->getY(), 16);
    EXPECT_EQ(frame->redoText(), "Move Port");
}

TEST_F(TSymbolFrameTest, RightClickOpensTheMenuForWhatItSelects) {
    QMenu* menu = frame->popupMenu();
    // An entry that is not in the menu counts as not visible, just like a hidden one.
    auto visible = [&](const char* text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                return action->isVisible();
            }
        }
        return false;
    };
    // The line from (10, 20) to (30, 20) passes through this point. The click selects it, so the
    // entries for lines show and the one for fonts does not.
    QTest::mouseClick(frame->paintBox(), Qt::RightButton, {}, at(20, 20));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(visible("Line Style"));
    EXPECT_TRUE(visible("Arrowheads"));
    EXPECT_FALSE(visible("Font"));
    EXPECT_TRUE(visible("Bring to Front"));
    menu->hide();
    // This point is outside the block and hits no shape: the entries for shapes go, while the
    // properties stay on offer.
    QTest::mouseClick(frame->paintBox(), Qt::RightButton, {}, at(70, 60));
    EXPECT_FALSE(visible("Line Style"));
    EXPECT_FALSE(visible("Bring to Front"));
    EXPECT_TRUE(visible("Properties..."));
    menu->hide();
}

TEST_F(TSymbolFrameTest, ArrowKeysOnTheCanvasMoveTheSelection) {
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, at(20, 20));
    ASSERT_EQ(frame->editor().selection().size(), 1u);
    // The keys act once, through keyDown as the main window passes them on;
    // typed on the canvas alone they neither act nor scroll it.
    QTest::keyClick(frame->scrollBox(), Qt::Key_Right);
    EXPECT_EQ(block->getGraphics()[1]->getBounds(), (Rect{10, 20, 30, 20}));
    // One press moves the line by one unit: x from 10 to 30 becomes 11 to 31.
    frame->keyDown(Qt::Key_Right);
    EXPECT_EQ(block->getGraphics()[1]->getBounds(), (Rect{11, 20, 31, 20}));
    frame->keyDown(Qt::Key_Delete);
    EXPECT_EQ(block->getGraphics().size(), 1u);
}

TEST_F(TSymbolFrameTest, AppliesPropertiesAsAnUndoableResize) {
    ASSERT_TRUE(frame->isCommandEnabled(CA_PROPERTIES));
    frame->executeCommand(CA_PROPERTIES);
    TSymbolPropertiesForm& form = host.form;
    EXPECT_TRUE(form.isVisible());
    // The boxes count steps of 16 units above a size of 16: width 64 shows as 64 / 16 - 1 = 3 and
    // height 48 as 2.
    EXPECT_EQ(form.widthEdit()->value(), 3);
    EXPECT_EQ(form.heightEdit()->value(), 2);
    form.heightEdit()->selectAll();
    QTest::keyClicks(form.heightEdit(), "3,7");
    // Makes the box read its typed text now instead of waiting for the focus to leave. "3,7" has
    // to give 3, not 37.
    form.heightEdit()->interpretText();
    EXPECT_EQ(form.heightEdit()->value(), 3);
    form.findChild<QPushButton*>("ApplyButton")->click();
    // Box value 3 stands for (3 + 1) * 16 = 64 units.
    EXPECT_EQ(block->getHeight(), 64);
    EXPECT_EQ(frame->undoText(), "Block Resize");
    frame->executeCommand(CA_UNDO);
    EXPECT_EQ(block->getHeight(), 48);
    // The window shows the block's real size again after the undo.
    EXPECT_EQ(form.heightEdit()->value(), 2);

    // A port: choosing symbols redraws the pin; OK writes them.
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, at(-2, 16));
    // The window needs no new command to change its subject: the click on the canvas has turned it
    // from the block to port a.
    form.outsideBox()->setCurrentIndex(7);
    form.insideBox()->setCurrentIndex(1);
    EXPECT_FALSE(form.pinImage()->pixmap().isNull());
    form.findChild<QPushButton*>("OkButton")->click();
    EXPECT_EQ(block->findPort("a")->getSymbol(1), PortSymbol::Circle);
    EXPECT_EQ(block->findPort("a")->getSymbol(0), PortSymbol::Clock);
    EXPECT_FALSE(form.isVisible());
    // The window shows no block that no tab edits any more.
    frame->executeCommand(CA_PROPERTIES);
    EXPECT_TRUE(form.isVisible());
    // The form belongs to the host and outlives the frame, so it has to let go of the editor here.
    // TearDown resets the pointer once more, which does nothing when it is empty.
    frame.reset();
    EXPECT_EQ(form.state().getEditor(), nullptr);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TSymbolFrameTest, UndoOfAShrinkFromThePropertiesWindowPutsAWideTextBack) {
    tool("TextToolButton");
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, at(0, 30));
    QTest::keyClicks(frame->textEdit(), "A label far wider than the block");
    QTest::keyClick(frame->textEdit(), Qt::Key_Return);
    tool("SelectToolButton");
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, at(70, 60)); // selects nothing
    // With nothing selected the properties window is about the block, not the text. The whole XML
    // is kept because the width alone would not tell whether undo also put the text back as it
    // was.
    const std::string before = symbolXml(*block);

    frame->executeCommand(CA_PROPERTIES);
    TSymbolPropertiesForm& form = host.form;
    form.widthEdit()->setValue(0); // 16 units
    form.findChild<QPushButton*>("OkButton")->click();
    ASSERT_EQ(block->getWidth(), 16);
    const std::string after = symbolXml(*block);
    frame->executeCommand(CA_UNDO);
    EXPECT_EQ(block->getWidth(), 64);
    EXPECT_EQ(symbolXml(*block), before);
    frame->executeCommand(CA_REDO);
    EXPECT_EQ(block->getWidth(), 16);
    EXPECT_EQ(symbolXml(*block), after);
}

TEST_F(TSymbolFrameTest, RedoOfBringToFrontFromTheMenuGivesTheOrderItMade) {
    // Two rectangles over the frame and the line; the first one clicked goes
    // to the front, past the second.
    tool("RectangleToolButton");
    // These become the graphics with index 2 and 3, the later one in front.
    drag(at(40, 4), at(50, 14));
    drag(at(40, 30), at(50, 40));
    tool("SelectToolButton");
    // Clears the selection, so that the click and the Ctrl+click after it leave just the two
    // rectangles selected, the upper one first.
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, at(70, 60));
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, at(45, 8));
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, Qt::ControlModifier, at(45, 34));
    ASSERT_EQ(frame->editor().selection().size(), 2u);
    const std::string before = symbolXml(*block);

    for (QAction* action : frame->popupMenu()->actions()) {
        if (action->text() == "Bring to Front") {
            action->trigger();
        }
    }
    ASSERT_EQ(block->getGraphics().back()->getBounds(), (Rect{40, 4, 50, 14}));
    const std::string after = symbolXml(*block);
    // The second round starts from what the first undo and redo left behind, so a redo that worked
    // out a new order from a changed selection would show up.
    for (int round = 0; round < 2; ++round) {
        frame->executeCommand(CA_UNDO);
        EXPECT_EQ(symbolXml(*block), before);
        frame->executeCommand(CA_REDO);
        EXPECT_EQ(symbolXml(*block), after);
    }
}

TEST_F(TSymbolFrameTest, RendersAnEditedSymbol) {
    tool("CircleToolButton");
    drag(at(20, 8), at(44, 40));
    tool("LineToolButton");
    drag(at(0, 24), at(20, 24));
    frame->editor().toggleArrowEnd();
    tool("TextToolButton");
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, at(24, 22));
    QTest::keyClicks(frame->textEdit(), "f(x)");
    QTest::keyClick(frame->textEdit(), Qt::Key_Return);
    frame->findChild<QAction*>("ShowGridButton")->trigger();
    frame->findChild<QAction*>("PortNamesButton")->trigger();
    tool("SelectToolButton");
    QTest::mouseClick(frame->paintBox(), Qt::LeftButton, {}, at(32, 12));

    const QImage image = frame->renderCanvas();
    // The margin lies on both sides of the block at zoom 2: 40 + 2 * 64 + 40 = 208 and 40 + 2 * 48
    // + 40 = 176.
    EXPECT_EQ(image.size(), QSize(208, 176));
    // The block area is white, the margin light grey, the selection frame blue.
    EXPECT_EQ(image.pixelColor(at(60, 2)), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0xEE, 0xEE, 0xEE));
    const std::string path = std::string(QUENTA_BUILD_DIR) + "/symbol-editor.png";
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    frame->findChild<QAction*>("PreviewButton")->trigger();
    EXPECT_TRUE(frame->previewBox()->isVisible());
    // The preview is sized from the block's own units, not the zoomed ones: 64 + 150 = 214 by 48 +
    // 100 = 148. It starts one pixel to the right of the canvas, which is 208 wide.
    EXPECT_EQ(frame->previewBox()->size(), QSize(64 + 150, 48 + 100));
    EXPECT_EQ(frame->previewBox()->x(), 209);
    const QString shot = QString::fromStdString(std::string(QUENTA_BUILD_DIR) + "/symbol-frame.png");
    ASSERT_TRUE(frame->grab().save(shot));
}

TEST_F(TSymbolFrameTest, OnlyAShownPreviewAddsRoomToScroll) {
    // The scroll box scrolls this widget, so its size decides how far the user can scroll.
    QWidget* content = frame->scrollBox()->widget();
    EXPECT_EQ(content->size(), frame->paintBox()->size());
    QAction* preview = frame->findChild<QAction*>("PreviewButton");
    preview->trigger();
    EXPECT_EQ(content->width(), frame->paintBox()->width() + 1 + frame->previewBox()->width());
    preview->trigger();
    EXPECT_EQ(content->size(), frame->paintBox()->size());
    // The room follows the zoom while the preview stays hidden.
    frame->editor().setZoom(3.0f, 0, 0);
    EXPECT_EQ(content->size(), frame->paintBox()->size());
}
