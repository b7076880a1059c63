// The Lustre reader: declarations, equations and expressions read into nodes.

#include "compiler/LustreParser.h"
#include "compiler/MessageIds.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/Types.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

/// Every word the reader tests tokens against, numbered as the scanner
/// numbers them (`ScannedToken::word`): the reserved words first, then the
/// built-in functions and types, then the operators.
enum Word : int {
    W_NONE,
    W_AND,
    W_OR,
    W_XOR,
    W_NOT,
    W_IF,
    W_WITH,
    W_THEN,
    W_ELSE,
    W_DIV,
    W_MOD,
    W_WHEN,
    W_NODE,
    W_CONST,
    W_RETURNS,
    W_VAR,
    W_LET,
    W_TEL,
    W_TRUE,
    W_FALSE,
    W_BOOL,
    W_INT,
    W_REAL,
    W_SQRT,
    W_PRE,
    W_SIN,
    W_COS,
    W_TAN,
    W_ARCTAN,
    W_ARCTAN2,
    W_LN,
    W_EXP,
    W_POW,
    W_ARROW,
    W_NOTEQUAL,
    W_LESSEQUAL,
    W_GREATEREQUAL,
    W_RANGE,
    W_LEFTSHIFT,
    W_RIGHTSHIFT,
    W_OPEN,
    W_CLOSE,
    W_COLON,
    W_SEMICOLON,
    W_HASH,
    W_PLUS,
    W_MINUS,
    W_TIMES,
    W_SLASH,
    W_EQUAL,
    W_LESS,
    W_GREATER,
    W_COMMA,
    W_CARET,
    W_OPENBRACKET,
    W_CLOSEBRACKET,
    W_BAR,
    W_COUNT
};

constexpr Word lastReserved = W_FALSE;

/// A word's text, the built-in it calls and the infix operation it is; how
/// tightly that operation binds is the operation's own (`lustrePriority`).
struct WordInfo {
    std::string_view text;
    Operation builtIn = OP_NONE;
    Operation infix = OP_NONE;
};

constexpr std::array<WordInfo, W_COUNT> words = {{
    {""},
    {"and", OP_NONE, OP_AND},
    {"or", OP_NONE, OP_OR},
    {"xor", OP_NONE, OP_XOR},
    {"not"},
    {"if"},
    {"with"},
    {"then"},
    {"else"},
    {"div", OP_NONE, OP_DIV},
    {"mod", OP_NONE, OP_MOD},
    {"when"},
    {"node"},
    {"const"},
    {"returns"},
    {"var"},
    {"let"},
    {"tel"},
    {"true"},
    {"false"},
    {"bool", OP_BOOL},
    {"int", OP_INT},
    {"real", OP_REAL},
    {"sqrt", OP_SQRT},
    {"pre", OP_PRE},
    {"sin", OP_SIN},
    {"cos", OP_COS},
    {"tan", OP_TAN},
    {"arctan", OP_ARCTAN},
    {"arctan2", OP_ARCTAN2},
    {"ln", OP_LN},
    {"exp", OP_EXP},
    {"pow", OP_POW},
    {"->", OP_NONE, OP_FOLLOWEDBY},
    {"<>", OP_NONE, OP_NOTEQUAL},
    {"<=", OP_NONE, OP_LESSEQUAL},
    {"=>", OP_NONE, OP_GREATEREQUAL},
    {".."},
    {"<<", OP_NONE, OP_LEFTSHIFT},
    {">>", OP_NONE, OP_RIGHTSHIFT},
    {"("},
    {")"},
    {":"},
    {";"},
    {"#"},
    {"+", OP_NONE, OP_ADD},
    {"-", OP_NONE, OP_SUB},
    {"*", OP_NONE, OP_MULT},
    {"/", OP_NONE, OP_DIV},
    {"=", OP_NONE, OP_EQUAL},
    {"<", OP_NONE, OP_LESS},
    {">", OP_NONE, OP_GREATER},
    {","},
    {"^"},
    {"["},
    {"]"},
    {"|", OP_NONE, OP_CONCAT},
}};

// The table follows the enumeration: its group boundaries are checked here.
static_assert(words[W_AND].text == "and" && words[W_FALSE].text == "false" && words[W_BOOL].text == "bool" &&
              words[W_POW].text == "pow" && words[W_ARROW].text == "->" && words[W_BAR].text == "|");

/// Names that are not reserved but cannot name a variable: types and "pre".
bool namesNoVariable(int word) {
    return word == W_BOOL || word == W_INT || word == W_REAL || word == W_PRE;
}

/// Primitives that a Lustre call by block name cannot build: the interface
/// blocks of schematics, and those whose parameter a call has no way to give.
bool isUncallablePrimitive(Operation operation) {
    switch (operation) {
    case OP_INPUT:
    case OP_OUTPUT:
    case OP_GAIN:
    case OP_VALUE:
    case OP_PRE:
    case OP_SLICE:
        return true;
    default:
        return false;
    }
}

