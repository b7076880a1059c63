/*
 * Writes the settings of a signals view as XML and reads them back. The writer produces one
 * element, which can stand inside a larger document or, through signalSettingsText, in one of its
 * own; on the way back findSignalSettings locates that element and readSignalSettings turns it
 * into settings. The writer puts a default where a setting is absent, while the reader skips what
 * it cannot use and leaves the setting unset. Element and attribute names must therefore stay the
 * same on both sides.
 */
#include "simulation/SignalSettingsFile.h"

#include "foundation/ApplicationException.h"
#include "foundation/Colours.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"

#include <algorithm>
#include <ostream>
#include <sstream>

void writeSignalSettings(std::ostream& out, const std::string& indent, const SignalViewSettings& settings) {
    const std::string inner = indent + "   ";
    out << indent << "<signalsettings>\n";
    for (const Column& column : settings.columns) {
        out << inner << "<column";
        writeXmlAttribute(out, "type", int32_t(column.type));
        writeXmlAttribute(out, "width", column.width);
        out << "/>\n";
    }
    for (const auto& [name, setting] : settings.signalSettings) {
        out << inner << "<signal";
        writeXmlAttribute(out, "name", name);
        writeXmlAttribute(out, "visible", xmlBool(setting.visible));
        writeXmlAttribute(out, "color", toHexText(int32_t(setting.colour)));
        out << "/>\n";
    }
    for (const auto& [name, value] : settings.forces) {
        out << inner << "<force";
        writeXmlAttribute(out, "name", name);
        writeXmlAttribute(out, "value", value);
        out << "/>\n";
    }
    out << inner << "<rowheight>" << settings.rowHeight.value_or(SignalsView::defaultRowHeight)
        << "</rowheight>\n";
    // An unset path is written as "/" and so comes back as a set one. The text is escaped because
    // a path may contain characters such as "&".
    out << inner << "<path>" << xmlEscape(settings.path.value_or("/")) << "</path>\n";
    out << inner << "<view>" << (settings.joint.value_or(false) ? "joint" : "split") << "</view>\n";
    out << indent << "</signalsettings>\n";
}

std::string signalSettingsText(const SignalViewSettings& settings) {
    std::ostringstream out;
    out << "<quentafile version=\"1.0\">\n";
    writeSignalSettings(out, "   ", settings);
    out << "</quentafile>\n";
    return out.str();
}

SignalViewSettings readSignalSettings(const XmlElement& element) {
    SignalViewSettings settings;
    for (const std::unique_ptr<XmlNode>& node : element.children()) {
        const XmlElement* child = node->asElement();
        if (!child) {
            continue;
        }
        const std::string& name = child->getName();
        if (name == "column") {
            const int32_t type = parseLong(child->getValue("@type"));
            // Tested before the cast, so that only known column types get in. Display is the
            // highest number accepted: a type added after it would be skipped here.
            if (type < 0 || type > int32_t(ColumnType::Display)) {
                continue;
            }
            // A width out of range is corrected and the column kept: -5 becomes 0.
            const int32_t width = std::clamp(parseLong(child->getValue("@width")), 0, maxSettingsColumnWidth);
            settings.columns.push_back({ColumnType(type), width});
        } else if (name == "signal") {
            // A name that occurs twice keeps one entry, with the values of the later element.
            SignalSetting& setting = settings.signalSettings[child->getValue("@name")];
            // Any other text than "true" hides the signal, "1" included.
            setting.visible = child->getValue("@visible") == "true";
            setting.colour = SignalColour(parseHex(child->getValue("@color")));
        } else if (name == "force") {
            settings.forces[child->getValue("@name")] = child->getValue("@value");
        } else if (name == "rowheight") {
            const int32_t height = parseLong(child->getText());
            // Zero or less leaves the height unset, whereas one that is too large is cut to the
            // maximum.
            if (height > 0) {
                settings.rowHeight = std::min(height, SignalsView::maxRowHeight);
            }
        } else if (name == "path") {
            std::string path = child->getText();
            if (!path.empty()) {
                settings.path = std::move(path);
            }
        } else if (name == "view") {
            const std::string view = child->getText();
            // An unknown word leaves the choice unset, which differs from "split", stored as
            // false.
            if (view == "joint" || view == "split") {
                settings.joint = view == "joint";
            }
        }
    }
    return settings;
}

const XmlElement& findSignalSettings(const XmlElement& document, const std::string& fileName) {
    const XmlElement* settings = document.getChildElement("signalsettings");
    if (!settings) {
        throw ApplicationException(fileName + " contains no signal settings.");
    }
    // The reference leads into the document, which must outlive its use.
    return *settings;
}
