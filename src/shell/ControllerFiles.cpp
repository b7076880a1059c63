// The controller's opening, saving and closing of files and projects.

#include "compiler/Node.h"
#include "foundation/DocumentFrame.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/TextSource.h"
#include "foundation/Xml.h"
#include "platform/Dialogs.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/FrameFactory.h"
#include "shell/MainView.h"
#include "shell/MessageLinks.h"
#include "shell/RenameJournal.h"
#include "shell/SaveFilesList.h"

#include <algorithm>
#include <filesystem>

std::vector<GenericPlugin*> Controller::pluginList() const {
    std::vector<GenericPlugin*> list;
    for (const std::unique_ptr<GenericPlugin>& plugin : m_plugins) {
        list.push_back(plugin.get());
    }
    return list;
}

bool Controller::openFile(const std::string& name) {
    const FollowScope follow(*this);
    // Opening a project compiles its files: one command for its messages.
    const CommandScope command(*this);
    Log::debug("Opening " + name);
    if (const int slot = slotOfFile(name); slot != 0) {
        if (DocumentFrame* frame = m_documents[std::size_t(slot)].frame) {
            view().activateTab(frame, "");
        }
        return true;
    }
    using Opener = bool (Controller::*)(const std::string&);
    struct FileType {
        const char* extension;
        Opener opener;
    };
    static const FileType fileTypes[] = {
        {"tvp", &Controller::openProject},        {"tvs", &Controller::openSchematic},
        {"lus", &Controller::openLustreFile},     {"dat", &Controller::openDataFile},
        {"ms", &Controller::openDataFile},        {"csv", &Controller::openCsvFile},
        {"tvg", &Controller::openSignalSettings},
    };
    const std::string extension = Project::getExtension(name);
    for (const FileType& type : fileTypes) {
        if (extension == type.extension) {
            return (this->*type.opener)(name);
        }
    }
    throw ApplicationException(name + ": Unknown file type.");
}

bool Controller::openSchematic(const std::string& path) {
    const int slot = freeSlotFor("files");
    recoverRenames({path});
    const std::string text = readBinaryFile(path, FileLimit::document);
    std::shared_ptr<Schematic> schematic = readSchematicCopy(path, text);
    // A member's file saved since its last compile (its tab closed before
    // one) holds what the library has not seen: its next compile takes it.
    if (m_project.containsFile(path) && m_compiler.findUnit(path) != nullptr &&
        !compiledFrom(path, text, CompileForm::SchematicXml)) {
        schematic->markNeedsCompile();
    }
    DocumentFrame* frame = frames().createSchematicFrame(*schematic, *m_clipboard);
    placeDocument(slot, frame, std::move(schematic), FrameType::Schematic, fileNameOf(path));
    return true;
}

