// The FTP client against a scripted target that is silent, hostile or goes
// away in the middle of a transfer.

#include "support/TestSupport.h"
#include "target/LocalServers.h"

#include "foundation/Utilities.h"
#include "target/FtpClient.h"

#include <gtest/gtest.h>

namespace {

/// A client pointed at a scripted target, with a download folder holding an
/// old "a.dat".
struct ScriptedLink {
    explicit ScriptedLink(ScriptedTarget& target)
        : local("ftp-fault"), server([&target](const ScriptedConnection& peer) { target(peer); }) {
        client.setHost("127.0.0.1");
        client.setPort(server.port());
        client.setReadTimeout(300);
        client.setLogListener(&log);
        local.write("a.dat", "old content");
    }
    bool oldFileKept() const {
        return readBinaryFile(local.path("a.dat")) == "old content" && !fileExists(local.path("a.dat.part"));
    }
    ScratchFolder local;
    ScriptedServer server;
    FtpClient client;
    RecordingLog log;
};

} // namespace

TEST(FtpFaults, HostileOrMissingRepliesFailBeforeAnyTransfer) {
    struct Case {
        std::string ScriptedTarget::*reply;
        std::string text;
        const char* logged;
    };
    const Case cases[] = {
        {&ScriptedTarget::greeting, "",
         "1 Read attempt timed out\n1 No reply on FTP command greeting of 127.0.0.1\n"},
        {&ScriptedTarget::greeting, "hello there\r\n",
         "1 Invalid reply on FTP command greeting of 127.0.0.1\n"},
        {&ScriptedTarget::greeting, std::string(5000, '2'), "1 Reply line too long on FTP command greeting"},
        {&ScriptedTarget::greeting,
         [] {
             std::string flood;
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
        target.*c.reply = c.text;
        ScriptedLink link(target);
        EXPECT_FALSE(link.client.download("a.dat", link.local.path("a.dat")));
        EXPECT_TRUE(link.log.contains(c.logged)) << link.log.text();
        EXPECT_TRUE(link.oldFileKept());
        EXPECT_FALSE(link.client.isConnected());
        link.server.stop();
        EXPECT_EQ(target.commands().find("RETR"), std::string::npos);
    }
}

TEST(FtpFaults, SplitRepliesMultiLineGreetingsAndForeignPassiveAddressesStillWork) {
    struct Case {
        const char* greeting;
        const char* sizeReply;
        const char* pasvAddress;
    };
    const Case cases[] = {
        {"220-Welcome\r\n220-to the target\r\n220 ready\r\n", "213 1000\r\n", "127,0,0,1"},
        {"22\x01"
         "0 ready\r\n",
         "213 10\x01"
         "00\r\n",
         "127,0,0,1"},
        {"220 ready\r\n", "213 1000\r\n", "10,99,0,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.greeting);
        ScriptedTarget target;
        target.greeting = c.greeting;
        target.sizeReply = c.sizeReply;
        target.pasvAddress = c.pasvAddress;
        ScriptedLink link(target);
        ASSERT_TRUE(link.client.download("a.dat", link.local.path("a.dat"))) << link.log.text();
        EXPECT_EQ(readBinaryFile(link.local.path("a.dat")), target.payload);
    }
}

TEST(FtpFaults, TargetVanishingMidTransferLeavesTheOldFileAndDeletesNothing) {
    ScriptedTarget target;
    target.vanishMidTransfer = true;
    ScriptedLink link(target);
    EXPECT_FALSE(link.client.download("a.dat", link.local.path("a.dat")));
    EXPECT_TRUE(link.log.contains("1 Failed to download a.dat, got 500 out of 1000 bytes\n"))
        << link.log.text();
    EXPECT_TRUE(link.oldFileKept());
    link.server.stop();
    EXPECT_EQ(target.commands(),
              "USER anonymous\nPASS anonymous@quenta.org\nTYPE I\nSIZE a.dat\nPASV\nRETR a.dat\n");
}

TEST(FtpFaults, NamesWithLineBreaksOrNulAreRefusedBeforeAnythingIsSent) {
    ScriptedTarget target;
    ScriptedLink link(target);
    const std::string names[] = {"a.dat\r\nDELE b.dat", "a.dat\nDELE b.dat", std::string("a.dat\0b", 7)};
    for (const std::string& name : names) {
        EXPECT_FALSE(link.client.download(name, link.local.path("a.dat")));
        EXPECT_FALSE(link.client.deleteFile(name));
    }
    EXPECT_TRUE(link.log.contains("1 Refused file name with CR, LF or NUL: a.dat??DELE b.dat\n"));
    EXPECT_TRUE(link.oldFileKept());
    EXPECT_EQ(link.server.connections(), 0);

    link.client.setPassword("x\r\nDELE b.dat");
    EXPECT_FALSE(link.client.deleteFile("a.dat"));
    EXPECT_TRUE(link.log.contains("1 Refused FTP command with CR, LF or NUL\n"));
    link.client.setPassword(FtpClient::defaultPassword);
    ASSERT_TRUE(link.client.connect("127.0.0.1", link.server.port()));
    std::string reply;
    EXPECT_EQ(link.client.command("NOOP\r\nDELE b.dat", reply), FtpClient::noReply);
    link.client.disconnect();
    link.server.stop();
    EXPECT_EQ(target.commands().find("DELE"), std::string::npos) << target.commands();
}
