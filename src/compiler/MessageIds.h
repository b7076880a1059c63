#pragma once
/// The numbers of the compiler's messages, one name each, with the text each
/// stands for (upper-case words are filled in). The number is what users and
/// the message list see; the name is what the readers and passes write.
///
/// By phase: 1xxx readers, 2xxx node checks and back-end passes, 3xxx
/// equations (binding, typing, equation checks), 4xxx code generators, 8xxx
/// simulator. 1204, 2009, 2017, 2018, 3024 and 4015 are warnings, every other number an error.

#include <cstdint>

namespace MessageId {

// ---- Schematic translation ----
/// "Syntax error in port attribute of connection C."
constexpr int32_t PortSyntaxError = 1001;
/// "Duplicate instance name I in schematic S."
constexpr int32_t DuplicateInstance = 1002;
/// "Illegal character "/" in instance|connection name N of schematic S."
constexpr int32_t SlashInName = 1003;
/// "Port P of instance I is connected to both A and B."
constexpr int32_t PortConnectedTwice = 1004;
/// "Block B has no port P for connection C of instance I."
constexpr int32_t UnknownBlockPort = 1005;
/// "Connection without name in schematic S.", "Instance without name in
/// schematic S.", "Instance I has no block."
constexpr int32_t MissingName = 1006;
/// "Unknown block B of instance I in schematic S." (an instance that a
/// schematic opened without its project keeps without showing it)
constexpr int32_t UnknownBlock = 1007;
/// "Port P of instance I is connected to C and also given the value V of
/// constant P[, which block B lacks]." (the wire is bound, the value not)
constexpr int32_t ConstantOnConnectedPort = 1008;

// ---- Lustre reader (positioned) ----
/// "Expected ..." with what was expected.
constexpr int32_t LustreSyntax = 1101;
/// "Variable 'V' already declared in this node."
constexpr int32_t VariableDeclaredTwice = 1102;
/// "Illegal use of 'const'"
constexpr int32_t IllegalConst = 1103;
/// "Missing ']'.", "Missing ')'.", "Expected ',' or ')'."
constexpr int32_t MissingBracket = 1104;
/// "Operator 'T' not implemented."
constexpr int32_t OperatorNotImplemented = 1106;
/// "Tuple lvalues not allowed for primitive operations."
constexpr int32_t TupleLvalue = 1107;
/// "Block 'B' cannot be called in Lustre."
constexpr int32_t BlockNotCallable = 1108;
/// "Expression nested too deeply."
constexpr int32_t NestedTooDeeply = 1109;
/// "Character 'C' not allowed outside comments." (a character beyond ASCII,
/// or a control character named as in "Character BEL not allowed outside
/// comments."; the first of each line), "Character NUL not allowed."
constexpr int32_t NonAsciiCharacter = 1110;

// ---- VHDL entity reader ----
/// "VHDL syntax: Unexpected 'T' after 'port'."
constexpr int32_t VhdlAfterPort = 1202;
/// "VHDL syntax: Unexpected 'T' after 'P'." (a port name)
constexpr int32_t VhdlAfterPortName = 1203;
/// Warning "'inout' port 'P' changed to 'out'."
constexpr int32_t VhdlInoutPort = 1204;
/// "VHDL syntax: Unexpected 'T' after ':'."
constexpr int32_t VhdlAfterColon = 1205;
/// "VHDL syntax: Port 'P' declared twice in entity 'E'."
constexpr int32_t VhdlPortTwice = 1206;

// ---- Node checks and back-end passes ----
/// "Causality loop involving the following signals:", one detail line per signal.
constexpr int32_t CausalityLoop = 2001;
/// "Output O has no source in node N."
constexpr int32_t OutputWithoutSource = 2002;
/// "Recursion in node N.", detail lines "called by M".
constexpr int32_t Recursion = 2006;
/// "Equation E not resolved in node N."
constexpr int32_t EquationNotResolved = 2007;
/// "Type not resolved for signal S in node N."
constexpr int32_t TypeNotResolved = 2008;
/// Warning "Possible causality loop involving native equation E."
constexpr int32_t PossibleCausalityLoop = 2009;
/// "Illegal width 'W' of variable V in node N."
constexpr int32_t IllegalArrayWidth = 2010;
/// "Illegal height 'H' of variable V in node N."
constexpr int32_t IllegalArrayHeight = 2011;
/// "Too many dimensions 'T' of variable V in node N."
constexpr int32_t TooManyDimensions = 2012;
/// "Signal S is read but never driven in node N."
constexpr int32_t SignalNotDriven = 2013;
/// "Unsupported use of arrays in equation E of node N: REASON.", "Array
/// signal S of node N cannot be split: another signal is named S[I]."
constexpr int32_t ArrayNotSupported = 2014;
/// "Node N is too large to flatten: its calls expand to more than M
/// equations or signals."
constexpr int32_t FlattenTooLarge = 2015;
/// "Node N of F is left out: block N of G bears that name. Give the node
/// another name." (G is the primitives file for a primitive block)
constexpr int32_t NodeNameTaken = 2016;
/// Warning "Node N is defined twice in F: at line L1, column C1 and at line
/// L2, column C2, which replaces it. Give one of them another name.", or
/// across files "Node N is defined twice: in F at line L1, column C1 and in
/// G at line L2, column C2, which is compiled later and replaces it. Give
/// one of them another name." (a place without a line, a schematic's, is its
/// file alone), placed at the definition that replaces the other.
constexpr int32_t NodeDefinedTwice = 2017;
/// Warning "Signal S is declared at line L, column C but never driven in
/// node N." (code generation; the simulator, which cannot go on, says it as
/// 8003), placed at the declaration.
constexpr int32_t SignalNeverDriven = 2018;

// ---- Equations ----
/// "Illegal value for constant C."
constexpr int32_t IllegalConstant = 3001;
/// "Multiple sources for signal S in node N."
constexpr int32_t MultipleSources = 3002;
/// "Unknown signal S in node N."
constexpr int32_t UnknownSignal = 3003;
/// "Unbound input I in equation E of node N."
constexpr int32_t UnboundInput = 3004;
/// "No port with name P in equation E of node N." (a called node's port)
constexpr int32_t NoCalledPort = 3008;
/// "No port with name P in equation E of node N." (a primitive's port)
constexpr int32_t NoPrimitivePort = 3014;
/// "Too many parameters in equation E of node N."
constexpr int32_t TooManyParameters = 3015;
/// "Too many lvalues in equation E of node N."
constexpr int32_t TooManyLvalues = 3016;
/// "Type mismatch for signal S (A / B) in node N."
constexpr int32_t SignalTypeMismatch = 3017;
/// "Type mismatch for port P in equation E of node N."
constexpr int32_t PortTypeMismatch = 3018;
/// "Concatenation E of node N needs operands with one dimension."
constexpr int32_t ConcatenationDimensions = 3019;
/// "i0 not bound."
constexpr int32_t InputNotBound = 3020;
/// "Slice E of node N needs an array, but S is T."
constexpr int32_t SliceNeedsArray = 3021;
/// "Interface block B not allowed in equation E of node N."
constexpr int32_t InterfaceBlockInEquation = 3022;
/// "Operation O in equation E of node N needs numeric operands, not bool."
constexpr int32_t BoolOperand = 3023;
/// Warning "Only the first of the 2 outputs of node G is used in E of node
/// N." (a call written in a text with fewer targets than outputs).
constexpr int32_t OutputsDropped = 3024;

// ---- C-family generator (the VHDL generator's numbers are these plus 100) ----
/// "Could not open template file T.", or that no template file is set.
constexpr int32_t TemplateOpenFailed = 4001;
/// "Unknown key K."
constexpr int32_t UnknownTemplateKey = 4002;
/// "Illegal type T of signal S."
constexpr int32_t IllegalSignalType = 4003;
/// "Error writing O: REASON."
constexpr int32_t OutputWriteFailed = 4004;
/// "Code generation does not take the operation O: E." (E the expression as
/// written, or the equation); for VHDL also "... does not take array literals,
/// concatenations, elements or ranges of arrays: E."
constexpr int32_t IllegalOperation = 4007;
/// "P not bound in equation E."
constexpr int32_t PortNotBound = 4008;
/// "Could not open O for writing." with the reason where there is one.
constexpr int32_t OutputOpenFailed = 4010;
/// "i not bound in equation E." (a previous-value equation without its input)
constexpr int32_t PreviousValueInputNotBound = 4012;
/// "Code generation of '->' not implemented."
constexpr int32_t FollowedByNotGenerated = 4013;
/// Warning "The generated file O is empty, though its template T is not."
constexpr int32_t EmptyOutput = 4014;
/// Warning "The template lacks K: with it, ... would be written in parts; ...":
/// a node large enough to be written in parts, and a template without the
/// key that asks for them, so that the generated code may not build, or
/// build slowly.
constexpr int32_t TemplateLacksPartKey = 4015;

// ---- VHDL generator ----
constexpr int32_t VhdlTemplateOpenFailed = 4101;
constexpr int32_t VhdlUnknownTemplateKey = 4102;
/// "VHDL generation does not take signals of array types: input v of type
/// int^3 is declared at line L, column C of node N.", at each such signal.
constexpr int32_t VhdlArraySignal = 4103;
constexpr int32_t VhdlOutputWriteFailed = 4104;
constexpr int32_t VhdlIllegalOperation = 4107;
constexpr int32_t VhdlPortNotBound = 4108;
/// "Clock frequency must be positive."
constexpr int32_t ClockFrequencyNotPositive = 4109;
constexpr int32_t VhdlOutputOpenFailed = 4110;
constexpr int32_t VhdlPreviousValueInputNotBound = 4112;
constexpr int32_t VhdlFollowedByNotGenerated = 4113;
constexpr int32_t VhdlEmptyOutput = 4114;

// ---- Simulator ----
/// "Illegal type T."
constexpr int32_t SimulatorIllegalType = 8001;
/// "Illegal kind K."
constexpr int32_t SimulatorIllegalKind = 8002;
/// "Signal S is declared at line L, column C but never driven in node N.",
/// placed at the declaration, for each such signal; "Node N contains
/// unassigned variables. ..." when no signal is found to say.
constexpr int32_t UnassignedVariables = 8003;
/// "Can not simulate native node N."
constexpr int32_t NativeNodeNotSimulated = 8004;

} // namespace MessageId
