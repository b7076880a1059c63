#include "codegen/ui/TCGeneratorSettingsFrame.h"

#include "codegen/CGeneratorSettings.h"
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

const char* const templateFilter = "C/C++/Java Files|*.c;*.cc;*.cpp;*.java|Text Files|*.txt|All Files|*.*";
const char* const outputFilter = "C/C++/Java|*.c;*.cc;*.cpp;*.java|All Files|*.*";

} // namespace

TCGeneratorSettingsFrame::TCGeneratorSettingsFrame(QWidget* parent) : QFrame(parent) {
    setObjectName("CGeneratorSettingsFrame");
    resize(442, 194);
    addLabel(this, "StaticText2", "Template File", QRect(16, 8, 67, 17));
    TemplateFileEdit = addEdit(this, "TemplateFileEdit", QRect(16, 24, 313, 21));
    TemplateFileBrowseButton = addBrowseButton(this, "TemplateFileBrowseButton", QRect(336, 24, 89, 21));
    addLabel(this, "StaticText3", "Output File", QRect(16, 56, 55, 17));
    OutputFileEdit = addEdit(this, "OutputFileEdit", QRect(16, 72, 313, 21));
    OutputFileBrowseButton = addBrowseButton(this, "OutputFileBrowseButton", QRect(336, 72, 89, 21));
    QLabel* sampleTimeLabel = addLabel(this, "StaticText1", "Sample Time (s)", QRect(16, 112, 79, 17));
    SampleTimeEdit = addEdit(this, "SampleTimeEdit", QRect(104, 109, 89, 21));
    SampleTimeEdit->move(std::max(104, sampleTimeLabel->geometry().right() + 9), 109);
    JavaSyntaxBox = addBox(this, "JavaSyntaxBox", "Java Syntax", QRect(16, 136, 121, 17));
    GenerateCommentsBox = addBox(this, "GenerateCommentsBox", "Generate Comments", QRect(16, 152, 129, 17));
    OptimizeVariablesBox =
        addBox(this, "OptimizeVariablesBox", "Optimize Variables", QRect(16, 168, 121, 17));
    connect(TemplateFileBrowseButton, &QPushButton::clicked, this,
            [this] { TemplateFileBrowseButtonClick(); });
    connect(OutputFileBrowseButton, &QPushButton::clicked, this, [this] { OutputFileBrowseButtonClick(); });
}

TCGeneratorSettingsFrame::~TCGeneratorSettingsFrame() = default;

SettingsPanel* TCGeneratorSettingsFrame::create(PanelOwner owner) {
    return new TCGeneratorSettingsFrame(static_cast<QWidget*>(owner.widget));
}

// The edits keep their width to the right edge, as the page's anchors do.
void TCGeneratorSettingsFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    anchorPathRows(width(), {TemplateFileEdit, OutputFileEdit},
                   {TemplateFileBrowseButton, OutputFileBrowseButton});
}

QLineEdit* TCGeneratorSettingsFrame::edit(const std::string& name) const {
    if (name == CGeneratorSettings::outputFileKey) {
        return OutputFileEdit;
    }
    if (name == CGeneratorSettings::templateFileKey) {
        return TemplateFileEdit;
    }
    if (name == CGeneratorSettings::sampleTimeKey) {
        return SampleTimeEdit;
    }
    throw internalError("TCGeneratorSettingsFrame::edit()", "No text setting " + name);
}

QCheckBox* TCGeneratorSettingsFrame::box(const std::string& name) const {
    if (name == CGeneratorSettings::javaSyntaxKey) {
        return JavaSyntaxBox;
    }
    if (name == CGeneratorSettings::generateCommentsKey) {
        return GenerateCommentsBox;
    }
    if (name == CGeneratorSettings::optimizeVariablesKey) {
        return OptimizeVariablesBox;
    }
    throw internalError("TCGeneratorSettingsFrame::box()", "No flag setting " + name);
}

std::string TCGeneratorSettingsFrame::getText(const std::string& name) const {
    return toStdString(edit(name)->text());
}

void TCGeneratorSettingsFrame::setText(const std::string& name, const std::string& text) {
    edit(name)->setText(toQString(text));
}

bool TCGeneratorSettingsFrame::isChecked(const std::string& name) const {
    return box(name)->isChecked();
}

void TCGeneratorSettingsFrame::setChecked(const std::string& name, bool checked) {
    box(name)->setChecked(checked);
}

void TCGeneratorSettingsFrame::TemplateFileBrowseButtonClick() {
    std::string fileName = toStdString(TemplateFileEdit->text());
    if (openFileDialog("Template File", templateFilter, fileName)) {
        TemplateFileEdit->setText(toQString(relativeToProjectFolder(fileName, m_projectFolder)));
    }
}

void TCGeneratorSettingsFrame::OutputFileBrowseButtonClick() {
    std::string fileName = toStdString(OutputFileEdit->text());
    if (saveFileDialog("Output File", outputFilter, fileName)) {
        OutputFileEdit->setText(toQString(relativeToProjectFolder(fileName, m_projectFolder)));
    }
}
