// Messages about a node, and about the flattened copy a simulation or a
// code generator makes of it, name what the user wrote: the node and signal
// as written, the expression with its place, and the calls that lead there;
// never a call's prefix (c1/b) or a name the compiler made up (nosuch1).

#include "compiler/BackEnd.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Each message as "id text [node|equation|signal] file:line,column+length",
/// its detail lines indented below it.
std::vector<std::string> lines(const CompilerMessages& messages) {
    std::vector<std::string> result;
    auto line = [](const CompilerMessage& m) {
        std::string text = std::to_string(m.id) + " " + m.text + " [" + m.nodeName + "|" + m.equationName + "|" +
                           m.variableName + "]";
        if (!m.fileName.empty()) {
            text += " " + m.fileName + ":" + std::to_string(m.line) + "," + std::to_string(m.column) + "+" +
                    std::to_string(m.length);
        }
        return text;
    };
    for (std::size_t i = 0; i < messages.size(); ++i) {
        result.push_back(line(*messages.get(i)));
        for (const auto& detail : messages.get(i)->details) {
            result.push_back("  " + line(*detail));
        }
    }
    return result;
}

} // namespace

TEST(WrittenNames, ACallOfANodeNothingDefinesIsNamedAndPlacedAsWritten) {
    Compiler compiler;
    compiler.compileLustre("node t(x : int) returns (y, z : int);\nlet\n  y = nosuch(x) + 1;\n  z = other(y);\ntel\n",
                           "/p/t.lus");
    EXPECT_EQ(lines(compiler.getMessages()), std::vector<std::string>{});
    Node* t = compiler.findNode("t");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->checkEquationsResolved(compiler.getMessages()));
    EXPECT_EQ(lines(compiler.getMessages()),
              (std::vector<std::string>{
                  "2007 Call of node nosuch in expression 'nosuch(x)' at line 3, column 7 not resolved in node t: "
                  "no node of that name is defined. [t||] /p/t.lus:3,7+6",
                  "2007 Call of node other in expression 'other(y)' at line 4, column 7 not resolved in node t: "
                  "no node of that name is defined. [t||] /p/t.lus:4,7+5"}));
}

TEST(WrittenNames, AnOutputReadAndNeverWrittenIsSaidOfItsNodeAtCompile) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"node f(a : int) returns (b, c : int);\nlet\n  c = b + a;\ntel\n",
         {"2013 Signal b is read in expression 'b + a' at line 3, column 7 but never driven in node f. "
          "[f|Primitive1|b] /p/f.lus:3,7+5"}},
        // Read as it stands: the copy of a bare signal is quoted too.
        {"node f(a : int) returns (b, c : int);\nlet\n  c = b;\ntel\n",
         {"2013 Signal b is read in expression 'b' at line 3, column 7 but never driven in node f. "
          "[f|Identity1|b] /p/f.lus:3,7+1"}},
        // Written, or mentioned nowhere (2002 says that): no 2013.
        {"node f(a : int) returns (b, c : int);\nlet\n  b = a;\n  c = b + a;\ntel\n", {}},
        {"node f(a : int) returns (b, c : int);\nlet\n  c = a;\ntel\n",
         {"2002 Output b has no source in node f. [f||b] /p/f.lus:1,26+1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Compiler compiler;
        compiler.compileLustre(c.text, "/p/f.lus");
        EXPECT_EQ(lines(compiler.getMessages()), c.expected);
    }
}

