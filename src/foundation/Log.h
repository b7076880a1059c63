#pragma once
/// The program's one program-wide log. (It includes the exception type, which
/// most of its users throw as well.)
///
/// `Log` keeps every entry in memory as one line "date time: TAG text" and
/// hands each entry first to its one `LogListener` (the controller), which
/// decides by its display level what to show.

#include "foundation/ApplicationException.h"

#include <cstddef>
#include <string>

/// How serious an entry is; a display level shows the entries at or below it.
enum LogLevel : int { LOG_INTERNAL = 0, LOG_ERROR = 1, LOG_WARNING = 2, LOG_NOTE = 3, LOG_DEBUG = 4 };

/// Receiver of log entries; the display level filters what it shows (3 shows
/// errors, warnings and notes, not debug entries). Filtering is the
/// listener's own business: it receives every entry.
class LogListener {
public:
    virtual ~LogListener() = default;
    virtual void receive(int level, const std::string& text) = 0;
    void setLevel(int level) { m_level = level; }
    int getLevel() const { return m_level; }

private:
    int m_level = 3;
};

class Log {
public:
    static void write(int level, const std::string& text);
    static void error(const std::string& text) { write(LOG_ERROR, text); }
    static void warning(const std::string& text) { write(LOG_WARNING, text); }
    static void note(const std::string& text) { write(LOG_NOTE, text); }
    static void debug(const std::string& text) { write(LOG_DEBUG, text); }

    /// The one listener; a second call replaces the first, nullptr removes it.
    static void setListener(LogListener* listener);
    static LogListener* getListener();

    /// Writes the whole in-memory text to `path` (safely: the old file stays
    /// until the new one is complete). Throws "Could not open PATH for writing.".
    static void save(const std::string& path);

    /// The in-memory text of all entries kept so far.
    static std::string getText();
    /// Forgets the in-memory text (tests).
    static void clearText();

    /// The tag written for a level: "INT", "ERR", "WAR", "NTE", "DBG", else "".
    static const char* tag(int level);

    /// The in-memory text is bounded: past this many bytes its oldest half is dropped.
    static constexpr std::size_t maxTextSize = 16u << 20;
};
