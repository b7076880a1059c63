#pragma once
/// A paint box of the program's own: a plain widget that its owner paints and
/// listens to, with notifications for the mouse entering and leaving it and
/// for changes of its size. Owners connect to the signals they need; a signal
/// nobody listens to costs nothing.
///
/// `opaque` boxes draw every pixel themselves, so Qt skips erasing them.

#include <QWidget>

class TQuentaPaintBox : public QWidget {
    Q_OBJECT

public:
    explicit TQuentaPaintBox(QWidget* parent = nullptr);

    void setOpaque(bool opaque);
    /// The part of the box being painted, while `painted` runs.
    const QRect& paintRect() const { return m_paintRect; }

Q_SIGNALS:
    /// Paint the box with `painter`, which is active on it.
    void painted(QPainter& painter);
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    /// The second press of a double click (it comes instead of that press).
    void mouseDoubleClicked(QMouseEvent* event);
    void mouseEntered();
    void mouseLeft();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect m_paintRect;
};
