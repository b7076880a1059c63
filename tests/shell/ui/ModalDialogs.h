#pragma once
// The window's own modal dialogs, met as a user meets them: a poll of the
// event loop that shows the dialog finds it on screen and plays the user.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

/// Runs `act` on the next modal dialog of the kind `T` that comes on screen
/// (a file dialog only when `T` is one), from the event loop that shows it.
template <typename T> void whenModalOpens(std::function<void(T&)> act) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // While another dialog is awaited, the file dialog may still be on screen.
        const bool stillTheFileDialog =
            !std::is_same_v<T, QFileDialog> && qobject_cast<QFileDialog*>(dialog) != nullptr;
        if (dialog == nullptr || !dialog->isVisible() || stillTheFileDialog) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        act(*dialog);
    });
    poll->start();
}

/// Runs `use` on the file dialog that the next command opens, once its
/// folder is listed; the dialog is cancelled unless `use` closed it.
inline void whenFileDialogOpens(std::function<void(QFileDialog&)> use) {
    whenModalOpens<QFileDialog>([use = std::move(use)](QFileDialog& dialog) {
        dialog.resize(640, 400);
        QTest::qWait(300); // the folder's listing arrives from a worker thread
        use(dialog);
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
}

/// The user types `name` into the file dialog's name box and presses Enter.
inline void typeFileName(QFileDialog& dialog, const char* name) {
    auto* box = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (box == nullptr) {
        ADD_FAILURE() << "no file name box";
        return;
    }
    box->setFocus();
    QTest::keyClicks(box, name);
    QTest::keyClick(box, Qt::Key_Return);
}

/// Types `name` into the next file dialog's name box and presses Enter, as
/// a user picks a file of the folder the dialog shows.
inline void whenFileDialogOpensChoose(const std::string& name) {
    whenFileDialogOpens([name](QFileDialog& dialog) { typeFileName(dialog, name.c_str()); });
}
