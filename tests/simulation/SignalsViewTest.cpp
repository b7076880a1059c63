/*
 * Drives the signal view without a window: tests call the handlers for clicks, drags, scrolling
 * and zooming and read back rows, mappings, ticks and waveforms as numbers. A view takes its
 * signals from a fake model, turns a path and filters into rows, and maps instants to columns and
 * values to pixel rows. Changes pile up as a pending shift and a dirty column range, which the
 * take calls return and reset; takeDirty also carries out a pending fit of the joint view. Most
 * checks rest on a graph of 400 by 300 pixels with rows of 16.
 */
#include "simulation/SignalsView.h"
#include "FakeSignalsModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Folders appear in brackets, so that a folder and a signal of the same name stay distinct in the
// expected lists.
std::vector<std::string> rowNames(const SignalsView& view, const SignalsModel& model) {
    std::vector<std::string> names;
    for (const SignalLine& row : view.getRows()) {
        names.push_back(row.isFolder ? "[" + row.folderName + "]" : model.getName(row.signalIndex));
    }
    return names;
}

std::vector<float> ramp(int32_t n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        v[std::size_t(i)] = float(i);
    }
    return v;
}

using Spans = std::vector<std::tuple<int32_t, float, float>>;

/// The waveform of the view's first row over target columns a to b.
Spans spansOf(const SignalsView& view, const PaintTarget& target, int32_t a, int32_t b) {
    std::vector<ColumnSpan> spans;
    view.waveform(view.getRows()[0], target, a, b, spans);
    // Tuples compare by value, so a whole waveform can be checked against one literal list. A
    // column in which nothing is drawn has no entry at all.
    Spans got;
    for (const ColumnSpan& s : spans) {
        got.emplace_back(s.x, s.low, s.high);
    }
    return got;
}

/// A view over `model` with a graph box of 400 x 300 pixels.
struct ViewFixture {
    explicit ViewFixture(FakeSignalsModel& model) {
        // The handler is set first, so errors raised by the steps after it are collected too. It
        // holds the address of this fixture, which must therefore not be copied or moved. The
        // final takeChanges drops the changes caused by the setup itself.
        view.setErrorHandler([this](const std::string& text) { errors.push_back(text); });
        view.setModel(&model);
        view.setGraphSize(400, 300);
        view.setPath("/");
        view.takeChanges();
    }
    SignalsView view;
    std::vector<std::string> errors;
};

} // namespace

TEST(SignalsViewRows, ListsFoldersThenTheSignalsOfThePathThatTheFiltersLetThrough) {
    // The number is the signal's kind. Kinds 1, 2 and 3 follow the filters for inputs, outputs and
    // locals, kind 4 passes whatever the filters say, and kind 0 is not listed. Two signals below
    // ctrl still make a single folder row.
    FakeSignalsModel model;
    model.add("in", "real", 1);
    model.add("ctrl/pid/e", "real", 3);
    model.add("out", "int", 2);
    model.add("ctrl/u", "real", 2);
    model.add("loc", "bool", 3);
    model.add("aux", "real", 4);
    model.add("none", "real", 0);
    model.add("plant/y", "real", 2);

    struct Case {
        const char* path;
        bool folders, inputs, locals, outputs;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"/", true, true, true, true, {"[ctrl]", "[plant]", "in", "out", "loc", "aux"}},
        {"/", false, true, true, true, {"in", "out", "loc", "aux"}},
        {"/", false, false, false, false, {"aux"}}, // kind 4 whatever the filters
        {"/", true, false, true, false, {"[ctrl]", "[plant]", "loc", "aux"}},
        {"ctrl", true, true, true, true, {"[pid]", "u"}}, // a bare name gains its slashes
        {"/ctrl/pid/", true, true, true, true, {"e"}},
        {"/nowhere/", true, true, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SignalsView view;
        view.setModel(&model);
        // The filters are plain members, so they are set before setPath for the rows listed there
        // to follow them.
        view.showFolders = c.folders;
        view.showInputs = c.inputs;
        view.showLocals = c.locals;
        view.showOutputs = c.outputs;
        view.setPath(c.path);
        EXPECT_EQ(rowNames(view, model), c.rows);
    }
}

TEST(SignalsViewRows, NormalisesPathsAndGoesUpOneLevel) {
    struct Case {
        const char* typed;
        const char* stored;
        const char* parent;
    };
    // The stored path has a slash at both ends, whatever was typed. The parent of /a/b/ is /a/,
    // and the root has an empty text as parent, which tells that there is no way up.
    const Case cases[] = {
        {"", "/", ""}, {"x", "/x/", "/"}, {"/a/b", "/a/b/", "/a/"}, {"a/b/", "/a/b/", "/a/"}};
    FakeSignalsModel model;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SignalsView view;
        view.setModel(&model);
        view.setPath(c.typed);
        EXPECT_EQ(view.getPath(), c.stored);
        EXPECT_EQ(view.parentPath(), c.parent);
    }
}

TEST(SignalsViewRows, FirstSignalIsTimeIsNotListed) {
    FakeSignalsModel model;
    model.add("time", "real", 2, {0, 1});
    model.add("x", "real", 2, {0, 1});
    SignalsView view;
    view.setModel(&model);
    // The third argument declares signal 0 to be the time column. It then supplies positions on
    // the axis and is no longer a row of its own.
    view.setTimeAxis(true, 0.5f, true, 0);
    view.setPath("/");
    EXPECT_EQ(rowNames(view, model), std::vector<std::string>{"x"});
}

