// The properties window of the schematic tabs.

#include "editors/ui/TPropertiesForm.h"

#include "foundation/ApplicationException.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtText.h"
#include "simulation/ui/TQuentaGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Hands the widget back with its own type, so that a control can be created, named and stored in
// one expression. The object name is also what Qt's `findChild` searches by.
template <typename Widget> Widget* named(Widget* widget, const char* objectName) {
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

// Plain text keeps Qt from reading a caption as rich text. This matters for the labels that
// `showValues` later fills from the state, where a `<` must appear as itself.
QLabel* label(const char* text, QWidget* parent) {
    auto* caption = new QLabel(QString::fromUtf8(text), parent);
    caption->setTextFormat(Qt::PlainText);
    return caption;
}

/// Checks one of a pair, or neither: an exclusive group cannot be emptied.
void checkPair(QButtonGroup* group, QRadioButton* first, bool firstChecked, QRadioButton* second,
               bool secondChecked) {
    // With both flags false, an exclusive group would ignore the unchecking of its checked button,
    // and the previous choice would stay on screen.
    group->setExclusive(false);
    first->setChecked(firstChecked);
    second->setChecked(secondChecked);
    // Back on before the user's next click, so that choosing one button clears the other again.
    // Turning it on checks nothing by itself, so an empty pair stays empty.
    group->setExclusive(true);
}

// `QLineEdit::setText` moves the cursor to the end and drops the selection and the undo history
// even for an equal text. Skipping equal texts lets `showValues` run as often as it likes without
// disturbing a field in use.
void setTextKeepingCursor(QLineEdit* edit, const std::string& text) {
    const QString shown = toQString(text);
    if (edit->text() != shown) {
        edit->setText(shown);
    }
}

// Rebuilds the list from nothing, which also loses its selection. A `selected` outside the list,
// such as -1, leaves no row chosen.
void setItems(QListWidget* list, const std::vector<std::string>& items, int selected) {
    list->clear();
    for (const std::string& item : items) {
        list->addItem(toQString(item));
    }
    if (selected >= 0 && selected < list->count()) {
        list->setCurrentRow(selected);
    }
}

} // namespace

// Builds all controls once and connects them to `m_state`, which holds the values being edited.
// From then on handlers write user input into the state, and `showValues` copies the state back
// into the controls; the pages are never rebuilt for another element, only refilled.
TPropertiesForm::TPropertiesForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_nameEdit(named(new QLineEdit(this), "NameEdit")),
      m_mainPageControl(named(new QStackedWidget(this), "MainPageControl")),
      m_okButton(named(new QPushButton("OK", this), "OkButton")),
      m_applyButton(named(new QPushButton("Apply", this), "ApplyButton")),
      m_cancelButton(named(new QPushButton("Cancel", this), "CancelButton")) {
    setObjectName("PropertiesForm");
    setWindowTitle("Properties");
    // Not modal, so the schematic stays usable while the window is open. The shown element can
    // therefore change or go away at any time, which `setup`, `frameClosed` and
    // `schematicReloaded` deal with.
    setModal(false);
    setSizeGripEnabled(true);
    // The form's "Tahoma" 8 point is the system sans-serif font at 11 pixels.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    setFont(font);
    resize(465, 356);

    // The name row stands outside the stacked pages, so one edit serves whichever page is current.
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(named(label("Name", this), "StaticText1"));
    nameRow->addWidget(m_nameEdit, 1);

    m_ciPage = makeInstancePage();
    m_portPage = makePortPage();
    m_schemPage = makeSchematicPage();
    m_connPage = makeConnectionPage();
    // Shown when there is nothing to edit; the stack always needs some page to be current.
    m_emptyPage = new QWidget(m_mainPageControl);
    for (QWidget* page : {m_ciPage, m_portPage, m_schemPage, m_connPage, m_emptyPage}) {
        m_mainPageControl->addWidget(page);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {m_okButton, m_applyButton, m_cancelButton}) {
        // An auto-default button takes over Enter when it has the focus. With that off for all
        // three, Enter in a field goes to the one default button, OK.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    m_okButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(m_mainPageControl, 1);
    layout->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, &TPropertiesForm::OkButtonClick);
    connect(m_applyButton, &QPushButton::clicked, this, &TPropertiesForm::ApplyButtonClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &TPropertiesForm::CancelButtonClick);
    // `textEdited` comes only from the user's typing, not from `setText`, so filling the field in
    // `showValues` does not write back into the state.
    connect(m_nameEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.setName(toStdString(text)); });

    // Lets the state take the window out of the way and bring it back. The call with false notes
    // whether the window was visible, and the call with true shows it only in that case, so a
    // hidden window does not pop up. The calls must alternate: a second false in a row would find
    // the window already hidden and note that instead.
    m_state.showWindow = [this](bool show) {
        if (!show) {
            m_visibleBeforeQuestion = isVisible();
            hide();
        } else if (m_visibleBeforeQuestion) {
            this->show();
        }
    };
    // Brings the controls into line with the state's initial values before the window is first
    // shown.
    showValues();
}

