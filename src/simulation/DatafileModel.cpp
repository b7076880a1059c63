// The signals of a recorded data file, read once by one of its readers.

#include "simulation/DatafileModel.h"

#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Options.h"
#include "foundation/Text.h"
#include "simulation/MsParser.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::string& path) {
    // A FIFO would block the open and a device never end: opened without
    // waiting, only a regular file is read.
    RegularFile regular(path);
    if (regular.isNotRegular()) {
        throw ApplicationException(path + " is not a regular file.");
    }
    if (!regular.isOpen()) {
        throw ApplicationException("Failed to open " + path + ": " + regular.reason());
    }
    File file(::fdopen(regular.descriptor(), "rb"));
    if (!file) {
        throw ApplicationException("Failed to open " + path + ": " + std::strerror(errno));
    }
    regular.release();
    return file;
}

/// The text tokenizer of delimited tables: fields, line ends and the end of
/// the file, read in blocks. The first tab, comma or semicolon fixes the
/// separator; blank lines and leading blanks of a field are skipped,
/// trailing blanks stay; a line ends at LF, CR LF or a lone CR. A field that starts
/// with a double quote runs to the closing quote (RFC 4180).
class TextTokenizer {
public:
    enum Token { Field, Newline, End };

    /// Reads `file`, named `path` in messages; a field or a line longer than
    /// `maxBytes` is refused, so that a file without line breaks cannot
    /// exhaust memory.
    TextTokenizer(std::FILE* file, const std::string& path, std::size_t maxBytes)
        : m_file(file), m_path(path), m_maxBytes(maxBytes) {
        for (unsigned char c : {'\r', '\n', '\t', ',', ';'}) {
            m_ends[c] = true;
        }
    }

    /// The next token. A field's text goes to `field`, valid until the next call.
    Token next(std::string_view& field) {
        if (m_state == 3) {
            m_state = 0;
            m_line += m_pendingLine;
            return Newline;
        }
        m_spill.clear();
        for (;;) {
            if (m_pos == m_size && !fill()) {
                m_state = 0;
                field = m_spill;
                return m_spill.empty() ? End : Field;
            }
            if (m_state != 2) {
                const char c = m_buffer[m_pos];
                if (isSeparator(c)) {
                    ++m_pos;
                    fixSeparator(c);
                    m_state = 1;
                    field = {};
                    return Field;
                }
                if (c == '\r' || c == '\n') {
                    ++m_pos;
                    if (m_state == 1) {
                        endLine(c);
                        field = {};
                        return Field;
                    }
                    startLine();
                    m_line += linesEnded(c);
                    continue;
                }
                if (c == ' ') {
                    ++m_pos;
                    continue;
                }
                m_state = 2;
                if (c == '"') {
                    ++m_pos;
                    readQuoted();
                    continue;
                }
            }
            // Inside a field: up to the character that ends it.
            const std::size_t start = m_pos;
            while (m_pos < m_size && !m_ends[static_cast<unsigned char>(m_buffer[m_pos])]) {
                ++m_pos;
            }
            if (m_pos == m_size) {
                m_spill.append(m_buffer + start, m_pos - start);
                checkField();
                continue;
            }
            if (m_spill.empty()) {
                field = std::string_view(m_buffer + start, m_pos - start);
            } else {
                m_spill.append(m_buffer + start, m_pos - start);
                field = m_spill;
            }
            const char c = m_buffer[m_pos++];
            if (c == '\r' || c == '\n') {
                endLine(c);
            } else {
                fixSeparator(c);
                m_state = 1;
            }
            return Field;
        }
    }

