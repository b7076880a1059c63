#pragma once
/// The one pair of conversions between the model's 8-bit strings and Qt's
/// strings. Model strings are UTF-8 bytes at the Qt boundary.

#include <QString>

#include <string>

inline QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline std::string toStdString(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}
