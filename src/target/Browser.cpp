// The target browser's download of the logs the target recorded.

#include "target/Browser.h"

#include "foundation/Log.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "simulation/MsParser.h"
#include "target/BrowserShell.h"

#include <algorithm>
#include <unordered_set>

namespace {

const char* const dashLine =
    "#-------------------------------------------------------------------------------";
const char* const endLine =
    "#------------------------------------------------------------------- End of file";

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

/// A label or a file suffix names files inside the download folder, never a
/// path out of it.
bool staysInFolder(const std::string& part) {
    return part.find_first_of("/\\") == std::string::npos && part.find("..") == std::string::npos;
}

/// Refuses a part of the download's file names that could lead out of the
/// download folder: the downloads are written there and the target's own
/// files are deleted afterwards, so a name that escapes must stop everything.
void checkFolderPart(const char* what, const std::string& text) {
    if (!staysInFolder(text)) {
        throw ApplicationException(std::string("The ") + what +
                                   " must not contain \"/\", \"\\\" or \"..\": " + text);
    }
}

/// Blanks only (or nothing): a name the description's reader cannot tell
/// from a missing one.
bool isBlankName(const std::string& name) {
    return name.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool isControlCharacter(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

/// Refuses a part of the download's file names that holds a control
/// character, as the FTP client refuses one in a command: a line feed in a
/// file name breaks every list that shows it, the project tree among them.
void checkNamePart(const char* what, const std::string& text) {
    if (std::none_of(text.begin(), text.end(), isControlCharacter)) {
        return;
    }
    std::string shown = text;
    std::replace_if(shown.begin(), shown.end(), isControlCharacter, '?');
    throw ApplicationException(std::string("The ") + what + " must not contain control characters: " + shown);
}

} // namespace

std::string describedSignalName(const std::string& targetName) {
    const std::size_t prefix = targetName.find('_');
    std::string name = prefix == std::string::npos ? targetName : targetName.substr(prefix + 1);
    for (char& c : name) {
        if (c == '_') {
            c = ' ';
        }
    }
    if (isBlankName(name)) {
        name = prefix == std::string::npos ? std::string() : targetName.substr(0, prefix);
    }
    return isBlankName(name) ? std::string("Signal") : name;
}

std::vector<std::string> describedSignalNames(const std::vector<std::string>& targetNames) {
    std::unordered_set<std::string> taken{"time"};
    std::vector<std::string> names;
    names.reserve(targetNames.size());
    for (const std::string& targetName : targetNames) {
        std::string name = describedSignalName(targetName);
        for (char& c : name) {
            if (c == '\r' || c == '\n' || c == '"') {
                c = ' ';
            }
        }
        if (isBlankName(name)) {
            name = "Signal";
        }
        std::string unique = name;
        // At most one suffix per earlier column can be taken.
        for (std::size_t n = 2; taken.count(unique) != 0; ++n) {
            unique = name + " " + toString(n);
        }
        taken.insert(unique);
        names.push_back(std::move(unique));
    }
    return names;
}

Browser::Browser(BrowserShell& shell, int ownerNumber, const Options* options)
    : m_shell(shell), m_ownerNumber(ownerNumber), m_options(options) {}

void Browser::setLogListener(LogListener* listener) {
    m_ftp.setLogListener(listener);
    m_targetModel.setLogListener(listener);
}

Experiment& Browser::getCurrentExperiment() {
    if (m_currentExperiment >= 0 && std::size_t(m_currentExperiment) < m_experiments.size()) {
        return m_experiments[std::size_t(m_currentExperiment)];
    }
    return m_unsavedExperiment;
}

std::string Browser::uniqueFileName(const std::string& path, int& counter) {
    // A name that anything has (a link, also one that leads nowhere, a
    // folder, a FIFO) is passed over: a new log is never written through it.
    if (counter < 0 || counter > 1023 || (counter == 0 && !isNameTaken(path))) {
        return path;
    }
    // The extension is looked for in the file name only, never in a folder's name.
    std::size_t dot = path.rfind('.');
    std::size_t name = path.size();
    while (name > 0 && !isSeparator(path[name - 1])) {
        --name;
    }
    if (dot == std::string::npos || dot < name) {
        dot = path.size();
    }
    const std::string stem = path.substr(0, dot);
    const std::string extension = path.substr(dot);
    if (counter == 0) {
        counter = 1;
    }
    for (; counter <= 1023; ++counter) {
        const std::string candidate = stem + toString(counter) + extension;
        if (!isNameTaken(candidate)) {
            return candidate;
        }
    }
    return path;
}

bool Browser::writeLogDescription(const std::string& path, int partition, const std::string& description) {
    MsWriter writer;
    writer.line(dashLine);
    writer.line("#");
    writer.line("# Declaration of data channels in log file with same prefix name.");
    writer.line("#");
    writer.line("# Generated: " + currentDateText() + " " + currentTimeText());
    writer.line("# Experiment setup name: " + getCurrentExperiment().name);
    writer.line("#");
    writer.line(dashLine);
    writer.line("");
    writer.line("if !exist(data, {partition}), new partition data; endif");
    writer.line("   # Log data partition");
    writer.line("");
    writer.line("# Documentation of log vector columns:");
    writer.line("");
    writer.line(MsWriter::statement("names", 1, "time") + " " + MsWriter::statement("units", 1, "sec"));
    const int count = m_targetModel.getLogSignalCount(partition);
    std::vector<std::string> targetNames;
    for (int j = 0; j < count; ++j) {
        targetNames.push_back(m_targetModel.getLogSignalName(partition, j));
    }
    const std::vector<std::string> names = describedSignalNames(targetNames);
    for (int j = 0; j < count; ++j) {
        writer.line(MsWriter::statement("names", j + 2, names[std::size_t(j)]) + " " +
                    MsWriter::statement("units", j + 2, ""));
    }
    writer.line("");
    writer.line("data.names = names;");
    writer.line("data.units = units;");
    writer.line("");
    writer.line("# Conditions:");
    writer.assign("cond", 1, description);
    writer.line("");
    writer.line("data.cond = cond;");
    writer.line("");
    writer.line(endLine);
    // Created as the log is: only under a name nothing has taken since it was chosen.
    std::string reason;
    if (!tryWriteNewFile(path, writer.getText(), reason)) {
        m_ftp.log(LOG_ERROR, "Could not write " + path + ": " + reason);
        return false;
    }
    return true;
}

void Browser::downloadLogs(const DownloadRequest& request) {
    std::string folder = request.directory;
    if (folder.empty() || !isSeparator(folder.back())) {
        folder += '/';
    }
    if (folder != m_downloadFolder) {
        m_downloadFolder = folder;
        m_modified = true;
    }
    Experiment& experiment = getCurrentExperiment();
    const std::string& label = request.label;
    checkFolderPart("label", label);
    checkNamePart("label", label);
    for (const std::string* suffix : {&experiment.inputLogSuffix, &experiment.outputLogSuffix,
                                      &experiment.inputMsSuffix, &experiment.outputMsSuffix}) {
        checkFolderPart("file suffix", *suffix);
        checkNamePart("file suffix", *suffix);
        // Each part alone may be a dot; together they must still name a file.
        const std::string name = label + *suffix;
        if (name.empty() || name == "." || name == "..") {
            throw ApplicationException("The label \"" + label + "\" and the file suffix \"" + *suffix +
                                       "\" name no file.");
        }
    }
    const std::string base[4] = {
        folder + label + experiment.inputLogSuffix, folder + label + experiment.outputLogSuffix,
        folder + label + experiment.inputMsSuffix, folder + label + experiment.outputMsSuffix};
    const std::string lastLogFile[2] = {m_targetModel.getLastLogFile(0), m_targetModel.getLastLogFile(1)};
    const bool present[2] = {m_targetModel.getLogSignalCount(0) > 0, m_targetModel.getLogSignalCount(1) > 0};

    // One shared number for all names: a round that had to move the counter
    // after its first name is repeated with the moved counter.
    std::string names[4];
    int counter = 0;
    for (bool moved = true; moved;) {
        moved = false;
        bool first = true;
        for (int i = 0; i < 4; ++i) {
            if (!present[i % 2]) {
                continue;
            }
            const int before = counter;
            names[i] = uniqueFileName(base[i], counter);
            moved = moved || (!first && counter != before);
            first = false;
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (present[i % 2] && isNameTaken(names[i])) {
            m_ftp.log(LOG_ERROR, "No free file name for " + base[i]);
            return;
        }
        // Equal suffixes would let one file overwrite another, and the
        // target's files are deleted afterwards.
        for (int j = 0; j < i; ++j) {
            if (present[i % 2] && present[j % 2] && names[i] == names[j]) {
                throw ApplicationException("Two files of the download would have the same name: " +
                                           fileNameOf(names[i]));
            }
        }
    }

    if (m_options != nullptr) {
        m_ftp.setPassword(m_options->ftppassword);
    }
    for (int p = 0; p < 2; ++p) {
        if (present[p] && !m_ftp.download(lastLogFile[p], names[p], false)) {
            return;
        }
    }
    std::vector<std::string> written;
    for (int p = 0; p < 2; ++p) {
        if (!present[p]) {
            continue;
        }
        if (!writeLogDescription(names[2 + p], p, request.description)) {
            return;
        }
        written.push_back(names[2 + p]);
        experiment.logFiles.push_back(names[2 + p]);
        experiment.modified = true;
    }
    // Only now is everything the target held safe on this computer.
    for (const std::string& remote : lastLogFile) {
        if (!remote.empty()) {
            m_ftp.deleteFile(remote);
        }
    }
    for (const std::string& path : written) {
        m_shell.openFile(path);
    }
    rebuildExperimentsTree();
    m_ftp.log(LOG_NOTE, "Successfully downloaded log files");
}

void Browser::rebuildExperimentsTree() {
    m_shell.removeProjectTreeItem("Experiments");
    int number = firstExperimentAction;
    auto addItems = [&](Experiment& experiment, const std::string& item) {
        m_shell.addProjectTreeItem(m_ownerNumber, item, experimentImage, number++);
        for (const std::string& logFile : experiment.logFiles) {
            m_shell.addProjectTreeItem(m_ownerNumber, item + "/" + fileNameOf(logFile), logFileImage,
                                       number++);
        }
    };
    for (Experiment& experiment : m_experiments) {
        experiment.firstActionNumber = number;
        addItems(experiment, "Experiments/" + fileNameOf(experiment.filePath));
    }
    m_unsavedExperiment.firstActionNumber = number;
    if (!m_unsavedExperiment.logFiles.empty()) {
        addItems(m_unsavedExperiment, "Experiments/Unsaved experiment");
    }
}
