/*
 * Shows an experiment's settings in a form and writes them back on OK. Two tables of four entries
 * drive the suffix edits: one names the controls, the other points at the settings fields, and
 * index i means the same suffix in both and in m_suffixEdits. The dialog keeps a pointer to the
 * experiment, not a copy, so the experiment must live until the dialog is done with it or is given
 * another.
 */
#include "target/ui/TExperimentDialog.h"

#include "platform/qt/QtText.h"
#include "target/ui/DialogLook.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct SuffixControl {
    const char* objectName;
    const char* caption;
};
// The order must match suffixFields below; swapping two entries in one table alone would show and
// store a suffix under the wrong caption.
const SuffixControl suffixControls[4] = {{"ILogSuffixEdit", "Input Log File Suffix"},
                                         {"OLogSuffixEdit", "Output Log File Suffix"},
                                         {"IMsSuffixEdit", "Input MS File Suffix"},
                                         {"OMsSuffixEdit", "Output MS File Suffix"}};

// Pointers to members let one loop read or write all four fields: `shown.*suffixFields[1]` is the
// output log suffix.
std::string ExperimentSettings::*const suffixFields[4] = {
    &ExperimentSettings::inputLogSuffix, &ExperimentSettings::outputLogSuffix,
    &ExperimentSettings::inputMsSuffix, &ExperimentSettings::outputMsSuffix};

} // namespace

TExperimentDialog::TExperimentDialog(QWidget* parent)
    : QDialog(parent), m_nameEdit(new QLineEdit(this)), m_skipDialogBox(new QCheckBox(this)),
      m_okButton(new QPushButton("OK", this)), m_cancelButton(new QPushButton("Cancel", this)) {
    dialoglook::setUp(*this, "ExperimentDialog", "Experiment Settings", 495, 234);
    dialoglook::caption(this, "Experiment Name", 8, 8);
    m_nameEdit->setObjectName("ExperimentNameEdit");
    m_nameEdit->setGeometry(8, 24, 471, 21);
    for (int i = 0; i < 4; ++i) {
        // Fills two columns and two rows: i = 3 gives left 248 and top 96, with its edit 16 pixels
        // lower at 112.
        const int left = 8 + (i % 2) * 240;
        const int top = 52 + (i / 2) * 44;
        dialoglook::caption(this, suffixControls[i].caption, left, top);
        m_suffixEdits[i] = new QLineEdit(this);
        m_suffixEdits[i]->setObjectName(suffixControls[i].objectName);
        m_suffixEdits[i]->setGeometry(left, top + 16, 231, 21);
    }
    m_skipDialogBox->setObjectName("SkipDialogBox");
    m_skipDialogBox->setText("Skip Download Dialog (Always Save)");
    m_skipDialogBox->setGeometry(8, 144, 300, 17);
    m_okButton->setObjectName("OkButton");
    m_okButton->setDefault(true);
    m_okButton->setGeometry(310, 172, 81, 25);
    m_cancelButton->setObjectName("CancelButton");
    m_cancelButton->setGeometry(398, 172, 81, 25);
    dialoglook::widenToFit(*this, {m_okButton, m_cancelButton});
    // Shows default settings until an experiment is set. It writes to every control, so it must
    // come after the loop that creates the suffix edits.
    setExperiment(nullptr);
    connect(m_okButton, &QPushButton::clicked, this, &TExperimentDialog::okButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &TExperimentDialog::reject);
}

TExperimentDialog::~TExperimentDialog() = default;

void TExperimentDialog::setExperiment(Experiment* experiment) {
    m_experiment = experiment;
    const ExperimentSettings shown = experiment ? ExperimentSettings(*experiment) : ExperimentSettings();
    m_nameEdit->setText(toQString(shown.name));
    for (int i = 0; i < 4; ++i) {
        m_suffixEdits[i]->setText(toQString(shown.*suffixFields[i]));
    }
    m_skipDialogBox->setChecked(shown.skipDownloadDialog);
}

ExperimentSettings TExperimentDialog::editedSettings() const {
    ExperimentSettings edited;
    edited.name = toStdString(m_nameEdit->text());
    for (int i = 0; i < 4; ++i) {
        edited.*suffixFields[i] = toStdString(m_suffixEdits[i]->text());
    }
    edited.skipDownloadDialog = m_skipDialogBox->isChecked();
    return edited;
}

void TExperimentDialog::okButtonClick() {
    // Without an experiment, OK only closes the dialog.
    if (m_experiment) {
        m_experiment->applySettings(editedSettings());
    }
    accept();
}

void TExperimentDialog::reject() {
    // Result 2 instead of the 0 that QDialog's own reject would give.
    done(2);
}
