/*
 * Tests the VHDL generator by its text alone, without running a VHDL tool. Nodes come from
 * compiled Lustre or VHDL source, or are put together by hand from declared signals and one
 * primitive. A VhdlRun then fills a template with the node, and the test compares the written
 * text, the messages or the names given. The text "(no file)" stands for a generation that wrote
 * nothing, so a refusal is checked by that text together with its messages. Names are asked of the
 * generator after a run, and settings given to a run hold for its later generations too.
 */
#include "codegen/VhdlGenerator.h"
#include "CodegenFixture.h"
#include "foundation/Project.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>

using namespace testing_codegen;

namespace {

using Lines = std::vector<std::string>;
using VhdlRun = GeneratorRunOf<VhdlGenerator>;

// A whole design around the template keys. A key alone on its line is replaced by one line per
// item, each with the key's indentation, and the line goes away when there is no item, as
// %COMPONENTS% does for the counter below. The registers take their start values under reset and
// their next values at the rising edge; everything else is concurrent, so the order of those
// statements has no effect on the design.
const char* const designTemplate = R"(library ieee;
use ieee.std_logic_1164.all;
use ieee.float_pkg.all;

entity design is
  port (
    clock, reset : in std_logic;
    %ALL_PORTS%
  );
end design;

architecture dataflow of design is
  %ALL_SIGNALS%
  %COMPONENTS%
begin
  %INPUT_MAP%
  %OUTPUT_MAP%
  %OUTPUT_UPDATE_EQUATIONS%
  process (clock, reset) begin
    if reset = '1' then
      %INITIAL_EQUATIONS%
    elsif rising_edge(clock) then
      %STATE_UPDATE_EQUATIONS%
    end if;
  end process;
end dataflow;
)";

// The ports hold the plain names, so the signals behind them take a suffix (count_1), and the
// input and output maps join the two; "last" is no port and keeps its name. A trailing comment
// repeats the statement with the Lustre names and starts after 25 characters: "last <= pre1;" has
// 13 and gets 12 blanks, while a longer statement is followed by its comment at once.
TEST(VhdlGenerator, GoldenCounter) {
    VhdlRun run(R"(
node counter(clear : bool, step : int) returns (count : int, big : bool);
var last : int;
let
  last = 0 -> pre(count);
  count = if clear then 0 else last + step;
  big = count > 100;
tel
)");
    // An error in the source ends the test here, so that it does not show up as a difference in
    // the generated text.
    ASSERT_EQ(run.compileMessages(), Lines{});
    // The register of "0 -> pre(count)" takes its start value in the reset
    // branch and the next value at the clock edge; the if tests its condition.
    EXPECT_EQ(run.run("counter", designTemplate), R"(library ieee;
use ieee.std_logic_1164.all;
use ieee.float_pkg.all;

entity design is
  port (
    clock, reset : in std_logic;
    clear : in std_logic;
    step : in integer;
    count : out integer;
    big : out std_logic
  );
end design;

architecture dataflow of design is
  signal clear_1 : std_logic := '0';-- clear
  signal step_1 : integer := 0;-- step
  signal count_1 : integer := 0;-- count
  signal big_1 : std_logic := '0';-- big
  signal last : integer := 0;
  signal Primitive1_o : integer := 0;
  signal Value1_o : integer := 0;
  signal Value2_o : integer := 0;
  signal pre1 : integer := 0;
begin
  clear_1 <= clear;
  step_1 <= step;
  count <= count_1;
  big <= big_1;
  last <= pre1;            -- last <= pre1;
  Value1_o <= 0;           -- Value1_o <= 0;
  Primitive1_o <= add32(last, step_1);-- Primitive1_o <= add32(last, step);
  count_1 <= Value1_o when clear_1 = '1' else Primitive1_o;-- count <= Value1_o when clear = '1' else Primitive1_o;
  Value2_o <= 100;         -- Value2_o <= 100;
  big_1 <= '1' when count_1 > Value2_o else '0';-- big <= '1' when count > Value2_o else '0';
  process (clock, reset) begin
    if reset = '1' then
      pre1 <= 0;               -- pre1 <= 0;
    elsif rising_edge(clock) then
      pre1 <= count_1;         -- pre1 <= count;
    end if;
  end process;
end dataflow;
)");
}

// An entity read from VHDL is called like a node. It becomes a component declaration and an
// instance whose output port drives v_1 directly, and the constant arguments 3 and true reach the
// port map through signals of their own. The node keeps no state, so both branches of the process
// stay empty, which VHDL allows.
TEST(VhdlGenerator, GoldenCallOfAnEntity) {
    VhdlRun run("");
    // The entity is compiled before the Lustre text that calls it, into the same compiler, so that
    // "scale" is known when the call is read.
    run.compiler().compileVhdl(R"(
entity scale is
  port (x : in float32; k : in integer; en : in std_logic; y : out float32);
end scale;
)",
                               run.folder().path("scale.vhd"));
    run.compiler().compileLustre(R"(
node top(u : real) returns (v, w : real);
let
  v = scale(u, 3, true);
  w = u * 0.5 + v;
tel
)",
                                 run.folder().path("top.lus"));
    ASSERT_EQ(messageLines(run.compiler().getMessages()), Lines{});
    // Without the trailing comments the expected text holds the bare statements.
    run.settings({{"generatecomments", "false"}});
    EXPECT_EQ(run.run("top", designTemplate), R"(library ieee;
use ieee.std_logic_1164.all;
use ieee.float_pkg.all;

entity design is
  port (
    clock, reset : in std_logic;
    u : in float32;
    v : out float32;
    w : out float32
  );
end design;

architecture dataflow of design is
  signal u_1 : float32 := to_float(0.0);
  signal v_1 : float32 := to_float(0.0);
  signal w_1 : float32 := to_float(0.0);
  signal Value1_o : integer := 0;
  signal Value2_o : std_logic := '0';
  signal Value3_o : float32 := to_float(0.0);
  signal Primitive1_o : float32 := to_float(0.0);
  component scale
    port (
      x : in float32;
      k : in integer;
      en : in std_logic;
      y : out float32
    );
  end component;
begin
  u_1 <= u;
  v <= v_1;
  w <= w_1;
  Value1_o <= 3;
  Value2_o <= '1';
  Value3_o <= to_float(0.5);
  Primitive1_o <= u_1 * Value3_o;
  scale1 : scale
    port map (
      x => u_1,
      k => Value1_o,
      en => Value2_o,
      y => v_1
  );
  w_1 <= Primitive1_o + v_1;
  process (clock, reset) begin
    if reset = '1' then
    elsif rising_edge(clock) then
    end if;
  end process;
end dataflow;
)");
}