TEST(SignalsViewJoint, AFourthSignalSwitchesOffTheEarliestAndRemembersIt) {
    FakeSignalsModel model;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        model.add(name, "real", 2, {1, 2});
    }
    ViewFixture f(model);
    SignalsView& view = f.view;
    view.selectJointView();
    // The first three rows are shown together; the others start switched off.
    EXPECT_EQ(view.getJointRows(), (std::deque<int32_t>{0, 1, 2}));
    // Listing the same path again must not bring the fourth row back: being switched off belongs
    // to the signal's settings, not to the row object.
    view.setPath("/");
    EXPECT_FALSE(view.getRows()[3].visible);

    // The queue holds at most three rows in the order in which they were switched on. Adding row 3
    // to 0, 1, 2 pushes out the front, row 0, and the loss is also noted in its settings.
    view.toggleDisplay(3);
    EXPECT_EQ(view.getJointRows(), (std::deque<int32_t>{1, 2, 3}));
    EXPECT_FALSE(view.getRows()[0].visible);
    EXPECT_FALSE(view.getSettings().at("a").visible);
    // Row 2 leaves from the middle of the queue, and the order of the others stays.
    view.toggleDisplay(2);
    EXPECT_EQ(view.getJointRows(), (std::deque<int32_t>{1, 3}));

    // The split view shows every row; back in the joint view the joint rows return.
    view.selectSplitView();
    for (const SignalLine& row : view.getRows()) {
        EXPECT_TRUE(row.visible);
    }
    view.selectJointView();
    std::vector<bool> visible;
    for (const SignalLine& row : view.getRows()) {
        visible.push_back(row.visible);
    }
    // Rows 1 and 3 were left in the queue before the split view showed everything, so these two
    // return and the other three are hidden again.
    EXPECT_EQ(visible, (std::vector<bool>{false, true, false, true, false}));
}

TEST(SignalsViewJoint, StoredSettingsApplyToSignalsOfTheSameFullName) {
    FakeSignalsModel model;
    model.add("sub/a", "real", 2, {1});
    model.add("sub/b", "real", 2, {1});
    ViewFixture f(model);
    // Settings are keyed by the full name without a leading slash, while the path has one. They
    // are stored before setPath so that the new rows pick them up.
    f.view.settings()["sub/b"] = {false, 0x0000FF};
    f.view.setPath("/sub/");
    const std::vector<SignalLine>& rows = f.view.getRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].visible);
    EXPECT_FALSE(rows[1].visible);
    EXPECT_EQ(rows[1].colour, 0x0000FFu);
}

TEST(SignalsViewList, ClicksSelectToggleAndPickColours) {
    FakeSignalsModel model;
    model.add("sub/x", "real", 2, {1});
    model.add("a", "real", 2, {1});
    model.add("b", "real", 2, {1});
    ViewFixture f(model);
    SignalsView& view = f.view;
    view.selectJointView();
    // The widths put the name at x 0 to 99, the value at 100 to 163 and the display column at 164
    // to 227. Within the display column x 170 hits the switch and x 190 the colour. With rows of
    // 16 pixels, y 20 falls in row 1 and y 36 in row 2.
    view.setColumns({{ColumnType::Signal, 100}, {ColumnType::Value, 64}, {ColumnType::Display, 64}});
    // Rows: [sub], a, b.
    EXPECT_EQ(view.clickList(10, 20, MouseButton::Left), ListClick::Selected);
    EXPECT_EQ(view.getSelectedRow(), 1);
    EXPECT_TRUE(view.getRows()[1].selected);

    EXPECT_EQ(view.clickList(170, 36, MouseButton::Left), ListClick::DisplayToggled);
    EXPECT_FALSE(view.getRows()[2].visible);
    EXPECT_FALSE(view.getSettings().at("b").visible);
    EXPECT_EQ(view.clickList(170, 36, MouseButton::Right), ListClick::Selected)
        << "right button only selects";
    // The click just reports that a colour is wanted; nothing changes until the caller hands the
    // chosen one to applyColour.
    EXPECT_EQ(view.clickList(190, 36, MouseButton::Left), ListClick::PickColour);
    view.applyColour(2, 0x00FF00);
    EXPECT_EQ(view.getSettings().at("b").colour, 0x00FF00u);

    // A data file's Value column only selects; a click below the rows unselects all.
    EXPECT_EQ(view.clickList(120, 20, MouseButton::Left), ListClick::Selected);
    // The same click on the same cell now asks for a force, because the model has become one that
    // is simulated.
    model.dynamic = true;
    EXPECT_EQ(view.clickList(120, 20, MouseButton::Left), ListClick::Force);
    // Three rows end at y 48, so 200 meets none of them.
    EXPECT_EQ(view.clickList(10, 200, MouseButton::Left), ListClick::Selected);
    for (const SignalLine& row : view.getRows()) {
        EXPECT_FALSE(row.selected);
    }

    // A double click on a folder's name enters it; elsewhere it does nothing.
    EXPECT_EQ(view.folderToEnter(10, 2), "/sub/");
    // x 120 lies in the value column and not on the name; y 18 in the next check is row 1, which
    // is a signal.
    EXPECT_EQ(view.folderToEnter(120, 2), "");
    EXPECT_EQ(view.folderToEnter(10, 18), "");
}

// Forces read from signal settings replace the tab's; one that the model
// refuses is no force, so the signal's entry goes back to the force it has
// (none when it has none). Stored forces applied at a restart stay whole.
TEST(SignalsViewForces, ARefusedForceFromSettingsLeavesTheForceTheSignalHas) {
    FakeSignalsModel model;
    model.dynamic = true;
    model.add("b", "bool", 0, {0, 1});
    model.add("x", "int", 0, {0, 0});
    model.add("y", "int", 0, {0, 0});
    // The fake model refuses this text as a force.
    model.refused = {"maybe"};
    ViewFixture f(model);
    // Signal b starts out forced to 1 on both sides, in the view's stored texts and in the model.
    // This is the force it must fall back to.
    f.view.forces = {{"b", "1"}};
    model.forcedTo[0] = "1";

    f.view.takeForces({{"b", "maybe"}, {"x", "maybe"}, {"y", "7"}});
    f.view.applyStoredForces({});
    // The two refusals, for b and x, are reported. b returns to the 1 that the model still holds,
    // x has no force to return to and loses its entry, and y takes 7.
    EXPECT_EQ(f.errors.size(), 2u);
    EXPECT_EQ(f.view.forces, (std::map<std::string, std::string>{{"b", "1"}, {"y", "7"}}));
    EXPECT_EQ(model.forcedTo, (std::map<int32_t, std::string>{{0, "1"}, {2, "7"}}));

    // A restart offers the stored forces again and keeps every one.
    f.view.forces = {{"x", "maybe"}, {"y", "7"}};
    // No takeForces came before this call, so the refused text of x is reported again but stays
    // stored.
    f.view.applyStoredForces({});
    EXPECT_EQ(f.errors.size(), 3u);
    EXPECT_EQ(f.view.forces, (std::map<std::string, std::string>{{"x", "maybe"}, {"y", "7"}}));
}

