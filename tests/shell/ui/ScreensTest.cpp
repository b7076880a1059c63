// Every kind of tab and the settings dialogs as a user first sees them, at the
// main window's default size: nothing clipped, every tool button drawn.
// With QUENTA_SCREENSHOTS naming a folder, each view is also written there as
// a PNG to look at.

#include "support/TestSupport.h"

#include "foundation/CommandAction.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtText.h"
#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"
#include "shell/ui/TOptionsDialog.h"
#include "shell/ui/TProjectSettingsDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Does nothing unless QUENTA_SCREENSHOTS is set, so callers hand over every view without asking
// first. An existing picture of the same name is replaced.
void keepPicture(QWidget* widget, const QString& name) {
    const char* folder = std::getenv("QUENTA_SCREENSHOTS");
    if (folder != nullptr) {
        widget->grab().save(QString(folder) + "/" + name + ".png");
    }
}

/// The tool bars of `view` three times enlarged, to judge their pictures pixel by pixel.
void keepToolBarPictures(QWidget* view, const QString& name) {
    if (std::getenv("QUENTA_SCREENSHOTS") == nullptr) {
        return;
    }
    for (const char* bar : {"ToolBar1", "ToolBar2"}) {
        if (auto* toolBar = view->findChild<QWidget*>(bar)) {
            // keepPicture grabs a widget, so a label that is never shown carries the enlarged
            // picture to it.
            QLabel enlarged;
            const QPixmap picture = toolBar->grab();
            // The fast transformation does not smooth: each pixel becomes a 3 by 3 block, so a bar
            // of 200 by 24 gives 600 by 72 with sharp edges.
            enlarged.setPixmap(
                picture.scaled(picture.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            // No layout sizes this label, so it gets the picture's size by hand and the grab
            // covers exactly that.
            enlarged.resize(enlarged.pixmap().size());
            keepPicture(&enlarged, name + "-" + bar);
        }
    }
}

/// The visible buttons of `view` that are cut off by its edges or hidden
/// behind a tool bar's overflow, drawn neither with a text nor a picture, or
/// (where `pictures`) shown without their picture.
QStringList brokenButtons(QWidget* view, bool pictures = false) {
    QStringList broken;
    const QRect area = view->rect();
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
        // isVisibleTo leaves out buttons on pages that are not in front, so a caller has to turn
        // to each page and ask again. Buttons that belong to a tab bar, such as its scroll arrows,
        // are not judged.
        if (!button->isVisibleTo(view) || button->inherits("QTabBar") ||
            button->parent()->inherits("QTabBar")) {
            continue;
        }
        // Buttons sit in nested widgets; mapping to `view` puts them in the coordinates of `area`.
        // In a view 300 wide, a button 20 wide at x = 290 reaches past the edge and counts as
        // clipped.
        const QRect place(button->mapTo(view, QPoint(0, 0)), button->size());
        const QString name = button->objectName().isEmpty() ? button->text() : button->objectName();
        // Qt gives this name to the button a tool bar shows when its actions do not fit, so its
        // being visible is already the finding.
        if (button->objectName() == "qt_toolbar_ext_button") {
            broken << "tool bar overflow";
        }
        if (!area.contains(place)) {
            broken << name + " clipped";
        }
        // Either a text or an icon is enough here; the stricter check below catches icon-only
        // buttons that have just a text.
        if (button->icon().isNull() && button->text().isEmpty()) {
            broken << name + " blank";
        }
        auto* tool = qobject_cast<QToolButton*>(button);
        // A button made from an action is judged by the action's icon, one without an action by
        // its own.
        const QIcon picture = tool != nullptr && tool->defaultAction() != nullptr
                                  ? tool->defaultAction()->icon()
                                  : button->icon();
        if (pictures && tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly &&
            picture.isNull()) {
            broken << name + " without picture";
        }
    }
    return broken;
}

// Comparing this with "" makes a failure print the names of the broken buttons.
std::string listed(const QStringList& texts) {
    return texts.join(", ").toStdString();
}

class ScreensTest : public ::testing::Test {
protected:
    // The dialogs and the canvas are installed before a test creates the main window. The tests
    // work on copies of the sample project, so the source folder stays untouched.
    ScreensTest() : files("shell-screens") {
        Dialogs::install(&dialogs);
        installQtScratchCanvas();
        const std::string sample = std::string(QUENTA_SOURCE_DIR) + "/tests/shell/data/sample/";
        for (const char* name : {"sample.tvp", "acc.lus", "inner.tvs", "top.tvs"}) {
            std::filesystem::copy_file(sample + name, files.path(name));
        }
        files.write("log.csv", "time,speed,position\n0,1,0\n0.5,2,1\n1,3,2.5\n1.5,2,4\n");
    }
    // The window goes first, while the scripted dialogs are still installed. Left to the member
    // destructors, it would be destroyed only after the uninstall.
    ~ScreensTest() override {
        form.reset();
        Dialogs::install(nullptr);
    }

    // Creates the window the fixture owns; the reference holds until the next call or the end of
    // the test. The options path lies in the scratch folder, apart from the user's own settings.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    TMainForm& shown() {
        ControllerSetup setup;
        setup.commandLine = {"quenta"};
        setup.optionsPath = files.path("config/Options.xml");
        form = std::make_unique<TMainForm>(std::move(setup));
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }

    /// The active tab after the main window had time to lay it out.
    QWidget* activeTab(const QString& picture) {
        QTest::qWait(50);
        QWidget* tab = form->mainPageControl()->currentWidget();
        keepPicture(form.get(), picture);
        return tab;
    }

    ScratchFolder files;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};

