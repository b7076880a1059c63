/*
 * Turns VHDL text into nodes, one entity for each call of parse. setText stores the text and
 * points the scanner at it; parse then pulls tokens through a state machine. The scanner keeps its
 * place between calls while state, node and port start afresh, so repeated calls walk through the
 * text. A port is added to the node once its mode is known and gets its type when its type text
 * ends, by way of translateType. An error drops the half-built node.
 */
#include "compiler/VhdlParser.h"
#include "compiler/MessageIds.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <cstdint>

namespace {

// The scanner hands a comment over as one token that still carries its leading dashes, which is
// how parse recognises and skips it.
bool isComment(const std::string& token) {
    return token.size() >= 2 && token[0] == '-' && token[1] == '-';
}

// What parse expects next. The two Seek states pass over tokens that don't match. PortName to Type
// repeats for each port, with DefaultValue in between when a ":=" follows the type.
enum class State {
    SeekEntity,
    EntityName,
    ExpectIs,
    SeekPort,
    ExpectOpen,
    PortName,
    ExpectColon,
    Mode,
    Type,
    DefaultValue,
};

// Without a message list the report is dropped, but the callers still return null, so the outcome
// of parse doesn't depend on it.
void reportError(CompilerMessages* messages, int32_t id, const std::string& text) {
    if (messages) {
        messages->addError(id, text, nullptr, nullptr, static_cast<const Variable*>(nullptr));
    }
}

} // namespace

VhdlParser::VhdlParser() {
    // ":=" has to be an operator of its own beside ":", since parse tells the start of a default
    // value from the colon after a port name by the whole token.
    m_scanner.setOperators("( ) := : ;");
    m_scanner.addDelimiters("--", "\n", false);
    m_scanner.setInput(m_text.c_str());
}

VhdlParser::~VhdlParser() = default;

void VhdlParser::setText(const std::string& text) {
    // The pointer is taken after the assignment, which may move the buffer of m_text; one taken
    // earlier could dangle.
    m_text = text;
    // A byte-order mark would stick to the first word ("entity") and hide it.
    m_scanner.setInput(m_text.c_str() + byteOrderMarkLength(m_text));
}

std::string VhdlParser::translateType(const std::string& type) {
    if (type == "std_logic") {
        return "bool";
    }
    if (type == "integer") {
        return "int";
    }
    if (type == "float32") {
        return "real";
    }
    static const std::string vectorStart = "std_logic_vector(";
    static const std::string vectorEnd = " downto 0)";
    // The match is on the exact spelling that parse builds: lower case, single spaces around
    // "downto" and none elsewhere.
    if (type.size() >= vectorStart.size() && type.compare(0, vectorStart.size(), vectorStart) == 0 &&
        type.size() >= vectorEnd.size() &&
        type.compare(type.size() - vectorEnd.size(), vectorEnd.size(), vectorEnd) == 0) {
        // The number is read up to the first character that is no digit: "7 downto 0)" gives 7,
        // and as the range includes 0 the result is "bool^8".
        const int64_t high = parseLong(type.substr(vectorStart.size()));
        return "bool^" + toString(static_cast<long long>(high + 1));
    }
    // A range such as "std_logic_vector(0 to 7)" ends up here too. isResolvedType answers false
    // for that text, because its base is none of the scalar ones.
    return type;
}

