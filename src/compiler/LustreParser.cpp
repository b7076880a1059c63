#include "compiler/LustreParser.h"
#include "compiler/MessageIds.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "foundation/Log.h"
#include "foundation/Utilities.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 19> reservedWords = {
    "and",  "or",   "xor",   "not",     "if",  "with", "then", "else", "div",   "mod",
    "when", "node", "const", "returns", "var", "let",  "tel",  "true", "false",
};

struct BuiltIn {
    std::string_view name;
    Operation operation;
};

constexpr std::array<BuiltIn, 13> builtIns = {{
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
}};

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
    m_scanner.setInput(m_text.c_str());
}

LustreParser::~LustreParser() = default;

void LustreParser::setText(const std::string& text, const std::string& fileName, CompilerMessages* messages) {
    m_text = text;
    m_scanner.setInput(m_text.c_str());
    m_fileName = fileName;
    m_messages = messages;
    m_node = nullptr;
    m_nesting = 0;
}

// ---- Word classes ----

bool LustreParser::isName(const std::string& token) {
    if (token.empty() || !isIdentifier(token)) {
        return false;
    }
    for (std::string_view word : reservedWords) {
        if (token == word) {
            return false;
        }
    }
    return true;
}

bool LustreParser::isVariableName(const std::string& token) {
    return isName(token) && token != "bool" && token != "int" && token != "real" && token != "pre";
}

bool LustreParser::isTypeName(const std::string& token) {
    return isName(token) && token != "pre";
}

bool LustreParser::isUnaryOperator(const std::string& token) {
    return token == "-" || token == "not";
}

bool LustreParser::isExpressionStart(const std::string& token) {
    return isReal(token) || token == "true" || token == "false" || isUnaryOperator(token) || isName(token) ||
           token == "[" || token == "if" || token == "(";
}

// ---- Tokens and errors ----

ScannedToken LustreParser::take() {
    ScannedToken token;
    token.text = m_scanner.nextToken();
    token.line = m_scanner.getTokenLine();
    token.column = m_scanner.getTokenColumn();
    return token;
}

void LustreParser::syntaxError(int id, const std::string& text, const ScannedToken& at,
                               const std::string& resync) {
    if (m_messages) {
        m_messages->addPositionedError(id, text, m_fileName, at.line, at.column,
                                       static_cast<int32_t>(at.text.size()));
    }
    if (resync.empty()) {
        return;
    }
    for (;;) {
        const std::string token = m_scanner.nextToken();
        if (token.empty() || token == resync) {
            return;
        }
    }
}

bool LustreParser::expect(const std::string& expected, const std::string& message,
                          const std::string& resync) {
    if (peek().text == expected) {
        m_scanner.nextToken();
        return true;
    }
    syntaxError(MessageId::LustreSyntax, message, peek(), resync);
    return false;
}

// ---- Structure ----

std::unique_ptr<Node> LustreParser::parseNode() {
    for (;;) {
        const ScannedToken& next = peek();
        if (next.text == "node") {
            break;
        }
        if (next.text.empty()) {
            return nullptr;
        }
        syntaxError(MessageId::LustreSyntax, "Expected 'node'.", next, "tel");
    }
    auto node = std::make_unique<Node>();
    m_node = node.get();
    m_nesting = 0;
    parseHeader();
    while (peek().text == "var") {
        parseLocals();
    }
    parseBody();
    m_node = nullptr;
    return node;
}

void LustreParser::parseHeader() {
    m_scanner.nextToken(); // "node"
    const ScannedToken& name = peek();
    if (!isVariableName(name.text)) {
        syntaxError(MessageId::LustreSyntax, "Expected node name.", name, "tel");
        return;
    }
    m_node->setName(take().text);
    parseParameters(VariableKind::Input);
    if (!expect("returns", "Expected 'returns'.", "tel")) {
        return;
    }
    parseParameters(VariableKind::Output);
    expect(";", "Expected ';'.", "tel");
}

void LustreParser::parseParameters(VariableKind kind) {
    // A missing "(" skips to the ")" that would close the list, so that the
    // header and the nodes after it are still read.
    if (!expect("(", "Expected '('.", ")")) {
        return;
    }
    const ScannedToken& first = peek();
    if (first.text == ")") {
        m_scanner.nextToken();
        return;
    }
    if (!isVariableName(first.text) && first.text != "const") {
        syntaxError(MessageId::LustreSyntax, "Expected ')' or variable name.", first, ")");
        return;
    }
    for (;;) {
        parseDeclaration(kind);
        if (peek().text != ",") {
            break;
        }
        m_scanner.nextToken();
    }
    const ScannedToken& close = peek();
    if (close.text == ")") {
        m_scanner.nextToken();
    } else {
        syntaxError(MessageId::LustreSyntax, "Expected ')' or ','.", close, ")");
    }
}

