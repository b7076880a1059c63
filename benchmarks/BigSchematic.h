#pragma once
/// The generated schematic the document and editor benchmarks share: 2,000
/// instances of a small Add block in 50 columns and 3,000 wires.

#include "foundation/Xml.h"

#include <memory>
#include <sstream>
#include <string>

namespace bench_schematic {

inline constexpr const char* libraryXml = R"(<quentafile version="1.0">
<block name="Add" folder="Primitive\" width="32" height="32">
   <resize constrainprop="false" allow="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="32"/>
   <port name="i0" type="int" x="0" y="8" kind="input" dir="left"/>
   <port name="i1" type="int" x="0" y="24" kind="input" dir="left"/>
   <port name="o" type="int" x="32" y="16" kind="output" dir="right"/>
   <constant name="k" value="1" show="true" x="16" y="16"/>
</block>
</quentafile>)";

inline constexpr int instanceCount = 2000;
inline constexpr int columns = 50;

inline std::unique_ptr<XmlElement> parseText(const std::string& text) {
    XmlParser parser(text);
    std::unique_ptr<XmlNode> root = parser.parse();
    return std::unique_ptr<XmlElement>(static_cast<XmlElement*>(root.release()));
}

/// Instance i feeds input i0 of instance i + 1 and, for the first half and
/// one, input i1 of instance i + 2: with 2,000 instances 1,999 + 1,001 =
/// 3,000 wires. The instances stand in rows of `rowLength`, `spacing` apart.
inline std::string generatedSchematic(int count = instanceCount, int rowLength = columns, int spacing = 96) {
    std::ostringstream out;
    out << "<schematic name=\"Big\" width=\"" << rowLength * spacing + 96 << "\" height=\""
        << (count + rowLength - 1) / rowLength * spacing + 96 << "\">\n";
    out << "   <editor gridsize=\"16\" alignports=\"true\" autovalue=\"false\"/>\n";
    for (int i = 0; i < count; ++i) {
        out << "   <binstance name=\"a" << i << "\" block=\"Add\" x=\"" << 48 + (i % rowLength) * spacing
            << "\" y=\"" << 48 + (i / rowLength) * spacing << "\"/>\n";
    }
    for (int i = 1; i < count; ++i) {
        out << "   <connection name=\"n" << i << "\" port1=\"a" << i - 1 << ".o\" port2=\"a" << i
            << ".i0\"/>\n";
    }
    for (int i = 2; i <= count / 2 + 2 && i < count; ++i) {
        out << "   <connection name=\"m" << i << "\" port1=\"a" << i - 2 << ".o\" port2=\"a" << i
            << ".i1\"/>\n";
    }
    out << "</schematic>\n";
    return out.str();
}

} // namespace bench_schematic
