// The symbol properties window's widgets.

#include "editors/ui/TSymbolPropertiesForm.h"

#include "foundation/ApplicationException.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

/// The size box with its up-down: any text is taken, read as a real number
/// ("," may stand for the decimal point) and truncated into the range.
class StepSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // A whole number of steps comes out whatever is typed: "12,7" gives 12, "250" gives 100 and
    // "-3" gives 0 with the range of 0 to 100 set below.
    int valueFromText(const QString& text) const override {
        const double value = parseReal(toStdString(text));
        // Truncating comes before clamping, so the fraction is already gone when the limits are
        // compared.
        return std::clamp(truncateToInt(value), minimum(), maximum());
    }
    // The stock validator would refuse letters and a decimal point while typing. Accepting
    // everything lets such text reach `valueFromText`, which does the correcting.
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
};

/// A check box over two exclusive radio buttons that it enables.
QGroupBox* labelGroup(QWidget* parent, const char* title, QCheckBox*& box, QRadioButton*& first,
                      QRadioButton*& second, const char* firstText, const char* secondText) {
    // The group box has no title of its own, as the check box carries it. The three pointers are
    // references to the form's members and are set here; the group owns the widgets as their Qt
    // parent.
    auto* group = new QGroupBox(parent);
    auto* layout = new QVBoxLayout(group);
    box = new QCheckBox(title, group);
    first = new QRadioButton(firstText, group);
    second = new QRadioButton(secondText, group);
    // Each call makes its own button group, so choosing in one pair leaves the other pairs alone.
    auto* buttons = new QButtonGroup(group);
    buttons->addButton(first);
    buttons->addButton(second);
    layout->addWidget(box);
    layout->addWidget(first);
    layout->addWidget(second);
    return group;
}

} // namespace

