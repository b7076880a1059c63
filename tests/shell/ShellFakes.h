/*
 * Plays the window's side of the shell, so that the controller can run with no real window. One
 * FakeView is both the window and the factory of its frames: a create call builds a frame,
 * addTab() gives it a tab, and close() or detach() takes the tab away. What a user would answer
 * (dialogs, focus, the Control key, Stop) comes from fields a test sets beforehand, and many calls
 * leave a count or an entry to read afterwards. Schematic, symbol and text frames belong to the
 * view, while signals tabs go to the caller and the view keeps a bare pointer, good only as long
 * as that owner keeps the tab.
 */
#pragma once
// Doubles of the main window, the editor frames and the signals tab, recording
// what the controller asks of them.

#include "foundation/DocumentFrame.h"
#include "foundation/TextSource.h"
#include "library/Block.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/MemoryClipboard.h"
#include "shell/CommandWait.h"
#include "shell/FrameFactory.h"
#include "shell/MainView.h"
#include "shell/SaveFilesList.h"
#include "simulation/SignalsModel.h"
#include "simulation/SignalsTab.h"
#include "simulation/SignalsView.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// FakeView points to both tabs but is defined before them, so the two functions that build them
// are defined further down, where the types are complete.
class FakeSignalsTab;
class FakeDataTab;

class FakeFrame : public DocumentFrame {
public:
    explicit FakeFrame(std::string name = "") : name(std::move(name)) {}
    // Stays false even after setFocus(), so focusCalls is what tells a test that focus was asked
    // for.
    bool isFocused() override { return false; }
    void setFocus() override { ++focusCalls; }
    bool isCommandEnabled(int id) override { return enabled.count(id) != 0; }
    const std::string& undoText() override { return undo; }
    const std::string& redoText() override { return redo; }
    // Records the id without looking at `enabled`, so a command sent while disabled shows up too.
    void executeCommand(int id) override { executed.push_back(id); }
    void keyDown(int key) override { keys.push_back(key); }
    void refresh() override { ++refreshCalls; }
    void blockChanged(Block* block) override { changedBlocks.push_back(block); }

    std::string name;
    int focusCalls = 0;
    int refreshCalls = 0;
    std::string none;

    // ---- Commands ----
    /// The command ids the frame says it can run now.
    std::set<int> enabled;
    // undoText() and redoText() hand out references to these two, so assigning here changes what
    // the frame reports.
    std::string undo;
    std::string redo;
    std::vector<int> executed;
    std::vector<int> keys;
    // Bare addresses that keep no block alive: compare them, and follow one only while its block
    // is known to exist.
    std::vector<Block*> changedBlocks;
};

class FakeView : public MainView, public FrameFactory {
public:
    struct Tab {
        DocumentFrame* frame;
        // The number addTab() was given, not the position in `tabs`; `active` holds the same kind
        // of number.
        int index;
        std::string caption;
    };

    FakeView() : clipboard(std::make_unique<MemoryClipboardStore>()) {}

    Clipboard& getClipboard() override { return clipboard; }
    void updateRecentMenu() override { ++recentMenuUpdates; }
    void updateProjectTree() override { ++projectTreeUpdates; }
    void updateBlocksTree() override { ++blocksTreeUpdates; }
    void expandBlocksTree() override {}
    std::shared_ptr<Block> selectedLibraryBlock() override { return nullptr; }
    void addProjectTreeItem(const std::string& path, int, int command, QMenu*) override {
        // Adding a path again replaces its command, so treeItems shows the tree as it stands, not
        // how often an item was added.
        treeItems[path] = command;
    }
    void removeProjectTreeItem(const std::string& path) override { treeItems.erase(path); }

    int activeTabIndex() override { return active; }
    void addTab(DocumentFrame* frame, int index, const std::string& caption) override {
        tabs.push_back({frame, index, caption});
        active = index;
    }
    // The frame must already have a tab. An empty caption keeps the present one.
    void activateTab(DocumentFrame* frame, const std::string& caption) override {
        Tab* tab = find(frame);
        active = tab->index;
        if (!caption.empty()) {
            tab->caption = caption;
        }
    }
    void setTabCaption(DocumentFrame* frame, const std::string& caption) override {
        find(frame)->caption = caption;
    }
    std::string tabCaption(DocumentFrame* frame) override {
        Tab* tab = find(frame);
        // A frame without a tab gives an empty caption here, whereas activateTab() and
        // setTabCaption() need the tab to exist.
        return tab ? tab->caption : "";
    }
    // Destroys the frame if the view owns it; a signals tab's frame is not in `owned` and just
    // loses its tab. Afterwards the entry in `closed` is an address to compare, not to follow, and
    // a frame made later may get the same address.
    void close(DocumentFrame* frame) override {
        closed.push_back(frame);
        drop(frame);
        owned.erase(std::remove_if(owned.begin(), owned.end(), [&](auto& f) { return f.get() == frame; }),
                    owned.end());
    }
    // Takes the tab away but leaves the frame alive, and a frame the view owns stays in `owned`.
    void detach(DocumentFrame* frame) override {
        detached.push_back(frame);
        drop(frame);
    }
    void appendMessage(const std::string& line) override { messages.push_back(line); }
    WindowPlacement getPlacement() override { return placement; }
    void setPlacement(const WindowPlacement& value) override {
        placement = value;
        ++placementsApplied;
    }
    void withdraw(WithdrawnCommand command) override { withdrawn.push_back(command); }
    void setHelpFile(const std::string& path) override { helpFile = path; }
    bool runSaveFilesDialog(SaveFilesList& files) override {
        // Cleared first, so the list holds the rows of the latest dialog alone.
        saveFilesListed.clear();
        for (int i = 0; i < files.getFileCount(); ++i) {
            saveFilesListed.push_back(files.getFile(i));
        }
        // Sets all ticks alike, even when saveFilesOk is false. With saveFilesTick false and
        // saveFilesOk true the dialog is accepted with nothing ticked.
        files.setAllChecked(saveFilesTick);
        return saveFilesOk;
    }

