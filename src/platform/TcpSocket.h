#pragma once
/// One connected TCP stream, the platform's side of the target link.
///
/// `openTcpConnection` resolves a host name or dotted address and connects
/// within a time-out; the returned socket is non-blocking and every wait on it
/// goes through `waitReadable` or `waitWritable`, each bounded by the caller's
/// time-out. Sending never raises SIGPIPE: a peer that went away shows up as
/// an error result. The socket closes when the object goes.
///
/// The interface is small on purpose: the transfer layer above it decides
/// what a short read or write means, this layer only reports what happened.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TcpSocket {
public:
    enum class Wait { Ready, TimedOut, Failed };

    virtual ~TcpSocket();

    virtual Wait waitReadable(int timeoutMs) = 0;
    virtual Wait waitWritable(int timeoutMs) = 0;
    /// The number of bytes that can be received without waiting; -1 on failure.
    virtual long pendingBytes() = 0;
    /// The number of bytes taken (possibly fewer than asked, 0 when the
    /// socket cannot take more now), or -1 with `lastError` set.
    virtual long send(const void* bytes, std::size_t length) = 0;
    /// The number of bytes received, 0 when the peer closed, or -1 with
    /// `lastError` set.
    virtual long receive(void* bytes, std::size_t length) = 0;
    /// The numeric address of the peer ("127.0.0.1", "::1").
    virtual std::string peerAddress() const = 0;
    /// The system's error number of the last failed call.
    virtual int lastError() const = 0;
};

/// Connects to `host` and `port`, trying each address the name resolves to
/// until one answers within `timeoutMs` in all. On failure returns null with
/// `error` set to a text such as "Connection refused" or "Connection timed out".
std::unique_ptr<TcpSocket> openTcpConnection(const std::string& host, std::uint16_t port, int timeoutMs,
                                             std::string& error);

/// The system's text for an error number.
std::string socketErrorText(int error);
