#include "compiler/Compiler.h"
#include "compiler/BackEnd.h"
#include "compiler/CodeGenerator.h"
#include "compiler/Equation.h"
#include "compiler/LustreParser.h"
#include "compiler/Node.h"
#include "foundation/Log.h"
#include "foundation/TextSource.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// A schematic that calls the nodes of a Lustre and a VHDL file beside it.
const std::string dataFolder = std::string(QUENTA_TEST_DATA) + "/project";

std::string listing(const Node* node) {
    std::ostringstream out;
    node->dump(out, "");
    return out.str();
}

std::string messageLines(const CompilerMessages& messages) {
    std::string text;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        text += "[" + std::to_string(messages.get(i)->id) + "] " + messages.get(i)->text + "\n";
    }
    return text;
}

/// Every message whose text says where it is ("at line L, column C")
/// points there too, so that its line in the pane is a link to it.
void expectPlacesAsQuoted(const CompilerMessages& messages) {
    static const std::regex quoted(" at line ([0-9]+), column ([0-9]+)");
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const CompilerMessage& message = *messages.get(i);
        std::smatch match;
        if (std::regex_search(message.text, match, quoted)) {
            EXPECT_FALSE(message.fileName.empty()) << message.text;
            EXPECT_EQ(message.line, std::stoi(match[1].str())) << message.text;
            EXPECT_EQ(message.column, std::stoi(match[2].str())) << message.text;
        }
    }
}

std::string document(const std::string& body) {
    return std::string(xmlDocumentStart) + "\n" + body + "\n" + xmlDocumentEnd + "\n";
}

CompilationUnit* compileSchematicText(Compiler& compiler, const std::string& body, const std::string& path) {
    const std::unique_ptr<XmlElement> root = parseXmlText(document(body), path);
    return compiler.compileSchematic(*root, path);
}

/// A schematic "name" whose untyped input a passes through a call of
/// `callee` (ports `in`, `out`) and a Gain into its output b.
std::string callerSchematic(const std::string& name, const std::string& callee, const std::string& in = "x",
                            const std::string& out = "y") {
    return R"(<schematic name=")" + name + R"(">
                <binstance name="a" block="Input"/>
                <binstance name="c1" block=")" +
           callee + R"("/>
                <binstance name="g" block="Gain"><constant name="gain" value="2"/></binstance>
                <binstance name="b" block="Output"/>
                <connection name="a" port1="a.o" port2="c1.)" +
           in + R"("/>
                <connection name="m" port1="c1.)" +
           out + R"(" port2="g.i0"/>
                <connection name="b" port1="g.o" port2="b.i0"/>
              </schematic>)";
}

std::vector<std::string> names(const std::vector<Node*>& nodes) {
    std::vector<std::string> result;
    for (const Node* node : nodes) {
        result.push_back(node->getName());
    }
    return result;
}

std::vector<std::string> paths(const std::vector<const CompilationUnit*>& units) {
    std::vector<std::string> result;
    for (const CompilationUnit* unit : units) {
        result.push_back(unit->path);
    }
    return result;
}

} // namespace

TEST(Compiler, CompilesSchematicLustreAndVhdlFilesSideBySide) {
    Compiler compiler;
    CompilationUnit* top = compiler.compileFile(dataFolder + "/top.tvs");
    ASSERT_EQ(top->nodes.size(), 1u);
    EXPECT_FALSE(top->nodes[0]->isResolved()) << "its callees are not compiled yet";
    std::vector<std::string> pending;
    compiler.getUnitsToRecompile(pending);
    EXPECT_EQ(pending, std::vector<std::string>{dataFolder + "/top.tvs"});

    CompilationUnit* filters = compiler.compileFile(dataFolder + "/filters.lus");
    CompilationUnit* pwm = compiler.compileFile(dataFolder + "/pwm.vhd");
    EXPECT_EQ(names(filters->nodes), (std::vector<std::string>{"smooth", "sign"}));
    EXPECT_EQ(names(pwm->nodes), std::vector<std::string>{"pwm"});
    EXPECT_TRUE(pwm->nodes[0]->isNative());

    // The calls across files are bound and typed, and the whole hierarchy checks.
    Node* node = compiler.findNode("top");
    EXPECT_EQ(listing(node), readTextFile(dataFolder + "/top.txt"));
    EXPECT_EQ(node->findEquation("s1")->getCalledNode(), compiler.findNode("smooth"));
    EXPECT_EQ(node->findEquation("p1")->getCalledNode(), compiler.findNode("pwm"));
    EXPECT_EQ(messageLines(compiler.getMessages()), "");
    CompilerMessages deep;
    EXPECT_TRUE(node->checkRecursive(deep)) << messageLines(deep);
    pending.clear();
    compiler.getUnitsToRecompile(pending);
    EXPECT_TRUE(pending.empty());

    std::vector<std::string> order;
    for (std::size_t i = 0; i < compiler.getNodeCount(); ++i) {
        order.push_back(compiler.getNode(i)->getName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"top", "smooth", "sign", "pwm"}));
    std::ostringstream all;
    compiler.dumpNodes(all);
    EXPECT_EQ(all.str().rfind("Node top\n", 0), 0u);
    EXPECT_NE(all.str().find("Node pwm\n   Input duty : int\n   Output pulse : bool\n"), std::string::npos);
}

TEST(Compiler, ChoosesTheReaderByTheLowerCasedExtension) {
    ScratchFolder folder("quenta-compiler");
    const std::string upper = folder.path("TOP.TVS");
    std::filesystem::copy_file(dataFolder + "/top.tvs", upper);
    Compiler compiler;
    EXPECT_EQ(compiler.compileFile(upper)->nodes.at(0)->getName(), "top");

    const std::string vhdl = folder.path("pwm.vhdl");
    std::filesystem::copy_file(dataFolder + "/pwm.vhd", vhdl);
    EXPECT_EQ(thrownText([&] { compiler.compileFile(vhdl); }), "Unknown source type: " + vhdl + ".");
    const std::string missing = folder.path("missing.lus");
    EXPECT_EQ(thrownText([&] { compiler.compileFile(missing); }).rfind("Failed to open " + missing, 0), 0u);
    EXPECT_EQ(compiler.getUnitCount(), 1u) << "a failed compile registers nothing";
}

TEST(Compiler, ALustreFileIsReadAsUtf8AndNoCharacterIsDroppedUnseen) {
    ScratchFolder folder("quenta-compiler-utf8");
    Compiler compiler;
    // A character beyond ASCII in the text is an error, not a character left out.
    folder.write("sign.lus", "-- Grüße\r\nnode f(x : int) returns (y : int);\r\nlet y = x + 1\xC2\xB5; tel\r\n");
    compiler.compileFile(folder.path("sign.lus"));
    ASSERT_GE(compiler.getMessages().size(), 1u);
    const CompilerMessage* first = compiler.getMessages().get(0);
    EXPECT_EQ(first->id, 1110);
    EXPECT_EQ(first->text, "Character '\xC2\xB5' not allowed outside comments.");
    EXPECT_EQ(first->line, 3);
    EXPECT_EQ(first->column, 14);

    // A file in another encoding compiles as long as its comments alone hold such bytes.
    folder.write("latin1.lus", "-- caf\xE9\nnode g(x : int) returns (y : int); let y = x; tel\n");
    compiler.getMessages().clear();
    ASSERT_NE(compiler.compileFile(folder.path("latin1.lus")), nullptr);
    EXPECT_EQ(compiler.getMessages().size(), 0u);
    folder.write("zero.lus", std::string("node f(x : int) returns (y : int);\nlet y = x;\0 tel\n", 51));
    compiler.getMessages().clear();
    compiler.compileFile(folder.path("zero.lus"));
    ASSERT_GE(compiler.getMessages().size(), 1u);
    EXPECT_EQ(compiler.getMessages().get(0)->text, "Character NUL not allowed.");
    EXPECT_EQ(compiler.getMessages().get(0)->line, 2);
    EXPECT_EQ(compiler.getMessages().get(0)->column, 11);
}

TEST(Compiler, ANodeOfAnExistingNameReplacesItAndItsCallersAreRebound) {
    Compiler compiler;
    compiler.compileFile(dataFolder + "/top.tvs");
    CompilationUnit* filters = compiler.compileFile(dataFolder + "/filters.lus");
    compiler.compileFile(dataFolder + "/pwm.vhd");
    ASSERT_EQ(filters->nodes.size(), 2u);

    CompilationUnit* other = compiler.compileLustre(
        "node smooth(x : real) returns (y : real); let y = x; tel", "/project/other.lus");
    Node* replacement = compiler.findNode("smooth");
    EXPECT_EQ(other->nodes, std::vector<Node*>{replacement});
    EXPECT_EQ(names(filters->nodes), std::vector<std::string>{"sign"}) << "no unit keeps the deleted node";
    EXPECT_EQ(compiler.getNode(1), replacement) << "the new node takes the old one's place";
    EXPECT_EQ(compiler.findNode("top")->findEquation("s1")->getCalledNode(), replacement);
    EXPECT_TRUE(compiler.findNode("top")->isResolved());

    std::vector<const CompilationUnit*> users;
    compiler.findUnitsUsing("smooth", users);
    EXPECT_EQ(paths(users), std::vector<std::string>{dataFolder + "/top.tvs"});
    std::vector<const Equation*> calls;
    compiler.findUsages("sign", calls);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->getName(), "g1");
}

