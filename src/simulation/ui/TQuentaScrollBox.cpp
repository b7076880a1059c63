// A scroll area that tells its owner when it was scrolled.

#include "simulation/ui/TQuentaScrollBox.h"

#include <QScrollBar>

TQuentaScrollBox::TQuentaScrollBox(QWidget* parent) : QScrollArea(parent) {
    watch(horizontalScrollBar(), m_horzPending, &TQuentaScrollBox::horzScroll);
    watch(verticalScrollBar(), m_vertPending, &TQuentaScrollBox::vertScroll);
}

void TQuentaScrollBox::watch(QScrollBar* bar, bool& pending, void (TQuentaScrollBox::*notify)()) {
    // A user action is announced before the bar moves (actionTriggered) and
    // the area follows the move (valueChanged, connected first by the scroll
    // area); the notification waits for that move. An action that does not
    // move the bar notifies at once.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, &pending, notify](int) {
        if (bar->sliderPosition() != bar->value()) {
            pending = true;
        } else {
            Q_EMIT (this->*notify)();
        }
    });
    connect(bar, &QAbstractSlider::valueChanged, this, [this, &pending, notify](int) {
        if (pending) {
            pending = false;
            Q_EMIT (this->*notify)();
        }
    });
}
