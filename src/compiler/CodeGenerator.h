#pragma once
/// The abstract code generator, and the settings panel through which a
/// generator shows and reads its settings.
///
/// The shell creates each generator at start-up and hands it to the
/// `Compiler`, which owns it from then on, keeps the generators in
/// registration order and deletes them when it is destroyed. Everything else
/// reaches a generator through the compiler and this interface: the
/// project-settings dialog (panel, load, store) and the Generate Code command
/// (load, generate).
///
/// A generator turns the top-level node into one source file through a
/// template. It works on a flattened copy that it owns for the run; the node
/// it is given is not changed. Problems are numbered messages; the output file
/// is written only when the message list holds no error at the end.
///
/// Settings travel as a name-to-value map of texts that the project stores;
/// each generator defines its own names. Loading changes only the settings
/// whose names the map holds; storing writes what the panel shows.

#include <map>
#include <string>
#include <utility>
#include <vector>

class CompilerMessages;
class Node;

/// A generator's settings as the project stores them: setting name to value text.
using CodeGeneratorSettings = std::map<std::string, std::string>;

/// A file that generated output must never replace (full path), and why, as
/// the refusal says it: "it is the project file".
struct ProtectedFile {
    std::string path;
    std::string reason;
};

/// The controls of a generator's settings page, addressed by setting name:
/// text fields and check boxes. The Qt frames implement it; headless runs use
/// `MemorySettingsPanel`. A panel keeps the project folder for its Browse buttons.
class SettingsPanel {
public:
    virtual ~SettingsPanel() = default;
    virtual void setProjectFolder(const std::string& folder) = 0;
    virtual std::string getText(const std::string& name) const = 0;
    virtual void setText(const std::string& name, const std::string& text) = 0;
    virtual bool isChecked(const std::string& name) const = 0;
    virtual void setChecked(const std::string& name, bool checked) = 0;
};

/// The component that owns a settings panel: in the program the widget the
/// panel is placed on (passed through untyped, since the compiler knows no
/// widgets); none for a headless panel, which the generator then owns.
struct PanelOwner {
    void* widget = nullptr;
};

class CodeGenerator {
public:
    virtual ~CodeGenerator() = default;

    /// Keeps the folder (ending with a separator) that relative template and
    /// output paths are taken against; an override passes it on to its panel.
    virtual void setProjectFolder(const std::string& folder) { m_projectFolder = folder; }
    /// The settings panel, created on the first call with `owner` and the same
    /// panel on every later call whatever the owner.
    virtual SettingsPanel* getSettingsFrame(PanelOwner owner) = 0;
    /// The display name ("C/C++/Java", "VHDL") that the project stores to choose its generator.
    virtual std::string getName() const = 0;
    /// Empties `settings` and fills it with what the panel shows; the generator's own settings stay.
    virtual void storeSettings(CodeGeneratorSettings& settings) = 0;
    /// Takes the settings the map holds into the generator and its panel.
    virtual void loadSettings(const CodeGeneratorSettings& settings) = 0;
    /// What a fresh generator stores: every setting at its default.
    virtual CodeGeneratorSettings defaultSettings() const { return {}; }
    /// Writes the output file for `top`; true when it was written.
    virtual bool generate(Node& top, CompilerMessages& messages) = 0;

    const std::string& getProjectFolder() const { return m_projectFolder; }
    /// Files the output must never replace: the shell passes the project file,
    /// its members and the files open in tabs before generating.
    void setProtectedFiles(std::vector<ProtectedFile> files) { m_protectedFiles = std::move(files); }
    const std::vector<ProtectedFile>& getProtectedFiles() const { return m_protectedFiles; }

protected:
    std::string m_projectFolder;
    std::vector<ProtectedFile> m_protectedFiles;
};
