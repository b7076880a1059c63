// What the generators' settings pages share: paths with Browse buttons,
// one number box and check boxes.

#include "codegen/ui/TGeneratorSettingsFrame.h"

#include "codegen/CGeneratorSettings.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/NumberText.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtText.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// The designed page: 442 pixels wide, edits at x 16 and 313 wide, Browse at x 336.
constexpr int designedWidth = 442;
constexpr int editLeft = 16;
constexpr int editWidth = 313;
constexpr int buttonLeft = 336;

// The label is returned so that the number row can place its edit after the caption's real width.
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

QPushButton* addBrowseButton(QWidget* parent, const char* name, int y) {
    auto* button = new QPushButton(QStringLiteral("Browse..."), parent);
    button->setObjectName(name);
    button->setGeometry(buttonLeft, y, 89, 21);
    return button;
}

} // namespace

// Builds the rows from top to bottom and ties each control to its setting key. The keys are copied
// into strings, but the Browse handlers keep the filters as bare pointers, so the filter texts
// must outlive the frame.
TGeneratorSettingsFrame::TGeneratorSettingsFrame(const GeneratorPage& page, QWidget* parent) : QFrame(parent) {
    setObjectName(page.objectName);
    resize(designedWidth, 194);
    addLabel(this, "StaticText2", "Template File", QRect(16, 8, 67, 17));
    TemplateFileEdit = addEdit(this, "TemplateFileEdit", QRect(editLeft, 24, editWidth, 21));
    TemplateFileBrowseButton = addBrowseButton(this, "TemplateFileBrowseButton", 24);
    addLabel(this, "StaticText3", "Output File", QRect(16, 56, 55, 17));
    OutputFileEdit = addEdit(this, "OutputFileEdit", QRect(editLeft, 72, editWidth, 21));
    OutputFileBrowseButton = addBrowseButton(this, "OutputFileBrowseButton", 72);
    m_edits = {{page.templateKey, TemplateFileEdit}, {page.outputKey, OutputFileEdit}};

    const GeneratorPage::Number& number = page.number;
    QLabel* label = addLabel(this, "StaticText1", number.caption, QRect(16, 112, number.captionWidth, 17));
    QLineEdit* numberEdit = addEdit(this, number.editName, QRect(number.editX, 109, 89, 21));
    numberEdit->setText(QString::fromUtf8(number.initialText));
    // Runs after the label has sized itself. With the VHDL page's x 136 and gap 5, a caption 115
    // wide ends at 130 and the edit stays at 136; one 130 wide ends at 145 and pushes it to 150.
    numberEdit->move(std::max(number.editX, label->geometry().right() + number.gap), 109);
    // This must remain the last entry, because numberEdit() returns the back of the list.
    m_edits.emplace_back(number.key, numberEdit);
    m_numberCaption = number.caption;

    // Three boxes sit at y 136, 152 and 168 and end at 185, inside the designed height of 194; a
    // fourth would run past it.
    int y = 136;
    for (const GeneratorPage::Box& row : page.boxes) {
        auto* box = new QCheckBox(QString::fromUtf8(row.caption), this);
        box->setObjectName(row.name);
        box->setGeometry(16, y, std::max(row.width, box->sizeHint().width()), 17);
        m_boxes.emplace_back(row.key, box);
        y += 16;
    }

    connect(TemplateFileBrowseButton, &QPushButton::clicked, this, [this, filter = page.templateFilter] {
        // The shipped templates are the usual start; a box that names a file keeps its folder.
        browse(TemplateFileEdit, "Template File", filter, false, getProgramFolder() + "templates/");
    });
    connect(OutputFileBrowseButton, &QPushButton::clicked, this,
            [this, filter = page.outputFilter] { browse(OutputFileEdit, "Output File", filter, true, ""); });
}

TGeneratorSettingsFrame::~TGeneratorSettingsFrame() = default;

// The edits keep their width to the right edge, as the page's anchors do.
void TGeneratorSettingsFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // At a width of 542 the edits become 413 wide and the buttons move to x 436. Below 129 the
    // edit width is held at 0 rather than going negative.
    for (QLineEdit* e : {TemplateFileEdit, OutputFileEdit}) {
        e->resize(std::max(0, width() - designedWidth + editWidth), e->height());
    }
    for (QPushButton* b : {TemplateFileBrowseButton, OutputFileBrowseButton}) {
        b->move(width() - (designedWidth - buttonLeft), b->y());
    }
}

// Finds an edit by its setting key, for getText() and setText(). A name the page lacks throws, so
// a key that differs between generator and page isn't passed over silently.
QLineEdit* TGeneratorSettingsFrame::edit(const std::string& name) const {
    for (const auto& [key, control] : m_edits) {
        if (key == name) {
            return control;
        }
    }
    throw internalError("TGeneratorSettingsFrame::edit()", "No text setting " + name);
}

// Flags have their own list, so asking for a text setting here throws too.
QCheckBox* TGeneratorSettingsFrame::box(const std::string& name) const {
    for (const auto& [key, control] : m_boxes) {
        if (key == name) {
            return control;
        }
    }
    throw internalError("TGeneratorSettingsFrame::box()", "No flag setting " + name);
}

// The number row is handed over as typed, like the paths; numberIsValid() is the separate check on
// it.
std::string TGeneratorSettingsFrame::getText(const std::string& name) const {
    return toStdString(edit(name)->text());
}

void TGeneratorSettingsFrame::setText(const std::string& name, const std::string& text) {
    edit(name)->setText(toQString(text));
}

bool TGeneratorSettingsFrame::isChecked(const std::string& name) const {
    return box(name)->isChecked();
}

void TGeneratorSettingsFrame::setChecked(const std::string& name, bool checked) {
    box(name)->setChecked(checked);
}

bool TGeneratorSettingsFrame::numberIsValid() const {
    // The sample time and the frequency are held as singles.
    const std::optional<float> value = parseSingleText(toStdString(numberEdit()->text()));
    // Text that doesn't parse gives no value and is refused before the comparison. 0 passes, while
    // -1 and NaN fail.
    return value && *value >= 0;
}

// Runs the save or open dialog for one path row. The project folder is read at the time of the
// click, so one set after construction still counts.
void TGeneratorSettingsFrame::browse(QLineEdit* edit, const char* title, const char* filter, bool save,
                                     const std::string& emptyStart) {
    std::string fileName = toStdString(edit->text());
    if (fileName.empty()) {
        fileName = emptyStart;
    }
    // The name goes in as the starting point and is read back as the choice; when the dialog
    // returns false, the edit keeps its text.
    if (save ? saveFileDialog(title, filter, fileName) : openFileDialog(title, filter, fileName)) {
        edit->setText(toQString(relativeToProjectFolder(fileName, m_projectFolder)));
    }
}
