#include "PassFixtures.h"

#include "compiler/Equation.h"
#include "compiler/Flatten.h"
#include "compiler/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using namespace testing_nodes;
using namespace testing_passes;

namespace {

/// f(a) = ent(2 * a), where ent is a native entity; t calls f with a signal and with a constant.
struct Hierarchy {
    Node entity{"Ent", true};
    Node f{"f"};
    Node t{"t"};

    Hierarchy() {
        declare(entity, "p", VariableKind::Input, "int");
        declare(entity, "q", VariableKind::Output, "int");

        declare(f, "a", VariableKind::Input, "int");
        declare(f, "b", VariableKind::Output, "int");
        declare(f, "m", VariableKind::Local, "int");
        primitive(f, OP_GAIN, "Gain1", {{"o", "m"}, {"i0", "a"}, {"gain", "2"}});
        callNode(f, entity, "ent1", {{"p", "m"}}, {{"q", "b"}});

        declare(t, "x", VariableKind::Input, "int");
        declare(t, "y", VariableKind::Output, "int");
        declare(t, "w", VariableKind::Local, "int");
        declare(t, "z", VariableKind::Hidden, "int");
        callNode(t, f, "c1", {{"a", "x"}}, {{"b", "w"}});
        callNode(t, f, "c2", {}, {{"b", "z"}}, {{"a", "3"}});
        primitive(t, OP_ADD, "Primitive1", {{"o", "y"}, {"i0", "w"}, {"i1", "z"}});
    }
};

TEST(Flatten, CopiesTheCallTreeIntoOneNode) {
    Hierarchy h;
    const std::string before = dumpText(h.t);
    CompilerMessages messages;
    std::unique_ptr<Node> flat = h.t.flatten(messages);
    ASSERT_TRUE(flat);
    EXPECT_EQ(messages.size(), 0u);
    EXPECT_EQ(dumpText(*flat), R"(Node t
   Input x : int
   Output y : int
   Local w : int
   Hidden z : int
   Local c1/a : int
   Local c1/b : int
   Local c1/m : int
   Local c2/a : int
   Local c2/b : int
   Local c2/m : int
   Equation BindingIdentity: c1/a = x;
   Equation c1/Gain1: c1/m = 2 * c1/a;
   Equation c1/ent1: (Resolved)
      Input binding p <- c1/m 
      Output binding q <- c1/b 
   Equation BindingIdentity: w = c1/b;
   Equation BindingConstant: c2/a = 3;
   Equation c2/Gain1: c2/m = 2 * c2/a;
   Equation c2/ent1: (Resolved)
      Input binding p <- c2/m 
      Output binding q <- c2/b 
   Equation BindingIdentity: z = c2/b;
   Equation Primitive1: y = w + z;
)");
    EXPECT_EQ(dumpText(h.t), before);

    // Called signals keep the kind they were declared with; the native call keeps its node.
    struct Case {
        const char* name;
        VariableKind declared;
    };
    for (const Case& c : {Case{"c1/a", VariableKind::Input}, Case{"c1/b", VariableKind::Output},
                          Case{"c2/m", VariableKind::Local}, Case{"z", VariableKind::Hidden}}) {
        SCOPED_TRACE(c.name);
        Variable* signal = flat->findVariable(c.name);
        ASSERT_TRUE(signal);
        EXPECT_EQ(signal->getDeclaredKind(), c.declared);
        EXPECT_EQ(signal->getDeclaredType(), "int");
    }
    EXPECT_EQ(flat->findVariable("c1/a")->getKind(), VariableKind::Local);
    EXPECT_EQ(flat->findEquation("c2/ent1")->getCalledNode(), &h.entity);
    EXPECT_EQ(flat->getInputCount(), 1u);
    EXPECT_EQ(flat->getOutputCount(), 1u);
}

TEST(Flatten, CopiesANodeWithoutCallsWithItsTypesAndNames) {
    // Runs of one type and changes between them, with inferred types that differ from the declared ones.
    struct Case {
        const char* name;
        const char* declared;
        const char* type;
    };
    const Case cases[] = {{"a", "any", "int"},  {"b", "int", "int"},  {"c", "real", "real"},
                          {"d", "any", "any"},  {"e", "any", "real"}, {"f", "bool", "bool"},
                          {"g", "bool", "bool"}, {"a_name_longer_than_fifteen", "int", "int"},
                          {"another_long_signal_name", "int", "int"}};
    Node node("n");
    for (const Case& c : cases) {
        declare(node, c.name, VariableKind::Local, c.declared)->setType(c.type);
    }
    // Names that two equations, or a signal and equations, share.
    primitive(node, OP_NOT, "d", {{"o", "f"}, {"i0", "g"}});
    primitive(node, OP_NOT, "d", {{"o", "g"}, {"i0", "f"}});
    primitive(node, OP_NOT, "h", {{"o", "b"}, {"i0", "a"}});
    CompilerMessages messages;
    std::unique_ptr<Node> flat = node.flatten(messages);
    ASSERT_TRUE(flat);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Variable* copy = flat->findVariable(c.name);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->getType(), c.type);
        EXPECT_EQ(copy->getDeclaredType(), c.type);
    }
    EXPECT_EQ(flat->findVariable("d"), flat->getVariable(3));
    EXPECT_EQ(flat->findEquation("d"), flat->getEquation(0));
    EXPECT_EQ(flat->findEquation("h"), flat->getEquation(2));
    EXPECT_FALSE(flat->hasName("i"));
    EXPECT_EQ(equationOrder(*flat), "d d h");
    // Copies and what is added later leave the node in any order: a removed
    // copy, a deleted one, a later equation, and the rest with the node.
    EXPECT_TRUE(flat->removeEquation(flat->getEquation(1)));
    flat->deleteEquations([](Equation& e) { return e.getName() == "h"; });
    primitive(*flat, OP_NOT, "added_after_the_copies", {{"o", "g"}, {"i0", "f"}});
    EXPECT_EQ(equationOrder(*flat), "d added_after_the_copies");
    // The copies' long names stay readable through a deletion and a rename.
    flat->deleteVariables([](Variable& v) { return v.getName() == "a_name_longer_than_fifteen"; });
    EXPECT_FALSE(flat->hasName("a_name_longer_than_fifteen"));
    ASSERT_TRUE(flat->renameVariable(flat->findVariable("another_long_signal_name"), "renamed_long_signal_name"));
    EXPECT_EQ(flat->getVariable(7)->getName(), "renamed_long_signal_name");
    EXPECT_EQ(flat->getVariable(6)->getName(), "g");
}

