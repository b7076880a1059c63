#pragma once
/// The state and rules of the download dialog, without widgets: which
/// partitions have log files, the four file suffixes, what the user typed,
/// and the browser whose download the Save button starts.

#include "target/Browser.h"

#include <string>

class DownloadDialogState {
public:
    enum Suffix { InputLog, OutputLog, InputMs, OutputMs };

    /// The file names a download will write, each followed by a blank: the
    /// logs of the present partitions, then their descriptions
    /// ("a_Input.dat a_Output.dat a_Input.ms a_Output.ms ").
    std::string fileNames() const;
    /// Runs the browser's download with what the user typed; errors pass on.
    void save();

    Browser* browser = nullptr;
    bool hasPartition[2] = {false, false};
    std::string suffixes[4];
    DownloadRequest request;
};
