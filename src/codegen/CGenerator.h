#pragma once
/// The code generator displayed as "C/C++/Java": writes the top-level node as
/// C, C++, Java or C# source through a user template.
///
/// The generated program keeps every signal of the flattened node in one of
/// three arrays, `b` (bool), `i` (int) and `r` (real). A signal's cell is its
/// array letter and its place among the signals of its type, counted by kind
/// (inputs, outputs, locals, hidden, constants, state) and within a kind in
/// the node's order. For inputs a, b : real, output y : real and local s : real
/// the cells are r[0], r[1], r[2], r[3]. Every Pre equation gets a state
/// signal named like the equation, with the type of its input, placed last.
///
/// Each equation is one assignment with one operator:
///
///     initial        r[4] = 0;                 (state signal p of "p = 0 -> pre(y)")
///     output update  r[2] = r[0] + r[1];       /* y = a + b; */
///                    r[3] = r[4];              /* s = p; */
///     state update   r[4] = r[2];              /* p = y; */
///
/// int statements have a defined result in C and C++ without special
/// compiler flags: + - * (Gain and unary minus too) and << go through
/// unsigned 32-bit arithmetic and wrap, shift counts are masked to 0..31, a
/// division or remainder by 0 gives 0 and -2147483648 / -1 gives
/// -2147483648; int() of a real keeps the low 32 bits of its 64-bit
/// truncation (0 for NaN and beyond 2^63), and a real remainder by 0 is 0:
///
///     i[2] = (int32_t)((uint32_t)i[0] + (uint32_t)i[1]);
///     i[2] = (i[1] == 0 ? 0 : i[1] == -1 ? (int32_t)(0u - (uint32_t)i[0]) : i[0] / i[1]);
///
/// A form that is defined as it stands keeps it (a division by the constant
/// 3, a right shift by a constant count).
///
/// With Java syntax a few forms change so that Java accepts them: a real
/// constant gets "f", a bool constant reads true or false, conversions from
/// bool use "?:", the maths functions go through Math with a float cast. A
/// constant is written in the type of the operand it meets: the other side
/// of a comparison, the branches of an if.
///
/// A Java method holds at most 64 KB of code, some thousand statements. So
/// with Java syntax, in a template that holds "%JAVA_DECLARATIONS%" (where a
/// class declares its members), a statement block of more than
/// `javaPartThreshold` statements is written as parts: nested classes in
/// place of that key, each with methods of `javaPartStatements` statements
/// and a `run` method that calls them in order, and in place of the block
/// one call of each class's `run`. The parts read and write the class's
/// arrays, which are static as in the shipped template, in the block's order:
///
///     static final class QuentaOutputUpdate1 {      (at %JAVA_DECLARATIONS%)
///         static void run() { part1(); part2(); ... }
///         static void part1() {
///             r[2] = r[0] + r[1];      /* y = a + b; */
///             ...
///     QuentaOutputUpdate1.run();                    (at %OUTPUT_UPDATE_EQUATIONS%)
///
/// Each class has a constant pool of its own, so no count of statements
/// reaches the 65,535 entries of one class. Smaller blocks, and every block
/// of a template without that key, stay one statement a line.
///
/// The names of the signals are one constant each in the class that holds
/// them. A template with Java syntax that holds both "%JAVA_DECLARATIONS%"
/// and the conditional "%IF_JAVA_NAMES_IN_PARTS%" gets, for more than
/// `javaNamesPerClass` signals, the names in nested classes of that many
/// each, as values of an annotation the generator declares, and a class
/// that gathers them in array order; the name keys then write no lines,
/// "%IF_JAVA_NAMES_IN_PARTS%" keeps its line and
/// "%IF_JAVA_NAMES_IN_ONE_CLASS%" drops its own:
///
///     @QuentaNamePart({                             (at %JAVA_DECLARATIONS%)
///         "cnt",
///         ...
///     })
///     static final class QuentaNames1 {
///     }
///     ...
///     static final class QuentaNames {
///         static String[] all() { ... QuentaNames1, QuentaNames2, ... }
///     }
///
/// With fewer names, and in every other template, the name keys write every
/// name and "%IF_JAVA_NAMES_IN_PARTS%" drops its line.
///
/// A C or C++ compiler's time at -O2 grows faster than the size of a
/// function. So without Java syntax, in a template that holds
/// "%C_DECLARATIONS%" or "%CPLUSPLUS_DECLARATIONS%" (after the headers, as
/// in the shipped templates), a statement block of more than
/// `cPartThreshold` statements is written as functions of `cPartStatements`
/// statements in place of the first of those keys, which take the arrays the
/// node has (declared later in the template) as parameters, and in place of
/// the block one call of each:
///
///     static void quentaOutputUpdate1(bool* b, int32_t* i, float* r) {
///         (void)b; (void)i; (void)r;                (at %C_DECLARATIONS%)
///         r[2] = r[0] + r[1];      /* y = a + b; */
///         ...
///     }
///     quentaOutputUpdate1(b, i, r);                 (at %OUTPUT_UPDATE_EQUATIONS%)
///
/// Smaller blocks, and every block of a template without those keys, stay
/// one statement a line.
///
/// A template without those keys still generates, but what it generates for
/// a large node may not build (javac) or build slowly (a C compiler): so
/// when a block the template writes is long enough for parts, or with Java
/// syntax the names are many enough for classes of their own, and the
/// template lacks a key that asks for them, a warning (4015) names the key
/// and what it would give, with the template's path as its place. A C#
/// template (one that holds "%CSHARP_DECLARATIONS%", or a template or output
/// named ".cs") is told nothing: C# holds long methods and any number of
/// names. A node below the limits never has its template searched for this.
///
/// Messages (errors; attached to the top-level node unless an equation is
/// named): 4001 template, 4002 output open, 4003 signal type, 4004 output
/// write, 4007 operation without a C form, 4008 formal not bound, 4010 unknown
/// key, 4012 Pre input not bound, 4013 "->"; warnings 4014 empty output and
/// 4015 missing part key. The output is written only when the list holds no
/// error.

