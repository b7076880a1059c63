// The FTP client against a real server (pyftpdlib on 127.0.0.1).

#include "support/TestSupport.h"
#include "target/LocalServers.h"

#include "target/FtpClient.h"

#include "foundation/Files.h"
#include "foundation/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/stat.h>

namespace {

/// A scratch folder served by a local FTP server, with a client pointed at it
/// and a second folder for what it downloads.
struct FtpPeer {
    // Members are built in declaration order, so `remote` has to stay declared above `server`,
    // which is given its folder here.
    FtpPeer() : remote("ftp-remote"), local("ftp-local"), server(remote.dir().string()) {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor. If the server fails to start, the test still runs on with port 0.
        EXPECT_NE(server.port(), 0) << "the local FTP server did not start";
        client.setHost("127.0.0.1");
        client.setPort(server.port());
        client.setLogListener(&log);
    }
    ScratchFolder remote;
    ScratchFolder local;
    LocalFtpServer server;
    FtpClient client;
    RecordingLog log;
};

// The size is also the seed, so the same size gives the same bytes in every run. Only whole 8-byte
// words are filled: size 1000 gets 125 of them, while size 1 gets none and stays a single NUL
// byte.
std::string randomBytes(std::size_t size) {
    std::mt19937_64 generator(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = generator();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

// Records what the client reports and asks for a stop once the received count reaches the limit.
// With INT64_MAX it serves as a mere recorder; with 1 it cancels after the first bytes reported.
class CancelAfter : public ProgressListener {
public:
    explicit CancelAfter(std::int64_t bytes) : m_limit(bytes) {}
    void start(std::int64_t total) override { this->total = total; }
    void progress(std::int64_t received) override { this->received = received; }
    bool isCancelled() override { return received >= m_limit; }
    // Stays -1 until start() is called, which keeps "never started" apart from an announced total
    // of 0.
    std::int64_t total = -1;
    std::int64_t received = 0;

private:
    std::int64_t m_limit;
};

} // namespace

TEST(FtpClient, DownloadsWholeFilesReplacingTheOldOne) {
    FtpPeer peer;
    struct Case {
        const char* name;
        std::size_t size;
    };
    // The last case is 100 * 2^20 = 104857600 bytes, and the space in its name has to survive the
    // trip through the FTP commands.
    const Case cases[] = {{"one.dat", 1}, {"small.dat", 1000}, {"log 100MB.dat", 100u << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = randomBytes(c.size);
        peer.remote.write(c.name, content);
        // An older file is already in place, so success requires replacing it and not just
        // creating a new one.
        peer.local.write(c.name, "old content");
        CancelAfter progress(INT64_MAX);
        peer.client.setProgressListener(&progress);
        ASSERT_TRUE(peer.client.download(c.name, peer.local.path(c.name))) << peer.log.text();
        EXPECT_EQ(progress.total, std::int64_t(c.size));
        EXPECT_EQ(progress.received, std::int64_t(c.size));
        // Compared with == inside EXPECT_TRUE, so that a mismatch does not print up to 100 MiB of
        // binary data.
        EXPECT_TRUE(readBinaryFile(peer.local.path(c.name)) == content);
        for (const std::string& name : entriesOf(peer.local.dir())) {
            EXPECT_EQ(name.find(".quenta-save."), std::string::npos) << "partial file left: " << name;
        }
    }
    EXPECT_TRUE(peer.log.contains("3 Successfully downloaded small.dat"));
    EXPECT_FALSE(peer.client.isConnected());
    EXPECT_FALSE(peer.client.getDataConnection().isConnected());
}

TEST(FtpClient, FailedDownloadLeavesTheOldFileAndNoPartialFile) {
    FtpPeer peer;
    peer.remote.write("empty.dat", "");
    peer.remote.write("big.dat", randomBytes(4u << 20));
    // Each case fails at a later step: the server refuses the name, the size is 0, or the listener
    // cancels once data flows. `transferStarted` tells whether the client got as far as asking for
    // a data connection.
    struct Case {
        const char* remote;
        std::int64_t cancelAfter;
        const char* logged;
        bool transferStarted;
    };
    // An empty remote file counts as a failure, since a size of 0 is not accepted. For big.dat, 4
    // * 2^20 = 4194304; how many bytes arrive before the cancel varies, so only the end of that
    // message is matched.
    const Case cases[] = {
        {"missing.dat", INT64_MAX, "1 FTP error: 550 ", false},
        {"empty.dat", INT64_MAX, "1 Could not retrieve file size: 0\n", false},
        {"big.dat", 1, " out of 4194304 bytes\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        // The log is shared by all rounds; without clearing it, an entry from an earlier round
        // could satisfy the checks of this one.
        peer.log.entries.clear();
        peer.local.write("kept.dat", "old content");
        CancelAfter progress(c.cancelAfter);
        peer.client.setProgressListener(&progress);
        EXPECT_FALSE(peer.client.download(c.remote, peer.local.path("kept.dat")));
        EXPECT_TRUE(peer.log.contains(c.logged)) << peer.log.text();
        EXPECT_EQ(peer.log.contains("> PASV"), c.transferStarted);
        EXPECT_EQ(readBinaryFile(peer.local.path("kept.dat")), "old content");
        // The whole listing is compared, so a leftover is caught whatever its name.
        EXPECT_EQ(entriesOf(peer.local.dir()), std::vector<std::string>{"kept.dat"});
        EXPECT_FALSE(peer.client.isConnected());
    }
}

TEST(FtpClient, APartialFileNamePlacedBeforehandIsNeverWrittenThrough) {
    FtpPeer peer;
    peer.remote.write("x.dat", "new content");
    peer.local.write("precious.txt", "keep me");
    // `placed` is the target of the link put at x.dat.part, or null for a plain file there. Each
    // kind is tried with a failing and a succeeding download.
    struct Case {
        const char* placed;
        const char* remote;
        bool downloaded;
    };
    // A link to a file someone keeps, a link to where someone wants a file,
    // and a plain file left over: each stays as it was, failure or success.
    const Case cases[] = {
        {"precious.txt", "missing.dat", false}, {"precious.txt", "x.dat", true},
        {"planted.txt", "missing.dat", false},  {"planted.txt", "x.dat", true},
        {nullptr, "missing.dat", false},        {nullptr, "x.dat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.placed ? c.placed : "plain file") + " " + c.remote);
        const std::string part = peer.local.path("x.dat.part");
        // remove() takes away a link itself and not what it points to, so precious.txt survives
        // the reset between rounds. Removing x.dat as well makes its presence later depend on this
        // round alone.
        std::filesystem::remove(part);
        std::filesystem::remove(peer.local.path("x.dat"));
        if (c.placed) {
            // Nothing ever creates planted.txt on purpose, so that link dangles. Writing through
            // it would bring the file into being, which the exists() check below would notice.
            std::filesystem::create_symlink(peer.local.path(c.placed), part);
        } else {
            peer.local.write("x.dat.part", "left over");
        }
        EXPECT_EQ(peer.client.download(c.remote, peer.local.path("x.dat")), c.downloaded) << peer.log.text();
        EXPECT_EQ(readBinaryFile(peer.local.path("precious.txt")), "keep me");
        EXPECT_FALSE(std::filesystem::exists(peer.local.path("planted.txt")));
        EXPECT_EQ(std::filesystem::is_symlink(part), c.placed != nullptr);
        if (!c.placed) {
            EXPECT_EQ(readBinaryFile(part), "left over");
        }
        EXPECT_EQ(fileExists(peer.local.path("x.dat")), c.downloaded);
        std::vector<std::string> names;
        // Directory iteration has no fixed order, hence the sort before comparing. It also lists a
        // dangling link, which exists() would report as absent.
        for (const auto& entry : std::filesystem::directory_iterator(peer.local.dir())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected =
            c.downloaded ? std::vector<std::string>{"precious.txt", "x.dat", "x.dat.part"}
                         : std::vector<std::string>{"precious.txt", "x.dat.part"};
        EXPECT_EQ(names, expected);
    }
    EXPECT_EQ(readBinaryFile(peer.local.path("x.dat")), "new content");
    // umask() can only be read by setting it, so it is put back at once. With a mask of 022 the
    // finished file must have mode 0666 & ~022 = 0644, like any newly created file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(peer.local.path("x.dat")).permissions(),
              std::filesystem::perms(0666 & ~mask));
}

TEST(FtpClient, AFileThatCannotBeCreatedIsReportedWithTheReason) {
    FtpPeer peer;
    peer.remote.write("x.dat", "new content");
    EXPECT_FALSE(peer.client.download("x.dat", peer.local.path("no such folder/x.dat")));
    // The full log text is compared, so the failed open must be the only thing reported.
    EXPECT_EQ(peer.log.text(), "1 Could not open " + peer.local.path("no such folder/x.dat") +
                                   " for writing: " + std::strerror(ENOENT) + ".\n");
}

TEST(FtpClient, DeletesRemoteFiles) {
    FtpPeer peer;
    peer.remote.write("old.dat", "x");
    EXPECT_TRUE(peer.client.deleteFile("old.dat"));
    EXPECT_FALSE(fileExists(peer.remote.path("old.dat")));
    // The second call finds the file already gone, so the server's 550 has to come back as false.
    EXPECT_FALSE(peer.client.deleteFile("old.dat"));
    EXPECT_TRUE(peer.log.contains("1 FTP error: 550 "));
}

TEST(FtpClient, LogsInWithThePasswordSettingAndNeverLogsIt) {
    FtpPeer peer;
    peer.remote.write("a.dat", "abc");
    peer.client.setPassword("s3cret@example.org");
    ASSERT_TRUE(peer.client.download("a.dat", peer.local.path("a.dat")));
    EXPECT_TRUE(peer.log.contains("4 > USER anonymous\n"));
    // The mask is eight asterisks although the password has 18 characters, so not even its length
    // shows in the log.
    EXPECT_TRUE(peer.log.contains("4 > PASS ********\n"));
    EXPECT_TRUE(peer.log.contains("4 Connected successfully to FTP server\n"));
    EXPECT_FALSE(peer.log.contains("s3cret"));
}

TEST(FtpClient, AnswersCommandsWithCodeAndReplyText) {
    FtpPeer peer;
    peer.remote.write("five.dat", "12345");
    ASSERT_TRUE(peer.client.connect("127.0.0.1", peer.server.port()));
    std::string reply;
    // Binary type is set first because the answer to SIZE depends on the transfer type. command()
    // returns the code and puts the text after it in `reply`, so "213 5" becomes 213 and "5".
    EXPECT_EQ(peer.client.command("TYPE I", reply), 200);
    EXPECT_EQ(peer.client.command("SIZE five.dat", reply), 213);
    EXPECT_EQ(reply, "5");
    EXPECT_EQ(peer.client.command("NOSUCHCOMMAND", reply), 500);
    EXPECT_TRUE(peer.log.contains("1 FTP error: 500 "));
    // Disconnecting is a polite exchange: QUIT is sent and the server's farewell is read and
    // logged.
    peer.client.disconnect();
    EXPECT_TRUE(peer.log.contains("4 > QUIT\n"));
    EXPECT_TRUE(peer.log.contains("4 221 Goodbye"));
}

TEST(FtpClient, WithoutHostNothingHappens) {
    FtpClient client;
    RecordingLog log;
    client.setLogListener(&log);
    ScratchFolder local("ftp-local");
    EXPECT_FALSE(client.download("a.dat", local.path("a.dat")));
    EXPECT_FALSE(client.deleteFile("a.dat"));
    EXPECT_TRUE(std::filesystem::is_empty(local.dir()));
    // One line for each of the two calls and nothing more: both give up before they connect or
    // create a file.
    EXPECT_EQ(log.text(), "1 No FTP host set\n1 No FTP host set\n");
}