TEST_F(ScreensTest, EveryTabFitsTheDefaultWindowWithEveryButtonDrawn) {
    TMainForm& window = shown();
    // The checks below measure clipping against the window's size, so they only speak for the
    // default if the window really starts with it.
    EXPECT_EQ(window.size(), QSize(851, 542));
    keepPicture(&window, "start");
    Controller& controller = window.getController();
    ASSERT_TRUE(controller.openFile(files.path("sample.tvp")));

    // The views open in this order in one window and their tabs add up. `pictures` demands an icon
    // on each icon-only tool button.
    struct View {
        const char* picture;
        bool pictures;
        std::function<void()> open;
    } const views[] = {
        {"schematic", true, [&] { controller.openFile(files.path("top.tvs")); }},
        {"text", false, [&] { controller.openFile(files.path("acc.lus")); }},
        {"signals", false, [&] { controller.openFile(files.path("log.csv")); }},
        {"simulator", false, [&] { controller.doAction(CA_RUNSTEP); }},
        {"symbol", true, [&] { controller.editSymbolByName("Add"); }},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.picture);
        const int before = window.mainPageControl()->count();
        view.open();
        // Exactly one more tab proves that the view opened; otherwise the checks would judge the
        // tab before it again. On failure the message pane's text is printed.
        ASSERT_EQ(window.mainPageControl()->count(), before + 1)
            << window.messagePane()->toPlainText().toStdString();
        QWidget* tab = activeTab(view.picture);
        ASSERT_NE(tab, nullptr);
        // A collapsed or empty tab could have no broken buttons at all, so a least size is
        // required too.
        EXPECT_GT(tab->width(), 300);
        EXPECT_GT(tab->height(), 200);
        EXPECT_EQ(listed(brokenButtons(tab, view.pictures)), "");
        keepToolBarPictures(tab, view.picture);
    }

    // The blocks tree beside the project tree.
    for (QTabWidget* pages : window.findChildren<QTabWidget*>()) {
        for (int page = 0; page < pages->count(); ++page) {
            // The page is found by what it contains, so the test depends on neither its index nor
            // its title.
            if (pages->widget(page)->isAncestorOf(window.blocksTree())) {
                pages->setCurrentIndex(page);
            }
        }
    }
    QTest::qWait(50);
    EXPECT_TRUE(window.blocksTree()->isVisible());
    EXPECT_GT(window.blocksTree()->topLevelItemCount(), 0);
    keepPicture(&window, "blocks");
}

TEST_F(ScreensTest, SettingsDialogsShowEveryPageUnclipped) {
    TMainForm& window = shown();
    Controller& controller = window.getController();
    ASSERT_TRUE(controller.openFile(files.path("sample.tvp")));

    TOptionsDialog options(&window);
    options.setup(controller.getOptions());
    TProjectSettingsDialog settings(&window);
    settings.setup(controller.getProject(), controller.getCompiler(), controller.getLibrary());
    // Pairs each dialog with its own page control, so one loop can walk both.
    const std::pair<QDialog*, QTabWidget*> dialogs[] = {{&options, options.PageControl1},
                                                        {&settings, settings.PageControl}};
    for (const auto& [dialog, pages] : dialogs) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Each page is brought to the front, because brokenButtons skips those behind it. EXPECT
        // lets the remaining pages be checked after a failure.
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QTest::qWait(20);
            keepPicture(dialog, dialog->objectName() + "-" + QString::number(page));
            EXPECT_EQ(listed(brokenButtons(dialog)), "") << "page " << page;
        }
        dialog->hide();
    }
}

} // namespace
