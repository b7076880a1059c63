// Port instances: the ports of one placed block.

#include "schematic/PortInstance.h"

#include "compiler/Types.h"
#include "foundation/Log.h"
#include "foundation/Xml.h"
#include "platform/Geometry.h"
#include "schematic/BlockInstance.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace {

// The match is exact and case-sensitive. Any other word gives unknownPortKind rather than an
// error, so an element with an unfamiliar kind still reads. An empty kind does not reach this from
// readStored, which takes the port's own kind instead.
PortKind kindFromWord(const std::string& word) {
    if (word == "input") {
        return PortKind::Input;
    }
    if (word == "output") {
        return PortKind::Output;
    }
    if (word == "inout") {
        return PortKind::Inout;
    }
    if (word == "acausal") {
        return PortKind::Acausal;
    }
    return unknownPortKind;
}

} // namespace

// Copies the port's geometry, type, side and kind, so that this instance can come to differ from
// its port without changing it. The port is shared; the owner is a plain pointer that may be null,
// which the methods using it check.
PortInstance::PortInstance(std::string name, std::shared_ptr<Port> port, BlockInstance* owner)
    : SchematicElement(std::move(name)), m_owner(owner), m_port(std::move(port)) {
    // The check has to look at the member: the parameter was moved from in the initialiser list
    // and is empty by now.
    if (m_port == nullptr) {
        throw internalError("PortInstance::PortInstance(string...)", "port is null.");
    }
    m_x = m_port->getX();
    m_y = m_port->getY();
    m_conX = m_port->getConnectX();
    m_conY = m_port->getConnectY();
    m_type = m_port->getType();
    m_dir = m_port->getDir();
    m_kind = m_port->getKind();
}

// The name comes from the caller and is not read from the element. The port must be set before
// readStored runs, since that falls back on it for each value the element leaves out.
PortInstance::PortInstance(const XmlElement& element, std::string name, std::shared_ptr<Port> port,
                           BlockInstance* owner)
    : SchematicElement(std::move(name)), m_owner(owner), m_port(std::move(port)) {
    if (m_port == nullptr) {
        throw internalError("PortInstance::PortInstance(XmlNode*...)", "port is null.");
    }
    readStored(element);
}

// Counterpart of writeXml, which leaves out what equals its default. The pin is read first because
// a missing wire end takes the pin's coordinate: x="10" without conx gives a wire end at 10. An
// empty type, dir or kind counts as missing and takes the port's value.
void PortInstance::readStored(const XmlElement& element) {
    m_x = element.getInt("@x");
    m_y = element.getInt("@y");
    // A wire end stored as 0 is a real 0, not a missing value.
    m_conX = element.hasAttribute("conx") ? element.getInt("@conx") : m_x;
    m_conY = element.hasAttribute("cony") ? element.getInt("@cony") : m_y;
    const std::string type = element.getValue("@type");
    m_type = type.empty() ? m_port->getType() : type;
    const std::string dir = element.getValue("@dir");
    m_dir = dir.empty() ? m_port->getDir() : positionFromWord(dir);
    const std::string kind = element.getValue("@kind");
    m_kind = kind.empty() ? m_port->getKind() : kindFromWord(kind);
}

// Moves the wire end by the same distance as the pin. It must be computed before m_x and m_y
// change, since it needs the old pin: pin 10 and wire end 2 moved to x = 30 give 2 + 30 - 10 = 22.
// The sum is taken in 64 bits and then limited to the int32_t range.
void PortInstance::setPosition(int32_t x, int32_t y) {
    m_conX = saturateToInt(int64_t{m_conX} + x - m_x);
    m_conY = saturateToInt(int64_t{m_conY} + y - m_y);
    m_x = x;
    m_y = y;
}

// Changes the type of this instance alone; the shared port keeps its own, and writeXml stores the
// difference. A port without an owner is refused like one on any other block.
void PortInstance::setType(const std::string& type) {
    if (m_owner == nullptr || !(m_owner->isGenericInput() || m_owner->isGenericOutput())) {
        throw ApplicationException("PortInstance::setType(): Only allowed on Input and Output.");
    }
    m_type = type;
}

// While shown, the hint text replaces the port name in draw and its colour goes before every
// other, but only on screen.
void PortInstance::setHint(bool show, const std::string& text, Color colour) {
    m_hintShown = show;
    m_hintText = text;
    m_hintColour = colour;
}

// Returns a reference, so a port without an owner needs a string that outlives the call.
const std::string& PortInstance::getInstanceName() const {
    static const std::string none;
    return m_owner != nullptr ? m_owner->getName() : none;
}

