// The program's message box, sized to its screen.

#include "platform/qt/QtMessageBox.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace {

/// The style's picture of a message box's icon; null for none.
QPixmap iconPixmap(QMessageBox::Icon icon, const QStyle& style, const QWidget* box) {
    QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
    switch (icon) {
    case QMessageBox::Information:
        break;
    case QMessageBox::Warning:
        which = QStyle::SP_MessageBoxWarning;
        break;
    case QMessageBox::Critical:
        which = QStyle::SP_MessageBoxCritical;
        break;
    case QMessageBox::Question:
        which = QStyle::SP_MessageBoxQuestion;
        break;
    default:
        return {};
    }
    const int size = style.pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    return style.standardIcon(which, nullptr, box).pixmap(QSize(size, size), box->devicePixelRatio());
}

} // namespace

/// The scroll area around the text, as large as `fitInto` found room for;
/// the user may make the box smaller, and the text scrolls further.
class QtMessageBox::TextArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    void setHint(const QSize& hint) {
        m_hint = hint;
        updateGeometry();
    }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_hint.boundedTo(QSize(120, 48)); }

private:
    QSize m_hint{120, 48};
};

QtMessageBox::QtMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                           QDialogButtonBox::StandardButtons buttons, QDialogButtonBox::StandardButton escape,
                           QWidget* parent)
    : QDialog(parent), m_icon(new QLabel(this)), m_label(new QLabel(text)), m_area(new TextArea(this)),
      m_buttons(new QDialogButtonBox(buttons, this)), m_answer(escape) {
    setWindowTitle(caption);

    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setTextInteractionFlags(Qt::TextInteractionFlags(
        style()->styleHint(QStyle::SH_MessageBox_TextInteractionFlags, nullptr, this)));
    m_area->setObjectName("MessageText");
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setWidget(m_label);
    // The text lies on the box, as a message box's label does.
    m_area->viewport()->setAutoFillBackground(false);
    m_label->setAutoFillBackground(false);

    const QPixmap pixmap = iconPixmap(icon, *style(), this);
    m_icon->setPixmap(pixmap);
    m_icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_icon->setVisible(!pixmap.isNull());

    auto* row = new QHBoxLayout;
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_area, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(m_buttons);

    for (const auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Yes}) {
        if (QPushButton* button = m_buttons->button(which)) {
            button->setDefault(true);
            button->setFocus();
            break;
        }
    }
    connect(m_buttons, &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
        m_answer = m_buttons->standardButton(button);
        done(QDialog::Accepted);
    });

    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    fitInto(screen != nullptr ? screen->availableGeometry().size() : QSize(1024, 768));
}

QtMessageBox::~QtMessageBox() = default;

QString QtMessageBox::text() const {
    return m_label->text();
}

QScrollArea* QtMessageBox::textArea() const {
    return m_area;
}

QPushButton* QtMessageBox::button(QDialogButtonBox::StandardButton which) const {
    return m_buttons->button(which);
}

void QtMessageBox::fitInto(const QSize& available) {
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_area);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    const QMargins margins = layout->contentsMargins();
    const int iconWidth =
        m_icon->pixmap().isNull() ? 0 : m_icon->sizeHint().width() + layout->itemAt(0)->layout()->spacing();
    // Around the text: the margins and the icon beside it, the buttons below it.
    const int besideText = margins.left() + margins.right() + iconWidth;
    const int belowText =
        margins.top() + margins.bottom() + layout->spacing() + m_buttons->sizeHint().height();
    const int roomWidth = std::max(1, available.width() - frameWidth - besideText - scrollBar);
    const int roomHeight = std::max(1, available.height() - frameHeight - belowText);

    // Wrapped at the usual width, or wider for a word that needs it, as far
    // as the screen allows.
    const QFontMetrics metrics(m_label->font());
    int widest = 0;
    int longestWord = 0;
    for (const QString& line : m_label->text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
        // A word ends where a line may break: at a blank, and after a "/" of a path.
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
        qsizetype start = 0;
        while (breaks.toNextBoundary() != -1) {
            const qsizetype end = breaks.position();
            longestWord =
                std::max(longestWord, metrics.horizontalAdvance(line.mid(start, end - start).trimmed()));
            start = end;
        }
    }
    // A little more than measured: the label lays whole lines out, which may
    // take a pixel more than their words measured apart.
    const int slack = 4;
    const int textWidth =
        std::min(std::max(std::min(widest, wrapWidth), longestWord) + slack, std::max(roomWidth, 1));
    const bool sideways = longestWord + slack > textWidth;
    const int textHeight = m_label->heightForWidth(textWidth) + (sideways ? scrollBar : 0);

    QSize hint(textWidth, textHeight);
    if (textHeight > roomHeight) {
        hint = QSize(textWidth + scrollBar, roomHeight);
    }
    m_area->setHint(hint);
    layout->activate();
    resize(sizeHint().boundedTo(QSize(available.width() - frameWidth, available.height() - frameHeight)));
}
