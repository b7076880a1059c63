// The controller's dispatch of user commands and keys to the active tab.

#include "foundation/CommandAction.h"
#include "foundation/DocumentFrame.h"
#include "foundation/KeyCodes.h"
#include "foundation/Source.h"
#include "library/Library.h"
#include "platform/Dialogs.h"
#include "shell/Controller.h"
#include "shell/ErrorGuard.h"
#include "shell/MainView.h"
#include "simulation/SignalsTab.h"

#include <sstream>

namespace {

// Routes commands and keys from the window to the project, the simulator, the compiler or the
// frame of the active tab. A command enters through doAction, which sets up the scopes and the
// error guard, logs it and hands it to runAction's switch; isActionEnabled answers beforehand
// whether the same command is available. Both look up the active tab afresh on each call and pass
// a range of ids on to its frame. Keys take their own path through keyPressed, which can also move
// the cursor of a running simulation.
bool isEnterKey(int key) {
    return key == KeyReturn || key == KeyEnter;
}

} // namespace

// The reference is to the slot in m_documents, not to what is open in it, so after a command
// closes or replaces the tab it shows the new content. An index outside the slots throws from
// at().
OpenDocument& Controller::activeDocument() {
    return m_documents.at(std::size_t(view().activeTabIndex()));
}

// Both scopes are made outside the guard, so they are still in force while the handler shows the
// error text.
void Controller::doAction(int id) {
    const FollowScope follow(*this);
    const CommandScope command(*this);
    runGuarded(
        [&] {
            // The line is built and written before the command runs, so the log names the command
            // even if it throws, and the source's name is read while the tab still holds it.
            std::string line = "Action " + commandActionName(id);
            if (const OpenDocument& document = activeDocument(); document.source) {
                line += "; source=" + document.source->getName();
            }
            Log::debug(line);
            runAction(id);
        },
        [](const std::string& text) { showError(text); });
}