TEST(Compiler, ChangedCalleePortTypesReachTheInferredTypesOfItsCallers) {
    Compiler compiler;
    compiler.compileLustre("node f(x : int) returns (y : int); let y = x; tel", "/p/f.lus");
    compileSchematicText(compiler, callerSchematic("mid", "f"), "/p/mid.tvs");
    compileSchematicText(compiler, callerSchematic("top", "mid", "a", "b"), "/p/top.tvs");
    EXPECT_EQ(compiler.findNode("top")->findVariable("b")->getType(), "int");

    // The callee now works on reals: the caller's signals that took the old
    // types through other equations follow, and so do the caller's callers.
    compiler.compileLustre("node f(x : real) returns (y : real); let y = x; tel", "/p/f.lus");
    for (const char* name : {"mid", "top"}) {
        SCOPED_TRACE(name);
        const Node* node = compiler.findNode(name);
        for (const char* signal : {"a", "m", "b"}) {
            EXPECT_EQ(node->findVariable(signal)->getType(), "real") << signal;
        }
    }
    EXPECT_EQ(messageLines(compiler.getMessages()), "");
}

TEST(Compiler, ACallerKeepsItsFreshTypesAndMessagesWhenItsCalleeIsCompiledAgain) {
    // Signals typed only by what the clean-up after typing removes: c by a
    // Sqrt whose output is unwired, and in Lustre d by the declaration of
    // the local the identity merges into it. Compiled anew, the callee
    // makes the callers be typed again: they must keep those types, and a
    // clash the unwired block reported must be reported again.
    const char* callee = "node f(x : int) returns (y : int); let y = x; tel";
    auto schematic = [](const char* intoCall) {
        return std::string(R"(<schematic name="top">
            <binstance name="c" block="Input"/><binstance name="s" block="Sqrt"/>
            <binstance name="g" block="Gain"><constant name="gain" value="2"/></binstance>
            <binstance name="z" block="Output"/>
            <binstance name="a" block="IntInput"/><binstance name="f1" block="f"/><binstance name="b" block="Output"/>
            <connection name="c" port1="c.o" port2="s.i0"/><connection name="c" port1="c.o" port2="g.i0"/>
            <connection name="z" port1="g.o" port2="z.i0"/>
            <connection name=")") +
               intoCall + R"(" port1=")" + intoCall + R"(.o" port2="f1.x"/>
            <connection name="b" port1="f1.y" port2="b.i0"/></schematic>)";
    };
    struct Case {
        const char* label;
        std::string source; ///< a schematic, or Lustre text
        const char* node;
        std::vector<const char*> signals;
        const char* messages; ///< of the fresh compile
    };
    const Case cases[] = {
        {"schematic", schematic("a"), "top", {"c", "z", "b"}, ""},
        {"clash", schematic("c"), "top", {"c", "z"},
         "[3017] Type mismatch for signal c (real / int) in node top.\n"},
        {"Lustre",
         "node low(a : int) returns (b : int, d : numeric); var t : real;\n"
         "let b = f(a); t = 0 -> pre(t); d = t; tel",
         "low", {"d", "b"}, ""},
    };
    auto snapshot = [](Compiler& compiler, const Case& c) {
        Node* node = compiler.findNode(c.node);
        std::string taken;
        for (const char* signal : c.signals) {
            taken += std::string(signal) + ":" + node->findVariable(signal)->getType() + " ";
        }
        CompilerMessages checks;
        node->checkRecursive(checks);
        taken += "\n" + messageLines(compiler.getMessages()) + messageLines(checks);
        compiler.clearMessages();
        return taken;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Compiler compiler;
        compiler.compileLustre(callee, "/p/f.lus");
        if (c.source.front() == '<') {
            compileSchematicText(compiler, c.source, "/p/top.tvs");
        } else {
            compiler.compileLustre(c.source, "/p/low.lus");
        }
        const std::string fresh = snapshot(compiler, c);
        EXPECT_EQ(fresh.substr(fresh.find('\n') + 1, std::string(c.messages).size()), c.messages);
        compiler.compileLustre(callee, "/p/f.lus");
        EXPECT_EQ(snapshot(compiler, c), fresh);
    }
}

TEST(Compiler, RecompilingAFileDropsTheNodesItNoLongerDefines) {
    Compiler compiler;
    compiler.compileLustre("node p(x : int) returns (y : int); let y = x; tel\n"
                           "node q(x : int) returns (y : int); let y = p(x); tel",
                           "/p/a.lus");
    compileSchematicText(compiler, callerSchematic("user", "q"), "/p/user.tvs");
    ASSERT_TRUE(compiler.findNode("user")->isResolved());

    CompilationUnit* unit =
        compiler.compileLustre("node p(x : int) returns (y : int); let y = x; tel", "/p/a.lus");
    EXPECT_EQ(compiler.getUnitCount(), 2u) << "one unit per path";
    EXPECT_EQ(names(unit->nodes), std::vector<std::string>{"p"});
    EXPECT_EQ(compiler.findNode("q"), nullptr);
    EXPECT_FALSE(compiler.findNode("user")->isResolved());
    std::vector<std::string> pending;
    compiler.getUnitsToRecompile(pending);
    EXPECT_EQ(pending, (std::vector<std::string>{"/p/a.lus", "/p/user.tvs"}));

    // A schematic saved under a new name no longer defines the old one either.
    compileSchematicText(compiler, callerSchematic("renamed", "q"), "/p/user.tvs");
    EXPECT_EQ(compiler.findNode("user"), nullptr);
    ASSERT_NE(compiler.findNode("renamed"), nullptr);
}

TEST(Compiler, TwoNodesOfOneNameInOneFileKeepOnlyTheLast) {
    Compiler compiler;
    CompilationUnit* unit = compiler.compileLustre("node p(x : int) returns (y : int); let y = x; tel\n"
                                                   "node p(x : real) returns (y : real); let y = x; tel",
                                                   "/p/a.lus");
    ASSERT_EQ(unit->nodes.size(), 1u);
    EXPECT_EQ(unit->nodes[0], compiler.findNode("p"));
    EXPECT_EQ(compiler.findNode("p")->getInput(0)->getType(), "real");
    // Queries and removal walk the unit's list: a deleted node there would be caught here.
    std::vector<const CompilationUnit*> users;
    compiler.findUnitsUsing("p", users);
    compiler.removeNode("p");
    EXPECT_TRUE(unit->nodes.empty());
    EXPECT_EQ(compiler.getNodeCount(), 0u);
}

// A node defined twice is said, with both places, and the later definition
// is the one used, as before; a file compiled again replaces its own nodes
// without a word.
TEST(Compiler, ANodeDefinedTwiceIsSaidWithBothPlaces) {
    struct Step {
        const char* path;
        const char* text; ///< Lustre, or a schematic body for a ".tvs" path
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* said; ///< "" for no message
        MessagePlace place;
    };
    const char* lustreT = "node t(x : int) returns (y : int); let y = x; tel";
    const char* realT = "\n  node t(x : real) returns (y : real); let y = x; tel";
    const std::string schematicT = callerSchematic("t", "f");
    const char* f = "node f(x : int) returns (y : int); let y = x; tel";
    const Case cases[] = {
        {"in one file",
         {{"/p/a.lus", "node t(x : int) returns (y : int); let y = x; tel\n"
                       "\n  node t(x : real) returns (y : real); let y = x; tel"}},
         "Node t is defined twice in /p/a.lus: at line 1, column 6 and at line 3, column 8, which replaces it. "
         "Give one of them another name.",
         {"/p/a.lus", 3, 8, 1}},
        {"in two files",
         {{"/p/a.lus", lustreT}, {"/p/b.lus", realT}},
         "Node t is defined twice: in /p/a.lus at line 1, column 6 and in /p/b.lus at line 2, column 8, which is "
         "compiled later and replaces it. Give one of them another name.",
         {"/p/b.lus", 2, 8, 1}},
        {"by a schematic, then a Lustre file",
         {{"/p/f.lus", f}, {"/p/t.tvs", schematicT.c_str()}, {"/p/b.lus", realT}},
         "Node t is defined twice: in /p/t.tvs and in /p/b.lus at line 2, column 8, which is compiled later and "
         "replaces it. Give one of them another name.",
         {"/p/b.lus", 2, 8, 1}},
        {"by a Lustre file, then a schematic",
         {{"/p/f.lus", f}, {"/p/a.lus", lustreT}, {"/p/t.tvs", schematicT.c_str()}},
         "Node t is defined twice: in /p/a.lus at line 1, column 6 and in /p/t.tvs, which is compiled later and "
         "replaces it. Give one of them another name.",
         {"/p/t.tvs", 0, 0, 0}},
        {"by a file compiled again", {{"/p/a.lus", lustreT}, {"/p/a.lus", realT}}, "", {}},
        {"by a schematic compiled again",
         {{"/p/f.lus", f}, {"/p/t.tvs", schematicT.c_str()}, {"/p/t.tvs", schematicT.c_str()}},
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compiler compiler;
        for (const Step& step : c.steps) {
            if (std::string(step.path).ends_with(".tvs")) {
                compileSchematicText(compiler, step.text, step.path);
            } else {
                compiler.compileLustre(step.text, step.path);
            }
        }
        const CompilerMessages& messages = compiler.getMessages();
        if (*c.said == '\0') {
            EXPECT_EQ(messageLines(messages), "");
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << messageLines(messages);
        const CompilerMessage& message = *messages.get(0);
        EXPECT_EQ(message.id, 2017);
        EXPECT_EQ(message.kind, MessageKind::Warning) << "the program is taken as before";
        EXPECT_EQ(message.text, c.said);
        EXPECT_EQ(message.fileName, c.place.fileName);
        EXPECT_EQ(message.line, c.place.line);
        EXPECT_EQ(message.column, c.place.column);
        EXPECT_EQ(message.length, c.place.length);
        // The later definition is the one used, and the only one listed.
        const CompilationUnit* last = compiler.findUnit(c.steps.back().path);
        ASSERT_NE(compiler.findNode("t"), nullptr);
        EXPECT_EQ(compiler.findUnitOf(compiler.findNode("t")), last);
    }

    // A name another file's block bears is that file's: the node is left
    // out (2016), and no second message says what that one says.
    Compiler compiler;
    compiler.compileLustre(lustreT, "/p/a.lus");
    compiler.setNameHolder([](const std::string& name, const std::string& path) -> std::optional<std::string> {
        return name == "t" && path != "/p/a.lus" ? std::optional<std::string>("/p/a.lus") : std::nullopt;
    });
    compiler.compileLustre(realT, "/p/b.lus");
    EXPECT_EQ(messageLines(compiler.getMessages()),
              "[2016] Node t of /p/b.lus is left out: block t of /p/a.lus bears that name. Give the node another "
              "name.\n");
}

TEST(Compiler, UnitsNodesAndRemoval) {
    Compiler compiler;
    const char* library = "node f(x : int) returns (y : int); let y = x; tel";
    compiler.compileLustre(library, "/p/f.lus");
    compiler.compileLustre(library, "/p/f.lus");
    compileSchematicText(compiler, callerSchematic("user", "f"), "/p/user.tvs");
    EXPECT_EQ(compiler.getUnitCount(), 2u);
    EXPECT_EQ(compiler.getNodeCount(), 2u);

    compiler.removeUnit("/p/f.lus");
    EXPECT_EQ(compiler.getUnitCount(), 1u);
    ASSERT_NE(compiler.findNode("f"), nullptr) << "the unit's nodes stay";

    compiler.removeNode("f");
    EXPECT_EQ(compiler.findNode("f"), nullptr);
    EXPECT_FALSE(compiler.findNode("user")->isResolved());
    std::vector<std::string> pending;
    compiler.getUnitsToRecompile(pending);
    EXPECT_EQ(pending, std::vector<std::string>{"/p/user.tvs"});
    compiler.removeNode("f"); // nothing left to remove

    compiler.getMessages().addError(1, "x");
    compiler.clear();
    EXPECT_EQ(compiler.getNodeCount() + compiler.getUnitCount() + compiler.getMessages().size(), 0u);
}

TEST(Compiler, AUnitSavedUnderANewNameIsFoundByItOnly) {
    Compiler compiler;
    compiler.compileLustre("node f(x : int) returns (y : int); let y = x; tel", "/p/f.lus");
    compileSchematicText(compiler, callerSchematic("user", "f"), "/p/user.tvs");
    compileSchematicText(compiler, callerSchematic("other", "f"), "/p/copy.tvs");
    compiler.renameUnit("/p/user.tvs", "/p/copy.tvs");
    compiler.renameUnit("/p/absent.tvs", "/p/f.lus"); // no unit: nothing changes
    EXPECT_EQ(compiler.getUnitCount(), 2u) << "the unit copy.tvs had is forgotten";
    EXPECT_EQ(compiler.findUnit("/p/user.tvs"), nullptr);
    ASSERT_NE(compiler.findUnit("/p/copy.tvs"), nullptr);
    EXPECT_EQ(compiler.findUnitOf(compiler.findNode("user")), compiler.findUnit("/p/copy.tvs"));
    std::vector<const CompilationUnit*> users;
    compiler.findUnitsUsing("f", users);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]->path, "/p/copy.tvs");
    compiler.removeNode("f");
    std::vector<std::string> pending;
    compiler.getUnitsToRecompile(pending);
    EXPECT_NE(std::find(pending.begin(), pending.end(), "/p/copy.tvs"), pending.end());
    EXPECT_EQ(std::find(pending.begin(), pending.end(), "/p/user.tvs"), pending.end());
}

