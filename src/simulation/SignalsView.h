#pragma once
/// Everything the signals tab knows and decides, without a window: the rows
/// of one node path (sub-folders, then signals), the columns of the list, the
/// per-signal display settings, the split and joint views, the value ranges,
/// zoom, scrolling, the cursor, the mouse gestures on the plot, the ticks of
/// both scales and the time-label texts. The tab (a Qt frame) forwards its
/// events here, paints from what this class answers, and after each call
/// reads `takeChanges` to learn what to repaint.
///
/// Geometry, in pixels: the graph box is `graphBoxWidth` wide; its plot area
/// starts at `plotLeft` (the value-scale width in the joint view, else 0) and
/// is `plotWidth` wide. Instant i starts at pixel i × zoom of the whole plot,
/// whose left edge shows pixel `scrollOffset`. A waveform is drawn as one
/// vertical line per pixel column, spanning the extremes of the instants that
/// column covers (a step plot), which the per-signal `SignalSummary` answers
/// without reading the history.
///
/// The bound model is not owned. The model's `ApplicationException`s are
/// caught where the tab shows them, and handed to the error handler.

#include "simulation/CsvExport.h"
#include "simulation/SignalSummary.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class SignalsModel;

/// A platform colour value: red in the low byte, then green, then blue.
using SignalColour = uint32_t;

enum class ColumnType : int32_t { Signal = 0, Type = 1, Value = 2, Force = 3, Display = 4 };

struct Column {
    ColumnType type;
    int32_t width;
};

/// One row of the list: a sub-folder or a signal.
struct SignalLine {
    bool isFolder = false;
    std::string folderName;
    bool selected = false;
    int32_t signalIndex = -1;
    /// The Display check box: the joint view draws the row's waveform.
    bool visible = true;
    SignalColour colour = 0;
    /// The row's value range; empty (minimum above maximum) until values arrive.
    float minimum = 0;
    float maximum = 0;
};

/// Display settings kept per full signal name across paths and models.
struct SignalSetting {
    bool visible = true;
    SignalColour colour = 0;
};

enum class MouseButton { Left, Right, Middle };

/// What a click on the list asks of the tab beyond the repaint.
enum class ListClick {
    None,
    Selected,
    DisplayToggled,
    /// Open the colour dialog for the selected row, then `applyColour`.
    PickColour,
    /// A left click in the Value or Force column of a running simulation.
    Force,
};

/// Where and how the plot and the scales are drawn: the screen or a printer page.
struct PaintTarget {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x0 = 0;
    int32_t y0 = 0;
    float horizontalFactor = 1;
    float verticalFactor = 1;
    SignalColour background = 14476516;
    int32_t fontSize = 7;
    int32_t scaleWidth = 48;
    int32_t scaleHeight = 18;
    float minimumTickSpacing = 4.0f;
    bool showCursorLabel = true;
};

/// The ticks of one scale: tick i stands for i × step.
struct TickSet {
    double step = 1;
    int32_t firstTick = 0;
    int32_t lastTick = -1;
    /// Ticks whose index is a multiple of this are major: labelled, full length.
    int32_t majorEvery = 10;
    /// Time scale only: the step in target pixels at zoom 1.
    double tickSpacing = 1;
};

/// One pixel column of a waveform.
struct ColumnSpan {
    int32_t x;
    float low;
    float high;
};

/// Maps a value v to the target row trunc(v × scale + offset).
struct ValueMapping {
    double scale;
    double offset;
    /// trunc(v × scale + offset + extra), held within ±2^24 rows, far beyond
    /// any page, so that a huge or infinite sample lands past the edge rather
    /// than overflow an int. NaN (no row at all) gives 0; callers skip it.
    int32_t row(float v, double extra = 0) const;
};

/// Pixel rows top to top + height - 1 of the drawn plot.
struct PlotStrip {
    int32_t top = 0;
    int32_t height = 0;
};

/// Rows first to end - 1 of the list.
struct RowRange {
    int32_t first = 0;
    int32_t end = 0;
};

