// The log download with the texts a user types and the names a target
// reports: labels, descriptions, experiment names and file suffixes, signal
// names and tables, and files already in the download folder. A well-behaved
// FTP target is played through the client's socket seam; each description
// written is read back with the description reader and opened as a data file
// the way File > Open does.
//
// Input: fields cut at "\x1e", in this order: label, description, experiment
// name, signal names (cut at "\x1f"), partition 0's signal numbers (one byte
// each), partition 1's, names of files already in the folder (cut at
// "\x1f"), the four file suffixes (cut at "\x1f"; missing ones keep the
// preset), and the bytes of the log files.
//
// Findings besides crashes: a file written outside the download folder or
// named with a control character, a file that was there before changed, a
// description whose lines or statements differ from what was asked for, a
// downloaded log that differs from the target's file, and internal errors.

#include "FuzzSupport.h"
#include "LinkFuzzSupport.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "simulation/DatafileModel.h"
#include "simulation/MsParser.h"
#include "target/Browser.h"
#include "target/BrowserShell.h"
#include "target/ScriptedSocket.h"

#include <map>
#include <memory>
#include <set>

namespace {

constexpr std::size_t maxSignals = 64;
constexpr std::size_t maxPlacedFiles = 8;

enum Field {
    Label,
    Description,
    ExperimentName,
    SignalNames,
    Partition0,
    Partition1,
    Placed,
    Suffixes,
    Payload
};

/// What a description makes of a text: blanks for line breaks and quotes.
std::string asDescribed(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == '"') {
            c = ' ';
        }
    }
    return text;
}

/// The description of `signals` (target signal names) with the conditions
/// text `description`: checked line by line and statement by statement.
void checkDescription(const std::string& path, const std::vector<std::string>& signals,
                      const std::string& description) {
    const std::string text = readBinaryFile(path);
    std::size_t lines = 0;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] == '\n' || (text[pos] == '\r' && text.compare(pos, 2, "\r\n") != 0)) {
            fuzzing::fail("a line break inside a line of " + path);
        }
        if (text[pos] == '\r') {
            ++lines;
            ++pos;
        }
    }
    if (lines != 25 + signals.size() || text.empty() || text.back() != '\n') {
        fuzzing::fail("a description with " + std::to_string(lines) + " lines for " +
                      std::to_string(signals.size()) + " signals");
    }
    MsParser parser;
    parser.parseText(text);
    std::map<std::string, std::string> expected = {
        {"names(1)", "time"}, {"units(1)", "sec"}, {"cond(1)", asDescribed(description)}};
    // The reader ends the columns at the first empty name and finds a signal
    // by its name: each column's name is its own and never blank.
    const std::vector<std::string> names = describedSignalNames(signals);
    std::set<std::string> distinct{"time"};
    for (const std::string& name : names) {
        if (name.find_first_not_of(" \t") == std::string::npos || !distinct.insert(name).second) {
            fuzzing::fail("a blank or repeated column name: \"" + name + "\"");
        }
    }
    for (std::size_t j = 0; j < signals.size(); ++j) {
        const std::string k = std::to_string(j + 2);
        expected["names(" + k + ")"] = asDescribed(names[j]);
        expected["units(" + k + ")"] = "";
    }
    if (parser.getValues() != expected) {
        fuzzing::fail("a description reads back with other statements: " + path);
    }
}

/// Opens each description as File > Open does: with the log of the same base name.
class OpeningShell : public BrowserShell {
public:
    void openFile(const std::string& path) override {
        opened.push_back(path);
        const std::string log = path.substr(0, path.size() - 2) + "dat";
        if (path.size() < 3 || path.compare(path.size() - 3, 3, ".ms") != 0 || !fileExists(log)) {
            return;
        }
        fuzzing::expectClearErrors([&] {
            DatafileModel model;
            model.readWithMsFile(path, log);
        });
    }
    void removeProjectTreeItem(const std::string&) override {}
    void addProjectTreeItem(int, const std::string&, int, int) override {}
    std::vector<std::string> opened;
};

/// A target that answers every command of a download and a deletion and
/// serves `payload` as every log file.
IpClient::SocketOpener playTarget(std::vector<std::unique_ptr<ScriptedSocket>>& peers,
                                  const std::string& payload) {
    return [&peers, &payload](const std::string& host, std::uint16_t, int,
                              std::string&) -> std::unique_ptr<TcpSocket> {
        peers.push_back(std::make_unique<ScriptedSocket>());
        ScriptedSocket& peer = *peers.back();
        if (host != "target") {
            peer.queue(payload);
            peer.queueClose();
            return std::make_unique<BorrowedSocket>(peer);
        }
        peer.queue("220 target\r\n");
        peer.onLine = [&payload](ScriptedSocket& socket, const std::string& line) {
            const std::string verb = line.substr(0, line.find(' '));
            static const std::map<std::string, std::string> replies = {
                {"USER", "331 password\r\n"},          {"PASS", "230 in\r\n"},   {"TYPE", "200 binary\r\n"},
                {"PASV", "227 (10,0,0,1,19,137)\r\n"}, {"DELE", "250 gone\r\n"}, {"QUIT", "221 bye\r\n"}};
            if (verb == "SIZE") {
                socket.queue("213 " + std::to_string(payload.size()) + "\r\n");
            } else if (verb == "RETR") {
                socket.queue("150 sending\r\n");
                socket.queue("226 sent\r\n");
            } else {
                const auto reply = replies.find(verb);
                socket.queue(reply == replies.end() ? "502 no\r\n" : reply->second);
            }
        };
        return std::make_unique<BorrowedSocket>(peer);
    };
}

