/*
 * Looks up cursors by number once installScreenCursors() has run: bitmap cursors must have the
 * right hot spot, and numbers without a cursor of their own must give the arrow.
 */
#include "platform/qt/QtCursors.h"

#include <QPixmap>

#include <gtest/gtest.h>

TEST(QtCursors, TheEditorsCursorsByNumberAndTheArrowOtherwise) {
    installScreenCursors();
    const QCursor pen = screenCursor(CURSOR_PEN);
    EXPECT_EQ(pen.shape(), Qt::BitmapCursor);
    EXPECT_EQ(pen.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(pen.hotSpot(), QPoint(2, 2));
    EXPECT_EQ(screenCursor(CURSOR_MAGNIFY).hotSpot(), QPoint(11, 11));
    EXPECT_EQ(screenCursor(CURSOR_HAND).shape(), Qt::OpenHandCursor);
    for (int other : {0, 4, -1}) {
        EXPECT_EQ(screenCursor(other).shape(), Qt::ArrowCursor);
    }
}
