// The signals tab's state and rules without a window: rows, columns, plots.

#include "simulation/SignalsView.h"

#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "simulation/SignalsModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Keeps what a signals tab shows, without drawing it: which signals of the model are rows, which
// part of their history is in view, and how values and instants become pixels. setPath builds the
// rows from the model; update then takes in new instants, widens the rows' ranges and moves the
// cursor. Changes gather as flags for takeChanges, as a dirty column range for takeDirty and as a
// scroll distance for takePendingShift, which a painter collects before asking waveform and the
// tick methods what to draw. Zoom, scroll offset and cursor are shared by nearly all plot methods,
// and layoutGraph must follow a change of zoom or size so that the offset stays inside the
// history.
constexpr float largestFloat = std::numeric_limits<float>::max();

/// The range a new folder row holds (never used to draw).
constexpr float folderMinimum = largestFloat;
// For floats, min() is the smallest positive number of full precision, not the most negative one.
// It is still below folderMinimum, and a minimum above the maximum is what autoscaleRow takes for
// an empty range.
constexpr float folderMaximum = std::numeric_limits<float>::min();

// Cuts towards zero. The clamp stays below 2^63 (about 9.22e18), because casting a double outside
// the integer's range is undefined; NaN passes through a clamp unchanged and so gets its own
// answer, 0.
int64_t truncToInt(double v) {
    if (!(v == v)) {
        return 0;
    }
    return static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18));
}

/// The least value span a plot divides by: above the rounding of values of
/// the given magnitude, and a normal number whose ticks are normal singles.
double leastSpan(double magnitude) {
    // Two neighbouring singles differ by about 2^-24 of their size, so a span of 2^-30 of the
    // magnitude lies below anything two distinct samples can give. For a magnitude of 1024 the
    // limit is 2^-20, about 1e-6.
    return std::max(magnitude * 0x1p-30, 1e-30);
}

/// A flat range, or one too narrow to divide by (values closer than any two
/// singles, or tinier than any tick could show), is widened around its middle
/// by 1 on each side, or by a millionth of the values' magnitude where 1
/// would vanish in their rounding. Ends beyond the singles (infinite samples)
/// are held at the largest single first.
void widenNarrowRange(double& lo, double& hi) {
    // A single NaN end takes the value of the other end; with both NaN the range becomes 0 to 0
    // and is widened to -1 to 1 below.
    if (std::isnan(lo)) {
        lo = std::isnan(hi) ? 0 : hi;
    }
    if (std::isnan(hi)) {
        hi = lo;
    }
    lo = std::clamp(lo, -double(largestFloat), double(largestFloat));
    hi = std::clamp(hi, -double(largestFloat), double(largestFloat));
    const double magnitude = std::max(std::abs(lo), std::abs(hi));
    // A reversed range (lo above hi) has a negative span, so it fails this test too and leaves the
    // function in the right order.
    if (hi - lo >= leastSpan(magnitude)) {
        return;
    }
    const double middle = lo + (hi - lo) / 2;
    // The range 5 to 5 becomes 4 to 6. At 1e8 a margin of 1 would be lost among singles that are 8
    // apart, so the margin there is 1e8 / 2^20, about 95.
    const double half = std::max(1.0, magnitude * 0x1p-20);
    lo = middle - half;
    hi = middle + half;
}

// Pixel positions are worked out in 64 bits; one far outside the view is held at the end of the
// 32-bit range instead of wrapping round to a visible place.
int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

/// The power of ten of a positive value's leading digit: 16777210 -> 7,
/// 0.001 -> -3; a value a float's rounding below a power of ten counts as it.
int leadingPower(double v) {
    // The small addition makes up for logarithms that come out just under a whole number, which
    // the floor would otherwise drop to the power below.
    return int(std::floor(std::log10(v) + 1e-6));
}

/// `v` in six significant digits, or in as many as keep it apart from a
/// neighbour `resolution` away; the longer texts go without an exponent when
/// the digits reach the units:
///
///     (16777210, 10)   -> "16777210"       six digits would give 1.67772e+07
///     (16.77722, 1e-5) -> "16.77722"
///     (1e6, 1e5)       -> "1e+06"          six digits are enough
std::string distinctText(double v, double resolution) {
    const double magnitude = std::fabs(v);
    // Logarithms need positive finite numbers, so zero, infinities, NaN and a missing resolution
    // fall back to the plain six-digit text.
    if (!(resolution > 0) || !(magnitude > 0) || !std::isfinite(v) || !std::isfinite(resolution)) {
        return toString(v);
    }
    const int lead = leadingPower(magnitude);
    // Counts the digits from the value's leading one down to the resolution's: for 16777210 and 10
    // that is 7 - 1 + 1 = 7, for 1e6 and 1e5 it is 2.
    const int digits = lead - leadingPower(resolution) + 1;
    if (digits <= 6) {
        return toString(v);
    }
    // The general format turns to an exponent once the power of ten reaches the precision, so at
    // least lead + 1 digits are asked for: 16777210 gets 8 rather than 7. Seventeen digits are
    // enough to tell any two doubles apart.
    const int precision = std::min(17, std::max(digits, lead + 1));
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, precision);
    return std::string(buffer, result.ptr);
}

} // namespace

// The Display column is not among the starting ones, although columnType and clickList know it.
SignalsView::SignalsView() {
    m_columns = {
        {ColumnType::Signal, 193}, {ColumnType::Type, 64}, {ColumnType::Value, 64}, {ColumnType::Force, 63}};
}

void SignalsView::reportError(const std::string& text) const {
    if (m_onError) {
        m_onError(text);
    }
}

// Reading clears the flags, so a single caller should collect them and act on all that it gets.
unsigned SignalsView::takeChanges() {
    const unsigned c = m_changes;
    m_changes = 0;
    return c;
}

// ---- Model, rows and settings ----

void SignalsView::setModel(SignalsModel* model) {
    // Summaries are found by signal number, which means something else in another model, so they
    // go. The rows stay and hold numbers of the former model until setPath lists anew.
    m_model = model;
    m_summaries.clear();
    touch(ListChanged);
}

// Clears what belongs to one history. Settings, forces, path and zoom are kept, so the same
// signals can come back looking as they did.
void SignalsView::reset() {
    m_rows.clear();
    m_jointRows.clear();
    m_summaries.clear();
    m_selectedRow = -1;
    m_cursor = 0;
    m_paintedCount = 0;
    m_scrollOffset = 0;
    m_dirty = false;
    m_pendingShift = 0;
    touch(ListChanged | GraphChanged | ScaleChanged | ScrollBarChanged);
}

std::string SignalsView::fullName(int32_t signal) const {
    return m_model->getFullName(signal);
}

