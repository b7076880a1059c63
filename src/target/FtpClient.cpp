// Fetching and deleting the target's log files over FTP.

#include "target/FtpClient.h"

#include "foundation/Log.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool hasLineBreakOrNul(const std::string& text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

/// The command as the log shows it: the password of a PASS line masked.
std::string shownCommand(const std::string& text) {
    return text.starts_with("PASS ") ? std::string("PASS ********") : text;
}

/// The decimal number at `text[pos]` after optional blanks; false when there
/// are no digits or the number exceeds `limit`.
bool readNumber(const std::string& text, std::size_t pos, std::int64_t limit, std::int64_t& value) {
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    const char* begin = text.data() + pos;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop != begin && *begin != '-' && value <= limit;
}

/// The port of a passive-mode reply text "... (h1,h2,h3,h4,p1,p2)": the
/// numbers after the fourth and the fifth comma, searching from the second
/// character on. False when the reply does not have that form.
bool parsePassivePort(const std::string& reply, int& port) {
    std::size_t commas[5];
    std::size_t pos = 1;
    for (std::size_t& comma : commas) {
        comma = pos < reply.size() ? reply.find(',', pos) : std::string::npos;
        if (comma == std::string::npos) {
            return false;
        }
        pos = comma + 1;
    }
    std::int64_t high = 0;
    std::int64_t low = 0;
    if (!readNumber(reply, commas[3] + 1, 255, high) || !readNumber(reply, commas[4] + 1, 255, low)) {
        return false;
    }
    port = int(high * 256 + low);
    return true;
}

bool isReplyStart(const std::string& line) {
    return line.size() >= 4 && line[0] >= '1' && line[0] <= '5' && isAsciiDigit(line[1]) &&
           isAsciiDigit(line[2]) && (line[3] == ' ' || line[3] == '-');
}

} // namespace

FtpClient::FtpClient() = default;

bool FtpClient::checkName(const std::string& name) const {
    if (!hasLineBreakOrNul(name)) {
        return true;
    }
    std::string shown = name;
    for (char& c : shown) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = '?';
        }
    }
    log(LOG_ERROR, "Refused file name with CR, LF or NUL: " + shown);
    return false;
}

FtpClient::Clock::time_point FtpClient::replyDeadline() const {
    return Clock::now() + std::chrono::milliseconds(std::int64_t(getReadTimeout()) * replyTimeoutFactor);
}

FtpClient::Clock::time_point FtpClient::transferDeadline(Clock::time_point started,
                                                         std::int64_t received) const {
    // Only bytes that arrived move the deadline, so it stays within the clock's range.
    const std::int64_t receivedMs =
        std::min<std::int64_t>(received, std::int64_t(1) << 40) * 1000 / minimumTransferRate;
    return started +
           std::chrono::milliseconds(std::int64_t(getReadTimeout()) * replyTimeoutFactor + receivedMs);
}

bool FtpClient::connect(const std::string& host, std::uint16_t port) {
    disconnect();
    if (!IpClient::connect(host, port)) {
        return false;
    }
    m_sound = true;
    // The greeting, with any "wait" replies before it, has one deadline.
    const std::string what = "greeting of " + host;
    const Clock::time_point deadline = replyDeadline();
    std::string answer;
    int code = readFinalReply(what, answer, deadline);
    if (code != noReply) {
        log(LOG_DEBUG, answer);
    }
    if (code < 200 || code > 299) {
        if (code != noReply) {
            log(LOG_ERROR, "FTP error: " + answer);
        }
        disconnect();
        return false;
    }
    std::string reply;
    code = command("USER anonymous", reply);
    if (code >= 300 && code <= 399) {
        code = command("PASS " + m_password, reply);
    }
    if (code < 200 || code > 299) {
        if (code <= 399) {
            log(LOG_ERROR, "FTP login failed: " + reply);
        }
        disconnect();
        return false;
    }
    log(LOG_DEBUG, "Connected successfully to FTP server");
    return true;
}

void FtpClient::disconnect() {
    if (isConnected() && m_sound) {
        std::string reply;
        command("QUIT", reply);
    }
    m_sound = false;
    m_received.clear();
    IpClient::disconnect();
}

