// The program's entry point.

#include "foundation/Files.h"
#include "platform/Dialogs.h"
#include "platform/LargePages.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtDialogs.h"
#include "shell/PosixProcessRunner.h"
#include "shell/ui/QuentaApplication.h"
#include "shell/ui/TMainForm.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    restartWithLargePages(argv);
    ignoreFileSizeSignal();
    // Tested before the application object exists, because Qt ends the process when it cannot
    // reach a display.
    if (!hasDisplay()) {
        std::fputs("Quenta needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start it with "
                   "xvfb-run, or with QT_QPA_PLATFORM=offscreen to run without showing a window.\n",
                   stderr);
        return 1;
    }
    QuentaApplication application(argc, argv);
    QApplication::setApplicationName("Quenta");
    QtDialogs dialogs;
    // Installed before the window is built, since its start-up may already show an error box.
    Dialogs::install(&dialogs);
    installQtScratchCanvas();
    installQtScreenDpi();

    int status = 0;
    // Declared outside the block so that it outlives the window, whose setup holds its address.
    PosixProcessRunner processes;
    {
        // Qt has taken its own options out of argv by now.
        ControllerSetup setup;
        setup.commandLine.assign(argv, argv + argc);
        setup.processes = &processes;
        TMainForm mainForm(std::move(setup));
        mainForm.show();
        status = QApplication::exec();
    }
    // The window is gone by now; the pointer is withdrawn before the local dialogs object it
    // refers to is destroyed.
    Dialogs::install(nullptr);
    return status;
}