TEST(Compiler, RenamingNodesAndPorts) {
    Compiler compiler;
    compiler.compileLustre("node f(x : int) returns (y : int); let y = x; tel\n"
                           "node g(a : int) returns (b : int); let b = f(a); tel",
                           "/p/a.lus");
    Node* f = compiler.findNode("f");
    compiler.renameNode("f", "h");
    EXPECT_EQ(compiler.findNode("h"), f);
    EXPECT_EQ(compiler.findNode("f"), nullptr);
    const Equation* call = compiler.findNode("g")->getEquation(0);
    EXPECT_EQ(call->getCalleeName(), "f") << "callers keep their callee names";
    EXPECT_EQ(call->getCalledNode(), f);
    EXPECT_EQ(thrownText([&] { compiler.renameNode("h", "g"); }), "Node g already exists.");
    compiler.renameNode("h", "f");

    // A positional call follows the renamed port; a call by name loses it.
    compileSchematicText(compiler, callerSchematic("user", "f"), "/p/user.tvs");
    compiler.renamePort("f", "x", "z");
    EXPECT_EQ(call->getCalledNode(), f);
    EXPECT_EQ(call->getBinding(0).formal(), "z");
    EXPECT_FALSE(compiler.findNode("user")->isResolved());
    EXPECT_EQ(messageLines(compiler.getMessages()), "") << "messages of rebinding are discarded";
}

TEST(Compiler, DeletingARenamedNodeLeavesNoCallBoundToIt) {
    // Callers keep the callee name they were bound under; deleting the
    // renamed node, or replacing it by a node of its new name, must still
    // leave no call bound to the deleted object.
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "removed");
        Compiler compiler;
        compiler.compileLustre("node f(x : int) returns (y : int); let y = x; tel", "/p/f.lus");
        compiler.compileLustre("node g(a : int) returns (b : int); let b = f(a); tel", "/p/g.lus");
        compiler.renameNode("f", "h");
        if (replace) {
            compiler.compileLustre("node h(x : int) returns (y : int); let y = x; tel", "/p/h.lus");
        } else {
            compiler.removeNode("h");
        }
        Node* g = compiler.findNode("g");
        EXPECT_EQ(g->getEquation(0)->getCalledNode(), nullptr);
        EXPECT_FALSE(g->checkRecursive(compiler.getMessages()));
        // The renamed node is still the one its file lists.
        const std::string twice = replace ? "[2017] Node h is defined twice: in /p/f.lus at line 1, column 6 and in "
                                            "/p/h.lus at line 1, column 6, which is compiled later and replaces it. "
                                            "Give one of them another name.\n"
                                          : "";
        EXPECT_EQ(messageLines(compiler.getMessages()), twice + "[2007] Call of node f in expression 'f(a)' at line 1, column 44 not resolved in node g: "
                  "no node of that name is defined.\n");

        // A node of the name the callers use binds them again.
        compiler.compileLustre("node f(x : int) returns (y : int); let y = x; tel", "/p/f2.lus");
        EXPECT_EQ(g->getEquation(0)->getCalledNode(), compiler.findNode("f"));
    }
}

TEST(Compiler, CallsRenamedWithTheirCalleeAreFoundAndBoundUnderTheNewName) {
    // The callers' texts were rewritten to call h: the next rename, search
    // or recompile must find them under h, and under f no more.
    Compiler compiler;
    compiler.compileLustre("node f(x : int) returns (y : int); let y = x; tel", "/p/f.lus");
    compiler.compileLustre("node g(a : int) returns (b : int); let b = f(a) + f(a); tel", "/p/g.lus");
    compileSchematicText(compiler, callerSchematic("user", "f"), "/p/user.tvs");
    Node* f = compiler.findNode("f");
    compiler.renameNode("f", "h");
    compiler.renameCalls("f", "h");
    const auto units = [&compiler](const std::string& name) {
        std::vector<const CompilationUnit*> found;
        compiler.findUnitsUsing(name, found);
        std::string paths;
        for (const CompilationUnit* unit : found) {
            paths += unit->path + " ";
        }
        return paths;
    };
    EXPECT_EQ(units("h"), "/p/g.lus /p/user.tvs ");
    EXPECT_EQ(units("f"), "");
    std::vector<const Equation*> calls;
    compiler.findUsages("h", calls);
    ASSERT_EQ(calls.size(), 3u);
    for (const Equation* call : calls) {
        EXPECT_EQ(call->getCalleeName(), "h");
        EXPECT_EQ(call->getCalledNode(), f) << "the calls stay bound";
    }
    compiler.renameCalls("f", "h"); // nothing calls f any more

    // A new node h takes the callers; without one they are left unbound.
    compiler.compileLustre("node h(x : int) returns (y : int); let y = x + 1; tel", "/p/f.lus");
    EXPECT_EQ(calls[0]->getCalledNode(), compiler.findNode("h"));
    compiler.removeNode("h");
    EXPECT_FALSE(compiler.findNode("g")->isResolved());
    EXPECT_FALSE(compiler.findNode("user")->isResolved());
}

TEST(Compiler, SimplifyLocationWalksCallPathsDownToTheInnermostNode) {
    Compiler compiler;
    compiler.compileLustre("node b(x : int) returns (y : int); let y = x + 1; tel\n"
                           "node a(x : int) returns (y : int); let y = b(x); tel\n"
                           "node top(x : int) returns (y : int); let y = a(x); tel",
                           "/p/n.lus");
    const std::string inA = std::string(compiler.findNode("top")->getEquation(0)->getName());
    const std::string inB = std::string(compiler.findNode("a")->getEquation(0)->getName());
    const std::string primitive = std::string(compiler.findNode("b")->getEquation(0)->getName());

    std::string node = "top";
    std::string path = inA + "/" + inB + "/e";
    compiler.simplifyLocation(node, path);
    EXPECT_EQ(node, "b");
    EXPECT_EQ(path, "e");
    node = "nowhere";
    path = "e";
    compiler.simplifyLocation(node, path);
    EXPECT_EQ(node + " " + path, "nowhere e") << "a path without / stays";

    struct Case {
        const char* node;
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"gone", "c/e", "Internal error in Compiler::simplifyLocation(): Node gone not found."},
        {"top", "c9/e", "Internal error in Compiler::simplifyLocation(): Equation c9 not found."},
        {"b", primitive + "/e",
         "Internal error in Compiler::simplifyLocation(): Equation " + primitive +
             " is primitive or unresolved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::string n = c.node;
        std::string p = c.path;
        EXPECT_EQ(thrownText([&] { compiler.simplifyLocation(n, p); }), c.error);
    }
}

