#pragma once
/// The program's process runner: "/bin/sh -c COMMAND" in a child process
/// whose working folder is set after the fork, so the program's own current
/// folder never changes. Standard output and error come back together, in
/// the order written, up to 1 MB (a note says when more was dropped); the
/// call waits until the child ends.

#include "shell/ProcessRunner.h"

class PosixProcessRunner : public ProcessRunner {
public:
    ProcessResult run(const std::string& command, const std::string& workingFolder) override;
};