// The passes of a simulation or a code generator work on a flattened copy,
// whose names carry the prefix of the call they were copied from.
TEST(WrittenNames, MessagesOfAFlattenedCopyNameTheCalleeAsWritten) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // A loop through a call: each signal of the loop in its own node.
        {"node f(a : int) returns (o : int);\nlet\n  o = a + 1;\ntel\n"
         "node t(x : int) returns (y : int);\nvar l : int;\nlet\n  l = f(l);\n  y = l + x;\ntel\n",
         {"2001 Causality loop involving the following signals: [||]", "  0  [f||a]", "  0  [f||o]",
          "  0  [t||l]"}},
        // A local of the callee that nothing drives.
        {"node f(a : int) returns (o : int);\nvar m : int;\nlet\n  o = m + a;\ntel\n"
         "node t(x : int) returns (y : int);\nlet\n  y = f(x) * 2;\ntel\n",
         {"2013 Signal m is read in expression 'm + a' at line 4, column 7 but never driven in node f, "
          "called in expression 'f(x)' at line 8, column 7 of node t. [f|Primitive1|m] /p/t.lus:4,7+5"}},
        // Two calls deep: each call on the way, from the innermost out.
        {"node f(a : int) returns (o : int);\nvar m : int;\nlet\n  o = m + a;\ntel\n"
         "node g(b : int) returns (p : int);\nlet\n  p = f(b) + 1;\ntel\n"
         "node t(x : int) returns (y : int);\nlet\n  y = g(x) * 2;\ntel\n",
         {"2013 Signal m is read in expression 'm + a' at line 4, column 7 but never driven in node f, "
          "called in expression 'f(b)' at line 8, column 7 of node g, called in expression 'g(x)' at line 12, "
          "column 7 of node t. [f|Primitive1|m] /p/t.lus:4,7+5"}},
        // An element beyond its array, inside a call.
        {"node f(v : real^3) returns (o : real);\nlet\n  o = v[1] + v[5];\ntel\n"
         "node t(w : real^3) returns (y : real);\nlet\n  y = f(w);\ntel\n",
         {"2014 Unsupported use of arrays in expression 'v[5]' at line 3, column 14 of node f, called in "
          "expression 'f(w)' at line 7, column 7 of node t: the index 5 lies outside v. [f|Slice2|]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Compiler compiler;
        compiler.compileLustre(c.text, "/p/t.lus");
        ASSERT_EQ(lines(compiler.getMessages()), std::vector<std::string>{});
        CompilerMessages messages;
        EXPECT_FALSE(prepareFlatNode(*compiler.findNode("t"), messages, IdentityRemoval::Keep, StartFolding::Keep,
                                     Scalarization::Split));
        EXPECT_EQ(lines(messages), c.expected);
    }
}

