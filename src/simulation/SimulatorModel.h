#pragma once
/// The running simulation: a compiled top-level node flattened, split into
/// scalars, ordered and translated into a flat table of typed operations,
/// executed once per instant over the current rows of three sample buffers
/// (bool, int, real) that keep the whole history. It is the dynamic
/// `SignalsModel` that the signals tab and schematic probes read and force.
///
/// Registers: every signal has a column (its register) in the buffer of its
/// type, numbered per type with inputs first, then outputs, locals and
/// hidden signals. Row 0 of each buffer is the initial row (all zero, and the
/// start values of previous-value operations); instant k is row k + 1. The
/// operation table holds one entry per input (a value operation, so inputs
/// read 0 until forced) and then one per equation in evaluation order, so a
/// computed row is complete.
///
/// Example: `node n(x : int) returns (y : int); let y = 0 -> pre(y) + x; tel`
/// with x forced to 2 gives y = 0, 2, 4, ... at instants 0, 1, 2.
///
/// Arithmetic faults never reach the processor: integer division and
/// remainder by zero and −2147483648 / −1 are checked before the operation,
/// the mathematical functions check their arguments, and the real
/// operations are watched through the floating-point exception flags once
/// per instant; when one is raised the instant is replayed operation by
/// operation to name the culprit in "Math error at instant N for variable
/// NAME: FAULT". A failed instant is not counted.
///
/// Speed: the operation table is translated into a compact program, one
/// instruction per operation, in an order that keeps operations of one kind
/// together wherever their data allows (OperationSchedule.h), so that the
/// jump each instruction ends in goes where the processor expects. It runs
/// over register files of its own, small enough to stay in the cache; a
/// computed instant is copied into the history in one piece per type. The
/// translation is redone lazily after any operation changed. When an
/// instant fails, it is run again in the table's own order, which alone
/// decides what is reported.
///
/// Memory: the history is held to the option's byte budget, shared by the
/// three buffers in proportion to their row widths. A start takes 1024 rows,
/// or the fewer the budget holds (a model too wide for 1024 rows still runs
/// what its budget holds), and the rows double as instants come, the last
/// growth taking what still fits. A start keeps the arrays of the history
/// before it, so that a long simulation run again writes pages it has
/// already touched. A long run into fresh memory has its pages committed on
/// other cores ahead of it (HistoryPrefaulter.h), so that the first run
/// costs little more.
///
/// Lifecycle: stopped after construction; `start` makes it running with the
/// initial row in place; `run` appends instants; forcing changes one
/// operation and computes the last instant again. After `stop` the model no
/// longer runs or accepts forcing, but keeps its signals and their history
/// readable until the next start, so that views go on showing the last
/// values. A start that fails leaves nothing of what it built.

#include "compiler/ScalarType.h"
#include "simulation/SignalsData.h"
#include "simulation/SignalsModel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CompilerMessages;
class DatafileModel;
class ModelManager;
class Node;
class Options;
class Variable;

/// One entry of the operation table. `code` is a `SimpleOperation`; the
/// register fields index the current (or previous) row of the buffer their
/// operand's type selects; `immediate` holds the bits of an int, a float, a
/// bool (0 or 1), a data-file reference, or a previous-value operation's
/// start value, as the code requires.
struct SimulatorOperation {
    int32_t code = 0;
    int32_t src1 = 0;      ///< register of "i0"
    int32_t src2 = 0;      ///< register of "i1"
    int32_t condition = 0; ///< register of "i2"
    int32_t destination = 0;
    uint32_t immediate = 0;
};

/// One signal of the simulation: its type, the operation that writes it and
/// whether it is forced.
struct SimulatorSignalEntry {
    ScalarType type = ScalarType::None;
    int32_t operationIndex = 0;
    bool forced = false;
};

class SimulatorModel : public SignalsModel {
public:
    SimulatorModel();
    ~SimulatorModel() override;
    SimulatorModel(const SimulatorModel&) = delete;
    SimulatorModel& operator=(const SimulatorModel&) = delete;

    void setOptions(Options* options) { m_options = options; }
    void setModelManager(ModelManager* manager) { m_modelManager = manager; }
    bool isRunning() const { return m_running; }
    float getSampleTime() const { return m_sampleTime; }

    /// Prepares a private copy of `top` and makes the simulation run with no
    /// instant computed. False after set-up errors (8001 to 8004 and those of
    /// the passes), which are in `messages`; "No signals to simulate." and the
    /// buffer messages are thrown.
    bool start(Node& top, float sampleTime, CompilerMessages& messages);
    void stop();
    /// Computes n more instants.
    void run(int32_t n);
    /// Computes instants until `instantCount` (rows in use, initial row included) reaches the target.
    void runUntil(uint32_t target);
    /// Computes the last computed instant again with the current operations.
    void recomputeLastInstant();
    /// (Re)builds operation k from input k or equation k − inputs.
    void compileEquation(std::size_t k);
    /// New byte limits from the options while running; the arrays keep their size.
    void updateBufferLimits();

    /// Rows in use, the initial row included.
    uint32_t getRowCount() const { return m_instantCount; }
    const std::vector<SimulatorOperation>& getOperations() const { return m_operations; }
    /// The signal whose operation caused the latest math error (its text
    /// names what the user wrote, which may be another signal); −1 before any.
    int32_t getFaultSignal() const { return m_faultSignal; }

