// The FTP client against a scripted target that is silent, hostile or goes
// away in the middle of a transfer.

#include "support/TestSupport.h"
#include "target/LocalServers.h"

#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "target/FtpClient.h"
#include "target/ScriptedSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

/// A client pointed at a scripted target, with a download folder holding an
/// old "a.dat".
struct ScriptedLink {
    // The server's handler keeps a reference to `target`, so the target has to be declared before
    // the link and outlive it. Changes to its script must be made before the client connects.
    explicit ScriptedLink(ScriptedTarget& target)
        : local("ftp-fault"), server([&target](const ScriptedConnection& peer) { target(peer); }) {
        client.setHost("127.0.0.1");
        client.setPort(server.port());
        // Keeps the cases with a silent target short. The time limits in the trickling test are
        // worked out from this 300 ms as well.
        client.setReadTimeout(300);
        client.setLogListener(&log);
        local.write("a.dat", "old content");
    }
    /// The old file and nothing else, no partial file either.
    bool oldFileKept() const {
        return readBinaryFile(local.path("a.dat")) == "old content" &&
               entriesOf(local.dir()) == std::vector<std::string>{"a.dat"};
    }
    ScratchFolder local;
    ScriptedServer server;
    FtpClient client;
    RecordingLog log;
};

/// An FTP target played in memory through the client's socket seam: the
/// greeting, then each command answered by its verb from `replies`, and
/// `payload` on the data connection, which is any connection to `dataPort`.
struct MemoryTarget {
    // 19 * 256 + 137 = 5001, the port encoded by the last two numbers of the PASV reply below. The
    // two have to be changed together, or the opener would hand out the control socket for the
    // data connection.
    static constexpr std::uint16_t dataPort = 19 * 256 + 137;

    // The handler captures `this`, so a MemoryTarget must stay where it was built and not be
    // copied or moved.
    MemoryTarget() {
        control.queue("220 ready\r\n");
        control.onLine = [this](ScriptedSocket& peer, const std::string& line) {
            commands += line + "\n";
            // For a command without arguments, such as QUIT, find() gives npos and substr() then
            // takes the whole line as the verb.
            const std::string verb = line.substr(0, line.find(' '));
            // RETR is the one verb that involves both sockets. The data is queued and closed
            // between the two control replies, so the client meets the end of the data and then
            // finds the 226 waiting.
            if (verb == "RETR") {
                peer.queue("150 sending\r\n");
                data.queue(payload);
                data.queueClose();
                peer.queue("226 done\r\n");
                return;
            }
            const auto reply = replies.find(verb);
            // A verb missing from `replies` gets a 502, so an unexpected command shows up as an
            // error and does not leave the client without an answer.
            peer.queue(reply != replies.end() ? reply->second : "502 not implemented\r\n");
        };
    }
    void attach(FtpClient& client) {
        client.setHost("target");
        client.setSocketOpener(
            [this](const std::string&, std::uint16_t port, int, std::string&) -> std::unique_ptr<TcpSocket> {
                return std::make_unique<BorrowedSocket>(port == dataPort ? data : control);
            });
    }

    ScriptedSocket control;
    ScriptedSocket data;
    // The size of 5 in the SIZE reply matches the length of `payload`; a test that changes one has
    // to change the other.
    std::map<std::string, std::string> replies = {
        {"USER", "331 send password\r\n"},
        {"PASS", "230 logged in\r\n"},
        {"TYPE", "200 binary\r\n"},
        {"SIZE", "213 5\r\n"},
        {"PASV", "227 Entering Passive Mode (10,0,0,1,19,137).\r\n"},
        {"QUIT", "221 bye\r\n"}};
    std::string payload = "12345";
    std::string commands;
};

} // namespace

