#pragma once
// Peers for the target-link tests, all on 127.0.0.1 with ephemeral ports: a
// real FTP server (pyftpdlib) serving a scratch folder, and a scripted TCP
// server whose replies a test writes line by line, to play a silent, a
// hostile or a vanishing target.

#include "foundation/Log.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

/// Keeps every log entry; `text()` gives them one per line for searching.
class RecordingLog : public LogListener {
public:
    void receive(int level, const std::string& text) override {
        std::lock_guard lock(m_mutex);
        entries.emplace_back(level, text);
    }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    std::string text() const {
        std::lock_guard lock(m_mutex);
        std::string all;
        for (const auto& [level, line] : entries) {
            all += std::to_string(level) + " " + line + "\n";
        }
        return all;
    }
    std::vector<std::pair<int, std::string>> entries;

private:
    mutable std::mutex m_mutex;
};

/// pyftpdlib serving `root` to anonymous users; stopped when the object goes.
class LocalFtpServer {
public:
    explicit LocalFtpServer(const std::string& root) {
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string script = QUENTA_SOURCE_DIR "/tests/target/data/ftpserver.py";
        std::vector<std::string> args = {"/usr/bin/python3", script, root};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(out[0]);
        m_port = line.empty() ? 0 : std::stoi(line);
    }
    ~LocalFtpServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    LocalFtpServer(const LocalFtpServer&) = delete;
    LocalFtpServer& operator=(const LocalFtpServer&) = delete;

