/*
 * Decides in which folder an open or save dialog starts. An absolute folder in the given path is
 * used as it is, a relative one is joined to the project folder, and a bare name leads to the
 * folder that `chosen` noted under the dialog's title.
 */
#include "platform/FileDialogFolders.h"

#include "foundation/Files.h"
#include "platform/Dialogs.h"

#include <utility>

namespace {

FileDialogFolders* installedFolders = nullptr;

} // namespace

FileDialogFolders::FileDialogFolders(std::function<std::string()> projectFolder)
    : m_projectFolder(std::move(projectFolder)) {}

std::string FileDialogFolders::startFolder(const std::string& title, const std::string& path) const {
    const std::string folder = folderOf(path);
    if (isAbsolutePath(folder)) {
        return folder;
    }
    const std::string project = m_projectFolder();
    if (!folder.empty()) {
        return joinPath(project, folder);
    }
    // A noted folder counts only while the project folder is the one it was noted under; otherwise
    // the dialog starts in the project folder.
    const auto choice = m_choices.find(title);
    if (choice != m_choices.end() && choice->second.projectFolder == project) {
        return choice->second.folder;
    }
    return project;
}

void FileDialogFolders::prepare(FileDialogSetup& setup, const std::string& path) const {
    setup.initialFolder = startFolder(setup.title, path);
    setup.fileName = fileNameOf(path);
}

void FileDialogFolders::chosen(const std::string& title, const std::string& file) {
    const std::string folder = folderOf(file);
    if (isAbsolutePath(folder)) {
        m_choices[title] = Choice{m_projectFolder(), folder};
    }
}

void FileDialogFolders::install(FileDialogFolders* folders) {
    installedFolders = folders;
}

FileDialogFolders* FileDialogFolders::installed() {
    return installedFolders;
}
