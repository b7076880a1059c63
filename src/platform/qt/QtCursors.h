#pragma once
/// The program's own screen cursors, by the numbers the editors use for
/// them: 1 "PEN" (drawing), 2 "MAGNIFY" (zooming), 3 "HAND" (grabbing).
/// The main window installs them once at start-up; any other number, or a
/// number asked before that, is the arrow.

#include <QCursor>

enum ScreenCursor : int { CURSOR_PEN = 1, CURSOR_MAGNIFY = 2, CURSOR_HAND = 3 };

/// Draws the cursors; needs a QGuiApplication.
void installScreenCursors();
QCursor screenCursor(int id);