TEST(SignalsViewList, IconsAndColumnTexts) {
    struct Case {
        const char* type;
        int32_t kind;
        int32_t icon;
    };
    const Case cases[] = {{"bool", 1, 2},   {"int", 2, 7},     {"uint8", 3, 11}, {"real", 2, 8},
                          {"double", 1, 4}, {"packet", 3, 13}, {"text", 2, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(SignalsView::iconIndex(c.type, c.kind), c.icon) << c.type << " " << c.kind;
    }
    EXPECT_EQ(SignalsView::columnType("Display"), ColumnType::Display);
    // A name that is no column gives no value, so callers have to test the result before using it.
    EXPECT_EQ(SignalsView::columnType("Colour"), std::nullopt);
}

TEST(SignalsViewRanges, SkipNaNFitConstantsAndGrowWithAMargin) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FakeSignalsModel model;
    model.add("r", "real", 2, {nan, 2, -3, nan, 5});
    model.add("c", "real", 2, {4, 4, 4, 4, 4});
    model.add("b", "bool", 2, {0, 1, 0, 1, 0});
    model.add("n", "real", 2, {nan, nan, nan, nan, nan});
    ViewFixture f(model);
    // A reference to the view's own rows, so the checks after update below see the widened ranges.
    const std::vector<SignalLine>& rows = f.view.getRows();
    EXPECT_EQ(rows[0].minimum, -3);
    EXPECT_EQ(rows[0].maximum, 5);
    EXPECT_EQ(rows[2].minimum, 0);
    EXPECT_EQ(rows[2].maximum, 1);
    // An empty range is marked by a minimum above the maximum, so code that uses a row's range has
    // to test for this first.
    EXPECT_GT(rows[3].minimum, rows[3].maximum) << "only NaN: no range";

    // A constant sits in the middle of its band: its range is widened by 1 each side.
    const PaintTarget screen = f.view.screenTarget();
    const ValueMapping m = f.view.splitMapping(1, screen);
    // The band of row 1 starts at pixel 16, and seven pixels further down is its middle.
    EXPECT_EQ(std::trunc(m.scale * 4 + m.offset), 16 + 1 + 6);

    // The joint fit skips the NaN signal: 5 lies 20 pixels below the top, -3 20 above the bottom.
    f.view.selectJointView();
    f.view.fitJointScale();
    // Values from -3 to 5 share the 260 pixels between 20 and 280. That makes a scale of -260 / 8
    // = -32.5 and an offset of 182.5: -32.5 * 5 + 182.5 = 20.
    EXPECT_FLOAT_EQ(f.view.getJointScale() * 5 + f.view.getJointOffset(), 20);
    EXPECT_FLOAT_EQ(f.view.getJointScale() * -3 + f.view.getJointOffset(), 280);

    // New values past the range widen it by the distance once more.
    for (auto& s : model.series) {
        s.values.push_back(s.type == "bool" ? 1 : 9);
    }
    f.view.update();
    // The old range began at -3 and the new value is 9, a distance of 12. The maximum becomes 9 +
    // 12 = 21, so the next slightly larger values need no new range. The minimum is untouched.
    EXPECT_EQ(rows[0].maximum, 2 * 9 - (-3));
    EXPECT_EQ(rows[1].maximum, 2 * 9 - 4);
    EXPECT_EQ(rows[1].minimum, 4);
    EXPECT_EQ(f.view.getPaintedCount(), 6u);
}

