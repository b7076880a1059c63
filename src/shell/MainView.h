#pragma once
/// What the controller asks of the main window: the trees, the document
/// tabs, the message pane, the recent-projects menu, the window placement and
/// the commands it withdraws. The controller decides; the window shows. The
/// Qt main window implements it; controller tests use a recording double.
///
/// Frames handed to `addTab` belong to the window from then on: `close`
/// deletes one with its tab, `detach` takes one off its tab and leaves it to
/// its owner (the simulator's signals tab).

#include "shell/WindowPlacement.h"

#include <memory>
#include <string>
#include <vector>

class Block;
class Clipboard;
class CommandWait;
class DocumentFrame;
class QMenu;
struct FileDialogSetup;
class SaveFilesList;

/// Commands that the start-up takes out of the user interface.
enum class WithdrawnCommand { NewLustreFile, Tune, BlocksEditSymbol };

class MainView {
public:
    virtual ~MainView() = default;

    /// The window's clipboard, which the editors share.
    virtual Clipboard& getClipboard() = 0;

    virtual void updateRecentMenu() = 0;
    /// Rebuilds the project tree and the window caption.
    virtual void updateProjectTree() = 0;
    virtual void updateBlocksTree() = 0;
    virtual void expandBlocksTree() = 0;
    /// The library block of the blocks-tree node last pressed, or null.
    virtual std::shared_ptr<Block> selectedLibraryBlock() = 0;
    /// Adds a project-tree item below the root along a "/"-separated path;
    /// a double click runs `command`, a right click opens `menu` (may be null).
    virtual void addProjectTreeItem(const std::string& path, int imageIndex, int command, QMenu* menu) = 0;
    virtual void removeProjectTreeItem(const std::string& path) = 0;

    /// The document-table index of the active tab; 0 when no tab is active.
    virtual int activeTabIndex() = 0;
    /// Puts the frame on a new tab, activates it and reports the change.
    virtual void addTab(DocumentFrame* frame, int index, const std::string& caption) = 0;
    /// Brings the frame's tab to the front; a non-empty caption replaces the tab's.
    virtual void activateTab(DocumentFrame* frame, const std::string& caption) = 0;
    virtual void setTabCaption(DocumentFrame* frame, const std::string& caption) = 0;
    /// Empty when the frame is on no tab.
    virtual std::string tabCaption(DocumentFrame* frame) = 0;
    /// Deletes the frame's tab together with the frame.
    virtual void close(DocumentFrame* frame) = 0;
    /// Deletes the frame's tab; the frame stays alive for its owner.
    virtual void detach(DocumentFrame* frame) = 0;

    /// Appends one line to the message pane.
    virtual void appendMessage(const std::string& line) = 0;

    virtual WindowPlacement getPlacement() = 0;
    /// Applies a stored placement, kept on the available screen.
    virtual void setPlacement(const WindowPlacement& placement) = 0;

    virtual void withdraw(WithdrawnCommand command) = 0;
    /// The page that Help opens.
    virtual void setHelpFile(const std::string& path) = 0;

    // ---- Commands ----
    /// Whether the blocks tree has the keyboard focus.
    virtual bool blocksTreeHasFocus() = 0;
    /// Whether the Control key is held at this moment.
    virtual bool isControlKeyDown() = 0;
    /// The text of the tool bar's step box: the run command of the next Simulate.
    virtual std::string stepCommand() = 0;
    /// An open dialog that takes several files; `files` gets them in the
    /// dialog's order. False when the user cancelled.
    virtual bool openFilesDialog(const FileDialogSetup& setup, std::vector<std::string>& files) = 0;
    /// The save-files dialog over `files`: afterwards their check marks hold
    /// the user's choice. False when the user did not press OK.
    virtual bool runSaveFilesDialog(SaveFilesList& files) = 0;

    /// Draws the block's picture for the blocks tree anew (its definition changed).
    virtual int renderBlockImage(const Block& block) = 0;
    /// Lets the schematic tab place a new instance of the block.
    virtual void addBlockToSchematic(DocumentFrame* frame, Block& block) = 0;
    /// The instance path that a schematic tab shows ("/" for the top level).
    virtual std::string schematicContextPath(DocumentFrame* frame) = 0;
    /// Called again and again while the controller waits for a command it
    /// runs: the window repaints and shows what `wait` decides (a busy
    /// pointer, then a box with a Stop button that tells `wait`). What the
    /// user types or clicks meanwhile is dropped, never carried out later,
    /// so nothing else starts.
    virtual void waitForCommand(CommandWait& wait) { (void)wait; }
    /// The command has ended: the busy signs go, and the window closes when
    /// the user asked it to during the wait (`CommandWait::closeWhenEnded`).
    virtual void commandEnded(CommandWait& wait) { (void)wait; }
};
