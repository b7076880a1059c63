#include "codegen/VhdlGeneratorSettings.h"

#include "foundation/Utilities.h"

namespace {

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
    auto text = [&](const char* key, auto&& take) {
        auto found = map.find(key);
        if (found != map.end()) {
            take(found->second);
            panel.setText(key, found->second);
        }
    };
    text(outputFileKey, [&](const std::string& value) { outputFile = value; });
    text(templateFileKey, [&](const std::string& value) { templateFile = value; });
    text(frequencyKey, [&](const std::string& value) { frequency = float(parseReal(value)); });
    auto flag = [&](const char* key, bool& setting) {
        auto found = map.find(key);
        if (found != map.end()) {
            const std::string& value = found->second;
            setting = value != "false" && value != "0";
            panel.setChecked(key, value == "true" || value == "1");
        }
    };
    flag(generateCommentsKey, generateComments);
    flag(optimizeVariablesKey, optimizeVariables);
}

void VhdlGeneratorSettings::store(const SettingsPanel& panel, CodeGeneratorSettings& map) {
    map.clear();
    for (const char* key : textKeys) {
        map[key] = panel.getText(key);
    }
    for (const char* key : flagKeys) {
        map[key] = panel.isChecked(key) ? "true" : "false";
    }
}
