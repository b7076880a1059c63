#pragma once
/// The five settings of the VHDL generator, their project keys and defaults,
/// and how they travel between the project's map, the generator and its
/// settings panel.
///
/// Paths and the frequency are stored as the text the panel shows, flags as
/// "true" or "false". Loading is lenient, as for the C-family generator: the
/// frequency is read with `parseReal` ("12,5" is 12.5, "x" is 0), a flag is
/// off only for "false" or "0", and its check box is on only for "true" or "1".

#include "compiler/CodeGenerator.h"

#include <string>

struct VhdlGeneratorSettings {
    static constexpr const char* outputFileKey = "outputfile";
    static constexpr const char* templateFileKey = "templatefile";
    static constexpr const char* frequencyKey = "frequency";
    static constexpr const char* generateCommentsKey = "generatecomments";
    static constexpr const char* optimizeVariablesKey = "optimizevariables";

    std::string outputFile;
    std::string templateFile;
    float frequency = 10.0f; ///< clock frequency in MHz
    bool generateComments = true;
    bool optimizeVariables = true;

    /// Shows the settings in the panel: the frequency with six significant digits ("10").
    void show(SettingsPanel& panel) const;
    /// Takes each setting the map holds, and shows its value text in the panel.
    void load(const CodeGeneratorSettings& map, SettingsPanel& panel);
    /// Empties the map and enters the five keys from what the panel shows.
    static void store(const SettingsPanel& panel, CodeGeneratorSettings& map);
};
