#include "foundation/TextSource.h"

#include "foundation/Log.h"

void TextSource::setText(const std::string& text) {
    if (!m_frame) {
        throw internalError("TextSource::setText()", "No frame.");
    }
    m_frame->setText(text);
}

std::string TextSource::getText() const {
    if (!m_frame) {
        throw internalError("TextSource::getText()", "No frame.");
    }
    return m_frame->getText();
}
