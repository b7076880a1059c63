#include "compiler/Node.h"
#include "foundation/DocumentFrame.h"
#include "foundation/Utilities.h"
#include "foundation/Xml.h"
#include "platform/Dialogs.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/FrameFactory.h"
#include "shell/MainView.h"
#include "shell/MessageLinks.h"

#include <algorithm>
#include <sstream>

namespace {

std::vector<GenericPlugin*> pluginList(const std::vector<std::unique_ptr<GenericPlugin>>& plugins) {
    std::vector<GenericPlugin*> list;
    for (const std::unique_ptr<GenericPlugin>& plugin : plugins) {
        list.push_back(plugin.get());
    }
    return list;
}

} // namespace

bool Controller::openFile(const std::string& name) {
    Log::debug("Opening " + name);
    if (const int slot = slotOfFile(name); slot != 0) {
        if (DocumentFrame* frame = m_documents[std::size_t(slot)].frame) {
            view().activateTab(frame, "");
        }
        return true;
    }
    const std::string extension = Project::getExtension(name);
    if (extension == "tvp") {
        return openProject(name);
    }
    if (extension == "tvs") {
        return openSchematic(name);
    }
    // The Lustre, data-file and signal-settings tabs join here with their editors.
    throw ApplicationException(name + ": Unknown file type.");
}

bool Controller::openSchematic(const std::string& path) {
    const int slot = findFreeSlot();
    if (slot == documentCount) {
        throw ApplicationException("Maximum number of open files exceeded.");
    }
    if (m_frames == nullptr) {
        throw internalError("Controller::openSchematic()", "No frame factory.");
    }
    const std::unique_ptr<XmlElement> root = loadXmlDocument(path);
    const XmlElement* element = root->getChildElement("schematic");
    if (element == nullptr) {
        throw ApplicationException(path + " contains no schematic.");
    }
    auto schematic = std::make_shared<Schematic>(path, m_library, m_options, *element);
    // A block the library knows (compiled from the project) wins over the copy in the file.
    if (m_library.findBlock(schematic->getName()) == nullptr) {
        const XmlElement* block = root->getChildElement("block");
        if (block == nullptr) {
            block = root->getChildElement("component");
        }
        if (block != nullptr) {
            schematic->setBlock(std::make_shared<Block>(*block, BlockKind::Unspecified));
        }
    }
    DocumentFrame* frame = m_frames->createSchematicFrame(*schematic, *m_clipboard);
    OpenDocument& document = m_documents[std::size_t(slot)];
    document.frame = frame;
    document.source = std::move(schematic);
    document.kind = DocumentKind::Owned;
    document.frameType = FrameType::Schematic;
    view().addTab(frame, slot, fileNameOf(path));
    return true;
}

