/*
 * Describes the VHDL settings page as data for the shared frame, which creates the controls and
 * serves the generator by key. The constructor can fetch its typed pointers because the base class
 * has filled its lists by then.
 */
#include "codegen/ui/TVhdlGeneratorSettingsFrame.h"

#include "codegen/VhdlGeneratorSettings.h"

namespace {

// The initial "10" matches the default of VhdlGeneratorSettings::frequency, so change both
// together. The box order must match the boxAt() indices below.
const GeneratorPage page{
    "VhdlGeneratorSettingsFrame",
    "VHDL Files|*.vhd;*.vhdl|Text Files|*.txt|All Files|*.*",
    "VHDL Files|*.vhd;*.vhdl|All Files|*.*",
    VhdlGeneratorSettings::templateFileKey,
    VhdlGeneratorSettings::outputFileKey,
    {"Clock Frequency (MHz)", 115, "FrequencyEdit", VhdlGeneratorSettings::frequencyKey, 136, 5, "10"},
    {{"GenerateCommentsBox", "Generate Comments", 129, VhdlGeneratorSettings::generateCommentsKey},
     {"OptimizeVariablesBox", "Optimize Variables", 121, VhdlGeneratorSettings::optimizeVariablesKey}},
};

} // namespace

TVhdlGeneratorSettingsFrame::TVhdlGeneratorSettingsFrame(QWidget* parent)
    : TGeneratorSettingsFrame(page, parent), FrequencyEdit(numberEdit()), GenerateCommentsBox(boxAt(0)),
      OptimizeVariablesBox(boxAt(1)) {}

TVhdlGeneratorSettingsFrame::~TVhdlGeneratorSettingsFrame() = default;

SettingsPanel* TVhdlGeneratorSettingsFrame::create(PanelOwner owner) {
    return new TVhdlGeneratorSettingsFrame(static_cast<QWidget*>(owner.widget));
}
