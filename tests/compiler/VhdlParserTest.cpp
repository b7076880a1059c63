/*
 * Checks the reader that turns the entities of a VHDL text into native nodes with typed ports and
 * no equations. ParsedVhdl reads a whole text by calling parse until it returns null and keeps the
 * nodes and messages; describe writes the nodes as one line, so that a case can state its result
 * as a string. The tests cover the translation of types, accepted port lists, and errors, which
 * end the reading.
 */
#include "compiler/VhdlParser.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// Every entity of one VHDL text and the messages reading it gave.
struct ParsedVhdl {
    std::vector<std::unique_ptr<Node>> nodes;
    CompilerMessages messages;
    std::vector<std::string> texts; ///< "id kind text" per message

    // The text is set once, and each call of parse goes on where the last one stopped. Null means
    // the end of the text or a syntax error, so only the messages tell the two apart.
    explicit ParsedVhdl(const std::string& text) {
        VhdlParser parser;
        parser.setText(text);
        while (std::unique_ptr<Node> node = parser.parse(&messages)) {
            nodes.push_back(std::move(node));
        }
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const CompilerMessage* m = messages.get(i);
            texts.push_back(std::to_string(m->id) +
                            (m->kind == MessageKind::Warning ? " warning " : " error ") + m->text);
        }
    }
};

/// "name: in a:bool, out y:int" for each node.
std::string describe(const ParsedVhdl& parsed) {
    std::string text;
    for (const auto& node : parsed.nodes) {
        if (!text.empty()) {
            text += "; ";
        }
        text += node->getName() + ":";
        EXPECT_TRUE(node->isNative());
        EXPECT_EQ(node->getEquationCount(), 0u);
        for (std::size_t i = 0; i < node->getVariableCount(); ++i) {
            const Variable* v = node->getVariable(i);
            EXPECT_EQ(v->getType(), v->getDeclaredType());
            text += std::string(i ? ", " : " ") + (v->getKind() == VariableKind::Input ? "in " : "out ") +
                    std::string(v->getName()) + ":" + v->getType();
        }
    }
    return text;
}

} // namespace

TEST(VhdlParser, TranslatesTypes) {
    struct Case {
        const char* vhdl;
        const char* type;
    };
    // A vector that counts down to 0 gets its left bound plus one as its dimension, so 7 downto 0
    // gives bool^8. Other ranges, such as 0 to 7 or 7 downto 1, and unknown names such as bit come
    // back as written.
    const Case cases[] = {
        {"std_logic", "bool"},
        {"integer", "int"},
        {"float32", "real"},
        {"std_logic_vector(7 downto 0)", "bool^8"},
        {"std_logic_vector( +15 downto 0)", "bool^16"},
        {"std_logic_vector(n-1 downto 0)", "bool^1"},
        {"std_logic_vector(0 to 7)", "std_logic_vector(0 to 7)"},
        {"std_logic_vector(7 downto 1)", "std_logic_vector(7 downto 1)"},
        {"bit", "bit"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vhdl);
        EXPECT_EQ(VhdlParser::translateType(c.vhdl), c.type);
    }
}

TEST(VhdlParser, ReadsEntityPortLists) {
    struct Case {
        const char* text;
        const char* nodes;
        std::vector<std::string> messages;
    };
    // Keywords and type names are matched in any case, while entity and port names keep their
    // spelling. Generics, comments, default values such as := 5 and architectures leave no trace
    // in the node. An entity without "is" is passed over without a message and the next one is
    // still read; one cut off by the end of the text gives no node.
    const Case cases[] = {
        {"entity x is port (a : in std_logic; y : out std_logic); end x;", "x: in a:bool, out y:bool", {}},
        {"library ieee; use ieee.std_logic_1164.all;\n"
         "ENTITY Counter IS\n"
         "  Generic (width : integer := 8);\n"
         "  Port ( Clk : IN STD_LOGIC; -- the clock\n"
         "         Value : OUT Std_Logic_Vector(7 DOWNTO 0) );\n"
         "END Counter;\n"
         "architecture rtl of Counter is begin end rtl;\n",
         "Counter: in Clk:bool, out Value:bool^8",
         {}},
        {"entity x is port (p : in integer := 5; q : out float32); end x;", "x: in p:int, out q:real", {}},
        {"entity x is port (p : in integer := f(1); q : out integer); end x;", "x: in p:int", {}},
        {"entity x is port (v : in std_logic_vector(0 to 7)); end x;",
         "x: in v:std_logic_vector(0 to 7)",
         {}},
        {"entity a is port (i : in bit); end a; entity b is port (o : out bit); end b;",
         "a: in i:bit; b: out o:bit",
         {}},
        {"entity x is port (b : inout std_logic); end x;",
         "x: out b:bool",
         {"1204 warning 'inout' port 'b' changed to 'out'."}},
        {"entity x port (a : in bit); end x; entity y is port (b : in bit); end y;", "y: in b:bit", {}},
        {"entity x is port (a : in std_logic;", "", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedVhdl parsed(c.text);
        EXPECT_EQ(describe(parsed), c.nodes);
        // An inout port gives a warning and not an error, so its node is still delivered, with the
        // port as an output.
        EXPECT_EQ(parsed.texts, c.messages);
    }
}

TEST(VhdlParser, ReportsSyntaxErrorsAndStops) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The text quoted after "after" is what was read just before the unexpected word, as in 'a,'
    // for a list of names. A port name may occur once in an entity, whether or not the directions
    // differ.
    const Case cases[] = {
        {"entity x is port a : in bit); end x;", "1202 error VHDL syntax: Unexpected 'a' after 'port'."},
        {"entity x is port (a, b : in std_logic); end x;",
         "1203 error VHDL syntax: Unexpected 'b' after 'a,'."},
        {"entity x is port (p : buffer std_logic); end x;",
         "1205 error VHDL syntax: Unexpected 'buffer' after ':'."},
        {"entity x is port (p : IN bit; p : Out bit); end x;",
         "1206 error VHDL syntax: Port 'p' declared twice in entity 'x'."},
        {"entity x is port (p : in bit; p : in bit); end x;",
         "1206 error VHDL syntax: Port 'p' declared twice in entity 'x'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A second entity after the error is not read: null ends the text.
        ParsedVhdl parsed(std::string(c.text) + " entity z is port (q : in bit); end z;");
        // The entity with the error is not delivered either, not even with the ports read before
        // it.
        EXPECT_TRUE(parsed.nodes.empty());
        EXPECT_EQ(parsed.texts, std::vector<std::string>{c.message});
    }
}

TEST(VhdlParser, ErrorsCarryNoPosition) {
    ParsedVhdl parsed("entity x is port (p : buffer bit); end x;");
    ASSERT_EQ(parsed.messages.size(), 1u);
    const CompilerMessage* m = parsed.messages.get(0);
    EXPECT_EQ(m->line, 0);
    EXPECT_EQ(m->fileName, "");
    EXPECT_EQ(m->nodeName, "");
}