    /// A field in double quotes (as exports write names that hold a
    /// separator): everything up to the closing quote, separators and line
    /// breaks included, "" for one quote, goes to the spill; what follows the
    /// closing quote up to the field's end is appended as usual. A file that
    /// ends inside the quotes ends the field there.
    void readQuoted() {
        for (;;) {
            if (m_pos == m_size && !fill()) {
                return;
            }
            const char c = m_buffer[m_pos++];
            if (c == '"') {
                if ((m_pos < m_size || fill()) && m_buffer[m_pos] == '"') {
                    ++m_pos;
                } else {
                    return;
                }
            } else if (c == '\r' || c == '\n') {
                m_line += linesEnded(c);
            }
            m_spill += c;
            if (m_spill.size() > m_maxBytes) {
                checkField();
            }
        }
    }

    /// The line of the token read last, from 1.
    int64_t getLine() const { return m_line; }

private:
    /// The end of both bound messages: the bound is the buffer option, which the user can change.
    std::string limitText() const {
        return " bytes, the maximum signals data buffer size (Tools|Options...).";
    }

    void checkField() const {
        if (m_spill.size() > m_maxBytes) {
            throw ApplicationException(m_path + ": a field in line " + toString(m_line) + " is longer than " +
                                       toString(uint64_t(m_maxBytes)) + limitText());
        }
    }

    /// The file offset of the next byte to read.
    uint64_t offset() const { return m_read - m_size + m_pos; }

    /// The current line up to `end` (a file offset) is within the bound.
    void checkLine(uint64_t end) const {
        if (end - m_lineStart > m_maxBytes) {
            throw ApplicationException(m_path + ": line " + toString(m_line) + " is longer than " +
                                       toString(uint64_t(m_maxBytes)) + limitText());
        }
    }

    bool isSeparator(char c) const { return c != '\r' && c != '\n' && m_ends[static_cast<unsigned char>(c)]; }

    /// The first separator of the file is the only one from then on.
    void fixSeparator(char c) {
        if (m_separator == 0) {
            m_separator = c;
            for (unsigned char separator : {'\t', ',', ';'}) {
                m_ends[separator] = false;
            }
            m_ends[static_cast<unsigned char>(c)] = true;
        }
    }

    /// A line break ends the field; the line it ends is counted with the
    /// Newline token that follows.
    void endLine(char c) {
        m_state = 3;
        m_pendingLine = linesEnded(c);
        startLine();
    }

    /// The lines that the break `c` just read ends: a line ends at LF, CR LF
    /// or a lone CR, so a CR counts one and an LF one unless a CR came just
    /// before it.
    int64_t linesEnded(char c) const {
        if (c == '\r') {
            return 1;
        }
        const char before = m_pos >= 2 ? m_buffer[m_pos - 2] : m_lastOfBlock;
        return before == '\r' ? 0 : 1;
    }

    /// The line break just read ends a line of at most the bound.
    void startLine() {
        checkLine(offset() - 1);
        m_lineStart = offset();
    }

    bool fill() {
        checkLine(offset());
        if (m_size != 0) {
            m_lastOfBlock = m_buffer[m_size - 1];
        }
        m_size = std::fread(m_buffer, 1, sizeof m_buffer, m_file);
        m_read += m_size;
        m_pos = 0;
        if (m_read == m_size) {
            // A byte-order mark first belongs to no field, as in every text the program reads.
            m_pos = byteOrderMarkLength(std::string_view(m_buffer, m_size));
        }
        return m_size != 0;
    }

    std::FILE* m_file;
    std::string m_path;
    std::size_t m_maxBytes;
    uint64_t m_read = 0;      ///< bytes read from the file so far
    uint64_t m_lineStart = 0; ///< the file offset where the current line began
    char m_buffer[1 << 16];
    std::size_t m_pos = 0;
    std::size_t m_size = 0;
    bool m_ends[256] = {};
    std::string m_spill; ///< a field that runs over the end of a block
    int m_state = 0;     ///< 0 line start, 1 after a separator, 2 in a field, 3 line break due
    char m_separator = 0;
    char m_lastOfBlock = 0; ///< the last byte of the block before, for a CR LF split between blocks
    int64_t m_line = 1;
    int64_t m_pendingLine = 0;
};

