#pragma once
/// The one properties window of every schematic tab: a stay-on-top tool
/// window that shows and edits what is selected in the tab that set it up
/// last (an input or output block's port name and type, another block
/// instance's name, label display and constants, a wire's name, or else the
/// schematic's name, sheet, automation and port order). The rules are
/// `SchematicProperties`'; this class keeps the widgets in step with it.
///
/// Made once at program start, hidden; the schematic tab calls `setup` after
/// every edit, command and mouse release, `refresh` when the controller
/// changed its sheet, `frameClosed` when it closes, and `schematicReloaded`
/// after undo, redo, paste and reload; its Properties command shows the
/// window. OK and Apply write back what the user changed, Cancel writes
/// nothing and drops it.

#include "editors/SchematicProperties.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class TQuentaGrid;

class TPropertiesForm : public QDialog {
    Q_OBJECT

public:
    explicit TPropertiesForm(QWidget* parent = nullptr);
    ~TPropertiesForm() override;

    /// The folder frame files are chosen in and stored relative to.
    void setProjectDirectory(const std::string& folder);
    /// Shows the element of the tab's schematic (see `SchematicProperties::setup`).
    void setup(PropertiesHost* controller, Schematic* source, PropertiesFrame* frame,
               SchematicElement* element);
    /// The tab closed: when it is the shown one, the window forgets it and hides.
    void frameClosed(PropertiesFrame* frame);
    /// The schematic's elements were made anew: the window shows the schematic.
    void schematicReloaded(Schematic* source);
    /// The shown schematic changed by another path (see `SchematicProperties::refresh`).
    void refresh();
    /// Writes the shown values back; see `SchematicProperties::apply`.
    bool apply();

    const SchematicProperties& state() const { return m_state; }

    void OkButtonClick();
    void ApplyButtonClick();
    void CancelButtonClick();
    /// Escape and closing the window act as Cancel.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeInstancePage();
    QWidget* makePortPage();
    QWidget* makeSchematicPage();
    QWidget* makeConnectionPage();
    /// Copies every value of the state into the widgets.
    void showValues();
    /// Enables the label and dimension controls as the state says.
    void showEnabling();
    /// Apply with the error box for ApplicationExceptions; the result of
    /// apply, false after an error.
    bool applyShowingErrors();

    SchematicProperties m_state;
    bool m_visibleBeforeQuestion = false;

    QLineEdit* m_nameEdit;
    QStackedWidget* m_mainPageControl;
    QWidget* m_ciPage;
    QWidget* m_portPage;
    QWidget* m_schemPage;
    QWidget* m_connPage;
    QWidget* m_emptyPage;
    QPushButton* m_okButton;
    QPushButton* m_applyButton;
    QPushButton* m_cancelButton;

    // Block instance.
    QCheckBox* m_overridePropertiesBox;
    QCheckBox* m_showNameBox;
    QRadioButton* m_nameAboveButton;
    QRadioButton* m_nameBelowButton;
    QCheckBox* m_showBlockNameBox;
    QRadioButton* m_blockNameAboveButton;
    QRadioButton* m_blockNameBelowButton;
    QCheckBox* m_showPortNamesBox;
    QRadioButton* m_portNamesInsideButton;
    QRadioButton* m_portNamesOutsideButton;
    QButtonGroup* m_radioGroups[3];
    TQuentaGrid* m_constantsGrid;

    // Input or output block.
    QLabel* m_typeText;
    QComboBox* m_typeBox;
    QGroupBox* m_dimensionsBox;
    QRadioButton* m_singleButton;
    QRadioButton* m_vectorButton;
    QRadioButton* m_matrixButton;
    QLineEdit* m_vectorEdit;
    QLineEdit* m_matrix1Edit;
    QLineEdit* m_matrix2Edit;

    // Schematic.
    QLineEdit* m_widthEdit;
    QComboBox* m_widthUnitBox;
    QLineEdit* m_heightEdit;
    QComboBox* m_heightUnitBox;
    QLineEdit* m_gridSizeEdit;
    QLabel* m_frameText;
    QPushButton* m_browseButton;
    QCheckBox* m_alignPortsBox;
    QCheckBox* m_autoValueBox;
    QListWidget* m_inputListBox;
    QListWidget* m_outputListBox;
};
