#pragma once
/// The code generator displayed as "VHDL": writes the top-level node as the
/// body of a VHDL design through a user template. The template holds the
/// libraries, the entity and architecture frame, the clock and the reset;
/// the generator fills in what depends on the node: ports, signal and
/// component declarations, the maps between ports and internal signals, and
/// one statement per equation.
///
/// Every equation is one assignment. A previous value (Pre) becomes a
/// register: a signal named like the equation, written by three lists that
/// the template places (typically the reset branch and the clock edge of a
/// process):
///
///     initial        p <= 0;                   (register of "p = 0 -> pre(y)")
///     output update  y_1 <= add32(a_1, b);     -- y = add32(a, b);
///                    s <= p;                   -- s = p;
///     state update   p <= y_1;                 -- p = y;
///
/// Names: every signal gets a legal VHDL identifier, unique without regard
/// to letter case. Illegal characters (the "/" of flattened call paths among
/// them) become "_", runs of "_" become one, leading and trailing ones go,
/// a leading digit gets "x" before it; a reserved word or a name that the
/// template names (`isReservedWord`), a port's name or a name already given
/// gets the first free suffix "_1", "_2", ... Ports keep their names when
/// those are legal and free; the internal signal of port a is a_1. No name is
/// longer than 1,023 characters, the longest identifier GHDL analyses: a
/// longer one is cut to that length, and a suffix takes the place of the
/// end of a name it would make too long, so that names stay unique.
/// Components keep their entities' names, so that instances bind. The
/// mapping depends only on the node's signal order, and a declaration whose
/// name changed says the original name in its comment.
///
/// Constants are written in the type of the operand they meet: '1' for a
/// bool, (-4) for a negative int, to_float(2.5) for a real, with a legal
/// real literal (1.0e-07, never 1e-07).
///
/// Signals are declared with the simulator's start value, zero ('0', 0,
/// to_float(0.0)), so a simulation of the design starts where the
/// simulator's initial row does.
///
/// The integer operations are calls that the template's support package
/// supplies, so that they compute what the simulator does and never stop a
/// simulation: add32, sub32 and mul32 wrap at 32 bits (an int Gain, unary
/// minus too, is mul32 by the parameter read as a whole number), div0 and
/// rem0 give 0 for a zero divisor (also the real rem0; a division by a
/// constant other than 0 and -1 stays "/"), shift_left and shift_right take
/// the count modulo 32, trunc32 converts a real to int keeping the low 32 bits
/// of its truncation. An int becomes a real through to_float(real(a)), which
/// holds for every int. A real quotient is div32, which rounds a result
/// below the smallest normal single to nearest, ties to even, as the
/// simulator does (the float package's "/" rounds such a tie away from zero).
///
/// Arrays are not taken: a node with a signal of an array type (a port, a
/// local, a callee's signal) is refused at each such signal (4103), and one
/// that builds or takes apart an array at its first such expression (4107).
/// Written whole, an int or real array would need types of its own and a
/// bool array elementwise statements that no template's bench reads.
///
/// Messages (errors; attached to the top-level node unless an equation is
/// named): 4101 template, 4102 output open, 4103 array signal, 4104 output
/// write, 4107 operation without a VHDL form, 4108 formal not bound, 4109
/// frequency not positive, 4110 unknown key, 4112 Pre input not bound, 4113
/// "->". The output is written only when the list holds no error.

#include "codegen/CodeTemplate.h"
#include "codegen/SettingsPageGenerator.h"
#include "codegen/VhdlGeneratorSettings.h"
#include "compiler/CodeGenerator.h"
#include "compiler/ScalarType.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

class Equation;
class Node;

class VhdlGenerator : public SettingsPageGenerator<VhdlGeneratorSettings> {
public:
    /// Without a factory the generator keeps a panel without widgets of its own.
    explicit VhdlGenerator(PanelFactory panelFactory = {});
    ~VhdlGenerator() override;

    std::string getName() const override { return "VHDL"; }
    bool generate(Node& top, CompilerMessages& messages) override;

