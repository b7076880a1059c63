/*
 * Moves the generator's settings between the struct, the settings panel and the project's string
 * map. Loading takes a value from the map into the struct and the panel together, and a key the
 * map lacks leaves both as they were. Storing reads the panel alone, so a value changed only in
 * the struct reaches the map after `show` has put it in the panel.
 */
#include "codegen/CGeneratorSettings.h"

#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <charconv>

namespace {

// `store` empties the map and refills it from these two lists, so a setting missing from them
// would be lost at the next store.
const char* const textKeys[] = {CGeneratorSettings::outputFileKey, CGeneratorSettings::templateFileKey,
                                CGeneratorSettings::sampleTimeKey};
const char* const flagKeys[] = {CGeneratorSettings::javaSyntaxKey, CGeneratorSettings::generateCommentsKey,
                                CGeneratorSettings::optimizeVariablesKey};

} // namespace

std::string formatSampleTime(float sampleTime) {
    char buffer[64];
    // `to_chars` writes no terminating null, so the string is built from the end pointer. Six
    // digits hide the float's widening: 0.001f is about 0.00100000005 as a double and still prints
    // as 0.001.
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, double(sampleTime), std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

void CGeneratorSettings::show(SettingsPanel& panel) const {
    panel.setText(outputFileKey, outputFile);
    panel.setText(templateFileKey, templateFile);
    panel.setText(sampleTimeKey, formatSampleTime(sampleTime));
    panel.setChecked(javaSyntaxKey, javaSyntax);
    panel.setChecked(generateCommentsKey, generateComments);
    panel.setChecked(optimizeVariablesKey, optimizeVariables);
}

void CGeneratorSettings::load(const CodeGeneratorSettings& map, SettingsPanel& panel) {
    loadSettingText(map, panel, outputFileKey, [&](const std::string& value) { outputFile = value; });
    loadSettingText(map, panel, templateFileKey, [&](const std::string& value) { templateFile = value; });
    // The panel keeps the stored text: "0,005" stays with its comma there while `sampleTime`
    // becomes 0.005.
    loadSettingText(map, panel, sampleTimeKey,
                    [&](const std::string& value) { sampleTime = float(parseReal(value)); });
    loadSettingFlag(map, panel, javaSyntaxKey, javaSyntax);
    loadSettingFlag(map, panel, generateCommentsKey, generateComments);
    loadSettingFlag(map, panel, optimizeVariablesKey, optimizeVariables);
}

void CGeneratorSettings::store(const SettingsPanel& panel, CodeGeneratorSettings& map) {
    storeSettingsPanel(panel, textKeys, flagKeys, map);
}

void loadSettingText(const CodeGeneratorSettings& map, SettingsPanel& panel, const char* key,
                     const std::function<void(const std::string&)>& take) {
    auto found = map.find(key);
    if (found != map.end()) {
        take(found->second);
        panel.setText(key, found->second);
    }
}

void loadSettingFlag(const CodeGeneratorSettings& map, SettingsPanel& panel, const char* key, bool& setting) {
    auto found = map.find(key);
    if (found != map.end()) {
        const std::string& value = found->second;
        // The comparison is case-sensitive, so "False" turns the setting on, and the box below
        // stays clear.
        setting = value != "false" && value != "0";
        panel.setChecked(key, value == "true" || value == "1");
    }
}

void storeSettingsPanel(const SettingsPanel& panel, std::span<const char* const> textKeys,
                        std::span<const char* const> flagKeys, CodeGeneratorSettings& map) {
    map.clear();
    for (const char* key : textKeys) {
        map[key] = panel.getText(key);
    }
    for (const char* key : flagKeys) {
        map[key] = panel.isChecked(key) ? "true" : "false";
    }
}

std::string MemorySettingsPanel::getText(const std::string& name) const {
    // An unknown name reads as empty text, without adding an entry as `operator[]` would.
    auto found = m_texts.find(name);
    return found == m_texts.end() ? std::string() : found->second;
}

bool MemorySettingsPanel::isChecked(const std::string& name) const {
    auto found = m_flags.find(name);
    return found != m_flags.end() && found->second;
}

std::string relativeToProjectFolder(const std::string& chosen, const std::string& projectFolder) {
    std::size_t n = projectFolder.size();
    if (n == 0 || chosen.size() < n) {
        return chosen;
    }
    // The folder must end in its slash, since the cut checks no separator: "/p" would turn
    // "/p/out.c" into "/out.c". The remainder keeps the case it was chosen in.
    if (toLowerCase(chosen.substr(0, n)) == toLowerCase(projectFolder)) {
        return chosen.substr(n);
    }
    return chosen;
}