TEST(VhdlGenerator, NamesAreLegalUniqueWithoutCaseAndDeterministic) {
    // Ports keep legal names; every internal signal gets a legal name that no
    // reserved word, port, component or earlier name has in any letter case.
    auto node = std::make_unique<Node>("n");
    // The order matters, since an earlier name wins. The ports are named first: "a" and "a_1" are
    // both taken, so the signal of a becomes a_2. "T" clashes with "t" because VHDL ignores letter
    // case. "sub/x" turns into sub_x and leaves sub_x_1 to the signal that had that name from the
    // start. In "c1/__odd..name_" runs of illegal characters and underscores shrink to one
    // underscore and the last is dropped. An empty name becomes x, and nothing here competes for
    // "scale".
    const std::pair<const char*, VariableKind> signals[] = {
        {"a", VariableKind::Input},
        {"a_1", VariableKind::Input},
        {"in", VariableKind::Input},
        {"y", VariableKind::Output},
        {"t", VariableKind::Local},
        {"T", VariableKind::Local},
        {"Signal", VariableKind::Local},
        {"3x", VariableKind::Local},
        {"sub/x", VariableKind::Local},
        {"sub_x", VariableKind::Local},
        {"c1/__odd..name_", VariableKind::Local},
        {"", VariableKind::Local},
        {"float32", VariableKind::Local},
        {"scale", VariableKind::Local},
    };
    for (const auto& [name, kind] : signals) {
        declare(*node, name, kind, "bool");
    }
    primitive(*node, OP_IDENTITY, "e", {{"i0", "a"}, {"o", "y"}});
    const std::pair<const char*, const char*> expected[] = {
        {"a", "a_2"},
        {"a_1", "a_1_1"},
        {"in", "in_2"},
        {"y", "y_1"},
        {"t", "t"},
        {"T", "T_1"},
        {"Signal", "Signal_1"},
        {"3x", "x3x"},
        {"sub/x", "sub_x"},
        {"sub_x", "sub_x_1"},
        {"c1/__odd..name_", "c1_odd_name"},
        {"", "x"},
        {"float32", "float32_1"},
        {"scale", "scale"},
    };
    VhdlRun run("");
    // The second pass uses the same generator and node: names left over from the first would push
    // the suffixes on, for example a_2 to a_3.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_NE(run.run(*node, "%ALL_PORTS%"), "(no file)") << ::testing::PrintToString(run.messages());
        for (const auto& [name, vhdl] : expected) {
            SCOPED_TRACE(name);
            EXPECT_EQ(run.generator().getMappedName(name), vhdl);
        }
    }
    // The port comes before its signal: "in" is a reserved word, so the port takes in_1 and the
    // signal the next free suffix, in_2.
    EXPECT_EQ(run.generator().getPortName("in"), "in_1");
    // The Lustre name follows as a comment only where the port had to be renamed, and the last
    // port has no semicolon, as a VHDL port list demands.
    EXPECT_EQ(run.run(*node, "%ALL_PORTS%"), "a : in std_logic;\n"
                                             "a_1 : in std_logic;\n"
                                             "in_1 : in std_logic;     -- in\n"
                                             "y : out std_logic\n");
    // Asking for a signal that the node does not have throws instead of giving an empty or
    // invented name.
    EXPECT_EQ(thrownText([&] { run.generator().getMappedName("nothing"); }),
              "Internal error in VhdlGenerator::getMappedName(): Variable nothing has no mapped name.");
    // legalName() looks at one name by itself and knows nothing of names already given, so no
    // suffixes appear here. "_" has nothing left once its underscore is dropped and falls back to
    // x; a leading digit gets an x in front.
    const std::pair<const char*, const char*> legal[] = {
        {"a/b/x", "a_b_x"}, {"_", "x"}, {"9", "x9"}, {"ok_name", "ok_name"}, {"x y", "x_y"}};
    for (const auto& [name, vhdl] : legal) {
        EXPECT_EQ(VhdlGenerator::legalName(name), vhdl);
    }
}