    DocumentFrame* createSchematicFrame(Schematic&, Clipboard&) override {
        owned.push_back(std::make_unique<FakeFrame>("schematic"));
        return owned.back().get();
    }
    std::unique_ptr<SignalsTab> createSimulatorSignalsTab() override;

    // ---- Commands ----
    bool blocksTreeHasFocus() override { return blocksTreeFocused; }
    bool isControlKeyDown() override { return controlDown; }
    std::string stepCommand() override { return steps; }
    bool openFilesDialog(const FileDialogSetup& setup, std::vector<std::string>& files) override {
        addFilesTitle = setup.title;
        files = filesToAdd;
        // An empty filesToAdd plays a cancelled dialog; the title is recorded either way.
        return !filesToAdd.empty();
    }
    // Returns at once instead of waiting. With pressStop set, stop() runs inside this call, before
    // the caller goes on.
    void waitForCommand(CommandWait& wait) override {
        ++commandWaits;
        if (pressStop) {
            wait.stop();
        }
    }
    void commandEnded(CommandWait&) override { ++commandsEnded; }
    int commandWaits = 0;
    int commandsEnded = 0;
    /// Whether the user presses Stop while a command is waited for.
    bool pressStop = false;
    bool blocksTreeFocused = false;
    bool controlDown = false;
    std::string steps = "1";
    void addBlockToSchematic(DocumentFrame* frame, Block& block) override {
        // Stores the name and not the block, so the record stays readable after the block is gone.
        placedBlocks.emplace_back(frame, block.getName());
    }
    std::string schematicContextPath(DocumentFrame*) override { return "/"; }
    int renderBlockImage(const Block& block) override {
        renderedBlocks.push_back(block.getName());
        // The result is 0 for each block, so renderedBlocks is the place to see which were drawn.
        return 0;
    }
    /// The blocks whose pictures were drawn anew, in order.
    std::vector<std::string> renderedBlocks;
    /// The blocks placed into schematic tabs, in order.
    std::vector<std::pair<DocumentFrame*, std::string>> placedBlocks;
    std::string addFilesTitle;
    std::vector<std::string> filesToAdd;
    // ---- Lustre text, symbol and data-file tabs ----
    DocumentFrame* createTextFrame(TextSource& source, Clipboard&) override;
    DocumentFrame* createSymbolFrame(std::shared_ptr<Block> block, std::shared_ptr<Source>,
                                     Clipboard&) override {
        // A block named Adder gives a frame named "symbol Adder"; the block itself is not held.
        owned.push_back(std::make_unique<FakeFrame>("symbol " + block->getName()));
        return owned.back().get();
    }
    std::unique_ptr<SignalsTab> createDataFileSignalsTab() override;
    void setSchematicContext(DocumentFrame* frame, const std::string& contextPath,
                             const std::string& parentFile) override {
        // A later call for the same frame replaces its entry, and close() leaves the entry in
        // place.
        contexts[frame] = {contextPath, parentFile};
    }
    /// Context path and parent file per schematic frame.
    std::map<DocumentFrame*, std::pair<std::string, std::string>> contexts;
    /// The last data-file tab made (owned by its document entry).
    FakeDataTab* dataTab = nullptr;

    // The result points into `tabs`, so use it before a tab is added or dropped.
    Tab* find(DocumentFrame* frame) {
        for (Tab& tab : tabs) {
            if (tab.frame == frame) {
                return &tab;
            }
        }
        return nullptr;
    }
    void drop(DocumentFrame* frame) {
        tabs.erase(std::remove_if(tabs.begin(), tabs.end(), [&](const Tab& t) { return t.frame == frame; }),
                   tabs.end());
        // The last tab in the list becomes active, whichever one was dropped. With indexes 0, 1, 2
        // and 0 active, dropping 1 makes 2 active; with no tab left the value is 0.
        active = tabs.empty() ? 0 : tabs.back().index;
    }

