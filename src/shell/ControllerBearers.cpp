// The controller's one rule of which member bears a block name, and the
// library and notes that follow it after every command.

#include "compiler/Node.h"
#include "foundation/DocumentFrame.h"
#include "foundation/Files.h"
#include "foundation/Source.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "platform/Dialogs.h"
#include "schematic/Schematic.h"
#include "shell/Controller.h"
#include "shell/MainView.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

void appendUnitNames(const CompilationUnit& unit, std::vector<std::string>& names) {
    for (const Node* node : unit.nodes) {
        names.push_back(node->getName());
    }
    for (const std::unique_ptr<Node>& node : unit.leftOut) {
        names.push_back(node->getName());
    }
}

} // namespace

std::optional<std::string> Controller::sheetNameOnDisk(const std::string& path) const {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    const uintmax_t size = error ? 0 : std::filesystem::file_size(path, error);
    if (error) {
        m_sheetNamesOnDisk.erase(path);
        return std::nullopt;
    }
    const int64_t stamp = time.time_since_epoch().count();
    if (const auto read = m_sheetNamesOnDisk.find(path);
        read != m_sheetNamesOnDisk.end() && read->second.time == stamp && read->second.size == size) {
        return read->second.name;
    }
    std::optional<std::string> name;
    try {
        const std::unique_ptr<XmlElement> root = parseXmlText(readBinaryFile(path, FileLimit::document), path);
        if (const XmlElement* sheet = root->getChildElement("schematic")) {
            name = sheet->getValue("@name");
        }
    } catch (const ApplicationException&) {
        // A file that can't be read defines nothing.
    }
    m_sheetNamesOnDisk[path] = {stamp, size, name};
    return name;
}

std::vector<std::string> Controller::namesDefinedBy(const std::string& member, const Source* open,
                                                    const CompilationUnit* unit, BearerView view) const {
    std::vector<std::string> names;
    const bool sheetFile = Project::getExtension(member) == "tvs";
    if (open == nullptr && sheetFile && fileExists(member)) {
        // A closed sheet defines what its file says, whatever an earlier
        // compile of it (from a tab since saved, or before a rename wrote it) read.
        if (const std::optional<std::string> name = sheetNameOnDisk(member)) {
            names.push_back(*name);
        }
        return names;
    }
    if (view == BearerView::Files && open != nullptr && open->isModified() && !open->isNew() &&
        dynamic_cast<const Schematic*>(open) != nullptr) {
        // The file as it stands, whatever its tab holds unsaved.
        if (const std::optional<std::string> name = sheetNameOnDisk(member)) {
            names.push_back(*name);
        }
        return names;
    }
    // A sheet's tab defines the name it bears there (a document never named
    // defines none yet); anything else what its last compile read.
    if (const auto* sheet = dynamic_cast<const Schematic*>(open)) {
        if (!(sheet->isNew() && sheet->isNameFromFilename())) {
            names.push_back(sheet->getName());
        }
    } else if (unit != nullptr) {
        appendUnitNames(*unit, names);
    }
    return names;
}

BlockBearers Controller::bearers(const std::string& leaving, BearerView view) const {
    // Each member's tab and compiled unit, found through one walk each.
    std::unordered_map<std::string, const Source*> open;
    for (const OpenDocument& document : m_documents) {
        // A symbol tab's copy of a closed file is no tab of that file.
        if (document.source && document.frameType != FrameType::Symbol) {
            open.emplace(document.source->getFilename(), document.source.get());
        }
    }
    std::unordered_map<std::string, const CompilationUnit*> units;
    for (std::size_t i = 0; i < m_compiler.getUnitCount(); ++i) {
        units.emplace(m_compiler.getUnit(i)->path, m_compiler.getUnit(i));
    }
    std::vector<BlockBearers::Member> members;
    for (const std::string& file : m_project.getFiles()) {
        if (file != leaving && Project::isSourceFile(file)) {
            const auto tab = open.find(file);
            const auto unit = units.find(file);
            members.push_back({file,
                               namesDefinedBy(file, tab != open.end() ? tab->second : nullptr,
                                              unit != units.end() ? unit->second : nullptr, view),
                               m_project.isLeftOut(file)});
        }
    }
    const auto current = [this, &leaving](const std::string& name) -> std::optional<std::string> {
        // Who bore it when the command began, while that file is a member;
        // else the library's file now.
        if (const auto before = m_boreBefore.find(name); before != m_boreBefore.end() &&
                                                         before->second != leaving &&
                                                         m_project.containsFile(before->second)) {
            return before->second;
        }
        if (m_library.findBlock(name) == nullptr) {
            return std::nullopt;
        }
        const std::string path = m_library.getBlockPath(name);
        if (path == leaving) {
            return std::nullopt;
        }
        return path.empty() ? m_applicationFolder + "Primitive.xml" : path;
    };
    return BlockBearers(members, current);
}

