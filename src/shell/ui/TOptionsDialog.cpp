// The Options dialog.

#include "shell/ui/TOptionsDialog.h"

#include "foundation/ApplicationException.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

/// A whole-number box. It keeps every key typed, as a plain edit does; OK
/// checks the text against the range and names the box when it refuses it.
QLineEdit* rangedBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFixedWidth(100);
    return box;
}

// The order of the items is part of the logic: the change handlers cast the index straight to
// SizeUnit, so 0, 1 and 2 have to match that enum's pixels, inches and cm.
QComboBox* unitBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems({"pixels", "inches", "cm"});
    return box;
}

/// A box with its unit label after it.
QWidget* withUnit(QWidget* parent, QWidget* box, QWidget* unit) {
    // The layout makes the row the parent of both widgets, whatever parent they were created with.
    // The stretch at the end keeps them together at the left.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    layout->addWidget(unit);
    layout->addStretch();
    return row;
}

} // namespace

// Builds both pages and the buttons, and connects the signals last. The boxes stay empty until
// setup is called, so that must come before the dialog is shown.
TOptionsDialog::TOptionsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("OptionsDialog");
    setWindowTitle("Options");

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setStyleSheet("QTabBar::tab { min-width: 120px; }");

    auto* general = new QWidget(PageControl1);
    general->setObjectName("GeneralSheet");
    auto* generalForm = new QFormLayout(general);
    SimulatorSizeEdit = rangedBox(general, "SimulatorSizeEdit");
    UndoSizeEdit = rangedBox(general, "UndoSizeEdit");
    SaveFilesEdit = rangedBox(general, "SaveFilesEdit");
    OpenLastProjectBox = new QCheckBox("Open last project when Quenta starts", general);
    OpenLastProjectBox->setObjectName("OpenLastProjectBox");
    generalForm->addRow("Maximum signals data buffer size",
                        withUnit(general, SimulatorSizeEdit, new QLabel("MB", general)));
    generalForm->addRow("Maximum undo stack size",
                        withUnit(general, UndoSizeEdit, new QLabel("KB", general)));
    // A count has no unit, so an empty widget takes the label's place.
    generalForm->addRow("Minimum files in common save dialog",
                        withUnit(general, SaveFilesEdit, new QWidget(general)));
    generalForm->addRow(OpenLastProjectBox);
    // This page gets index 0 and the schematic page index 1. OkButtonClick selects pages by these
    // numbers, so the order of the two addTab calls matters.
    PageControl1->addTab(general, "General");

    auto* schematicSheet = new QWidget(PageControl1);
    schematicSheet->setObjectName("SchematicSheet");
    auto* sheetLayout = new QVBoxLayout(schematicSheet);
    auto* group = new QGroupBox("Default properties for new schematics", schematicSheet);
    group->setObjectName("GroupBox1");
    auto* groupForm = new QFormLayout(group);
    WidthEdit = new QLineEdit(group);
    WidthEdit->setObjectName("WidthEdit");
    WidthUnitBox = unitBox(group, "WidthUnitBox");
    HeightEdit = new QLineEdit(group);
    HeightEdit->setObjectName("HeightEdit");
    HeightUnitBox = unitBox(group, "HeightUnitBox");
    GridSizeEdit = rangedBox(group, "GridSizeEdit");
    AlignPortsBox = new QCheckBox("Align ports vertically with blocks", group);
    AlignPortsBox->setObjectName("AlignPortsBox");
    AutoValueBox = new QCheckBox("Add and remove Value blocks automatically", group);
    AutoValueBox->setObjectName("AutoValueBox");
    groupForm->addRow("Width", withUnit(group, WidthEdit, WidthUnitBox));
    groupForm->addRow("Height", withUnit(group, HeightEdit, HeightUnitBox));
    groupForm->addRow("Grid Size", withUnit(group, GridSizeEdit, new QWidget(group)));
    groupForm->addRow(AlignPortsBox);
    groupForm->addRow(AutoValueBox);
    sheetLayout->addWidget(group);
    sheetLayout->addStretch();
    PageControl1->addTab(schematicSheet, "Schematic Editor");

    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    resize(472, 392);

    // OK goes to the dialog's own handler and not to accept, since the entries may be refused.
    connect(OkButton, &QPushButton::clicked, this, &TOptionsDialog::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Filling a combo box already changes its index. Connecting only now keeps the unit handlers
    // from running during construction, before the model has been set up.
    connect(WidthUnitBox, &QComboBox::currentIndexChanged, this, &TOptionsDialog::WidthUnitBoxChange);
    connect(HeightUnitBox, &QComboBox::currentIndexChanged, this, &TOptionsDialog::HeightUnitBoxChange);
}