// Only the source is held by a shared pointer here. The frame is a raw pointer and the document a
// reference to its slot, so neither should be relied on after a call that may close tabs.
void Controller::runAction(int id) {
    const OpenDocument& document = activeDocument();
    DocumentFrame* frame = document.frame;
    // Kept alive while the command runs, whatever it closes.
    const std::shared_ptr<Source> source = document.source;
    // True only with a source present, so the cases that test it first may dereference source
    // without a null check of their own.
    const bool inProject = source && m_project.containsFile(source->getFilename());

    // Every type that openFile takes, together and each on its own.
    static const char* const openFileFilter =
        "All Quenta Files|*.tvp;*.tvs;*.lus;*.dat;*.ms;*.csv;*.tvg|Project Files|*.tvp|Schematic Files|*.tvs|"
        "Lustre Files|*.lus|Data Logs|*.dat;*.ms|Delimited Tables|*.csv|Signal View Settings|*.tvg|All Files|*";
    // Every type a project lists: its sources, the tables a simulation reads,
    // data logs and signal view settings; together, each on its own, and all files.
    static const char* const addFilesFilter =
        "Project Member Files|*.tvs;*.lus;*.vhd;*.vhdl;*.csv;*.dat;*.ms;*.tvg|Schematic Files|*.tvs|"
        "Lustre Files|*.lus|VHDL Files|*.vhd;*.vhdl|Delimited Tables|*.csv|Data Logs|*.dat;*.ms|"
        "Signal View Settings|*.tvg|All Files|*";
    switch (id) {
    case CA_NEWSCHEMATIC:
        newSchematic();
        break;
    case CA_NEWLUSTREFILE:
        newLustreFile();
        break;
    case CA_OPEN: {
        std::string name;
        if (openFileDialog("Open", openFileFilter, name)) {
            openFile(name);
        }
        break;
    }
    case CA_SAVE:
        // No editor of this program saves itself, but one that says it can does.
        if (frame != nullptr && frame->isCommandEnabled(CA_SAVE)) {
            frame->executeCommand(CA_SAVE);
        } else if (source) {
            saveSource(*source, "");
        }
        break;
    case CA_SAVEAS:
        if (source) {
            // The variable carries the proposed path into the dialog and the chosen one out.
            std::string name = savePathToPropose(source->getFilename());
            if (saveFileDialog("Save As", "Schematic Files|*.tvs", name)) {
                saveSource(*source, name);
            }
        }
        break;
    case CA_SAVEPROJECTAS: {
        std::string name = savePathToPropose(m_project.getFilename());
        if (saveFileDialog("Save Project As", "Project Files|*.tvp", name)) {
            saveProject(name);
        }
        break;
    }
    case CA_SAVEALL:
        saveAll();
        break;
    case CA_CLOSE:
        closeTab(view().activeTabIndex(), true);
        break;
    case CA_CLOSEALL:
        // When closeProject returns false, the project stays as it is, and the library and both
        // trees are left alone.
        if (closeProject()) {
            reloadLibrary();
            view().updateProjectTree();
            view().updateBlocksTree();
        }
        break;
    case CA_ADDFILES: {
        FileDialogSetup setup{"Add Files to Project", addFilesFilter, "", ""};
        m_dialogFolders.prepare(setup, "");
        std::vector<std::string> files;
        if (!view().openFilesDialog(setup, files)) {
            break;
        }
        if (!files.empty()) {
            m_dialogFolders.chosen(setup.title, files.front());
        }
        try {
            for (const std::string& file : files) {
                // Each file has its own try, so one that is refused shows its error and the rest
                // still go in: of three files with a bad second one, the first and third are
                // added.
                try {
                    addFileToProject(file, false);
                } catch (const ApplicationException& e) {
                    showError(e);
                }
            }
        } catch (...) {
            // An exception of another type ends the loop, but files added before it are already in
            // the project, so the trees are brought up to date before it travels on.
            view().updateProjectTree();
            view().updateBlocksTree();
            throw;
        }
        view().updateProjectTree();
        view().updateBlocksTree();
        break;
    }
    case CA_REMOVEFILE:
        if (inProject) {
            removeFileFromProject(source->getFilename());
        }
        break;
    case CA_COMPILE:
        if (inProject && source->isCompilable()) {
            // Messages of earlier commands are dropped first, so that what compileSource shows is
            // about this compile.
            m_compiler.clearMessages();
            compileSource(source.get());
        }
        break;
    case CA_RUNSTEP:
        simulate();
        break;
    case CA_RESET:
        // With a simulation running, simulate() would only step it or ask about a restart.
        // Stopping first sends it down the start path, which compiles the project and builds the
        // run anew.
        m_simulator.stop();
        simulate();
        break;
    case CA_TUNE:
        tune();
        break;
    case CA_GENERATECODE:
        // The result can be ignored, since generateCode reports its failures itself.
        generateCode();
        break;
    case CA_FINDUSAGES:
        if (inProject && source->isCompilable()) {
            findUsages(source->getName());
        }
        break;
    case CA_FINDUNUSEDNODES:
        findUnusedNodes();
        break;
    case CA_SETTINGS:
        // Simulate opens this dialog with page 0 and Generate Code with page 1; here neither is
        // asked for.
        openProjectSettingsDialog(-1);
        break;
    case CA_OPTIONS:
        openOptionsDialog();
        break;
    case CA_ADDBLOCK:
        addSelectedBlock();
        break;
    case CA_DUMPLOG:
        dumpLog();
        break;
    case CA_GENERATEDOC:
        generateDocumentation();
        break;
    default:
        // The tab's own commands; the symbol editor's ids (34 and up) never
        // come through here.
        if (id >= CA_EXPORTCSV && id <= CA_PROPERTIES && frame != nullptr) {
            frame->executeCommand(id);
        }
        break;
    }
}