// Only the pin goes through the owner's placement; the way from pin to wire end is added unscaled,
// so it keeps its length at any block scale. With m_x = 32, m_conX = 40 and the pin placed at 164,
// the wire end lies at 172.
int32_t PortInstance::getConnectionX() const {
    const int32_t pin = m_owner != nullptr ? m_owner->toSchematicX(m_x) : m_x;
    return saturateToInt(int64_t{pin} + m_conX - m_x);
}

int32_t PortInstance::getConnectionY() const {
    const int32_t pin = m_owner != nullptr ? m_owner->toSchematicY(m_y) : m_y;
    return saturateToInt(int64_t{pin} + m_conY - m_y);
}

// Tests the wire end, not the pin, within 5 units either way, borders included: an end at x = 172
// takes 167 to 177. The differences are taken in 64 bits so that far-off coordinates cannot
// overflow.
SchematicElement* PortInstance::hitTest(int32_t x, int32_t y) {
    if (std::abs(int64_t{x} - getConnectionX()) <= 5 && std::abs(int64_t{y} - getConnectionY()) <= 5) {
        return this;
    }
    return nullptr;
}

// A port of an input block gives the block's bare name. Port o of another block U1 gives "U1_o_".
std::string PortInstance::getDefaultConnectionName() const {
    if (m_owner != nullptr && m_owner->isInput()) {
        return m_owner->getName();
    }
    return getInstanceName() + "_" + m_name + "_";
}

// Sorts the two ports into output and input first, so the answer does not depend on which one is
// asked. `message` is written only on refusal and otherwise keeps what it held.
bool PortInstance::canConnect(const PortInstance& other, std::string& message) const {
    const PortInstance* output = nullptr;
    const PortInstance* input = nullptr;
    if (m_kind == PortKind::Input && other.m_kind == PortKind::Output) {
        output = &other;
        input = this;
    } else if (m_kind == PortKind::Output && other.m_kind == PortKind::Input) {
        output = this;
        input = &other;
    } else if (m_kind == PortKind::Input && other.m_kind == PortKind::Input) {
        message = "Both are input ports";
        return false;
    } else if (m_kind == PortKind::Output && other.m_kind == PortKind::Output) {
        message = "Both are output ports";
        return false;
    } else {
        // A pair with an inout, acausal or unknown kind is accepted without comparing types.
        return true;
    }
    std::string common;
    if (unifyTypes(output->m_type, input->m_type, common)) {
        return true;
    }
    message = "Incompatible types: " + output->m_type + " -> " + input->m_type;
    return false;
}

bool PortInstance::canConnect(const PortInstance& other) const {
    std::string message;
    return canConnect(other, message);
}

