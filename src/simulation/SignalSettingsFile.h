#pragma once
/// The signal-view settings file (".tvg"): how a signals tab is set up, its
/// columns, the display flag and colour of every signal it has a setting
/// for, the stored force values, the row height, the node path and the view.
///
///     <quentafile version="1.0">
///        <signalsettings>
///           <column type="0" width="193"/>
///           <signal name="ctrl/x" visible="true" color="0x000000FF"/>
///           <force name="y" value="3"/>
///           <rowheight>16</rowheight>
///           <path>/</path>
///           <view>split</view>
///        </signalsettings>
///     </quentafile>
///
/// Column types: 0 Signal, 1 Type, 2 Value, 3 Force, 4 Display. Names and
/// values are escaped like every XML text of the program, so any name reads
/// back the same.
///
/// Reading never fails on content: missing attributes and elements take
/// defaults (not visible, black, no change), numbers are the leading decimal
/// integer of their text (0 when there is none), widths and row heights are
/// brought inside sane bounds, and column types outside 0 to 4 are skipped.

#include "simulation/SignalsView.h"

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

class XmlElement;

struct SignalViewSettings {
    std::vector<Column> columns;
    std::map<std::string, SignalSetting> signalSettings;
    std::map<std::string, std::string> forces;
    /// Unset: the file leaves the tab's value (a missing or non-positive row
    /// height, an empty path, a view other than "joint" or "split").
    std::optional<int32_t> rowHeight;
    std::optional<std::string> path;
    std::optional<bool> joint;
};

/// Column widths read from a file are bounded by this.
constexpr int32_t maxSettingsColumnWidth = 4000;

/// The "signalsettings" element's lines, each begun with `indent`; its
/// children are indented three blanks further. Optional fields left unset
/// are written as the defaults (16, "/", split).
void writeSignalSettings(std::ostream& out, const std::string& indent, const SignalViewSettings& settings);
/// The whole file: the root element around the settings.
std::string signalSettingsText(const SignalViewSettings& settings);
SignalViewSettings readSignalSettings(const XmlElement& element);
/// The first "signalsettings" child of a loaded document; throws
/// ApplicationException "NAME contains no signal settings." without one.
const XmlElement& findSignalSettings(const XmlElement& document, const std::string& fileName);
