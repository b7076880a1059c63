// The simulator's signals tab on the real main window, offscreen, through a
// session: whichever way the tab went away (its cross, File > Close, Close
// All, opening the same project or another, Open Recent), the next Simulate
// shows the top-level node's signals, the plot and the tab's tool bar. The
// window keeps the one tab the simulator owns across all of these, so every
// time it comes back it must come back whole.

#include "MainWindowSession.h"
#include "MenuChoice.h"
#include "SignalsTabChecks.h"

#include "foundation/Files.h"
#include "platform/qt/QtCanvas.h"
#include "simulation/WideChain.h"
#include "simulation/ui/SignalsPainter.h"
#include "simulation/ui/TQuentaPaintBox.h"
#include "simulation/ui/TQuentaScrollBox.h"
#include "simulation/ui/TSignalsFrame.h"
#include "simulation/ui/TSignalsTab.h"

#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

const char* const otherProject = R"(<quentafile version="1.0">
   <project>
      <file filename="acc.lus"/>
      <simulator toplevelnode="acc" sampletime="0.01"/>
   </project>
</quentafile>
)";

class SimulatorTabSession : public MainWindowSession {
public:
    explicit SimulatorTabSession(const std::string& commandLineFile = "")
        : MainWindowSession("shell-simulator-tab", nullptr, commandLineFile) {
        form().resize(900, 560);
    }

    /// A key pressed as a user presses it, once the window has refreshed its commands.
    void key(Qt::Key key) {
        activate();
        QTest::qWait(150);
        QWidget* target = form().focusWidget() != nullptr ? form().focusWidget() : &form();
        QTest::keyClick(target, key);
    }
    TSignalsFrame* signalsFrame() {
        auto* tab = dynamic_cast<TSignalsTab*>(controller().getSimulator().getSignalsFrame());
        return tab != nullptr ? tab->signalsFrame() : nullptr;
    }
    int tabOf(const QString& caption) {
        QTabWidget* tabs = form().mainPageControl();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == caption) {
                return i;
            }
        }
        return -1;
    }
    /// A click on the cross at the left of the tab's caption.
    void clickCross(const QString& caption) {
        const int tab = tabOf(caption);
        ASSERT_GE(tab, 0) << caption.toStdString();
        QWidget* cross = form().mainPageControl()->tabBar()->tabButton(tab, QTabBar::LeftSide);
        ASSERT_NE(cross, nullptr);
        QTest::mouseClick(cross, Qt::LeftButton, {}, cross->rect().center());
    }
    /// File > Open... with `path` chosen in the dialog.
    void openWithMenu(const std::string& path) {
        dialogs().answerFile(true, path);
        chooseMenuEntry(form(), "File", "Open...");
        activate();
    }
    /// File > Open Recent and the entry of `path`.
    void openRecent(const std::string& path) {
        auto* recent = form().findChild<QMenu*>("OpenRecent1");
        ASSERT_NE(recent, nullptr);
        chooseMenuEntry(form(), "File", "Open Recent");
        ASSERT_TRUE(QTest::qWaitFor([recent] { return recent->isVisible(); }));
        for (QAction* item : recent->actions()) {
            if (item->text().replace("&&", "&").toStdString() == path) {
                QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(item).center());
                activate();
                return;
            }
        }
        recent->hide();
        FAIL() << "no recent entry " << path;
    }

    /// What a user sees of the Simulator tab after a Simulate: it is the
    /// front tab, the frame, its tool bar and its plot are shown, and the list
    /// holds each of `signals` of the top-level node.
    void expectWholeTab(const std::vector<std::string>& signals) {
        ASSERT_TRUE(controller().getSimulator().isRunning());
        QTabWidget* tabs = form().mainPageControl();
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Simulator");
        TSignalsFrame* frame = signalsFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(tabs->currentWidget()->isAncestorOf(frame));
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->findChild<QToolBar*>("SignalsToolBar")->isVisible());
        QWidget* plot = frame->findChild<QWidget*>("GraphBox");
        ASSERT_NE(plot, nullptr);
        EXPECT_TRUE(plot->isVisible());
        EXPECT_GT(plot->width(), 100);
        EXPECT_TRUE(frame->signalsBox()->isVisible());
        for (const std::string& signal : signals) {
            EXPECT_GE(rowOf(*frame, signal), 0) << signal;
        }
    }
};

const std::vector<std::string> sampleSignals = {"speed", "total"};
const std::vector<std::string> accSignals = {"x", "s"};

