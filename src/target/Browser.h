#pragma once
/// The target browser's log download: after the target recorded a log,
/// `downloadLogs` fetches the log files of its two partitions (0 input,
/// 1 output) over FTP into the download folder under a label, writes a log
/// description (".ms") next to each, records the descriptions in the current
/// experiment, deletes the files on the target, opens the descriptions as
/// data files and lists them under "Experiments".
///
/// Nothing is lost on the way: the files on the target are deleted only
/// after every download and its description were written, and a failed step
/// leaves the target as it was. The browser's other duties (connecting to
/// the target, filling the target model, experiment files) belong to code
/// that this program does not contain.

#include "target/Experiment.h"
#include "target/FtpClient.h"
#include "target/TargetModel.h"

#include <string>
#include <vector>

class BrowserShell;

/// What the download dialog hands to a download.
struct DownloadRequest {
    std::string directory;
    /// The prefix of the four file names; no "/", "\", ".." or control characters.
    std::string label;
    /// The conditions text written into each description.
    std::string description;
};

class Browser {
public:
    /// The tree command numbers below this one belong to other items.
    static constexpr int firstExperimentAction = 19;
    static constexpr int experimentImage = 2;
    static constexpr int logFileImage = 8;

    /// `options`, when given, holds the FTP password the transfers log in
    /// with (read at each download, so a changed password counts at once);
    /// without them the client's anonymous password is used.
    Browser(BrowserShell& shell, int ownerNumber, const Options* options = nullptr);

    /// Throws ApplicationException for a label that could leave the
    /// download folder, for a label or file suffix with a control character,
    /// and passes on the errors of opening the files;
    /// transfer problems are logged and end the download early.
    void downloadLogs(const DownloadRequest& request);
    /// The current experiment: the unsaved one when the index is -1.
    Experiment& getCurrentExperiment();
    void rebuildExperimentsTree();
    /// Writes the description of `partition`'s logged signals with the
    /// conditions text `description`; false, logged, when it cannot be
    /// written. Names and texts are cleaned so that each stays one quoted text.
    bool writeLogDescription(const std::string& path, int partition, const std::string& description);
    /// A path that nothing has (no file, link, folder or FIFO): `path` itself, or with a number
    /// before its extension counted on from `counter` (see the source).
    static std::string uniqueFileName(const std::string& path, int& counter);

    TargetModel& getTargetModel() { return m_targetModel; }
    FtpClient& getFtpClient() { return m_ftp; }
    const std::string& getDownloadFolder() const { return m_downloadFolder; }
    std::vector<Experiment>& getExperiments() { return m_experiments; }
    Experiment& getUnsavedExperiment() { return m_unsavedExperiment; }
    void setCurrentExperimentIndex(int index) { m_currentExperiment = index; }
    bool isModified() const { return m_modified; }
    /// Where the browser, its FTP client and its target model report.
    void setLogListener(LogListener* listener);

private:
    BrowserShell& m_shell;
    int m_ownerNumber;
    const Options* m_options;
    bool m_modified = false;
    TargetModel m_targetModel;
    FtpClient m_ftp;
    std::string m_downloadFolder;
    Experiment m_unsavedExperiment;
    std::vector<Experiment> m_experiments;
    int m_currentExperiment = -1;
};

/// A target signal name as a description shows it: the part after the first
/// "_" (all of it without one), each further "_" a blank. (The description
/// writer then blanks CR, LF and double quotes, as in every quoted text.)
/// Never empty: the reader of a description ends its columns at the first
/// empty name, so a name with nothing but blanks after its prefix is the
/// prefix, and without a prefix either it is "Signal".
std::string describedSignalName(const std::string& targetName);

/// The column names a description gives one partition's signals, after its
/// "time" column: each `describedSignalName`, as written (CR, LF and double
/// quotes blanked), and unique, since a data file finds a signal by its name:
/// a name taken by an earlier column gets " 2", " 3", ... appended.
///
///     {"in_speed", "out_speed", "_"}  ->  {"speed", "speed 2", "Signal"}
std::vector<std::string> describedSignalNames(const std::vector<std::string>& targetNames);
