#pragma once
/// The options of a CSV export: header line, time column, separator. One
/// dialog serves the whole run, so the choices made in it last: the main
/// window makes it at start; a tab that exports before (tests, or a window
/// without one) makes it on its own window, where it stays for later exports.

#include "simulation/CsvExport.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;

class TExportCsvDialog : public QDialog {
    Q_OBJECT

public:
    explicit TExportCsvDialog(QWidget* parent = nullptr);
    ~TExportCsvDialog() override;

    /// The dialog of the run, made on `owner`'s window when there is none yet.
    static TExportCsvDialog& instance(QWidget* owner);
    /// The dialog of the run, or null.
    static TExportCsvDialog* current();

    /// What the controls say now.
    CsvOptions options() const;
    void setOptions(const CsvOptions& options);

    QCheckBox* headerCheckbox() const { return m_headerCheckbox; }
    QCheckBox* timeColumnCheckbox() const { return m_timeColumnCheckbox; }

private:
    QCheckBox* m_headerCheckbox = nullptr;
    QCheckBox* m_timeColumnCheckbox = nullptr;
    QRadioButton* m_tabButton = nullptr;
    QRadioButton* m_commaButton = nullptr;
    QRadioButton* m_semicolonButton = nullptr;
};
