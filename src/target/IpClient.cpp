// One TCP connection to the target computer.

#include "target/IpClient.h"

#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "platform/TcpSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// Carries bytes over one socket, which exists only between a successful connect and the next
// disconnect; writing and reading check for it first. Sending loops until the whole buffer is
// taken, while a read waits, asks how much is pending and receives that as one block. Failures
// come back as false, an empty text or an ending value, and most are logged where they are found.
// A failed transfer leaves the socket in place, so closing it is up to the caller.
IpClient::IpClient() = default;
IpClient::~IpClient() = default;

bool IpClient::connect(const std::string& host, std::uint16_t port) {
    // This call is virtual: on an FtpClient it runs the override, which also clears m_sound and
    // the buffered reply bytes. State for the new connection must therefore be set after this
    // method returns.
    disconnect();
    std::string error;
    m_socket = m_opener ? m_opener(host, port, m_readTimeoutMs, error)
                        : openTcpConnection(host, port, m_readTimeoutMs, error);
    if (!m_socket) {
        log(LOG_ERROR, "Could not connect to " + host + ":" + toString(port) + ": " + error);
        return false;
    }
    log(LOG_DEBUG, "Connected to " + host + ":" + toString(port));
    return true;
}

void IpClient::disconnect() {
    m_socket.reset();
}

bool IpClient::write(const void* bytes, int length) {
    if (!m_socket) {
        log(LOG_ERROR, "Not connected");
        return false;
    }
    // TCP may take a buffer in several parts; only a stalled or broken peer is a failure.
    const char* next = static_cast<const char*>(bytes);
    // A negative length counts as zero, so nothing is sent and the call succeeds.
    long left = length < 0 ? 0 : length;
    while (left > 0) {
        // The time-out starts afresh on each pass, so a peer that keeps taking small parts can
        // stretch the whole write well beyond one time-out.
        const TcpSocket::Wait wait = m_socket->waitWritable(m_readTimeoutMs);
        if (wait == TcpSocket::Wait::TimedOut) {
            log(LOG_ERROR, "Send attempt timed out");
            return false;
        }
        // A wait that ended neither ready nor timed out becomes -1 and shares the error branch of
        // a failed send.
        const long sent = wait == TcpSocket::Wait::Ready ? m_socket->send(next, std::size_t(left)) : -1;
        if (sent < 0) {
            const int error = m_socket->lastError();
            if (error == EPIPE || error == ECONNRESET) {
                log(LOG_ERROR, "Connection closed by host");
            } else {
                log(LOG_ERROR, "Could not send data (error code " + toString(error) + ")");
            }
            return false;
        }
        next += sent;
        left -= sent;
    }
    if (isLogging()) {
        log(LOG_DEBUG, "Successfully wrote " + toString(length) + " bytes");
    }
    return true;
}

bool IpClient::write(const DataBlock& block) {
    return write(block.data(), block.size());
}

bool IpClient::writeLine(const std::string& text) {
    std::string line = text;
    line += "\r\n";
    return write(line.data(), int(line.size()));
}

bool IpClient::read(DataBlock& block) {
    return read(block, m_readTimeoutMs);
}

// The contents of `block` count only when this returns true: it is resized before the receive, and
// a failed or short receive leaves it at the requested size.
bool IpClient::read(DataBlock& block, int timeoutMs) {
    if (!m_socket) {
        log(LOG_ERROR, "Not connected");
        return false;
    }
    const TcpSocket::Wait wait = m_socket->waitReadable(timeoutMs);
    if (wait == TcpSocket::Wait::TimedOut) {
        log(LOG_ERROR, "Read attempt timed out");
        return false;
    }
    long pending = wait == TcpSocket::Wait::Ready ? m_socket->pendingBytes() : -1;
    if (pending < 0) {
        log(LOG_ERROR, "Could not determine size of message");
        return false;
    }
    // Readable with nothing pending: the peer closed or the connection failed;
    // receiving one byte tells which.
    pending = std::min<long>(std::max<long>(pending, 1), maxReadBytes);
    block.resize(int(pending));
    const long got = m_socket->receive(block.data(), std::size_t(pending));
    if (got < 0) {
        const int error = m_socket->lastError();
        if (error == ECONNRESET) {
            log(LOG_ERROR, "(Cleanup) Connection reset by target");
        } else {
            log(LOG_ERROR, "(Cleanup) Could not read data (error code " + toString(error) + ")");
        }
        return false;
    }
    if (got == 0) {
        log(LOG_ERROR, "Connection closed by host");
        return false;
    }
    if (got < pending) {
        log(LOG_ERROR, "Socket did not supply all data");
        return false;
    }
    if (isLogging()) {
        log(LOG_DEBUG, "Successfully read " + toString(got) + " bytes");
    }
    return true;
}

IpClient::Ending IpClient::awaitEnd(DataBlock& block, int timeoutMs) {
    block.resize(0);
    if (!m_socket || m_socket->waitReadable(timeoutMs) != TcpSocket::Wait::Ready) {
        return Ending::None;
    }
    const long pending = m_socket->pendingBytes();
    if (pending < 0) {
        return Ending::None;
    }
    // Asks for at least one byte, since a receive of zero bytes could not tell a closed connection
    // from an open one.
    const long size = std::min<long>(std::max<long>(pending, 1), maxReadBytes);
    block.resize(int(size));
    const long got = m_socket->receive(block.data(), std::size_t(size));
    // Trims the block to what arrived; an error's -1 becomes size 0.
    block.resize(int(std::max<long>(got, 0)));
    return got == 0 ? Ending::Closed : got > 0 ? Ending::MoreBytes : Ending::None;
}

// A separator is only remembered here and written before the next ordinary byte, which drops it at
// both ends and merges runs: "220-a\r\n220 b\r\n" becomes "220-a;220 b".
std::string joinReplyLines(std::string_view bytes) {
    std::string text;
    bool separator = false;
    for (char c : bytes) {
        if (c == '\0' || c == '\n' || c == '\r') {
            separator = true;
            continue;
        }
        if (separator && !text.empty()) {
            text += ';';
        }
        separator = false;
        text += c;
    }
    return text;
}

// An empty result can also mean that only NUL, CR or LF bytes arrived.
std::string IpClient::readText() {
    DataBlock block;
    if (!read(block)) {
        return {};
    }
    return joinReplyLines(
        std::string_view(reinterpret_cast<const char*>(block.data()), std::size_t(block.size())));
}

void IpClient::log(int level, const std::string& text) const {
    if (m_logListener) {
        m_logListener->receive(level, text);
    }
}

// FtpClient::download passes this address to its data connection, so it must be asked while the
// control connection is open.
std::string IpClient::getPeerAddress() const {
    return m_socket ? m_socket->peerAddress() : std::string();
}
