/*
 * Draws the signal plot and its two scales through a QPainter, taking ticks, value mappings and
 * waveform columns from the view and adding only tick lengths, label offsets and colours. The plot
 * is painted back to front: white background, then in the joint view the optional grid, then
 * vertical lines for the signal rows. The painter's pen width is shared state: it is read from the
 * pen in force and carried over into the black and coloured pens. Grid and scales get their ticks
 * from the same view functions, so they line up for the same view and target.
 */
#include "simulation/ui/SignalsPainter.h"

#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtText.h"
#include "simulation/SignalsView.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace SignalsPainter {

namespace {

constexpr QColor silver(192, 192, 192);

void setScaleFont(QPainter& painter, int points) {
    QFont font(QtCanvas::familyFor("Tahoma"));
    font.setPointSize(points);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
}

// Draws lines at major ticks only. The remainder test holds below zero too: with majorEvery 5,
// ticks -10, -5, 0 and 5 each get a line. It leaves its own pen set, which the caller has to
// replace.
void drawGrid(QPainter& painter, const SignalsView& view, const PaintTarget& target, int a, int b) {
    // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation.
    painter.setPen(QPen(silver, 0));
    const TickSet values = view.computeValueTicks(target);
    for (int i = values.firstTick; i <= values.lastTick; ++i) {
        if (i % values.majorEvery == 0) {
            const int y = view.valueTickY(i, values, target);
            painter.drawLine(target.x0 + a, y, target.x0 + b, y);
        }
    }
    const TickSet times = view.computeTimeTicks(target);
    for (int i = times.firstTick; i <= times.lastTick; ++i) {
        if (i % times.majorEvery != 0) {
            continue;
        }
        // With false the position is relative to the plot, like a and b, so x0 is added when
        // drawing; the time scale passes true and uses the result as it is.
        const int x = view.timeTickX(i, times, target, false);
        if (x >= a && x <= b) {
            painter.drawLine(target.x0 + x, target.y0, target.x0 + x, target.y0 + target.height - 1);
        }
    }
}

// Draws one row as a vertical line per column, from its highest to its lowest value. `spans` and
// `lines` belong to the caller only so that their memory is reused from row to row.
void drawWaveform(QPainter& painter, const SignalsView& view, const PaintTarget& target,
                  const SignalLine& row, const ValueMapping& mapping, int a, int b,
                  std::vector<ColumnSpan>& spans, std::vector<QLine>& lines) {
    if (!view.waveform(row, target, target.x0 + a, target.x0 + b, spans)) {
        return;
    }
    lines.clear();
    lines.reserve(spans.size());
    for (const ColumnSpan& s : spans) {
        // A column without a number leaves a gap in the waveform.
        if (std::isnan(s.low) || std::isnan(s.high)) {
            continue;
        }
        const int top = mapping.row(s.high);
        const int bottom = mapping.row(s.low, 1);
        // The end is never above the start: top 40 and bottom 39 give the single point 40.
        lines.emplace_back(s.x, top, s.x, std::max(top, bottom));
    }
    QPen pen(colour(row.colour), painter.pen().width());
    // The square cap extends past the end points, so a line of zero length, as a constant signal
    // gives, still shows.
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.drawLines(lines.data(), int(lines.size()));
}

} // namespace

QColor colour(uint32_t value) {
    return QtCanvas::toQColor(value);
}

void paintRows(QPainter& painter, const SignalsView& view, const PaintTarget& target, int a, int b, bool grid,
               RowRange shown) {
    if (!view.getModel()) {
        return;
    }
    // Read before the grid replaces the pen; afterwards the caller's width would be lost.
    const int width = painter.pen().width();
    // A QRect made from two points includes both, so a = 10 and b = 19 fill ten columns.
    painter.fillRect(
        QRect(QPoint(target.x0 + a, target.y0), QPoint(target.x0 + b, target.y0 + target.height - 1)),
        Qt::white);
    std::vector<ColumnSpan> spans;
    std::vector<QLine> lines;
    const std::vector<SignalLine>& rows = view.getRows();
    if (!view.isJointView()) {
        // Clips the range to the list: with 5 rows, first -1 and end 3 give rows 0 to 2. The index
        // stays that of the whole list because the split mapping depends on it.
        const int end = std::min(int(rows.size()), shown.end);
        for (int i = std::max(0, shown.first); i < end; ++i) {
            if (!rows[std::size_t(i)].isFolder) {
                drawWaveform(painter, view, target, rows[std::size_t(i)], view.splitMapping(i, target), a, b,
                             spans, lines);
            }
        }
        return;
    }
    if (grid) {
        drawGrid(painter, view, target, a, b);
    }
    // Gives the waveforms the caller's pen width again, which each of them takes from the current
    // pen.
    painter.setPen(QPen(Qt::black, width));
    const ValueMapping mapping = view.jointMapping(target);
    for (const SignalLine& row : rows) {
        if (!row.isFolder && row.visible) {
            drawWaveform(painter, view, target, row, mapping, a, b, spans, lines);
        }
    }
}

