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
#include "foundation/Xml.h"
#include "library/Block.h"
#include "library/Port.h"
#include "platform/Dialogs.h"
#include "schematic/BlockInstance.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/FileWriter.h"
#include "shell/MainView.h"
#include "shell/MessageLinks.h"
#include "shell/RenameJournal.h"
#include "simulation/SignalsTab.h"

#include <algorithm>
#include <unordered_set>

namespace {

std::vector<std::string> unitPaths(const std::vector<const CompilationUnit*>& units) {
    std::vector<std::string> paths;
    for (const CompilationUnit* unit : units) {
        paths.push_back(unit->path);
    }
    return paths;
}

/// A shown instance of the sheet is an instance of `block`, or a kept one names it.
bool sheetCalls(const Schematic& sheet, const std::string& block) {
    for (const auto& instance : sheet.getInstances()) {
        if (instance->getBlock().getName() == block) {
            return true;
        }
    }
    for (const auto& [instance, kept] : sheet.getKeptElements().instances()) {
        if (kept == block) {
            return true;
        }
    }
    return false;
}

bool lustreCalls(const std::string& text, const std::string& block) {
    std::size_t calls = 0;
    LustreParser::renameCalls(text, block, block, calls);
    return calls != 0;
}

/// The input or output instance of a sheet that stands for its block's port `port`.
BlockInstance* portInstance(const Schematic& sheet, const std::string& port) {
    BlockInstance* instance = sheet.findBlockInstance(port);
    return instance != nullptr && (instance->isInput() || instance->isOutput()) ? instance : nullptr;
}

/// The port of a sheet's own block (drawn in its file, unknown to the library).
void renameOwnPort(const Source& source, const std::string& oldName, const std::string& newName) {
    if (const std::shared_ptr<Block>& block = source.getBlock()) {
        if (const std::shared_ptr<Port> port = block->findPort(oldName)) {
            port->setName(newName);
        }
    }
}

/// A path in a rename's question: below the project folder relative to it, elsewhere in full.
std::string shownPath(const std::string& folder, const std::string& path) {
    const bool below = !folder.empty() && path.starts_with(folder);
    return below ? path.substr(folder.size()) : path;
}

/// The lines "PATH: INSTANCE = VALUE" of the instances of `block` in the
/// sheet that keep a value for a constant `name` that the block lacks.
std::string keptConstantLines(const Schematic& sheet, const std::string& shown, const std::string& block,
                              const std::string& name) {
    std::string lines;
    for (const auto& instance : sheet.getInstances()) {
        if (instance->getBlock().getName() != block) {
            continue;
        }
        if (const XmlElement* kept = instance->findKeptConstant(name)) {
            lines += "\n" + shown + ": " + instance->getName() + " = " + kept->getValue("@value");
        }
    }
    return lines;
}

} // namespace

bool Controller::confirmRename(const std::string& kind, const std::string& oldName,
                               const std::string& newName, const std::vector<std::string>& paths,
                               const std::string& note) const {
    if (paths.empty()) {
        return true;
    }
    std::string lines;
    for (const std::string& path : paths) {
        lines += shownPath(m_project.getDirectory(), path) + "\n";
    }
    lines.pop_back();
    const std::string caption = "Rename " + kind;
    return confirmOkCancel(caption, "The " + kind + " " + oldName + " will be renamed to " + newName +
                                        ". The following files contain references to this " + kind +
                                        " and will be modified:\n\n" + lines + note);
}

std::string Controller::constantsMeetingPort(const std::vector<RenameFile>& plan, const Block* block,
                                             const std::string& blockName, const std::string& newName) const {
    // A constant gives the input of its name a value; the question says
    // which values the renamed port meets, as none of the kept ones is
    // shown on a sheet.
    std::string kept;
    for (const RenameFile& file : plan) {
        const auto* sheet =
            file.open != nullptr ? dynamic_cast<const Schematic*>(file.open) : file.copy.get();
        if (file.calls && sheet != nullptr) {
            kept +=
                keptConstantLines(*sheet, shownPath(m_project.getDirectory(), file.path), blockName, newName);
        }
    }
    const bool own = block != nullptr && block->findConstant(newName) != nullptr;
    if (kept.empty() && !own) {
        return "";
    }
    std::string note = "\n\n";
    if (own) {
        note += "Block " + blockName + " has a constant " + newName + ". ";
    }
    if (!kept.empty()) {
        note += "These instances keep a value of a constant " + newName + ", which block " + blockName +
                " lacks:" + kept + "\n\n";
    }
    return note + "The port takes that value where no connection drives it; where one does, Compile " +
           "reports both.";
}