std::unique_ptr<Node> VhdlParser::parse(CompilerMessages* messages) {
    State state = State::SeekEntity;
    std::unique_ptr<Node> node;
    std::string portName;
    std::string typeText;
    Variable* port = nullptr;
    int depth = 0;

    // Needs the port that addPort created last. Declared and current type start out equal.
    auto finishPort = [&] {
        const std::string type = translateType(typeText);
        port->setType(type);
        port->setDeclaredType(type);
    };
    // Clears the type text and the depth left by the previous port. On a repeated name it returns
    // false, and parse must then give up, as port would still point at the earlier port.
    auto addPort = [&](VariableKind kind) {
        if (node->findVariable(portName)) {
            reportError(messages, MessageId::VhdlPortTwice,
                        "VHDL syntax: Port '" + portName + "' declared twice in entity '" + node->getName() +
                            "'.");
            return false;
        }
        port = node->addVariable(portName, kind);
        typeText.clear();
        depth = 0;
        return true;
    };

    for (;;) {
        const std::string written = m_scanner.nextToken();
        // An empty token is the end of the text. An entity cut off before its port list closes is
        // discarded here without a message.
        if (written.empty()) {
            return nullptr;
        }
        if (isComment(written)) {
            continue;
        }
        // Keywords and types are compared in lower case, while names and messages use the token as
        // written.
        const std::string t = toLowerCase(written);
        switch (state) {
        case State::SeekEntity:
            if (t == "entity") {
                state = State::EntityName;
            }
            break;
        case State::EntityName:
            node = std::make_unique<Node>(written, true);
            state = State::ExpectIs;
            break;
        case State::ExpectIs:
            if (t == "is") {
                state = State::SeekPort;
            } else {
                // The word "entity" also occurs where nothing is declared: in "end entity x;" the
                // name is followed by ";", so the node made for x is thrown away and the search
                // goes on.
                node.reset();
                state = State::SeekEntity;
            }
            break;
        case State::SeekPort:
            if (t == "port") {
                state = State::ExpectOpen;
            }
            break;
        case State::ExpectOpen:
            if (t != "(") {
                reportError(messages, MessageId::VhdlAfterPort,
                            "VHDL syntax: Unexpected '" + written + "' after 'port'.");
                return nullptr;
            }
            state = State::PortName;
            break;
        case State::PortName:
            portName = written;
            state = State::ExpectColon;
            break;
        case State::ExpectColon:
            if (t != ":") {
                reportError(messages, MessageId::VhdlAfterPortName,
                            "VHDL syntax: Unexpected '" + written + "' after '" + portName + "'.");
                return nullptr;
            }
            state = State::Mode;
            break;
        case State::Mode:
            if (t == "in") {
                if (!addPort(VariableKind::Input)) {
                    return nullptr;
                }
            } else if (t == "out") {
                if (!addPort(VariableKind::Output)) {
                    return nullptr;
                }
            } else if (t == "inout") {
                if (messages) {
                    messages->addWarning(MessageId::VhdlInoutPort,
                                         "'inout' port '" + portName + "' changed to 'out'.");
                }
                if (!addPort(VariableKind::Output)) {
                    return nullptr;
                }
            } else {
                reportError(messages, MessageId::VhdlAfterColon,
                            "VHDL syntax: Unexpected '" + written + "' after ':'.");
                return nullptr;
            }
            state = State::Type;
            break;
        case State::Type:
            // Only at depth 0 do ";", ")" and ":=" end the type. In "std_logic_vector(7 downto
            // 0));" the first ")" is met at depth 1 and belongs to the type; the second closes the
            // port list.
            if (depth == 0 && t == ";") {
                finishPort();
                state = State::PortName;
            } else if (depth == 0 && t == ")") {
                finishPort();
                return node;
            } else if (depth == 0 && t == ":=") {
                finishPort();
                state = State::DefaultValue;
            } else {
                // Tokens arrive without the white space between them, so the range words get their
                // spaces back here, giving the form translateType compares with.
                if (t == "downto") {
                    typeText += " downto ";
                } else if (t == "to") {
                    typeText += " to ";
                } else {
                    typeText += t;
                }
                if (t == "(") {
                    ++depth;
                } else if (t == ")") {
                    --depth;
                }
            }
            break;
        case State::DefaultValue:
            if (t == ";") {
                state = State::PortName;
            } else if (t == ")") {
                return node;
            }
            break;
        }
    }
}
