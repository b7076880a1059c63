// The controller's renaming of blocks and ports, usages, and the values
// shown on wires.

#include "compiler/Equation.h"
#include "compiler/LustreParser.h"
#include "compiler/Node.h"
#include "foundation/DocumentFrame.h"
#include "foundation/Source.h"
#include "foundation/TextSource.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "platform/Dialogs.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/MainView.h"
#include "simulation/SignalsTab.h"

namespace {

std::vector<std::string> unitPaths(const std::vector<const CompilationUnit*>& units) {
    std::vector<std::string> paths;
    for (const CompilationUnit* unit : units) {
        paths.push_back(unit->path);
    }
    return paths;
}

} // namespace

bool Controller::confirmRename(const std::string& kind, const std::string& oldName,
                               const std::string& newName, const std::vector<std::string>& paths) const {
    if (paths.empty()) {
        return true;
    }
    const std::string& folder = m_project.getDirectory();
    std::string lines;
    for (const std::string& path : paths) {
        const bool below = !folder.empty() && path.starts_with(folder);
        lines += (below ? path.substr(folder.size()) : path) + "\n";
    }
    lines.pop_back();
    const std::string caption = "Rename " + kind;
    return confirmOkCancel(caption, "The " + kind + " " + oldName + " will be renamed to " + newName +
                                        ". The following files contain references to this " + kind +
                                        " and will be modified:\n\n" + lines);
}

bool Controller::renameBlock(const std::string& oldName, const std::string& newName) {
    if (!isIdentifier(newName)) {
        showError("\"" + newName + "\" is not a valid identifier.");
        return false;
    }
    if (m_library.findBlock(newName) != nullptr) {
        showError("Block " + newName + " already exists in the library.");
        return false;
    }
    if (m_library.findBlock(oldName) == nullptr) {
        return true;
    }
    std::vector<const CompilationUnit*> units;
    m_compiler.findUnitsUsing(oldName, units);
    const std::vector<std::string> paths = unitPaths(units);
    // Every listed change is worked out before the question: a caller that
    // cannot be changed stops the rename before anything is renamed.
    std::vector<LustreRewrite> rewrites;
    for (const std::string& path : paths) {
        const std::string extension = Project::getExtension(path);
        if (extension == "tvs") {
            continue;
        }
        if (extension != "lus") {
            showError("Block " + oldName + " can't be renamed: " + path + " calls it and can't be changed.");
            return false;
        }
        LustreRewrite rewrite;
        rewrite.path = path;
        rewrite.source = dynamic_cast<TextSource*>(m_documents[std::size_t(slotOfSource(path))].source.get());
        const std::string text = rewrite.source != nullptr ? rewrite.source->getText() : readBinaryFile(path);
        std::size_t calls = 0;
        rewrite.text = LustreParser::renameCalls(text, oldName, newName, calls);
        if (calls == 0) {
            showError("Block " + oldName + " can't be renamed: its calls in " + path + " could not be found.");
            return false;
        }
        rewrites.push_back(std::move(rewrite));
    }
    if (!confirmRename("block", oldName, newName, paths)) {
        return false;
    }
    std::vector<Source*> all;
    std::vector<std::unique_ptr<Source>> loaded;
    loadProjectSchematics(paths, all, loaded);

    m_library.renameBlock(oldName, newName);
    m_compiler.renameNode(oldName, newName);
    for (Source* source : all) {
        source->blockRenamed(oldName, newName);
    }
    saveRenamedFiles(loaded);
    rewriteLustreCallers(rewrites);
    if (m_project.getSimulatorTopLevelNode() == oldName) {
        m_project.setSimulatorSettings(newName, m_project.getSampleTime());
    }
    if (m_project.getCodegenTopLevelNode() == oldName) {
        m_project.setCodegenTopLevelNode(newName);
    }
    view().updateBlocksTree();
    return true;
}

void Controller::rewriteLustreCallers(const std::vector<LustreRewrite>& rewrites) {
    for (const LustreRewrite& rewrite : rewrites) {
        // An open file changes in its tab, to be saved with it; a closed one
        // on disk, as the schematics that call the block are.
        if (rewrite.source != nullptr) {
            rewrite.source->setText(rewrite.text);
            rewrite.source->setModified();
            continue;
        }
        try {
            writeDocument(rewrite.path, rewrite.text);
        } catch (const ApplicationException& e) {
            showError(e);
        }
    }
}

