/*
 * Copies the VHDL generator's values out to a settings panel, takes them in from the project's
 * map, and writes the panel's contents back to that map. The static store() reads the panel alone,
 * so what the user typed reaches the members only when the map is loaded again.
 */
#include "codegen/VhdlGeneratorSettings.h"

#include "codegen/CGeneratorSettings.h"
#include "foundation/Numbers.h"

namespace {

// Text and flag keys are listed apart because store() passes them on separately. A new setting
// needs its key here as well as a line in show() and load().
const char* const textKeys[] = {VhdlGeneratorSettings::outputFileKey, VhdlGeneratorSettings::templateFileKey,
                                VhdlGeneratorSettings::frequencyKey};
const char* const flagKeys[] = {VhdlGeneratorSettings::generateCommentsKey,
                                VhdlGeneratorSettings::optimizeVariablesKey};

} // namespace

void VhdlGeneratorSettings::show(SettingsPanel& panel) const {
    panel.setText(outputFileKey, outputFile);
    panel.setText(templateFileKey, templateFile);
    panel.setText(frequencyKey, toString(frequency));
    panel.setChecked(generateCommentsKey, generateComments);
    panel.setChecked(optimizeVariablesKey, optimizeVariables);
}

void VhdlGeneratorSettings::load(const CodeGeneratorSettings& map, SettingsPanel& panel) {
    loadSettingText(map, panel, outputFileKey, [&](const std::string& value) { outputFile = value; });
    loadSettingText(map, panel, templateFileKey, [&](const std::string& value) { templateFile = value; });
    loadSettingText(map, panel, frequencyKey,
                    [&](const std::string& value) { frequency = float(parseReal(value)); });
    loadSettingFlag(map, panel, generateCommentsKey, generateComments);
    loadSettingFlag(map, panel, optimizeVariablesKey, optimizeVariables);
}

void VhdlGeneratorSettings::store(const SettingsPanel& panel, CodeGeneratorSettings& map) {
    storeSettingsPanel(panel, textKeys, flagKeys, map);
}