#include "codegen/CGeneratorSettings.h"
#include "codegen/CodeTemplate.h"
#include "codegen/SettingsPageGenerator.h"
#include "compiler/CodeGenerator.h"
#include "compiler/ScalarType.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Equation;
class Node;
class Variable;

class CGenerator : public SettingsPageGenerator<CGeneratorSettings> {
public:
    /// Without a factory the generator keeps a panel without widgets of its own.
    explicit CGenerator(PanelFactory panelFactory = {});
    ~CGenerator() override;

    std::string getName() const override { return "C/C++/Java"; }
    bool generate(Node& top, CompilerMessages& messages) override;

    /// The cell of a signal of the latest run; a signal without one throws an internal error.
    const std::string& getCell(const std::string& name) const;
    static bool findKey(const std::string& line, std::string& key, std::size_t& position) {
        return findTemplateKey(line, key, position);
    }

    /// The output update statement of one equation ("o = value;"), or empty when it has none.
    std::string writeExpression(Equation& equation, bool commentForm);
    /// The operand text of one formal: a cell (a name in the comment form) or a constant.
    std::string writeBinding(Equation& equation, const std::string& formal, bool commentForm);

    static constexpr std::size_t javaPartThreshold = 500;
    /// Statements of one part method: small enough for the virtual machine to compile it (8,000 bytes).
    static constexpr std::size_t javaPartStatements = 100;
    /// Part methods of one part class.
    static constexpr std::size_t javaPartsPerClass = 20;
    /// Names of one class: each is a constant, and a class holds at most
    /// 65,535 with its own few (name, annotation, attributes).
    static constexpr std::size_t javaNamesPerClass = 50000;

    static constexpr std::size_t cPartThreshold = 500;
    /// Statements of one C function: the compiler's time per statement no longer grows at that size.
    static constexpr std::size_t cPartStatements = 200;

