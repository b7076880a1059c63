// The VHDL code generator: the top-level node written as the body of a
// design through a user template.

#include "codegen/VhdlGenerator.h"

#include "codegen/CGeneratorSettings.h"
#include "codegen/Operands.h"
#include "compiler/BackEnd.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/MessageIds.h"
#include "compiler/Node.h"
#include "foundation/Log.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace {

// Turns a top-level node into VHDL text that fills the keys of a user template. generate()
// flattens the node, refuses arrays, gives previous-value equations a register signal and claims
// legal names, and only then expands the template with the table of buildKeys(). The writers in
// that table walk the flat node when their key is met; statements are built from writeEquation()
// down through writeBinding() to writeConstant(). They share the name maps filled by
// nameEverything(), where a missing entry throws, and m_messages, which is set only while
// generate() runs.
constexpr TemplateMessageIds vhdlMessageIds{
    MessageId::VhdlTemplateOpenFailed, MessageId::VhdlUnknownTemplateKey, MessageId::VhdlOutputWriteFailed,
    MessageId::VhdlOutputOpenFailed, MessageId::VhdlEmptyOutput};

/// Statements shorter than this are padded so that their comments line up.
constexpr std::size_t commentColumn = 25;

// Pairs a scalar type with the middle part of its template keys: the Real row yields
// "%IF_HAS_REAL%", "%REAL_INPUT_NAMES%", "%REAL_OUTPUT_NAMES%" and "%REAL_SIGNALS%".
struct TypeColumn {
    ScalarType type;
    const char* key;
};
// buildKeys() makes four keys from each row. Arrays need no row, because generate() stops at
// signals whose type holds a "^".
constexpr TypeColumn typeColumns[] = {
    {ScalarType::Bool, "BOOL"}, {ScalarType::Int, "INT"}, {ScalarType::Real, "REAL"}};

/// The words VHDL-2008 reserves.
const std::unordered_set<std::string>& languageWords() {
    // clang-format off
    static const std::unordered_set<std::string> words = {
        "abs", "access", "after", "alias", "all", "and", "architecture", "array", "assert", "assume",
        "assume_guarantee", "attribute", "begin", "block", "body", "buffer", "bus", "case", "component",
        "configuration", "constant", "context", "cover", "default", "disconnect", "downto", "else", "elsif",
        "end", "entity", "exit", "fairness", "file", "for", "force", "function", "generate", "generic",
        "group", "guarded", "if", "impure", "in", "inertial", "inout", "is", "label", "library", "linkage",
        "literal", "loop", "map", "mod", "nand", "new", "next", "nor", "not", "null", "of", "on", "open",
        "or", "others", "out", "package", "parameter", "port", "postponed", "procedure", "process",
        "property", "protected", "pure", "range", "record", "register", "reject", "release", "rem", "report",
        "restrict", "restrict_guarantee", "return", "rol", "ror", "select", "sequence", "severity", "shared",
        "signal", "sla", "sll", "sra", "srl", "strong", "subtype", "then", "to", "transport", "type",
        "unaffected", "units", "until", "use", "variable", "vmode", "vprop", "vunit", "wait", "when", "while",
        "with", "xnor", "xor"};
    // clang-format on
    return words;
}

/// The names that the generated text and the shipped test bench name where
/// the generated declarations stand: a signal of the design declared with one
/// of them would hide it ("write" the bench's textio call, "add32" the
/// support function a statement calls). A bench test checks this list
/// against the shipped template.
const std::unordered_set<std::string>& benchWords() {
    // clang-format off
    static const std::unordered_set<std::string> words = {
        // Libraries and packages.
        "ieee", "std", "work", "std_logic_1164", "numeric_std", "fixed_float_types", "float_pkg", "math_real",
        "textio", "quenta_support",
        // Types, their literals and units, and the functions and procedures of the standard packages.
        "std_logic", "std_ulogic", "std_logic_vector", "signed", "unsigned", "integer", "natural", "boolean",
        "bit", "real", "float32", "string", "line", "text", "read_mode", "write_mode", "ns", "to_float",
        "to_integer", "to_slv", "round_zero", "rising_edge", "sqrt", "read", "readline", "hread", "write",
        "writeline", "hwrite", "endfile",
        // The support package.
        "shift_left", "shift_right", "add32", "sub32", "mul32", "div0", "div32", "rem0", "trunc32", "sqrt32",
        "sin", "cos", "tan", "atan", "atan2", "log", "exp", "c_sqrt", "c_sin", "c_cos", "c_tan", "c_atan",
        "c_atan2", "c_log", "c_exp", "c_pow", "bits32", "quenta_nan", "special", "single",
        // The bench itself.
        "model_tb", "test", "quenta_clock", "quenta_reset", "quenta_registers", "quenta_stimulus",
        "quenta_inputs", "quenta_outputs", "quenta_row", "quenta_b", "quenta_i", "quenta_r"};
    // clang-format on
    return words;
}

// Looks at the prefix alone: "bool^8" passes, "bool" and "int^8" do not. The size behind the "^"
// is left to the caller, and typeName() reads it itself.
bool isBoolArray(const std::string& type) {
    return type.size() >= 5 && type.compare(0, 5, "bool^") == 0;
}

/// The type a constant's own text suggests, for a constant that meets no signal.
ScalarType literalType(const std::string& text) {
    // "2.5" and "1e3" count as real, "42" as int. The same "1e3" that meets an int signal is read
    // by parseLong() instead and becomes 1, so this guess must stay the last resort.
    return text.find_first_of(".eE") != std::string::npos ? ScalarType::Real : ScalarType::Int;
}

/// Clears the generator's borrowed message list when a run ends, also by an exception.
class RunScope {
public:
    // Keeps a reference to the generator's pointer, not a copy of it, so that the destructor can
    // reset the member itself.
    explicit RunScope(CompilerMessages*& messages) : m_messages(messages) {}
    // Runs on each early return of generate() as well. Afterwards m_messages is null, so the
    // methods that report through it may be called only from inside a run.
    ~RunScope() { m_messages = nullptr; }
    // A copy would reset the pointer at its own end, while the run still needs it.
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    CompilerMessages*& m_messages;
};

} // namespace

VhdlGenerator::VhdlGenerator(PanelFactory panelFactory) : SettingsPageGenerator(std::move(panelFactory)) {}