namespace {

class FakeGenerator : public CodeGenerator {
public:
    FakeGenerator(std::string name, int& destroyed) : m_name(std::move(name)), m_destroyed(destroyed) {}
    ~FakeGenerator() override { ++m_destroyed; }
    std::string getName() const override { return m_name; }
    SettingsPanel* getSettingsFrame(PanelOwner) override { return nullptr; }
    void storeSettings(CodeGeneratorSettings&) override {}
    void loadSettings(const CodeGeneratorSettings&) override {}
    bool generate(Node&, CompilerMessages&) override { return false; }

private:
    std::string m_name;
    int& m_destroyed;
};

class FakeEditor : public TextEditor {
public:
    std::string getText() const override { return m_text; }
    void setText(const std::string& text) override { m_text = text; }
    void showPlace(int, int) override {}

private:
    std::string m_text;
};

} // namespace

TEST(Compiler, OwnsItsCodeGeneratorsInRegistrationOrder) {
    int destroyed = 0;
    {
        Compiler compiler;
        compiler.addCodeGenerator(std::make_unique<FakeGenerator>("C/C++/Java", destroyed));
        compiler.addCodeGenerator(std::make_unique<FakeGenerator>("VHDL", destroyed));
        ASSERT_EQ(compiler.getCodeGeneratorCount(), 2u);
        EXPECT_EQ(compiler.getCodeGenerator(1)->getName(), "VHDL");
        EXPECT_EQ(compiler.findCodeGenerator("VHDL"), compiler.getCodeGenerator(1));
        EXPECT_EQ(compiler.findCodeGenerator("vhdl"), nullptr);
        EXPECT_EQ(compiler.findCodeGenerator(""), nullptr);
        compiler.setProjectFolder("/p/");
        EXPECT_EQ(compiler.getCodeGenerator(0)->getProjectFolder(), "/p/");
        EXPECT_EQ(compiler.getCodeGenerator(1)->getProjectFolder(), "/p/");
        compiler.clear();
        EXPECT_EQ(compiler.getCodeGeneratorCount(), 2u) << "clearing keeps the generators";
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 2);
}

/// An open document that gives the compiler a text of its own.
class FixedSource : public Source {
public:
    FixedSource(const std::string& path, CompileForm form, std::string text)
        : Source(path), m_form(form), m_text(std::move(text)) {}
    bool isCompilable() const override { return true; }
    CompileForm getCompileForm() const override { return m_form; }
    std::string getCompileText() const override { return m_text; }
    void clearSelection() override {}
    void selectLocation(const std::string&) override {}
    void blockRenamed(const std::string&, const std::string&) override {}
    void portRenamed(const std::string&, const std::string&, const std::string&) override {}

private:
    CompileForm m_form;
    std::string m_text;
};

TEST(Compiler, CompilesOpenSourcesFromTheirText) {
    Compiler compiler;

    // A document's schematic text compiles as the same text from a file would.
    const std::string body = callerSchematic("user", "f");
    FixedSource schematic("/p/user.tvs", CompileForm::SchematicXml, document(body));
    CompilationUnit* unit = compiler.compileSource(&schematic);
    EXPECT_EQ(unit->path, "/p/user.tvs");
    ASSERT_EQ(unit->nodes.size(), 1u);
    const std::string fromDocument = listing(unit->nodes[0]);
    compiler.clear();
    EXPECT_EQ(fromDocument, listing(compileSchematicText(compiler, body, "/p/user.tvs")->nodes[0]));

    // A Lustre text compiles from its editor, and each node's listing goes to the log.
    FakeEditor editor;
    TextSource text("/p/n.lus");
    text.setFrame(&editor);
    text.setText("node n(x : int) returns (y : int); let y = x; tel");
    Log::clearText();
    unit = compiler.compileSource(&text);
    EXPECT_EQ(names(unit->nodes), std::vector<std::string>{"n"});
    EXPECT_NE(Log::getText().find("Node n\n   Input x : int"), std::string::npos);

    TextSource other("/p/notes.txt");
    EXPECT_EQ(thrownText([&] { compiler.compileSource(&other); }), "Unknown source type: /p/notes.txt.");
    FixedSource unreadable("/p/u.tvs", CompileForm::None, document(body));
    EXPECT_EQ(thrownText([&] { compiler.compileSource(&unreadable); }), "Unknown source type: /p/u.tvs.");
}

/// node wide(x1, ..., xN : int) returns (y : int); let y = HEAD x1 + ... + xN; tel
std::string wideSum(int terms, const std::string& head) {
    std::string text = "node wide(";
    for (int i = 1; i <= terms; ++i) {
        text += (i > 1 ? ", x" : "x") + std::to_string(i);
    }
    text += " : int) returns (y : int); let y = " + head;
    for (int i = 1; i <= terms; ++i) {
        text += (i > 1 ? " + x" : "x") + std::to_string(i);
    }
    return text + "; tel\n";
}

/// Runs `work` to its end on a thread of its own whose stack holds only
/// `bytes`, so that a test shows that work of some size recurses only a
/// little without growing the work to the size of a whole program's stack.
void runOnSmallStack(std::size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const int created = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work));
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
}

TEST(Compiler, AVeryWideSumCompilesAndPreparesWithoutDeepRecursion) {
    // The sum is a chain of additions, each feeding the next. A step that
    // followed the chain by recursion (reading, checking, typing, removing
    // identities, flattening, ordering, the loop search and its message,
    // freeing) would take at least 48 bytes a term, more than this stack has.
    const int terms = 25000;
    const std::size_t stack = 1 << 20;
    runOnSmallStack(stack, [] {
        Compiler compiler;
        compiler.compileLustre(wideSum(terms, ""), "/p/wide.lus");
        ASSERT_EQ(messageLines(compiler.getMessages()), "");
        Node* node = compiler.findNode("wide");
        ASSERT_TRUE(node);
        EXPECT_EQ(node->getEquationCount(), std::size_t(terms - 1));
        CompilerMessages messages;
        ASSERT_TRUE(node->checkRecursive(messages));
        std::unique_ptr<Node> flat = prepareFlatNode(*node, messages, IdentityRemoval::Remove,
                                                     StartFolding::Keep, Scalarization::Split);
        ASSERT_TRUE(flat) << messageLines(messages);
        ASSERT_EQ(flat->getEquationCount(), std::size_t(terms - 1));
        EXPECT_EQ(flat->getEquation(0)->getActualName("i0"), "x1");
        EXPECT_EQ(flat->getEquation(0)->getActualName("i1"), "x2");
        EXPECT_EQ(flat->getEquation(terms - 2)->getActualName("o"), "y");
    });
    // Fed back into itself, the whole chain is one causality loop, named by
    // the one signal of it the user wrote.
    runOnSmallStack(stack, [] {
        Compiler compiler;
        compiler.compileLustre(wideSum(terms, "y + "), "/p/wide.lus");
        ASSERT_EQ(messageLines(compiler.getMessages()), "");
        CompilerMessages messages;
        EXPECT_FALSE(prepareFlatNode(*compiler.findNode("wide"), messages, IdentityRemoval::Remove,
                                     StartFolding::Keep, Scalarization::Split));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.get(0)->id, 2001);
        ASSERT_EQ(messages.get(0)->details.size(), 1u);
        EXPECT_EQ(messages.get(0)->details[0]->variableName, "y");
    });
}

TEST(Compiler, TheFirstChecksReportInTheirOrderWhateverEquationFindsFirst) {
    // The checks of binding, bound inputs and outputs each report over the
    // whole node before the next: the call with one argument too many comes
    // after the unknown signal, yet is reported first, and the checked
    // equations before them (a call among them) are not reported twice.
    Compiler compiler;
    compiler.compileLustre("node g(x : int) returns (y : int); let y = x; tel\n"
                           "node f(a : int) returns (y, z, t : int);\n"
                           "var v, w : int;\n"
                           "let v = a + a; y = g(v); w = a + u; t = g(a, w); tel\n",
                           "/p/f.lus");
    EXPECT_EQ(messageLines(compiler.getMessages()),
              "[3015] Too many parameters in expression 'g(a, w)' at line 4, column 41 of node f.\n"
              "[3003] Unknown signal u in expression 'u' at line 4, column 34 of node f.\n"
              "[2002] Output z has no source in node f.\n");
    expectPlacesAsQuoted(compiler.getMessages());
}