/// A character as a message names it: a control character by its name,
/// which the message could not show (BEL, or U+0085 beyond ASCII), any other
/// one in quotes ('é').
std::string shownCharacter(const std::string& character) {
    static constexpr std::array<const char*, 32> names = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    const auto first = character.empty() ? 0u : static_cast<unsigned char>(character[0]);
    if (character.size() == 1 && first < names.size()) {
        return names[first];
    }
    if (character == "\x7F") {
        return "DEL";
    }
    if (character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0) {
        static constexpr char digits[] = "0123456789ABCDEF";
        const auto code = static_cast<unsigned char>(character[1]);
        return std::string("U+00") + digits[code >> 4] + digits[code & 0xF];
    }
    return "'" + character + "'";
}

/// An expression of constants alone (2, not 1, -(2.5)), whose result gives
/// way to a signal where the two clash, as a constant does.
bool readsOnlyConstants(const Equation& equation) {
    if (equation.getOperation() == OP_NODE) {
        return false;
    }
    for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
        const Binding& binding = equation.getBinding(i);
        if (binding.kind == BindingKind::Input &&
            (binding.variable() == nullptr || !binding.variable()->isWrittenConstant())) {
            return false;
        }
    }
    return true;
}

/// A number as written, or arithmetic on such numbers alone: what the
/// equation computes has a type only from where it is used.
bool computesWrittenNumber(const Equation& equation) {
    switch (equation.getOperation()) {
    case OP_VALUE:
        return !equation.isWrittenAsBool();
    case OP_ADD:
    case OP_SUB:
    case OP_MULT:
    case OP_DIV:
    case OP_MOD:
    case OP_GAIN:
        break;
    default:
        return false;
    }
    for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
        const Binding& binding = equation.getBinding(i);
        if (binding.kind == BindingKind::Input &&
            (binding.variable() == nullptr || !binding.variable()->isWrittenNumber())) {
            return false;
        }
    }
    return true;
}

/// Counts the nesting of expressions for as long as it lives.
class NestingGuard {
public:
    explicit NestingGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~NestingGuard() { --m_depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

LustreParser::LustreParser() {
    m_scanner.setOperators("-> <> <= => .. << >> ( ) : ; # + - * / = < > , ^ [ ] |");
    m_scanner.addDelimiters("--", "\n", true);
    m_scanner.setSignedExponents(true);
    std::vector<std::string> texts;
    for (const WordInfo& word : words) {
        texts.emplace_back(word.text);
    }
    // Numbered from 0 by the scanner, which gives 1 + that number: the empty first entry is left out.
    texts.erase(texts.begin());
    m_scanner.setWords(texts);
    m_scanner.setInput(m_text->c_str());
}

LustreParser::~LustreParser() = default;

void LustreParser::setText(const std::string& text, const std::string& fileName, CompilerMessages* messages) {
    m_text = std::make_shared<const std::string>(text);
    const std::string& source = *m_text;
    // A byte-order mark that an editor put first is no part of the text.
    const char* start = source.c_str() + byteOrderMarkLength(source);
    m_scanner.setInput(start);
    m_fileName = fileName;
    m_messages = messages;
    m_node = nullptr;
    m_nesting = 0;
    m_strayPlaces.clear();
    // Comments may be written in any language and hold anything; names and
    // operators are ASCII, with blank space between them.
    const bool plain = std::all_of(source.begin(), source.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x20 && byte < 0x7F) || byte == 0 || GenericScanner::isBlank(c);
    });
    if (!plain && m_messages != nullptr) {
        for (const PlacedCharacter& stray : m_scanner.findStrayCharacters(start)) {
            m_messages->addPositionedError(MessageId::NonAsciiCharacter,
                                           "Character " + shownCharacter(stray.text) +
                                               " not allowed outside comments.",
                                           m_fileName, stray.line, stray.column, 1);
            m_strayPlaces.emplace_back(stray.line, stray.column);
        }
    }
    // The reader stops at a zero byte: what follows it must not vanish unseen.
    if (const std::size_t zero = source.find('\0'); zero != std::string::npos && m_messages != nullptr) {
        const std::size_t skipped = static_cast<std::size_t>(start - source.c_str());
        const auto [line, column] =
            GenericScanner::positionOf(std::string_view(source).substr(skipped), zero - skipped);
        m_messages->addPositionedError(MessageId::NonAsciiCharacter, "Character NUL not allowed.", m_fileName,
                                       line, column, 1);
    }
}

std::string LustreParser::renameCalls(const std::string& text, const std::string& callee,
                                      const std::string& newName, std::size_t& calls) {
    LustreParser parser;
    parser.m_text = std::make_shared<const std::string>(text);
    const char* base = parser.m_text->c_str();
    GenericScanner& scanner = parser.m_scanner;
    // As when the text is read: a byte-order mark is no part of the first token.
    scanner.setInput(base + byteOrderMarkLength(*parser.m_text));
    // Only one token is ever looked at ahead, so the input after a token
    // just taken is right behind it: that gives its place in the text.
    std::vector<std::size_t> places;
    bool declaration = false;
    for (;;) {
        const ScannedToken& token = scanner.nextScanned();
        if (token.text.empty()) {
            break;
        }
        const bool named = token.text == callee && !declaration;
        const std::size_t start = std::size_t(scanner.remainingInput() - base) - token.text.size();
        declaration = token.word == W_NODE;
        if (named && scanner.peekScanned(1).word == W_OPEN) {
            places.push_back(start);
        }
    }
    calls = places.size();
    std::string result;
    result.reserve(text.size() + places.size() * newName.size());
    std::size_t copied = 0;
    for (const std::size_t place : places) {
        result.append(text, copied, place - copied);
        result += newName;
        copied = place + callee.size();
    }
    result.append(text, copied, std::string::npos);
    return result;
}

