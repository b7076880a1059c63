// The C, C++, Java and C# code generator: the top-level node written
// through a user template.

#include "codegen/CGenerator.h"

#include "codegen/Operands.h"
#include "compiler/BackEnd.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/MessageIds.h"
#include "compiler/Node.h"
#include "foundation/Log.h"
#include "foundation/Numbers.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

// Writes a flattened node as source text by expanding a user template. A run flattens the node,
// gives each signal an array cell such as `i[3]`, opens the template, and builds a table of keys
// whose block entries call back into the writers here while the template expands. The cells, the
// count of Pre equations and the chosen part form are members that must be set before the table is
// built, because the callbacks read them. Blocks above a limit are split into Java classes or C
// functions, with one count deciding both the declarations and the calls. Problems go to the
// message list, and an error found before expansion ends the run.
constexpr TemplateMessageIds cMessageIds{MessageId::TemplateOpenFailed, MessageId::UnknownTemplateKey,
                                         MessageId::OutputWriteFailed, MessageId::OutputOpenFailed,
                                         MessageId::EmptyOutput};

// These keys are both looked up in the template and entered in the key table; one constant for
// each keeps the two spellings the same.
constexpr const char* javaDeclarationsKey = "%JAVA_DECLARATIONS%";
constexpr const char* javaNamesInPartsKey = "%IF_JAVA_NAMES_IN_PARTS%";
constexpr const char* cDeclarationsKey = "%C_DECLARATIONS%";
constexpr const char* cppDeclarationsKey = "%CPLUSPLUS_DECLARATIONS%";
constexpr const char* csharpDeclarationsKey = "%CSHARP_DECLARATIONS%";

/// Statements shorter than this are padded so that their comments line up.
constexpr std::size_t commentColumn = 25;

// `key` is the middle of the template keys, as in `%NUMBER_INT%`, and `letter` is the name of the
// array in the generated code.
struct TypeColumn {
    ScalarType type;
    const char* key;
    const char* letter;
};
// The order matters: it is the order of the C parameters and of the Java name parts, and `cArrays`
// picks the C type by an entry's position here.
constexpr TypeColumn typeColumns[] = {
    {ScalarType::Bool, "BOOL", "b"}, {ScalarType::Int, "INT", "i"}, {ScalarType::Real, "REAL", "r"}};

struct KindColumn {
    const char* key;
    VariableKind kind;
};
// STATE stands for the auxiliary variables, which `prepareSignals` adds, one for each Pre equation
// with a bound input.
constexpr KindColumn kindColumns[] = {{"INPUT", VariableKind::Input},
                                      {"OUTPUT", VariableKind::Output},
                                      {"LOCAL", VariableKind::Local},
                                      {"STATE", VariableKind::Auxiliary}};

// Null for a type other than bool, int and real; `prepareSignals` turns that into an error.
const char* arrayLetter(const std::string& type) {
    const ScalarType scalar = scalarTypeOf(type);
    for (const TypeColumn& column : typeColumns) {
        if (scalar == column.type) {
            return column.letter;
        }
    }
    return nullptr;
}

/// For a constant operand, 1 when it is a number other than 0 and -1 when it
/// is 0; 0 for a signal.
int numericConstant(Equation& equation, const std::string& formal) {
    BindingKind kind = BindingKind::Unresolved;
    std::string text(equation.getActualName(formal, kind));
    if (kind != BindingKind::Constant) {
        return 0;
    }
    // As the simulator reads it: 1e-50 is a zero single.
    return static_cast<float>(parseDouble(text)) != 0.0f ? 1 : -1;
}

/// Whether an operand is a constant written as a real (with a point or an exponent).
bool realConstant(Equation& equation, const std::string& formal) {
    BindingKind kind = BindingKind::Unresolved;
    std::string_view text = equation.getActualName(formal, kind);
    return kind == BindingKind::Constant && text.find_first_of(".eE") != std::string_view::npos;
}

/// The type an operand has: its signal's, or for a constant what its text says.
ScalarType operandKind(Equation& equation, const std::string& formal, CompilerMessages* messages) {
    BindingKind kind = BindingKind::Unresolved;
    equation.getActualName(formal, kind);
    if (kind == BindingKind::Constant) {
        return realConstant(equation, formal) ? ScalarType::Real : ScalarType::Int;
    }
    return operandScalarType(equation, formal, messages);
}

/// The int negation of an operand, wrapping: -(-2147483648) is -2147483648.
std::string negated(const std::string& a, bool java) {
    if (java) {
        // With an operand that is itself negative, a bare minus would give `--5`, which reads as a
        // decrement; `0 - -5` does not.
        return (a.starts_with("-") ? "0 - " : "-") + a;
    }
    // Negating in unsigned arithmetic avoids the signed overflow that C leaves undefined for the
    // smallest int.
    return "(int32_t)(0u - (uint32_t)" + a + ")";
}

/// int arithmetic that wraps at 32 bits by the language's definition, as the
/// simulator's does: the operands as unsigned 32-bit numbers, the result
/// converted back. Compilers emit the same instruction as for the signed form.
std::string wrapped(const std::string& a, const char* op, const std::string& b) {
    // 2147483647 + 1 is computed as 2147483648 unsigned and comes back as -2147483648. The casts
    // bind only to what directly follows them, so each operand must be a cell or a literal, not a
    // sum.
    return "(int32_t)((uint32_t)" + a + op + "(uint32_t)" + b + ")";
}

/// Clears what a run borrows (the message list, the cells by signal of its
/// flattened node) when the run ends, also by an exception.
class RunScope {
public:
    RunScope(CompilerMessages*& messages, std::vector<const std::string*>& cells)
        : m_messages(messages), m_cells(cells) {}
    // `m_cells` is not cleared here, so `getCell` still answers after a run, until the next one
    // starts. The position table must go, since its indices mean something only for the flattened
    // node of this run.
    ~RunScope() {
        m_messages = nullptr;
        m_cells.clear();
    }
    // A copy would clear the borrowed members when it died, in the middle of the run.
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    CompilerMessages*& m_messages;
    std::vector<const std::string*>& m_cells;
};

} // namespace

