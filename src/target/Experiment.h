#pragma once
/// The record of one experiment of the target browser: its name, the file it
/// is kept in, the suffixes that name the files of a log download, and the
/// log descriptions that downloads recorded for it.

#include <string>
#include <vector>

/// The texts and the switch that the experiment-settings dialog edits.
struct ExperimentSettings {
    std::string name = "Unnamed";
    std::string inputLogSuffix = "_Input.dat";
    std::string outputLogSuffix = "_Output.dat";
    std::string inputMsSuffix = "_Input.ms";
    std::string outputMsSuffix = "_Output.ms";
    bool skipDownloadDialog = false;
};

struct Experiment : ExperimentSettings {
    std::string filePath;
    /// The description paths recorded by downloads, oldest first.
    std::vector<std::string> logFiles;
    bool modified = false;
    /// The tree command number of the experiment's own item.
    int firstActionNumber = 0;

    /// Copies each setting that differs from `edited` and marks the
    /// experiment modified when any did; equal settings leave the flag alone.
    void applySettings(const ExperimentSettings& edited);
};