VhdlGenerator::~VhdlGenerator() = default;

// Scalars map to one VHDL type each; a bool array becomes a vector counted down from its size less
// one, so "bool^8" gives "std_logic_vector(7 downto 0)". Another type comes back unchanged.
std::string VhdlGenerator::typeName(const std::string& type) {
    switch (scalarTypeOf(type)) {
    case ScalarType::Bool:
        return "std_logic";
    case ScalarType::Int:
        return "integer";
    case ScalarType::Real:
        return "float32";
    case ScalarType::None:
        break;
    }
    if (isBoolArray(type)) {
        long n = 0;
        // Kept in a named string because from_chars() works on pointers into it; both ends must
        // belong to the same living text.
        const std::string size = type.substr(5);
        std::from_chars(size.data(), size.data() + size.size(), n);
        return "std_logic_vector(" + std::to_string(n - 1) + " downto 0)";
    }
    return type;
}

// VHDL ignores case, so "Signal" is as reserved as "signal". The name is lowered before the
// lookup, which means a word added to either list with a capital letter would never match.
bool VhdlGenerator::isReservedWord(const std::string& name) {
    const std::string lower = toLowerCase(name);
    return languageWords().count(lower) != 0 || benchWords().count(lower) != 0;
}

// Keeps ASCII letters and digits and turns each run of other characters into one "_": "a.b[1]"
// gives "a_b_1", "2nd" gives "x2nd", "_" gives "x". Different names can end up equal ("a.b" and
// "a_b"), so the result is not unique; claimName() takes care of that.
std::string VhdlGenerator::legalName(const std::string& name) {
    std::string legal;
    legal.reserve(name.size() + 1);
    for (char c : name) {
        // VHDL allows no underscore at the start and no two in a row. An underscore of the name
        // itself takes the second branch too, so "a__b" becomes "a_b" and "_a" becomes "a".
        if (isAsciiLetter(c) || isAsciiDigit(c)) {
            legal += c;
        } else if (!legal.empty() && legal.back() != '_') {
            legal += '_';
        }
    }
    // An identifier may not end with an underscore. The loop never leaves two together, so
    // removing one is enough.
    if (!legal.empty() && legal.back() == '_') {
        legal.pop_back();
    }
    // An identifier must start with a letter; a name with no usable character at all also ends
    // here and becomes "x".
    if (legal.empty() || isAsciiDigit(legal.front())) {
        legal.insert(legal.begin(), 'x');
    }
    return legal;
}