TEST(Compiler, TooManyArgumentsOrTargetsNameTheNodeThatHoldsTheExpression) {
    // The expression as written names what it calls; the node named is the
    // one whose text holds it, where its line lies.
    struct Case {
        const char* equation;
        const char* messages;
    };
    const Case cases[] = {
        {"y = g(x, x);",
         "[3015] Too many parameters in expression 'g(x, x)' at line 4, column 7 of node t.\n"},
        {"(y, z) = g(x);", "[3016] Too many lvalues in expression 'g(x)' at line 4, column 12 of node t.\n"},
        {"y = 1 + g(x, x);",
         "[3015] Too many parameters in expression 'g(x, x)' at line 4, column 11 of node t.\n"},
        {"y = pre(x, x);",
         "[3015] Too many parameters in expression 'pre(x, x)' at line 4, column 7 of node t.\n"},
        {"y = Add(x, x, x);",
         "[3015] Too many parameters in expression 'Add(x, x, x)' at line 4, column 7 of node t.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equation);
        Compiler compiler;
        compiler.compileLustre(std::string("node g(a : int) returns (b : int); let b = a; tel\n"
                                           "node t(x : int) returns (y, z : int);\n"
                                           "let\n  ") +
                                   c.equation + "\n  z = x;\ntel\n",
                               "/p/t.lus");
        EXPECT_EQ(messageLines(compiler.getMessages()), c.messages);
        // The message points where its text says, so that a click leads there.
        ASSERT_EQ(compiler.getMessages().size(), 1u);
        EXPECT_EQ(compiler.getMessages().get(0)->fileName, "/p/t.lus");
        expectPlacesAsQuoted(compiler.getMessages());

        // The node of that name is defined: the call is not said again as
        // calling an unknown node, yet it does not pass.
        CompilerMessages later;
        EXPECT_FALSE(compiler.findNode("t")->checkRecursive(later));
        EXPECT_EQ(messageLines(later).find("[2007]"), std::string::npos) << messageLines(later);
    }
}

TEST(Compiler, ACallWhoseArgumentsNoLongerFitSaysSoAtEveryCompileAndNothingElse) {
    // g loses an input after t was compiled: t's call no longer fits. The
    // next compile of t says so at the call; the call of an unknown node
    // is said only once g is gone.
    Compiler compiler;
    compiler.compileLustre("node g(a, c : int) returns (b : int); let b = a + c; tel\n", "/p/g.lus");
    compiler.compileLustre("node t(x : int) returns (y : int);\nlet\n  y = g(x, x);\ntel\n", "/p/t.lus");
    EXPECT_EQ(messageLines(compiler.getMessages()), "");
    compiler.compileLustre("node g(a : int) returns (b : int); let b = a; tel\n", "/p/g.lus");
    EXPECT_EQ(messageLines(compiler.getMessages()), "");
    Node* t = compiler.findNode("t");
    EXPECT_FALSE(t->isResolved());
    EXPECT_FALSE(t->checkEquationsResolved(compiler.getMessages()));
    EXPECT_EQ(messageLines(compiler.getMessages()), "");
    compiler.compileLustre("node t(x : int) returns (y : int);\nlet\n  y = g(x, x);\ntel\n", "/p/t.lus");
    EXPECT_EQ(messageLines(compiler.getMessages()),
              "[3015] Too many parameters in expression 'g(x, x)' at line 3, column 7 of node t.\n");
    compiler.clearMessages();

    compiler.removeNode("g");
    EXPECT_FALSE(compiler.findNode("t")->checkEquationsResolved(compiler.getMessages()));
    EXPECT_EQ(messageLines(compiler.getMessages()),
              "[2007] Call of node g in expression 'g(x, x)' at line 3, column 7 not resolved in node t: "
              "no node of that name is defined.\n");
}

TEST(Compiler, ACallThatTakesFewerOutputsThanItsNodeGivesIsAWarningAtItsPlace) {
    // The outputs past the targets are dropped: accepted, and said.
    struct Case {
        const char* equations;
        const char* message;
        int column;
    };
    const Case cases[] = {
        {"y = two(x); w = x; v = x;",
         "[3024] Only the first of the 2 outputs of node two is used in expression 'two(x)' at line 7, "
         "column 7 of node t.\n",
         7},
        {"y = two(x) + 1; w = x; v = x;",
         "[3024] Only the first of the 2 outputs of node two is used in expression 'two(x)' at line 7, "
         "column 7 of node t.\n",
         7},
        {"y = 1 + three(x); w = x; v = x;",
         "[3024] Only the first of the 3 outputs of node three is used in expression 'three(x)' at line 7, "
         "column 11 of node t.\n",
         11},
        {"(y, w) = three(x); v = x;",
         "[3024] Only the first 2 of the 3 outputs of node three are used in expression 'three(x)' at "
         "line 7, column 12 of node t.\n",
         12},
        {"(y, w) = two(x); v = x;", "", 0},
        {"(y, w, v) = three(x);", "", 0},
        {"y = one(x); w = x; v = x;", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equations);
        Compiler compiler;
        compiler.compileLustre(std::string("node one(a : int) returns (b : int); let b = a; tel\n"
                                           "node two(a : int) returns (b, d : int); let b = a; d = a; tel\n"
                                           "node three(a : int) returns (b, d, e : int);"
                                           " let b = a; d = a; e = a; tel\n"
                                           "node t(x : int) returns (y : int);\n"
                                           "var w, v : int;\n"
                                           "let\n  ") +
                                   c.equations + "\ntel\n",
                               "/p/t.lus");
        EXPECT_EQ(messageLines(compiler.getMessages()), c.message);
        EXPECT_EQ(compiler.getMessages().errorCount(), 0u);
        if (c.column > 0) {
            ASSERT_EQ(compiler.getMessages().size(), 1u);
            const CompilerMessage& message = *compiler.getMessages().get(0);
            EXPECT_EQ(message.kind, MessageKind::Warning);
            EXPECT_EQ(message.fileName, "/p/t.lus");
            EXPECT_EQ(message.line, 7);
            EXPECT_EQ(message.column, c.column);
        }
    }
}

TEST(Compiler, ACallBoundWhenItsNodeIsReadLaterStillSaysTheOutputsItDrops) {
    // The node comes after its caller in the file, or in a file compiled later.
    const std::string caller = "node t(x : int) returns (y : int);\nlet\n  y = 1 + two(x);\ntel\n";
    const std::string callee = "node two(a : int) returns (b, d : int); let b = a; d = a; tel\n";
    const std::string warning = "[3024] Only the first of the 2 outputs of node two is used in expression "
                                "'two(x)' at line 3, column 11 of node t.\n";
    Compiler compiler;
    compiler.compileLustre(caller + callee, "/p/t.lus");
    EXPECT_EQ(messageLines(compiler.getMessages()), warning);
    expectPlacesAsQuoted(compiler.getMessages());

    Compiler files;
    files.compileLustre(caller, "/p/t.lus");
    EXPECT_EQ(messageLines(files.getMessages()), "");
    files.compileLustre(callee, "/p/two.lus");
    EXPECT_EQ(messageLines(files.getMessages()), warning);
    EXPECT_EQ(files.getMessages().get(0)->fileName, "/p/t.lus");
}

TEST(Compiler, AnInstanceWithAnOutputUnwiredDropsNothingToSay) {
    // A schematic's instance binds its ports by name: an unwired output is the user's choice.
    Compiler compiler;
    compiler.compileLustre("node two(a : real) returns (b, d : real); let b = a; d = a; tel\n", "/p/two.lus");
    compileSchematicText(compiler, R"(<schematic name="s">
        <binstance name="x" block="Input"/><binstance name="c" block="two"/>
        <binstance name="y" block="Output"/>
        <connection name="x" port1="x.o" port2="c.a"/>
        <connection name="y" port1="c.b" port2="y.i0"/></schematic>)",
                         "/p/s.tvs");
    EXPECT_EQ(messageLines(compiler.getMessages()), "");
}

TEST(Compiler, ARecursionThroughSeveralFilesNamesEachCallAtItsPlace) {
    // Each "called by" line names the call that leads on, and points at it
    // in its own file; a schematic's call is its instance.
    Compiler compiler;
    compiler.compileLustre("node A(x : int) returns (y : int);\nlet\n  y = B(x);\ntel\n", "/p/a.lus");
    compiler.compileLustre("node B(x : int) returns (y : int);\nlet\n  y = 1 + C(x);\ntel\n", "/p/b.lus");
    compiler.compileLustre(
        "node C(x : int) returns (y : int);\nvar z : int;\nlet\n  z = x;\n  y = A(z);\ntel\n", "/p/c.lus");
    compiler.clearMessages();
    CompilerMessages messages;
    EXPECT_FALSE(compiler.findNode("A")->checkRecursive(messages));
    ASSERT_EQ(messages.size(), 1u);
    const CompilerMessage& recursion = *messages.get(0);
    EXPECT_EQ(recursion.text, "Recursion in node A.");
    struct Line {
        const char* text;
        const char* file;
        int line;
        int column;
    };
    const Line lines[] = {
        {"called by C in expression 'A(z)' at line 5, column 7", "/p/c.lus", 5, 7},
        {"called by B in expression 'C(x)' at line 3, column 11", "/p/b.lus", 3, 11},
        {"called by A in expression 'B(x)' at line 3, column 7", "/p/a.lus", 3, 7},
    };
    ASSERT_EQ(recursion.details.size(), std::size(lines));
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        const CompilerMessage& detail = *recursion.details[i];
        EXPECT_EQ(detail.text, lines[i].text);
        EXPECT_EQ(detail.fileName, lines[i].file);
        EXPECT_EQ(detail.line, lines[i].line);
        EXPECT_EQ(detail.column, lines[i].column);
    }

    Compiler schematics;
    compileSchematicText(schematics, callerSchematic("Top", "Mid", "a", "b"), "/p/Top.tvs");
    compileSchematicText(schematics, callerSchematic("Mid", "Top", "a", "b"), "/p/Mid.tvs");
    schematics.clearMessages();
    CompilerMessages cycle;
    EXPECT_FALSE(schematics.findNode("Top")->checkRecursiveShallow(cycle));
    ASSERT_EQ(cycle.size(), 1u);
    EXPECT_EQ(cycle.get(0)->text, "Recursion in node Top.");
    std::vector<std::string> details;
    for (const auto& detail : cycle.get(0)->details) {
        details.push_back(detail->text + " <" + detail->nodeName + ":" + detail->equationName + ">");
        EXPECT_EQ(detail->line, 0);
    }
    EXPECT_EQ(details, (std::vector<std::string>{"called by Mid in equation c1 <Mid:c1>",
                                                 "called by Top in equation c1 <Top:c1>"}));
}

TEST(Compiler, APortTypeMismatchBeforeSimulateIsSaidAtItsCall) {
    // The deep check of Simulate and Generate Code says the clash again,
    // with the port's, both at the call as written.
    Compiler compiler;
    compiler.compileLustre("node g(a : int) returns (b : int); let b = a; tel\n"
                           "node t(x : bool) returns (y : int);\nlet\n  y = 1 + g(x);\ntel\n",
                           "/p/t.lus");
    CompilerMessages later;
    EXPECT_FALSE(compiler.findNode("t")->checkRecursive(later));
    EXPECT_EQ(messageLines(later),
              "[3017] Type mismatch for signal x in expression 'g(x)' at line 4, column 11 (bool / int) in "
              "node t.\n"
              "[3018] Type mismatch for port a in expression 'g(x)' at line 4, column 11 of node t.\n");
    const CompilerMessage& port = *later.get(1);
    EXPECT_EQ(port.fileName, "/p/t.lus");
    EXPECT_EQ(port.line, 4);
    EXPECT_EQ(port.column, 11);
    EXPECT_EQ(port.variableName, "x");
}