// Flat and very narrow ranges, at every magnitude a single holds, keep a
// finite mapping that puts the values inside the plot, in both views.
TEST(SignalsViewRanges, FlatAndNarrowRangesMapInsideThePlotAtAnyMagnitude) {
    const float inf = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    struct Case {
        float first;
        float second;
    };
    // Besides constants, the pairs hold neighbouring singles, such as 1e8 and 1e8 + 8, the
    // smallest single above 0, 1.4e-45, and the two largest magnitudes, whose distance no longer
    // fits a single. Infinite values are not expected inside the plot, but must not spoil the
    // mapping.
    const Case cases[] = {
        {5, 5},         {1e8f, 1e8f},       {1e20f, 1e20f},      {-3e38f, -3e38f}, {largest, largest},
        {0, 1e-40f},    {0, 1.4e-45f},      {1e-38f, 1e-38f},    {1e8f, 1e8f + 8}, {-largest, largest},
        {0, inf},       {-inf, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " .. " << c.second);
        FakeSignalsModel model;
        model.add("x", "real", 2, {c.first, c.second});
        ViewFixture f(model);
        const PaintTarget screen = f.view.screenTarget();
        const ValueMapping split = f.view.splitMapping(0, screen);
        // The scale is negative because pixel rows count downwards while values grow upwards. A
        // scale of 0 would put every value on one row.
        ASSERT_TRUE(std::isfinite(split.scale) && split.scale < 0 && std::isfinite(split.offset));
        for (float v : {c.first, c.second}) {
            if (std::isfinite(v)) {
                // A band is 16 pixels high, and the curve keeps to rows 1 to 14 so that
                // neighbouring bands do not touch.
                EXPECT_GE(split.row(v), 1);
                EXPECT_LE(split.row(v), 16 - 2);
            }
        }

        f.view.selectJointView();
        f.view.fitJointScale();
        const double scale = f.view.getJointScale();
        ASSERT_TRUE(std::isfinite(scale) && scale < 0 && std::isfinite(f.view.getJointOffset()));
        const ValueMapping joint = f.view.jointMapping(screen);
        for (float v : {c.first, c.second}) {
            if (std::isfinite(v)) {
                EXPECT_GE(joint.row(v), 20);
                EXPECT_LE(joint.row(v), 300 - 20);
            }
        }
        const TickSet ticks = f.view.computeValueTicks(screen);
        // A normal number is neither 0 nor subnormal nor infinite, so dividing by the step gives
        // usable tick numbers.
        EXPECT_TRUE(std::isnormal(ticks.step));
        // The difference is taken in 64 bits, since two 32-bit tick numbers far apart could
        // overflow it. The bound also keeps the loop below short.
        EXPECT_LE(int64_t(ticks.lastTick) - ticks.firstTick, 1000);
        for (int32_t i = ticks.firstTick; i <= ticks.lastTick; ++i) {
            const int32_t y = f.view.valueTickY(i, ticks, screen);
            // Ticks stand for singles, whose rounding may move one a little.
            EXPECT_TRUE(y >= -20 && y <= 320) << "tick " << i << " at " << y;
        }
        // Zooming in again and again stays finite.
        for (int i = 0; i < 200; ++i) {
            // A drag of 10 of the 300 rows enlarges the scale by 30. Repeated 200 times that would
            // be a factor of about 10^295, which overflows a double for narrow ranges unless the
            // zoom stops somewhere. The 2 columns are too few to zoom horizontally as well.
            f.view.plotMouseDown(60, 100, MouseButton::Left);
            f.view.plotMouseUp(62, 110, MouseButton::Left);
        }
        EXPECT_TRUE(std::isfinite(f.view.getJointScale()) && f.view.getJointScale() < 0);
        EXPECT_TRUE(std::isfinite(f.view.getJointOffset()));
        // Values far from 0 in a fine view have tick numbers past 2^31: no ticks then.
        const TickSet zoomed = f.view.computeValueTicks(screen);
        EXPECT_LE(int64_t(zoomed.lastTick) - zoomed.firstTick, 1000);
        // A loop that runs up to and including the last tick would overflow its 32-bit counter if
        // that tick were the largest number.
        EXPECT_LT(zoomed.lastTick, std::numeric_limits<int32_t>::max());
        EXPECT_TRUE(f.errors.empty());
    }
    // Distinct large values stay apart: 1e8 + 8 lies above 1e8.
    FakeSignalsModel model;
    model.add("x", "real", 2, {1e8f, 1e8f + 8});
    ViewFixture f(model);
    f.view.selectJointView();
    f.view.fitJointScale();
    const ValueMapping joint = f.view.jointMapping(f.view.screenTarget());
    // The two values are neighbouring singles, and still they take the top and the bottom of the
    // fitted range, 260 pixels apart.
    EXPECT_EQ(joint.row(1e8f + 8), 20);
    EXPECT_EQ(joint.row(1e8f), 280);
}

TEST(SignalsViewZoom, LimitsAnchorsTheCursorAndEnablesTheButtons) {
    FakeSignalsModel model;
    model.add("x", "real", 2, ramp(1000));
    ViewFixture f(model);
    SignalsView& view = f.view;
    for (int i = 0; i < 10; ++i) {
        view.zoomIn();
    }
    // Ten steps are more than enough to reach the largest zoom, where the button goes off.
    EXPECT_EQ(view.getZoom(), 16.0f);
    EXPECT_FALSE(view.zoomInEnabled());
    view.setHorizontalZoom(1e-9f);
    EXPECT_EQ(view.getZoom(), 1e-6f);
    EXPECT_FALSE(view.zoomOutEnabled());
    view.setHorizontalZoom(0);
    EXPECT_EQ(view.getZoom(), 1e-6f) << "a zoom of 0 is ignored";

    // Two billion pixels at most.
    model.instants = 1 << 30;
    // 2^30 instants at 16 pixels each would be some 17 billion pixels. The zoom is lowered to 2e9
    // / 2^30, about 1.86, which keeps the scroll positions within the limit.
    view.setHorizontalZoom(16);
    EXPECT_FLOAT_EQ(view.getZoom(), float(2e9 / (1 << 30)));
    model.instants = -1;

    // The cursor keeps its place on screen.
    view.setHorizontalZoom(1);
    view.setCursor(100);
    const int64_t before = view.cursorX();
    view.setHorizontalZoom(4);
    // The cursor stood at x 100 with zoom 1. At zoom 4 instant 100 lies 400 pixels from the start,
    // so an offset of 300 puts it at x 100 again.
    EXPECT_EQ(view.getScrollOffset(), 300u);
    EXPECT_EQ(view.cursorX(), before);

    view.zoomOutHorizontally();
    // The whole history and 5 percent more fit the 400 columns, at about 0.38 pixels per instant.
    EXPECT_FLOAT_EQ(view.getZoom(), float(400 / (1000 * 1.05)));
    EXPECT_EQ(view.getScrollOffset(), 0u);
}

