#pragma once
/// Runs an external command and waits for it: the post-generate command of a
/// project. The command goes to "/bin/sh -c COMMAND" with the working folder
/// set on the child process only; the program's own current folder never
/// changes. The controller reaches processes only through this interface so
/// that tests can answer with a scripted double.

#include <string>

struct ProcessResult {
    /// False when the command could not be started at all.
    bool started = false;
    /// The exit status; anything but 0 is a failure.
    int exitStatus = 0;
    /// What the command wrote to its standard output and error, in order.
    std::string output;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessResult run(const std::string& command, const std::string& workingFolder) = 0;
};