bool Controller::openProject(const std::string& path) {
    // A rename cut short is finished before its files are read.
    RenameRecovery recovery;
    recovery.recover({path});
    std::string text = readBinaryFile(path, FileLimit::document);
    std::unique_ptr<XmlElement> root = parseXmlText(text, path);
    const XmlElement* element = root->getChildElement("project");
    if (element == nullptr) {
        throw ApplicationException(path + " contains no project.");
    }
    if (!closeProject()) {
        return false;
    }
    // Nobody bears a name in the project that opens until its files compile.
    m_boreBefore.clear();
    // The close may have saved the open project into this very file (the same
    // project opened again, or an untitled one saved under its name): what it
    // wrote is what the user opens. A text that no longer reads as a project
    // leaves the one read before the close.
    try {
        if (std::string now = readBinaryFile(path, FileLimit::document); now != text) {
            std::unique_ptr<XmlElement> written = parseXmlText(now, path);
            if (const XmlElement* project = written->getChildElement("project")) {
                element = project;
                root = std::move(written);
                text = std::move(now);
            }
        }
    } catch (const ApplicationException&) {
    }
    const bool byteOrderMark = byteOrderMarkLength(text) != 0;
    m_project.read(*element, path);
    m_project.setByteOrderMark(byteOrderMark);
    m_options.addRecentProject(path);
    view().updateRecentMenu();
    for (const XmlElement* plugin : root->getChildElements("plugin")) {
        const std::string name = plugin->getValue("@name");
        GenericPlugin* receiver = nullptr;
        for (const std::unique_ptr<GenericPlugin>& candidate : m_plugins) {
            if (candidate->getName() == name) {
                receiver = candidate.get();
            }
        }
        if (receiver != nullptr) {
            receiver->readSettings(*plugin);
        } else {
            Log::warning("Could not apply settings for plugin " + name +
                         " because the plugin is not installed.");
        }
    }
    std::vector<std::string> members;
    for (int i = 0; i < m_project.getFileCount(); ++i) {
        members.push_back(m_project.getFile(i));
    }
    recovery.recover(members);
    m_projectRenames = std::move(recovery);
    reloadLibrary();
    // A member whose node was left out, as another member's block bore its
    // name, comes last: the block stays with the file that defined it, which
    // every rename since reached, not with the file that sorts first.
    std::stable_partition(members.begin(), members.end(),
                          [this](const std::string& file) { return !m_project.isLeftOut(file); });
    for (const std::string& file : members) {
        if (isSpecialFile(file)) {
            // A FIFO or device is never read (it could block or never end); the
            // member stays, so that saving the project keeps what the user listed.
            Log::error(file + " is not a regular file and was not read.");
            continue;
        }
        if (!fileExists(file)) {
            // A folder away (a disk not mounted) takes nothing from the
            // project: its members come back with it.
            if (!isFolderReachable(folderOf(file))) {
                Log::warning(file + " cannot be reached; it stays in the project.");
                continue;
            }
            Log::error(file + " could not be found and was removed from the project.");
            m_project.removeFile(file);
            continue;
        }
        if (Project::isSourceFile(file)) {
            try {
                compileFile(file);
            } catch (const ApplicationException& e) {
                showError(e);
            }
        } else if (Project::getExtension(file) == "csv") {
            m_simulator.addModelFile(file);
        }
    }
    view().updateProjectTree();
    view().updateBlocksTree();
    view().expandBlocksTree();
    return true;
}

void Controller::openByProjectTreeIndex(int group, int index) {
    if (const std::optional<std::string> file =
            projectTreeFile(group, index, "Controller::openByProjectTreeIndex()")) {
        openFile(*file);
    }
}

void Controller::openLocation(const std::string& locator) {
    // A location without a node part names a file and a place in it. The
    // file may have gone since the message was written (or its name may
    // have come back changed): that is said as for any missing file.
    if (std::optional<FileLocation> location = parseFileLocation(locator)) {
        std::error_code error;
        if (std::filesystem::exists(location->path, error)) {
            openFile(location->path);
            if (location->line > 0) {
                showTextPlace(location->path, location->line, location->column);
            }
            return;
        }
        if (namesOnlyAFile(locator)) {
            throw ApplicationException("File " + location->path + " could not be found.");
        }
    }
    std::string block;
    std::string element;
    std::string port;
    splitLocator(locator, block, element, port);
    const std::string file = block.empty() ? std::string() : m_library.getBlockPath(block);
    if (file.empty()) {
        throw ApplicationException("Could not locate <" + locator + ">.");
    }
    // The block's file may have gone since it was compiled.
    if (std::error_code error; !std::filesystem::exists(file, error)) {
        throw ApplicationException("File " + file + " could not be found.");
    }
    openFile(file);
    const OpenDocument& document = m_documents[std::size_t(slotOfFile(file))];
    if (document.source) {
        document.source->clearSelection();
        document.source->selectLocation(locator);
        if (document.frame != nullptr) {
            document.frame->refresh();
        }
    }
}

void Controller::showTextPlace(const std::string& path, int line, int column) {
    // A schematic has no lines: its link opens it and no more.
    const int slot = slotOfFile(path);
    if (slot == 0) {
        return;
    }
    const OpenDocument& document = m_documents[std::size_t(slot)];
    if (auto* text = dynamic_cast<TextSource*>(document.source.get())) {
        text->showPlace(line, std::max(column, 1));
        if (document.frame != nullptr) {
            document.frame->setFocus();
        }
    }
}

