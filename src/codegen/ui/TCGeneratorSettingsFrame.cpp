#include "codegen/ui/TCGeneratorSettingsFrame.h"

#include "codegen/CGeneratorSettings.h"
#include "foundation/Log.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtText.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {

const char* const templateFilter = "C/C++/Java Files|*.c;*.cc;*.cpp;*.java|Text Files|*.txt|All Files|*.*";
const char* const outputFilter = "C/C++/Java|*.c;*.cc;*.cpp;*.java|All Files|*.*";

QLabel* addLabel(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    // Static texts size themselves to their caption, whatever the font.
    label->adjustSize();
    return label;
}

QLineEdit* addEdit(QWidget* parent, const char* name, QRect geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    return edit;
}

QPushButton* addButton(QWidget* parent, const char* name, QRect geometry) {
    auto* button = new QPushButton(QStringLiteral("Browse..."), parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

QCheckBox* addBox(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->resize(std::max(geometry.width(), box->sizeHint().width()), geometry.height());
    return box;
}

} // namespace

TCGeneratorSettingsFrame::TCGeneratorSettingsFrame(QWidget* parent) : QFrame(parent) {
    setObjectName("CGeneratorSettingsFrame");
    resize(442, 194);
    addLabel(this, "StaticText2", "Template File", QRect(16, 8, 67, 17));
    TemplateFileEdit = addEdit(this, "TemplateFileEdit", QRect(16, 24, 313, 21));
    TemplateFileBrowseButton = addButton(this, "TemplateFileBrowseButton", QRect(336, 24, 89, 21));
    addLabel(this, "StaticText3", "Output File", QRect(16, 56, 55, 17));
    OutputFileEdit = addEdit(this, "OutputFileEdit", QRect(16, 72, 313, 21));
    OutputFileBrowseButton = addButton(this, "OutputFileBrowseButton", QRect(336, 72, 89, 21));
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
    const int editRightMargin = 442 - 16 - 313;
    const int buttonRightMargin = 442 - 336;
    for (QLineEdit* e : {TemplateFileEdit, OutputFileEdit}) {
        e->resize(std::max(0, width() - 16 - editRightMargin), e->height());
    }
    for (QPushButton* b : {TemplateFileBrowseButton, OutputFileBrowseButton}) {
        b->move(width() - buttonRightMargin, b->y());
    }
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