// runAction does not consult this answer and tests conditions such as inProject itself, so a
// changed rule has to be changed in both places.
bool Controller::isActionEnabled(int id) {
    const OpenDocument& document = activeDocument();
    DocumentFrame* frame = document.frame;
    const Source* source = document.source.get();
    const bool inProject = source != nullptr && m_project.containsFile(source->getFilename());
    const bool hasFiles = m_project.getFileCount() > 0;

    switch (id) {
    case CA_SAVE:
        // Two grounds, matching the two ways runAction saves: through a frame that offers the
        // command, or else through the source.
        return (source != nullptr && source->isModified()) ||
               (frame != nullptr && frame->isCommandEnabled(CA_SAVE));
    case CA_SAVEAS:
        return source != nullptr;
    case CA_SAVEALL:
        return isAnythingModified();
    case CA_CLOSE:
        return frame != nullptr;
    case CA_CLOSEALL:
        // A project can list files while no tab is open, and it can still be closed then.
        return frame != nullptr || hasFiles;
    case CA_REMOVEFILE:
        return inProject;
    case CA_COMPILE:
    case CA_FINDUSAGES:
        return inProject && source->isCompilable();
    case CA_RUNSTEP:
    case CA_GENERATECODE:
    case CA_FINDUNUSEDNODES:
        return hasFiles;
    case CA_RESET:
    case CA_TUNE:
        return hasFiles && m_simulator.isRunning();
    case CA_SETTINGS:
        return true;
    case CA_ADDBLOCK:
        return frame != nullptr && document.frameType == FrameType::Schematic;
    default:
        // The same id range as in runAction's default case; the two must stay equal, or a tab
        // command would be enabled without running, or the reverse.
        if (id >= CA_EXPORTCSV && id <= CA_PROPERTIES) {
            return frame != nullptr && frame->isCommandEnabled(id);
        }
        // The window keeps the always-present commands enabled on its own.
        return false;
    }
}

std::string Controller::undoText() {
    DocumentFrame* frame = activeDocument().frame;
    return frame != nullptr ? frame->undoText() : std::string();
}

std::string Controller::redoText() {
    DocumentFrame* frame = activeDocument().frame;
    return frame != nullptr ? frame->redoText() : std::string();
}

// Returns true just for Ctrl+Left and Ctrl+Right in a schematic, whether or not a simulation is
// running; other keys give false even when the tab has received them.
bool Controller::keyPressed(int key) {
    if (isEnterKey(key) && view().blocksTreeHasFocus()) {
        // There is no return here: the active tab is looked up after the block is added, so the
        // rest works on the state that leaves.
        addSelectedBlock();
    }
    const OpenDocument& document = activeDocument();
    DocumentFrame* frame = document.frame;
    if (frame == nullptr) {
        return false;
    }
    // Tabs take neither Enter nor Escape: those belong to the window's dialogs.
    if (!isEnterKey(key) && key != KeyEscape) {
        frame->keyDown(key);
    }
    const bool schematic = document.frameType == FrameType::Schematic;
    if (view().isControlKeyDown() && m_simulator.isRunning() && schematic) {
        if (SignalsTab* signals = m_simulator.getSignalsFrame()) {
            if (key == KeyLeft) {
                // With the cursor at 5, Left asks for 4 and Right for 6.
                m_simulator.setCursor(signals->getCursor() - 1);
            } else if (key == KeyRight) {
                m_simulator.setCursor(signals->getCursor() + 1);
            }
            // The cursor is read again instead of reusing the requested number, so the wires show
            // the instant the signals tab really stands at. This also runs for other keys pressed
            // with Ctrl, which leave the cursor alone.
            updateSimulationValues(&m_simulator.getModel(), signals->getCursor());
        }
    }
    // In a schematic these keys step the shown instant and nothing else.
    return schematic && view().isControlKeyDown() && (key == KeyLeft || key == KeyRight);
}

void Controller::dumpLog() {
    if (!confirmOkCancel("Dump Log",
                         "You have invoked the hidden command 'Dump Log'. Click OK to continue.")) {
        return;
    }
    std::ostringstream text;
    text << "\n\n-------- COMPILER STATE --------\n";
    m_compiler.dumpNodes(text);
    // The compiler state goes into the log before the file is asked for, so it is part of what
    // Log::save writes and stays in the log if the dialog is cancelled.
    Log::debug(text.str());
    std::string name = "Log.txt";
    if (saveFileDialog("Save Log", "Text Files|*.txt", name)) {
        Log::save(name);
    }
}

void Controller::generateDocumentation() {
    if (!confirmOkCancel(
            "Generate Documentation",
            "You have invoked the hidden command 'Generate Documentation'. Click OK to continue.")) {
        return;
    }
    std::string name = "Doc.html";
    if (saveFileDialog("Save Documentation", "HTML Files|*.html", name)) {
        // The writer is dereferenced below, so a controller without one stops here with an
        // internal error, after the file name has been chosen but before the library writes
        // anything.
        if (m_pictures == nullptr) {
            throw internalError("Controller::generateDocumentation()", "No picture writer.");
        }
        m_library.writeBlockDocumentation(name, *m_pictures);
    }
}
