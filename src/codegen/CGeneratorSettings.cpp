#include "codegen/CGeneratorSettings.h"

#include "foundation/Utilities.h"

#include <charconv>

namespace {

const char* const textKeys[] = {CGeneratorSettings::outputFileKey, CGeneratorSettings::templateFileKey,
                                CGeneratorSettings::sampleTimeKey};
const char* const flagKeys[] = {CGeneratorSettings::javaSyntaxKey, CGeneratorSettings::generateCommentsKey,
                                CGeneratorSettings::optimizeVariablesKey};

} // namespace

std::string formatSampleTime(float sampleTime) {
    char buffer[64];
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
    auto text = [&](const char* key, auto&& take) {
        auto found = map.find(key);
        if (found != map.end()) {
            take(found->second);
            panel.setText(key, found->second);
        }
    };
    text(outputFileKey, [&](const std::string& value) { outputFile = value; });
    text(templateFileKey, [&](const std::string& value) { templateFile = value; });
    text(sampleTimeKey, [&](const std::string& value) { sampleTime = float(parseReal(value)); });
    auto flag = [&](const char* key, bool& setting) {
        auto found = map.find(key);
        if (found != map.end()) {
            const std::string& value = found->second;
            setting = value != "false" && value != "0";
            panel.setChecked(key, value == "true" || value == "1");
        }
    };
    flag(javaSyntaxKey, javaSyntax);
    flag(generateCommentsKey, generateComments);
    flag(optimizeVariablesKey, optimizeVariables);
}

void CGeneratorSettings::store(const SettingsPanel& panel, CodeGeneratorSettings& map) {
    map.clear();
    for (const char* key : textKeys) {
        map[key] = panel.getText(key);
    }
    for (const char* key : flagKeys) {
        map[key] = panel.isChecked(key) ? "true" : "false";
    }
}

std::string MemorySettingsPanel::getText(const std::string& name) const {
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
    if (toLowerCase(chosen.substr(0, n)) == toLowerCase(projectFolder)) {
        return chosen.substr(n);
    }
    return chosen;
}
