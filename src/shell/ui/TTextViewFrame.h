#pragma once
/// A document tab that shows a Lustre text without editing: what an opened
/// Lustre file gets until the text editor tab takes its place in the main
/// window's frame factory. It holds the text for its source, so saving
/// writes what was loaded.

#include "foundation/TextSource.h"
#include "foundation/ui/TTabFrame.h"

class QPlainTextEdit;

class TTextViewFrame : public TTabFrame, public TextEditor {
    Q_OBJECT

public:
    /// Attaches itself to `source`, which outlives the attachment.
    explicit TTextViewFrame(TextSource& source, QWidget* parent = nullptr);
    ~TTextViewFrame() override;

    bool isFocused() override;
    void setFocus() override;
    bool isCommandEnabled(int) override { return false; }
    void executeCommand(int) override {}
    void keyDown(int) override {}
    void refresh() override {}

    std::string getText() const override;
    void setText(const std::string& text) override;

private:
    TextSource& m_source;
    QPlainTextEdit* m_textEdit;
};
