// One connected TCP stream for the target link.

#include "platform/TcpSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

TcpSocket::~TcpSocket() = default;

std::string socketErrorText(int error) {
    return std::strerror(error);
}

namespace {

using SteadyClock = std::chrono::steady_clock;

/// Waits for `events` on `fd`; EINTR restarts the wait with what is left of the time-out.
TcpSocket::Wait pollFor(int fd, short events, int timeoutMs, int& error) {
    // A fixed deadline keeps repeated signals from stretching the wait: each pass polls for what
    // remains of it. A zero or negative time-out gives a single poll that does not block, as the
    // argument is held at 0 or above and so never becomes poll's endless -1.
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounded up, so that a wait never ends before its deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, left.count() > 0 ? int(left.count()) : 0);
        if (ready > 0) {
            // A hang-up or error counts as ready: the next call reports it.
            return TcpSocket::Wait::Ready;
        }
        if (ready == 0) {
            return TcpSocket::Wait::TimedOut;
        }
        if (errno != EINTR) {
            error = errno;
            return TcpSocket::Wait::Failed;
        }
    }
}

// Owns the descriptor: the destructor closes it, and copying is disabled because two owners would
// close the same number twice. m_error keeps the number of the last recorded failure and is not
// reset by later successes.
class PosixTcpSocket : public TcpSocket {
public:
    explicit PosixTcpSocket(int fd) : m_fd(fd) {}
    ~PosixTcpSocket() override { ::close(m_fd); }
    PosixTcpSocket(const PosixTcpSocket&) = delete;
    PosixTcpSocket& operator=(const PosixTcpSocket&) = delete;

    Wait waitReadable(int timeoutMs) override { return pollFor(m_fd, POLLIN, timeoutMs, m_error); }
    Wait waitWritable(int timeoutMs) override { return pollFor(m_fd, POLLOUT, timeoutMs, m_error); }

    long pendingBytes() override {
        int count = 0;
        if (::ioctl(m_fd, FIONREAD, &count) != 0) {
            m_error = errno;
            return -1;
        }
        return count;
    }

    // Makes one successful send at most and may take fewer bytes than given, so the caller must
    // continue with the rest. A full send buffer gives 0, which is the cue to call waitWritable;
    // an interrupted call is simply repeated.
    long send(const void* bytes, std::size_t length) override {
        for (;;) {
            // MSG_NOSIGNAL turns a broken connection into an EPIPE error instead of a signal that
            // would end the process by default.
            const ssize_t sent = ::send(m_fd, bytes, length, MSG_NOSIGNAL);
            if (sent >= 0) {
                return long(sent);
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return 0;
            }
            if (errno != EINTR) {
                m_error = errno;
                return -1;
            }
        }
    }

    // Unlike send, an empty buffer gives -1 with EAGAIN or EWOULDBLOCK in lastError, because 0
    // already means that the peer has closed. Call waitReadable first to avoid it.
    long receive(void* bytes, std::size_t length) override {
        for (;;) {
            const ssize_t got = ::recv(m_fd, bytes, length, 0);
            if (got >= 0) {
                return long(got);
            }
            if (errno != EINTR) {
                m_error = errno;
                return -1;
            }
        }
    }

    // Asks the system on each call. Failure gives an empty text and leaves lastError as it was.
    std::string peerAddress() const override {
        sockaddr_storage address{};
        socklen_t size = sizeof(address);
        if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return {};
        }
        char text[NI_MAXHOST] = {};
        // NI_NUMERICHOST formats the address without a name lookup, which could block.
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), size, text, sizeof(text), nullptr, 0,
                          NI_NUMERICHOST) != 0) {
            return {};
        }
        return text;
    }

    int lastError() const override { return m_error; }

private:
    int m_fd;
    int m_error = 0;
};

/// One non-blocking connect attempt; the descriptor on success, -1 with `error` set otherwise.
int connectOne(const addrinfo& address, int timeoutMs, int& error) {
    const int fd =
        ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        // A non-blocking connect normally reports EINPROGRESS while the handshake runs; other
        // errors end this attempt at once.
        if (errno != EINPROGRESS) {
            error = errno;
            ::close(fd);
            return -1;
        }
        const TcpSocket::Wait wait = pollFor(fd, POLLOUT, timeoutMs, error);
        if (wait != TcpSocket::Wait::Ready) {
            if (wait == TcpSocket::Wait::TimedOut) {
                // A poll that times out sets no error number, so one is supplied for the message.
                error = ETIMEDOUT;
            }
            ::close(fd);
            return -1;
        }
        // Writable means only that the attempt has ended, not that it succeeded. The outcome is in
        // SO_ERROR, where 0 stands for connected.
        int result = 0;
        socklen_t size = sizeof(result);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0 || result != 0) {
            // If getsockopt itself failed, result is still 0 and errno holds the reason.
            error = result != 0 ? result : errno;
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

} // namespace

std::unique_ptr<TcpSocket> openTcpConnection(const std::string& host, std::uint16_t port, int timeoutMs,
                                             std::string& error) {
    addrinfo hints{};
    // Accepts both IPv4 and IPv6 results, which are then tried in the order the resolver lists
    // them.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) {
        // Resolver codes are a separate number range from errno, so socketErrorText would give the
        // wrong text for them.
        error = ::gai_strerror(resolved);
        return nullptr;
    }
    // The addresses share one deadline: with 5000 ms in all, a first address that uses 3000 ms
    // leaves about 2000 ms for the next.
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    int lastError = ECONNREFUSED;
    int fd = -1;
    for (const addrinfo* address = found; address && fd < 0; address = address->ai_next) {
        // Rounds down, so less than a whole millisecond left counts as timed out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            lastError = ETIMEDOUT;
            break;
        }
        fd = connectOne(*address, int(left.count()), lastError);
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        error = socketErrorText(lastError);
        return nullptr;
    }
    // From here the object owns the descriptor and closes it.
    return std::make_unique<PosixTcpSocket>(fd);
}
