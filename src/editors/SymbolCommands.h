#pragma once
/// The commands of a symbol editor tab: the menu and toolbar commands by id,
/// the keys of the canvas, the clipboard and the undo history with the
/// snapshots that edits record before they change anything.
///
/// Owned by its `SymbolEditor`, whose graphics, selection and ports it edits;
/// the tab's public operations of the same names lead here. It owns the undo
/// history; the clipboard is the program's and outlives it. What stays true:
/// an edit records its snapshot before its first change, so one command or
/// one key is one undo step, and a move that the block's edge stops records
/// none; after undo or redo the text editor and the last created graphic let
/// go of a graphic that is gone.

#include "editors/SymbolUndoHistory.h"

#include <memory>
#include <string>
#include <vector>

class Clipboard;
class Graphic;
class SymbolEditor;
struct SymbolMenuState;

class SymbolCommands {
public:
    explicit SymbolCommands(SymbolEditor& editor);

    /// The program's clipboard; may be null (no clipboard commands).
    void setClipboard(Clipboard* clipboard) { m_clipboard = clipboard; }

    bool isCommandEnabled(int id) const;
    void executeCommand(int id);
    /// Arrow keys move the selection (or the selected ports) by one unit; Delete deletes.
    void keyDown(int key);
    SymbolMenuState menuState() const;

    void makeUndoEvent(SymbolSnapshot kind, const std::string& name);
    std::unique_ptr<SfActionEvent> buildUndoEvent(SymbolSnapshot kind, const std::string& name);
    void recordAdded(const std::vector<Graphic*>& graphics, const std::string& name);
    void undo();
    void redo();
    SfActionHandler& history() { return m_undoHistory; }
    const SfActionHandler& history() const { return m_undoHistory; }

    void copyToClipboard();
    void cutToClipboard();
    void pasteFromClipboard();
    void selectAll();
    void deleteSelection();

private:
    /// Undo (backwards) or redo.
    void exchange(bool backwards);
    void changeDrawingOrder(int id);
    /// After an exchange of the history: the text editor lets go of a graphic that is gone.
    void forgetEditedTextIfGone(int editedId);

    SymbolEditor& m_editor;
    Clipboard* m_clipboard = nullptr;
    SfActionHandler m_undoHistory;
};
