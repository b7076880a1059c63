// The process runner: commands through /bin/sh in a child process.

#include "shell/PosixProcessRunner.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// What is kept of a command's output; the rest is read and dropped, so a
/// chatty command neither fills the memory nor blocks on a full pipe.
constexpr std::size_t maxOutput = std::size_t(1) << 20;
/// How long a wait for output lasts before the listener hears of it.
constexpr int waitMilliseconds = 50;
/// How much output is read before the listener hears of the wait again.
constexpr std::size_t readsBetweenWaits = std::size_t(256) << 10;

void closeBoth(int fds[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
}

/// In the child, before the shell: the dispositions and mask a shell started
/// from a prompt has. The program ignores SIGPIPE (writes to a closed socket
/// fail with EPIPE instead), and ignored signals would stay ignored across exec.
void restoreSignals() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) {
            ::sigaction(signal, &standard, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

/// Whether a process of the group still runs. A process that has ended but
/// was not yet collected by its parent (a zombie) runs no more; such
/// remains would keep `kill(-group, 0)` answering for them.
bool groupRuns(pid_t group) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return ::kill(-group, 0) == 0;
    }
    bool runs = false;
    while (const dirent* entry = ::readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE* stat = std::fopen(path, "re");
        if (stat == nullptr) {
            continue; // ended meanwhile
        }
        char line[1024];
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
        const char* close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        long processGroup = 0;
        if (close != nullptr && std::sscanf(close + 1, " %c %ld %ld", &state, &parent, &processGroup) == 3 &&
            processGroup == group && state != 'Z' && state != 'X') {
            runs = true;
            break;
        }
    }
    ::closedir(processes);
    return runs;
}

/// Collects the output: all of it for the listener, the first part for the result.
class OutputReader {
public:
    OutputReader(ProcessResult& result, ProcessListener* listener) : m_result(result), m_listener(listener) {}

    /// Reads what the pipe holds now, up to `limit` bytes, so that a fast
    /// writer cannot keep the caller from its other work; false at the
    /// pipe's end (or on an error).
    bool readAvailable(int fd, std::size_t limit) {
        char buffer[16384];
        for (std::size_t done = 0; done < limit;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count > 0) {
                take(buffer, std::size_t(count));
                done += std::size_t(count);
            } else if (count == 0) {
                return false;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return true;
            } else if (errno != EINTR) {
                return false;
            }
        }
        return true;
    }
    void finish() {
        if (m_dropped) {
            m_result.output += "\n(output beyond 1 MB dropped)\n";
        }
    }

private:
    void take(const char* data, std::size_t count) {
        const std::size_t room = maxOutput - std::min(maxOutput, m_result.output.size());
        m_result.output.append(data, std::min(room, count));
        m_dropped = m_dropped || count > room;
        if (m_listener != nullptr) {
            m_listener->output(std::string(data, count));
        }
    }

    ProcessResult& m_result;
    ProcessListener* m_listener;
    bool m_dropped = false;
};

} // namespace

ProcessResult PosixProcessRunner::run(const std::string& command, const std::string& workingFolder,
                                      ProcessListener* listener) {
    ProcessResult result;
    int output[2];
    // Written by the child only when it could not become the shell; closed
    // by a successful exec, so an empty read means started.
    int failure[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        return result;
    }
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        closeBoth(output);
        return result;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        closeBoth(output);
        closeBoth(failure);
        return result;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        restoreSignals();
        // A group of its own: stopping the command reaches every process it started.
        ::setpgid(0, 0);
        int error = 0;
        const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(output[1], STDOUT_FILENO) < 0 ||
            ::dup2(output[1], STDERR_FILENO) < 0) {
            error = errno;
        } else if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) {
            error = errno;
        } else {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            error = errno;
        }
        [[maybe_unused]] const ssize_t written = ::write(failure[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(output[1]);
    ::close(failure[1]);
    int error = 0;
    ssize_t failed = 0;
    do {
        failed = ::read(failure[0], &error, sizeof error);
    } while (failed < 0 && errno == EINTR);
    ::close(failure[0]);

    ::fcntl(output[0], F_SETFL, ::fcntl(output[0], F_GETFL) | O_NONBLOCK);
    OutputReader reader(result, listener);
    bool open = true;
    bool shellEnded = false;
    // A killed process ends as soon as the system gets to it, not at once:
    // the wait goes on until the group has gone, for a bounded time.
    std::chrono::steady_clock::time_point killed{};
    bool killSent = false;
    int status = 0;
    for (;;) {
        if (!shellEnded) {
            const pid_t ended = ::waitpid(child, &status, WNOHANG);
            if (ended == child || (ended < 0 && errno != EINTR)) {
                shellEnded = true;
                // What the shell and its finished commands wrote is in the pipe
                // now (a pipe holds at most a megabyte); a background job that
                // still holds it, or writes on, is not waited for.
                if (open) {
                    open = reader.readAvailable(output[0], maxOutput);
                }
            }
        }
        // A stopped command is waited for until its whole group has gone,
        // so that nothing it started runs on unseen.
        if (shellEnded && (!result.stopped || !groupRuns(child) ||
                           (killSent && std::chrono::steady_clock::now() - killed > std::chrono::seconds(2)))) {
            break;
        }
        if (open) {
            pollfd ready{output[0], POLLIN, 0};
            if (::poll(&ready, 1, waitMilliseconds) > 0) {
                open = reader.readAvailable(output[0], readsBetweenWaits);
            }
        } else {
            // Every holder closed the output; only the shell's end is awaited.
            ::usleep(waitMilliseconds * 1000);
        }
        if (listener != nullptr) {
            switch (listener->waiting()) {
            case ProcessControl::Continue:
                break;
            case ProcessControl::Terminate:
                ::kill(-child, SIGTERM);
                result.stopped = true;
                break;
            case ProcessControl::Kill:
                ::kill(-child, SIGKILL);
                result.stopped = true;
                if (!killSent) {
                    killSent = true;
                    killed = std::chrono::steady_clock::now();
                }
                break;
            }
        }
    }
    ::close(output[0]);
    reader.finish();
    result.started = failed == 0;
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.exitStatus = 128 + WTERMSIG(status);
    }
    return result;
}