struct ScrollBarState {
    bool enabled = false;
    int32_t pageSize = 1;
    int32_t position = 0;
    static constexpr int32_t maximum = 1000;
};

enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Position, EndScroll };

struct PixelRect {
    int32_t left, top, right, bottom;
};

/// The cursor's label on the time scale.
struct CursorLabel {
    PixelRect box;
    int32_t textX, textY;
    int32_t lineX, lineTop, lineBottom;
};

/// The page layout of a printout; the target holds the plot area.
struct PrintLayout {
    PaintTarget target;
    int32_t valueScaleWidth;
    int32_t timeScaleHeight;
    int32_t penWidth;
    PixelRect clip;
};

class SignalsView {
public:
    static constexpr int32_t maxJointRows = 3;
    static constexpr int32_t defaultRowHeight = 16;
    /// Row heights read from a settings file are bounded by this.
    static constexpr int32_t maxRowHeight = 256;
    static constexpr int32_t valueScaleWidth = 48;
    static constexpr float maxZoom = 16.0f;
    static constexpr float minZoom = 1e-6f;
    static constexpr int32_t dragThreshold = 8;

    /// Bits of `takeChanges`.
    enum Change : unsigned {
        ListChanged = 1,
        ValuesChanged = 2,
        GraphChanged = 4,
        ScaleChanged = 8,
        LayoutChanged = 16,
        ScrollBarChanged = 32,
        PathChanged = 64,
        ViewChanged = 128,
    };

    SignalsView();

    void setErrorHandler(std::function<void(const std::string&)> handler) { m_onError = std::move(handler); }
    /// Shows a model's error through the handler.
    void reportError(const std::string& text) const;
    unsigned takeChanges();

    // ---- Model, rows and settings ----
    void setModel(SignalsModel* model);
    SignalsModel* getModel() const { return m_model; }
    /// Forgets the rows and the plot state (cursor, scroll position, painted
    /// instants); zoom, the joint mapping, the path and the settings stay.
    void reset();
    /// Rebuilds the rows for a node path ("a" means "/a/").
    void setPath(const std::string& path);
    void reloadPath() { setPath(m_path); }
    const std::string& getPath() const { return m_path; }
    /// The path one level up, or "" at the top.
    std::string parentPath() const;

    bool showFolders = true;
    bool showInputs = true;
    bool showLocals = true;
    bool showOutputs = true;
    bool autoScroll = true;
    bool showGrid = true;
    /// The text each signal (by full name) was last forced to.
    std::map<std::string, std::string> forces;

    const std::vector<SignalLine>& getRows() const { return m_rows; }
    const std::deque<int32_t>& getJointRows() const { return m_jointRows; }
    const std::map<std::string, SignalSetting>& getSettings() const { return m_settings; }
    std::map<std::string, SignalSetting>& settings() { return m_settings; }
    int32_t getSelectedRow() const { return m_selectedRow; }
    int32_t getClickedColumn() const { return m_clickedColumn; }

    bool isJointView() const { return m_joint; }
    /// Every signal row shown, each in its own band.
    void selectSplitView();
    /// The rows of `getJointRows` shown together.
    void selectJointView();
    void toggleDisplay(int32_t row);
    void storeSetting(int32_t row);
    void applyColour(int32_t row, SignalColour colour);

    /// The list's columns, left to right, as the header shows them.
    void setColumns(std::vector<Column> columns) { m_columns = std::move(columns); }
    /// Pixels per list row and per split-view band.
    int32_t getRowHeight() const { return m_rowHeight; }
    /// Heights outside 1 to `maxRowHeight` are brought inside.
    void setRowHeight(int32_t height);
    const std::vector<Column>& getColumns() const { return m_columns; }
    /// The column index under x, or the column count right of all columns.
    int32_t columnAt(int32_t x) const;
    int32_t columnLeft(int32_t index) const;
    /// The column type a header text names ("Signal" .. "Display"), or nullopt.
    static std::optional<ColumnType> columnType(const std::string& text);
    static const char* columnText(ColumnType type);
    /// The row icon of a signal of that type text and kind.
    static int32_t iconIndex(const std::string& type, int32_t kind);

