/*
 * Shows local help pages in a text browser that fills a separate window.
 */
#include "shell/ui/THelpWindow.h"

#include "platform/qt/QtPasteGuard.h"
#include "platform/qt/QtText.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Qt::Window makes this a top-level window even with a parent, which still deletes it.
THelpWindow::THelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_browser(new PasteGuarded<QTextBrowser>(this)) {
    setObjectName("HelpWindow");
    setWindowTitle("Quenta Help");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Links to outside addresses open in the desktop's browser, not in this pane.
    m_browser->setOpenExternalLinks(true);
    layout->addWidget(m_browser);
    resize(720, 600);
}

void THelpWindow::showPage(const std::string& path) {
    m_browser->setSource(QUrl::fromLocalFile(toQString(path)));
}
