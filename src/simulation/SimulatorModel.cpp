// The running simulation: the table of typed operations built from a node,
// run once per instant, and forcing.

#include "simulation/SimulatorModel.h"

#include "compiler/BackEnd.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/MessageIds.h"
#include "compiler/Node.h"
#include "compiler/SimpleOperation.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/NameScope.h"
#include "foundation/Options.h"
#include "foundation/Numbers.h"
#include "foundation/NumberText.h"
#include "foundation/Text.h"
#include "simulation/DatafileModel.h"
#include "simulation/HistoryPrefaulter.h"
#include "simulation/ModelManager.h"
#include "simulation/OperationSchedule.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

/// A folder below its parent, by the parent's number and its own text.
struct FolderKeyHash {
    std::size_t operator()(const std::pair<uint32_t, std::string_view>& key) const {
        return std::hash<std::string_view>()(key.second) * 31 + key.first;
    }
};

/// The flags whose rise is an arithmetic fault; underflow to denormals and
/// inexact results are not.
constexpr int faultFlags = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

uint32_t floatBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

float bitsFloat(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

int32_t wrap(uint32_t value) {
    return static_cast<int32_t>(value);
}

/// "atol": leading blanks, sign, digits; 0 without digits.
int32_t readInteger(std::string_view text) {
    return parseLong(std::string(text));
}

/// "strtod" with "." as the decimal point, rounded to single.
float readReal(std::string_view text) {
    return static_cast<float>(parseDouble(std::string(text)));
}

/// Why a forced text is no value of a signal of that type, or empty
/// when it is one. The reading of a force stays lenient (atol, strtod), so a
/// typing slip such as "01-3" is caught here rather than taken as 1.
std::string forceValueError(ScalarType type, std::string_view text, const std::string& name) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::string_view value = first == std::string_view::npos
                                       ? std::string_view()
                                       : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    bool valid = false;
    std::string expected;
    switch (type) {
    case ScalarType::Bool:
        valid = value == "0" || value == "1" || value == "false" || value == "true";
        expected = "0, 1, false or true";
        break;
    case ScalarType::Int: {
        const std::optional<long long> number = parseWholeNumberText(std::string(text));
        valid = number && *number >= INT32_MIN && *number <= INT32_MAX;
        expected = "a whole number from -2147483648 to 2147483647";
        break;
    }
    case ScalarType::Real: {
        // A value is what the signal holds: the text rounded to single.
        valid = parseSingleText(std::string(text)).has_value();
        expected = "a number such as 2.5, -0,75 or 1e-3";
        break;
    }
    case ScalarType::None:
        return {};
    }
    if (valid) {
        return {};
    }
    return "\"" + std::string(text) + "\" is no value of the " + std::string(scalarTypeName(type)) +
           " signal " + name + ": type " + expected + ".";
}

/// Truncation toward zero as 64 bits, keeping the low 32; false beyond 2^63
/// (and for NaN), where the conversion is an invalid operation.
bool truncateToInt(float value, int32_t& result) {
    if (!(std::fabs(value) < 9.2233720368547758e18f)) {
        return false;
    }
    result = wrap(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
    return true;
}

/// What went wrong in a power, or null when it is none: an invalid or
/// out-of-range power, among them zero raised to zero or to a negative power.
const char* powFault(double base, double exponent, double result) {
    if (std::isnan(base) || std::isnan(exponent)) {
        return nullptr;
    }
    if (base == 0.0 && exponent < 0.0) {
        return "Zero raised to a negative power";
    }
    if (base == 0.0 && exponent == 0.0) {
        return "Zero raised to the power zero";
    }
    if (std::isnan(result)) {
        return "Negative number raised to a power that is no integer";
    }
    if (!std::isfinite(base) || !std::isfinite(exponent)) {
        return nullptr;
    }
    if (std::isinf(result)) {
        return "Power overflow";
    }
    return result == 0.0 && base != 0.0 ? "Power underflow" : nullptr;
}

const char* flagFault(int flags) {
    if (flags & FE_INVALID) {
        return "Invalid floating point operation";
    }
    if (flags & FE_DIVBYZERO) {
        return "Floating point division by zero";
    }
    return "Floating point overflow";
}

constexpr double trigLimit = 9007199254740992.0; // 2^53

} // namespace

/// The rows an instant's recomputation may overwrite, to put back when it fails.
class SimulatorModel::RowSnapshot {
public:
    RowSnapshot(const SimulatorModel& model, uint32_t row)
        : m_row(row), m_bools(copyRow(model.m_boolData, row)), m_ints(copyRow(model.m_intData, row)),
          m_reals(copyRow(model.m_realData, row)) {}

    void restore(SimulatorModel& model) const {
        putRow(model.m_boolData, m_bools);
        putRow(model.m_intData, m_ints);
        putRow(model.m_realData, m_reals);
    }

private:
    template <typename T> static std::vector<T> copyRow(const SignalsData<T>& data, uint32_t row) {
        if (data.getNumSignals() == 0) {
            return {};
        }
        const T* begin = data.getRow(row);
        return std::vector<T>(begin, begin + data.getNumSignals());
    }
    template <typename T> void putRow(SignalsData<T>& data, const std::vector<T>& values) const {
        if (!values.empty()) {
            std::copy(values.begin(), values.end(), data.getRow(m_row));
        }
    }

    uint32_t m_row;
    std::vector<bool> m_bools;
    std::vector<int32_t> m_ints;
    std::vector<float> m_reals;
};

void SimulatorModel::reset() {
    stop();
    // The arrays stay for the next start: a long history written again
    // then costs no page faults.
    m_boolData.clearKeepingMemory();
    m_intData.clearKeepingMemory();
    m_realData.clearKeepingMemory();
    m_info.clear();
    m_folders.clear();
    m_firstByLeafName.clear();
    m_limitWarned.clear();
    m_instantCount = 0;
    m_faultSignal = -1;
}

