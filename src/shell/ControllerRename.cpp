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
#include "shell/FileWriter.h"
#include "shell/MainView.h"
#include "simulation/SignalsTab.h"

namespace {

/// Whether `source` is one of the copies a rename read from closed files.
bool isRenameCopy(const std::vector<std::unique_ptr<Source>>& loaded, const Source* source) {
    for (const std::unique_ptr<Source>& copy : loaded) {
        if (copy.get() == source) {
            return true;
        }
    }
    return false;
}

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
        if (rewrite.source == nullptr) {
            rewrite.before = readBinaryFile(path);
        }
        const std::string& text = rewrite.source != nullptr ? rewrite.source->getText() : rewrite.before;
        std::size_t calls = 0;
        rewrite.text = LustreParser::renameCalls(text, oldName, newName, calls);
        if (calls == 0) {
            showError("Block " + oldName + " can't be renamed: its calls in " + path + " could not be found.");
            return false;
        }
        rewrites.push_back(std::move(rewrite));
    }
    const std::string what = "Block " + oldName;
    if (!checkRenameWritable(what, closedCallers(paths)) ||
        !confirmRename("block", oldName, newName, paths)) {
        return false;
    }
    std::vector<Source*> all;
    std::vector<std::unique_ptr<Source>> loaded;
    loadProjectSchematics(paths, all, loaded);

    // The closed callers are written first, each schematic as it reads with
    // the library's block renamed; only when all of them are on the disk do
    // the compiled nodes and the open documents follow.
    std::vector<RenameWrite> writes = readForRename(loaded);
    m_library.renameBlock(oldName, newName);
    bool done = false;
    try {
        done = writeRenamedCallers(what, writes, rewrites);
    } catch (...) {
        m_library.renameBlock(newName, oldName);
        throw;
    }
    if (!done) {
        m_library.renameBlock(newName, oldName);
        return false;
    }
    m_compiler.renameNode(oldName, newName);
    for (Source* source : all) {
        source->blockRenamed(oldName, newName);
    }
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
    // An open file changes in its tab, to be saved with it; a closed one was
    // written with the closed schematics (writeRenamedCallers).
    for (const LustreRewrite& rewrite : rewrites) {
        if (rewrite.source != nullptr) {
            rewrite.source->setText(rewrite.text);
            rewrite.source->setModified();
        }
    }
}

std::vector<std::string> Controller::closedCallers(const std::vector<std::string>& paths) const {
    std::vector<std::string> closed;
    for (const std::string& path : paths) {
        const std::string extension = Project::getExtension(path);
        if (slotOfSource(path) == 0 && (extension == "tvs" || extension == "lus")) {
            closed.push_back(path);
        }
    }
    return closed;
}

bool Controller::checkRenameWritable(const std::string& what, const std::vector<std::string>& files) {
    std::string refused;
    for (const std::string& file : files) {
        if (std::string reason; !m_writer->canWrite(file, reason)) {
            refused += "\n" + file + ": " + reason;
        }
    }
    if (refused.empty()) {
        return true;
    }
    showError(what +
              " can't be renamed: these files that must change can't be written, and nothing was "
              "changed:\n" +
              refused);
    return false;
}

std::vector<Controller::RenameWrite>
Controller::readForRename(const std::vector<std::unique_ptr<Source>>& loaded) const {
    std::vector<RenameWrite> writes;
    for (const std::unique_ptr<Source>& source : loaded) {
        writes.push_back(
            RenameWrite{source->getFilename(), readBinaryFile(source->getFilename()), {}, source.get()});
    }
    return writes;
}

bool Controller::writeRenamedCallers(const std::string& what, std::vector<RenameWrite>& writes,
                                     const std::vector<LustreRewrite>& rewrites) {
    // Every new text is made before the first write, so that a text that
    // cannot be made stops the rename with the disk untouched.
    for (RenameWrite& write : writes) {
        write.after = sourceFileText(*write.source, write.path);
    }
    for (const LustreRewrite& rewrite : rewrites) {
        if (rewrite.source == nullptr) {
            writes.push_back(RenameWrite{rewrite.path, rewrite.before, rewrite.text, nullptr});
        }
    }
    for (std::size_t i = 0; i < writes.size(); ++i) {
        try {
            writeDocument(writes[i].path, writes[i].after);
        } catch (const ApplicationException& e) {
            // The check let the file through, yet the write failed (a full
            // disk, a change since): the files written get their old text
            // back, so that no caller calls a name the others do not.
            std::string text = what + " was not renamed: " + e.what();
            for (std::size_t k = 0; k < i; ++k) {
                try {
                    writeDocument(writes[k].path, writes[k].before);
                } catch (const ApplicationException& restore) {
                    text += "\n" + writes[k].path + " keeps the new name: " + restore.what();
                }
            }
            showError(text);
            return false;
        }
    }
    return true;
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
    // Calls in Lustre text bind ports by position: only schematics are written.
    std::vector<std::string> written = closedCallers(paths);
    std::erase_if(written, [](const std::string& path) { return Project::getExtension(path) != "tvs"; });
    const std::string what = "Port " + blockName + "." + oldName;
    if (!checkRenameWritable(what, written) ||
        !confirmRename("port", blockName + "." + oldName, newName, paths)) {
        return false;
    }
    std::vector<Source*> all;
    std::vector<std::unique_ptr<Source>> loaded;
    loadProjectSchematics(paths, all, loaded);

    // As for a block: the closed callers first, renamed in their own copies;
    // the library's port takes the new name for as long as they are written.
    std::vector<RenameWrite> writes = readForRename(loaded);
    for (const std::unique_ptr<Source>& source : loaded) {
        source->portRenamed(blockName, oldName, newName);
    }
    port->setName(newName);
    bool done = false;
    try {
        done = writeRenamedCallers(what, writes, {});
    } catch (...) {
        port->setName(oldName);
        throw;
    }
    if (!done) {
        port->setName(oldName);
        return false;
    }
    m_compiler.renamePort(blockName, oldName, newName);
    for (Source* source : all) {
        if (!isRenameCopy(loaded, source)) {
            source->portRenamed(blockName, oldName, newName);
        }
        // The caller's node is rebuilt against the new port name; its
        // messages stay for the next report.
        m_compiler.compileSource(source);
    }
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
        // The node the project simulates or generates is used, though no node calls it.
        const std::string& name = block->getName();
        if (name == m_project.getSimulatorTopLevelNode() || name == m_project.getCodegenTopLevelNode()) {
            continue;
        }
        std::vector<const Equation*> calls;
        m_compiler.findUsages(name, calls);
        if (calls.empty()) {
            Log::note("   <" + name + ">");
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
