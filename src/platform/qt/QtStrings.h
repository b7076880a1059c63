#pragma once
/// The model's UTF-8 strings at the Qt boundary: `toQString` (QtText.h) and
/// its inverse under the name the drawing code uses.

#include "platform/qt/QtText.h"

inline std::string fromQString(const QString& text) {
    return toStdString(text);
}
