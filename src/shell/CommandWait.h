#pragma once
/// The user's side of waiting for a command that the program runs in the
/// foreground (the post-generate command): what the window shows meanwhile
/// and what becomes of the command. The controller makes one per run and
/// asks it on every wait; the window shows what it decides and hands it the
/// user's Stop.
///
/// - Nothing the user types or clicks during the wait is carried out, then
///   or later; the window shows a busy pointer from the start.
/// - From `boxDelay` on, a small box names the command and offers Stop.
/// - Stop ends the command's process group: TERM at once, KILL when the
///   group still runs `graceTime` later. Each signal is asked for once.
/// - A close request of the window while the command runs asks whether to
///   stop it; on yes the command is stopped and the window closes once it
///   has ended, through its usual save questions. A close request after Stop
///   only waits for that end.
///
/// Times come from a clock that the caller may give (tests give a fake one).

#include "shell/ProcessRunner.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class CommandWait {
public:
    /// The time since a fixed start.
    using Clock = std::function<std::chrono::milliseconds()>;

    static constexpr std::chrono::milliseconds boxDelay{1000};
    static constexpr std::chrono::milliseconds graceTime{2000};

    /// `clock` empty: the steady clock.
    explicit CommandWait(std::string command, Clock clock = {});

    const std::string& command() const { return m_command; }
    /// Whether the box with the Stop button is shown now.
    bool boxDue() const;

    /// The user pressed Stop (or agreed to stop at a close request).
    void stop();
    bool isStopping() const { return m_stopAt.has_value(); }
    /// What becomes of the command's process group now.
    ProcessControl control();

    /// The window was asked to close: true when the user is to be asked
    /// `closeQuestion`, false when the close waits for a stop already asked for.
    bool closeRequested();
    std::string closeQuestion() const;
    /// The user's answer to `closeQuestion`.
    void closeAnswered(bool stopAndClose);
    /// Whether the window closes once the command has ended.
    bool closeWhenEnded() const { return m_closeWhenEnded; }

private:
    std::chrono::milliseconds now() const;

    std::string m_command;
    Clock m_clock;
    std::chrono::milliseconds m_start;
    std::optional<std::chrono::milliseconds> m_stopAt;
    bool m_terminated = false;
    bool m_killed = false;
    bool m_closeWhenEnded = false;
};