bool SimulatorModel::checkNode(const Node& top, CompilerMessages& messages) {
    for (std::size_t t = 0; t < m_node->getTypeInfoCount(); ++t) {
        const std::string& type = m_node->getTypeInfo(t).typeName;
        if (scalarTypeOf(type) == ScalarType::None) {
            messages.addError(MessageId::SimulatorIllegalType, "Illegal type " + type + ".", &top, nullptr, nullptr);
        }
    }
    for (std::size_t e = 0; e < m_node->getEquationCount(); ++e) {
        Equation* equation = m_node->getEquation(e);
        if (equation->isNativeCall()) {
            messages.addError(MessageId::NativeNodeNotSimulated,
                              "Can not simulate native node " + equation->getCalledNode()->getName() + ".",
                              &top, equation, nullptr);
        }
    }
    for (std::size_t v = 0; v < m_node->getVariableCount(); ++v) {
        const int kind = static_cast<int>(m_node->getVariable(v)->getKind());
        if (kind < 0 || kind > static_cast<int>(VariableKind::Hidden)) {
            messages.addError(MessageId::SimulatorIllegalKind, "Illegal kind " + toString(kind) + ".", &top, nullptr, nullptr);
        }
    }
    return messages.errorCount() == 0;
}

uint64_t SimulatorModel::setBufferLimits() {
    uint64_t nb = m_boolData.getNumSignals();
    uint64_t ni = m_intData.getNumSignals();
    uint64_t nr = m_realData.getNumSignals();
    if (!m_running) {
        // During start the buffers are not dimensioned yet: count from the signals.
        nb = ni = nr = 0;
        for (const SignalInfo& info : m_info) {
            nb += info.type == ScalarType::Bool;
            ni += info.type == ScalarType::Int;
            nr += info.type == ScalarType::Real;
        }
    }
    const uint64_t width = nb + 4 * ni + 4 * nr;
    if (width == 0) {
        throw ApplicationException("No signals to simulate.");
    }
    const uint64_t budget = m_options ? static_cast<uint32_t>(m_options->maxsimulatordatasize) : 201326592u;
    const uint64_t rows = budget / width;
    m_boolData.setMaximumBytes(static_cast<uint32_t>(nb * rows));
    m_intData.setMaximumBytes(static_cast<uint32_t>(4 * ni * rows));
    m_realData.setMaximumBytes(static_cast<uint32_t>(4 * nr * rows));
    return rows;
}

bool SimulatorModel::start(Node& top, float sampleTime, CompilerMessages& messages) {
    reset();
    m_sampleTime = sampleTime;
    // Nothing of a failed start stays behind: neither the copy nor the buffers.
    struct Cleanup {
        SimulatorModel& model;
        bool done = false;
        ~Cleanup() {
            if (!done) {
                model.reset();
            }
        }
    } cleanup{*this};

    m_node = prepareFlatNode(top, messages, IdentityRemoval::Keep, StartFolding::Keep, Scalarization::Split);
    if (!m_node) {
        return false;
    }
    if (!checkNode(top, messages)) {
        return false;
    }

    const std::size_t count = m_node->getVariableCount();
    m_info.resize(count);
    // A name's folders are its texts between "/"s, its leaf the text after
    // the last: each folder is known by its parent and its own text, which
    // lie in the node's names and scopes while this runs. A name deep in
    // calls is read as its scope (its path of calls, one folder chain for
    // all the names in it) and its leaf, never written out.
    m_folders.assign(1, Folder());
    std::unordered_map<std::pair<uint32_t, std::string_view>, uint32_t, FolderKeyHash> folderOf;
    // The folder of the text before `rest` and the text of `rest` before its last "/".
    const auto descend = [&](uint32_t id, std::string_view rest) {
        for (std::size_t end = rest.find('/'); end != std::string_view::npos; end = rest.find('/')) {
            const auto [at, added] =
                folderOf.try_emplace({id, rest.substr(0, end)}, uint32_t(m_folders.size()));
            if (added) {
                m_folders.push_back({id, std::string(rest.substr(0, end))});
            }
            id = at->second;
            rest.remove_prefix(end + 1);
        }
        return id;
    };
    // The folder of each scope whose text ends with "/"; a scope whose text
    // ends otherwise leaves its names to be read as texts.
    std::unordered_map<const NameScope*, uint32_t> scopeFolder;
    std::vector<const NameScope*> above;
    const auto folderOfScope = [&](const NameScope* scope) -> std::optional<uint32_t> {
        above.clear();
        const NameScope* known = scope;
        auto found = scopeFolder.end();
        for (; known && (found = scopeFolder.find(known)) == scopeFolder.end(); known = known->parent()) {
            if (!known->segment().ends_with('/')) {
                return std::nullopt;
            }
            above.push_back(known);
        }
        uint32_t id = known ? found->second : 0;
        for (auto at = above.rbegin(); at != above.rend(); ++at) {
            id = descend(id, (*at)->segment());
            scopeFolder.emplace(*at, id);
        }
        return id;
    };
    for (std::size_t v = 0; v < count; ++v) {
        const Variable& variable = *m_node->getVariable(v);
        SignalInfo& info = m_info[v];
        const NameKey key = variable.getNameKey();
        const std::optional<uint32_t> scoped =
            key.scope ? folderOfScope(key.scope) : std::optional<uint32_t>(0);
        const std::string_view name = scoped ? key.leaf : variable.getName();
        const std::size_t slash = name.rfind('/');
        info.leaf = name.substr(slash == std::string_view::npos ? 0 : slash + 1);
        info.folder = descend(scoped.value_or(0), name);
        info.type = scalarTypeOf(variable.getType());
        info.reg = variable.getTypeSlot();
        switch (variable.getDeclaredKind()) {
        case VariableKind::Input:
            info.kind = 1;
            break;
        case VariableKind::Output:
            info.kind = 2;
            break;
        case VariableKind::Local:
        case VariableKind::Hidden:
            info.kind = 3;
            break;
        default:
            info.kind = -1;
        }
        m_firstByLeafName.emplace(info.leaf, int32_t(v));
    }
    m_limitWarned.assign(count, false);

    // The history starts with 1024 rows, or the fewer that the budget holds,
    // and grows as instants come: a model too wide for 1024 rows runs the
    // instants its budget holds. A budget without room for the initial row
    // and the first instant's row refuses the start with the limit's message.
    const uint32_t firstRows = uint32_t(std::clamp<uint64_t>(setBufferLimits(), 1, 1024));
    auto registers = [this](ScalarType type) {
        return uint32_t(m_node->countVariables(std::string(scalarTypeName(type)), allVariableKinds));
    };
    const uint32_t nb = registers(ScalarType::Bool);
    const uint32_t ni = registers(ScalarType::Int);
    const uint32_t nr = registers(ScalarType::Real);
    m_boolData.setDimensions(nb, firstRows);
    m_intData.setDimensions(ni, firstRows);
    m_realData.setDimensions(nr, firstRows);
    if (nb) {
        m_boolData.clearRow(0);
    }
    if (ni) {
        m_intData.clearRow(0);
    }
    if (nr) {
        m_realData.clearRow(0);
    }

    m_inputCount = m_node->getInputCount();
    if (m_inputCount + m_node->getEquationCount() != count) {
        // A signal that nothing drives (a local nothing writes or reads) is
        // named at its declaration; the general text is left for a state
        // only a fault of the compiler reaches.
        const std::vector<const Variable*> undriven = m_node->undrivenSignals();
        if (!undriven.empty()) {
            m_node->reportUndriven(messages, MessageId::UnassignedVariables, MessageKind::Error, undriven);
            return false;
        }
        messages.addError(
            MessageId::UnassignedVariables,
            "Node " + m_node->getName() +
                " contains unassigned variables. If not, this is an internal error that should be "
                "reported.",
            &top, nullptr, nullptr);
        return false;
    }
    m_operations.assign(count, SimulatorOperation());
    m_translated = false;
    // Value-initialised, so that nothing ever reads an indeterminate sample.
    for (RegisterFiles& files : m_registers) {
        files.bools = std::make_unique<bool[]>(nb);
        files.ints = std::make_unique<int32_t[]>(ni);
        files.reals = std::make_unique<float[]>(nr);
    }
    m_computing = 0;
    m_previousInRegisters = false;
    m_signals.assign(count, SimulatorSignalEntry());
    m_signalOfOperation.assign(count, -1);
    for (std::size_t v = 0; v < count; ++v) {
        m_signals[v].type = m_info[v].type;
    }
    for (std::size_t k = 0; k < count; ++k) {
        compileEquation(k);
    }
    for (std::size_t v = 0; v < count; ++v) {
        if (m_signals[v].type == ScalarType::None) {
            throw internalError("SimulatorModel::start()", "Variable is not primitive.");
        }
    }

    setRowCount(1);
    m_running = true;
    cleanup.done = true;
    return true;
}

