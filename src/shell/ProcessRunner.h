#pragma once
/// Runs an external command and waits for it: the post-generate command of a
/// project. The command goes to "/bin/sh -c COMMAND" with the working folder
/// set on the child process only; the program's own current folder never
/// changes. The command runs in a process group of its own, so that the
/// caller can end it together with everything it started. The controller
/// reaches processes only through this interface so that tests can answer
/// with a scripted double.

#include <string>

struct ProcessResult {
    /// False when the command could not be started at all.
    bool started = false;
    /// The exit status; anything but 0 is a failure.
    int exitStatus = 0;
    /// What the command wrote to its standard output and error, in order
    /// (bounded: a note at its end says when more was dropped).
    std::string output;
    /// True when the caller had the command ended (its exit status then
    /// tells by which signal).
    bool stopped = false;
};

/// What the caller wants done with a running command's process group.
enum class ProcessControl {
    Continue,
    /// Ask every process of the group to end (TERM).
    Terminate,
    /// End every process of the group at once (KILL).
    Kill,
};

/// Hears a command while it runs, on the caller's thread.
class ProcessListener {
public:
    virtual ~ProcessListener() = default;
    /// What the command wrote since the last call, as it comes (not
    /// necessarily whole lines), until the shell has ended.
    virtual void output(const std::string& text) = 0;
    /// Called at least every tenth of a second while the shell runs, so that
    /// the caller's window can repaint; the answer says what becomes of the
    /// command. Once the caller had the group terminated, the wait goes on
    /// until every process of the group has ended or was killed, not only
    /// the shell.
    virtual ProcessControl waiting() = 0;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessResult run(const std::string& command, const std::string& workingFolder,
                              ProcessListener* listener = nullptr) = 0;
};