void PortInstance::draw(Canvas& canvas, const SchematicDrawParams& params) {
    const double u = params.unitScale;
    // Highlighting shows on screen only; other output draws the port in its normal colour.
    const bool lit = m_highlighted && params.onScreen;
    Port::drawPin(canvas, params, m_x, m_y, m_conX, m_conY, m_dir, m_port->getSymbol(0), m_port->getSymbol(1),
                  lit ? schematicBlue : schematicBlack);

    const int32_t sx = params.toScreenX(m_x);
    const int32_t sy = params.toScreenY(m_y);
    if (lit) {
        // The box is centred on the wire end, whose offset grows with the unit scale, while its
        // half width stays 5 at every zoom. At u = 2 an offset of 8 puts the centre 16 from the
        // pin.
        const double cx = sx + static_cast<double>(m_conX - int64_t{m_x}) * u;
        const double cy = sy + static_cast<double>(m_conY - int64_t{m_y}) * u;
        canvas.setBrushStyle(BrushStyle::Clear);
        canvas.setPenColor(schematicBlue);
        canvas.rectangle(truncateToInt(cx - 5), truncateToInt(cy - 5), truncateToInt(cx + 5),
                         truncateToInt(cy + 5));
    }

    const bool ownerShowsNames = m_owner != nullptr && m_owner->getShowPortNames();
    const bool namesInside = m_owner != nullptr && m_owner->getPortNamesInside();
    const bool hasInsideSymbol = m_port->getSymbol(0) != PortSymbol::None;

    // The hint's colour wins over the override, and that over the highlight. The description
    // further down uses the same colour.
    Color colour = schematicBlack;
    if (params.onScreen) {
        if (m_hintShown) {
            colour = m_hintColour;
        } else if (params.overrideLineColor) {
            colour = params.lineColor;
        } else if (m_highlighted) {
            colour = schematicBlue;
        }
    }

    // A hint or highlight shows the text on screen even where port names are hidden. Otherwise
    // both the owner and the drawing parameters must allow names.
    if (((m_hintShown || m_highlighted) && params.onScreen) || (ownerShowsNames && params.showPortNames)) {
        const std::string& text = m_hintShown && params.onScreen ? m_hintText : m_name;
        canvas.setFontHeight(truncateToInt(-static_cast<double>(params.portTextHeight) * u));
        canvas.setFontColor(colour);
        const Size extent = canvas.textExtent(text);
        const int32_t w = extent.cx;
        const int32_t h = extent.cy;
        // The wire end, its offset added without unitScale.
        const double cx = sx + static_cast<double>(m_conX - int64_t{m_x});
        const double cy = sy + static_cast<double>(m_conY - int64_t{m_y});
        const double inner = hasInsideSymbol ? 1.0 : 0.0;
        double left = 0;
        double top = 0;
        // Inside names go to the side of the pin opposite to m_dir, clear of an inside symbol: for
        // Left at u = 1 the text starts 3 right of the pin, or 11 with a symbol.
        if (namesInside) {
            switch (m_dir) {
            case Position::Up:
                left = sx - w / 2;
                top = sy + 2 * u + inner * 7 * u;
                break;
            case Position::Left:
                left = sx + 3 * u + inner * 8 * u;
                top = sy - h / 2;
                break;
            case Position::Right:
                left = sx - w - 2 * u - inner * 7 * u;
                top = sy - h / 2;
                break;
            case Position::Down:
                left = sx - w / 2;
                top = sy - h - 2 * u - inner * 7 * u;
                break;
            default: // No side to stand on: centred on the pin.
                left = sx - w / 2;
                top = sy - h / 2;
                break;
            }
        } else {
            // Outside names start from the wire end and stand beside the wire rather than on it:
            // to its right for Up and Down, above it for Left and Right.
            switch (m_dir) {
            case Position::Up:
                left = cx + 2 * u;
                top = cy - h - 2 * u;
                break;
            case Position::Left:
                left = cx - w - 2 * u;
                top = cy - h;
                break;
            case Position::Down:
                left = cx + 2 * u;
                top = cy + 2 * u;
                break;
            default: // Right, and the sides without a rule: beside the wire end.
                left = cx + 2 * u;
                top = cy - h;
                break;
            }
        }
        canvas.textOut(truncateToInt(left), truncateToInt(top), text);
    }

    const std::string& description = m_port->getDescription();
    if (description.empty() || (namesInside && ownerShowsNames)) {
        return;
    }
    // The font is set again because the name block above may have been skipped, and the extent
    // measured next depends on it.
    canvas.setFontHeight(truncateToInt(-static_cast<double>(params.portTextHeight) * u));
    canvas.setFontColor(colour);
    const Size extent = canvas.textExtent(description);
    const int32_t w = extent.cx;
    const int32_t h = extent.cy;
    // Starts centred on the pin; the switch then shifts one axis only, into the block, by 2 units
    // or by 9 to clear an inside symbol. A direction without a case stays centred.
    const double k = (hasInsideSymbol ? 9.0 : 2.0) * u;
    double left = sx - w / 2;
    double top = sy - h / 2;
    switch (m_dir) {
    case Position::Up:
        top = sy + k;
        break;
    case Position::Left:
        left = sx + k;
        break;
    case Position::Right:
        left = sx - w - k;
        break;
    case Position::Down:
        top = sy - h - k;
        break;
    default:
        break;
    }
    canvas.textOut(truncateToInt(left), truncateToInt(top), description);
}

// Position is always written, the rest only where it differs from what readStored would fill in. A
// type, kind or side left out is therefore taken from the port as it is when the element is next
// read.
void PortInstance::writeXml(std::ostream& out, const std::string& indent) const {
    out << indent << "<pinstance name=\"" << xmlEscape(m_name) << "\" port=\"" << xmlEscape(m_port->getName())
        << "\" x=\"" << m_x << "\" y=\"" << m_y << '"';
    if (m_conX != m_x) {
        out << " conx=\"" << m_conX << '"';
    }
    if (m_conY != m_y) {
        out << " cony=\"" << m_conY << '"';
    }
    if (m_type != m_port->getType()) {
        out << " type=\"" << xmlEscape(m_type) << '"';
    }
    if (m_kind != m_port->getKind()) {
        out << " kind=\"" << portKindName(m_kind) << '"';
    }
    if (m_dir != m_port->getDir()) {
        out << " dir=\"" << positionName(m_dir) << '"';
    }
    out << "/>\n";
}