TEST(Flatten, ALargeCopyLetsItsEquationsGoInAnyOrder) {
    // Copies fill blocks as they come; those removed, deleted and left for the
    // node's end each go once, and an equation added later goes its own way.
    Node node("n");
    declare(node, "x", VariableKind::Input, "bool");
    const int count = 5000;
    for (int i = 0; i < count; ++i) {
        declare(node, "s" + std::to_string(i), VariableKind::Local, "bool");
        primitive(node, OP_NOT, "e" + std::to_string(i),
                  {{"o", "s" + std::to_string(i)}, {"i0", i == 0 ? "x" : "s" + std::to_string(i - 1)}});
    }
    CompilerMessages messages;
    std::unique_ptr<Node> flat = node.flatten(messages);
    ASSERT_TRUE(flat);
    ASSERT_EQ(flat->getEquationCount(), std::size_t(count));
    flat->deleteEquations([](Equation& e) { return e.getName().back() % 3 == 0; });
    std::unique_ptr<Equation> removed = flat->removeEquation(flat->findEquation("e4097"));
    ASSERT_TRUE(removed);
    removed.reset();
    primitive(*flat, OP_NOT, "later", {{"o", "s1"}, {"i0", "x"}});
    EXPECT_EQ(flat->getEquationCount(), std::size_t(count - count / 10 * 4 - 1 + 1));
    ASSERT_TRUE(flat->findEquation("e4998"));
    EXPECT_EQ(flat->findEquation("e4998")->getBinding(1).actual(), "s4997");
}

TEST(Flatten, RecursionGivesNoCopy) {
    Node a("A");
    Node b("B");
    declare(a, "x", VariableKind::Input, "int");
    declare(b, "x", VariableKind::Input, "int");
    callNode(a, b, "callB", {{"x", "x"}}, {});
    callNode(b, a, "callA", {{"x", "x"}}, {});
    CompilerMessages messages;
    EXPECT_FALSE(a.flatten(messages));
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages.get(0)->id, 2006);
}