// ---- Word classes ----

bool LustreParser::isName(const ScannedToken& token) {
    return (token.word == W_NONE || token.word > lastReserved) && token.identifier;
}

bool LustreParser::isVariableName(const ScannedToken& token) {
    return !namesNoVariable(token.word) && isName(token);
}

bool LustreParser::isTypeName(const ScannedToken& token) {
    return token.word != W_PRE && isName(token);
}

bool LustreParser::isExpressionStart(const ScannedToken& token) {
    return isReal(token.text) || token.word == W_TRUE || token.word == W_FALSE || isUnaryOperator(token.word) ||
           isName(token) || token.word == W_OPENBRACKET || token.word == W_IF || token.word == W_OPEN;
}

bool LustreParser::isUnaryOperator(int word) {
    return word == W_MINUS || word == W_NOT;
}

// ---- Tokens and errors ----

void LustreParser::syntaxError(int id, const std::string& text, const ScannedToken& at, int resync) {
    // The first error of an equation refuses it, and is its one message.
    const bool follows = m_readingEquation && m_equationRefused;
    m_equationRefused = m_readingEquation;
    // A character refused as such is the one message of its place.
    const bool stray = std::binary_search(m_strayPlaces.begin(), m_strayPlaces.end(),
                                          std::pair<int, int>(at.line, at.column));
    if (m_messages && !follows && !stray) {
        m_messages->addPositionedError(id, text, m_fileName, at.line, at.column,
                                       GenericScanner::columnsOf(at.text));
    }
    if (resync == W_NONE) {
        return;
    }
    for (;;) {
        const ScannedToken& token = m_scanner.nextScanned();
        if (token.text.empty() || token.word == resync) {
            return;
        }
    }
}

bool LustreParser::expect(int expected, const char* message, int resync) {
    if (peek().word == expected) {
        take();
        return true;
    }
    syntaxError(MessageId::LustreSyntax, message, peek(), resync);
    return false;
}

// ---- Structure ----

std::unique_ptr<Node> LustreParser::parseNode() {
    for (;;) {
        const ScannedToken& next = peek();
        if (next.word == W_NODE) {
            break;
        }
        if (next.text.empty()) {
            return nullptr;
        }
        syntaxError(MessageId::LustreSyntax, "Expected 'node'.", next, W_TEL);
    }
    auto node = std::make_unique<Node>();
    node->setSourceText(m_text);
    node->setSourceFile(m_fileName);
    m_node = node.get();
    m_nesting = 0;
    m_declaredLikeHidden = false;
    m_namedByText = false;
    parseHeader();
    while (peek().word == W_VAR) {
        parseLocals();
    }
    // The names the body gives its equations and their hidden signals go
    // into the index together, when first needed (see `Node::holdNewNames`).
    // Without a search when no declared name ends as a hidden one does: a
    // hidden name is then its equation's, new and numbered, with "_o", so
    // long as `dropEquation` keeps to its rule.
    node->holdNewNames(m_declaredLikeHidden);
    parseBody();
    node->endHoldingNames();
    m_node = nullptr;
    return node;
}

void LustreParser::parseHeader() {
    take(); // "node"
    const ScannedToken& name = peek();
    if (!isVariableName(name)) {
        syntaxError(MessageId::LustreSyntax, "Expected node name.", name, W_TEL);
        return;
    }
    m_node->setDefinitionPlace(name.line, name.column, static_cast<int32_t>(name.text.size()));
    m_node->setName(take().text);
    parseParameters(VariableKind::Input);
    if (!expect(W_RETURNS, "Expected 'returns'.", W_TEL)) {
        return;
    }
    parseParameters(VariableKind::Output);
    expect(W_SEMICOLON, "Expected ';'.", W_TEL);
}

void LustreParser::parseParameters(VariableKind kind) {
    // A missing "(" skips to the ")" that would close the list, so that the
    // header and the nodes after it are still read.
    if (!expect(W_OPEN, "Expected '('.", W_CLOSE)) {
        return;
    }
    // A list of a million parameters would grow the node's lists and its
    // index of names twenty times over: they are sized once, for as many as
    // the commas up to the closing parenthesis say (a comment can only add
    // to that count, and never past a name for every two characters).
    std::size_t listed = 1;
    for (const char* p = m_scanner.remainingInput(); *p != '\0' && *p != ')'; ++p) {
        listed += *p == ',' ? 1 : 0;
    }
    if (listed >= 1024) {
        m_node->reserve(0, listed);
    }
    const ScannedToken& first = peek();
    if (first.word == W_CLOSE) {
        take();
        return;
    }
    if (!isVariableName(first) && first.word != W_CONST) {
        syntaxError(MessageId::LustreSyntax, "Expected ')' or variable name.", first, W_CLOSE);
        return;
    }
    for (;;) {
        parseDeclaration(kind);
        if (peek().word != W_COMMA) {
            break;
        }
        take();
    }
    const ScannedToken& close = peek();
    if (close.word == W_CLOSE) {
        take();
    } else {
        syntaxError(MessageId::LustreSyntax, "Expected ')' or ','.", close, W_CLOSE);
    }
}