Variable* LustreParser::declareVariable(Node* node, const ScannedToken& name, VariableKind kind) {
    if (Variable* existing = node->findVariable(name.text)) {
        syntaxError(MessageId::VariableDeclaredTwice,
                    "Variable '" + name.text + "' already declared in this node.", name, "");
        return existing;
    }
    return node->addVariable(name.text, kind);
}

void LustreParser::parseDeclaration(VariableKind kind) {
    std::vector<Variable*> declared;
    bool nameExpected = true;
    if (peek().text == "const") {
        const ScannedToken constWord = take();
        if (kind == VariableKind::Input) {
            kind = VariableKind::Constant;
        } else {
            syntaxError(MessageId::IllegalConst, "Illegal use of 'const'", constWord, "");
            syntaxError(MessageId::LustreSyntax, "Expected variable name.", constWord, ":");
            nameExpected = false;
        }
    }
    if (nameExpected) {
        const ScannedToken& first = peek();
        if (!isVariableName(first.text)) {
            syntaxError(MessageId::LustreSyntax, "Expected variable name.", first, ":");
            nameExpected = false;
        } else {
            declared.push_back(declareVariable(m_node, take(), kind));
        }
    }
    if (nameExpected) {
        bool typeFollows = false;
        while (peek().text == ",") {
            m_scanner.nextToken();
            const ScannedToken& name = peek();
            if (!isVariableName(name.text)) {
                syntaxError(MessageId::LustreSyntax, "Expected variable name.", name, ":");
                typeFollows = true;
                break;
            }
            declared.push_back(declareVariable(m_node, take(), kind));
        }
        if (!typeFollows && peek().text != ":") {
            syntaxError(MessageId::LustreSyntax, "Expected ':'.", peek(), ":");
        } else if (!typeFollows) {
            m_scanner.nextToken();
        }
    }
    std::string type = parseType();
    if (type.empty()) {
        type = "any";
    }
    for (Variable* variable : declared) {
        variable->setType(type);
        variable->setDeclaredType(type);
    }
}

std::string LustreParser::parseType() {
    const ScannedToken name = take();
    if (!isTypeName(name.text)) {
        syntaxError(MessageId::LustreSyntax, "Expected type.", name, "");
        return name.text;
    }
    std::string type = name.text;
    while (peek().text == "^") {
        m_scanner.nextToken();
        type += '^';
        type += parseSize();
    }
    return type;
}

std::string LustreParser::parseSize() {
    std::string text;
    parseSizeOperand(text);
    for (;;) {
        const std::string& sign = peek().text;
        if (sign != "+" && sign != "-") {
            return text;
        }
        text += take().text;
        parseSizeOperand(text);
    }
}

void LustreParser::parseSizeOperand(std::string& text) {
    const ScannedToken& operand = peek();
    if (isInteger(operand.text) || isVariableName(operand.text)) {
        text += take().text;
        return;
    }
    // Left in place: it is most likely the "]" or ";" that ends the size.
    syntaxError(MessageId::LustreSyntax, "Expected integer or constant name.", operand, "");
}

void LustreParser::parseIndexSuffixes(std::string& text) {
    while (peek().text == "[") {
        m_scanner.nextToken();
        text += '[';
        text += parseSize();
        if (peek().text == "..") {
            m_scanner.nextToken();
            text += "..";
            text += parseSize();
        }
        if (peek().text == "]") {
            m_scanner.nextToken();
        } else {
            syntaxError(MessageId::MissingBracket, "Missing ']'.", peek(), "");
        }
        text += ']';
    }
}

std::string LustreParser::parseTarget() {
    const ScannedToken name = take();
    if (!isVariableName(name.text)) {
        syntaxError(MessageId::LustreSyntax, "Expected variable name.", name, "");
    }
    std::string text = name.text;
    parseIndexSuffixes(text);
    return text;
}

void LustreParser::parseLocals() {
    m_scanner.nextToken(); // "var"
    parseDeclaration(VariableKind::Local);
    // Peeked, not taken: a missing ";" before "let" leaves the body readable.
    if (peek().text == ";") {
        m_scanner.nextToken();
    } else {
        syntaxError(MessageId::LustreSyntax, "Expected ';'.", peek(), "");
    }
}

