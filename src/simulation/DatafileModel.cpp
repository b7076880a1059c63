#include "simulation/DatafileModel.h"

#include "foundation/Log.h"
#include "foundation/Utilities.h"
#include "simulation/MsParser.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw ApplicationException("Failed to open " + path + ": " + std::strerror(errno));
    }
    return file;
}

/// The text tokenizer of delimited tables: fields, line ends and the end of
/// the file, read in blocks. The first tab, comma or semicolon fixes the
/// separator; blank lines and leading blanks of a field are skipped.
class TextTokenizer {
public:
    enum Token { Field, Newline, End };

    explicit TextTokenizer(std::FILE* file) : m_file(file) {}

    /// The next token; a field's text goes to `field`.
    Token next(std::string& field) {
        if (m_state == 3) {
            m_state = 0;
            m_line += m_pendingLine;
            return Newline;
        }
        field.clear();
        for (;;) {
            if (m_pos == m_size && !fill()) {
                m_state = 0;
                return field.empty() ? End : Field;
            }
            const char c = m_buffer[m_pos++];
            const bool lineBreak = c == '\r' || c == '\n';
            const bool separator =
                c == m_separator || (m_separator == 0 && (c == '\t' || c == ',' || c == ';'));
            switch (m_state) {
            case 0:
                if (separator) {
                    m_separator = c;
                    m_state = 1;
                    return Field;
                }
                if (c == ' ' || lineBreak) {
                    m_line += c == '\n';
                    continue;
                }
                field.push_back(c);
                m_state = 2;
                break;
            case 1:
                if (separator) {
                    return Field;
                }
                if (lineBreak) {
                    endLine(c);
                    return Field;
                }
                if (c == ' ') {
                    continue;
                }
                field.push_back(c);
                m_state = 2;
                break;
            default:
                if (separator) {
                    m_separator = c;
                    m_state = 1;
                    return Field;
                }
                if (lineBreak) {
                    endLine(c);
                    return Field;
                }
                // Most of a field in one step: up to the next character that ends it.
                const std::size_t start = m_pos - 1;
                while (m_pos < m_size) {
                    const char d = m_buffer[m_pos];
                    if (d == '\r' || d == '\n' || d == m_separator ||
                        (m_separator == 0 && (d == '\t' || d == ',' || d == ';'))) {
                        break;
                    }
                    ++m_pos;
                }
                field.append(m_buffer + start, m_pos - start);
            }
        }
    }

    /// The line of the token read last, from 1.
    int64_t getLine() const { return m_line; }

private:
    bool fill() {
        m_size = std::fread(m_buffer, 1, sizeof m_buffer, m_file);
        m_pos = 0;
        return m_size != 0;
    }

    /// A line break ends the field. Lines are counted by their LF, so the LF
    /// of a CR LF pair, skipped as the next line's leading break, counts it.
    void endLine(char c) {
        m_state = 3;
        m_pendingLine = c == '\n';
    }

    std::FILE* m_file;
    char m_buffer[1 << 16];
    std::size_t m_pos = 0;
    std::size_t m_size = 0;
    int m_state = 0;
    char m_separator = 0;
    int64_t m_line = 1;
    int64_t m_pendingLine = 0;
};

} // namespace

void DatafileModel::addVariable(const std::string& name) {
    DatafileVariable variable;
    variable.name = name;
    variable.index = int32_t(m_variables.size());
    m_firstByName.emplace(name, variable.index);
    m_variables.push_back(std::move(variable));
    m_limitWarned.push_back(false);
}

bool DatafileModel::readBinaryData(const std::string& path, uint32_t signalCount) {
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
    m_fileName = path;
    const File file = openFile(path);
    auto tokenizer = std::make_unique<TextTokenizer>(file.get());
    std::string field;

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
        const std::string name = makeIdentifier(field);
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
        const std::size_t comma = field.find(',');
        if (comma != std::string::npos) {
            field[comma] = '.';
        }
        m_realData.getCurrentRow()[k++] = static_cast<float>(parseDouble(field));
    }
}

bool DatafileModel::hasTimeAxis() const {
    if (m_instantCount < 2 || m_variables.empty() || m_variables[0].type != 3) {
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

std::string DatafileModel::getType(int32_t i) const {
    switch (m_variables[i].type) {
    case 1:
        return "bool";
    case 2:
        return "int";
    case 3:
        return "real";
    default:
        return "";
    }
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
    case 1:
        return m_boolData.getRow(uint32_t(n))[variable.index] ? "1" : "0";
    case 2:
        return toString(m_intData.getRow(uint32_t(n))[variable.index]);
    case 3:
        return toString(m_realData.getRow(uint32_t(n))[variable.index]);
    default:
        return "???";
    }
}

float DatafileModel::limited(int32_t i, float value, int64_t instant) const {
    if (!(value < -floatLimit || value > floatLimit)) {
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
    const DatafileVariable& variable = m_variables[i];
    switch (variable.type) {
    case 1:
        return m_boolData.getRow(uint32_t(n))[variable.index] ? 1.0f : 0.0f;
    case 2:
        return static_cast<float>(m_intData.getRow(uint32_t(n))[variable.index]);
    case 3:
        return limited(i, m_realData.getRow(uint32_t(n))[variable.index], n);
    default:
        return 0.0f;
    }
}

void DatafileModel::getFloatValues(int32_t i, int32_t first, std::span<float> out) const {
    const DatafileVariable& variable = m_variables[i];
    if (variable.type != 3) {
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
