#pragma once
/// The help window: the user guide's HTML pages in a text browser, with
/// back and forward through the links followed.

#include <QWidget>

#include <string>

class QTextBrowser;

class THelpWindow : public QWidget {
    Q_OBJECT

public:
    explicit THelpWindow(QWidget* parent = nullptr);

    /// Shows the page at `path` (the guide's contents page).
    void showPage(const std::string& path);
    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};