CGenerator::CGenerator(PanelFactory panelFactory) : SettingsPageGenerator(std::move(panelFactory)) {}

CGenerator::~CGenerator() = default;

// The reference points into `m_cells` and holds until the next run clears it. A name without a
// cell is an internal error rather than a message to the user, because signals of an illegal type
// stop the run before any cell is asked for.
const std::string& CGenerator::getCell(const std::string& name) const {
    auto found = m_cells.find(name);
    if (found == m_cells.end()) {
        throw internalError("CGenerator::getCell()", "Variable " + name + " has no cell.");
    }
    return found->second;
}

// Returns false when the node cannot be prepared or an error is on the list before expansion;
// otherwise the result is that of `finish`. The steps depend on each other: cells need the
// flattened node, and the part form needs both the open template and the number of signals.
bool CGenerator::generate(Node& top, CompilerMessages& messages) {
    m_messages = &messages;
    RunScope scope(m_messages, m_cellOfSignal);
    messages.setNode(&top);
    m_cells.clear();
    PrepareFailure failure = PrepareFailure::None;
    // Values are split into scalars because only bool, int and real signals get cells. The setting
    // only decides whether plain copies stay as statements of their own.
    std::unique_ptr<Node> flat = prepareFlatNode(
        top, messages, m_settings.optimizeVariables ? IdentityRemoval::Remove : IdentityRemoval::Keep,
        StartFolding::Complete, Scalarization::Split, &failure);
    if (!flat) {
        if (failure == PrepareFailure::Passes) {
            // A cycle or a split that failed is mended in the sources, a
            // missing template in the settings: one run names both.
            TemplateRun(m_projectFolder, cMessageIds, messages).openTemplate(m_settings.templateFile);
        }
        return false;
    }
    // The generated code never writes such a signal; the simulator, which
    // needs a value of each, refuses it in the same words.
    flat->reportUndriven(messages, MessageId::SignalNeverDriven, MessageKind::Warning, flat->undrivenSignals());
    prepareSignals(*flat);
    TemplateRun run(m_projectFolder, cMessageIds, messages);
    run.openTemplate(m_settings.templateFile);
    // This counts the whole list, so an illegal signal type found by `prepareSignals` stops the
    // run here too, after the template has been tried as well: one run shows both problems.
    if (messages.errorCount() > 0) {
        return false;
    }
    // The form says only how parts would be written; whether a block is split is decided by its
    // size in `partMethodCount`. Without a declarations key there is no place to declare parts, so
    // every block is written in place.
    m_partForm =
        m_settings.javaSyntax && run.holdsKey(javaDeclarationsKey) ? PartForm::JavaClasses
        : !m_settings.javaSyntax && (run.holdsKey(cDeclarationsKey) || run.holdsKey(cppDeclarationsKey))
            ? PartForm::CFunctions
            : PartForm::None;
    // The signal count already includes the state variables added by `prepareSignals`, since these
    // have names to write too.
    m_javaNameParts = m_partForm == PartForm::JavaClasses && run.holdsKey(javaNamesInPartsKey) &&
                      flat->getVariableCount() > m_limits.javaNamesPerClass;
    // Reset for each run, or a generator used twice would leave the declarations out of its second
    // file.
    m_partsWritten = false;
    sayWhatTheTemplateLacks(*flat, run);
    // About a line per equation with its comment: the output text grows once.
    run.reserve(flat->getEquationCount() * 96);
    run.expand(buildKeys(*flat));
    return run.finish(m_settings.outputFile, m_protectedFiles);
}