Variable* LustreParser::declareVariable(Node* node, const ScannedToken& name, VariableKind kind) {
    // A hidden signal is named after its equation with "_o" added.
    m_declaredLikeHidden = m_declaredLikeHidden || name.text.ends_with("_o");
    if (Variable* declared = node->addVariableIfNew(name.text, kind)) {
        // A local that nothing drives, an output without a source, or a port
        // or local that a generator cannot write, is said at its declaration.
        node->noteDeclaration(name.text, name.line, name.column, static_cast<int>(name.text.size()));
        return declared;
    }
    syntaxError(MessageId::VariableDeclaredTwice, "Variable '" + name.text + "' already declared in this node.",
                name, W_NONE);
    return node->findVariable(name.text);
}

void LustreParser::parseDeclaration(VariableKind kind) {
    std::vector<Variable*> declared;
    bool nameExpected = true;
    if (peek().word == W_CONST) {
        const ScannedToken& constWord = take();
        if (kind == VariableKind::Input) {
            kind = VariableKind::Constant;
        } else {
            syntaxError(MessageId::IllegalConst, "Illegal use of 'const'", constWord, W_NONE);
            syntaxError(MessageId::LustreSyntax, "Expected variable name.", constWord, W_COLON);
            nameExpected = false;
        }
    }
    if (nameExpected) {
        const ScannedToken& first = peek();
        if (!isVariableName(first)) {
            syntaxError(MessageId::LustreSyntax, "Expected variable name.", first, W_COLON);
            nameExpected = false;
        } else {
            declared.push_back(declareVariable(m_node, take(), kind));
        }
    }
    if (nameExpected) {
        bool typeFollows = false;
        while (peek().word == W_COMMA) {
            take();
            prefetchNamesAhead(true);
            const ScannedToken& name = peek();
            if (!isVariableName(name)) {
                syntaxError(MessageId::LustreSyntax, "Expected variable name.", name, W_COLON);
                typeFollows = true;
                break;
            }
            declared.push_back(declareVariable(m_node, take(), kind));
        }
        if (!typeFollows && peek().word != W_COLON) {
            syntaxError(MessageId::LustreSyntax, "Expected ':'.", peek(), W_COLON);
        } else if (!typeFollows) {
            take();
        }
    }
    std::string type = parseType();
    if (type.empty()) {
        type = "any";
    }
    // The node keeps one copy of the type's text, which the first takes and the others share.
    for (Variable* variable : declared) {
        if (variable == declared.front()) {
            variable->setType(type);
            variable->setDeclaredType(type);
        } else {
            variable->setTypesOf(*declared.front());
        }
    }
}

std::string LustreParser::parseType() {
    const ScannedToken& name = take();
    if (!isTypeName(name)) {
        syntaxError(MessageId::LustreSyntax, "Expected type.", name, W_NONE);
        return name.text;
    }
    std::string type = name.text;
    while (peek().word == W_CARET) {
        take();
        type += '^';
        type += parseSize();
    }
    return type;
}

std::string LustreParser::parseSize() {
    std::string text;
    parseSizeOperand(text);
    for (;;) {
        const int sign = peek().word;
        if (sign != W_PLUS && sign != W_MINUS) {
            return text;
        }
        text += take().text;
        parseSizeOperand(text);
    }
}

void LustreParser::parseSizeOperand(std::string& text) {
    const ScannedToken& operand = peek();
    if (isInteger(operand.text) || isVariableName(operand)) {
        text += take().text;
        return;
    }
    // Left in place: it is most likely the "]" or ";" that ends the size.
    syntaxError(MessageId::LustreSyntax, "Expected integer or constant name.", operand, W_NONE);
}

void LustreParser::parseIndexSuffixes(std::string& text) {
    while (peek().word == W_OPENBRACKET) {
        take();
        text += '[';
        text += parseSize();
        if (peek().word == W_RANGE) {
            take();
            text += "..";
            text += parseSize();
        }
        if (peek().word == W_CLOSEBRACKET) {
            take();
        } else {
            syntaxError(MessageId::MissingBracket, "Missing ']'.", peek(), W_NONE);
        }
        text += ']';
    }
}

std::string LustreParser::parseTarget() {
    const ScannedToken& name = take();
    const SourcePlace start{name.line, name.column};
    if (!isVariableName(name)) {
        syntaxError(MessageId::LustreSyntax, "Expected variable name.", name, W_NONE);
    }
    std::string text = name.text;
    parseIndexSuffixes(text);
    m_targetPlaces.emplace_back(start, m_takenEnd);
    return text;
}

void LustreParser::parseLocals() {
    take(); // "var"
    parseDeclaration(VariableKind::Local);
    // Peeked, not taken: a missing ";" before "let" leaves the body readable.
    if (peek().word == W_SEMICOLON) {
        take();
    } else {
        syntaxError(MessageId::LustreSyntax, "Expected ';'.", peek(), W_NONE);
    }
}