bool Controller::saveSource(Source& source, const std::string& fileName) {
    const FollowScope follow(*this);
    if (source.getName() == "Primitive.xml") {
        if (!confirmOkCancel("Save", "WARNING: You are about to save Primitive.xml, which is an application "
                                     "file. You should make a backup of Primtive.xml before clicking OK.")) {
            return false;
        }
        if (!m_library.writePrimitives(source.getFilename())) {
            return false;
        }
        source.markSaved();
        return true;
    }
    std::string name = fileName;
    if (name.empty() && !source.isNew()) {
        name = source.getFilename();
    } else {
        if (name.empty()) {
            name = savePathToPropose(source.getFilename());
            if (!saveFileDialog("Save As", "Schematic Files|*.tvs", name)) {
                return false;
            }
        }
        if (dynamic_cast<Schematic*>(&source) != nullptr && Project::getExtension(name) != "tvs") {
            name += ".tvs";
            if (!confirmCompletedName("Save As", name)) {
                return false;
            }
        }
    }
    const std::string oldName = source.getFilename();
    if (name != oldName) {
        renameOpenFile(name);
        if (isSourceOpen(name)) {
            throw ApplicationException("Another file with this name is open - please close it first.");
        }
    }
    // The new name is taken on only once its file is complete, so a failed
    // Save As leaves the document, the project and the library as they were.
    // A document never saved makes its file too, also under the name it was
    // given at its creation.
    if (name != oldName || source.isNew()) {
        writeNewlyNamedDocument(name, sourceFileText(source, name));
    } else {
        writeDocument(name, sourceFileText(source, name));
    }
    if (name != oldName) {
        updateFileNames(oldName, name);
        if (source.getFilename() != name) {
            source.setFilename(name);
        }
    }
    source.markSaved();
    // At once, not when the command ends: a Close All closes the project
    // after its saves, and the project file must list what they wrote.
    if (m_mainForm != nullptr && m_project.containsFile(name)) {
        followNotesOnDisk(false);
    }
    return true;
}

bool Controller::saveProject(const std::string& fileName) {
    std::string name = fileName;
    const bool saveAs = !name.empty() || m_project.isUntitled();
    if (saveAs) {
        if (name.empty()) {
            name = m_project.getFilename();
            if (!saveFileDialog("Save Project As", "Project Files|*.tvp", name)) {
                return false;
            }
        }
        if (Project::getExtension(name) != "tvp") {
            name += ".tvp";
            if (!confirmCompletedName("Save Project As", name)) {
                return false;
            }
        }
    } else {
        name = m_project.getFilename();
    }
    // A new file that was never written is no member of the project on
    // disk: its tab lists it until it is saved or closed, and the project
    // stays modified, so that its first save is asked for.
    Project written = m_project;
    // The notes describe the files as they are written, whatever a tab
    // holds unsaved: the project opens again with those files.
    const BlockBearers onDisk = bearers(std::string(), BearerView::Files);
    for (const std::string& member : m_project.getFiles()) {
        if (Project::isSourceFile(member)) {
            written.setLeftOut(member, onDisk.isNoted(member));
        }
    }
    for (const OpenDocument& document : m_documents) {
        if (document.source && document.source->isNew()) {
            written.removeFile(document.source->getFilename());
        }
    }
    const bool complete = written.getFileCount() == m_project.getFileCount();
    // Members are written relative to the new file's folder; the project
    // moves there only once the file is complete.
    if (name != m_project.getFilename()) {
        writeNewlyNamedDocument(name, written.fileText(name, pluginList()));
    } else {
        // The rename would give the project file its new text over what is
        // saved now, or leave it as it is: either way it would disagree
        // with the other files for good.
        if (m_projectRenames.keeps(name)) {
            throw ApplicationException(
                name + " was not saved: a rename that was cut short, and could not be finished yet, "
                       "changes it. It is finished when the project is opened with every folder of the "
                       "rename in reach.");
        }
        writeDocument(name, written.fileText(name, pluginList()));
    }
    if (saveAs) {
        m_project.setFilename(name);
        m_compiler.setProjectFolder(m_project.getDirectory());
        view().updateProjectTree();
        // The project just worked on, as one opened with File > Open.
        m_options.addRecentProject(name);
        view().updateRecentMenu();
    }
    if (complete) {
        m_project.clearModified();
    }
    return true;
}

