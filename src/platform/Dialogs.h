#pragma once
/// The program's modal boxes and dialogs: the error box, information and
/// question boxes, the one-line text input with a multi-line prompt, and the
/// open and save file dialogs. They block the user-interface thread until
/// the user answers.
///
/// The free functions are what the program calls. They all go through the one
/// installed `Dialogs` object: the Qt one in the program, a scripted one in
/// tests. The installer owns that object; it must outlive its installation.
///
/// The error box drops a repetition of a text that is still on screen (for
/// example the same error raised again by repaints during the box's own
/// message loop). A different text shows a box of its own, and each box
/// releases only its own text when it closes, so nested boxes never lift each
/// other's guard.

#include <functional>
#include <string>
#include <vector>

class ApplicationException;

/// Message-box flags as the program combines them: one button set, one icon.
enum MessageBoxFlags : unsigned {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONINFORMATION = 0x40,
};
constexpr unsigned MB_BUTTONMASK = 0x0f;
constexpr unsigned MB_ICONMASK = 0xf0;

/// Ids of the button that closed a message box: what the boxes answer.
enum DialogButton : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

/// What an open or save dialog starts with. The filter is written as
/// description and pattern pairs separated by "|", several patterns of one
/// pair separated by ";": "Schematics (*.tvs)|*.tvs|All files (*.*)|*.*".
struct FileDialogSetup {
    std::string title;
    std::string filter;
    std::string initialFolder;
    std::string fileName;
};

enum class FileDialogKind { Open, Save };

/// Initial folder: `path` up to and including its last "/" or "\" (empty
/// without one); file name: what follows it (all of `path` without one).
void prepareOpenDialog(FileDialogSetup& dialog, const std::string& path);
void prepareSaveDialog(FileDialogSetup& dialog, const std::string& path);

/// One prompt line of the text-input dialog, in client coordinates.
struct PromptLabel {
    std::string text;
    int left = 0;
    int top = 0;
    int width = 0;
};

/// Geometry of the text-input dialog for one prompt. The form size is the
/// outer size including the window frame (8 x 27 pixels); the controls are
/// placed in client coordinates. The edit and the buttons keep their distance
/// to the bottom edge; the edit also stretches with the width.
///
/// "Name:|Letters only" at 6 pixels a character gives two labels at tops 16
/// and 32, a form of 321 x 149, and OK and Cancel at lefts 75 and 164.
struct PromptLayout {
    int formWidth = 321;
    int formHeight = 117;
    std::vector<PromptLabel> labels;
    int okLeft = 0;
    int cancelLeft = 0;

    static constexpr int frameWidth = 8;
    static constexpr int frameHeight = 27;
    static constexpr int buttonWidth = 81;
    static constexpr int buttonHeight = 25;
    static constexpr int editLeft = 16;
    static constexpr int editHeight = 21;

    int clientWidth() const { return formWidth - frameWidth; }
    int clientHeight() const { return formHeight - frameHeight; }
    int editTop() const { return clientHeight() - 72; }
    int editWidth() const { return clientWidth() - 32; }
    int buttonTop() const { return clientHeight() - 33; }
};

/// At most this many prompt lines are shown; the rest of the prompt is dropped.
constexpr int maxPromptLines = 8;

/// Splits `prompt` at "|" into at most eight lines and sizes the form: 16
/// pixels more height per line, wide enough for the widest line plus 40. Each
/// label is as wide as the form was when it was added, less 32. The buttons
/// are centred on half the form width. `textWidth` measures a line in the
/// dialog's font.
PromptLayout layoutPrompt(const std::string& prompt, const std::function<int(const std::string&)>& textWidth);

/// The boxes and dialogs of one platform.
class Dialogs {
public:
    virtual ~Dialogs();

    /// A modal message box; returns the id of the pressed button.
    virtual DialogButton messageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    /// The text-input dialog with `caption`, `prompt` ("|"-separated lines) and
    /// `text` in the edit. Afterwards `text` holds the edit's content whatever
    /// closed the dialog; true when OK closed it.
    virtual bool inputText(const std::string& caption, const std::string& prompt, std::string& text) = 0;
    /// Runs an open or save dialog set up by `setup`. Afterwards
    /// `setup.fileName` holds the dialog's file name whatever the outcome;
    /// true when the user confirmed.
    virtual bool fileDialog(FileDialogKind kind, FileDialogSetup& setup) = 0;

    /// Installs the implementation the free functions use; nullptr removes it.
    static void install(Dialogs* dialogs);
    static Dialogs* installed();
};

/// The installed implementation's message box. Throws an internal error when
/// none is installed.
DialogButton showMessageBox(const std::string& text, const std::string& caption, unsigned flags);
/// The error box, caption "Error", icon error, an OK button; the text is
/// logged as an error once the box is closed. A text already on screen is
/// dropped silently. Never throws: without an installed implementation the
/// text is only logged.
void showError(const std::string& text);
void showError(const ApplicationException& exception);
/// Icon information, an OK button; returns the button id.
DialogButton showInfo(const std::string& caption, const std::string& text);
/// Icon question, OK and Cancel; true for OK.
bool confirmOkCancel(const std::string& caption, const std::string& text);
/// Icon question, Yes and No; true for Yes.
bool askYesNo(const std::string& caption, const std::string& text);
/// Icon question, Yes, No and Cancel; returns IDYES, IDNO or IDCANCEL.
DialogButton askYesNoCancel(const std::string& caption, const std::string& text);
/// See `Dialogs::inputText`.
bool inputText(const std::string& caption, const std::string& prompt, std::string& text);
/// The save dialog with `title` and `filter`, prepared from `fileName`, which
/// afterwards holds the dialog's file name; true when the user confirmed.
/// With `FileDialogFolders` installed, it opens where that rule says, and a
/// confirmed choice is noted there.
bool saveFileDialog(const std::string& title, const std::string& filter, std::string& fileName);
/// For a name that the program completed with its extension after the save
/// dialog, which asked only about the name typed: true when nothing has that
/// name, else the answer to "NAME already exists. Do you want to replace it?".
bool confirmCompletedName(const std::string& caption, const std::string& path);
/// The open dialog, as `saveFileDialog`.
bool openFileDialog(const std::string& title, const std::string& filter, std::string& fileName);
