// The source of a Lustre file, read from its editor while it is open.

#include "foundation/TextSource.h"

#include "foundation/Log.h"
#include "foundation/Text.h"

#include <string_view>

// Moves a Lustre text between its file form and its editor form. `setFileText` takes off the
// byte-order mark and turns the line ends into LF, noting both in members, and `getFileText` puts
// them back. The text itself stays in the attached editor, so reading or writing it without one
// throws.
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

void TextSource::setFileText(const std::string& fileText) {
    std::string_view bytes = fileText;
    const std::size_t mark = byteOrderMarkLength(bytes);
    m_byteOrderMark = mark != 0;
    bytes.remove_prefix(mark);
    m_lineEnd = LineEnd::Lf;
    if (const std::size_t end = bytes.find_first_of("\r\n"); end != std::string_view::npos && bytes[end] == '\r') {
        // A CR as the last byte, or before anything but LF, gives `Cr`: "a\rb\r\n" counts as `Cr`.
        m_lineEnd = end + 1 < bytes.size() && bytes[end + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    }
    // The edit control breaks lines at every CR too; it gets LF only.
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            text += bytes[i];
        } else if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') {
            // A CR before an LF is skipped, as the LF follows by itself: "a\r\nb\rc" becomes
            // "a\nb\nc".
            text += '\n';
        }
    }
    setText(text);
}

std::string TextSource::getFileText() const {
    const std::string text = getText();
    std::string file;
    if (m_byteOrderMark) {
        file = utf8ByteOrderMark;
    }
    if (m_lineEnd == LineEnd::Lf) {
        return file + text;
    }
    const char* const lineEnd = m_lineEnd == LineEnd::CrLf ? "\r\n" : "\r";
    file.reserve(file.size() + text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') {
            file += lineEnd;
        } else {
            file += c;
        }
    }
    return file;
}
