#pragma once
/// The base of every document tab of the main window (schematic editor,
/// symbol editor, text editor, signals view). The controller talks to the
/// active tab only through these operations and names every user command by
/// its `CommandAction` id; the tab decides what a command means for it.
///
/// The controller calls `setFocus` and `refresh` when the tab becomes the
/// active one, and `blockChanged` followed by `refresh` on every open tab after
/// a block definition was recompiled. The tab's widgets are owned by the tab
/// through Qt's parent chain; the tab itself is owned by the main window's
/// tab widget.
///
/// These operations (those of `DocumentFrame`) are called by the controller,
/// never directly by Qt: what they throw reaches the controller's handler,
/// which shows it.

#include "foundation/DocumentFrame.h"

#include <QFrame>

#include <string>

class Block;

class TTabFrame : public QFrame, public DocumentFrame {
    Q_OBJECT

public:
    explicit TTabFrame(QWidget* parent = nullptr);
    ~TTabFrame() override;

    /// Whether the tab's main control has the input focus.
    bool isFocused() override = 0;
    /// Gives the tab's main control the input focus. QWidget's own overloads
    /// stay reachable.
    using QFrame::setFocus;
    void setFocus() override = 0;
    /// Asked during idle-time action updates: whether the command is possible now.
    bool isCommandEnabled(int id) override = 0;
    /// Description of the next undo step for the Undo caption; empty means none.
    /// The reference stays valid until the tab changes.
    const std::string& undoText() override;
    /// Description of the next redo step, as `undoText`.
    const std::string& redoText() override;
    void executeCommand(int id) override = 0;
    /// A key (a `Qt::Key` value) that reached the main window and that the
    /// main window passes on; Esc and Enter never come here.
    void keyDown(int key) override = 0;
    /// Repaints the tab.
    void refresh() override = 0;
    /// The definition of `block` was recompiled; the base ignores it.
    void blockChanged(Block* block) override;
};