// Gives warnings only; the run continues with the blocks or names in one piece. It uses the same
// limits as the splitting, so a warning appears only where the missing key would have changed the
// output.
void CGenerator::sayWhatTheTemplateLacks(Node& flat, TemplateRun& run) const {
    const bool java = m_settings.javaSyntax;
    const std::size_t threshold = java ? m_limits.javaPartThreshold : m_limits.cPartThreshold;
    const bool manyNames = java && flat.getVariableCount() > m_limits.javaNamesPerClass;
    // The template is read only for a node large enough for parts: a normal node pays nothing.
    if (flat.getEquationCount() <= threshold && !manyNames) {
        return;
    }
    // C# holds long methods and any number of names: its template needs no key for them.
    if (run.holdsKey(csharpDeclarationsKey) || m_settings.templateFile.ends_with(".cs") ||
        m_settings.outputFile.ends_with(".cs")) {
        return;
    }
    // The largest block the template writes: the output update has a
    // statement per equation, the other two one per Pre equation.
    std::size_t statements = 0;
    // The output update is looked at first because its count is never below the other one: the Pre
    // equations are among all equations. A template with none of the three keys leaves the count
    // at 0 and gets no warning about statements.
    if (run.holdsKey("%OUTPUT_UPDATE_EQUATIONS%")) {
        statements = flat.getEquationCount();
    } else if (run.holdsKey("%INITIAL_EQUATIONS%") || run.holdsKey("%STATE_UPDATE_EQUATIONS%")) {
        statements = m_preCount;
    }
    const std::string block = "a statement block of more than " + std::to_string(threshold) +
                              " statements (here " + std::to_string(statements) + ")";
    if (!java) {
        if (statements > threshold && m_partForm != PartForm::CFunctions) {
            run.addTemplateWarning(
                MessageId::TemplateLacksPartKey,
                std::string("The template lacks ") + cDeclarationsKey + " (" + cppDeclarationsKey +
                    " in C++): with it after the headers, " + block + " would be written as functions of " +
                    std::to_string(m_limits.cPartStatements) +
                    " statements; in one function, a C compiler's time at -O2 grows faster than the block.");
        }
        return;
    }
    if (statements > threshold && m_partForm != PartForm::JavaClasses) {
        run.addTemplateWarning(MessageId::TemplateLacksPartKey,
                               std::string("The template lacks ") + javaDeclarationsKey + ": with it, " +
                                   block +
                                   " would be written as nested classes of short methods; in one method, "
                                   "javac refuses more than 64 KB of code (\"code too large\").");
    }
    // Nothing to say when the names are few, are already going into classes, or are not written by
    // this template at all.
    if (!manyNames || m_javaNameParts ||
        !(run.holdsKey("%BOOL_NAMES%") || run.holdsKey("%INT_NAMES%") || run.holdsKey("%REAL_NAMES%"))) {
        return;
    }
    // The names go into classes of their own only with both keys.
    const bool declarations = m_partForm == PartForm::JavaClasses;
    const bool inParts = run.holdsKey(javaNamesInPartsKey);
    std::string lacks;
    // At least one of the two keys is missing at this point: with both present and this many
    // names, `generate` would have set `m_javaNameParts` and the method would have returned above.
    // So the last branch means that only the names key is missing.
    if (!declarations && !inParts) {
        lacks = javaDeclarationsKey + std::string(" and ") + javaNamesInPartsKey + ": with them";
    } else if (!declarations) {
        lacks = javaDeclarationsKey + std::string(": with it and ") + javaNamesInPartsKey;
    } else {
        lacks = javaNamesInPartsKey + std::string(": with it and ") + javaDeclarationsKey;
    }
    run.addTemplateWarning(MessageId::TemplateLacksPartKey,
                           "The template lacks " + lacks + ", the names of more than " +
                               std::to_string(m_limits.javaNamesPerClass) + " signals (here " +
                               std::to_string(flat.getVariableCount()) +
                               ") would be written in nested classes; in one class, javac refuses more than "
                               "65535 constants (\"too many constants\").");
}

// Works in two passes. The first adds a state variable for each Pre equation; then the types are
// computed, which gives the slots, and the second pass turns each slot into a cell. Adding a
// variable after the slots are computed would leave it without a cell.
void CGenerator::prepareSignals(Node& flat) {
    m_preCount = 0;
    for (std::size_t i = 0; i < flat.getEquationCount(); ++i) {
        Equation& equation = *flat.getEquation(i);
        if (equation.getOperation() != OP_PRE) {
            continue;
        }
        ++m_preCount;
        Variable* input = equation.getVariable("i0", m_messages);
        if (!input) {
            m_messages->addError(MessageId::PreviousValueInputNotBound, "i not bound in equation " + std::string(equation.getName()) + ".",
                                 nullptr, &equation, nullptr);
            continue;
        }
        // The state bears the name of its equation, not of the equation's output.
        // `writeStateEquations` and the Pre case of `writeExpression` find its cell by that name.
        Variable* state = flat.addAuxiliary(equation.getName());
        state->setType(input->getType());
        state->setDeclaredType(input->getType());
    }
    // Must follow the additions above, so that the states get slots and are counted in the array
    // sizes.
    flat.computeTypeInfo();
    m_cells.reserve(flat.getVariableCount());
    // Starts as null everywhere, so a signal refused below keeps a null entry, which
    // `writeBinding` tests for.
    m_cellOfSignal.assign(flat.getVariableCount(), nullptr);
    for (std::size_t i = 0; i < flat.getVariableCount(); ++i) {
        const Variable& variable = *flat.getVariable(i);
        const char* letter = arrayLetter(variable.getType());
        if (!letter) {
            m_messages->addError(MessageId::IllegalSignalType,
                                 "Illegal type " + variable.getType() + " of signal " +
                                     std::string(variable.getName()) + ".",
                                 nullptr, nullptr, nullptr);
            continue;
        }
        std::string& cell = m_cells[std::string(variable.getName())];
        // An int signal in slot 3 gets `i[3]`. The inner parentheses build a string first, so that
        // the letter, a plain character pointer, can be added to it.
        cell = letter + ("[" + std::to_string(variable.getTypeSlot()) + "]");
        // The stored address requires that the map leaves its values in place while later names
        // are added; another container would have to keep this.
        m_cellOfSignal[i] = &cell;
    }
}

