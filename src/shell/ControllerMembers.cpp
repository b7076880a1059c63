// The controller's project members: adding, removing and their tree.

#include "compiler/Node.h"
#include "foundation/Source.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "platform/Dialogs.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/MainView.h"

bool Controller::addFileToProject(const std::string& name, bool updateTree) {
    const FollowScope follow(*this);
    renameOpenFile(name);
    if (m_project.containsFile(name)) {
        return true;
    }
    m_project.addFile(name);
    if (updateTree) {
        view().updateProjectTree();
    }
    if (Project::isSourceFile(name)) {
        // Its blocks enter the library; a name another member bears leaves
        // its node out (2016), whether its tab is open or not.
        compileFile(name, Naming::AsMember);
    }
    if (Project::getExtension(name) == "csv") {
        m_simulator.addModelFile(name);
    }
    return true;
}

namespace {

/// What the other members' usages of the blocks of a member that leaves
/// then name: a noted member's block of that name, or nothing.
std::string usagesAfterRemoval(const std::vector<std::pair<std::string, std::string>>& heirs,
                               std::size_t blockCount) {
    const std::string lead = "Notice that the other files in the project keep their usages of its blocks";
    const std::string none = "name blocks that no file in the project defines.";
    if (heirs.empty()) {
        return lead + ", which then " + none;
    }
    std::string text = lead + ": ";
    for (std::size_t i = 0; i < heirs.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::string("block ") + heirs[i].first + " is then defined in " +
                heirs[i].second;
    }
    return text + (heirs.size() < blockCount ? ", and the others then " + none : ".");
}

} // namespace

bool Controller::removeFileFromProject(const std::string& name) {
    const FollowScope follow(*this);
    const bool projectWasModified = m_project.isModified();
    std::vector<std::string> removedNodes;
    std::vector<Heir> heirs;
    std::vector<std::string> unnoted;
    const bool source = Project::isSourceFile(name);
    if (source) {
        // The other members are left as they are: what the user made in them
        // stays, and their calls of its blocks name nothing until a file that
        // defines those blocks is added again, unless another member defines
        // it: the rule gives it to that one.
        heirs = heirsOf(name);
        Library::BlockList blocks;
        m_library.getBlocksOfFile(name, blocks);
        std::vector<std::pair<std::string, std::string>> taken;
        for (const Heir& heir : heirs) {
            taken.emplace_back(heir.block, heir.file);
        }
        if (!confirmOkCancel("Remove File from Project", "Remove " + name + " from project? " +
                                                             usagesAfterRemoval(taken, blocks.size()) +
                                                             " This operation can not be undone.")) {
            return false;
        }
        std::set<std::string> heldOn;
        for (const Heir& heir : heirs) {
            heldOn.insert(heir.block);
        }
        dropBlocksOfFile(name, removedNodes, heldOn);
    } else if (Project::getExtension(name) == "csv") {
        m_simulator.unloadModelFile(name);
    }
    m_project.removeFile(name);
    if (source) {
        // The heirs take their names now, before any caller compiles.
        followBearers();
        for (const Heir& heir : heirs) {
            if (!m_project.isLeftOut(heir.file)) {
                unnoted.push_back(heir.file);
            }
        }
    }
    view().updateProjectTree();
    // A rename no longer reaches the file: were the project file to list it
    // still, a No to the save question would leave it calling names that no
    // longer exist.
    writeMembersToProjectFile(
        [&](Project& stored) {
            stored.removeFile(name);
            for (const std::string& node : removedNodes) {
                stored.nodeRemoved(node);
            }
            // A member that takes a name is listed, or the callers listed
            // would call what no file listed defines.
            for (const Heir& heir : heirs) {
                if (!stored.containsFile(heir.file) && fileExists(heir.file)) {
                    stored.addFile(heir.file);
                    stored.setLeftOut(heir.file, m_project.isLeftOut(heir.file));
                }
            }
            for (const std::string& heir : unnoted) {
                stored.setLeftOut(heir, false);
            }
        },
        projectWasModified);
    return true;
}

void Controller::dropBlocksOfFile(const std::string& path, std::vector<std::string>& removedNodes,
                                  const std::set<std::string>& heldOn) {
    Library::BlockList blocks;
    m_library.getBlocksOfFile(path, blocks);
    // An open tab of the file keeps the block drawn in it, as a sheet read
    // while its block is out of the library does: saved, the file keeps its
    // symbol, and added back, the file's block is that drawing again, not
    // one made from its compiled node.
    Source* open = nullptr;
    if (const int slot = slotOfSource(path); slot != 0) {
        open = m_documents[std::size_t(slot)].source.get();
    }
    for (const std::shared_ptr<Block>& block : blocks) {
        const std::string blockName = block->getName();
        if (open != nullptr && !open->getBlock() && open->getName() == blockName &&
            dynamic_cast<Schematic*>(open) != nullptr) {
            open->setBlock(block);
        }
        m_library.remove(blockName);
        view().updateBlocksTree();
        blockChanged(nullptr);
        if (!blockName.empty()) {
            m_compiler.removeNode(blockName);
            if (heldOn.count(blockName) == 0) {
                m_project.nodeRemoved(blockName);
                removedNodes.push_back(blockName);
            }
        }
    }
    m_compiler.removeUnit(path);
}

std::vector<Controller::Heir> Controller::heirsOf(const std::string& path) {
    Library::BlockList blocks;
    m_library.getBlocksOfFile(path, blocks);
    const BlockBearers rule = bearers(path);
    std::vector<Heir> heirs;
    for (const std::shared_ptr<Block>& block : blocks) {
        if (const std::string* bearer = rule.bearerOf(block->getName())) {
            heirs.push_back({block->getName(), *bearer});
        }
    }
    return heirs;
}

void Controller::noteLeftOutNodes(const std::string& path, const CompilationUnit* unit) {
    if (unit != nullptr) {
        m_project.setLeftOut(path, !unit->leftOut.empty());
    }
}

void Controller::writeMembersToProjectFile(const std::function<void(Project&)>& change,
                                           bool projectWasModified) {
    if (m_project.isUntitled() || !fileExists(m_project.getFilename())) {
        return;
    }
    const std::string path = m_project.getFilename();
    try {
        const std::string text = readBinaryFile(path, FileLimit::document);
        const std::unique_ptr<XmlElement> root = parseXmlText(text, path);
        const XmlElement* element = root->getChildElement("project");
        if (element == nullptr) {
            throw ApplicationException(path + " contains no project.");
        }
        Project stored;
        stored.read(*element, path);
        stored.setByteOrderMark(byteOrderMarkLength(text) != 0);
        const auto notes = [&stored] {
            std::vector<bool> noted;
            for (const std::string& member : stored.getFiles()) {
                noted.push_back(stored.isLeftOut(member));
            }
            return noted;
        };
        const std::vector<std::string> members = stored.getFiles();
        const std::vector<bool> notedBefore = notes();
        const std::string simulated = stored.getSimulatorTopLevelNode();
        const std::string generated = stored.getCodegenTopLevelNode();
        change(stored);
        if (stored.getFiles() == members && notes() == notedBefore &&
            stored.getSimulatorTopLevelNode() == simulated && stored.getCodegenTopLevelNode() == generated) {
            return;
        }
        writeDocument(path, stored.fileText(path, pluginList()));
    } catch (const ApplicationException& e) {
        showError(e);
        return;
    }
    if (!projectWasModified) {
        m_project.clearModified();
    }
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
            sourceNeedsCompile(*document.source)) {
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
