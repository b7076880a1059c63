// The program-wide log.

#include "foundation/Log.h"

#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Text.h"

namespace {

// Turns each message into a dated, tagged line and gathers the lines in one string in memory,
// which can be read, saved or cleared. That string and the current listener share one state
// object, reached through a single accessor. A message is escaped first, then handed to the
// listener, and only then appended.
struct LogState {
    LogListener* listener = nullptr;
    std::string text;
};

LogState& state() {
    // Built on the first call, so even logging during static initialisation finds it ready.
    static LogState s;
    return s;
}

} // namespace

const char* Log::tag(int level) {
    switch (level) {
    case LOG_INTERNAL:
        return "INT";
    case LOG_ERROR:
        return "ERR";
    case LOG_WARNING:
        return "WAR";
    case LOG_NOTE:
        return "NTE";
    case LOG_DEBUG:
        return "DBG";
    default:
        return "";
    }
}

void Log::write(int level, const std::string& raw) {
    // Every line of the pane and of the saved log, whatever it quotes.
    const std::string text = escapeInvalidUtf8(raw);
    LogState& s = state();
    // The listener runs before the append, so the stored text does not yet hold this entry while
    // it is being received.
    if (s.listener) {
        s.listener->receive(level, text);
    }
    if (s.text.size() + text.size() > maxTextSize) {
        // Keep the newer half, cut at a line start so no entry is split.
        std::size_t cut = s.text.size() / 2;
        std::size_t nl = s.text.find('\n', cut);
        // With a cut at 1000 and the next newline at 1040, 1041 characters go; with no newline
        // after the cut, everything goes.
        s.text.erase(0, nl == std::string::npos ? s.text.size() : nl + 1);
    }
    s.text += currentDateText();
    s.text += ' ';
    s.text += currentTimeText();
    s.text += ": ";
    s.text += tag(level);
    s.text += ' ';
    s.text += text;
    s.text += '\n';
}

void Log::setListener(LogListener* listener) {
    state().listener = listener;
}

LogListener* Log::getListener() {
    return state().listener;
}

void Log::save(const std::string& path) {
    std::string reason;
    if (!tryWriteFileSafely(path, state().text, reason)) {
        throw ApplicationException("Could not open " + path + " for writing.");
    }
}

std::string Log::getText() {
    return state().text;
}

void Log::clearText() {
    state().text.clear();
}
