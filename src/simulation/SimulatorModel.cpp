#include "simulation/SimulatorModel.h"

#include "compiler/BackEnd.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/SimpleOperation.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "simulation/DatafileModel.h"
#include "simulation/ModelManager.h"

#include <bit>
#include <cfenv>
#include <climits>
#include <cmath>

namespace {

constexpr int32_t typeBool = 1;
constexpr int32_t typeInt = 2;
constexpr int32_t typeReal = 3;

/// The flags whose rise is an arithmetic fault; underflow to denormals and
/// inexact results are not.
constexpr int faultFlags = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

int32_t typeCode(const std::string& type) {
    return type == "bool" ? typeBool : type == "int" ? typeInt : type == "real" ? typeReal : 0;
}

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

/// Truncation toward zero as 64 bits, keeping the low 32; false beyond 2^63
/// (and for NaN), where the conversion is an invalid operation.
bool truncateToInt(float value, int32_t& result) {
    if (!(std::fabs(value) < 9.2233720368547758e18f)) {
        return false;
    }
    result = wrap(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
    return true;
}

bool powFails(double base, double exponent, double result) {
    if (std::isnan(base) || std::isnan(exponent)) {
        return false;
    }
    if (base == 0.0 && exponent <= 0.0) {
        return true;
    }
    if (std::isnan(result)) {
        return true;
    }
    const bool finiteArguments = std::isfinite(base) && std::isfinite(exponent);
    return finiteArguments && (std::isinf(result) || (result == 0.0 && base != 0.0));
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

/// A fault caught before it happened: the operation's text.
struct SimulatorModel::Fault {
    const char* text = nullptr;
};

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

SimulatorModel::SimulatorModel() = default;

SimulatorModel::~SimulatorModel() {
    stop();
}

void SimulatorModel::reset() {
    stop();
    m_boolData.clear();
    m_intData.clear();
    m_realData.clear();
    m_info.clear();
    m_firstByLeafName.clear();
    m_limitWarned.clear();
    m_instantCount = 0;
}

void SimulatorModel::stop() {
    m_node.reset();
    m_operations.clear();
    m_operations.shrink_to_fit();
    m_signals.clear();
    m_signalOfOperation.clear();
    m_running = false;
}

bool SimulatorModel::checkNode(const Node& top, CompilerMessages& messages) {
    for (std::size_t t = 0; t < m_node->getTypeInfoCount(); ++t) {
        const std::string& type = m_node->getTypeInfo(t).typeName;
        if (typeCode(type) == 0) {
            messages.addError(8001, "Illegal type " + type + ".", &top, nullptr, nullptr);
        }
    }
    for (std::size_t e = 0; e < m_node->getEquationCount(); ++e) {
        Equation* equation = m_node->getEquation(e);
        if (equation->isNativeCall()) {
            messages.addError(8004,
                              "Can not simulate native node " + equation->getCalledNode()->getName() + ".",
                              &top, equation, nullptr);
        }
    }
    for (std::size_t v = 0; v < m_node->getVariableCount(); ++v) {
        const int kind = static_cast<int>(m_node->getVariable(v)->getKind());
        if (kind < 0 || kind > static_cast<int>(VariableKind::Hidden)) {
            messages.addError(8002, "Illegal kind " + toString(kind) + ".", &top, nullptr, nullptr);
        }
    }
    return messages.errorCount() == 0;
}

void SimulatorModel::setBufferLimits() {
    uint64_t nb = m_boolData.getNumSignals();
    uint64_t ni = m_intData.getNumSignals();
    uint64_t nr = m_realData.getNumSignals();
    if (!m_running) {
        // During start the buffers are not dimensioned yet: count from the signals.
        nb = ni = nr = 0;
        for (const SignalInfo& info : m_info) {
            nb += info.type == typeBool;
            ni += info.type == typeInt;
            nr += info.type == typeReal;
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

    m_node = prepareFlatNode(top, messages, IdentityRemoval::Keep, Scalarization::Split);
    if (!m_node) {
        return false;
    }
    if (!checkNode(top, messages)) {
        return false;
    }

    const std::size_t count = m_node->getVariableCount();
    m_info.resize(count);
    for (std::size_t v = 0; v < count; ++v) {
        const Variable& variable = *m_node->getVariable(v);
        SignalInfo& info = m_info[v];
        info.fullName = variable.getName();
        const std::size_t slash = info.fullName.rfind('/');
        info.leafStart = slash == std::string::npos ? 0 : slash + 1;
        info.type = typeCode(variable.getType());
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
        m_firstByLeafName.emplace(info.fullName.substr(info.leafStart), int32_t(v));
    }
    m_limitWarned.assign(count, false);

    setBufferLimits();
    const uint32_t nb = uint32_t(m_node->countVariables("bool", allVariableKinds));
    const uint32_t ni = uint32_t(m_node->countVariables("int", allVariableKinds));
    const uint32_t nr = uint32_t(m_node->countVariables("real", allVariableKinds));
    m_boolData.setDimensions(nb, 1024);
    m_intData.setDimensions(ni, 1024);
    m_realData.setDimensions(nr, 1024);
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
        messages.addError(
            8003,
            "Node " + m_node->getName() +
                " contains unassigned variables. If not, this is an internal error that should be "
                "reported.",
            &top, nullptr, nullptr);
        return false;
    }
    m_operations.assign(count, SimulatorOperation());
    m_signals.assign(count, SimulatorSignalEntry());
    m_signalOfOperation.assign(count, -1);
    for (std::size_t v = 0; v < count; ++v) {
        m_signals[v].type = m_info[v].type;
    }
    for (std::size_t k = 0; k < count; ++k) {
        compileEquation(k);
    }
    for (std::size_t v = 0; v < count; ++v) {
        if (m_signals[v].type == 0) {
            throw internalError("SimulatorModel::start()", "Variable is not primitive.");
        }
    }

    m_instantCount = 1;
    m_boolData.setCount(1);
    m_intData.setCount(1);
    m_realData.setCount(1);
    m_running = true;
    cleanup.done = true;
    return true;
}

void SimulatorModel::compileEquation(std::size_t k) {
    SimulatorOperation op;
    Variable* written = nullptr;
    if (k < m_inputCount) {
        written = m_node->getInput(k);
        const std::string& type = written->getType();
        op.destination = written->getTypeSlot();
        switch (typeCode(type)) {
        case typeBool:
            op.code = SOP_VALUE_BOOL;
            break;
        case typeInt:
            op.code = SOP_VALUE_INT;
            break;
        case typeReal:
            op.code = SOP_VALUE_REAL;
            break;
        default:
            throw internalError("SimulatorModel::compileEquation()", "Illegal type " + type + ".");
        }
        if (m_node->getVariableIndex(written->getName()) >= m_node->getVariableCount()) {
            throw internalError("SimulatorModel::compileEquation()",
                                "Input " + std::string(written->getName()) + " not found.");
        }
    } else {
        Equation& equation = *m_node->getEquation(k - m_inputCount);
        Variable* inputs[3] = {equation.getVariable("i0"), equation.getVariable("i1"),
                               equation.getVariable("i2")};
        written = equation.getVariable("o");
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
    const std::size_t index = m_node->getVariableIndex(written->getName());
    if (index >= m_node->getVariableCount()) {
        throw internalError("SimulatorModel::compileEquation()",
                            "Variable " + std::string(written->getName()) + " not found.");
    }
    m_operations[k] = op;
    m_signals[index].operationIndex = int32_t(k);
    m_signalOfOperation[k] = int32_t(index);
}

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
    while (m_instantCount < target) {
        computeInstant();
        // All three grow before any advances, so that a refused growth leaves them in step.
        m_boolData.reserveNextRow();
        m_intData.reserveNextRow();
        m_realData.reserveNextRow();
        m_boolData.advance();
        m_intData.advance();
        m_realData.advance();
        ++m_instantCount;
    }
}

void SimulatorModel::computeInstant() {
    Fault fault;
    std::feclearexcept(FE_ALL_EXCEPT);
    const std::size_t end = m_operations.size();
    const std::size_t caught = execute(0, end, fault);
    if (!std::fetestexcept(faultFlags) && caught == end) {
        return;
    }
    // Replay one operation at a time: the first that raises a flag, or
    // whose fault was caught, is the culprit.
    for (std::size_t k = 0; k < end; ++k) {
        std::feclearexcept(FE_ALL_EXCEPT);
        Fault replayed;
        if (execute(k, k + 1, replayed) == k) {
            throwMathError(k, replayed.text);
        }
        const int flags = std::fetestexcept(faultFlags);
        if (flags) {
            throwMathError(k, flagFault(flags));
        }
    }
}

void SimulatorModel::throwMathError(std::size_t operation, const char* fault) const {
    const int32_t signal = m_signalOfOperation[operation];
    const std::string name = signal < 0 ? "<unknown>" : m_info[signal].fullName;
    throw ApplicationException("Math error at instant " + toString(m_instantCount - 1) + " for variable " +
                               name + ": " + fault);
}

std::size_t SimulatorModel::execute(std::size_t begin, std::size_t end, Fault& fault) {
    bool* const b = m_boolData.getCurrentRow();
    int32_t* const iv = m_intData.getCurrentRow();
    float* const r = m_realData.getCurrentRow();
    // The previous row; only previous-value operations read it, and only
    // from the second instant on, when it exists.
    const bool* const pb = b ? b - m_boolData.getNumSignals() : nullptr;
    const int32_t* const pi = iv ? iv - m_intData.getNumSignals() : nullptr;
    const float* const pr = r ? r - m_realData.getNumSignals() : nullptr;
    const bool first = m_instantCount <= 1;
    const SimulatorOperation* const ops = m_operations.data();

    for (std::size_t k = begin; k < end; ++k) {
        const SimulatorOperation& op = ops[k];
        const int32_t d = op.destination;
        switch (op.code) {
        case SOP_INT_TO_BOOL:
            b[d] = iv[op.src1] != 0;
            break;
        case SOP_REAL_TO_BOOL:
            b[d] = r[op.src1] != 0.0f;
            break;
        case SOP_BOOL_TO_INT:
            iv[d] = b[op.src1] ? 1 : 0;
            break;
        case SOP_REAL_TO_INT:
            if (!truncateToInt(r[op.src1], iv[d])) {
                fault.text = "Invalid floating point operation";
                return k;
            }
            break;
        case SOP_BOOL_TO_REAL:
            r[d] = b[op.src1] ? 1.0f : 0.0f;
            break;
        case SOP_INT_TO_REAL:
            r[d] = static_cast<float>(iv[op.src1]);
            break;
        case SOP_IF_BOOL:
            b[d] = b[op.condition] ? b[op.src2] : b[op.src1];
            break;
        case SOP_IF_INT:
            iv[d] = b[op.condition] ? iv[op.src2] : iv[op.src1];
            break;
        case SOP_IF_REAL:
            r[d] = b[op.condition] ? r[op.src2] : r[op.src1];
            break;
        case SOP_NOT:
            b[d] = !b[op.src1];
            break;
        case SOP_AND:
            b[d] = b[op.src1] && b[op.src2];
            break;
        case SOP_OR:
            b[d] = b[op.src1] || b[op.src2];
            break;
        case SOP_XOR:
            b[d] = b[op.src1] != b[op.src2];
            break;
        case SOP_ADD_INT:
            iv[d] = wrap(uint32_t(iv[op.src1]) + uint32_t(iv[op.src2]));
            break;
        case SOP_ADD_REAL:
            r[d] = r[op.src1] + r[op.src2];
            break;
        case SOP_SUB_INT:
            iv[d] = wrap(uint32_t(iv[op.src1]) - uint32_t(iv[op.src2]));
            break;
        case SOP_SUB_REAL:
            r[d] = r[op.src1] - r[op.src2];
            break;
        case SOP_MULT_INT:
            iv[d] = wrap(uint32_t(iv[op.src1]) * uint32_t(iv[op.src2]));
            break;
        case SOP_MULT_REAL:
            r[d] = r[op.src1] * r[op.src2];
            break;
        case SOP_DIV_INT:
        case SOP_MOD_INT: {
            const int32_t x = iv[op.src1];
            const int32_t y = iv[op.src2];
            if (y == 0) {
                fault.text = "Division by zero";
                return k;
            }
            if (y == -1) {
                // −2147483648 / −1 does not fit; its remainder is 0.
                if (op.code == SOP_DIV_INT && x == INT32_MIN) {
                    fault.text = "Integer overflow";
                    return k;
                }
                iv[d] = op.code == SOP_DIV_INT ? wrap(0u - uint32_t(x)) : 0;
            } else {
                iv[d] = op.code == SOP_DIV_INT ? x / y : x % y;
            }
            break;
        }
        case SOP_DIV_REAL:
            r[d] = r[op.src1] / r[op.src2];
            break;
        case SOP_MOD_REAL: {
            const float y = r[op.src2];
            r[d] = y == 0.0f ? 0.0f : std::fmod(r[op.src1], y);
            break;
        }
        case SOP_SQRT: {
            const float x = r[op.src1];
            if (x < 0.0f) {
                fault.text = "sqrt";
                return k;
            }
            r[d] = std::sqrt(x);
            break;
        }
        case SOP_LEFTSHIFT:
            iv[d] = wrap(uint32_t(iv[op.src1]) << (uint32_t(iv[op.src2]) & 31u));
            break;
        case SOP_RIGHTSHIFT:
            iv[d] = iv[op.src1] >> (uint32_t(iv[op.src2]) & 31u);
            break;
        case SOP_LESS_INT:
            b[d] = iv[op.src1] < iv[op.src2];
            break;
        case SOP_LESS_REAL:
            b[d] = std::isless(r[op.src1], r[op.src2]);
            break;
        case SOP_LESSEQUAL_INT:
            b[d] = iv[op.src1] <= iv[op.src2];
            break;
        case SOP_LESSEQUAL_REAL:
            b[d] = std::islessequal(r[op.src1], r[op.src2]);
            break;
        case SOP_EQUAL_INT:
            b[d] = iv[op.src1] == iv[op.src2];
            break;
        case SOP_EQUAL_REAL:
            b[d] = r[op.src1] == r[op.src2];
            break;
        case SOP_NOTEQUAL_INT:
            b[d] = iv[op.src1] != iv[op.src2];
            break;
        case SOP_NOTEQUAL_REAL:
            b[d] = r[op.src1] != r[op.src2];
            break;
        case SOP_GREATER_INT:
            b[d] = iv[op.src1] > iv[op.src2];
            break;
        case SOP_GREATER_REAL:
            b[d] = std::isgreater(r[op.src1], r[op.src2]);
            break;
        case SOP_GREATEREQUAL_INT:
            b[d] = iv[op.src1] >= iv[op.src2];
            break;
        case SOP_GREATEREQUAL_REAL:
            b[d] = std::isgreaterequal(r[op.src1], r[op.src2]);
            break;
        case SOP_GAIN_INT:
            iv[d] = wrap(uint32_t(iv[op.src1]) * op.immediate);
            break;
        case SOP_GAIN_REAL:
            r[d] = bitsFloat(op.immediate) * r[op.src1];
            break;
        case SOP_IDENTITY_BOOL:
            b[d] = b[op.src1];
            break;
        case SOP_IDENTITY_INT:
            iv[d] = iv[op.src1];
            break;
        case SOP_IDENTITY_REAL:
            r[d] = r[op.src1];
            break;
        case SOP_VALUE_BOOL:
            b[d] = op.immediate != 0;
            break;
        case SOP_VALUE_INT:
            iv[d] = int32_t(op.immediate);
            break;
        case SOP_VALUE_REAL:
            r[d] = bitsFloat(op.immediate);
            break;
        case SOP_REFERENCE_BOOL:
        case SOP_REFERENCE_INT:
        case SOP_REFERENCE_REAL: {
            const DatafileModel* model = m_modelManager ? m_modelManager->getModel(op.immediate) : nullptr;
            if (!model) {
                throw ApplicationException("Model no longer exists.");
            }
            const float value = model->referenceValue(ModelManager::getSignalIndex(op.immediate),
                                                      int64_t(m_instantCount) - 1);
            if (op.code == SOP_REFERENCE_BOOL) {
                b[d] = value != 0.0f;
            } else if (op.code == SOP_REFERENCE_REAL) {
                r[d] = value;
            } else if (!truncateToInt(value, iv[d])) {
                fault.text = "Invalid floating point operation";
                return k;
            }
            break;
        }
        case SOP_PRE_BOOL:
            b[d] = first ? op.immediate != 0 : pb[op.src1];
            break;
        case SOP_PRE_INT:
            iv[d] = first ? int32_t(op.immediate) : pi[op.src1];
            break;
        case SOP_PRE_REAL:
            r[d] = first ? bitsFloat(op.immediate) : pr[op.src1];
            break;
        case SOP_FOLLOWEDBY_BOOL:
            b[d] = first ? b[op.src1] : b[op.src2];
            break;
        case SOP_FOLLOWEDBY_INT:
            iv[d] = first ? iv[op.src1] : iv[op.src2];
            break;
        case SOP_FOLLOWEDBY_REAL:
            r[d] = first ? r[op.src1] : r[op.src2];
            break;
        case SOP_SIN:
        case SOP_COS:
        case SOP_TAN: {
            const double x = r[op.src1];
            if (std::fabs(x) >= trigLimit) {
                fault.text = op.code == SOP_SIN ? "sin" : op.code == SOP_COS ? "cos" : "tan";
                return k;
            }
            r[d] = static_cast<float>(op.code == SOP_SIN   ? std::sin(x)
                                      : op.code == SOP_COS ? std::cos(x)
                                                           : std::tan(x));
            break;
        }
        case SOP_ARCTAN:
            r[d] = static_cast<float>(std::atan(double(r[op.src1])));
            break;
        case SOP_ARCTAN2:
            r[d] = static_cast<float>(std::atan2(double(r[op.src1]), double(r[op.src2])));
            break;
        case SOP_LN: {
            const double x = r[op.src1];
            if (x <= 0.0) {
                fault.text = "log";
                return k;
            }
            r[d] = static_cast<float>(std::log(x));
            break;
        }
        case SOP_EXP: {
            const double x = r[op.src1];
            if (x >= 709.78 || x <= -708.40) {
                fault.text = "exp";
                return k;
            }
            r[d] = static_cast<float>(std::exp(x));
            break;
        }
        case SOP_POW: {
            const double x = r[op.src1];
            const double y = r[op.src2];
            const double result = std::pow(x, y);
            if (powFails(x, y, result)) {
                fault.text = "pow";
                return k;
            }
            r[d] = static_cast<float>(result);
            break;
        }
        default:
            throw internalError("SimulatorModel::runUntil()", "Unknown simulator operation.");
        }
    }
    return end;
}

void SimulatorModel::recomputeLastInstant() {
    if (m_instantCount < 2) {
        return;
    }
    --m_instantCount;
    m_boolData.setCount(m_instantCount);
    m_intData.setCount(m_instantCount);
    m_realData.setCount(m_instantCount);
    run(1);
}

void SimulatorModel::recomputeOrRestore(int32_t i, const SimulatorOperation& previous,
                                        const RowSnapshot& before) {
    const uint32_t rows = m_instantCount;
    try {
        recomputeLastInstant();
    } catch (...) {
        m_operations[m_signals[i].operationIndex] = previous;
        m_instantCount = rows;
        m_boolData.setCount(rows);
        m_intData.setCount(rows);
        m_realData.setCount(rows);
        before.restore(*this);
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
        switch (entry.type) {
        case typeBool: {
            const bool value = !(text == "0" || text == "false");
            op.code = SOP_VALUE_BOOL;
            op.immediate = value;
            m_boolData.getRow(row)[reg] = value;
            break;
        }
        case typeInt: {
            const int32_t value = readInteger(text);
            op.code = SOP_VALUE_INT;
            op.immediate = uint32_t(value);
            m_intData.getRow(row)[reg] = value;
            break;
        }
        case typeReal: {
            const float value = static_cast<float>(parseReal(text));
            op.code = SOP_VALUE_REAL;
            op.immediate = floatBits(value);
            m_realData.getRow(row)[reg] = value;
            break;
        }
        default:
            return false;
        }
    } else {
        if (!m_modelManager) {
            throw internalError("SimulatorModel::force()", "No model manager.");
        }
        const int32_t code = entry.type == typeBool   ? SOP_REFERENCE_BOOL
                             : entry.type == typeInt  ? SOP_REFERENCE_INT
                             : entry.type == typeReal ? SOP_REFERENCE_REAL
                                                      : 0;
        if (code == 0) {
            return false;
        }
        op.immediate = m_modelManager->resolve(text);
        op.code = code;
    }
    m_operations[entry.operationIndex] = op;
    recomputeOrRestore(i, previous, before);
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
    recomputeOrRestore(i, previous, before);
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

std::string SimulatorModel::getPath(int32_t i) const {
    const SignalInfo& info = m_info[i];
    return info.leafStart == 0 ? std::string("/") : "/" + info.fullName.substr(0, info.leafStart);
}

int32_t SimulatorModel::getKind(int32_t i) const {
    if (m_info[i].kind < 0) {
        throw internalError("SimulatorModel::getKind()", "Illegal kind.");
    }
    return m_info[i].kind;
}

std::string SimulatorModel::getName(int32_t i) const {
    return m_info[i].fullName.substr(m_info[i].leafStart);
}

std::string SimulatorModel::getFullName(int32_t i) const {
    return m_info[i].fullName;
}

std::string SimulatorModel::getType(int32_t i) const {
    switch (m_info[i].type) {
    case typeBool:
        return "bool";
    case typeInt:
        return "int";
    case typeReal:
        return "real";
    default:
        return "";
    }
}

std::string SimulatorModel::getValue(int32_t i) const {
    if (m_info.empty()) {
        return "";
    }
    return getValueAt(i, int32_t(lastComputedRow()) - 1);
}

int32_t SimulatorModel::getInstantCount() const {
    return m_instantCount == 0 ? 0 : int32_t(m_instantCount - 1);
}

std::string SimulatorModel::getValueAt(int32_t i, int32_t n) const {
    const SignalInfo& info = m_info[i];
    const uint32_t row = uint32_t(n + 1);
    switch (info.type) {
    case typeBool:
        return m_boolData.getRow(row)[info.reg] ? "1" : "0";
    case typeInt:
        return toString(m_intData.getRow(row)[info.reg]);
    case typeReal:
        return toString(m_realData.getRow(row)[info.reg]);
    default:
        return "???";
    }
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
        Log::warning(m_info[i].fullName +
                     (low ? " limited to -1e37 at instant " : " limited to 1e37 at instant ") +
                     toString(instant) + ".");
    }
    return low ? -floatLimit : floatLimit;
}

float SimulatorModel::getFloatValueAt(int32_t i, int32_t n) const {
    if (m_info.empty()) {
        return 0.0f;
    }
    const SignalInfo& info = m_info[i];
    const uint32_t row = uint32_t(n + 1);
    switch (info.type) {
    case typeBool:
        return m_boolData.getRow(row)[info.reg] ? 1.0f : 0.0f;
    case typeInt:
        return static_cast<float>(m_intData.getRow(row)[info.reg]);
    case typeReal:
        return limited(i, m_realData.getRow(row)[info.reg], n);
    default:
        return 0.0f;
    }
}

void SimulatorModel::getFloatValues(int32_t i, int32_t first, std::span<float> out) const {
    if (m_info.empty()) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    const SignalInfo& info = m_info[i];
    const std::size_t row = std::size_t(first) + 1;
    switch (info.type) {
    case typeBool: {
        const std::size_t stride = m_boolData.getNumSignals();
        const bool* p = m_boolData.getData() + row * stride + info.reg;
        for (std::size_t k = 0; k < out.size(); ++k, p += stride) {
            out[k] = *p ? 1.0f : 0.0f;
        }
        break;
    }
    case typeInt: {
        const std::size_t stride = m_intData.getNumSignals();
        const int32_t* p = m_intData.getData() + row * stride + info.reg;
        for (std::size_t k = 0; k < out.size(); ++k, p += stride) {
            out[k] = static_cast<float>(*p);
        }
        break;
    }
    case typeReal: {
        const std::size_t stride = m_realData.getNumSignals();
        const float* p = m_realData.getData() + row * stride + info.reg;
        for (std::size_t k = 0; k < out.size(); ++k, p += stride) {
            out[k] = limited(i, *p, first + int32_t(k));
        }
        break;
    }
    default:
        std::fill(out.begin(), out.end(), 0.0f);
    }
}

int32_t SimulatorModel::findSignal(const std::string& name) const {
    const auto found = m_firstByLeafName.find(name);
    return found == m_firstByLeafName.end() ? -1 : found->second;
}