// GHDL analyses identifiers of at most 1,023 characters: a longer name is
// cut, and a suffix takes the end of a name it would make too long, so that
// names stay unique and the same from run to run.
TEST(VhdlGenerator, NamesStayWithinTheIdentifierLimitAndUnique) {
    // The lengths lie around the limit of 1,023: a1022 fits but has no room for a suffix of two
    // characters, b1100 has to be cut, and c1023 is exactly full (1019 + 4) with underscores near
    // its end, where the cut for a suffix falls.
    const std::string a1022(1022, 'a');
    const std::string b1100(1100, 'b');
    const std::string c1023 = std::string(1019, 'c') + "_d_e";
    auto node = std::make_unique<Node>("n");
    struct Case {
        std::string name;
        VariableKind kind;
        std::string vhdl;
    };
    // A suffix keeps the first 1,021 characters: the port has a1022, and 1022 + 2 would be 1,024,
    // so the signal is 1,021 times a and "_1". The three b names are equal once cut and differ by
    // suffix alone. "9" and a1022 make 1,023 characters, and the x in front pushes out the last a.
    // The name ending in "g" is cut to c1023, which is taken, so "_e" gives way to "_1". In the
    // last case "/_" is dropped as trailing underscores, which leaves 1,021 characters.
    const Case cases[] = {
        {a1022, VariableKind::Input, a1022.substr(0, 1021) + "_1"},
        {b1100 + "x", VariableKind::Output, b1100.substr(0, 1021) + "_1"},
        {b1100 + "y", VariableKind::Local, b1100.substr(0, 1021) + "_2"},
        {b1100.substr(0, 1023), VariableKind::Local, b1100.substr(0, 1021) + "_3"},
        {"9" + a1022, VariableKind::Local, "x9" + a1022.substr(0, 1021)},
        {c1023 + "f", VariableKind::Local, c1023},
        {c1023 + "g", VariableKind::Local, std::string(1019, 'c') + "_d_1"},
        {std::string(1021, 'e') + "/_", VariableKind::Local, std::string(1021, 'e')},
    };
    for (const Case& c : cases) {
        declare(*node, c.name, c.kind, "int");
    }
    primitive(*node, OP_IDENTITY, "e", {{"i0", a1022}, {"o", b1100 + "x"}});
    VhdlRun run("");
    std::string first;
    for (int pass = 0; pass < 2; ++pass) {
        const std::string text = run.run(*node, "%ALL_SIGNALS%");
        ASSERT_NE(text, "(no file)") << ::testing::PrintToString(run.messages());
        // Beyond the names, the whole text of the declarations has to be the same in both passes.
        EXPECT_TRUE(pass == 0 || text == first);
        first = text;
        // Names are gathered in lower case, as VHDL takes two names that differ in case alone for
        // one; insert() reports a name that is there already.
        std::set<std::string> lowerNames;
        for (const Case& c : cases) {
            const std::string& vhdl = run.generator().getMappedName(c.name);
            // The trace shows the length, since a name of 1,023 characters would bury the message.
            SCOPED_TRACE(vhdl.size());
            EXPECT_EQ(vhdl, c.vhdl);
            EXPECT_LE(vhdl.size(), std::size_t(1023));
            EXPECT_TRUE(lowerNames.insert(toLowerCase(vhdl)).second);
        }
    }
    // A port whose name is legal and free keeps it.
    EXPECT_EQ(run.generator().getPortName(a1022), a1022);
    // The port is the first to claim the 1,023 characters left by the cut, so it needs no suffix;
    // its signal above got "_1".
    EXPECT_EQ(run.generator().getPortName(b1100 + "x"), b1100.substr(0, 1023));
}

/// The names that a signal declared in the architecture of `bench` would
/// hide or clash with: every identifier outside the packages (context
/// clauses, entity, architecture), and what each package declares outside
/// its subprograms. Comments, strings, character literals, attribute names
/// and template keys are left out.
std::set<std::string> benchNames(const std::string& bench) {
    // First pass: the text is split into lower-case identifiers and single characters for
    // everything else that is not skipped. The second pass below needs only these to tell
    // declarations from uses.
    std::vector<std::string> tokens;
    // The loop head does not move k; each branch does. A comment on the last line without a line
    // break sets k to npos, which ends the loop.
    for (std::size_t k = 0; k < bench.size();) {
        const char c = bench[k];
        auto identifierChar = [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
        };
        if (bench.compare(k, 2, "--") == 0) {
            k = bench.find('\n', k);
        } else if (c == '"') {
            // A doubled quote inside a string needs no case of its own: "a""b" is skipped as two
            // strings side by side.
            k = bench.find('"', k + 1) + 1;
        } else if (c == '%') {
            k = bench.find('%', k + 1) + 1;
        } else if (c == '\'' && !tokens.empty() &&
                   (identifierChar(tokens.back().back()) || tokens.back() == ")")) {
            // An attribute or a qualified expression: the name after the tick is no declaration.
            ++k;
            // For x'length this skips "length". For a qualified expression such as t'(others)
            // nothing is skipped, since the bracket is no identifier character, and the bracket is
            // read as the next token.
            while (k < bench.size() && identifierChar(bench[k])) {
                ++k;
            }
        } else if (c == '\'') {
            // A character literal such as '0' takes three characters: tick, character, tick.
            k += 3;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t end = k;
            while (end < bench.size() && identifierChar(bench[end])) {
                ++end;
            }
            tokens.push_back(toLowerCase(bench.substr(k, end - k)));
            k = end;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c))) {
                // Digits outside identifiers land here one by one; the second pass drops them, as
                // it takes only tokens that begin with a letter.
                tokens.emplace_back(1, c);
            }
            ++k;
        }
    }
    // Second pass: two states decide what counts. Outside packages any identifier is a name;
    // inside one, only what is declared while subprogramDepth is 0.
    std::set<std::string> names;
    bool inPackage = false;
    int subprogramDepth = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const std::string& token = tokens[k];
        const std::string previous = k > 0 ? tokens[k - 1] : "";
        const std::string next = k + 1 < tokens.size() ? tokens[k + 1] : "";
        // "package p" gives the next token as the name and "package body p" the one after it. The
        // package lasts until the words "end package", so the bench has to close its packages with
        // both words.
        if (token == "package" && previous != "end") {
            inPackage = true;
            names.insert(next == "body" ? tokens[k + 2] : next);
        } else if (token == "package") {
            inPackage = false;
        } else if (!inPackage) {
            // Keywords go in as well, such as "signal" or "begin". That does no harm to the test
            // below, which expects the generator to hold keywords back like the bench's own names.
            if (std::isalpha(static_cast<unsigned char>(token[0]))) {
                names.insert(token);
            }
        } else if ((token == "function" || token == "procedure") && previous == "end") {
            // Leaves a body at "end function" or "end procedure"; a plain "end" is not counted,
            // since it may close an if or a loop.
            --subprogramDepth;
        } else if ((token == "function" || token == "procedure") && previous != ":") {
            // A word after ":" is not a declaration but the class in an attribute specification
            // (attribute foreign of f : function is ...). An operator function has a string for a
            // name, which the first pass skipped, so next is then "(" and adds nothing.
            if (subprogramDepth == 0 && std::isalpha(static_cast<unsigned char>(next[0]))) {
                names.insert(next);
            }
            // A body follows when "is" comes before the declaration's ";".
            int parentheses = 0;
            // Semicolons between parameters stand within parentheses and do not end the search: in
            // "function f(a : t; b : t) return t is" it stops at "is" and raises the depth. Since
            // this looks ahead from the first word, the parameters and local declarations that the
            // outer loop meets later are already at depth 1 and stay out.
            for (std::size_t j = k + 1; j < tokens.size(); ++j) {
                parentheses += tokens[j] == "(" ? 1 : tokens[j] == ")" ? -1 : 0;
                if (parentheses == 0 && (tokens[j] == ";" || tokens[j] == "is")) {
                    subprogramDepth += tokens[j] == "is" ? 1 : 0;
                    break;
                }
            }
        } else if (subprogramDepth == 0 && (token == "constant" || token == "type" || token == "subtype" ||
                                            token == "signal" || token == "variable" || token == "alias")) {
            // Of "constant a, b" only the token right after the keyword is taken.
            names.insert(next);
        }
    }
    return names;
}

