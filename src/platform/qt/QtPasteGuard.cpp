/*
 * Makes the null and empty-format test that `PasteGuarded` relies on before it inserts.
 */
#include "platform/qt/QtPasteGuard.h"

#include <QMimeData>

bool holdsNoFormat(const QMimeData* data) {
    return data == nullptr || data->formats().isEmpty();
}
