#pragma once
/// What every fuzz target shares: the input as text, and the rule that bad
/// input may raise a clear ApplicationException but never an internal error,
/// a crash or a sanitizer report.

#include "foundation/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

inline std::string text(const uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

[[noreturn]] inline void fail(const std::string& finding) {
    std::fprintf(stderr, "Fuzz finding: %s\n", finding.c_str());
    std::abort();
}

/// Runs `action`; an ApplicationException is an accepted answer to bad input
/// unless it reports an internal error.
template <typename Action> void expectClearErrors(Action action) {
    try {
        action();
    } catch (const ApplicationException& e) {
        if (e.message.rfind("Internal error", 0) == 0) {
            fail(e.message);
        }
    }
}

} // namespace fuzzing
