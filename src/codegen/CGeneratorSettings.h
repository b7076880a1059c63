#pragma once
/// The six settings of the C-family generator, their project keys and
/// defaults, and how they travel between the project's map, the generator
/// and its settings panel.
///
/// Paths and the sample time are stored as the text the panel shows, flags
/// as "true" or "false". Loading is lenient, as a hand-edited project may be:
/// the sample time is read with `parseReal` ("0,005" is 0.005, "x" is 0), a
/// flag is off only for "false" or "0", and its check box is on only for
/// "true" or "1" (so "yes" turns the setting on but leaves the box clear).

#include "compiler/CodeGenerator.h"

#include <functional>
#include <span>
#include <string>

struct CGeneratorSettings {
    static constexpr const char* outputFileKey = "outputfile";
    static constexpr const char* templateFileKey = "templatefile";
    static constexpr const char* sampleTimeKey = "sampletime";
    static constexpr const char* javaSyntaxKey = "javasyntax";
    static constexpr const char* generateCommentsKey = "generatecomments";
    static constexpr const char* optimizeVariablesKey = "optimizevariables";

    std::string outputFile;
    std::string templateFile;
    float sampleTime = 0.001f;
    bool javaSyntax = false;
    bool generateComments = true;
    bool optimizeVariables = true;

    /// Shows the settings in the panel: the sample time as `formatSampleTime` writes it.
    void show(SettingsPanel& panel) const;
    /// Takes each setting the map holds, and shows its value text in the panel.
    void load(const CodeGeneratorSettings& map, SettingsPanel& panel);
    /// Empties the map and enters the six keys from what the panel shows.
    static void store(const SettingsPanel& panel, CodeGeneratorSettings& map);
};

/// The C library's "%g": six significant digits, trailing zeros dropped,
/// exponent form for small and large values (0.001, 1e-05), locale-free.
std::string formatSampleTime(float sampleTime);

/// A settings panel without widgets: texts and check boxes in maps. The
/// generator uses it when no panel factory is installed (headless runs, tests).
class MemorySettingsPanel : public SettingsPanel {
public:
    void setProjectFolder(const std::string& folder) override { m_projectFolder = folder; }
    const std::string& getProjectFolder() const { return m_projectFolder; }
    std::string getText(const std::string& name) const override;
    void setText(const std::string& name, const std::string& text) override { m_texts[name] = text; }
    bool isChecked(const std::string& name) const override;
    void setChecked(const std::string& name, bool checked) override { m_flags[name] = checked; }

private:
    std::string m_projectFolder;
    std::map<std::string, std::string> m_texts;
    std::map<std::string, bool> m_flags;
};

/// A stored text of `map` goes to the panel and to `take`; nothing happens
/// when the map lacks the key, so a project's map changes only what it holds.
void loadSettingText(const CodeGeneratorSettings& map, SettingsPanel& panel, const char* key,
                     const std::function<void(const std::string&)>& take);
/// A stored flag: anything but "false" and "0" sets the setting, while the
/// panel's box is ticked only for "true" and "1".
void loadSettingFlag(const CodeGeneratorSettings& map, SettingsPanel& panel, const char* key, bool& setting);
/// The panel's texts and check boxes ("true"/"false") become the whole map.
void storeSettingsPanel(const SettingsPanel& panel, std::span<const char* const> textKeys,
                        std::span<const char* const> flagKeys, CodeGeneratorSettings& map);

/// A file name chosen in a Browse dialog, made relative to the project folder
/// when it begins with it (compared in ASCII lower case); otherwise unchanged.
/// "/p/Gen/out.c" with folder "/P/" gives "Gen/out.c"; an empty folder keeps every path.
std::string relativeToProjectFolder(const std::string& chosen, const std::string& projectFolder);
