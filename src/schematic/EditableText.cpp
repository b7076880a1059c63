// Texts on a schematic that the user edits in place.

#include "schematic/EditableText.h"

#include "foundation/Colours.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "platform/Geometry.h"
#include "platform/ScreenDpi.h"

#include <algorithm>
#include <ostream>

EditableText::EditableText(SchematicElement* owner) : SchematicElement(unsetText), m_owner(owner) {
    // A label stays hidden until its owner's draw places and shows it.
    m_visible = owner == nullptr;
}

EditableText::EditableText(SchematicElement* owner, const XmlElement& element) : EditableText(owner) {
    m_x = element.getInt("@x");
    m_y = element.getInt("@y");
    m_height = element.getInt("@height");
    // A stored height wins; otherwise a font size in points becomes pixels, 72 points to the inch:
    // size 12 at 96 pixels per inch gives 12 * 96 / 72 = 16. The product is formed in 64 bits, so
    // a large size cannot overflow it.
    if (m_height == 0) {
        m_height = saturateToInt(static_cast<int64_t>(element.getInt("@size")) * ScreenDpi::get() / 72);
    }
    // With neither height nor size given, or a size that comes to 0, the text gets 10, the height
    // a new text starts with.
    if (m_height == 0) {
        m_height = 10;
    }
    const std::string dir = element.getValue("@dir");
    m_dir = dir.empty() ? Position::Middle : positionFromWord(dir);
    m_font = element.getValue("@font");
    const std::string colour = element.getValue("@color");
    m_colour = colour.empty() ? schematicGreen : static_cast<Color>(parseHex(colour));
    // Without content the name keeps the unset text that the delegated constructor gave it.
    if (!element.children().empty()) {
        m_name = element.getChildText(0);
    }
}

SchematicElement* EditableText::hitTest(int32_t x, int32_t y) {
    if (m_visible && x >= m_left && x <= m_right && y >= m_top && y <= m_bottom) {
        return this;
    }
    return nullptr;
}

void EditableText::draw(Canvas& canvas, const SchematicDrawParams& params) {
    const double u = params.unitScale;
    // The stored height goes to the canvas scaled and negated: height 10 at a unit scale of 1.5
    // asks for -15.
    canvas.setFontHeight(truncateToInt(-static_cast<double>(m_height) * u));
    canvas.setFontColor(m_highlighted && params.onScreen ? schematicBlue : m_colour);
    std::string savedFont;
    // The font must be set before the text is measured below, and the earlier one is put back
    // after drawing so that later texts without a font of their own do not inherit it.
    const bool replaceFont = !m_font.empty();
    if (replaceFont) {
        savedFont = canvas.getFontName();
        canvas.setFontName(m_font);
    }

    const Size extent = canvas.textExtent(m_name);
    const int32_t w = extent.cx;
    const int32_t h = extent.cy;

    const int64_t ax = params.referenceX(m_x);
    const int64_t ay = params.referenceY(m_y);
    const double sx = params.toScreenX(ax);
    const double sy = params.toScreenY(ay);
    const double gap = 2.0 * u;

    // Centred on both axes to begin with; the cases below replace what differs. Halving is in
    // whole pixels, so for a height of 15 the centred top is 7 above the anchor, while left and
    // right, which round up, use 8.
    double left = sx - w / 2;
    double top = sy - h / 2;
    switch (m_dir) {
    case Position::Up:
        top = sy - h - gap;
        break;
    case Position::UpLeft:
        left = sx - w - gap;
        top = sy - h - gap;
        break;
    case Position::UpRight:
        left = sx + gap;
        top = sy - h - gap;
        break;
    case Position::Left:
        left = sx - w - gap;
        top = sy - (h + 1) / 2;
        break;
    case Position::Right:
        left = sx + gap;
        top = sy - (h + 1) / 2;
        break;
    case Position::Down:
        top = sy + gap;
        break;
    default:
        break;
    }
    // The box further down is worked out from these truncated pixels, so it matches the place
    // where the text was put.
    const int32_t textLeft = truncateToInt(left);
    const int32_t textTop = truncateToInt(top);
    canvas.textOut(textLeft, textTop, m_name);
    if (replaceFont) {
        canvas.setFontName(savedFont);
    }

    m_left = screenToSchematic(textLeft, params.scaleX, params.offsetX);
    m_top = screenToSchematic(textTop, params.scaleY, params.offsetY);
    m_right =
        screenToSchematic(saturateToInt(static_cast<int64_t>(textLeft) + w), params.scaleX, params.offsetX);
    m_bottom =
        screenToSchematic(saturateToInt(static_cast<int64_t>(textTop) + h), params.scaleY, params.offsetY);
}

void EditableText::writeXml(std::ostream& out, const std::string& indent) const {
    out << indent << "<editable x=\"" << m_x << "\" y=\"" << m_y << "\" height=\"" << m_height << "\" dir=\""
        << positionName(m_dir) << '"';
    // Font and colour are left out at their defaults, which the reader puts back when the
    // attributes are missing.
    if (!m_font.empty()) {
        out << " font=\"" << xmlEscape(m_font) << '"';
    }
    if (m_colour != schematicGreen) {
        out << " color=\"" << toHexText(static_cast<int32_t>(m_colour)) << '"';
    }
    out << '>' << textContent(m_name) << "</editable>\n";
}

std::string EditableText::textContent(const std::string& text) {
    // A text of blanks only would read back as no text at all, which is the
    // unset text: its characters go as numeric references, which any reader
    // keeps.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return isWhitespace(c); })) {
        return xmlEscape(text);
    }
    std::string content;
    // Two spaces, for example, become two references to code 32.
    for (const char c : text) {
        content += "&#" + std::to_string(static_cast<unsigned char>(c)) + ';';
    }
    return content;
}
