/*
 * Previews a download's file names and starts it through the browser.
 */
#include "target/DownloadDialogState.h"

#include "foundation/Log.h"

std::string DownloadDialogState::fileNames() const {
    std::string names;
    for (int i = InputLog; i <= OutputMs; ++i) {
        // Even suffixes are input, odd ones output: `InputMs` (2) gives partition 0.
        if (hasPartition[i % 2]) {
            names += request.label + suffixes[i] + " ";
        }
    }
    return names;
}

void DownloadDialogState::save() {
    if (!browser) {
        throw internalError("DownloadDialogState::save()", "no browser");
    }
    browser->downloadLogs(request);
}