void LustreParser::parseBody() {
    if (!expect(W_LET, "Expected 'let'.", W_TEL)) {
        // The equations were skipped with the body: no output is reported as unsourced.
        for (std::size_t i = 0; i < m_node->getOutputCount(); ++i) {
            m_node->noteRefusedTarget(m_node->getOutput(i)->getName());
        }
        return;
    }
    for (;;) {
        // "int", "bool", "real" and "pre" start an equation too: its target
        // reports them, and the equations after it are read.
        const ScannedToken& next = peek();
        if (!isName(next) && next.word != W_OPEN) {
            break;
        }
        parseEquation();
    }
    expect(W_TEL, "Expected 'tel'.", W_TEL);
}

void LustreParser::parseEquation() {
    // Equations do not nest: one list of targets serves them all.
    std::vector<std::string>& targets = m_targets;
    targets.clear();
    m_targetPlaces.clear();
    m_readingEquation = true;
    m_equationRefused = false;
    struct EndOfEquation {
        bool& reading;
        ~EndOfEquation() { reading = false; }
    } end{m_readingEquation};
    const Node::BuildMark mark = m_node->buildMark();
    if (peek().word == W_OPEN) {
        take();
        targets.push_back(parseTarget());
        for (;;) {
            const ScannedToken& next = peek();
            if (next.word == W_COMMA) {
                take();
                targets.push_back(parseTarget());
            } else if (next.word == W_CLOSE) {
                take();
                break;
            } else {
                syntaxError(MessageId::MissingBracket, "Expected ',' or ')'.", next, W_NONE);
                break;
            }
        }
    } else {
        targets.push_back(parseTarget());
    }
    if (targets.empty()) {
        throw internalError("LustreParser::parseEquation()", "No lvalues.");
    }

    Operand expression;
    if (expect(W_EQUAL, "Expected '='.", W_NONE)) {
        expression = parseExpression();
    }
    if (expression && peek().word != W_SEMICOLON) {
        syntaxError(MessageId::LustreSyntax, "Expected binary operator or ';'.", peek(), W_NONE);
    }
    // A tuple takes the outputs of one call: any other right side refuses
    // the equation whole, as a syntax error does.
    if (expression && !m_equationRefused && targets.size() > 1 &&
        !(expression.equation && expression.equation->getOperation() == OP_NODE)) {
        if (m_messages) {
            m_messages->addPositionedError(MessageId::TupleLvalue,
                                           "Tuple lvalues not allowed for primitive operations.", m_fileName,
                                           m_scanner.getLine(), m_scanner.getColumn(), 0);
        }
        m_equationRefused = true;
    }
    if (!expression || m_equationRefused) {
        // A refused equation is its first message alone: what its right
        // side built goes (calls and conversions would report their unbound
        // inputs, and the equation its types), reading goes on after its
        // ";", and its targets are not reported as unsourced.
        m_node->dropBuiltSince(mark);
        skipToEndOfEquation();
        if (peek().word == W_SEMICOLON) {
            take();
        }
        for (const std::string& target : targets) {
            m_node->noteRefusedTarget(target);
        }
        return;
    }
    Equation* top = equationOf(expression);
    // Also a bare signal's copy (`o = b;`): a message about it quotes the `b`.
    m_node->noteEquation(top, expression.start.line, expression.start.column, expression.end.line,
                         expression.end.column);
    // A target that names no declared signal is said where it is written.
    const auto noteUnknown = [this, top](std::size_t i) {
        const auto& [start, end] = m_targetPlaces[i];
        m_node->noteTarget(top, m_targets[i], start.line, start.column, end.line, end.column);
    };
    if (top->getOperation() == OP_NODE) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (!targets[i].empty()) {
                top->addBinding(static_cast<uint32_t>(i), targets[i], BindingKind::Output);
                if (!m_node->findVariable(targets[i])) {
                    noteUnknown(i);
                }
            }
        }
    } else {
        if (!targets.front().empty() && !bindReference(top, "o", targets.front(), BindingKind::Output)) {
            noteUnknown(0);
        }
    }
    take(); // ";"
}

// ---- Expressions ----

Equation* LustreParser::addEquation(Operation operation, const std::string& nameBase) {
    Equation* equation = m_node->addNumberedEquation(operation, nameBase);
    // In a long expression each name is looked up in an index far larger
    // than the caches: the places of the name a few equations on and of its
    // hidden signal are fetched now, while the reader goes on, instead of
    // one at a time when they are asked for.
    constexpr uint64_t ahead = 3;
    m_nameAhead.assign(equation->getName());
    UniqueNames::countAhead(m_nameAhead, ahead);
    m_node->prefetchName(m_nameAhead);
    if (m_declaredLikeHidden) {
        m_nameAhead += "_o";
        m_node->prefetchName(m_nameAhead);
    }
    return equation;
}

bool LustreParser::bindReference(Equation* equation, const std::string& formal, const std::string& text,
                                 BindingKind kind) {
    // Every later step looks the signal up; found once here, the binding
    // keeps it. An element (x[2]) or an undeclared name stays a text.
    if (Variable* signal = m_node->findVariable(text)) {
        equation->bindSignal(formal, signal, kind);
        return true;
    }
    equation->addBinding(formal, text, kind);
    return false;
}