// The model must be loaded before fill, which takes every value from it. Whatever the boxes held
// before is overwritten.
void TOptionsDialog::setup(Options& options) {
    m_model.setup(options);
    fill();
}

// Copies the boxes into the model as typed, without checking. The number boxes stay text, so that
// check can judge exactly what the user entered.
void TOptionsDialog::read() {
    m_model.simulatorSize = toStdString(SimulatorSizeEdit->text());
    m_model.undoSize = toStdString(UndoSizeEdit->text());
    m_model.saveFiles = toStdString(SaveFilesEdit->text());
    m_model.openLastProject = OpenLastProjectBox->isChecked();
    m_model.width = toStdString(WidthEdit->text());
    m_model.height = toStdString(HeightEdit->text());
    m_model.gridSize = toStdString(GridSizeEdit->text());
    m_model.alignPorts = AlignPortsBox->isChecked();
    m_model.autoValue = AutoValueBox->isChecked();
}

void TOptionsDialog::fill() {
    // A record holding a number outside a box's range shows the nearest
    // allowed one, and OK stores that.
    using Model = OptionsDialogModel;
    // Text that is not a whole number, or is too big for an int, reads as 0 and is then clamped
    // too. With a range of 1 to 100, "500" shows as "100", "42" stays "42" and "abc" becomes 0 and
    // shows as "1".
    auto ranged = [](const std::string& text, int low, int high) {
        return QString::number(std::clamp(QString::fromStdString(text).toInt(), low, high));
    };
    SimulatorSizeEdit->setText(ranged(m_model.simulatorSize, Model::minBufferMegabytes, Model::maxBufferMegabytes));
    UndoSizeEdit->setText(ranged(m_model.undoSize, Model::minUndoKilobytes, Model::maxUndoKilobytes));
    SaveFilesEdit->setText(ranged(m_model.saveFiles, Model::minSaveFiles, Model::maxSaveFiles));
    OpenLastProjectBox->setChecked(m_model.openLastProject);
    // Width and height are shown as the model gives them, without clamping to a whole number: in
    // inches or cm they may have a fraction.
    WidthEdit->setText(toQString(m_model.width));
    HeightEdit->setText(toQString(m_model.height));
    GridSizeEdit->setText(ranged(m_model.gridSize, Model::minGridSize, Model::maxGridSize));
    AlignPortsBox->setChecked(m_model.alignPorts);
    AutoValueBox->setChecked(m_model.autoValue);
}

// The steps depend on each other: read brings the model up to date, check judges it, ok applies
// it, and only then does the dialog close.
void TOptionsDialog::OkButtonClick() {
    read();
    // A refused box keeps the dialog open with the focus on it.
    if (const std::optional<OptionsDialogModel::Refusal> refusal = m_model.check()) {
        using Field = OptionsDialogModel::Field;
        // The refused field's number is used as the index, so this order has to follow the Field
        // enum: a value of 3, for example, picks WidthEdit. A new field needs its place in both.
        QLineEdit* const boxes[] = {SimulatorSizeEdit, UndoSizeEdit, SaveFilesEdit,
                                    WidthEdit,         HeightEdit,   GridSizeEdit};
        QLineEdit* box = boxes[static_cast<int>(refusal->field)];
        // The three schematic fields live on page 1, the others on page 0. The page is switched
        // first, so that the refused box is already in view behind the error message.
        PageControl1->setCurrentIndex(refusal->field == Field::Width || refusal->field == Field::Height ||
                                              refusal->field == Field::GridSize
                                          ? 1
                                          : 0);
        showError(refusal->message);
        // Done after the error box has closed, because that box takes the focus while it is open.
        // With the text selected, the next key typed replaces it.
        box->setFocus();
        box->selectAll();
        return;
    }
    try {
        m_model.ok();
    } catch (const ApplicationException& e) {
        showError(e);
        // Returning without accept keeps the dialog and its entries, so the user can correct them
        // or cancel.
        return;
    }
    accept();
}

void TOptionsDialog::WidthUnitBoxChange(int index) {
    // Takes over what was typed since the model was last updated. Without this the unit change
    // would work on an old value, and the line that refills the box would wipe out the user's
    // entry.
    m_model.width = toStdString(WidthEdit->text());
    // The cast relies on the index being 0 to 2. Qt reports -1 for a box without a selection,
    // which does not arise here because the items are never cleared.
    m_model.setWidthUnit(SizeUnit(index));
    WidthEdit->setText(toQString(m_model.width));
}

// Works as for the width but on its own: the two units are independent, so a width in inches can
// stand beside a height in cm.
void TOptionsDialog::HeightUnitBoxChange(int index) {
    m_model.height = toStdString(HeightEdit->text());
    m_model.setHeightUnit(SizeUnit(index));
    HeightEdit->setText(toQString(m_model.height));
}
