#pragma once
/// A scroll box of the program's own: a scroll area that tells its owner when
/// the user scrolled it. `horzScroll` and `vertScroll` follow every scroll
/// action of the user (dragging the thumb, the arrows, the page areas, the
/// wheel, the keys), after the box has moved; positions set by program code
/// raise neither, so two boxes can follow each other without echoing.

#include <QScrollArea>

class TQuentaScrollBox : public QScrollArea {
    Q_OBJECT

public:
    explicit TQuentaScrollBox(QWidget* parent = nullptr);

Q_SIGNALS:
    void horzScroll();
    void vertScroll();

private:
    void watch(QScrollBar* bar, bool& pending, void (TQuentaScrollBox::*notify)());

    bool m_horzPending = false;
    bool m_vertPending = false;
};
