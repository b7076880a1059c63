#pragma once
/// A data file's signals tab without its window: the view maths the tab
/// paints from, over every row, in both views, on the screen and on a page.
/// The painter converts what this answers to pixel ints; a mapping or tick
/// that is not finite, or a tick range a paint would loop over for minutes,
/// is a finding, as is an internal error the view reports.

#include "FuzzSupport.h"
#include "shell/TimeAxis.h"
#include "simulation/DatafileModel.h"
#include "simulation/SignalsView.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace fuzzing {

inline void checkTicks(const TickSet& ticks, const char* scale) {
    if (!(ticks.step > 0) || !std::isfinite(ticks.step) || !std::isfinite(ticks.tickSpacing) ||
        int64_t(ticks.lastTick) - ticks.firstTick > 100000) {
        fail(std::string("unpaintable ") + scale + " ticks");
    }
}

inline void paintRows(const SignalsView& view, const PaintTarget& target) {
    std::vector<ColumnSpan> spans;
    const std::vector<SignalLine>& rows = view.getRows();
    const ValueMapping joint = view.jointMapping(target);
    if (view.isJointView() && !(std::isfinite(joint.scale) && joint.scale < 0 && std::isfinite(joint.offset))) {
        fail("joint mapping not finite and negative");
    }
    for (int32_t i = 0; i < int32_t(rows.size()); ++i) {
        const SignalLine& row = rows[std::size_t(i)];
        if (row.isFolder) {
            continue;
        }
        const ValueMapping mapping = view.isJointView() ? joint : view.splitMapping(i, target);
        if (!(std::isfinite(mapping.scale) && std::isfinite(mapping.offset))) {
            fail("split mapping not finite");
        }
        if (!view.waveform(row, target, target.x0, target.x0 + target.width - 1, spans)) {
            continue;
        }
        for (const ColumnSpan& span : spans) {
            mapping.row(span.high);
            mapping.row(span.low, 1);
        }
    }
    if (view.isJointView()) {
        const TickSet values = view.computeValueTicks(target);
        checkTicks(values, "value");
        for (int32_t i = values.firstTick; i <= values.lastTick; ++i) {
            view.valueTickY(i, values, target);
        }
    }
    const TickSet times = view.computeTimeTicks(target);
    checkTicks(times, "time");
    for (int32_t i = times.firstTick; i <= times.lastTick; ++i) {
        view.timeTickX(i, times, target, true);
        if (i % times.majorEvery == 0) {
            view.formatTime(i * times.step);
        }
    }
    view.cursorLabel(target, 40);
}

/// Opens the model as the program's data tab does (a binary log's first
/// column as its time axis) and paints, zooms and prints it.
inline void exerciseDataTab(DatafileModel& model, bool timeAxis) {
    SignalsView view;
    view.setErrorHandler([](const std::string& text) {
        if (text.rfind("Internal error", 0) == 0) {
            fail(text);
        }
    });
    view.setModel(&model);
    view.setGraphSize(600, 300);
    const int32_t count = model.getInstantCount();
    if (timeAxis && count >= 2) {
        const float first = model.getFloatValueAt(0, 0);
        if (const std::optional<float> step = dataFileTimeStep(first, model.getFloatValueAt(0, count - 1), count)) {
            view.setTimeAxis(true, *step, true, first);
        }
    }
    view.setPath("/");
    view.selectJointView();
    view.zoomOutCompletely();
    for (int pass = 0; pass < 2; ++pass) {
        view.takeDirty();
        paintRows(view, view.screenTarget());
        const PrintLayout page = view.printLayout(150, 150, 1650, 1275, 600, 300);
        paintRows(view, page.target);
        view.setCursor(uint32_t(count > 0 ? count - 1 : 0));
        view.plotMouseDown(100, 40, MouseButton::Left);
        view.plotMouseUp(140, 60, MouseButton::Left);
        view.takeDirty();
        paintRows(view, view.screenTarget());
        view.selectSplitView();
    }
}

} // namespace fuzzing
