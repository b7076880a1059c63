#pragma once
/// The dialog in which the user chooses, in one step, which modified files
/// to save before a project closes. It is made once and reused: the caller
/// empties it, adds the paths, shows it modally and reads the check marks.
/// The list and its rules live in `SaveFilesList`; the dialog shows it and
/// keeps the Show Full Paths choice between uses.

#include "shell/SaveFilesList.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class TSaveFilesDialog : public QDialog {
    Q_OBJECT

public:
    explicit TSaveFilesDialog(QWidget* owner = nullptr);

    void clear();
    /// A path already listed is not added again; a new line is checked.
    void addFile(const std::string& path);
    bool isChecked(const std::string& path) const { return m_files.isChecked(path); }
    int getFileCount() const { return m_files.getFileCount(); }

    /// Lists `files`, shows the dialog centred on its owner and copies the
    /// user's check marks back; true for OK.
    bool run(SaveFilesList& files);

    QListWidget* filesListBox() const { return m_filesListBox; }
    QPushButton* selectAllButton() const { return m_selectAllButton; }
    QPushButton* deselectAllButton() const { return m_deselectAllButton; }
    QCheckBox* fullPathBox() const { return m_fullPathBox; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

private:
    void SelectAllButtonClick();
    void DeselectAllButtonClick();
    void FullPathBoxClick();
    void FilesListBoxClickCheck(int row);
    void showChecks();

    SaveFilesList m_files;
    QLabel* m_label1;
    QListWidget* m_filesListBox;
    QPushButton* m_selectAllButton;
    QPushButton* m_deselectAllButton;
    QCheckBox* m_fullPathBox;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
