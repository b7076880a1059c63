#pragma once
/// Asks whether to keep the current parameter values or apply those of an
/// ini file, and lists the differences in a grid (header "Name", "Current",
/// "File", "Description"). OK closes with result 1, Cancel with 2; exactly
/// one of the two radio buttons is checked, "Keep current values" at first.

#include <QDialog>

class QPushButton;
class QRadioButton;
class QTableWidget;

class TOpenIniDialog : public QDialog {
    Q_OBJECT

public:
    explicit TOpenIniDialog(QWidget* parent = nullptr);
    ~TOpenIniDialog() override;

    bool isApplyChosen() const;
    QTableWidget* differencesGrid() const { return m_differencesGrid; }

    void keepRadioButtonClick();
    void applyRadioButtonClick();
    void okButtonClick();
    void cancelButtonClick();

    /// Escape and closing the window act as the Cancel button.
    void reject() override;

private:
    QRadioButton* m_keepRadioButton;
    QRadioButton* m_applyRadioButton;
    QTableWidget* m_differencesGrid;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
