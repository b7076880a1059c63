// The log download against a real FTP server (pyftpdlib) and a scripted
// target, with a recording double of the shell.

#include "support/TestSupport.h"
#include "target/LocalServers.h"

#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "simulation/DatafileModel.h"
#include "target/Browser.h"
#include "target/BrowserShell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Drives whole log downloads through a real Browser and judges each one by its traces: the files
// in the download folder, the files or commands on the target, the shell calls and the log text. A
// test builds a server first, then a Download connected to its port, adjusts the model, options or
// settings, and calls downloadLogs. The shell double writes its calls into one string, so a
// comparison checks their order as well as their content. Later tests cover the naming helpers,
// the target model, the experiments tree and the settings without a transfer.
class RecordingShell : public BrowserShell {
public:
    // Keeps the bare file name, since the scratch folder's path holds the process id and would
    // differ on each run; the tree paths below are recorded whole.
    void openFile(const std::string& path) override { calls += "open " + fileNameOf(path) + "\n"; }
    void removeProjectTreeItem(const std::string& path) override { calls += "remove " + path + "\n"; }
    void addProjectTreeItem(int owner, const std::string& path, int image, int actionNumber) override {
        calls += "add " + std::to_string(owner) + " " + path + " " + std::to_string(image) + " " +
                 std::to_string(actionNumber) + "\n";
    }
    std::string calls;
};

/// A browser connected to a target whose partition 0 logs "in_speed_ref" and
/// "in_motor_current" into "in.log" and partition 1 logs "out_torque" into
/// "out.log"; the download folder is a scratch folder.
struct Download {
    // The 7 is the owner number that comes back in the recorded "add 7 ..." calls. For
    // outputSignals just zero or nonzero matters: zero leaves partition 1 with a log file but no
    // signals.
    explicit Download(std::uint16_t port, int outputSignals = 1)
        : local("browser-local"), browser(shell, 7, &options) {
        browser.setLogListener(&log);
        FtpClient& ftp = browser.getFtpClient();
        ftp.setHost("127.0.0.1");
        ftp.setPort(port);
        ftp.setReadTimeout(2000);
        TargetModel& target = browser.getTargetModel();
        target.setConnected(true);
        // The quotes and the line break in the third name test the cleaning of the description:
        // each of these four characters must become one blank, giving "torque  max   " once the
        // prefix is gone.
        target.signalNames() = {"in_speed_ref", "in_motor_current", "out_torque \"max\"\r\n"};
        // The order is reversed on purpose: signal 1 before signal 0 shows that the columns follow
        // the partition's table and not the list of names.
        setPartition(0, "in.log", {1, 0});
        setPartition(1, "out.log",
                     outputSignals ? std::vector<std::uint8_t>{2} : std::vector<std::uint8_t>{});
        request.directory = local.dir().string();
        request.label = "run";
        request.description = "Bench \"A\"\r\nsecond line";
    }
    // The table takes two bytes per signal, the high byte first and zero here, so indexes up to
    // 255 fit. {1, 0} becomes the bytes 0 1 0 0, and the count has to match, which is why both are
    // set together.
    void setPartition(int p, const char* file, const std::vector<std::uint8_t>& signals) {
        TargetModel::Partition& partition = browser.getTargetModel().partition(p);
        partition.lastLogFile = file;
        partition.logSignalCount = std::uint16_t(signals.size());
        partition.logSignalTable.resize(int(signals.size() * 2));
        for (std::size_t j = 0; j < signals.size(); ++j) {
            partition.logSignalTable.data()[2 * j] = 0;
            partition.logSignalTable.data()[2 * j + 1] = signals[j];
        }
    }
    /// Everything in the download folder: hidden files, links and folders too.
    std::vector<std::string> localFiles() const { return entriesOf(local.dir()); }

    // The order of these members matters. The browser is handed the shell, the options and the log
    // by reference or address, so they are declared before it: they exist when it is built and are
    // destroyed after it.
    ScratchFolder local;
    RecordingShell shell;
    RecordingLog log;
    Options options;
    Browser browser;
    DownloadRequest request;
};

/// A local FTP server with the two log files of the target above.
struct Target {
    Target() : remote("browser-remote"), server(remote.dir().string()) {
        // With four bytes a value and a time column in front, 24 bytes are two instants of time
        // and two signals, and the 8 bytes of the other log are one instant of time and one
        // signal.
        remote.write("in.log", std::string(24, 'i'));
        remote.write("out.log", std::string(8, 'o'));
    }
    bool holds(const char* name) const { return fileExists(remote.path(name)); }
    // Declared before the server, which serves this folder: the folder is there when the server
    // starts and is removed after the server has gone.
    ScratchFolder remote;
    LocalFtpServer server;
};

} // namespace

