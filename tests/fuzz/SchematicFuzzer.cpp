// Schematic documents through the XML reader, the translation into a node,
// the compile, the deep check and the preparation for simulation.

#include "CompileSupport.h"
#include "FuzzSupport.h"
#include "foundation/Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = fuzzing::text(data, size);
    std::unique_ptr<XmlElement> root;
    fuzzing::expectClearErrors([&] { root = parseXmlText(input, "/fuzz/input.tvs"); });
    if (!root) {
        return 0;
    }
    fuzzing::expectClearErrors([&] {
        Compiler compiler;
        fuzzing::prepareEveryNode(compiler.compileSchematic(*root, "/fuzz/input.tvs"));
    });
    return 0;
}