// Rebuilds the rows for one node: subfolders first, then the signals lying directly in it. A model
// that throws ends the listing with a reported error.
void SignalsView::setPath(const std::string& text) {
    try {
        std::string path = text;
        // Model paths begin and end with a slash and are compared as whole texts below, so "a/b"
        // is first made "/a/b/" and an empty text "/".
        if (path.empty() || path.front() != '/') {
            path.insert(path.begin(), '/');
        }
        if (path.back() != '/') {
            path.push_back('/');
        }
        m_rows.clear();
        m_jointRows.clear();
        m_selectedRow = -1;
        touch(ListChanged);
        if (m_model) {
            const int32_t count = m_model->getSignalCount();
            if (showFolders) {
                std::vector<std::string> folders;
                for (int32_t i = 0; i < count; ++i) {
                    extractSubFolder(path, m_model->getPath(i), '/', folders);
                }
                for (const std::string& name : folders) {
                    SignalLine line;
                    line.isFolder = true;
                    line.folderName = name;
                    line.minimum = folderMinimum;
                    line.maximum = folderMaximum;
                    m_rows.push_back(line);
                }
            }
            // When the first signal is the time column it is the axis, not a plot, and is left out
            // of the rows.
            for (int32_t i = m_firstIsTime ? 1 : 0; i < count; ++i) {
                if (m_model->getPath(i) != path) {
                    continue;
                }
                const int32_t kind = m_model->getKind(i);
                // Kinds 1 to 3 depend on their switches; kind 4 is listed whatever these say.
                const bool listed = (kind == 1 && showInputs) || (kind == 2 && showOutputs) ||
                                    (kind == 3 && showLocals) || kind == 4;
                if (!listed) {
                    continue;
                }
                SignalLine line;
                line.signalIndex = i;
                // Minimum above maximum marks the range as empty until autoscaleRow meets a first
                // value.
                line.minimum = largestFloat;
                line.maximum = -largestFloat;
                const int32_t index = int32_t(m_rows.size());
                // The first maxJointRows signals are noted for the joint view even while the split
                // view is on, so that selectJointView has rows to show. Later ones are hidden only
                // in the joint view.
                if (int32_t(m_jointRows.size()) < maxJointRows) {
                    m_jointRows.push_back(index);
                } else if (m_joint) {
                    line.visible = false;
                }
                m_rows.push_back(line);
            }
            for (int32_t r = 0; r < int32_t(m_rows.size()); ++r) {
                SignalLine& line = m_rows[std::size_t(r)];
                if (line.isFolder) {
                    continue;
                }
                auto it = m_settings.find(fullName(line.signalIndex));
                if (it == m_settings.end()) {
                    continue;
                }
                // A copy, because toggleDisplay can write to m_settings itself when it pushes
                // another row out of the joint view.
                const SignalSetting setting = it->second;
                if (setting.visible != line.visible) {
                    toggleDisplay(r);
                }
                m_rows[std::size_t(r)].colour = setting.colour;
            }
            const int32_t n = getInstantCount();
            // Ranges must exist before the layout, and m_paintedCount is set to the same count so
            // that update goes on with the first instant not yet taken in.
            autoscaleRows(0, n);
            markInstants(0, n);
            m_paintedCount = uint32_t(n);
            layoutGraph();
        }
        // Stored only once the listing has succeeded; after an error the former path remains and
        // PathChanged is not raised.
        m_path = path;
        touch(PathChanged);
    } catch (const ApplicationException& e) {
        reportError(e.message);
    }
}

std::string SignalsView::parentPath() const {
    if (m_path.size() < 2) {
        return std::string();
    }
    // The search starts before the closing slash: "/a/b/" finds the slash ahead of "b" and gives
    // "/a/", "/a/" gives "/", and the top itself has already returned an empty text.
    const std::size_t slash = m_path.rfind('/', m_path.size() - 2);
    return slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1);
}

void SignalsView::selectSplitView() {
    m_joint = false;
    for (SignalLine& line : m_rows) {
        if (!line.isFolder) {
            line.visible = true;
        }
    }
    touch(ListChanged | ViewChanged);
    layoutGraph();
}

// Shows just the rows remembered in m_jointRows. The split view leaves that list alone, so
// switching there and back brings the same selection.
void SignalsView::selectJointView() {
    m_joint = true;
    for (SignalLine& line : m_rows) {
        if (!line.isFolder) {
            line.visible = false;
        }
    }
    for (int32_t r : m_jointRows) {
        m_rows[std::size_t(r)].visible = true;
    }
    touch(ListChanged | ViewChanged);
    layoutGraph();
}

// Flips one row and, in the joint view, keeps m_jointRows in step with the visible flags. It
// neither stores the row's own setting nor requests a layout; clickList does both after the call.
void SignalsView::toggleDisplay(int32_t row) {
    SignalLine& line = m_rows[std::size_t(row)];
    line.visible = !line.visible;
    if (!m_joint) {
        return;
    }
    if (line.visible) {
        m_jointRows.push_back(row);
        // The joint view holds at most maxJointRows signals. Showing one more hides the one shown
        // longest, and its stored setting is changed too, or the next setPath would bring it back.
        if (int32_t(m_jointRows.size()) > maxJointRows) {
            const int32_t oldest = m_jointRows.front();
            m_jointRows.pop_front();
            SignalLine& old = m_rows[std::size_t(oldest)];
            old.visible = false;
            m_settings[fullName(old.signalIndex)].visible = false;
        }
    } else {
        std::erase(m_jointRows, row);
    }
}

void SignalsView::storeSetting(int32_t row) {
    const SignalLine& line = m_rows[std::size_t(row)];
    // Settings are keyed by full name rather than row or signal number, since both of these change
    // with the path and the model.
    SignalSetting& setting = m_settings[fullName(line.signalIndex)];
    setting.visible = line.visible;
    setting.colour = line.colour;
}

void SignalsView::applyColour(int32_t row, SignalColour colour) {
    m_rows[std::size_t(row)].colour = colour;
    storeSetting(row);
    touch(ListChanged);
    layoutGraph();
}

// The width total doubles as "no column": an x left of the list or past the last column gives the
// column count, which callers must test before indexing.
int32_t SignalsView::columnAt(int32_t x) const {
    int32_t left = 0;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (x >= left && x < left + m_columns[c].width) {
            return int32_t(c);
        }
        left += m_columns[c].width;
    }
    return int32_t(m_columns.size());
}

int32_t SignalsView::columnLeft(int32_t index) const {
    int32_t left = 0;
    for (int32_t c = 0; c < index && c < int32_t(m_columns.size()); ++c) {
        left += m_columns[std::size_t(c)].width;
    }
    return left;
}

// The inverse of columnText, comparing with its very texts, so spelling and case must match.
std::optional<ColumnType> SignalsView::columnType(const std::string& text) {
    for (ColumnType t :
         {ColumnType::Signal, ColumnType::Type, ColumnType::Value, ColumnType::Force, ColumnType::Display}) {
        if (text == columnText(t)) {
            return t;
        }
    }
    return std::nullopt;
}

const char* SignalsView::columnText(ColumnType type) {
    switch (type) {
    case ColumnType::Signal:
        return "Signal";
    case ColumnType::Type:
        return "Type";
    case ColumnType::Value:
        return "Value";
    case ColumnType::Force:
        return "Force";
    case ColumnType::Display:
        return "Display";
    }
    return "";
}

// The type picks the base and the kind shifts it: a real output is 4 + 4 = 8, a bool local 2 + 8 =
// 10. The icon images must be laid out in this order.
int32_t SignalsView::iconIndex(const std::string& type, int32_t kind) {
    int32_t base = 0;
    if (type == "bool") {
        base = 2;
    } else if (type == "int" || type == "int32" || type == "uint8") {
        base = 3;
    } else if (type == "real" || type == "float" || type == "double") {
        base = 4;
    } else if (type == "packet") {
        base = 5;
    }
    if (kind == 2) {
        return base + 4;
    }
    if (kind == 3) {
        return base + 8;
    }
    return base;
}

// Selects the clicked row and tells the caller what else has to happen: ask for a force, open a
// colour choice or nothing. Only the display toggle is carried out here.
ListClick SignalsView::clickList(int32_t x, int32_t y, MouseButton button) {
    if (!m_model) {
        return ListClick::None;
    }
    m_clickedColumn = columnAt(x);
    const int32_t row = y >= 0 ? y / m_rowHeight : -1;
    // The number may lie beyond the last row when the empty area is clicked; commitForce and
    // canUnforce therefore check it before use.
    m_selectedRow = row;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        m_rows[r].selected = int32_t(r) == row;
    }
    touch(ListChanged);
    if (m_clickedColumn >= int32_t(m_columns.size()) || row < 0 || row >= int32_t(m_rows.size()) ||
        m_rows[std::size_t(row)].isFolder) {
        return ListClick::Selected;
    }
    const ColumnType type = m_columns[std::size_t(m_clickedColumn)].type;
    if ((type == ColumnType::Value || type == ColumnType::Force) && button == MouseButton::Left &&
        m_model->isDynamic()) {
        return ListClick::Force;
    }
    if (type == ColumnType::Display && button == MouseButton::Left) {
        // The column's first 20 pixels act as the check box, and everything to the right of them
        // as the colour field.
        if (x > columnLeft(m_clickedColumn) + 20) {
            return ListClick::PickColour;
        }
        toggleDisplay(row);
        // The flipped state is stored under the signal's name so that it survives the next
        // setPath.
        storeSetting(row);
        touch(ListChanged | GraphChanged);
        layoutGraph();
        return ListClick::DisplayToggled;
    }
    return ListClick::Selected;
}

