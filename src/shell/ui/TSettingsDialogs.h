#pragma once
/// The options and project-settings dialogs as the controller reaches them.
/// Each is made on first use as a child of the main window and reused after.

#include "shell/SettingsDialogs.h"

class QWidget;
class TOptionsDialog;
class TProjectSettingsDialog;

class TSettingsDialogs : public SettingsDialogs {
public:
    /// `window` owns the dialogs once they exist.
    explicit TSettingsDialogs(QWidget* window) : m_window(window) {}

    bool runProjectSettings(Project& project, Compiler& compiler, Library& library, int page) override;
    bool runOptions(Options& options) override;

    TProjectSettingsDialog& projectSettingsDialog();
    TOptionsDialog& optionsDialog();

private:
    QWidget* m_window;
    TProjectSettingsDialog* m_projectSettings = nullptr;
    TOptionsDialog* m_options = nullptr;
};