TEST(SignalsViewZoom, DragZoomsHorizontallyAndInTheJointViewVertically) {
    FakeSignalsModel model;
    model.add("x", "real", 2, ramp(1000));
    ViewFixture f(model);
    SignalsView& view = f.view;

    // Shorter than 8 pixels: only the cursor moves.
    view.plotMouseDown(50, 10, MouseButton::Left);
    view.plotMouseUp(57, 30, MouseButton::Left);
    // The drag of 7 pixels counts as a click, and the cursor goes to where the button was pressed,
    // not to where it was released.
    EXPECT_EQ(view.getCursor(), 50u);
    EXPECT_EQ(view.getZoom(), 1.0f);

    // Instants 100 to 200 fill the plot.
    view.plotMouseDown(100, 10, MouseButton::Left);
    view.plotMouseMove(150, 40);
    ASSERT_TRUE(view.rubberBand());
    EXPECT_EQ(view.rubberBand()->left, 100);
    // The right edge is exclusive: one past column 150, where the mouse is.
    EXPECT_EQ(view.rubberBand()->right, 151);
    view.plotMouseUp(200, 40, MouseButton::Left);
    // 100 instants spread over 400 columns make a zoom of 4, and instant 100 comes to the left
    // edge at 100 * 4 = 400.
    EXPECT_EQ(view.getZoom(), 4.0f);
    EXPECT_EQ(view.getScrollOffset(), 400u);
    EXPECT_FALSE(view.isDragging());

    // A vertical drag does nothing in the split view and zooms in the joint view.
    const double scale = view.getJointScale();
    view.plotMouseDown(10, 100, MouseButton::Left);
    view.plotMouseUp(12, 200, MouseButton::Left);
    EXPECT_EQ(view.getJointScale(), scale);
    view.selectJointView();
    view.takeDirty(); // the refit of the first paint
    const double fitted = view.getJointScale();
    // x 60 lies in the plot, to the right of the value scale, which takes the first 48 columns of
    // the joint view. Moving 2 columns is too little for a horizontal zoom.
    view.plotMouseDown(60, 100, MouseButton::Left);
    view.plotMouseUp(62, 175, MouseButton::Left);
    // 75 of the 300 rows are stretched to the full height, a factor of 4.
    EXPECT_FLOAT_EQ(view.getJointScale(), fitted * 4);
    // A fit left pending here would undo the zoom at the next paint.
    EXPECT_FALSE(view.isRefitPending());
    view.zoomOutVertically();
    // zoomOutVertically merely asks for a new fit; it is computed when the dirty range is taken.
    view.takeDirty();
    EXPECT_FLOAT_EQ(view.getJointScale(), fitted);
}

TEST(SignalsViewScroll, MovesThePlotAndRedrawsOnlyTheUncoveredStrip) {
    FakeSignalsModel model;
    model.add("x", "real", 2, ramp(1000));
    ViewFixture f(model);
    SignalsView& view = f.view;
    // Empties both records, so that what follows shows the scrolling alone.
    view.takeDirty();
    view.takePendingShift();

    view.scrollBy(30);
    EXPECT_EQ(view.takePendingShift(), 30);
    // The picture moves 30 columns to the left, which uncovers the last 30. Both ends of the range
    // are included. A scroll farther than the plot is wide leaves nothing to reuse, so it redraws
    // columns 0 to 399.
    EXPECT_EQ(view.takeDirty(), std::make_pair(370, 399));
    view.scrollBy(-10);
    EXPECT_EQ(view.takePendingShift(), -10);
    EXPECT_EQ(view.takeDirty(), std::make_pair(0, 10));
    view.scrollBy(500);
    EXPECT_EQ(view.takeDirty(), std::make_pair(0, 399));

    // The bar: 400 of 1000 instants visible; both ends clamp.
    struct Case {
        ScrollAction action;
        int32_t position;
        uint32_t offset;
    };
    // The cases form one sequence, each starting from the offset that the previous one left. A
    // line is 8 pixels and a page the width of 400; from 408 a page would lead to 808, but 1000 -
    // 400 = 600 is the end. EndScroll ignores its position.
    const Case cases[] = {{ScrollAction::Position, 0, 0},     {ScrollAction::LineUp, 0, 0},
                          {ScrollAction::LineDown, 0, 8},     {ScrollAction::PageDown, 0, 408},
                          {ScrollAction::PageDown, 0, 600},   {ScrollAction::LineDown, 0, 600},
                          {ScrollAction::Position, 300, 300}, {ScrollAction::EndScroll, 900, 300},
                          {ScrollAction::Position, 1000, 600}};
    for (const Case& c : cases) {
        view.scrollBarAction(c.action, c.position);
        EXPECT_EQ(view.getScrollOffset(), c.offset) << int(c.action) << " " << c.position;
    }
    const ScrollBarState bar = view.scrollBar();
    EXPECT_TRUE(bar.enabled);
    EXPECT_EQ(bar.pageSize, 400);
    EXPECT_EQ(bar.position, 600);
    view.zoomOutHorizontally();
    // Zoomed out, the whole history is visible and there is nothing to scroll.
    EXPECT_FALSE(view.scrollBar().enabled);
}

