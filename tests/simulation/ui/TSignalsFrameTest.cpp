/*
 * Drives a signals frame over fake signal data with synthetic mouse, wheel, key and menu input,
 * then checks its view state and the pixels it paints. FrameFixture fills the model, shows the
 * frame and loads the rows. The helpers above the tests turn rows and instants into points, grab
 * the plot whole or as scrolled, and look for a colour or a step at a known pixel. The pixel
 * checks rely on one instant taking one pixel column at zoom 1 without horizontal scrolling. Some
 * tests also save pictures to the build folder, which no assertion reads.
 */
#include "simulation/ui/TSignalsFrame.h"
#include "foundation/CommandAction.h"
#include "simulation/FakeSignalsModel.h"
#include "simulation/ui/SignalsPainter.h"
#include "simulation/ui/TQuentaPaintBox.h"
#include "simulation/ui/TQuentaScrollBox.h"
#include "platform/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

/// Bool, int and real signals over 400 instants, a folder with one more.
void fillModel(FakeSignalsModel& model) {
    // Each series has a shape the tests can compute: flag is 0 for instants 0 to 24 and 1 for 25
    // to 49, and count holds a value for 10 instants while climbing from -4 to 7, so it repeats
    // every 120. Changing these breaks the pixel columns read in the drawing test.
    std::vector<float> flag, count, wave, slow;
    for (int i = 0; i < 400; ++i) {
        flag.push_back(float((i / 25) % 2));
        count.push_back(float(i / 10 % 12 - 4));
        wave.push_back(float(50 * std::sin(i * 0.05) + 10 * std::sin(i * 0.31)));
        slow.push_back(float(i) * 0.01f);
    }
    model.add("enable", "bool", 1, flag);
    model.add("counter", "int", 2, count);
    model.add("speed", "real", 3, wave);
    // The slash in the name puts this signal in the folder ctrl, so the top level lists a folder
    // row and three signal rows.
    model.add("ctrl/ramp", "real", 2, slow);
}

/// Where signal i of `fillSteps` steps from 0 to 1: an instant of its own
/// among neighbouring signals, so that a band shows which signal it draws.
int stepAt(int signal) {
    // Product and remainder group from the left, so signal 8 gives 296 % 280 = 16 and steps at 36.
    // Results run from 20 to 299. As 37 and 280 share no factor, 280 signals in a row all get
    // different steps, and neighbours lie 37 or 243 instants apart.
    return 20 + signal * 37 % 280;
}

/// `count` real signals s0, s1, ... over 320 instants, each a step at `stepAt`.
void fillSteps(FakeSignalsModel& model, int count) {
    for (int i = 0; i < count; ++i) {
        std::vector<float> values(320, 0.0f);
        // The step is at most 299 of 320 instants, so every series has a low part of at least 20
        // samples and a high part of at least 21.
        std::fill(values.begin() + stepAt(i), values.end(), 1.0f);
        model.add("s" + std::to_string(i), "real", 2, std::move(values));
    }
}

/// A shown frame over `fillModel`'s signals, or over `steps` signals of `fillSteps`.
struct FrameFixture {
    // Zero steps selects the mixed signals of fillModel. The model is filled before the frame gets
    // it, and the pending events are run at the end so that tests start from a laid out window.
    explicit FrameFixture(int steps = 0) {
        if (steps > 0) {
            fillSteps(model, steps);
        } else {
            fillModel(model);
        }
        frame.resize(900, 420);
        frame.show();
        frame.setModel(&model);
        frame.reloadPath();
        QApplication::processEvents();
    }
    // Declared before the frame, which is given its address, so that the frame is destroyed first.
    FakeSignalsModel model;
    TSignalsFrame frame;

    // A point 8 pixels below the row's top edge, in the coordinates of the whole list, so it takes
    // no account of scrolling.
    QPoint rowPoint(int row, int x = 30) const { return {x, row * SignalsView::defaultRowHeight + 8}; }
    // Grabs the whole plot widget, including what its scroll box has out of sight; shownPlot takes
    // just the visible part.
    QImage plot() { return frame.graphBox()->grab().toImage(); }
};