TEST(SimulatorTab, EveryWayTheTabGoesAwayLeavesTheNextSimulateShowingItWhole) {
    SimulatorTabSession user;
    user.copySample();
    user.files().write("other.tvp", otherProject);
    const std::string sample = user.files().path("sample.tvp");
    const std::string other = user.files().path("other.tvp");
    user.openWithMenu(sample);
    user.key(Qt::Key_F9);
    user.expectWholeTab(sampleSignals);

    struct Way {
        const char* name;
        std::function<void()> away;
        std::vector<std::string> signals;
        /// Reset Simulator (which a running simulation offers) in place of Simulate.
        bool reset = false;
    };
    const Way ways[] = {
        {"its cross", [&] { user.clickCross("Simulator"); }, sampleSignals},
        {"File > Close", [&] { chooseMenuEntry(user.form(), "File", "Close"); }, sampleSignals},
        {"File > Open of the same project", [&] { user.openWithMenu(sample); }, sampleSignals},
        {"File > Open of another project", [&] { user.openWithMenu(other); }, accSignals},
        {"Close All, then Open Recent",
         [&] {
             chooseMenuEntry(user.form(), "File", "Close All");
             user.activate();
             ASSERT_TRUE(user.controller().getProject().isUntitled());
             user.openRecent(sample);
         },
         sampleSignals},
        {"Reset Simulator on the shown tab", [] {}, sampleSignals, true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.away();
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        if (way.reset) {
            chooseMenuEntry(user.form(), "Project", "Reset Simulator");
        } else {
            user.key(Qt::Key_F9);
        }
        user.expectWholeTab(way.signals);
        // Further runs show in the same tab.
        user.form().stepsEdit()->setText("20");
        user.key(Qt::Key_F9);
        EXPECT_EQ(user.signalsFrame()->getModel()->getInstantCount(), 21);
    }

    // What a user sees after reloading the project.
    user.openWithMenu(sample);
    user.key(Qt::Key_F9);
    user.key(Qt::Key_F9);
    user.expectWholeTab(sampleSignals);
    QTest::qWait(20);
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    saveImage(user.form().grab().toImage(), folder + "simulator-tab-after-reopen.png", ImageFormat::Png);
}

TEST(SimulatorTab, AProjectNamedOnTheCommandLineSimulatesIntoAWholeTabAlsoAfterItsReopen) {
    ScratchFolder elsewhere("shell-simulator-tab-start");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUENTA_SOURCE_DIR) + "/tests/shell/data/sample")) {
        std::filesystem::copy_file(entry.path(), elsewhere.dir() / entry.path().filename());
    }
    const std::string sample = elsewhere.path("sample.tvp");
    SimulatorTabSession user(sample);
    ASSERT_EQ(user.controller().getProject().getFilename(), sample);
    user.key(Qt::Key_F9);
    user.expectWholeTab(sampleSignals);
    user.openWithMenu(sample);
    user.key(Qt::Key_F9);
    user.expectWholeTab(sampleSignals);
}

} // namespace

// A wide model's signals in the split view, one band each: the tab keeps the
// bands in sight drawn, not a picture of the whole list, and those at the end
// of the list are its last signals.
TEST(SimulatorTab, AWideModelScrolledToItsEndShowsItsLastBandsFromAPictureOfTheBoxsSize) {
    constexpr int equations = 3'000;
    SimulatorTabSession user;
    user.files().write("chain.lus", wideChain(equations));
    user.files().write("chain.tvp", R"(<quentafile version="1.0">
   <project>
      <file filename="chain.lus"/>
      <simulator toplevelnode="chain" sampletime="0.01"/>
   </project>
</quentafile>
)");
    user.openWithMenu(user.files().path("chain.tvp"));
    user.key(Qt::Key_F9);
    user.form().stepsEdit()->setText("40");
    user.key(Qt::Key_F9);
    user.expectWholeTab({"x", "y", "s1", "s" + std::to_string(equations - 1)});
    TSignalsFrame* frame = user.signalsFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->view().isJointView());
    const SignalsView& view = frame->view();
    ASSERT_GE(int(view.getRows().size()), equations + 1);

    frame->signalsScrollBox()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QApplication::processEvents();
    QWidget* viewport = frame->graphScrollBox()->viewport();
    const int h = view.getRowHeight();
    const int top = frame->graphScrollBox()->verticalScrollBar()->value();
    EXPECT_EQ(top, frame->signalsScrollBox()->verticalScrollBar()->value());
    EXPECT_GT(top + viewport->height(), view.contentHeight() - h) << "scrolled to the last band";

    // What the box shows is what a drawing of the whole plot has there.
    const QImage shown = viewport->grab().toImage();
    QImage expected(view.plotWidth(), viewport->height(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.translate(0, -top);
        SignalsPainter::paintRows(painter, view, view.screenTarget(), 0, view.plotWidth() - 1, view.showGrid,
                                  view.rowsBetween(top, top + viewport->height()));
    }
    int wrong = 0;
    int inked = 0;
    for (int y = 0; y < viewport->height(); ++y) {
        for (int x = 0; x < view.plotWidth(); ++x) {
            if (x != view.cursorX()) {
                wrong += shown.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
                inked += shown.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inked, 0);

    // The kept picture: the box's bands and a margin, not the list's 3,000.
    EXPECT_EQ(frame->keptPlot().width(), view.plotWidth());
    EXPECT_LE(frame->keptPlot().height(), viewport->height() + (2 + 2 * SignalsView::keptMarginBands) * h);
    EXPECT_LE(frame->keptStrip().top, top);
    EXPECT_GE(frame->keptStrip().top + frame->keptStrip().height, top + viewport->height());

    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    saveImage(user.form().grab().toImage(), folder + "simulator-tab-wide-chain-end.png", ImageFormat::Png);
}