    /// Where the generator splits what it writes. No setting changes them:
    /// lower limits let a test cross them with a small node.
    struct PartLimits {
        std::size_t javaPartThreshold = CGenerator::javaPartThreshold;
        std::size_t javaPartStatements = CGenerator::javaPartStatements;
        std::size_t javaPartsPerClass = CGenerator::javaPartsPerClass;
        std::size_t javaNamesPerClass = CGenerator::javaNamesPerClass;
        std::size_t cPartThreshold = CGenerator::cPartThreshold;
        std::size_t cPartStatements = CGenerator::cPartStatements;
    };
    void setPartLimits(const PartLimits& limits) { m_limits = limits; }

private:
    /// The three statement blocks of the template.
    enum class StatementBlock { Initial, OutputUpdate, StateUpdate };
    using ItemSink = std::function<void(const std::string& item)>;

    /// Warns, with the template as the place, when the node is large enough
    /// to be written in parts and the template lacks a key that asks for them.
    void sayWhatTheTemplateLacks(Node& flat, TemplateRun& run) const;
    /// Adds the state signals and the cells; false when an error stops the run.
    void prepareSignals(Node& flat);
    TemplateKeyTable buildKeys(Node& flat);
    void writeNames(Node& flat, ScalarType type, int32_t expected, std::string& output,
                    const std::string& line, std::size_t position) const;
    void writeInitialEquations(Node& flat, std::string& output, const std::string& line,
                               std::size_t position);
    /// A statement block: its statements one a line, or the calls of its part classes.
    void writeStatementBlock(Node& flat, StatementBlock block, std::string& output, const std::string& line,
                             std::size_t position);
    /// The block items (statement, fill, comment) of a statement block, in order.
    void forEachItem(Node& flat, StatementBlock block, const ItemSink& sink);
    /// The number of part methods (or C functions) of a block; 0 when it is written one statement a line.
    std::size_t partMethodCount(Node& flat, StatementBlock block) const;
    /// The part classes of every block written in parts ("%JAVA_DECLARATIONS%").
    void writeJavaParts(Node& flat, std::string& output, const std::string& line, std::size_t position);
    /// The part functions of every C block written in parts ("%C_DECLARATIONS%", "%CPLUSPLUS_DECLARATIONS%").
    void writeCParts(Node& flat, std::string& output, const std::string& line, std::size_t position);
    /// The arrays the node has, as parameters ("bool* b, float* r") or as arguments ("b, r").
    std::string cArrays(Node& flat, bool declared) const;
    /// The name classes and their gathering class, when the names are written in parts.
    void writeJavaNameParts(Node& flat, const std::function<void(const std::string&)>& write) const;
    /// The signals of one type in cell order; an internal error when their count is not `expected`.
    std::vector<const Variable*> signalsInCellOrder(Node& flat, ScalarType type, int32_t expected) const;
    void writeOutputUpdateEquations(Node& flat, std::string& output, const std::string& line,
                                    std::size_t position);
    void writeStateUpdateEquations(Node& flat, std::string& output, const std::string& line,
                                   std::size_t position);
    /// The Pre statements: the state signal receives the operand of `formal`.
    void writeStateEquations(Node& flat, const std::string& formal, const ItemSink& sink);
    /// Statement, fill and comment as one block item.
    std::string blockItem(const std::string& statement, const std::string& comment) const;
    /// The type a constant on `formal` is written in with Java syntax; None to keep its text.
    ScalarType constantType(Equation& equation, const std::string& formal);

    std::unordered_map<std::string, std::string> m_cells;
    /// During a run: the cell of each signal of the flattened node, by position (none for an illegal type).
    std::vector<const std::string*> m_cellOfSignal;
    CompilerMessages* m_messages = nullptr;
    /// During a run: how long blocks are written, and the number of Pre equations.
    enum class PartForm { None, JavaClasses, CFunctions };
    PartForm m_partForm = PartForm::None;
    bool m_javaNameParts = false;
    bool m_partsWritten = false;
    PartLimits m_limits;
    std::size_t m_preCount = 0;
};