// Builds both pages and the buttons first and connects the change signals last. The controls hold
// no block or port until `setup` fills them.
TSymbolPropertiesForm::TSymbolPropertiesForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("SymbolPropertiesForm");
    setWindowTitle("Properties");
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName("NameEdit");
    // The name is only shown: `readControls` does not take it back.
    m_name->setEnabled(false);
    nameRow->addRow("Name", m_name);
    layout->addLayout(nameRow);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName("MainPageControl");
    layout->addWidget(m_pages, 1);

    // Block page.
    auto* blockTabs = new QTabWidget;
    blockTabs->setObjectName("BlockPageControl");
    auto* dimensions = new QWidget;
    auto* form = new QFormLayout(dimensions);
    m_width = new StepSpinBox(dimensions);
    m_width->setObjectName("Edit1");
    m_height = new StepSpinBox(dimensions);
    m_height->setObjectName("Edit2");
    // The boxes count steps of 16, not units: 5 stands for 80, and the upper limit of 100 for
    // 1600.
    for (QSpinBox* box : {m_width, m_height}) {
        box->setRange(0, 100);
    }
    form->addRow("Width", m_width);
    form->addRow("Height", m_height);
    m_allowResize = new QCheckBox("Allow Resize", dimensions);
    m_allowResize->setObjectName("AllowResize");
    m_constrain = new QCheckBox("Constrain Proportions", dimensions);
    m_constrain->setObjectName("ConstrainProp");
    form->addRow(m_allowResize);
    form->addRow(m_constrain);
    m_grid = new QComboBox(dimensions);
    m_grid->setObjectName("GridBox");
    m_grid->setEditable(true);
    // Without this, pressing Enter on a typed size would add it to the list, which is to hold just
    // the sizes of `gridSizes`.
    m_grid->setInsertPolicy(QComboBox::NoInsert);
    for (int size : SymbolPropertiesState::gridSizes) {
        m_grid->addItem(QString::number(size));
    }
    form->addRow("Grid Size", m_grid);
    blockTabs->addTab(dimensions, "Block");
    auto* display = new QWidget;
    auto* displayLayout = new QVBoxLayout(display);
    displayLayout->addWidget(labelGroup(display, "Display name", m_showName, m_nameAbove, m_nameBelow,
                                        "Above block", "Below block"));
    displayLayout->addWidget(labelGroup(display, "Display block name", m_showBlockName, m_blockNameAbove,
                                        m_blockNameBelow, "Above block", "Below block"));
    displayLayout->addWidget(labelGroup(display, "Display port names", m_showPortNames, m_portNamesInside,
                                        m_portNamesOutside, "Inside block", "Outside block"));
    m_showName->setObjectName("ShowNameBox");
    m_showBlockName->setObjectName("ShowBlockNameBox");
    m_showPortNames->setObjectName("ShowPortNamesBox");
    blockTabs->addTab(display, "Display");
    // The block tabs must be added first: `fillControls` picks page 0 for a block and page 1 for a
    // port.
    m_pages->addWidget(blockTabs);

    // Port page.
    auto* portTabs = new QTabWidget;
    portTabs->setObjectName("PortPageControll");
    auto* portPage = new QWidget;
    auto* portLayout = new QHBoxLayout(portPage);
    m_image = new QLabel(portPage);
    m_image->setObjectName("Image1");
    m_image->setFixedSize(160, 160);
    portLayout->addWidget(m_image);
    auto* symbols = new QFormLayout;
    m_inside = new QComboBox(portPage);
    m_inside->setObjectName("symInsideBox");
    // The position in the list is the value: `insideIndex` and `insideSymbol` both go by it, so
    // the items must stay in the order of `insideItems`. The outside box works alike.
    for (const char* item : SymbolPropertiesState::insideItems) {
        m_inside->addItem(item);
    }
    m_outside = new QComboBox(portPage);
    m_outside->setObjectName("symOutsideBox");
    for (const char* item : SymbolPropertiesState::outsideItems) {
        m_outside->addItem(item);
    }
    m_description = new QLineEdit(portPage);
    m_description->setObjectName("PortDescriptionEdit");
    symbols->addRow(new QLabel("Port Symbols"));
    symbols->addRow("Inside", m_inside);
    symbols->addRow("Outside", m_outside);
    symbols->addRow("Description", m_description);
    portLayout->addLayout(symbols);
    portTabs->addTab(portPage, "Display");
    m_pages->addWidget(portTabs);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    QPushButton* applyButton = buttons->addButton("Apply", QDialogButtonBox::ApplyRole);
    applyButton->setObjectName("ApplyButton");
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelButton");
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &TSymbolPropertiesForm::OkButtonClick);
    connect(applyButton, &QPushButton::clicked, this, &TSymbolPropertiesForm::ApplyButtonClick);
    connect(cancel, &QPushButton::clicked, this, &TSymbolPropertiesForm::CancelButtonClick);

    // The lambda takes no argument, so Qt drops the one the signal carries. Connected straight to
    // `changed`, the bool of `toggled` would arrive as `size`. Connecting starts only here because
    // adding the first item to a combo box already signals a change, and `changed` touches
    // controls of both pages.
    auto note = [this](bool size) { return [this, size] { changed(size); }; };
    connect(m_width, &QSpinBox::valueChanged, this, note(true));
    connect(m_height, &QSpinBox::valueChanged, this, note(true));
    for (QCheckBox* box : {m_allowResize, m_constrain, m_showName, m_showBlockName, m_showPortNames}) {
        connect(box, &QCheckBox::toggled, this, note(false));
    }
    // Moving the choice within a pair toggles both buttons, so one click calls `changed` twice.
    for (QRadioButton* button : {m_nameAbove, m_nameBelow, m_blockNameAbove, m_blockNameBelow,
                                 m_portNamesInside, m_portNamesOutside}) {
        connect(button, &QRadioButton::toggled, this, note(false));
    }
    // The box is editable, so this signal covers typed sizes as well as picked ones.
    connect(m_grid, &QComboBox::currentTextChanged, this, note(false));
    connect(m_inside, &QComboBox::currentIndexChanged, this, note(false));
    connect(m_outside, &QComboBox::currentIndexChanged, this, note(false));
    // Unlike `textChanged`, `textEdited` stays silent when `fillControls` sets the text.
    connect(m_description, &QLineEdit::textEdited, this, note(false));
}

TSymbolPropertiesForm::~TSymbolPropertiesForm() = default;

void TSymbolPropertiesForm::setup(Block* block, Port* port, SymbolEditor* editor) {
    // When the state answers false, the controls are left as they are, with whatever has been
    // entered in them.
    if (m_state.setup(block, port, editor)) {
        fillControls();
    }
}

void TSymbolPropertiesForm::editorClosed(SymbolEditor* editor) {
    // The null test matters when the state has no editor either: the two would compare equal and
    // the window would hide.
    if (editor != nullptr && editor == m_state.getEditor()) {
        hide();
    }
    // The state hears of every closed editor, not just the one shown, and only after the
    // comparison above has used its current one.
    m_state.editorClosed(editor);
}

void TSymbolPropertiesForm::showWindow() {
    show();
    // A window that is already visible is not brought forward by `show` alone.
    raise();
}

