/*
 * Asks for the header, time column and separator of a CSV export in a dialog that exists at most
 * once through `instance`. The first dialog constructed registers itself in a file-wide pointer
 * and its destructor clears it, so `instance` can build another later. Callers fill the controls
 * with `setOptions` and read them back with `options`; the controls themselves are the only store
 * of the choices.
 */
#include "simulation/ui/TExportCsvDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Does not own the dialog; null whenever none is registered.
TExportCsvDialog* theDialog = nullptr;
}

TExportCsvDialog::TExportCsvDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ExportCsvDialog");
    setWindowTitle("Export CSV Options");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_headerCheckbox = new QCheckBox("Include header row", this);
    m_headerCheckbox->setObjectName("HeaderCheckbox");
    m_headerCheckbox->setChecked(true);
    m_timeColumnCheckbox = new QCheckBox("Include time column", this);
    m_timeColumnCheckbox->setObjectName("TimeColumnCheckbox");
    m_timeColumnCheckbox->setChecked(true);
    layout->addWidget(m_headerCheckbox);
    layout->addWidget(m_timeColumnCheckbox);
    auto* group = new QGroupBox("Separator", this);
    group->setObjectName("SeparatorGroup");
    // The radio buttons share this group as parent, which makes them exclusive: checking one
    // unchecks the others.
    auto* groupLayout = new QHBoxLayout(group);
    m_tabButton = new QRadioButton("Tab", group);
    m_tabButton->setObjectName("TabButton");
    m_tabButton->setChecked(true);
    m_commaButton = new QRadioButton("Comma", group);
    m_commaButton->setObjectName("CommaButton");
    m_semicolonButton = new QRadioButton("Semicolon", group);
    m_semicolonButton->setObjectName("RadioButton2");
    groupLayout->addWidget(m_tabButton);
    groupLayout->addWidget(m_commaButton);
    groupLayout->addWidget(m_semicolonButton);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OkButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelButton");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // Both ways out only hide the dialog, so its controls keep their state for the next use, even
    // after Cancel.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(278, 171);
    if (!theDialog) {
        theDialog = this;
    }
}

TExportCsvDialog::~TExportCsvDialog() {
    if (theDialog == this) {
        theDialog = nullptr;
    }
}

// The owner counts only when a dialog has to be built; its window then becomes the parent and
// deletes the dialog with itself. A reference kept beyond that dangles.
TExportCsvDialog& TExportCsvDialog::instance(QWidget* owner) {
    if (!theDialog) {
        // The result needs no storing, since the constructor sets `theDialog`.
        new TExportCsvDialog(owner ? owner->window() : nullptr);
    }
    return *theDialog;
}

TExportCsvDialog* TExportCsvDialog::current() {
    return theDialog;
}

CsvOptions TExportCsvDialog::options() const {
    CsvOptions options;
    options.header = m_headerCheckbox->isChecked();
    options.timeColumn = m_timeColumnCheckbox->isChecked();
    options.separator = m_tabButton->isChecked() ? '\t' : m_commaButton->isChecked() ? ',' : ';';
    return options;
}

// A separator other than tab or comma selects the semicolon, so '|' would come back from `options`
// as ';'.
void TExportCsvDialog::setOptions(const CsvOptions& options) {
    m_headerCheckbox->setChecked(options.header);
    m_timeColumnCheckbox->setChecked(options.timeColumn);
    (options.separator == '\t'  ? m_tabButton
     : options.separator == ',' ? m_commaButton
                                : m_semicolonButton)
        ->setChecked(true);
}
