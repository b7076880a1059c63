#pragma once
/// The program's process runner: "/bin/sh -c COMMAND" in a child process
/// whose working folder is set after the fork, so the program's own current
/// folder never changes. The shell starts as from a terminal's prompt with
/// nothing typed: standard input empty (/dev/null), every signal at its
/// default disposition and none blocked (a pipe's reader that stops early
/// ends its writer quietly, as `yes | head -2` expects).
///
/// Standard output and error come back together, in the order written, to
/// the listener as they come and in the result up to 1 MB (a note says when
/// more was dropped). The call returns when the shell itself has ended:
/// a background job that keeps the output open (`sleep 30 &`, a daemon)
/// does not hold it, and what it writes later is not read.
///
/// The shell leads a process group of its own, which the listener's answers
/// end: TERM and KILL go to the whole group. A command stopped so returns
/// only when no process of its group runs any more (or after KILL).

#include "shell/ProcessRunner.h"

class PosixProcessRunner : public ProcessRunner {
public:
    ProcessResult run(const std::string& command, const std::string& workingFolder,
                      ProcessListener* listener = nullptr) override;
};