TEST(Flatten, ProgrammingFaultsThrow) {
    struct Case {
        const char* what;
        std::function<void(Node&)> build;
        const char* text;
    };
    const Case cases[] = {
        {"auxiliary signal", [](Node& n) { n.addAuxiliary("s"); },
         "Internal error in Node::addSubNodesRecursive(): Unknown variable kind."},
        {"unbound call",
         [](Node& n) {
             auto call = std::make_unique<Equation>(&n, "g", "g1");
             n.addEquation(std::move(call));
         },
         "Internal error in Node::addSubNodesRecursive(): Unresolved OP_NODE equation."},
        {"unresolved primitive binding",
         [](Node& n) {
             auto add = std::make_unique<Equation>(&n, OP_NOT, "Not1");
             add->addBinding("i0", "x", BindingKind::Unresolved);
             n.addEquation(std::move(add));
         },
         "Internal error in Node::addSubNodesRecursive():Unknown or unresulved binding kind."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node node("n");
        node.addInput("x");
        c.build(node);
        CompilerMessages messages;
        EXPECT_EQ(thrownText([&] { (void)node.flatten(messages); }), c.text);
    }
}

/// Nodes L0 .. Ldepth: L0 is y = not x, and level k calls level k-1 as a
/// (x to m) and then as b (m to y).
std::vector<std::unique_ptr<Node>> twoCallLevels(int depth) {
    std::vector<std::unique_ptr<Node>> levels;
    levels.push_back(std::make_unique<Node>("L0"));
    declare(*levels[0], "x", VariableKind::Input, "int");
    declare(*levels[0], "y", VariableKind::Output, "int");
    primitive(*levels[0], OP_NOT, "Not1", {{"o", "y"}, {"i0", "x"}});
    for (int k = 1; k <= depth; ++k) {
        auto level = std::make_unique<Node>("L" + std::to_string(k));
        declare(*level, "x", VariableKind::Input, "int");
        declare(*level, "y", VariableKind::Output, "int");
        declare(*level, "m", VariableKind::Local, "int");
        callNode(*level, *levels.back(), "a", {{"x", "x"}}, {{"y", "m"}});
        callNode(*level, *levels.back(), "b", {{"x", "m"}}, {{"y", "y"}});
        levels.push_back(std::move(level));
    }
    return levels;
}

TEST(Flatten, RefusesAHierarchyBeyondTheLimit) {
    // Level k calls level k-1 twice: 2^k equations at the bottom, 24 levels exceed two million.
    const std::vector<std::unique_ptr<Node>> levels = twoCallLevels(24);
    // The refusal comes from counting, before anything is copied
    // (BM_FlattenRefusesHugeHierarchy times it).
    CompilerMessages messages;
    EXPECT_FALSE(levels.back()->flatten(messages));
    EXPECT_EQ(messageLines(messages),
              std::vector<std::string>{"2015 Node L24 is too large to flatten: its calls expand to more than "
                                       "2000000 equations or signals. [L24||]"});

    // Ten levels stay well below the limit: 2^10 Not equations and their glue.
    CompilerMessages fine;
    std::unique_ptr<Node> flat = levels[10]->flatten(fine);
    ASSERT_TRUE(flat);
    EXPECT_EQ(fine.size(), 0u);
    EXPECT_TRUE(flat->findEquation("a/a/a/a/a/a/a/a/a/a/Not1"));
    EXPECT_TRUE(flat->findVariable("b/b/b/b/b/b/b/b/b/b/y"));
}

TEST(Flatten, EveryCopyIsNamedByItsOwnPathOfCalls) {
    // The walk leaves each a branch, however deep, before it names the b branch beside it.
    const std::vector<std::unique_ptr<Node>> levels = twoCallLevels(3);
    std::set<std::string> signals;
    std::set<std::string> primitives;
    const std::function<void(int, const std::string&)> expect = [&](int level, const std::string& prefix) {
        signals.insert({prefix + "x", prefix + "y"});
        if (level == 0) {
            primitives.insert(prefix + "Not1");
            return;
        }
        signals.insert(prefix + "m");
        expect(level - 1, prefix + "a/");
        expect(level - 1, prefix + "b/");
    };
    expect(3, "");
    CompilerMessages messages;
    std::unique_ptr<Node> flat = levels.back()->flatten(messages);
    ASSERT_TRUE(flat);
    std::set<std::string> flatSignals;
    for (std::size_t v = 0; v < flat->getVariableCount(); ++v) {
        flatSignals.insert(std::string(flat->getVariable(v)->getName()));
    }
    std::set<std::string> flatPrimitives;
    for (std::size_t e = 0; e < flat->getEquationCount(); ++e) {
        if (flat->getEquation(e)->getOperation() == OP_NOT) {
            flatPrimitives.insert(std::string(flat->getEquation(e)->getName()));
        }
    }
    EXPECT_EQ(flatSignals, signals);
    EXPECT_EQ(flatPrimitives, primitives);
    // The glue between the levels binds the copies of the same calls.
    EXPECT_EQ(flat->getEquation(0)->getActualName("o"), "a/x");
    EXPECT_TRUE(flat->findVariable("b/a/b/y"));
}

TEST(Flatten, DeepHierarchyNeedsNoDeepStack) {
    // Names grow with the depth (c/c/.../x): the copy shares their paths of calls.
    const int depth = 2000;
    std::vector<std::unique_ptr<Node>> levels;
    levels.push_back(std::make_unique<Node>("D0"));
    declare(*levels[0], "x", VariableKind::Input, "int");
    declare(*levels[0], "y", VariableKind::Output, "int");
    primitive(*levels[0], OP_NOT, "Not1", {{"o", "y"}, {"i0", "x"}});
    for (int k = 1; k <= depth; ++k) {
        auto level = std::make_unique<Node>("D" + std::to_string(k));
        declare(*level, "x", VariableKind::Input, "int");
        declare(*level, "y", VariableKind::Output, "int");
        callNode(*level, *levels.back(), "c", {{"x", "x"}}, {{"y", "y"}});
        levels.push_back(std::move(level));
    }
    CompilerMessages messages;
    std::unique_ptr<Node> flat = levels.back()->flatten(messages);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->getEquationCount(), 2u * depth + 1);
    // The first equation is the outermost input glue, the middle one the innermost primitive.
    EXPECT_EQ(flat->getEquation(0)->getActualName("o"), "c/x");
    EXPECT_EQ(flat->getEquation(depth)->getOperation(), OP_NOT);
}

} // namespace
