#pragma once
/// The commands of a symbol editor tab: the menu and toolbar commands by id,
/// the keys of the canvas, the clipboard, and undo and redo.
///
/// Owned by its `SymbolEditor`, whose document (graphics, selection, ports
/// and undo history) it edits; it asks the editor (`SymbolEditorServices`)
/// for the preview, the font dialog and the properties window. The tab's
/// public operations of the same names lead here. The clipboard is the
/// program's and outlives it. What stays true: every change is one
/// `SymbolEdit`, so one command or one key is one undo step, and a move that
/// the block's edge stops records none; after undo or redo the text editor
/// and the last created graphic let go of a graphic that is gone.

#include "editors/SymbolEditorView.h"

class Clipboard;
class SymbolDocument;

class SymbolCommands {
public:
    SymbolCommands(SymbolDocument& document, SymbolEditorView& view, SymbolEditorServices& services);

    /// The program's clipboard; may be null (no clipboard commands).
    void setClipboard(Clipboard* clipboard) { m_clipboard = clipboard; }

    bool isCommandEnabled(int id) const;
    void executeCommand(int id);
    /// Arrow keys move the selection (or the selected ports) by one unit; Delete deletes.
    void keyDown(int key);
    SymbolMenuState menuState() const;

    void undo();
    void redo();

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

    SymbolDocument& m_document;
    SymbolEditorView& m_view;
    SymbolEditorServices& m_services;
    Clipboard* m_clipboard = nullptr;
};