Controller::FollowScope::FollowScope(Controller& controller)
    : m_controller(controller), m_exceptions(std::uncaught_exceptions()) {
    if (m_controller.m_followDepth++ == 0) {
        m_controller.m_boreBefore.clear();
        Library::BlockList blocks;
        m_controller.m_library.getUserBlocks(blocks);
        for (const std::shared_ptr<Block>& block : blocks) {
            m_controller.m_boreBefore.emplace(block->getName(), m_controller.m_library.getBlockPath(block->getName()));
        }
    }
}

Controller::FollowScope::~FollowScope() {
    // The library follows while the depth still counts this scope, so that
    // the compiles it makes start no scope of their own.
    if (m_controller.m_followDepth == 1 && std::uncaught_exceptions() == m_exceptions) {
        try {
            m_controller.followBearers();
        } catch (const ApplicationException& e) {
            showError(e);
        }
    }
    if (--m_controller.m_followDepth == 0) {
        m_controller.m_boreBefore.clear();
    }
}

void Controller::dropBlock(const std::string& name) {
    m_library.remove(name);
    m_compiler.removeNode(name);
    if (m_mainForm != nullptr) {
        view().updateBlocksTree();
    }
    blockChanged(nullptr);
}

void Controller::followBearers() {
    if (m_mainForm == nullptr) {
        return;
    }
    // The notes as the command left them (the compiles below note too).
    std::set<std::string> notedBefore;
    for (const std::string& member : m_project.getFiles()) {
        if (m_project.isLeftOut(member)) {
            notedBefore.insert(member);
        }
    }
    std::set<std::string> names;
    for (const auto& [name, path] : m_boreBefore) {
        names.insert(name);
    }
    Library::BlockList blocks;
    m_library.getUserBlocks(blocks);
    for (const std::shared_ptr<Block>& block : blocks) {
        names.insert(block->getName());
    }
    std::vector<std::string> toCompile;
    {
        const BlockBearers rule = bearers();
        // A name a closed member's file defines since its last compile (a
        // tab saved and closed, a file written by a command): its bearer is
        // compiled. An open tab's edit waits for its own compile.
        for (const auto& [name, bearer] : rule.bearers()) {
            if (bearer.empty() || m_library.findBlock(name) != nullptr || slotOfSource(bearer) != 0) {
                continue;
            }
            const CompilationUnit* unit = m_compiler.findUnit(bearer);
            std::vector<std::string> compiled;
            if (unit != nullptr) {
                appendUnitNames(*unit, compiled);
            }
            if (std::find(compiled.begin(), compiled.end(), name) == compiled.end()) {
                names.insert(name);
            }
        }
        for (const std::string& name : names) {
            const std::string* bearer = rule.bearerOf(name);
            const bool held = m_library.findBlock(name) != nullptr;
            const std::string holder = held ? m_library.getBlockPath(name) : std::string();
            if (held && (!m_project.containsFile(holder) || (bearer != nullptr && *bearer == holder))) {
                continue;
            }
            if (bearer == nullptr) {
                // A name that no member defines any more (an edit closed unsaved) leaves.
                if (held && !rule.defines(holder, name)) {
                    dropBlock(name);
                }
                continue;
            }
            if (held) {
                dropBlock(name);
            }
            if (std::find(toCompile.begin(), toCompile.end(), *bearer) == toCompile.end()) {
                toCompile.push_back(*bearer);
            }
        }
    }
    for (const std::string& file : toCompile) {
        try {
            const int slot = slotOfSource(file);
            Source* open = slot != 0 ? m_documents[std::size_t(slot)].source.get() : nullptr;
            // The rule counts a sheet's tab: a name only its tab bears (its
            // file saved under another since) comes from the tab.
            const bool tabOnly = dynamic_cast<const Schematic*>(open) != nullptr &&
                                 sheetNameOnDisk(file) != std::optional<std::string>(open->getName());
            if (open != nullptr && (open->isNew() || !fileExists(file) || tabOnly)) {
                compileSourceOutcome(open, Naming::Quiet);
            } else {
                compileFileOnDisk(file, Naming::Quiet);
            }
        } catch (const ApplicationException& e) {
            showError(e);
        }
    }
    // The notes, from the rule as it stands after those compiles. The
    // project file takes them when it is saved, as its files stand then.
    const BlockBearers rule = bearers();
    bool notesChanged = false;
    for (const std::string& member : m_project.getFiles()) {
        if (Project::isSourceFile(member)) {
            m_project.setLeftOut(member, rule.isNoted(member));
            notesChanged = notesChanged || rule.isNoted(member) != (notedBefore.count(member) != 0);
        }
    }
    followNotesOnDisk(notesChanged);
}