TEST(LogDownload, FetchesDescribesRecordsDeletesOpensAndListsBothPartitions) {
    // Freezes the time that goes into the "Generated" line. The clock is shared by the whole
    // program, so it is set back as soon as the download ends.
    setClock([] { return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)); });
    Target target;
    Download download(target.server.port());
    download.browser.getUnsavedExperiment().name = "Bench run";
    download.browser.downloadLogs(download.request);
    setClock({});

    EXPECT_EQ(download.localFiles(),
              (std::vector<std::string>{"run_Input.dat", "run_Input.ms", "run_Output.dat", "run_Output.ms"}))
        << download.log.text();
    EXPECT_EQ(readBinaryFile(download.local.path("run_Input.dat")), std::string(24, 'i'));
    EXPECT_EQ(readBinaryFile(download.local.path("run_Output.dat")), std::string(8, 'o'));
    EXPECT_FALSE(target.holds("in.log"));
    EXPECT_FALSE(target.holds("out.log"));

    // The same instant is set again so that the expected line comes from the same text functions
    // as the real one, and the test holds whatever date format they use.
    setClock([] { return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)); });
    const std::string generated = "# Generated: " + currentDateText() + " " + currentTimeText();
    setClock({});
    // The text is compared whole, line ends included. The time column comes first, then the
    // signals in table order. In the condition, the quotes and the line break of the request's
    // description have each turned into a blank, character for character.
    EXPECT_EQ(readBinaryFile(download.local.path("run_Input.ms")),
              "#-------------------------------------------------------------------------------\r\n"
              "#\r\n"
              "# Declaration of data channels in log file with same prefix name.\r\n"
              "#\r\n" +
                  generated +
                  "\r\n"
                  "# Experiment setup name: Bench run\r\n"
                  "#\r\n"
                  "#-------------------------------------------------------------------------------\r\n"
                  "\r\n"
                  "if !exist(data, {partition}), new partition data; endif\r\n"
                  "   # Log data partition\r\n"
                  "\r\n"
                  "# Documentation of log vector columns:\r\n"
                  "\r\n"
                  "names(1) = \"time\"; units(1) = \"sec\";\r\n"
                  "names(2) = \"motor current\"; units(2) = \"\";\r\n"
                  "names(3) = \"speed ref\"; units(3) = \"\";\r\n"
                  "\r\n"
                  "data.names = names;\r\n"
                  "data.units = units;\r\n"
                  "\r\n"
                  "# Conditions:\r\n"
                  "cond(1) = \"Bench  A   second line\";\r\n"
                  "\r\n"
                  "data.cond = cond;\r\n"
                  "\r\n"
                  "#------------------------------------------------------------------- End of file\r\n");

    // Each description opens as a data file with the target's signal names.
    const std::vector<std::vector<std::string>> names = {{"time", "motor current", "speed ref"},
                                                         {"time", "torque  max   "}};
    const char* const logs[2][2] = {{"run_Input.ms", "run_Input.dat"}, {"run_Output.ms", "run_Output.dat"}};
    for (int p = 0; p < 2; ++p) {
        // Reading the pair back checks that the description can be used as well as that its text
        // matches: the data file's reader must find the same columns, time included.
        DatafileModel model;
        ASSERT_TRUE(model.readWithMsFile(download.local.path(logs[p][0]), download.local.path(logs[p][1])));
        std::vector<std::string> read;
        for (int32_t i = 0; i < model.getSignalCount(); ++i) {
            read.push_back(model.getName(i));
        }
        EXPECT_EQ(read, names[p]);
    }

    const Experiment& experiment = download.browser.getUnsavedExperiment();
    // The experiment records the descriptions, not the data files beside them.
    EXPECT_EQ(experiment.logFiles, (std::vector<std::string>{download.local.path("run_Input.ms"),
                                                             download.local.path("run_Output.ms")}));
    EXPECT_TRUE(experiment.modified);
    // Both files are opened before the tree is rebuilt. The rebuild removes the old tree, then
    // adds the experiment with number 19 and its logs with 20 and 21.
    EXPECT_EQ(download.shell.calls, "open run_Input.ms\n"
                                    "open run_Output.ms\n"
                                    "remove Experiments\n"
                                    "add 7 Experiments/Unsaved experiment 2 19\n"
                                    "add 7 Experiments/Unsaved experiment/run_Input.ms 8 20\n"
                                    "add 7 Experiments/Unsaved experiment/run_Output.ms 8 21\n");
    // The request named the folder without a closing "/", and the browser keeps it with one, so
    // the comparison is with folder() and not dir().
    EXPECT_EQ(download.browser.getDownloadFolder(), download.local.folder());
    EXPECT_TRUE(download.browser.isModified());
    // Looking at the last entry also shows that nothing was logged after the success message.
    EXPECT_EQ(download.log.entries.back(),
              (std::pair<int, std::string>(3, "Successfully downloaded log files")));
}

