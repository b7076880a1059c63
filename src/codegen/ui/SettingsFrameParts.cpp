/*
 * Builds the labels, edits, buttons and check boxes of a settings frame and keeps its path rows
 * fitted to the frame's width. Each control is created on the given parent, which owns it under
 * Qt's rules, and carries an object name. The caller passes the path controls to anchorPathRows()
 * again whenever the width changes.
 */
#include "codegen/ui/SettingsFrameParts.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace settings_frame {

QLabel* addLabel(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    // Static texts size themselves to their caption, whatever the font.
    label->adjustSize();
    return label;
}

QLineEdit* addEdit(QWidget* parent, const char* name, QRect geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    return edit;
}

QPushButton* addBrowseButton(QWidget* parent, const char* name, QRect geometry) {
    auto* button = new QPushButton(QStringLiteral("Browse..."), parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

QCheckBox* addBox(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    // A caption wider than the designed width widens the box instead of being cut off; the height
    // stays as designed.
    box->resize(std::max(geometry.width(), box->sizeHint().width()), geometry.height());
    return box;
}

void anchorPathRows(int frameWidth, std::initializer_list<QLineEdit*> edits,
                    std::initializer_list<QPushButton*> buttons) {
    // The margins are 113 and 106 pixels, so a frame 542 wide gets edits of 413 and buttons at x
    // 436.
    const int editRightMargin = 442 - 16 - 313;
    const int buttonRightMargin = 442 - 336;
    for (QLineEdit* e : edits) {
        e->resize(std::max(0, frameWidth - 16 - editRightMargin), e->height());
    }
    for (QPushButton* b : buttons) {
        b->move(frameWidth - buttonRightMargin, b->y());
    }
}

} // namespace settings_frame
