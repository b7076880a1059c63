// The guide's Lustre page as a user finds it: F1, then its link in the
// tutorial; the page is photographed as the help window shows it.

#include "MainWindowSession.h"

#include "shell/ui/THelpWindow.h"
#include "shell/ui/TMainForm.h"

#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

/// Clicks the link whose text is `text` in the help window's page.
void clickLink(QTextBrowser& browser, const QString& text) {
    const QTextCursor found = browser.document()->find(text);
    ASSERT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor inside(browser.document());
    inside.setPosition(found.selectionStart() + 1);
    browser.setTextCursor(inside);
    browser.ensureCursorVisible();
    const QPoint point = browser.cursorRect(inside).center();
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, point);
}

TEST(UserGuideWindow, TheTutorialLeadsToTheLustrePage) {
    MainWindowSession user("guide-window");
    QTest::keyClick(&user.form(), Qt::Key_F1);
    THelpWindow* help = user.form().helpWindow();
    ASSERT_NE(help, nullptr);
    QTextBrowser& browser = *help->browser();
    help->resize(720, 640);
    clickLink(browser, "A first model, step by step");
    ASSERT_EQ(browser.documentTitle(), "A first model, step by step");
    clickLink(browser, "The Lustre the compiler reads");
    ASSERT_EQ(browser.documentTitle(), "The Lustre the compiler reads");
    EXPECT_TRUE(browser.toPlainText().contains("node Count(inc : int; reset : bool) returns (n : int);"));
    const std::string shots = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(shots);
    QTest::qWait(20);
    saveImage(help->grab().toImage(), shots + "help-lustre.png", ImageFormat::Png);
}

} // namespace