// Whether column x has a pixel of exactly this colour from top up to, but not including, bottom.
// The caller keeps the range inside the image; blended edge pixels do not match.
bool columnHas(const QImage& image, int x, int top, int bottom, QRgb colour) {
    for (int y = top; y < bottom; ++y) {
        if (image.pixel(x, y) == colour) {
            return true;
        }
    }
    return false;
}

// Counts page objects by searching the raw PDF bytes. The searched text is 11 characters long, so
// the byte after it tells a page from the "/Type /Pages" node of the page tree, which is skipped.
// A file that cannot be opened gives -1, which differs from a document without pages.
int countPages(const QString& pdf) {
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray data = file.readAll();
    int pages = 0;
    for (qsizetype at = data.indexOf("/Type /Page"); at >= 0; at = data.indexOf("/Type /Page", at + 1)) {
        if (data.mid(at + 11, 1) != "s") {
            ++pages;
        }
    }
    return pages;
}

/// What the plot's scroll box shows, at the scroll position it has.
QImage shownPlot(TSignalsFrame& frame) {
    return frame.graphScrollBox()->viewport()->grab().toImage();
}

/// Whether the shown band of `row` is the step of signal `row`: at its high
/// value (one pixel below the band's top) from its step on, and not before.
::testing::AssertionResult showsStepOf(TSignalsFrame& frame, const QImage& shown, int row) {
    // The band's top within the visible image. It has to be inside that image, so callers pass
    // rows that are in sight.
    const int top =
        row * SignalsView::defaultRowHeight - frame.graphScrollBox()->verticalScrollBar()->value();
    // The instant serves directly as the pixel column, which holds in the split view at zoom 1
    // with no horizontal scrolling.
    const int step = stepAt(row);
    const QRgb black = qRgb(0, 0, 0);
    // Reading 3 columns to either side keeps clear of the vertical line at the step itself. Row 1
    // steps at 57, so column 60 must be black and column 54 must not. A neighbouring signal in
    // this band steps at least 37 columns away and fails one of the two reads.
    if (shown.pixel(step + 3, top + 1) != black || shown.pixel(step - 3, top + 1) == black) {
        return ::testing::AssertionFailure()
               << "row " << row << " at pixel row " << top << " is not s" << row;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Scrolls and zooms through one chain of actions, and after each compares the visible plot pixel
// by pixel with a fresh painting of all bands. Stale or misplaced bands left from an earlier
// position show up as differing pixels.
TEST(TSignalsFrame, ALongSplitViewShowsTheWholePlotsBandsWhereverItIsScrolled) {
    FrameFixture f(300);
    TSignalsFrame& frame = f.frame;
    const SignalsView& view = frame.view();
    QScrollBar* list = frame.signalsScrollBox()->verticalScrollBar();
    QScrollBar* plot = frame.graphScrollBox()->verticalScrollBar();
    QWidget* viewport = frame.graphScrollBox()->viewport();
    // Positive notches scroll down, because Qt reports a turn towards the user as a negative
    // angle, 120 units a notch. The event is delivered before sendEvent returns.
    auto wheel = [viewport](int notches) {
        QWheelEvent event(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    struct Step {
        const char* name;
        std::function<void()> scroll;
    };
    // Order matters: each action starts from the position and zoom the one before it left. The
    // zoom comes after the return to the top, so the earlier steps run at zoom 1.
    const Step steps[] = {
        {"a line down the list", [&] { list->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"a wheel notch down the plot", [&] { wheel(1); }},
        {"a page down the list", [&] { list->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"three pages down the plot",
         [&] {
             for (int page = 0; page < 3; ++page) {
                 plot->triggerAction(QAbstractSlider::SliderPageStepAdd);
             }
         }},
        {"to the end", [&] { list->triggerAction(QAbstractSlider::SliderToMaximum); }},
        {"a wheel notch up", [&] { wheel(-1); }},
        {"a line up", [&] { plot->triggerAction(QAbstractSlider::SliderSingleStepSub); }},
        {"five wheel notches up", [&] { wheel(-5); }},
        {"to the top", [&] { plot->triggerAction(QAbstractSlider::SliderToMinimum); }},
        {"zoomed in twice",
         [&] {
             frame.action("ZoomInButton")->trigger();
             frame.action("ZoomInButton")->trigger();
         }},
        {"a page right", [&] { frame.horzScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"a page down", [&] { list->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"a line left", [&] { frame.horzScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); }},
        {"two lines down",
         [&] {
             list->triggerAction(QAbstractSlider::SliderSingleStepAdd);
             list->triggerAction(QAbstractSlider::SliderSingleStepAdd);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.scroll();
        QApplication::processEvents();
        const int top = plot->value();
        ASSERT_EQ(list->value(), top) << "the list and the plot scroll together";
        // The plot as one image as tall as all bands, of which the box must show a part.
        QImage whole(view.plotWidth(), view.contentHeight(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the background has to be filled before painting.
        whole.fill(Qt::white);
        {
            // The inner scope ends the painter before the image's pixels are read.
            QPainter painter(&whole);
            SignalsPainter::paintRows(painter, view, view.screenTarget(), 0, view.plotWidth() - 1,
                                      view.showGrid);
        }
        const QImage shown = shownPlot(frame);
        // Stops at the last band when the box is taller than what remains of the content, as the
        // reference image has no pixels below it.
        const int rows = std::min(shown.height(), view.contentHeight() - top);
        int wrong = 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < view.plotWidth(); ++x) {
                // The cursor is drawn over the plot, inverted.
                if (x != view.cursorX() && shown.pixel(x, y) != whole.pixel(x, top + y)) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "scrolled to " << top;
        // The comparison above uses the same painter for both images, so a shift common to both
        // would pass; this ties a band to its signal's data. It applies just where columns equal
        // instants. The row after the one at the top edge is taken because the first may be partly
        // cut off.
        if (view.getZoom() == 1 && view.getScrollOffset() == 0) {
            EXPECT_TRUE(showsStepOf(frame, shown, top / SignalsView::defaultRowHeight + 1));
        }
    }
    EXPECT_GT(view.getScrollOffset(), 0u) << "the plot went right";

    // A grab of the whole box draws the bands beyond the kept ones for it.
    ASSERT_GT(frame.keptStrip().top, 0);
    ASSERT_LT(frame.keptStrip().top + frame.keptStrip().height, view.contentHeight());
    QImage whole(view.plotWidth(), view.contentHeight(), QImage::Format_RGB32);
    whole.fill(Qt::white);
    {
        QPainter painter(&whole);
        SignalsPainter::paintRows(painter, view, view.screenTarget(), 0, view.plotWidth() - 1, view.showGrid);
    }
    const QImage grabbed = frame.graphBox()->grab().toImage();
    // Checked first, because the loops below use the same row numbers in both images.
    ASSERT_EQ(grabbed.height(), view.contentHeight());
    int wrong = 0;
    for (int y = 0; y < grabbed.height(); ++y) {
        for (int x = 0; x < view.plotWidth(); ++x) {
            wrong += x != view.cursorX() && grabbed.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Memory for the plot must depend on the window and not on the signal count: the kept image is
// measured for 60 signals and has to take the same bytes for 1,000 and 12,000.
TEST(TSignalsFrame, KeepsAPlotImageOfOneSizeForAnyNumberOfSignals) {
    qsizetype bytes = 0;
    for (int count : {60, 1'000, 12'000}) {
        SCOPED_TRACE(count);
        FrameFixture f(count);
        TSignalsFrame& frame = f.frame;
        // Moves the list alone; the plot has to follow for the bands below to be in sight.
        frame.signalsScrollBox()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QApplication::processEvents();
        const QImage shown = shownPlot(frame);
        // The last bands drawn are the last signals.
        for (int row = count - 1; row >= count - 15; --row) {
            // For the last of 12,000 signals, number 11999, the step is 20 + 443963 % 280 = 183,
            // so columns 186 and 180 are read.
            EXPECT_TRUE(showsStepOf(frame, shown, row));
        }
        const SignalsView& view = frame.view();
        const int viewportHeight = frame.graphScrollBox()->viewport()->height();
        const int h = SignalsView::defaultRowHeight;
        // The division rounds up: a box 100 pixels high with bands of 18 needs (100 + 17) / 18 =
        // 6. One more band is added because a scroll position inside a band shows parts of an
        // extra one, and then the margin is added on both sides.
        const int bandsKept = (viewportHeight + h - 1) / h + 1 + 2 * SignalsView::keptMarginBands;
        EXPECT_EQ(frame.keptPlot().size(), QSize(view.plotWidth(), bandsKept * h));
        // Zero means that no size has been recorded yet, so the first count sets the reference.
        if (bytes == 0) {
            bytes = frame.keptPlot().sizeInBytes();
        }
        EXPECT_EQ(frame.keptPlot().sizeInBytes(), bytes);
        if (count == 12'000) {
            frame.grab().save(QString(QUENTA_BUILD_DIR) + "/signals-split-end-of-12000.png");
        }
    }
}

// One session through the list in which each part builds on the last: selecting, switching to the
// joint view, hiding a waveform, unselecting, then entering and leaving the folder.
TEST(TSignalsFrame, ListClicksSelectToggleDisplayAndChangeFolder) {
    FrameFixture f;
    const SignalsView& view = f.frame.view();
    ASSERT_EQ(view.getRows().size(), 4u); // [ctrl], enable, counter, speed
    // A data file has no Force column.
    EXPECT_EQ(view.getColumns().size(), 3u);

    QTest::mouseClick(f.frame.signalsBox(), Qt::LeftButton, {}, f.rowPoint(2));
    EXPECT_EQ(view.getSelectedRow(), 2);
    EXPECT_TRUE(view.getRows()[2].selected);

    // The joint view shows the Display column; a click on its box hides the waveform.
    f.frame.setJointView();
    ASSERT_EQ(view.getColumns().back().type, ColumnType::Display);
    // The left edge of the last column, asserted just above to be Display; 8 pixels further in
    // lies its check box.
    const int display = view.columnLeft(int(view.getColumns().size()) - 1);
    QTest::mouseClick(f.frame.signalsBox(), Qt::LeftButton, {}, f.rowPoint(3, display + 8));
    EXPECT_FALSE(view.getRows()[3].visible);
    // The choice is stored under the signal's full name as well as in the row.
    EXPECT_FALSE(view.getSettings().at("speed").visible);

    // A click below the rows unselects all.
    QTest::mouseClick(f.frame.signalsScrollBox()->viewport(), Qt::LeftButton, {}, QPoint(30, 200));
    EXPECT_EQ(view.getSelectedRow(), -1);

    // Double click on the folder enters it; Up leaves it.
    QTest::mouseDClick(f.frame.signalsBox(), Qt::LeftButton, {}, f.rowPoint(0));
    EXPECT_EQ(view.getPath(), "/ctrl/");
    EXPECT_EQ(f.frame.pathEdit()->text(), "/ctrl/");
    ASSERT_EQ(view.getRows().size(), 1u);
    QAction* up = f.frame.action("UpButton");
    ASSERT_TRUE(up->isEnabled());
    up->trigger();
    EXPECT_EQ(view.getPath(), "/");
    EXPECT_FALSE(up->isEnabled());
}

TEST(TSignalsFrame, ColumnsComeAndGoThroughTheMenu) {
    FrameFixture f;
    QAction* type = f.frame.columnsMenu()->findChild<QAction*>("TypeItem");
    // findChild gives null when no such entry exists, so the test stops here before using it.
    ASSERT_TRUE(type);
    type->trigger(); // untick: hide
    std::vector<ColumnType> order;
    for (const Column& c : f.frame.view().getColumns()) {
        order.push_back(c.type);
    }
    EXPECT_EQ(order, (std::vector<ColumnType>{ColumnType::Signal, ColumnType::Value}));
    type->trigger(); // tick: appended at the right end, 64 wide
    ASSERT_EQ(f.frame.view().getColumns().size(), 3u);
    EXPECT_EQ(f.frame.view().getColumns()[2].type, ColumnType::Type);
    // sectionSize wants a logical index, so the visual position 2 is translated first. A section
    // wider than 64 is accepted too.
    EXPECT_EQ(f.frame.signalsHeader()->sectionSize(f.frame.signalsHeader()->logicalIndex(2)) >= 64, true);
}

TEST(TSignalsFrame, WheelAndDragZoomTheTimeAxis) {
    FrameFixture f;
    const SignalsView& view = f.frame.view();
    QWidget* viewport = f.frame.graphScrollBox()->viewport();
    // An upward notch with Ctrl held, which doubles the zoom; the same event without Ctrl scrolls
    // the bands.
    QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_EQ(view.getZoom(), 2.0f);
    EXPECT_TRUE(f.frame.action("ZoomOutButton")->isEnabled());

    // Back to zoom 1, so that the pixel columns 100 and 200 of the drag below are also instants
    // 100 and 200.
    f.frame.action("RestoreZoomButton")->trigger();
    EXPECT_EQ(view.getZoom(), 1.0f);
    // Dragging over instants 100 to 200 makes them fill the plot.
    QTest::mousePress(f.frame.graphBox(), Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(f.frame.graphBox(), QPoint(200, 40));
    QTest::mouseRelease(f.frame.graphBox(), Qt::LeftButton, {}, QPoint(200, 40));
    // The 100 instants dragged over are spread across the plot's width: a plot 600 pixels wide
    // would get zoom 6.
    EXPECT_FLOAT_EQ(view.getZoom(), float(view.plotWidth()) / 100);
    // The offset counts pixels, so dividing by the zoom gives the first instant in sight. At zoom
    // 6 an offset of 600 is instant 100; the tolerance leaves room for rounding.
    EXPECT_NEAR(view.getScrollOffset() / view.getZoom(), 100, 1);
    EXPECT_TRUE(f.frame.horzScrollBar()->isEnabled());

    // The scroll bar's arrow moves the plot 8 pixels.
    const uint32_t before = view.getScrollOffset();
    f.frame.horzScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.getScrollOffset(), before + 8);
}

TEST(TSignalsFrame, CursorFollowsTheMouseAndCtrlArrows) {
    FrameFixture f;
    QTest::mouseClick(f.frame.graphBox(), Qt::LeftButton, {}, QPoint(120, 30));
    EXPECT_EQ(f.frame.getCursor(), 120u);
    QTest::mouseClick(f.frame.scaleBox(), Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_EQ(f.frame.getCursor(), 40u);

    // keyDown receives the key without modifiers, so Ctrl has to be pressed through a key event
    // beforehand and released after the arrows.
    QTest::keyPress(f.frame.signalsScrollBox(), Qt::Key_Control, Qt::ControlModifier);
    f.frame.keyDown(Qt::Key_Right);
    f.frame.keyDown(Qt::Key_Right);
    f.frame.keyDown(Qt::Key_Left);
    QTest::keyRelease(f.frame.signalsScrollBox(), Qt::Key_Control, Qt::NoModifier);
    // From 40, two steps right and one left give 41.
    EXPECT_EQ(f.frame.getCursor(), 41u);
    f.frame.keyDown(Qt::Key_Right);
    EXPECT_EQ(f.frame.getCursor(), 41u) << "without Ctrl the arrows leave the cursor alone";

    // The cursor is an inverted line across the plot.
    const QImage image = f.plot();
    EXPECT_TRUE(columnHas(image, 41, 0, image.height(), qRgb(0, 0, 0)));
}

TEST(TSignalsFrame, DrawsStepsInBandsAndTheJointViewWithScales) {
    FrameFixture f;
    f.model.series[2].values[0] = std::nanf("");
    f.frame.reloadPath();
    // Keeps the inverted cursor line off columns 10, 24 and 30, whose colours are read below.
    f.frame.setCursor(150);
    // Colours make the three waveforms tell apart in the joint picture.
    f.frame.view().settings()["enable"] = {true, 0x0000C0};
    f.frame.view().settings()["counter"] = {true, 0x008000};
    f.frame.view().settings()["speed"] = {true, 0xC00000};
    f.frame.reloadPath();
    QApplication::processEvents();

    QImage split = f.frame.grab().toImage();
    const QString dir = QString(QUENTA_BUILD_DIR) + "/";
    split.save(dir + "signals-split.png");
    // The bool row switches between the top and the bottom of its band at instant 25.
    const QImage plot = f.plot();
    // Row 0 is the folder, so the bool signal enable has the second band.
    const int bandTop = 1 * SignalsView::defaultRowHeight;
    const QRgb red = qRgb(0xC0, 0, 0);
    EXPECT_TRUE(columnHas(plot, 10, bandTop, bandTop + 16, red));
    // Instant 10 lies in the first 25 samples, which are 0, and instant 30 in the next 25, which
    // are 1.
    EXPECT_EQ(plot.pixel(10, bandTop + 14), red) << "0 lies 2 pixels above the next band";
    EXPECT_EQ(plot.pixel(30, bandTop + 1), red) << "1 lies 1 pixel below the band's top";
    EXPECT_TRUE(columnHas(plot, 24, bandTop + 1, bandTop + 3, red) &&
                columnHas(plot, 24, bandTop + 14, bandTop + 16, red))
        << "the step joins both values";

    f.frame.setJointView();
    QApplication::processEvents();
    QImage joint = f.frame.grab().toImage();
    joint.save(dir + "signals-joint.png");
    const QImage jointPlot = f.plot();
    // In the joint view the value scale takes the left edge, so the waveforms start to the right
    // of it.
    const int left = SignalsView::valueScaleWidth;
    EXPECT_EQ(QColor(jointPlot.pixel(5, 100)), SignalsPainter::colour(14476516)) << "value scale";
    bool blue = false;
    bool green = false;
    // The joint view places a waveform by its value on a shared scale, so its pixel row is not
    // fixed. The whole column is searched for the colours of speed and counter instead.
    for (int y = 0; y < jointPlot.height(); ++y) {
        blue = blue || jointPlot.pixel(left + 200, y) == qRgb(0, 0, 0xC0);
        green = green || jointPlot.pixel(left + 200, y) == qRgb(0, 0x80, 0);
    }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(green);
}

TEST(TSignalsFrame, PrintsThePlotOnOnePdfPage) {
    ScratchFolder folder("signals-print");
    for (bool joint : {false, true}) {
        // A new frame for each pass, so the joint view is not carried over.
        FrameFixture f;
        if (joint) {
            f.frame.setJointView();
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = QString::fromStdString(folder.path(joint ? "joint.pdf" : "split.pdf"));
        printer.setOutputFileName(file);
        printer.setPageOrientation(QPageLayout::Landscape);
        f.frame.print(printer);
        // The file is read as soon as print returns, so print has to have finished the document by
        // then.
        EXPECT_EQ(countPages(file), 1);
        EXPECT_TRUE(f.frame.isCommandEnabled(CA_PRINT));
        EXPECT_FALSE(f.frame.isCommandEnabled(CA_UNDO));
    }
}

// Samples at the ends of the reals, flat huge ranges and NaN paint on the
// screen and on a page in both views without an error box: every pixel row
// the painter converts is a finite int.
TEST(TSignalsFrame, PaintsAnyRealWithoutAnErrorBox) {
    ScriptedDialogs dialogs;
    // Error boxes are recorded instead of shown, so an unexpected one is reported below and does
    // not wait for a click.
    Dialogs::install(&dialogs);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    const float largest = std::numeric_limits<float>::max();
    // The cases are infinities, a flat huge value, numbers below the smallest normal float, a
    // range whose width overflows a float, NaN between huge values, and an ordinary flat line.
    const std::vector<std::vector<float>> cases = {
        {inf, -inf, 1, inf},           {1e20f, 1e20f, 1e20f, 1e20f}, {0, 1e-40f, 0, 1e-40f},
        {-largest, largest, 0, nan},   {nan, 1e30f, nan, -1e30f},    {5, 5, 5, 5},
    };
    ScratchFolder folder("signals-any-real");
    for (const std::vector<float>& values : cases) {
        SCOPED_TRACE(testing::Message() << values[0] << " " << values[1]);
        FakeSignalsModel model;
        model.add("x", "real", 2, values);
        // The same samples swapped in pairs, so a special value that comes first in x comes second
        // in y: for the NaN case, y starts with 1e30.
        model.add("y", "real", 2, {values[1], values[0], values[3], values[2]});
        // Created after the model it points to, and so destroyed before it at the end of each
        // case.
        TSignalsFrame frame;
        frame.resize(600, 300);
        frame.show();
        frame.setModel(&model);
        frame.reloadPath();
        for (bool joint : {true, false}) {
            if (joint) {
                frame.setJointView();
            } else {
                frame.setSplitView();
            }
            // Undoes the zoom the joint pass built up with its drags, so the split view is painted
            // over its full range.
            frame.zoomOutCompletely();
            QApplication::processEvents();
            // The picture is dropped; grabbing it makes the frame paint now.
            frame.grab();
            // Dragging down again and again zooms in as far as the view lets it.
            for (int drag = 0; joint && drag < 30; ++drag) {
                QTest::mousePress(frame.graphBox(), Qt::LeftButton, {}, QPoint(100, 40));
                QTest::mouseMove(frame.graphBox(), QPoint(102, 70));
                QTest::mouseRelease(frame.graphBox(), Qt::LeftButton, {}, QPoint(102, 70));
                // Painting after each drag covers the zoom levels on the way, not just the deepest
                // one.
                frame.grab();
            }
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(folder.path("page.pdf")));
            frame.print(printer);
            QApplication::processEvents();
        }
        // The message after the check is evaluated just when it fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown().front().text;
        // Keeps the boxes of one case from failing the next.
        dialogs.clear();
    }
    // The dialogs object is local to this test, so it is uninstalled before it goes out of scope.
    Dialogs::install(nullptr);
}

TEST(TSignalsFrame, TimeScaleLabelsStayReadableDeepIntoALongRun) {
    // No signal rows: only the scale is looked at, over 16.7 million instants.
    FakeSignalsModel model;
    // 16777216 is 2 to the 24th, beyond which a float no longer holds every whole number: 16777217
    // would become 16777216. Time labels computed in float could repeat from here on.
    model.instants = 16777216 + 1000;
    TSignalsFrame frame;
    frame.resize(900, 200);
    frame.show();
    frame.setModel(&model);
    frame.reloadPath();
    QApplication::processEvents();
    SignalsView& view = frame.view();
    // The zoom is set first, because the scroll target below is in pixels at that zoom.
    view.setHorizontalZoom(SignalsView::maxZoom);
    // scrollBy moves by a difference, so the present offset is subtracted to reach an absolute
    // position. Both sides are signed 64-bit values, so the difference may be negative.
    view.scrollBy(int64_t(16777216.0 * SignalsView::maxZoom) - int64_t(view.getScrollOffset()));
    frame.setCursor(16777230);
    QApplication::processEvents();
    const QImage scale = frame.scaleBox()->grab().toImage();
    ASSERT_FALSE(scale.isNull());
    scale.save(QString(QUENTA_BUILD_DIR) + "/signals-long-run-scale.png");
    // Labels every 10 instants, each one its own number.
    const TickSet ticks = view.computeTimeTicks(view.screenTarget());
    // step is the distance between ticks and majorEvery the number of ticks from one label to the
    // next, so the product is the distance between labels.
    EXPECT_EQ(ticks.step * ticks.majorEvery, 10);
    EXPECT_EQ(view.timeTickLabel(16777220, ticks), "16777220");
    EXPECT_EQ(view.cursorTimeLabel(), "16777230");
}

// Scrolled to its end by the list or by the plot, the list shows its last
// row and, in the split view, the plot the last band, whole and beside it:
// with the horizontal bar in use (zoomed), unused, or hidden.
TEST(TSignalsFrame, TheLastRowAndBandAreWhollyInSightAtTheEnd) {
    // Sixty rows are more than the window shows, so both boxes have something to scroll.
    FrameFixture f(60);
    TSignalsFrame& frame = f.frame;
    const SignalsView& view = frame.view();
    QScrollBar* list = frame.signalsScrollBox()->verticalScrollBar();
    QScrollBar* plot = frame.graphScrollBox()->verticalScrollBar();
    const int listEnd = int(view.getRows().size()) * SignalsView::defaultRowHeight;
    struct Step {
        const char* name;
        std::function<void()> set;
    };
    // The settings add up: the zoom from the second entry stays on until the last one restores it,
    // so the bar is hidden and shown again while zoomed, and the joint view is first tried zoomed.
    const Step steps[] = {
        {"split, bar unused", [] {}},
        {"split, zoomed", [&] { frame.action("ZoomInButton")->trigger(); }},
        {"split, bar hidden", [&] { frame.horzScrollBar()->hide(); }},
        {"split, bar back", [&] { frame.horzScrollBar()->show(); }},
        {"joint, zoomed", [&] { frame.action("JointButton")->trigger(); }},
        {"joint, bar unused", [&] { frame.action("RestoreZoomButton")->trigger(); }},
    };
    for (const Step& step : steps) {
        step.set();
        for (QScrollBar* scrolled : {list, plot}) {
            // The joint view's plot fits its box and does not scroll.
            if (scrolled == plot && view.isJointView()) {
                continue;
            }
            SCOPED_TRACE(std::string(step.name) + (scrolled == list ? ", list to the end" : ", plot to the end"));
            // Both bars go back to the top first, so that each pass really scrolls and the bar
            // under test has to bring the other along.
            list->triggerAction(QAbstractSlider::SliderToMinimum);
            plot->triggerAction(QAbstractSlider::SliderToMinimum);
            scrolled->triggerAction(QAbstractSlider::SliderToMaximum);
            QApplication::processEvents();
            ASSERT_GT(list->value(), 0);
            // The last row ends exactly at the lower edge of the box: with 1000 pixels of rows and
            // a box of 300, the position must be 700. A smaller position would cut the last row
            // off, and a larger one would leave a gap below it.
            EXPECT_EQ(listEnd - list->value(), frame.signalsScrollBox()->viewport()->height());
            if (view.isJointView()) {
                continue;
            }
            // The bar is enabled exactly when the plot is zoomed. This also holds while it is
            // hidden, since hiding a widget does not disable it.
            EXPECT_TRUE(frame.horzScrollBar()->isEnabled() == (view.getZoom() > 1));
            ASSERT_EQ(plot->value(), list->value()) << "the list and the plot scroll together";
            EXPECT_EQ(view.contentHeight() - plot->value(), frame.graphScrollBox()->viewport()->height());
            // The step check needs columns that equal instants. The last row, 59, steps at 20 +
            // 2183 % 280 = 243.
            if (view.getZoom() == 1) {
                EXPECT_TRUE(showsStepOf(frame, shownPlot(frame), int(view.getRows().size()) - 1));
            }
        }
        if (const char* folder = std::getenv("QUENTA_SCREENSHOTS")) {
            // The comma and space are replaced together before single spaces, so "split, bar
            // unused" becomes "split-bar-unused".
            const QString name = QString(step.name).replace(", ", "-").replace(' ', '-');
            frame.grab().save(QString(folder) + "/signals-end-" + name + ".png");
        }
    }
}
