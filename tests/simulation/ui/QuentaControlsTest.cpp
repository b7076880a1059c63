/*
 * Exercises three Qt controls through real widgets: a scroll box, a paint box and a grid. Signals
 * are counted with QSignalSpy, and user input is imitated with scroll bar actions, events sent
 * directly and simulated mouse clicks. Counts build up within a test, so the order of its steps
 * matters.
 */
#include "simulation/ui/TQuentaGrid.h"
#include "simulation/ui/TQuentaPaintBox.h"
#include "simulation/ui/TQuentaScrollBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(TQuentaScrollBox, UserScrollingNotifiesAfterTheBoxMovedProgramCodeDoesNot) {
    TQuentaScrollBox box;
    box.resize(100, 100);
    auto* content = new QWidget;
    content->resize(400, 400);
    box.setWidget(content);
    box.show();
    QSignalSpy vertical(&box, &TQuentaScrollBox::vertScroll);
    QSignalSpy horizontal(&box, &TQuentaScrollBox::horzScroll);
    // The content's top is 0 or negative once scrolled, so 1 can only mean that the slot never
    // ran.
    int contentTopAtNotice = 1;
    QObject::connect(&box, &TQuentaScrollBox::vertScroll, [&] { contentTopAtNotice = content->y(); });

    // Setting the value from code moves the box but must not notify; the single step below stands
    // for a user action.
    box.verticalScrollBar()->setValue(50);
    EXPECT_EQ(vertical.count(), 0);

    box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(vertical.count(), 1);
    EXPECT_EQ(contentTopAtNotice, -box.verticalScrollBar()->value()) << "the box moved first";
    EXPECT_EQ(horizontal.count(), 0);

    // Every step of a drag notifies; so does an action at the end that moves nothing.
    box.verticalScrollBar()->setSliderDown(true);
    for (int position : {60, 70, 80}) {
        box.verticalScrollBar()->setSliderPosition(position);
    }
    box.verticalScrollBar()->setSliderDown(false);
    // One notice from the single step plus three from the drag positions; releasing the slider
    // adds none.
    EXPECT_EQ(vertical.count(), 4);
    // The horizontal bar is already at its minimum, so this action moves nothing.
    box.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(horizontal.count(), 1);
}

TEST(TQuentaPaintBox, NotifiesEnterLeaveAndResize) {
    TQuentaPaintBox box;
    QSignalSpy entered(&box, &TQuentaPaintBox::mouseEntered);
    QSignalSpy left(&box, &TQuentaPaintBox::mouseLeft);
    QSignalSpy resized(&box, &TQuentaPaintBox::resized);
    box.resize(50, 40);
    box.show();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&box, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&box, &leave);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(left.count(), 1);
    EXPECT_GE(resized.count(), 1);
    // Showing the box may cause resizes of its own, so the exact check is relative to the count so
    // far.
    const int before = int(resized.count());
    box.resize(60, 40);
    EXPECT_EQ(resized.count(), before + 1);
}

TEST(TQuentaGrid, ReadOnlyColumnsAreNeitherSelectedNorEditedAndDrawnGrey) {
    TQuentaGrid grid;
    grid.setColumnCount(2);
    grid.setRowCount(3);
    // setCell takes column then row, whereas item takes row then column: "gain" is set at (0, 1)
    // and found at item(1, 0).
    grid.setCell(0, 0, "Name");
    grid.setCell(1, 0, "Value");
    grid.setCell(0, 1, "gain");
    grid.setCell(1, 1, "2");
    grid.setFirstEditable(1);
    grid.resize(300, 120);
    grid.show();
    // Cell rectangles and clicks depend on a laid-out window, so wait until it is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    const QRect nameCell = grid.visualItemRect(grid.item(1, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, nameCell.center());
    EXPECT_TRUE(grid.selectedItems().isEmpty());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, nameCell.center());
    EXPECT_EQ(grid.findChild<QLineEdit*>(), nullptr) << "no editor on a read-only cell";

    const QRect valueCell = grid.visualItemRect(grid.item(1, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, valueCell.center());
    ASSERT_EQ(grid.selectedItems().size(), 1);
    EXPECT_EQ(grid.selectedItems()[0]->text(), "2");

    const QImage image = grid.viewport()->grab().toImage();
    // The sample is taken near the cell's lower left corner to hit background rather than text.
    EXPECT_EQ(QColor(image.pixel(nameCell.left() + 1, nameCell.bottom() - 2)), TQuentaGrid::readOnlyColour());

    // With FirstEditable 0 the first column is an ordinary one.
    grid.setFirstEditable(0);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, nameCell.center());
    ASSERT_EQ(grid.selectedItems().size(), 1);
    EXPECT_EQ(grid.selectedItems()[0]->text(), "gain");
}