// The block entries capture `flat` by reference and run later, while the template expands, so the
// table must not outlive the flattened node in `generate`.
TemplateKeyTable CGenerator::buildKeys(Node& flat) {
    TemplateKeyTable keys;
    for (const TypeColumn& column : typeColumns) {
        const std::string type(scalarTypeName(column.type));
        std::string key = column.key;
        int32_t count = flat.countVariables(type, allVariableKinds);
        keys["%" + key + "_VECTOR%"] = TemplateKey::inlineText(column.letter);
        keys["%NUMBER_" + key + "%"] = TemplateKey::inlineText(std::to_string(count));
        // With no signal of a type, the template lines that declare and use its array are dropped,
        // so no array of length 0 is declared.
        keys["%IF_HAS_" + key + "%"] = TemplateKey::conditional(count > 0);
        for (const KindColumn& kind : kindColumns) {
            int k = int(kind.kind);
            keys["%NUMBER_" + key + "_" + kind.key + "%"] =
                TemplateKey::inlineText(std::to_string(flat.countVariables(type, k)));
            keys["%OFFSET_" + key + "_" + kind.key + "%"] =
                TemplateKey::inlineText(std::to_string(flat.getVariableOffset(type, k)));
        }
        // The type and the count are captured by value because the callback runs after this pass
        // of the loop has ended.
        keys["%" + key + "_NAMES%"] =
            TemplateKey::blockOf([this, &flat, scalar = column.type,
                                  count](std::string& output, const std::string& line, std::size_t position) {
                writeNames(flat, scalar, count, output, line, position);
            });
    }
    // Exactly one of this key and the next is true, so a template can hold both ways of storing
    // the names and keep one of them.
    keys["%IF_JAVA_NAMES_IN_ONE_CLASS%"] = TemplateKey::conditional(!m_javaNameParts);
    keys[javaNamesInPartsKey] = TemplateKey::conditional(m_javaNameParts);
    std::string sampleTime = formatSampleTime(m_settings.sampleTime) + (m_settings.javaSyntax ? "f" : "");
    keys["%SAMPLE_TIME%"] = TemplateKey::inlineText(sampleTime);
    keys["%INITIAL_EQUATIONS%"] = TemplateKey::blockOf(
        [this, &flat](std::string& output, const std::string& line, std::size_t position) {
            writeInitialEquations(flat, output, line, position);
        });
    keys["%OUTPUT_UPDATE_EQUATIONS%"] = TemplateKey::blockOf(
        [this, &flat](std::string& output, const std::string& line, std::size_t position) {
            writeOutputUpdateEquations(flat, output, line, position);
        });
    keys["%STATE_UPDATE_EQUATIONS%"] = TemplateKey::blockOf(
        [this, &flat](std::string& output, const std::string& line, std::size_t position) {
            writeStateUpdateEquations(flat, output, line, position);
        });
    for (const char* language : {"C", "CPLUSPLUS", "JAVA", "CSHARP"}) {
        // Every declarations key is known even when nothing is split: it then expands to nothing,
        // and a template may carry it for small models too.
        keys["%" + std::string(language) + "_DECLARATIONS%"] = TemplateKey::empty();
    }
    // The state update has as many statements as the initial block.
    if (m_javaNameParts || partMethodCount(flat, StatementBlock::Initial) > 0 ||
        partMethodCount(flat, StatementBlock::OutputUpdate) > 0) {
        if (m_partForm == PartForm::JavaClasses) {
            keys[javaDeclarationsKey] = TemplateKey::blockOf(
                [this, &flat](std::string& output, const std::string& line, std::size_t position) {
                    writeJavaParts(flat, output, line, position);
                });
        } else {
            // A part count above 0 without Java classes means C functions here. Both keys get the
            // same writer, and the first one that the template expands writes the functions.
            for (const char* key : {cDeclarationsKey, cppDeclarationsKey}) {
                keys[key] = TemplateKey::blockOf(
                    [this, &flat](std::string& output, const std::string& line, std::size_t position) {
                        writeCParts(flat, output, line, position);
                    });
            }
        }
    }
    return keys;
}

std::vector<const Variable*> CGenerator::signalsInCellOrder(Node& flat, ScalarType type,
                                                            int32_t expected) const {
    std::vector<const Variable*> names(flat.getVariableCount(), nullptr);
    int32_t count = 0;
    // The slot orders a type's signals by kind, then by place: one pass puts each name in its cell's row.
    for (std::size_t i = 0; i < flat.getVariableCount(); ++i) {
        const Variable& variable = *flat.getVariable(i);
        if (scalarTypeOf(variable.getType()) == type) {
            std::size_t slot = std::size_t(variable.getTypeSlot());
            // A negative slot becomes a huge index and fails the first test; a slot already taken
            // fails the second. Either way the signal is not counted, and the comparison below
            // throws.
            if (slot < names.size() && !names[slot]) {
                names[slot] = &variable;
                ++count;
            }
        }
    }
    if (count != expected) {
        throw internalError("CGenerator::writeNames()", "Variable count mismatch in " + flat.getName() +
                                                            ", type " + std::string(scalarTypeName(type)) +
                                                            ".");
    }
    // Row n must be the name of cell n, which relies on the slots of a type running from 0 without
    // gaps.
    names.resize(std::size_t(count));
    return names;
}

void CGenerator::writeNames(Node& flat, ScalarType type, int32_t expected, std::string& output,
                            const std::string& line, std::size_t position) const {
    // Done before the test below, so that a mismatch between slots and counts is found even when
    // the names are written elsewhere.
    const std::vector<const Variable*> names = signalsInCellOrder(flat, type, expected);
    if (m_javaNameParts) {
        return; // the name classes hold them
    }
    for (const Variable* name : names) {
        writeBlockLine(output, line, position,
                       stringLiteralText(std::string(name->getName()), m_settings.javaSyntax));
    }
}

// Stores the names as annotation values on otherwise empty classes and reads them back by
// reflection, which is why the annotation needs runtime retention. Annotation values are data in
// the class file, not code, so the size limit of a method does not touch them, and each class has
// a constant pool of its own.
void CGenerator::writeJavaNameParts(Node& flat, const std::function<void(const std::string&)>& write) const {
    write("// The signals' names in parts: a class holds at most 65,535 constants.");
    write("@java.lang.annotation.Retention(java.lang.annotation.RetentionPolicy.RUNTIME)");
    write("@interface QuentaNamePart {");
    write("    String[] value();");
    write("}");
    std::size_t written = 0;
    for (const TypeColumn& column : typeColumns) {
        const int32_t count = flat.countVariables(std::string(scalarTypeName(column.type)), allVariableKinds);
        for (const Variable* name : signalsInCellOrder(flat, column.type, count)) {
            // An annotation stands before its class, so a class line is written only when its
            // names are complete. With 3 names per class and 7 names, class 1 is closed before the
            // fourth name, class 2 before the seventh, and class 3 after the loop.
            if (written % m_limits.javaNamesPerClass == 0) {
                if (written > 0) {
                    write("})");
                    write("static final class QuentaNames" +
                          std::to_string(written / m_limits.javaNamesPerClass) + " {");
                    write("}");
                }
                write("@QuentaNamePart({");
            }
            write("    \"" + stringLiteralText(std::string(name->getName()), true) + "\",");
            ++written;
        }
    }
    // Rounded up: 7 names at 3 per class give (7 + 2) / 3 = 3 classes, and 6 give 2, whose last
    // one is still closed just below.
    const std::size_t classes = (written + m_limits.javaNamesPerClass - 1) / m_limits.javaNamesPerClass;
    if (written > 0) {
        write("})");
        write("static final class QuentaNames" + std::to_string(classes) + " {");
        write("}");
    }
    std::string parts;
    for (std::size_t n = 1; n <= classes; ++n) {
        parts += (n > 1 ? ", QuentaNames" : "QuentaNames") + std::to_string(n) + ".class";
    }
    write("static final class QuentaNames {");
    write("    static String[] all() {");
    write("        java.util.ArrayList<String> names = new java.util.ArrayList<>();");
    // The classes are visited in number order, so the returned array runs through bools, ints and
    // reals in cell order, like the plain list.
    write("        for (Class<?> part : new Class<?>[] {" + parts + "}) {");
    write(
        "            java.util.Collections.addAll(names, part.getAnnotation(QuentaNamePart.class).value());");
    write("        }");
    write("        return names.toArray(new String[0]);");
    write("    }");
    write("}");
}

