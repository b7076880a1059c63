// The delimited text export of a signals tab.

#include "simulation/CsvExport.h"

#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <unistd.h>

// Builds the whole table in memory and only then touches the disk, so a source callback that
// throws leaves an existing file as it was. Signal names pass through the quoting step, while cell
// texts from the source's callbacks are appended unchanged.
std::string csvNumber(float value) {
    return exactText(value);
}

std::string csvName(const std::string& name) {
    // Any of the separators a reader may take, not only the one chosen: a
    // file's first tab, comma or semicolon fixes its separator. A leading
    // blank would be skipped, a quote or line break misread.
    const bool quoted = name.find_first_of("\t,;\"\r\n") != std::string::npos || name.starts_with(' ');
    if (!quoted) {
        return name;
    }
    std::string text = "\"";
    // Doubling each inner quote keeps it from closing the field: a"b becomes "a""b".
    for (const char c : name) {
        text += c;
        if (c == '"') {
            text += '"';
        }
    }
    text += '"';
    return text;
}

std::string csvText(const CsvSource& source, const CsvOptions& options) {
    std::string text;
    // The separator goes before each field but a row's first, so no row ends in one; each row
    // starts with its own `first`.
    auto field = [&](bool& first, const std::string& value) {
        if (!first) {
            text += options.separator;
        }
        first = false;
        text += value;
    };
    if (options.header) {
        bool first = true;
        if (options.timeColumn) {
            field(first, "Time");
        }
        for (const std::string& name : source.names) {
            field(first, csvName(name));
        }
        text += '\n';
    }
    // With no instants, the text is the header line alone, or empty without a header.
    for (int32_t i = 0; i < source.instantCount; ++i) {
        bool first = true;
        if (options.timeColumn) {
            switch (source.time) {
            case CsvTime::FirstSignal:
                // `timeValue` must be set for this choice, since calling an empty std::function
                // throws.
                field(first, source.timeValue(i));
                break;
            case CsvTime::SampleTime:
                // Multiplying afresh for each instant keeps rounding errors from adding up:
                // instant 3 at 0.5 gives 1.5.
                field(first, csvNumber(float(i) * source.sampleTime));
                break;
            case CsvTime::Instant:
                field(first, std::to_string(i));
                break;
            }
        }
        for (std::size_t c = 0; c < source.names.size(); ++c) {
            field(first, source.value(c, i));
        }
        text += '\n';
    }
    return text;
}

void writeCsvFile(const std::string& path, const CsvSource& source, const CsvOptions& options) {
    writeExportFile(path, csvText(source, options));
}

void writeExportFile(const std::string& path, const std::string& text) {
    // A rename over the file needs write permission on its directory, not on the file, so a
    // read-only file would be replaced without this test.
    if (fileExists(path) && ::access(path.c_str(), W_OK) != 0) {
        throw ApplicationException("File " + path + " is read-only.");
    }
    SaveFailure failure;
    if (!tryWriteUserFile(path, text, failure)) {
        throw ApplicationException(saveFailureMessage(path, failure));
    }
}
