#pragma once
// A small block library and helpers shared by the schematic document tests.

#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "schematic/Schematic.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace docfix {

/// Add (two int inputs, one output), Gain (one input, one output, a shown
/// constant), the four interface blocks Input, Output, IntInput and
/// IntOutput, Value (its output "o" at (32, 8)), Bus (one inout port) and
/// Sink (an input facing up and an acausal port).
constexpr const char* libraryXml = R"(<quentafile version="1.0">
<block name="Add" folder="Primitive\" width="32" height="32">
   <resize constrainprop="false" allow="false"/>
   <instancename show="true" position="up"/>
   <portnames show="false" inside="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="32"/>
   <graphic class="text" x="12" y="8" s="+" height="12"/>
   <port name="i0" type="int" x="0" y="8" kind="input" dir="left"/>
   <port name="i1" type="int" x="0" y="24" kind="input" dir="left"/>
   <port name="o" type="int" x="32" y="16" kind="output" dir="right"/>
</block>
<block name="Gain" folder="Primitive\" width="32" height="32">
   <resize constrainprop="false" allow="true"/>
   <instancename show="true" position="up"/>
   <portnames show="false" inside="false"/>
   <graphic class="polygon">
      <point x="0" y="0"/>
      <point x="32" y="16"/>
      <point x="0" y="32"/>
   </graphic>
   <port name="i" type="real" x="0" y="16" kind="input" dir="left"/>
   <port name="o" type="real" x="32" y="16" kind="output" dir="right"/>
   <constant name="k" value="2" show="true" x="10" y="16"/>
</block>
<block name="Input" folder="Primitive\" width="32" height="16">
   <resize constrainprop="false" allow="false"/>
   <instancename show="true" position="left"/>
   <portnames show="false" inside="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="16"/>
   <port name="o" type="any" x="32" y="8" kind="output" dir="right"/>
</block>
<block name="Output" folder="Primitive\" width="32" height="16">
   <resize constrainprop="false" allow="false"/>
   <instancename show="true" position="right"/>
   <portnames show="false" inside="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="16"/>
   <port name="i" type="any" x="0" y="8" kind="input" dir="left"/>
</block>
<block name="IntInput" folder="Primitive\" width="32" height="16">
   <resize constrainprop="false" allow="false"/>
   <instancename show="true" position="up"/>
   <portnames show="false" inside="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="16"/>
   <port name="o" type="int" x="32" y="8" kind="output" dir="right"/>
</block>
<block name="IntOutput" folder="Primitive\" width="32" height="16">
   <resize constrainprop="false" allow="false"/>
   <instancename show="true" position="right"/>
   <portnames show="false" inside="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="16"/>
   <port name="i" type="int" x="0" y="8" kind="input" dir="left"/>
</block>
<block name="Value" folder="Primitive\" width="32" height="16">
   <resize constrainprop="false" allow="false"/>
   <instancename show="false" position="up"/>
   <portnames show="false" inside="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="16"/>
   <port name="o" type="any" x="32" y="8" kind="output" dir="right"/>
   <constant name="value" value="0" show="true" x="16" y="8"/>
</block>
<block name="Bus" folder="Primitive\" width="16" height="16">
   <resize constrainprop="false" allow="false"/>
   <graphic class="rect" x1="0" y1="0" x2="16" y2="16"/>
   <port name="io" type="int" x="0" y="8" kind="inout" dir="left"/>
</block>
<block name="Sink" folder="Primitive\" width="32" height="32">
   <resize constrainprop="false" allow="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="32"/>
   <port name="top" type="int" x="16" y="0" kind="input" dir="up"/>
   <port name="a" type="int" x="32" y="16" kind="acausal" dir="right"/>
</block>
</quentafile>)";

inline std::unique_ptr<Library> makeLibrary(bool withValue = true) {
    auto library = std::make_unique<Library>();
    auto root = parseXmlElement(libraryXml);
    if (!withValue) {
        // The same library without the Value block.
        std::string text = libraryXml;
        const size_t start = text.find("<block name=\"Value\"");
        const size_t end = text.find("</block>", start) + 8;
        text.erase(start, end - start);
        root = parseXmlElement(text);
    }
    library->loadPrimitives(*root);
    return library;
}