int FtpClient::readReply(const std::string& what, std::string& answer, Clock::time_point deadline) {
    auto fail = [&](const std::string& text) {
        answer = text;
        log(LOG_ERROR, text);
        m_sound = false;
        m_received.clear();
        return noReply;
    };
    std::string lines;
    std::string code;
    int lineCount = 0;
    DataBlock block;
    for (;;) {
        std::size_t end = m_received.find('\n');
        while (end == std::string::npos && m_received.size() <= maxReplyLineLength) {
            // A peer that sends a byte now and then must not hold the window
            // longer than the deadline, however short each wait is.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                return fail("Reply too slow on FTP command " + what);
            }
            const bool lastWait = left <= getReadTimeout();
            if (!read(block, int(lastWait ? left : getReadTimeout()))) {
                m_sound = false;
                if (lastWait || Clock::now() >= deadline) {
                    return fail("Reply too slow on FTP command " + what);
                }
                if (m_received.empty()) {
                    return fail("No reply on FTP command " + what);
                }
                // What came before the silence is taken as the reply's last line.
                end = m_received.size();
                m_received += '\n';
                break;
            }
            m_received.append(reinterpret_cast<const char*>(block.data()), std::size_t(block.size()));
            end = m_received.find('\n');
        }
        if (end == std::string::npos || end > maxReplyLineLength) {
            return fail("Reply line too long on FTP command " + what);
        }
        std::string line = m_received.substr(0, end);
        m_received.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        bool last = false;
        if (code.empty()) {
            if (joinReplyLines(line).size() < 5) {
                return fail("No reply on FTP command " + what);
            }
            if (!isReplyStart(line)) {
                return fail("Invalid reply on FTP command " + what);
            }
            code = line.substr(0, 3);
            last = line[3] == ' ';
        } else {
            last = line.size() >= 4 && line.compare(0, 3, code) == 0 && line[3] == ' ';
        }
        if (++lineCount > maxReplyLines) {
            return fail("Reply too long on FTP command " + what);
        }
        lines += line;
        lines += '\n';
        if (last) {
            answer = joinReplyLines(lines);
            m_finalText = joinReplyLines(line).substr(4);
            return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
        }
    }
}

int FtpClient::readFinalReply(const std::string& what, std::string& answer, Clock::time_point deadline) {
    int code = readReply(what, answer, deadline);
    for (int preliminary = 1; code >= 100 && code < 200; ++preliminary) {
        log(LOG_DEBUG, answer);
        if (preliminary > maxPreliminaryReplies) {
            answer = "Too many preliminary replies on FTP command " + what;
            log(LOG_ERROR, answer);
            m_sound = false;
            m_received.clear();
            return noReply;
        }
        code = readReply(what, answer, deadline);
    }
    return code;
}

int FtpClient::command(const std::string& text, std::string& reply) {
    return sendCommand(text, reply, false);
}

int FtpClient::sendCommand(const std::string& text, std::string& reply, bool startsTransfer) {
    const std::string shown = shownCommand(text);
    if (hasLineBreakOrNul(text)) {
        reply = "Refused FTP command with CR, LF or NUL";
        log(LOG_ERROR, reply);
        return noReply;
    }
    log(LOG_DEBUG, "> " + shown);
    if (!writeLine(text)) {
        m_sound = false;
        reply = "Send of FTP command " + shown + " failed";
        log(LOG_ERROR, reply);
        return noReply;
    }
    // A transfer begins with its preliminary reply; any other command ends
    // with a final one, however many preliminary ones come first.
    std::string answer;
    const int code = startsTransfer ? readReply(shown, answer, replyDeadline())
                                    : readFinalReply(shown, answer, replyDeadline());
    if (code == noReply) {
        reply = answer;
        return noReply;
    }
    log(LOG_DEBUG, answer);
    reply = answer.substr(4);
    if (code > 399) {
        log(LOG_ERROR, "FTP error: " + answer);
    }
    return code;
}

bool FtpClient::connectToHost() {
    if (m_host.empty()) {
        log(LOG_ERROR, "No FTP host set");
        return false;
    }
    return connect(m_host, m_port);
}

