#pragma once
// A user's session on the real main window, offscreen: a scratch folder for
// the user's files and options, scripted answers where the desktop's dialogs
// would open, and the window shown and active, as a user has it. Shared by
// the tests that drive the window as a user does.

#include "support/TestSupport.h"

#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

class MainWindowSession {
public:
    /// `processes` runs the commands the program starts; none by default.
    /// `commandLineFile`, when given, is the file named on the command line.
    explicit MainWindowSession(const std::string& folderPrefix, ProcessRunner* processes = nullptr,
                               const std::string& commandLineFile = "")
        : m_files(folderPrefix) {
        Dialogs::install(&m_dialogs);
        installQtScratchCanvas();
        ControllerSetup setup;
        setup.commandLine = {"quenta"};
        if (!commandLineFile.empty()) {
            setup.commandLine.push_back(commandLineFile);
        }
        setup.optionsPath = m_files.path("Options.xml");
        setup.processes = processes;
        m_form = std::make_unique<TMainForm>(std::move(setup));
        m_form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        activate();
    }
    ~MainWindowSession() {
        // The window goes before the dialogs it may still ask.
        m_form.reset();
        Dialogs::install(nullptr);
    }
    MainWindowSession(const MainWindowSession&) = delete;
    MainWindowSession& operator=(const MainWindowSession&) = delete;

    TMainForm& form() { return *m_form; }
    Controller& controller() { return m_form->getController(); }
    ScriptedDialogs& dialogs() { return m_dialogs; }
    const ScratchFolder& files() const { return m_files; }

    /// Keys go to the active window; a closed modal dialog leaves the
    /// offscreen platform without one, where a desktop activates the window again.
    void activate() {
        m_form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    }

    /// Gives the key of the window's action `name` to the widget with the
    /// keyboard focus, once the window's idle update has enabled the action.
    void key(const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        activate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->action(name)->isEnabled(); })) << name;
        QTest::keyClick(m_form->focusWidget() != nullptr ? m_form->focusWidget() : m_form.get(), key,
                        modifiers);
    }

    /// Opens the sheet `name` of the scratch folder in a tab, as File > Open does.
    Schematic* openSheet(const std::string& name) {
        Controller& controller = m_form->getController();
        EXPECT_TRUE(controller.openFile(m_files.path(name))) << name;
        const int slot = controller.slotOfFile(m_files.path(name));
        return slot == 0 ? nullptr : dynamic_cast<Schematic*>(controller.getDocument(slot).source.get());
    }

    /// The sheet's text as it would be saved.
    static std::string sheetText(const Schematic& schematic) {
        std::ostringstream text;
        schematic.writeDocument(text, "");
        return text.str();
    }

    /// What `withDialog` expects of the dialog once `use` has played the user.
    enum class DialogEnd {
        UserCloses, ///< `use` presses OK or Cancel; a dialog still up is a failure
        CancelAfter ///< `use` only looks or types; the dialog is cancelled after it
    };

    /// Opens the dialog `dialogName` with the window's action `action`, once
    /// the window's idle update has enabled it, and lets `use` play the user
    /// in it while it is up.
    void withDialog(const char* action, const char* dialogName, const std::function<void(QDialog&)>& use,
                    DialogEnd end) {
        activate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->action(action)->isEnabled(); })) << action;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->objectName() != dialogName) {
                ADD_FAILURE() << "no " << dialogName;
                return;
            }
            use(*dialog);
            if (dialog->isVisible()) {
                if (end == DialogEnd::UserCloses) {
                    ADD_FAILURE() << dialogName << " stayed open";
                }
                dialog->reject();
            }
        });
        m_form->action(action)->trigger();
        activate();
    }

    /// Copies the sample project (tests/shell/data/sample: top.tvs over
    /// inner.tvs over the Lustre node acc) into the scratch folder.
    void copySample() const {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(QUENTA_SOURCE_DIR) + "/tests/shell/data/sample")) {
            std::filesystem::copy_file(entry.path(), m_files.dir() / entry.path().filename());
        }
    }

private:
    ScratchFolder m_files;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TMainForm> m_form;
};