void paintHorizontalScale(QPainter& painter, const SignalsView& view, const PaintTarget& target) {
    if (view.getZoom() == 0) {
        view.reportError("Internal error in TSignalsFrame::paintHorizontalScale():Division by zero.");
        return;
    }
    // In the joint view the strip also covers the corner above the value scale: scaleWidth 50 and
    // width 400 make it 450 wide.
    const int a = view.isJointView() ? target.scaleWidth : 0;
    const int right = a + target.width;
    const int bottom = target.y0 + target.scaleHeight;
    painter.fillRect(QRect(target.x0, target.y0, right, target.scaleHeight), colour(target.background));
    painter.setPen(QPen(Qt::black, painter.pen().width()));
    painter.drawLine(target.x0, bottom - 1, target.x0 + right, bottom - 1);
    setScaleFont(painter, target.fontSize);
    // Measured for the painter's own device, so that text sizes also fit a printer's resolution;
    // the font must be set first.
    const QFontMetrics metrics(painter.font(), painter.device());
    const TickSet ticks = view.computeTimeTicks(target);
    const int half = ticks.majorEvery / 2;
    for (int i = ticks.firstTick; i <= ticks.lastTick; ++i) {
        const int x = view.timeTickX(i, ticks, target, true);
        if (i % ticks.majorEvery != 0) {
            // With majorEvery 10, tick 5 gets length 6 and tick 3 length 4, while tick 10 gets a
            // full line and a label.
            const int length = half != 0 && i % half == 0 ? 6 : 4;
            painter.drawLine(x, int(std::trunc(bottom - length * target.verticalFactor)), x, bottom - 1);
            continue;
        }
        painter.drawLine(x, target.y0, x, bottom - 1);
        // drawText expects the baseline, hence the ascent added to the top of the text.
        painter.drawText(int(std::trunc(x + 3 * target.horizontalFactor)),
                         int(std::trunc(target.y0 + 2 * target.verticalFactor)) + metrics.ascent(),
                         toQString(view.timeTickLabel(i, ticks)));
    }
    if (!target.showCursorLabel) {
        return;
    }
    // The view needs the text's width to place the box. The label comes last so that its white box
    // covers the ticks beneath.
    const QString text = toQString(view.cursorTimeLabel());
    const std::optional<CursorLabel> label = view.cursorLabel(target, metrics.horizontalAdvance(text));
    if (!label) {
        return;
    }
    const PixelRect& box = label->box;
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // Qt's outline reaches one pixel past the given width, so left 10 and right 50 draw columns 10
    // to 49.
    painter.drawRect(box.left, box.top, box.right - box.left - 1, box.bottom - box.top - 1);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(label->textX, label->textY + metrics.ascent(), text);
    painter.drawLine(label->lineX, label->lineTop, label->lineX, label->lineBottom);
}

void paintVerticalScale(QPainter& painter, const SignalsView& view, const PaintTarget& target) {
    if (!(view.getJointScale() < 0)) {
        view.reportError(
            "Internal error in TSignalsFrame::paintVerticalScale(): Non-negative vertical zoom.");
        return;
    }
    // Leaves out the last column, which the black edge line fills.
    painter.fillRect(QRect(target.x0, target.y0, target.scaleWidth - 1, target.height),
                     colour(target.background));
    painter.setPen(QPen(Qt::black, painter.pen().width()));
    const int right = target.x0 + target.scaleWidth;
    painter.drawLine(right - 1, target.y0, right - 1, target.y0 + target.height);
    setScaleFont(painter, target.fontSize);
    const QFontMetrics metrics(painter.font(), painter.device());
    const TickSet ticks = view.computeValueTicks(target);
    for (int i = ticks.firstTick; i <= ticks.lastTick; ++i) {
        const int y = view.valueTickY(i, ticks, target);
        if (i % ticks.majorEvery != 0) {
            const int length = i % 5 == 0 ? 8 : 5;
            painter.drawLine(int(std::trunc(right - length * target.horizontalFactor)), y, right - 1, y);
            continue;
        }
        const QString text = toQString(toString(float(i * ticks.step)));
        const int tw = metrics.horizontalAdvance(text);
        const int th = metrics.height();
        // Right-aligned, ending 8 scaled units before the edge: right 60, text width 20 and factor
        // 1 start it at 32. Its bottom rests on the tick's line.
        painter.drawText(int(std::trunc(right - tw - 8 * target.horizontalFactor)), y - th + metrics.ascent(),
                         text);
        painter.drawLine(target.x0, y, right - 1, y);
    }
}

} // namespace SignalsPainter
