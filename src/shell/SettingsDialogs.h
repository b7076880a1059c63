#pragma once
/// The two modal settings dialogs as the controller reaches them: the
/// project settings (simulation and code generation) and the user options.
/// The Qt dialogs implement it in the program; controller tests answer with a
/// scripted double that may change the records as a user would.

class Compiler;
class Library;
class Options;
class Project;

class SettingsDialogs {
public:
    virtual ~SettingsDialogs() = default;
    /// Fills the project-settings dialog from the three, shows `page` (0
    /// simulation, 1 code generation; any other value keeps the page shown)
    /// and runs it modally. True when it closed with OK.
    virtual bool runProjectSettings(Project& project, Compiler& compiler, Library& library, int page) = 0;
    /// Fills the options dialog from the record and runs it modally; OK
    /// writes the record back. True when it closed with OK.
    virtual bool runOptions(Options& options) = 0;
};
