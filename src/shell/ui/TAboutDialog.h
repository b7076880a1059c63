#pragma once
/// The about box "About Quenta": a banner picture, the version with the
/// build date in parentheses, two credit lines and an OK button.

#include <QDialog>

class QLabel;

class TAboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit TAboutDialog(QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_versionLabel; }

    static constexpr const char* versionText = "v1.1.1";

private:
    QLabel* m_versionLabel;
};
