/*
 * Reads, writes and draws one port of a block. XML words and enum values are matched through two
 * word tables: readXml searches them, and writeXml indexes them through portKindName and
 * symbolName. For drawing, draw works out the connection point and hands the port's state to
 * drawPin, which works from its arguments alone.
 */
#include "library/Port.h"

#include "foundation/Log.h"
#include "foundation/Xml.h"
#include "platform/Geometry.h"

#include <array>
#include <ostream>
#include <string_view>

namespace {

// The position of a word is the numeric value of its PortKind, so the order here must follow the
// enum.
constexpr std::array<const char*, 4> kindWords = {"input", "output", "inout", "acausal"};

// Indexed by the value of PortSymbol in both directions; moving a word would change the meaning of
// stored ports.
constexpr std::array<const char*, 21> symbolWords = {
    "none",        "circle",   "lowout", "lowin",       "analog",    "nonlogic",      "digital",
    "arrowin",     "arrowout", "shift",  "postponed",   "collector", "collectorpull", "emitter",
    "emitterpull", "clock",    "hiz",    "highcurrent", "pulse",     "schmitt",       "open"};

Position defaultDir(PortKind kind) {
    return kind == PortKind::Output ? Position::Right : Position::Left;
}

// A missing attribute or an unknown word gives None and raises no error, unlike an unknown port
// kind.
PortSymbol symbolFromWord(const std::string& word) {
    for (std::size_t i = 0; i < symbolWords.size(); ++i) {
        if (word == symbolWords[i]) {
            return static_cast<PortSymbol>(i);
        }
    }
    return PortSymbol::None;
}

} // namespace

// The range test keeps a value outside the enum from reading past the table. readXml refuses the
// word "unknown".
const char* portKindName(PortKind kind) {
    const auto index = static_cast<int32_t>(kind);
    return index >= 0 && index < static_cast<int32_t>(kindWords.size()) ? kindWords[index] : "unknown";
}

Port::Port(std::string name, std::string type, PortKind kind, int32_t x, int32_t y)
    : m_name(std::move(name)), m_type(std::move(type)), m_kind(kind), m_dir(defaultDir(kind)), m_x(x),
      m_y(y) {}

Port::Port(const XmlElement& element) {
    readXml(element);
}

// Side 0 is inside and 1 is outside; any other side is ignored here and reads as None in
// getSymbol.
void Port::setSymbol(PortSymbol symbol, int side) {
    if (side == 0) {
        m_symInside = symbol;
    } else if (side == 1) {
        m_symOutside = symbol;
    }
}

PortSymbol Port::getSymbol(int side) const {
    if (side == 0) {
        return m_symInside;
    }
    if (side == 1) {
        return m_symOutside;
    }
    return PortSymbol::None;
}

// An outside symbol pushes the connection point 8 units away from the block: a right-hand port at
// x = 50 connects at 58, a left-hand one at 0 connects at -8. The sum is made in 64 bits and
// saturated, so it can not overflow near the ends of the int32_t range.
int32_t Port::getConnectX() const {
    if (m_symOutside == PortSymbol::None) {
        return m_x;
    }
    if (m_dir == Position::Left) {
        return saturateToInt(int64_t{m_x} - 8);
    }
    if (m_dir == Position::Right) {
        return saturateToInt(int64_t{m_x} + 8);
    }
    return m_x;
}

// The counterpart for vertical ports. Y grows downwards, so Up subtracts the 8 units and Down adds
// them.
int32_t Port::getConnectY() const {
    if (m_symOutside == PortSymbol::None) {
        return m_y;
    }
    if (m_dir == Position::Up) {
        return saturateToInt(int64_t{m_y} - 8);
    }
    if (m_dir == Position::Down) {
        return saturateToInt(int64_t{m_y} + 8);
    }
    return m_y;
}

void Port::draw(Canvas& canvas, const DrawParams& params) const {
    drawPin(canvas, params, m_x, m_y, getConnectX(), getConnectY(), m_dir, m_symInside, m_symOutside, 0);
}