bool Controller::isProjectModifiedAfterClosing() const {
    // Closing the tab of a never-saved source drops its file from the
    // project, which marks the project modified unless that leaves an
    // untitled project without files.
    std::vector<std::string> dropped;
    for (const OpenDocument& document : m_documents) {
        if (document.frame != nullptr && document.source && document.source->isNew()) {
            const std::string& file = document.source->getFilename();
            if (m_project.containsFile(file) &&
                std::find(dropped.begin(), dropped.end(), file) == dropped.end()) {
                dropped.push_back(file);
            }
        }
    }
    if (dropped.empty()) {
        return isProjectModified();
    }
    if (!m_project.isUntitled() || std::size_t(m_project.getFileCount()) > dropped.size()) {
        return true;
    }
    return std::any_of(m_plugins.begin(), m_plugins.end(),
                       [](const std::unique_ptr<GenericPlugin>& plugin) { return plugin->isModified(); });
}

std::string Controller::projectName() const {
    return m_project.isUntitled() ? m_project.getDirectory() + "Unnamed.tvp" : m_project.getFilename();
}

bool Controller::closeProject() {
    for (const std::unique_ptr<GenericPlugin>& plugin : m_plugins) {
        if (!plugin->canCloseProject()) {
            return false;
        }
    }
    const std::string project = projectName();
    SaveFilesList files;
    const bool projectListed = isProjectModified();
    if (projectListed) {
        files.addFile(project);
    }
    for (const OpenDocument& document : m_documents) {
        if (document.source && document.source->isModified()) {
            files.addFile(document.source->getFilename());
        }
    }
    const bool useDialog = files.getFileCount() >= m_options.savefilesdialogminfiles;
    // Every question (and the choice of a name for an untitled project) comes
    // before the first tab closes, so that Cancel leaves every tab open, the
    // simulation's included. The project itself is written after the tabs
    // closed, as both ways of asking do: closing drops never-saved files from it.
    bool askAboutProject = true;
    bool saveTheProject = false;
    if (useDialog) {
        if (!view().runSaveFilesDialog(files)) {
            return false;
        }
        for (const OpenDocument& document : m_documents) {
            if (document.source && document.source->isModified() &&
                files.isChecked(document.source->getFilename()) && !saveSource(*document.source, "")) {
                return false;
            }
        }
        // A project the list did not hold may have changed since: a new file
        // saved under a name of its own renamed its member. That is asked as
        // without the dialog.
        if (projectListed) {
            askAboutProject = false;
            saveTheProject = files.isChecked(project) && isProjectModifiedAfterClosing();
        }
    } else {
        for (int i = 0; i < documentCount; ++i) {
            if (!askToSaveBeforeClosing(i)) {
                return false;
            }
        }
    }
    if (askAboutProject && isProjectModifiedAfterClosing()) {
        const int answer = askYesNoCancel("Save Project", "Save project " + project + " before closing?");
        if (answer == IDCANCEL) {
            return false;
        }
        saveTheProject = answer == IDYES;
    }
    std::string projectFile;
    if (saveTheProject && m_project.isUntitled()) {
        projectFile = savePathToPropose(m_project.getFilename());
        if (!saveFileDialog("Save Project As", "Project Files|*.tvp", projectFile)) {
            return false;
        }
    }
    // What is still modified now was answered No, or left unticked.
    for (int i = 0; i < documentCount; ++i) {
        if (!closeTab(i, false)) {
            return false;
        }
    }
    if (saveTheProject && !saveProject(projectFile)) {
        return false;
    }
    if (!m_project.isUntitled()) {
        m_namedProjectClosed = true;
    }
    m_project.clear();
    m_projectRenames = RenameRecovery();
    m_project.setDirectory(m_applicationFolder);
    m_simulator.clearModelFiles();
    resetGeneratorSettings();
    for (const std::unique_ptr<GenericPlugin>& plugin : m_plugins) {
        plugin->projectClosed();
    }
    return true;
}