// A signal of the design stands beside the bench's own names and the
// standard names it calls: one named like any of them, in any letter case,
// is renamed, so that "write" still writes a line and "add32" still adds.
TEST(VhdlGenerator, NoSignalHidesANameOfTheShippedBench) {
    auto upper = [](std::string text) {
        for (char& c : text) {
            c = char(std::toupper(static_cast<unsigned char>(c)));
        }
        return text;
    };
    // The names are read from the shipped template itself, so a name added to the bench is covered
    // without a change here.
    const std::set<std::string> names =
        benchNames(readTextFile(getProgramFolder() + "templates/testbench.vhd"));
    // Guards the scan: with an empty or short set the loops below would pass having checked
    // little. The list mixes standard names that the bench calls with names that it declares.
    for (const char* name :
         {"write",     "writeline",   "read",   "readline", "endfile", "line",       "text",  "string",
          "read_mode", "rising_edge", "add32",  "sub32",    "mul32",   "div0",       "rem0",  "trunc32",
          "to_slv",    "shift_left",  "sqrt32", "to_float", "ns",      "quenta_row", "single"}) {
        EXPECT_TRUE(names.count(name)) << name << " is not found in the bench";
    }
    // The opposite check: a scan that lost track of the subprogram depth would take parameters for
    // names of the bench.
    EXPECT_FALSE(names.count("value")) << "a parameter of the support package is no name of the bench";
    auto node = std::make_unique<Node>("n");
    // Upper case shows that the clash is found whatever the letter case. "write" is an input so
    // that the naming of a port is tried too; all the others are internal signals.
    for (const std::string& name : names) {
        declare(*node, upper(name), name == "write" ? VariableKind::Input : VariableKind::Local, "int");
    }
    VhdlRun run("");
    ASSERT_NE(run.run(*node, "%ALL_SIGNALS%"), "(no file)") << ::testing::PrintToString(run.messages());
    std::set<std::string> given;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(VhdlGenerator::isReservedWord(name));
        // Compared in lower case: ADD32 left as it is would differ from add32 as text but be the
        // same name in VHDL. The set also catches two signals that were renamed to the same name.
        const std::string vhdl = run.generator().getMappedName(upper(name));
        EXPECT_NE(toLowerCase(vhdl), name);
        EXPECT_TRUE(given.insert(toLowerCase(vhdl)).second) << vhdl << " is given twice";
    }
    EXPECT_EQ(run.generator().getPortName("WRITE"), "WRITE_1");
}

// A called entity names its own ports: a port named like a name of the bench
// keeps its name in the component and the port map, or the instance would
// not bind.
TEST(VhdlGenerator, AnEntitysPortsKeepTheirNames) {
    VhdlRun run("");
    run.compiler().compileVhdl(R"(
entity filter is
  port (line : in integer; sqrt : in float32; write : out integer);
end filter;
)",
                               run.folder().path("filter.vhd"));
    run.compiler().compileLustre(R"(
node top(read : int, x : real) returns (write : int);
let
  write = filter(read, x);
tel
)",
                                 run.folder().path("top.lus"));
    ASSERT_EQ(messageLines(run.compiler().getMessages()), Lines{});
    run.settings({{"generatecomments", "false"}});
    // Just the component and the statements are generated, the two places where the names of the
    // entity's ports appear.
    const std::string text = run.run("top", "%COMPONENTS%\n%OUTPUT_UPDATE_EQUATIONS%\n");
    EXPECT_NE(text.find("    line : in integer;\n    sqrt : in float32;\n    write : out integer\n"),
              std::string::npos)
        << text;
    // The left side keeps the entity's names, the right side has the signals of top. "read" is a
    // name of the bench, so the port of top takes read_1 and its signal read_2; "x" is free, so
    // the port keeps it and the signal is x_1.
    EXPECT_NE(text.find("    line => read_2,\n    sqrt => x_1,\n    write => write_2\n"), std::string::npos)
        << text;
}

