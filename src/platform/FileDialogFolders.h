#pragma once
/// Where the program's file dialogs open, by one rule:
///
/// 1. A dialog about a file with a folder opens in that folder (Save As of a
///    saved schematic, a template box that names a file).
/// 2. Otherwise it opens in the folder of the file the user last chose in the
///    same dialog (by its title: "Open", "Add Files to Project", "Export CSV
///    File", ...) while the project had the folder it has now.
/// 3. Otherwise it opens in the project's folder.
///
/// A relative name counts from the project's folder, as every relative name
/// of a project does. For example, with the project in /p/:
///
///     Export CSV File              -> opens in /p/; the user saves /p/out/a.csv
///     Export CSV File              -> opens in /p/out/
///     Open                         -> opens in /p/ (another dialog)
///     Save Project As /q/p.tvp, then Export CSV File -> opens in /q/
///
/// The controller owns the program's one and installs it; the platform's
/// file dialogs ask the installed one. Nothing here touches the disk.

#include <functional>
#include <map>
#include <string>

struct FileDialogSetup;

class FileDialogFolders {
public:
    /// `projectFolder` gives the current project's folder, ending in "/".
    explicit FileDialogFolders(std::function<std::string()> projectFolder);

    /// The folder a dialog titled `title` opens in for `path` (a file name,
    /// a folder ending in "/", or empty); it ends in "/".
    std::string startFolder(const std::string& title, const std::string& path) const;
    /// Fills the setup's initial folder and file name for `path`.
    void prepare(FileDialogSetup& setup, const std::string& path) const;
    /// The user confirmed the dialog titled `title` with `file`, an absolute path.
    void chosen(const std::string& title, const std::string& file);

    /// The program's one; null when none is installed.
    static void install(FileDialogFolders* folders);
    static FileDialogFolders* installed();

private:
    struct Choice {
        std::string projectFolder;
        std::string folder;
    };
    std::function<std::string()> m_projectFolder;
    std::map<std::string, Choice> m_choices;
};
