#include "codegen/ui/TVhdlGeneratorSettingsFrame.h"

#include "codegen/CGeneratorSettings.h"
#include "codegen/VhdlGeneratorSettings.h"
#include "codegen/ui/SettingsFrameParts.h"
#include "foundation/Log.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtText.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

using namespace settings_frame;

namespace {

const char* const templateFilter = "VHDL Files|*.vhd;*.vhdl|Text Files|*.txt|All Files|*.*";
const char* const outputFilter = "VHDL Files|*.vhd;*.vhdl|All Files|*.*";

} // namespace

TVhdlGeneratorSettingsFrame::TVhdlGeneratorSettingsFrame(QWidget* parent) : QFrame(parent) {
    setObjectName("VhdlGeneratorSettingsFrame");
    resize(442, 194);
    addLabel(this, "StaticText2", "Template File", QRect(16, 8, 67, 17));
    TemplateFileEdit = addEdit(this, "TemplateFileEdit", QRect(16, 24, 313, 21));
    TemplateFileBrowseButton = addBrowseButton(this, "TemplateFileBrowseButton", QRect(336, 24, 89, 21));
    addLabel(this, "StaticText3", "Output File", QRect(16, 56, 55, 17));
    OutputFileEdit = addEdit(this, "OutputFileEdit", QRect(16, 72, 313, 21));
    OutputFileBrowseButton = addBrowseButton(this, "OutputFileBrowseButton", QRect(336, 72, 89, 21));
    QLabel* frequencyLabel = addLabel(this, "StaticText1", "Clock Frequency (MHz)", QRect(16, 112, 115, 17));
    FrequencyEdit = addEdit(this, "FrequencyEdit", QRect(136, 109, 89, 21));
    FrequencyEdit->setText("10");
    FrequencyEdit->move(std::max(136, frequencyLabel->geometry().right() + 5), 109);
    GenerateCommentsBox = addBox(this, "GenerateCommentsBox", "Generate Comments", QRect(16, 136, 129, 17));
    OptimizeVariablesBox =
        addBox(this, "OptimizeVariablesBox", "Optimize Variables", QRect(16, 152, 121, 17));
    connect(TemplateFileBrowseButton, &QPushButton::clicked, this,
            [this] { TemplateFileBrowseButtonClick(); });
    connect(OutputFileBrowseButton, &QPushButton::clicked, this, [this] { OutputFileBrowseButtonClick(); });
}

TVhdlGeneratorSettingsFrame::~TVhdlGeneratorSettingsFrame() = default;

SettingsPanel* TVhdlGeneratorSettingsFrame::create(PanelOwner owner) {
    return new TVhdlGeneratorSettingsFrame(static_cast<QWidget*>(owner.widget));
}

void TVhdlGeneratorSettingsFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    anchorPathRows(width(), {TemplateFileEdit, OutputFileEdit},
                   {TemplateFileBrowseButton, OutputFileBrowseButton});
}

QLineEdit* TVhdlGeneratorSettingsFrame::edit(const std::string& name) const {
    if (name == VhdlGeneratorSettings::outputFileKey) {
        return OutputFileEdit;
    }
    if (name == VhdlGeneratorSettings::templateFileKey) {
        return TemplateFileEdit;
    }
    if (name == VhdlGeneratorSettings::frequencyKey) {
        return FrequencyEdit;
    }
    throw internalError("TVhdlGeneratorSettingsFrame::edit()", "No text setting " + name);
}

QCheckBox* TVhdlGeneratorSettingsFrame::box(const std::string& name) const {
    if (name == VhdlGeneratorSettings::generateCommentsKey) {
        return GenerateCommentsBox;
    }
    if (name == VhdlGeneratorSettings::optimizeVariablesKey) {
        return OptimizeVariablesBox;
    }
    throw internalError("TVhdlGeneratorSettingsFrame::box()", "No flag setting " + name);
}

std::string TVhdlGeneratorSettingsFrame::getText(const std::string& name) const {
    return toStdString(edit(name)->text());
}

void TVhdlGeneratorSettingsFrame::setText(const std::string& name, const std::string& text) {
    edit(name)->setText(toQString(text));
}

bool TVhdlGeneratorSettingsFrame::isChecked(const std::string& name) const {
    return box(name)->isChecked();
}

void TVhdlGeneratorSettingsFrame::setChecked(const std::string& name, bool checked) {
    box(name)->setChecked(checked);
}

void TVhdlGeneratorSettingsFrame::TemplateFileBrowseButtonClick() {
    std::string fileName = toStdString(TemplateFileEdit->text());
    if (openFileDialog("Template File", templateFilter, fileName)) {
        TemplateFileEdit->setText(toQString(relativeToProjectFolder(fileName, m_projectFolder)));
    }
}

void TVhdlGeneratorSettingsFrame::OutputFileBrowseButtonClick() {
    std::string fileName = toStdString(OutputFileEdit->text());
    if (saveFileDialog("Output File", outputFilter, fileName)) {
        OutputFileEdit->setText(toQString(relativeToProjectFolder(fileName, m_projectFolder)));
    }
}
