// The program's own screen cursors.

#include "platform/qt/QtCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <optional>

namespace {

std::array<std::optional<QCursor>, 4>& cursors() {
    static std::array<std::optional<QCursor>, 4> installed;
    return installed;
}

/// A 32 by 32 picture outlined in white so that it shows on any background.
template <typename Draw> QPixmap picture(Draw draw) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(painter);
    painter.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(painter);
    return pixmap;
}

} // namespace

void installScreenCursors() {
    // The pen's tip is its hot spot.
    const QPixmap pen = picture([](QPainter& p) {
        QPainterPath body;
        body.moveTo(2, 2);
        body.lineTo(6, 12);
        body.lineTo(20, 26);
        body.lineTo(26, 20);
        body.lineTo(12, 6);
        body.closeSubpath();
        p.drawPath(body);
        p.drawLine(QPointF(6, 12), QPointF(12, 6));
    });
    // The centre of the glass is the hot spot.
    const QPixmap magnify = picture([](QPainter& p) {
        p.drawEllipse(QPointF(11, 11), 8, 8);
        p.drawLine(QPointF(17, 17), QPointF(28, 28));
        p.drawLine(QPointF(7, 11), QPointF(15, 11));
        p.drawLine(QPointF(11, 7), QPointF(11, 15));
    });
    cursors()[CURSOR_PEN] = QCursor(pen, 2, 2);
    cursors()[CURSOR_MAGNIFY] = QCursor(magnify, 11, 11);
    cursors()[CURSOR_HAND] = QCursor(Qt::OpenHandCursor);
}

QCursor screenCursor(int id) {
    if (id >= 1 && id <= 3 && cursors()[std::size_t(id)]) {
        return *cursors()[std::size_t(id)];
    }
    return QCursor(Qt::ArrowCursor);
}
