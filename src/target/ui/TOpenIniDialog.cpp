// The dialog that compares parameter values with those of an ini file.

#include "target/ui/TOpenIniDialog.h"

#include "target/ui/DialogLook.h"

#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

TOpenIniDialog::TOpenIniDialog(QWidget* parent)
    : QDialog(parent), m_keepRadioButton(new QRadioButton("Keep current values", this)),
      m_applyRadioButton(new QRadioButton("Apply file values", this)),
      m_differencesGrid(new QTableWidget(this)), m_okButton(new QPushButton("OK", this)),
      m_cancelButton(new QPushButton("Cancel", this)) {
    dialoglook::setUp(*this, "OpenIniDialog", "Open INI File", 393, 381);
    // A caption is a single line as wide as its text, so longer sentences are split by hand over
    // labels 14 pixels apart.
    dialoglook::caption(this, "Some values in the file differ from the current parameter values. Choose", 8,
                        8);
    dialoglook::caption(this, "whether to keep the current values or to apply the file values:", 8, 22);
    // The two buttons exclude each other through their handlers, as the form
    // does, not through Qt's automatic grouping.
    m_keepRadioButton->setAutoExclusive(false);
    m_applyRadioButton->setAutoExclusive(false);
    m_keepRadioButton->setObjectName("KeepRadioButton");
    m_keepRadioButton->setGeometry(8, 44, 300, 17);
    // Together with the untouched apply button this sets up the rule that exactly one is checked;
    // from here on only the two click handlers keep it.
    m_keepRadioButton->setChecked(true);
    dialoglook::caption(this, "The file will be opened for editing, but the file values will not be", 24, 62);
    dialoglook::caption(this, "loaded. Saving the file updates it with the current values.", 24, 76);
    m_applyRadioButton->setObjectName("ApplyRadioButton");
    m_applyRadioButton->setGeometry(8, 98, 300, 17);
    dialoglook::caption(this, "The file will be opened and its values will be loaded and applied", 24, 116);
    dialoglook::caption(this, "to the target. Notice that the target system will react accordingly.", 24,
                        130);
    dialoglook::caption(this, "Differences found:", 8, 152);

    // Row 0 of the grid is its fixed header row.
    m_differencesGrid->setObjectName("DifferencesGrid");
    m_differencesGrid->setGeometry(8, 168, 369, 142);
    m_differencesGrid->setColumnCount(4);
    m_differencesGrid->setRowCount(1);
    m_differencesGrid->setHorizontalHeaderLabels({"Name", "Current", "File", "Description"});
    m_differencesGrid->verticalHeader()->hide();
    m_differencesGrid->verticalHeader()->setDefaultSectionSize(16);
    m_differencesGrid->horizontalHeader()->setFixedHeight(16);
    // The columns add up to 328 pixels, which leaves 41 of the grid's 369 for its border and a
    // scroll bar.
    const int widths[4] = {48, 48, 48, 184};
    for (int column = 0; column < 4; ++column) {
        m_differencesGrid->setColumnWidth(column, widths[column]);
    }
    m_okButton->setObjectName("OkButton");
    m_okButton->setDefault(true);
    m_okButton->setGeometry(208, 320, 81, 25);
    m_cancelButton->setObjectName("CancelButton");
    m_cancelButton->setGeometry(296, 320, 81, 25);
    // Only the buttons move when the system font needs more room; the grid keeps its width. A
    // caption ending at 400 needs a width of 408, so from 385 the dialog grows by 23 and both
    // buttons shift right by 23.
    dialoglook::widenToFit(*this, {m_okButton, m_cancelButton});
    dialoglook::centre(*this);

    // The handlers hang on `clicked`, which setChecked does not emit, so setting the buttons
    // inside a handler does not call the other handler.
    connect(m_keepRadioButton, &QRadioButton::clicked, this, &TOpenIniDialog::keepRadioButtonClick);
    connect(m_applyRadioButton, &QRadioButton::clicked, this, &TOpenIniDialog::applyRadioButtonClick);
    connect(m_okButton, &QPushButton::clicked, this, &TOpenIniDialog::okButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &TOpenIniDialog::cancelButtonClick);
}

TOpenIniDialog::~TOpenIniDialog() = default;

bool TOpenIniDialog::isApplyChosen() const {
    // Asking one button is enough, because the handlers always set the two to opposite states. The
    // answer stays readable after the dialog has closed.
    return m_applyRadioButton->isChecked();
}

void TOpenIniDialog::keepRadioButtonClick() {
    // Without automatic exclusion a click toggles the button, so clicking the one already checked
    // would clear it and leave neither checked; setting it again prevents that.
    m_keepRadioButton->setChecked(true);
    m_applyRadioButton->setChecked(false);
}

void TOpenIniDialog::applyRadioButtonClick() {
    // Sets its own button too, for the same reason as the keep handler.
    m_applyRadioButton->setChecked(true);
    m_keepRadioButton->setChecked(false);
}

void TOpenIniDialog::okButtonClick() {
    done(QDialog::Accepted);
}

void TOpenIniDialog::cancelButtonClick() {
    // Shares reject with Escape and the window's close button, so all three give the same result.
    reject();
}

void TOpenIniDialog::reject() {
    // QDialog's own reject would close with 0; callers of this dialog get 2 for a cancel.
    done(2);
}