TEST(Compiler, UserInputNeverGivesAnInternalError) {
    // Hostile schematics: everything is a message, or the two documented exceptions.
    const char* documents[] = {
        R"(<schematic name="a"><binstance name="s" block="Add"><constant name="i0" value="x"/></binstance></schematic>)",
        R"(<schematic name="b"><binstance name="c" block="b"/><connection name="k" port1="c.o" port2="c.i"/></schematic>)",
        R"(<schematic name="c"><binstance name="x" block="Input"><pinstance type="floaty^0^x"/></binstance>
           <binstance name="n" block="Not"/><connection name="x" port1="x.o" port2="n.i0"/></schematic>)",
        R"(<schematic name="d"><binstance name="v" block="Value"><constant name="value" value="1e"/></binstance>
           <binstance name="o" block="Output"/><connection name="o" port1="v.o" port2="o.i0"/>
           <connection name="o" port1="v.o" port2="o.i0"/></schematic>)",
        R"(<schematic name="e"><binstance name="s" block="Slice"/><binstance name="k" block="Concat"/>
           <connection name="w" port1="s.o" port2="k.i0"/><connection name="w2" port1="k.o" port2="s.i0"/></schematic>)",
        R"(<schematic name="f"><binstance name="q" block="e"><constant name="w" value="1"/></binstance></schematic>)",
    };
    Compiler compiler;
    for (const char* body : documents) {
        SCOPED_TRACE(body);
        EXPECT_EQ(thrownText([&] {
                      CompilationUnit* unit = compileSchematicText(compiler, body, "/p/h.tvs");
                      CompilerMessages deep;
                      unit->nodes.at(0)->checkRecursive(deep);
                  }),
                  "(nothing thrown)");
    }
    EXPECT_GT(compiler.getMessages().errorCount(), 0u);
}

TEST(Compiler, ACompiledLustreNodeKeepsNoIdentityAndIndexesItsCalls) {
    Compiler compiler;
    compiler.compileLustre("node f(x : int) returns (y, z : int); var t : int; let t = x; y = t + 1; z = 2 * t; tel\n"
                           "node g(a : int) returns (b, c : int); let (b, c) = f(a); tel",
                           "/project/f.lus");
    ASSERT_EQ(compiler.getMessages().errorCount(), 0u);
    const Node* f = compiler.findNode("f");
    ASSERT_NE(f, nullptr);
    for (std::size_t i = 0; i < f->getEquationCount(); ++i) {
        EXPECT_NE(f->getEquation(i)->getOperation(), OP_IDENTITY) << f->getEquation(i)->getName();
    }
    std::vector<const Equation*> calls;
    compiler.findUsages("f", calls);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->getOwner(), compiler.findNode("g"));
}

TEST(Compiler, TwoBoolInputsIntoAddAreATypeErrorOfTheEquation) {
    Compiler compiler;
    compileSchematicText(compiler, R"(<schematic name="s">
        <binstance name="a" block="BoolInput"/><binstance name="b" block="BoolInput"/>
        <binstance name="sum" block="Add"/><binstance name="y" block="Output"/>
        <connection name="a" port1="a.o" port2="sum.i0"/><connection name="b" port1="b.o" port2="sum.i1"/>
        <connection name="y" port1="sum.o" port2="y.i0"/></schematic>)",
                         "/p/s.tvs");
    EXPECT_EQ(messageLines(compiler.getMessages()),
              "[3023] Operation Add in equation sum of node s needs numeric operands, not bool.\n");
}

TEST(Compiler, ARefusedEquationIsItsOneMessage) {
    // Nothing that the refused right side began (calls, previous values,
    // conversions, operators) is reported after it, and the errors of the
    // equation after it are not hidden behind a cap of messages.
    const auto nested = [](const std::string& open, const std::string& inner) {
        const std::size_t depth = LustreParser::maxNesting + 1;
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) {
            text += open;
        }
        return text + inner + std::string(depth, ')');
    };
    struct Case {
        std::string right;
        const char* message;
    };
    const Case cases[] = {
        {nested("g(", "x"), "[1109] Expression nested too deeply.\n"},
        {nested("pre(", "x"), "[1109] Expression nested too deeply.\n"},
        {nested("int(", "x"), "[1109] Expression nested too deeply.\n"},
        {nested("bool(", "x") + " + 1", "[1109] Expression nested too deeply.\n"},
        {"g(" + nested("(", "x") + ")", "[1109] Expression nested too deeply.\n"},
        {"1 + pre(" + nested("(", "x") + ")", "[1109] Expression nested too deeply.\n"},
        {"int(sin(real(" + nested("(", "-r") + ")))", "[1109] Expression nested too deeply.\n"},
        {"sin(", "[1101] Expected ')' or expression.\n"},
        {"int(", "[1101] Expected ')' or expression.\n"},
        {"g(,x)", "[1101] Expected ')' or expression.\n"},
        {"g(x", "[1104] Missing ')'.\n"},
        {"g(pre(x) x)", "[1104] Missing ')'.\n"},
        {"real(x, )", "[1101] Expected expression.\n"},
        {"0 -> pre(g(x) +)", "[1101] Expected expression.\n"},
        {"g(x) when b", "[1106] Operator 'when' not implemented.\n"},
        {"if b then g(x) else", "[1101] Expected expression.\n"},
        {"[g(x), int(r)", "[1101] Expected binary operator, ',' or ']'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right.substr(0, 60));
        Compiler compiler;
        const std::string head = "node g(a : int) returns (b : int); let b = a; tel\n"
                                 "node t(x : int, r : real, b : bool) returns (y, z : int);\n"
                                 "let\n  y = ";
        compiler.compileLustre(head + c.right + ";\n  z = x + true;\ntel\n", "/p/t.lus");
        EXPECT_EQ(
            messageLines(compiler.getMessages()),
            std::string(c.message) +
                "[3017] Type mismatch for expression 'true' at line 5, column 11 (bool / int) in node t.\n"
                "[3023] Operation Add in expression 'x + true' at line 5, column 7 of node t needs "
                "numeric operands, not bool.\n");
    }
}

TEST(Compiler, ATupleThatNoCallGivesIsItsOneMessage) {
    // Nothing of its right side is compiled: no call in it says what it
    // drops or what it types, and none of its targets is said unsourced.
    const std::string head = "node g(a : int) returns (b, d : int); let b = a; d = a; tel\n"
                             "node t(x : int, s : bool) returns (y, z : int);\nlet\n  ";
    struct Case {
        const char* equation;
        const char* messages;
        int column;
    };
    const Case cases[] = {
        {"(y, z) = g(x) and s;", "[1107] Tuple lvalues not allowed for primitive operations.\n", 23},
        {"(y, z) = if s then g(x) else g(x + 1);", "[1107] Tuple lvalues not allowed for primitive operations.\n",
         41},
        {"(y, z) = x + 1;", "[1107] Tuple lvalues not allowed for primitive operations.\n", 18},
        // A call gives a tuple, also in parentheses.
        {"(y, z) = (g(x));", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equation);
        Compiler compiler;
        compiler.compileLustre(head + c.equation + "\ntel\n", "/p/t.lus");
        EXPECT_EQ(messageLines(compiler.getMessages()), c.messages);
        if (c.column > 0) {
            EXPECT_EQ(compiler.getMessages().get(0)->line, 4);
            EXPECT_EQ(compiler.getMessages().get(0)->column, c.column);
        }
    }
}

TEST(Compiler, AnOutputWithoutSourceAndAnUnboundInputArePlacedInTheirFile) {
    Compiler compiler;
    compiler.compileLustre("node g(a : int) returns (b, d : int); let b = a; d = a; tel\n"
                           "node h(a, c : int) returns (b : int); let b = a + c; tel\n"
                           "node t(x : int) returns (y, z : int);\nlet\n  y = h(g(x));\ntel\n",
                           "/p/t.lus");
    EXPECT_EQ(messageLines(compiler.getMessages()),
              "[3024] Only the first of the 2 outputs of node g is used in expression 'g(x)' at line 5, column 9 "
              "of node t.\n"
              "[3004] Unbound input c in expression 'h(g(x))' at line 5, column 7 of node t.\n"
              "[2002] Output z has no source in node t.\n");
    expectPlacesAsQuoted(compiler.getMessages());
    const CompilerMessage& unsourced = *compiler.getMessages().get(2);
    EXPECT_EQ(unsourced.fileName, "/p/t.lus");
    EXPECT_EQ(unsourced.line, 3);
    EXPECT_EQ(unsourced.column, 29);
    EXPECT_EQ(unsourced.length, 1);
    EXPECT_EQ(unsourced.variableName, "z");
}

