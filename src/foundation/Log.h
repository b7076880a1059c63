#pragma once
/// The program's one exception type and its one program-wide log.
///
/// `ApplicationException` carries the complete text the user sees. States
/// that only a programming fault can reach throw the text built by
/// `internalError`: "Internal error in Class::method(): finding.".
///
/// `Log` keeps every entry in memory as one line "date time: TAG text" and
/// hands each entry first to its one `LogListener` (the controller), which
/// decides by its display level what to show.

#include <string>

class ApplicationException {
public:
    explicit ApplicationException(std::string message) : message(std::move(message)) {}
    const std::string& what() const { return message; }

    std::string message;
};

/// "Internal error in " + where + ": " + finding, as an exception to throw.
/// `where` names the function with "()", for example "Node::addVariable()".
ApplicationException internalError(const std::string& where, const std::string& finding);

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
