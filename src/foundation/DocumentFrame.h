#pragma once
/// What the controller may ask of a document tab, without knowing the
/// widget behind it: focus, command enabling and execution, the undo and
/// redo descriptions, keys, repainting and block changes. Every document tab
/// (`TTabFrame`) implements it; tests of the controller use plain doubles.
///
/// The controller never owns a frame: the main window does (or, for the
/// simulation's signals tab, the simulator does). What these operations throw
/// reaches the controller's handler, which shows it.

#include <string>

class Block;

class DocumentFrame {
public:
    virtual ~DocumentFrame() = default;

    /// Whether the tab's main control has the input focus.
    virtual bool isFocused() = 0;
    /// Gives the tab's main control the input focus.
    virtual void setFocus() = 0;
    /// Asked during idle-time action updates: whether the command is possible now.
    virtual bool isCommandEnabled(int id) = 0;
    /// Description of the next undo step for the Undo caption; empty means none.
    /// The reference stays valid until the tab changes.
    virtual const std::string& undoText() = 0;
    /// Description of the next redo step, as `undoText`.
    virtual const std::string& redoText() = 0;
    virtual void executeCommand(int id) = 0;
    /// A key (a `Qt::Key` value) that reached the main window and that the
    /// main window passes on; Esc and Enter never come here.
    virtual void keyDown(int key) = 0;
    /// Repaints the tab.
    virtual void refresh() = 0;
    /// The definition of `block` was recompiled (null: some block went away).
    virtual void blockChanged(Block* block) = 0;
};
