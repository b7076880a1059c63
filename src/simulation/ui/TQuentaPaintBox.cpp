/*
 * Turns a widget's paint, mouse, enter, leave and resize events into signals, so that an owner can
 * draw and react without a subclass. The base handlers are not called, so a mouse event stays
 * accepted and does not pass to the parent. Event pointers last only for the emission, which rules
 * out queued connections.
 */
#include "simulation/ui/TQuentaPaintBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

TQuentaPaintBox::TQuentaPaintBox(QWidget* parent) : QWidget(parent) {}

void TQuentaPaintBox::setOpaque(bool opaque) {
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void TQuentaPaintBox::paintEvent(QPaintEvent* event) {
    m_paintRect = event->rect();
    QPainter painter(this);
    Q_EMIT painted(painter);
}

void TQuentaPaintBox::mousePressEvent(QMouseEvent* event) {
    Q_EMIT mousePressed(event);
}

void TQuentaPaintBox::mouseMoveEvent(QMouseEvent* event) {
    Q_EMIT mouseMoved(event);
}

void TQuentaPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    Q_EMIT mouseReleased(event);
}

void TQuentaPaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
    Q_EMIT mouseDoubleClicked(event);
}

void TQuentaPaintBox::enterEvent(QEnterEvent*) {
    Q_EMIT mouseEntered();
}

void TQuentaPaintBox::leaveEvent(QEvent*) {
    Q_EMIT mouseLeft();
}

void TQuentaPaintBox::resizeEvent(QResizeEvent*) {
    Q_EMIT resized();
}