TEST(VhdlGenerator, TypesAndRealLiterals) {
    // typeName() only turns type text into VHDL text: eight bools give indices 7 down to 0. Of
    // bool^4^2 the first dimension alone remains, and int^4 comes back unchanged. Neither reaches
    // a design, since signals of array types are refused with message 4103, as the last test
    // shows.
    const std::pair<const char*, const char*> types[] = {{"bool", "std_logic"},
                                                         {"int", "integer"},
                                                         {"real", "float32"},
                                                         {"bool^8", "std_logic_vector(7 downto 0)"},
                                                         {"bool^4^2", "std_logic_vector(3 downto 0)"},
                                                         {"int^4", "int^4"}};
    for (const auto& [type, vhdl] : types) {
        EXPECT_EQ(VhdlGenerator::typeName(type), vhdl);
    }
    // A VHDL real literal needs a point, also before an exponent: without it 100 would be an
    // integer, and 1e-07 becomes 1.0e-07.
    const std::pair<double, const char*> reals[] = {
        {1e-07, "1.0e-07"}, {2.5, "2.5"}, {-3.0, "-3.0"}, {100.0, "100.0"}, {1.5e20, "1.5e+20"}};
    for (const auto& [value, literal] : reals) {
        EXPECT_EQ(VhdlGenerator::realLiteral(value), literal);
    }
}

// One operation with its operands and the statement expected for it. The signals have to include
// an output called y, because oneEquation() binds the result to that name.
struct StatementCase {
    Operation operation;
    const char* signals; ///< "name:type" inputs, then "> name:type" for the output
    // Pairs of an operand of the primitive and what feeds it: the name of a signal, or a constant
    // after "#". The constant carries no type, so "#1" can come out as 1, '1' or to_float(1.0).
    std::vector<std::pair<std::string, std::string>> bindings;
    const char* vhdl;
};

/// A one-equation node: inputs and the output as `signals` lists them.
std::unique_ptr<Node> oneEquation(const StatementCase& c) {
    auto node = std::make_unique<Node>("n");
    std::istringstream words(c.signals);
    // Words before ">" are inputs and those after it outputs; "> y:int" therefore declares a node
    // without inputs.
    VariableKind kind = VariableKind::Input;
    std::string word;
    while (words >> word) {
        if (word == ">") {
            kind = VariableKind::Output;
            continue;
        }
        std::size_t colon = word.find(':');
        declare(*node, word.substr(0, colon), kind, word.substr(colon + 1));
    }
    auto bindings = c.bindings;
    bindings.emplace_back("o", "y");
    primitive(*node, c.operation, "e", bindings);
    return node;
}

