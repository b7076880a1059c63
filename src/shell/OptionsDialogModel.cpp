// The options dialog's state and rules without widgets.

#include "shell/OptionsDialogModel.h"

#include "foundation/ApplicationException.h"
#include "foundation/Options.h"
#include "foundation/Numbers.h"
#include "foundation/NumberText.h"
#include "foundation/Text.h"
#include "platform/ScreenDpi.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Moves the options between the user's record and the texts of the dialog's boxes, converting
// sizes between pixels, inches and centimetres. setup fills the texts and takes a snapshot of
// them; the dialog then edits the public fields, and the unit setters convert the size texts in
// place. ok runs check first and then writes the boxes that differ from the snapshot, while the
// check boxes are written regardless. The record passed to setup is held by pointer and has to
// outlive the last call of ok.
constexpr double cmPerInch = 0.39370078740157479763;

/// A whole-number box's value: its whole text, within its range.
std::optional<int> wholeNumberIn(const std::string& text, int low, int high) {
    const std::optional<long long> value = parseWholeNumberText(text);
    // The range is tested on the long long, before the narrowing to int, so a huge number is
    // refused rather than wrapped into the range.
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return int(*value);
}

std::string unitName(SizeUnit unit) {
    return unit == SizeUnit::Inches ? "inches" : unit == SizeUnit::Centimetres ? "cm" : "pixels";
}

/// A sheet size in pixels shown in `unit`, to the hundredth inward.
std::string sheetLimitText(int pixels, SizeUnit unit, int ppi, bool lower) {
    if (unit == SizeUnit::Pixels) {
        return toString(pixels);
    }
    const double inches = double(pixels) / ppi;
    // cmPerInch holds 1/2.54, the inches in one centimetre, so dividing by it turns inches into
    // centimetres. The factor 100 makes the hundredths whole for the rounding below.
    const double value = (unit == SizeUnit::Inches ? inches : inches / cmPerInch) * 100;
    // Rounding inward keeps the limit named in a message from lying outside the range: 32 pixels
    // at 96 ppi are 0.3333 inches, shown as 0.34. The 1e-9 stops a floating-point remainder from
    // moving an exact hundredth one step further.
    return toString((lower ? std::ceil(value - 1e-9) : std::floor(value + 1e-9)) / 100);
}

