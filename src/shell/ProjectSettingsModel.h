#pragma once
/// The state and rules of the project-settings dialog, without widgets: the
/// texts of its boxes, the generator chosen in the generator list, the node
/// names offered, and how Apply checks the node names and stores everything
/// in the `Project`. The Qt dialog hosts the generators' settings pages and
/// shows these fields; the project, compiler and library are not owned.
///
/// Every field shows the project it was set up for, the command and each
/// generator's page included: the project's generator shows the project's
/// settings over the defaults, every other generator its defaults. Apply
/// stores only what the user changed since: an OK without a change leaves
/// the project as it was, also a generator name that no generator bears.
///
/// A sample time whose whole text is no number of seconds (0 or more) is
/// refused with the error box before anything is stored. A node name the
/// compiler does not know is refused too: the simulation's before anything
/// is stored, the code generation's after the simulation settings and the
/// generator name are stored.

#include "compiler/CodeGenerator.h"

#include <string>
#include <vector>

class Compiler;
class Library;
class Project;

class ProjectSettingsModel {
public:
    /// The generator list's first item.
    static constexpr const char* noGenerator = "None";
    static constexpr const char* sampleTimeRefusal =
        "Sample Time (s) must be a number of seconds, 0 or more, such as 0.001.";

    /// Fills the fields from the project. True when the compiler differs from
    /// the last one, so the generator list was rebuilt and the view must make
    /// one settings page per generator, in list order.
    bool setup(Project& project, Compiler& compiler, Library& library);
    /// Shows the project's settings on every generator's page; the view calls
    /// it again once it has made the pages, so that they show what it loads.
    void loadGeneratorPages();
    /// Stores the fields in the project; false when a node name was refused
    /// (after the error box). Nothing happens before `setup`.
    bool apply();
    /// Whether the sample time's whole text is a number of seconds, 0 or more.
    bool sampleTimeIsValid() const;
    /// Lets the user pick the post-generate command with a file dialog,
    /// starting at the current command; a file below the project folder is
    /// kept relative to it.
    void browseCommand();

    /// "None" and the generators' names.
    const std::vector<std::string>& generatorItems() const { return m_generatorItems; }
    /// The generator group's caption for the chosen item.
    std::string groupCaption() const;
    /// The names the node boxes offer: the library's user blocks.
    const std::vector<std::string>& nodeNames() const { return m_nodeNames; }
    Compiler* compiler() const { return m_compiler; }

    // The boxes' contents, as the user edits them.
    std::string simulatorTopLevel;
    std::string sampleTime;
    /// Index into `generatorItems`; 0 is "None".
    int generatorIndex = 0;
    std::string codegenTopLevel;
    std::string command;

private:
    /// What the fields showed after `setup` or the last store.
    struct Shown {
        std::string sampleTime;
        int generatorIndex = 0;
        CodeGeneratorSettings generatorSettings;
    };

    Project* m_project = nullptr;
    Compiler* m_compiler = nullptr;
    Library* m_library = nullptr;
    std::vector<std::string> m_generatorItems{noGenerator};
    std::vector<std::string> m_nodeNames;
    Shown m_shown;
};