std::string CGenerator::blockItem(const std::string& statement, const std::string& comment) const {
    if (!m_settings.generateComments) {
        return statement;
    }
    std::string item = statement;
    // `b[0] = b[1];` has 12 characters and gets 13 spaces. A statement of 25 or more is left as it
    // is, and its comment follows directly.
    if (statement.size() < commentColumn) {
        item.append(commentColumn - statement.size(), ' ');
    }
    return item + "/* " + blockCommentText(comment) + " */";
}

// Writes one assignment to the state cell for each Pre equation. `formal` picks the right side:
// `initial` for the starting value, `i0` for the value to remember for the next instant. The
// output update reads the same cell.
void CGenerator::writeStateEquations(Node& flat, const std::string& formal, const ItemSink& sink) {
    for (std::size_t i = 0; i < flat.getEquationCount(); ++i) {
        Equation& equation = *flat.getEquation(i);
        if (equation.getOperation() != OP_PRE) {
            continue;
        }
        std::string statement =
            getCell(std::string(equation.getName())) + " = " + writeBinding(equation, formal, false) + ";";
        std::string comment;
        if (m_settings.generateComments) {
            comment = std::string(equation.getName()) + " = " + writeBinding(equation, formal, true) + ";";
        }
        sink(blockItem(statement, comment));
    }
}

// The one source of statements for blocks in place, Java methods and C functions, so all three
// forms hold the same statements in the same order.
void CGenerator::forEachItem(Node& flat, StatementBlock block, const ItemSink& sink) {
    if (block != StatementBlock::OutputUpdate) {
        writeStateEquations(flat, block == StatementBlock::Initial ? "initial" : "i0", sink);
        return;
    }
    for (std::size_t i = 0; i < flat.getEquationCount(); ++i) {
        Equation& equation = *flat.getEquation(i);
        std::string statement = writeExpression(equation, false);
        // An empty statement means that the expression could not be written and was reported, so
        // the block may hold fewer items than `partMethodCount` assumed.
        if (statement.empty()) {
            continue;
        }
        std::string comment = m_settings.generateComments ? writeExpression(equation, true) : std::string();
        sink(blockItem(statement, comment));
    }
}

// Gives 0 when the block is written in place, else the number of parts rounded up: 2500 statements
// at 1000 per part make (2500 + 999) / 1000 = 3. Calls and declarations are both derived from this
// number, so it must depend only on values that stay fixed during expansion.
std::size_t CGenerator::partMethodCount(Node& flat, StatementBlock block) const {
    // Every Pre equation gives one initial and one state statement, every
    // other equation at most one output statement (none only with an error,
    // which keeps the file from being written).
    const std::size_t statements = block == StatementBlock::OutputUpdate ? flat.getEquationCount() : m_preCount;
    if (m_partForm == PartForm::JavaClasses && statements > m_limits.javaPartThreshold) {
        return (statements + m_limits.javaPartStatements - 1) / m_limits.javaPartStatements;
    }
    if (m_partForm == PartForm::CFunctions && statements > m_limits.cPartThreshold) {
        return (statements + m_limits.cPartStatements - 1) / m_limits.cPartStatements;
    }
    return 0;
}

namespace {

/// The part classes' names by block, before their number.
std::string partClassName(int block, std::size_t number) {
    // Indexed by the value of `StatementBlock`, so the order here must follow that enumeration;
    // the same holds for the function names and the block names below.
    static const char* const names[] = {"QuentaInitial", "QuentaOutputUpdate", "QuentaStateUpdate"};
    return names[block] + std::to_string(number);
}

/// The C part functions' names by block, before their number.
std::string partFunctionName(int block, std::size_t number) {
    static const char* const names[] = {"quentaInitial", "quentaOutputUpdate", "quentaStateUpdate"};
    return names[block] + std::to_string(number);
}

constexpr const char* blockNames[] = {"initial", "output update", "state update"};

} // namespace

void CGenerator::writeStatementBlock(Node& flat, StatementBlock block, std::string& output,
                                     const std::string& line, std::size_t position) {
    const std::size_t methods = partMethodCount(flat, block);
    if (methods == 0) {
        forEachItem(flat, block, [&](const std::string& item) { writeBlockLine(output, line, position, item); });
        return;
    }
    if (m_partForm == PartForm::CFunctions) {
        // The arrays are passed as arguments because the template may place the part functions
        // before the arrays are declared, where their names are not yet known.
        const std::string arguments = "(" + cArrays(flat, false) + ");";
        for (std::size_t n = 1; n <= methods; ++n) {
            writeBlockLine(output, line, position, partFunctionName(int(block), n) + arguments);
        }
        return;
    }
    // One call for each class, not for each method, since `run` calls the methods of its class.
    // With 3 methods per class, 7 methods give n = 0, 1, 2 and so three calls.
    for (std::size_t n = 0; n * m_limits.javaPartsPerClass < methods; ++n) {
        writeBlockLine(output, line, position, partClassName(int(block), n + 1) + ".run();");
    }
}