    /// A press (for buttons other than the left) or a click on the list at (x, y).
    ListClick clickList(int32_t x, int32_t y, MouseButton button);
    /// A double click at (x, y): the path of the folder whose name it hit, or "".
    std::string folderToEnter(int32_t x, int32_t y) const;
    void unselectAll();
    /// The Value column text of a signal row; may throw the model's error.
    std::string valueText(const SignalLine& row) const;

    /// What a CSV export writes: the displayed signal rows in list order, and
    /// the time as the time axis counts it.
    CsvSource csvSource() const;

    // ---- Forcing (a dynamic model only) ----
    /// A left click in the Value or Force column of a signal row: a bool
    /// signal is forced to the other value at once (nullopt); for any other
    /// type the text the force edit opens with (the stored force of a forced
    /// signal, else its current value as a text that forces that very
    /// value, so that Enter on it changes nothing: `getExactValue`).
    std::optional<std::string> startForce(int32_t row);
    /// Forces the signal of the selected row to `text` and remembers it;
    /// throws the model's ApplicationException (the edit then stays open).
    void commitForce(const std::string& text);
    /// "Unforce" of the list's pop-up menu applies to the selected row.
    bool canUnforce() const;
    void unforceSelected();
    /// Takes the forces of signal settings read from a file, for the next
    /// `applyStoredForces`: a text the model refuses there is no force, and
    /// the signal's entry goes back to the force it had (none when it had none).
    void takeForces(std::map<std::string, std::string> taken);
    /// After `reset`: with a dynamic model, forces every signal that has a
    /// stored force, unless `ask` is given and answers no, which forgets
    /// them; without one (or with a model that is not dynamic) they are
    /// forgotten.
    void applyStoredForces(const std::function<bool()>& ask);

    // ---- Plot ----
    /// The viewport of the graph's scroll box.
    void setGraphSize(int32_t boxWidth, int32_t scrollBoxHeight);
    int32_t plotLeft() const { return m_joint ? valueScaleWidth : 0; }
    int32_t plotWidth() const { return m_graphBoxWidth > plotLeft() ? m_graphBoxWidth - plotLeft() : 0; }
    int32_t graphBoxWidth() const { return m_graphBoxWidth; }
    int32_t graphBoxHeight() const;
    /// Height of the drawn plot: the rows' bands, or the scroll box in the joint view.
    int32_t contentHeight() const;
    /// Bands kept drawn above and below the visible ones, so that a short
    /// scroll finds them ready.
    static constexpr int32_t keptMarginBands = 4;
    /// The part of the plot the tab keeps drawn while the scroll box shows
    /// pixel rows from `scrollTop`: `kept` while it still holds every
    /// visible row, else the visible bands with `keptMarginBands` on either
    /// side (the whole box in the joint view). Its height depends on the
    /// layout alone, never on the number of rows beyond what the box shows,
    /// so that the tab holds the same memory for any list.
    PlotStrip keptStrip(int32_t scrollTop, PlotStrip kept) const;
    /// The rows whose split-view bands meet pixel rows top to bottom - 1;
    /// every row in the joint view.
    RowRange rowsBetween(int32_t top, int32_t bottom) const;

    /// The model's instant count, 0 after showing its error.
    int32_t getInstantCount() const;
    float getFloatValueAt(int32_t signal, int32_t instant) const;
    /// The value without the ±1e37 limit of the views, as the text an export
    /// writes (an int in decimal, never through a float).
    std::string heldTextAt(int32_t signal, int32_t instant) const;

