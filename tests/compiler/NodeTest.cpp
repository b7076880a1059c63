/*
 * Exercises a Node as a container: its signals, its equations, the names they share, the table of
 * signal types and the text listing. The tests build small nodes in memory through helpers such as
 * declare, primitive and call, change them, then ask the node what it now holds. Several indexes
 * must agree with the plain lists after each change, so the tests compare name lookups, counters
 * and slots with what a walk over the lists gives. Pointers returned when a signal or equation is
 * added serve as identities and are compared directly. No test shares a node with another, so they
 * can run in any order.
 */
#include "NodeBuilder.h"

#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace testing_nodes;

namespace {

// A name stands for one signal: asking for it again with a stronger kind converts the existing
// Variable in place and returns the same pointer. Pointers held elsewhere therefore survive the
// conversion.
TEST(NodeSignals, LocalBecomesInputOnce) {
    Node node("n");
    Variable* local = node.addLocal("x");
    EXPECT_EQ(node.getInputCount(), 0u);
    Variable* input = node.addInput("x");
    EXPECT_EQ(input, local);
    EXPECT_EQ(input->getKind(), VariableKind::Input);
    EXPECT_EQ(input->getDeclaredKind(), VariableKind::Input);
    // A repeated request must not list the signal a second time, or the input count below would be
    // 2.
    EXPECT_EQ(node.addInput("x"), input);
    EXPECT_EQ(node.getVariableCount(), 1u);
    ASSERT_EQ(node.getInputCount(), 1u);
    EXPECT_EQ(node.getInput(0), input);

    Variable* hidden = node.addVariable("h", VariableKind::Hidden);
    EXPECT_EQ(node.addOutput("h"), hidden);
    EXPECT_EQ(hidden->getKind(), VariableKind::Output);
    ASSERT_EQ(node.getOutputCount(), 1u);
    EXPECT_EQ(node.getOutput(0), hidden);

    // Local and hidden requests return whatever carries the name.
    EXPECT_EQ(node.addLocal("x"), input);
    EXPECT_EQ(input->getKind(), VariableKind::Input);
    EXPECT_EQ(node.addVariable("h", VariableKind::Hidden), hidden);

    // Constants share the list of inputs, so k lands behind x at index 1. Code that walks the
    // inputs meets constants too.
    Variable* constant = node.addConstant("k");
    EXPECT_EQ(node.getInputCount(), 2u);
    EXPECT_EQ(node.getInput(1), constant);
    EXPECT_EQ(constant->getType(), "any");
    EXPECT_EQ(constant->getDeclaredType(), "any");
}

TEST(NodeSignals, ImpossibleConversionsThrowAndChangeNothing) {
    struct Case {
        VariableKind existing;
        VariableKind requested;
        const char* text;
    };
    // Unlike a second Input request, a second Constant request for the same name is refused,
    // though the kinds agree. The message depends on the requested kind as well as on the existing
    // one: a Constant or Auxiliary request has its own wording, whatever conflict it meets here.
    const Case cases[] = {
        {VariableKind::Input, VariableKind::Output,
         "Internal error in Node::addVariable(): \"x\" already exists."},
        {VariableKind::Output, VariableKind::Input,
         "Internal error in Node::addVariable(): \"x\" already exists."},
        {VariableKind::Constant, VariableKind::Input,
         "Internal error in Node::addVariable(): \"x\" already exists."},
        {VariableKind::Local, VariableKind::Constant,
         "Internal error in Node::addVariable(): \"x\" is both constant and variable."},
        {VariableKind::Constant, VariableKind::Constant,
         "Internal error in Node::addVariable(): \"x\" is both constant and variable."},
        {VariableKind::Local, VariableKind::Auxiliary,
         "Internal error in Node::addVariable(): Auxiliary x already exists."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Node node("n");
        node.addVariable("x", c.existing);
        // Taken after the first signal exists, because an Input or Constant already counts as one
        // input and an Output as one output. The refused request must leave these numbers alone.
        std::size_t inputs = node.getInputCount(), outputs = node.getOutputCount();
        EXPECT_EQ(thrownText([&] { node.addVariable("x", c.requested); }), c.text);
        EXPECT_EQ(node.getVariableCount(), 1u);
        EXPECT_EQ(node.getVariable(0)->getKind(), c.existing);
        EXPECT_EQ(node.getInputCount(), inputs);
        EXPECT_EQ(node.getOutputCount(), outputs);
    }
    // A kind outside the known ones must be refused before the signal is stored, so the node still
    // has no signal afterwards.
    Node node("n");
    EXPECT_EQ(thrownText([&] { node.addVariable("y", static_cast<VariableKind>(7)); }),
              "Internal error in Node::addVariable(): Unknown variable kind 7.");
    EXPECT_EQ(node.getVariableCount(), 0u);
}

TEST(NodeNames, MakeUniqueName) {
    struct Case {
        std::vector<std::string> taken;
        const char* name;
        bool force;
        const char* expected;
    };
    // Without force a free name comes back unchanged. Otherwise the trailing digits are cut off
    // and the lowest free number from 1 is appended: "x1" with x and x1 taken gives stem "x", 1 is
    // taken, so "x2". The same cut turns "arctan2" into "arctan1". A name of digits alone has no
    // stem left and uses "Unnamed". Names are compared as text, so "x01" does not occupy "x1".
    const Case cases[] = {
        {{}, "a", false, "a"},
        {{}, "a", true, "a1"},
        {{"x"}, "x", false, "x1"},
        {{"x", "x1"}, "x1", false, "x2"},
        {{"arctan2"}, "arctan2", false, "arctan1"},
        {{}, "arctan2", true, "arctan1"},
        {{}, "12", true, "Unnamed1"},
        {{}, "", true, "Unnamed1"},
        {{}, "", false, ""},
        {{"Unnamed1"}, "7", true, "Unnamed2"},
        {{"x1", "x2", "x4"}, "x", true, "x3"},
        {{"x01"}, "x", true, "x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node node("n");
        for (const std::string& name : c.taken) {
            node.addLocal(name);
        }
        EXPECT_EQ(node.makeUniqueName(c.name, c.force), c.expected);
    }
}

// A number is free only if neither a signal nor an equation carries the name: Add1 is a signal,
// Add2 an equation, so the next is Add3. The two find methods still look at their own sort alone,
// and letter case counts.
TEST(NodeNames, SignalsAndEquationsShareOneNameSpace) {
    Node node("n");
    node.addLocal("Add1");
    primitive(node, OP_ADD, "Add2", {});
    EXPECT_TRUE(node.hasName("Add1"));
    EXPECT_TRUE(node.hasName("Add2"));
    EXPECT_FALSE(node.hasName("add2"));
    EXPECT_EQ(node.makeUniqueName("Add", true), "Add3");
    EXPECT_EQ(node.findVariable("Add2"), nullptr);
    EXPECT_EQ(node.findEquation("Add1"), nullptr);
}

TEST(NodeNames, FreedNamesAreChosenAgain) {
    Node node("n");
    std::vector<Equation*> made;
    for (int i = 0; i < 5; ++i) {
        // The name is chosen before the equation exists, so each equation must be in the node
        // before the next name is asked for. The loop yields Identity1 to Identity5.
        made.push_back(primitive(node, OP_IDENTITY, node.makeUniqueName("Identity", true), {}));
    }
    EXPECT_EQ(made[4]->getName(), "Identity5");

    // Taking an equation out frees its name; the next choice is the lowest free number.
    std::unique_ptr<Equation> removed = node.removeEquation(made[1]);
    // Removal hands the equation to the caller. The removed pointer keeps it alive, so made[1] can
    // still be passed in the next line, where an equation no longer in the node gives null and not
    // an exception.
    ASSERT_EQ(removed.get(), made[1]);
    EXPECT_EQ(node.removeEquation(made[1]), nullptr);
    EXPECT_FALSE(node.hasName("Identity2"));
    EXPECT_EQ(node.makeUniqueName("Identity", true), "Identity2");

    // A name still carried by a signal stays taken.
    node.addLocal("Identity2");
    // Numbers 1, 3, 4 and 5 belong to equations and 2 now belongs to a signal, so the search ends
    // at 6.
    EXPECT_EQ(node.makeUniqueName("Identity", true), "Identity6");

    // Renaming and deleting signals free their names too.
    EXPECT_TRUE(node.renameVariable(node.findVariable("Identity2"), "renamed"));
    EXPECT_EQ(node.makeUniqueName("Identity", true), "Identity2");
    node.addLocal("Identity2");
    node.deleteVariables([](Variable& v) { return v.getName() == "Identity2"; });
    EXPECT_EQ(node.makeUniqueName("Identity", true), "Identity2");

    node.deleteEquations(
        [](Equation& e) { return e.getName() == "Identity3" || e.getName() == "Identity4"; });
    // Identity1 and Identity5 are left. Unforced, the freed Identity4 is returned as it is;
    // forced, it is cut to "Identity" and the lowest free number, 2, wins over the 4 that was
    // asked for.
    EXPECT_EQ(node.makeUniqueName("Identity4", false), "Identity4");
    EXPECT_EQ(node.makeUniqueName("Identity4", true), "Identity2");
    primitive(node, OP_IDENTITY, "Identity2", {});
    EXPECT_EQ(node.makeUniqueName("Identity", true), "Identity3");
    // Identity1, Identity5 and the new Identity2. The signal now called "renamed" is no equation
    // and does not count.
    EXPECT_EQ(node.getEquationCount(), 3u);
}

// Removing many equations at once goes through each name's list differently
// from removing a few; the index must end the same either way. Two cases: a
// few unique names left empty (each leaves the index alone) and many (one sweep).
TEST(NodeNames, BulkRemovalKeepsTheIndexInStep) {
    for (const int droppedUnique : {10, 2900}) {
        SCOPED_TRACE(droppedUnique);
        Node node("n");
        // This signal shares its name with an equation that both runs delete. Clearing the name
        // along with the equation would lose the signal, which the checks on U5 below would show.
        node.addLocal("U5");
        for (int i = 0; i < 3000; ++i) {
            // The equations named Glue alternate with the first 2000 unique ones, so the survivors
            // of the shared name lie scattered through the list and their order has to be kept
            // across gaps.
            if (i < 2000) {
                primitive(node, OP_IDENTITY, "Glue", {});
            }
            primitive(node, OP_IDENTITY, "U" + std::to_string(i), {});
        }
        int glueSeen = 0;
        node.deleteEquations([droppedUnique, &glueSeen](Equation& e) {
            const std::string_view name = e.getName();
            if (name == "Glue") {
                // Keeps the Glue equations met at 0, 7, 14 and so on up to 1995, which is 286 of
                // the 2000 if the predicate runs once for each equation. The counter is captured
                // by reference, so the answer depends on how often the predicate has been called.
                return glueSeen++ % 7 != 0;
            }
            return std::stoi(std::string(name.substr(1))) < droppedUnique;
        });
        std::vector<Equation*> glue;
        for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
            Equation* e = node.getEquation(i);
            if (e->getName() == "Glue") {
                glue.push_back(e);
            } else {
                // A unique name has one equation, so the lookup must give exactly the one found by
                // walking the list.
                EXPECT_EQ(node.findEquation(e->getName()), e);
            }
        }
        // With 286 Glue equations kept and 2900 unique ones dropped, 286 + 3000 - 2900 = 386
        // equations remain.
        EXPECT_EQ(node.getEquationCount(), glue.size() + 3000u - static_cast<std::size_t>(droppedUnique));
        EXPECT_EQ(node.findEquation("Glue"), glue.empty() ? nullptr : glue.front());
        EXPECT_FALSE(node.hasName("U0"));
        EXPECT_TRUE(node.hasName("U5"));
        EXPECT_EQ(node.findEquation("U5"), nullptr);
        // The first number not dropped, U10 or U2900, shows that the removal stopped at the right
        // place.
        EXPECT_TRUE(node.hasName("U" + std::to_string(droppedUnique)));
        // Numbering starts at 1, so U1 is offered although U0 is free too.
        EXPECT_EQ(node.makeUniqueName("U", true), "U1");
        // The kept equations of the shared name still form one list.
        for (Equation* e : glue) {
            // Taking away the first equation of the name must bring up the next one in list order.
            // The owner that removeEquation returns is discarded, which destroys e, so the pointer
            // must not be used after that line.
            EXPECT_EQ(node.findEquation("Glue"), e);
            node.removeEquation(e);
        }
        EXPECT_FALSE(node.hasName("Glue"));
    }
}

// Random additions, renames and removals, one by one and in bulk, against a
// plain model of which signal and which first equation carry each name.
TEST(NodeNames, IndexFollowsRandomChangesOfEveryKind) {
    // A fixed seed repeats the same run with the same standard library. The distribution and
    // std::hash used below may differ between libraries, so a failing step found with one need not
    // fail with another.
    std::mt19937 random(20261215);
    // Gives a number from 0 to n - 1. n must not be 0, since n - 1 would wrap around; that is why
    // the callers test for an empty map or list first.
    auto pick = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    auto nameOf = [&](std::size_t pool) { return "s" + std::to_string(pick(pool)); };
    Node node("n");
    // Has to be updated by hand at each step that touches a signal. Equations need no such model,
    // because check derives theirs from the list.
    std::map<std::string, Variable*> signals;
    // An ASSERT that fails in here leaves just the lambda. The steps after it go on, so the first
    // failure reported is the one to look at.
    auto check = [&](std::size_t pool) {
        std::map<std::string, Equation*, std::less<>> firstEquations;
        for (std::size_t e = 0; e < node.getEquationCount(); ++e) {
            // emplace does not replace an existing entry, so the earliest equation of a name
            // stays, which is the one findEquation must return.
            firstEquations.emplace(node.getEquation(e)->getName(), node.getEquation(e));
        }
        // Asks for each name of the pool, including those nobody carries, so an entry left behind
        // after a removal is caught as well as one that is lost.
        for (std::size_t i = 0; i < pool; ++i) {
            const std::string name = "s" + std::to_string(i);
            const auto found = signals.find(name);
            ASSERT_EQ(node.findVariable(name), found == signals.end() ? nullptr : found->second) << name;
            const auto firstFound = firstEquations.find(name);
            Equation* first = firstFound == firstEquations.end() ? nullptr : firstFound->second;
            ASSERT_EQ(node.findEquation(name), first) << name;
            ASSERT_EQ(node.hasName(name), first || found != signals.end()) << name;
        }
    };
    // The node and the model carry over from the small pool to the large one. s0 to s39 belong to
    // both pools, so the later checks still cover what the first round left. Forty names make
    // clashes frequent; 3000 make the node large.
    for (const std::size_t pool : {40u, 3000u}) {
        for (int step = 0; step < 4000; ++step) {
            std::size_t action = pick(6);
            // True at steps 999, 1999, 2999 and 3999 of the large pool. Setting the action to 5
            // afterwards makes the deletion follow at once, while all 3000 names are in use.
            if (pool > 1000 && step % 1000 == 999) {
                // Enough names at once that removing them takes the bulk path,
                // each carried by a signal and an equation both.
                for (std::size_t i = 0; i < pool; ++i) {
                    const std::string name = "s" + std::to_string(i);
                    signals[name] = node.addLocal(name);
                    primitive(node, OP_IDENTITY, name, {});
                }
                action = 5;
            }
            switch (action) {
            case 0:
            case 1: {
                const std::string name = nameOf(pool);
                signals[name] = node.addLocal(name);
                break;
            }
            case 2:
                primitive(node, OP_IDENTITY, nameOf(pool), {});
                break;
            case 3:
                if (!signals.empty()) {
                    auto it = std::next(signals.begin(), static_cast<std::ptrdiff_t>(pick(signals.size())));
                    const std::string to = nameOf(pool);
                    // After a refused rename the model stays as it is, and a rename to the same
                    // name leaves nothing to move. Otherwise the pointer is copied out before
                    // erase, which invalidates the iterator.
                    if (node.renameVariable(it->second, to) && to != it->first) {
                        Variable* renamed = it->second;
                        signals.erase(it);
                        signals[to] = renamed;
                    }
                }
                break;
            case 4:
                if (node.getEquationCount() > 0) {
                    node.removeEquation(node.getEquation(pick(node.getEquationCount())));
                }
                break;
            default: {
                // A few at a time, or most of them in one sweep.
                const std::size_t modulus = pick(2) == 0 ? 50 : 2;
                const std::size_t kept = pick(modulus);
                node.deleteVariables([&](Variable& v) {
                    // If the hashes spread evenly, modulus 50 drops about 49 of 50 signals but 1
                    // of 50 equations. With modulus 2 both predicates pick the same half of the
                    // names, so those names must disappear altogether.
                    const bool drop = std::hash<std::string_view>()(v.getName()) % modulus != kept;
                    if (drop) {
                        // The model is updated inside the predicate, while the signal and its name
                        // still exist.
                        signals.erase(std::string(v.getName()));
                    }
                    return drop;
                });
                node.deleteEquations([&](Equation& e) {
                    return std::hash<std::string_view>()(e.getName()) % modulus == (kept + 1) % modulus;
                });
                break;
            }
            }
            // A check looks up the whole pool, so it runs at steps 0, 97, 194 and so on. The last
            // of these is step 3977; the check after the loop covers the rest, including the mass
            // deletion at step 3999.
            if (step % 97 == 0) {
                check(pool);
            }
        }
        check(pool);
    }
}

TEST(NodeNames, RenameRefusesATakenName) {
    Node node("n");
    Variable* a = node.addLocal("a");
    node.addLocal("b");
    // A refused rename returns false and must leave both signals under their names; it neither
    // throws nor picks another name.
    EXPECT_FALSE(node.renameVariable(a, "b"));
    EXPECT_EQ(a->getName(), "a");
    EXPECT_TRUE(node.renameVariable(a, "c"));
    EXPECT_EQ(node.findVariable("c"), a);
    EXPECT_EQ(node.findVariable("a"), nullptr);
}

// Equations may share a name. The lookup returns the one that stands first in the list, not the
// one added first, so swapping or removing equations changes the answer.
TEST(NodeFinding, EquationsByNameFollowTheOrder) {
    Node node("n");
    Equation* first = primitive(node, OP_IDENTITY, "BindingIdentity", {{"i0", "a"}, {"o", "b"}});
    Equation* other = primitive(node, OP_NOT, "Not1", {{"i0", "b"}, {"o", "c"}});
    Equation* second = primitive(node, OP_IDENTITY, "BindingIdentity", {{"i0", "c"}, {"o", "d"}});
    EXPECT_EQ(node.findEquation("BindingIdentity"), first);
    node.swapEquations(0, 2);
    EXPECT_EQ(node.getEquation(0), second);
    EXPECT_EQ(node.findEquation("BindingIdentity"), second);
    // The list closes up after a removal: the order was second, other, first, so other moves to 0
    // and first to 1.
    node.removeEquation(second);
    EXPECT_EQ(node.findEquation("BindingIdentity"), first);
    EXPECT_EQ(node.getEquation(0), other);
    EXPECT_EQ(node.getEquation(1), first);

    Variable* b = node.addLocal("b");
    Variable* z = node.addLocal("z");
    // Both remaining equations bind b, one as input and one as output; the earlier in the list is
    // returned. The bindings were made by name before the signal b was declared and still count as
    // uses.
    EXPECT_EQ(node.findEquationUsing(b), other);
    EXPECT_EQ(node.findEquationUsing(z), nullptr);
    EXPECT_EQ(node.getVariableIndex("z"), 1u);
    // An unknown name gives the number of signals, here 2, so a caller must compare the result
    // with the count before using it as an index.
    EXPECT_EQ(node.getVariableIndex("nothing"), 2u);
    node.deleteVariables([b](Variable& v) { return &v == b; });
    EXPECT_EQ(node.getVariableIndex("z"), 0u);
}

TEST(NodeFinding, CallsAndResolution) {
    Node callee("f");
    Node node("n");
    // A node without calls has nothing left to resolve. Primitive equations do not matter either:
    // once each call has its node, Add1 does not stop the last check from succeeding.
    EXPECT_TRUE(node.isResolved());
    Equation* f1 = call(node, "f", "f1", {"a"}, {"b"});
    primitive(node, OP_ADD, "Add1", {});
    Equation* f2 = call(node, "f", "f2", {"b"}, {"c"});
    call(node, "g", "g1", {}, {});
    EXPECT_TRUE(node.callsNode("f"));
    EXPECT_FALSE(node.callsNode("Add"));
    std::vector<Equation*> calls;
    node.collectCalls("f", calls);
    // The calls come in list order, and neither Add1 between them nor the call of g is picked up.
    EXPECT_EQ(calls, (std::vector<Equation*>{f1, f2}));
    EXPECT_FALSE(node.isResolved());
    for (std::size_t i = 0; i < node.getEquationCount(); ++i) {
        if (node.getEquation(i)->getOperation() == OP_NODE) {
            // g1 is given the same callee as f1 and f2, since the check needs just some node
            // behind each call. callee is declared before node and so outlives the equations that
            // point to it.
            node.getEquation(i)->setCalledNode(&callee);
        }
    }
    EXPECT_TRUE(node.isResolved());
}

TEST(NodeFinding, CallsAndIdentitiesAreCountedAsEquationsComeAndGo) {
    Node node("n");
    Equation* f1 = call(node, "f", "f1", {"a"}, {"b"});
    primitive(node, OP_IDENTITY, "Identity1", {});
    primitive(node, OP_ADD, "Add1", {});
    call(node, "g", "g1", {}, {});
    // The name Identity1 is taken, so this equation must get another one. That matters below:
    // deleting Identity1 by name has to leave one identity.
    node.addNumberedEquation(OP_IDENTITY, "Identity");
    EXPECT_EQ(node.getCallCount(), 2u);
    EXPECT_EQ(node.getIdentityCount(), 2u);
    node.removeEquation(f1);
    node.deleteEquations([](Equation& equation) { return equation.getName() == "Identity1"; });
    // Both ways of removing, singly and by predicate, must lower the counters. g1 and the numbered
    // identity are left; Add1 never counts in either.
    EXPECT_EQ(node.getCallCount(), 1u);
    EXPECT_EQ(node.getIdentityCount(), 1u);
    node.deleteEquations([](Equation&) { return true; });
    EXPECT_EQ(node.getCallCount(), 0u);
    EXPECT_EQ(node.getIdentityCount(), 0u);
}

// An equation is built for one particular node. Offering it to another must fail before the list
// or the name index is touched, so the node stays empty and the name free.
TEST(NodeEquations, ForeignEquationIsRefused) {
    Node node("n");
    Node other("other");
    EXPECT_EQ(thrownText([&] { node.addEquation(std::make_unique<Equation>(&other, OP_ADD, "Add1")); }),
              "Internal error in Node::addEquation(): Called node mismatch for node n.");
    EXPECT_EQ(node.getEquationCount(), 0u);
    EXPECT_FALSE(node.hasName("Add1"));
}

TEST(NodeEquations, SetAsideEquationsKeepTheirNotesWhenAnotherNotedOneIsDeleted) {
    // A caller keeps its unused equations aside, unlisted, for a later
    // retyping whose messages name them by what the user wrote.
    Node node("n");
    node.setSourceText(std::make_shared<const std::string>("y = a + 1; z = not a; w = 0 -> pre a;"));
    declare(node, "a", VariableKind::Input, "int");
    declare(node, "y", VariableKind::Output, "int");
    declare(node, "k", VariableKind::Local, "int");
    call(node, "f", "f1", {"a"}, {"y"});
    // Neither this equation nor the next binds "o", which makes them unused. Add1 writes k, so it
    // survives the clean-up and is there to be deleted later.
    Equation* unused = primitive(node, OP_NOT, "Not1", {{"i0", "a"}});
    Equation* unusedPre = primitive(node, OP_PRE, "Pre1", {{"i0", "a"}});
    Equation* deleted = primitive(node, OP_ADD, "Add1", {{"o", "k"}, {"i0", "a"}, {"i1", "a"}});
    // Columns count from 1 and the end lies one past the text: "not a" fills columns 16 to 20 and
    // the semicolon stands at 21. In the same way the start value 0 is column 27 alone, given as
    // 27 to 28.
    node.noteEquation(unused, 1, 16, 1, 21);
    node.noteStart(unusedPre, 1, 27, 1, 28);
    node.noteEquation(deleted, 1, 5, 1, 10);
    node.removeUnusedEquations();
    ASSERT_EQ(node.findEquation("Not1"), nullptr);
    ASSERT_EQ(node.findEquation("Pre1"), nullptr);
    node.deleteEquations([](Equation& equation) { return equation.getName() == "Add1"; });
    EXPECT_EQ(node.findEquation("Add1"), nullptr);
    // The pointers are read after their equations have left the list, so the clean-up must not
    // destroy them. Deleting Add1 must also leave the notes of the others in place.
    EXPECT_EQ(node.describeEquation(*unused), "expression 'not a' at line 1, column 16");
    EXPECT_EQ(node.describeStart(*unusedPre), "expression '0' at line 1, column 27");
}

TEST(NodeTypeTable, SlotsFollowKindThenOrder) {
    Node node("n");
    declare(node, "a", VariableKind::Input, "int");
    declare(node, "b", VariableKind::Local, "real");
    declare(node, "c", VariableKind::Output, "int");
    declare(node, "d", VariableKind::Input, "int");
    // Types are numbered in the order in which they first appear: int comes with a, real with b.
    // Within counts, position 0 holds inputs, 1 outputs and 2 locals.
    ASSERT_EQ(node.getTypeInfoCount(), 2u);
    EXPECT_TRUE(node.isTypeInfoValid());
    EXPECT_EQ(node.getTypeInfo(0).typeName, "int");
    EXPECT_EQ(node.getTypeInfo(0).counts, (std::array<int32_t, 6>{2, 1, 0, 0, 0, 0}));
    EXPECT_EQ(node.getTypeInfo(1).typeName, "real");
    EXPECT_EQ(node.getTypeInfo(1).counts, (std::array<int32_t, 6>{0, 0, 1, 0, 0, 0}));
    struct Slot {
        const char* name;
        int32_t index;
        int32_t slot;
    };
    // Slots count within one type, first by kind and then by declaration. d follows a because both
    // are inputs, and c comes third although it was declared before d.
    for (const Slot& s : {Slot{"a", 0, 0}, Slot{"d", 0, 1}, Slot{"c", 0, 2}, Slot{"b", 1, 0}}) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(node.findVariable(s.name)->getTypeIndex(), s.index);
        EXPECT_EQ(node.findVariable(s.name)->getTypeSlot(), s.slot);
    }
    EXPECT_EQ(node.countVariables("int", 0), 2);
    EXPECT_EQ(node.countVariables("int", allVariableKinds), 3);
    EXPECT_EQ(node.countVariables("bool", allVariableKinds), 0);
    // A kind number past the last one counts all kinds, just as allVariableKinds does. The
    // explicit std::size_t selects the overload that takes a table index and not a type name.
    EXPECT_EQ(node.countVariables(std::size_t{0}, 7), 3);
    // The offset of a kind is the sum of the counts before it: 2 inputs for kind 1, 2 + 1 = 3 for
    // kind 2. Past the last kind it is the whole count, and an unknown type gives 0.
    EXPECT_EQ(node.getVariableOffset("int", 1), 2);
    EXPECT_EQ(node.getVariableOffset("int", 2), 3);
    EXPECT_EQ(node.getVariableOffset(std::size_t{0}, 9), 3);
    EXPECT_EQ(node.getVariableOffset("bool", 3), 0);

    // A new type or a new signal makes the table stale until the next query.
    node.findVariable("b")->setType("int");
    EXPECT_FALSE(node.isTypeInfoValid());
    // This query rebuilds the table. With b now an int, one type is left, and b, being a local,
    // takes slot 3 behind the output c.
    EXPECT_EQ(node.getTypeInfoCount(), 1u);
    EXPECT_EQ(node.findVariable("c")->getTypeSlot(), 2);
    EXPECT_EQ(node.findVariable("b")->getTypeSlot(), 3);
}

// Both texts describe an array of three, yet they get separate entries, because the table compares
// spelling and not meaning.
TEST(NodeTypeTable, TypeTextsAreComparedWhole) {
    Node node("n");
    declare(node, "x", VariableKind::Local, "bool^3");
    declare(node, "y", VariableKind::Local, "bool^03");
    EXPECT_EQ(node.getTypeInfoCount(), 2u);

    Node empty("e");
    EXPECT_EQ(empty.getTypeInfoCount(), 0u);
    EXPECT_EQ(thrownText([&] { empty.getTypeInfo(0); }),
              "Internal error in Node::getTypeInfo(): Index out of range.");
}

// Signals are listed in the order of declaration, not grouped by kind, which is why the constant k
// stands between u and y. A signal without a given type shows as any, and the prefix opens each
// line, the title included.
TEST(NodeListing, DumpListsSignalsThenEquations) {
    Node node("Filter");
    declare(node, "u", VariableKind::Input, "real");
    declare(node, "k", VariableKind::Constant, "real");
    declare(node, "y", VariableKind::Output, "real");
    declare(node, "m", VariableKind::Local, "real");
    node.addVariable("t", VariableKind::Hidden);
    node.addAuxiliary("aux");
    primitive(node, OP_GAIN, "Gain1", {{"i0", "u"}, {"gain", "0.5"}, {"o", "m"}});
    primitive(node, OP_PRE, "Pre1", {{"i0", "m"}, {"initial", "0"}, {"o", "y"}});
    EXPECT_EQ(dumpText(node, "> "), "> Node Filter\n"
                                    ">    Input u : real\n"
                                    ">    Constant k : real\n"
                                    ">    Output y : real\n"
                                    ">    Local m : real\n"
                                    ">    Hidden t : any\n"
                                    ">    Auxiliary aux : any\n"
                                    ">    Equation Gain1: m = 0.5 * u;\n"
                                    ">    Equation Pre1: y = 0 -> pre(m);\n");
}

} // namespace
