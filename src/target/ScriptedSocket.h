#pragma once
/// A TCP peer played in memory, for tests and fuzz targets of the target
/// link: it hands the client queued bytes, silences and a close, one per
/// wait, and records what the client sends. A test may answer each line the
/// client sends (`onLine`) or keep the queue filled (`onIdle`).
///
/// Nothing waits for real: a silence is a wait that timed out at once. When
/// nothing is queued and `onIdle` queues nothing, the peer is silent.
///
///   ScriptedSocket peer;
///   peer.queue("220 ready\r\n");
///   peer.onLine = [](ScriptedSocket& s, const std::string& line) { s.queue("200 ok\r\n"); };
///   client.setSocketOpener(peer.opener());   // the peer must outlive the client's use
///
/// A queued block of bytes arrives in one piece: one receive takes all of it
/// when the client asks for as many bytes as are pending.

#include "platform/TcpSocket.h"
#include "target/IpClient.h"

#include <deque>
#include <functional>
#include <string>

class ScriptedSocket : public TcpSocket {
public:
    /// Queues bytes that arrive together.
    void queue(std::string bytes);
    /// Queues one wait that times out.
    void queueSilence();
    /// Queues the peer's close: every later wait finds the connection closed.
    void queueClose();

    /// Everything the client sent.
    const std::string& sent() const { return m_sent; }
    bool isClosedByPeer() const { return m_closed; }
    /// How many queued events the client has taken (bytes, silences, the close).
    long long eventsTaken() const { return m_taken; }

    /// An opener that lends this socket to one connect. The socket must live
    /// as long as the client uses the connection.
    IpClient::SocketOpener opener();

    std::function<void(ScriptedSocket&, const std::string& line)> onLine;
    std::function<void(ScriptedSocket&)> onIdle;
    std::string peer = "127.0.0.1";

    Wait waitReadable(int timeoutMs) override;
    Wait waitWritable(int timeoutMs) override;
    long pendingBytes() override;
    long send(const void* bytes, std::size_t length) override;
    long receive(void* bytes, std::size_t length) override;
    std::string peerAddress() const override { return peer; }
    int lastError() const override { return m_error; }

private:
    struct Event {
        enum Kind { Bytes, Silence, Close } kind;
        std::string bytes;
    };

    std::deque<Event> m_events;
    std::string m_sent;
    std::string m_line;
    bool m_closed = false;
    long long m_taken = 0;
    int m_error = 0;
};

/// Lends a socket that the caller keeps to an `IpClient`: the client's
/// connection closes this wrapper, never the socket it forwards to.
class BorrowedSocket : public TcpSocket {
public:
    explicit BorrowedSocket(TcpSocket& socket) : m_socket(socket) {}
    Wait waitReadable(int timeoutMs) override { return m_socket.waitReadable(timeoutMs); }
    Wait waitWritable(int timeoutMs) override { return m_socket.waitWritable(timeoutMs); }
    long pendingBytes() override { return m_socket.pendingBytes(); }
    long send(const void* bytes, std::size_t length) override { return m_socket.send(bytes, length); }
    long receive(void* bytes, std::size_t length) override { return m_socket.receive(bytes, length); }
    std::string peerAddress() const override { return m_socket.peerAddress(); }
    int lastError() const override { return m_socket.lastError(); }

private:
    TcpSocket& m_socket;
};
