/*
 * Creates each settings dialog on first request, keeps it, and runs it modally after refilling it
 * through `setup`. The window owns the dialogs and deletes them with itself, so nothing here may
 * be called after it is gone.
 */
#include "shell/ui/TSettingsDialogs.h"

#include "shell/ui/TOptionsDialog.h"
#include "shell/ui/TProjectSettingsDialog.h"

TProjectSettingsDialog& TSettingsDialogs::projectSettingsDialog() {
    if (m_projectSettings == nullptr) {
        m_projectSettings = new TProjectSettingsDialog(m_window);
    }
    return *m_projectSettings;
}

TOptionsDialog& TSettingsDialogs::optionsDialog() {
    if (m_options == nullptr) {
        m_options = new TOptionsDialog(m_window);
    }
    return *m_options;
}

bool TSettingsDialogs::runProjectSettings(Project& project, Compiler& compiler, Library& library, int page) {
    TProjectSettingsDialog& dialog = projectSettingsDialog();
    dialog.setup(project, compiler, library);
    // A page other than 0 or 1 leaves the tab that was last in front.
    dialog.showPage(page);
    return dialog.exec() == QDialog::Accepted;
}

bool TSettingsDialogs::runOptions(Options& options) {
    TOptionsDialog& dialog = optionsDialog();
    dialog.setup(options);
    return dialog.exec() == QDialog::Accepted;
}
