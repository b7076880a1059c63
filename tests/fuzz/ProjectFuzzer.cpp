// Project and options files: the document reader, then the project and the
// options readers on what it found.

#include "FuzzSupport.h"
#include "foundation/Options.h"
#include "foundation/Project.h"
#include "foundation/Xml.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = fuzzing::text(data, size);
    fuzzing::expectClearErrors([&] {
        std::unique_ptr<XmlElement> document = parseXmlText(input, "/fuzz/input.qpr");
        if (const XmlElement* element = document->getChildElement("project")) {
            Project project;
            project.read(*element, "/fuzz/input.qpr");
            std::ostringstream out;
            project.write(out, "   ");
        }
        if (const XmlElement* element = document->getChildElement("options")) {
            Options options;
            options.read(*element);
            std::ostringstream out;
            options.write(out, "   ");
        }
    });
    return 0;
}