    /// Widens a row's range by the instants start to end - 1 (from 0 to the
    /// count: refits it); true when it grew.
    bool autoscaleRow(SignalLine& row, int32_t start, int32_t end);
    bool autoscaleRows(int32_t start, int32_t end);
    /// Takes the instants added since the last call.
    void update();
    void layoutGraph();
    void fitJointScale();
    void invalidateRange(int64_t x1, int64_t x2);
    void markInstants(int64_t a, int64_t b);
    /// The plot columns (of the visible plot) to redraw now, refitting the
    /// joint scale first while a refit is pending; nullopt when none.
    std::optional<std::pair<int32_t, int32_t>> takeDirty();
    /// Pixels the drawn plot must move left (negative: right) before the dirty
    /// columns are redrawn; collected from scrolling since the last call.
    int32_t takePendingShift();

    /// Bytes held by the min/max summaries of the shown signals.
    std::size_t summaryBytes() const;

    float getZoom() const { return m_zoom; }
    uint32_t getScrollOffset() const { return m_scrollOffset; }
    uint32_t getPaintedCount() const { return m_paintedCount; }
    double getJointScale() const { return m_jointScale; }
    double getJointOffset() const { return m_jointOffset; }
    bool isRefitPending() const { return m_refitPending; }
    bool zoomInEnabled() const { return m_zoomInEnabled; }
    bool zoomOutEnabled() const { return m_zoomOutEnabled; }

    void setHorizontalZoom(float zoom);
    void zoomIn() { setHorizontalZoom(m_zoom * 2); }
    void zoomOut() { setHorizontalZoom(m_zoom / 2); }
    void zoomOutHorizontally();
    void zoomTo100() { setHorizontalZoom(1); }
    void zoomOutCompletely();
    void zoomOutVertically();
    void restoreZoom();
    void setVerticalZoom(double scale, double offset);

    void scrollBy(int64_t d);
    ScrollBarState scrollBar() const;
    /// The user moved the horizontal bar; `position` is its new position.
    void scrollBarAction(ScrollAction action, int32_t position);

    uint32_t getCursor() const { return m_cursor; }
    void setCursor(uint32_t instant);
    /// Ctrl+Left and Ctrl+Right.
    void cursorBack();
    void cursorForward();
    /// The cursor's x in the graph box.
    int64_t cursorX() const;

    void plotMouseDown(int32_t x, int32_t y, MouseButton button);
    void plotMouseMove(int32_t x, int32_t y);
    void plotMouseUp(int32_t x, int32_t y, MouseButton button);
    void scaleMouseDown(int32_t x);
    bool isDragging() const { return m_dragging; }
    /// The rubber band of a drag in graph-box pixels, nullopt while it would be the whole box.
    std::optional<PixelRect> rubberBand() const;

    // ---- Drawing ----
    /// The mapping of a row's band in the split view.
    ValueMapping splitMapping(int32_t row, const PaintTarget& target) const;
    ValueMapping jointMapping(const PaintTarget& target) const;
    /// The spans of a row's waveform for target columns a to b (target x,
    /// including x0). False after reporting an error.
    bool waveform(const SignalLine& row, const PaintTarget& target, int32_t a, int32_t b,
                  std::vector<ColumnSpan>& out) const;

