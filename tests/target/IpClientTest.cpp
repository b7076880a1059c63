#include "support/TestSupport.h"
#include "target/LocalServers.h"

#include "target/IpClient.h"
#include "target/ScriptedSocket.h"

#include <gtest/gtest.h>

namespace {

// Member order matters: the client goes first on destruction, while the log it points to still
// exists and before the server's destructor joins the script's thread.
struct Connected {
    explicit Connected(ScriptedServer::Script script) : server(std::move(script)) {
        client.setLogListener(&log);
        // Has to run out while a silent script still holds the connection; waitForClose gives up
        // after two seconds, and the client would then see a close instead of a timeout.
        client.setReadTimeout(300);
        EXPECT_TRUE(client.connect("127.0.0.1", server.port())) << log.text();
    }
    ScriptedServer server;
    RecordingLog log;
    IpClient client;
};

} // namespace

TEST(IpClient, RefusesTransfersWhileNotConnected) {
    IpClient client;
    RecordingLog log;
    client.setLogListener(&log);
    DataBlock block;
    EXPECT_FALSE(client.writeLine("x"));
    EXPECT_FALSE(client.read(block));
    EXPECT_EQ(client.readText(), "");
    // The whole log is compared, so each refused call must add exactly one entry.
    EXPECT_EQ(log.text(), "1 Not connected\n1 Not connected\n1 Not connected\n");
}

TEST(IpClient, ReadTextJoinsLinesWithOneSemicolon) {
    struct Case {
        const char* sent;
        const char* expected;
    };
    // In the second case the leading break yields nothing, the run CR LF CR LF yields one
    // semicolon, and the bare LF at the end yields none.
    const Case cases[] = {
        {"220 ready\r\n", "220 ready"},
        {"\r\n211-a\r\n\r\n211 b\n", "211-a;211 b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        Connected link([&](const ScriptedConnection& peer) {
            peer.send(c.sent);
            peer.waitForClose();
        });
        EXPECT_EQ(link.client.readText(), c.expected);
    }
    // The explicit length 6 keeps the NUL bytes, at which a plain C string would end; they
    // separate lines just as CR and LF do.
    EXPECT_EQ(joinReplyLines(std::string_view("\0a\0\0b\r", 6)), "a;b");
}

TEST(IpClient, WritesLinesWithCrLfAndReusesBlockOfTheSameSize) {
    // Declared before link, since the script writes to it on the server's thread, which link's
    // destructor joins.
    std::string heard;
    Connected link([&](const ScriptedConnection& peer) {
        heard = peer.readLine();
        peer.send("12345");
        peer.readLine();
        peer.send("67890");
        peer.waitForClose();
    });
    ASSERT_TRUE(link.client.writeLine("hello"));
    DataBlock block;
    ASSERT_TRUE(link.client.read(block));
    const std::uint8_t* storage = block.data();
    // The script stores the line before it sends "12345", so the finished read above means heard
    // is filled.
    EXPECT_EQ(heard, "hello");
    ASSERT_TRUE(link.client.writeLine("again"));
    ASSERT_TRUE(link.client.read(block));
    // Both replies are 5 bytes long, so the second read must keep the storage and overwrite its
    // content.
    EXPECT_EQ(block.data(), storage);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), 5), "67890");
    // "hello" is 5 bytes, and CR LF makes 7.
    EXPECT_TRUE(link.log.contains("4 Successfully wrote 7 bytes"));
    EXPECT_TRUE(link.log.contains("4 Successfully read 5 bytes"));
}

TEST(IpClient, ReportsSilenceAndClosingPeers) {
    Connected silent([](const ScriptedConnection& peer) { peer.waitForClose(); });
    EXPECT_EQ(silent.client.readText(), "");
    EXPECT_EQ(silent.log.entries.back(), (std::pair<int, std::string>(1, "Read attempt timed out")));

    // The script returns at once and the server then closes the connection, so the read ends with
    // a close, not a timeout.
    Connected closing([](const ScriptedConnection&) {});
    DataBlock block;
    EXPECT_FALSE(closing.client.read(block));
    EXPECT_EQ(closing.log.entries.back(), (std::pair<int, std::string>(1, "Connection closed by host")));
}

TEST(IpClient, ConnectFailureIsLoggedNotThrown) {
    std::uint16_t port = 0;
    {
        // Takes a free port and gives it up at the end of the block, so that nothing listens there
        // when the client connects.
        ScriptedServer gone([](const ScriptedConnection&) {});
        port = gone.port();
    }
    IpClient client;
    RecordingLog log;
    client.setLogListener(&log);
    EXPECT_FALSE(client.connect("127.0.0.1", port));
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(
        log.contains("1 Could not connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused"))
        << log.text();
}

TEST(IpClient, AScriptedPeerStandsInForTheSocket) {
    ScriptedSocket peer;
    // The four queued events answer the four readText calls below in this order: a reply, a
    // timeout, one byte, a close.
    peer.queue("220 one\r\n");
    peer.queueSilence();
    peer.queue("x");
    peer.queueClose();
    std::string heard;
    peer.onLine = [&heard](ScriptedSocket&, const std::string& line) { heard += line + "|"; };
    IpClient client;
    RecordingLog log;
    client.setLogListener(&log);
    client.setSocketOpener(peer.opener());
    ASSERT_TRUE(client.connect("target", 21));
    EXPECT_TRUE(client.writeLine("first"));
    EXPECT_TRUE(client.writeLine("second"));
    EXPECT_EQ(heard, "first|second|");
    EXPECT_EQ(peer.sent(), "first\r\nsecond\r\n");
    EXPECT_EQ(client.readText(), "220 one");
    EXPECT_EQ(client.readText(), "");
    EXPECT_EQ(client.readText(), "x");
    EXPECT_EQ(client.readText(), "");
    // After the peer's close a write fails too, which gives the second "Connection closed by host"
    // entry.
    EXPECT_FALSE(client.writeLine("late"));
    EXPECT_EQ(log.text(), "4 Connected to target:21\n"
                          "4 Successfully wrote 7 bytes\n"
                          "4 Successfully wrote 8 bytes\n"
                          "4 Successfully read 9 bytes\n"
                          "1 Read attempt timed out\n"
                          "4 Successfully read 1 bytes\n"
                          "1 Connection closed by host\n"
                          "1 Connection closed by host\n");
    // The client's connection closes its own end only: the peer keeps its record.
    client.disconnect();
    EXPECT_EQ(peer.eventsTaken(), 4);
}

TEST(DataBlock, ReadsBigEndianWithinBounds) {
    DataBlock block(4);
    const std::uint8_t bytes[] = {0x01, 0x02, 0xff, 0x10};
    std::copy(std::begin(bytes), std::end(bytes), block.data());
    EXPECT_EQ(block.readBigEndian16(0), 0x0102u);
    EXPECT_EQ(block.readBigEndian16(2), 0xff10u);
    // A read takes two bytes, so 2 is the last valid index of a 4-byte block; at 3 the second byte
    // would lie outside.
    for (int index : {-1, 3}) {
        EXPECT_EQ(thrownText([&] { block.readBigEndian16(index); }), "DataBlock: Read index out of range");
    }
}
