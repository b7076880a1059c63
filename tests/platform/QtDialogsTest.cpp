/*
 * Drives real Qt dialogs through their widgets and checks their layout, their answers and their
 * fit to the screen. A modal call such as messageBox() blocks in its own event loop, so a test
 * that makes one first queues an action with whenModalOpens(). The action inspects the open widget
 * and presses a button or key, which closes it and lets the call return its answer. The layout
 * tests build the widget directly and need no queued action.
 */
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/TTextInputDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

/// Runs `action` on the modal widget once the event loop of the box or
/// dialog about to open is running.
void whenModalOpens(std::function<void(QWidget*)> action) {
    // The timer only queues the action, since the dialog is opened after this call; the dialog's
    // own loop then runs it. The action is captured by copy because this function has returned by
    // that time.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        action(modal);
    });
}

TEST(TTextInputDialog, AppliesThePromptLayoutInItsFont) {
    TTextInputDialog dialog;
    EXPECT_EQ(dialog.size(), QSize(313, 90));
    EXPECT_EQ(dialog.textEdit()->geometry(), QRect(16, 18, 281, 21));
    EXPECT_EQ(dialog.okButton()->geometry(), QRect(75, 57, 81, 25));

    const std::string wide(80, 'W');
    PromptLayout layout = dialog.setPrompt("First line|" + wide + "|third");
    QFontMetrics metrics(dialog.font());
    EXPECT_EQ(layout.formWidth, metrics.horizontalAdvance(QString::fromStdString(wide)) + 40);
    // Three prompt lines push everything below them down by 48: the edit from 18 to 66, the
    // buttons from 57 to 105 and the height from 90 to 138. The width follows the widest line.
    EXPECT_EQ(dialog.size(), QSize(layout.formWidth - 8, 117 + 48 - 27));
    ASSERT_EQ(dialog.labels().size(), 3u);
    EXPECT_EQ(dialog.labels()[1]->text(), QString::fromStdString(wide));
    EXPECT_EQ(dialog.labels()[2]->pos(), QPoint(16, 48));
    EXPECT_EQ(dialog.textEdit()->geometry(), QRect(16, 66, layout.formWidth - 40, 21));
    EXPECT_EQ(dialog.okButton()->pos(), QPoint(layout.formWidth / 2 - 85, 105));
    EXPECT_EQ(dialog.cancelButton()->pos(), QPoint(layout.formWidth / 2 + 4, 105));

    // The next prompt replaces the labels and the size.
    dialog.setPrompt("");
    EXPECT_TRUE(dialog.labels().empty());
    // The event loop has not run since setPrompt(), so this would still count old labels that were
    // merely hidden or marked with deleteLater().
    EXPECT_EQ(dialog.findChildren<QLabel*>().size(), 0);
    EXPECT_EQ(dialog.size(), QSize(313, 90));
}

TEST(QtDialogs, InputTextCancelledKeepsTheEditedText) {
    QtDialogs dialogs;
    whenModalOpens([](QWidget* modal) {
        auto* dialog = qobject_cast<TTextInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rename"));
        EXPECT_EQ(dialog->labels().size(), 2u);
        EXPECT_EQ(dialog->textEdit()->text(), QStringLiteral("Gain"));
        dialog->textEdit()->setText(QString::fromUtf8("Gain\xC3\xA4"));
        dialog->cancelButton()->click();
    });
    std::string text = "Gain";
    // The text goes in as the initial value and comes back edited even after Cancel, so only the
    // return value tells the two answers apart.
    EXPECT_FALSE(dialogs.inputText("Rename", "New name:|Letters only", text));
    EXPECT_EQ(text, "Gain\xC3\xA4");

    whenModalOpens([](QWidget* modal) { qobject_cast<TTextInputDialog*>(modal)->okButton()->click(); });
    EXPECT_TRUE(dialogs.inputText("Rename", "", text));
    EXPECT_EQ(text, "Gain\xC3\xA4");
}

TEST(QtDialogs, MessageBoxAnswersWithButtonIds) {
    struct Case {
        unsigned flags;
        QDialogButtonBox::StandardButton press; // NoButton: Esc
        int expected;
    };
    // Esc answers with Cancel where the box has that button, and with No where it offers just Yes
    // and No.
    const Case cases[] = {
        {MB_ICONERROR | MB_OK, QDialogButtonBox::Ok, IDOK},
        {MB_ICONQUESTION | MB_OKCANCEL, QDialogButtonBox::Cancel, IDCANCEL},
        {MB_ICONQUESTION | MB_OKCANCEL, QDialogButtonBox::NoButton, IDCANCEL},
        {MB_ICONQUESTION | MB_YESNO, QDialogButtonBox::Yes, IDYES},
        {MB_ICONQUESTION | MB_YESNO, QDialogButtonBox::NoButton, IDNO},
        {MB_ICONQUESTION | MB_YESNOCANCEL, QDialogButtonBox::No, IDNO},
        {MB_ICONQUESTION | MB_YESNOCANCEL, QDialogButtonBox::NoButton, IDCANCEL},
    };
    QtDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.press);
        whenModalOpens([c](QWidget* modal) {
            auto* box = qobject_cast<QtMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            // The text has to come through as it is: "<" must not start markup, nor "&" mark a
            // shortcut.
            EXPECT_EQ(box->text(), QStringLiteral("a < b & c"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
            if (c.press == QDialogButtonBox::NoButton) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                QTest::mouseClick(box->button(c.press), Qt::LeftButton);
            }
        });
        EXPECT_EQ(dialogs.messageBox("a < b & c", "Caption", c.flags), c.expected);
    }
}

