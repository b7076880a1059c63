// The about box.

#include "shell/ui/TAboutDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

/// The banner across the top of the box, 512 by 97 pixels.
QPixmap banner() {
    QPixmap pixmap(512, 97);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 512, 97);
    // The gradient runs from the top left corner to the bottom right one, so the colour changes
    // along the diagonal.
    gradient.setColorAt(0, QColor(0x1f, 0x3b, 0x73));
    gradient.setColorAt(1, QColor(0x3f, 0x8f, 0xbf));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 2));
    // A sampled signal as the emblem of a discrete-time tool.
    for (int i = 0; i < 24; ++i) {
        // The 24 strokes stand 8 pixels apart, from x = 300 to 484, inside the 512 pixels. Each
        // joins the base line at y = 80 to the curve: i = 0 gives y = 70, i = 3 gives 70 - 21 =
        // 49.
        const int x = 300 + i * 8;
        const int y = 70 - int(22 * std::sin(i * 0.45));
        painter.drawLine(x, 80, x, y);
    }
    QFont font = painter.font();
    // A size in pixels, not points, keeps the text in proportion to the fixed-size picture at any
    // screen resolution.
    font.setPixelSize(44);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(24, 0, 300, 97), Qt::AlignVCenter | Qt::AlignLeft, "Quenta");
    return pixmap;
}

} // namespace

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent), m_versionLabel(new QLabel(this)) {
    setObjectName("AboutDialog");
    setWindowTitle("About Quenta");
    // Customized hints with the title alone leave out the close button; OK and Escape end the box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(banner());
    layout->addWidget(picture);
    m_versionLabel->setObjectName("VersionLabel");
    // The build date as "Feb  4 2013".
    m_versionLabel->setText(QString(versionText) + " (" + __DATE__ + ")");
    layout->addWidget(m_versionLabel);
    layout->addWidget(
        new QLabel("Discrete-time dataflow models: design, simulation and code generation.", this));
    layout->addWidget(new QLabel("Built with Qt and the C++ standard library.", this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // accept() ends the exec() loop that the main window runs for this box.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The box takes the size its contents ask for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
