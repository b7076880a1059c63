#pragma once
/// The application's central object: it owns the project, the block library,
/// the compiler, the simulator and the user options, keeps the table of open
/// documents, and receives every log line. Exactly one exists; the main
/// window holds it and lives exactly as long.
///
/// The controller decides and the window shows: it reaches the window only
/// through `MainView` (set by `init`), editor frames through `FrameFactory`
/// and questions and file dialogs through the installed `Dialogs`. Before
/// `init` nothing that reaches the window may run.
///
/// The document table has 128 entries; entry 0 is never given out, so it
/// stands for "no active tab" and at most 127 documents are open at a time.

#include "compiler/Compiler.h"
#include "foundation/GenericPlugin.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/Project.h"
#include "library/Library.h"
#include "shell/OpenDocument.h"
#include "shell/ShellSeams.h"
#include "simulation/Simulator.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class Clipboard;
class CompilerMessage;
class FrameFactory;
class MainView;
class ProcessRunner;
class QMenu;
class SettingsDialogs;
class SignalsModel;

/// What the controller is built with. Empty texts take the program's own
/// values (`getProgramFolder`, `getOptionsFilePath`); tests name scratch places.
struct ControllerSetup {
    /// The command line; element 1, when present, is the file to open at start.
    std::vector<std::string> commandLine;
    std::string programFolder;
    std::string optionsPath;
    FrameFactory* frames = nullptr;
    ProcessRunner* processes = nullptr;
    /// The generators' settings pages.
    CodeGeneratorPanels generatorPanels;
    /// The options and project-settings dialogs; without them the commands
    /// that need one throw.
    SettingsDialogs* settingsDialogs = nullptr;
};

class Controller : public LogListener {
public:
    static constexpr int documentCount = 128;

    explicit Controller(ControllerSetup setup);
    /// Clears the log listener and closes the frames still open, so that no
    /// log line reaches a dead controller and no frame outlives it.
    ~Controller() override;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    /// Start-up, once, when the main window is first shown: library,
    /// simulator, withdrawn commands, help, generators, options and window
    /// placement, the first document, the project tree. Errors leave as
    /// ApplicationException and skip the remaining steps.
    void init(MainView& mainForm);
    /// Whether the main window may close: stores the project name and the
    /// window placement, closes the project with its save questions and
    /// writes the options file. False when the user cancelled.
    bool shutdown();
    /// Closes every tab without questions (the main window calls this before
    /// it goes) and forgets the window.
    void closeFrames();

    // ---- Log ----
    /// Lines up to the display level go to the message pane.
    void receive(int level, const std::string& text) override;

    // ---- Accessors ----
    Project& getProject() { return m_project; }
    Library& getLibrary() { return m_library; }
    Compiler& getCompiler() { return m_compiler; }
    Options& getOptions() { return m_options; }
    Simulator& getSimulator() { return m_simulator; }
    /// The simulation's signals tab as the document table sees it; null before `init`.
    DocumentFrame* simulatorSignalsFrame();
    MainView* getMainForm() { return m_mainForm; }
    const std::string& getApplicationFolder() const { return m_applicationFolder; }
    const std::string& getOptionsPath() const { return m_optionsPath; }
    /// The library block of the blocks-tree node last pressed, or null.
    std::shared_ptr<Block> getSelectedLibraryBlock();
    /// The file of the active tab's source; empty when it has none.
    std::string currentFileName();
    const OpenDocument& getDocument(int index) const { return m_documents.at(std::size_t(index)); }

    // ---- Document table ----
    /// The first free entry from 1; `documentCount` when none is free.
    int findFreeSlot() const;
    /// The first entry whose source or data model has that file; 0 when none.
    int slotOfSource(const std::string& fileName) const;
    /// As `slotOfSource`, but a symbol-editor tab does not count as the file
    /// being open, and a data model counts only in a signals tab.
    int slotOfFile(const std::string& fileName) const;
    bool isSourceOpen(const std::string& fileName) const { return slotOfSource(fileName) != 0; }
    bool isFileOpen(const std::string& fileName) const { return slotOfFile(fileName) != 0; }
    bool isProjectModified() const;
    bool isAnythingModified() const;
    /// Puts a frame without a file of its own on a tab (or brings its tab to
    /// the front). Throws "Maximum number of open frames exceeded.".
    bool showFrame(DocumentFrame* frame, const std::string& caption, FrameType type = FrameType::Signals);
    /// Closes one tab; with `ask`, a modified source that no other tab shares
    /// gets the save question. False when the user cancelled or a save failed.
    bool closeTab(int index, bool ask);
    /// The main window reports that another tab became active.
    void tabChanged();

    // ---- Plugin items: tag = plugin index * 65536 + action number ----
    bool isDynamicMenuEnabled(int tag);
    void handleDynamicItem(int tag);
    /// A project-tree item of a plugin; the action number must fit in 16 bits.
    void addProjectTreeItem(int pluginIndex, const std::string& path, int imageIndex, int action,
                            QMenu* menu);
    void removeProjectTreeItem(const std::string& path);

    // ---- Files and projects ----
    /// Opens any file by its extension, or brings its tab to the front.
    bool openFile(const std::string& name);
    bool openSchematic(const std::string& path);
    bool openProject(const std::string& path);
    /// The project tree's Open: group 0 is the project's file list.
    void openByProjectTreeIndex(int group, int index);
    /// Opens the file a message-pane link names: a block location
    /// ("block:element.port") or a file location ("path:line,column").
    void openLocation(const std::string& locator);
    /// Saves a source to `fileName`, or to its own file when empty (a new
    /// source asks for a name). False when the user cancelled.
    bool saveSource(Source& source, const std::string& fileName);
    /// False when the user cancelled the file dialog.
    bool saveProject(const std::string& fileName);
    /// Closes every tab and the project with the save questions; false when
    /// the user cancelled (what was closed before stays closed).
    bool closeProject();
    /// Compiles a project file and registers its nodes as blocks; true when no error arose.
    bool compileFile(const std::string& path);

