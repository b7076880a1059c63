// The controller's compile, simulate, generate and settings commands.

#include "compiler/CompilerMessages.h"
#include "compiler/MessageIds.h"
#include "compiler/Node.h"
#include "foundation/DocumentFrame.h"
#include "foundation/Files.h"
#include "foundation/Source.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "library/Library.h"
#include "platform/Dialogs.h"
#include "schematic/Schematic.h"
#include "shell/CommandWait.h"
#include "shell/Controller.h"
#include "shell/MainView.h"
#include "shell/ProcessRunner.h"
#include "shell/SettingsDialogs.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <unordered_set>

namespace {

/// Ends the message pane of a Simulate or Generate Code that the top-level
/// node's own errors stopped (`what` was not done).
void noteTopLevelErrors(const char* what, const Node& node) {
    Log::error(std::string(what) + ": the top-level node " + node.getName() + " has errors.");
}

/// The text after the last full stop of the file name, letter case kept.
std::string extensionOf(const std::string& path) {
    const std::string name = fileNameOf(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

/// The instances that a schematic opened without its project keeps, not
/// shown, are part of its node all the same: each whose block the library
/// still does not know is an error of the compile.
void reportUnknownBlocks(const Source& source, const Library& library, const CompilationUnit* unit,
                         CompilerMessages& messages) {
    const auto* schematic = dynamic_cast<const Schematic*>(&source);
    if (schematic == nullptr || schematic->getKeptElementCount() == 0) {
        return;
    }
    const Node* node = unit != nullptr && !unit->nodes.empty() ? unit->nodes.front() : nullptr;
    for (const auto& [instance, block] : schematic->getKeptElements().instances()) {
        // An instance without a block is reported by the compiler itself.
        if (block.empty() || library.findBlock(block) != nullptr) {
            continue;
        }
        messages.addError(MessageId::UnknownBlock,
                          "Unknown block " + block + " of instance " + instance + " in schematic " +
                              schematic->getName() + ".",
                          node, node != nullptr ? node->findEquation(instance) : nullptr);
    }
}

/// One word for the shell, whatever characters the path holds.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

SettingsDialogs& Controller::settingsDialogs() {
    if (m_settingsDialogs == nullptr) {
        throw internalError("Controller::settingsDialogs()", "No settings dialogs.");
    }
    return *m_settingsDialogs;
}

bool Controller::openProjectSettingsDialog(int page) {
    return settingsDialogs().runProjectSettings(m_project, m_compiler, m_library, page);
}

void Controller::openOptionsDialog() {
    settingsDialogs().runOptions(m_options);
    m_simulator.updateOptions();
}

// ---- Compiling ----

bool Controller::compileProject() {
    std::vector<std::string> failed;
    return compileProject(failed);
}

bool Controller::compileProject(std::vector<std::string>& failed) {
    const FollowScope follow(*this);
    const CommandScope command(*this);
    bool cancelled = false;
    const auto count = [&](CompileOutcome outcome, const std::string& path) {
        cancelled = cancelled || outcome == CompileOutcome::Cancelled;
        if (outcome == CompileOutcome::Failed &&
            std::find(failed.begin(), failed.end(), path) == failed.end()) {
            failed.push_back(path);
        }
    };
    std::unordered_set<std::string> compiled;
    // The members that bear their names compile before the noted ones, which
    // the rule leaves out whatever their tabs hold.
    const BlockBearers rule = bearers();
    std::vector<std::shared_ptr<Source>> sources;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < documentCount; ++i) {
            const std::shared_ptr<Source>& source = m_documents[std::size_t(i)].source;
            if (source && m_project.containsFile(source->getFilename()) &&
                rule.isNoted(source->getFilename()) == (pass == 1) &&
                std::find(sources.begin(), sources.end(), source) == sources.end()) {
                sources.push_back(source);
            }
        }
    }
    // Held here: a compile may close tabs that share the source.
    for (const std::shared_ptr<Source>& source : sources) {
        if (m_project.containsFile(source->getFilename()) && sourceNeedsCompile(*source)) {
            const CompileOutcome outcome = compileSourceOutcome(source.get(), Naming::AsMember);
            // Named after the compile, which may have moved a new file to its block's name.
            count(outcome, source->getFilename());
            compiled.insert(source->getFilename());
        }
    }
    std::vector<std::string> paths;
    m_compiler.getUnitsToRecompile(paths);
    // A member whose last compile failed compiles again, whatever its file
    // holds now: a command runs only once every member compiles.
    const std::unordered_set<std::string> listed(paths.begin(), paths.end());
    for (std::size_t u = 0; u < m_compiler.getUnitCount(); ++u) {
        const CompilationUnit& unit = *m_compiler.getUnit(u);
        if (unit.failed && m_project.containsFile(unit.path) && listed.count(unit.path) == 0 &&
            compiled.count(unit.path) == 0) {
            paths.push_back(unit.path);
        }
    }
    std::stable_partition(paths.begin(), paths.end(), [&rule](const std::string& path) { return !rule.isNoted(path); });
    for (const std::string& path : paths) {
        // An open file compiles from its tab, which may ask for its name.
        CompileOutcome outcome = CompileOutcome::Clean;
        if (const int slot = slotOfSource(path); slot != 0) {
            outcome = compileSourceOutcome(m_documents[std::size_t(slot)].source.get(), Naming::AsMember);
        } else {
            try {
                outcome = compileFile(path, Naming::AsMember) ? CompileOutcome::Clean : CompileOutcome::Failed;
            } catch (const ApplicationException& e) {
                // A file that can't be read is said as one of the failed compiles.
                Log::error(e.what());
                outcome = CompileOutcome::Failed;
            }
        }
        count(outcome, path);
    }
    // Every file of the project is compiled now: a call that is still
    // unbound calls a node that none of them defines. It is said here, at
    // its place in its file, not first when a simulation flattens it.
    for (std::size_t u = 0; u < m_compiler.getUnitCount(); ++u) {
        const CompilationUnit& unit = *m_compiler.getUnit(u);
        if (!m_project.containsFile(unit.path)) {
            continue;
        }
        for (Node* node : unit.nodes) {
            if (node->getCallCount() > 0 && !node->checkEquationsResolved(m_compiler.getMessages())) {
                count(CompileOutcome::Failed, unit.path);
            }
        }
        // Whichever compile failed it last: at the project's open, at Add
        // Files, or a caller's check when a file it calls compiled.
        if (unit.failed) {
            count(CompileOutcome::Failed, unit.path);
        }
    }
    if (cancelled) {
        // The user stopped the command: nothing to say about it.
        failed.clear();
        return false;
    }
    if (!failed.empty()) {
        return false;
    }
    m_project.clearNeedsCompile();
    return true;
}

bool Controller::sourceNeedsCompile(const Source& source) const {
    if (!source.isCompilable() || !source.needsCompile()) {
        return false;
    }
    // An edit marked it; whether it changed what its file's compile read
    // is told by the text (opening a file, or an edit undone, changes nothing).
    const CompilationUnit* unit = m_compiler.findUnit(source.getFilename());
    return unit == nullptr || unit->readText == 0 || unit->readText != Compiler::textFingerprint(source);
}

bool Controller::compiledFrom(const std::string& path, std::string_view text, CompileForm form) const {
    const CompilationUnit* unit = m_compiler.findUnit(path);
    return unit != nullptr && unit->readText != 0 && unit->readText == Compiler::textFingerprint(text, form);
}

void Controller::noteStoppedByCompile(const std::string& what, const std::vector<std::string>& failed) const {
    if (failed.empty()) {
        return;
    }
    // Named as the project lists them: below its folder, relative to it.
    const std::string& folder = m_project.getDirectory();
    std::string files;
    for (std::size_t i = 0; i < failed.size(); ++i) {
        const std::string& path = failed[i];
        files += i == 0 ? "" : i + 1 == failed.size() ? " and " : ", ";
        files += !folder.empty() && path.starts_with(folder) ? path.substr(folder.size()) : path;
    }
    Log::error(what + ": compiling the project failed in " + files + ".");
}

bool Controller::askBlockName(const std::string& prompt, std::string& name) {
    for (;;) {
        if (!inputText("Name block", prompt, name)) {
            return false;
        }
        const std::string identifier = makeIdentifier(name);
        if (identifier == name) {
            return true;
        }
        name = identifier;
    }
}

std::optional<std::string> Controller::otherDefinitionOf(const std::string& name,
                                                         const std::string& path) const {
    if (m_library.findBlock(name) == nullptr) {
        return std::nullopt;
    }
    // A block of that name defined by this very file is no clash: compiling
    // a file again updates its own blocks.
    const std::string holder = m_library.getBlockPath(name);
    if (holder == path) {
        return std::nullopt;
    }
    return holder.empty() ? m_applicationFolder + "Primitive.xml" : holder;
}

bool Controller::compileSource(Source* source) {
    return compileSourceOutcome(source) == CompileOutcome::Clean;
}

Controller::CompileOutcome Controller::compileSourceOutcome(Source* source, Naming naming) {
    const CommandScope command(*this);
    if (source == nullptr) {
        return CompileOutcome::Failed;
    }
    std::string path = source->getFilename();
    std::string name = source->getName();
    const bool unnamed = source->isNameFromFilename();
    if (unnamed && naming != Naming::Quiet &&
        !askBlockName("A compiled schematic or file defines a block: this is its name in the Blocks tab.|"
                      "Enter a name for block defined in " +
                          path,
                      name)) {
        return CompileOutcome::Cancelled;
    }
    // A member saved under a name another member bears is left out as its
    // file would be (2016), as the project notes it; the question is for the
    // Compile of its tab, and for a name just given.
    const bool askOtherName = naming == Naming::Ask ||
                              (naming == Naming::AsMember &&
                               (unnamed || source->isNew() || !m_project.containsFile(path)));
    // The question names both files, so that the user can tell which one keeps the name.
    while (const std::optional<std::string> holder = askOtherName ? otherDefinitionOf(name, path) : std::nullopt) {
        if (!askBlockName("Block " + name + " already exists in the library: it is defined in " + *holder +
                              ".|Enter a new name for the block defined in " + path,
                          name)) {
            // The name stays with the other file, also once the project opens again.
            m_project.setLeftOut(path, true);
            return CompileOutcome::Cancelled;
        }
    }
    source->setName(name);
    if (source->isNew()) {
        const std::string candidate = m_project.getDirectory() + name + "." + extensionOf(path);
        if (!m_project.containsFile(candidate) && !isSourceOpen(candidate) && candidate != path) {
            updateFileNames(path, candidate);
            path = candidate;
        }
    }
    Log::note("Compiling " + fileNameOf(path));
    const uint32_t errorsBefore = m_compiler.ownErrorsMet();
    const uint32_t leftOutBefore = m_compiler.leftOutMet();
    CompilationUnit* unit = nullptr;
    try {
        unit = m_compiler.compileSource(source);
    } catch (const ApplicationException&) {
        m_compiler.noteUnreadable(path);
        throw;
    }
    noteLeftOutNodes(path, unit);
    reportUnknownBlocks(*source, m_library, unit, m_compiler.getMessages());
    const uint32_t leftOut = m_compiler.leftOutMet() - leftOutBefore;
    const uint32_t tolerated = askOtherName ? 0 : leftOut;
    const bool clean = m_compiler.ownErrorsMet() - errorsBefore == tolerated;
    if (unit != nullptr && m_compiler.ownErrorsMet() - errorsBefore != leftOut) {
        // Its blocks that the library lacks are its own errors too; a node
        // left out (2016) fails nothing.
        unit->failed = true;
    }
    showCompilerMessages();
    if (unit == nullptr) {
        return CompileOutcome::Failed;
    }
    if (unit->nodes.empty()) {
        // Every node left out, as the project notes: nothing to register.
        if (clean && tolerated != 0) {
            source->markCompiled();
            return CompileOutcome::Clean;
        }
        return CompileOutcome::Failed;
    }
    if (const std::shared_ptr<Block>& drawn = source->getBlock()) {
        // Named as the sheet, which the naming questions above may have renamed.
        drawn->setName(name);
        m_library.addBlock(source->releaseBlock(), path, m_project.getDirectory());
    }
    registerUnit(*unit, path, false);
    // The library's block of the sheet's name is this sheet's now: callers
    // may bind to it, so no undo in its tab may take that name back.
    if (auto* sheet = dynamic_cast<Schematic*>(source);
        sheet != nullptr && sheet->historyRenames() && m_library.getBlockPath(name) == path) {
        sheet->endHistory();
    }
    if (clean) {
        source->markCompiled();
    }
    return clean ? CompileOutcome::Clean : CompileOutcome::Failed;
}

void Controller::registerUnit(const CompilationUnit& unit, const std::string& path, bool storedBlocks) {
    for (const Node* node : unit.nodes) {
        if (std::shared_ptr<Block> block = m_library.findBlock(node->getName())) {
            m_library.updateBlockFromNode(*node);
            blockChanged(block.get());
            continue;
        }
        bool stored = false;
        if (storedBlocks && Project::getExtension(path) == "tvs") {
            // A schematic file keeps the symbol drawn for its block.
            const std::unique_ptr<XmlElement> root = loadXmlDocument(path);
            if (root->getChildElement("block") != nullptr || root->getChildElement("component") != nullptr) {
                m_library.loadBlockFile(*root, path, m_project.getDirectory(), BlockKind::User,
                                        node->getName());
                m_library.updateBlockFromNode(*node);
                stored = true;
            }
        }
        if (!stored) {
            m_library.addBlock(std::make_shared<Block>(*node, BlockKind::User), path,
                               m_project.getDirectory());
        }
    }
    for (const Node* node : unit.nodes) {
        if (std::shared_ptr<Block> block = m_library.findBlock(node->getName())) {
            view().renderBlockImage(*block);
        }
    }
    view().updateBlocksTree();
    showKeptElements();
}

void Controller::showKeptElements() {
    // A sheet that kept instances of a block its project lacked (the file
    // that defines it was removed, or never opened with it), or wires to a
    // port its block lacked, shows them now.
    for (OpenDocument& document : m_documents) {
        auto* sheet = dynamic_cast<Schematic*>(document.source.get());
        if (sheet == nullptr || document.frameType != FrameType::Schematic) {
            continue;
        }
        if (sheet->hasKeptToShow()) {
            if (document.frame != nullptr) {
                document.frame->blockChanged(nullptr);
                document.frame->refresh();
            } else {
                sheet->reload();
            }
        }
    }
}

void Controller::compileByProjectTreeIndex(int kind, int index) {
    if (kind != 0) {
        return;
    }
    if (index < 0 || index >= m_project.getFileCount()) {
        throw internalError("Controller::compileByProjectTreeIndex()", "Invalid tree index.");
    }
    compileFile(m_project.getFile(index));
}

// ---- Simulating ----

void Controller::simulate() {
    const CommandScope command(*this);
    if (!m_simulator.isRunning()) {
        startSimulation();
        return;
    }
    if (m_askRestartSimulation && simulationOutdated()) {
        const DialogButton answer = askYesNoCancel(
            "Step", "Project has been modified since simulation was started. Would you like to "
                    "apply the changes and restart the simulator?");
        if (answer == IDCANCEL) {
            return;
        }
        if (answer == IDYES) {
            m_simulator.stop();
            startSimulation();
            return;
        }
        m_askRestartSimulation = false;
    }
    try {
        m_simulator.run(view().stepCommand());
    } catch (...) {
        // The wires show how far the run got before the error box opens.
        updateSimulationValues(&m_simulator.getModel(), -1);
        throw;
    }
    updateSimulationValues(&m_simulator.getModel(), -1);
}

bool Controller::simulationOutdated() const {
    if (m_renamedSinceSimulationStart || projectNeedsCompile() ||
        m_compiler.getUnitCount() != m_simulatedFrom.size()) {
        return true;
    }
    for (std::size_t u = 0; u < m_compiler.getUnitCount(); ++u) {
        const CompilationUnit& unit = *m_compiler.getUnit(u);
        const auto found = m_simulatedFrom.find(unit.path);
        if (found == m_simulatedFrom.end() || found->second != unit.readText || unit.readText == 0) {
            return true;
        }
    }
    return false;
}

void Controller::startSimulation() {
    static const char* const notStarted = "The simulation was not started";
    m_askRestartSimulation = true;
    std::vector<std::string> failed;
    if (!compileProject(failed)) {
        showCompilerMessages();
        noteStoppedByCompile(notStarted, failed);
        return;
    }
    Node* node = nullptr;
    while ((node = m_compiler.findNode(m_project.getSimulatorTopLevelNode())) == nullptr) {
        if (m_library.countUserBlocks() == 0) {
            showInfo("Simulate",
                     "There is nothing to simulate. Either create and compile a new schematic or open "
                     "an existing project. See the tutorials in the help for details.");
            return;
        }
        if (!confirmOkCancel("Simulate", "Simulator settings are not complete. Would you like to open the "
                                         "Project Settings dialog to set up simulation?") ||
            !openProjectSettingsDialog(0)) {
            return;
        }
        if (!compileProject(failed)) {
            showCompilerMessages();
            noteStoppedByCompile(notStarted, failed);
            return;
        }
    }
    // What earlier commands left to report (the callers a rename compiled
    // again, a node left out among them) is said first: a member's failure
    // stopped the compile above, and the run is judged by its own checks.
    showCompilerMessages();
    node->checkRecursive(m_compiler.getMessages());
    if (m_compiler.getMessages().errorCount() > 0) {
        showCompilerMessages();
        noteTopLevelErrors(notStarted, *node);
        return;
    }
    // What the run is built from, so that the next Simulate can tell whether it changed.
    m_renamedSinceSimulationStart = false;
    m_simulatedFrom.clear();
    for (std::size_t u = 0; u < m_compiler.getUnitCount(); ++u) {
        const CompilationUnit& unit = *m_compiler.getUnit(u);
        m_simulatedFrom.emplace(unit.path, unit.readText);
    }
    if (m_simulator.start(*node, m_project.getSampleTime(), m_compiler.getMessages())) {
        m_simulator.run("1");
        if (DocumentFrame* frame = simulatorSignalsFrame()) {
            showFrame(frame, "Simulator", FrameType::Signals);
        }
        updateSimulationValues(&m_simulator.getModel(), -1);
        showCompilerMessages();
        return;
    }
    showCompilerMessages();
    noteTopLevelErrors(notStarted, *node);
}

// ---- Generating code ----

bool Controller::generateCode() {
    const CommandScope command(*this);
    static const char* const notGenerated = "The code was not generated";
    std::vector<std::string> failed;
    if (!compileProject(failed)) {
        showCompilerMessages();
        noteStoppedByCompile(notGenerated, failed);
        return false;
    }
    Node* node = m_compiler.findNode(m_project.getCodegenTopLevelNode());
    CodeGenerator* generator = m_compiler.findCodeGenerator(m_project.getCodeGenerator());
    while (node == nullptr || generator == nullptr) {
        if (!confirmOkCancel("Generate Code",
                             "Code generation settings are not complete. Would you like to open "
                             "the Project Settings dialog to set up code generation?") ||
            !openProjectSettingsDialog(1)) {
            return false;
        }
        if (!compileProject(failed)) {
            showCompilerMessages();
            noteStoppedByCompile(notGenerated, failed);
            return false;
        }
        node = m_compiler.findNode(m_project.getCodegenTopLevelNode());
        generator = m_compiler.findCodeGenerator(m_project.getCodeGenerator());
    }
    // What earlier commands left to report (the callers a rename compiled
    // again, a node left out among them) is said first: a member's failure
    // stopped the compile above, and the run is judged by its own checks.
    showCompilerMessages();
    node->checkRecursive(m_compiler.getMessages());
    if (m_compiler.getMessages().errorCount() > 0) {
        showCompilerMessages();
        noteTopLevelErrors(notGenerated, *node);
        return false;
    }
    // The settings page belongs to the project-settings dialog, which makes
    // it; loading works with or without it.
    generator->loadSettings(m_project.getCodegenSettings());
    generator->setProtectedFiles(protectedFiles());
    generator->generate(*node, m_compiler.getMessages());
    if (m_compiler.getMessages().errorCount() > 0) {
        showCompilerMessages();
        return false;
    }
    // The generator's report comes first: what the command prints, and its
    // failure, are about the files it has just written.
    showCompilerMessages();
    return runPostGenerateCommand();
}

std::vector<ProtectedFile> Controller::protectedFiles() const {
    std::vector<ProtectedFile> files;
    if (!m_project.isUntitled()) {
        files.push_back({m_project.getFilename(), "it is the project file"});
    }
    for (const std::string& member : m_project.getFiles()) {
        files.push_back({member, "it is a file of the project"});
    }
    for (const OpenDocument& document : m_documents) {
        if (document.source) {
            files.push_back({document.source->getFilename(), "it is open in a tab"});
        }
        if (document.dataModel) {
            files.push_back({document.dataModel->getFileName(), "it is open in a tab"});
        }
    }
    return files;
}

namespace {

/// Shows a running command's output in the message pane line by line as it
/// comes, and lets the window paint and the user stop the command meanwhile.
/// What is shown is bounded, so that a chatty command neither floods the
/// pane nor holds the window; a note says where the output was cut.
class CommandOutputLog : public ProcessListener {
public:
    static constexpr std::size_t maxLines = 1000;
    static constexpr std::size_t maxBytes = 64 * 1024;

