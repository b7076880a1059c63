/*
 * Builds the box shown during a post-generate command and reports its Stop button. A click is
 * passed on as stopPressed and changes nothing here; the owner stops the command and then calls
 * showStopping. Close requests are refused, so the owner takes the box away by deleting it.
 */
#include "shell/ui/TCommandWaitBox.h"

#include "platform/qt/QtText.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TCommandWaitBox::TCommandWaitBox(const std::string& command, QWidget* parent) : QDialog(parent) {
    setObjectName("CommandWaitBox");
    setWindowTitle("Generate Code");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel("Waiting for the post-generate command to end:", this);
    layout->addWidget(m_status);
    auto* commandLabel = new QLabel(toQString(command), this);
    commandLabel->setObjectName("CommandLabel");
    commandLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Plain text keeps a command with "<" or "&" in it from being read as rich text.
    commandLabel->setTextFormat(Qt::PlainText);
    commandLabel->setWordWrap(true);
    // Together with word wrap this breaks a long command into lines instead of widening the box
    // without limit.
    commandLabel->setMaximumWidth(480);
    layout->addWidget(commandLabel);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_stopButton = new QPushButton("Stop", this);
    m_stopButton->setObjectName("StopButton");
    m_stopButton->setDefault(true);
    buttons->addWidget(m_stopButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Signal to signal: the box emits its own stopPressed for each click.
    connect(m_stopButton, &QPushButton::clicked, this, &TCommandWaitBox::stopPressed);
}

void TCommandWaitBox::showStopping() {
    m_status->setText("Stopping the post-generate command:");
    // A disabled button emits no further clicks, so stopPressed cannot come twice from the user.
    m_stopButton->setEnabled(false);
}

void TCommandWaitBox::closeEvent(QCloseEvent* event) {
    event->ignore();
}