// Gives the path to pass to setPath when a folder name was hit in the Signal column, otherwise an
// empty text.
std::string SignalsView::folderToEnter(int32_t x, int32_t y) const {
    const int32_t column = columnAt(x);
    if (!m_model || column >= int32_t(m_columns.size()) ||
        m_columns[std::size_t(column)].type != ColumnType::Signal || y < 0) {
        return std::string();
    }
    const int32_t row = y / m_rowHeight;
    if (row < 0 || row >= int32_t(m_rows.size()) || !m_rows[std::size_t(row)].isFolder) {
        return std::string();
    }
    return m_path + m_rows[std::size_t(row)].folderName + "/";
}

void SignalsView::unselectAll() {
    for (SignalLine& line : m_rows) {
        line.selected = false;
    }
    m_selectedRow = -1;
    touch(ListChanged);
}

std::string SignalsView::valueText(const SignalLine& row) const {
    // With a kept history the list shows the values at the cursor, not the latest ones; the row
    // must be a signal, since a folder has no number to ask for.
    if (m_model->hasInstants() && m_model->getInstantCount() != 0) {
        return m_model->getValueAt(row.signalIndex, int32_t(m_cursor));
    }
    if (autoScroll) {
        return m_model->getValue(row.signalIndex);
    }
    // Reached only without instants to read, where getFloatValueAt throws its "Value not
    // available." error, so callers have to be ready for an exception.
    return toString(getFloatValueAt(row.signalIndex, int32_t(m_cursor)));
}

void SignalsView::setRowHeight(int32_t height) {
    // Row positions are found by dividing by this height, so it must never become 0.
    height = std::clamp(height, 1, maxRowHeight);
    if (height != m_rowHeight) {
        m_rowHeight = height;
        touch(ListChanged);
        layoutGraph();
    }
}

CsvSource SignalsView::csvSource() const {
    CsvSource source;
    // Runs parallel to source.names: entry c of both belongs to exported column c.
    std::vector<int32_t> exported;
    for (const SignalLine& row : m_rows) {
        if (!row.isFolder && row.visible) {
            exported.push_back(row.signalIndex);
            source.names.push_back(m_model->getName(row.signalIndex));
        }
    }
    source.instantCount = getInstantCount();
    // The values held: the ±1e37 limit is for drawing, not for the numbers
    // a file keeps, and an int is written as the int it is.
    source.value = [this, exported](std::size_t column, int32_t instant) {
        return heldTextAt(exported[column], instant);
    };
    source.time = m_firstIsTime ? CsvTime::FirstSignal : m_showTime ? CsvTime::SampleTime : CsvTime::Instant;
    source.sampleTime = m_sampleTime;
    source.timeValue = [this](int32_t instant) { return heldTextAt(0, instant); };
    return source;
}

// ---- Forcing ----

std::optional<std::string> SignalsView::startForce(int32_t row) {
    const int32_t i = m_rows[std::size_t(row)].signalIndex;
    std::string value;
    bool forced = false;
    try {
        value = m_model->getExactValue(i);
        forced = m_model->isForced(i);
    } catch (const ApplicationException& e) {
        reportError(e.message);
    }
    try {
        if (m_model->getType(i) == ScalarType::Bool) {
            // A value that could not be read is empty here and so counts as not "1": the signal is
            // then forced to "1".
            const std::string text = value == "1" ? "0" : "1";
            m_model->force(i, text);
            forces[fullName(i)] = text;
            showForcedInstant();
            return std::nullopt;
        }
    } catch (const ApplicationException& e) {
        reportError(e.message);
        return std::nullopt;
    }
    // A forced signal offers the text it was forced with, because that may be a reference such as
    // "module:signal" which the current value no longer shows.
    return forced ? forces[fullName(i)] : value;
}

void SignalsView::commitForce(const std::string& text) {
    if (m_selectedRow < 0 || m_selectedRow >= int32_t(m_rows.size()) ||
        m_rows[std::size_t(m_selectedRow)].isFolder) {
        return;
    }
    const int32_t i = m_rows[std::size_t(m_selectedRow)].signalIndex;
    // The model is asked first: if it throws, the exception reaches the caller and the remembered
    // forces stay as they were.
    m_model->force(i, text);
    forces[fullName(i)] = text;
    showForcedInstant();
}

void SignalsView::showForcedInstant() {
    // Forcing computes the last instant again: its values may have changed.
    const int32_t n = getInstantCount();
    autoscaleRows(n - 1, n);
    touch(ListChanged);
    layoutGraph();
}

bool SignalsView::canUnforce() const {
    if (!m_model || m_selectedRow < 0 || m_selectedRow >= int32_t(m_rows.size()) ||
        m_rows[std::size_t(m_selectedRow)].isFolder) {
        return false;
    }
    try {
        return m_model->isDynamic() && m_model->isForced(m_rows[std::size_t(m_selectedRow)].signalIndex);
    } catch (const ApplicationException&) {
        return false;
    }
}

void SignalsView::unforceSelected() {
    if (!canUnforce()) {
        return;
    }
    try {
        const int32_t i = m_rows[std::size_t(m_selectedRow)].signalIndex;
        m_model->unforce(i);
        forces.erase(fullName(i));
        // Unforcing computes the last instant again; then every range is refitted.
        const int32_t n = getInstantCount();
        // The two calls differ. A start other than 0 makes the summary read the last instant
        // again, whereas a start of 0 goes on from the count it already holds. Without the first
        // call the refit would still contain the forced value.
        autoscaleRows(n - 1, n);
        autoscaleRows(0, n);
    } catch (const ApplicationException& e) {
        reportError(e.message);
        return;
    }
    touch(ListChanged);
    layoutGraph();
}

void SignalsView::takeForces(std::map<std::string, std::string> taken) {
    // The replaced forces are kept for applyStoredForces, which falls back on them for signals
    // that refuse their new text.
    m_forcesBefore = std::exchange(forces, std::move(taken));
}

void SignalsView::applyStoredForces(const std::function<bool()>& ask) {
    // Taken out at once, so that even an early return leaves no old set behind to be mistaken for
    // the predecessor of a later one.
    const std::optional<std::map<std::string, std::string>> before =
        std::exchange(m_forcesBefore, std::nullopt);
    if (forces.empty()) {
        return;
    }
    // Without a running model, or when the user declines, the stored forces are dropped. An empty
    // ask means that no question is put.
    if (!m_model || !m_model->isDynamic() || (ask && !ask())) {
        forces.clear();
        return;
    }
    const int32_t count = m_model->getSignalCount();
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        try {
            name = fullName(i);
            auto it = forces.find(name);
            if (it != forces.end()) {
                m_model->force(i, it->second);
            }
        } catch (const ApplicationException& e) {
            // One refusal is reported and the loop goes on, so a single bad entry does not keep
            // the other signals from being forced.
            reportError(e.message);
            if (before && !name.empty()) {
                // Read from a file, the refused text never was this signal's force.
                const auto had = before->find(name);
                // If the signal is still forced by its earlier text, that text is put back;
                // otherwise the entry goes, so that the remembered forces match what the model
                // does.
                if (had != before->end() && m_model->isForced(i)) {
                    forces[name] = had->second;
                } else {
                    forces.erase(name);
                }
            }
        }
    }
    touch(ListChanged | GraphChanged);
}

// ---- Plot ----

void SignalsView::setGraphSize(int32_t boxWidth, int32_t scrollBoxHeight) {
    if (boxWidth == m_graphBoxWidth && scrollBoxHeight == m_scrollBoxHeight) {
        return;
    }
    m_graphBoxWidth = std::max(0, boxWidth);
    m_scrollBoxHeight = std::max(0, scrollBoxHeight);
    layoutGraph();
}