void Port::drawPin(Canvas& canvas, const DrawParams& d, int32_t x, int32_t y, int32_t connectX,
                   int32_t connectY, Position dir, PortSymbol inside, PortSymbol outside, Color color) {
    const int32_t sx = d.toScreenX(x);
    const int32_t sy = d.toScreenY(y);
    // Only the distance between port and connection point is scaled, then added to the port's
    // screen position: 8 units at a scale of 2 are 16 pixels. Subtracting in 64 bits avoids
    // overflow.
    const int32_t px = truncateToInt(sx + static_cast<double>(int64_t{connectX} - x) * d.unitScale);
    const int32_t py = truncateToInt(sy + static_cast<double>(int64_t{connectY} - y) * d.unitScale);

    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(0xFFFFFF);
    canvas.setPenWidth(d.overridePenWidth ? d.penWidth : truncateToInt(d.unitScale));
    canvas.setPenColor(d.overrideLineColor ? d.lineColor : color);

    // The pin line starts at the connection point and runs 5 units outwards. With an outside
    // symbol on a right-hand port at x = 50 it covers 58 to 63 and leaves the 8 units before it
    // free.
    const double length = 5.0 * d.unitScale;
    canvas.moveTo(px, py);
    switch (dir) {
    case Position::Up:
        canvas.lineTo(px, truncateToInt(py - length));
        break;
    case Position::Left:
        canvas.lineTo(truncateToInt(px - length), py);
        break;
    case Position::Right:
        canvas.lineTo(truncateToInt(px + length), py);
        break;
    case Position::Down:
        canvas.lineTo(px, truncateToInt(py + length));
        break;
    default:
        break;
    }

    // Symbols are placed by the port's own position, not the connection point, and come after the
    // line, so they cover it where the two meet.
    if (inside != PortSymbol::None) {
        drawPortSymbol(canvas, d, x, y, dir, inside);
    }
    if (outside != PortSymbol::None) {
        drawPortSymbol(canvas, d, x, y, dir, outside);
    }
}

// Symbols, description and doc are written only when set; readXml takes their absence as None or
// empty text.
void Port::writeXml(std::ostream& out, const std::string& indent) const {
    out << indent << "<port name=\"" << xmlEscape(m_name) << "\" type=\"" << xmlEscape(m_type) << "\" x=\""
        << m_x << "\" y=\"" << m_y << "\" kind=\"" << portKindName(m_kind) << '"';
    if (m_symInside != PortSymbol::None) {
        out << " symInside=\"" << symbolName(m_symInside) << '"';
    }
    if (m_symOutside != PortSymbol::None) {
        out << " symOutside=\"" << symbolName(m_symOutside) << '"';
    }
    if (!m_description.empty()) {
        out << " description=\"" << xmlEscape(m_description) << '"';
    }
    out << " dir=\"" << positionName(m_dir) << '"';
    if (m_doc.empty()) {
        out << "/>\n";
        return;
    }
    out << ">\n" << indent << "   <doc>" << xmlEscape(m_doc) << "</doc>\n" << indent << "</port>\n";
}

void Port::readXml(const XmlElement& element) {
    m_name = element.getValue("@name");
    m_type = element.getValue("@type");
    m_x = element.getInt("@x");
    m_y = element.getInt("@y");

    const std::string kindWord = element.getValue("@kind");
    bool kindKnown = false;
    for (std::size_t i = 0; i < kindWords.size(); ++i) {
        if (kindWord == kindWords[i]) {
            m_kind = static_cast<PortKind>(i);
            kindKnown = true;
        }
    }
    m_symInside = symbolFromWord(element.getValue("@symInside"));
    m_symOutside = symbolFromWord(element.getValue("@symOutside"));
    m_description = element.getValue("@description");
    // Thrown only after the fields above are set, so a failed read of an existing port leaves it
    // partly changed, with its old kind.
    if (!kindKnown) {
        throw ApplicationException("Unknown port kind " + kindWord + ".");
    }

    const std::string dirWord = element.getValue("@dir");
    // Must follow the kind, which decides the default: right for an output, left for the rest.
    m_dir = dirWord.empty() ? defaultDir(m_kind) : positionFromWord(dirWord);

    const XmlElement* doc = element.getChildElement("doc");
    m_doc = doc != nullptr ? doc->getText() : std::string();
}

const char* Port::symbolName(PortSymbol symbol) {
    const auto index = static_cast<int32_t>(symbol);
    return index >= 0 && index < static_cast<int32_t>(symbolWords.size()) ? symbolWords[index] : "none";
}
