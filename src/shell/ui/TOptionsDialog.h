#pragma once
/// The modal "Options" dialog: buffer limits, the save-files threshold,
/// whether the last project opens at start and the defaults for new
/// schematics. Made once and reused: `setup` fills it from the controller's
/// options record; OK writes the record back, Cancel leaves it untouched.
/// The rules live in `OptionsDialogModel`; this widget shows its fields.

#include "shell/OptionsDialogModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TOptionsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TOptionsDialog(QWidget* parent = nullptr);

    void setup(Options& options);
    const OptionsDialogModel& model() const { return m_model; }

    QTabWidget* PageControl1;
    QLineEdit* SimulatorSizeEdit;
    QLineEdit* UndoSizeEdit;
    QLineEdit* SaveFilesEdit;
    QCheckBox* OpenLastProjectBox;
    QLineEdit* WidthEdit;
    QComboBox* WidthUnitBox;
    QLineEdit* HeightEdit;
    QComboBox* HeightUnitBox;
    QLineEdit* GridSizeEdit;
    QCheckBox* AlignPortsBox;
    QCheckBox* AutoValueBox;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void OkButtonClick();
    void WidthUnitBoxChange(int index);
    void HeightUnitBoxChange(int index);
    /// Copies the widgets into the model, and back.
    void read();
    void fill();

    OptionsDialogModel m_model;
};
