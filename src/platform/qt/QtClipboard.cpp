// The system clipboard through Qt.

#include "platform/qt/QtClipboard.h"

#include "platform/qt/QtText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <algorithm>

// Carries text and private byte formats to and from the system clipboard, with a MIME type behind
// each private format id. A name must be registered first: its type goes into a list, and the id
// is its position there plus firstPrivateFormat, which the storing, reading and asking methods
// turn back into the type. CF_TEXT needs no registration and takes its own branch in them.
uint32_t QtClipboardStore::registerFormat(const std::string& name) {
    QString type = toQString(name).trimmed().toLower();
    type.replace(QLatin1Char(' '), QLatin1Char('-'));
    if (type.isEmpty()) {
        return 0;
    }
    type.prepend(QStringLiteral("application/x-"));
    // A type already listed keeps its id, and new ones go at the end, so ids handed out earlier
    // stay valid: the first is 0xC000, the second 0xC001.
    auto found = std::find(m_mimeTypes.begin(), m_mimeTypes.end(), type);
    if (found == m_mimeTypes.end()) {
        found = m_mimeTypes.insert(found, type);
    }
    return firstPrivateFormat + uint32_t(found - m_mimeTypes.begin());
}

QString QtClipboardStore::mimeType(uint32_t formatId) const {
    if (formatId < firstPrivateFormat || formatId - firstPrivateFormat >= m_mimeTypes.size()) {
        return QString();
    }
    return m_mimeTypes[formatId - firstPrivateFormat];
}

QClipboard* QtClipboardStore::clipboard() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return nullptr;
    }
    return QGuiApplication::clipboard();
}

bool QtClipboardStore::isAvailable() {
    return clipboard() != nullptr;
}

bool QtClipboardStore::hasData(uint32_t formatId) {
    QClipboard* board = clipboard();
    const QMimeData* content = board ? board->mimeData() : nullptr;
    if (!content) {
        return false;
    }
    if (formatId == CF_TEXT) {
        return content->hasText();
    }
    QString type = mimeType(formatId);
    return !type.isEmpty() && content->hasFormat(type);
}

bool QtClipboardStore::setData(uint32_t formatId, const std::string& bytes) {
    QClipboard* board = clipboard();
    QString type = mimeType(formatId);
    // Checked before the data object is allocated, since until setMimeData nothing would free it.
    if (!board || (formatId != CF_TEXT && type.isEmpty())) {
        return false;
    }
    auto* content = new QMimeData;
    if (formatId == CF_TEXT) {
        content->setText(toQString(bytes));
    } else {
        content->setData(type, QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    // The QPointer turns null if the clipboard deletes the object, so the comparison below never
    // relies on a dangling pointer.
    QPointer<QMimeData> stored(content);
    board->setMimeData(content); // the clipboard owns it from here
    // While we own the clipboard it hands back our own data; a platform that
    // did not take it has dropped or replaced it.
    return stored && board->mimeData() == stored.data();
}

std::optional<std::string> QtClipboardStore::data(uint32_t formatId) {
    QClipboard* board = clipboard();
    const QMimeData* content = board ? board->mimeData() : nullptr;
    if (!content) {
        return std::nullopt;
    }
    if (formatId == CF_TEXT) {
        if (!content->hasText()) {
            return std::nullopt;
        }
        return toStdString(content->text());
    }
    QString type = mimeType(formatId);
    if (type.isEmpty() || !content->hasFormat(type)) {
        return std::nullopt;
    }
    QByteArray bytes = content->data(type);
    // The explicit size keeps zero bytes inside the data.
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}
