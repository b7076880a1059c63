#pragma once
/// The small box that the main window shows while it waits for the
/// post-generate command: the command line and a Stop button. The window
/// keeps every other input away while it is up, so it acts as a modal box
/// without a modal loop of its own (which would swallow the window
/// manager's close requests). It closes only when the command has ended:
/// neither Escape nor its title bar's close button take it away.

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

class TCommandWaitBox : public QDialog {
    Q_OBJECT

public:
    TCommandWaitBox(const std::string& command, QWidget* parent);

    QPushButton* stopButton() const { return m_stopButton; }
    /// Stop was asked for: the box says so and offers it no more.
    void showStopping();

Q_SIGNALS:
    void stopPressed();

public Q_SLOTS:
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_status;
    QPushButton* m_stopButton;
};
