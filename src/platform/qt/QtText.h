#pragma once
/// The one pair of conversions between the model's 8-bit strings and Qt's
/// strings. Model strings are UTF-8 bytes at the Qt boundary.

#include <QString>

#include <string>

inline QString toQString(const std::string& text) {
    QString converted = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // The decoder drops a leading byte-order mark; a text keeps every character.
    if (text.starts_with("\xEF\xBB\xBF") && !converted.startsWith(QChar(0xFEFF))) {
        converted.prepend(QChar(0xFEFF));
    }
    return converted;
}

inline std::string toStdString(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}
