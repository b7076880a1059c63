// The one-line text input with a prompt of several lines.

#include "platform/qt/TTextInputDialog.h"

#include "platform/qt/QtText.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Ends with an empty prompt, so that the edit, the buttons and the dialog have their geometry
// before a caller sets a prompt.
TTextInputDialog::TTextInputDialog(QWidget* parent)
    : QDialog(parent), m_okButton(new QPushButton(QStringLiteral("OK"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this)), m_textEdit(new QLineEdit(this)) {
    setObjectName(QStringLiteral("TextInputDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    setModal(true);
    // The form's "Tahoma" at 11 pixels is the system sans-serif font here.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    // Must come before `setPrompt`, which measures the lines with the dialog's font.
    setFont(font);

    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setDefault(true);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_textEdit->setObjectName(QStringLiteral("TextEdit"));
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setPrompt(std::string());
}

TTextInputDialog::~TTextInputDialog() = default;

// `layoutPrompt` splits and places the lines, and this dialog lends it the measure of its own
// font. The edit keeps its text: a caller that reuses the dialog sets it with `setText`.
PromptLayout TTextInputDialog::setPrompt(const std::string& prompt) {
    for (QLabel* label : m_labels) {
        // Deleting a child takes it out of its parent's list, so the dialog will not delete it
        // again.
        delete label;
    }
    m_labels.clear();

    QFontMetrics metrics(font());
    PromptLayout layout = layoutPrompt(
        prompt, [&](const std::string& line) { return metrics.horizontalAdvance(toQString(line)); });
    for (const PromptLabel& line : layout.labels) {
        auto* label = new QLabel(toQString(line.text), this);
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(line.left, line.top, line.width, metrics.height());
        // A child added to a parent that is already visible stays hidden until it is shown.
        label->show();
        m_labels.push_back(label);
    }
    m_textEdit->setGeometry(PromptLayout::editLeft, layout.editTop(), layout.editWidth(),
                            PromptLayout::editHeight);
    m_okButton->setGeometry(layout.okLeft, layout.buttonTop(), PromptLayout::buttonWidth,
                            PromptLayout::buttonHeight);
    m_cancelButton->setGeometry(layout.cancelLeft, layout.buttonTop(), PromptLayout::buttonWidth,
                                PromptLayout::buttonHeight);
    setFixedSize(layout.clientWidth(), layout.clientHeight());
    return layout;
}

void TTextInputDialog::setText(const std::string& text) {
    m_textEdit->setText(toQString(text));
}

std::string TTextInputDialog::text() const {
    return toStdString(m_textEdit->text());
}

// The dialog is reused, so the focus goes back to the edit at each showing, wherever it was left
// the time before.
void TTextInputDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_textEdit->setFocus();
}