bool Controller::openProject(const std::string& path) {
    const std::unique_ptr<XmlElement> root = loadXmlDocument(path);
    const XmlElement* element = root->getChildElement("project");
    if (element == nullptr) {
        throw ApplicationException(path + " contains no project.");
    }
    if (!closeProject()) {
        return false;
    }
    m_project.read(*element, path);
    m_options.addRecentProject(path);
    view().updateRecentMenu();
    for (int n = 0; const XmlElement* plugin = root->getChildElement("plugin", n); ++n) {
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
    reloadLibrary();
    for (int i = 0; i < m_project.getFileCount();) {
        const std::string file = m_project.getFile(i);
        if (!fileExists(file)) {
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
        }
        ++i;
    }
    view().updateProjectTree();
    view().updateBlocksTree();
    view().expandBlocksTree();
    return true;
}

void Controller::openByProjectTreeIndex(int group, int index) {
    if (group != 0) {
        return;
    }
    if (index < 0 || index >= m_project.getFileCount()) {
        throw internalError("Controller::openByProjectTreeIndex()", "Invalid tree index.");
    }
    openFile(m_project.getFile(index));
}

bool Controller::compileFile(const std::string& path) {
    const uint32_t errorsBefore = m_compiler.getMessages().errorCount();
    CompilationUnit* unit = m_compiler.compileFile(path);
    for (Node* node : unit->nodes) {
        if (!m_library.updateBlockFromNode(*node)) {
            m_library.addBlock(std::make_shared<Block>(*node, BlockKind::User), path,
                               m_project.getDirectory());
        }
    }
    const bool clean = m_compiler.getMessages().errorCount() == errorsBefore;
    showCompilerMessages();
    return clean;
}

void Controller::openLocation(const std::string& locator) {
    // A location without a node part names a file and a place in it.
    if (std::optional<FileLocation> location = parseFileLocation(locator);
        location && fileExists(location->path)) {
        openFile(location->path);
        return;
    }
    std::string block;
    std::string element;
    std::string port;
    splitLocator(locator, block, element, port);
    const std::string file = block.empty() ? std::string() : m_library.getBlockPath(block);
    if (file.empty()) {
        throw ApplicationException("Could not locate <" + locator + ">.");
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

bool Controller::saveSource(Source& source, const std::string& fileName) {
    std::string path = fileName.empty() ? source.getFilename() : fileName;
    if (fileName.empty() && source.isNew()) {
        if (!saveFileDialog("Save As", "Schematic Files|*.tvs", path)) {
            return false;
        }
    }
    auto* schematic = dynamic_cast<Schematic*>(&source);
    if (schematic == nullptr) {
        // The text and symbol editors save their own documents when they join.
        throw internalError("Controller::saveSource()", "Unknown source type.");
    }
    std::ostringstream out;
    out << xmlDocumentStart << '\n';
    if (const std::shared_ptr<Block>& block = schematic->getBlock()) {
        block->writeXml(out, "   ");
    }
    schematic->writeDocument(out, "   ");
    out << xmlDocumentEnd << '\n';
    writeFileSafely(path, out.str());
    source.setFilename(path);
    source.markSaved();
    return true;
}

bool Controller::saveProject(const std::string& fileName) {
    std::string name = fileName;
    if (!name.empty() || m_project.isUntitled()) {
        if (name.empty()) {
            name = m_project.getFilename();
            if (!saveFileDialog("Save Project As", "Project Files|*.tvp", name)) {
                return false;
            }
        }
        if (Project::getExtension(name) != "tvp") {
            name += ".tvp";
        }
        m_project.setFilename(name);
        m_compiler.setProjectFolder(m_project.getDirectory());
        view().updateProjectTree();
    } else {
        name = m_project.getFilename();
    }
    m_project.save(name, pluginList(m_plugins));
    return true;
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
    std::vector<std::string> files;
    auto list = [&files](const std::string& file) {
        if (std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(file);
        }
    };
    if (isProjectModified()) {
        list(project);
    }
    for (const OpenDocument& document : m_documents) {
        if (document.source && document.source->isModified()) {
            list(document.source->getFilename());
        }
    }
    const bool useDialog = int(files.size()) >= m_options.savefilesdialogminfiles;
    if (useDialog) {
        std::vector<bool> checked;
        if (!view().runSaveFilesDialog(files, checked)) {
            return false;
        }
        auto isChecked = [&](const std::string& file) {
            const auto at = std::find(files.begin(), files.end(), file);
            return at != files.end() && std::size_t(at - files.begin()) < checked.size() &&
                   checked[std::size_t(at - files.begin())];
        };
        for (const OpenDocument& document : m_documents) {
            if (document.source && document.source->isModified() &&
                isChecked(document.source->getFilename()) && !saveSource(*document.source, "")) {
                return false;
            }
        }
        if (isProjectModified() && isChecked(project) && !saveProject("")) {
            return false;
        }
    }
    for (int i = 0; i < documentCount; ++i) {
        if (!closeTab(i, !useDialog)) {
            return false;
        }
    }
    if (!useDialog && isProjectModified()) {
        const int answer = askYesNoCancel("Save Project", "Save project " + project + " before closing?");
        if (answer == IDCANCEL || (answer == IDYES && !saveProject(""))) {
            return false;
        }
    }
    m_project.clear();
    m_project.setDirectory(m_applicationFolder);
    m_simulator.clearModelFiles();
    for (const std::unique_ptr<GenericPlugin>& plugin : m_plugins) {
        plugin->projectClosed();
    }
    return true;
}
