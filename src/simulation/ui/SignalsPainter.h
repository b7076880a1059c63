#pragma once
/// The drawing of the signals tab's plot and scales, the same on the screen
/// and on a printer page: every routine takes the painter, the view model
/// that decides what to draw and the target that says where and how large.
/// Painting follows the model's pixel rules without antialiasing.

#include "simulation/SignalsView.h"

#include <QColor>

#include <cstdint>
#include <limits>

class QPainter;

namespace SignalsPainter {

/// A platform colour value (red in the low byte) as a Qt colour.
QColor colour(uint32_t value);

/// Plot columns a to b of the target: background, the joint view's grid when
/// `grid` is set, and the waveforms of `rows` (the split view's bands drawn
/// where the whole list puts them: a painter that keeps part of the plot
/// clips and translates).
void paintRows(QPainter& painter, const SignalsView& view, const PaintTarget& target, int a, int b, bool grid,
               RowRange rows = {0, std::numeric_limits<int32_t>::max()});
/// The time scale along the top of the plot.
void paintHorizontalScale(QPainter& painter, const SignalsView& view, const PaintTarget& target);
/// The joint view's value scale on the left of the plot.
void paintVerticalScale(QPainter& painter, const SignalsView& view, const PaintTarget& target);

} // namespace SignalsPainter
