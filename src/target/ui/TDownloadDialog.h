#pragma once
/// Asks where and under which label to save the log files the target just
/// recorded, and starts the download. Save closes with result 1 after the
/// download, Discard with 2 (the caller deletes the files on the target),
/// Cancel with 3 (the files stay on the target). The rules live in
/// `DownloadDialogState`; this class keeps it in step with the controls.

#include "target/DownloadDialogState.h"

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TDownloadDialog : public QDialog {
    Q_OBJECT

public:
    enum Result { Saved = 1, Discarded = 2, Cancelled = 3 };
    /// Shows a folder browser titled `title` starting at `folder`; true with
    /// `folder` set to the chosen one, false when the user cancelled.
    using FolderBrowser = std::function<bool(const std::string& title, std::string& folder)>;

    explicit TDownloadDialog(QWidget* parent = nullptr);
    ~TDownloadDialog() override;

    /// The dialog's state; call `labelEditChange` after changing the
    /// partitions or suffixes so that the file names follow.
    DownloadDialogState& state() { return m_state; }
    /// Replaces the system's folder browser (tests).
    void setFolderBrowser(FolderBrowser browser) { m_folderBrowser = std::move(browser); }

    void labelEditChange();
    void browseButtonClick();
    /// Runs the download; an error passes on after the dialog was closed
    /// with result 1 and the button enabled again.
    void saveButtonClick();
    void discardButtonClick();
    void cancelButtonClick();

    /// Escape and closing the window act as the Cancel button.
    void reject() override;

private:
    DownloadDialogState m_state;
    FolderBrowser m_folderBrowser;
    QLineEdit* m_directoryEdit;
    QPushButton* m_browseButton;
    QLineEdit* m_labelEdit;
    QComboBox* m_formatSelector;
    QPlainTextEdit* m_descriptionMemo;
    QLabel* m_filesLabel;
    QPushButton* m_saveButton;
    QPushButton* m_discardButton;
    QPushButton* m_cancelButton;
};