Equation* LustreParser::addCall(const std::string& calleeName) {
    std::string name = m_node->makeUniqueName(calleeName, true);
    return m_node->addEquation(std::make_unique<Equation>(m_node, calleeName, std::move(name)));
}

void LustreParser::dropEquation(Equation* equation) {
    // Only an equation that has not given its hidden signal yet is dropped:
    // its name goes back to be given again, and while the node holds names
    // a second signal of the same name must not follow (`Node::holdNewNames`).
#ifdef QUENTA_CHECK_INVARIANTS
    for (std::size_t i = 0; i < equation->getBindingCount(); ++i) {
        if (equation->getBinding(i).kind == BindingKind::Output) {
            throw internalError("LustreParser::dropEquation()", "The equation drives a signal already.");
        }
    }
#endif
    m_node->removeEquation(equation);
}

Equation* LustreParser::equationOf(Operand operand) {
    if (operand.equation) {
        return operand.equation;
    }
    Equation* identity = addEquation(OP_IDENTITY, "Identity");
    identity->bindSignal(primitiveFormals().i0, operand.signal, BindingKind::Input);
    return identity;
}

Variable* LustreParser::makeTemporary(Operand operand) {
    if (operand.signal) {
        return operand.signal;
    }
    Equation* equation = operand.equation;
    m_hiddenName.assign(equation->getName());
    m_hiddenName += "_o";
    Variable* temporary = m_node->addVariableNamedAfter(m_hiddenName, VariableKind::Hidden);
    m_node->noteExpression(temporary, operand.start.line, operand.start.column, operand.end.line,
                           operand.end.column);
    if (readsOnlyConstants(*equation)) {
        temporary->markWrittenConstant();
        if (computesWrittenNumber(*equation)) {
            temporary->markWrittenNumber();
        }
    }
    if (equation->getOperation() == OP_NODE) {
        equation->addBinding(0u, temporary->getName(), BindingKind::Output);
    } else {
        equation->bindSignal(primitiveFormals().o, temporary, BindingKind::Output);
    }
    return temporary;
}

int LustreParser::precedenceOf(const ScannedToken& token) {
    const int word = token.word;
    if (word == W_HASH || word == W_CARET || word == W_WHEN) {
        syntaxError(MessageId::OperatorNotImplemented, "Operator '" + token.text + "' not implemented.",
                    token, W_NONE);
        return 0;
    }
    return lustrePriority(words[static_cast<std::size_t>(word)].infix);
}

LustreParser::Operand LustreParser::parseExpression() {
    const Operand left = parsePrimary();
    if (!left) {
        return {};
    }
    return parseBinary(left, 1);
}

bool LustreParser::isBinaryOperator(int word) {
    return word != W_HASH && word != W_CARET && word != W_WHEN &&
           lustrePriority(words[static_cast<std::size_t>(word)].infix) > 0;
}

void LustreParser::prefetchNamesAhead(bool listed) {
    // In a long list or expression each name is looked up in an index far
    // larger than the caches. Names ahead are fetched in two steps while
    // this one is read: the index slot of the one three ahead, and what the
    // slot holds of the next. Only tokens the reader scans anyway are
    // scanned ahead: one after a comma of the list, or after an operator.
    constexpr int slotAhead = 3;
    const ScannedToken* named = nullptr;
    for (int k = 1; k <= slotAhead; ++k) {
        const int separator = peek(2 * k).word;
        if (listed ? separator != W_COMMA : !isBinaryOperator(separator)) {
            return;
        }
        const ScannedToken& name = peek(2 * k + 1);
        if (!isName(name)) {
            return;
        }
        if (k == 1) {
            named = &name;
        }
        if (k == slotAhead) {
            m_node->prefetchName(name.text);
        }
    }
    m_node->prefetchNamed(named->text);
}

LustreParser::Operand LustreParser::parseBinary(Operand left, int minimum) {
    for (;;) {
        const int precedence = precedenceOf(peek());
        if (precedence < minimum || precedence == 0) {
            return left;
        }
        const Operation operation = words[static_cast<std::size_t>(take().word)].infix;
        prefetchNamesAhead(false);
        Operand right = parsePrimary();
        if (!right) {
            return {};
        }
        for (;;) {
            const int next = precedenceOf(peek());
            if (next <= precedence) {
                break;
            }
            right = parseBinary(right, next);
            if (!right) {
                return {};
            }
        }
        const SourcePlace start = left.start;
        left = makeBinary(operation, left, right);
        left.start = start;
        left.end = right.end;
    }
}

LustreParser::Operand LustreParser::makeBinary(Operation operation, Operand left, Operand right) {
    // A fold replaces the previous value's initial value, so it folds only
    // over one that types nothing, or a bool over a bool: a signed one (the
    // inner fold of 5 -> (-2.5 -> pre(n))) or a true or false before another
    // constant keeps its equation, and is typed where it stands.
    if (operation == OP_FOLLOWEDBY && left.equation && right.equation &&
        left.equation->getOperation() == OP_VALUE && right.equation->getOperation() == OP_PRE &&
        !signedConstantType(right.equation->getActualName("initial")) &&
        (!right.equation->isWrittenAsBool() || left.equation->isWrittenAsBool())) {
        right.equation->setConstant("initial", left.equation->getActualName("value"));
        right.equation->setWrittenAsBool(left.equation->isWrittenAsBool());
        m_node->noteStart(right.equation, left.start.line, left.start.column, left.end.line, left.end.column);
        dropEquation(left.equation);
        return right;
    }
    Equation* equation = addEquation(operation, "Primitive");
    equation->bindSignal(primitiveFormals().i0, makeTemporary(left), BindingKind::Input);
    equation->bindSignal(primitiveFormals().i1, makeTemporary(right), BindingKind::Input);
    return equation;
}

