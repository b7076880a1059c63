#pragma once
/// One TCP connection to the target computer: sends byte blocks and text
/// lines, waits a bounded time for incoming data, receives what is pending as
/// one block, and reports each step to its log receiver.
///
/// The FTP client is an `IpClient` for its control connection and owns a
/// second one for its data connection. Transfers never throw: a failure is
/// logged at level 1 with a fixed text and the call answers false (or the
/// empty text). Every wait, for data to arrive and for the peer to take what
/// is sent, is bounded by the read time-out, and so is connecting.

#include "target/DataBlock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class LogListener;
class TcpSocket;

class IpClient {
public:
    static constexpr int defaultTimeoutMs = 10000;
    /// One read takes at most this many bytes, whatever is pending.
    static constexpr int maxReadBytes = 4 << 20;

    /// Opens the connection a client transfers on: `openTcpConnection` unless
    /// a scripted peer stands in (tests, fuzz targets). On failure it returns
    /// null with `error` set.
    using SocketOpener = std::function<std::unique_ptr<TcpSocket>(const std::string& host, std::uint16_t port,
                                                                  int timeoutMs, std::string& error)>;

    IpClient();
    virtual ~IpClient();
    IpClient(const IpClient&) = delete;
    IpClient& operator=(const IpClient&) = delete;

    /// Opens a TCP connection to `host` (a name or a numeric address) and
    /// `port`, closing any previous one first; false, logged, on failure.
    virtual bool connect(const std::string& host, std::uint16_t port);
    virtual void disconnect();
    bool isConnected() const { return m_socket != nullptr; }

    bool write(const void* bytes, int length);
    bool write(const DataBlock& block);
    /// Sends `text` followed by CR LF.
    bool writeLine(const std::string& text);
    /// Waits for data and receives what is pending into `block`, which takes
    /// its size from it (at most `maxReadBytes`).
    bool read(DataBlock& block);
    /// `read` with its wait bounded by `timeoutMs` in place of the read time-out.
    bool read(DataBlock& block, int timeoutMs);
    /// How a wait for the peer's end came out.
    enum class Ending {
        /// The peer closed the connection without sending more.
        Closed,
        /// The peer sent more bytes.
        MoreBytes,
        /// Neither within the time (or the connection broke).
        None,
    };
    /// Waits at most `timeoutMs` for the peer to close the connection, as it
    /// does after the last byte it was to send; bytes it sends instead go to
    /// `block`. Logs nothing: what the end means is the caller's to say.
    Ending awaitEnd(DataBlock& block, int timeoutMs);
    /// One `read` as text, each run of NUL, CR and LF bytes between other
    /// bytes turned into ";" and dropped at both ends; empty on failure.
    std::string readText();

    void log(int level, const std::string& text) const;
    /// Whether log entries go anywhere, so that hot paths build no text in vain.
    bool isLogging() const { return m_logListener != nullptr; }
    void setLogListener(LogListener* listener) { m_logListener = listener; }
    LogListener* getLogListener() const { return m_logListener; }

    void setReadTimeout(int milliseconds) { m_readTimeoutMs = milliseconds; }
    int getReadTimeout() const { return m_readTimeoutMs; }
    /// Null restores the system's TCP connections.
    void setSocketOpener(SocketOpener opener) { m_opener = std::move(opener); }
    const SocketOpener& getSocketOpener() const { return m_opener; }

    /// The connected peer's numeric address; empty when not connected.
    std::string getPeerAddress() const;

private:
    std::unique_ptr<TcpSocket> m_socket;
    SocketOpener m_opener;
    int m_readTimeoutMs = defaultTimeoutMs;
    LogListener* m_logListener = nullptr;
};

/// The separator rule of `IpClient::readText` on any bytes.
std::string joinReplyLines(std::string_view bytes);