// Writes for each split block the classes that `writeStatementBlock` calls. Method and class
// boundaries come from the running statement number alone, so the statements need not be collected
// first.
void CGenerator::writeJavaParts(Node& flat, std::string& output, const std::string& line,
                                std::size_t position) {
    if (m_partsWritten) {
        return; // the classes are declared once, where the template first asks
    }
    m_partsWritten = true;
    auto write = [&](const std::string& text) { writeBlockLine(output, line, position, text); };
    for (StatementBlock block :
         {StatementBlock::Initial, StatementBlock::OutputUpdate, StatementBlock::StateUpdate}) {
        const std::size_t methods = partMethodCount(flat, block);
        if (methods == 0) {
            continue;
        }
        write("// The " + std::string(blockNames[int(block)]) +
              " statements in parts: a Java method holds at most 64 KB of code.");
        // Opens method `method`, and its class before its first method.
        auto open = [&](std::size_t method) {
            if (method % m_limits.javaPartsPerClass == 0) {
                if (method > 0) {
                    write("}");
                }
                write("static final class " +
                      partClassName(int(block), method / m_limits.javaPartsPerClass + 1) + " {");
                std::string calls;
                // `run` is written before its methods exist, so it lists them from the expected
                // count. With 7 methods at 3 per class, the last class starts at method 6 and
                // calls only `part1`.
                for (std::size_t m = method; m < methods && m < method + m_limits.javaPartsPerClass; ++m) {
                    calls += " part" + std::to_string(m % m_limits.javaPartsPerClass + 1) + "();";
                }
                write("    static void run() {" + calls + " }");
            }
            write("    static void part" + std::to_string(method % m_limits.javaPartsPerClass + 1) + "() {");
        };
        std::size_t written = 0;
        forEachItem(flat, block, [&](const std::string& item) {
            // Each full method is closed just before the next statement opens another, so an exact
            // multiple does not leave an empty method behind.
            if (written % m_limits.javaPartStatements == 0) {
                if (written > 0) {
                    write("    }");
                }
                open(written / m_limits.javaPartStatements);
            }
            write("        " + item);
            ++written;
        });
        // Methods that no statement filled (after an error, which keeps the file from being written).
        std::size_t method = (written + m_limits.javaPartStatements - 1) / m_limits.javaPartStatements;
        if (written > 0) {
            write("    }");
        }
        // `run` already names these methods and the template block calls their classes, so they
        // are declared empty rather than left out.
        for (; method < methods; ++method) {
            open(method);
            write("    }");
        }
        write("}");
    }
    // Stands outside the loop because a node can have too many names without any block being
    // split.
    if (m_javaNameParts) {
        writeJavaNameParts(flat, write);
    }
}

// Gives `bool* b, int32_t* i, float* r` when declaring and `b, i, r` when calling. Both come from
// the same loop, so parameters and arguments agree in number and order.
std::string CGenerator::cArrays(Node& flat, bool declared) const {
    std::string arrays;
    for (const TypeColumn& column : typeColumns) {
        if (flat.countVariables(std::string(scalarTypeName(column.type)), allVariableKinds) == 0) {
            continue; // the template declares no array for it
        }
        static const char* const declarations[] = {"bool* ", "int32_t* ", "float* "};
        // The position of the entry selects the C type, so the loop must run by reference over
        // `typeColumns` itself, not over a copy of its entries.
        arrays += (arrays.empty() ? "" : ", ") +
                  std::string(declared ? declarations[int(&column - typeColumns)] : "") + column.letter;
    }
    return arrays;
}

void CGenerator::writeCParts(Node& flat, std::string& output, const std::string& line, std::size_t position) {
    if (m_partsWritten) {
        return; // the functions are declared once, where the template first asks
    }
    m_partsWritten = true;
    auto write = [&](const std::string& text) { writeBlockLine(output, line, position, text); };
    const std::string parameters = "(" + cArrays(flat, true) + ") {";
    // A part need not use every array.
    std::string unused;
    // Gives for example `(void)b; (void)i;`, which keeps compilers from warning about a parameter
    // that a part does not use.
    for (const TypeColumn& column : typeColumns) {
        if (flat.countVariables(std::string(scalarTypeName(column.type)), allVariableKinds) > 0) {
            unused += (unused.empty() ? "(void)" : " (void)") + std::string(column.letter) + ";";
        }
    }
    for (StatementBlock block :
         {StatementBlock::Initial, StatementBlock::OutputUpdate, StatementBlock::StateUpdate}) {
        const std::size_t functions = partMethodCount(flat, block);
        if (functions == 0) {
            continue;
        }
        write("/* The " + std::string(blockNames[int(block)]) +
              " statements in parts: a compiler's time grows faster than a function's size. */");
        std::size_t written = 0;
        // Functions are numbered from 1 in the text but from 0 here, which matches the calls in
        // `writeStatementBlock`.
        auto open = [&](std::size_t function) {
            write("static void " + partFunctionName(int(block), function + 1) + parameters);
            write("    " + unused);
        };
        forEachItem(flat, block, [&](const std::string& item) {
            if (written % m_limits.cPartStatements == 0) {
                if (written > 0) {
                    write("}");
                }
                open(written / m_limits.cPartStatements);
            }
            write("    " + item);
            ++written;
        });
        // Functions that no statement filled (after an error, which keeps the file from being written).
        std::size_t function = (written + m_limits.cPartStatements - 1) / m_limits.cPartStatements;
        if (written > 0) {
            write("}");
        }
        // The calls are counted in advance, so each called function needs a body even if no
        // statement reached it.
        for (; function < functions; ++function) {
            open(function);
            write("}");
        }
    }
}