// Signals behind ports appear with "_1" (a_1), as the ports a and y keep the plain names. A
// negative constant beside an operator or as an operand stands in brackets, since VHDL takes no
// sign right after an operator. Dt() is the period of the clock: at the default 10 MHz it is 1 /
// 10,000,000 s, hence 1.0e-07.
TEST(VhdlGenerator, EveryOperationAsOneAssignment) {
    // Int division by the constant 4 is a plain "/", since it can neither divide by zero nor
    // overflow. The constant -1 goes through div0, as -2147483648 / -1 has no 32-bit result. An
    // int remainder by 7 is a plain rem, but a real one uses rem0 even for a constant divisor. A
    // gain takes the type of its int operand, so 2.5 multiplies as 2.
    const StatementCase cases[] = {
        // The if tests its condition (i2) and takes i1 when it holds.
        {OP_IF,
         "c:bool t:int f:int > y:int",
         {{"i2", "c"}, {"i1", "t"}, {"i0", "f"}},
         "y_1 <= t_1 when c_1 = '1' else f_1;"},
        // Constants take the type of the operand they meet.
        {OP_IF,
         "c:bool > y:real",
         {{"i2", "c"}, {"i1", "#1"}, {"i0", "#-2.5"}},
         "y_1 <= to_float(1.0) when c_1 = '1' else to_float(-2.5);"},
        {OP_LESS,
         "a:real > y:bool",
         {{"i0", "a"}, {"i1", "#5"}},
         "y_1 <= '1' when a_1 < to_float(5.0) else '0';"},
        {OP_GREATEREQUAL,
         "k:int > y:bool",
         {{"i0", "#-3"}, {"i1", "k"}},
         "y_1 <= '1' when (-3) >= k_1 else '0';"},
        {OP_AND, "p:bool > y:bool", {{"i0", "p"}, {"i1", "#1"}}, "y_1 <= p_1 and '1';"},
        // int arithmetic wraps and zero divisors give 0 through the support package.
        {OP_ADD, "a:int b:int > y:int", {{"i0", "a"}, {"i1", "b"}}, "y_1 <= add32(a_1, b_1);"},
        {OP_SUB, "a:int > y:int", {{"i0", "a"}, {"i1", "#-1"}}, "y_1 <= sub32(a_1, (-1));"},
        {OP_MULT, "a:int b:int > y:int", {{"i0", "a"}, {"i1", "b"}}, "y_1 <= mul32(a_1, b_1);"},
        {OP_MULT, "a:real b:real > y:real", {{"i0", "a"}, {"i1", "b"}}, "y_1 <= a_1 * b_1;"},
        {OP_DIV, "a:int b:int > y:int", {{"i0", "a"}, {"i1", "b"}}, "y_1 <= div0(a_1, b_1);"},
        {OP_DIV, "a:int > y:int", {{"i0", "a"}, {"i1", "#-1"}}, "y_1 <= div0(a_1, (-1));"},
        {OP_DIV, "a:int > y:int", {{"i0", "a"}, {"i1", "#4"}}, "y_1 <= a_1 / 4;"},
        {OP_DIV, "a:real b:real > y:real", {{"i0", "a"}, {"i1", "b"}}, "y_1 <= div32(a_1, b_1);"},
        {OP_MOD, "a:int b:int > y:int", {{"i0", "a"}, {"i1", "b"}}, "y_1 <= rem0(a_1, b_1);"},
        {OP_MOD, "a:int > y:int", {{"i0", "a"}, {"i1", "#7"}}, "y_1 <= a_1 rem 7;"},
        {OP_MOD, "a:real b:real > y:real", {{"i0", "a"}, {"i1", "b"}}, "y_1 <= rem0(a_1, b_1);"},
        {OP_MOD, "a:real > y:real", {{"i0", "a"}, {"i1", "#2.5"}}, "y_1 <= rem0(a_1, to_float(2.5));"},
        {OP_LEFTSHIFT, "a:int > y:int", {{"i0", "a"}, {"i1", "#3"}}, "y_1 <= shift_left(a_1, 3);"},
        {OP_RIGHTSHIFT, "a:int b:int > y:int", {{"i0", "a"}, {"i1", "b"}}, "y_1 <= shift_right(a_1, b_1);"},
        {OP_NOT, "p:bool > y:bool", {{"i0", "p"}}, "y_1 <= not p_1;"},
        {OP_XOR, "p:bool q:bool > y:bool", {{"i0", "p"}, {"i1", "q"}}, "y_1 <= p_1 xor q_1;"},
        {OP_NOTEQUAL,
         "p:bool q:bool > y:bool",
         {{"i0", "p"}, {"i1", "q"}},
         "y_1 <= '1' when p_1 /= q_1 else '0';"},
        {OP_BOOL, "k:int > y:bool", {{"i0", "k"}}, "y_1 <= '1' when k_1 /= 0 else '0';"},
        {OP_INT, "p:bool > y:int", {{"i0", "p"}}, "y_1 <= 1 when p_1 = '1' else 0;"},
        {OP_INT, "x:real > y:int", {{"i0", "x"}}, "y_1 <= trunc32(x_1);"},
        {OP_REAL, "p:bool > y:real", {{"i0", "p"}}, "y_1 <= to_float(1) when p_1 = '1' else to_float(0);"},
        {OP_REAL, "k:int > y:real", {{"i0", "k"}}, "y_1 <= to_float(real(k_1));"},
        // A conversion to its operand's own type is the operand.
        {OP_BOOL, "p:bool > y:bool", {{"i0", "p"}}, "y_1 <= p_1;"},
        {OP_INT, "k:int > y:int", {{"i0", "k"}}, "y_1 <= k_1;"},
        {OP_INT, "> y:int", {{"i0", "#-7"}}, "y_1 <= (-7);"},
        {OP_REAL, "x:real > y:real", {{"i0", "x"}}, "y_1 <= x_1;"},
        {OP_REAL, "> y:real", {{"i0", "#2.5"}}, "y_1 <= to_float(2.5);"},
        {OP_GAIN, "x:real > y:real", {{"i0", "x"}, {"gain", "#2.5"}}, "y_1 <= to_float(2.5) * x_1;"},
        {OP_GAIN, "k:int > y:int", {{"i0", "k"}, {"gain", "#-2"}}, "y_1 <= mul32(-2, k_1);"},
        {OP_GAIN, "k:int > y:int", {{"i0", "k"}, {"gain", "#2.5"}}, "y_1 <= mul32(2, k_1);"},
        {OP_VALUE, "> y:bool", {{"value", "#1"}}, "y_1 <= '1';"},
        {OP_VALUE, "> y:real", {{"value", "#1e-7"}}, "y_1 <= to_float(1.0e-07);"},
        {OP_DT, "> y:real", {}, "y_1 <= to_float(1.0e-07);"},
        {OP_SQRT, "x:real > y:real", {{"i0", "x"}}, "y_1 <= sqrt32(x_1);"},
        {OP_ARCTAN2, "a:real b:real > y:real", {{"i0", "a"}, {"i1", "b"}}, "y_1 <= atan2(a_1,b_1);"},
        {OP_POW, "a:real b:real > y:real", {{"i0", "a"}, {"i1", "b"}}, "y_1 <= a_1 ** b_1;"},
    };
    VhdlRun run("");
    run.settings({{"generatecomments", "false"}});
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.vhdl);
        std::unique_ptr<Node> node = oneEquation(c);
        // The template is the one key, so the file is the statement and its line break; a second
        // statement or a helper signal's assignment would fail the comparison.
        EXPECT_EQ(run.run(*node, "%OUTPUT_UPDATE_EQUATIONS%"), c.vhdl + std::string("\n"));
    }
}

TEST(VhdlGenerator, ProblemsAreMessagesAndWriteNoFile) {
    struct Case {
        Operation operation;
        const char* signals;
        std::vector<std::pair<std::string, std::string>> bindings;
        const char* frequency;
        const char* message;
    };
    // Dt() is one over the frequency and has no value at 0. The tail "[n|e]" names the node and
    // the primitive.
    const Case cases[] = {
        {OP_DT, "> y:real", {}, "0", "4109 Clock frequency must be positive. [n|e]"},
    };
    VhdlRun run("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        StatementCase statement{c.operation, c.signals, c.bindings, ""};
        std::unique_ptr<Node> node = oneEquation(statement);
        run.settings({{"frequency", c.frequency}});
        EXPECT_EQ(run.run(*node, "%OUTPUT_UPDATE_EQUATIONS%"), "(no file)");
        EXPECT_EQ(run.messages(), Lines{c.message});
    }
    // A positive frequency again, as the 0 from the loop would otherwise stay in the generator's
    // settings.
    run.settings({{"frequency", "10"}});
    std::unique_ptr<Node> node = oneEquation({OP_NOT, "p:bool > y:bool", {{"i0", "p"}}, ""});
    // "%%" is read as a key with an empty name. Both unknown keys are reported in the order of the
    // template, so the first does not end the search, and either is enough to write no file.
    EXPECT_EQ(run.run(*node, "%%f=%FREQUENCY_MHZ%\n%NOT_A_KEY% %ALL_PORTS%\n"), "(no file)");
    EXPECT_EQ(run.messages(), (Lines{"4110 Unknown key %%. [n|]", "4110 Unknown key %NOT_A_KEY%. [n|]"}));
}

