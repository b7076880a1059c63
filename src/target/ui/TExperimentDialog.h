#pragma once
/// Edits an experiment's name, its four file suffixes and whether the
/// download dialog is skipped. OK copies what changed into the experiment
/// (marking it modified only then) and closes with result 1; Cancel closes
/// with result 2 and changes nothing.

#include "target/Experiment.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TExperimentDialog : public QDialog {
    Q_OBJECT

public:
    explicit TExperimentDialog(QWidget* parent = nullptr);
    ~TExperimentDialog() override;

    /// The experiment to edit; the controls show its settings. May be null.
    void setExperiment(Experiment* experiment);
    /// What the controls hold now.
    ExperimentSettings editedSettings() const;

    void okButtonClick();

    /// Escape and closing the window act as the Cancel button.
    void reject() override;

private:
    Experiment* m_experiment = nullptr;
    QLineEdit* m_nameEdit;
    QLineEdit* m_suffixEdits[4];
    QCheckBox* m_skipDialogBox;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
