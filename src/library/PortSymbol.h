#pragma once
/// The small pin symbols of logic-diagram notation that a port may carry:
/// values 1 to 8 are drawn outside the block's outline on the pin, 9 to 20
/// inside the outline next to the pin. Their XML words are the port's
/// business (Port::symbolName).
///
/// The figures are defined in units of `unitScale` around the port point P,
/// whatever the zoom: a listed point (a, b) is drawn at
/// (truncate(sx + a × unitScale), truncate(sy + b × unitScale)), where (sx, sy)
/// is P mapped without the reference rule. For a left pin at screen point
/// (100, 200) and unitScale 1 the "circle" is the ellipse in (92, 196)-(100, 204).

#include "library/DrawParams.h"
#include "library/Position.h"
#include "platform/Canvas.h"

#include <cstdint>

enum class PortSymbol : int32_t {
    None = 0,
    Circle = 1,
    LowOut = 2,
    LowIn = 3,
    Analog = 4,
    NonLogic = 5,
    Digital = 6,
    ArrowIn = 7,
    ArrowOut = 8,
    Shift = 9,
    Postponed = 10,
    Collector = 11,
    CollectorPull = 12,
    Emitter = 13,
    EmitterPull = 14,
    Clock = 15,
    Hiz = 16,
    HighCurrent = 17,
    Pulse = 18,
    Schmitt = 19,
    Open = 20
};

/// Draws the symbol for a pin at (x, y) in symbol units pointing to `dir`,
/// with the pen and brush as the pin drawing left them (the arrows fill
/// black). Nothing for none, for values above 20 and for directions other
/// than up, left, right and down.
void drawPortSymbol(Canvas& canvas, const DrawParams& params, int32_t x, int32_t y, Position dir,
                    PortSymbol symbol);