std::size_t SimulatorModel::indexInNode(const Variable& variable) const {
    // By its place, not by its name: a name deep in calls is long, and the
    // operations of a start would read every one of them.
    const std::size_t index = variable.getIndex();
    return variable.getOwner() == m_node.get() && index < m_node->getVariableCount() &&
                   m_node->getVariable(index) == &variable
               ? index
               : m_node->getVariableCount();
}

void SimulatorModel::compileEquation(std::size_t k) {
    SimulatorOperation op;
    Variable* written = nullptr;
    if (k < m_inputCount) {
        written = m_node->getInput(k);
        const std::string& type = written->getType();
        op.destination = written->getTypeSlot();
        switch (scalarTypeOf(type)) {
        case ScalarType::Bool:
            op.code = SOP_VALUE_BOOL;
            break;
        case ScalarType::Int:
            op.code = SOP_VALUE_INT;
            break;
        case ScalarType::Real:
            op.code = SOP_VALUE_REAL;
            break;
        case ScalarType::None:
            throw internalError("SimulatorModel::compileEquation()", "Illegal type " + type + ".");
        }
        if (indexInNode(*written) >= m_node->getVariableCount()) {
            throw internalError("SimulatorModel::compileEquation()",
                                "Input " + std::string(written->getName()) + " not found.");
        }
    } else {
        Equation& equation = *m_node->getEquation(k - m_inputCount);
        // An unknown signal goes to the compile's list, as every look-up after typing does.
        CompilerMessages* messages = equation.typeMessages();
        Variable* inputs[3] = {equation.getVariable("i0", messages), equation.getVariable("i1", messages),
                               equation.getVariable("i2", messages)};
        written = equation.getVariable("o", messages);
        const std::size_t inputCount = equation.getInputCount();
        bool bound = written != nullptr;
        for (std::size_t i = 0; i < inputCount && i < 3; ++i) {
            bound = bound && inputs[i] != nullptr;
        }
        if (!bound) {
            throw internalError("SimulatorModel::compileEquation()", "Formal not bound.");
        }
        op.src1 = inputs[0] ? inputs[0]->getTypeSlot() : 0;
        op.src2 = inputs[1] ? inputs[1]->getTypeSlot() : 0;
        op.condition = inputs[2] ? inputs[2]->getTypeSlot() : 0;
        op.destination = written->getTypeSlot();
        op.code = equation.getSimpleOperation();
        switch (op.code) {
        case SOP_GAIN_INT:
            op.immediate = uint32_t(readInteger(equation.getActualName("gain")));
            break;
        case SOP_GAIN_REAL:
            op.immediate = floatBits(readReal(equation.getActualName("gain")));
            break;
        case SOP_VALUE_BOOL:
            op.immediate = readInteger(equation.getActualName("value")) != 0;
            break;
        case SOP_VALUE_INT:
            op.immediate = uint32_t(readInteger(equation.getActualName("value")));
            break;
        case SOP_VALUE_REAL:
            op.immediate = floatBits(
                equation.getOperation() == OP_DT ? m_sampleTime : readReal(equation.getActualName("value")));
            break;
        case SOP_PRE_BOOL:
        case SOP_PRE_INT:
        case SOP_PRE_REAL: {
            // Each previous-value operation keeps its own start value, read
            // in the first instant; the initial row shows it as the value
            // before the first instant.
            const std::string_view initial = equation.getActualName("initial");
            if (op.code == SOP_PRE_BOOL) {
                op.immediate = readInteger(initial) != 0;
            } else if (op.code == SOP_PRE_INT) {
                op.immediate = uint32_t(readInteger(initial));
            } else {
                op.immediate = floatBits(readReal(initial));
            }
            if (m_instantCount == 0) {
                if (op.code == SOP_PRE_BOOL) {
                    m_boolData.getRow(0)[op.src1] = op.immediate != 0;
                } else if (op.code == SOP_PRE_INT) {
                    m_intData.getRow(0)[op.src1] = int32_t(op.immediate);
                } else {
                    m_realData.getRow(0)[op.src1] = bitsFloat(op.immediate);
                }
            }
            break;
        }
        default:
            break;
        }
    }
    const std::size_t index = indexInNode(*written);
    if (index >= m_node->getVariableCount()) {
        throw internalError("SimulatorModel::compileEquation()",
                            "Variable " + std::string(written->getName()) + " not found.");
    }
    setOperation(k, op);
    m_signals[index].operationIndex = int32_t(k);
    m_signalOfOperation[k] = int32_t(index);
}