    // ---- Library ----
    /// The primitives, the standard library folder, then the blocks tree.
    void reloadLibrary();
    /// Loads and compiles every file of `folder` ending in `suffix`, then its
    /// sub-folders; a broken file is logged and skipped.
    void scanLibraryFolder(const std::string& base, const std::string& folder, const std::string& suffix,
                           BlockKind kind);
    /// Writes the compiler's messages to the log and clears them.
    void showCompilerMessages();
    /// The clickable location of a message: "<node:equation.variable> " and
    /// "<file:line,column> ", each part only when it has a name.
    std::string formatCompilerMessage(const CompilerMessage& message) const;

    // ---- Compile, simulate and generate ----
    /// Compiles the modified open project sources and the units left
    /// unresolved; true when none of these compiles added an error.
    bool compileProject();
    /// Compiles an open document's source, asking for a block name first when
    /// the name still follows the file. False on an error, a cancelled
    /// question or nothing compiled.
    bool compileSource(Source* source);
    /// The project tree's Compile: kind 0 is the project's file list.
    void compileByProjectTreeIndex(int kind, int index);
    /// Starts the simulation of the project's top-level node (one instant),
    /// or runs the step box's command on the running one, offering a restart
    /// when the project changed since the start.
    void simulate();
    /// Generates code for the project's code-generation node, then runs the
    /// project's post-generate command in the project folder. True when code
    /// was generated without error and the command (if any) succeeded.
    bool generateCode();
    /// The project-settings dialog on `page` (0 simulation, 1 code
    /// generation, -1 as it was); true when the user pressed OK.
    bool openProjectSettingsDialog(int page);
    /// The options dialog, then the simulator takes the new buffer limits.
    void openOptionsDialog();

    // ---- Renaming, searches and probe values ----
    bool renameBlock(const std::string& oldName, const std::string& newName);
    bool renamePort(const std::string& blockName, const std::string& oldName, const std::string& newName);
    /// Logs the equations that call the node, each as a link.
    void findUsages(const std::string& name);
    /// Logs the user blocks that nothing calls.
    void findUnusedNodes();
    /// Places the blocks tree's selected block into the active schematic tab.
    void addSelectedBlock();
    /// Writes the model's values at `instant` (-1: the current ones) into
    /// the wires of every open schematic tab.
    void updateSimulationValues(SignalsModel* model, int instant);

    // ---- Used by the operations above; they belong to the file operations ----
    /// Fills `all` with the open or loaded schematics of `files` and `loaded`
    /// with those read from disk for a rename (owned by the caller).
    void loadProjectSchematics(const std::vector<std::string>& files, std::vector<Source*>& all,
                               std::vector<std::unique_ptr<Source>>& loaded);
    /// Saves and drops each loaded schematic; a failure is shown and the rest are still saved.
    void saveRenamedFiles(std::vector<std::unique_ptr<Source>>& loaded);
    /// Moves a never-saved source's file name to `newPath` everywhere it is used.
    void updateFileNames(const std::string& oldPath, const std::string& newPath);
    /// Whether the project or an open project source waits for a compile.
    bool projectNeedsCompile() const;
    /// A library block's definition changed: symbol tabs close, the others are told.
    void blockChanged(Block* block);

private:
    /// Registers the nodes of a compiled unit as user blocks defined in
    /// `path`; `storedBlocks` lets a schematic file's own block definition
    /// (its drawn symbol) become the block.
    void registerUnit(const CompilationUnit& unit, const std::string& path, bool storedBlocks);
    /// Asks for a block name until the answer is an identifier; false on Cancel.
    static bool askBlockName(const std::string& prompt, std::string& name);
    /// The simulation's start after the project compiled: find, check, start, one instant.
    void startSimulation();
    /// Runs the post-generate command; false when it failed to start or exited non-zero.
    bool runPostGenerateCommand();
    /// Asks OK/Cancel before a rename of a "block" or "port" that changes
    /// `paths`, listed below the project folder relative to it, elsewhere in
    /// full. True when there is nothing to ask or the user pressed OK.
    bool confirmRename(const std::string& kind, const std::string& oldName, const std::string& newName,
                       const std::vector<std::string>& paths) const;
    SettingsDialogs& settingsDialogs();

    MainView& view();
    GenericPlugin& pluginOfTag(int tag, const std::string& where);
    std::string projectName() const;

    std::array<OpenDocument, documentCount> m_documents;
    MainView* m_mainForm = nullptr;
    Clipboard* m_clipboard = nullptr;
    std::string m_applicationFolder;
    Project m_project;
    Library m_library;
    Compiler m_compiler;
    Simulator m_simulator;
    std::vector<std::unique_ptr<GenericPlugin>> m_plugins;
    Options m_options;
    bool m_askRestartSimulation = true;
    bool m_modifiedSinceSimulationStart = true;

    std::vector<std::string> m_commandLine;
    std::string m_optionsPath;
    FrameFactory* m_frames = nullptr;
    ProcessRunner* m_processes = nullptr;
    CodeGeneratorPanels m_generatorPanels;
    SettingsDialogs* m_settingsDialogs = nullptr;
};
