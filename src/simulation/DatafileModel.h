#pragma once
/// The read-only `SignalsModel` of a recorded data file, filled once by one
/// of three readers right after construction:
///
/// - a raw binary log of little-endian 32-bit floats, row-major, one row per
///   instant and no header, whose signal names come from a log description
///   (`readWithMsFile`) or are "Signal1" .. "SignalN" for a count the user
///   typed (`readWithSignalCount`);
/// - a delimited text table whose first line names the columns
///   (`readTextFile`): the first tab, comma or semicolon of the file fixes
///   the separator, the others are ordinary characters afterwards; blank
///   lines and leading blanks of a field are skipped; a field in double
///   quotes may hold separators and line breaks ("" is one quote); a
///   last line without a line break is not counted.
///
/// Every signal is real, of kind output, with path "/" and full name
/// "/" + name. A reader either reads the whole file or throws an
/// `ApplicationException` naming the file (and the line, for a text table);
/// a model whose reading failed is not used further. The samples are bounded
/// by the buffer option of the options given (the simulation's limit), else
/// by the buffer's default of 64 MiB; so are a text table's fields and lines,
/// which a file without line breaks would otherwise grow without end. Only a
/// regular file is read: it is opened without waiting and tested once open.

#include "compiler/ScalarType.h"
#include "simulation/SignalsData.h"
#include "simulation/SignalsModel.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class Options;

struct DatafileVariable {
    std::string name;
    int32_t kind = 2; ///< signals-model kind code
    ScalarType type = ScalarType::Real;
    int32_t index = 0; ///< column in the buffer of its type
};

class DatafileModel : public SignalsModel {
public:
    DatafileModel() = default;
    DatafileModel(const DatafileModel&) = delete;
    DatafileModel& operator=(const DatafileModel&) = delete;

    void setOptions(Options* options) { m_options = options; }
    /// The log description's path for a binary log read with one, else the data file's path.
    const std::string& getFileName() const { return m_fileName; }

    bool readWithMsFile(const std::string& msPath, const std::string& logPath);
    bool readWithSignalCount(const std::string& logPath, uint32_t signalCount);
    bool readTextFile(const std::string& path);
    /// Fills the real buffer from a binary log of N signals in one read.
    bool readBinaryData(const std::string& path, uint32_t signalCount);

    /// The time column's values when the file has one: at least two instants,
    /// a first column, and values strictly increasing; otherwise empty.
    bool hasTimeAxis() const;

    /// The real value a simulation's reference reads at an instant: limited
    /// as `getFloatValueAt`; past the last row it holds the last row, and a
    /// file without rows reads 0.
    float referenceValue(int32_t i, int64_t instant) const;

    // ---- SignalsModel ----
    bool isDynamic() const override { return false; }
    bool hasInstants() const override { return true; }
    int32_t getSignalCount() const override { return int32_t(m_variables.size()); }
    std::string getPath(int32_t) const override { return "/"; }
    int32_t getKind(int32_t i) const override { return m_variables[i].kind; }
    std::string getName(int32_t i) const override { return m_variables[i].name; }
    std::string getFullName(int32_t i) const override { return "/" + m_variables[i].name; }
    ScalarType getType(int32_t i) const override { return m_variables[i].type; }
    std::string getValue(int32_t i) const override;
    int32_t getInstantCount() const override { return m_instantCount; }
    std::string getValueAt(int32_t i, int32_t n) const override;
    float getFloatValueAt(int32_t i, int32_t n) const override;
    float getHeldValueAt(int32_t i, int32_t n) const override;
    void getFloatValues(int32_t i, int32_t first, std::span<float> out) const override;
    bool force(int32_t i, const std::string& text) override;
    bool unforce(int32_t i) override;
    bool isForced(int32_t i) const override;
    int32_t findSignal(const std::string& name) const override;

private:
    void addVariable(const std::string& name);
    /// Takes the buffer option as the limit of the samples read.
    void applyBufferLimit();
    float limited(int32_t i, float value, int64_t instant) const;

    SignalsData<bool> m_boolData;
    SignalsData<int32_t> m_intData;
    SignalsData<float> m_realData;
    Options* m_options = nullptr;
    std::vector<DatafileVariable> m_variables;
    int32_t m_instantCount = 0;
    std::string m_fileName;

    std::unordered_map<std::string, int32_t> m_firstByName;
    /// Signals whose reals were limited to ±1e37 once already (one warning each).
    mutable std::vector<bool> m_limitWarned;
};