void LustreParser::parseBody() {
    if (!expect("let", "Expected 'let'.", "tel")) {
        return;
    }
    for (;;) {
        const std::string& next = peek().text;
        if (!isVariableName(next) && next != "(") {
            break;
        }
        parseEquation();
    }
    expect("tel", "Expected 'tel'.", "tel");
}

void LustreParser::parseEquation() {
    std::vector<std::string> targets;
    if (peek().text == "(") {
        m_scanner.nextToken();
        targets.push_back(parseTarget());
        for (;;) {
            const ScannedToken& next = peek();
            if (next.text == ",") {
                m_scanner.nextToken();
                targets.push_back(parseTarget());
            } else if (next.text == ")") {
                m_scanner.nextToken();
                break;
            } else {
                syntaxError(MessageId::MissingBracket, "Expected ',' or ')'.", next, ")");
                break;
            }
        }
    } else {
        targets.push_back(parseTarget());
    }
    if (targets.empty()) {
        throw internalError("LustreParser::parseEquation()", "No lvalues.");
    }

    expect("=", "Expected '='.", "=");
    Equation* top = parseExpression();
    if (!top) {
        return;
    }
    if (top->getOperation() == OP_NODE) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (!targets[i].empty()) {
                top->addBinding(static_cast<uint32_t>(i), targets[i], BindingKind::Output);
            }
        }
    } else {
        if (targets.size() > 1 && m_messages) {
            m_messages->addPositionedError(MessageId::TupleLvalue,
                                           "Tuple lvalues not allowed for primitive operations.", m_fileName,
                                           m_scanner.getLine(), m_scanner.getColumn(), 0);
        }
        if (!targets.front().empty()) {
            top->addBinding("o", targets.front(), BindingKind::Output);
        }
    }
    const ScannedToken& end = peek();
    if (end.text == ";") {
        m_scanner.nextToken();
    } else {
        syntaxError(MessageId::LustreSyntax, "Expected binary operator or ';'.", end, ";");
    }
}

// ---- Expressions ----

Equation* LustreParser::addEquation(Operation operation, const std::string& nameBase) {
    const std::string name = m_node->makeUniqueName(nameBase, true);
    return m_node->addEquation(std::make_unique<Equation>(m_node, operation, name));
}

Equation* LustreParser::addCall(const std::string& calleeName) {
    const std::string name = m_node->makeUniqueName(calleeName, true);
    return m_node->addEquation(std::make_unique<Equation>(m_node, calleeName, name));
}

void LustreParser::dropEquation(Equation* equation) {
    m_node->removeEquation(equation);
}

std::string LustreParser::makeTemporary(Equation* equation) {
    std::string base;
    base.reserve(equation->getName().size() + 2);
    base += equation->getName();
    base += "_o";
    const std::string name = m_node->makeUniqueName(base, false);
    // Nothing bears the name just chosen: declared without searching for it again.
    m_node->addVariable(name, VariableKind::Hidden);
    if (equation->getOperation() == OP_NODE) {
        equation->addBinding(0u, name, BindingKind::Output);
    } else {
        equation->addBinding("o", name, BindingKind::Output);
    }
    return name;
}

Operation LustreParser::operationOf(const std::string& token) {
    static const struct {
        std::string_view token;
        Operation operation;
    } table[] = {
        {"->", OP_FOLLOWEDBY}, {"|", OP_CONCAT},     {"and", OP_AND},         {"or", OP_OR},
        {"xor", OP_XOR},       {"<", OP_LESS},       {"<=", OP_LESSEQUAL},    {"=", OP_EQUAL},
        {"<>", OP_NOTEQUAL},   {">", OP_GREATER},    {"=>", OP_GREATEREQUAL}, {"+", OP_ADD},
        {"-", OP_SUB},         {"*", OP_MULT},       {"/", OP_DIV},           {"div", OP_DIV},
        {"mod", OP_MOD},       {"<<", OP_LEFTSHIFT}, {">>", OP_RIGHTSHIFT},
    };
    for (const auto& entry : table) {
        if (token == entry.token) {
            return entry.operation;
        }
    }
    return OP_NONE;
}

int LustreParser::precedenceOf(const ScannedToken& token) {
    const std::string& t = token.text;
    if (t == "#" || t == "^" || t == "when") {
        syntaxError(MessageId::OperatorNotImplemented, "Operator '" + t + "' not implemented.", token, "");
        return 0;
    }
    switch (operationOf(t)) {
    case OP_FOLLOWEDBY:
        return 1;
    case OP_CONCAT:
        return 2;
    case OP_AND:
    case OP_OR:
    case OP_XOR:
        return 3;
    case OP_LESS:
    case OP_LESSEQUAL:
    case OP_EQUAL:
    case OP_NOTEQUAL:
    case OP_GREATER:
    case OP_GREATEREQUAL:
        return 4;
    case OP_ADD:
    case OP_SUB:
        return 5;
    case OP_MULT:
    case OP_DIV:
        return 6;
    case OP_MOD:
    case OP_LEFTSHIFT:
    case OP_RIGHTSHIFT:
        return 7;
    default:
        return 0;
    }
}