    CommandOutputLog(MainView& view, CommandWait& wait) : m_view(view), m_wait(wait) {}

    void output(const std::string& text) override {
        if (m_cut) {
            return;
        }
        m_pending += text;
        std::size_t start = 0;
        for (std::size_t end = m_pending.find('\n'); end != std::string::npos && !m_cut;
             end = m_pending.find('\n', start)) {
            show(m_pending.substr(start, end - start));
            start = end + 1;
        }
        m_pending.erase(0, start);
        if (m_cut) {
            m_pending.clear();
        } else if (m_pending.size() > maxBytes) {
            show(m_pending); // a line without end cannot be shown whole
            m_pending.clear();
        }
    }
    ProcessControl waiting() override {
        m_view.waitForCommand(m_wait);
        return m_wait.control();
    }
    void finish() {
        if (!m_pending.empty() && !m_cut) {
            show(m_pending);
        }
        if (m_cut) {
            Log::note("(output cut here: the command wrote more than " + std::to_string(maxLines) + " lines or " +
                      std::to_string(maxBytes / 1024) + " KB)");
        }
    }

private:
    void show(const std::string& line) {
        if (m_lines == maxLines || m_bytes + line.size() > maxBytes) {
            m_cut = true;
            return;
        }
        ++m_lines;
        m_bytes += line.size();
        Log::note(line);
    }