    // ---- SignalsModel ----
    bool isDynamic() const override { return true; }
    bool hasInstants() const override { return true; }
    int32_t getSignalCount() const override { return int32_t(m_info.size()); }
    std::string getPath(int32_t i) const override;
    int32_t getKind(int32_t i) const override;
    std::string getName(int32_t i) const override;
    std::string getFullName(int32_t i) const override;
    ScalarType getType(int32_t i) const override;
    std::string getValue(int32_t i) const override;
    std::string getExactValue(int32_t i) const override;
    int32_t getInstantCount() const override;
    std::string getValueAt(int32_t i, int32_t n) const override;
    float getFloatValueAt(int32_t i, int32_t n) const override;
    float getHeldValueAt(int32_t i, int32_t n) const override;
    void getFloatValues(int32_t i, int32_t first, std::span<float> out) const override;
    bool force(int32_t i, const std::string& text) override;
    bool unforce(int32_t i) override;
    bool isForced(int32_t i) const override;
    int32_t findSignal(const std::string& name) const override;

private:
    /// What views read of a signal; kept after stop.
    struct SignalInfo {
        std::string leaf;    ///< the name after the signal's folder
        uint32_t folder = 0; ///< in `m_folders`
        ScalarType type = ScalarType::None;
        int32_t kind = 0; ///< signals-model kind code, −1 for a kind it has none for
        int32_t reg = 0;
    };
    struct Instruction;
    class RowSnapshot;

    /// Everything of a start and of the history; nothing left running.
    void reset();
    bool checkNode(const Node& top, CompilerMessages& messages);
    /// The signal's index in the node copy; the signal count when it is none of its signals.
    std::size_t indexInNode(const Variable& variable) const;
    /// Sets the byte limits from the option; the rows the budget holds.
    uint64_t setBufferLimits();
    /// Runs the program from `pc` up to its end instruction over the register
    /// files; the text of a fault it caught before it happened, else null.
    const char* execute(const Instruction* pc);
    /// Computes the instant into the register files; throws on a fault.
    void computeInstant();
    /// Moves the current rows of the history to row `rows` (the instant count).
    void setRowCount(uint32_t rows);
    /// Translates the operation table into the program when it changed.
    void translate();
    /// One operation as a plain instruction of its own.
    static Instruction lower(const SimulatorOperation& op);
    /// The data file a reference reads, null when it is no longer loaded.
    const DatafileModel* referencedModel(uint32_t reference) const;
    /// The value a reference reads at the instant being computed.
    float referenceValue(const DatafileModel& model, uint32_t reference) const;
    /// Sets operation k, to be translated before the next instant.
    void setOperation(std::size_t k, const SimulatorOperation& op);
    [[noreturn]] void throwMathError(std::size_t operation, const char* fault) const;
    /// Applies a changed operation of signal i: recomputes the last instant,
    /// and when that fails puts back the operation, the instant count and the
    /// last row as `before` holds it, and adds `undone` as a line of its own
    /// to the error, which says so.
    void recomputeOrRestore(int32_t i, const SimulatorOperation& previous, const RowSnapshot& before,
                            const char* undone);
    /// The row written last, or the initial row before the first instant.
    uint32_t lastComputedRow() const { return m_instantCount == 0 ? 0 : m_instantCount - 1; }
    float realAt(int32_t i, uint32_t row) const;
    float limited(int32_t i, float value, int32_t instant) const;

    std::unique_ptr<Node> m_node;
    uint32_t m_instantCount = 0;
    SignalsData<bool> m_boolData;
    SignalsData<int32_t> m_intData;
    SignalsData<float> m_realData;
    std::vector<SimulatorOperation> m_operations;
    std::vector<SimulatorSignalEntry> m_signals;
    /// The operation table translated for running, ended by an end instruction.
    std::vector<Instruction> m_program;
    bool m_translated = false;
    /// Register files, one per type, in two sets: the instant being computed
    /// goes into one while the other holds the instant before it, which
    /// previous-value operations then read from there instead of from the
    /// history (which the copies pass by the cache).
    struct RegisterFiles {
        std::unique_ptr<bool[]> bools;
        std::unique_ptr<int32_t[]> ints;
        std::unique_ptr<float[]> reals;
    };
    RegisterFiles m_registers[2];
    int m_computing = 0; ///< the set the instant is computed in
    /// The other set holds the history's last computed row exactly; false
    /// after anything that may have changed that row or the instant count.
    bool m_previousInRegisters = false;
    bool m_running = false;
    float m_sampleTime = 0.001f;
    Options* m_options = nullptr;
    ModelManager* m_modelManager = nullptr;

    std::size_t m_inputCount = 0;
    std::vector<SignalInfo> m_info;
    /// The folders of the signals' names as a tree: folder 0 is the top, "/",
    /// and every other one is its parent's folder and one name. A full name
    /// repeats the names of every call that leads to it, so that a chain of
    /// calls D deep would hold its names' folders D times over as text.
    struct Folder {
        uint32_t parent = 0;
        std::string name;
    };
    std::vector<Folder> m_folders;
    /// `folder`'s path from the top, each name followed by "/", appended to `text`.
    void appendFolder(std::string& text, uint32_t folder) const;
    /// For each operation, the signal it writes (−1 for none).
    std::vector<int32_t> m_signalOfOperation;
    /// Leaf name -> lowest signal of that name.
    std::unordered_map<std::string, int32_t> m_firstByLeafName;
    /// Signals whose reals were limited to ±1e37 once already (one warning each per simulation).
    mutable std::vector<bool> m_limitWarned;
    mutable int32_t m_faultSignal = -1;
};
