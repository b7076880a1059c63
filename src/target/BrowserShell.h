#pragma once
/// What the target browser's log download needs of the application shell:
/// opening a downloaded log as a data file, and the "Experiments" items of
/// the project tree. The shell implements it over its controller; tests use
/// a recording double.

#include <string>

class BrowserShell {
public:
    virtual ~BrowserShell() = default;
    /// Opens `path` as File > Open does; errors pass as ApplicationException.
    virtual void openFile(const std::string& path) = 0;
    /// Removes the project-tree item at `path` ("Experiments") with everything below it.
    virtual void removeProjectTreeItem(const std::string& path) = 0;
    /// Adds the project-tree item `path` ("Experiments/NAME/...") for `owner`
    /// with `image` and the tree command number `actionNumber`; the shell
    /// gives it the experiments pop-up menu.
    virtual void addProjectTreeItem(int owner, const std::string& path, int image, int actionNumber) = 0;
};
