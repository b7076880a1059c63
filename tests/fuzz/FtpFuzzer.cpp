// The FTP client against a peer whose bytes are the input, through the
// client's socket seam: a download over an old local file, then a deletion.
//
// Input: what the control connection sends, "\x1e", what the data connection
// sends before it closes. "\x1f" ends a piece that arrives in one receive;
// when the control bytes run out the peer is silent. Every control
// connection hears the same bytes from the start.
//
// Findings besides crashes: a connection left open, a download that reports
// success with bytes the peer did not send, a failed one that touched the
// old file or left a file behind, a line sent that is not one of the
// client's commands, and an internal error.

#include "FuzzSupport.h"
#include "LinkFuzzSupport.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "target/FtpClient.h"
#include "target/ScriptedSocket.h"

#include <memory>
#include <set>

namespace {

const std::string remote = "log.dat";

void queuePieces(ScriptedSocket& socket, const std::string& stream) {
    for (const std::string& piece : fuzzing::split(stream, '\x1f', 4096)) {
        socket.queue(piece);
    }
}

/// The commands of a download and a deletion of `remote`, each as one line.
void checkSent(const std::string& sent) {
    static const std::set<std::string> commands = {
        "USER anonymous", std::string("PASS ") + FtpClient::defaultPassword,
        "TYPE I",         "SIZE " + remote,
        "PASV",           "RETR " + remote,
        "DELE " + remote, "QUIT"};
    std::size_t start = 0;
    while (start < sent.size()) {
        const std::size_t end = sent.find("\r\n", start);
        if (end == std::string::npos) {
            fuzzing::fail("a command without CR LF: " + sent.substr(start));
        }
        const std::string line = sent.substr(start, end - start);
        if (commands.count(line) == 0) {
            fuzzing::fail("not a command of the client: " + line);
        }
        start = end + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const fuzzing::ScratchFolder folder("ftp");
    folder.clear();
    const std::vector<std::string> streams = fuzzing::split(fuzzing::text(data, size), '\x1e', 2);
    const std::string& control = streams[0];
    const std::string payload = streams.size() > 1 ? streams[1] : std::string();
    std::string dataBytes;
    for (const std::string& piece : fuzzing::split(payload, '\x1f', 4096)) {
        dataBytes += piece;
    }

    // Declared before the client, so that they outlive its connections.
    std::vector<std::unique_ptr<ScriptedSocket>> peers;
    std::vector<bool> isControl;
    fuzzing::InternalErrorsFail log;
    FtpClient client;
    client.setLogListener(&log);
    client.setHost("target");
    client.setSocketOpener(
        [&](const std::string& host, std::uint16_t, int, std::string&) -> std::unique_ptr<TcpSocket> {
            peers.push_back(std::make_unique<ScriptedSocket>());
            ScriptedSocket& peer = *peers.back();
            // The data connection goes to the control connection's peer address.
            isControl.push_back(host == "target");
            if (isControl.back()) {
                queuePieces(peer, control);
            } else {
                queuePieces(peer, payload);
                peer.queueClose();
            }
            return std::make_unique<BorrowedSocket>(peer);
        });
    auto checkClosed = [&client] {
        if (client.isConnected() || client.getDataConnection().isConnected()) {
            fuzzing::fail("a connection stayed open");
        }
    };

    const std::string local = folder.path("log.dat");
    folder.write("log.dat", "old");
    const bool downloaded = client.download(remote, local);
    checkClosed();
    const std::string content = readBinaryFile(local);
    if (downloaded && (content.empty() || dataBytes.compare(0, content.size(), content) != 0)) {
        fuzzing::fail("the downloaded file holds bytes the peer did not send");
    }
    if (!downloaded && content != "old") {
        fuzzing::fail("a failed download changed the old file");
    }
    if (folder.names() != std::vector<std::string>{"log.dat"}) {
        fuzzing::fail("a download left another file behind");
    }

    client.deleteFile(remote);
    checkClosed();
    for (std::size_t i = 0; i < peers.size(); ++i) {
        if (isControl[i]) {
            checkSent(peers[i]->sent());
        } else if (!peers[i]->sent().empty()) {
            fuzzing::fail("the client sent bytes on the data connection");
        }
    }
    return 0;
}