TPropertiesForm::~TPropertiesForm() = default;

// Builds the page for a block instance: the display switches on one tab, the constants on the
// other. Changes go into `m_state` at once but reach the schematic's element only through `apply`.
QWidget* TPropertiesForm::makeInstancePage() {
    auto* page = named(new QWidget(m_mainPageControl), "CiPage");
    auto* tabs = named(new QTabWidget(page), "CiPageControl");
    // Both pages start without a parent; `addTab` makes the tab widget their owner.
    auto* display = named(new QWidget, "DisplayPage");
    auto* constants = named(new QWidget, "ConstantsPage");
    tabs->addTab(display, "Display");
    tabs->addTab(constants, "Constants");
    (new QVBoxLayout(page))->addWidget(tabs);

    m_overridePropertiesBox =
        named(new QCheckBox("Override block default display properties", display), "OverridePropertiesBox");
    m_showNameBox = named(new QCheckBox("Display name", display), "ShowNameBox");
    m_nameAboveButton = named(new QRadioButton("Above block", display), "NameAboveButton");
    m_nameBelowButton = named(new QRadioButton("Below block", display), "NameBelowButton");
    m_showBlockNameBox = named(new QCheckBox("Display block name", display), "ShowBlockNameBox");
    m_blockNameAboveButton = named(new QRadioButton("Above block", display), "BlockNameAboveButton");
    m_blockNameBelowButton = named(new QRadioButton("Below block", display), "BlockNameBelowButton");
    m_showPortNamesBox = named(new QCheckBox("Display port names", display), "ShowPortNamesBox");
    m_portNamesInsideButton = named(new QRadioButton("Inside block", display), "PortNamesInsideButton");
    m_portNamesOutsideButton = named(new QRadioButton("Outside block", display), "PortNamesOutsideButton");

    auto* grid = new QGridLayout(display);
    grid->addWidget(m_overridePropertiesBox, 0, 0, 1, 3);
    // Entry i fills grid row i + 1, below the override box, and button group i. `showValues`
    // addresses the groups by these numbers: 0 for the name, 1 for the block name, 2 for the port
    // names, so the order here must match.
    const struct {
        QCheckBox* box;
        QRadioButton* first;
        QRadioButton* second;
    } rows[3] = {{m_showNameBox, m_nameAboveButton, m_nameBelowButton},
                 {m_showBlockNameBox, m_blockNameAboveButton, m_blockNameBelowButton},
                 {m_showPortNamesBox, m_portNamesInsideButton, m_portNamesOutsideButton}};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(rows[i].box, i + 1, 0);
        grid->addWidget(rows[i].first, i + 1, 1);
        grid->addWidget(rows[i].second, i + 1, 2);
        // All six radio buttons have the same parent, and without groups Qt would let only one of
        // the six be checked. A group for each pair keeps the three choices independent.
        m_radioGroups[i] = new QButtonGroup(display);
        m_radioGroups[i]->addButton(rows[i].first);
        m_radioGroups[i]->addButton(rows[i].second);
    }
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(3, 1);

    // Connects a button to a change of the state. `clicked` is not emitted by `setChecked`, so
    // `showValues` sets the buttons without triggering this. The change runs before
    // `showEnabling`, which reads the new value to decide which controls are usable.
    const auto clicked = [this](QAbstractButton* button, auto change) {
        connect(button, &QAbstractButton::clicked, this, [this, change](bool checked) {
            change(checked);
            showEnabling();
        });
    };
    clicked(m_overridePropertiesBox, [this](bool on) { m_state.setOverrideDisplay(on); });
    clicked(m_showNameBox, [this](bool on) { m_state.setShowName(on); });
    clicked(m_showBlockNameBox, [this](bool on) { m_state.setShowBlockName(on); });
    clicked(m_showPortNamesBox, [this](bool on) { m_state.setShowPortNames(on); });
    // The checked flag is ignored for radio buttons: a click on one always selects it, so which
    // button was clicked is the whole answer.
    clicked(m_nameAboveButton, [this](bool) { m_state.setNameAbove(true); });
    clicked(m_nameBelowButton, [this](bool) { m_state.setNameAbove(false); });
    clicked(m_blockNameAboveButton, [this](bool) { m_state.setBlockNameAbove(true); });
    clicked(m_blockNameBelowButton, [this](bool) { m_state.setBlockNameAbove(false); });
    clicked(m_portNamesInsideButton, [this](bool) { m_state.setPortNamesInside(true); });
    clicked(m_portNamesOutsideButton, [this](bool) { m_state.setPortNamesInside(false); });

    m_constantsGrid = named(new TQuentaGrid(constants), "ConstantsGrid");
    m_constantsGrid->setColumnCount(2);
    m_constantsGrid->setColumnWidth(0, 153);
    m_constantsGrid->setColumnWidth(1, 264);
    m_constantsGrid->verticalHeader()->setDefaultSectionSize(20);
    // Row 0 holds the headings that `showValues` writes, so the constant with index i sits in row
    // i + 1.
    m_constantsGrid->setFixedRows(1);
    m_constantsGrid->setFirstEditable(1);
    m_constantsGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Sends the grid's key presses through `eventFilter`, which treats Enter specially.
    m_constantsGrid->installEventFilter(this);
    (new QVBoxLayout(constants))->addWidget(m_constantsGrid);
    // Unlike `clicked` and `textEdited`, `cellChanged` also fires when the program sets a cell,
    // which is why `showValues` blocks the grid's signals. The heading row, the name column and a
    // disabled grid are left out. An edit in row 1 changes constant 0. The signal gives the row
    // first, while `cell` takes the column first.
    connect(m_constantsGrid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (column == 1 && row >= 1 && m_constantsGrid->isEnabled()) {
            m_state.setConstantValue(std::size_t(row - 1), toStdString(m_constantsGrid->cell(1, row)));
        }
    });
    return page;
}