int truncated(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined.
    return int(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

} // namespace

std::string convertSizeText(const std::string& text, SizeUnit from, SizeUnit to, int ppi) {
    // The same unit returns the text untouched, without parsing or rounding it.
    if (from == to) {
        return text;
    }
    const double v = parseReal(text);
    double converted = v;
    if (from == SizeUnit::Pixels) {
        // Rounds in hundredths of the target unit: 903 pixels at 96 ppi give 940.625, so 941 and
        // 9.41 inches, or 2389.19, so 23.89 cm.
        converted = std::round(v * (to == SizeUnit::Inches ? 100.0 : 254.0) / ppi) * 0.01;
    } else if (to == SizeUnit::Pixels) {
        converted = std::round(ppi * v * (from == SizeUnit::Inches ? 1.0 : cmPerInch));
    } else if (from == SizeUnit::Inches) {
        converted = std::round(v * 254) * 0.01;
    } else {
        converted = std::round(v * 100 * cmPerInch) * 0.01;
    }
    return toString(converted);
}

int sizeTextToPixels(const std::string& text, SizeUnit unit, int ppi) {
    // Only a text already in pixels can still have a fraction here, and it is cut off: "100.7"
    // gives 100. The other units were rounded by the conversion.
    return truncated(parseReal(convertSizeText(text, unit, SizeUnit::Pixels, ppi)));
}

void OptionsDialogModel::setup(Options& options) {
    m_options = &options;
    simulatorSize = toString(options.maxsimulatordatasize >> 20);
    undoSize = toString(options.maxundostacksize >> 10);
    saveFiles = toString(options.savefilesdialogminfiles);
    openLastProject = options.openlastproject;
    const int ppi = ScreenDpi::get();
    // The units are those left from the last use, so the stored pixels may be shown in inches or
    // centimetres at once.
    width = convertSizeText(toString(options.defaultschematicwidth), SizeUnit::Pixels, m_widthUnit, ppi);
    height = convertSizeText(toString(options.defaultschematicheight), SizeUnit::Pixels, m_heightUnit, ppi);
    gridSize = toString(options.defaultgridsize);
    alignPorts = options.defaultalignports;
    autoValue = options.defaultautovalue;
    // Taken last, when every box has its text; ok compares against this snapshot to find what the
    // user changed.
    m_shown = boxes();
}

OptionsDialogModel::Boxes OptionsDialogModel::boxes() const {
    // The order has to follow the declaration of Boxes: six neighbours are strings, so a swapped
    // pair would still compile.
    return {simulatorSize, undoSize, saveFiles, width, height, gridSize, m_widthUnit, m_heightUnit};
}

void OptionsDialogModel::setWidthUnit(SizeUnit unit) {
    // The text is converted while m_widthUnit still names the old unit. m_shown is left alone, so
    // ok sees the change of unit.
    width = convertSizeText(width, m_widthUnit, unit, ScreenDpi::get());
    m_widthUnit = unit;
}

void OptionsDialogModel::setHeightUnit(SizeUnit unit) {
    height = convertSizeText(height, m_heightUnit, unit, ScreenDpi::get());
    m_heightUnit = unit;
}

std::optional<OptionsDialogModel::Refusal> OptionsDialogModel::check() const {
    struct Whole {
        Field field;
        const std::string& text;
        const char* label;
        int low, high;
        const char* unit;
    };
    const Whole wholes[] = {
        {Field::SimulatorSize, simulatorSize, "Maximum signals data buffer size", minBufferMegabytes,
         maxBufferMegabytes, " MB"},
        {Field::UndoSize, undoSize, "Maximum undo stack size", minUndoKilobytes, maxUndoKilobytes, " KB"},
        {Field::SaveFiles, saveFiles, "Minimum files in common save dialog", minSaveFiles, maxSaveFiles, ""},
    };
    auto wholeRefusal = [](const Whole& box) -> std::optional<Refusal> {
        if (wholeNumberIn(box.text, box.low, box.high)) {
            return std::nullopt;
        }
        return Refusal{box.field, std::string(box.label) + " must be a whole number from " + toString(box.low) +
                                      " to " + toString(box.high) + box.unit + "."};
    };
    for (const Whole& box : wholes) {
        if (std::optional<Refusal> refusal = wholeRefusal(box)) {
            return refusal;
        }
    }
    const int ppi = ScreenDpi::get();
    struct Size {
        Field field;
        const std::string& text;
        const char* label;
        SizeUnit unit;
    };
    for (const Size& box : {Size{Field::Width, width, "Width", m_widthUnit},
                            Size{Field::Height, height, "Height", m_heightUnit}}) {
        // A text that is no number becomes -1, which falls below the minimum and so gets the same
        // message as a size out of range.
        const int pixels = parseNumberText(box.text) ? sizeTextToPixels(box.text, box.unit, ppi) : -1;
        // The range is tested on the converted pixels, the same value ok stores, and not on the
        // number in the box.
        if (pixels < Options::minSheetSize || pixels > Options::maxSheetSize) {
            return Refusal{box.field, std::string(box.label) + " must be a number from " +
                                          sheetLimitText(Options::minSheetSize, box.unit, ppi, true) + " to " +
                                          sheetLimitText(Options::maxSheetSize, box.unit, ppi, false) + " " +
                                          unitName(box.unit) + "."};
        }
    }
    // The grid size is checked apart from the other whole numbers because its box comes after the
    // two sizes, and the first refused box is the one reported.
    return wholeRefusal({Field::GridSize, gridSize, "Grid Size", minGridSize, maxGridSize, ""});
}

void OptionsDialogModel::ok() {
    if (m_options == nullptr) {
        throw internalError("TOptionsDialog::OkButtonClick()", "setup() not called.");
    }
    // Checking every box before the first write keeps the record unchanged on a refusal. It also
    // guarantees that the wholeNumberIn results dereferenced below hold a value.
    if (const std::optional<Refusal> refusal = check()) {
        throw ApplicationException(refusal->message);
    }
    Options& options = *m_options;
    const Boxes& shown = m_shown;
    if (simulatorSize != shown.simulatorSize) {
        options.maxsimulatordatasize = *wholeNumberIn(simulatorSize, minBufferMegabytes, maxBufferMegabytes)
                                       << 20;
    }
    // Comparing the texts preserves what the box cannot show: 1000000 bytes appear as 976, and
    // writing that back would store 999424.
    if (undoSize != shown.undoSize) {
        options.maxundostacksize = *wholeNumberIn(undoSize, minUndoKilobytes, maxUndoKilobytes) << 10;
    }
    if (saveFiles != shown.saveFiles) {
        options.savefilesdialogminfiles = *wholeNumberIn(saveFiles, minSaveFiles, maxSaveFiles);
    }
    options.openlastproject = openLastProject;
    const int ppi = ScreenDpi::get();
    // A size shown in another unit than at setup was converted, so it is new.
    if (width != shown.width || m_widthUnit != shown.widthUnit) {
        options.defaultschematicwidth = sizeTextToPixels(width, m_widthUnit, ppi);
    }
    if (height != shown.height || m_heightUnit != shown.heightUnit) {
        options.defaultschematicheight = sizeTextToPixels(height, m_heightUnit, ppi);
    }
    if (gridSize != shown.gridSize) {
        options.defaultgridsize = *wholeNumberIn(gridSize, minGridSize, maxGridSize);
    }
    options.defaultalignports = alignPorts;
    options.defaultautovalue = autoValue;
    // Renews the snapshot, so that another ok without a new setup writes only the boxes edited
    // since this one.
    m_shown = boxes();
}