namespace {

template <typename T> void copyRegisters(const T* registers, SignalsData<T>& data) {
    if (data.getNumSignals() != 0) {
        signals_data::streamCopy(data.getCurrentRow(), registers, data.getNumSignals() * sizeof(T));
    }
}

/// The part of rows [first, last) of a history that a helper may commit ahead of the run.
template <typename T> HistoryPrefaulter::Array freshArray(SignalsData<T>& data, uint32_t first, uint32_t last) {
    const auto [begin, end] = data.freshBytes(first, last);
    return {reinterpret_cast<unsigned char*>(data.getData()), std::size_t(data.getNumSignals()) * sizeof(T), begin,
            end};
}

} // namespace

void SimulatorModel::run(int32_t n) {
    runUntil(n <= 0 ? m_instantCount : m_instantCount + uint32_t(n));
}

void SimulatorModel::runUntil(uint32_t target) {
    if (!m_running) {
        return;
    }
    auto inStep = [this](const auto& data) {
        return data.getNumSignals() == 0 || data.getCurrentRowIndex() == m_instantCount;
    };
    if (!inStep(m_boolData) || !inStep(m_intData) || !inStep(m_realData)) {
        throw internalError("SimulatorModel::runUntil()", "Instant count mismatch.");
    }
    // A long run into fresh memory has its pages committed on other cores
    // ahead of it. The arrays get their space first, so that no growth during
    // the run moves or releases what the helpers commit (freshBytes leaves
    // out any array that still could move); the helpers stop when this
    // function ends, however it ends.
    m_boolData.reserveRows(target);
    m_intData.reserveRows(target);
    m_realData.reserveRows(target);
    const HistoryPrefaulter::Array fresh[] = {freshArray(m_boolData, m_instantCount, target),
                                              freshArray(m_intData, m_instantCount, target),
                                              freshArray(m_realData, m_instantCount, target)};
    HistoryPrefaulter prefaulter;
    prefaulter.start(fresh, m_instantCount);
    while (m_instantCount < target) {
        computeInstant();
        // The instant goes into the history in one copy per type.
        const RegisterFiles& computed = m_registers[m_computing];
        copyRegisters(computed.bools.get(), m_boolData);
        copyRegisters(computed.ints.get(), m_intData);
        copyRegisters(computed.reals.get(), m_realData);
        signals_data::streamCopied();
        // All three grow before any advances, so that a refused growth leaves them in step.
        m_boolData.reserveNextRow();
        m_intData.reserveNextRow();
        m_realData.reserveNextRow();
        m_boolData.advance();
        m_intData.advance();
        m_realData.advance();
        ++m_instantCount;
        prefaulter.reached(m_instantCount);
        // The instant just computed is the next one's previous instant.
        m_computing ^= 1;
        m_previousInRegisters = true;
    }
}

// ---- The program ----
//
// Every operation code becomes the instruction of the same number, named
// in the code's row; an invalid code becomes `Unknown`, which throws when it
// runs, and `End` (number 0, which no code has) ends the program.

// Each instruction as a row of the codes' form: End and Unknown have no code.
#define QUENTA_INSTRUCTIONS(X)                                                                               \
    X(SOP_NONE, End, N, N, N, N, false, "ends the program")                                                  \
    QUENTA_SIMPLE_OPERATIONS(X)                                                                              \
    X(SOP_NONE, Unknown, N, N, N, N, false, "an invalid code, which throws")