void CGenerator::writeInitialEquations(Node& flat, std::string& output, const std::string& line,
                                       std::size_t position) {
    writeStatementBlock(flat, StatementBlock::Initial, output, line, position);
}

void CGenerator::writeStateUpdateEquations(Node& flat, std::string& output, const std::string& line,
                                           std::size_t position) {
    writeStatementBlock(flat, StatementBlock::StateUpdate, output, line, position);
}

void CGenerator::writeOutputUpdateEquations(Node& flat, std::string& output, const std::string& line,
                                            std::size_t position) {
    writeStatementBlock(flat, StatementBlock::OutputUpdate, output, line, position);
}

// Decides as what type a constant is written, since its text alone may not fit its use: in a real
// addition the constant 2 must become a real literal.
ScalarType CGenerator::constantType(Equation& equation, const std::string& formal) {
    Operation operation = equation.getOperation();
    if (isComparison(operation)) {
        // A comparison has a bool output, which says nothing about its operands, so the constant
        // takes the type of the other side.
        return operandScalarType(equation, formal == "i0" ? "i1" : "i0", m_messages);
    }
    if (operation == OP_IF && formal == "i2") {
        return ScalarType::Bool;
    }
    if (operation == OP_BOOL || operation == OP_INT || operation == OP_REAL) {
        // A conversion's operand is what its text says.
        return realConstant(equation, formal) ? ScalarType::Real : ScalarType::Int;
    }
    if (operation == OP_LEFTSHIFT || operation == OP_RIGHTSHIFT) {
        return ScalarType::Int;
    }
    return operandScalarType(equation, "o", m_messages);
}

std::string CGenerator::writeBinding(Equation& equation, const std::string& formal, bool commentForm) {
    BindingKind kind = BindingKind::Unresolved;
    const std::string actual(equation.getActualName(formal, kind));
    if (kind == BindingKind::Input || kind == BindingKind::Output) {
        if (commentForm) {
            return actual;
        }
        // The binding remembers its signal: its cell is found by position, not by name.
        const Variable* variable = equation.getVariable(formal, m_messages);
        // The table is indexed by position in the flattened node, so a variable of another node
        // could hit the wrong cell; the owner test excludes that. Whatever fails these tests is
        // looked up by name, which throws if there is no cell.
        if (variable && variable->getOwner() == equation.getOwner() &&
            variable->getIndex() < m_cellOfSignal.size() && m_cellOfSignal[variable->getIndex()]) {
            return *m_cellOfSignal[variable->getIndex()];
        }
        return getCell(actual);
    }
    if (kind == BindingKind::Constant) {
        return constantText(actual, constantType(equation, formal), m_settings.javaSyntax);
    }
    // The empty text leaves the statement incomplete, but the error is on the list by then.
    m_messages->addError(MessageId::PortNotBound, formal + " not bound in equation " + std::string(equation.getName()) + ".",
                         nullptr, &equation, nullptr);
    return "";
}

