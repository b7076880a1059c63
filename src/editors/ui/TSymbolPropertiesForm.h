#pragma once
/// The symbol properties window: one stay-on-top tool window for all symbol
/// tabs, showing the edited block (size in steps of 16, resize settings,
/// the tab's grid size, label display) or the first selected port (pin
/// symbols, description and a drawing of the pin). The rules are those of
/// `SymbolPropertiesState`; the window copies values between it and the
/// controls. Errors of OK and Apply are shown in a message box.

#include "editors/SymbolEditorHost.h"
#include "editors/SymbolPropertiesState.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

class TSymbolPropertiesForm : public QDialog, public SymbolPropertiesWindow {
    Q_OBJECT

public:
    explicit TSymbolPropertiesForm(QWidget* parent = nullptr);
    ~TSymbolPropertiesForm() override;

    void setup(Block* block, Port* port, SymbolEditor* editor) override;
    void requestRefresh() override { m_state.requestRefresh(); }
    void showWindow() override;
    /// The tab shown goes away: the window closes rather than go on showing
    /// a block that no tab edits (another project's, after an open).
    void editorClosed(SymbolEditor* editor) override;

    /// Writes the entries back; shows an error box and returns false on failure.
    bool apply();
    SymbolPropertiesState& state() { return m_state; }

    /// The controls by their form names, for tests.
    QSpinBox* widthEdit() const { return m_width; }
    QSpinBox* heightEdit() const { return m_height; }
    QComboBox* insideBox() const { return m_inside; }
    QComboBox* outsideBox() const { return m_outside; }
    QCheckBox* showNameBox() const { return m_showName; }
    QLabel* pinImage() const { return m_image; }

public Q_SLOTS:
    void OkButtonClick();
    void ApplyButtonClick();
    void CancelButtonClick();

private:
    void fillControls();
    void readControls();
    void drawPortPreview();
    void changed(bool size = false);
    /// The radio buttons and Constrain Proportions follow their check boxes.
    void updateEnabling();

    SymbolPropertiesState m_state;
    bool m_filling = false;
    QLineEdit* m_name = nullptr;
    QStackedWidget* m_pages = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QCheckBox* m_allowResize = nullptr;
    QCheckBox* m_constrain = nullptr;
    QComboBox* m_grid = nullptr;
    QCheckBox* m_showName = nullptr;
    QRadioButton* m_nameAbove = nullptr;
    QRadioButton* m_nameBelow = nullptr;
    QCheckBox* m_showBlockName = nullptr;
    QRadioButton* m_blockNameAbove = nullptr;
    QRadioButton* m_blockNameBelow = nullptr;
    QCheckBox* m_showPortNames = nullptr;
    QRadioButton* m_portNamesInside = nullptr;
    QRadioButton* m_portNamesOutside = nullptr;
    QLabel* m_image = nullptr;
    QComboBox* m_inside = nullptr;
    QComboBox* m_outside = nullptr;
    QLineEdit* m_description = nullptr;
};
