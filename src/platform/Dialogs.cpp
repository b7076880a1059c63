// The program's modal boxes and dialogs, through the installed implementation.

#include "platform/Dialogs.h"

#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Text.h"
#include "platform/FileDialogFolders.h"

#include <set>

namespace {

// Borrowed, not owned: nothing here deletes it, so the installer must keep the object alive or
// install null before it goes.
Dialogs* installedDialogs = nullptr;

// Texts of the error boxes now on screen.
std::set<std::string>& shownErrors() {
    // Created on first use, so an error shown early in the program's start finds it ready.
    static std::set<std::string> texts;
    return texts;
}

// For calls that need an answer from the user. showError does without it, since it must also work
// when nothing is installed.
Dialogs& requireDialogs() {
    if (!installedDialogs) {
        throw internalError("Dialogs::installed()", "no dialog implementation is installed");
    }
    return *installedDialogs;
}

void prepareFileDialog(FileDialogSetup& dialog, const std::string& path) {
    dialog.initialFolder = folderOf(path);
    dialog.fileName = fileNameOf(path);
}

// fileName is both input and output: it supplies the starting folder and name, and receives the
// name left in the setup.
bool runFileDialog(FileDialogKind kind, const std::string& title, const std::string& filter,
                   std::string& fileName) {
    FileDialogSetup setup;
    setup.title = title;
    setup.filter = filter;
    FileDialogFolders* folders = FileDialogFolders::installed();
    // With a folder memory installed, that decides where the dialog starts; otherwise the folder
    // comes from the path itself.
    if (folders != nullptr) {
        folders->prepare(setup, fileName);
    } else if (kind == FileDialogKind::Save) {
        prepareSaveDialog(setup, fileName);
    } else {
        prepareOpenDialog(setup, fileName);
    }
    bool confirmed = requireDialogs().fileDialog(kind, setup);
    // Copied back after a cancel too, so callers must go by the return value and not by a changed
    // name.
    fileName = setup.fileName;
    // Only a confirmed choice is passed on to the folder memory.
    if (confirmed && folders != nullptr) {
        folders->chosen(title, fileName);
    }
    return confirmed;
}

} // namespace

Dialogs::~Dialogs() = default;

void Dialogs::install(Dialogs* dialogs) {
    installedDialogs = dialogs;
}

Dialogs* Dialogs::installed() {
    return installedDialogs;
}

void prepareOpenDialog(FileDialogSetup& dialog, const std::string& path) {
    prepareFileDialog(dialog, path);
}

void prepareSaveDialog(FileDialogSetup& dialog, const std::string& path) {
    prepareFileDialog(dialog, path);
}

PromptLayout layoutPrompt(const std::string& prompt,
                          const std::function<int(const std::string&)>& textWidth) {
    PromptLayout layout;
    std::size_t start = 0;
    // Text beyond maxPromptLines lines is left out.
    while (start < prompt.size() && int(layout.labels.size()) < maxPromptLines) {
        std::size_t bar = prompt.find('|', start);
        std::size_t end = bar == std::string::npos ? prompt.size() : bar;
        std::string line = prompt.substr(start, end - start);
        start = bar == std::string::npos ? prompt.size() : bar + 1;

        layout.formHeight += 16;
        int wanted = textWidth(line) + 40;
        if (wanted > layout.formWidth) {
            layout.formWidth = wanted;
        }
        int top = 16 + 16 * int(layout.labels.size());
        // The form is by now at least 40 wider than this line's text, so the label has at least 8
        // pixels to spare, even if a later line widens the form further.
        layout.labels.push_back(PromptLabel{std::move(line), 16, top, layout.formWidth - 32});
    }
    // The buttons sit either side of the middle with a gap of 8: in a form 340 wide OK ends at 166
    // and Cancel starts at 174.
    layout.okLeft = layout.formWidth / 2 - PromptLayout::buttonWidth - 4;
    layout.cancelLeft = layout.formWidth / 2 + 4;
    return layout;
}

DialogButton showMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return requireDialogs().messageBox(text, caption, flags);
}

void showError(const std::string& raw) {
    // An error may quote a file's bytes: the box names them as the log does.
    const std::string text = escapeInvalidUtf8(raw);
    std::set<std::string>& shown = shownErrors();
    // The same error can come up again while its modal box is open; a repeat is dropped here,
    // without a log entry, instead of stacking boxes.
    if (shown.count(text)) {
        return;
    }
    // Without an implementation the error goes to the log alone.
    if (!installedDialogs) {
        Log::error(text);
        return;
    }
    shown.insert(text);
    // The box is the last resort of error reporting: whatever goes wrong while
    // it is up must not leave its text guarded forever, nor escape.
    try {
        installedDialogs->messageBox(text, "Error", MB_ICONERROR | MB_OK);
    } catch (...) {
    }
    shown.erase(text);
    // Logged only once the box has closed, and also when showing it failed.
    Log::error(text);
}

void showError(const ApplicationException& exception) {
    showError(exception.message);
}

DialogButton showInfo(const std::string& caption, const std::string& text) {
    return showMessageBox(text, caption, MB_ICONINFORMATION | MB_OK);
}

bool confirmOkCancel(const std::string& caption, const std::string& text) {
    // Any other result, not just Cancel, counts as a refusal.
    return showMessageBox(text, caption, MB_ICONQUESTION | MB_OKCANCEL) == IDOK;
}

bool askYesNo(const std::string& caption, const std::string& text) {
    return showMessageBox(text, caption, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

DialogButton askYesNoCancel(const std::string& caption, const std::string& text) {
    return showMessageBox(text, caption, MB_ICONQUESTION | MB_YESNOCANCEL);
}

bool inputText(const std::string& caption, const std::string& prompt, std::string& text) {
    return requireDialogs().inputText(caption, prompt, text);
}

bool saveFileDialog(const std::string& title, const std::string& filter, std::string& fileName) {
    return runFileDialog(FileDialogKind::Save, title, filter, fileName);
}

bool confirmCompletedName(const std::string& caption, const std::string& path) {
    // The question is asked only when the name is taken; a free name is accepted at once.
    return !isNameTaken(path) ||
           askYesNo(caption, fileNameOf(path) + " already exists.\nDo you want to replace it?");
}

bool openFileDialog(const std::string& title, const std::string& filter, std::string& fileName) {
    return runFileDialog(FileDialogKind::Open, title, filter, fileName);
}