TEST(LogDownload, PartitionWithoutSignalsIsNotFetchedButItsFileIsDeleted) {
    Target target;
    Download download(target.server.port(), 0);
    download.browser.downloadLogs(download.request);
    EXPECT_EQ(download.localFiles(), (std::vector<std::string>{"run_Input.dat", "run_Input.ms"}));
    EXPECT_FALSE(target.holds("in.log"));
    EXPECT_FALSE(target.holds("out.log"));
    // Cuts the recorded calls at the first "remove", where the tree rebuild begins, which leaves
    // the calls that opened files.
    EXPECT_EQ(download.shell.calls.substr(0, download.shell.calls.find("remove")), "open run_Input.ms\n");
}

TEST(LogDownload, AllFourNamesShareOneNumberWhenAnyIsTaken) {
    Target target;
    Download download(target.server.port());
    // The plain names fail because of run_Input.ms, and number 1 fails because of run_Output1.dat,
    // so all four files get number 2, even those whose earlier names were free.
    download.local.write("run_Input.ms", "mine");
    download.local.write("run_Output1.dat", "mine too");
    download.browser.downloadLogs(download.request);
    EXPECT_EQ(download.localFiles(),
              (std::vector<std::string>{"run_Input.ms", "run_Input2.dat", "run_Input2.ms", "run_Output1.dat",
                                        "run_Output2.dat", "run_Output2.ms"}));
    EXPECT_EQ(readBinaryFile(download.local.path("run_Input.ms")), "mine");
    EXPECT_EQ(readBinaryFile(download.local.path("run_Output1.dat")), "mine too");
}