bool FtpClient::download(const std::string& remote, const std::string& local, bool replace) {
    if (!checkName(remote)) {
        return false;
    }
    // The download's own new file, never a name someone placed; it takes
    // LOCAL's name only when the whole file arrived, and removes what a
    // killed download of LOCAL left.
    PendingFile file(local);
    if (!file.open()) {
        log(LOG_ERROR, "Could not open " + local + " for writing: " + std::strerror(errno) + ".");
        return false;
    }
    if (!connectToHost()) {
        return false;
    }
    auto fail = [this] {
        m_data.disconnect();
        disconnect();
        return false;
    };
    std::string reply;
    if (command("TYPE I", reply) > 399 || command("SIZE " + remote, reply) > 399) {
        return fail();
    }
    // A multi-line reply says its number on its final line.
    std::int64_t size = 0;
    if (!readNumber(m_finalText, 0, INT64_MAX, size) || size == 0) {
        log(LOG_ERROR, "Could not retrieve file size: " + reply);
        return fail();
    }
    if (command("PASV", reply) > 399) {
        return fail();
    }
    int port = 0;
    if (!parsePassivePort(m_finalText, port)) {
        log(LOG_ERROR, "Syntax error in PASV reply from FTP server: " + reply);
        return fail();
    }
    if (port == 0) {
        log(LOG_ERROR, "Refused port 0 in PASV reply from FTP server: " + reply);
        return fail();
    }
    m_data.setLogListener(getLogListener());
    m_data.setReadTimeout(getReadTimeout());
    m_data.setSocketOpener(getSocketOpener());
    if (!m_data.connect(getPeerAddress(), std::uint16_t(port))) {
        return fail();
    }
    const int retrieving = sendCommand("RETR " + remote, reply, true);
    if (retrieving > 399) {
        return fail();
    }
    if (m_progressListener) {
        m_progressListener->start(size);
    }
    // However the target spreads its bytes, it must keep up an average rate
    // after a grace time: each wait is cut to the moment the bytes received
    // so far no longer do, which for the whole file is the transfer's deadline.
    const Clock::time_point started = Clock::now();
    auto waitLeft = [&](std::int64_t received) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(transferDeadline(started, received) - Clock::now());
        return std::min<std::int64_t>(left.count(), getReadTimeout());
    };
    bool tooSlow = false;
    // A file that grew after SIZE: its bytes beyond the size are never stored
    // as a whole log, whichever receive they come in.
    bool tooMany = false;
    std::int64_t count = 0;
    bool written = true;
    DataBlock block;
    while (count < size) {
        const std::int64_t left = waitLeft(count);
        if (left <= 0 || !m_data.read(block, int(left)) || block.size() == 0) {
            tooSlow = Clock::now() >= transferDeadline(started, count);
            break;
        }
        if (block.size() > size - count) {
            tooMany = true;
            break;
        }
        if (!file.write(block.data(), std::size_t(block.size()))) {
            written = false;
            log(LOG_ERROR, "Could not write " + local + ": " + std::strerror(errno));
            break;
        }
        count += block.size();
        if (m_progressListener) {
            m_progressListener->progress(count);
            if (m_progressListener->isCancelled()) {
                break;
            }
        }
        if (isLogging()) {
            log(LOG_DEBUG, "Read " + toString(block.size()) + " bytes, total " + toString(count));
        }
    }
    // The file is whole only when the data connection ends right after the
    // size announced: a server that sends on has a larger file than it said.
    bool ended = false;
    if (written && count == size) {
        const std::int64_t left = waitLeft(count);
        const IpClient::Ending ending = left > 0 ? m_data.awaitEnd(block, int(left)) : IpClient::Ending::None;
        ended = ending == IpClient::Ending::Closed;
        tooMany = ending == IpClient::Ending::MoreBytes;
        tooSlow = ending == IpClient::Ending::None && Clock::now() >= transferDeadline(started, count);
    }
    // The data connection closes first, so that a server still sending after
    // a cancel or a short read sees the end and sends its closing reply.
    m_data.disconnect();
    // The file is only whole when the server says so: a closed data
    // connection alone may be a transfer the server broke off.
    bool confirmed = retrieving >= 200;
    if (tooSlow) {
        log(LOG_ERROR, "Download of " + remote + " too slow: fewer than " + toString(minimumTransferRate) +
                           " bytes a second arrived");
        // Whatever the server still says about this transfer is not awaited.
        m_sound = false;
    } else if (!confirmed && isConnected()) {
        std::string answer;
        const int code = readFinalReply("RETR " + remote, answer, replyDeadline());
        if (code != noReply) {
            log(code > 399 ? LOG_ERROR : LOG_DEBUG, code > 399 ? "FTP error: " + answer : answer);
        }
        confirmed = code >= 200 && code <= 299;
    }
    disconnect();
    if (written && !file.finish()) {
        written = false;
        log(LOG_ERROR, "Could not write " + local + ": " + std::strerror(errno));
    }
    if (tooMany) {
        log(LOG_ERROR, "Failed to download " + remote + ": more than the " + toString(size) +
                           " bytes announced arrived (the file grew)");
        return false;
    }
    if (!written || count != size) {
        log(LOG_ERROR, "Failed to download " + remote + ", got " + toString(count) + " out of " +
                           toString(size) + " bytes");
        return false;
    }
    if (!ended) {
        if (!tooSlow) {
            log(LOG_ERROR, "Failed to download " + remote + ": the data connection did not end after the " +
                               toString(size) + " bytes announced");
        }
        return false;
    }
    if (!confirmed) {
        log(LOG_ERROR,
            "Failed to download " + remote + ": the server did not confirm the end of the transfer");
        return false;
    }
    if (!file.commit(replace)) {
        log(LOG_ERROR,
            "Could not rename " + file.temporaryPath() + " to " + local + ": " + std::strerror(errno));
        return false;
    }
    log(LOG_NOTE, "Successfully downloaded " + remote);
    return true;
}

bool FtpClient::deleteFile(const std::string& remote) {
    if (!checkName(remote) || !connectToHost()) {
        return false;
    }
    std::string reply;
    const int code = command("DELE " + remote, reply);
    disconnect();
    return code <= 399;
}
