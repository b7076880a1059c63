// The controller's project members: adding, removing and their tree.

#include "foundation/Source.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "platform/Dialogs.h"
#include "shell/Controller.h"
#include "shell/MainView.h"

bool Controller::addFileToProject(const std::string& name, bool updateTree) {
    renameOpenFile(name);
    if (m_project.containsFile(name)) {
        return true;
    }
    m_project.addFile(name);
    if (updateTree) {
        view().updateProjectTree();
    }
    if (Project::isSourceFile(name)) {
        // Its blocks enter the library.
        compileFile(name);
    }
    if (Project::getExtension(name) == "csv") {
        m_simulator.addModelFile(name);
    }
    return true;
}

bool Controller::removeFileFromProject(const std::string& name) {
    if (Project::isSourceFile(name)) {
        if (!confirmOkCancel("Remove File from Project",
                             "Remove " + name +
                                 " from project? Notice that any usages of its blocks will be removed from "
                                 "other files in the project. This operation can not be undone.")) {
            return false;
        }
        Library::BlockList blocks;
        m_library.getBlocksOfFile(name, blocks);
        for (const std::shared_ptr<Block>& block : blocks) {
            const std::string blockName = block->getName();
            m_library.remove(blockName);
            view().updateBlocksTree();
            blockChanged(nullptr);
            if (!blockName.empty()) {
                m_compiler.removeNode(blockName);
                m_project.nodeRemoved(blockName);
            }
        }
        m_compiler.removeUnit(name);
    } else if (Project::getExtension(name) == "csv") {
        m_simulator.unloadModelFile(name);
    }
    m_project.removeFile(name);
    view().updateProjectTree();
    return true;
}

std::optional<std::string> Controller::projectTreeFile(int group, int index, const char* where) const {
    if (group != 0) {
        return std::nullopt;
    }
    if (index < 0 || index >= m_project.getFileCount()) {
        throw internalError(where, "Invalid tree index.");
    }
    // A copy: opening a project or removing the file changes the list.
    return m_project.getFile(index);
}

void Controller::removeByProjectTreeIndex(int group, int index) {
    if (const std::optional<std::string> file =
            projectTreeFile(group, index, "Controller::removeByProjectTreeIndex()")) {
        removeFileFromProject(*file);
    }
}

bool Controller::projectNeedsCompile() const {
    if (m_project.needsCompile()) {
        return true;
    }
    for (const OpenDocument& document : m_documents) {
        if (document.source && m_project.containsFile(document.source->getFilename()) &&
            document.source->needsCompile() && document.source->isCompilable()) {
            return true;
        }
    }
    return false;
}

void Controller::resetGeneratorSettings() {
    for (std::size_t i = 0; i < m_generatorDefaults.size() && i < m_compiler.getCodeGeneratorCount(); ++i) {
        m_compiler.getCodeGenerator(i)->loadSettings(m_generatorDefaults[i]);
    }
}