void Controller::followNotesOnDisk(bool changed) {
    // The project file on disk lists its members with the notes of their
    // files as they stand (a tab's unsaved edit aside), so that it opens
    // again with the same bearers whatever its save question is answered.
    // A tab saved changes them as much as a change of the rule does.
    const BlockBearers onDisk = bearers(std::string(), BearerView::Files);
    std::set<std::string> notedOnDisk;
    for (const std::string& member : m_project.getFiles()) {
        if (Project::isSourceFile(member) && onDisk.isNoted(member)) {
            notedOnDisk.insert(member);
        }
    }
    if (notedOnDisk != std::exchange(m_notedOnDisk, notedOnDisk) || changed) {
        writeMembersToProjectFile(
            [&onDisk](Project& stored) {
                for (const std::string& member : stored.getFiles()) {
                    if (Project::isSourceFile(member)) {
                        stored.setLeftOut(member, onDisk.isNoted(member));
                    }
                }
            },
            m_project.isModified());
    }
}

bool Controller::compileFile(const std::string& path) {
    return compileFile(path, Naming::Ask);
}

bool Controller::compileFile(const std::string& path, Naming naming) {
    const CommandScope command(*this);
    // An open document compiles from its tab, not from the file on disk.
    if (const int slot = slotOfSource(path); slot != 0) {
        return compileSourceOutcome(m_documents[std::size_t(slot)].source.get(), naming) == CompileOutcome::Clean;
    }
    return compileFileOnDisk(path, naming);
}

bool Controller::compileFileOnDisk(const std::string& path, Naming naming) {
    const CommandScope command(*this);
    // The pane lists the files the user made, not the standard blocks that
    // a call nothing defines has every file compiled again with.
    if (!path.starts_with(m_applicationFolder + "Standard/")) {
        Log::note("Compiling " + fileNameOf(path));
    }
    const uint32_t errorsBefore = m_compiler.ownErrorsMet();
    const uint32_t leftOutBefore = m_compiler.leftOutMet();
    CompilationUnit* unit = nullptr;
    try {
        unit = m_compiler.compileFile(path);
    } catch (const ApplicationException&) {
        // Its last compile failed: the commands wait until one passes.
        m_compiler.noteUnreadable(path);
        throw;
    }
    const uint32_t tolerated = naming == Naming::Ask ? 0 : m_compiler.leftOutMet() - leftOutBefore;
    const bool clean = m_compiler.ownErrorsMet() - errorsBefore == tolerated;
    showCompilerMessages();
    noteLeftOutNodes(path, unit);
    if (unit == nullptr || unit->nodes.empty()) {
        // Every node left out, as the project notes: nothing to register.
        return unit != nullptr && clean && tolerated != 0;
    }
    // A tab of the file that holds the block drawn in it gives it up: the
    // library's block of the file is the one it shows now.
    if (const int slot = slotOfSource(path); slot != 0) {
        Source& open = *m_documents[std::size_t(slot)].source;
        // Its edits were not read (a member taking a name compiles from its
        // file): they wait for the tab's own compile, whatever an earlier
        // compile of the tab said.
        if (open.isModified()) {
            open.markNeedsCompile();
        }
        if (open.getBlock()) {
            for (const Node* node : unit->nodes) {
                if (node->getName() == open.getBlock()->getName()) {
                    open.setBlock(nullptr);
                    break;
                }
            }
        }
    }
    registerUnit(*unit, path, true);
    return clean;
}
