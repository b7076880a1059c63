// The XML reader on arbitrary bytes; what it reads must write and read back the same.

#include "FuzzSupport.h"
#include "foundation/Xml.h"

#include <sstream>
#include <string_view>

namespace {

// Writes with an empty starting indent, so two results can differ only through the tree itself and
// the pretty flag.
std::string written(const XmlNode& node, bool pretty) {
    std::ostringstream out;
    node.write(out, "", pretty);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = fuzzing::text(data, size);
    std::unique_ptr<XmlNode> root;
    try {
        root = XmlParser(std::string_view(input)).parse();
    } catch (const XmlException&) {
        // Arbitrary bytes are rarely XML, so a parse error here is a normal outcome and ends the
        // run without a failure.
        return 0;
    }
    if (!root || !root->isElement()) {
        return 0;
    }
    // Each style is compared with its own first writing, not with the input, whose spacing and
    // quoting need not survive a read.
    for (bool pretty : {false, true}) {
        const std::string first = written(*root, pretty);
        std::unique_ptr<XmlNode> back;
        try {
            back = XmlParser(std::string_view(first)).parse();
        } catch (const XmlException& e) {
            fuzzing::fail("written text does not read back: " + e.what());
        }
        if (!back || written(*back, pretty) != first) {
            fuzzing::fail("written text reads back different");
        }
    }
    return 0;
}
