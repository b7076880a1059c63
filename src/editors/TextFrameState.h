#pragma once
/// The rules of the Lustre text tab, without widgets: which commands the tab
/// offers now, what each does to the edit control, and the tab's part in
/// keeping its `TextSource` informed of every change.
///
/// The text lives in the edit control, which the Qt tab wraps as a
/// `TextEditControl`; the source and the clipboard are borrowed (the
/// controller's document table owns the source, the main window the
/// clipboard). Cut, copy and paste go through the program's `Clipboard` as
/// plain text, so that Paste is offered exactly when it can paste.

#include <string>

class Clipboard;
class TextSource;

/// The edit control as the tab's commands use it.
class TextEditControl {
public:
    virtual ~TextEditControl() = default;

    virtual bool canUndo() const = 0;
    /// Some text is selected.
    virtual bool hasSelection() const = 0;
    /// The selected text, lines ending in LF.
    virtual std::string selectedText() const = 0;
    virtual void undo() = 0;
    /// Replaces the selection (at the cursor when none) by `text`, as one
    /// undoable edit; "" deletes the selection.
    virtual void replaceSelection(const std::string& text) = 0;
    virtual void selectAll() = 0;
    /// Prints the whole text with `title` as the document's name.
    virtual void print(const std::string& title) = 0;
};

class TextFrameState {
public:
    explicit TextFrameState(TextEditControl& edit) : m_edit(edit) {}

    /// The source shown and the clipboard used from now on; either may be null.
    void setup(TextSource* source, Clipboard* clipboard);
    TextSource* getSource() const { return m_source; }

    /// Print, select all: always. Undo: when the edit can undo. Cut, copy and
    /// delete: with a selection. Paste: when the clipboard holds plain text.
    /// Nothing else, redo included.
    bool isCommandEnabled(int id) const;
    /// Runs an enabled command; any other id does nothing. Clipboard errors
    /// leave as ApplicationException, the selection untouched.
    void executeCommand(int id);
    /// The edit's text changed (typing, undo, paste, or loading through the
    /// source): the source becomes modified.
    void textChanged();

private:
    TextEditControl& m_edit;
    TextSource* m_source = nullptr;
    Clipboard* m_clipboard = nullptr;
};