LustreParser::Operand LustreParser::parsePrimary() {
    const ScannedToken& first = peek();
    const SourcePlace start{first.line, first.column};
    Operand operand = parsePrimaryAt();
    operand.start = start;
    operand.end = m_takenEnd;
    return operand;
}

LustreParser::Operand LustreParser::parsePrimaryAt() {
    NestingGuard guard(m_nesting);
    const ScannedToken& next = peek();
    // The operand of an equation's right side stands at depth 0.
    if (m_nesting - 1 > maxNesting) {
        syntaxError(MessageId::NestedTooDeeply, "Expression nested too deeply.", next, W_NONE);
        skipToEndOfEquation();
        return {};
    }
    const std::string& t = next.text;
    const int word = next.word;
    if (word == W_TRUE || word == W_FALSE || isReal(t)) {
        return parseConstant();
    }
    if (isUnaryOperator(word)) {
        return parseUnary();
    }
    if (isName(next)) {
        if (peek(2).word == W_OPEN) {
            return parseCall();
        }
        if (!namesNoVariable(word)) {
            return parseReference();
        }
    }
    if (word == W_OPENBRACKET) {
        return parseArray();
    }
    if (word == W_IF || word == W_WITH) {
        return parseConditional();
    }
    if (word == W_OPEN) {
        return parseParenthesised();
    }
    syntaxError(MessageId::LustreSyntax, "Expected expression.", next, W_NONE);
    return {};
}

void LustreParser::skipToEndOfEquation() {
    for (;;) {
        const ScannedToken& next = peek();
        if (next.text.empty() || next.word == W_SEMICOLON || next.word == W_TEL) {
            return;
        }
        take();
    }
}

LustreParser::Operand LustreParser::parseConstant() {
    const ScannedToken& token = take();
    Equation* value = addEquation(OP_VALUE, "Value");
    value->setConstant("value", token.word == W_TRUE ? "1" : token.word == W_FALSE ? "0" : token.text);
    value->setWrittenAsBool(token.word == W_TRUE || token.word == W_FALSE);
    return value;
}

LustreParser::Operand LustreParser::parseUnary() {
    const bool minus = take().word == W_MINUS;
    if (minus && isReal(peek().text)) {
        // A negative literal is one value, so that -1 -> pre(x) still folds.
        std::string number = "-";
        number += take().text;
        Equation* value = addEquation(OP_VALUE, "Value");
        value->setConstant("value", number);
        return value;
    }
    const Operand operand = parsePrimary();
    if (!operand) {
        return {};
    }
    if (minus) {
        // A gain of -1 rather than a subtraction from a constant: every later
        // phase takes a gain, and it keeps the operand's type, int or real.
        Equation* negation = addEquation(OP_GAIN, "Unary");
        negation->setConstant("gain", "-1");
        negation->bindSignal(primitiveFormals().i0, makeTemporary(operand), BindingKind::Input);
        return negation;
    }
    Equation* negation = addEquation(OP_NOT, "Unary");
    negation->bindSignal(primitiveFormals().i0, makeTemporary(operand), BindingKind::Input);
    return negation;
}

LustreParser::Operand LustreParser::parseReference() {
    const ScannedToken& name = take();
    const SourcePlace start{name.line, name.column};
    std::string text = name.text;
    parseIndexSuffixes(text);
    if (Variable* signal = m_node->findVariable(text)) {
        Operand reference;
        reference.signal = signal;
        return reference;
    }
    // An element (x[2]), a range (x[1..2]) or an undeclared name stays a text, for the checks.
    m_namedByText = true;
    m_node->noteReference(text, start.line, start.column, m_takenEnd.line, m_takenEnd.column);
    Equation* identity = addEquation(OP_IDENTITY, "Identity");
    identity->addBinding("i0", text, BindingKind::Input);
    return identity;
}

LustreParser::Operand LustreParser::parseCall() {
    // Taken, and still valid up to the argument list: nothing is scanned before it.
    const ScannedToken& name = take();
    const Operation builtIn = words[static_cast<std::size_t>(name.word)].builtIn;

    Equation* call = nullptr;
    if (builtIn != OP_NONE) {
        call = addEquation(builtIn, name.text);
        if (builtIn == OP_PRE) {
            call->setConstant("initial", "0");
        }
    } else if (isUncallablePrimitive(Equation::operationFromName(name.text))) {
        syntaxError(MessageId::BlockNotCallable, "Block '" + name.text + "' cannot be called in Lustre.",
                    name, W_NONE);
        // Skip the argument list, so that the equation ends where it should.
        int depth = 0;
        for (;;) {
            const ScannedToken& next = peek();
            if (next.text.empty() || next.word == W_SEMICOLON || next.word == W_TEL) {
                break;
            }
            const int word = m_scanner.nextScanned().word;
            if (word == W_OPEN) {
                ++depth;
            } else if (word == W_CLOSE && --depth <= 0) {
                break;
            }
        }
        return {};
    } else {
        call = addCall(name.text);
    }
    if (!parseArguments(call)) {
        return {};
    }
    return call;
}

