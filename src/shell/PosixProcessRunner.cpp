// The process runner: commands through /bin/sh in a child process.

#include "shell/PosixProcessRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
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
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) {
            // What the shell and its finished commands wrote is in the pipe
            // now (a pipe holds at most a megabyte); a background job that
            // still holds it, or writes on, is not waited for.
            if (open) {
                reader.readAvailable(output[0], maxOutput);
            }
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
            listener->waiting();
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