    Clipboard clipboard;
    // Each frame has its own allocation, so pointers handed out stay good when this vector grows.
    std::vector<std::unique_ptr<FakeFrame>> owned;
    std::vector<Tab> tabs;
    int active = 0;
    std::vector<DocumentFrame*> closed;
    std::vector<DocumentFrame*> detached;
    std::vector<std::string> messages;
    std::map<std::string, int> treeItems;
    std::vector<WithdrawnCommand> withdrawn;
    std::string helpFile;
    WindowPlacement placement{10, 20, 800, 600, false};
    // Counted because setting an equal placement would leave no other trace.
    int placementsApplied = 0;
    int recentMenuUpdates = 0;
    int projectTreeUpdates = 0;
    int blocksTreeUpdates = 0;
    std::vector<std::string> saveFilesListed;
    bool saveFilesOk = true;
    bool saveFilesTick = true;
    /// The simulation's signals tab once start-up made it (owned by the simulator).
    FakeSignalsTab* signalsTab = nullptr;
};

/// The simulation's signals tab: records the simulator's calls, and keeps
/// its list of signals as the real tab does, in the window's own list model.
class FakeSignalsTab : public SignalsTab {
public:
    void setTimeAxis(bool, double, bool, double) override {}
    void update() override { ++updates; }
    void setCursor(int32_t instant) override { cursor = instant; }
    void reset(bool) override { list.reset(); }
    void reloadPath() override { list.reloadPath(); }
    // The frame is a member of the tab and dies with it, so the view must not own it.
    DocumentFrame* frame() override { return &signalsFrame; }
    void setModel(SignalsModel* model) override { list.setModel(model); }
    void setJointView() override {}
    void setPath(const std::string& path) override { list.setPath(path); }
    void zoomOutCompletely() override {}
    int32_t getCursor() override { return cursor; }
    void readSettings(const XmlElement&) override {}

    /// The full names of the signals the list shows, in its order.
    std::vector<std::string> listedSignals() const {
        std::vector<std::string> names;
        for (const SignalLine& row : list.getRows()) {
            // Folder rows are left out, so the result can be shorter than the list's rows. The
            // model is asked for signal rows alone, so an empty list needs none.
            if (!row.isFolder) {
                names.push_back(list.getModel()->getFullName(row.signalIndex));
            }
        }
        return names;
    }

    FakeFrame signalsFrame{"signals"};
    SignalsView list;
    int32_t cursor = 0;
    int updates = 0;
};

inline std::unique_ptr<SignalsTab> FakeView::createSimulatorSignalsTab() {
    auto tab = std::make_unique<FakeSignalsTab>();
    // Taken before ownership passes to the caller; moving the unique_ptr does not move the tab, so
    // the pointer stays right.
    signalsTab = tab.get();
    return tab;
}

// ---- Lustre text, symbol and data-file tabs ----

/// A text tab: holds the text it is given through its source.
class FakeTextFrame : public FakeFrame, public TextEditor {
public:
    FakeTextFrame() : FakeFrame("text") {}
    std::string getText() const override { return text; }
    void setText(const std::string& value) override { text = value; }
    void showPlace(int line, int column) override { place = {line, column}; }
    std::string text;
    std::pair<int, int> place{0, 0}; ///< where the last link put the cursor
};

inline DocumentFrame* FakeView::createTextFrame(TextSource& source, Clipboard&) {
    auto frame = std::make_unique<FakeTextFrame>();
    // Must come before the move below, which leaves `frame` empty.
    source.setFrame(frame.get());
    owned.push_back(std::move(frame));
    return owned.back().get();
}

/// A data file's signals tab: records how the controller set it up.
class FakeDataTab : public FakeSignalsTab {
public:
    void setTimeAxis(bool show, double scale, bool timeColumn, double start) override {
        // True when both flags are set: an axis shown without a time column counts as false. The
        // scale and start are recorded in either case.
        timeAxis = show && timeColumn;
        step = scale;
        startTime = start;
    }
    // Unlike the base class, keeps the model and the path in fields and passes neither to `list`,
    // so listedSignals() does not reflect them; check `model` and `path` instead.
    void setModel(SignalsModel* value) override { model = value; }
    void setPath(const std::string& value) override { path = value; }
    void zoomOutCompletely() override { ++zooms; }
    void readSettings(const XmlElement&) override { ++settingsRead; }

    bool timeAxis = false;
    double step = 0;
    double startTime = 0;
    SignalsModel* model = nullptr;
    std::string path;
    int zooms = 0;
    int settingsRead = 0;
};

inline std::unique_ptr<SignalsTab> FakeView::createDataFileSignalsTab() {
    auto tab = std::make_unique<FakeDataTab>();
    // A second data file's tab replaces this pointer, while the earlier tab lives on with its
    // owner.
    dataTab = tab.get();
    return tab;
}
