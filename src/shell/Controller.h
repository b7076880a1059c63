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
#include "foundation/RenameReach.h"
#include "library/Library.h"
#include "platform/FileDialogFolders.h"
#include "shell/BlockBearers.h"
#include "shell/CodeGenerators.h"
#include "shell/OpenDocument.h"
#include "shell/RenameJournal.h"
#include "simulation/Simulator.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Clipboard;
class CompilerMessage;
class PictureWriter;
class SignalsModel;
class Source;
class TextSource;
class FileWriter;
class FrameFactory;
class MainView;
class ProcessRunner;
class QMenu;
class Schematic;
class SignalsTab;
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

    // ---- Commands ----
    /// Draws the block pictures of the block documentation.
    PictureWriter* pictures = nullptr;
    /// How documents and projects reach the disk; null: the system's safe writer.
    FileWriter* writer = nullptr;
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
    /// ApplicationException and skip the remaining steps. An options file
    /// that cannot be read is set aside first (`setOptionsFileAside`) and the
    /// error says where it went, so that Exit never writes over it; the start
    /// goes on with the defaults, opens the file named on the command line,
    /// and raises that error at its end.
    void init(MainView& mainForm);
    /// Whether the main window may close: stores the project name (unless
    /// no project was open in this session, which keeps the last one) and the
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
    /// The save question that closing tab `index` would ask, asked without
    /// closing: true when the close may go on (saved, or answered No).
    bool askToSaveBeforeClosing(int index);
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
    /// The cursor of an open Lustre tab to a message's line and column.
    void showTextPlace(const std::string& path, int line, int column);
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
    /// Which member bears each block name now (`BlockBearers`), from what
    /// each member defines now: its open tab's sheet, else what its last
    /// compile read (its file, or a text tab). `leaving`: a member that is
    /// about to leave, left out of the question.
    /// `Files`: a modified sheet counts as its file on disk (what the
    /// project file's notes describe).
    enum class BearerView { Now, Files };
    BlockBearers bearers(const std::string& leaving = std::string(), BearerView view = BearerView::Now) const;

    // ---- Opening by type, members, new and saved sources ----
    bool openLustreFile(const std::string& path);
    /// A binary log, named by its ".dat" data file or its ".ms" description.
    bool openDataFile(const std::string& path);
    bool openCsvFile(const std::string& path);
    /// Applies a ".tvg" file to the active signals tab (after a question) or
    /// to the simulation's tab, starting a simulation when none runs.
    bool openSignalSettings(const std::string& path);
    /// The schematic editor's double click on an instance: opens the block's
    /// file and tells its tab where in the simulated hierarchy it stands.
    void openBlockSource(const std::string& blockName, const std::string& contextPath,
                         const std::string& parentFile);
    /// Always true; a file already listed is left alone (not even compiled).
    bool addFileToProject(const std::string& name, bool updateTree);
    /// False when the user declined. The file's blocks leave the library and
    /// the compiler (`dropBlocksOfFile`); an open tab of it stays open, and
    /// no other file changes: an open caller keeps its instances of those
    /// blocks, not shown (`Schematic::reload`).
    bool removeFileFromProject(const std::string& name);
    void removeByProjectTreeIndex(int group, int index);
    bool projectNeedsCompile() const;
    void newSchematic();
    void newLustreFile();
    /// The project folder + "Unnamed" + the first number no member and no
    /// open document uses + "." + `extension`.
    std::string makeUnnamedFileName(const std::string& extension) const;
    /// Where a save dialog starts for `path`: an unsaved project keeps its new
    /// files in the program's folder, which is no place for a user's work, so
    /// the dialog starts in the user's home folder then.
    std::string savePathToPropose(const std::string& path) const;
    /// The project's folder, where file dialogs open (`FileDialogFolders`);
    /// for a project never saved, the user's home folder, as above.
    std::string dialogFolder() const;
    /// Saves every modified source, then the project that lists them; stops
    /// at the first cancel or failure.
    bool saveAll();
    /// The library's block of the source's name, else the source's own; null when neither.
    std::shared_ptr<Block> getBlock(const Source& source) const;
    /// Symbol editor of the block an open source defines.
    void editBlockSymbol(Source& source);
    void editSymbolByName(const std::string& blockName);
    /// An open, never saved document called `name` moves to a fresh generated name.
    void renameOpenFile(const std::string& name);
    /// Library, compiled unit, project and the first open document follow a
    /// file to its new name; a member's new name is written into the project
    /// file at once (`writeMembersToProjectFile`).
    void updateFileNames(const std::string& oldName, const std::string& newName);
    /// For renaming across a project: the open sources of `files` go to
    /// `all` as they are; the schematic files among the others are read from
    /// disk into `loaded` (which owns them) and go to `all` too.
    void loadProjectSchematics(const std::vector<std::string>& files, std::vector<Source*>& all,
                               std::vector<std::unique_ptr<Source>>& loaded);
    /// Saves each source of `loaded` under its own name (errors are shown,
    /// not thrown) and frees it; the list ends empty. The renames do not use
    /// it: they write all their files or none (`writeRenamedFiles`).
    void saveRenamedFiles(std::vector<std::unique_ptr<Source>>& loaded);

    // ---- Library ----
    /// The primitives, the standard library folder, then the blocks tree.
    void reloadLibrary();
    /// Loads and compiles every file of `folder` ending in `suffix`, then its
    /// sub-folders; a broken file is logged and skipped.
    void scanLibraryFolder(const std::string& base, const std::string& folder, const std::string& suffix,
                           BlockKind kind);
    /// Writes the compiler's messages to the log and clears them. Within one
    /// command (a `CommandScope`) a message it has shown already is not shown
    /// again: a command's compiles may meet one fault more than once (a
    /// caller is checked again when a file it calls compiles, and every file
    /// is compiled again while a call is unbound), and the user is told once.
    void showCompilerMessages();
    /// The clickable location of a message: "<node:equation.variable> " and
    /// "<file:line,column> ", each part only when it has a name.
    std::string formatCompilerMessage(const CompilerMessage& message) const;

    // ---- Commands ----
    /// Runs one command of the main window, itself or through the active tab.
    /// Every error is shown in the error box here; nothing is thrown.
    void doAction(int id);
    /// Whether the main window offers the command now. The window does not
    /// ask for the commands that are always there (new, open, add files,
    /// options, the hidden ones); for those the answer is false.
    bool isActionEnabled(int id);
    /// The active tab's description of its next undo (redo) step; empty
    /// without one or without a tab.
    std::string undoText();
    std::string redoText();
    /// A key (a `Qt::Key` value) that reached the main window: Enter in the
    /// blocks tree places the block, every key goes on to the active tab, and
    /// Control with Left or Right steps the probe instant of a running simulation.
    /// True when the key was such an instant key of a schematic tab, which
    /// the tab must not take as well (its sheet would scroll).
    bool keyPressed(int key);
    /// A block definition changed (null: some went away): symbol-editor tabs
    /// close, every other tab hears of it and repaints.
    void blockChanged(Block* block);
    /// The hidden command that saves the log with the compiler's state.
    void dumpLog();
    /// The tuner on the simulation's top-level node.
    void tune();
    /// The hidden command that writes the HTML page of every library block.
    void generateDocumentation();

    // ---- Compile, simulate and generate ----
    /// Compiles the open project sources that changed, the members whose
    /// last compile failed and, while a call names no node, every unit; true
    /// when every member compiled.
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
    /// `givenIn`: the sheet whose tab the rename was given in, which is the
    /// block's own file when the library holds no block of that name.
    bool renameBlock(const std::string& oldName, const std::string& newName, const std::string& givenIn = "");
    bool renamePort(const std::string& blockName, const std::string& oldName, const std::string& newName,
                    const std::string& givenIn = "");
    /// The same, asked in the tab of the sheet `file`. In a member whose
    /// block another file's bears the name of (its node left out), the name
    /// is the sheet's own: nothing else changes, and the answer `Sheet`
    /// leaves the rename to the tab. Otherwise as above.
    RenameReach renameBlockIn(const std::string& file, const std::string& oldName, const std::string& newName);
    RenameReach renamePortIn(const std::string& file, const std::string& blockName, const std::string& oldName,
                             const std::string& newName);
    /// Logs the equations that call the node, each as a link.
    void findUsages(const std::string& name);
    /// Logs the user blocks that nothing calls.
    void findUnusedNodes();
    /// Places the blocks tree's selected block into the active schematic tab.
    void addSelectedBlock();
    /// Writes the model's values at `instant` (-1: the current ones) into
    /// the wires of every open schematic tab.
    void updateSimulationValues(SignalsModel* model, int instant);
    /// While a simulation runs, the schematic's wires show the values at the
    /// signals tab's cursor, for the instances under `contextPath`.
    void showSimulationValues(Schematic& schematic, const std::string& contextPath);

