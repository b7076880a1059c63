#pragma once
/// Fetches and deletes log files on the target computer over FTP (RFC 959):
/// binary mode, the file size, passive-mode retrieval over a second
/// connection, and deletion. The client is an `IpClient` for the control
/// connection and owns a second one for the data connection. Each operation
/// opens, logs in and closes its own connections; nothing stays connected
/// between operations.
///
/// What a user can rely on:
/// - A download goes to a partial file that it creates itself beside LOCAL
///   (a hidden temporary name with the program's mark, as a save's) and
///   replaces LOCAL only when exactly the size the server announced arrived
///   and the data connection ended there; otherwise LOCAL is untouched and
///   no partial file is left. A file or link that someone placed under any
///   name is never written through; what a killed download of LOCAL left is
///   removed by the next one.
/// - A name with CR, LF or NUL is refused before anything is sent, so a name
///   can never smuggle in a second command.
/// - The password never reaches the log: the PASS line is logged masked.
/// - The data connection goes to the control connection's peer, whatever
///   address a passive-mode reply names, and never to port 0.
/// - Reply lines and replies are bounded; a reply that is not an FTP reply
///   is an error naming the command.
/// - Every reply has a deadline of a few read time-outs, however the peer
///   spreads its bytes, and a final reply may be preceded by only a few
///   preliminary ("1xx") replies within it: no peer holds the window for long.
/// - A number is read from the final line of a reply, so multi-line replies
///   count as the single-line ones do.
/// - A download must keep up `minimumTransferRate` on average after a few
///   read time-outs, so a target that trickles its data ends the transfer
///   with a message, whatever size it announced; and a download counts only
///   when the server confirms its end with a 2xx reply.

#include "foundation/Options.h"
#include "target/IpClient.h"

#include <chrono>
#include <cstdint>
#include <string>

/// Receives the progress of a download and may cancel it.
class ProgressListener {
public:
    virtual ~ProgressListener() = default;
    virtual void start(std::int64_t totalBytes) = 0;
    virtual void progress(std::int64_t receivedBytes) = 0;
    virtual bool isCancelled() = 0;
};

class FtpClient : public IpClient {
public:
    static constexpr std::uint16_t defaultPort = 21;
    /// The code that stands for a missing or unusable reply.
    static constexpr int noReply = 999;
    /// The anonymous-login password used when no other is set.
    static constexpr const char* defaultPassword = Options::defaultFtpPassword;
    static constexpr std::size_t maxReplyLineLength = 2048;
    static constexpr int maxReplyLines = 64;
    /// A reply's deadline, in read time-outs, counted from when it is awaited.
    static constexpr int replyTimeoutFactor = 3;
    /// How many preliminary replies may come before a final one (the greeting among them).
    static constexpr int maxPreliminaryReplies = 8;
    /// The slowest average a download may keep, in bytes a second, after a
    /// grace time of a few read time-outs; for a whole file this sets the
    /// deadline of the transfer.
    static constexpr std::int64_t minimumTransferRate = 64 * 1024;

    FtpClient();

    /// Connects the control connection, reads the greeting and logs in as
    /// "anonymous" with the password setting.
    bool connect(const std::string& host, std::uint16_t port) override;
    /// Says "QUIT" when the connection is still sound, then closes it.
    void disconnect() override;

    /// Sends `text` as one line and reads the whole reply. Returns the reply
    /// code and sets `reply` to the reply text after the code (lines joined by
    /// ";"), or returns 999 with `reply` saying what went wrong.
    int command(const std::string& text, std::string& reply);
    /// Fetches the remote file `remote` into the local file `local`; true
    /// when the whole file arrived. Without `replace`, a `local` that
    /// anything has taken (a file, a link, a folder) meanwhile fails the
    /// download, which then leaves it as it is.
    bool download(const std::string& remote, const std::string& local, bool replace = true);
    /// Deletes the remote file; true when the server accepted it.
    bool deleteFile(const std::string& remote);

    /// The target's address; empty means no target is configured.
    void setHost(const std::string& host) { m_host = host; }
    const std::string& getHost() const { return m_host; }
    void setPort(std::uint16_t port) { m_port = port; }
    std::uint16_t getPort() const { return m_port; }
    void setPassword(const std::string& password) { m_password = password; }
    void setProgressListener(ProgressListener* listener) { m_progressListener = listener; }
    IpClient& getDataConnection() { return m_data; }

    /// False, logged, when `name` holds CR, LF or NUL.
    bool checkName(const std::string& name) const;

private:
    using Clock = std::chrono::steady_clock;

    /// Reads one complete reply into `answer` (its lines joined by ";") by
    /// `deadline`; `what` names the command in error texts. Returns the code
    /// or 999.
    int readReply(const std::string& what, std::string& answer, Clock::time_point deadline);
    /// readReply, reading on past preliminary ("1xx") replies, a few at most,
    /// to the final one by the same deadline.
    int readFinalReply(const std::string& what, std::string& answer, Clock::time_point deadline);
    /// `command`; with `startsTransfer` its first reply counts, preliminary or not.
    int sendCommand(const std::string& text, std::string& reply, bool startsTransfer);
    Clock::time_point replyDeadline() const;
    /// When a transfer that began at `started` is too slow unless more than
    /// `received` bytes have arrived.
    Clock::time_point transferDeadline(Clock::time_point started, std::int64_t received) const;
    /// Connects unless no host is set.
    bool connectToHost();

    std::string m_host;
    std::uint16_t m_port = defaultPort;
    std::string m_password = defaultPassword;
    IpClient m_data;
    ProgressListener* m_progressListener = nullptr;
    /// Bytes received on the control connection after the last complete reply.
    std::string m_received;
    /// The text of the last reply's final line after its code.
    std::string m_finalText;
    /// False once a reply went missing: closing then sends nothing more.
    bool m_sound = false;
};
