#pragma once
/// Reads Lustre text into dataflow nodes, one `Node` per `node` declaration.
///
/// The dialect: a file holds only node declarations; declaration groups in a
/// parameter list are separated by ","; each local group has its own "var";
/// "pre" is written like a call; several targets on a left side are accepted
/// only for node calls; "when", "#" and "^" in expressions are reported as not
/// implemented.
///
/// Every operator, constant, signal reference, call and conditional of an
/// expression becomes one equation of the node, connected to its consumer
/// through a hidden signal named after it with "_o". For example
///
///   y = a + b * 2;
///
/// builds, in this order, Identity1 (a), Identity2 (b), Value1 (2),
/// Primitive1 = Identity2_o * Value1_o, Primitive2 = Identity1_o + Primitive1_o
/// with y bound to the output of Primitive2. "0 -> pre(x)" folds into one pre
/// equation whose initial value is 0. Unary "-" and "not" apply to the primary
/// that follows: -a + b is (-a) + b; -a is a gain of -1 and -5 the value -5.
///
/// Characters beyond ASCII are allowed in comments only: elsewhere the first
/// of each line is reported (1110) before the text is read.
///
/// Syntax errors are positioned compiler messages (1101 to 1110) placed on the
/// offending token, peeked or taken; reading resumes after a
/// resynchronisation token where the construct has one. A node is returned
/// even when errors were reported while reading it. The first error in an
/// equation refuses it and is its one message: what its right side built is
/// taken back, and reading goes on after that equation's ";". Nesting
/// of expressions is bounded (`maxNesting`), so a hostile file cannot exhaust
/// the stack.
///
/// The reader copies the text it is given; the caller owns the nodes returned.

#include "compiler/GenericScanner.h"
#include "compiler/Operation.h"
#include "compiler/Variable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CompilerMessages;
class Equation;
class Node;
enum class BindingKind : uint8_t;

class LustreParser {
public:
    /// A line and a column of the text, both from 1.
    struct SourcePlace {
        int line = 0;
        int column = 0;
    };

    /// Deepest nesting of expressions read; one deeper is 1109, the one
    /// message of its equation. Each parenthesis, unary operator, call,
    /// array literal and conditional around an operand is one level, except
    /// a conditional that is an else-part (else if ...), which continues
    /// its chain instead: 200 nested parentheses are read, and so is a
    /// chain of any number of else-ifs. A conditional in parentheses is a
    /// level inside theirs: else (if ... else (...)) takes two a branch.
    static constexpr int maxNesting = 200;

    LustreParser();
    ~LustreParser();

    /// Starts a new text; `messages` receives every error and must outlive the reading.
    void setText(const std::string& text, const std::string& fileName, CompilerMessages* messages);
    /// The next node of the text, or null at its end.
    std::unique_ptr<Node> parseNode();
    /// Whether the node read last has an operand named by its text: an
    /// element (x[2]), a range (x[1..2]) or a name that is no declared
    /// signal. Only those need `lowerElementReferences`.
    bool namedOperandsByText() const { return m_namedByText; }

    /// `text` with every call of the node `callee` calling `newName` instead:
    /// only the name token of a call ("callee" followed by "(" in an
    /// equation) changes; the node's own declaration, comments, other names
    /// and every other byte stay as they are. `calls` receives the number of
    /// calls changed.
    ///
    ///     "y = Alpha(x); -- Alpha(x)"  ->  "y = Beta(x); -- Alpha(x)"
    static std::string renameCalls(const std::string& text, const std::string& callee,
                                   const std::string& newName, std::size_t& calls);

private:
    // ---- Word classes of a scanned token, which knows its word number and
    // whether it is an identifier ----
    static bool isName(const ScannedToken& token);
    static bool isVariableName(const ScannedToken& token);
    static bool isTypeName(const ScannedToken& token);
    static bool isExpressionStart(const ScannedToken& token);
    static bool isUnaryOperator(int word);

    // ---- Tokens (words are given by their numbers) ----
    const ScannedToken& peek(int n = 1) { return m_scanner.peekScanned(n); }
    /// The next token, taken; valid until the next is taken.
    const ScannedToken& take() {
        const ScannedToken& token = m_scanner.nextScanned();
        m_takenEnd = {token.line, token.column + static_cast<int>(token.text.size())};
        return token;
    }
    /// Reports at `at` and, unless `resync` is no word, takes tokens until
    /// that word has been taken or the text ends.
    void syntaxError(int id, const std::string& text, const ScannedToken& at, int resync);
    /// Takes the next token when it is the word `expected`; otherwise reports
    /// 1101 `message` at it and resynchronises on `resync`.
    bool expect(int expected, const char* message, int resync);

