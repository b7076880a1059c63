// The Project Settings dialog.

#include "shell/ui/TProjectSettingsDialog.h"

#include "codegen/ui/TGeneratorSettingsFrame.h"
#include "compiler/CodeGenerator.h"
#include "compiler/Compiler.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The box is editable, so its text may be a name that is not in the list. For that reason `read`
// takes the text of the two node boxes and not their index.
QComboBox* nodeBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setMinimumWidth(200);
    return box;
}

} // namespace

// Builds the widgets and leaves the project's values to `setup`. The stack of generator pages runs
// parallel to the items of CodeGeneratorBox: an item's index is used unchanged as its page's
// index, so the two must grow and shrink together.
TProjectSettingsDialog::TProjectSettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ProjectSettingsDialog");
    setWindowTitle("Project Settings");

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    PageControl->setStyleSheet("QTabBar::tab { min-width: 120px; }");

    auto* simulation = new QWidget(PageControl);
    simulation->setObjectName("SimulationSheet");
    auto* simulationForm = new QFormLayout(simulation);
    SimulatorTopLevelBox = nodeBox(simulation, "SimulatorTopLevelBox");
    SampleTimeEdit = new QLineEdit(simulation);
    SampleTimeEdit->setObjectName("SampleTimeEdit");
    simulationForm->addRow("Top-Level Node", SimulatorTopLevelBox);
    simulationForm->addRow("Sample Time (s)", SampleTimeEdit);
    PageControl->addTab(simulation, "Simulation");

    auto* generation = new QWidget(PageControl);
    generation->setObjectName("CodeGenerationSheet");
    auto* generationLayout = new QVBoxLayout(generation);
    auto* generationForm = new QFormLayout;
    CodeGeneratorBox = new QComboBox(generation);
    CodeGeneratorBox->setObjectName("CodeGeneratorBox");
    CodeGeneratorBox->addItem(ProjectSettingsModel::noGenerator);
    CodeGenTopLevelBox = nodeBox(generation, "CodeGenTopLevelBox");
    generationForm->addRow("Code Generator", CodeGeneratorBox);
    generationForm->addRow("Top-Level Node", CodeGenTopLevelBox);
    generationLayout->addLayout(generationForm);
    CodeGeneratorGroup = new QGroupBox("No code generator selected", generation);
    CodeGeneratorGroup->setObjectName("CodeGeneratorGroup");
    auto* groupLayout = new QVBoxLayout(CodeGeneratorGroup);
    CodeGenPageControl = new QStackedWidget(CodeGeneratorGroup);
    CodeGenPageControl->setObjectName("CodeGenPageControl");
    // The empty page 0 pairs with the "None" item added above, so the first generator gets item 1
    // and page 1.
    CodeGenPageControl->addWidget(new QWidget(CodeGenPageControl));
    groupLayout->addWidget(CodeGenPageControl);
    generationLayout->addWidget(CodeGeneratorGroup, 1);
    auto* commandForm = new QFormLayout;
    CommandEdit = new QLineEdit(generation);
    CommandEdit->setObjectName("CommandEdit");
    CommandBrowseButton = new QPushButton("Browse...", generation);
    CommandBrowseButton->setObjectName("CommandBrowseButton");
    auto* commandRow = new QHBoxLayout;
    commandRow->addWidget(CommandEdit, 1);
    commandRow->addWidget(CommandBrowseButton);
    commandForm->addRow("Post-Generate Command", commandRow);
    generationLayout->addLayout(commandForm);
    PageControl->addTab(generation, "Code Generation");

    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    ApplyButton = new QPushButton("Apply", this);
    ApplyButton->setObjectName("ApplyButton");
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    resize(481, 482);

    // Connected only after everything is built: adding the first item to an empty combo box moves
    // its index from -1 to 0, and the handler uses the page stack and the group box, which do not
    // exist at that point.
    connect(CodeGeneratorBox, &QComboBox::currentIndexChanged, this,
            &TProjectSettingsDialog::CodeGeneratorBoxChange);
    connect(OkButton, &QPushButton::clicked, this, &TProjectSettingsDialog::OkButtonClick);
    // The result is dropped because this button leaves the dialog open whether or not the settings
    // were stored.
    connect(ApplyButton, &QPushButton::clicked, this, [this] { apply(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(CommandBrowseButton, &QPushButton::clicked, this,
            &TProjectSettingsDialog::CommandBrowseButtonClick);
}

// The generator list and its pages are rebuilt only when the model's `setup` returns true;
// otherwise the existing ones are kept. The fields below the block are refilled on each call, so
// text left from an earlier, cancelled use does not reappear.
void TProjectSettingsDialog::setup(Project& project, Compiler& compiler, Library& library) {
    if (m_model.setup(project, compiler, library)) {
        // Without the blocker, `clear` and `addItem` would run CodeGeneratorBoxChange and
        // overwrite the model's generatorIndex before it is used below. An index of 2, for
        // example, would end up as 0.
        const QSignalBlocker blocker(CodeGeneratorBox);
        CodeGeneratorBox->clear();
        CodeGeneratorBox->addItem(ProjectSettingsModel::noGenerator);
        // The pages of the previous compiler's generators stay hidden children of
        // the dialog: those generators may still point at their frames.
        while (CodeGenPageControl->count() > 1) {
            // Position 1 is taken each time because removing a page moves the later ones down;
            // page 0 stays for "None".
            QWidget* page = CodeGenPageControl->widget(1);
            CodeGenPageControl->removeWidget(page);
            page->hide();
        }
        // Generator i becomes item and page i + 1, since "None" holds 0.
        for (std::size_t i = 0; i < compiler.getCodeGeneratorCount(); ++i) {
            addCodeGenerator(*compiler.getCodeGenerator(i));
        }
        // A new page shows the generator's settings, not the texts they were loaded from.
        m_model.loadGeneratorPages();
    }
    SampleTimeEdit->setText(toQString(m_model.sampleTime));
    CodeGeneratorBox->setCurrentIndex(m_model.generatorIndex);
    // Called directly because the combo box signals only a change of index. If the box already
    // stands at the wanted item, the page and the group caption would otherwise not be brought up
    // to date.
    CodeGeneratorBoxChange(m_model.generatorIndex);
    CommandEdit->setText(toQString(m_model.command));
    fillNodeList(CodeGenTopLevelBox);
    fillNodeList(SimulatorTopLevelBox);
    // The names are set after both lists are filled, as filling a box replaces its edit text.
    CodeGenTopLevelBox->setEditText(toQString(m_model.codegenTopLevel));
    SimulatorTopLevelBox->setEditText(toQString(m_model.simulatorTopLevel));
}

// Adds one item and one page for the generator. The count is taken before the item is added, so n
// is the index both will get: with only "None" listed, n is 1 and the names are "TS1" and "CG1".
void TProjectSettingsDialog::addCodeGenerator(CodeGenerator& generator) {
    const int n = CodeGeneratorBox->count();
    auto* sheet = new QWidget(CodeGenPageControl);
    sheet->setObjectName(QString("TS%1").arg(n));
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    // A null result, or a frame that is not a QWidget, leaves the sheet empty. The sheet is still
    // added below, or the later items would show the wrong pages.
    if (auto* frame = dynamic_cast<QWidget*>(generator.getSettingsFrame(PanelOwner{sheet}))) {
        // The frame has to sit under the sheet, because `apply` looks for it among the children of
        // the current page.
        frame->setParent(sheet);
        frame->setObjectName(QString("CG%1").arg(n));
        sheetLayout->addWidget(frame);
    }
    CodeGenPageControl->addWidget(sheet);
    CodeGeneratorBox->addItem(toQString(generator.getName()));
}

// Clearing the box empties its edit text, and the first item added becomes the current one, so
// callers set the wanted text afterwards.
void TProjectSettingsDialog::fillNodeList(QComboBox* box) {
    box->clear();
    for (const std::string& name : m_model.nodeNames()) {
        box->addItem(toQString(name));
    }
}

void TProjectSettingsDialog::showPage(int page) {
    if (page == 0 || page == 1) {
        PageControl->setCurrentIndex(page);
    }
}

// Keeps model, page and caption in step. An index of -1, which a combo box reports when it has no
// current item, counts as 0, the "None" page. The model is set first because `groupCaption` takes
// no argument and depends on the model's state.
void TProjectSettingsDialog::CodeGeneratorBoxChange(int index) {
    m_model.generatorIndex = index < 0 ? 0 : index;
    CodeGenPageControl->setCurrentIndex(m_model.generatorIndex);
    CodeGeneratorGroup->setTitle(toQString(m_model.groupCaption()));
}

// Copies the texts unchecked; `apply` does the checking afterwards. After a refusal the model
// therefore holds the refused text, while the project has not been given it.
void TProjectSettingsDialog::read() {
    m_model.simulatorTopLevel = toStdString(SimulatorTopLevelBox->currentText());
    m_model.sampleTime = toStdString(SampleTimeEdit->text());
    m_model.generatorIndex = CodeGeneratorBox->currentIndex();
    m_model.codegenTopLevel = toStdString(CodeGenTopLevelBox->currentText());
    m_model.command = toStdString(CommandEdit->text());
}

// Runs in a fixed order: read the widgets, check the sample time, check the generator's number,
// then let the model store. Each failed check returns before the model's `apply` is reached.
bool TProjectSettingsDialog::apply() {
    read();
    // The number boxes are checked first, so that a refusal stores nothing;
    // the refused box gets the focus.
    if (!m_model.sampleTimeIsValid()) {
        // The tab comes to the front first, so that the box given the focus is visible.
        PageControl->setCurrentIndex(0);
        showError(ProjectSettingsModel::sampleTimeRefusal);
        SampleTimeEdit->setFocus();
        SampleTimeEdit->selectAll();
        return false;
    }
    // Only the selected generator's page is checked, so a bad number on another page does not
    // block storing. With "None" selected, page 0 holds no frame and the check is skipped.
    QWidget* page = CodeGenPageControl->currentWidget();
    if (auto* frame = page != nullptr ? page->findChild<TGeneratorSettingsFrame*>() : nullptr) {
        if (!frame->numberIsValid()) {
            PageControl->setCurrentIndex(1);
            showError(frame->numberCaption() + " of the " + toStdString(CodeGeneratorBox->currentText()) +
                      " code generator must be a number, 0 or more.");
            frame->numberBox()->setFocus();
            frame->numberBox()->selectAll();
            return false;
        }
    }
    return m_model.apply();
}

// A refusal leaves the dialog open with the user's entries still in the boxes.
void TProjectSettingsDialog::OkButtonClick() {
    if (apply()) {
        accept();
    }
}

// The typed text goes into the model first; otherwise the last line could put an older command
// back over what the user has just typed.
void TProjectSettingsDialog::CommandBrowseButtonClick() {
    m_model.command = toStdString(CommandEdit->text());
    m_model.browseCommand();
    CommandEdit->setText(toQString(m_model.command));
}
