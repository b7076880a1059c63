/*
 * Decides which commands the text tab offers and carries them out on the edit control, the
 * clipboard and the source that `setup` hands over. Execution tests the selection and the
 * clipboard again for itself, so a command that has become unavailable since the last enabling
 * does nothing. The pointers may be null: then Paste is off, Cut and Copy do nothing, and a print
 * has an empty title.
 */
#include "editors/TextFrameState.h"

#include "foundation/CommandAction.h"
#include "foundation/TextSource.h"
#include "platform/Clipboard.h"

void TextFrameState::setup(TextSource* source, Clipboard* clipboard) {
    m_source = source;
    m_clipboard = clipboard;
}

bool TextFrameState::isCommandEnabled(int id) const {
    switch (id) {
    case CA_PRINT:
    case CA_SELECTALL:
        return true;
    case CA_UNDO:
        return m_edit.canUndo();
    case CA_CUT:
    case CA_COPY:
    case CA_DELETE:
        return m_edit.hasSelection();
    case CA_PASTE:
        return m_clipboard != nullptr && m_clipboard->hasFormat(CLIPBOARD_TEXT);
    default:
        return false;
    }
}

void TextFrameState::executeCommand(int id) {
    switch (id) {
    case CA_PRINT:
        m_edit.print(m_source != nullptr ? m_source->getFilename() : std::string());
        break;
    case CA_UNDO:
        m_edit.undo();
        break;
    case CA_CUT:
    case CA_COPY:
        if (m_clipboard != nullptr && m_edit.hasSelection()) {
            // Copying comes before deleting, so a clipboard that throws leaves a Cut with its text
            // still in place.
            m_clipboard->putText(CLIPBOARD_TEXT, m_edit.selectedText());
            if (id == CA_CUT) {
                m_edit.replaceSelection(std::string());
            }
        }
        break;
    case CA_PASTE:
        if (m_clipboard != nullptr && m_clipboard->hasFormat(CLIPBOARD_TEXT)) {
            m_edit.replaceSelection(m_clipboard->getText(CLIPBOARD_TEXT));
        }
        break;
    case CA_SELECTALL:
        m_edit.selectAll();
        break;
    case CA_DELETE:
        if (m_edit.hasSelection()) {
            m_edit.replaceSelection(std::string());
        }
        break;
    default:
        break;
    }
}

void TextFrameState::textChanged() {
    if (m_source != nullptr) {
        m_source->textChanged();
    }
}