    /// "bool" std_logic, "int" integer, "real" float32, "bool^N" std_logic_vector(N-1 downto 0);
    /// any other type unchanged.
    static std::string typeName(const std::string& type);
    /// A name no generated signal, port or label takes, in any letter case: a
    /// reserved word of VHDL-2008, or a name that the generated text or the
    /// shipped test bench and its support package name where the generated
    /// declarations stand ("write", "line", "rising_edge", "add32", "quenta_row").
    static bool isReservedWord(const std::string& name);
    /// The name made a legal VHDL basic identifier ("sub/x" -> "sub_x", "3x" -> "x3x").
    static std::string legalName(const std::string& name);
    /// A port of a called node as the component and the port map name it: as
    /// its entity names it, changed only where that is a reserved word of VHDL.
    static std::string calledPortName(const std::string& port);
    /// A real value as a legal VHDL real literal: 2.5, 1.0e-07, -3.0.
    static std::string realLiteral(double value);

    /// The VHDL name of a signal (or a port's internal signal) of the latest
    /// run; a signal without one throws an internal error.
    const std::string& getMappedName(const std::string& signal) const;
    /// The VHDL name of a port of the latest run's top-level node.
    const std::string& getPortName(const std::string& port) const;
    /// The component name of a called native node of the latest run.
    const std::string& getMappedNodeName(const std::string& node) const;

    /// The output update statement of one equation ("o <= value;"), or empty when it has none.
    std::string writeEquation(Equation& equation, bool commentForm);
    /// The operand text of one formal: a VHDL name (the own name in the comment form) or a constant.
    std::string writeBinding(Equation& equation, const std::string& formal, bool commentForm);

private:
    /// Says the first array literal, concatenation, element or range; true when there is one.
    bool reportArrayOperation(Node& top, Node& flat);
    /// Says each signal of an array type, where it is declared; true when there is one.
    bool reportArraySignals(Node& flat);
    void addRegisters(Node& flat);
    void nameEverything(Node& flat);
    /// `name` made legal and free, and taken.
    std::string claimName(const std::string& name);
    TemplateKeyTable buildKeys(Node& flat);
    void writeTypedNames(Node& flat, ScalarType type, int kind, bool portNames, std::string& output,
                         const std::string& line, std::size_t position) const;
    void writePorts(Node& node, bool calledNode, std::string& output, const std::string& line,
                    std::size_t position) const;
    void writeSignalDeclarations(Node& flat, std::string& output, const std::string& line,
                                 std::size_t position) const;
    void writeComponents(Node& flat, std::string& output, const std::string& line, std::size_t position);
    void writeMap(Node& flat, bool inputs, std::string& output, const std::string& line,
                  std::size_t position) const;
    void writeRegisterEquations(Node& flat, const std::string& formal, std::string& output,
                                const std::string& line, std::size_t position);
    void writeOutputUpdateEquations(Node& flat, std::string& output, const std::string& line,
                                    std::size_t position);
    void writeInstance(Equation& equation, std::string& output, const std::string& line,
                       std::size_t position);
    /// Statement, fill and comment as one block item.
    std::string blockItem(const std::string& statement, const std::string& comment) const;
    /// The type a constant on `formal` is written in: the type text of the operand it meets.
    std::string constantType(Equation& equation, const std::string& formal);
    /// A constant in a signal of a type text: a bool array as a bit string,
    /// a scalar type as the overload writes it, any other type as it is.
    std::string writeConstant(const std::string& text, const std::string& type) const;
    std::string writeConstant(const std::string& text, ScalarType type) const;

    std::unordered_map<std::string, std::string> m_signalNames;
    std::unordered_map<std::string, std::string> m_portNames;
    std::unordered_map<std::string, std::string> m_componentNames;
    std::unordered_map<const Equation*, std::string> m_instanceLabels;
    /// Lower-case forms of every name given in this run.
    std::unordered_set<std::string> m_taken;
    /// Per lower-case base: the suffixes below this are taken.
    std::unordered_map<std::string, uint64_t> m_nextSuffix;
    std::unordered_set<std::string> m_declaredComponents;
    CompilerMessages* m_messages = nullptr;
};
