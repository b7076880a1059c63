// Code templates through both generators: the input is the template of a
// small compiled node with every type, a called node, an array and a
// register; the input's length chooses the generators' flags. A message
// that reports an internal error is a finding like a crash.

#include "FileSupport.h"
#include "CompileSupport.h"
#include "FuzzSupport.h"
#include "codegen/CGenerator.h"
#include "codegen/CodeTemplate.h"
#include "codegen/VhdlGenerator.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"

namespace {

// The variable last is the register. With go true and step 2, total runs 2, 4, 6; with go false it
// keeps its value.
constexpr const char* lustre = R"(
node scale(x : real, k : real) returns (y : real);
let
  y = x * k;
tel

node top(go : bool, step : int, level : real, gains : real^3) returns (total : int, out : real, high : bool);
var last : int;
let
  last = 0 -> pre(total);
  total = if go then last + step else last;
  out = scale(level, gains[1]);
  high = out > 100.0;
tel
)";

// Compiled once and used by every input. The text is fixed, so a compile error here means the test
// itself is broken, not that an input found something.
struct Nodes {
    Nodes() {
        compiler.compileLustre(lustre, fuzzing::scratchFolder() + "nodes.lus");
        node = compiler.findNode("top");
        if (!node || compiler.getMessages().errorCount() != 0) {
            fuzzing::failWithMessages("the fixed nodes do not compile", compiler.getMessages());
        }
    }
    Compiler compiler;
    Node* node = nullptr;
};

// The template named in the settings must already be in the scratch folder, which serves as the
// project folder.
template <class Generator>
void generate(Node& node, const CodeGeneratorSettings& settings) {
    Generator generator;
    generator.setProjectFolder(fuzzing::scratchFolder());
    generator.getSettingsFrame(PanelOwner{});
    generator.loadSettings(settings);
    CompilerMessages messages;
    fuzzing::expectClearErrors([&] { generator.generate(node, messages); });
    // Runs after the guard, so messages gathered before an error are checked too.
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        if (messages.get(i)->text.rfind("Internal error", 0) == 0) {
            fuzzing::fail(messages.get(i)->text);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Nodes nodes;
    const std::string input = fuzzing::text(data, size);
    for (const std::string& line : splitTemplateLines(input)) {
        std::string key;
        // Both are read only when a key was found. In "a%x%" the key %x% at position 1 ends at 4,
        // the line's length, and passes. A lone "%" is refused by the size test, as one character
        // would serve as both marks.
        std::size_t position = 0;
        if (findTemplateKey(line, key, position) &&
            (position + key.size() > line.size() || key.size() < 2 || key.front() != '%' || key.back() != '%')) {
            fuzzing::fail("a key outside its line");
        }
    }
    fuzzing::writeScratchFile("t.tpl", input);
    // Takes one bit of the length: 5 is binary 101, so flags 0 and 2 are true and flag 1 is false.
    // Lengths that differ by 8 give the same flags.
    const auto flag = [size](int bit) { return (size >> bit & 1) != 0 ? "true" : "false"; };
    generate<CGenerator>(*nodes.node, {{"templatefile", "t.tpl"},
                                       {"outputfile", "out.c"},
                                       {"javasyntax", flag(0)},
                                       {"generatecomments", flag(1)},
                                       {"optimizevariables", flag(2)}});
    // Uses the same template and shares flags 1 and 2 with the C run, but has its own output file,
    // so neither result overwrites the other.
    generate<VhdlGenerator>(*nodes.node, {{"templatefile", "t.tpl"},
                                          {"outputfile", "out.vhd"},
                                          {"generatecomments", flag(1)},
                                          {"optimizevariables", flag(2)}});
    return 0;
}