bool Controller::renamePort(const std::string& blockName, const std::string& oldName,
                            const std::string& newName) {
    const std::shared_ptr<Block> block = m_library.findBlock(blockName);
    if (block == nullptr) {
        return true;
    }
    std::vector<const CompilationUnit*> units;
    m_compiler.findUnitsUsing(blockName, units);
    const std::vector<std::string> paths = unitPaths(units);
    const std::shared_ptr<Port> port = block->findPort(oldName);
    if (port == nullptr) {
        if (paths.empty()) {
            return true;
        }
        showError("Can't rename port " + blockName + "." + oldName + " - please compile " +
                  fileNameOf(m_library.getBlockPath(blockName)) + " first.");
        return false;
    }
    // The name is checked before anything changes: a clash or an illegal
    // name would otherwise leave the callers half renamed.
    if (!isIdentifier(newName)) {
        showError("\"" + newName + "\" is not a valid identifier.");
        return false;
    }
    if (newName != oldName && block->findPort(newName) != nullptr) {
        showError("Port " + blockName + "." + newName + " already exists.");
        return false;
    }
    if (!confirmRename("port", blockName + "." + oldName, newName, paths)) {
        return false;
    }
    std::vector<Source*> all;
    std::vector<std::unique_ptr<Source>> loaded;
    loadProjectSchematics(paths, all, loaded);

    port->setName(newName);
    m_compiler.renamePort(blockName, oldName, newName);
    for (Source* source : all) {
        source->portRenamed(blockName, oldName, newName);
        // The caller's node is rebuilt against the new port name; its
        // messages stay for the next report.
        m_compiler.compileSource(source);
    }
    saveRenamedFiles(loaded);
    return true;
}

void Controller::findUsages(const std::string& name) {
    std::vector<const Equation*> calls;
    m_compiler.findUsages(name, calls);
    Log::note("Found " + std::to_string(calls.size()) + " usages of node " + name +
              (calls.empty() ? "." : ":"));
    for (const Equation* call : calls) {
        Log::note("   <" + call->getOwner()->getName() + ":" + std::string(call->getName()) + ">");
    }
}

void Controller::findUnusedNodes() {
    Log::note("Unused nodes in project:");
    Library::BlockList blocks;
    m_library.getUserBlocks(blocks);
    for (const std::shared_ptr<Block>& block : blocks) {
        std::vector<const Equation*> calls;
        m_compiler.findUsages(block->getName(), calls);
        if (calls.empty()) {
            Log::note("   <" + block->getName() + ">");
        }
    }
}

void Controller::addSelectedBlock() {
    const OpenDocument& document = m_documents[std::size_t(view().activeTabIndex())];
    if (document.frame == nullptr || document.frameType != FrameType::Schematic) {
        return;
    }
    // A folder node names no block.
    const std::shared_ptr<Block> block = view().selectedLibraryBlock();
    if (block == nullptr) {
        return;
    }
    view().addBlockToSchematic(document.frame, *block);
}

void Controller::showSimulationValues(Schematic& schematic, const std::string& contextPath) {
    if (!m_simulator.isRunning()) {
        return;
    }
    SignalsTab* signals = m_simulator.getSignalsFrame();
    schematic.showValues(m_simulator.getModel(), contextPath, signals != nullptr ? signals->getCursor() : -1);
}

void Controller::updateSimulationValues(SignalsModel* model, int instant) {
    if (model == nullptr || m_mainForm == nullptr) {
        return;
    }
    for (int i = 1; i < documentCount; ++i) {
        const OpenDocument& document = m_documents[std::size_t(i)];
        auto* schematic = dynamic_cast<Schematic*>(document.source.get());
        if (schematic == nullptr || document.frame == nullptr || document.frameType != FrameType::Schematic) {
            continue;
        }
        schematic->showValues(*model, m_mainForm->schematicContextPath(document.frame), instant);
        document.frame->refresh();
    }
}