    // ---- Time axis and scales ----
    /// True when something changed (and the tab must repaint).
    bool setTimeAxis(bool showTime, float sampleTime, bool firstIsTime, float startTime);
    bool getShowTime() const { return m_showTime; }
    float getSampleTime() const { return m_sampleTime; }
    bool getFirstIsTime() const { return m_firstIsTime; }
    float getStartTime() const { return m_startTime; }
    /// The label text of a time (or instant number). `resolution` is the
    /// distance to the neighbouring label: when six significant digits cannot
    /// tell the two apart, the text gets as many as it takes. 0 asks for the
    /// plain six digits.
    std::string formatTime(double value, double resolution = 0) const;
    /// The label of major time tick i.
    std::string timeTickLabel(int32_t i, const TickSet& ticks) const {
        return formatTime(i * ticks.step, ticks.step * ticks.majorEvery);
    }
    /// The cursor label's text, which must tell neighbouring instants apart.
    std::string cursorTimeLabel() const {
        return formatTime(double(getCursor()) * getSampleTime(), getSampleTime());
    }
    TickSet computeTimeTicks(const PaintTarget& target) const;
    /// The target x of time tick i (the grid leaves out the scale and x0).
    int32_t timeTickX(int32_t i, const TickSet& ticks, const PaintTarget& target, bool onScale) const;
    TickSet computeValueTicks(const PaintTarget& target) const;
    int32_t valueTickY(int32_t i, const TickSet& ticks, const PaintTarget& target) const;
    /// Label of the cursor for a text `textWidth` pixels wide, nullopt when off the scale.
    std::optional<CursorLabel> cursorLabel(const PaintTarget& target, int32_t textWidth) const;
    /// The screen target of the time scale.
    PaintTarget screenTarget() const;
    /// A page of pageWidth × pageHeight dots at dpiX × dpiY, for a graph scroll
    /// box of the given size.
    PrintLayout printLayout(int32_t dpiX, int32_t dpiY, int32_t pageWidth, int32_t pageHeight,
                            int32_t scrollBoxWidth, int32_t scrollBoxHeight) const;

private:
    void touch(unsigned changes) { m_changes |= changes; }
    /// The instant under graph-box pixel x (at or right of the plot's left edge).
    uint32_t instantAt(int32_t x) const;
    SignalSummary& summaryOf(int32_t signal);
    const SignalSummary* findSummary(int32_t signal) const;
    /// Whether the plot places instants by their time column (signal 0).
    bool placesByTime() const;
    /// The instant whose value holds at time t (signal 0's value): the last
    /// one from `from` whose time is not above t, or `from` when t comes first.
    int32_t instantHoldingAt(int32_t from, int32_t count, double t) const;
    /// The time at a position of the plot counted in instants from its start.
    double timeAtPosition(double instants) const { return instants * m_sampleTime + m_startTime; }
    std::string fullName(int32_t signal) const;
    void updateZoomButtons();
    /// Refits and redraws after a force changed the last computed instant.
    void showForcedInstant();

    SignalsModel* m_model = nullptr;
    std::function<void(const std::string&)> m_onError;
    /// The forces before `takeForces`, until the next `applyStoredForces`.
    std::optional<std::map<std::string, std::string>> m_forcesBefore;
    unsigned m_changes = 0;

    std::vector<SignalLine> m_rows;
    std::vector<Column> m_columns;
    std::map<std::string, SignalSetting> m_settings;
    std::deque<int32_t> m_jointRows;
    std::string m_path = "/";
    int32_t m_rowHeight = defaultRowHeight;
    bool m_joint = false;
    int32_t m_selectedRow = -1;
    int32_t m_clickedColumn = -1;

    /// Per signal index; emptied with the rows.
    std::vector<SignalSummary> m_summaries;

    int32_t m_graphBoxWidth = 0;
    int32_t m_scrollBoxHeight = 0;
    uint32_t m_cursor = 0;
    uint32_t m_scrollOffset = 0;
    float m_zoom = 1.0f;
    uint32_t m_paintedCount = 0;
    // Double: a narrow range of large values (1e8 to 1e8 + 8) needs more
    // digits in the offset than a single holds.
    double m_jointScale = -1.0;
    double m_jointOffset = 0.0;
    bool m_refitPending = true;
    bool m_dirty = false;
    int64_t m_dirtyStart = 0;
    int64_t m_dirtyEnd = 0;
    int64_t m_pendingShift = 0;
    bool m_zoomInEnabled = true;
    bool m_zoomOutEnabled = true;

    bool m_dragging = false;
    int32_t m_dragStartX = 0;
    int32_t m_dragStartY = 0;
    int32_t m_dragX = 0;
    int32_t m_dragY = 0;

    bool m_showTime = false;
    float m_sampleTime = 1.0f;
    bool m_firstIsTime = false;
    float m_startTime = 0.0f;
};