/// The common decimal cell, read exactly: at most 15 significant digits and
/// a power of ten up to 22, where one multiplication or division of exact
/// doubles rounds as strtod does (Clinger's fast path). False for anything
/// else, which the general reader takes.
bool readSimpleDecimal(const char* p, const char* end, double& value) {
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    uint64_t mantissa = 0;
    int digits = 0;   // significant digits in the mantissa
    int exponent = 0; // power of ten applied to the mantissa
    bool anyDigit = false;
    for (; p < end && isAsciiDigit(*p); ++p) {
        anyDigit = true;
        if (mantissa != 0 || *p != '0') {
            mantissa = mantissa * 10 + uint64_t(*p - '0');
            ++digits;
        }
    }
    if (p < end && *p == '.') {
        for (++p; p < end && isAsciiDigit(*p); ++p) {
            anyDigit = true;
            --exponent;
            if (mantissa != 0 || *p != '0') {
                mantissa = mantissa * 10 + uint64_t(*p - '0');
                ++digits;
            }
        }
    }
    if (!anyDigit || digits > 15) {
        return false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '-' || *q == '+')) {
            negativeExponent = *q == '-';
            ++q;
        }
        if (q < end && isAsciiDigit(*q)) {
            int written = 0;
            for (; q < end && isAsciiDigit(*q); ++q) {
                if (written > 1000) {
                    return false;
                }
                written = written * 10 + (*q - '0');
            }
            exponent += negativeExponent ? -written : written;
        }
    }
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (mantissa == 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    if (exponent < -22 || exponent > 22) {
        return false;
    }
    value = exponent < 0 ? double(mantissa) / powers[-exponent] : double(mantissa) * powers[exponent];
    if (negative) {
        value = -value;
    }
    return true;
}

/// A cell as a real: the first "," is the decimal point, then strtod's rules
/// (0 when no number begins the text), rounded to single.
float cellValue(std::string_view cell) {
    char local[64];
    const std::size_t comma = cell.find(',');
    if (comma != std::string_view::npos) {
        if (cell.size() > sizeof local) {
            return static_cast<float>(parseReal(std::string(cell)));
        }
        std::memcpy(local, cell.data(), cell.size());
        local[comma] = '.';
        cell = std::string_view(local, cell.size());
    }
    double value = 0;
    if (readSimpleDecimal(cell.data(), cell.data() + cell.size(), value)) {
        return static_cast<float>(value);
    }
    return static_cast<float>(parseDouble(std::string(cell)));
}

} // namespace

void DatafileModel::addVariable(const std::string& name) {
    DatafileVariable variable;
    variable.name = name;
    variable.index = int32_t(m_variables.size());
    m_firstByName.emplace(name, variable.index);
    m_variables.push_back(std::move(variable));
    m_limitWarned.push_back(false);
}

void DatafileModel::applyBufferLimit() {
    // The user's buffer option bounds a data file as it bounds a simulation,
    // so that the advice of the "too large" message is one that helps.
    if (m_options != nullptr && m_options->maxsimulatordatasize > 0) {
        m_realData.setMaximumBytes(uint32_t(m_options->maxsimulatordatasize));
    }
}

bool DatafileModel::readBinaryData(const std::string& path, uint32_t signalCount) {
    applyBufferLimit();
    if (signalCount == 0) {
        throw ApplicationException("No signals when opening " + path + ".");
    }
    const File file = openFile(path);
    int64_t size = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        size = ftello(file.get());
        std::rewind(file.get());
    }
    if (size <= 0) {
        throw ApplicationException(path + " empty, or file size could not be retrieved.");
    }
    const int64_t rowBytes = 4 * int64_t(signalCount);
    if (size % rowBytes != 0) {
        throw ApplicationException("File size of " + path + " does not match signal count. (" +
                                   toString(size) + " not divisible by " + toString(signalCount) + " * 4)");
    }
    if (size > int64_t(m_realData.getMaximumBytes())) {
        signals_data::throwTooLarge();
    }
    const uint32_t rows = uint32_t(size / rowBytes);
    m_realData.setDimensions(signalCount, rows);
    float* data = m_realData.getData();
    if (std::fread(data, 1, std::size_t(size), file.get()) != std::size_t(size)) {
        const int error = errno;
        m_realData.clear();
        throw ApplicationException(
            "Failed to read " + path + ": " +
            (std::ferror(file.get()) ? std::strerror(error) : "the file is shorter than its size."));
    }
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t k = 0; k < std::size_t(size) / 4; ++k) {
            data[k] = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(data[k])));
        }
    }
    m_instantCount = int32_t(rows);
    return true;
}