std::vector<std::string> Controller::callersOf(const std::string& block) {
    std::vector<const CompilationUnit*> units;
    m_compiler.findUnitsUsing(block, units);
    std::vector<std::string> paths = unitPaths(units);
    std::unordered_set<std::string> listed(paths.begin(), paths.end());
    for (int i = 1; i < documentCount; ++i) {
        const Source* source = m_documents[std::size_t(i)].source.get();
        if (source == nullptr || listed.count(source->getFilename()) != 0) {
            continue;
        }
        const auto* sheet = dynamic_cast<const Schematic*>(source);
        const auto* text = dynamic_cast<const TextSource*>(source);
        if ((sheet != nullptr && sheetCalls(*sheet, block)) ||
            (text != nullptr && lustreCalls(text->getText(), block))) {
            paths.push_back(source->getFilename());
            listed.insert(source->getFilename());
        }
    }
    // A member that was never compiled (its naming question was cancelled)
    // calls as its file says.
    for (const std::string& member : m_project.getFiles()) {
        if (listed.count(member) != 0 || isSourceOpen(member) || m_compiler.findUnit(member) != nullptr ||
            !Project::isSourceFile(member) || !fileExists(member)) {
            continue;
        }
        try {
            const std::string extension = Project::getExtension(member);
            if ((extension == "lus" && lustreCalls(readBinaryFile(member, FileLimit::source), block)) ||
                (extension == "tvs" && sheetCalls(*readSchematicCopy(member), block))) {
                paths.push_back(member);
                listed.insert(member);
            }
        } catch (const ApplicationException&) {
            // A file that cannot be read is no caller the rename could write.
        }
    }
    return paths;
}

std::string Controller::definerOf(const std::string& block, Source*& open, const std::string& givenIn) {
    open = nullptr;
    if (m_library.findBlock(block) != nullptr) {
        // Primitives have no file; a Lustre or VHDL file is no sheet to rename.
        const std::string path = m_library.getBlockPath(block);
        if (Project::getExtension(path) != "tvs") {
            return "";
        }
        const int slot = slotOfSource(path);
        open = slot != 0 ? m_documents[std::size_t(slot)].source.get() : nullptr;
        return path;
    }
    // A sheet opened alone and never compiled: the library does not know its
    // block, yet its callers name it.
    const auto named = [&block](const Source* source) {
        const auto* sheet = dynamic_cast<const Schematic*>(source);
        return sheet != nullptr && sheet->getName() == block;
    };
    // The rename was given in that sheet's tab: it is the one the user named.
    if (const int slot = givenIn.empty() ? 0 : slotOfSource(givenIn);
        slot != 0 && named(m_documents[std::size_t(slot)].source.get())) {
        open = m_documents[std::size_t(slot)].source.get();
    }
    if (open == nullptr && m_mainForm != nullptr && named(activeDocument().source.get())) {
        open = activeDocument().source.get();
    }
    for (int i = 1; i < documentCount && open == nullptr; ++i) {
        if (named(m_documents[std::size_t(i)].source.get())) {
            open = m_documents[std::size_t(i)].source.get();
        }
    }
    return open != nullptr ? open->getFilename() : "";
}

Source* Controller::sheetOwningPort(const std::string& block, const std::string& port) {
    const std::string libraryFile = m_library.getBlockPath(block);
    const auto holds = [&](const Source* source) {
        const auto* sheet = dynamic_cast<const Schematic*>(source);
        return sheet != nullptr && sheet->getName() == block && portInstance(*sheet, port) != nullptr;
    };
    // The library's own file in front with that port: one edited since its compile.
    if (m_mainForm != nullptr && activeDocument().source != nullptr &&
        activeDocument().source->getFilename() == libraryFile && holds(activeDocument().source.get())) {
        return nullptr;
    }
    for (int i = 1; i < documentCount; ++i) {
        Source* source = m_documents[std::size_t(i)].source.get();
        if (source != nullptr && source->getFilename() != libraryFile && holds(source)) {
            return source;
        }
    }
    return nullptr;
}