int32_t SignalsView::contentHeight() const {
    // The joint view squeezes all signals into the visible height; the split view gives each row,
    // folders too, one band and may be taller than the box.
    return m_joint ? m_scrollBoxHeight : int32_t(m_rows.size()) * m_rowHeight;
}

// Chooses the vertical strip of the split view that is kept drawn. The present strip is returned
// unchanged as long as it has the right height and covers the visible part, so small scrolls need
// no new one.
PlotStrip SignalsView::keptStrip(int32_t scrollTop, PlotStrip kept) const {
    const int32_t content = contentHeight();
    if (m_joint) {
        return {0, content};
    }
    // The visible bands, a partial one at either end included, and the margins.
    const int32_t visibleBands = (m_scrollBoxHeight + m_rowHeight - 1) / m_rowHeight + 1;
    const int32_t height =
        int32_t(std::min<int64_t>(content, int64_t(visibleBands + 2 * keptMarginBands) * m_rowHeight));
    scrollTop = std::clamp(scrollTop, 0, std::max(0, content - m_scrollBoxHeight));
    const int32_t visibleBottom = std::min(content, scrollTop + m_scrollBoxHeight);
    if (kept.height == height && kept.top >= 0 && kept.top + height <= content && kept.top <= scrollTop &&
        visibleBottom <= kept.top + height) {
        return kept;
    }
    // Begins on a band boundary, keptMarginBands above the first visible band; the result may be
    // negative and is moved into the content by the clamp.
    const int32_t top = (scrollTop / m_rowHeight - keptMarginBands) * m_rowHeight;
    return {std::clamp(top, 0, content - height), height};
}

RowRange SignalsView::rowsBetween(int32_t top, int32_t bottom) const {
    const int32_t count = int32_t(m_rows.size());
    if (m_joint) {
        return {0, count};
    }
    if (bottom <= top) {
        return {0, 0};
    }
    // The result is half-open. With rows of 20, pixels 30 to 50 give first = 1 and end = (50 + 19)
    // / 20 = 3, thus rows 1 and 2.
    const int32_t first = std::clamp(top / m_rowHeight, 0, count);
    const int32_t end = std::clamp((bottom + m_rowHeight - 1) / m_rowHeight, first, count);
    return {first, end};
}

int32_t SignalsView::graphBoxHeight() const {
    return std::max(m_scrollBoxHeight, contentHeight());
}

int32_t SignalsView::getInstantCount() const {
    if (!m_model) {
        return 0;
    }
    try {
        // A model without a kept history counts as having no instants, and so does one that fails,
        // which lets plot code work with 0 instead of handling errors.
        return m_model->hasInstants() ? std::max(0, m_model->getInstantCount()) : 0;
    } catch (const ApplicationException& e) {
        reportError(e.message);
        return 0;
    }
}

// Checks the upper end of the history only; a negative instant would go through to the model,
// which checks nothing.
float SignalsView::getFloatValueAt(int32_t signal, int32_t instant) const {
    if (m_model && m_model->hasInstants() && instant < m_model->getInstantCount()) {
        return m_model->getFloatValueAt(signal, instant);
    }
    throw internalError("TSignalsFrame::getFloatValueAt()", "Value not available.");
}

std::string SignalsView::heldTextAt(int32_t signal, int32_t instant) const {
    if (m_model && m_model->hasInstants() && instant < m_model->getInstantCount()) {
        return m_model->getHeldTextAt(signal, instant);
    }
    throw internalError("TSignalsFrame::heldTextAt()", "Value not available.");
}

SignalSummary& SignalsView::summaryOf(int32_t signal) {
    // Summaries are created on first use. Growing the list can move them, so a reference returned
    // earlier must not be used after a call for a higher number.
    if (m_summaries.size() <= std::size_t(signal)) {
        m_summaries.resize(std::size_t(signal) + 1);
    }
    return m_summaries[std::size_t(signal)];
}

const SignalSummary* SignalsView::findSummary(int32_t signal) const {
    // A negative number becomes a huge unsigned one and so yields null, like a signal that has no
    // summary yet.
    return std::size_t(signal) < m_summaries.size() ? &m_summaries[std::size_t(signal)] : nullptr;
}

std::size_t SignalsView::summaryBytes() const {
    std::size_t bytes = m_summaries.capacity() * sizeof(SignalSummary);
    for (const SignalSummary& summary : m_summaries) {
        bytes += summary.memoryBytes();
    }
    return bytes;
}

// Takes instants start to end - 1 into the row's range and reports whether an already known range
// had to grow, in which case what is drawn no longer fits the scale.
bool SignalsView::autoscaleRow(SignalLine& row, int32_t start, int32_t end) {
    if (row.isFolder || !m_model) {
        return false;
    }
    const int32_t count = getInstantCount();
    SignalSummary& summary = summaryOf(row.signalIndex);
    if (end > 0) {
        // The summary also serves the drawing, so it follows every value the range sees.
        summary.update(*m_model, row.signalIndex, start == 0 ? summary.count() : start, std::min(end, count));
    }
    // A refit over the whole history first empties the range, the only way for it to become
    // narrower again.
    if (start == 0 && end == count && end > 0) {
        row.minimum = largestFloat;
        row.maximum = folderMaximum;
    }
    if (m_model->getType(row.signalIndex) == ScalarType::Bool) {
        row.minimum = 0;
        row.maximum = 1;
        return false;
    }
    end = std::min(end, count);
    if (start >= end) {
        return false;
    }
    bool grew = false;
    if (start == 0) {
        const ValueRange r = summary.range(*m_model, row.signalIndex, 0, end - 1);
        if (r.isEmpty()) {
            return false;
        }
        // The first real value sets both ends. Leaving the sentinels in place would mix them into
        // the range.
        if (row.minimum > row.maximum) {
            row.minimum = row.maximum = r.low;
        }
        if (r.low < row.minimum) {
            row.minimum = r.low;
            grew = true;
        }
        if (r.high > row.maximum) {
            row.maximum = r.high;
            grew = true;
        }
        return grew;
    }
    std::vector<float> values(std::size_t(end - start));
    m_model->getFloatValues(row.signalIndex, start, values);
    for (float v : values) {
        if (v != v) {
            continue;
        }
        if (row.minimum > row.maximum) {
            row.minimum = row.maximum = v;
        }
        if (v < row.minimum) {
            // Grows past the new value so that it lands in the middle: with 0 to 10, a value of 12
            // gives 24 - 0 = 24. A steadily rising signal thus forces a full redraw now and then
            // rather than at every instant.
            row.minimum = 2 * v - row.maximum;
            grew = true;
        } else if (v > row.maximum) {
            row.maximum = 2 * v - row.minimum;
            grew = true;
        }
    }
    return grew;
}

bool SignalsView::autoscaleRows(int32_t start, int32_t end) {
    if (start >= end) {
        return false;
    }
    bool grew = false;
    for (SignalLine& row : m_rows) {
        // The call stands before the "or": the other way round, rows after the first one that grew
        // would be skipped and their summaries would fall behind.
        grew = autoscaleRow(row, start, end) || grew;
    }
    return grew;
}

// Takes in the instants added since the last call; meant to be called repeatedly while a
// simulation runs.
void SignalsView::update() {
    const int32_t n = getInstantCount();
    // A shorter history than already painted cannot be continued; nothing happens until reset or
    // setPath sets the count anew.
    if (n < int32_t(m_paintedCount)) {
        return;
    }
    try {
        // A grown range changes the height of values already drawn, so the whole plot is laid out
        // again; otherwise only the new instants' columns are marked.
        if (autoscaleRows(int32_t(m_paintedCount), n)) {
            layoutGraph();
        } else {
            markInstants(m_paintedCount, n);
        }
    } catch (const ApplicationException& e) {
        reportError(e.message);
    }
    m_paintedCount = uint32_t(n);
    if (autoScroll && n > 0) {
        setCursor(uint32_t(n - 1));
    }
}

