#pragma once
// Chooses an entry of the main window's menu bar with the mouse, as a user
// does: a click on the menu's title, then a click on the entry. A command
// that opens a modal dialog returns once the dialog closed.

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

inline void chooseMenuEntry(QMainWindow& window, const QString& menuTitle, const QString& entry) {
    QMenuBar* bar = window.menuBar();
    QMenu* menu = nullptr;
    for (QAction* title : bar->actions()) {
        if (title->menu() != nullptr && title->text().remove('&') == menuTitle) {
            menu = title->menu();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        }
    }
    ASSERT_NE(menu, nullptr) << "no menu " << menuTitle.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); })) << menuTitle.toStdString();
    for (QAction* item : menu->actions()) {
        if (item->text().remove('&') == entry) {
            ASSERT_TRUE(item->isEnabled()) << entry.toStdString();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            return;
        }
    }
    menu->hide();
    FAIL() << "no entry " << entry.toStdString();
}
