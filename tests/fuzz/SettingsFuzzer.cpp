// The options and settings texts. The input is an options document (its
// "options" element read, written and read again: the second writing must
// equal the first); its lines are also typed into the options dialog's boxes
// (sizes converted between units, then OK), and lines "key=value" are loaded
// as a project's generator settings into both generators, stored, loaded
// and stored again (again the same twice).

#include "FuzzSupport.h"
#include "codegen/CGenerator.h"
#include "codegen/VhdlGenerator.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "shell/OptionsDialogModel.h"

#include <sstream>
#include <vector>

namespace {

// Wrapped in a root element, so the result is a complete document in which the reader finds
// "options" as a child.
std::string optionsText(const Options& options) {
    std::ostringstream out;
    out << "<quentafile version=\"1.0\">\n";
    options.write(out, "   ");
    out << "</quentafile>\n";
    return out.str();
}

// Compares two writings rather than the writing with the input, because the input may be laid out
// differently or hold things the reader ignores.
void roundTripOptions(const std::string& input) {
    std::unique_ptr<XmlElement> document;
    fuzzing::expectClearErrors([&] { document = parseXmlText(input, "/fuzz/Options.xml"); });
    const XmlElement* element = document ? document->getChildElement("options") : nullptr;
    if (!element) {
        return;
    }
    Options options;
    options.read(*element);
    const std::string first = optionsText(options);
    Options again;
    // Here an error is a finding, not an acceptable answer as it is for the input: this text came
    // from the program's own writer.
    try {
        std::unique_ptr<XmlElement> written = parseXmlText(first, "/fuzz/written.xml");
        again.read(*written->getChildElement("options"));
    } catch (const ApplicationException& e) {
        fuzzing::fail("written options do not read back: " + e.message);
    }
    if (optionsText(again) != first) {
        fuzzing::fail("written options read back otherwise:\n" + first);
    }
}

// Empty text gives no lines, and a final line break adds none. The size is tested first, so
// reading stops at 64 lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (result.size() < 64 && std::getline(in, line)) {
        result.push_back(line);
    }
    return result;
}

void typeIntoOptionsDialog(const std::vector<std::string>& boxes, std::size_t choice) {
    Options options;
    OptionsDialogModel dialog;
    dialog.setup(options);
    // The first six lines fill these boxes in this order. With fewer lines, the remaining boxes
    // keep what setup gave them.
    std::string* const fields[] = {&dialog.simulatorSize, &dialog.undoSize, &dialog.saveFiles,
                                   &dialog.width,         &dialog.height,   &dialog.gridSize};
    for (std::size_t i = 0; i < boxes.size() && i < std::size(fields); ++i) {
        *fields[i] = boxes[i];
    }
    // The choice is read as base-3 digits, lowest first: 14 gives units 2, 1 and 1, and 27 lengths
    // in a row cover every combination. The width is set twice, so text that has been converted
    // once can be converted again.
    dialog.setWidthUnit(SizeUnit(choice % 3));
    dialog.setHeightUnit(SizeUnit(choice / 3 % 3));
    dialog.setWidthUnit(SizeUnit(choice / 9 % 3));
    dialog.ok();
    // Every line takes part here, also those beyond the six boxes. The results are dropped; only a
    // failure inside the conversions counts.
    for (const std::string& box : boxes) {
        for (int ppi : {96, 1, 100000}) {
            for (SizeUnit from : {SizeUnit::Pixels, SizeUnit::Inches, SizeUnit::Centimetres}) {
                sizeTextToPixels(box, from, ppi);
                convertSizeText(box, from, SizeUnit(choice % 3), ppi);
            }
        }
    }
}

// Both generators go through the same order of calls: folder, settings frame, load, store. The
// given map is not compared with what is stored, so a generator may drop or tidy entries, but its
// own stored settings must survive another round.
template <class Generator> void roundTripGeneratorSettings(const CodeGeneratorSettings& map) {
    Generator generator;
    generator.setProjectFolder("/fuzz/project/");
    generator.getSettingsFrame(PanelOwner{});
    generator.loadSettings(map);
    CodeGeneratorSettings first;
    generator.storeSettings(first);
    // A fresh generator, so that a value missing from the stored settings cannot be hidden by one
    // the first object still holds.
    Generator again;
    again.setProjectFolder("/fuzz/project/");
    again.getSettingsFrame(PanelOwner{});
    again.loadSettings(first);
    CodeGeneratorSettings second;
    again.storeSettings(second);
    if (first != second) {
        fuzzing::fail("stored generator settings load back otherwise");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = fuzzing::text(data, size);
    roundTripOptions(input);

    const std::vector<std::string> boxes = lines(input);
    fuzzing::expectClearErrors([&] { typeIntoOptionsDialog(boxes, size); });

    CodeGeneratorSettings map;
    for (const std::string& line : boxes) {
        // Cuts at the first equals sign: "a=b=c" sets a to "b=c". A line starting with the sign
        // has an empty key, and a repeated key keeps its last value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            map[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    // One guard for both, so an error from the C generator skips the VHDL one for this input.
    fuzzing::expectClearErrors([&] {
        roundTripGeneratorSettings<CGenerator>(map);
        roundTripGeneratorSettings<VhdlGenerator>(map);
    });
    return 0;
}