private:
    /// Marks a command of the user while it runs, so that its compiler
    /// messages are shown once each. Scopes nest: the outermost one begins
    /// and ends the command, and what it showed is forgotten at its end, so
    /// the next command says the same message again.
    class CommandScope {
    public:
        explicit CommandScope(Controller& controller);
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        Controller& m_controller;
    };

    /// How a compile of an open document may ask for its block's name.
    /// `Ask`: the Compile command of its tab asks both questions. `AsMember`:
    /// a compile that a project command makes (Simulate, Add Files) asks for
    /// a name not given yet, and for another name only for a document never
    /// saved or just named; a member whose name another member bears is
    /// compiled with its node left out (2016), which is no failure. `Quiet`:
    /// asks nothing.
    enum class Naming { Ask, AsMember, Quiet };
    /// compileFile, with an open document compiled as `naming` says.
    bool compileFile(const std::string& path, Naming naming);
    /// The file on disk, whatever a tab of it holds: the library's block of
    /// its names comes from what the file says.
    bool compileFileOnDisk(const std::string& path, Naming naming);
    /// Marks one command that may change which member bears a name; the
    /// outermost one remembers who bore each name at its start and, at its
    /// end, lets the library and the notes follow the rule (`followBearers`).
    class FollowScope {
    public:
        explicit FollowScope(Controller& controller);
        ~FollowScope();
        FollowScope(const FollowScope&) = delete;
        FollowScope& operator=(const FollowScope&) = delete;

    private:
        Controller& m_controller;
        int m_exceptions;
    };
    /// The library and the project's notes follow `bearers()`: a name whose
    /// bearer is not the file the library has it from passes to the bearer
    /// (compiled from its file), a name that no member defines any more
    /// leaves, and each member is noted exactly when it defines a name
    /// another bears.
    void followBearers();
    /// Writes the project file's notes as the members' files stand on disk,
    /// when they changed since the last call (or `changed`).
    void followNotesOnDisk(bool changed);
    /// The names of the member as it stands (see `bearers`): `open` is its
    /// tab's document, `unit` its compiled unit (either may be null).
    std::vector<std::string> namesDefinedBy(const std::string& member, const Source* open,
                                            const CompilationUnit* unit, BearerView view) const;
    /// The name of the sheet in the file on disk; none when it can't be read.
    /// Read again only when the file's time or size changed.
    std::optional<std::string> sheetNameOnDisk(const std::string& path) const;
    /// Takes a block out of the library and its node out of the compiler.
    void dropBlock(const std::string& name);
    /// The blocks the file defines leave the library, the compiler (their
    /// callers' calls name nothing then) and the project's top-level nodes;
    /// so does its compiled unit. Their names are appended to `removedNodes`.
    /// An open sheet of the file takes its own block back (its drawn symbol).
    /// The names in `heldOn` stay the project's (a noted member takes them,
    /// `heirsOf`): the top-level node settings that name them stay, and
    /// they are not appended.
    void dropBlocksOfFile(const std::string& path, std::vector<std::string>& removedNodes,
                          const std::set<std::string>& heldOn = {});
    /// One block of a member that leaves, and the member that bears it then.
    struct Heir {
        std::string block;
        std::string file;
    };
    /// For each block the member `path` defines, the member that the rule
    /// (`bearers`) gives it once `path` has left; blocks that none defines
    /// are not listed.
    std::vector<Heir> heirsOf(const std::string& path);
    /// After a member's compile: notes in the project whether the compile
    /// left a node of it out (`Project::setLeftOut`).
    void noteLeftOutNodes(const std::string& path, const CompilationUnit* unit);
    /// loadOptionsFile; a file it refuses is set aside before the error leaves.
    bool loadOptions();
    /// Registers the nodes of a compiled unit as user blocks defined in
    /// `path`; `storedBlocks` lets a schematic file's own block definition
    /// (its drawn symbol) become the block.
    void registerUnit(const CompilationUnit& unit, const std::string& path, bool storedBlocks);
    /// Every open sheet that keeps what the library can show now (an
    /// instance of a block it holds, a wire or a port record of a port the
    /// block has again) reads itself again and shows it.
    void showKeptElements();
    /// The file of the library block that bears `name` when it is not the
    /// block of the file `path` (the primitives file for a primitive);
    /// nothing when the name is free to `path`. A compiled node and a named
    /// schematic take a name by this one rule.
    std::optional<std::string> otherDefinitionOf(const std::string& name, const std::string& path) const;
    /// Asks for a block name until the answer is an identifier; false on Cancel.
    static bool askBlockName(const std::string& prompt, std::string& name);
    /// How the compile of one source ended: a cancelled naming question is
    /// no failure to report.
    enum class CompileOutcome { Clean, Failed, Cancelled };
    CompileOutcome compileSourceOutcome(Source* source, Naming naming = Naming::Ask);
    /// `compileProject`, listing in `failed` the members that did not
    /// compile: each whose last compile failed, wherever that compile ran
    /// (`CompilationUnit::failed`), and each with a call that names no node.
    /// A member whose last compile failed is compiled again first.
    bool compileProject(std::vector<std::string>& failed);
    /// Whether an open source holds what its file's last compile did not
    /// read: an edit marked it, and its text is not the one that compile read.
    bool sourceNeedsCompile(const Source& source) const;
    /// The member's last compile read exactly `text` (its file as it is now).
    bool compiledFrom(const std::string& path, std::string_view text, CompileForm form) const;
    /// Whether something the running simulation was built from changed: a
    /// compiled file (compiled since from another text, added or removed),
    /// an open member's text, the project's settings, or a rename.
    bool simulationOutdated() const;
    /// Ends the message pane of a Simulate or Generate Code that the
    /// project's compile stopped with a line that says so (`what` was not
    /// done) and names the files that failed; nothing when none did (the
    /// user cancelled a question).
    void noteStoppedByCompile(const std::string& what, const std::vector<std::string>& failed) const;
    /// The simulation's start after the project compiled: find, check, start, one instant.
    void startSimulation();
    /// Runs the post-generate command; false when it failed to start or exited non-zero.
    bool runPostGenerateCommand();
    /// What generated output may not replace: the project file, the members
    /// and every file open in a tab.
    std::vector<ProtectedFile> protectedFiles() const;
    /// One file that a rename changes. A file on disk is read and written
    /// back with that change alone (a schematic through a copy read for the
    /// rename), so that the files agree whatever becomes of the tab that
    /// shows it: the tab takes the same change and keeps the user's other
    /// edits, unsaved.
    struct RenameFile {
        std::string path;
        /// It calls the block (else it is only the block's own file or the project).
        bool calls = false;
        /// It is the file of the block's definition.
        bool defines = false;
        /// The document of its tab; null when it is not open.
        Source* open = nullptr;
        /// The tab had unsaved edits before the rename.
        bool openModified = false;
        /// The file exists: the rename writes it.
        bool onDisk = false;
        /// A schematic file as read for the rename.
        std::unique_ptr<Schematic> copy;
        /// The file's bytes, and what the rename writes (empty: nothing to change).
        std::string before;
        std::string after;
        /// A Lustre tab's new text.
        std::string openText;
    };
    /// The files that call `block`: the compiled units that do (their nodes
    /// left out included), in unit order, then every open document that calls
    /// it and that no unit lists (a sheet opened alone, an edit not compiled
    /// yet), then every member never compiled whose file calls it.
    std::vector<std::string> callersOf(const std::string& block);
    /// The schematic file that defines `block` (the library's, else the open
    /// sheet of that name, preferring the one of `givenIn`, then the active
    /// one) and its tab; empty when there is none.
    std::string definerOf(const std::string& block, Source*& open, const std::string& givenIn = "");
    /// The open sheet named `block`, other than the file of the library's
    /// block, that has the port `port` of its own (its node left out, or
    /// opened alone); null when there is none, or when the library's file
    /// is in front with that port.
    Source* sheetOwningPort(const std::string& block, const std::string& port);
    /// Whether `block`, named in the member sheet `file`, is the sheet's
    /// own: another file's block bears the name (the sheet's node was left
    /// out), or the sheet, left out, has since taken a name that nothing
    /// defines and nothing calls.
    bool namesItsOwn(const std::string& file, const std::string& block);
    /// A file of the plan: its tab, if open, and whether it is on disk.
    RenameFile renameFileOf(const std::string& path);
    /// Adds to the plan of a port rename of `block` every member schematic
    /// whose own node of that name was left out (another file defines it)
    /// and that has `port`, as its tab or else its file holds them now, as a
    /// file that defines the block.
    void planLeftOutDefiners(const std::string& block, const std::string& port, std::vector<RenameFile>& plan);
    /// Marks the file at `path` in the plan as one that defines the block,
    /// adding it when the plan does not hold it yet.
    void planDefiner(const std::string& path, std::vector<RenameFile>& plan);
    /// The plan of a rename of `block`: its callers (`lustre`: Lustre ones
    /// too, else they are left out, as their calls bind ports by position),
    /// then its own schematic file. Shows "`what` can't be renamed: ..." and
    /// returns false for a caller that can't be changed.
    bool planRename(const std::string& what, const std::string& block, const std::string& newBlock,
                    const std::vector<std::string>& callers, bool lustre, std::vector<RenameFile>& plan,
                    const std::string& givenIn);
    /// Asked before the question and before anything changes: shows "`what`
    /// can't be renamed: ..." naming each file of the plan on disk that can't
    /// be written, with the reason, and returns false; true when all can.
    bool checkRenameWritable(const std::string& what, const std::vector<RenameFile>& plan);
    /// Reads the schematic files of the plan; throws for a file that can't be read.
    void readRenameCopies(std::vector<RenameFile>& plan);
    /// Makes every new text of a schematic copy (as it reads now), then writes
    /// the files that change, in order. When a write fails all the same, the
    /// files written get their old text back, the failure is shown and the
    /// result is false.
    bool writeRenamedFiles(const std::string& what, std::vector<RenameFile>& plan);
    /// A tab whose file took the rename and that had no other edits is saved as it stands.
    static void markRenamedTabsSaved(const std::vector<RenameFile>& plan);
    std::vector<GenericPlugin*> pluginList() const;
    /// The project file on disk takes `change` to its member list (and the
    /// top-level nodes that go with it) at once, as a rename writes it, so
    /// that the files a later rename writes are the ones it lists, whatever
    /// the project's save question is answered. Its other settings stay as
    /// they are on disk; a project without other changes stands as saved.
    /// A project file that can't be read or written is said in the error box,
    /// and the project stays modified.
    void writeMembersToProjectFile(const std::function<void(Project&)>& change, bool projectWasModified);
    /// A schematic file read into a document of its own, with the block
    /// drawn in it, under the sheet's name, unless the library holds a block
    /// of that name (the compiled one wins); throws PATH + " contains no
    /// schematic." for a file without one.
    std::unique_ptr<Schematic> readSchematicCopy(const std::string& path);
    /// The same from the file's bytes, already read.
    std::unique_ptr<Schematic> readSchematicCopy(const std::string& path, const std::string& text);
    /// Asks OK/Cancel before a rename of a "block" or "port" that changes
    /// `paths`, listed below the project folder relative to it, elsewhere in
    /// full, and `note` after the list. True when there is nothing to ask or
    /// the user pressed OK.
    bool confirmRename(const std::string& kind, const std::string& oldName, const std::string& newName,
                       const std::vector<std::string>& paths, const std::string& note = std::string()) const;
    /// What a port of `blockName` renamed `newName` meets, for the rename's
    /// question: the block's constant of that name, and the values that the
    /// instances in the planned callers keep for one the block lacks (listed
    /// "PATH: INSTANCE = VALUE"); empty when it meets none.
    std::string constantsMeetingPort(const std::vector<RenameFile>& plan, const Block* block,
                                     const std::string& blockName, const std::string& newName) const;
    SettingsDialogs& settingsDialogs();

    MainView& view();
    /// The active entry of the document table (entry 0 when no tab is active).
    OpenDocument& activeDocument();
    void runAction(int id);
    GenericPlugin& pluginOfTag(int tag, const std::string& where);
    std::string projectName() const;
    /// Whether the project will need saving once every tab is closed.
    bool isProjectModifiedAfterClosing() const;

    // ---- Files ----
    /// The free entry a new document takes; throws "Maximum number of open
    /// files exceeded." (or `frames` for symbol tabs) when there is none.
    int freeSlotFor(const char* what) const;
    /// The file of a project-tree node: group 0 is the project's file list,
    /// other groups stand for none. A bad index is an internal error.
    std::optional<std::string> projectTreeFile(int group, int index, const char* where) const;
    FrameFactory& frames();
    /// Fills a free entry with an owned frame and puts it on a tab.
    void placeDocument(int slot, DocumentFrame* frame, std::shared_ptr<Source> source, FrameType type,
                       const std::string& caption);
    /// Puts a safely written file in place, with the user's texts for a
    /// read-only file and for any failure.
    void writeDocument(const std::string& path, const std::string& content);
    /// writeDocument for a Save As under a name the user chose: a name that
    /// nothing has is created only while nothing has it, and a link that
    /// leads to no file is refused.
    void writeNewlyNamedDocument(const std::string& path, const std::string& content);
    std::string sourceFileText(Source& source, const std::string& path);
    /// The signals tab an entry shows (its own or the simulation's); null for other tabs.
    SignalsTab* signalsTabOf(const OpenDocument& document);
    bool openSignalsTab(int slot, const std::string& path, std::unique_ptr<DatafileModel> model,
                        bool timeAxis);
    void addSymbolTab(std::shared_ptr<Block> block, std::shared_ptr<Source> source);
    /// The source that stands for the primitives file in a symbol tab.
    std::shared_ptr<Source> makePrimitivesSource();
    /// Every generator back to its own defaults, so that no setting of the
    /// previous project shows in the next one.
    void resetGeneratorSettings();
    std::vector<CodeGeneratorSettings> m_generatorDefaults;
    FileWriter* m_writer = nullptr;

    std::array<OpenDocument, documentCount> m_documents;
    MainView* m_mainForm = nullptr;
    Clipboard* m_clipboard = nullptr;
    std::string m_applicationFolder;
    Project m_project;
    /// What the open of the project found of renames cut short: the files
    /// of one kept for a later open are not saved over before it finishes.
    RenameRecovery m_projectRenames;
    FileDialogFolders m_dialogFolders{[this] { return dialogFolder(); }};
    Library m_library;
    Compiler m_compiler;
    Simulator m_simulator;
    std::vector<std::unique_ptr<GenericPlugin>> m_plugins;
    Options m_options;
    /// A damaged options file that could not be set aside: never written over.
    bool m_keepOptionsFile = false;
    /// A project with a file was closed in this session: the last project is
    /// then what is open at Exit, an untitled one included.
    bool m_namedProjectClosed = false;
    bool m_askRestartSimulation = true;
    /// A rename changed the compiled nodes in place since the simulation started.
    bool m_renamedSinceSimulationStart = false;
    /// What the running simulation was built from: each compiled unit's path
    /// and what its compile read (`CompilationUnit::readText`).
    std::unordered_map<std::string, uint64_t> m_simulatedFrom;
    /// How deep `CommandScope`s nest now (0: no command runs).
    int m_commandDepth = 0;
    /// How deep `FollowScope`s nest now, and who bore each user block's
    /// name when the outermost began.
    int m_followDepth = 0;
    std::unordered_map<std::string, std::string> m_boreBefore;
    /// The sheet names read from closed members' files, by file.
    struct SheetNameRead {
        int64_t time = 0;
        uintmax_t size = 0;
        std::optional<std::string> name;
    };
    mutable std::unordered_map<std::string, SheetNameRead> m_sheetNamesOnDisk;
    /// The members noted as their files stand on disk, when the library last followed the rule.
    std::set<std::string> m_notedOnDisk;
    /// The compiler messages the running command has shown, as their log lines.
    std::unordered_set<std::string> m_shownInCommand;

    std::vector<std::string> m_commandLine;
    std::string m_optionsPath;
    FrameFactory* m_frames = nullptr;
    ProcessRunner* m_processes = nullptr;
    CodeGeneratorPanels m_generatorPanels;
    PictureWriter* m_pictures = nullptr;
    SettingsDialogs* m_settingsDialogs = nullptr;
};