TEST(LogDownload, NothingIsDeletedOnTheTargetUnlessEverythingWasSaved) {
    struct Case {
        const char* name;
        // Runs after both sides are set up and just before the download, so a case can damage the
        // target or limit this process.
        std::function<void(Target&, Download&)> spoil;
        std::vector<std::string> localFiles;
    };
    // The files left behind show the order of work: both logs are fetched before any description
    // is written. A missing second log therefore leaves the first without a description, and a
    // failed description leaves both logs without one.
    const Case cases[] = {
        {"output log missing on the target",
         [](Target& t, Download&) { std::remove(t.remote.path("out.log").c_str()); },
         {"run_Input.dat"}},
        {"description cannot be written",
         // The logs (24 and 8 bytes) fit under the file-size limit, a description does not.
         [](Target&, Download&) {
             // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
             // signal ignored the write reports an error instead, and the download can deal with
             // it.
             ignoreFileSizeSignal();
             // The soft limit only: the hard one could not be raised again.
             rlimit limit{};
             ::getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = 200;
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         {"run_Input.dat", "run_Output.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target;
        Download download(target.server.port());
        // The limit holds for the whole process, so the old value is saved before the case runs
        // and put back right after the download, before the checks can write anything.
        rlimit unlimited{};
        ::getrlimit(RLIMIT_FSIZE, &unlimited);
        c.spoil(target, download);
        download.browser.downloadLogs(download.request);
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        EXPECT_EQ(download.localFiles(), c.localFiles) << download.log.text();
        // Just in.log is checked, because the first case removes out.log itself.
        EXPECT_TRUE(target.holds("in.log"));
        // An empty record means that no file was opened and that the experiments tree was not
        // rebuilt either.
        EXPECT_EQ(download.shell.calls, "");
        EXPECT_FALSE(download.log.contains("Successfully downloaded log files"));
    }
}

TEST(LogDownload, NamesTakenInAnyWayArePassedOverAndNothingIsWrittenThroughALink) {
    // Stands for a place the download has no business in: the links below point here, and any
    // write that followed one would show up as a new or changed file.
    ScratchFolder outside("browser-outside");
    outside.write("kept.txt", "keep me");
    enum class Kind { DanglingLink, Link, Folder, Fifo };
    struct Case {
        const char* taken;
        Kind kind;
    };
    const Case cases[] = {
        {"run_Input.ms", Kind::DanglingLink},   {"run_Input.ms", Kind::Link},
        {"run_Input.ms", Kind::Folder},         {"run_Input.ms", Kind::Fifo},
        {"run_Output.dat", Kind::DanglingLink}, {"run_Output.dat", Kind::Link},
        {"run_Output.dat", Kind::Fifo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.taken) + " " + std::to_string(int(c.kind)));
        Target target;
        Download download(target.server.port());
        const std::string taken = download.local.path(c.taken);
        switch (c.kind) {
        case Kind::DanglingLink:
            // A test that follows links reports a dangling one as a missing file, while opening it
            // for writing would create "planted" in the outside folder.
            std::filesystem::create_symlink(outside.path("planted"), taken);
            break;
        case Kind::Link:
            std::filesystem::create_symlink(outside.path("kept.txt"), taken);
            break;
        case Kind::Folder:
            std::filesystem::create_directory(taken);
            break;
        case Kind::Fifo:
            // Opening a FIFO for writing normally waits until someone reads it, so a download that
            // used this name could hang instead of failing.
            ASSERT_EQ(::mkfifo(taken.c_str(), 0644), 0);
            break;
        }
        download.browser.downloadLogs(download.request);
        // One taken name moves all four files to number 1. The list is sorted because the taken
        // name's place varies: run_Input.ms comes first, as "." sorts before "1", but
        // run_Output.dat falls in the middle.
        std::vector<std::string> expected = {"run_Input1.dat", "run_Input1.ms", "run_Output1.dat",
                                             "run_Output1.ms", c.taken};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(download.localFiles(), expected) << download.log.text();
        EXPECT_TRUE(download.log.contains("Successfully downloaded log files"));
        EXPECT_EQ(entriesOf(outside.dir()), std::vector<std::string>{"kept.txt"});
        EXPECT_EQ(readBinaryFile(outside.path("kept.txt")), "keep me");
        // is_symlink looks at the entry itself, so this shows that a link was neither replaced by
        // a file nor removed.
        EXPECT_EQ(std::filesystem::is_symlink(taken), c.kind == Kind::DanglingLink || c.kind == Kind::Link);
    }
}

TEST(LogDownload, ALogThatGrewAfterItsSizeIsNeitherStoredNorDeleted) {
    struct Case {
        std::size_t growth;
        bool laterReceive;
    };
    // The rows without growth are the counterpart: the same transfer, with exactly the announced
    // size, must be stored and deleted. One extra byte is the smallest growth that has to be
    // noticed.
    const Case cases[] = {{0, false}, {0, true}, {1, false}, {1, true}, {5000, false}, {5000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.growth) + (c.laterReceive ? " later" : " at once"));
        ScriptedTarget scripted;
        scripted.sizeReply = "213 65536\r\n";
        // With growth 5000 and a later receive, the split falls at 65536 and the surplus arrives
        // after the announced bytes. With growth 0 it falls at 65535, so the last announced byte
        // is the late one and must still be waited for.
        scripted.payload = std::string(65536 + c.growth, 'g');
        // The announced bytes first, the rest after a pause: the receive that
        // ends the announced size has nothing more, the next one has.
        scripted.splitAt = c.laterReceive ? std::min<std::size_t>(65536, scripted.payload.size() - 1) : 0;
        // The callback holds a reference to scripted, so scripted is declared first and outlives
        // the server.
        ScriptedServer server([&scripted](const ScriptedConnection& peer) { scripted(peer); });
        Download download(server.port(), 0);
        download.browser.getFtpClient().setReadTimeout(1000);
        download.browser.downloadLogs(download.request);
        server.stop();
        // This one flag is the expected value of all the checks below, so storing, deleting and
        // reporting must agree: either the log is whole and everything happens, or it grew and
        // just the error message appears.
        const bool whole = c.growth == 0;
        // Any DELE counts, also one for out.log: when the first log is refused, the other
        // partition's file must stay as well.
        EXPECT_EQ(scripted.commands().find("DELE") != std::string::npos, whole) << scripted.commands();
        const std::vector<std::string> stored = {"run_Input.dat", "run_Input.ms"};
        EXPECT_EQ(download.localFiles(), whole ? stored : std::vector<std::string>());
        EXPECT_EQ(download.log.contains("Successfully downloaded log files"), whole);
        EXPECT_EQ(download.log.contains("1 Failed to download in.log: more than the 65536 bytes announced "
                                        "arrived (the file grew)\n"),
                  !whole)
            << download.log.text();
    }
}

// The long form, with random growth, packet splits and pauses:
// QUENTA_LONG_LOG_GROWTH=N runs N downloads (at most 20 minutes).
TEST(LogDownload, LongFormLogsThatGrowInRandomPacketsAreNeverStoredOrDeleted) {
    const char* setting = std::getenv("QUENTA_LONG_LOG_GROWTH");
    if (setting == nullptr) {
        GTEST_SKIP() << "set QUENTA_LONG_LOG_GROWTH=N to run N downloads";
    }
    // atoi gives 0 for text that is no number, and the clamp turns that into one download.
    const int rounds = std::clamp(std::atoi(setting), 1, 100000);
    // The steady clock does not jump when the system time is changed. The limit is tested between
    // downloads, so the last one may end a little after it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(20);
    // A fixed seed, with plain remainders instead of library distributions, gives the same sizes
    // and splits on every run, so a failing round can be repeated.
    std::mt19937 random(69);
    int run = 0;
    int whole = 0;
    int refused = 0;
    int faults = 0;
    for (; run < rounds && std::chrono::steady_clock::now() < end; ++run) {
        const std::size_t size = 1 + random() % 200000;
        // About a third of the rounds do not grow, so both outcomes are exercised; the others grow
        // by 1 to 10000 bytes.
        const std::size_t growth = random() % 3 == 0 ? 0 : 1 + random() % 10000;
        ScriptedTarget scripted;
        scripted.sizeReply = "213 " + std::to_string(size) + "\r\n";
        scripted.payload = std::string(size + growth, 'g');
        // A split needs at least two bytes. The position runs from 1 to one less than the length,
        // so neither part is empty: for two bytes it can only be 1. About a quarter of the rounds
        // stay unsplit.
        if (scripted.payload.size() > 1 && random() % 4 != 0) {
            scripted.splitAt = 1 + random() % (scripted.payload.size() - 1);
            scripted.splitGap = std::chrono::milliseconds(random() % 40);
        }
        ScriptedServer server([&scripted](const ScriptedConnection& peer) { scripted(peer); });
        Download download(server.port(), 0);
        download.browser.getFtpClient().setReadTimeout(1000);
        download.browser.downloadLogs(download.request);
        server.stop();
        const bool deleted = scripted.commands().find("DELE") != std::string::npos;
        const bool stored =
            download.localFiles() == std::vector<std::string>{"run_Input.dat", "run_Input.ms"};
        const bool left = download.localFiles().empty();
        // A round passes in one of two complete ways: stored, deleted and equal byte for byte, or
        // refused with nothing stored and nothing deleted. Any mixture, such as a deleted log that
        // was not stored, counts as a fault.
        if (growth == 0 && deleted && stored &&
            readBinaryFile(download.local.path("run_Input.dat")) == scripted.payload) {
            ++whole;
        } else if (growth != 0 && !deleted && left) {
            ++refused;
        } else {
            ++faults;
            // ADD_FAILURE does not end the test, so the remaining rounds still run, and the
            // message carries the numbers that describe this one.
            ADD_FAILURE() << "size " << size << " growth " << growth << " split " << scripted.splitAt << "\n"
                          << download.log.text();
        }
    }
    // Prints how many downloads really ran, since the time limit can stop the loop before the
    // requested number.
    std::cout << run << " downloads: " << whole << " whole, stored and deleted; " << refused
              << " grown, refused and kept; " << faults << " faults\n";
    EXPECT_EQ(faults, 0);
}

TEST(LogDownload, TargetVanishingMidTransferKeepsOldFilesAndDeletesNothing) {
    ScriptedTarget scripted;
    scripted.vanishMidTransfer = true;
    ScriptedServer server([&scripted](const ScriptedConnection& peer) { scripted(peer); });
    Download download(server.port(), 0);
    download.browser.getFtpClient().setReadTimeout(300);
    // Takes the name the download would use first, so the broken transfer has a file it could
    // damage.
    download.local.write("run_Input.dat", "old");
    download.browser.getUnsavedExperiment().inputLogSuffix = "_Input.dat";
    download.browser.downloadLogs(download.request);
    server.stop();
    // The old file alone may remain: whatever part of the new log arrived before the connection
    // broke must be gone, under any name.
    EXPECT_EQ(download.localFiles(), (std::vector<std::string>{"run_Input.dat"}));
    EXPECT_EQ(readBinaryFile(download.local.path("run_Input.dat")), "old");
    EXPECT_EQ(scripted.commands().find("DELE"), std::string::npos);
    EXPECT_EQ(download.shell.calls, "");
}

TEST(LogDownload, EveryConnectionLogsInWithThePasswordOfTheOptions) {
    ScriptedTarget scripted;
    ScriptedServer server([&scripted](const ScriptedConnection& peer) { scripted(peer); });
    Download download(server.port(), 0);
    // The browser was built with the address of these options, so a password set afterwards still
    // reaches it.
    download.options.ftppassword = "me@site";
    download.browser.downloadLogs(download.request);
    server.stop();
    // One log-in for the download and one for each deletion.
    const std::string commands = scripted.commands();
    EXPECT_NE(commands.find("DELE out.log\n"), std::string::npos) << commands;
    std::size_t logins = 0;
    for (std::size_t at = commands.find("PASS "); at != std::string::npos;
         at = commands.find("PASS ", at + 1)) {
        // The 13 characters are "PASS " (5), the password (7) and the line end (1). Including the
        // line end makes a longer password fail the comparison too.
        EXPECT_EQ(commands.compare(at, 13, "PASS me@site\n"), 0) << commands;
        ++logins;
    }
    EXPECT_EQ(logins, 3u);
}

TEST(LogDownload, LabelsAndSuffixesThatLeaveTheFolderOrHoldControlCharactersAreRefused) {
    Target target;
    Download download(target.server.port());
    // A folder beside the download folder, where an escaping suffix would write.
    ScratchFolder outside("browser-outside");
    // Both scratch folders lie side by side in the temporary folder, so one step up and down again
    // leads from the download folder into this one.
    const std::string escaping = "../" + outside.dir().filename().string() + "/escaped.dat";
    const std::string leaves = "The label must not contain \"/\", \"\\\" or \"..\": ";
    const std::string suffixLeaves = "The file suffix must not contain \"/\", \"\\\" or \"..\": ";
    struct Case {
        std::string label;
        // A pointer to member, so that one loop can set whichever of the four suffixes a case is
        // about.
        std::string ExperimentSettings::*suffix;
        std::string value;
        std::string refusal;
    };
    const auto inputLog = &ExperimentSettings::inputLogSuffix;
    // Refusals show each control character as "?". The text with a zero byte gives its length, 6,
    // or it would end after "a". The label "." and the suffix "." each pass the first checks, but
    // together they make "..", which is no file name.
    const Case cases[] = {
        {"../run", inputLog, "_Input.dat", leaves + "../run"},
        {"sub/run", inputLog, "_Input.dat", leaves + "sub/run"},
        {"sub\\run", inputLog, "_Input.dat", leaves + "sub\\run"},
        {"..", inputLog, "_Input.dat", leaves + ".."},
        {"run\nx", inputLog, "_Input.dat", "The label must not contain control characters: run?x"},
        {"run\r", inputLog, "_Input.dat", "The label must not contain control characters: run?"},
        {std::string("a\0b\tc\x7f", 6), inputLog, "_Input.dat",
         "The label must not contain control characters: a?b?c?"},
        {"run", inputLog, "_In\nput.dat", "The file suffix must not contain control characters: _In?put.dat"},
        // Every suffix is a part of a file name in the download folder, as the label is.
        {"", inputLog, escaping, suffixLeaves + escaping},
        {"run", &ExperimentSettings::outputLogSuffix, "/tmp/out.dat", suffixLeaves + "/tmp/out.dat"},
        {"run", &ExperimentSettings::inputMsSuffix, "\\in.ms", suffixLeaves + "\\in.ms"},
        {"run", &ExperimentSettings::outputMsSuffix, "..", suffixLeaves + ".."},
        {".", inputLog, ".", "The label \".\" and the file suffix \".\" name no file."},
        {"", inputLog, "", "The label \"\" and the file suffix \"\" name no file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        download.request.label = c.label;
        // One Download serves all cases, so the previous suffix must be undone. Assigning through
        // the base class resets the settings alone and leaves the experiment's list of log files,
        // which is checked after the loop for all cases at once.
        static_cast<ExperimentSettings&>(download.browser.getUnsavedExperiment()) = ExperimentSettings();
        download.browser.getUnsavedExperiment().*c.suffix = c.value;
        EXPECT_EQ(thrownText([&] { download.browser.downloadLogs(download.request); }), c.refusal);
    }
    EXPECT_TRUE(download.localFiles().empty());
    EXPECT_TRUE(listFiles(outside.folder()).empty());
    EXPECT_TRUE(target.holds("in.log"));
    EXPECT_TRUE(target.holds("out.log"));
    EXPECT_TRUE(download.browser.getUnsavedExperiment().logFiles.empty());
}

TEST(LogDownload, SuffixesThatGiveTwoFilesOneNameAreRefusedBeforeAnyTransfer) {
    struct Case {
        std::string ExperimentSettings::*suffix;
        const char* value;
        const char* refusal;
    };
    // Each case sets one suffix to the default of another file: both logs, a log and its own
    // description, or both descriptions would end up under one name.
    const Case cases[] = {
        {&ExperimentSettings::outputLogSuffix, "_Input.dat", "run_Input.dat"},
        {&ExperimentSettings::inputMsSuffix, "_Input.dat", "run_Input.dat"},
        {&ExperimentSettings::outputMsSuffix, "_Input.ms", "run_Input.ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Target target;
        Download download(target.server.port());
        download.browser.getUnsavedExperiment().*c.suffix = c.value;
        EXPECT_EQ(thrownText([&] { download.browser.downloadLogs(download.request); }),
                  std::string("Two files of the download would have the same name: ") + c.refusal);
        EXPECT_TRUE(download.localFiles().empty());
        // Files still on the target show that the refusal came before anything was deleted.
        EXPECT_TRUE(target.holds("in.log"));
        EXPECT_TRUE(target.holds("out.log"));
    }
}

TEST(LogDownload, UniqueFileNamesCountOnFromTheCounter) {
    ScratchFolder folder("unique-names");
    folder.write("a.dat", "");
    folder.write("a1.dat", "");
    folder.write("b.x3.ms", "");
    struct Case {
        const char* name;
        int counter;
        const char* expected;
        int counterAfter;
    };
    // A counter of 0 tries the plain name first: a.dat and a1.dat exist, so a2.dat is returned and
    // the counter becomes 2. A counter above 0 goes into the name at once, before the last dot,
    // and moves on past taken names. At -1 and 1024 the name comes back unchanged although it is
    // taken, while 1023 is still used.
    const Case cases[] = {
        {"free.dat", 0, "free.dat", 0},       {"a.dat", 0, "a2.dat", 2},  {"free.dat", 5, "free5.dat", 5},
        {"b.x.ms", 3, "b.x4.ms", 4},          {"a.dat", -1, "a.dat", -1}, {"a.dat", 1024, "a.dat", 1024},
        {"a1.dat", 1023, "a11023.dat", 1023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is passed by reference and changed, so each case works on its own copy.
        int counter = c.counter;
        EXPECT_EQ(Browser::uniqueFileName(folder.path(c.name), counter), folder.path(c.expected));
        EXPECT_EQ(counter, c.counterAfter);
    }
    int counter = 0;
    // The only dot belongs to the folder, and the file name has no ending; the path must come back
    // whole.
    EXPECT_EQ(Browser::uniqueFileName(folder.folder() + "dir.v2/log", counter),
              folder.folder() + "dir.v2/log");
}

TEST(LogDownload, SignalNamesLoseTheirPrefixAndUnderscores) {
    struct Case {
        const char* target;
        const char* described;
    };
    // Everything up to the first underscore is dropped and later underscores become blanks. A name
    // without an underscore stays as it is, and quotes survive this step.
    const Case cases[] = {
        {"in_motor_current", "motor current"},
        {"plain", "plain"},
        {"_lead", "lead"},
        {"x_say_\"hi\"", "say \"hi\""},
        // Nothing but blanks after the prefix: the prefix, else a plain name.
        {"In_", "In"},
        {"a__", "a"},
        {"_", "Signal"},
        {"__", "Signal"},
        {"", "Signal"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describedSignalName(c.target), c.described);
    }
}

// A description's reader ends its columns at the first empty name and finds a
// signal by its name, so each column of the downloaded log keeps its data.
TEST(LogDownload, EveryColumnOfTheDescriptionHasItsOwnName) {
    // "speed 2" is already given to the second signal, so b_speed_2 becomes "speed 2 2". x_time
    // becomes "time 2" because the time column holds "time". A name of just a quote counts as
    // blank and becomes "Signal", which makes the next one "Signal 2".
    EXPECT_EQ(describedSignalNames({"in_speed", "out_speed", "b_speed_2", "x_time", "q_\"", "_", "c_"}),
              (std::vector<std::string>{"speed", "speed 2", "speed 2 2", "time 2", "Signal", "Signal 2", "c"}));

    Target target;
    // Two instants of six columns, time and five signals, at four bytes a value: 48 bytes, which
    // the instant count at the end relies on.
    target.remote.write("in.log", std::string(2 * 6 * 4, 'i'));
    Download download(target.server.port(), 0);
    download.browser.getTargetModel().signalNames() = {"in_speed", "In_", "out_speed", "_", "x_time"};
    download.setPartition(0, "in.log", {0, 1, 2, 3, 4});
    download.browser.downloadLogs(download.request);
    DatafileModel model;
    // An ASSERT, because the names and the count below mean nothing when the pair could not be
    // read.
    ASSERT_TRUE(model.readWithMsFile(download.local.path("run_Input.ms"), download.local.path("run_Input.dat")))
        << download.log.text();
    std::vector<std::string> read;
    for (int32_t i = 0; i < model.getSignalCount(); ++i) {
        read.push_back(model.getName(i));
    }
    EXPECT_EQ(read, (std::vector<std::string>{"time", "speed", "In", "speed 2", "Signal", "time 2"}));
    EXPECT_EQ(model.getInstantCount(), 2);
}

TEST(TargetModel, AnswersOnlyWhenConnectedAndForItsTwoPartitions) {
    TargetModel model;
    RecordingLog log;
    model.setLogListener(&log);
    // Set while disconnected: the name of the last log file can be read without a connection,
    // unlike the signals.
    model.partition(1).lastLogFile = "out.log";
    EXPECT_EQ(model.getLogSignalCount(0), 0);
    EXPECT_EQ(model.getLogSignalName(0, 0), "");
    EXPECT_EQ(model.getLastLogFile(1), "out.log");
    EXPECT_EQ(model.getLastLogFile(2), "ERROR");
    // The two "Not connected" lines come from the two signal queries. Reading partition 1's file
    // adds none, and partition 2 is reported as an internal error while "ERROR" is returned.
    EXPECT_EQ(log.text(), "3 Not connected\n3 Not connected\n"
                          "0 Internal error in TargetModel::getLastLogFile: Illegal signal type\n");
    model.setConnected(true);
    // Once connected, the query reaches the signal table, which is still empty, so the read throws
    // instead of giving an empty name.
    EXPECT_EQ(thrownText([&] { model.getLogSignalName(0, 0); }), "DataBlock: Read index out of range");
}

TEST(LogDownload, ExperimentsTreeNumbersSavedExperimentsFirst) {
    RecordingShell shell;
    Browser browser(shell, 3);
    Experiment saved;
    saved.filePath = "/exp/first.exp";
    saved.logFiles = {"/d/a_Input.ms"};
    browser.getExperiments() = {saved, Experiment()};
    browser.getExperiments()[1].filePath = "second.exp";
    browser.rebuildExperimentsTree();
    // Numbers start at 19 and run on through experiments and their logs: 19 for the first, 20 for
    // its log, 21 for the second. The paths are cut to file names.
    EXPECT_EQ(shell.calls, "remove Experiments\n"
                           "add 3 Experiments/first.exp 2 19\n"
                           "add 3 Experiments/first.exp/a_Input.ms 8 20\n"
                           "add 3 Experiments/second.exp 2 21\n");
    EXPECT_EQ(browser.getExperiments()[1].firstActionNumber, 21);
    // The unsaved experiment adds no line to the tree here, yet it receives the next free number,
    // 22.
    EXPECT_EQ(browser.getUnsavedExperiment().firstActionNumber, 22);
}

TEST(Experiment, SettingsMarkTheExperimentModifiedOnlyWhenTheyDiffer) {
    Experiment experiment;
    // Equal settings must leave the flag alone, so applying them without a change does not make
    // the experiment look edited.
    experiment.applySettings(ExperimentSettings());
    EXPECT_FALSE(experiment.modified);
    ExperimentSettings edited;
    edited.skipDownloadDialog = true;
    experiment.applySettings(edited);
    EXPECT_TRUE(experiment.modified);
    EXPECT_TRUE(experiment.skipDownloadDialog);
}