void SignalsView::invalidateRange(int64_t x1, int64_t x2) {
    x1 = std::max<int64_t>(x1, 0);
    x2 = std::min<int64_t>(x2, plotWidth() - 1);
    if (x2 < x1) {
        return;
    }
    // Stored relative to the start of the history, so the marks stay on the same instants when the
    // view scrolls before the next paint: columns 10 to 20 at offset 100 are kept as 110 to 120.
    x1 += m_scrollOffset;
    x2 += m_scrollOffset;
    if (m_dirty) {
        // One range is kept that spans all marks, including any untouched columns between them.
        m_dirtyStart = std::min(m_dirtyStart, x1);
        m_dirtyEnd = std::max(m_dirtyEnd, x2);
    } else {
        m_dirty = true;
        m_dirtyStart = x1;
        m_dirtyEnd = x2;
    }
    touch(GraphChanged);
}

void SignalsView::markInstants(int64_t a, int64_t b) {
    if (b < a) {
        return;
    }
    // Begins two pixels early so that the end of the curve drawn so far is redone too: instants 10
    // to 12 at zoom 4 and offset 0 mark columns 38 to 48.
    invalidateRange(truncToInt(double(a) * m_zoom - double(m_scrollOffset) - 2),
                    truncToInt(double(b) * m_zoom - double(m_scrollOffset)));
}

void SignalsView::layoutGraph() {
    touch(LayoutChanged);
    if (!m_model || m_graphBoxWidth == 0) {
        return;
    }
    const int32_t n = getInstantCount();
    const int64_t limit = std::max<int64_t>(0, truncToInt(double(n) * m_zoom - plotWidth()));
    // After zooming out, a shorter history or a wider box, the old offset could show only
    // emptiness past the end, so it is pulled back.
    if (int64_t(m_scrollOffset) > limit) {
        m_scrollOffset = uint32_t(limit);
    }
    touch(ScrollBarChanged | ScaleChanged);
    invalidateRange(0, plotWidth() - 1);
}

// Chooses scale and offset so that the visible rows' common range fills the height with 20 pixels
// free above and below.
void SignalsView::fitJointScale() {
    double lo = largestFloat;
    double hi = -largestFloat;
    for (const SignalLine& row : m_rows) {
        if (row.isFolder || !row.visible) {
            continue;
        }
        // A NaN bound (a NaN sample) never wins a comparison and so is left out.
        lo = std::min(lo, double(row.minimum));
        hi = std::max(hi, double(row.maximum));
    }
    // With no visible signal the start values are still crossed; 0 to 0 is then widened to -1 to 1
    // and the scale stays defined.
    if (lo > hi) {
        lo = hi = 0;
    }
    widenNarrowRange(lo, hi);
    // Pixels count downwards, so the scale is negative. For a height of 240 and values 0 to 10 it
    // is 200 / -10 = -20 and the offset 220: value 10 lands at 20 and value 0 at 220.
    m_jointScale = double(graphBoxHeight() - 40) / (lo - hi);
    // A height of 40 or less leaves no room between the margins and would turn the sign; the whole
    // range is then squeezed into one pixel, keeping the scale below 0 as the other methods
    // expect.
    if (m_jointScale >= 0) {
        m_jointScale = 1.0 / (lo - hi);
    }
    m_jointOffset = 20.0 - m_jointScale * hi;
}

std::optional<std::pair<int32_t, int32_t>> SignalsView::takeDirty() {
    if (!m_dirty) {
        return std::nullopt;
    }
    // The flag is not cleared here: the joint scale follows the data at each paint until a
    // vertical drag in plotMouseUp fixes it.
    if (m_joint && m_refitPending) {
        fitJointScale();
    }
    m_dirty = false;
    // Marks are turned back into columns of the present view; those that have scrolled out of
    // sight are dropped, since scrollBy marks whatever comes into view.
    const int64_t first = std::max<int64_t>(m_dirtyStart, m_scrollOffset);
    const int64_t last = std::min<int64_t>(m_dirtyEnd, int64_t(m_scrollOffset) + plotWidth() - 1);
    if (last < first) {
        return std::nullopt;
    }
    return std::make_pair(int32_t(first - m_scrollOffset), int32_t(last - m_scrollOffset));
}

int32_t SignalsView::takePendingShift() {
    const int64_t shift = m_pendingShift;
    m_pendingShift = 0;
    return clampToInt32(shift);
}

void SignalsView::updateZoomButtons() {
    m_zoomOutEnabled = m_zoom > 1.5e-6f;
    m_zoomInEnabled = m_zoom < maxZoom;
}

// Sets the pixels per instant while keeping the cursor at its column, so that the user zooms
// around it.
void SignalsView::setHorizontalZoom(float z) {
    // Written this way round so that NaN is refused along with zero and negative values.
    if (!(z > 0)) {
        return;
    }
    z = std::min(z, maxZoom);
    if (m_model) {
        const int32_t n = getInstantCount();
        // Keeps the whole history below 2e9 pixels wide, so that offsets and columns fit 32-bit
        // integers.
        if (double(n) * z > 2e9) {
            z = float(2e9 / n);
        }
    }
    z = std::max(z, minZoom);
    if (z == m_zoom) {
        return;
    }
    // The cursor's column in the view, held inside it. With zoom 1, cursor 500 and offset 400 it
    // is 100; at zoom 4 the cursor lies at 2000 and the new offset becomes 1900. Near the start,
    // where this would be negative, the offset is 0.
    const int64_t d = std::clamp<int64_t>(truncToInt(double(m_zoom) * m_cursor - double(m_scrollOffset)), 0,
                                          std::max(0, plotWidth() - 1));
    const double e = double(z) * m_cursor;
    m_scrollOffset = double(d) <= e ? uint32_t(truncToInt(e - double(d))) : 0;
    m_zoom = z;
    layoutGraph();
    touch(ScaleChanged);
    updateZoomButtons();
}

void SignalsView::zoomOutHorizontally() {
    const int32_t n = getInstantCount();
    float z = 1;
    if (n > 0) {
        // Leaves 5 percent free for growth: 2000 instants in 1050 pixels give 1050 / 2100 = 0.5.
        // Short histories are not stretched beyond one pixel per instant.
        z = std::min(1.0f, float(double(plotWidth()) / (double(n) * 1.05)));
    }
    setHorizontalZoom(z);
}

void SignalsView::zoomOutCompletely() {
    m_refitPending = true;
    zoomOutHorizontally();
}

void SignalsView::zoomOutVertically() {
    m_refitPending = true;
    layoutGraph();
}

void SignalsView::restoreZoom() {
    m_refitPending = true;
    m_zoom = 1;
    layoutGraph();
}

void SignalsView::setVerticalZoom(double scale, double offset) {
    // A valid scale is negative, and vertical zoom exists only in the joint view, where the
    // signals share one scale.
    if (!(scale < 0) || !m_joint) {
        return;
    }
    // Zooming in again and again stops where the shown span would be too
    // narrow to divide by.
    const double span = double(std::max(contentHeight(), 1)) / -scale;
    // The offset divided by the scale is the size of the value at the top edge, against which the
    // shown span has to remain distinguishable. The negated comparison also refuses NaN.
    if (!std::isfinite(offset) || !(span >= leastSpan(std::abs(offset / scale)))) {
        return;
    }
    const double remembered = m_jointScale;
    fitJointScale();
    // Being negative, a greater scale is a flatter one. Zooming out stops at the fit: with a
    // fitted -20, a request for -5 becomes -20.
    if (scale > m_jointScale) {
        scale = m_jointScale;
    }
    if (scale == remembered) {
        return;
    }
    m_jointScale = scale;
    m_jointOffset = offset;
    layoutGraph();
}