namespace {

enum InstructionCode : uint32_t {
#define QUENTA_ENUM(code, name, src1, src2, condition, result, immediate, meaning) I_##name,
    QUENTA_INSTRUCTIONS(QUENTA_ENUM)
#undef QUENTA_ENUM
        instructionCodeCount
};

#define QUENTA_SAME_NUMBER(code, instruction, src1, src2, condition, result, immediate, meaning)            \
    static_assert(int(I_##instruction) == int(code), "instructions keep the numbers of the operation codes");
QUENTA_SIMPLE_OPERATIONS(QUENTA_SAME_NUMBER)
#undef QUENTA_SAME_NUMBER
static_assert(int(I_Unknown) == int(SOP_COUNT));

} // namespace

/// One operation ready to run: the code of its instruction, the destination,
/// the two source registers and the condition register or immediate.
struct SimulatorModel::Instruction {
    uint32_t code = I_End;
    int32_t d = 0;
    int32_t a = 0;  ///< src1
    int32_t s = 0;  ///< src2
    uint32_t c = 0; ///< condition register, or the immediate for the codes that have one
};

// Defined where the instruction is complete: making, clearing and
// destroying the program instantiate the vector's members, which clang does
// at once.
SimulatorModel::SimulatorModel() = default;

SimulatorModel::~SimulatorModel() {
    stop();
}

void SimulatorModel::stop() {
    m_node.reset();
    m_operations.clear();
    m_operations.shrink_to_fit();
    m_program.clear();
    m_program.shrink_to_fit();
    m_translated = false;
    for (RegisterFiles& files : m_registers) {
        files = RegisterFiles();
    }
    m_previousInRegisters = false;
    m_signals.clear();
    m_signalOfOperation.clear();
    m_running = false;
}

void SimulatorModel::setOperation(std::size_t k, const SimulatorOperation& op) {
    m_operations[k] = op;
    m_translated = false;
}

SimulatorModel::Instruction SimulatorModel::lower(const SimulatorOperation& op) {
    Instruction in;
    in.code = isSimpleOperation(op.code) ? uint32_t(op.code) : uint32_t(I_Unknown);
    in.d = op.destination;
    in.a = op.src1;
    in.s = op.src2;
    in.c = simpleOperationRow(op.code).immediate ? op.immediate : uint32_t(op.condition);
    return in;
}

void SimulatorModel::translate() {
    if (m_translated) {
        return;
    }
    uint32_t counts[scalarTypeCount] = {};
    counts[typeIndex(ScalarType::Bool)] = m_boolData.getNumSignals();
    counts[typeIndex(ScalarType::Int)] = m_intData.getNumSignals();
    counts[typeIndex(ScalarType::Real)] = m_realData.getNumSignals();
    const std::vector<uint32_t> order = scheduleOperations(m_operations, counts);
    m_program.resize(m_operations.size() + 1);
    for (std::size_t k = 0; k < order.size(); ++k) {
        m_program[k] = lower(m_operations[order[k]]);
    }
    m_program.back() = Instruction();
    m_translated = true;
}

namespace {

// What an instruction reports besides the faults it catches: the run then
// ends as the operation table in its own order decides.
const char* const modelGone = "Model no longer exists.";
const char* const unknownOperation = "Unknown simulator operation.";

} // namespace

void SimulatorModel::computeInstant() {
    translate();
    std::feclearexcept(FE_ALL_EXCEPT);
    if (!execute(m_program.data()) && !std::fetestexcept(faultFlags)) {
        return;
    }
    // Something went wrong. Run the table in its own order, one operation
    // at a time: the first that fails decides what is reported, whether it
    // raised a flag, caught a fault, read an unloaded data file or holds an
    // invalid code.
    std::feclearexcept(FE_ALL_EXCEPT);
    for (std::size_t k = 0; k < m_operations.size(); ++k) {
        const Instruction alone[2] = {lower(m_operations[k]), Instruction()};
        const char* fault = execute(alone);
        if (fault == modelGone) {
            throw ApplicationException(modelGone);
        }
        if (fault == unknownOperation) {
            throw internalError("SimulatorModel::computeInstant()", unknownOperation);
        }
        if (fault) {
            throwMathError(k, fault);
        }
        const int flags = std::fetestexcept(faultFlags);
        if (flags) {
            throwMathError(k, flagFault(flags));
        }
    }
}

void SimulatorModel::throwMathError(std::size_t operation, const char* fault) const {
    const std::string instant = "Math error at instant " + toString(m_instantCount - 1) + " for ";
    m_faultSignal = m_signalOfOperation[operation];
    // An equation the reader noted is named as the user wrote it: the
    // expression with its place, the signal it feeds, and the calls that lead
    // to it; the signals list keeps the copy's names.
    if (operation >= m_inputCount && operation - m_inputCount < m_node->getEquationCount()) {
        const Equation& equation = *m_node->getEquation(operation - m_inputCount);
        const std::string described = m_node->describeEquation(equation);
        if (described.starts_with("expression ")) {
            const Variable* fed = m_node->fedSignal(equation);
            const std::string variable =
                fed ? "variable " + std::string(m_node->writtenName(fed->getName())) + " in " : std::string();
            throw ApplicationException(instant + variable + described + " of node " +
                                       m_node->writtenNodeName(equation.getName()) +
                                       m_node->describeCalls(equation.getName()) + ": " + fault);
        }
    }
    const int32_t signal = m_signalOfOperation[operation];
    const std::string name = signal < 0 ? "<unknown>" : getFullName(signal);
    throw ApplicationException(instant + "variable " + name + ": " + fault);
}

namespace {

/// Picks x when the condition is false and y when it is true, without a
/// branch: conditions change from instant to instant and would defeat the
/// processor's prediction. Bits are copied unchanged.
template <typename T> T select(bool condition, T x, T y) {
    using Bits = std::conditional_t<sizeof(T) == 1, uint8_t, uint32_t>;
    const Bits mask = Bits(0) - Bits(condition);
    const Bits bits = Bits((std::bit_cast<Bits>(x) & Bits(~mask)) | (std::bit_cast<Bits>(y) & mask));
    return std::bit_cast<T>(bits);
}

} // namespace

// The dispatch: where the compiler has labels as values, each instruction
// ends in a jump of its own to the next one, which the processor predicts
// from the instruction it leaves; elsewhere one switch in a loop.
#if defined(__GNUC__) && !defined(QUENTA_SWITCH_DISPATCH)
#define QUENTA_THREADED_DISPATCH 1
#endif

const char* SimulatorModel::execute(const Instruction* pc) {
    const RegisterFiles& files = m_registers[m_computing];
    bool* const b = files.bools.get();
    int32_t* const iv = files.ints.get();
    float* const r = files.reals.get();
    // The previous row: the row written last; only previous-value
    // operations read it, and only from the second instant on.
    const bool* pb = nullptr;
    const int32_t* pi = nullptr;
    const float* pr = nullptr;
    if (m_previousInRegisters) {
        const RegisterFiles& before = m_registers[m_computing ^ 1];
        pb = before.bools.get();
        pi = before.ints.get();
        pr = before.reals.get();
    } else {
        const uint32_t previous = m_instantCount - 1;
        pb = m_boolData.getNumSignals() ? m_boolData.getRow(previous) : nullptr;
        pi = m_intData.getNumSignals() ? m_intData.getRow(previous) : nullptr;
        pr = m_realData.getNumSignals() ? m_realData.getRow(previous) : nullptr;
    }
    const bool first = m_instantCount <= 1;

#if QUENTA_THREADED_DISPATCH
    static const void* const labels[] = {
#define QUENTA_LABEL(code, name, src1, src2, condition, result, immediate, meaning) &&L_##name,
        QUENTA_INSTRUCTIONS(QUENTA_LABEL)
#undef QUENTA_LABEL
    };
    static_assert(sizeof labels / sizeof labels[0] == instructionCodeCount);
#define CASE(name) L_##name:
#define NEXT()                                                                                               \
    ++pc;                                                                                                    \
    goto* labels[pc->code]
    goto* labels[pc->code];
#else
#define CASE(name) case I_##name:
#define NEXT()                                                                                               \
    ++pc;                                                                                                    \
    goto dispatch
dispatch:
    switch (pc->code) {
#endif

    CASE(End) {
        return nullptr;
    }
    CASE(IntToBool) {
        b[pc->d] = iv[pc->a] != 0;
        NEXT();
    }
    CASE(RealToBool) {
        b[pc->d] = r[pc->a] != 0.0f;
        NEXT();
    }
    CASE(BoolToInt) {
        iv[pc->d] = b[pc->a] ? 1 : 0;
        NEXT();
    }
    CASE(RealToInt) {
        if (!truncateToInt(r[pc->a], iv[pc->d])) {
            return "Invalid floating point operation";
        }
        NEXT();
    }
    CASE(BoolToReal) {
        r[pc->d] = b[pc->a] ? 1.0f : 0.0f;
        NEXT();
    }
    CASE(IntToReal) {
        r[pc->d] = static_cast<float>(iv[pc->a]);
        NEXT();
    }
    CASE(IfBool) {
        b[pc->d] = select(b[pc->c], b[pc->a], b[pc->s]);
        NEXT();
    }
    CASE(IfInt) {
        iv[pc->d] = select(b[pc->c], iv[pc->a], iv[pc->s]);
        NEXT();
    }
    CASE(IfReal) {
        r[pc->d] = select(b[pc->c], r[pc->a], r[pc->s]);
        NEXT();
    }
    CASE(Not) {
        b[pc->d] = !b[pc->a];
        NEXT();
    }
    CASE(And) {
        b[pc->d] = b[pc->a] & b[pc->s];
        NEXT();
    }
    CASE(Or) {
        b[pc->d] = b[pc->a] | b[pc->s];
        NEXT();
    }
    CASE(Xor) {
        b[pc->d] = b[pc->a] != b[pc->s];
        NEXT();
    }
    CASE(AddInt) {
        iv[pc->d] = wrap(uint32_t(iv[pc->a]) + uint32_t(iv[pc->s]));
        NEXT();
    }
    CASE(AddReal) {
        r[pc->d] = r[pc->a] + r[pc->s];
        NEXT();
    }
    CASE(SubInt) {
        iv[pc->d] = wrap(uint32_t(iv[pc->a]) - uint32_t(iv[pc->s]));
        NEXT();
    }
    CASE(SubReal) {
        r[pc->d] = r[pc->a] - r[pc->s];
        NEXT();
    }
    CASE(MultInt) {
        iv[pc->d] = wrap(uint32_t(iv[pc->a]) * uint32_t(iv[pc->s]));
        NEXT();
    }
    CASE(MultReal) {
        r[pc->d] = r[pc->a] * r[pc->s];
        NEXT();
    }
    CASE(DivInt) {
        const int32_t x = iv[pc->a];
        const int32_t y = iv[pc->s];
        if (y == 0) {
            return "Division by zero";
        }
        if (y == -1) {
            // −2147483648 / −1 does not fit.
            if (x == INT32_MIN) {
                return "Integer overflow";
            }
            iv[pc->d] = wrap(0u - uint32_t(x));
        } else {
            iv[pc->d] = x / y;
        }
        NEXT();
    }
    CASE(DivReal) {
        r[pc->d] = r[pc->a] / r[pc->s];
        NEXT();
    }
    CASE(ModInt) {
        const int32_t x = iv[pc->a];
        const int32_t y = iv[pc->s];
        if (y == 0) {
            return "Division by zero";
        }
        // The remainder of −2147483648 by −1 is 0, which the processor would trap on.
        iv[pc->d] = y == -1 ? 0 : x % y;
        NEXT();
    }
    CASE(ModReal) {
        const float y = r[pc->s];
        r[pc->d] = y == 0.0f ? 0.0f : std::fmod(r[pc->a], y);
        NEXT();
    }
    CASE(Sqrt) {
        const float x = r[pc->a];
        if (x < 0.0f) {
            return "Square root of a negative number";
        }
        r[pc->d] = std::sqrt(x);
        NEXT();
    }
    CASE(LeftShift) {
        iv[pc->d] = wrap(uint32_t(iv[pc->a]) << (uint32_t(iv[pc->s]) & 31u));
        NEXT();
    }
    CASE(RightShift) {
        iv[pc->d] = iv[pc->a] >> (uint32_t(iv[pc->s]) & 31u);
        NEXT();
    }
    CASE(LessInt) {
        b[pc->d] = iv[pc->a] < iv[pc->s];
        NEXT();
    }
    CASE(LessReal) {
        b[pc->d] = std::isless(r[pc->a], r[pc->s]);
        NEXT();
    }
    CASE(LessEqualInt) {
        b[pc->d] = iv[pc->a] <= iv[pc->s];
        NEXT();
    }
    CASE(LessEqualReal) {
        b[pc->d] = std::islessequal(r[pc->a], r[pc->s]);
        NEXT();
    }
    CASE(EqualInt) {
        b[pc->d] = iv[pc->a] == iv[pc->s];
        NEXT();
    }
    CASE(EqualReal) {
        b[pc->d] = r[pc->a] == r[pc->s];
        NEXT();
    }
    CASE(NotEqualInt) {
        b[pc->d] = iv[pc->a] != iv[pc->s];
        NEXT();
    }
    CASE(NotEqualReal) {
        b[pc->d] = r[pc->a] != r[pc->s];
        NEXT();
    }
    CASE(GreaterInt) {
        b[pc->d] = iv[pc->a] > iv[pc->s];
        NEXT();
    }
    CASE(GreaterReal) {
        b[pc->d] = std::isgreater(r[pc->a], r[pc->s]);
        NEXT();
    }
    CASE(GreaterEqualInt) {
        b[pc->d] = iv[pc->a] >= iv[pc->s];
        NEXT();
    }
    CASE(GreaterEqualReal) {
        b[pc->d] = std::isgreaterequal(r[pc->a], r[pc->s]);
        NEXT();
    }
    CASE(GainInt) {
        iv[pc->d] = wrap(uint32_t(iv[pc->a]) * pc->c);
        NEXT();
    }
    CASE(GainReal) {
        r[pc->d] = bitsFloat(pc->c) * r[pc->a];
        NEXT();
    }
    CASE(IdentityBool) {
        b[pc->d] = b[pc->a];
        NEXT();
    }
    CASE(IdentityInt) {
        iv[pc->d] = iv[pc->a];
        NEXT();
    }
    CASE(IdentityReal) {
        r[pc->d] = r[pc->a];
        NEXT();
    }
    CASE(ValueBool) {
        b[pc->d] = pc->c != 0;
        NEXT();
    }
    CASE(ValueInt) {
        iv[pc->d] = int32_t(pc->c);
        NEXT();
    }
    CASE(ValueReal) {
        r[pc->d] = bitsFloat(pc->c);
        NEXT();
    }
    CASE(ReferenceBool) {
        const DatafileModel* model = referencedModel(pc->c);
        if (!model) {
            return modelGone;
        }
        b[pc->d] = referenceValue(*model, pc->c) != 0.0f;
        NEXT();
    }
    CASE(ReferenceInt) {
        const DatafileModel* model = referencedModel(pc->c);
        if (!model) {
            return modelGone;
        }
        if (!truncateToInt(referenceValue(*model, pc->c), iv[pc->d])) {
            return "Invalid floating point operation";
        }
        NEXT();
    }
    CASE(ReferenceReal) {
        const DatafileModel* model = referencedModel(pc->c);
        if (!model) {
            return modelGone;
        }
        r[pc->d] = referenceValue(*model, pc->c);
        NEXT();
    }
    CASE(PreBool) {
        b[pc->d] = first ? pc->c != 0 : pb[pc->a];
        NEXT();
    }
    CASE(PreInt) {
        iv[pc->d] = first ? int32_t(pc->c) : pi[pc->a];
        NEXT();
    }
    CASE(PreReal) {
        r[pc->d] = first ? bitsFloat(pc->c) : pr[pc->a];
        NEXT();
    }
    CASE(FollowedByBool) {
        b[pc->d] = first ? b[pc->a] : b[pc->s];
        NEXT();
    }
    CASE(FollowedByInt) {
        iv[pc->d] = first ? iv[pc->a] : iv[pc->s];
        NEXT();
    }
    CASE(FollowedByReal) {
        r[pc->d] = first ? r[pc->a] : r[pc->s];
        NEXT();
    }
    CASE(Sin) {
        const double x = r[pc->a];
        if (std::fabs(x) >= trigLimit) {
            return "Sine of a number of magnitude 2^53 or more";
        }
        r[pc->d] = static_cast<float>(std::sin(x));
        NEXT();
    }
    CASE(Cos) {
        const double x = r[pc->a];
        if (std::fabs(x) >= trigLimit) {
            return "Cosine of a number of magnitude 2^53 or more";
        }
        r[pc->d] = static_cast<float>(std::cos(x));
        NEXT();
    }
    CASE(Tan) {
        const double x = r[pc->a];
        if (std::fabs(x) >= trigLimit) {
            return "Tangent of a number of magnitude 2^53 or more";
        }
        r[pc->d] = static_cast<float>(std::tan(x));
        NEXT();
    }
    CASE(Arctan) {
        r[pc->d] = static_cast<float>(std::atan(double(r[pc->a])));
        NEXT();
    }
    CASE(Arctan2) {
        r[pc->d] = static_cast<float>(std::atan2(double(r[pc->a]), double(r[pc->s])));
        NEXT();
    }
    CASE(Ln) {
        const double x = r[pc->a];
        if (x <= 0.0) {
            return x == 0.0 ? "Logarithm of zero" : "Logarithm of a negative number";
        }
        r[pc->d] = static_cast<float>(std::log(x));
        NEXT();
    }
    CASE(Exp) {
        const double x = r[pc->a];
        if (x >= 709.78 || x <= -708.40) {
            return x > 0.0 ? "Exponential overflow" : "Exponential underflow";
        }
        r[pc->d] = static_cast<float>(std::exp(x));
        NEXT();
    }
    CASE(Pow) {
        const double x = r[pc->a];
        const double y = r[pc->s];
        const double result = std::pow(x, y);
        if (const char* fault = powFault(x, y, result)) {
            return fault;
        }
        r[pc->d] = static_cast<float>(result);
        NEXT();
    }
    CASE(Unknown) {
        return unknownOperation;
    }

    // clang-format off
#if !QUENTA_THREADED_DISPATCH
    default:
        return unknownOperation;
    }
#endif
// clang-format on
#undef CASE
#undef NEXT
}

const DatafileModel* SimulatorModel::referencedModel(uint32_t reference) const {
    return m_modelManager ? m_modelManager->getModel(reference) : nullptr;
}

float SimulatorModel::referenceValue(const DatafileModel& model, uint32_t reference) const {
    return model.referenceValue(ModelManager::getSignalIndex(reference), int64_t(m_instantCount) - 1);
}

void SimulatorModel::setRowCount(uint32_t rows) {
    m_instantCount = rows;
    m_boolData.setCount(rows);
    m_intData.setCount(rows);
    m_realData.setCount(rows);
    m_previousInRegisters = false;
}

void SimulatorModel::recomputeLastInstant() {
    if (m_instantCount < 2) {
        return;
    }
    setRowCount(m_instantCount - 1);
    run(1);
}

void SimulatorModel::recomputeOrRestore(int32_t i, const SimulatorOperation& previous,
                                        const RowSnapshot& before, const char* undone) {
    // A force that the last instant cannot be computed with is not applied:
    // the history keeps every instant, each computed with the forces it had,
    // and the signal keeps its state. The error says which state that is.
    const uint32_t rows = m_instantCount;
    auto restore = [&] {
        setOperation(std::size_t(m_signals[i].operationIndex), previous);
        setRowCount(rows);
        before.restore(*this);
    };
    try {
        recomputeLastInstant();
    } catch (const ApplicationException& e) {
        restore();
        throw ApplicationException(e.message + "\n" + undone);
    } catch (...) {
        restore();
        throw;
    }
}

bool SimulatorModel::force(int32_t i, const std::string& text) {
    if (!m_running) {
        return false;
    }
    SimulatorSignalEntry& entry = m_signals[i];
    const SimulatorOperation previous = m_operations[entry.operationIndex];
    SimulatorOperation op = previous;
    const uint32_t row = lastComputedRow();
    const RowSnapshot before(*this, row);
    const int32_t reg = m_info[i].reg;
    if (text.find(':') == std::string::npos) {
        if (const std::string error = forceValueError(entry.type, text, getName(i)); !error.empty()) {
            throw ApplicationException(error);
        }
        switch (entry.type) {
        case ScalarType::Bool: {
            const std::size_t first = text.find_first_not_of(" \t");
            const std::string word =
                first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
            const bool value = !(word == "0" || word == "false");
            op.code = SOP_VALUE_BOOL;
            op.immediate = value;
            m_boolData.getRow(row)[reg] = value;
            break;
        }
        case ScalarType::Int: {
            const int32_t value = readInteger(text);
            op.code = SOP_VALUE_INT;
            op.immediate = uint32_t(value);
            m_intData.getRow(row)[reg] = value;
            break;
        }
        case ScalarType::Real: {
            const float value = *parseSingleText(text);
            op.code = SOP_VALUE_REAL;
            op.immediate = floatBits(value);
            m_realData.getRow(row)[reg] = value;
            break;
        }
        case ScalarType::None:
            return false;
        }
    } else {
        if (!m_modelManager) {
            throw internalError("SimulatorModel::force()", "No model manager.");
        }
        const int32_t code = entry.type == ScalarType::Bool   ? SOP_REFERENCE_BOOL
                             : entry.type == ScalarType::Int  ? SOP_REFERENCE_INT
                             : entry.type == ScalarType::Real ? SOP_REFERENCE_REAL
                                                              : 0;
        if (code == 0) {
            return false;
        }
        op.immediate = m_modelManager->resolve(text);
        op.code = code;
    }
    setOperation(std::size_t(entry.operationIndex), op);
    recomputeOrRestore(i, previous, before, "The force was not applied.");
    entry.forced = true;
    return true;
}

bool SimulatorModel::unforce(int32_t i) {
    if (!m_running) {
        return false;
    }
    SimulatorSignalEntry& entry = m_signals[i];
    const SimulatorOperation previous = m_operations[entry.operationIndex];
    const RowSnapshot before(*this, lastComputedRow());
    if (std::size_t(entry.operationIndex) >= m_inputCount) {
        compileEquation(std::size_t(entry.operationIndex));
    }
    recomputeOrRestore(i, previous, before, "The force was not released.");
    entry.forced = false;
    return true;
}

bool SimulatorModel::isForced(int32_t i) const {
    return m_running && m_signals[i].forced;
}

void SimulatorModel::updateBufferLimits() {
    if (m_running) {
        setBufferLimits();
    }
}

// ---- Reading ----

void SimulatorModel::appendFolder(std::string& text, uint32_t folder) const {
    std::size_t length = 0;
    for (uint32_t f = folder; f != 0; f = m_folders[f].parent) {
        length += m_folders[f].name.size() + 1;
    }
    const std::size_t start = text.size();
    text.resize(start + length);
    for (uint32_t f = folder; f != 0; f = m_folders[f].parent) {
        const std::string& name = m_folders[f].name;
        text[start + --length] = '/';
        length -= name.size();
        text.replace(start + length, name.size(), name);
    }
}

std::string SimulatorModel::getPath(int32_t i) const {
    std::string path = "/";
    appendFolder(path, m_info[i].folder);
    return path;
}

int32_t SimulatorModel::getKind(int32_t i) const {
    if (m_info[i].kind < 0) {
        throw internalError("SimulatorModel::getKind()", "Illegal kind.");
    }
    return m_info[i].kind;
}

std::string SimulatorModel::getName(int32_t i) const {
    return m_info[i].leaf;
}

std::string SimulatorModel::getFullName(int32_t i) const {
    std::string name;
    appendFolder(name, m_info[i].folder);
    return name.append(m_info[i].leaf);
}

ScalarType SimulatorModel::getType(int32_t i) const {
    return m_info[i].type;
}

std::string SimulatorModel::getValue(int32_t i) const {
    if (m_info.empty()) {
        return "";
    }
    return getValueAt(i, int32_t(lastComputedRow()) - 1);
}

std::string SimulatorModel::getExactValue(int32_t i) const {
    if (m_info.empty() || m_info[i].type != ScalarType::Real) {
        return getValue(i);
    }
    return exactText(m_realData.getRow(lastComputedRow())[m_info[i].reg]);
}

int32_t SimulatorModel::getInstantCount() const {
    return m_instantCount == 0 ? 0 : int32_t(m_instantCount - 1);
}

std::string SimulatorModel::getValueAt(int32_t i, int32_t n) const {
    const SignalInfo& info = m_info[i];
    const uint32_t row = uint32_t(n + 1);
    switch (info.type) {
    case ScalarType::Bool:
        return m_boolData.getRow(row)[info.reg] ? "1" : "0";
    case ScalarType::Int:
        return toString(m_intData.getRow(row)[info.reg]);
    case ScalarType::Real:
        return toString(m_realData.getRow(row)[info.reg]);
    case ScalarType::None:
        break;
    }
    return "???";
}

float SimulatorModel::limited(int32_t i, float value, int32_t instant) const {
    if (value >= -floatLimit && value <= floatLimit) {
        return value;
    }
    if (std::isnan(value)) {
        return value;
    }
    const bool low = value < 0;
    if (!m_limitWarned[i]) {
        m_limitWarned[i] = true;
        Log::warning(getFullName(i) +
                     (low ? " limited to -1e37 at instant " : " limited to 1e37 at instant ") +
                     toString(instant) + ".");
    }
    return low ? -floatLimit : floatLimit;
}

float SimulatorModel::getFloatValueAt(int32_t i, int32_t n) const {
    const float value = getHeldValueAt(i, n);
    return !m_info.empty() && m_info[i].type == ScalarType::Real ? limited(i, value, n) : value;
}

float SimulatorModel::getHeldValueAt(int32_t i, int32_t n) const {
    if (m_info.empty()) {
        return 0.0f;
    }
    const SignalInfo& info = m_info[i];
    const uint32_t row = uint32_t(n + 1);
    switch (info.type) {
    case ScalarType::Bool:
        return m_boolData.getRow(row)[info.reg] ? 1.0f : 0.0f;
    case ScalarType::Int:
        return static_cast<float>(m_intData.getRow(row)[info.reg]);
    case ScalarType::Real:
        return m_realData.getRow(row)[info.reg];
    case ScalarType::None:
        break;
    }
    return 0.0f;
}

void SimulatorModel::getFloatValues(int32_t i, int32_t first, std::span<float> out) const {
    if (m_info.empty()) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    const SignalInfo& info = m_info[i];
    const std::size_t row = std::size_t(first) + 1;
    switch (info.type) {
    case ScalarType::Bool: {
        const std::size_t stride = m_boolData.getNumSignals();
        const bool* p = m_boolData.getData() + row * stride + info.reg;
        for (std::size_t k = 0; k < out.size(); ++k, p += stride) {
            out[k] = *p ? 1.0f : 0.0f;
        }
        break;
    }
    case ScalarType::Int: {
        const std::size_t stride = m_intData.getNumSignals();
        const int32_t* p = m_intData.getData() + row * stride + info.reg;
        for (std::size_t k = 0; k < out.size(); ++k, p += stride) {
            out[k] = static_cast<float>(*p);
        }
        break;
    }
    case ScalarType::Real: {
        const std::size_t stride = m_realData.getNumSignals();
        const float* p = m_realData.getData() + row * stride + info.reg;
        for (std::size_t k = 0; k < out.size(); ++k, p += stride) {
            out[k] = limited(i, *p, first + int32_t(k));
        }
        break;
    }
    case ScalarType::None:
        std::fill(out.begin(), out.end(), 0.0f);
        break;
    }
}

int32_t SimulatorModel::findSignal(const std::string& name) const {
    const auto found = m_firstByLeafName.find(name);
    return found == m_firstByLeafName.end() ? -1 : found->second;
}
