#include "simulation/ui/TQuentaPaintBox.h"

#include <QMouseEvent>
#include <QPainter>

TQuentaPaintBox::TQuentaPaintBox(QWidget* parent) : QWidget(parent) {}

void TQuentaPaintBox::setOpaque(bool opaque) {
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void TQuentaPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    emit painted(painter);
}

void TQuentaPaintBox::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event);
}

void TQuentaPaintBox::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved(event);
}

void TQuentaPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    emit mouseReleased(event);
}

void TQuentaPaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
    emit mouseDoubleClicked(event);
}

void TQuentaPaintBox::enterEvent(QEnterEvent*) {
    emit mouseEntered();
}

void TQuentaPaintBox::leaveEvent(QEvent*) {
    emit mouseLeft();
}

void TQuentaPaintBox::resizeEvent(QResizeEvent*) {
    emit resized();
}