// Takes the shortest text that reads back as the same double and gives its mantissa the decimal
// point that a VHDL real literal needs: 2 becomes "2.0", 1e-05 becomes "1.0e-05", 0.5 stays as it
// is.
std::string VhdlGenerator::realLiteral(double value) {
    // VHDL has no literal for a NaN. writeConstant() does not come here with one, since it writes
    // a single that is not finite by its bits.
    if (std::isnan(value)) {
        return "0.0";
    }
    if (std::isinf(value)) {
        // Beyond the largest float: the conversion gives infinity.
        return value > 0 ? "1.0e39" : "-1.0e39";
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    std::size_t exponent = text.find('e');
    // Without an exponent, find() gave npos and substr() takes the whole text. The point has to go
    // in before the exponent, hence the split.
    std::string mantissa = text.substr(0, exponent);
    if (mantissa.find('.') == std::string::npos) {
        mantissa += ".0";
    }
    return exponent == std::string::npos ? mantissa : mantissa + text.substr(exponent);
}

std::string VhdlGenerator::calledPortName(const std::string& port) {
    // The called node's entity names its ports itself, in its own scope, so
    // only what no entity may name is changed: a port named "line" or
    // "sqrt" keeps its name, or the instance would not bind.
    const std::string name = legalName(port);
    // A port named "signal" becomes "signal_1". The component declaration and the port map both
    // take their port names from here, so the two agree; changing one of them alone would break
    // the association.
    return languageWords().count(toLowerCase(name)) != 0 ? name + "_1" : name;
}

// Looks up by the name in the flat node, not by the legal one. Throwing here keeps an undeclared
// identifier out of the output; it happens when a signal is added to the flat node after
// nameEverything() has run.
const std::string& VhdlGenerator::getMappedName(const std::string& signal) const {
    auto found = m_signalNames.find(signal);
    if (found == m_signalNames.end()) {
        throw internalError("VhdlGenerator::getMappedName()", "Variable " + signal + " has no mapped name.");
    }
    return found->second;
}

// Ports have identifiers apart from the signals of the same name: an input "x" may be the port "x"
// and the signal "x_1", and writeMap() joins the two.
const std::string& VhdlGenerator::getPortName(const std::string& port) const {
    auto found = m_portNames.find(port);
    if (found == m_portNames.end()) {
        throw internalError("VhdlGenerator::getPortName()", "Port " + port + " has no mapped name.");
    }
    return found->second;
}

// Holds the nodes that an OP_NODE equation of the flat node calls, keyed by the called node's own
// name, so two calls of one node share an entry.
const std::string& VhdlGenerator::getMappedNodeName(const std::string& node) const {
    auto found = m_componentNames.find(node);
    if (found == m_componentNames.end()) {
        throw internalError("VhdlGenerator::getMappedNodeName()", "Node " + node + " has no mapped name.");
    }
    return found->second;
}

namespace {
// Worded to follow "does not take" in the message that reportNotTaken() builds.
constexpr const char* arraysNotTaken = "array literals, concatenations, elements or ranges of arrays";
}

// False means that no output was written. The stages depend on each other's results and cannot
// change places. Errors that the writers find during expansion do not stop it, so several can be
// reported in one run; finish() then refuses to write the file.
bool VhdlGenerator::generate(Node& top, CompilerMessages& messages) {
    m_messages = &messages;
    RunScope scope(m_messages);
    messages.setNode(&top);
    // Entries of an earlier run must go: instance labels are keyed by the addresses of equations
    // that no longer exist, and a filled m_declaredComponents would keep writeComponents() from
    // declaring those nodes again.
    m_signalNames.clear();
    m_portNames.clear();
    m_componentNames.clear();
    m_instanceLabels.clear();
    m_declaredComponents.clear();
    std::unique_ptr<Node> flat = prepareFlatNode(
        top, messages, m_settings.optimizeVariables ? IdentityRemoval::Remove : IdentityRemoval::Keep,
        StartFolding::Complete, Scalarization::Skip);
    if (!flat) {
        return false;
    }
    // No statement builds or takes apart an array, and no array has a type
    // here: the first such expression is said as written, otherwise each
    // array signal where it is declared.
    if (reportArrayOperation(top, *flat) || reportArraySignals(*flat)) {
        return false;
    }
    // The generated code never writes such a signal; the simulator, which
    // needs a value of each, refuses it in the same words.
    flat->reportUndriven(messages, MessageId::SignalNeverDriven, MessageKind::Warning, flat->undrivenSignals());
    // Must come before the naming step, since the registers are new signals of the flat node and
    // the writers look them up by name later.
    addRegisters(*flat);
    flat->computeTypeInfo();
    nameEverything(*flat);
    TemplateRun run(m_projectFolder, vhdlMessageIds, messages);
    // The result is not used because the check of the list below covers more: a template that
    // cannot be opened, the errors of addRegisters(), and errors the list already held.
    run.openTemplate(m_settings.templateFile);
    if (messages.errorCount() > 0) {
        return false;
    }
    // The table's writers refer to the flat node and to this generator. They run inside this call,
    // so the flat node has to stay alive until it returns.
    run.expand(buildKeys(*flat));
    return run.finish(m_settings.outputFile, m_protectedFiles);
}

namespace {

/// Whether `equation` builds an array or takes one apart: an array
/// operation, or in a node as read, a reference to an element or a range.
bool handlesArrays(const Equation& equation) {
    // These three operations build or split an array by themselves; the bindings are searched only
    // for the other operations.
    const Operation operation = equation.getOperation();
    if (operation == OP_ARRAY || operation == OP_CONCAT || operation == OP_SLICE) {
        return true;
    }
    // An input counts only while no variable is bound to it and its text has a bracket, such as
    // "v[1]". A signal bound as a whole does not count here, whatever its type;
    // reportArraySignals() looks at the types.
    for (std::size_t b = 0; b < equation.getBindingCount(); ++b) {
        const Binding& binding = equation.getBinding(b);
        if (binding.kind == BindingKind::Input && !binding.variable() &&
            binding.actual().find('[') != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

/// The equation of `node` to quote for its arrays: the first whole one as
/// written (an array literal, not its elements), or null when none handles arrays.
/// A part is an intermediate result that another such equation of the same
/// expression takes: a declared signal that one builds and another reads
/// (`a = [x, x + 1]; y = a[1];`) leaves both whole, and the first is quoted.
const Equation* arraysToQuote(const Node& node) {
    // First pass: collects the undeclared signals that array-handling equations read. It has to
    // finish before the ranking below, because the equation that reads a part may stand after the
    // one that makes it.
    std::unordered_set<const Variable*> parts;
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        const Equation& equation = *node.getEquation(i);
        if (!handlesArrays(equation)) {
            continue;
        }
        for (std::size_t b = 0; b < equation.getBindingCount(); ++b) {
            const Variable* read = equation.getBinding(b).variable();
            if (equation.getBinding(b).kind == BindingKind::Input && read &&
                read->getDeclaredKind() == VariableKind::Hidden) {
                parts.insert(read);
            }
        }
    }
    const Equation* best = nullptr;
    int bestRank = -1;
    // Second pass: 3 is the highest rank, so the search ends there. Only a higher rank replaces
    // the best one, which keeps the first of equals.
    for (std::size_t i = 0; i < node.getEquationCount() && bestRank < 3; ++i) {
        const Equation& equation = *node.getEquation(i);
        if (!handlesArrays(equation)) {
            continue;
        }
        // One output that another array equation reads as an intermediate result is enough to make
        // this equation a part.
        bool whole = true;
        for (std::size_t b = 0; b < equation.getBindingCount(); ++b) {
            const Binding& binding = equation.getBinding(b);
            whole = whole && !(binding.kind == BindingKind::Output && parts.count(binding.variable()) != 0);
        }
        // A text to quote counts 2 and being whole counts 1, so a part with text (2) wins over a
        // whole equation without one (1).
        const int rank =
            (node.describeEquation(equation).starts_with("expression ") ? 2 : 0) + (whole ? 1 : 0);
        if (rank > bestRank) {
            best = &equation;
            bestRank = rank;
        }
    }
    // A rank below 2 means that no array equation has a text of its own. The copy is then found
    // through its first binding, which has to be an output of the best equation.
    if (best && bestRank < 2) {
        // A reference alone on its right side (`y = v[1]`) is quoted by the copy that reads it.
        for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
            const Equation& equation = *node.getEquation(i);
            if (equation.getOperation() != OP_IDENTITY ||
                !node.describeEquation(equation).starts_with("expression ")) {
                continue;
            }
            for (std::size_t b = 0; b < best->getBindingCount(); ++b) {
                const Binding& output = best->getBinding(b);
                if (output.kind == BindingKind::Output && output.variable() &&
                    equation.getBindingCount() > 0 &&
                    equation.getBinding(0).variable() == output.variable()) {
                    return &equation;
                }
            }
        }
    }
    return best;
}

} // namespace

// The flat node alone decides whether to refuse; the node as read is asked afterwards, just for a
// better quotation. At most one error is added, and true tells generate() to stop.
bool VhdlGenerator::reportArrayOperation(Node& top, Node& flat) {
    const Equation* found = arraysToQuote(flat);
    if (!found) {
        return false;
    }
    // The node as read quotes its own text best: the copy merges a reference
    // alone on its right side (`y = v[1]`) into the signal it drives, and
    // its text with it. A callee's arrays are quoted in the copy.
    const Equation* read = arraysToQuote(top);
    if (read && top.describeEquation(*read).starts_with("expression ")) {
        reportNotTaken(*m_messages, MessageId::VhdlIllegalOperation, "VHDL generation", arraysNotTaken, top,
                       *read);
    } else {
        reportNotTaken(*m_messages, MessageId::VhdlIllegalOperation, "VHDL generation", arraysNotTaken, flat,
                       *found);
    }
    return true;
}

// Takes any type with a "^" for an array. Each declared array signal gets an error of its own,
// while undeclared ones get one at most: with declared "a" and "b" and a hidden result there are
// two errors, with the hidden result alone there is one.
bool VhdlGenerator::reportArraySignals(Node& flat) {
    auto say = [&](const Variable& signal) {
        const std::string_view name = signal.getName();
        const VariableKind kind = signal.getKind();
        std::string who;
        MessagePlace place;
        bool placed = false;
        // An intermediate result has no name that the user wrote, so it is described by where it
        // comes from instead of by its kind and name.
        if (signal.getDeclaredKind() == VariableKind::Hidden) {
            who = flat.describeSignal(signal);
            place = flat.placeOfSignal(signal);
        } else {
            place = flat.placeOfDeclaration(name);
            who = std::string(kind == VariableKind::Input || kind == VariableKind::Constant ? "input "
                              : kind == VariableKind::Output                                 ? "output "
                                                                                             : "signal ") +
                  std::string(flat.writtenName(name));
            // A line of 0 means that the place of the declaration is not known, and the message
            // then leaves it out.
            if (place.line > 0) {
                who += ", declared at line " + std::to_string(place.line) + ", column " +
                       std::to_string(place.column);
                placed = true;
            }
        }
        const std::string calls = flat.describeCalls(name);
        // The comma before "has the type" closes an inserted clause, either the place or the
        // calls. Without them the text runs on: "signal v of node N has the type int^3."
        m_messages->addError(MessageId::VhdlArraySignal,
                             "VHDL generation does not take signals of array types: " + who + " of node " +
                                 flat.writtenNodeName(name) + calls + (placed || !calls.empty() ? "," : "") +
                                 " has the type " + signal.getType() + ".",
                             &flat, nullptr, &signal, place);
    };
    // A declared array is said where it is declared; an intermediate
    // result only when it comes from no declared one (a native call's output).
    const Variable* hidden = nullptr;
    bool said = false;
    for (std::size_t i = 0; i < flat.getVariableCount(); ++i) {
        const Variable& signal = *flat.getVariable(i);
        if (signal.getType().find('^') == std::string::npos) {
            continue;
        }
        if (signal.getDeclaredKind() == VariableKind::Hidden) {
            hidden = hidden ? hidden : &signal;
            continue;
        }
        say(signal);
        said = true;
    }
    if (!said && hidden) {
        say(*hidden);
    }
    return said || hidden;
}

// Gives each OP_PRE equation a signal that holds the previous value, under the equation's name and
// with its input's type. For an equation "p", writeRegisterEquations() drives the signal "p" and
// writeEquation() reads it for the equation's output.
void VhdlGenerator::addRegisters(Node& flat) {
    for (std::size_t i = 0; i < flat.getEquationCount(); ++i) {
        Equation& equation = *flat.getEquation(i);
        if (equation.getOperation() != OP_PRE) {
            continue;
        }
        Variable* input = equation.getVariable("i0", m_messages);
        if (!input) {
            m_messages->addError(MessageId::VhdlPreviousValueInputNotBound, "i not bound in equation " + std::string(equation.getName()) + ".",
                                 nullptr, &equation, nullptr);
            // Without an input there is no type to give the register. The loop goes on so that
            // further unbound equations are reported too, and generate() stops at the error count
            // before anything is expanded.
            continue;
        }
        Variable* state = flat.addAuxiliary(equation.getName());
        state->setType(input->getType());
        state->setDeclaredType(input->getType());
    }
}

namespace {

/// The longest identifier GHDL analyses.
constexpr std::size_t maxIdentifier = 1023;

/// A legal name cut to at most `length` characters, with no "_" at its end.
std::string cutName(const std::string& legal, std::size_t length) {
    // Cutting can expose an underscore: "ab_cd" cut to 3 is "ab_", and a suffix would turn that
    // into "ab__1", which VHDL rejects. Stopping at one character keeps the result from becoming
    // empty.
    std::string cut = legal.substr(0, length);
    while (cut.size() > 1 && cut.back() == '_') {
        cut.pop_back();
    }
    return cut;
}

} // namespace

// Returns an identifier that no earlier claim of this run has, comparing without regard to case
// but keeping the spelling. After "Clk", a claim for "clk" gives "clk_1". A reserved name gets a
// suffix on its first claim: "line" becomes "line_1", and the next "line" becomes "line_2".
std::string VhdlGenerator::claimName(const std::string& name) {
    const std::string base = cutName(legalName(name), maxIdentifier);
    const std::string lower = toLowerCase(base);
    if (!isReservedWord(lower) && m_taken.insert(lower).second) {
        return base;
    }
    // The counter per base keeps a thousand clashes of one name linear.
    uint64_t& next = m_nextSuffix[lower];
    // A new base starts with the counter at 0, which is raised to 1. The loop is still needed,
    // because a signal may be called "x_1" by itself; a clash of "x" then moves on to "x_2".
    for (next = std::max<uint64_t>(next, 1);; ++next) {
        const std::string suffix = "_" + std::to_string(next);
        // A suffix that would make the identifier too long takes the place of the base's end.
        const std::size_t kept = std::min(base.size(), maxIdentifier - suffix.size());
        const std::string candidate = cutName(base, kept) + suffix;
        if (m_taken.insert(toLowerCase(candidate)).second) {
            // Moves past the number just used, so the next clash of this base does not try it
            // again.
            ++next;
            return candidate;
        }
    }
}

// The order decides who keeps a plain name: components, then ports, then signals, then instance
// labels. An input "x" therefore gets the port "x" and the signal "x_1". Claiming signals first
// would change the names that a user of the entity sees.
void VhdlGenerator::nameEverything(Node& flat) {
    m_taken.clear();
    m_nextSuffix.clear();
    // Components first: an instance binds to the entity of its component's
    // name, so that name is never changed and no signal may take it.
    for (std::size_t i = 0; i < flat.getEquationCount(); ++i) {
        const Equation& equation = *flat.getEquation(i);
        const Node* called = equation.getCalledNode();
        // One entry per called node, however often it is called. The name goes into m_taken
        // directly instead of through claimName(), which could add a suffix.
        if (equation.getOperation() == OP_NODE && called && !m_componentNames.count(called->getName())) {
            std::string name = legalName(called->getName());
            m_componentNames[called->getName()] = name;
            m_taken.insert(toLowerCase(name));
        }
    }
    for (std::size_t i = 0; i < flat.getInputCount(); ++i) {
        m_portNames[std::string(flat.getInput(i)->getName())] =
            claimName(std::string(flat.getInput(i)->getName()));
    }
    for (std::size_t i = 0; i < flat.getOutputCount(); ++i) {
        m_portNames[std::string(flat.getOutput(i)->getName())] =
            claimName(std::string(flat.getOutput(i)->getName()));
    }
    m_signalNames.reserve(flat.getVariableCount());
    // Includes the registers that addRegisters() made, which are signals of the flat node like the
    // others.
    for (std::size_t i = 0; i < flat.getVariableCount(); ++i) {
        const std::string name(flat.getVariable(i)->getName());
        m_signalNames[name] = claimName(name);
    }
    for (std::size_t i = 0; i < flat.getEquationCount(); ++i) {
        const Equation& equation = *flat.getEquation(i);
        if (equation.getOperation() == OP_NODE) {
            // Keyed by the equation's address, so the flat node's equations must stay where they
            // are until the text is written.
            m_instanceLabels[&equation] = claimName(std::string(equation.getName()));
        }
    }
}

// Builds the table without writing any text: a block writer runs when the template holds its key.
// A template that lacks "%OUTPUT_UPDATE_EQUATIONS%" therefore also never gets the errors that
// writeEquation() reports.
TemplateKeyTable VhdlGenerator::buildKeys(Node& flat) {
    TemplateKeyTable keys;
    using Writer = TemplateKey::BlockWriter;
    auto block = [&](const char* key, Writer writer) { keys[key] = TemplateKey::blockOf(std::move(writer)); };
    for (const TypeColumn& column : typeColumns) {
        const ScalarType type = column.type;
        std::string key = column.key;
        // Counts signals of all kinds, so the condition is true even if the type occurs only in an
        // internal signal.
        keys["%IF_HAS_" + key + "%"] = TemplateKey::conditional(
            flat.countVariables(std::string(scalarTypeName(type)), allVariableKinds) > 0);
        const std::pair<const char*, int> lists[] = {{"_INPUT_NAMES%", int(VariableKind::Input)},
                                                     {"_OUTPUT_NAMES%", int(VariableKind::Output)},
                                                     {"_SIGNALS%", allVariableKinds}};
        for (const auto& [suffix, kind] : lists) {
            const bool ports = kind != allVariableKinds;
            // Type, kind and the port flag are captured by value, since the loop's variables are
            // gone by the time the template is expanded.
            keys["%" + key + suffix] =
                TemplateKey::blockOf([this, &flat, type, kind = kind,
                                      ports](std::string& output, const std::string& line, std::size_t p) {
                    writeTypedNames(flat, type, kind, ports, output, line, p);
                });
        }
    }
    block("%ALL_PORTS%", [this, &flat](std::string& output, const std::string& line, std::size_t p) {
        writePorts(flat, false, output, line, p);
    });
    block("%ALL_SIGNALS%", [this, &flat](std::string& output, const std::string& line, std::size_t p) {
        writeSignalDeclarations(flat, output, line, p);
    });
    block("%COMPONENTS%", [this, &flat](std::string& output, const std::string& line, std::size_t p) {
        writeComponents(flat, output, line, p);
    });
    block("%INPUT_MAP%", [this, &flat](std::string& output, const std::string& line, std::size_t p) {
        writeMap(flat, true, output, line, p);
    });
    block("%OUTPUT_MAP%", [this, &flat](std::string& output, const std::string& line, std::size_t p) {
        writeMap(flat, false, output, line, p);
    });
    block("%INITIAL_EQUATIONS%", [this, &flat](std::string& output, const std::string& line, std::size_t p) {
        writeRegisterEquations(flat, "initial", output, line, p);
    });
    block("%OUTPUT_UPDATE_EQUATIONS%",
          [this, &flat](std::string& output, const std::string& line, std::size_t p) {
              writeOutputUpdateEquations(flat, output, line, p);
          });
    block("%STATE_UPDATE_EQUATIONS%",
          [this, &flat](std::string& output, const std::string& line, std::size_t p) {
              writeRegisterEquations(flat, "i0", output, line, p);
          });
    keys["%FREQUENCY_MHZ%"] = TemplateKey::inlineText(toString(m_settings.frequency));
    // Listed so that a template with this key is not reported for an unknown one; it adds no text.
    keys["%VHDL_DECLARATIONS%"] = TemplateKey::empty();
    return keys;
}

// Writes one line per signal of the type, in the flat node's order. allVariableKinds switches the
// filter by kind off, which is why the kind travels as an int; the lists by kind show port names,
// the full list shows signal names.
void VhdlGenerator::writeTypedNames(Node& flat, ScalarType type, int kind, bool portNames,
                                    std::string& output, const std::string& line,
                                    std::size_t position) const {
    for (std::size_t i = 0; i < flat.getVariableCount(); ++i) {
        const Variable& variable = *flat.getVariable(i);
        if (scalarTypeOf(variable.getType()) != type ||
            (kind != allVariableKinds && int(variable.getKind()) != kind)) {
            continue;
        }
        writeBlockLine(output, line, position,
                       portNames ? getPortName(std::string(variable.getName()))
                                 : getMappedName(std::string(variable.getName())));
    }
}

// Pads a short statement to the comment column: "a <= b;" has 7 characters and gets 18 blanks. A
// statement of 25 or more is followed by the comment at once. lineCommentText() matters here,
// because a line break inside a name would end the comment and leave its rest as code.
std::string VhdlGenerator::blockItem(const std::string& statement, const std::string& comment) const {
    if (!m_settings.generateComments || comment.empty()) {
        return statement;
    }
    std::string item = statement;
    if (statement.size() < commentColumn) {
        item.append(commentColumn - statement.size(), ' ');
    }
    return item + "-- " + lineCommentText(comment);
}

// VHDL puts a semicolon between ports and none after the last one. With two inputs and one output
// the output goes without; with no outputs the last input does. The semicolon belongs to the
// entry, ahead of the comment, or it would be commented out.
void VhdlGenerator::writePorts(Node& node, bool calledNode, std::string& output, const std::string& line,
                               std::size_t position) const {
    auto write = [&](const Variable& port, const char* direction, bool last) {
        const std::string own(port.getName());
        // m_portNames covers the top-level node's ports only, so a called node's ports get their
        // names by rule.
        const std::string name = calledNode ? calledPortName(own) : getPortName(own);
        std::string entry = name + direction + typeName(port.getType()) + (last ? "" : ";");
        // The original name is noted only where the identifier differs from it.
        writeBlockLine(output, line, position, blockItem(entry, name == own ? "" : own));
    };
    const std::size_t inputs = node.getInputCount();
    const std::size_t outputs = node.getOutputCount();
    for (std::size_t i = 0; i < inputs; ++i) {
        write(*node.getInput(i), " : in ", outputs == 0 && i + 1 == inputs);
    }
    for (std::size_t i = 0; i < outputs; ++i) {
        write(*node.getOutput(i), " : out ", i + 1 == outputs);
    }
}

// Declares the signals of the flat node, registers included, under the names that the statements
// use. A bool signal "b" that kept its name gives "signal b : std_logic := '0';".
void VhdlGenerator::writeSignalDeclarations(Node& flat, std::string& output, const std::string& line,
                                            std::size_t position) const {
    for (std::size_t i = 0; i < flat.getVariableCount(); ++i) {
        const Variable& variable = *flat.getVariable(i);
        const std::string& name = getMappedName(std::string(variable.getName()));
        // Every signal starts at zero, as in the simulator's initial row, so that
        // the first delta cycles compute with values (integer'low overflows).
        const std::string& type = variable.getType();
        const ScalarType scalar = scalarTypeOf(type);
        const std::string zero = scalar == ScalarType::Bool   ? "'0'"
                                 : scalar == ScalarType::Int  ? "0"
                                 : scalar == ScalarType::Real ? "to_float(0.0)"
                                 : isBoolArray(type)          ? "(others => '0')"
                                                              : "";
        std::string declaration =
            "signal " + name + " : " + typeName(type) + (zero.empty() ? "" : " := " + zero) + ";";
        writeBlockLine(
            output, line, position,
            blockItem(declaration, name == variable.getName() ? "" : std::string(variable.getName())));
    }
}

// Declares each called node once per run. The set is not reset between keys, so a second
// "%COMPONENTS%" line in a template adds no further declarations.
void VhdlGenerator::writeComponents(Node& flat, std::string& output, const std::string& line,
                                    std::size_t position) {
    const std::string prefix = line.substr(0, position);
    const std::string suffix = line.substr(position);
    for (std::size_t i = 0; i < flat.getEquationCount(); ++i) {
        const Equation& equation = *flat.getEquation(i);
        Node* called = equation.getCalledNode();
        if (equation.getOperation() != OP_NODE || !called ||
            !m_declaredComponents.insert(called->getName()).second) {
            continue;
        }
        writeBlockLine(output, line, position, "component " + getMappedNodeName(called->getName()));
        writeBlockLine(output, line, position, "  port (");
        // Indents the ports by four blanks more than the component: the blanks go in front of the
        // item's place, and the position moves on by the same four.
        writePorts(*called, true, output, prefix + "    " + suffix, position + 4);
        writeBlockLine(output, line, position, "  );");
        writeBlockLine(output, line, position, "end component;");
    }
}

// Connects ports to the signals that stand for them inside the design: "x_1 <= x;" for an input,
// "y <= y_1;" for an output. The equations use the signals alone, so a template that leaves out
// either map cuts the design off from its ports.
void VhdlGenerator::writeMap(Node& flat, bool inputs, std::string& output, const std::string& line,
                             std::size_t position) const {
    for (std::size_t i = 0; i < flat.getVariableCount(); ++i) {
        const Variable& variable = *flat.getVariable(i);
        const VariableKind kind = variable.getKind();
        const bool wanted = inputs ? kind == VariableKind::Input || kind == VariableKind::Constant
                                   : kind == VariableKind::Output;
        if (!wanted) {
            continue;
        }
        const std::string& port = getPortName(std::string(variable.getName()));
        const std::string& internal = getMappedName(std::string(variable.getName()));
        writeBlockLine(output, line, position,
                       inputs ? internal + " <= " + port + ";" : port + " <= " + internal + ";");
    }
}

// Writes the assignments to the registers, once from the operand "initial" and once from "i0". For
// a register "p" of type int with the initial value 0 and the input "x", these are "p <= 0;" and
// "p <= x;" when both kept their names. The template decides where each set stands.
void VhdlGenerator::writeRegisterEquations(Node& flat, const std::string& formal, std::string& output,
                                           const std::string& line, std::size_t position) {
    for (std::size_t i = 0; i < flat.getEquationCount(); ++i) {
        Equation& equation = *flat.getEquation(i);
        if (equation.getOperation() != OP_PRE) {
            continue;
        }
        std::string statement = getMappedName(std::string(equation.getName())) +
                                " <= " + writeBinding(equation, formal, false) + ";";
        std::string comment;
        // Not built when comments are off, as blockItem() would drop it anyway.
        if (m_settings.generateComments) {
            comment = std::string(equation.getName()) + " <= " + writeBinding(equation, formal, true) + ";";
        }
        writeBlockLine(output, line, position, blockItem(statement, comment));
    }
}

// Keeps the flat node's order of equations. Calls take several lines and go to writeInstance();
// other equations take one line each. OP_PRE equations appear here too, as the assignment of the
// register to their output.
void VhdlGenerator::writeOutputUpdateEquations(Node& flat, std::string& output, const std::string& line,
                                               std::size_t position) {
    for (std::size_t i = 0; i < flat.getEquationCount(); ++i) {
        Equation& equation = *flat.getEquation(i);
        if (equation.getOperation() == OP_NODE) {
            writeInstance(equation, output, line, position);
            continue;
        }
        std::string statement = writeEquation(equation, false);
        // Nothing could be generated, as for "->", which has been reported by then. Leaving here
        // also avoids a second report from building the comment form.
        if (statement.empty()) {
            continue;
        }
        std::string comment = m_settings.generateComments ? writeEquation(equation, true) : std::string();
        writeBlockLine(output, line, position, blockItem(statement, comment));
    }
}

// Writes a call as a labelled instance with its arguments associated by port name, so their order
// need not match that of the component's ports.
void VhdlGenerator::writeInstance(Equation& equation, std::string& output, const std::string& line,
                                  std::size_t position) {
    Node* called = equation.getCalledNode();
    // writeComponents() skips a call without a node, so such an instance would have no component
    // to refer to.
    if (!called) {
        throw internalError("VhdlGenerator::writeInstance()",
                            "Call " + std::string(equation.getName()) + " is not bound.");
    }
    writeBlockLine(output, line, position,
                   m_instanceLabels.at(&equation) + " : " + getMappedNodeName(called->getName()));
    writeBlockLine(output, line, position, "  port map (");
    const std::size_t count = equation.getBindingCount();
    for (std::size_t i = 0; i < count; ++i) {
        const Binding& binding = equation.getBinding(i);
        std::string actual(binding.actual());
        if (binding.kind == BindingKind::Constant) {
            // A constant argument is written in the type of the port it meets.
            const Variable* port = called->findVariable(binding.formal());
            actual =
                port ? writeConstant(actual, port->getType()) : writeConstant(actual, literalType(actual));
        } else {
            actual = getMappedName(actual);
        }
        // The arguments are separated by commas, with none after the last.
        writeBlockLine(output, line, position,
                       "    " + calledPortName(binding.formal()) + " => " + actual + (i + 1 < count ? "," : ""));
    }
    writeBlockLine(output, line, position, ");");
}

// Decides in which type a constant operand is written, since VHDL does not convert between
// std_logic, integer and float32 by itself. Mostly the output's type is right; the branches are
// the operations where it is not. If no signal gives a type, the constant's own text does.
std::string VhdlGenerator::constantType(Equation& equation, const std::string& formal) {
    const Operation operation = equation.getOperation();
    std::string type;
    if (isComparison(operation)) {
        // The other operand gives the type, because a comparison's output is a bool and would turn
        // the 3 of "x > 3" into '1'. With a real "x" the constant becomes "to_float(3.0)".
        type = operandType(equation, formal == "i0" ? "i1" : "i0", m_messages);
    } else if (operation == OP_IF && formal == "i2") {
        // "i2" is the condition; the two values to choose from take the output's type in the last
        // branch.
        type = scalarTypeName(ScalarType::Bool);
    } else if (operation == OP_BOOL || operation == OP_INT || operation == OP_REAL) {
        // Left empty so that the text decides. The output's type would convert too early: the 2.5
        // of an int conversion has to stay real to be written as "trunc32(to_float(2.5))".
        type = "";
    } else if ((operation == OP_LEFTSHIFT || operation == OP_RIGHTSHIFT) && formal == "i1") {
        // The count is an int in its own right and does not follow the shifted value.
        type = scalarTypeName(ScalarType::Int);
    } else if (operation == OP_GAIN) {
        // The factor is multiplied with the input, so it takes the input's type; the output's
        // serves when the input is a constant.
        type = operandType(equation, "i0", m_messages);
        if (type.empty()) {
            type = operandType(equation, "o", m_messages);
        }
    } else {
        type = operandType(equation, "o", m_messages);
    }
    return type.empty()
               ? std::string(scalarTypeName(literalType(std::string(equation.getActualName(formal)))))
               : type;
}

// A bool array's constant is already a row of bits, so 0101 for a "bool^4" port becomes a bit
// string in quotes. Other types go through their scalar type.
std::string VhdlGenerator::writeConstant(const std::string& text, const std::string& type) const {
    if (isBoolArray(type)) {
        return "\"" + text + "\"";
    }
    return writeConstant(text, scalarTypeOf(type));
}

std::string VhdlGenerator::writeConstant(const std::string& text, ScalarType type) const {
    switch (type) {
    case ScalarType::Bool: {
        // As the simulator reads it: a signed decimal long other than 0.
        const bool on = parseLong(text) != 0;
        return on ? "'1'" : "'0'";
    }
    case ScalarType::Int: {
        const int32_t value = parseLong(text);
        // A negative literal after an operator needs parentheses in VHDL.
        return value < 0 ? "(" + std::to_string(value) + ")" : std::to_string(value);
    }
    case ScalarType::Real: {
        const double value = parseDouble(text);
        const float single = static_cast<float>(value);
        // Only a normal single or a positive zero may go through the real literal. "1e-45" is
        // written as x"00000001", a negative zero as x"80000000", and 1e39, which is infinite as a
        // single, as x"7F800000".
        if (std::isfinite(single) && std::fpclassify(single) != FP_SUBNORMAL &&
            !(single == 0.0f && std::signbit(single))) {
            // Hands over the double and not the single, so that 0.1 is written as "0.1" and not
            // with the digits of the nearest single.
            return "to_float(" + realLiteral(value) + ")";
        }
        // The float package's conversion of a real loses the smallest
        // subnormals and the sign of a zero: such singles are written by their bits.
        char bits[9];
        // Padded to eight digits because the vector must have exactly 32 bits; the terminating
        // zero fills the ninth character.
        std::snprintf(bits, sizeof bits, "%08X", std::bit_cast<uint32_t>(single));
        return "to_float(std_logic_vector'(x\"" + std::string(bits) + "\"))";
    }
    case ScalarType::None:
        break;
    }
    return text;
}

// Writes one operand: a signal under its VHDL name, or in the comment form under its name in the
// flat node. Constants look the same in both forms.
std::string VhdlGenerator::writeBinding(Equation& equation, const std::string& formal, bool commentForm) {
    BindingKind kind = BindingKind::Unresolved;
    const std::string actual(equation.getActualName(formal, kind));
    if (kind == BindingKind::Input || kind == BindingKind::Output) {
        return commentForm ? actual : getMappedName(actual);
    }
    if (kind == BindingKind::Constant) {
        return writeConstant(actual, constantType(equation, formal));
    }
    m_messages->addError(MessageId::VhdlPortNotBound, formal + " not bound in equation " + std::string(equation.getName()) + ".",
                         nullptr, &equation, nullptr);
    // The caller goes on with the empty text and may build a broken statement, but the error just
    // added keeps finish() from writing the file.
    return "";
}

// Builds the right side first and adds the target at the end. An empty result means that there is
// no statement to write. Both forms take the same path, so the comment shows the statement with
// the flat node's names.
std::string VhdlGenerator::writeEquation(Equation& equation, bool commentForm) {
    auto operand = [&](const char* formal) { return writeBinding(equation, formal, commentForm); };
    auto binary = [&](const char* op) { return operand("i0") + op + operand("i1"); };
    auto function = [&](const char* name) { return std::string(name) + "(" + operand("i0") + ")"; };
    auto function2 = [&](const char* name) {
        return std::string(name) + "(" + operand("i0") + "," + operand("i1") + ")";
    };
    // A VHDL comparison gives a boolean, which cannot be assigned to a std_logic, so the two bits
    // are chosen by "when".
    auto comparison = [&](const char* op) { return "'1' when " + binary(op) + " else '0'"; };
    // The conversions below choose by their source type; a constant source has no signal and is
    // judged by its text.
    auto inputType = [&] {
        const std::string type = operandType(equation, "i0", m_messages);
        return type.empty() ? literalType(std::string(equation.getActualName("i0"))) : scalarTypeOf(type);
    };

    // int arithmetic wraps at 32 bits, as in the simulator, and a zero divisor
    // gives 0 (every statement is computed once with zero start values before
    // the first instant): functions of the template's support package do both.
    const bool intResult = operandScalarType(equation, "o", m_messages) == ScalarType::Int;
    auto call = [&](const char* name) { return std::string(name) + "(" + binary(", ") + ")"; };
    // A constant divisor other than 0 and -1 needs neither.
    auto plainDivisor = [&] {
        int32_t divisor = 0;
        // -1 is left out because -2147483648 / -1 is 2147483648, one beyond the int range. A
        // divisor that is a signal or a real text such as "2.0" fails integerConstant() and goes
        // to the checked function.
        return integerConstant(equation, "i1", divisor) && divisor != 0 && divisor != -1;
    };
    std::string value;
    const Operation operation = equation.getOperation();
    const char* infix = vhdlInfix(operation);
    switch (operation) {
    case OP_BOOL:
        // A bool is already a std_logic and needs no conversion; numbers are compared with 0.
        value =
            inputType() == ScalarType::Bool ? operand("i0") : "'1' when " + operand("i0") + " /= 0 else '0'";
        break;
    case OP_INT: {
        const ScalarType type = inputType();
        // The simulator truncates toward zero; the float package rounds to nearest unless told.
        value = type == ScalarType::Bool   ? "1 when " + operand("i0") + " = '1' else 0"
                : type == ScalarType::Real ? "trunc32(" + operand("i0") + ")"
                                           : operand("i0");
        break;
    }
    case OP_REAL: {
        const ScalarType type = inputType();
        value = type == ScalarType::Bool   ? "to_float(1) when " + operand("i0") + " = '1' else to_float(0)"
                : type == ScalarType::Real ? operand("i0")
                                           : "to_float(real(" + operand("i0") + "))";
        break;
    }
    case OP_IF:
        // The operands are not in reading order: "i2" is the condition, "i1" the value when it
        // holds, "i0" the value otherwise.
        value = operand("i1") + " when " + operand("i2") + " = '1' else " + operand("i0");
        break;
    case OP_NOT:
        value = "not " + operand("i0");
        break;
    case OP_ADD:
        value = intResult ? call("add32") : binary(infix);
        break;
    case OP_SUB:
        value = intResult ? call("sub32") : binary(infix);
        break;
    case OP_MULT:
        value = intResult ? call("mul32") : binary(infix);
        break;
    case OP_DIV:
        // The float package's quotient rounds a tie below the normal singles away from zero.
        value = !intResult ? call("div32") : plainDivisor() ? binary(infix) : call("div0");
        break;
    case OP_MOD:
        // The simulator's remainder takes the sign of the dividend, as "rem" does ("mod" that of the
        // divisor); a real remainder by 0 is 0, and a zero one keeps the dividend's sign.
        value = intResult && plainDivisor() ? binary(infix) : call("rem0");
        break;
    case OP_LEFTSHIFT:
    case OP_RIGHTSHIFT:
        value = call(vhdlFunction(operation));
        break;
    case OP_GAIN:
        // The int form does not use the text of the "gain" operand; asking for it still reports a
        // gain that is not bound.
        if (intResult) {
            // The factor is the parameter read as the simulator reads it (2.5 multiplies by 2).
            operand("gain");
            // The factor is written without the parentheses of writeConstant(), as a negative
            // number is fine as a function's argument.
            value = "mul32(" + std::to_string(parseLong(std::string(equation.getActualName("gain")))) + ", " +
                    operand("i0") + ")";
        } else {
            value = operand("gain") + " * " + operand("i0");
        }
        break;
    case OP_SQRT:
        // The support package's: the float package's own is not always rounded to nearest.
        value = function("sqrt32");
        break;
    case OP_IDENTITY:
        value = operand("i0");
        break;
    case OP_VALUE:
        value = operand("value");
        break;
    case OP_PRE:
        // Reads the register that addRegisters() made under the equation's name. The register
        // itself is assigned in writeRegisterEquations().
        value =
            commentForm ? std::string(equation.getName()) : getMappedName(std::string(equation.getName()));
        break;
    case OP_FOLLOWEDBY:
        m_messages->addError(MessageId::VhdlFollowedByNotGenerated, "Code generation of '->' not implemented.", nullptr, &equation, nullptr);
        break;
    case OP_DT:
        // The frequency is in MHz and the result in seconds: 50 gives 1 / 50 * 0.000001 =
        // 0.00000002. The check also keeps a zero out of the division.
        if (m_settings.frequency > 0) {
            value = writeConstant(toString(1.0 / double(m_settings.frequency) * 0.000001), ScalarType::Real);
        } else {
            m_messages->addError(MessageId::ClockFrequencyNotPositive, "Clock frequency must be positive.", nullptr, &equation, nullptr);
        }
        break;
    default:
        // Comparisons are asked first because they have an infix operator as well, and the plain
        // infix form would assign a boolean to a std_logic.
        if (isComparison(operation)) {
            value = comparison(infix);
        } else if (infix) {
            value = binary(infix);
        } else if (const char* name = vhdlFunction(operation)) {
            // An operation with neither operator nor function falls through to the error below and
            // leaves the value empty.
            value = primitiveInputCount(operation) == 2 ? function2(name) : function(name);
        } else {
            reportNotTaken(*m_messages, MessageId::VhdlIllegalOperation, "VHDL generation",
                           std::string("the operation ") + operationName(operation), *equation.getOwner(),
                           equation);
        }
        break;
    }
    // Leaves before asking for "o", so an operation that was refused does not add a message about
    // its output.
    if (value.empty()) {
        return "";
    }
    return operand("o") + " <= " + value + ";";
}
