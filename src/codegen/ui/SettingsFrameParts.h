#pragma once
/// The controls that the generators' settings frames share, placed as the
/// pages were designed (position and size in pixels at 96 dpi): static texts
/// that size themselves to their caption, edits, Browse buttons and check
/// boxes, and the right anchoring of the path rows.

#include <QRect>

#include <initializer_list>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace settings_frame {

QLabel* addLabel(QWidget* parent, const char* name, const char* caption, QRect geometry);
QLineEdit* addEdit(QWidget* parent, const char* name, QRect geometry);
QPushButton* addBrowseButton(QWidget* parent, const char* name, QRect geometry);
QCheckBox* addBox(QWidget* parent, const char* name, const char* caption, QRect geometry);

/// Keeps the path edits stretched and the Browse buttons at the right edge of
/// a frame designed 442 pixels wide with edits at x 16, 313 wide, and buttons at x 336.
void anchorPathRows(int frameWidth, std::initializer_list<QLineEdit*> edits,
                    std::initializer_list<QPushButton*> buttons);

} // namespace settings_frame