// Builds the page for a port: its base type and its dimensions. `showValues` hides the type box
// and the whole dimensions group when the state says that they do not apply, leaving just the text
// above them.
QWidget* TPropertiesForm::makePortPage() {
    auto* page = named(new QWidget(m_mainPageControl), "PortPage");
    auto* tabs = named(new QTabWidget(page), "PortPageControl");
    auto* typePage = named(new QWidget, "TypePage");
    tabs->addTab(typePage, "Type");
    (new QVBoxLayout(page))->addWidget(tabs);

    // The caption is only a start value; `showValues` replaces it with the state's text, which may
    // be long enough to need wrapping.
    m_typeText = named(label("Base Type", typePage), "TypeText");
    m_typeText->setWordWrap(true);
    m_typeBox = named(new QComboBox(typePage), "TypeBox");
    // The position in this list is the type's index in both directions: `setTypeIndex` receives it
    // and `typeIndex` selects by it. The items must therefore be added in the order given, with
    // none left out.
    for (const std::string& item : SchematicProperties::typeItems()) {
        m_typeBox->addItem(toQString(item));
    }
    m_dimensionsBox = named(new QGroupBox("Dimensions", typePage), "DimensionsBox");
    // These three need no button group: as the only radio buttons in the group box, they exclude
    // each other through their common parent.
    m_singleButton = named(new QRadioButton("Single", m_dimensionsBox), "SingleButton");
    m_vectorButton = named(new QRadioButton("Vector", m_dimensionsBox), "VectorButton");
    m_matrixButton = named(new QRadioButton("Matrix", m_dimensionsBox), "MatrixButton");
    m_vectorEdit = named(new QLineEdit("1", m_dimensionsBox), "VectorEdit");
    m_matrix1Edit = named(new QLineEdit("1", m_dimensionsBox), "Matrix1Edit");
    m_matrix2Edit = named(new QLineEdit("1", m_dimensionsBox), "Matrix2Edit");
    auto* dims = new QGridLayout(m_dimensionsBox);
    dims->addWidget(m_singleButton, 0, 0);
    dims->addWidget(m_vectorButton, 1, 0);
    dims->addWidget(m_vectorEdit, 1, 1);
    dims->addWidget(m_matrixButton, 2, 0);
    dims->addWidget(m_matrix1Edit, 2, 1);
    dims->addWidget(label("x", m_dimensionsBox), 2, 2);
    dims->addWidget(m_matrix2Edit, 2, 3);
    dims->setColumnStretch(4, 1);

    auto* layout = new QGridLayout(typePage);
    layout->addWidget(m_typeText, 0, 0, 1, 2);
    layout->addWidget(m_typeBox, 1, 0);
    layout->addWidget(m_dimensionsBox, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);

    // `activated` is emitted for a choice by the user, not for `setCurrentIndex`, so showing a
    // port's type does not count as a change.
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) { m_state.setTypeIndex(index); });
    const struct {
        QRadioButton* button;
        TypeDimensions dimensions;
    } choices[3] = {{m_singleButton, TypeDimensions::Single},
                    {m_vectorButton, TypeDimensions::Vector},
                    {m_matrixButton, TypeDimensions::Matrix}};
    for (const auto& choice : choices) {
        // The dimensions are copied into the handler, because `choices` is gone once this method
        // returns.
        connect(choice.button, &QRadioButton::clicked, this, [this, dimensions = choice.dimensions] {
            m_state.setDimensions(dimensions);
            showEnabling();
        });
    }
    // The sizes go to the state as typed, even when empty or no number; nothing is checked while
    // the user is still typing.
    connect(m_vectorEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.setVectorSize(toStdString(text)); });
    connect(m_matrix1Edit, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.setMatrixRows(toStdString(text)); });
    connect(m_matrix2Edit, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.setMatrixColumns(toStdString(text)); });
    return page;
}