// Copies the state's values into the controls of the page they belong to; the other page keeps its
// old contents.
void TSymbolPropertiesForm::fillControls() {
    // Setting the controls below fires their change signals. The flag makes `changed` stop early,
    // so that filling does not count as an edit.
    m_filling = true;
    const SymbolPropertiesValues& v = m_state.values;
    m_name->setText(toQString(v.name));
    m_pages->setCurrentIndex(v.portPage ? 1 : 0);
    if (v.portPage) {
        m_inside->setCurrentIndex(v.insideIndex);
        m_outside->setCurrentIndex(v.outsideIndex);
        m_description->setText(toQString(v.description));
    } else {
        m_grid->setCurrentIndex(v.gridIndex);
        // Selecting an item overwrites the edit text, so the text goes in second and is what stays
        // visible.
        m_grid->setEditText(toQString(v.gridText));
        m_allowResize->setChecked(v.allowResize);
        m_constrain->setEnabled(v.constrainEnabled);
        m_constrain->setChecked(v.constrainProportions);
        m_width->setValue(v.widthSteps);
        m_height->setValue(v.heightSteps);
        // In each pair below just the wanted button is checked, and its exclusive group clears the
        // other. Mind the opposite senses: `nameBelow` true means below, `blockNameAbove` true
        // means above.
        m_showName->setChecked(v.showName);
        (v.nameBelow ? m_nameBelow : m_nameAbove)->setChecked(true);
        (v.blockNameAbove ? m_blockNameAbove : m_blockNameBelow)->setChecked(true);
        m_showBlockName->setChecked(v.showBlockName);
        m_showPortNames->setChecked(v.showPortNames);
        (v.portNamesInside ? m_portNamesInside : m_portNamesOutside)->setChecked(true);
    }
    m_filling = false;
    // A box that already had its new value sent no signal, so the enabling is brought up to date
    // here in any case.
    updateEnabling();
    // No drawing took place during filling, as `changed` returned early; the preview is made once
    // from the finished controls.
    if (v.portPage) {
        drawPortPreview();
    }
}

// Reads both pages, whichever is shown. The grid size travels as text, so that a typed one is kept
// too.
void TSymbolPropertiesForm::readControls() {
    SymbolPropertiesValues& v = m_state.values;
    v.widthSteps = m_width->value();
    v.heightSteps = m_height->value();
    v.allowResize = m_allowResize->isChecked();
    v.constrainProportions = m_constrain->isChecked();
    v.gridText = toStdString(m_grid->currentText());
    v.showName = m_showName->isChecked();
    v.nameBelow = m_nameBelow->isChecked();
    v.showBlockName = m_showBlockName->isChecked();
    v.blockNameAbove = m_blockNameAbove->isChecked();
    v.showPortNames = m_showPortNames->isChecked();
    v.portNamesInside = m_portNamesInside->isChecked();
    v.insideIndex = m_inside->currentIndex();
    v.outsideIndex = m_outside->currentIndex();
    v.description = toStdString(m_description->text());
}

void TSymbolPropertiesForm::changed(bool size) {
    // This runs even during filling, since it only enables or disables controls.
    updateEnabling();
    if (m_filling) {
        return;
    }
    // For a port the values are read at once, so the state is current when the pin is redrawn. A
    // block's entries stay in the controls until `apply` reads them.
    if (m_state.getPort() != nullptr) {
        readControls();
        drawPortPreview();
    }
    if (size) {
        m_state.sizeEdited();
    } else {
        m_state.controlChanged();
    }
}

// Only the enabling changes. A disabled radio button keeps its check, so the earlier choice is
// back when its box is ticked again.
void TSymbolPropertiesForm::updateEnabling() {
    m_constrain->setEnabled(m_allowResize->isChecked());
    m_nameAbove->setEnabled(m_showName->isChecked());
    m_nameBelow->setEnabled(m_showName->isChecked());
    m_blockNameAbove->setEnabled(m_showBlockName->isChecked());
    m_blockNameBelow->setEnabled(m_showBlockName->isChecked());
    m_portNamesInside->setEnabled(m_showPortNames->isChecked());
    m_portNamesOutside->setEnabled(m_showPortNames->isChecked());
}

void TSymbolPropertiesForm::drawPortPreview() {
    // The size matches the fixed 160 by 160 label. A new `QImage` has undefined pixels, hence the
    // fill.
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the canvas before the image is converted to a pixmap.
        QtCanvas canvas(&image);
        m_state.drawPortPreview(canvas, SymbolPropertiesState::insideSymbol(m_inside->currentIndex()),
                                SymbolPropertiesState::outsideSymbol(m_outside->currentIndex()));
    }
    m_image->setPixmap(QPixmap::fromImage(image));
}

bool TSymbolPropertiesForm::apply() {
    try {
        // Reading stands inside the try block, so an `ApplicationException` from it is shown just
        // like one from the state's own `apply`.
        readControls();
        return m_state.apply();
    } catch (const ApplicationException& e) {
        showMessageBox(e.message, "Error", MB_OK | MB_ICONERROR);
        return false;
    }
}

void TSymbolPropertiesForm::OkButtonClick() {
    // After a failure the window stays open with the entries, ready to be corrected.
    if (apply()) {
        hide();
    }
}

void TSymbolPropertiesForm::ApplyButtonClick() {
    // The result is not needed, because the window stays open either way.
    apply();
}

void TSymbolPropertiesForm::CancelButtonClick() {
    m_state.cancel();
    hide();
}
