/*
 * Lets the user tick the files to save, using a private SaveFilesList whose indexes match the rows
 * of the list widget. `run` does a whole round: it refills both from the caller's list, shows the
 * dialog modally and copies the ticks back by path. A click on a row goes from the widget to
 * `m_files`, while the two select buttons change `m_files` first and then redraw the ticks.
 * Methods that alter rows themselves block the widget's signals, so these changes do not come back
 * as user clicks.
 */
#include "shell/ui/TSaveFilesDialog.h"

#include "platform/qt/QtText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TSaveFilesDialog::TSaveFilesDialog(QWidget* owner)
    : QDialog(owner), m_label1(new QLabel("Select modified files to save before closing", this)),
      m_filesListBox(new QListWidget(this)), m_selectAllButton(new QPushButton("Select All", this)),
      m_deselectAllButton(new QPushButton("Deselect All", this)),
      m_fullPathBox(new QCheckBox("Show Full Paths", this)), m_okButton(new QPushButton("OK", this)),
      m_cancelButton(new QPushButton("Cancel", this)) {
    setObjectName("SaveFilesDialog");
    setWindowTitle("Save Files");
    resize(305, 372);
    m_label1->setObjectName("Label1");
    m_filesListBox->setObjectName("FilesListBox");
    m_selectAllButton->setObjectName("SelectAllButton");
    m_deselectAllButton->setObjectName("DeselectAllButton");
    m_fullPathBox->setObjectName("FullPathBox");
    m_okButton->setObjectName("OkButton");
    m_cancelButton->setObjectName("CancelButton");
    m_okButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_filesListBox, 1);
    auto* selection = new QHBoxLayout;
    selection->addWidget(m_selectAllButton);
    selection->addWidget(m_deselectAllButton);
    selection->addStretch(1);
    layout->addLayout(selection);
    layout->addWidget(m_fullPathBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    connect(m_selectAllButton, &QPushButton::clicked, this, [this] { SelectAllButtonClick(); });
    connect(m_deselectAllButton, &QPushButton::clicked, this, [this] { DeselectAllButtonClick(); });
    connect(m_fullPathBox, &QCheckBox::clicked, this, [this] { FullPathBoxClick(); });
    // This signal comes for a changed text as well as for a changed tick, which is why relabelling
    // the rows needs a blocker too.
    connect(m_filesListBox, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { FilesListBoxClickCheck(m_filesListBox->row(item)); });
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSaveFilesDialog::clear() {
    m_files.clear();
    m_filesListBox->clear();
}

// A refused path returns before a row is made, which keeps rows and list indexes equal. An
// accepted one is the last entry, hence count - 1.
void TSaveFilesDialog::addFile(const std::string& path) {
    if (!m_files.addFile(path)) {
        return;
    }
    const int line = m_files.getFileCount() - 1;
    const QSignalBlocker blocker(m_filesListBox);
    auto* item = new QListWidgetItem(toQString(m_files.lineText(line, m_fullPathBox->isChecked())));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    m_filesListBox->addItem(item);
}

// The marks already in `files` are not read: each path starts ticked. They are overwritten after
// Cancel as well, so the caller should look at the result before using them.
bool TSaveFilesDialog::run(SaveFilesList& files) {
    clear();
    for (int i = 0; i < files.getFileCount(); ++i) {
        addFile(files.getFile(i));
    }
    if (QWidget* owner = parentWidget()) {
        // Subtracting the dialog's own centre gives its top-left corner. With the owner's centre
        // at (500, 400) and a size of 305 by 372, whose centre is (152, 185), the dialog moves to
        // (348, 215).
        move(owner->geometry().center() - rect().center());
    }
    const bool ok = exec() == QDialog::Accepted;
    for (int i = 0; i < files.getFileCount(); ++i) {
        files.setChecked(i, isChecked(files.getFile(i)));
    }
    return ok;
}

void TSaveFilesDialog::SelectAllButtonClick() {
    m_files.setAllChecked(true);
    showChecks();
}

void TSaveFilesDialog::DeselectAllButtonClick() {
    m_files.setAllChecked(false);
    showChecks();
}

// Only the labels change; ticks and row order stay as they are.
void TSaveFilesDialog::FullPathBoxClick() {
    const QSignalBlocker blocker(m_filesListBox);
    for (int i = 0; i < m_filesListBox->count(); ++i) {
        m_filesListBox->item(i)->setText(toQString(m_files.lineText(i, m_fullPathBox->isChecked())));
    }
}

void TSaveFilesDialog::FilesListBoxClickCheck(int row) {
    // `row` gives -1 for an item that is not in the list, so the index is checked before use.
    if (row >= 0 && row < m_files.getFileCount()) {
        m_files.setChecked(row, m_filesListBox->item(row)->checkState() == Qt::Checked);
    }
}

// Copies the marks from `m_files` to the rows. Unblocked, each changed tick would be written
// straight back to `m_files`.
void TSaveFilesDialog::showChecks() {
    const QSignalBlocker blocker(m_filesListBox);
    for (int i = 0; i < m_filesListBox->count(); ++i) {
        m_filesListBox->item(i)->setCheckState(m_files.isCheckedAt(i) ? Qt::Checked : Qt::Unchecked);
    }
}