// With `commentForm` the same code writes signal names in place of cells, so the comment shows the
// same tests and casts as the statement. Each use of an operand reads its binding again. An empty
// result means that no statement can be written.
std::string CGenerator::writeExpression(Equation& equation, bool commentForm) {
    auto operand = [&](const char* formal) { return writeBinding(equation, formal, commentForm); };
    auto binary = [&](const char* op) { return operand("i0") + op + operand("i1"); };
    const bool java = m_settings.javaSyntax;
    // Java's Math functions mostly return a double, which cannot be assigned to a float without a
    // cast.
    const std::string math = java ? "(float)Math." : "";
    auto function = [&](const char* name) { return math + name + "(" + operand("i0") + ")"; };
    auto function2 = [&](const char* name) {
        return math + name + "(" + operand("i0") + "," + operand("i1") + ")";
    };
    // The type that decides a conversion's or a remainder's form: that of
    // the signal on i0, or, for a constant there, the output's.
    auto inputType = [&] {
        const std::string type = operandType(equation, "i0", m_messages);
        return type.empty() ? operandScalarType(equation, "o", m_messages) : scalarTypeOf(type);
    };

    // int operations that can overflow, divide by zero or shift by any
    // count are written so that C and C++ define their result too (Java
    // and C# wrap and mask shift counts by themselves).
    const bool intResult = operandScalarType(equation, "o", m_messages) == ScalarType::Int;
    int32_t constant = 0;
    std::string value;
    const Operation operation = equation.getOperation();
    const char* infix = cInfix(operation);
    // A conversion to the type its operand has already is the operand itself:
    // Java and C# compare no boolean with 0, and a cast to the same type is redundant.
    const ScalarType from = operation == OP_BOOL || operation == OP_INT || operation == OP_REAL
                                ? operandKind(equation, "i0", m_messages)
                                : ScalarType::None;
    switch (operation) {
    case OP_BOOL:
        value = from == ScalarType::Bool ? operand("i0") : "(" + operand("i0") + " != 0)";
        break;
    case OP_INT:
        if (from == ScalarType::Real) {
            // The low 32 bits of the 64-bit truncation; NaN and magnitudes from 2^63 on give 0.
            const std::string x = operand("i0");
            // NaN fails both comparisons. The range test must come first, because C leaves the
            // conversion of a real outside the 64-bit range undefined. In range, 3000000000 keeps
            // its low 32 bits and becomes -1294967296.
            value = "(" + x + " > -9223372036854775808.0f && " + x + " < 9223372036854775808.0f ? " +
                    (java ? "(int)(long)" : "(int32_t)(uint32_t)(int64_t)") + x + " : 0)";
        } else if (from == ScalarType::Int) {
            value = operand("i0");
        } else {
            // Java cannot cast a boolean to a number, so it gets a choice between 1 and 0.
            value = java && from == ScalarType::Bool ? "(" + operand("i0") + " ? 1 : 0)"
                                                     : "(int)" + operand("i0");
        }
        break;
    case OP_REAL:
        value = from == ScalarType::Real           ? operand("i0")
                : java && from == ScalarType::Bool ? "(" + operand("i0") + " ? 1f : 0f)"
                                                   : "(float)" + operand("i0");
        break;
    case OP_IF:
        // `i2` is the condition, `i1` the value when it holds and `i0` the value when it does not,
        // so the operands appear in reverse order.
        value = operand("i2") + " ? " + operand("i1") + " : " + operand("i0");
        break;
    case OP_NOT:
        value = "!" + operand("i0");
        break;
    case OP_ADD:
    case OP_SUB:
    case OP_MULT:
        value = intResult && !java ? wrapped(operand("i0"), infix, operand("i1")) : binary(infix);
        break;
    case OP_DIV:
        if (!intResult) {
            value = binary(infix);
        } else if (!integerConstant(equation, "i1", constant)) {
            // A zero divisor gives 0; -2147483648 / -1 wraps to -2147483648.
            const std::string a = operand("i0");
            const std::string b = operand("i1");
            value = "(" + b + " == 0 ? 0 : " + b + " == -1 ? " + negated(a, java) + " : " + a + infix + b + ")";
        } else {
            // With a known divisor the tests are made here instead of in the generated code: 0
            // gives the text `0`, -1 a wrapping negation, and any other constant a plain division,
            // which can neither fail nor overflow.
            value = constant == 0 ? "0" : constant == -1 ? negated(operand("i0"), java) : binary(infix);
        }
        break;
    case OP_MOD: {
        const std::string a = operand("i0");
        const std::string b = operand("i1");
        if (inputType() == ScalarType::Int) {
            // A remainder by 0 or -1 gives 0.
            if (!integerConstant(equation, "i1", constant)) {
                value = "(" + b + " == 0 || " + b + " == -1 ? 0 : " + a + infix + b + ")";
            } else {
                value = constant == 0 || constant == -1 ? "0" : a + infix + b;
            }
        } else {
            // A real remainder by 0 gives 0, as in the simulator.
            const std::string remainder = java ? a + infix + b : "fmod(" + a + ", " + b + ")";
            const int zero = numericConstant(equation, "i1");
            // `numericConstant` gives 0 for a signal, which needs the test at run time, 1 for a
            // nonzero constant, which needs none, and -1 for a constant zero, whose result is
            // fixed.
            value = zero == 0 ? "(" + b + " == 0 ? 0 : " + remainder + ")" : zero > 0 ? remainder : "0";
        }
        break;
    }
    case OP_LEFTSHIFT:
    case OP_RIGHTSHIFT: {
        // The count is taken modulo 32 in the text in every language, as the
        // simulator takes it; a C left shift works on the unsigned bits.
        const std::string count = integerConstant(equation, "i1", constant)
                                      ? std::to_string(uint32_t(constant) & 31u)
                                      : "(" + operand("i1") + " & 31)";
        if (java || operation == OP_RIGHTSHIFT) {
            value = operand("i0") + infix + count;
            break;
        }
        // Shifting a one into or past the sign bit of a signed int is undefined in C, hence the
        // unsigned operand.
        value = "(int32_t)((uint32_t)" + operand("i0") + infix + count + ")";
        break;
    }
    case OP_GAIN:
        if (intResult) {
            // The factor is the parameter read as the simulator reads it (2.5 multiplies by 2).
            const int32_t gain = parseLong(std::string(equation.getActualName("gain")));
            // The text is not used; the call is made so that an unbound gain is reported.
            operand("gain");
            const std::string x = operand("i0");
            // A factor of 0 or 1 cannot overflow, so C gets the plain product as well; -1 becomes
            // a wrapping negation, and every other factor goes through unsigned arithmetic.
            value = java || gain == 0 || gain == 1 ? std::to_string(gain) + " * " + x
                    : gain == -1                   ? negated(x, false)
                                                   : wrapped(std::to_string(gain), " * ", x);
        } else {
            value = operand("gain") + " * " + operand("i0");
        }
        break;
    case OP_IDENTITY:
        value = operand("i0");
        break;
    case OP_VALUE:
        value = operand("value");
        break;
    case OP_PRE:
        // The value is read from the state cell, which holds what the initial block or the
        // previous state update stored there.
        value = commentForm ? std::string(equation.getName()) : getCell(std::string(equation.getName()));
        break;
    case OP_FOLLOWEDBY:
        m_messages->addError(MessageId::FollowedByNotGenerated, "Code generation of '->' not implemented.", nullptr, &equation, nullptr);
        break;
    case OP_DT:
        value = floatLiteral(m_settings.sampleTime, java);
        break;
    default:
        // Operators written between their operands are tried first, then functions with one or two
        // arguments. An operation with neither form is reported and leaves the value empty.
        if (infix) {
            value = binary(infix);
        } else if (const char* name = cFunction(operation)) {
            value = primitiveInputCount(operation) == 2 ? function2(name) : function(name);
        } else {
            reportNotTaken(*m_messages, MessageId::IllegalOperation, "Code generation",
                           std::string("the operation ") + operationName(operation), *equation.getOwner(),
                           equation);
        }
        break;
    }
    // A result of zero is the text `0`, so empty text can only come from something that was
    // reported above. `forEachItem` then skips the statement.
    if (value.empty()) {
        return "";
    }
    return operand("o") + " = " + value + ";";
}