Controller::RenameFile Controller::renameFileOf(const std::string& path) {
    RenameFile file;
    file.path = path;
    const int slot = slotOfSource(path);
    file.open = slot != 0 ? m_documents[std::size_t(slot)].source.get() : nullptr;
    file.openModified = file.open != nullptr && file.open->isModified();
    // A closed caller is on disk (else reading it stops the rename); an
    // open document may never have been saved.
    file.onDisk = file.open == nullptr || (!file.open->isNew() && fileExists(path));
    return file;
}

void Controller::planLeftOutDefiners(const std::string& block, const std::string& port,
                                     std::vector<RenameFile>& plan) {
    // Which of two files that define one name bears it may change (the
    // bearer leaves, the project opens again): a port renamed in one alone
    // would leave the callers' wires on a port the other lacks. A member
    // defines the name, and has the port, as it holds them now: a tab
    // renamed since defines another name, a tab whose port went its own way
    // has none to rename, and neither it nor its file is touched.
    const std::string bearer = m_library.getBlockPath(block);
    for (const std::string& member : bearers().definersOf(block)) {
        if (member == bearer || Project::getExtension(member) != "tvs") {
            continue;
        }
        if (const int slot = slotOfSource(member); slot != 0) {
            const auto* sheet = dynamic_cast<const Schematic*>(m_documents[std::size_t(slot)].source.get());
            if (sheet == nullptr || portInstance(*sheet, port) == nullptr) {
                continue;
            }
        }
        planDefiner(member, plan);
    }
}

void Controller::planDefiner(const std::string& path, std::vector<RenameFile>& plan) {
    const auto found =
        std::find_if(plan.begin(), plan.end(), [&path](const RenameFile& file) { return file.path == path; });
    if (found != plan.end()) {
        found->defines = true;
        return;
    }
    RenameFile file = renameFileOf(path);
    file.defines = true;
    file.onDisk = file.onDisk && fileExists(path);
    plan.push_back(std::move(file));
}

bool Controller::planRename(const std::string& what, const std::string& block, const std::string& newBlock,
                            const std::vector<std::string>& callers, bool lustre,
                            std::vector<RenameFile>& plan, const std::string& givenIn) {
    for (const std::string& path : callers) {
        RenameFile file = renameFileOf(path);
        file.calls = true;
        const std::string extension = Project::getExtension(path);
        if (extension != "tvs" && extension != "lus" && lustre) {
            showError(what + " can't be renamed: " + path + " calls it and can't be changed.");
            return false;
        }
        if (extension != "tvs") {
            // Calls in Lustre text bind ports by position: a port rename
            // leaves the text as it is.
            file.onDisk = file.onDisk && lustre;
        }
        if (extension == "lus" && lustre) {
            bool calls = false;
            if (auto* text = dynamic_cast<TextSource*>(file.open)) {
                std::size_t count = 0;
                file.openText = LustreParser::renameCalls(text->getText(), block, newBlock, count);
                calls = count != 0;
                if (count == 0) {
                    file.openText.clear();
                }
            }
            if (file.onDisk) {
                std::size_t count = 0;
                file.before = readBinaryFile(path);
                file.after = LustreParser::renameCalls(file.before, block, newBlock, count);
                calls = calls || count != 0;
                // An open file whose unsaved calls are its only ones stays as it is on disk.
                file.onDisk = count != 0;
            }
            if (!calls) {
                showError(what + " can't be renamed: its calls in " + path + " could not be found.");
                return false;
            }
        }
        plan.push_back(std::move(file));
    }
    Source* open = nullptr;
    const std::string path = definerOf(block, open, givenIn);
    if (!path.empty()) {
        planDefiner(path, plan);
    }
    return true;
}