// Builds the page for the schematic itself, with tabs for the sheet, the automatic behaviour and
// the port order of its block.
QWidget* TPropertiesForm::makeSchematicPage() {
    auto* page = named(new QWidget(m_mainPageControl), "SchemPage");
    auto* tabs = named(new QTabWidget(page), "SchemPageControl");
    auto* sheet = named(new QWidget, "SheetPage");
    auto* automation = named(new QWidget, "AutomationPage");
    auto* block = named(new QWidget, "BlockPage");
    tabs->addTab(sheet, "Sheet");
    tabs->addTab(automation, "Automation");
    tabs->addTab(block, "Block");
    (new QVBoxLayout(page))->addWidget(tabs);

    // Sheet.
    m_widthEdit = named(new QLineEdit(sheet), "WidthEdit");
    m_widthUnitBox = named(new QComboBox(sheet), "WidthUnitBox");
    m_heightEdit = named(new QLineEdit(sheet), "HeightEdit");
    m_heightUnitBox = named(new QComboBox(sheet), "HeightUnitBox");
    // An item's index is cast straight to `SizeUnit`, and `showValues` casts the unit back to an
    // index. The items must stay in the order of that enum's values.
    for (QComboBox* box : {m_widthUnitBox, m_heightUnitBox}) {
        box->addItems({"pixels", "inches", "cm"});
    }
    m_gridSizeEdit = named(new QLineEdit(sheet), "GridSizeEdit");
    m_frameText = named(label(SchematicProperties::noFrameText, sheet), "FrameText");
    m_browseButton = named(new QPushButton("Browse...", sheet), "BrowseButton");
    m_browseButton->setAutoDefault(false);
    auto* grid = new QGridLayout(sheet);
    grid->addWidget(label("Width", sheet), 0, 0);
    grid->addWidget(m_widthEdit, 0, 1);
    grid->addWidget(m_widthUnitBox, 0, 2);
    grid->addWidget(label("Height", sheet), 1, 0);
    grid->addWidget(m_heightEdit, 1, 1);
    grid->addWidget(m_heightUnitBox, 1, 2);
    grid->addWidget(label("Grid Size", sheet), 2, 0);
    grid->addWidget(m_gridSizeEdit, 2, 1);
    grid->addWidget(label("Frame File", sheet), 3, 0);
    grid->addWidget(m_frameText, 3, 1, 1, 3);
    grid->addWidget(m_browseButton, 4, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(5, 1);

    // Takes the setter as a member pointer, so that one connection serves all three fields. The
    // handler copies the pointer, as the parameter does not outlive the call.
    const auto edited = [this](QLineEdit* edit, void (SchematicProperties::*set)(const std::string&)) {
        connect(edit, &QLineEdit::textEdited, this,
                [this, set](const QString& text) { (m_state.*set)(toStdString(text)); });
    };
    edited(m_widthEdit, &SchematicProperties::setWidth);
    edited(m_heightEdit, &SchematicProperties::setHeight);
    edited(m_gridSizeEdit, &SchematicProperties::setGridSize);
    // The unit goes into the state first, and the width is then read back, so that the field shows
    // the text the state holds under the new unit. The height keeps a unit of its own.
    connect(m_widthUnitBox, &QComboBox::activated, this, [this](int unit) {
        m_state.setWidthUnit(SizeUnit(unit));
        setTextKeepingCursor(m_widthEdit, m_state.values().width);
    });
    connect(m_heightUnitBox, &QComboBox::activated, this, [this](int unit) {
        m_state.setHeightUnit(SizeUnit(unit));
        setTextKeepingCursor(m_heightEdit, m_state.values().height);
    });
    connect(m_browseButton, &QPushButton::clicked, this, [this] {
        // On false the frame text stays as it was, so a browse that brings no change leaves the
        // label alone.
        if (m_state.browseFrame()) {
            m_frameText->setText(toQString(m_state.values().frameText));
        }
    });

    // Automation.
    m_alignPortsBox = named(new QCheckBox("Align ports vertically with blocks", automation), "AlignPortsBox");
    m_autoValueBox =
        named(new QCheckBox("Add and remove Value blocks automatically", automation), "AutoValueBox");
    auto* switches = new QVBoxLayout(automation);
    switches->addWidget(m_alignPortsBox);
    switches->addWidget(m_autoValueBox);
    switches->addStretch(1);
    connect(m_alignPortsBox, &QCheckBox::clicked, this, [this](bool on) { m_state.setAlignPorts(on); });
    connect(m_autoValueBox, &QCheckBox::clicked, this, [this](bool on) { m_state.setAutoValue(on); });

    // Port order of the schematic's block.
    m_inputListBox = named(new QListWidget(block), "InputListBox");
    m_outputListBox = named(new QListWidget(block), "OutputListBox");
    auto* order = new QGridLayout(block);
    // Describes the two port lists by their differences: captions, names, the state's move methods
    // and the vector of items to show. The loop below can then build and connect both in the same
    // way.
    const struct {
        const char* caption;
        QListWidget* list;
        const char* upName;
        const char* downName;
        int (SchematicProperties::*up)(int);
        int (SchematicProperties::*down)(int);
        const std::vector<std::string> PropertiesValues::*items;
    } lists[2] = {{"Input Port Order", m_inputListBox, "InputUpButton", "InputDownButton",
                   &SchematicProperties::moveInputUp, &SchematicProperties::moveInputDown,
                   &PropertiesValues::inputs},
                  {"Output Port Order", m_outputListBox, "OutputUpButton", "OutputDownButton",
                   &SchematicProperties::moveOutputUp, &SchematicProperties::moveOutputDown,
                   &PropertiesValues::outputs}};
    // Each list spans two grid columns with its buttons below: the inputs take columns 0 and 1,
    // the outputs 2 and 3.
    for (int i = 0; i < 2; ++i) {
        const auto& list = lists[i];
        auto* up = named(new QPushButton("Up", block), list.upName);
        auto* down = named(new QPushButton("Down", block), list.downName);
        up->setAutoDefault(false);
        down->setAutoDefault(false);
        order->addWidget(label(list.caption, block), 0, i * 2, 1, 2);
        order->addWidget(list.list, 1, i * 2, 1, 2);
        order->addWidget(up, 2, i * 2);
        order->addWidget(down, 2, i * 2 + 1);
        for (auto [button, move] : {std::pair{up, list.up}, std::pair{down, list.down}}) {
            // Everything the handler needs is copied into it, since `lists` and the loop variables
            // end with this method. The list widget itself lives on as a child of the page.
            connect(button, &QPushButton::clicked, this,
                    [this, widget = list.list, move = move, items = list.items] {
                        // `currentRow` is -1 when nothing is selected, and the move method gets it
                        // unchanged. The row it returns is selected again after the rebuild, which
                        // would otherwise leave the list without a selection.
                        const int row = (m_state.*move)(widget->currentRow());
                        setItems(widget, m_state.values().*items, row);
                    });
        }
    }
    return page;
}

// Connections have nothing to edit, so this page holds a fixed message and `showValues` fills in
// nothing here.
QWidget* TPropertiesForm::makeConnectionPage() {
    auto* page = named(new QWidget(m_mainPageControl), "ConnPage");
    auto* tabs = named(new QTabWidget(page), "PageControl1");
    auto* display = named(new QWidget, "TabSheet1");
    tabs->addTab(display, "Display");
    auto* layout = new QVBoxLayout(display);
    layout->addWidget(label("No properties available for connections.", display));
    layout->addStretch(1);
    (new QVBoxLayout(page))->addWidget(tabs);
    return page;
}

// ---- Showing ----

void TPropertiesForm::setProjectDirectory(const std::string& folder) {
    m_state.setProjectDirectory(folder);
}

void TPropertiesForm::setup(PropertiesHost* controller, Schematic* source, PropertiesFrame* frame,
                            SchematicElement* element) {
    // The state takes the new element first, as `showValues` draws only from the state. The window
    // is not opened here; that is left to the caller.
    m_state.setup(controller, source, frame, element);
    showValues();
}

void TPropertiesForm::frameClosed(PropertiesFrame* frame) {
    // Closing some other frame must not disturb the window. Null is turned away separately, so
    // that it cannot match a `shownFrame` that is null too.
    if (frame == nullptr || frame != m_state.shownFrame()) {
        return;
    }
    // The state lets go of the frame before anything is redrawn, so the controls are refilled from
    // what remains without it.
    m_state.frameClosed(frame);
    hide();
    showValues();
}

void TPropertiesForm::schematicReloaded(Schematic* source) {
    m_state.schematicReloaded(source);
    showValues();
}

void TPropertiesForm::refresh() {
    m_state.refresh();
    showValues();
}

// Copies the whole state into the controls, including those on pages that are not visible, so that
// no page keeps values of an earlier element. It must not change the state while doing so, since
// `v` refers into it. Most setters used here emit no signal that a handler listens to; the
// constants grid is the exception.
void TPropertiesForm::showValues() {
    const PropertiesValues& v = m_state.values();
    setWindowTitle(toQString(v.caption));
    setTextKeepingCursor(m_nameEdit, v.name);
    // Stays the choice for `PropertiesPage::None`.
    QWidget* page = m_emptyPage;
    switch (v.page) {
    case PropertiesPage::Port:
        page = m_portPage;
        break;
    case PropertiesPage::Instance:
        page = m_ciPage;
        break;
    case PropertiesPage::Connection:
        page = m_connPage;
        break;
    case PropertiesPage::Schematic:
        page = m_schemPage;
        break;
    case PropertiesPage::None:
        break;
    }
    m_mainPageControl->setCurrentWidget(page);

    m_overridePropertiesBox->setChecked(v.overrideDisplay);
    m_showNameBox->setChecked(v.showName);
    checkPair(m_radioGroups[0], m_nameAboveButton, v.nameAbove, m_nameBelowButton, v.nameBelow);
    m_showBlockNameBox->setChecked(v.showBlockName);
    checkPair(m_radioGroups[1], m_blockNameAboveButton, v.blockNameAbove, m_blockNameBelowButton,
              v.blockNameBelow);
    m_showPortNamesBox->setChecked(v.showPortNames);
    checkPair(m_radioGroups[2], m_portNamesInsideButton, v.portNamesInside, m_portNamesOutsideButton,
              v.portNamesOutside);
    {
        // Setting a cell can emit `cellChanged`, whose handler would write into the state's
        // constants while the loop reads them. The blocker lasts to the end of this block.
        const QSignalBlocker quiet(m_constantsGrid);
        // One row more than there are constants, for the headings: three constants give four rows,
        // and none gives the headings alone.
        m_constantsGrid->setRowCount(int(v.constants.size()) + 1);
        m_constantsGrid->setCell(0, 0, "Name");
        m_constantsGrid->setCell(1, 0, "Value");
        for (std::size_t i = 0; i < v.constants.size(); ++i) {
            m_constantsGrid->setCell(0, int(i) + 1, toQString(v.constants[i].first));
            m_constantsGrid->setCell(1, int(i) + 1, toQString(v.constants[i].second));
        }
        m_constantsGrid->setEnabled(v.constantsEnabled);
    }

    m_typeText->setText(toQString(v.typeText));
    m_typeBox->setVisible(v.typeControlsShown);
    m_dimensionsBox->setVisible(v.typeControlsShown);
    m_typeBox->setCurrentIndex(v.typeIndex);
    // Qt ignores the unchecking of the checked button in an exclusive set, but checking another
    // one clears it. From Single to Vector, the first call changes nothing, and the second checks
    // Vector and clears Single.
    m_singleButton->setChecked(v.dimensions == TypeDimensions::Single);
    m_vectorButton->setChecked(v.dimensions == TypeDimensions::Vector);
    m_matrixButton->setChecked(v.dimensions == TypeDimensions::Matrix);
    setTextKeepingCursor(m_vectorEdit, v.vectorSize);
    setTextKeepingCursor(m_matrix1Edit, v.matrixRows);
    setTextKeepingCursor(m_matrix2Edit, v.matrixColumns);

    setTextKeepingCursor(m_widthEdit, v.width);
    setTextKeepingCursor(m_heightEdit, v.height);
    m_widthUnitBox->setCurrentIndex(int(v.widthUnit));
    m_heightUnitBox->setCurrentIndex(int(v.heightUnit));
    setTextKeepingCursor(m_gridSizeEdit, v.gridSize);
    m_frameText->setText(toQString(v.frameText));
    m_alignPortsBox->setChecked(v.alignPorts);
    m_autoValueBox->setChecked(v.autoValue);
    // With -1 no port stays selected, so after an Apply the user has to pick a row again before
    // moving it.
    setItems(m_inputListBox, v.inputs, -1);
    setItems(m_outputListBox, v.outputs, -1);
    showEnabling();
}

// Works out which controls are usable from the state, not from the check boxes, so a handler must
// store its change before calling this. It leaves checked marks and texts alone, which makes it
// enough after a click, without the full `showValues`.
void TPropertiesForm::showEnabling() {
    const bool boxes = m_state.labelBoxesEnabled();
    m_showNameBox->setEnabled(boxes);
    m_showBlockNameBox->setEnabled(boxes);
    m_showPortNamesBox->setEnabled(boxes);
    for (QRadioButton* button : {m_nameAboveButton, m_nameBelowButton}) {
        button->setEnabled(m_state.nameButtonsEnabled());
    }
    for (QRadioButton* button : {m_blockNameAboveButton, m_blockNameBelowButton}) {
        button->setEnabled(m_state.blockNameButtonsEnabled());
    }
    for (QRadioButton* button : {m_portNamesInsideButton, m_portNamesOutsideButton}) {
        button->setEnabled(m_state.portNamesButtonsEnabled());
    }
    m_vectorEdit->setEnabled(m_state.vectorEditEnabled());
    m_matrix1Edit->setEnabled(m_state.matrixEditsEnabled());
    m_matrix2Edit->setEnabled(m_state.matrixEditsEnabled());
}

// ---- Buttons ----

bool TPropertiesForm::apply() {
    // An exception from the state passes straight through and skips `showValues`;
    // `applyShowingErrors` makes up for that. Otherwise the controls are refilled whether or not
    // the apply succeeded.
    const bool done = m_state.apply();
    showValues();
    return done;
}

bool TPropertiesForm::applyShowingErrors() {
    try {
        return apply();
    } catch (const ApplicationException& error) {
        // Refilled before the message opens, so that the window behind it already shows what the
        // state holds after the failure.
        showValues();
        showMessageBox(error.message, "Error", MB_OK | MB_ICONERROR);
        return false;
    }
}

void TPropertiesForm::OkButtonClick() {
    // After a failure the window stays open for the user to correct the input. After a success it
    // is only hidden, and the same object serves the next time.
    if (applyShowingErrors()) {
        hide();
    }
}

void TPropertiesForm::ApplyButtonClick() {
    // The result is not needed, as the window stays open either way.
    applyShowingErrors();
}

void TPropertiesForm::CancelButtonClick() {
    // What the user changed and cancelled must not wait for a later OK.
    m_state.revert();
    // The controls outlive the hiding, so without this they would still show the cancelled input
    // when the window opens again.
    showValues();
    hide();
}

void TPropertiesForm::reject() {
    // Qt calls this for Escape and for the title bar's close button, so both drop the pending
    // changes just as Cancel does.
    CancelButtonClick();
}

bool TPropertiesForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the grid moves the focus to OK and goes no further, so the dialog does not press
    // its default button for the same key. A second Enter, now on OK, does press it.
    if (watched == m_constantsGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_okButton->setFocus();
            return true;
        }
    }
    // All other events, and those of other objects, get the dialog's usual treatment.
    return QDialog::eventFilter(watched, event);
}