TEST(VhdlGenerator, FollowedByIsNotGenerated) {
    // The start value is a signal and no pre() follows, unlike "0 -> pre(count)" in the counter,
    // which becomes a register.
    VhdlRun run("node n(a, b : int) returns (y : int); let y = a -> b; tel");
    ASSERT_EQ(run.compileMessages(), Lines{});
    EXPECT_EQ(run.run("n", "%OUTPUT_UPDATE_EQUATIONS%"), "(no file)");
    // Compares the first 45 characters, which is the sentence up to its full stop; the rest of the
    // message is left open.
    EXPECT_EQ(run.messages().front().substr(0, 45), "4113 Code generation of '->' not implemented.");
}

TEST(VhdlGenerator, KeysForTypesConditionsAndMaps) {
    VhdlRun run(R"(
node n(a : bool, k : int) returns (y : bool);
var t : bool;
let
  t = not a;
  y = t and (k > 0);
tel
)");
    // The node has no real, so the line with %IF_HAS_REAL% goes away, while the one with
    // %IF_HAS_INT% stays without its key. A key for a list repeats its whole line, with the text
    // before it: "sig" appears four times, for the bool signals only, so k_1 is missing. The
    // expected text keeps the second list key of the "in" line as it was written.
    const char* tpl = "%IF_HAS_REAL%constant r : float32;\n"
                      "%IF_HAS_INT%-- %FREQUENCY_MHZ% MHz%VHDL_DECLARATIONS%\n"
                      "in %BOOL_INPUT_NAMES%, %INT_INPUT_NAMES%\n"
                      "out %BOOL_OUTPUT_NAMES%\n"
                      "sig %BOOL_SIGNALS%\n"
                      "  %INPUT_MAP%\n"
                      "  %OUTPUT_MAP%\n";
    EXPECT_EQ(run.run("n", tpl), "-- 10 MHz\n"
                                 "in a, %INT_INPUT_NAMES%\n"
                                 "out y\n"
                                 "sig a_1\n"
                                 "sig y_1\n"
                                 "sig t\n"
                                 "sig Primitive1_o\n"
                                 "  a_1 <= a;\n"
                                 "  k_1 <= k;\n"
                                 "  y <= y_1;\n");
}

TEST(VhdlGenerator, SettingsSurviveAProjectFile) {
    ScratchFolder folder("quenta-vhdl-settings");
    VhdlGenerator writer;
    writer.getSettingsFrame(PanelOwner{});
    // The default in MHz, which also gives the Dt() of 1.0e-07 in the test of all operations.
    EXPECT_EQ(writer.getSettings().frequency, 10.0f);
    // The values are chosen to be awkward for a round trip: "&", "<" and ">" have a meaning in
    // markup, and "12,5" has a decimal comma, is read as 12.5 and is stored with the comma again.
    writer.loadSettings({{"outputfile", "gen/out & more.vhd"},
                         {"templatefile", "/t/<v>.tpl"},
                         {"frequency", "12,5"},
                         {"generatecomments", "yes"},
                         {"optimizevariables", "false"}});
    EXPECT_EQ(writer.getSettings().frequency, 12.5f);
    EXPECT_TRUE(writer.getSettings().generateComments) << "any text but false or 0 turns a flag on";
    CodeGeneratorSettings stored;
    writer.storeSettings(stored);
    EXPECT_EQ(stored, (CodeGeneratorSettings{{"outputfile", "gen/out & more.vhd"},
                                             {"templatefile", "/t/<v>.tpl"},
                                             {"frequency", "12,5"},
                                             {"generatecomments", "false"},
                                             {"optimizevariables", "false"}}));
    Project project;
    project.setCodeGenerator(writer.getName());
    project.setCodegenSettings(stored);
    project.save(folder.path("p.tvp"));

    Project reread;
    reread.load(folder.path("p.tvp"));
    EXPECT_EQ(reread.getCodeGenerator(), "VHDL");
    VhdlGenerator reader;
    reader.getSettingsFrame(PanelOwner{});
    // 50 is neither the default 10 nor the stored 12.5, so finding 12.5 below shows that the
    // values from the project replaced what the reader already held.
    reader.loadSettings({{"frequency", "50"}});
    reader.loadSettings(reread.getCodegenSettings());
    CodeGeneratorSettings again;
    reader.storeSettings(again);
    // Storing what was read gives the same texts, so repeated saving and loading does not change
    // them.
    EXPECT_EQ(again, stored);
    EXPECT_EQ(reader.getSettings().frequency, 12.5f);
    EXPECT_FALSE(reader.getSettings().generateComments);
    EXPECT_FALSE(reader.getSettings().optimizeVariables);
}

