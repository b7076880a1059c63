#include "platform/qt/QtDialogs.h"
#include "platform/qt/TTextInputDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

/// Runs `action` on the modal widget once the event loop of the box or
/// dialog about to open is running.
void whenModalOpens(std::function<void(QWidget*)> action) {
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
    EXPECT_FALSE(dialogs.inputText("Rename", "New name:|Letters only", text));
    EXPECT_EQ(text, "Gain\xC3\xA4");

    whenModalOpens([](QWidget* modal) { qobject_cast<TTextInputDialog*>(modal)->okButton()->click(); });
    EXPECT_TRUE(dialogs.inputText("Rename", "", text));
    EXPECT_EQ(text, "Gain\xC3\xA4");
}

TEST(QtDialogs, MessageBoxAnswersWithButtonIds) {
    struct Case {
        unsigned flags;
        QMessageBox::StandardButton press; // NoButton: Esc
        int expected;
    };
    const Case cases[] = {
        {MB_ICONERROR | MB_OK, QMessageBox::Ok, IDOK},
        {MB_ICONQUESTION | MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL},
        {MB_ICONQUESTION | MB_OKCANCEL, QMessageBox::NoButton, IDCANCEL},
        {MB_ICONQUESTION | MB_YESNO, QMessageBox::Yes, IDYES},
        {MB_ICONQUESTION | MB_YESNO, QMessageBox::NoButton, IDNO},
        {MB_ICONQUESTION | MB_YESNOCANCEL, QMessageBox::No, IDNO},
        {MB_ICONQUESTION | MB_YESNOCANCEL, QMessageBox::NoButton, IDCANCEL},
    };
    QtDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.press);
        whenModalOpens([c](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QStringLiteral("a < b & c"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
            if (c.press == QMessageBox::NoButton) {
                box->reject();
            } else {
                box->button(c.press)->click();
            }
        });
        EXPECT_EQ(dialogs.messageBox("a < b & c", "Caption", c.flags), c.expected);
    }
}

TEST(QtDialogs, FileFiltersBecomeQtNameFilters) {
    struct Case {
        const char* filter;
        const char* expected;
    };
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
