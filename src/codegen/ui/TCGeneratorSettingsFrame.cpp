/*
 * Describes the C-family settings page as data and lets the base class build it and answer the
 * generator. The base constructor turns the description into controls; this class then only keeps
 * typed pointers to them, which it doesn't own.
 */
#include "codegen/ui/TCGeneratorSettingsFrame.h"

#include "codegen/CGeneratorSettings.h"

namespace {

// The order of the boxes matters: the constructor picks them by position, so boxAt(0) must stay
// the Java syntax row.
const GeneratorPage page{
    "CGeneratorSettingsFrame",
    "C/C++/Java Files|*.c;*.cc;*.cpp;*.java|Text Files|*.txt|All Files|*.*",
    "C/C++/Java|*.c;*.cc;*.cpp;*.java|All Files|*.*",
    CGeneratorSettings::templateFileKey,
    CGeneratorSettings::outputFileKey,
    {"Sample Time (s)", 79, "SampleTimeEdit", CGeneratorSettings::sampleTimeKey, 104, 9, ""},
    {{"JavaSyntaxBox", "Java Syntax", 121, CGeneratorSettings::javaSyntaxKey},
     {"GenerateCommentsBox", "Generate Comments", 129, CGeneratorSettings::generateCommentsKey},
     {"OptimizeVariablesBox", "Optimize Variables", 121, CGeneratorSettings::optimizeVariablesKey}},
};

} // namespace

TCGeneratorSettingsFrame::TCGeneratorSettingsFrame(QWidget* parent)
    : TGeneratorSettingsFrame(page, parent), SampleTimeEdit(numberEdit()), JavaSyntaxBox(boxAt(0)),
      GenerateCommentsBox(boxAt(1)), OptimizeVariablesBox(boxAt(2)) {}

TCGeneratorSettingsFrame::~TCGeneratorSettingsFrame() = default;

SettingsPanel* TCGeneratorSettingsFrame::create(PanelOwner owner) {
    return new TCGeneratorSettingsFrame(static_cast<QWidget*>(owner.widget));
}