/// The library of the project a sheet belongs to: `makeLibrary` and the
/// project's block Mystery (input "i", output "o"), which a sheet opened
/// without its project keeps without showing it.
inline std::unique_ptr<Library> makeProjectLibrary() {
    std::string text = libraryXml;
    text.insert(text.rfind("</quentafile>"),
                R"(<block name="Mystery" folder="Primitive\" width="32" height="32">
   <resize constrainprop="false" allow="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="32"/>
   <port name="i" type="int" x="0" y="16" kind="input" dir="left"/>
   <port name="o" type="int" x="32" y="16" kind="output" dir="right"/>
</block>
)");
    auto library = std::make_unique<Library>();
    library->loadPrimitives(*parseXmlElement(text));
    return library;
}

/// Options with the defaults, except automatic Value blocks off and port
/// alignment off, so that tests see only what they ask for.
inline Options quietOptions() {
    Options options;
    options.defaultalignports = false;
    options.defaultautovalue = false;
    return options;
}

inline std::string written(const Schematic& schematic, SchematicPart part = SchematicPart::All,
                           const std::string& indent = "") {
    std::ostringstream out;
    schematic.writeXml(out, indent, part);
    return out.str();
}

/// The text of the document built anew from its own text, as saving and
/// opening it again gives.
inline std::string reopened(const Schematic& schematic, const Options& options) {
    const Schematic copy(schematic.getFilename(), schematic.getLibrary(), options,
                         *parseXmlElement(written(schematic)));
    return written(copy);
}

/// What of a saved sheet does not come back when it is opened with a
/// library that knows every block it names: each instance of the text under
/// its name and block, each wire of the text between the ports it names, one
/// line each; "" when the sheet is whole.
inline std::string missingWhenReopened(const std::string& text, Library& library, const Options& options) {
    const std::unique_ptr<XmlElement> root = parseXmlElement(text);
    const Schematic doc("/p/sheet.tvs", library, options, *root);
    const auto reference = [](const PortInstance* port) {
        return port->getInstanceName() + "." + port->getName();
    };
    std::string missing;
    for (const XmlElement* instance : root->getChildElements("binstance")) {
        const std::string name = instance->getValue("@name");
        const BlockInstance* found = doc.findBlockInstance(name);
        if (found == nullptr || found->getBlock().getName() != instance->getValue("@block")) {
            missing += "instance " + name + "\n";
        }
    }
    for (const XmlElement* wire : root->getChildElements("connection")) {
        const std::string port1 = wire->getValue("@port1");
        const std::string port2 = wire->getValue("@port2");
        const bool found =
            std::any_of(doc.getConnections().begin(), doc.getConnections().end(), [&](const auto& c) {
                return reference(c->getPort1()) == port1 && reference(c->getPort2()) == port2;
            });
        if (!found) {
            missing += "connection " + wire->getValue("@name") + " " + port1 + " -> " + port2 + "\n";
        }
    }
    if (doc.getKeptElementCount() != 0) {
        missing += "elements kept although the library knows their blocks\n";
    }
    return missing;
}

/// Everything the log received, as lines "LEVEL text".
class LogCapture : public LogListener {
public:
    LogCapture() { Log::setListener(this); }
    ~LogCapture() override { Log::setListener(nullptr); }
    void receive(int level, const std::string& text) override {
        if (level <= LOG_NOTE) {
            lines.push_back(std::string(Log::tag(level)) + " " + text);
        }
    }
    std::vector<std::string> lines;
};

/// A document with its own library and options.
struct Document {
    std::unique_ptr<Library> library = makeLibrary();
    Options options = quietOptions();
    std::unique_ptr<Schematic> schematic;

    Document() : schematic(std::make_unique<Schematic>("/p/sheet.tvs", *library, options)) {}
    explicit Document(std::string_view xml, Options opts = quietOptions()) : options(opts) {
        schematic = std::make_unique<Schematic>("/p/sheet.tvs", *library, options, *parseXmlElement(xml));
    }
    Schematic* operator->() const { return schematic.get(); }
    Schematic& operator*() const { return *schematic; }
};

/// Reads the hidden flags that SchematicElement keeps for its subclasses.
struct HiddenFlags : SchematicElement {
    static bool nameHidden(const SchematicElement& element) { return element.*(&HiddenFlags::m_nameHidden); }
    static bool valueHidden(const SchematicElement& element) {
        return element.*(&HiddenFlags::m_valueHidden);
    }
};

} // namespace docfix
