// The message pane below the document tabs.

#include "shell/ui/TMessagePane.h"

#include "platform/qt/QtText.h"
#include "shell/MessageLinks.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {

/// One message is one block of the pane, whatever it holds: a line feed (in
/// a file name, say) breaks the line on screen but does not start a block
/// that would read as a message of its own, or as a link.
QString oneBlock(const std::string& text) {
    QString shown = toQString(text);
    shown.replace(QChar('\n'), QChar::LineSeparator);
    shown.replace(QChar('\r'), QChar::LineSeparator);
    return shown;
}

} // namespace

TMessagePane::TMessagePane(QWidget* parent) : PasteGuarded<QTextEdit>(parent) {
    setObjectName("MessageEdit");
    setReadOnly(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Clicks open links; they need not focus the pane.
    setFocusPolicy(Qt::ClickFocus);
}

void TMessagePane::appendMessage(const std::string& line) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!document()->isEmpty()) {
        cursor.insertBlock();
    }
    QTextCharFormat plain;
    plain.setForeground(palette().color(QPalette::Text));
    if (isLinkLine(line)) {
        const LinkLineParts parts = splitLinkLine(line);
        QTextCharFormat link = plain;
        link.setForeground(QColor(0, 0, 255));
        cursor.insertText(oneBlock(parts.head), link);
        cursor.insertText(oneBlock(parts.rest), plain);
    } else {
        cursor.insertText(oneBlock(line), plain);
    }
    // Scroll to the end without moving the focus.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

std::optional<std::string> TMessagePane::linkAtPoint(const QPoint& point) const {
    const QTextCursor cursor = cursorForPosition(point);
    const QTextBlock block = cursor.block();
    if (!block.isValid()) {
        return std::nullopt;
    }
    return linkAt(toStdString(block.text()), cursor.positionInBlock());
}

void TMessagePane::mouseMoveEvent(QMouseEvent* event) {
    viewport()->setCursor(linkAtPoint(event->position().toPoint()) ? Qt::PointingHandCursor
                                                                   : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

void TMessagePane::mousePressEvent(QMouseEvent* event) {
    if (std::optional<std::string> locator = linkAtPoint(event->position().toPoint());
        locator && locationClicked) {
        locationClicked(*locator);
        return;
    }
    QTextEdit::mousePressEvent(event);
}
