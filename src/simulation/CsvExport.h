#pragma once
/// The delimited text export of a signals tab: one line per instant, one
/// column per exported signal, an optional header line ("Time" and the short
/// names) and an optional time column.
///
/// Every value is written as the model holds it: a bool as 0 or 1, an int
/// as its decimal integer (16777217 and 2000000, never through a float),
/// a real as its 32-bit float. A real keeps the six-significant-digit text
/// ("%g": 0.5, 1e-07, 42) whenever that text reads back to the same float;
/// otherwise it is written as the shortest text that does (1000.001, not
/// 1000), so that long runs and fine values lose nothing. The value written
/// is the one held, beyond the ±1e37 that views are limited to ("inf" too).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// Choices of the export options dialog.
struct CsvOptions {
    bool header = true;
    bool timeColumn = true;
    char separator = '\t';
};

/// How the time column counts.
enum class CsvTime {
    Instant,     ///< the instant number
    SampleTime,  ///< instant × sample time, as a 32-bit float
    FirstSignal, ///< the values of a time signal of the data (not among the columns)
};

/// What the export reads of a tab.
struct CsvSource {
    std::vector<std::string> names; ///< short names of the exported signals, in list order
    int32_t instantCount = 0;
    /// Text of exported signal `column` at `instant`, as held (not limited),
    /// as `SignalsModel::getHeldTextAt` gives it; may throw.
    std::function<std::string(std::size_t column, int32_t instant)> value;
    CsvTime time = CsvTime::Instant;
    float sampleTime = 0;
    /// The time signal's text at an instant, for `CsvTime::FirstSignal`.
    std::function<std::string(int32_t instant)> timeValue;
};

/// The text of a 32-bit float as the export writes it (a real value, a
/// time of the sample-time column).
std::string csvNumber(float value);

/// A signal name as the header line writes it: as it is, or in double quotes
/// (a quote doubled) when it holds a tab, comma, semicolon, quote or line
/// break, or starts with a blank, so that it reads back as one column.
///
///     speed, km/h  ->  "speed, km/h"
std::string csvName(const std::string& name);

/// The whole file text.
std::string csvText(const CsvSource& source, const CsvOptions& options);

/// Writes the file safely (a temporary file renamed over it, so a failed
/// export leaves an older file whole). Throws "File NAME is read-only." or
/// "Failed to open NAME for writing: REASON".
void writeCsvFile(const std::string& path, const CsvSource& source, const CsvOptions& options);

/// Writes a file the user named for an export, safely, with the messages above.
void writeExportFile(const std::string& path, const std::string& text);