TEST(SignalsViewScroll, KeepsTheVisibleBandsAndAMarginWhateverTheLengthOfTheList) {
    // A box of 300 pixels shows 19 bands of 16 at most (20 where a band is cut
    // at either end); 4 more above and below make 28.
    constexpr int32_t h = SignalsView::defaultRowHeight;
    constexpr int32_t kept = (300 / h + 2 + 2 * SignalsView::keptMarginBands) * h;
    for (int32_t count : {10, 100, 100'000}) {
        SCOPED_TRACE(count);
        FakeSignalsModel model;
        for (int32_t i = 0; i < count; ++i) {
            model.add("s" + std::to_string(i), "real", 2);
        }
        ViewFixture f(model);
        const SignalsView& view = f.view;
        const int32_t content = view.contentHeight();
        ASSERT_EQ(content, count * h);
        // The lowest scroll position that still fills the box, or 0 for a list shorter than the
        // box, such as 10 rows of 16 pixels.
        const int32_t lastTop = std::max(0, content - 300);
        PlotStrip strip = view.keptStrip(0, {});
        EXPECT_EQ(strip.height, std::min(content, kept));
        // Scrolled anywhere, by a pixel or to the end and back, the strip holds
        // what the box shows, starts on a band and keeps its height.
        for (int32_t top : {0, 1, 17, 5 * h, 9 * h + 3, lastTop / 2, lastTop - 1, lastTop, lastTop / 3, 0}) {
            // The order matters, because each call receives the strip that the previous one
            // returned and may keep it.
            SCOPED_TRACE(top);
            const PlotStrip next = view.keptStrip(top, strip);
            const int32_t shown = std::clamp(top, 0, lastTop);
            EXPECT_LE(next.top, shown);
            EXPECT_GE(next.top + next.height, std::min(content, shown + 300));
            EXPECT_GE(next.top, 0);
            EXPECT_LE(next.top + next.height, content);
            EXPECT_EQ(next.top % h, 0);
            EXPECT_EQ(next.height, strip.height);
            strip = next;
        }
    }

    // A short scroll within the margin keeps the strip; one beyond it moves
    // it to the visible bands with the margin on either side.
    FakeSignalsModel model;
    for (int32_t i = 0; i < 1000; ++i) {
        model.add("s" + std::to_string(i), "real", 2);
    }
    ViewFixture f(model);
    const PlotStrip at = f.view.keptStrip(100 * h, {});
    // Band 100 less the margin of 4 gives 96, so the strip covers bands 96 to 123. Three bands
    // further down the box ends within band 121, still inside. One pixel above band 96 it shows
    // part of band 95, so the strip moves to 95 - 4 = 91.
    EXPECT_EQ(at.top, 96 * h);
    EXPECT_EQ(f.view.keptStrip(100 * h + 3 * h, at).top, at.top);
    EXPECT_EQ(f.view.keptStrip(96 * h, at).top, at.top);
    EXPECT_EQ(f.view.keptStrip(96 * h - 1, at).top, 91 * h);
    EXPECT_EQ(f.view.keptStrip(110 * h, at).top, 106 * h);

    // Bands met by pixel rows, cut ones included; the joint view draws every row.
    struct Case {
        int32_t top, bottom, first, end;
    };
    // Bottom and end are exclusive: pixels h - 1 and h touch bands 0 and 1, which makes the range
    // 0 to 2. Pixels above the list or below its 1000 rows are cut off, and a range wholly below
    // it comes out empty.
    const Case cases[] = {{0, 0, 0, 0},
                          {0, 1, 0, 1},
                          {0, h, 0, 1},
                          {h - 1, h + 1, 0, 2},
                          {5 * h, 7 * h, 5, 7},
                          {-40, 3, 0, 1},
                          {999 * h, 2000 * h, 999, 1000},
                          {2000 * h, 3000 * h, 1000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + " " + std::to_string(c.bottom));
        const RowRange rows = f.view.rowsBetween(c.top, c.bottom);
        EXPECT_EQ(rows.first, c.first);
        EXPECT_EQ(rows.end, c.end);
    }
    f.view.selectJointView();
    // The joint rows share one plot, so a few pixel rows can touch each of the 1000 curves. For
    // the same reason the strip is the box itself, from 0 on.
    EXPECT_EQ(f.view.rowsBetween(5 * h, 6 * h).end, 1000);
    const PlotStrip joint = f.view.keptStrip(500 * h, {});
    EXPECT_EQ(joint.top, 0);
    EXPECT_EQ(joint.height, 300);
}

TEST(SignalsViewCursor, ClampsStepsAndFollowsTheSimulation) {
    FakeSignalsModel model;
    model.add("x", "real", 2, ramp(1000));
    ViewFixture f(model);
    SignalsView& view = f.view;
    view.setCursor(5000);
    EXPECT_EQ(view.getCursor(), 999u);
    // 1000 instants less the 400 visible ones give 600, which shows instant 999 in column 399.
    EXPECT_EQ(view.getScrollOffset(), 600u) << "the cursor lands on the right edge";
    view.cursorForward();
    EXPECT_EQ(view.getCursor(), 999u);
    view.setCursor(0);
    EXPECT_EQ(view.getScrollOffset(), 0u);
    view.cursorBack();
    EXPECT_EQ(view.getCursor(), 0u);

    // Auto scroll follows each step to the last instant.
    for (int i = 0; i < 50; ++i) {
        model.series[0].values.push_back(float(i));
    }
    view.update();
    // There are 1050 instants now, and the cursor moved to the last one and took the plot with it.
    EXPECT_EQ(view.getCursor(), 1049u);
    EXPECT_EQ(view.cursorX(), 399);
    view.autoScroll = false;
    model.series[0].values.push_back(0);
    view.update();
    // Instant 1050 exists, but with automatic scrolling off the cursor stays where it was.
    EXPECT_EQ(view.getCursor(), 1049u);

    FakeSignalsModel empty;
    SignalsView none;
    none.setModel(&empty);
    none.setCursor(3);
    // Without instants there is no last one to clamp to, so the cursor must end at 0 and not at a
    // wrapped -1.
    EXPECT_EQ(none.getCursor(), 0u);
}

TEST(SignalsViewWaveform, ColumnsSpanTheExtremesOfTheirInstantsAsASteppedLine) {
    FakeSignalsModel model;
    model.add("x", "real", 2, {0, 10, 20, 30, -5, 7});
    ViewFixture f(model);
    PaintTarget target = f.view.screenTarget();

    // At 4 pixels per instant a value holds for 4 columns and the step joins both values.
    f.view.setHorizontalZoom(4);
    // Instant 0 fills columns 0 to 3. Column 3 also holds the step up to the next value and
    // therefore spans 0 to 10; column 7 does the same from 10 to 20.
    EXPECT_EQ(spansOf(f.view, target, 0, 8), (Spans{{0, 0, 0},
                                                    {1, 0, 0},
                                                    {2, 0, 0},
                                                    {3, 0, 10},
                                                    {4, 10, 10},
                                                    {5, 10, 10},
                                                    {6, 10, 10},
                                                    {7, 10, 20},
                                                    {8, 20, 20}}));

    // At half a pixel per instant each column covers three instants, sharing the boundary one.
    f.view.setHorizontalZoom(0.5f);
    // Column 0 covers instants 0, 1 and 2, column 1 covers 2, 3 and 4, column 2 the rest. Instant
    // 2 counts in both of the first two, so the curve has no gap there. Columns past the last
    // instant get no span.
    EXPECT_EQ(spansOf(f.view, target, 0, 10), (Spans{{0, 0, 20}, {1, -5, 30}, {2, -5, 7}}));

    // A zero horizontal factor reports the internal error.
    target.horizontalFactor = 0;
    std::vector<ColumnSpan> spans;
    EXPECT_FALSE(f.view.waveform(f.view.getRows()[0], target, 0, 10, spans));
    EXPECT_EQ(f.errors.back(), "Internal error in TSignalsFrame::paintGraph(): Division by 0.");
}

TEST(SignalsViewWaveform, ATimeColumnPlacesTheInstants) {
    FakeSignalsModel model;
    // The times are uneven on purpose of the check: two instants fall into one column and a gap of
    // 2.5 s spans several.
    model.add("time", "real", 2, {0, 0.5f, 3, 3.5f});
    model.add("x", "real", 2, {1, 2, 3, 4});
    ViewFixture f(model);
    f.view.setTimeAxis(true, 1.0f, true, 0);
    f.view.setPath("/");
    const PaintTarget target = f.view.screenTarget();
    // A value holds from its instant's time to the next one's: column x
    // shows the instants holding from time x to time x + 1, both included;
    // the last value holds for one sample time (to 4.5), so column 5 is empty.
    EXPECT_EQ(spansOf(f.view, target, 0, 5), (Spans{{0, 1, 2}, {1, 2, 2}, {2, 2, 3}, {3, 3, 4}, {4, 4, 4}}));
    // A redraw of the right part draws what the whole redraw drew there.
    EXPECT_EQ(spansOf(f.view, target, 2, 5), (Spans{{2, 2, 3}, {3, 3, 4}, {4, 4, 4}}));
}

TEST(SignalsViewScales, TimeTicks) {
    FakeSignalsModel model;
    model.add("x", "real", 2, ramp(100));
    struct Case {
        bool showTime;
        float sampleTime;
        float zoom;
        double step;
        int32_t majorEvery;
    };
    const Case cases[] = {
        {false, 1, 1, 10, 10},        // every 10 instants, labels every 100
        {false, 1, 16, 1, 10},        //
        {true, 0.001f, 1, 0.01, 10},  // every 10 ms, labels every 100 ms
        {true, 1, 0.05f, 60, 10},     // a 100 s step becomes a minute
        {true, 1, 0.4f, 10, 6},       // 10 s ticks, labels every minute
        {true, 1, 0.005f, 600, 6},    // 1000 s: ten minutes, labels every hour
        {true, 1, 0.0005f, 3600, 10}, // 10^4 s: an hour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sampleTime) + " s at zoom " + std::to_string(c.zoom));
        SignalsView view;
        view.setModel(&model);
        view.setGraphSize(400, 100);
        view.setTimeAxis(c.showTime, c.sampleTime, false, 0);
        view.setHorizontalZoom(c.zoom);
        const TickSet ticks = view.computeTimeTicks(view.screenTarget());
        // The tolerance is relative, as steps run from 0.01 to 3600 and decimal fractions have no
        // exact binary form.
        EXPECT_NEAR(ticks.step, c.step, c.step * 1e-9);
        EXPECT_EQ(ticks.majorEvery, c.majorEvery);
        EXPECT_EQ(ticks.firstTick, 0);
    }

    SignalsView view;
    view.setModel(&model);
    view.setGraphSize(400, 100);
    const PaintTarget target = view.screenTarget();
    const TickSet ticks = view.computeTimeTicks(target);
    // Ticks cover the width of the plot, not the length of the history: 400 columns at a step of
    // 10 end at tick 40 although there are 100 instants.
    EXPECT_EQ(ticks.lastTick, 40);
    EXPECT_EQ(view.timeTickX(3, ticks, target, true), 30);
    view.scrollBy(25);
    const TickSet scrolled = view.computeTimeTicks(target);
    // The plot now starts at instant 25, so tick 2 at instant 20 is out of sight and tick 3 at
    // instant 30 stands in column 5.
    EXPECT_EQ(scrolled.firstTick, 3);
    EXPECT_EQ(view.timeTickX(3, scrolled, target, true), 5);
    view.selectJointView(); // 100 instants fit the narrower plot: no more scrolling
    EXPECT_EQ(view.getScrollOffset(), 0u);
    EXPECT_EQ(view.timeTickX(3, scrolled, target, true), 48 + 30)
        << "the joint view's scale starts after the value scale";
}

TEST(SignalsViewScales, ValueTicksFollowTheJointMapping) {
    FakeSignalsModel model;
    model.add("x", "real", 2, {0, 100});
    ViewFixture f(model);
    f.view.selectJointView();
    // Carries out the pending fit; without it the mapping would not yet match the values 0 to 100.
    f.view.takeDirty();
    const PaintTarget target = f.view.screenTarget();
    const TickSet ticks = f.view.computeValueTicks(target);
    // 260 pixels for 100: 4 pixels are about 1.5, so ticks every 10... rounded up to a decade.
    EXPECT_EQ(ticks.step, 10);
    EXPECT_EQ(ticks.firstTick, -0);
    EXPECT_EQ(ticks.lastTick, 10);
    // A tick number times the step gives the value: tick 0 is 0 in row 280, and tick 10 is 100 in
    // row 20.
    EXPECT_EQ(f.view.valueTickY(0, ticks, target), 280);
    EXPECT_EQ(f.view.valueTickY(10, ticks, target), 20);
}

TEST(SignalsViewScales, TimeLabelTexts) {
    struct Case {
        bool showTime;
        double value;
        const char* text;
    };
    // Without a time axis the value is printed with six significant digits. With one, the unit
    // follows the size: below a second ms, us or ns, from a minute mm:ss, from an hour h:mm:ss.
    // Rounding to milliseconds comes before the split into minutes, so 61.9996 carries over to
    // 01:02.
    const Case cases[] = {
        {false, 0, "0"},          {false, 150, "150"},   {false, 1e6, "1e+06"}, {false, 0.5, "0.5"},
        {true, 5, "5s"},          {true, 59.5, "59.5s"}, {true, 125, "02:05"},  {true, 3725.25, "1:02:05.25"},
        {true, 3600, "1:00:00"},  {true, 600, "10:00"},  {true, 0.1, "100ms"},  {true, 0.0025, "2.5ms"},
        {true, 4e-5, "40us"},     {true, 3e-8, "30ns"},  {true, 0, "0"},        {true, 1.0004, "1s"},
        {true, 61.9996, "01:02"},
    };
    for (const Case& c : cases) {
        SignalsView view;
        view.setTimeAxis(c.showTime, 0.001f, false, 0);
        EXPECT_EQ(view.formatTime(c.value), c.text) << c.value;
    }
}

TEST(SignalsViewScales, TimeLabelsStayDistinctAtEveryZoomUpToTheBufferLimit) {
    // Models up to as long as the largest buffers hold (2047 MB of bool samples).
    FakeSignalsModel model;
    struct Case {
        bool showTime;
        float sampleTime;
        int64_t instant;
        float zoom;
        const char* firstLabel;
        const char* cursorLabel;
    };
    // From 2^24 = 16777216 on a single can no longer hold every whole number, so labels computed
    // in singles would repeat. With labels 10 instants apart, the first multiple of 10 after that
    // instant is 16777220, or 16.77722 s at a microsecond per instant.
    const Case cases[] = {
        {false, 1, 16777216, SignalsView::maxZoom, "16777220", "16777216"},
        {false, 1, 1999000000, 1, "1999000000", "1999000000"},
        {false, 1, 16777216, 1, "1.67773e+07", "16777216"}, // six digits tell labels 100 apart
        {true, 1e-6f, 16777216, SignalsView::maxZoom, "16.77722s", "16.777216s"},
        {true, 1e-6f, 100000005, SignalsView::maxZoom, "01:40.00001", "01:40.000005"},
        {true, 1e-6f, 500000, SignalsView::maxZoom, "500ms", "500ms"},
        {true, 0.001f, 16777216, SignalsView::maxZoom, "4:39:37.22", "4:39:37.217"}, // 0.001 as a float: .2168
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.instant) + (c.showTime ? " with a time axis" : ""));
        model.instants = int32_t(c.instant + 1000);
        SignalsView view;
        view.setModel(&model);
        view.setGraphSize(400, 100);
        view.setTimeAxis(c.showTime, c.sampleTime, false, 0);
        view.setHorizontalZoom(c.zoom);
        // The limit of two billion pixels must not have lowered the zoom, or the expected labels
        // would not apply. 1999001000 instants at zoom 1 stay just below it.
        ASSERT_EQ(view.getZoom(), c.zoom);
        // scrollBy takes a distance, so the current offset is subtracted from the target, which
        // brings the instant to the left edge.
        view.scrollBy(int64_t(double(c.instant) * c.zoom) - int64_t(view.getScrollOffset()));
        view.setCursor(uint32_t(c.instant));
        const TickSet ticks = view.computeTimeTicks(view.screenTarget());
        std::vector<std::string> labels;
        for (int32_t i = ticks.firstTick; i <= ticks.lastTick; ++i) {
            if (i % ticks.majorEvery == 0) {
                labels.push_back(view.timeTickLabel(i, ticks));
            }
        }
        // Needed before labels[0] is read, and to have at least one pair to compare.
        ASSERT_GE(labels.size(), 2u);
        EXPECT_EQ(labels[0], c.firstLabel);
        for (std::size_t i = 1; i < labels.size(); ++i) {
            EXPECT_NE(labels[i], labels[i - 1]);
        }
        EXPECT_EQ(view.cursorTimeLabel(), c.cursorLabel);
    }
}

