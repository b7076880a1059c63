#pragma once
/// The document tab of a Lustre text: one plain-text edit filling the tab,
/// in the system's monospace font. The tab shows the text of one
/// `TextSource`, which reads and writes its text through the tab once
/// `setup` attached it; the tab's commands follow `TextFrameState`.
///
/// The main window owns the tab; the controller's document table owns the
/// source, which outlives the tab's attachment. Editing, undo and the
/// selection are the edit control's own.

#include "editors/TextFrameState.h"
#include "editors/TextStandIns.h"
#include "foundation/TextSource.h"
#include "foundation/ui/TTabFrame.h"

#include <memory>

class Clipboard;
class QPlainTextEdit;
class QPrinter;

class TTextFrame : public TTabFrame, private TextEditor, private TextEditControl {
    Q_OBJECT

public:
    explicit TTextFrame(QWidget* parent = nullptr);
    ~TTextFrame() override;

    /// Shows `source` and attaches the tab to it (`TextSource::setFrame`); the
    /// clipboard serves cut, copy and paste.
    void setup(TextSource& source, Clipboard& clipboard);

    /// The printer the Print command uses (the main window's, which it
    /// outlives); without one the tab makes its own.
    void setPrinter(QPrinter* printer) { m_printer = printer; }
    QPlainTextEdit* textEdit() const { return m_textEdit; }

    bool isFocused() override;
    void setFocus() override;
    bool isCommandEnabled(int id) override;
    void executeCommand(int id) override;
    /// Keys go to the edit control itself.
    void keyDown(int) override {}
    void refresh() override {}

private:
    // TextEditor: the source's text operations.
    std::string getText() const override;
    void setText(const std::string& text) override;
    void showPlace(int line, int column) override;
    // TextEditControl: what the commands do.
    bool canUndo() const override;
    bool hasSelection() const override;
    std::string selectedText() const override;
    void undo() override;
    void replaceSelection(const std::string& text) override;
    void selectAll() override;
    void print(const std::string& title) override;

    void TextEditChange();

    /// What stands in the edit control for the characters it cannot hold;
    /// every text into or out of the control passes through it.
    TextStandIns m_standIns;
    QPlainTextEdit* m_textEdit;
    TextFrameState m_state{*this};
    QPrinter* m_printer = nullptr;
    std::unique_ptr<QPrinter> m_ownPrinter;
};