// What VHDL generation does not take is said once, quoting the expression
// as written with its place, never the names of the parts the compiler made
// of it (Array1, Primitive2, Slice1), and no file is written.
TEST(VhdlGenerator, AnArrayOperationIsOneMessageQuotingItsExpression) {
    const std::string refused =
        "4107 VHDL generation does not take array literals, concatenations, elements or "
        "ranges of arrays: ";
    struct Case {
        const char* text;
        const char* said;
    };
    // Columns count from 1: in the first case 48 characters stand before "[a, b]", hence column
    // 49. The part names that the compiler made appear only in the tail in square brackets, which
    // says where the message belongs; for a part inside a called node the tail is the path to it,
    // f1/Slice1.
    const Case cases[] = {
        {"node n(a, b : int) returns (y : int^2); let y = [a, b]; tel",
         "expression '[a, b]' at line 1, column 49 of node n. [n|Primitive1]"},
        {"node n(a : int) returns (y : int^3); let y = [a + 1, a] | [a]; tel",
         "expression '[a + 1, a] | [a]' at line 1, column 46 of node n. [n|Primitive3]"},
        {"node n(v : int^3) returns (y : int^2); let y = v[0..1]; tel",
         "expression 'v[0..1]' at line 1, column 48 of node n. [n|Concat1]"},
        {"node n(v : int^3) returns (y : int); let y = v[1]; tel",
         "expression 'v[1]' at line 1, column 46 of node n. [n|Slice1]"},
        {"node n(v : int^3) returns (y : int); let y = v[1] * 2; tel",
         "expression 'v[1]' at line 1, column 46 of node n. [n|Slice1]"},
        // The first such expression, whichever reads the array it builds.
        {"node n(x : int) returns (y : int);\nvar a : int^2;\nlet\n  a = [x, x + 1];\n  y = a[1];\ntel",
         "expression '[x, x + 1]' at line 4, column 7 of node n. [n|Primitive2]"},
        // In a called node: there, and the call that leads to it.
        {"node f(v : int^3) returns (y : int); let y = v[2] + 1; tel\n"
         "node n(w : int^3) returns (y : int); let y = f(w); tel",
         "expression 'v[2]' at line 1, column 46 of node f, called in expression 'f(w)' at line 2, column 46 "
         "of "
         "node n. [n|f1/Slice1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VhdlRun run(c.text);
        ASSERT_EQ(run.compileMessages(), Lines{});
        EXPECT_EQ(run.run("n", "%OUTPUT_UPDATE_EQUATIONS%"), "(no file)");
        // The whole list is compared, so an array signal such as v or a second expression such as
        // a[1] must not add a message of its own.
        EXPECT_EQ(run.messages(), Lines{refused + c.said});
    }
}

} // namespace

namespace {

// A signal of an array type has no VHDL type that the generated statements
// and the shipped bench can use (an int array's type text is no VHDL, a
// second dimension would be lost): each is said where it is declared,
// whatever the node does with it, and no file is written.
TEST(VhdlGenerator, ASignalOfAnArrayTypeIsRefusedWhereItIsDeclared) {
    const std::string refused = "4103 VHDL generation does not take signals of array types: ";
    // Shared by the cases on int^3, whose declarations stand at the same columns: v is the 8th
    // character of the line and w the 28th. The tail names the node alone, as no equation is to
    // blame.
    const std::string inputV =
        refused + "input v, declared at line 1, column 8 of node t, has the type int^3. [t|]";
    const std::string outputW =
        refused + "output w, declared at line 1, column 28 of node t, has the type int^3. [t|]";
    struct Case {
        const char* text;
        Lines said;
    };
    // The expected messages run from inputs to outputs and do not depend on the equation: a copy,
    // pre(v) and v + v give the same two, and an input that nothing reads is refused as well.
    // Vectors of bool are included although typeName() has a VHDL text for them. In the last case
    // the signal belongs to a called node, so the message adds the call that leads there, and its
    // tail names f instead of t.
    const Case cases[] = {
        {"node t(v : int^3) returns (w : int^3); let w = v; tel", {inputV, outputW}},
        {"node t(v : int^3) returns (w : int^3); let w = pre(v); tel", {inputV, outputW}},
        {"node t(v : int^3) returns (w : int^3); let w = v + v; tel", {inputV, outputW}},
        {"node t(v : int^3, x : int) returns (y : int); let y = x; tel", {inputV}},
        {"node t(x : real) returns (y : real); var a : real^2; let y = x; tel",
         {refused + "signal a, declared at line 1, column 42 of node t, has the type real^2. [t|]"}},
        {"node t(v, u : bool^2) returns (w : bool^2); let w = v and not u; tel",
         {refused + "input v, declared at line 1, column 8 of node t, has the type bool^2. [t|]",
          refused + "input u, declared at line 1, column 11 of node t, has the type bool^2. [t|]",
          refused + "output w, declared at line 1, column 32 of node t, has the type bool^2. [t|]"}},
        {"node t(v : bool^2^3) returns (w : bool^2^3); let w = v; tel",
         {refused + "input v, declared at line 1, column 8 of node t, has the type bool^2^3. [t|]",
          refused + "output w, declared at line 1, column 31 of node t, has the type bool^2^3. [t|]"}},
        {"node f(x : int) returns (y : int); var a : int^2; let y = x; tel\n"
         "node t(x : int) returns (y : int); let y = f(x); tel",
         {refused + "signal a, declared at line 1, column 40 of node f, called in expression 'f(x)' at "
                    "line 2, column 44 of node t, has the type int^2. [f|]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VhdlRun run(c.text);
        ASSERT_EQ(run.compileMessages(), Lines{});
        EXPECT_EQ(run.run("t", designTemplate), "(no file)");
        EXPECT_EQ(run.messages(), c.said);
    }
    // The message is a link to the declaration.
    VhdlRun run(cases[0].text);
    // A fresh run of the first case, whose first message is the one for input v. Its line, column
    // and file are checked as fields of the message, apart from the same place written in its
    // text.
    run.run("t", designTemplate);
    const CompilerMessage& first = *run.compiler().getMessages().get(0);
    EXPECT_EQ(std::make_pair(first.line, first.column), std::make_pair(1, 8));
    EXPECT_EQ(first.fileName, run.folder().path("test.lus"));
}

} // namespace
