#pragma once
// What the window tests read off the signals tab as a user reads it, and a
// shell command for the programs they build.

#include "simulation/SignalsModel.h"
#include "simulation/SignalsView.h"
#include "simulation/ui/TSignalsFrame.h"

#include <QPoint>

#include <cstdio>
#include <string>
#include <vector>

/// Runs a shell command; its standard output and error, and whether it exited with 0.
inline bool runCommand(const std::string& command, std::string& output) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    output.clear();
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    return ::pclose(pipe) == 0;
}

/// The list row of the signals tab that shows the signal of that full name; -1 when not listed.
inline int rowOf(const TSignalsFrame& frame, const std::string& fullName) {
    const std::vector<SignalLine>& rows = frame.view().getRows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].isFolder && frame.getModel()->getFullName(rows[r].signalIndex) == fullName) {
            return int(r);
        }
    }
    return -1;
}

/// What the Value column shows for that signal: its value at the cursor.
inline std::string shownValue(const TSignalsFrame& frame, const std::string& fullName) {
    const int row = rowOf(frame, fullName);
    return row < 0 ? "(not listed)" : frame.view().valueText(frame.view().getRows()[std::size_t(row)]);
}

/// Where a user clicks a signal's cell in a column of the list: the middle of
/// the cell, the tick box of the Display column; an empty point without that column.
inline QPoint cell(const TSignalsFrame& frame, const std::string& fullName, ColumnType type) {
    const std::vector<Column>& columns = frame.view().getColumns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].type == type) {
            const int x = type == ColumnType::Display ? frame.view().columnLeft(int(c)) + 10
                                                      : frame.view().columnLeft(int(c)) + columns[c].width / 2;
            return {x, rowOf(frame, fullName) * frame.view().getRowHeight() + 8};
        }
    }
    return {};
}