bool DatafileModel::readWithMsFile(const std::string& msPath, const std::string& logPath) {
    m_fileName = msPath;
    MsParser parser;
    parser.parseFile(msPath);
    std::vector<std::string> names;
    for (int32_t k = 1;; ++k) {
        std::string name = parser.getValue("names(" + toString(k) + ")");
        if (name.empty()) {
            break;
        }
        names.push_back(std::move(name));
    }
    readBinaryData(logPath, uint32_t(names.size()));
    for (const std::string& name : names) {
        addVariable(name);
    }
    return true;
}

bool DatafileModel::readWithSignalCount(const std::string& logPath, uint32_t signalCount) {
    m_fileName = logPath;
    readBinaryData(logPath, signalCount);
    for (uint32_t k = 1; k <= signalCount; ++k) {
        addVariable("Signal" + toString(k));
    }
    return true;
}

bool DatafileModel::readTextFile(const std::string& path) {
    applyBufferLimit();
    m_fileName = path;
    const File file = openFile(path);
    const std::size_t maxBytes = m_realData.getMaximumBytes();
    auto tokenizer = std::make_unique<TextTokenizer>(file.get(), path, maxBytes);
    std::string_view field;

    bool allNamed = true;
    for (;;) {
        const TextTokenizer::Token token = tokenizer->next(field);
        if (token == TextTokenizer::Newline) {
            break;
        }
        if (token == TextTokenizer::End) {
            throw ApplicationException(path + " contains no data.");
        }
        if (field.empty()) {
            continue;
        }
        // The first rows of every column must fit the buffer: checked as the
        // names come, a header of countless columns never fills the memory.
        if ((m_variables.size() + 1) * 16 * sizeof(float) > maxBytes) {
            signals_data::throwTooLarge();
        }
        const std::string name = makeIdentifier(std::string(field));
        allNamed = allNamed && name != "Unnamed";
        addVariable(name);
    }
    if (!allNamed) {
        throw ApplicationException("First line of " + path + " must be identifiers.");
    }
    const uint32_t columns = uint32_t(m_variables.size());
    m_realData.setDimensions(columns, 16);
    uint32_t k = 0;
    for (;;) {
        const TextTokenizer::Token token = tokenizer->next(field);
        if (token == TextTokenizer::End) {
            // Values of an unfinished last line are no instant.
            return true;
        }
        if (token == TextTokenizer::Newline) {
            // Cells a short line does not reach read 0.
            float* row = m_realData.getCurrentRow();
            for (; k < columns; ++k) {
                row[k] = 0.0f;
            }
            ++m_instantCount;
            m_realData.reserveNextRow();
            m_realData.advance();
            k = 0;
            continue;
        }
        if (k >= columns) {
            throw ApplicationException("Column without header in " + path + ", line " +
                                       toString(tokenizer->getLine()) + ".");
        }
        m_realData.getCurrentRow()[k++] = cellValue(field);
    }
}

bool DatafileModel::hasTimeAxis() const {
    if (m_instantCount < 2 || m_variables.empty() || m_variables[0].type != ScalarType::Real) {
        return false;
    }
    const uint32_t stride = m_realData.getNumSignals();
    const float* p = m_realData.getData() + m_variables[0].index;
    float previous = *p;
    if (!std::isfinite(previous)) {
        return false;
    }
    for (int32_t n = 1; n < m_instantCount; ++n) {
        p += stride;
        if (!(*p > previous) || !std::isfinite(*p)) {
            return false;
        }
        previous = *p;
    }
    return true;
}