/// A question as a project-wide rename asks it, listing `callers` files.
std::string renameQuestion(int callers) {
    std::string text = "The block Alpha will be renamed to Beta. The following files contain references to "
                       "this block and will be modified:\n";
    for (int i = 0; i < callers; ++i) {
        text += "\nlib" + std::to_string(i % 7) + "/caller" + std::to_string(i) + ".tvs";
    }
    return text;
}

/// Whether the box, shown, lies within a screen area of `available` with its
/// window frame, and its buttons within the box.
void expectOnScreen(QtMessageBox& box, const QSize& available) {
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // width() and height() leave out the window frame, so its allowance is added before comparing
    // with the screen.
    EXPECT_LE(box.width() + QtMessageBox::frameWidth, available.width());
    EXPECT_LE(box.height() + QtMessageBox::frameHeight, available.height());
    const auto buttons = box.findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.empty());
    for (const QPushButton* button : buttons) {
        // A button's position is relative to its parent, which need not be the box itself, hence
        // mapTo().
        const QRect inBox(button->mapTo(&box, QPoint(0, 0)), button->size());
        EXPECT_TRUE(box.rect().contains(inBox)) << button->text().toStdString();
        EXPECT_TRUE(button->isVisible());
    }
}

TEST(QtMessageBox, KeepsItsButtonsOnTheScreenWhateverTheTextsLength) {
    const QSize laptop(1366, 768);
    struct Case {
        int callers;
        bool scrolls;
    };
    for (const Case c : {Case{3, false}, Case{60, true}, Case{700, true}}) {
        SCOPED_TRACE(c.callers);
        const QString text = QString::fromStdString(renameQuestion(c.callers));
        QtMessageBox box(QMessageBox::Question, "Rename block", text,
                         QDialogButtonBox::Ok | QDialogButtonBox::Cancel, QDialogButtonBox::Cancel);
        // A fixed size is passed in rather than the machine's own screen, so the expected
        // scrolling does not depend on where the test runs.
        box.fitInto(laptop);
        expectOnScreen(box, laptop);
        EXPECT_EQ(box.text(), text);
        QScrollBar* bar = box.textArea()->verticalScrollBar();
        EXPECT_EQ(bar->isVisible(), c.scrolls);
        if (c.scrolls) {
            // The box takes the screen's height, and the whole list is reached by scrolling.
            EXPECT_GT(box.height() + QtMessageBox::frameHeight, laptop.height() - 40);
            bar->setValue(bar->maximum());
            const QWidget* label = box.textArea()->widget();
            // At the end of the scroll range the label's lower edge meets that of the viewport: a
            // label 1000 high in a viewport 600 high scrolls by 400, and 1000 - 400 = 600.
            EXPECT_EQ(label->height() - bar->value(), box.textArea()->viewport()->height());
        } else {
            EXPECT_LT(box.height(), 300);
        }
        EXPECT_FALSE(box.textArea()->horizontalScrollBar()->isVisible());
    }

    // A path wider than the screen wraps after a "/"; a word that cannot
    // break scrolls sideways.
    const QString path = "/" + QString("folder/").repeated(60) + "caller.tvs";
    const QString word = QString("0123456789abcdef").repeated(16);
    // The path has 431 characters but can break after each "/", so its box stays under 600 wide.
    // The word's 256 characters offer no break and need the sideways bar.
    for (const QString& line : {path, word}) {
        QtMessageBox wide(QMessageBox::Critical, "Error", "Could not open " + line + ".", QDialogButtonBox::Ok,
                          QDialogButtonBox::Ok);
        wide.fitInto(laptop);
        expectOnScreen(wide, laptop);
        EXPECT_EQ(wide.textArea()->horizontalScrollBar()->isVisible(), line == word);
        EXPECT_EQ(wide.width() < 600, line == path);
    }
}

TEST(QtDialogs, AQuestionListingHundredsOfFilesFitsItsScreen) {
    QtDialogs dialogs;
    const std::string text = renameQuestion(700);
    // Capturing the text by reference works because messageBox() runs the action before it
    // returns, while the text still exists.
    whenModalOpens([&text](QWidget* modal) {
        auto* box = qobject_cast<QtMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text().toStdString(), text);
        const QSize available = box->screen()->availableGeometry().size();
        EXPECT_LE(box->height() + QtMessageBox::frameHeight, available.height());
        EXPECT_LE(box->width() + QtMessageBox::frameWidth, available.width());
        QPushButton* ok = box->button(QDialogButtonBox::Ok);
        EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size())));
        EXPECT_TRUE(ok->isDefault());
        // Return presses the default button, just checked to be Ok, and so ends the modal call
        // with IDOK.
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.messageBox(text, "Rename block", MB_ICONQUESTION | MB_OKCANCEL), IDOK);
}

TEST(QtDialogs, FileFiltersBecomeQtNameFilters) {
    struct Case {
        const char* filter;
        const char* expected;
    };
    // Bars separate descriptions from patterns, and the resulting pairs are joined by ";;".
    // Semicolons between patterns become blanks, and "*.*" becomes "*", since in Qt "*.*" would
    // match only names with a dot. A trailing bar adds no entry, and a description without a
    // pattern gets "*".
    const Case cases[] = {
        {"", ""},
        {"Schematics (*.tvs)|*.tvs", "Schematics (*.tvs) (*.tvs)"},
        {"Sources|*.tvs;*.lus|All files (*.*)|*.*", "Sources (*.tvs *.lus);;All files (*.*) (*)"},
        {"Lustre|*.lus|", "Lustre (*.lus)"},
        {"Anything", "Anything (*)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(toQtFileFilter(c.filter).toStdString(), c.expected);
    }
}

} // namespace
