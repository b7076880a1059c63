// Primitives and block files: the document reader, then the library's
// readers of the block definitions it holds.

#include "FuzzSupport.h"
#include "foundation/Xml.h"
#include "library/Block.h"
#include "library/Library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = fuzzing::text(data, size);
    std::unique_ptr<XmlElement> document;
    fuzzing::expectClearErrors([&] { document = parseXmlText(input, "/fuzz/input.tvs"); });
    if (!document) {
        return 0;
    }
    fuzzing::expectClearErrors([&] {
        Library library;
        library.loadPrimitives(*document);
    });
    fuzzing::expectClearErrors([&] {
        Library library;
        library.loadBlockFile(*document, "/fuzz/project/sub/input.tvs", "/fuzz/project/", BlockKind::User);
    });
    return 0;
}