std::string DatafileModel::getValue(int32_t) const {
    throw internalError("DatafileModel::getValue()", "Call of getValue() to non-dynamic model.");
}

bool DatafileModel::force(int32_t, const std::string&) {
    throw internalError("DatafileModel::force()", "Call of force() to non-dynamic model.");
}

bool DatafileModel::unforce(int32_t) {
    throw internalError("DatafileModel::unforce()", "Call of unforce() to non-dynamic model.");
}

bool DatafileModel::isForced(int32_t) const {
    throw internalError("DatafileModel::isForced()", "Call of isForced() to non-dynamic model.");
}

std::string DatafileModel::getValueAt(int32_t i, int32_t n) const {
    const DatafileVariable& variable = m_variables[i];
    switch (variable.type) {
    case ScalarType::Bool:
        return m_boolData.getRow(uint32_t(n))[variable.index] ? "1" : "0";
    case ScalarType::Int:
        return toString(m_intData.getRow(uint32_t(n))[variable.index]);
    case ScalarType::Real:
        return toString(m_realData.getRow(uint32_t(n))[variable.index]);
    case ScalarType::None:
        break;
    }
    return "???";
}

float DatafileModel::limited(int32_t i, float value, int64_t instant) const {
    // Quiet comparisons: a NaN in the file passes unchanged and raises no
    // invalid-operation flag that a running simulation would take for its own.
    if (!(std::isless(value, -floatLimit) || std::isgreater(value, floatLimit))) {
        return value;
    }
    const bool low = value < 0;
    if (!m_limitWarned[i]) {
        m_limitWarned[i] = true;
        Log::warning(m_variables[i].name +
                     (low ? " limited to -1e37 at instant " : " limited to 1e37 at instant ") +
                     toString(static_cast<long long>(instant)) + ".");
    }
    return low ? -floatLimit : floatLimit;
}

float DatafileModel::getFloatValueAt(int32_t i, int32_t n) const {
    const float value = getHeldValueAt(i, n);
    return m_variables[i].type == ScalarType::Real ? limited(i, value, n) : value;
}

float DatafileModel::getHeldValueAt(int32_t i, int32_t n) const {
    const DatafileVariable& variable = m_variables[i];
    switch (variable.type) {
    case ScalarType::Bool:
        return m_boolData.getRow(uint32_t(n))[variable.index] ? 1.0f : 0.0f;
    case ScalarType::Int:
        return static_cast<float>(m_intData.getRow(uint32_t(n))[variable.index]);
    case ScalarType::Real:
        return m_realData.getRow(uint32_t(n))[variable.index];
    case ScalarType::None:
        break;
    }
    return 0.0f;
}

void DatafileModel::getFloatValues(int32_t i, int32_t first, std::span<float> out) const {
    const DatafileVariable& variable = m_variables[i];
    if (variable.type != ScalarType::Real) {
        SignalsModel::getFloatValues(i, first, out);
        return;
    }
    const std::size_t stride = m_realData.getNumSignals();
    const float* p = m_realData.getData() + std::size_t(first) * stride + variable.index;
    for (std::size_t k = 0; k < out.size(); ++k, p += stride) {
        out[k] = limited(i, *p, first + int64_t(k));
    }
}

float DatafileModel::referenceValue(int32_t i, int64_t instant) const {
    if (m_instantCount == 0 || i < 0 || i >= int32_t(m_variables.size())) {
        return 0.0f;
    }
    const int32_t n = instant < m_instantCount ? int32_t(instant) : m_instantCount - 1;
    return getFloatValueAt(i, n);
}

int32_t DatafileModel::findSignal(const std::string& name) const {
    const auto found = m_firstByName.find(name);
    return found == m_firstByName.end() ? -1 : found->second;
}