TEST(Compiler, AWarningOfDroppedOutputsGoesWhenItsNodeIsDefinedAgainWithOneOutput) {
    const std::string two = "node g(a : int) returns (b, d : int); let b = a; d = a; tel\n";
    const std::string one = "node g(a : int) returns (b : int); let b = a; tel\n";
    const std::string caller = "node t(x : int) returns (y : int);\nlet\n  y = g(x);\ntel\n";
    // In one file, the call bound first to the node of two outputs, then to the one that replaces it.
    for (const std::string& text : {two + caller + one, caller + two + one}) {
        SCOPED_TRACE(text);
        Compiler compiler;
        compiler.compileLustre(text, "/p/t.lus");
        EXPECT_EQ(compiler.getMessages().size(), 1u) << messageLines(compiler.getMessages());
        EXPECT_EQ(compiler.getMessages().get(0)->id, 2017);
        CompilerMessages checks;
        compiler.findNode("t")->checkRecursive(checks);
        EXPECT_EQ(messageLines(checks), "");
    }
    // A node of three outputs replaced by one of two: the warning says two.
    Compiler compiler;
    compiler.compileLustre("node g(a : int) returns (b, d, e : int); let b = a; d = a; e = a; tel\n" + caller + two,
                           "/p/t.lus");
    EXPECT_EQ(messageLines(compiler.getMessages()),
              "[2017] Node g is defined twice in /p/t.lus: at line 1, column 6 and at line 6, column 6, which "
              "replaces it. Give one of them another name.\n"
              "[3024] Only the first of the 2 outputs of node g is used in expression 'g(x)' at line 4, column 7 "
              "of node t.\n");
    // Across files: the file of the caller says nothing once the node has one output.
    Compiler files;
    files.compileLustre(caller, "/p/t.lus");
    files.compileLustre(two, "/p/g.lus");
    EXPECT_EQ(files.getMessages().get(0)->id, 3024);
    files.clearMessages();
    files.compileLustre(one, "/p/g.lus");
    files.compileLustre(caller, "/p/t.lus");
    EXPECT_EQ(messageLines(files.getMessages()), "");
}

TEST(Compiler, ATypeMismatchOfAnOperandNamesTheSignalTheUserWrote) {
    struct Case {
        const char* body;
        const char* messages;
    };
    const Case cases[] = {
        {"y = not a;", "[3017] Type mismatch for signal a in expression 'not a' at line 1, column 54 (int / "
                       "bool) in node f.\n"
                       "[3017] Type mismatch for signal y in expression 'not a' at line 1, column 54 (int / "
                       "bool) in node f.\n"},
        {"y = if a then r else a;", "[3017] Type mismatch for signal r in expression 'if a then r else a' at "
                                    "line 1, column 54 (real / int) "
                                    "in node f.\n"
                                    "[3017] Type mismatch for signal a in expression 'if a then r else a' at "
                                    "line 1, column 54 (int / bool) "
                                    "in node f.\n"},
        // An undeclared name is one message, with the place where it is read.
        {"y = a + u;", "[3003] Unknown signal u in expression 'u' at line 1, column 58 of node f.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Compiler compiler;
        compiler.compileLustre(std::string("node f(a : int, r : real) returns (y : int); let ") + c.body + " tel",
                               "/p/f.lus");
        EXPECT_EQ(messageLines(compiler.getMessages()), c.messages);
        for (std::size_t i = 0; i < compiler.getMessages().size(); ++i) {
            const CompilerMessage* message = compiler.getMessages().get(i);
            if (message->id == 3017) {
                EXPECT_NE(compiler.findNode("f")->findVariable(message->variableName), nullptr);
            }
        }
    }
}

TEST(Compiler, ConstantsThatOnlyMeetEachOtherAreTheNumbersTheSimulatorReads) {
    // Comparing or converting constants alone: no rule types them, so an
    // integer constant is an int and one with a point or exponent a real,
    // and the node passes the checks before simulating and generating. A
    // signal the user declared keeps its declared type.
    struct Case {
        const char* declarations; ///< the outputs, and locals after them
        const char* equations;
        const char* types;        ///< of the signals after y, in order
        const char* messages; ///< of the checks
    };
    const Case cases[] = {
        {"y : bool", "y = 31 = 32;", "int int", ""},
        {"y : bool", "y = -3 <> 4;", "int int", ""},
        {"y : bool", "y = 1 < 2.5;", "real real", ""},
        // true and false are bools wherever they stand.
        {"y : bool", "y = true = false;", "bool bool", ""},
        {"y : bool", "y = (1 + 2) * 3 => 9;", "int int int int int int", ""},
        {"y : bool", "y = bool(33);", "int", ""},
        {"y : int", "y = int(true);", "bool", ""},
        {"y : real", "y = real(-2147483648);", "int", ""},
        {"y : int", "y = if 1 = 1 then 4 else 5;", "int int int int bool", ""},
        {"y : bool); var k : any;", "k = 3; y = k < 2;", "int int", ""},
        {"y : bool); var k, m : numeric;", "k = 3; m = 4; y = k < m;", "numeric numeric",
         "[2008] Type not resolved for signal k in node f.\n"
         "[2008] Type not resolved for signal m in node f.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equations);
        Compiler compiler;
        std::string header = std::string("node f(a : int) returns (") + c.declarations;
        header += header.back() == ';' ? " let " : "); let ";
        compiler.compileLustre(header + c.equations + " tel", "/p/f.lus");
        ASSERT_EQ(messageLines(compiler.getMessages()), "");
        Node* node = compiler.findNode("f");
        std::string types;
        for (std::size_t i = 2; i < node->getVariableCount(); ++i) {
            types += std::string(types.empty() ? "" : " ") + node->getVariable(i)->getType();
        }
        EXPECT_EQ(types, c.types);
        CompilerMessages checks;
        EXPECT_EQ(node->checkRecursive(checks), *c.messages == '\0');
        EXPECT_EQ(messageLines(checks), c.messages);
    }
}

TEST(Compiler, ATypeErrorIsReportedOnceAndNamesWhatTheUserWrote) {
    // The messages of the compile and of the checks before a simulation or a
    // generation: no follow-on message for the reader's own constants, an
    // intermediate result named as written with where it begins, and the
    // clash of the typing rules before the numeric-operand check.
    struct Case {
        const char* declarations;
        const char* equations;
        const char* messages; ///< of the compile and, unless `checks` says otherwise, of the checks
        const char* checks = nullptr;
    };
    const Case cases[] = {
        {"y : bool); var a : int; var w : bool;", "w = 1 < 2; y = a; a = x;",
         "[3017] Type mismatch for signal y in expression 'a' at line 3, column 20 (bool / int) in node "
         "f.\n"},
        {"y : int", "y = x + not 1;",
         "[3017] Type mismatch for expression 'not 1' at line 3, column 13 (bool / int) in node f.\n"
         "[3023] Operation Add in expression 'x + not 1' at line 3, column 9 of node f needs numeric "
         "operands, "
         "not bool.\n"},
        {"y : bool", "y = (x + 1)\n  and true;",
         "[3017] Type mismatch for expression '(x + 1)' at line 3, column 9 (int / bool) in node f.\n"},
        // A range or an element is named as written too; once the compile
        // merged the range's result into y, the checks name y, and the range still.
        {"y : bool); var v : int^2;", "v = [x, x]; y = v[0..1];",
         "[3017] Type mismatch for expression 'v[0..1]' at line 3, column 21 (bool / int) in node f.\n",
         "[3017] Type mismatch for signal y in expression 'v[0..1]' at line 3, column 21 (bool / int) in "
         "node f.\n"},
        {"y : bool); var v : int^2;", "v = [x, x]; y = v[1] and true;",
         "[3017] Type mismatch for expression 'v[1]' at line 3, column 21 (bool / int) in node f.\n",
         "[3017] Type mismatch for expression 'v[1]' at line 3, column 21 (int / bool) in node f.\n"},
        {"y : int); var k : int;", "k = (not x) * 2; y = 0;",
         "[3017] Type mismatch for signal x in expression '(not x)' at line 3, column 9 (int / bool) in node "
         "f.\n"
         "[3017] Type mismatch for signal k in expression '(not x) * 2' at line 3, column 9 (int / bool) in "
         "node "
         "f.\n"
         "[3023] Operation Mult in expression '(not x) * 2' at line 3, column 9 of node f needs numeric "
         "operands, not bool.\n"},
        // A constant that clashes with a signal is named, on either side.
        {"y : int", "y = -2.5 -> x;",
         "[3017] Type mismatch for expression '-2.5' at line 3, column 9 (real / int) in node f.\n"},
        {"y : int", "y = x -> -2.5;",
         "[3017] Type mismatch for expression '-2.5' at line 3, column 14 (real / int) in node f.\n"},
        // true and false are bools wherever they stand, as a bool signal is.
        {"y : int", "y = x + true;",
         "[3017] Type mismatch for expression 'true' at line 3, column 13 (bool / int) in node f.\n"
         "[3023] Operation Add in expression 'x + true' at line 3, column 9 of node f needs numeric "
         "operands, "
         "not bool.\n"},
        {"y : int", "y = false * x;",
         "[3017] Type mismatch for expression 'false' at line 3, column 9 (bool / int) in node f.\n"
         "[3023] Operation Mult in expression 'false * x' at line 3, column 9 of node f needs numeric "
         "operands, not bool.\n"},
        // The operation that meets the bool is named, not the numbers it adds.
        {"y : int); var b : bool;", "b = true; y = 2 * 3 + b;",
         "[3017] Type mismatch for signal y in expression '2 * 3 + b' at line 3, column 19 (int / bool) in "
         "node f.\n"
         "[3023] Operation Add in expression '2 * 3 + b' at line 3, column 19 of node f needs numeric "
         "operands, not bool.\n"},
        {"y : int", "y = if x > 0 then\n  x else true;",
         "[3017] Type mismatch for expression 'true' at line 4, column 10 (bool / int) in node f.\n"},
    };
    // Every line end a file is saved with places and quotes alike.
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        for (const Case& c : cases) {
            std::string header = std::string("node f(x : int)\nreturns (") + c.declarations;
            header += header.back() == ';' ? "\nlet " : ");\nlet ";
            std::string text;
            for (char character : header + c.equations + " tel") {
                text += character == '\n' ? std::string(lineEnd) : std::string(1, character);
            }
            SCOPED_TRACE(testing::PrintToString(text));
            Compiler compiler;
            compiler.compileLustre(text, "/p/f.lus");
            EXPECT_EQ(messageLines(compiler.getMessages()), c.messages);
            expectPlacesAsQuoted(compiler.getMessages());
            CompilerMessages checks;
            EXPECT_FALSE(compiler.findNode("f")->checkRecursive(checks));
            EXPECT_EQ(messageLines(checks), c.checks ? c.checks : c.messages);
            expectPlacesAsQuoted(checks);
        }
    }
}

TEST(Compiler, ASignedConstantIsTheNumberItReads) {
    // A minus directly before a number makes one constant, so that
    // -1 -> pre(n) still folds into one pre equation; the constant is typed
    // as the number it is: an int or a real, never a bool.
    struct Case {
        const char* type;
        const char* expression;
        const char* messages;
        const char* operations; ///< of the compiled node, for the cases that pass
    };
    const Case cases[] = {
        {"bool", "-1 -> pre(b)",
         "[3017] Type mismatch for expression '-1' at line 1, column 65 (numeric / bool) in node f.\n", ""},
        {"bool", "if b then -32 else false",
         "[3017] Type mismatch for expression '-32' at line 1, column 75 (numeric / bool) in node f.\n", ""},
        {"int", "-2.5 -> pre(i)",
         "[3017] Type mismatch for expression '-2.5' at line 1, column 64 (real / int) in node f.\n", ""},
        {"int", "-1 -> pre(i)", "", "Pre"},
        {"real", "-1 -> pre(r)", "", "Pre"},
        {"real", "r + -1", "", "Value Add"},
        {"int", "i * -2147483648", "", "Value Mult"},
        {"bool", "1 -> pre(b)", "", "Pre"},
        // Folded again, the signed initial value stays where it was written.
        {"int", "5 -> (-2.5 -> pre(i))",
         "[3017] Type mismatch for expression '-2.5' at line 1, column 70 (real / int) in node f.\n", ""},
        {"bool", "false -> (-1 -> pre(b))",
         "[3017] Type mismatch for expression '-1' at line 1, column 75 (numeric / bool) in node f.\n", ""},
        {"int", "5 -> (-2 -> pre(i))", "", "Value Pre FollowedBy"},
        {"int", "-1 -> (7 -> pre(i))", "", "Pre"},
        {"bool", "true -> (false -> pre(b))", "", "Pre"},
        // So is a true or false, which is a bool: folded over a constant that
        // types nothing, and kept before one that would replace it.
        {"int", "true -> pre(i)",
         "[3017] Type mismatch for expression 'true' at line 1, column 64 (bool / int) in node f.\n", ""},
        {"bool", "false -> (1 -> pre(b))", "", "Pre"},
        {"int", "5 -> (false -> pre(i))",
         "[3017] Type mismatch for expression 'false' at line 1, column 70 (bool / int) in node f.\n", ""},
    };
    // A byte-order mark takes no column, and a quote on the first line is whole.
    for (const Case& c : cases) {
        for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
            SCOPED_TRACE(mark + c.expression);
            Compiler compiler;
            compiler.compileLustre(mark + "node f(b : bool, i : int, r : real) returns (y : " + c.type +
                                       "); let y = " + c.expression + "; tel",
                                   "/p/f.lus");
            EXPECT_EQ(messageLines(compiler.getMessages()), c.messages);
            if (*c.messages == '\0') {
                const Node* node = compiler.findNode("f");
                std::string operations;
                for (std::size_t i = 0; i < node->getEquationCount(); ++i) {
                    operations += std::string(operations.empty() ? "" : " ") +
                                  operationName(node->getEquation(i)->getOperation());
                }
                EXPECT_EQ(operations, c.operations);
            }
        }
    }
}