// Moves the view by d pixels, positive towards later instants. It stops at the start only; keeping
// within the end is up to the callers.
void SignalsView::scrollBy(int64_t d) {
    d = std::max<int64_t>(d, -int64_t(m_scrollOffset));
    const int32_t width = plotWidth();
    m_scrollOffset = uint32_t(int64_t(m_scrollOffset) + d);
    if (d != 0) {
        // Shifts add up until takePendingShift collects them, so the picture already drawn can be
        // moved by the sum.
        m_pendingShift += d;
    }
    // Only the uncovered strip is marked: in a width of 300, d = 20 marks columns 280 to 299. The
    // offset is already the new one here, as invalidateRange adds it. A jump of a full width or
    // more leaves nothing to reuse.
    if (d < 0 && -d < width) {
        invalidateRange(0, -d);
    } else if (d > 0 && d < width) {
        invalidateRange(width - d, width - 1);
    } else if (d != 0) {
        invalidateRange(0, width - 1);
    }
    touch(ScaleChanged | ScrollBarChanged | GraphChanged);
}

ScrollBarState SignalsView::scrollBar() const {
    ScrollBarState state;
    if (!m_model) {
        return state;
    }
    const int32_t n = getInstantCount();
    const int64_t visible = truncToInt(double(plotWidth()) / m_zoom);
    // Nothing to scroll when the whole history is in view. This also catches an empty history,
    // which the divisions below could not take.
    if (visible >= n) {
        return state;
    }
    state.enabled = true;
    // Size and position are thousandths of the history: 500 visible of 2000 instants, starting at
    // instant 1000, give 250 and 500.
    const double f = double(visible) / n;
    state.pageSize = std::max<int32_t>(1, int32_t(truncToInt(1000 * f)));
    const double p = double(m_scrollOffset) / m_zoom / n;
    state.position = int32_t(truncToInt(p * 1000));
    return state;
}

void SignalsView::scrollBarAction(ScrollAction action, int32_t position) {
    const int32_t n = getInstantCount();
    const int64_t maxOffset = std::max<int64_t>(0, truncToInt(double(n) * m_zoom - plotWidth()));
    int64_t request = m_scrollOffset;
    switch (action) {
    case ScrollAction::LineUp:
        request -= 8;
        break;
    case ScrollAction::LineDown:
        request += 8;
        break;
    case ScrollAction::PageUp:
        request -= plotWidth();
        break;
    case ScrollAction::PageDown:
        request += plotWidth();
        break;
    case ScrollAction::Position:
        // Undoes the thousandths of scrollBar: position 500 of 2000 instants at zoom 1 is pixel
        // offset 1000.
        request = truncToInt(double(n) * double(position) * double(m_zoom) / 1000.0);
        break;
    case ScrollAction::EndScroll:
        return;
    }
    request = std::clamp<int64_t>(request, 0, maxOffset);
    scrollBy(request - int64_t(m_scrollOffset));
}

void SignalsView::setCursor(uint32_t instant) {
    if (!m_model) {
        return;
    }
    const int32_t n = getInstantCount();
    if (n == 0) {
        return;
    }
    // Limiting here lets cursorForward and clicks behind the end pass any number.
    if (instant >= uint32_t(n)) {
        instant = uint32_t(n - 1);
    }
    m_cursor = instant;
    // The same zoom again looks idle, but the limit on the total width depends on the number of
    // instants, which may have grown since.
    setHorizontalZoom(m_zoom);
    const int64_t x = truncToInt(double(m_cursor) * m_zoom + 0.5) - int64_t(m_scrollOffset);
    if (x < 0) {
        scrollBy(x);
    } else if (x >= plotWidth()) {
        // Scrolls just far enough to bring the cursor to the last column: at x = 305 in a width of
        // 300 the shift is 6, giving 299.
        scrollBy(x + 1 - plotWidth());
    }
    touch(ValuesChanged | ScaleChanged | GraphChanged);
}

void SignalsView::cursorBack() {
    if (m_cursor != 0) {
        setCursor(m_cursor - 1);
    }
}

void SignalsView::cursorForward() {
    setCursor(m_cursor + 1);
}

int64_t SignalsView::cursorX() const {
    return truncToInt(double(m_cursor) * m_zoom + 0.5) + plotLeft() - int64_t(m_scrollOffset);
}

void SignalsView::plotMouseDown(int32_t x, int32_t y, MouseButton button) {
    if (button == MouseButton::Right) {
        return;
    }
    // Presses left of the plot, on the value scale for instance, count as presses on its left
    // edge.
    x = std::max(x, plotLeft());
    setCursor(instantAt(x));
    m_dragging = true;
    m_dragStartX = m_dragX = x;
    m_dragStartY = m_dragY = y;
}

void SignalsView::plotMouseMove(int32_t x, int32_t y) {
    if (!m_dragging) {
        return;
    }
    m_dragX = std::max(x, plotLeft());
    m_dragY = y;
    touch(GraphChanged);
}

void SignalsView::plotMouseUp(int32_t x, int32_t y, MouseButton button) {
    if (button == MouseButton::Right || !m_dragging) {
        return;
    }
    plotMouseMove(x, y);
    // Only a drag to the right by the threshold or more zooms in time; shorter or leftward ones
    // leave just the cursor set by the press.
    if (m_dragX >= m_dragStartX + dragThreshold) {
        const double ratio = double(plotWidth()) / (m_dragX - m_dragStartX);
        // The instant under the drag's start has to be worked out now, as the next line changes
        // both zoom and offset. A drag of 150 in a width of 600 zooms by 4.
        int64_t f = truncToInt((double(m_dragStartX) - plotLeft() + m_scrollOffset) / m_zoom + 0.5);
        setHorizontalZoom(float(m_zoom * ratio));
        const int32_t n = getInstantCount();
        // If the zoomed view would reach beyond the last instant, its start moves back so that the
        // history ends at the right edge.
        if (double(n) < double(f) + plotWidth() / double(m_zoom)) {
            f = truncToInt(n - plotWidth() / double(m_zoom));
        }
        f = std::max<int64_t>(f, 0);
        scrollBy(truncToInt(double(f) * m_zoom - double(m_scrollOffset)));
    }
    if (m_joint && m_dragY >= m_dragStartY + dragThreshold) {
        const double ratio = double(contentHeight()) / (m_dragY - m_dragStartY);
        // Multiplying the offset less the start row by the ratio puts the drag's start at the top
        // edge and its end at the bottom one.
        setVerticalZoom(m_jointScale * ratio, (m_jointOffset - m_dragStartY) * ratio);
        // Stops takeDirty from fitting the scale to the data again, which would undo this zoom at
        // the next paint.
        m_refitPending = false;
    }
    m_dragging = false;
    touch(GraphChanged);
}

void SignalsView::scaleMouseDown(int32_t x) {
    setCursor(instantAt(std::max(x, plotLeft())));
}

// Turns a widget column into an instant. The result may lie beyond the history, which setCursor
// then limits.
uint32_t SignalsView::instantAt(int32_t x) const {
    if (placesByTime()) {
        // The instant the plot draws at the column's left edge, computed as
        // the plot computes it, so that the Value column and the plot agree.
        const double e = 1.0 / double(m_zoom);
        return uint32_t(instantHoldingAt(0, m_model->getInstantCount(),
                                         timeAtPosition(e * (double(x - plotLeft()) + m_scrollOffset))));
    }
    return uint32_t(std::max<int64_t>(0, truncToInt((double(x) - plotLeft() + m_scrollOffset) / m_zoom)));
}

std::optional<PixelRect> SignalsView::rubberBand() const {
    if (!m_dragging) {
        return std::nullopt;
    }
    PixelRect r{plotLeft(), 0, m_graphBoxWidth, graphBoxHeight()};
    bool whole = true;
    // A direction that stays below the drag threshold keeps the full extent of the plot, so the
    // frame shows exactly what a release would zoom to.
    if (m_dragX >= m_dragStartX + dragThreshold) {
        r.left = m_dragStartX;
        r.right = m_dragX + 1;
        whole = false;
    }
    if (m_joint && m_dragY >= m_dragStartY + dragThreshold) {
        r.top = m_dragStartY;
        r.bottom = m_dragY + 1;
        whole = false;
    }
    if (whole) {
        return std::nullopt;
    }
    return r;
}

