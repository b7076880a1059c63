// Signal-view settings files (".tvg"): read, written, and read again; the
// second text must equal the first, since what the writer gives is what the
// reader takes.

#include "FuzzSupport.h"
#include "foundation/Xml.h"
#include "simulation/SignalSettingsFile.h"

namespace {

std::string readAndWrite(const std::string& text) {
    std::unique_ptr<XmlElement> document = parseXmlText(text, "/fuzz/input.tvg");
    return signalSettingsText(readSignalSettings(findSignalSettings(*document, "input.tvg")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = fuzzing::text(data, size);
    std::string first;
    fuzzing::expectClearErrors([&] { first = readAndWrite(input); });
    if (first.empty()) {
        return 0;
    }
    std::string second;
    try {
        second = readAndWrite(first);
    } catch (const ApplicationException& e) {
        fuzzing::fail("the written settings do not read back: " + e.message);
    }
    if (second != first) {
        fuzzing::fail("the written settings read back otherwise:\n" + first + "\n" + second);
    }
    return 0;
}