    // ---- Structure ----
    Variable* declareVariable(Node* node, const ScannedToken& name, VariableKind kind);
    void parseHeader();
    void parseParameters(VariableKind kind);
    void parseDeclaration(VariableKind kind);
    std::string parseType();
    std::string parseSize();
    void parseSizeOperand(std::string& text);
    std::string parseTarget();
    void parseIndexSuffixes(std::string& text);
    void parseLocals();
    void parseBody();
    void parseEquation();

    // ---- Expressions (each yields what computes it, or nothing after an error) ----
    /// A plain reference to a declared signal is the signal itself: an
    /// equation that only passes it on would be removed again once the node
    /// is checked, and a long expression would build as many of them as it
    /// has terms. Anything else is the equation at the top of the expression.
    struct Operand {
        Operand() = default;
        // Most expressions are an equation: returned as one.
        Operand(Equation* computed) : equation(computed) {} // NOLINT(google-explicit-constructor)
        Equation* equation = nullptr;
        Variable* signal = nullptr;
        /// Where the operand is written: its first token, and just after its last.
        SourcePlace start;
        SourcePlace end;
        explicit operator bool() const { return equation != nullptr || signal != nullptr; }
    };
    Operand parseExpression();
    Operand parseBinary(Operand left, int minimum);
    Operand parsePrimary();
    /// `parsePrimary` without the operand's place.
    Operand parsePrimaryAt();
    Operand parseConstant();
    Operand parseUnary();
    Operand parseReference();
    Operand parseCall();
    bool parseArguments(Equation* call);
    Operand parseArray();
    Operand parseConditional();
    /// One "if ... then ..." of a chain of else-ifs (`parseConditional`).
    struct ChainLink {
        Operand condition;
        Operand thenPart;
        SourcePlace start;
    };
    Operand parseParenthesised();
    Operand makeBinary(Operation operation, Operand left, Operand right);
    /// The equation that computes the operand: for a signal, an identity of it.
    Equation* equationOf(Operand operand);
    /// Precedence of an infix token, 0 for every other token; "#", "^" and
    /// "when" are reported as not implemented.
    int precedenceOf(const ScannedToken& token);
    /// An infix operator that `precedenceOf` takes without a message.
    static bool isBinaryOperator(int word);
    /// Starts fetching the index places of the names that follow the next
    /// one in a list (`listed`) or an expression.
    void prefetchNamesAhead(bool listed);

    Equation* addEquation(Operation operation, const std::string& nameBase);
    Equation* addCall(const std::string& calleeName);
    /// Takes the equation out of the node and deletes it.
    void dropEquation(Equation* equation);
    /// The signal that carries the operand: a signal itself, or the
    /// equation's output bound to a new hidden signal.
    Variable* makeTemporary(Operand operand);
    /// Binds `formal` to the signal that `text` names, or to the text when
    /// no signal has that name; false then.
    bool bindReference(Equation* equation, const std::string& formal, const std::string& text,
                       BindingKind kind);
    /// Skips the rest of the current equation up to (not including) its ";".
    void skipToEndOfEquation();

    GenericScanner m_scanner;
    CompilerMessages* m_messages = nullptr;
    std::string m_fileName;
    /// Shared with the nodes read from it, which word their messages from it.
    std::shared_ptr<const std::string> m_text = std::make_shared<const std::string>();
    /// Just after the token taken last.
    SourcePlace m_takenEnd;
    Node* m_node = nullptr;
    int m_nesting = 0;
    /// Where the characters said as 1110 stand, in reading order (one a
    /// line at most): a syntax error found there says nothing more.
    std::vector<std::pair<int, int>> m_strayPlaces;
    /// While an equation is read, and whether an error refused it.
    bool m_readingEquation = false;
    bool m_equationRefused = false;
    /// The links of the chains of else-ifs being read, innermost last.
    std::vector<ChainLink> m_chain;
    /// The targets of the equation being read (kept for their storage).
    std::vector<std::string> m_targets;
    /// Where each of them is written: its first token, and just after its last.
    std::vector<std::pair<SourcePlace, SourcePlace>> m_targetPlaces;
    /// Room for the names made at every operator, which are mostly longer
    /// than a string holds without a block of its own.
    std::string m_nameAhead;
    std::string m_hiddenName;
    /// A name declared in the node may be one a hidden signal would get.
    bool m_declaredLikeHidden = false;
    bool m_namedByText = false;
};