// ---- Drawing ----

int32_t ValueMapping::row(float v, double extra) const {
    constexpr double limit = 0x1p24;
    // Held within 2^24 so that infinite or far-off values become a valid integer well outside the
    // picture.
    const double y = std::trunc(double(v) * scale + offset + extra);
    if (std::isnan(y)) {
        return 0;
    }
    return int32_t(std::clamp(y, -limit, limit));
}

ValueMapping SignalsView::splitMapping(int32_t row, const PaintTarget& target) const {
    const SignalLine& line = m_rows[std::size_t(row)];
    double lo = line.minimum;
    double hi = line.maximum;
    widenNarrowRange(lo, hi);
    // Each band leaves one pixel free at the top and two in the height. With rows of 20, row 2 and
    // values 0 to 1 on screen, the scale is -17 and the offset 58: value 1 lies at 41, value 0 at
    // 58.
    const double sc = (m_rowHeight - 3) * double(target.verticalFactor) / (lo - hi);
    const double offset = (double(row) * m_rowHeight + 1) * target.verticalFactor + target.y0 - hi * sc;
    return {sc, offset};
}

ValueMapping SignalsView::jointMapping(const PaintTarget& target) const {
    return {double(m_jointScale) * target.verticalFactor,
            double(m_jointOffset) * target.verticalFactor + target.y0};
}

bool SignalsView::placesByTime() const {
    return m_firstIsTime && m_model && m_model->getSignalCount() > 0 && m_model->getInstantCount() > 0;
}

// Finds the last instant from `from` on whose time is not after t, or `from` itself if there is
// none. For times 0, 1, 3 and t = 2 the halving ends at 2, the first later instant, and the result
// is 1.
int32_t SignalsView::instantHoldingAt(int32_t from, int32_t count, double t) const {
    // The time column rises (data files without a rising time column have no
    // time axis), so the first instant after t is found by halving.
    int32_t lo = from;
    int32_t hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (double(m_model->getFloatValueAt(0, mid)) <= t) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return std::max(from, lo - 1);
}

// Fills out with the lowest and highest value for each pixel column from a to b that has data.
// False means that an error was reported; a folder or a signal without a summary is simply an
// empty result.
bool SignalsView::waveform(const SignalLine& row, const PaintTarget& target, int32_t a, int32_t b,
                           std::vector<ColumnSpan>& out) const {
    out.clear();
    if (!m_model || row.isFolder) {
        return true;
    }
    if (m_zoom == 0 || target.horizontalFactor == 0) {
        reportError("Internal error in TSignalsFrame::paintGraph(): Division by 0.");
        return false;
    }
    const SignalSummary* summary = findSummary(row.signalIndex);
    if (!summary) {
        return true;
    }
    try {
        // Counts what the summary has taken in rather than what the model holds, so drawing never
        // runs ahead of update.
        const int32_t n = summary->count();
        const double e = 1.0 / double(m_zoom) / double(target.horizontalFactor);
        // Added to a column of the target, this gives its distance from the start of the history
        // in target pixels.
        const double shift = double(m_scrollOffset) * target.horizontalFactor - target.x0;
        // With a time column, a value holds from its instant's time until the
        // next instant's: a column shows the instant holding at its left edge
        // and every instant that begins before its right edge (the one
        // holding there), so the step is drawn in the column where the next
        // instant begins, as the instant axis draws it. The last value holds
        // for one sample time, as an instant's cell does.
        const bool byTime = placesByTime() && n > 0;
        auto timeAt = [&](double x) { return timeAtPosition(e * (x + shift)); };
        const double end = byTime ? double(m_model->getFloatValueAt(0, n - 1)) + m_sampleTime : 0;
        int64_t r = byTime ? instantHoldingAt(0, n, timeAt(a)) : truncToInt((a + shift) * e);
        r = std::max<int64_t>(r, 0);
        out.reserve(std::size_t(std::max(0, b - a + 1)));
        for (int32_t x = a; x <= b && r < n && !(byTime && timeAt(x) >= end); ++x) {
            int64_t k =
                byTime ? instantHoldingAt(int32_t(r), n, timeAt(x + 1.0)) : truncToInt((x + 1 + shift) * e);
            // Instant k is part of this column and begins the next one, so neighbouring columns
            // share a value and steps join up. At zoom 0.5 column 3 covers instants 6 to 8 and
            // column 4 starts with 8.
            k = std::max(k, r);
            const ValueRange span = summary->range(*m_model, row.signalIndex, int32_t(r),
                                                   int32_t(std::min<int64_t>(std::max(k, r), n - 1)));
            // A column holding nothing but NaN yields no span and stays a gap in the curve.
            if (!span.isEmpty()) {
                out.push_back({x, span.low, span.high});
            }
            r = k;
        }
    } catch (const ApplicationException& e) {
        reportError(e.message);
        return false;
    }
    return true;
}

// ---- Time axis and scales ----

bool SignalsView::setTimeAxis(bool showTime, float sampleTime, bool firstIsTime, float startTime) {
    // While time stays off, the other arguments do not count as a change, because they would be
    // replaced by the defaults below anyway.
    if (showTime == m_showTime && (!showTime || (sampleTime == m_sampleTime && firstIsTime == m_firstIsTime &&
                                                 startTime == m_startTime))) {
        return false;
    }
    m_showTime = showTime;
    if (showTime) {
        m_sampleTime = sampleTime;
        m_firstIsTime = firstIsTime;
        m_startTime = startTime;
    } else {
        // With a sample time of 1 the time computations yield plain instant numbers, so the axis
        // needs no separate path.
        m_sampleTime = 1.0f;
        m_firstIsTime = false;
        m_startTime = 0;
    }
    touch(ListChanged | ScaleChanged);
    layoutGraph();
    return true;
}

// Writes an axis label; the resolution is the distance to the neighbouring label, and digits are
// added until the two differ. With time shown, 3725.5 becomes "1:02:05.5", 5.25 becomes "5.25s"
// and 0.0025 becomes "2.5ms".
std::string SignalsView::formatTime(double v, double resolution) const {
    if (!m_showTime) {
        return distinctText(v, resolution);
    }
    if (v >= 1) {
        const double given = v;
        std::string text;
        if (v >= 3600) {
            const int64_t h = truncToInt(v / 3600);
            text += toString(static_cast<long long>(h)) + ":";
            v -= double(h) * 3600;
        }
        // Tests the value as given, since v has lost its hours by now: 3605 must still get its
        // "00:" to read "1:00:05".
        if (given >= 60) {
            const int64_t m = truncToInt(v / 60);
            if (m < 10) {
                text += "0";
            }
            text += toString(static_cast<long long>(m)) + ":";
            v -= double(m) * 60;
            if (v < 10) {
                text += "0";
            }
        }
        // Milliseconds, or finer when the neighbouring label is closer than that.
        const int decimals = resolution > 0 && resolution < 0.001 ? std::min(9, -leadingPower(resolution)) : 3;
        const double unit = std::pow(10.0, -decimals);
        // Rounds to the chosen decimals first, so that the remainder left by the subtractions does
        // not show up as stray digits.
        const double rest = double(truncToInt(v / unit + 0.5)) * unit;
        text += decimals > 3 ? distinctText(rest, unit) : toString(rest);
        if (given < 60) {
            text += "s";
        }
        return text;
    }
    if (v >= 0.001) {
        return distinctText(v * 1000, resolution * 1000) + "ms";
    }
    if (v >= 1e-6) {
        return distinctText(v * 1000000, resolution * 1000000) + "us";
    }
    if (v > 0) {
        return distinctText(v * 1000000000, resolution * 1000000000) + "ns";
    }
    return "0";
}