Equation* LustreParser::parseExpression() {
    Equation* left = parsePrimary();
    if (!left) {
        return nullptr;
    }
    return parseBinary(left, 1);
}

Equation* LustreParser::parseBinary(Equation* left, int minimum) {
    for (;;) {
        const int precedence = precedenceOf(peek());
        if (precedence < minimum || precedence == 0) {
            return left;
        }
        const Operation operation = operationOf(take().text);
        Equation* right = parsePrimary();
        if (!right) {
            return nullptr;
        }
        for (;;) {
            const int next = precedenceOf(peek());
            if (next <= precedence) {
                break;
            }
            right = parseBinary(right, next);
            if (!right) {
                return nullptr;
            }
        }
        left = makeBinary(operation, left, right);
    }
}

Equation* LustreParser::makeBinary(Operation operation, Equation* left, Equation* right) {
    if (operation == OP_FOLLOWEDBY && left->getOperation() == OP_VALUE && right->getOperation() == OP_PRE) {
        right->setConstant("initial", left->getActualName("value"));
        dropEquation(left);
        return right;
    }
    Equation* equation = addEquation(operation, "Primitive");
    equation->adoptBinding("i0", makeTemporary(left), BindingKind::Input);
    equation->adoptBinding("i1", makeTemporary(right), BindingKind::Input);
    return equation;
}

Equation* LustreParser::parsePrimary() {
    NestingGuard guard(m_nesting);
    const ScannedToken& next = peek();
    if (m_nesting > maxNesting) {
        syntaxError(MessageId::NestedTooDeeply, "Expression nested too deeply.", next, "");
        skipToEndOfEquation();
        return nullptr;
    }
    const std::string& t = next.text;
    if (isReal(t) || t == "true" || t == "false") {
        return parseConstant();
    }
    if (isUnaryOperator(t)) {
        return parseUnary();
    }
    if (isName(t) && peek(2).text == "(") {
        return parseCall();
    }
    if (isVariableName(t)) {
        return parseReference();
    }
    if (t == "[") {
        return parseArray();
    }
    if (t == "if" || t == "with") {
        return parseConditional();
    }
    if (t == "(") {
        return parseParenthesised();
    }
    syntaxError(MessageId::LustreSyntax, "Expected expression.", next, "");
    return nullptr;
}

void LustreParser::skipToEndOfEquation() {
    for (;;) {
        const std::string& t = peek().text;
        if (t.empty() || t == ";" || t == "tel") {
            return;
        }
        m_scanner.nextToken();
    }
}

Equation* LustreParser::parseConstant() {
    const std::string t = take().text;
    Equation* value = addEquation(OP_VALUE, "Value");
    value->reserveBindings(2); // the value and the output
    value->setConstant("value", t == "true" ? "1" : t == "false" ? "0" : t);
    return value;
}

Equation* LustreParser::parseUnary() {
    const std::string op = take().text;
    if (op == "-" && isReal(peek().text)) {
        // A negative literal is one value, so that -1 -> pre(x) still folds.
        const std::string number = take().text;
        Equation* value = addEquation(OP_VALUE, "Value");
        value->setConstant("value", "-" + number);
        return value;
    }
    Equation* operand = parsePrimary();
    if (!operand) {
        return nullptr;
    }
    if (op == "-") {
        // A gain of -1 rather than a subtraction from a constant: every later
        // phase takes a gain, and it keeps the operand's type, int or real.
        Equation* negation = addEquation(OP_GAIN, "Unary");
        negation->setConstant("gain", "-1");
        negation->adoptBinding("i0", makeTemporary(operand), BindingKind::Input);
        return negation;
    }
    Equation* negation = addEquation(OP_NOT, "Unary");
    negation->adoptBinding("i0", makeTemporary(operand), BindingKind::Input);
    return negation;
}

Equation* LustreParser::parseReference() {
    std::string text = take().text;
    parseIndexSuffixes(text);
    Equation* identity = addEquation(OP_IDENTITY, "Identity");
    // Its input and, later, its output: not the three most equations start with.
    identity->reserveBindings(2);
    identity->adoptBinding("i0", std::move(text), BindingKind::Input);
    return identity;
}

