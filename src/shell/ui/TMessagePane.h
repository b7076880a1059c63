#pragma once
/// The message pane below the document tabs: read-only, never wrapped, never
/// cleared. A line that starts with a location in angle brackets shows the
/// location in blue; the pointer turns into a hand over it and a click hands
/// the location to `locationClicked`. New lines never take the keyboard
/// focus away from the editor the user is typing in.

#include "platform/qt/QtPasteGuard.h"

#include <QTextEdit>

#include <functional>
#include <string>

class TMessagePane : public PasteGuarded<QTextEdit> {
    Q_OBJECT

public:
    explicit TMessagePane(QWidget* parent = nullptr);

    void appendMessage(const std::string& line);
    /// The link's locator under a point of the viewport, if any.
    std::optional<std::string> linkAtPoint(const QPoint& point) const;

    std::function<void(const std::string& locator)> locationClicked;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
