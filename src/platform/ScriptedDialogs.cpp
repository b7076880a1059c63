/*
 * Plays the user's part in dialogs from a script. The answer methods append to a queue, and each
 * dialog call first records what it was asked to show and then takes the answer at the front.
 * Because recording comes first, a call that throws for want of a fitting answer still appears in
 * the shown list. Answers must be queued in the order in which the dialogs will open.
 */
#include "platform/ScriptedDialogs.h"

#include <stdexcept>

// With this default width a prompt line of 10 bytes measures 60 pixels, so layouts do not depend
// on a font.
ScriptedDialogs::ScriptedDialogs()
    : m_textWidth([](const std::string& line) { return 6 * int(line.size()); }) {}

void ScriptedDialogs::answerButton(DialogButton button, std::function<void()> whileShown) {
    Answer answer;
    answer.kind = Kind::MessageBox;
    answer.button = button;
    answer.whileShown = std::move(whileShown);
    m_answers.push_back(std::move(answer));
}

void ScriptedDialogs::answerText(bool ok, std::string text) {
    Answer answer;
    answer.kind = Kind::InputText;
    answer.ok = ok;
    answer.text = std::move(text);
    m_answers.push_back(std::move(answer));
}

void ScriptedDialogs::answerFile(bool confirmed, std::string fileName) {
    Answer answer;
    answer.kind = Kind::OpenFile;
    answer.ok = confirmed;
    answer.text = std::move(fileName);
    m_answers.push_back(std::move(answer));
}

void ScriptedDialogs::setTextWidth(std::function<int(const std::string&)> textWidth) {
    m_textWidth = std::move(textWidth);
}

void ScriptedDialogs::clear() {
    m_answers.clear();
    m_shown.clear();
}

// Checks before removing, so an answer of the wrong kind stays in the queue when this throws.
ScriptedDialogs::Answer ScriptedDialogs::takeAnswer(Kind kind, const char* what) {
    if (m_answers.empty()) {
        throw std::logic_error(std::string("ScriptedDialogs: no answer queued for ") + what);
    }
    if (m_answers.front().kind != kind) {
        throw std::logic_error(std::string("ScriptedDialogs: the next answer is not for ") + what);
    }
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

DialogButton ScriptedDialogs::messageBox(const std::string& text, const std::string& caption,
                                         unsigned flags) {
    Shown shown;
    shown.kind = Kind::MessageBox;
    shown.caption = caption;
    shown.text = text;
    shown.flags = flags;
    m_shown.push_back(std::move(shown));

    // This shortcut needs an empty queue: with answers waiting, an OK box takes the front one like
    // any other box.
    if (m_answers.empty() && (flags & MB_BUTTONMASK) == MB_OK) {
        return IDOK;
    }
    // The answer has left the queue before its action runs, so boxes raised by the action take the
    // answers after it.
    Answer answer = takeAnswer(Kind::MessageBox, "a message box");
    if (answer.whileShown) {
        answer.whileShown();
    }
    return answer.button;
}

bool ScriptedDialogs::inputText(const std::string& caption, const std::string& prompt, std::string& text) {
    Shown shown;
    shown.kind = Kind::InputText;
    shown.caption = caption;
    shown.text = text;
    shown.prompt = prompt;
    shown.layout = layoutPrompt(prompt, m_textWidth);
    m_shown.push_back(std::move(shown));

    Answer answer = takeAnswer(Kind::InputText, "a text input");
    // The text is replaced on Cancel too; callers must look at the result before using it.
    text = answer.text;
    return answer.ok;
}

bool ScriptedDialogs::fileDialog(FileDialogKind kind, FileDialogSetup& setup) {
    Shown shown;
    // The record tells Save from Open, but both take an answer of kind OpenFile.
    shown.kind = kind == FileDialogKind::Save ? Kind::SaveFile : Kind::OpenFile;
    shown.caption = setup.title;
    shown.setup = setup;
    m_shown.push_back(std::move(shown));

    Answer answer = takeAnswer(Kind::OpenFile, "a file dialog");
    setup.fileName = answer.text;
    return answer.ok;
}