void setPartition(TargetModel& model, int p, const std::string& numbers, std::size_t nameCount) {
    TargetModel::Partition& partition = model.partition(p);
    partition.lastLogFile = p == 0 ? "in.log" : "out.log";
    const std::size_t count = nameCount == 0 ? 0 : std::min(numbers.size(), maxSignals);
    partition.logSignalCount = std::uint16_t(count);
    partition.logSignalTable.resize(int(2 * count));
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t number = static_cast<unsigned char>(numbers[j]) % nameCount;
        partition.logSignalTable.data()[2 * j] = std::uint8_t(number >> 8);
        partition.logSignalTable.data()[2 * j + 1] = std::uint8_t(number & 0xff);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const fuzzing::ScratchFolder scratch("logdownload");
    scratch.clear();
    const std::string folder = scratch.path("downloads");
    std::filesystem::create_directory(folder);

    std::vector<std::string> fields = fuzzing::split(fuzzing::text(data, size), '\x1e', Payload + 1);
    fields.resize(Payload + 1);

    std::vector<std::unique_ptr<ScriptedSocket>> peers;
    fuzzing::InternalErrorsFail log;
    OpeningShell shell;
    Browser browser(shell, 1);
    browser.setLogListener(&log);
    FtpClient& ftp = browser.getFtpClient();
    ftp.setHost("target");
    ftp.setSocketOpener(playTarget(peers, fields[Payload]));

    TargetModel& model = browser.getTargetModel();
    model.setConnected(true);
    std::vector<std::string> names = fuzzing::split(fields[SignalNames], '\x1f', maxSignals);
    model.signalNames() = names;
    setPartition(model, 0, fields[Partition0], names.size());
    setPartition(model, 1, fields[Partition1], names.size());

    Experiment& experiment = browser.getUnsavedExperiment();
    experiment.name = fields[ExperimentName];
    const std::vector<std::string> suffixes = fuzzing::split(fields[Suffixes], '\x1f', 4);
    std::string* const settings[4] = {&experiment.inputLogSuffix, &experiment.outputLogSuffix,
                                      &experiment.inputMsSuffix, &experiment.outputMsSuffix};
    for (std::size_t i = 0; i < suffixes.size() && !fields[Suffixes].empty(); ++i) {
        // A suffix is the user's own setting and may name a subfolder; this
        // target looks at what a label and the target's names can reach.
        *settings[i] = suffixes[i];
        for (char& c : *settings[i]) {
            if (c == '/' || c == '\\') {
                c = '_';
            }
        }
    }

    std::map<std::string, std::string> placed;
    for (const std::string& name : fuzzing::split(fields[Placed], '\x1f', maxPlacedFiles)) {
        // A name with the program's mark is one of its own temporary files,
        // which a download removes when a killed one left it.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
            fuzzing::hasControlCharacter(name) || name.find(".quenta-save.") != std::string::npos) {
            continue;
        }
        placed[name] = "placed " + name;
        std::ofstream(folder + "/" + name, std::ios::binary) << placed[name];
    }

    DownloadRequest request;
    request.directory = folder;
    request.label = fields[Label];
    request.description = fields[Description];
    fuzzing::expectClearErrors([&] { browser.downloadLogs(request); });

    if (scratch.names() != std::vector<std::string>{"downloads"}) {
        fuzzing::fail("a file was written outside the download folder");
    }
    std::size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string path = entry.path().string();
        const auto before = placed.find(name);
        if (before != placed.end()) {
            if (readBinaryFile(path) != before->second) {
                fuzzing::fail("a file that was there before changed: " + name);
            }
            continue;
        }
        ++written;
        if (fuzzing::hasControlCharacter(name)) {
            fuzzing::fail("a file name with a control character");
        }
        // Each description written is recorded in the experiment, also when a later step failed.
        const std::vector<std::string>& descriptions = experiment.logFiles;
        const bool description =
            std::find(descriptions.begin(), descriptions.end(), path) != descriptions.end();
        if (!description && readBinaryFile(path) != fields[Payload]) {
            fuzzing::fail("a downloaded log differs from the target's file: " + name);
        }
    }
    // A download that went through wrote a log and a description per partition with signals.
    const std::size_t present = std::size_t(model.partition(0).logSignalCount > 0) +
                                std::size_t(model.partition(1).logSignalCount > 0);
    if (!shell.opened.empty() && written != 2 * present) {
        fuzzing::fail("a download wrote " + std::to_string(written) + " files for " +
                      std::to_string(present) + " partitions");
    }
    // The descriptions, opened in partition order, hold the partitions with signals.
    std::size_t next = 0;
    for (int p = 0; p < 2; ++p) {
        const TargetModel::Partition& partition = model.partition(p);
        if (partition.logSignalCount == 0 || next >= shell.opened.size()) {
            continue;
        }
        std::vector<std::string> signals;
        for (int j = 0; j < partition.logSignalCount; ++j) {
            signals.push_back(model.getLogSignalName(p, j));
        }
        checkDescription(shell.opened[next++], signals, request.description);
    }
    return 0;
}
