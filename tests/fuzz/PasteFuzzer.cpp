// Schematic paste: the input is the clipboard's schematic text, pasted twice
// into a small wired sheet over the primitive library. Undoing every step
// of the two pastes must give back the sheet's text before them, and redoing
// them the text after them.

#include "FuzzSupport.h"
#include "foundation/Options.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "platform/Clipboard.h"
#include "platform/MemoryClipboard.h"
#include "schematic/Schematic.h"

#include <sstream>

namespace {

// Connections leave gain's output and sum's inputs open. speed and result each name both a block
// and a connection, so a test of name clashes has both kinds to meet.
constexpr const char* sheet = R"(<quentafile version="1.0">
<schematic name="Sheet" width="640" height="400">
   <editor gridsize="16" alignports="true" autovalue="false"/>
   <binstance name="speed" block="IntInput" x="32" y="56"/>
   <binstance name="gain" block="Gain" x="128" y="48"/>
   <binstance name="sum" block="Add" x="240" y="104"/>
   <binstance name="result" block="Output" x="384" y="112"/>
   <connection name="speed" port1="speed.o" port2="gain.i">
      <point x="64" y="64"/>
      <point x="128" y="64"/>
   </connection>
   <connection name="result" port1="sum.o" port2="result.i">
      <point x="272" y="120"/>
      <point x="384" y="120"/>
   </connection>
</schematic>
</quentafile>)";

// Built once, by the first input, and kept for the whole process. Each Schematic is handed this
// library and these options, so a change made to them during one input would still be there for
// the next.
struct Setting {
    Setting() {
        const std::unique_ptr<XmlElement> primitives =
            loadXmlDocument(std::string(QUENTA_SOURCE_DIR) + "/resources/Primitive.xml");
        library.loadPrimitives(*primitives);
        sheetElement = parseXmlText(sheet, "/fuzz/sheet.tvs");
        // Every step of two pastes stays in the history.
        options.maxundostacksize = 1 << 30;
    }
    Library library;
    Options options;
    std::unique_ptr<XmlElement> sheetElement;
};

// The whole sheet as text, the yardstick for undo and redo. A difference that writeXml does not
// write goes unnoticed here.
std::string written(const Schematic& schematic) {
    std::ostringstream out;
    schematic.writeXml(out, "", SchematicPart::All);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Setting setting;
    Schematic schematic("/fuzz/sheet.tvs", setting.library, setting.options,
                        *setting.sheetElement->getChildElement("schematic"));
    Clipboard clipboard(std::make_unique<MemoryClipboardStore>());
    clipboard.putText(CLIPBOARD_SCHEMATIC, fuzzing::text(data, size));

    const std::string before = written(schematic);
    // Counted before pasting, so that only the pastes' own steps are undone, whatever the history
    // holds already.
    const std::size_t steps = schematic.getUndoCount();
    fuzzing::expectClearErrors([&] {
        schematic.paste(clipboard);
        // Meets a sheet that already holds the first paste. If the first paste throws, this one is
        // skipped and the checks below go on with the steps recorded so far.
        schematic.paste(clipboard);
    });
    const std::string after = written(schematic);
    // Can be 0 when nothing was pasted. The loops then do nothing, and the comparison with the
    // earlier text still catches a sheet that changed without recording a step.
    const std::size_t pasted = schematic.getUndoCount() - steps;
    fuzzing::expectClearErrors([&] {
        for (std::size_t i = 0; i < pasted; ++i) {
            schematic.undo();
        }
        if (written(schematic) != before) {
            fuzzing::fail("undoing the pastes does not give the sheet back:\n" + before + "\n" +
                          written(schematic));
        }
        // Takes exactly as many steps as were undone, so the history ends where the pastes left
        // it.
        for (std::size_t i = 0; i < pasted; ++i) {
            schematic.redo();
        }
        if (written(schematic) != after) {
            fuzzing::fail("redoing the pastes does not give them back:\n" + after + "\n" + written(schematic));
        }
    });
    return 0;
}
