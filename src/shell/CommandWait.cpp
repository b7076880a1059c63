/*
 * Turns the user's Stop and the passing time into signal requests: stop() only records a time, and
 * control(), polled during the wait, acts on it.
 */
#include "shell/CommandWait.h"

// m_start calls now(), which reads m_clock, so m_clock must stay declared before it.
CommandWait::CommandWait(std::string command, Clock clock)
    : m_command(std::move(command)), m_clock(std::move(clock)), m_start(now()) {}

std::chrono::milliseconds CommandWait::now() const {
    if (m_clock) {
        return m_clock();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

bool CommandWait::boxDue() const {
    return now() - m_start >= boxDelay;
}

void CommandWait::stop() {
    // A repeated Stop keeps the first time, so it can't postpone the kill.
    if (!m_stopAt) {
        m_stopAt = now();
    }
}

ProcessControl CommandWait::control() {
    if (!m_stopAt) {
        return ProcessControl::Continue;
    }
    if (!m_terminated) {
        m_terminated = true;
        return ProcessControl::Terminate;
    }
    // With Stop at 5000 ms, the first poll from 7000 ms on, after Terminate was returned, yields
    // Kill.
    if (!m_killed && now() - *m_stopAt >= graceTime) {
        m_killed = true;
        return ProcessControl::Kill;
    }
    return ProcessControl::Continue;
}

bool CommandWait::closeRequested() {
    if (isStopping()) {
        m_closeWhenEnded = true;
        return false;
    }
    return true;
}

std::string CommandWait::closeQuestion() const {
    return "The post-generate command is still running:\n" + m_command +
           "\nStop it and close Quenta when it has ended?";
}

void CommandWait::closeAnswered(bool stopAndClose) {
    if (stopAndClose) {
        stop();
        m_closeWhenEnded = true;
    }
}
