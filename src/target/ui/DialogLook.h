#pragma once
/// What the target dialogs share: the form's font, sizes given as the outer
/// form size, and captions placed by their top-left corner.

#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>

#include <algorithm>
#include <initializer_list>

namespace dialoglook {

/// Window frame around the client area, as the form sizes count it.
constexpr int frameWidth = 8;
constexpr int frameHeight = 27;

/// The forms' "Tahoma" at 11 pixels is the system sans-serif font here; the
/// client area is the form size less the frame.
inline void setUp(QDialog& dialog, const char* objectName, const char* caption, int formWidth,
                  int formHeight) {
    dialog.setObjectName(QString::fromLatin1(objectName));
    dialog.setWindowTitle(QString::fromLatin1(caption));
    dialog.setModal(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    dialog.setFont(font);
    dialog.setFixedSize(formWidth - frameWidth, formHeight - frameHeight);
}

/// Centres the dialog on its screen.
inline void centre(QDialog& dialog) {
    if (const QScreen* screen = dialog.screen()) {
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    }
}

/// A caption as wide as its text in the dialog's font.
inline QLabel* caption(QWidget* parent, const char* text, int left, int top) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, top, label->sizeHint().width(), 14);
    return label;
}

/// The system font is wider than the forms' font: widens the dialog until
/// every caption fits with an 8-pixel margin, moving `rightAnchored` along.
inline void widenToFit(QDialog& dialog, std::initializer_list<QWidget*> rightAnchored) {
    int needed = dialog.width();
    for (const QLabel* label : dialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        needed = std::max(needed, label->geometry().right() + 1 + 8);
    }
    const int extra = needed - dialog.width();
    if (extra <= 0) {
        return;
    }
    dialog.setFixedWidth(needed);
    for (QWidget* widget : rightAnchored) {
        widget->move(widget->x() + extra, widget->y());
    }
}

} // namespace dialoglook