bool Controller::checkRenameWritable(const std::string& what, const std::vector<RenameFile>& plan) {
    std::string refused;
    for (const RenameFile& file : plan) {
        if (std::string reason; file.onDisk && !m_writer->canWrite(file.path, reason)) {
            refused += "\n" + file.path + ": " + reason;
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

void Controller::readRenameCopies(std::vector<RenameFile>& plan) {
    for (RenameFile& file : plan) {
        if (file.onDisk && Project::getExtension(file.path) == "tvs") {
            file.before = readBinaryFile(file.path);
            file.copy = readSchematicCopy(file.path, file.before);
        }
    }
}

bool Controller::writeRenamedFiles(const std::string& what, std::vector<RenameFile>& plan) {
    // Every new text is made before the first write, so that a text that
    // cannot be made stops the rename with the disk untouched.
    for (RenameFile& file : plan) {
        if (file.copy != nullptr) {
            file.after = sourceFileText(*file.copy, file.path);
        }
    }
    std::vector<RenameJournal::File> changing;
    std::string refused;
    for (const RenameFile& file : plan) {
        if (file.onDisk && !file.after.empty()) {
            changing.push_back({file.path, &file.before, &file.after});
            if (const std::string reason = sizeBeyondReader(file.path, file.after.size()); !reason.empty()) {
                refused += "\n" + file.path + ": " + reason;
            }
        }
    }
    // A file the next open would refuse is no rename: nothing is written.
    if (!refused.empty()) {
        showError(what +
                  " was not renamed: these files would not open again, and nothing was changed:" + refused);
        return false;
    }
    // Each file is replaced whole, one after the other: the journal of
    // every new text lets the next open finish a rename cut short between
    // two of them (a lone file's save is whole by itself).
    RenameJournal journal;
    if (std::string error; changing.size() > 1 && !journal.write(changing, error)) {
        showError(what + " was not renamed: " + error);
        return false;
    }
    std::vector<const RenameFile*> written;
    for (const RenameFile& file : plan) {
        if (!file.onDisk || file.after.empty()) {
            continue;
        }
        try {
            writeDocument(file.path, file.after);
            written.push_back(&file);
        } catch (const ApplicationException& e) {
            // The check let the file through, yet the write failed (a full
            // disk, a change since): the files written get their old text
            // back, so that no file names what the others do not.
            std::string text = what + " was not renamed: " + e.what();
            bool restored = true;
            for (const RenameFile* done : written) {
                try {
                    writeDocument(done->path, done->before);
                } catch (const ApplicationException& restore) {
                    text += "\n" + done->path + " keeps the new name: " + restore.what();
                    restored = false;
                }
            }
            if (restored) {
                journal.drop();
            } else if (changing.size() > 1) {
                // The journal stays: the next open gives every file the new name.
                text += "\nEvery file takes the new name when one of them is opened again.";
            }
            showError(text);
            return false;
        }
    }
    journal.finish();
    return true;
}

void Controller::markRenamedTabsSaved(const std::vector<RenameFile>& plan) {
    for (const RenameFile& file : plan) {
        if (file.open != nullptr && (file.calls || file.defines) && !file.openModified && file.onDisk &&
            !file.after.empty()) {
            file.open->markSaved();
        }
    }
}

bool Controller::renameBlock(const std::string& oldName, const std::string& newName, const std::string& givenIn) {
    const FollowScope follow(*this);
    if (!isIdentifier(newName)) {
        showError("\"" + newName + "\" is not a valid identifier.");
        return false;
    }
    if (m_library.findBlock(newName) != nullptr) {
        showError("Block " + newName + " already exists in the library.");
        return false;
    }
    const bool known = m_library.findBlock(oldName) != nullptr;
    const std::vector<std::string> callers = callersOf(oldName);
    if (!known && callers.empty()) {
        // A sheet opened alone that nothing calls: only the symbol drawn for it follows.
        Source* open = nullptr;
        definerOf(oldName, open, givenIn);
        if (open != nullptr && open->getBlock() && open->getBlock()->getName() == oldName) {
            open->getBlock()->setName(newName);
        }
        return true;
    }
    // Every file that changes is planned and checked before the question: a
    // caller that cannot be changed stops the rename before anything is
    // renamed. The block's own file and the project file that names it as a
    // top-level node are written with the callers, so that the files on disk
    // agree whatever the tabs' save questions are answered.
    const std::string what = "Block " + oldName;
    std::vector<RenameFile> plan;
    if (!planRename(what, oldName, newName, callers, true, plan, givenIn)) {
        return false;
    }
    const bool projectWasModified = m_project.isModified();
    const bool topLevel =
        m_project.getSimulatorTopLevelNode() == oldName || m_project.getCodegenTopLevelNode() == oldName;
    // The file that defines the block, a member whose Add Files was not
    // saved yet, is listed too: the callers written would otherwise call a
    // name that no file the project file lists defines.
    const std::string definer = m_library.getBlockPath(oldName);
    const bool unlisted = m_project.containsFile(definer) && fileExists(definer);
    if ((topLevel || unlisted) && !m_project.isUntitled() && fileExists(m_project.getFilename())) {
        RenameFile file;
        file.path = m_project.getFilename();
        file.before = readBinaryFile(file.path);
        const std::unique_ptr<XmlElement> root = parseXmlText(file.before, file.path);
        if (const XmlElement* element = root->getChildElement("project")) {
            Project stored;
            stored.read(*element, file.path);
            stored.setByteOrderMark(byteOrderMarkLength(file.before) != 0);
            if (stored.getSimulatorTopLevelNode() == oldName) {
                stored.setSimulatorSettings(newName, stored.getSampleTime());
            }
            if (stored.getCodegenTopLevelNode() == oldName) {
                stored.setCodegenTopLevelNode(newName);
            }
            if (unlisted && !stored.containsFile(definer)) {
                // With the other members an unsaved Add Files brought, as
                // the file listed may call what only they define.
                const BlockBearers onDisk = bearers(std::string(), BearerView::Files);
                for (const std::string& member : m_project.getFiles()) {
                    if (!stored.containsFile(member) && fileExists(member)) {
                        stored.addFile(member);
                        stored.setLeftOut(member, onDisk.isNoted(member));
                    }
                }
            }
            file.onDisk = stored.isModified();
            file.after = stored.fileText(file.path, pluginList());
        }
        if (topLevel || file.onDisk) {
            plan.push_back(std::move(file));
        }
    }
    if (!checkRenameWritable(what, plan) || !confirmRename("block", oldName, newName, callers)) {
        return false;
    }
    readRenameCopies(plan);
    for (RenameFile& file : plan) {
        if (file.copy == nullptr) {
            continue;
        }
        const bool calls = file.calls && sheetCalls(*file.copy, oldName);
        if (calls) {
            // Shown instances follow the library's block; kept ones name it in their text.
            file.copy->blockRenamed(oldName, newName);
        }
        if (file.defines) {
            // The library's block is what the sheet's save writes; a second
            // one drawn in a file whose name went its own way would clash with it.
            if (known) {
                file.copy->setBlock(nullptr);
            }
            file.copy->setName(newName);
            if (const std::shared_ptr<Block>& block = file.copy->getBlock()) {
                block->setName(newName);
            }
        } else if (!calls) {
            // Its file does not call the block (calls not saved yet): it stays.
            file.copy.reset();
        }
    }

    if (known) {
        m_library.renameBlock(oldName, newName);
    }
    bool done = false;
    try {
        done = writeRenamedFiles(what, plan);
    } catch (...) {
        if (known) {
            m_library.renameBlock(newName, oldName);
        }
        throw;
    }
    if (!done) {
        if (known) {
            m_library.renameBlock(newName, oldName);
        }
        return false;
    }
    // The callers' texts call the new name now; so do their compiled nodes,
    // for the next rename or search to find them.
    m_compiler.renameNode(oldName, newName);
    m_compiler.renameCalls(oldName, newName);
    for (const RenameFile& file : plan) {
        if (file.open == nullptr) {
            continue;
        }
        if (file.calls) {
            if (auto* text = dynamic_cast<TextSource*>(file.open)) {
                if (!file.openText.empty()) {
                    text->setText(file.openText);
                    text->setModified();
                }
            } else {
                file.open->blockRenamed(oldName, newName);
            }
        }
        if (file.defines) {
            file.open->setName(newName);
            if (const std::shared_ptr<Block>& block = file.open->getBlock();
                block && block->getName() == oldName) {
                block->setName(newName);
            }
        }
    }
    markRenamedTabsSaved(plan);
    if (m_project.getSimulatorTopLevelNode() == oldName) {
        m_project.setSimulatorSettings(newName, m_project.getSampleTime());
    }
    if (m_project.getCodegenTopLevelNode() == oldName) {
        m_project.setCodegenTopLevelNode(newName);
    }
    // The project file took the new names: unless it had other changes, it is as saved.
    if (topLevel && !projectWasModified &&
        std::any_of(plan.begin(), plan.end(), [this](const RenameFile& file) {
            return file.path == m_project.getFilename() && file.onDisk;
        })) {
        m_project.clearModified();
    }
    // The compiled nodes changed without a compile: a running simulation no
    // longer matches them, whatever becomes of the tabs.
    m_renamedSinceSimulationStart = true;
    view().updateBlocksTree();
    return true;
}

bool Controller::renamePort(const std::string& blockName, const std::string& oldName, const std::string& newName,
                            const std::string& givenIn) {
    const FollowScope follow(*this);
    const std::shared_ptr<Block> block = m_library.findBlock(blockName);
    const std::vector<std::string> callers = callersOf(blockName);
    std::shared_ptr<Port> port;
    if (block != nullptr) {
        port = block->findPort(oldName);
        if (port == nullptr) {
            // A port of a sheet whose own block is not the library's (its node
            // left out, as another file's block bears its name, or a sheet
            // opened alone) is the sheet's alone: the calls bind to the
            // library's block, which has no such port, and stay as they are.
            if (const Source* own = sheetOwningPort(blockName, oldName)) {
                // Its drawn symbol, which its save writes, follows.
                renameOwnPort(*own, oldName, newName);
                return true;
            }
            if (callers.empty()) {
                return true;
            }
            // The block's own file holds the port, edited since its compile.
            showError("Can't rename port " + blockName + "." + oldName + " - please compile " +
                      fileNameOf(m_library.getBlockPath(blockName)) + " first.");
            return false;
        }
    } else if (callers.empty()) {
        // A sheet opened alone whose block nothing calls: its drawn symbol follows.
        if (const Source* own = sheetOwningPort(blockName, oldName)) {
            renameOwnPort(*own, oldName, newName);
        }
        return true;
    }
    // The name is checked before anything changes: a clash or an illegal
    // name would otherwise leave the callers half renamed.
    if (!isIdentifier(newName)) {
        showError("\"" + newName + "\" is not a valid identifier.");
        return false;
    }
    if (block != nullptr && newName != oldName && block->findPort(newName) != nullptr) {
        showError("Port " + blockName + "." + newName + " already exists.");
        return false;
    }
    const std::string what = "Port " + blockName + "." + oldName;
    std::vector<RenameFile> plan;
    if (!planRename(what, blockName, blockName, callers, false, plan, givenIn)) {
        return false;
    }
    if (port != nullptr) {
        planLeftOutDefiners(blockName, oldName, plan);
    }
    if (!checkRenameWritable(what, plan)) {
        return false;
    }
    // The closed callers are read before the question, which names the
    // values they keep that the renamed port meets.
    readRenameCopies(plan);
    // The question lists every file it changes besides the block's own: the
    // callers, and the members whose own node of that name was left out.
    std::vector<std::string> listed = callers;
    for (const RenameFile& file : plan) {
        if (file.defines && file.path != m_library.getBlockPath(blockName) &&
            std::find(listed.begin(), listed.end(), file.path) == listed.end()) {
            const auto* sheet = file.open != nullptr ? dynamic_cast<const Schematic*>(file.open) : file.copy.get();
            if (sheet != nullptr && portInstance(*sheet, oldName) != nullptr) {
                listed.push_back(file.path);
            }
        }
    }
    if (!confirmRename("port", blockName + "." + oldName, newName, listed,
                       constantsMeetingPort(plan, block.get(), blockName, newName))) {
        return false;
    }
    for (RenameFile& file : plan) {
        if (file.copy == nullptr) {
            continue;
        }
        const bool calls = file.calls && sheetCalls(*file.copy, blockName);
        if (calls) {
            file.copy->portRenamed(blockName, oldName, newName);
        }
        BlockInstance* instance = file.defines ? portInstance(*file.copy, oldName) : nullptr;
        if (instance != nullptr) {
            // The block's own file takes the rename its tab is about to make.
            file.copy->rename(instance, newName);
            if (instance->getName() != newName) {
                showError(what + " can't be renamed: " + file.path + " holds another element named " +
                          newName + ", and nothing was changed.");
                return false;
            }
            renameOwnPort(*file.copy, oldName, newName);
        } else if (!calls) {
            file.copy.reset();
        }
    }

    // The files first, renamed in their own copies; the library's port takes
    // the new name for as long as they are written.
    if (port != nullptr) {
        port->setName(newName);
    }
    bool done = false;
    try {
        done = writeRenamedFiles(what, plan);
    } catch (...) {
        if (port != nullptr) {
            port->setName(oldName);
        }
        throw;
    }
    if (!done) {
        if (port != nullptr) {
            port->setName(oldName);
        }
        return false;
    }
    m_compiler.renamePort(blockName, oldName, newName);
    for (const RenameFile& file : plan) {
        if (file.open != nullptr && file.calls) {
            file.open->portRenamed(blockName, oldName, newName);
        }
        if (file.open != nullptr && file.defines) {
            // The symbol drawn in the sheet, where it is the sheet's own.
            renameOwnPort(*file.open, oldName, newName);
        }
        // The tab takes the rename its file took, so that a tab without
        // other edits stands as saved.
        if (auto* sheet = dynamic_cast<Schematic*>(file.open); sheet != nullptr && file.defines) {
            if (BlockInstance* instance = portInstance(*sheet, oldName)) {
                sheet->rename(instance, newName);
                // As in the callers' tabs: an undo here alone, in a tab
                // other than the one the rename was given in, would leave
                // the callers on a port this file no longer has.
                sheet->endHistory();
            }
        }
        // The caller's node is rebuilt against the new port name; its
        // messages stay for the next report. Only what was compiled is.
        Source* compiled = file.open != nullptr ? file.open : file.copy.get();
        if (file.calls && compiled != nullptr && m_compiler.findUnit(file.path) != nullptr) {
            m_compiler.compileSource(compiled);
        }
    }
    markRenamedTabsSaved(plan);
    // A wire kept while the block lacked the new name reaches its port now.
    showKeptElements();
    m_renamedSinceSimulationStart = true;
    return true;
}

bool Controller::namesItsOwn(const std::string& file, const std::string& block) {
    if (!m_project.containsFile(file) || Project::getExtension(file) != "tvs") {
        return false;
    }
    if (otherDefinitionOf(block, file)) {
        return true;
    }
    // Noted, or its node, as its last compile read it, was left out (the
    // tab has been renamed since, so the note has gone).
    const CompilationUnit* unit = m_compiler.findUnit(file);
    return (m_project.isLeftOut(file) || (unit != nullptr && !unit->leftOut.empty())) &&
           m_library.findBlock(block) == nullptr && callersOf(block).empty();
}

RenameReach Controller::renameBlockIn(const std::string& file, const std::string& oldName,
                                      const std::string& newName) {
    const FollowScope follow(*this);
    if (!namesItsOwn(file, oldName)) {
        return renameBlock(oldName, newName, file) ? RenameReach::Project : RenameReach::Refused;
    }
    // The callers bind to the other file's block, which keeps its name. A
    // name another file's block bears leaves the sheet out as before, which
    // its next compile says.
    if (!isIdentifier(newName)) {
        showError("\"" + newName + "\" is not a valid identifier.");
        return RenameReach::Refused;
    }
    return RenameReach::Sheet;
}

RenameReach Controller::renamePortIn(const std::string& file, const std::string& blockName,
                                     const std::string& oldName, const std::string& newName) {
    const FollowScope follow(*this);
    if (!namesItsOwn(file, blockName)) {
        return renamePort(blockName, oldName, newName, file) ? RenameReach::Project : RenameReach::Refused;
    }
    if (!isIdentifier(newName)) {
        showError("\"" + newName + "\" is not a valid identifier.");
        return RenameReach::Refused;
    }
    // The symbol drawn in the sheet, which its save writes, is the sheet's too.
    if (const int slot = slotOfSource(file); slot != 0) {
        renameOwnPort(*m_documents[std::size_t(slot)].source, oldName, newName);
    }
    return RenameReach::Sheet;
}

void Controller::findUsages(const std::string& name) {
    std::vector<const Equation*> calls;
    m_compiler.findUsages(name, calls);
    // A file whose own block was left out (another file's block bears its
    // name) calls all the same: its calls are linked to the file, as the
    // block's name would lead to the other file.
    std::vector<std::pair<const CompilationUnit*, const Equation*>> leftOut;
    m_compiler.findLeftOutUsages(name, leftOut);
    const std::size_t count = calls.size() + leftOut.size();
    Log::note("Found " + std::to_string(count) + " usages of node " + name + (count == 0 ? "." : ":"));
    for (const Equation* call : calls) {
        Log::note("   <" + call->getOwner()->getName() + ":" + std::string(call->getName()) + ">");
    }
    for (const auto& [unit, call] : leftOut) {
        Log::note("   <" + encodeLinkPath(unit->path) + "> " + std::string(call->getName()));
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