// A file fails by the errors of its own nodes, wherever a compile meets
// them: a reader's refusal, a caller placed before the node it calls (met
// when that node comes), or a caller in a file compiled before, met when a
// file it calls compiles. A node left out (2016) fails nothing.
TEST(Compiler, AFileFailsByTheErrorsOfItsOwnNodesWhereverTheyAreMet) {
    const std::string callee = "node f(a : int) returns (b : int); let b = a; tel\n";
    const std::string caller = "node t(x : bool) returns (y : int); let y = f(x); tel\n";
    struct Case {
        const char* label;
        std::string text;
        bool failed;
        const char* first; ///< the first message's number, or nothing
    };
    const Case cases[] = {
        {"a caller before its callee, with a wrong type", caller + callee, true, "[3017]"},
        {"the same with its callee first", callee + caller, true, "[3017]"},
        {"a caller before its callee, with an argument too many",
         "node t(x : int) returns (y : int); let y = f(x, x); tel\n" + callee, true, "[3015]"},
        {"a caller before its callee that fits",
         "node t(x : int) returns (y : int); let y = f(x); tel\n" + callee, false, ""},
        {"a stray character before tel", "node t(x : int) returns (y : int);\nlet\n  y = x + 1; @\ntel\n",
         true, "[1101]"},
        {"a stray byte after an equation", "node t(x : int) returns (y : int);\nlet\n  y = x + 1;\xE9\ntel\n",
         true, "[1110]"},
        {"a stray line before tel", "node t(x : int) returns (y : int);\nlet\n  y = x + 1;\n  zork\ntel\n",
         true, "[1101]"},
        {"an equation the reader refuses", "node t(x : int) returns (y : int);\nlet\n  y = x @ 1;\ntel\n", true,
         "[1101]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Compiler compiler;
        const uint32_t before = compiler.ownErrorsMet();
        const CompilationUnit* unit = compiler.compileLustre(c.text, "/p/t.lus");
        EXPECT_EQ(unit->failed, c.failed) << messageLines(compiler.getMessages());
        EXPECT_EQ(compiler.ownErrorsMet() != before, c.failed);
        EXPECT_EQ(messageLines(compiler.getMessages()).substr(0, std::string(c.first).size()), c.first)
            << messageLines(compiler.getMessages());
        // The output of an equation already refused has no second message.
        EXPECT_EQ(messageLines(compiler.getMessages()).find("[2002]"), std::string::npos)
            << messageLines(compiler.getMessages());
    }

    // Across files: the caller's file fails when the file it calls changes
    // under it, and not the file compiled; until the caller compiles again.
    Compiler compiler;
    compiler.compileLustre("node t(x : int) returns (y : int); let y = f(x); tel\n", "/p/t.lus");
    compiler.compileLustre(callee, "/p/f.lus");
    EXPECT_FALSE(compiler.findUnit("/p/t.lus")->failed);
    const uint32_t before = compiler.ownErrorsMet();
    compiler.compileLustre("node f(a : bool) returns (b : bool); let b = a; tel\n", "/p/f.lus");
    EXPECT_NE(messageLines(compiler.getMessages()).find("[3017]"), std::string::npos)
        << messageLines(compiler.getMessages());
    EXPECT_EQ(compiler.ownErrorsMet(), before);
    EXPECT_FALSE(compiler.findUnit("/p/f.lus")->failed);
    EXPECT_TRUE(compiler.findUnit("/p/t.lus")->failed);
    compiler.compileLustre(callee, "/p/f.lus");
    EXPECT_TRUE(compiler.findUnit("/p/t.lus")->failed);
    compiler.compileLustre("node t(x : int) returns (y : int); let y = f(x); tel\n", "/p/t.lus");
    EXPECT_FALSE(compiler.findUnit("/p/t.lus")->failed);

    // A node left out, its name borne by another file.
    compiler.setNameHolder([](const std::string& name, const std::string& path) -> std::optional<std::string> {
        return name == "f" && path != "/p/f.lus" ? std::optional<std::string>("/p/f.lus") : std::nullopt;
    });
    compiler.clearMessages();
    const CompilationUnit* copy = compiler.compileLustre(callee + "node g(a : int) returns (b : int); let b = a; tel\n",
                                                         "/p/copy.lus");
    EXPECT_NE(messageLines(compiler.getMessages()).find("[2016]"), std::string::npos);
    EXPECT_FALSE(copy->failed);
    // A file that could not be read stands as failed.
    compiler.noteUnreadable("/p/gone.lus");
    ASSERT_NE(compiler.findUnit("/p/gone.lus"), nullptr);
    EXPECT_TRUE(compiler.findUnit("/p/gone.lus")->failed);
}

// What a compile read tells texts apart by what the compile reads: a
// Lustre file's byte-order mark and line ends are not part of it, as the
// tab that shows the file holds neither.
TEST(Compiler, AFingerprintOfATextIsWhatTheCompileReads) {
    const auto lustre = [](const std::string& text) {
        return Compiler::textFingerprint(text, CompileForm::LustreText);
    };
    const std::string text = "node t(x : int) returns (y : int);\nlet\n  y = x;\ntel\n";
    const std::string crlf = "node t(x : int) returns (y : int);\r\nlet\r\n  y = x;\r\ntel\r\n";
    const std::string cr = "node t(x : int) returns (y : int);\rlet\r  y = x;\rtel\r";
    EXPECT_EQ(lustre(crlf), lustre(text));
    EXPECT_EQ(lustre(cr), lustre(text));
    EXPECT_EQ(lustre(std::string(utf8ByteOrderMark) + crlf), lustre(text));
    EXPECT_NE(lustre(text + " "), lustre(text));
    EXPECT_NE(lustre("node t(x : int) returns (y : int);\nlet\n  y = -x;\ntel\n"), lustre(text));
    // A schematic is read as it is.
    EXPECT_NE(Compiler::textFingerprint(crlf, CompileForm::SchematicXml),
              Compiler::textFingerprint(text, CompileForm::SchematicXml));

    // The unit keeps it, from a file on disk and from a tab alike.
    ScratchFolder files("compiler-fingerprint");
    files.write("t.lus", std::string(utf8ByteOrderMark) + crlf);
    Compiler compiler;
    EXPECT_EQ(compiler.compileFile(files.path("t.lus"))->readText, lustre(text));
    EXPECT_EQ(compiler.compileLustre(text, files.path("t.lus"))->readText, lustre(text));
}
