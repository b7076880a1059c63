#pragma once
/// The boxes and dialogs of the Qt program: `QtMessageBox` for the message
/// boxes (a long text scrolls inside the screen), the program's one
/// `TTextInputDialog`, QFileDialog for opening and saving. The main routine makes one, installs it with `Dialogs::install`
/// and keeps it for the program's lifetime; it owns the text-input dialog.
///
/// Message texts are shown as plain text, never as rich text, so that an
/// error quoting "<" from a user's file reads as it was written.

#include "platform/Dialogs.h"

#include <QString>

#include <memory>

class QWidget;
class TTextInputDialog;

class QtDialogs : public Dialogs {
public:
    /// `mainWindow` parents the boxes and the file dialogs; without one they
    /// belong to the active window.
    explicit QtDialogs(QWidget* mainWindow = nullptr);
    ~QtDialogs() override;

    DialogButton messageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    bool inputText(const std::string& caption, const std::string& prompt, std::string& text) override;
    bool fileDialog(FileDialogKind kind, FileDialogSetup& setup) override;

    /// The one text-input dialog, made on first use.
    TTextInputDialog& textInputDialog();

private:
    QWidget* parentWidget() const;

    QWidget* m_mainWindow;
    std::unique_ptr<TTextInputDialog> m_textInputDialog;
};

/// A "|"-separated filter of description and pattern pairs ("Schematics
/// (*.tvs)|*.tvs;*.tvf|All files (*.*)|*.*") as QFileDialog name filters:
/// each description followed by its patterns in parentheses, blank-separated,
/// "*.*" meaning every file. The dialog hides the appended patterns.
QString toQtFileFilter(const std::string& filter);
