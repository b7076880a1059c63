/*
 * Lays out the download form at fixed pixel positions and carries each edit into the request held
 * by the dialog's state. The directory, label and description follow their controls through change
 * signals, and a new label also refreshes the file names on show. Save runs the download while the
 * dialog is still open; Save, Discard and Cancel each end in done with their own result code.
 */
#include "target/ui/TDownloadDialog.h"

#include "platform/qt/QtPasteGuard.h"
#include "platform/qt/QtText.h"
#include "target/ui/DialogLook.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Every control is made with the dialog as its parent, so Qt deletes it along with the dialog and
// the raw member pointers need no cleanup.
TDownloadDialog::TDownloadDialog(QWidget* parent)
    : QDialog(parent), m_directoryEdit(new QLineEdit(this)),
      m_browseButton(new QPushButton("Browse...", this)), m_labelEdit(new QLineEdit(this)),
      m_formatSelector(new QComboBox(this)), m_descriptionMemo(new PasteGuarded<QPlainTextEdit>(this)),
      m_filesLabel(new QLabel(this)), m_saveButton(new QPushButton("Save", this)),
      m_discardButton(new QPushButton("Discard", this)), m_cancelButton(new QPushButton("Cancel", this)) {
    // Less the frame, the client area is 425 by 282 pixels; the Cancel button ends at 336 + 81 =
    // 417, which leaves 8 pixels to the right edge.
    dialoglook::setUp(*this, "DownloadDialog", "Download Log Files", 433, 309);
    dialoglook::caption(this, "Download Directory", 8, 8);
    m_directoryEdit->setObjectName("DirectoryEdit");
    m_directoryEdit->setGeometry(8, 24, 320, 21);
    m_browseButton->setObjectName("BrowseButton");
    m_browseButton->setGeometry(336, 22, 81, 25);
    dialoglook::caption(this, "Label (file prefix)", 8, 52);
    m_labelEdit->setObjectName("LabelEdit");
    m_labelEdit->setGeometry(8, 68, 200, 21);
    dialoglook::caption(this, "Header File Format", 216, 52);
    m_formatSelector->setObjectName("FormatSelector");
    m_formatSelector->setGeometry(216, 68, 201, 21);
    m_formatSelector->addItem("MathScript");
    m_formatSelector->setCurrentIndex(0);
    dialoglook::caption(this, "Description (to be included in MathScript file)", 8, 96);
    m_descriptionMemo->setObjectName("DescriptionMemo");
    m_descriptionMemo->setGeometry(8, 112, 409, 72);
    dialoglook::caption(this, "File names:", 8, 192);
    m_filesLabel->setObjectName("FilesLabel");
    m_filesLabel->setTextFormat(Qt::PlainText);
    m_filesLabel->setWordWrap(true);
    m_filesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_filesLabel->setGeometry(76, 192, 341, 44);
    m_saveButton->setObjectName("SaveButton");
    m_saveButton->setDefault(true);
    m_saveButton->setToolTip("Download files from target to local computer");
    m_saveButton->setGeometry(160, 246, 81, 25);
    m_discardButton->setObjectName("DiscardButton");
    m_discardButton->setToolTip("Delete files on target");
    m_discardButton->setGeometry(248, 246, 81, 25);
    m_cancelButton->setObjectName("CancelButton");
    m_cancelButton->setToolTip("Leave files on target");
    m_cancelButton->setGeometry(336, 246, 81, 25);
    // Has to follow the placing of all labels and buttons, because it measures the labels that
    // exist by now and moves the buttons by what the dialog gains. Centring comes after it, since
    // it depends on the final width.
    dialoglook::widenToFit(*this, {m_browseButton, m_saveButton, m_discardButton, m_cancelButton});
    dialoglook::centre(*this);

    // Qt returns an empty string when the user cancels; `folder` is then left as it was.
    m_folderBrowser = [this](const std::string& title, std::string& folder) {
        const QString chosen = QFileDialog::getExistingDirectory(this, toQString(title), toQString(folder),
                                                                 QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty()) {
            return false;
        }
        folder = toStdString(chosen);
        return true;
    };
    // The signal also fires for setText, so a folder chosen in the browser reaches the request the
    // same way as a typed one.
    connect(m_directoryEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_state.request.directory = toStdString(text); });
    connect(m_labelEdit, &QLineEdit::textChanged, this, &TDownloadDialog::labelEditChange);
    connect(m_descriptionMemo, &QPlainTextEdit::textChanged, this,
            [this] { m_state.request.description = toStdString(m_descriptionMemo->toPlainText()); });
    connect(m_browseButton, &QPushButton::clicked, this, &TDownloadDialog::browseButtonClick);
    connect(m_saveButton, &QPushButton::clicked, this, &TDownloadDialog::saveButtonClick);
    connect(m_discardButton, &QPushButton::clicked, this, &TDownloadDialog::discardButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &TDownloadDialog::cancelButtonClick);
}

TDownloadDialog::~TDownloadDialog() = default;

void TDownloadDialog::labelEditChange() {
    // The label goes into the request first, because the file names are then asked of the same
    // state.
    m_state.request.label = toStdString(m_labelEdit->text());
    m_filesLabel->setText(toQString(m_state.fileNames()));
}

void TDownloadDialog::browseButtonClick() {
    std::string folder = toStdString(m_directoryEdit->text());
    if (m_folderBrowser && m_folderBrowser("Select Download Directory", folder)) {
        // The slash ends the path as a folder: choosing "/data/logs" puts "/data/logs/" into the
        // edit.
        m_directoryEdit->setText(toQString(folder + "/"));
    }
}

void TDownloadDialog::saveButtonClick() {
    // Keeps a second click from starting another download while this one runs.
    m_saveButton->setEnabled(false);
    try {
        m_state.save();
    } catch (...) {
        done(Saved);
        m_saveButton->setEnabled(true);
        throw;
    }
    done(Saved);
    m_saveButton->setEnabled(true);
}

void TDownloadDialog::discardButtonClick() {
    done(Discarded);
}

void TDownloadDialog::cancelButtonClick() {
    // Goes through reject so that the button, Escape and closing the window share one path and one
    // result.
    reject();
}

void TDownloadDialog::reject() {
    // QDialog's own reject would close with 0, which is none of the three results.
    done(Cancelled);
}
