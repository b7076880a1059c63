/*
 * Shows a text source's text in a read-only, unwrapped editor with a fixed-width font. The frame
 * registers itself with the source, which must outlive it because the destructor still calls the
 * source.
 */
#include "shell/ui/TTextViewFrame.h"

#include "platform/qt/QtText.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TTextViewFrame::TTextViewFrame(TextSource& source, QWidget* parent)
    : TTabFrame(parent), m_source(source), m_textEdit(new QPlainTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_textEdit->setReadOnly(true);
    m_textEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_textEdit);
    source.setFrame(this);
}

TTextViewFrame::~TTextViewFrame() {
    // Another frame may have registered since; only this frame's own entry is cleared.
    if (m_source.getFrame() == this) {
        m_source.setFrame(nullptr);
    }
}

bool TTextViewFrame::isFocused() {
    return m_textEdit->hasFocus();
}

void TTextViewFrame::setFocus() {
    m_textEdit->setFocus(Qt::OtherFocusReason);
}

std::string TTextViewFrame::getText() const {
    return toStdString(m_textEdit->toPlainText());
}

// Replaces the whole text, not just the changed part.
void TTextViewFrame::setText(const std::string& text) {
    m_textEdit->setPlainText(toQString(text));
}
