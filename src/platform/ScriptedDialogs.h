#pragma once
/// A `Dialogs` for tests: records every box and dialog it is asked to show
/// and answers from a queue that the test fills beforehand.
///
/// Each box or dialog takes the answer at the front of the queue; an answer of
/// the wrong kind, or none where the box has a choice, throws
/// `std::logic_error` (a test script fault, never an `ApplicationException`).
/// A box with only an OK button answers IDOK by itself when the queue is
/// empty, so tests that only provoke errors need no script.
///
/// An answer may carry an action run while its box is "on screen", to raise
/// further boxes from inside it as a repaint would.

#include "platform/Dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { MessageBox, InputText, OpenFile, SaveFile };

    /// One box or dialog as it was shown.
    struct Shown {
        Kind kind = Kind::MessageBox;
        std::string caption;   // caption or dialog title
        std::string text;      // message text, or the edit's initial text
        unsigned flags = 0;    // message boxes
        std::string prompt;    // text input
        PromptLayout layout;   // text input, measured with the scripted text width
        FileDialogSetup setup; // file dialogs, as prepared
    };

    ScriptedDialogs();

    /// The next message box is closed with this button.
    void answerButton(DialogButton button, std::function<void()> whileShown = {});
    /// The next text input ends with `text` in the edit, by OK or by Cancel.
    void answerText(bool ok, std::string text);
    /// The next file dialog ends with `fileName`, confirmed or cancelled.
    void answerFile(bool confirmed, std::string fileName);

    /// How the text input measures a prompt line; 6 pixels a byte unless set.
    void setTextWidth(std::function<int(const std::string&)> textWidth);

    const std::vector<Shown>& shown() const { return m_shown; }
    std::size_t pendingAnswers() const { return m_answers.size(); }
    void clear();

    DialogButton messageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    bool inputText(const std::string& caption, const std::string& prompt, std::string& text) override;
    bool fileDialog(FileDialogKind kind, FileDialogSetup& setup) override;

private:
    struct Answer {
        Kind kind = Kind::MessageBox; // OpenFile stands for either file dialog
        DialogButton button = IDOK;
        bool ok = false;
        std::string text;
        std::function<void()> whileShown;
    };

    Answer takeAnswer(Kind kind, const char* what);

    std::deque<Answer> m_answers;
    std::vector<Shown> m_shown;
    std::function<int(const std::string&)> m_textWidth;
};