namespace {

/// 10 raised to the ceiling of log10 m.
double decade(float m) {
    return std::pow(10.0, std::ceil(std::log(double(m)) / std::log(10.0)));
}

/// Sets the tick range first to last, or none at all where the painters'
/// int loops could not count it: tick numbers near the ends of the 32-bit
/// range (a view so fine that its values are 2^31 ticks from 0), more ticks
/// than any scale shows, or a step that is no finite number.
void setTickRange(TickSet& ticks, int64_t first, int64_t last) {
    // One below the largest integer, so that a loop counting past the last tick does not overflow.
    constexpr int64_t limit = std::numeric_limits<int32_t>::max() - 1;
    constexpr int64_t mostTicks = 1 << 20;
    if (!(ticks.step > 0) || !std::isfinite(ticks.step) || !std::isfinite(ticks.tickSpacing) || first < -limit ||
        last > limit || last - first > mostTicks) {
        ticks.firstTick = 0;
        // A last tick below the first makes the painters' loops run zero times.
        ticks.lastTick = -1;
        return;
    }
    ticks.firstTick = int32_t(first);
    ticks.lastTick = int32_t(last);
}

} // namespace

TickSet SignalsView::computeTimeTicks(const PaintTarget& target) const {
    TickSet ticks;
    // The time that the smallest allowed tick distance stands for; with spacing 8, zoom 2 and a
    // sample time of 1 it is 4, which leads to a step of 10.
    const float m =
        float(double(target.minimumTickSpacing) / m_zoom / target.horizontalFactor * m_sampleTime);
    ticks.step = decade(m);
    if (m_showTime) {
        if (ticks.step > 10) {
            // Turns decimal steps into clock steps: 100 becomes 60 and 1000 becomes 600, while
            // 10000 becomes 6000 and then, by the second test, 3600.
            ticks.step = ticks.step * 0.1 * 6;
        }
        if (ticks.step > 600) {
            ticks.step = ticks.step * 0.1 * 6;
        }
    }
    ticks.tickSpacing = double(target.horizontalFactor) * ticks.step / m_sampleTime;
    const double shifted = double(m_scrollOffset) * target.horizontalFactor;
    // Rounded up, so the first tick is the first one at or right of the view's left edge.
    setTickRange(ticks, truncToInt(std::ceil(shifted / m_zoom / ticks.tickSpacing)),
                 truncToInt((shifted + target.width) / m_zoom / ticks.tickSpacing));
    // Steps of 10 seconds and 10 minutes get a major tick every sixth one, that is at whole
    // minutes and whole hours.
    ticks.majorEvery = m_showTime && (ticks.step == 10 || ticks.step == 600) ? 6 : 10;
    return ticks;
}

int32_t SignalsView::timeTickX(int32_t i, const TickSet& ticks, const PaintTarget& target,
                               bool onScale) const {
    // On the scale itself the tick is offset by the target's origin and, in the joint view, the
    // value scale's width; without onScale it counts from the plot's own edge.
    const double a = onScale ? (m_joint ? target.scaleWidth : 0) + target.x0 : 0;
    return clampToInt32(truncToInt(double(truncToInt(i * ticks.tickSpacing * m_zoom + 0.5)) -
                                   double(m_scrollOffset) * target.horizontalFactor + a));
}

TickSet SignalsView::computeValueTicks(const PaintTarget& target) const {
    TickSet ticks;
    // The scale is negative, hence the minus: spacing 8 at scale -20 stands for 0.4, so the step
    // becomes 1.
    const float m = float(-double(target.minimumTickSpacing) / m_jointScale / target.verticalFactor);
    ticks.step = decade(m);
    // A tick stands for a single: none beyond the largest one (a range that
    // reaches it shows its margin without ticks).
    const double lastSingle = std::floor(double(largestFloat) / ticks.step);
    setTickRange(ticks,
                 std::max(truncToInt(std::ceil((double(target.height) - m_jointOffset) / m_jointScale / ticks.step)),
                          truncToInt(-lastSingle)),
                 std::min(truncToInt(-double(m_jointOffset) / m_jointScale / ticks.step), truncToInt(lastSingle)));
    ticks.majorEvery = 10;
    return ticks;
}

int32_t SignalsView::valueTickY(int32_t i, const TickSet& ticks, const PaintTarget& target) const {
    // Rounded to a single first, so that a tick falls on the same pixel as a sample of that value.
    const float v = float(i * ticks.step);
    return clampToInt32(
        truncToInt((double(v) * m_jointScale + m_jointOffset) * target.verticalFactor + target.y0));
}

// Places the cursor's text box on the time scale, or gives nothing when the cursor is out of view.
std::optional<CursorLabel> SignalsView::cursorLabel(const PaintTarget& target, int32_t textWidth) const {
    const int32_t a = m_joint ? target.scaleWidth : 0;
    const int32_t w = textWidth + 3;
    const int64_t xc =
        truncToInt(double(truncToInt(double(m_cursor) * target.horizontalFactor * m_zoom + 0.5)) -
                   double(m_scrollOffset) * target.horizontalFactor + a + target.x0);
    if (xc < a || xc >= target.width) {
        return std::nullopt;
    }
    int64_t left = xc - w / 2;
    // The box is centred on the cursor but pushed back inside: in a width of 300, a box of 40
    // around 295 starts at 259. The left limit is applied last and wins when the text is wider
    // than the plot.
    if (left + w >= target.width) {
        left = target.width - w - 1;
    }
    if (left < a) {
        left = a;
    }
    const int32_t bottom = target.y0 + target.scaleHeight;
    CursorLabel label;
    label.box = {int32_t(left), int32_t(truncToInt(2.0 * target.verticalFactor)), int32_t(left + w + 1),
                 int32_t(truncToInt(bottom - 3.0 * target.verticalFactor))};
    label.textX = int32_t(truncToInt(double(left) + 2.0 * target.horizontalFactor));
    label.textY = int32_t(truncToInt(3.0 * target.verticalFactor));
    label.lineX = int32_t(xc);
    label.lineTop = label.box.bottom;
    label.lineBottom = bottom;
    return label;
}

PaintTarget SignalsView::screenTarget() const {
    PaintTarget target;
    // Only the sizes differ from a default target; the remaining members keep their initial
    // values.
    target.width = plotWidth();
    target.height = contentHeight();
    target.scaleWidth = valueScaleWidth;
    return target;
}

PrintLayout SignalsView::printLayout(int32_t dpiX, int32_t dpiY, int32_t pageWidth, int32_t pageHeight,
                                     int32_t scrollBoxWidth, int32_t scrollBoxHeight) const {
    PrintLayout layout;
    // Dots per inch make these sizes physical: half an inch for the value scale and 14 points for
    // the time scale, which at 300 dpi is 150 and 58 dots. One inch stays free on each side of the
    // page.
    layout.valueScaleWidth = m_joint ? int32_t(dpiX * 0.5) : 0;
    layout.timeScaleHeight = int32_t(dpiY * 14 / 72);
    PaintTarget& t = layout.target;
    t.width = pageWidth - 2 * dpiX - layout.valueScaleWidth;
    t.height = pageHeight - 2 * dpiY - layout.timeScaleHeight;
    t.x0 = dpiX;
    t.y0 = dpiY;
    // Stretches what the scroll box shows to the printable area; a box without width or height
    // would divide by zero and keeps factor 1.
    t.horizontalFactor = scrollBoxWidth > 0 ? float(t.width) / float(scrollBoxWidth) : 1.0f;
    t.verticalFactor = scrollBoxHeight > 0 ? float(t.height) / float(scrollBoxHeight) : 1.0f;
    t.background = 0xFFFFFF;
    t.fontSize = 8;
    t.scaleWidth = layout.valueScaleWidth;
    t.scaleHeight = layout.timeScaleHeight;
    // 8/127 of an inch is 1.6 mm, about 19 dots at 300 dpi.
    t.minimumTickSpacing = float(dpiX) * 8 / 127;
    t.showCursorLabel = false;
    layout.penWidth = dpiX / 150;
    layout.clip = {dpiX, dpiY, pageWidth - dpiX, pageHeight - dpiY};
    return layout;
}
