/*
 * Builds a block parameter from given values or from its XML element, and writes it back with its
 * texts escaped. The defaulted flag and the label take no part in the XML, so a constant just read
 * has neither.
 */
#include "library/Constant.h"

#include "foundation/Log.h"
#include "foundation/Xml.h"

#include <ostream>

Constant::Constant(std::string name, std::string value, std::string doc, bool show, int32_t x, int32_t y)
    : m_name(std::move(name)), m_value(std::move(value)), m_doc(std::move(doc)), m_show(show), m_x(x),
      m_y(y) {}

Constant::Constant(const XmlElement& element) {
    m_name = element.getValue("@name");
    if (m_name.empty()) {
        throw ApplicationException("Missing name in constant.");
    }
    m_value = element.getValue("@value");
    m_show = element.getBool("@show", false);
    m_x = element.getInt("@x");
    m_y = element.getInt("@y");
    // The doc is a child element, not an attribute. Without one m_doc stays empty, and writeXml
    // leaves it out again.
    const XmlElement* doc = element.getChildElement("doc");
    if (doc != nullptr) {
        m_doc = doc->getText();
    }
}

void Constant::writeXml(std::ostream& out, const std::string& indent) const {
    out << indent << "<constant name=\"" << xmlEscape(m_name) << "\" value=\"" << xmlEscape(m_value)
        << "\" show=\"" << xmlBool(m_show) << "\" x=\"" << m_x << "\" y=\"" << m_y << '"';
    if (m_doc.empty()) {
        out << "/>\n";
        return;
    }
    out << ">\n" << indent << "   <doc>" << xmlEscape(m_doc) << "</doc>\n" << indent << "</constant>\n";
}