    std::uint16_t port() const { return std::uint16_t(m_port); }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

/// A listening socket on 127.0.0.1 with an ephemeral port; also a scripted
/// FTP server's data listener.
class LoopbackListener {
public:
    explicit LoopbackListener(int backlog = 1) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_fd, backlog);
        socklen_t size = sizeof(address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(m_fd); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int fd() const { return m_fd; }

    std::uint16_t port() const { return m_port; }
    /// "A,B,C,D,p1,p2" for a PASV reply naming `address` and this port.
    std::string pasvNumbers(const std::string& address = "127,0,0,1") const {
        return address + "," + std::to_string(m_port / 256) + "," + std::to_string(m_port % 256);
    }
    /// Accepts a connection within two seconds; -1 when none came.
    int accept() const {
        pollfd entry{m_fd, POLLIN, 0};
        return ::poll(&entry, 1, 2000) > 0 ? ::accept(m_fd, nullptr, nullptr) : -1;
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

/// One accepted connection of a scripted server.
class ScriptedConnection {
public:
    explicit ScriptedConnection(int fd) : m_fd(fd) {}
    /// False once the peer is gone.
    bool send(const std::string& bytes) const {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    /// One line without its CR LF; empty when the peer closed or stayed silent for two seconds.
    std::string readLine() const {
        std::string line;
        char c = 0;
        for (;;) {
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, 2000) <= 0 || ::recv(m_fd, &c, 1, 0) != 1) {
                return line;
            }
            if (c == '\n') {
                break;
            }
            line += c;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return line;
    }
    /// Waits until the peer closes (or two seconds pass).
    void waitForClose() const {
        char c = 0;
        pollfd entry{m_fd, POLLIN, 0};
        while (::poll(&entry, 1, 2000) > 0 && ::recv(m_fd, &c, 1, 0) == 1) {
        }
    }

private:
    int m_fd;
};

/// Listens on 127.0.0.1 and runs `script` on each accepted connection, one
/// after the other, on its own thread; counts the connections it accepted.
class ScriptedServer {
public:
    using Script = std::function<void(const ScriptedConnection&)>;

    explicit ScriptedServer(Script script) : m_script(std::move(script)), m_listener(8) {
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer() { stop(); }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return m_listener.port(); }
    int connections() const { return m_connections; }
    /// Lets the running script end and accepts no more connections.
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    void serve() {
        while (!m_stop) {
            pollfd entry{m_listener.fd(), POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0) {
                continue;
            }
            const int fd = ::accept(m_listener.fd(), nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            ++m_connections;
            m_script(ScriptedConnection(fd));
            ::close(fd);
        }
    }

    Script m_script;
    LoopbackListener m_listener;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

/// An FTP target whose replies a test sets; every "\x01" in a reply pauses
/// the sending for a moment, so that a reply arrives in pieces.
struct ScriptedTarget {
    std::string greeting = "220 scripted target\r\n";
    std::string sizeReply = "213 1000\r\n";
    /// Empty: a well-formed reply naming `pasvAddress` and the data port.
    std::string pasvReply;
    std::string pasvAddress = "127,0,0,1";
    /// Lines sent before the well-formed passive-mode reply ("227-...\r\n").
    std::string pasvLead;
    /// The reply sent one byte at a time, `byteGap` apart, until the client
    /// goes: "greeting", a command's verb ("SIZE"), or "data" for the payload.
    std::string trickled;
    std::chrono::milliseconds byteGap{150};
    std::string payload = std::string(1000, 'x');
    /// When not 0: the payload goes in two sends, the first `splitAt` bytes,
    /// then after `splitGap` the rest, so that the rest comes in a later receive.
    std::size_t splitAt = 0;
    std::chrono::milliseconds splitGap{100};
    /// Sends half the payload, then closes both connections without a reply.
    bool vanishMidTransfer = false;
    /// The reply that ends a retrieval once the payload is sent; empty: none.
    std::string retrievalEnd = "226 done\r\n";

    void operator()(const ScriptedConnection& peer) {
        if (trickled == "greeting") {
            trickle(peer, greeting);
        } else {
            send(peer, greeting);
        }
        LoopbackListener data;
        for (std::string line = peer.readLine(); !line.empty(); line = peer.readLine()) {
            {
                std::lock_guard lock(m_mutex);
                m_commands += line + "\n";
            }
            const std::string verb = line.substr(0, line.find(' '));
            if (verb == "USER") {
                send(peer, "331 send password\r\n");
            } else if (verb == "PASS") {
                send(peer, "230 logged in\r\n");
            } else if (verb == "TYPE") {
                send(peer, "200 binary\r\n");
            } else if (verb == "SIZE") {
                if (trickled == verb) {
                    trickle(peer, sizeReply);
                } else {
                    send(peer, sizeReply);
                }
            } else if (verb == "PASV") {
                send(peer, pasvReply.empty() ? pasvLead + "227 Entering Passive Mode (" +
                                                   data.pasvNumbers(pasvAddress) + ").\r\n"
                                             : pasvReply);
            } else if (verb == "RETR") {
                send(peer, "150 sending\r\n");
                const int fd = data.accept();
                const std::size_t size = vanishMidTransfer ? payload.size() / 2 : payload.size();
                if (trickled == "data") {
                    trickle(ScriptedConnection(fd), payload.substr(0, size));
                } else if (splitAt != 0 && splitAt < size) {
                    ::send(fd, payload.data(), splitAt, MSG_NOSIGNAL);
                    std::this_thread::sleep_for(splitGap);
                    ::send(fd, payload.data() + splitAt, size - splitAt, MSG_NOSIGNAL);
                } else {
                    ::send(fd, payload.data(), size, MSG_NOSIGNAL);
                }
                ::close(fd);
                if (vanishMidTransfer) {
                    return;
                }
                send(peer, retrievalEnd);
            } else if (verb == "DELE") {
                send(peer, "250 deleted\r\n");
            } else if (verb == "QUIT") {
                send(peer, "221 bye\r\n");
                return;
            } else {
                send(peer, "502 not implemented\r\n");
            }
        }
    }

    std::string commands() const {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }

private:
    void trickle(const ScriptedConnection& peer, const std::string& reply) const {
        for (char c : reply) {
            if (!peer.send(std::string(1, c))) {
                return;
            }
            std::this_thread::sleep_for(byteGap);
        }
    }
    static void send(const ScriptedConnection& peer, const std::string& reply) {
        std::size_t start = 0;
        for (std::size_t pause = reply.find('\x01'); pause != std::string::npos;
             pause = reply.find('\x01', start)) {
            peer.send(reply.substr(start, pause - start));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            start = pause + 1;
        }
        peer.send(reply.substr(start));
    }

    mutable std::mutex m_mutex;
    std::string m_commands;
};
