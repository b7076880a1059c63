#include "shell/PosixProcessRunner.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// What is kept of a command's output; the rest is read and dropped, so a
/// chatty command neither fills the memory nor blocks on a full pipe.
constexpr std::size_t maxOutput = std::size_t(1) << 20;

void closeBoth(int fds[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace

ProcessResult PosixProcessRunner::run(const std::string& command, const std::string& workingFolder) {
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
        int error = 0;
        if (::dup2(output[1], STDOUT_FILENO) < 0 || ::dup2(output[1], STDERR_FILENO) < 0) {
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
    char buffer[4096];
    bool dropped = false;
    for (;;) {
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count > 0) {
            const std::size_t room = maxOutput - result.output.size();
            result.output.append(buffer, std::min(room, std::size_t(count)));
            dropped = dropped || std::size_t(count) > room;
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(output[0]);
    if (dropped) {
        result.output += "\n(output beyond 1 MB dropped)\n";
    }
    int error = 0;
    ssize_t failed = 0;
    do {
        failed = ::read(failure[0], &error, sizeof error);
    } while (failed < 0 && errno == EINTR);
    ::close(failure[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.started = failed == 0;
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.exitStatus = 128 + WTERMSIG(status);
    }
    return result;
}
