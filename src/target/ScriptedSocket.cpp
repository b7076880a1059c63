/*
 * Plays the remote end of a connection from a queue of events. Each wait looks at the front event:
 * a silence or a close is used up there, while bytes stay queued until receive has drained them.
 * Sending records the text and cuts it into lines, and the line callback may queue the answer that
 * the next wait will find. Once the close is taken, waits report ready, receive returns 0 and send
 * fails with EPIPE.
 */
#include "target/ScriptedSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

void ScriptedSocket::queue(std::string bytes) {
    // An empty block would make receive return 0, which a reader takes for the peer's close.
    if (!bytes.empty()) {
        m_events.push_back({Event::Bytes, std::move(bytes)});
    }
}

void ScriptedSocket::queueSilence() {
    m_events.push_back({Event::Silence, {}});
}

void ScriptedSocket::queueClose() {
    m_events.push_back({Event::Close, {}});
}

IpClient::SocketOpener ScriptedSocket::opener() {
    return [this](const std::string&, std::uint16_t, int, std::string&) -> std::unique_ptr<TcpSocket> {
        return std::make_unique<BorrowedSocket>(*this);
    };
}

TcpSocket::Wait ScriptedSocket::waitReadable(int) {
    if (m_closed) {
        return Wait::Ready;
    }
    if (m_events.empty() && onIdle) {
        onIdle(*this);
    }
    if (m_events.empty()) {
        return Wait::TimedOut;
    }
    switch (m_events.front().kind) {
    case Event::Silence:
        m_events.pop_front();
        ++m_taken;
        return Wait::TimedOut;
    case Event::Close:
        m_events.pop_front();
        ++m_taken;
        m_closed = true;
        return Wait::Ready;
    case Event::Bytes:
        break;
    }
    return Wait::Ready;
}

TcpSocket::Wait ScriptedSocket::waitWritable(int) {
    return Wait::Ready;
}

long ScriptedSocket::pendingBytes() {
    if (m_closed || m_events.empty() || m_events.front().kind != Event::Bytes) {
        return 0;
    }
    return long(m_events.front().bytes.size());
}

long ScriptedSocket::send(const void* bytes, std::size_t length) {
    if (m_closed) {
        m_error = EPIPE;
        return -1;
    }
    const char* text = static_cast<const char*>(bytes);
    m_sent.append(text, length);
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != '\n') {
            m_line += text[i];
            continue;
        }
        if (!m_line.empty() && m_line.back() == '\r') {
            m_line.pop_back();
        }
        std::string line;
        // The swap empties m_line before the callback runs, so a callback that itself sends starts
        // on a fresh line.
        line.swap(m_line);
        if (onLine) {
            onLine(*this, line);
        }
    }
    return long(length);
}

long ScriptedSocket::receive(void* bytes, std::size_t length) {
    if (m_closed) {
        return 0;
    }
    if (m_events.empty() || m_events.front().kind != Event::Bytes) {
        m_error = EAGAIN;
        return -1;
    }
    std::string& pending = m_events.front().bytes;
    const std::size_t count = std::min(length, pending.size());
    std::memcpy(bytes, pending.data(), count);
    // With 10 bytes queued and a length of 4, 6 bytes stay at the front; the event counts as taken
    // only when its last byte is gone.
    pending.erase(0, count);
    if (pending.empty()) {
        m_events.pop_front();
        ++m_taken;
    }
    return long(count);
}
