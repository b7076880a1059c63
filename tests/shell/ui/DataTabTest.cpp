// A data log opened from File > Open, as a user looks at it: its list shows
// every column it ticks, and its plot, zoomed in, agrees with the Value
// column at every position of the cursor.

#include "MainWindowSession.h"
#include "SignalsTabChecks.h"

#include "platform/qt/QtCanvas.h"
#include "shell/ui/TMainForm.h"
#include "simulation/SignalsView.h"
#include "simulation/ui/TQuentaPaintBox.h"
#include "simulation/ui/TSignalsFrame.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

/// A binary log of a time column and one signal, with its description.
void writeLog(const ScratchFolder& files, const std::string& name, const std::vector<float>& values,
              float step) {
    std::string log;
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (const float value : {float(i) * step, values[i]}) {
            log.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
    }
    files.write(name + ".dat", log);
    files.write(name + ".ms", "names(1) = \"time\"; names(2) = \"a\";\r\n");
}

TSignalsFrame* openLog(MainWindowSession& user, const std::string& path) {
    user.dialogs().answerFile(true, path);
    user.form().action("FileOpen1")->trigger();
    QTabWidget* tabs = user.form().mainPageControl();
    QWidget* page = tabs->currentWidget();
    auto* frame = page != nullptr ? page->findChild<TSignalsFrame*>() : nullptr;
    QApplication::processEvents();
    return frame;
}

/// a = 0, 0, 10, 10, 0, 0 at 0 .. 5 ms, opened in a window of 1000 by 680.
TSignalsFrame* openPulseLog(MainWindowSession& user) {
    user.form().resize(1000, 680);
    writeLog(user.files(), "pulse", {0, 0, 10, 10, 0, 0}, 0.001f);
    return openLog(user, user.files().path("pulse.dat"));
}

std::string screenshots() {
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(DataTab, OpensWithItsListWideEnoughForItsColumns) {
    MainWindowSession user("data-tab");
    TSignalsFrame* frame = openPulseLog(user);
    ASSERT_NE(frame, nullptr);
    QTest::qWait(50);
    saveImage(user.form().grab().toImage(), screenshots() + "data-tab.png", ImageFormat::Png);

    const std::vector<Column>& columns = frame->view().getColumns();
    ASSERT_GE(columns.size(), 4u) << "Signal, Type, Value and the joint view's Display at least";
    const int needed = frame->view().columnLeft(int(columns.size()) - 1) + columns.back().width;
    QWidget* list = frame->signalsBox()->parentWidget();
    EXPECT_GE(list->width(), needed) << "every shown column is in sight";
    EXPECT_GE(frame->findChild<QWidget*>("SignalsPanel")->width(), 380);
}

// a = 0, 0, 10, 10, 0, 0 at 0 .. 5 ms: zoomed in as far as it goes (16
// pixels an instant), each column of the plot shows the value the Value
// column reads with the cursor on that column.
TEST(DataTab, ThePlotShowsAtEveryColumnWhatTheValueColumnReadsThere) {
    MainWindowSession user("data-tab");
    TSignalsFrame* frame = openPulseLog(user);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->view().getShowTime());
    ASSERT_TRUE(frame->view().isJointView());
    auto* bar = frame->findChild<QToolBar*>("SignalsToolBar");
    ASSERT_NE(bar, nullptr);
    QWidget* zoomIn = bar->widgetForAction(bar->findChild<QAction*>("ZoomInButton"));
    ASSERT_NE(zoomIn, nullptr);
    for (int i = 0; i < 40 && zoomIn->isEnabled(); ++i) {
        QTest::mouseClick(zoomIn, Qt::LeftButton);
    }
    ASSERT_EQ(frame->view().getZoom(), SignalsView::maxZoom);
    QApplication::processEvents();

    QWidget* graph = frame->graphBox();
    const QImage plot = graph->grab().toImage();
    saveImage(user.form().grab().toImage(), screenshots() + "data-tab-zoomed.png", ImageFormat::Png);
    const int row = rowOf(*frame, "/a");
    ASSERT_GE(row, 0);
    const QRgb colour = QtCanvas::toQColor(frame->view().getRows()[std::size_t(row)].colour).rgb();
    const int left = frame->view().plotLeft();
    const int width = int(6 * SignalsView::maxZoom);
    // The rows the plot paints a at in each column.
    std::vector<std::set<int>> painted(static_cast<std::size_t>(width));
    int top = plot.height();
    int bottom = -1;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < plot.height(); ++y) {
            if (plot.pixel(left + x, y) == colour) {
                painted[std::size_t(x)].insert(y);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_LT(top, bottom) << "two levels drawn";
    // The cursor sat on the first column while the picture was taken.
    for (int x = 1; x < width; ++x) {
        QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(left + x, graph->height() / 2));
        const std::string value = shownValue(*frame, "/a");
        ASSERT_TRUE(value == "0" || value == "10") << value;
        const int level = value == "10" ? top : bottom;
        EXPECT_TRUE(painted[std::size_t(x)].count(level) == 1)
            << "column " << x << " (" << double(x) / SignalsView::maxZoom << " ms): the Value column reads " << value;
    }
}

} // namespace