// A name that is no signal is one message at the place it is written, and
// names nothing else: not the input of the copy that holds it (i0), nor
// that copy (Identity1) in its text. So at compile and before a Simulate.
TEST(WrittenNames, ANameThatIsNoSignalIsOneMessageAtItsPlace) {
    struct Case {
        const char* equations;
        std::vector<std::string> compiled;
        bool prepared; ///< the copy a Simulate makes says the same
    };
    const Case cases[] = {
        {"  y = x + zork;",
         {"3003 Unknown signal zork in expression 'zork' at line 5, column 11 of node t. [t|Identity1|] "
          "/p/t.lus:5,11+4"},
         true},
        {"  y = if zork then x else 0;",
         {"3003 Unknown signal zork in expression 'zork' at line 5, column 10 of node t. [t|Identity1|] "
          "/p/t.lus:5,10+4"},
         true},
        {"  y = 0 -> pre(zork) + zork;",
         {"3003 Unknown signal zork in expression 'zork' at line 5, column 16 of node t. [t|Identity1|] "
          "/p/t.lus:5,16+4",
          "3003 Unknown signal zork in expression 'zork' at line 5, column 24 of node t. [t|Identity2|] "
          "/p/t.lus:5,24+4"},
         true},
        {"  y = g(zork[1]);",
         {"3003 Unknown signal zork[1] in expression 'zork[1]' at line 5, column 9 of node t. [t|Identity1|] "
          "/p/t.lus:5,9+7"},
         false},
        // A target: where it is written on the left.
        {"  y = x;\n  zork = x;",
         {"3003 Unknown signal zork at line 6, column 3 of node t. [t|Identity2|] /p/t.lus:6,3+4"},
         false},
        {"  (y, zork) = h(x);",
         {"3003 Unknown signal zork at line 5, column 7 of node t. [t|h1|] /p/t.lus:5,7+4"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equations);
        Compiler compiler;
        compiler.compileLustre(std::string("node g(a : int) returns (b : int); let b = a; tel\n"
                                           "node h(a : int) returns (b, c : int); let b = a; c = a; tel\n"
                                           "node t(x : int) returns (y : int);\nlet\n") +
                                   c.equations + "\ntel\n",
                               "/p/t.lus");
        EXPECT_EQ(lines(compiler.getMessages()), c.compiled);
        if (c.prepared) {
            CompilerMessages messages;
            EXPECT_FALSE(prepareFlatNode(*compiler.findNode("t"), messages, IdentityRemoval::Remove,
                                         StartFolding::Keep, Scalarization::Split));
            EXPECT_EQ(lines(messages), c.compiled);
        }
    }
}

// A target that names no signal of the node is one message at its place,
// whatever its right side: a constant (which types nothing), an expression,
// an element of an array, the second target of a call. The node keeps the
// fault, so that the check before each simulation or generation of it or
// of a caller says it again, also the second time.
TEST(WrittenNames, ATargetThatIsNoSignalIsOneMessageAtItsPlaceEveryTime) {
    struct Case {
        const char* equations;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"  zork = 7;", {"3003 Unknown signal zork at line 6, column 3 of node t. [t|Value1|] /p/t.lus:6,3+4"}},
        {"  zork = 0;", {"3003 Unknown signal zork at line 6, column 3 of node t. [t|Value1|] /p/t.lus:6,3+4"}},
        {"  zork = -7;", {"3003 Unknown signal zork at line 6, column 3 of node t. [t|Value1|] /p/t.lus:6,3+4"}},
        {"  zork = true;", {"3003 Unknown signal zork at line 6, column 3 of node t. [t|Value1|] /p/t.lus:6,3+4"}},
        {"  zork = x * 2 + 1;",
         {"3003 Unknown signal zork at line 6, column 3 of node t. [t|Primitive2|] /p/t.lus:6,3+4"}},
        {"  zork = 0 -> pre(x);",
         {"3003 Unknown signal zork at line 6, column 3 of node t. [t|pre1|] /p/t.lus:6,3+4"}},
        {"  v[1] = 7;", {"3003 Unknown signal v[1] at line 6, column 3 of node t. [t|Value1|] /p/t.lus:6,3+4"}},
        {"  (w, zork) = h(x);", {"3003 Unknown signal zork at line 6, column 7 of node t. [t|h1|] /p/t.lus:6,7+4"}},
        {"  zork = 7;\n  zork = x;",
         {"3003 Unknown signal zork at line 6, column 3 of node t. [t|Value1|] /p/t.lus:6,3+4",
          "3003 Unknown signal zork at line 7, column 3 of node t. [t|Identity2|] /p/t.lus:7,3+4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equations);
        Compiler compiler;
        compiler.compileLustre(std::string("node h(a : int) returns (b, c : int); let b = a; c = a; tel\n"
                                           "node t(x : int) returns (y : int);\n"
                                           "var w : int; var v : int^2;\n"
                                           "let\n  y = x;\n") +
                                   c.equations + "\n  v = [x, x];\ntel\n" +
                                   "node u(p : int) returns (q : int); let q = t(p) + 1; tel\n",
                               "/p/t.lus");
        EXPECT_EQ(lines(compiler.getMessages()), c.expected);
        // The node, or a node that calls it, about to be simulated or generated.
        for (const char* top : {"t", "t", "u"}) {
            Node* node = compiler.findNode(top);
            ASSERT_TRUE(node);
            CompilerMessages messages;
            EXPECT_FALSE(node->checkRecursive(messages));
            EXPECT_EQ(lines(messages), c.expected);
        }
    }
}

// A type clash of a signal the user declared points at the expression that
// gives it the other type, where the reader noted one.
TEST(WrittenNames, ATypeClashOfADeclaredSignalIsSaidAtItsExpression) {
    Compiler compiler;
    compiler.compileLustre("node t(x : int) returns (y : bool);\nlet\n  y = not x;\ntel\n", "/p/t.lus");
    EXPECT_EQ(
        lines(compiler.getMessages()),
        (std::vector<std::string>{"3017 Type mismatch for signal x in expression 'not x' at line 3, column 7 "
                                  "(int / bool) in node t. [t||x] /p/t.lus:3,7+5"}));
}
