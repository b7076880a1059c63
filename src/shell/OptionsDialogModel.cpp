#include "shell/OptionsDialogModel.h"

#include "foundation/ApplicationException.h"
#include "foundation/Options.h"
#include "foundation/Utilities.h"
#include "platform/ScreenDpi.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double cmPerInch = 0.39370078740157479763;

/// A whole-number box's value (read like atol), kept in its range.
int rangedNumber(const std::string& text, int low, int high) {
    return std::clamp<int>(parseLong(text), low, high);
}

int truncated(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    return int(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

} // namespace

std::string convertSizeText(const std::string& text, SizeUnit from, SizeUnit to, int ppi) {
    if (from == to) {
        return text;
    }
    const double v = parseReal(text);
    double converted = v;
    if (from == SizeUnit::Pixels) {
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
    return truncated(parseReal(convertSizeText(text, unit, SizeUnit::Pixels, ppi)));
}

void OptionsDialogModel::setup(Options& options) {
    m_options = &options;
    simulatorSize = toString(options.maxsimulatordatasize >> 20);
    undoSize = toString(options.maxundostacksize >> 10);
    saveFiles = toString(options.savefilesdialogminfiles);
    openLastProject = options.openlastproject;
    const int ppi = ScreenDpi::get();
    width = convertSizeText(toString(options.defaultschematicwidth), SizeUnit::Pixels, m_widthUnit, ppi);
    height = convertSizeText(toString(options.defaultschematicheight), SizeUnit::Pixels, m_heightUnit, ppi);
    gridSize = toString(options.defaultgridsize);
    alignPorts = options.defaultalignports;
    autoValue = options.defaultautovalue;
}

void OptionsDialogModel::setWidthUnit(SizeUnit unit) {
    width = convertSizeText(width, m_widthUnit, unit, ScreenDpi::get());
    m_widthUnit = unit;
}

void OptionsDialogModel::setHeightUnit(SizeUnit unit) {
    height = convertSizeText(height, m_heightUnit, unit, ScreenDpi::get());
    m_heightUnit = unit;
}

void OptionsDialogModel::ok() {
    if (m_options == nullptr) {
        throw internalError("TOptionsDialog::OkButtonClick()", "setup() not called.");
    }
    Options& options = *m_options;
    options.maxsimulatordatasize = rangedNumber(simulatorSize, minBufferMegabytes, maxBufferMegabytes) << 20;
    options.maxundostacksize = rangedNumber(undoSize, minUndoKilobytes, maxUndoKilobytes) << 10;
    options.savefilesdialogminfiles = rangedNumber(saveFiles, minSaveFiles, maxSaveFiles);
    options.openlastproject = openLastProject;
    const int ppi = ScreenDpi::get();
    options.defaultschematicwidth = sizeTextToPixels(width, m_widthUnit, ppi);
    options.defaultschematicheight = sizeTextToPixels(height, m_heightUnit, ppi);
    options.defaultgridsize = rangedNumber(gridSize, minGridSize, maxGridSize);
    options.defaultalignports = alignPorts;
    options.defaultautovalue = autoValue;
}