TEST(SignalsViewScales, CursorLabelStaysInsideTheScale) {
    FakeSignalsModel model;
    model.add("x", "real", 2, ramp(1000));
    ViewFixture f(model);
    const PaintTarget target = f.view.screenTarget();
    f.view.setCursor(100);
    std::optional<CursorLabel> label = f.view.cursorLabel(target, 20);
    ASSERT_TRUE(label);
    // A text 20 pixels wide gets a box of 23, and half of that, cut to 11, lies left of the
    // cursor. At column 399 the box is held one pixel inside the right edge, at 400 - 23 - 1; at
    // column 2 it would start at -9 and is moved to 0.
    EXPECT_EQ(label->box.left, 100 - 11);
    EXPECT_EQ(label->lineX, 100);
    f.view.setCursor(399);
    label = f.view.cursorLabel(target, 20);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->box.left, 400 - 23 - 1);
    f.view.setCursor(2);
    EXPECT_EQ(f.view.cursorLabel(target, 20)->box.left, 0);
}

TEST(SignalsViewScales, UnchangedTimeAxisAsksForNoRepaint) {
    SignalsView view;
    // While the axis shows instants, a new sample time or time column alters nothing visible, so
    // the answer is false.
    EXPECT_FALSE(view.setTimeAxis(false, 0.5f, true, 3));
    EXPECT_TRUE(view.setTimeAxis(true, 0.5f, false, 0));
    EXPECT_FALSE(view.setTimeAxis(true, 0.5f, false, 0));
    EXPECT_TRUE(view.setTimeAxis(true, 0.25f, false, 0));
    EXPECT_TRUE(view.setTimeAxis(false, 0.25f, false, 0));
    // With the time axis off an instant counts as 1, although 0.25 was passed.
    EXPECT_EQ(view.getSampleTime(), 1.0f);
}

TEST(SignalsViewPrint, PageLayoutAtTheGivenResolution) {
    SignalsView view;
    view.selectJointView();
    const PrintLayout layout = view.printLayout(600, 600, 6600, 5100, 550, 300);
    EXPECT_EQ(layout.valueScaleWidth, 300);
    EXPECT_EQ(layout.timeScaleHeight, 116);
    // At 600 dots per inch the margins are one inch on each side, 1200 in total, and the value
    // scale takes another 300, which leaves 5100. Those dots stand for the 550 columns given,
    // hence the factor 5100 / 550. The smallest tick distance, 8/127 of an inch, is 1.6 mm on
    // paper.
    EXPECT_EQ(layout.target.width, 6600 - 1200 - 300);
    EXPECT_EQ(layout.target.height, 5100 - 1200 - 116);
    EXPECT_FLOAT_EQ(layout.target.horizontalFactor, 5100.0f / 550);
    EXPECT_FLOAT_EQ(layout.target.minimumTickSpacing, 600 * 8 / 127.0f);
    EXPECT_EQ(layout.penWidth, 4);
    EXPECT_EQ(layout.clip.right, 6000);
}