    MainView& m_view;
    CommandWait& m_wait;
    std::string m_pending;
    std::size_t m_lines = 0;
    std::size_t m_bytes = 0;
    bool m_cut = false;
};

} // namespace

bool Controller::runPostGenerateCommand() {
    std::string command = m_project.getPostGenerateCommand();
    if (command.empty()) {
        return true;
    }
    if (m_project.isUntitled()) {
        // An unsaved project borrows the program folder, which is no place
        // to run a project's build in.
        Log::error("The post-generate command was not run: the project has not been saved, so it has no "
                   "folder of its own. Save the project and generate the code again.");
        return false;
    }
    // A bare file name of the project folder runs from there by its full
    // path, as stored projects expect; any other command line goes to the
    // shell as it stands, in the project folder.
    if (command[0] != '/' && command[0] != '\\' && command.find(':') == std::string::npos &&
        fileExists(m_project.getDirectory() + command)) {
        command = shellQuoted(m_project.getDirectory() + command);
    }
    Log::note(command);
    if (m_processes == nullptr) {
        throw internalError("Controller::runPostGenerateCommand()", "No process runner.");
    }
    CommandWait wait(command);
    CommandOutputLog shown(view(), wait);
    ProcessResult result;
    try {
        result = m_processes->run(command, m_project.getDirectory(), &shown);
    } catch (...) {
        view().commandEnded(wait);
        throw;
    }
    shown.finish();
    view().commandEnded(wait);
    if (result.stopped) {
        Log::note("The post-generate command was stopped.");
        return false;
    }
    if (!result.started) {
        Log::error("The post-generate command could not be started.");
        return false;
    }
    if (result.exitStatus != 0) {
        Log::error("The post-generate command failed with exit status " + std::to_string(result.exitStatus) +
                   ".");
        return false;
    }
    return true;
}

void Controller::tune() {
    const std::string name = m_project.getSimulatorTopLevelNode();
    Node* node = m_compiler.findNode(name);
    // The command needs a running simulation, so the node existed at its
    // start; a recompile since may have dropped it.
    if (node == nullptr) {
        throw ApplicationException("Node " + name + " doesn't exist.");
    }
    m_simulator.tune(*node);
}