TEST(FtpFaults, HostileOrMissingRepliesFailBeforeAnyTransfer) {
    struct Case {
        // Names the one scripted reply that the case replaces; the others keep their defaults, so
        // the failure can be pinned to that step.
        std::string ScriptedTarget::*reply;
        std::string text;
        const char* logged;
    };
    // An empty text means the target stays silent until the time-out. The 5000 digits never end
    // their line, and the SIZE value with 20 digits does not fit in 64 bits. The PASV cases have
    // five numbers where six are needed, a number above 255, and a port of 0 * 256 + 0 = 0.
    const Case cases[] = {
        {&ScriptedTarget::greeting, "",
         "1 Read attempt timed out\n1 No reply on FTP command greeting of 127.0.0.1\n"},
        {&ScriptedTarget::greeting, "hello there\r\n",
         "1 Invalid reply on FTP command greeting of 127.0.0.1\n"},
        {&ScriptedTarget::greeting, std::string(5000, '2'), "1 Reply line too long on FTP command greeting"},
        {&ScriptedTarget::greeting,
         [] {
             std::string flood;
             // Each "220-" line announces another, and no line starting with "220 " ever closes
             // the reply, so only the client's own limit can end it.
             for (int i = 0; i < 100; ++i) {
                 flood += "220-more\r\n";
             }
             return flood;
         }(),
         "1 Reply too long on FTP command greeting"},
        {&ScriptedTarget::greeting, "220 \r\n", "1 No reply on FTP command greeting"},
        {&ScriptedTarget::greeting, "530 go away\r\n", "1 FTP error: 530 go away\n"},
        {&ScriptedTarget::sizeReply, "", "1 No reply on FTP command SIZE a.dat\n"},
        {&ScriptedTarget::sizeReply, "550 no such file\r\n", "1 FTP error: 550 no such file\n"},
        {&ScriptedTarget::sizeReply, "213 lots\r\n", "1 Could not retrieve file size: lots\n"},
        {&ScriptedTarget::sizeReply, "213 -5\r\n", "1 Could not retrieve file size: -5\n"},
        {&ScriptedTarget::sizeReply, "213 99999999999999999999\r\n", "1 Could not retrieve file size: 9999"},
        {&ScriptedTarget::pasvReply, "227 (127,0,0,1,4)\r\n",
         "1 Syntax error in PASV reply from FTP server: (127,0,0,1,4)\n"},
        {&ScriptedTarget::pasvReply, "227 (127,0,0,1,300,1)\r\n",
         "1 Syntax error in PASV reply from FTP server"},
        {&ScriptedTarget::pasvReply, "227 (127,0,0,1,0,0)\r\n",
         "1 Refused port 0 in PASV reply from FTP server: (127,0,0,1,0,0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ScriptedTarget target;
        // Member access binds tighter than .*, so this reads as target.*(c.reply) and assigns to
        // the chosen string.
        target.*c.reply = c.text;
        ScriptedLink link(target);
        EXPECT_FALSE(link.client.download("a.dat", link.local.path("a.dat")));
        EXPECT_TRUE(link.log.contains(c.logged)) << link.log.text();
        EXPECT_TRUE(link.oldFileKept());
        EXPECT_FALSE(link.client.isConnected());
        // The server is stopped before its record is read, so no command can be added after the
        // search for RETR.
        link.server.stop();
        EXPECT_EQ(target.commands().find("RETR"), std::string::npos);
    }
}

TEST(FtpFaults, SplitRepliesMultiLineRepliesAndForeignPassiveAddressesStillWork) {
    struct Case {
        const char* greeting;
        const char* sizeReply;
        const char* pasvAddress;
        // Text sent ahead of the PASV reply proper; the default lets the other cases leave it out.
        const char* pasvLead = "";
    };
    // The \x01 marks where the target splits a reply into separate sends. The literals are broken
    // after it because a hex escape takes in every hex digit that follows, so "\x010" would be a
    // different character. With 10,99,0,1 the client must use the announced port but stay with the
    // host it already talks to. The last case puts numbers in an earlier PASV line that would give
    // port 0 if they were read.
    const Case cases[] = {
        {"220-Welcome\r\n220-to the target\r\n220 ready\r\n", "213 1000\r\n", "127,0,0,1"},
        {"22\x01"
         "0 ready\r\n",
         "213 10\x01"
         "00\r\n",
         "127,0,0,1"},
        {"220 ready\r\n", "213 1000\r\n", "10,99,0,1"},
        {"120 ready soon\r\n120 nearly\r\n220 ready\r\n", "213 1000\r\n", "127,0,0,1"},
        {"220 ready\r\n", "213-File status of a.dat\r\n213 1000\r\n", "127,0,0,1",
         "227-Mode 1,2,3,4,0,0 first\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.greeting);
        ScriptedTarget target;
        target.greeting = c.greeting;
        target.sizeReply = c.sizeReply;
        target.pasvAddress = c.pasvAddress;
        target.pasvLead = c.pasvLead;
        ScriptedLink link(target);
        ASSERT_TRUE(link.client.download("a.dat", link.local.path("a.dat"))) << link.log.text();
        EXPECT_EQ(readBinaryFile(link.local.path("a.dat")), target.payload);
    }
}

TEST(FtpFaults, TargetVanishingMidTransferLeavesTheOldFileAndDeletesNothing) {
    ScriptedTarget target;
    // Half of the 1000 announced bytes arrive before the connection is lost, which gives the 500
    // in the expected message.
    target.vanishMidTransfer = true;
    ScriptedLink link(target);
    EXPECT_FALSE(link.client.download("a.dat", link.local.path("a.dat")));
    EXPECT_TRUE(link.log.contains("1 Failed to download a.dat, got 500 out of 1000 bytes\n"))
        << link.log.text();
    EXPECT_TRUE(link.oldFileKept());
    link.server.stop();
    // The exact list proves that no DELE follows the broken transfer, and that nothing else is
    // sent after RETR.
    EXPECT_EQ(target.commands(),
              "USER anonymous\nPASS anonymous@quenta.org\nTYPE I\nSIZE a.dat\nPASV\nRETR a.dat\n");
}

TEST(FtpFaults, NamesWithLineBreaksOrNulAreRefusedBeforeAnythingIsSent) {
    ScriptedTarget target;
    ScriptedLink link(target);
    // The last name needs its length spelled out: 5 characters, the NUL and "b" make 7. Without it
    // the string would end at the NUL and be a plain, acceptable "a.dat".
    const std::string names[] = {"a.dat\r\nDELE b.dat", "a.dat\nDELE b.dat", std::string("a.dat\0b", 7)};
    for (const std::string& name : names) {
        EXPECT_FALSE(link.client.download(name, link.local.path("a.dat")));
        EXPECT_FALSE(link.client.deleteFile(name));
    }
    // CR and LF are each logged as "?", so a refused name cannot start a new line in the log.
    EXPECT_TRUE(link.log.contains("1 Refused file name with CR, LF or NUL: a.dat??DELE b.dat\n"));
    EXPECT_TRUE(link.oldFileKept());
    // Names are checked before connecting, so the target has not seen a single connection up to
    // here.
    EXPECT_EQ(link.server.connections(), 0);

    // A password is not covered by the check on file names; it is refused when the command
    // carrying it is about to be sent. The message leaves the command out, so the password is not
    // logged.
    link.client.setPassword("x\r\nDELE b.dat");
    EXPECT_FALSE(link.client.deleteFile("a.dat"));
    EXPECT_TRUE(link.log.contains("1 Refused FTP command with CR, LF or NUL\n"));
    // The default is restored because the next connect has to log in before command() itself can
    // be tried with a line break.
    link.client.setPassword(FtpClient::defaultPassword);
    ASSERT_TRUE(link.client.connect("127.0.0.1", link.server.port()));
    std::string reply;
    EXPECT_EQ(link.client.command("NOOP\r\nDELE b.dat", reply), FtpClient::noReply);
    link.client.disconnect();
    link.server.stop();
    // Covers all the attempts above at once: not one of the DELE commands tucked behind a line
    // break reached the target.
    EXPECT_EQ(target.commands().find("DELE"), std::string::npos) << target.commands();
}

TEST(FtpFaults, ATricklingTargetMeetsTheReplyDeadline) {
    // `trickled` names the part that is sent byte by byte, so each case slows down one stage and
    // leaves the others at full speed.
    struct Case {
        const char* trickled;
        const char* logged;
    };
    const Case cases[] = {
        {"greeting", "1 Reply too slow on FTP command greeting of 127.0.0.1\n"},
        {"SIZE", "1 Reply too slow on FTP command SIZE a.dat\n"},
        // The data too must keep up a rate, however little the size it announced.
        {"data", "1 Download of a.dat too slow: fewer than 65536 bytes a second arrived\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trickled);
        // Each byte comes well within the time-out, the whole reply only after
        // several: 1.7 s and 2.1 s against 0.3 s.
        ScriptedTarget target;
        target.trickled = c.trickled;
        // One byte every 60 ms is about 17 bytes a second. That never trips a time-out on a single
        // read, but is far below the 65536 a second asked of the data.
        target.byteGap = std::chrono::milliseconds(60);
        target.greeting = "220 a target that trickles\r\n";
        target.sizeReply = "213 1000 (in bytes, as asked for)\r\n";
        ScriptedLink link(target);
        link.client.setReadTimeout(300);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(link.client.download("a.dat", link.local.path("a.dat")));
        const auto waited = std::chrono::steady_clock::now() - start;
        // Below the 1.7 s that the shorter reply takes in full, so a client that restarted its
        // time-out with every byte would fail here.
        EXPECT_LT(waited, std::chrono::milliseconds(1500));
        EXPECT_TRUE(link.log.contains(c.logged)) << link.log.text();
        EXPECT_TRUE(link.oldFileKept());
        EXPECT_FALSE(link.client.isConnected());
    }
}

TEST(FtpFaults, ATransferTheServerDoesNotConfirmFailsAndLeavesTheOldFile) {
    struct Case {
        const char* retrievalEnd;
        const char* logged;
    };
    // The data arrives in full in both cases; only the closing reply is missing or negative. An
    // empty `retrievalEnd` means that nothing is sent after the data.
    const Case cases[] = {
        {"", "1 No reply on FTP command RETR a.dat\n"},
        {"426 Connection closed; transfer aborted.\r\n",
         "1 FTP error: 426 Connection closed; transfer aborted.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ScriptedTarget target;
        target.retrievalEnd = c.retrievalEnd;
        ScriptedLink link(target);
        EXPECT_FALSE(link.client.download("a.dat", link.local.path("a.dat")));
        EXPECT_TRUE(link.log.contains(c.logged)) << link.log.text();
        // Logged in addition to the reply error above, so the reader learns both what the server
        // said and which file was given up.
        EXPECT_TRUE(link.log.contains(
            "1 Failed to download a.dat: the server did not confirm the end of the transfer\n"));
        EXPECT_FALSE(link.log.contains("Successfully downloaded"));
        EXPECT_TRUE(link.oldFileKept());
        EXPECT_EQ(listFiles(link.local.folder()), std::vector<std::string>{"a.dat"});
    }
}

TEST(FtpFaults, AnEndlessRunOfPreliminaryRepliesEndsTheConnect) {
    ScriptedSocket peer;
    int offered = 0;
    // Supplies another 120 whenever the client finds nothing left to read, so the replies never
    // run out by themselves. The close after 100000 makes sure that a client without a limit still
    // ends and fails the count below.
    peer.onIdle = [&offered](ScriptedSocket& socket) {
        if (++offered <= 100000) {
            socket.queue("120 ready in a minute\r\n");
        } else {
            socket.queueClose();
        }
    };
    FtpClient client;
    RecordingLog log;
    client.setLogListener(&log);
    client.setSocketOpener(peer.opener());
    EXPECT_FALSE(client.connect("target", 21));
    // The client accepts maxPreliminaryReplies of them and gives up on reading one more, hence the
    // + 1.
    EXPECT_EQ(offered, FtpClient::maxPreliminaryReplies + 1);
    EXPECT_TRUE(log.contains("1 Too many preliminary replies on FTP command greeting of target\n"))
        << log.text();
    // Without a final greeting the login must not begin, so not even USER is sent.
    EXPECT_EQ(peer.sent(), "");
    EXPECT_FALSE(client.isConnected());
}

TEST(FtpFaults, NumbersAreReadFromTheFinalLineOfAReply) {
    MemoryTarget target;
    // The earlier lines hold text where a number is wanted, and the first PASV line holds a full
    // set of six numbers that gives port 0. Only the last line of each yields the size 5 and port
    // 5001.
    target.replies["SIZE"] = "213-File status of a.dat\r\n213-more of it\r\n213 5\r\n";
    target.replies["PASV"] = "227-Mode 1,2,3,4,0,0 first\r\n227 Entering Passive Mode (10,0,0,1,19,137).\r\n";
    FtpClient client;
    RecordingLog log;
    client.setLogListener(&log);
    target.attach(client);
    ScratchFolder local("ftp-final-line");
    ASSERT_TRUE(client.download("a.dat", local.path("a.dat"))) << log.text();
    EXPECT_EQ(readBinaryFile(local.path("a.dat")), "12345");
    // Pins the whole conversation and its order: login, binary type, size, data connection,
    // transfer, and QUIT after a success.
    EXPECT_EQ(target.commands,
              "USER anonymous\nPASS anonymous@quenta.org\nTYPE I\nSIZE a.dat\nPASV\nRETR a.dat\nQUIT\n");
}

TEST(FtpFaults, PreliminaryRepliesAreReadOnToTheFinalOneWithinItsDeadline) {
    struct Case {
        std::string retrievalEnd;
        const char* logged;
    };
    std::string flood;
    // Counting with <= makes one reply more than the client accepts, so the 226 put after them
    // must never be reached.
    for (int i = 0; i <= FtpClient::maxPreliminaryReplies; ++i) {
        flood += "110 MARK " + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
    }
    // A null `logged` means the download must succeed. The second case has preliminary and final
    // replies that span several lines each, and the third stops after a marker, so the deadline
    // has to end the wait.
    const Case cases[] = {
        // A restart marker, the final reply in a later receive.
        {"110 MARK 1000 = 1000\r\n\x01"
         "226 done\r\n",
         nullptr},
        {"110 MARK 500 = 500\r\n110-MARK\r\n110 1000 = 1000\r\n226-all\r\n226 done\r\n", nullptr},
        {"110 MARK 1000 = 1000\r\n", "1 No reply on FTP command RETR a.dat\n"},
        {"110 MARK 1000 = 1000\r\n426 aborted\r\n", "1 FTP error: 426 aborted\n"},
        {flood + "226 done\r\n", "1 Too many preliminary replies on FTP command RETR a.dat\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retrievalEnd);
        ScriptedTarget target;
        target.retrievalEnd = c.retrievalEnd;
        ScriptedLink link(target);
        const bool whole = c.logged == nullptr;
        EXPECT_EQ(link.client.download("a.dat", link.local.path("a.dat")), whole) << link.log.text();
        if (whole) {
            EXPECT_EQ(readBinaryFile(link.local.path("a.dat")), target.payload);
            EXPECT_EQ(entriesOf(link.local.dir()), std::vector<std::string>{"a.dat"});
        } else {
            EXPECT_TRUE(link.log.contains(c.logged)) << link.log.text();
            EXPECT_TRUE(link.log.contains(
                "1 Failed to download a.dat: the server did not confirm the end of the transfer\n"));
            EXPECT_TRUE(link.oldFileKept());
        }
    }
    // Any other command waits past them as well, by the same deadline.
    MemoryTarget target;
    // Here the extra replies come before the answer to an ordinary command, once as a single line
    // and once as a reply of two lines. SIZE must still yield 5 and not something from the 150
    // text.
    target.replies["TYPE"] = "120 in a moment\r\n200 binary\r\n";
    target.replies["SIZE"] = "150-about\r\n150 to look\r\n213 5\r\n";
    FtpClient client;
    RecordingLog log;
    client.setLogListener(&log);
    target.attach(client);
    ScratchFolder local("ftp-preliminary");
    ASSERT_TRUE(client.download("a.dat", local.path("a.dat"))) << log.text();
    EXPECT_EQ(readBinaryFile(local.path("a.dat")), "12345");
}

TEST(FtpFaults, AKilledDownloadsPartialFileGoesWithTheNextDownloadOfThatFile) {
    ScriptedTarget slow;
    slow.trickled = "data";
    // At 20 ms a byte the transfer lasts long enough to be observed and killed while it runs. The
    // read time-out is raised to 2 s so the child does not give up first.
    slow.byteGap = std::chrono::milliseconds(20);
    ScriptedLink killed(slow);
    killed.client.setReadTimeout(2000);
    // Looks like a partial file but lacks the ".quenta-save." mark, so no clean-up may touch it.
    killed.local.write("a.dat.part", "a user's own file");
    auto partials = [&killed] {
        std::vector<std::string> names;
        for (const std::string& name : entriesOf(killed.local.dir())) {
            if (name.find(".quenta-save.") != std::string::npos) {
                names.push_back(name);
            }
        }
        return names;
    };
    const pid_t child = ::fork();
    // The child works on its own copy of the client while the server goes on running in the
    // parent. It leaves through _exit, which skips destructors and exit handlers, so it does not
    // clean up what the parent still uses.
    if (child == 0) {
        killed.client.download("a.dat", killed.local.path("a.dat"));
        ::_exit(0);
    }
    // Killed once its partial file holds some bytes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> left;
    // Waits until a partial file holds at least 5 bytes, or for 10 s at most. The empty() test
    // comes first, so left[0] is only read when there is an entry.
    while (std::chrono::steady_clock::now() < end &&
           ((left = partials()).empty() || std::filesystem::file_size(killed.local.path(left[0])) < 5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(left.size(), 1u);

    // A download of the same file while the other one still runs leaves its partial file alone.
    ScriptedTarget fast;
    fast.payload = "new content";
    // The announced size must equal the payload's length: "new content" has 11 bytes, and "newer
    // content" further down has 13.
    fast.sizeReply = "213 11\r\n";
    ScriptedServer server([&fast](const ScriptedConnection& peer) { fast(peer); });
    // Only the parent's copy of the client is redirected; the child stays connected to the slow
    // target.
    killed.client.setPort(server.port());
    ASSERT_TRUE(killed.client.download("a.dat", killed.local.path("a.dat"))) << killed.log.text();
    EXPECT_EQ(partials(), left);

    ::kill(child, SIGKILL);
    // Waiting for the child makes sure it is gone before the next download starts. WIFSIGNALED
    // then shows that it was killed and had not ended by itself.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    // A killed process gets no chance to tidy up, so its partial file is still there.
    EXPECT_EQ(partials(), left);
    fast.payload = "newer content";
    fast.sizeReply = "213 13\r\n";
    ASSERT_TRUE(killed.client.download("a.dat", killed.local.path("a.dat"))) << killed.log.text();
    EXPECT_EQ(readBinaryFile(killed.local.path("a.dat")), "newer content");
    // The same download that spared the file of a running process now removes the one left by a
    // dead process, and keeps a.dat.part.
    EXPECT_EQ(entriesOf(killed.local.dir()), (std::vector<std::string>{"a.dat", "a.dat.part"}));
    EXPECT_EQ(readBinaryFile(killed.local.path("a.dat.part")), "a user's own file");
}