bool LustreParser::parseArguments(Equation* call) {
    take(); // "("
    const ScannedToken& first = peek();
    if (first.word == W_CLOSE) {
        take();
        return true;
    }
    if (!isExpressionStart(first)) {
        syntaxError(MessageId::LustreSyntax, "Expected ')' or expression.", first, W_NONE);
        return false;
    }
    for (uint32_t position = 0;; ++position) {
        const Operand argument = parseExpression();
        if (!argument) {
            return false;
        }
        call->addBinding(position, makeTemporary(argument)->getName(), BindingKind::Input);
        if (peek().word != W_COMMA) {
            break;
        }
        take();
    }
    if (peek().word != W_CLOSE) {
        syntaxError(MessageId::MissingBracket, "Missing ')'.", peek(), W_NONE);
        return false;
    }
    take();
    return true;
}

LustreParser::Operand LustreParser::parseArray() {
    take(); // "["
    Operand element = parseExpression();
    if (!element) {
        return {};
    }
    Operand result = addEquation(OP_ARRAY, "Array");
    result.equation->bindSignal(primitiveFormals().i0, makeTemporary(element), BindingKind::Input);
    result.start = element.start;
    result.end = element.end;
    while (peek().word == W_COMMA) {
        take();
        element = parseExpression();
        if (!element) {
            return {};
        }
        Operand single = addEquation(OP_ARRAY, "Array");
        single.equation->bindSignal(primitiveFormals().i0, makeTemporary(element), BindingKind::Input);
        single.start = element.start;
        single.end = element.end;
        const SourcePlace start = result.start;
        result = makeBinary(OP_CONCAT, result, single);
        result.start = start;
        result.end = element.end;
    }
    const ScannedToken& close = peek();
    if (close.word != W_CLOSEBRACKET) {
        syntaxError(MessageId::LustreSyntax, "Expected binary operator, ',' or ']'", close, W_NONE);
        return {};
    }
    take();
    return result;
}

LustreParser::Operand LustreParser::parseConditional() {
    // An else-part that is a conditional in turn (else if ...) takes every
    // operator after it, so it is that conditional alone: a chain of them,
    // as a generated state machine writes, is read here in a loop and does
    // not nest. Its choices are built from the last one back, as reading
    // each else-part in turn would build them.
    // The links of this chain are the end of `m_chain` from `first` on:
    // one list for all conditionals, those nested in a condition or a
    // then-part included, which allocates nothing once it has grown.
    const std::size_t first = m_chain.size();
    struct Unwind {
        std::vector<ChainLink>& chain;
        std::size_t size;
        ~Unwind() { chain.resize(size); }
    } unwind{m_chain, first};
    Operand elsePart;
    for (;;) {
        const ScannedToken& ifWord = take(); // "if" or "with"
        ChainLink link{{}, {}, SourcePlace{ifWord.line, ifWord.column}};
        link.condition = parseExpression();
        if (!link.condition) {
            return {};
        }
        const ScannedToken& then = peek();
        if (then.word != W_THEN) {
            syntaxError(MessageId::LustreSyntax, "Expected binary operator or 'then'.", then, W_NONE);
            return {};
        }
        take();
        link.thenPart = parseExpression();
        if (!link.thenPart) {
            return {};
        }
        const ScannedToken& elseWord = peek();
        if (elseWord.word != W_ELSE) {
            syntaxError(MessageId::LustreSyntax, "Expected binary operator or 'else'.", elseWord, W_NONE);
            return {};
        }
        take();
        m_chain.push_back(link);
        const int next = peek().word;
        if (next != W_IF && next != W_WITH) {
            break;
        }
    }
    elsePart = parseExpression();
    if (!elsePart) {
        return {};
    }
    const SourcePlace end = m_takenEnd;
    for (std::size_t k = m_chain.size(); k-- > first;) {
        const ChainLink link = m_chain[k];
        Operand choice = addEquation(OP_IF, "If");
        choice.equation->bindSignal(primitiveFormals().i0, makeTemporary(elsePart), BindingKind::Input);
        choice.equation->bindSignal(primitiveFormals().i1, makeTemporary(link.thenPart), BindingKind::Input);
        choice.equation->bindSignal(primitiveFormals().i2, makeTemporary(link.condition), BindingKind::Input);
        choice.start = link.start;
        choice.end = end;
        elsePart = choice;
    }
    return elsePart;
}

LustreParser::Operand LustreParser::parseParenthesised() {
    take(); // "("
    const Operand inner = parseExpression();
    if (!inner) {
        return {};
    }
    if (peek().word != W_CLOSE) {
        syntaxError(MessageId::MissingBracket, "Missing ')'.", peek(), W_NONE);
        return {};
    }
    take();
    return inner;
}