Equation* LustreParser::parseCall() {
    const ScannedToken name = take();
    Operation builtIn = OP_NONE;
    for (const BuiltIn& b : builtIns) {
        if (name.text == b.name) {
            builtIn = b.operation;
        }
    }

    Equation* call = nullptr;
    if (builtIn != OP_NONE) {
        call = addEquation(builtIn, name.text);
        if (builtIn == OP_PRE) {
            call->setConstant("initial", "0");
        }
    } else if (isUncallablePrimitive(Equation::operationFromName(name.text))) {
        syntaxError(MessageId::BlockNotCallable, "Block '" + name.text + "' cannot be called in Lustre.",
                    name, "");
        // Skip the argument list, so that the equation ends where it should.
        int depth = 0;
        for (;;) {
            const std::string t = peek().text;
            if (t.empty() || t == ";" || t == "tel") {
                break;
            }
            m_scanner.nextToken();
            if (t == "(") {
                ++depth;
            } else if (t == ")" && --depth <= 0) {
                break;
            }
        }
        return nullptr;
    } else {
        call = addCall(name.text);
    }
    if (!parseArguments(call)) {
        return nullptr;
    }
    return call;
}

bool LustreParser::parseArguments(Equation* call) {
    m_scanner.nextToken(); // "("
    const ScannedToken& first = peek();
    if (first.text == ")") {
        m_scanner.nextToken();
        return true;
    }
    if (!isExpressionStart(first.text)) {
        syntaxError(MessageId::LustreSyntax, "Expected ')' or expression.", first, ")");
        return true;
    }
    for (uint32_t position = 0;; ++position) {
        Equation* argument = parseExpression();
        if (!argument) {
            return false;
        }
        call->addBinding(position, makeTemporary(argument), BindingKind::Input);
        if (peek().text != ",") {
            break;
        }
        m_scanner.nextToken();
    }
    if (peek().text == ")") {
        m_scanner.nextToken();
    } else {
        syntaxError(MessageId::MissingBracket, "Missing ')'.", peek(), "");
    }
    return true;
}

Equation* LustreParser::parseArray() {
    m_scanner.nextToken(); // "["
    Equation* element = parseExpression();
    if (!element) {
        return nullptr;
    }
    Equation* result = addEquation(OP_ARRAY, "Array");
    result->adoptBinding("i0", makeTemporary(element), BindingKind::Input);
    while (peek().text == ",") {
        m_scanner.nextToken();
        element = parseExpression();
        if (!element) {
            return nullptr;
        }
        Equation* single = addEquation(OP_ARRAY, "Array");
        single->adoptBinding("i0", makeTemporary(element), BindingKind::Input);
        result = makeBinary(OP_CONCAT, result, single);
    }
    const ScannedToken& close = peek();
    if (close.text != "]") {
        syntaxError(MessageId::LustreSyntax, "Expected binary operator, ',' or ']'", close, "]");
        return nullptr;
    }
    m_scanner.nextToken();
    return result;
}

Equation* LustreParser::parseConditional() {
    m_scanner.nextToken(); // "if" or "with"
    Equation* condition = parseExpression();
    if (!condition) {
        return nullptr;
    }
    const ScannedToken& then = peek();
    if (then.text != "then") {
        syntaxError(MessageId::LustreSyntax, "Expected binary operator or 'then'.", then, "");
        dropEquation(condition);
        return nullptr;
    }
    m_scanner.nextToken();
    Equation* thenPart = parseExpression();
    if (!thenPart) {
        return nullptr;
    }
    const ScannedToken& elseWord = peek();
    if (elseWord.text != "else") {
        syntaxError(MessageId::LustreSyntax, "Expected binary operator or 'else'.", elseWord, "");
        dropEquation(condition);
        dropEquation(thenPart);
        return nullptr;
    }
    m_scanner.nextToken();
    Equation* elsePart = parseExpression();
    if (!elsePart) {
        return nullptr;
    }
    Equation* choice = addEquation(OP_IF, "If");
    choice->adoptBinding("i0", makeTemporary(elsePart), BindingKind::Input);
    choice->adoptBinding("i1", makeTemporary(thenPart), BindingKind::Input);
    choice->addBinding("i2", makeTemporary(condition), BindingKind::Input);
    return choice;
}

Equation* LustreParser::parseParenthesised() {
    m_scanner.nextToken(); // "("
    Equation* inner = parseExpression();
    if (!inner) {
        return nullptr;
    }
    if (peek().text == ")") {
        m_scanner.nextToken();
    } else {
        syntaxError(MessageId::MissingBracket, "Missing ')'.", peek(), "");
    }
    return inner;
}
