// A sheet opened without its project keeps the instances of blocks the
// library does not know, and their wires, without showing them. Edits of the
// shown sheet must leave a file that, opened again with the project, is the
// whole sheet: no shown element takes a kept name, kept wires follow renames
// and deletions of the instances they touch, and an input keeps one wire.

#include "SchematicFixtures.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/SchematicTranslator.h"
#include "platform/MemoryClipboard.h"
#include "support/PropertyRuns.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <sstream>

using docfix::Document;
using docfix::LogCapture;
using docfix::written;

namespace {

/// Opened without its project: U1 (block Mystery) and its wires k and m are kept.
constexpr const char* sheet = R"(<schematic name="Sheet" width="640" height="480">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="Gain1" block="Gain" x="128" y="96"/>
   <binstance name="Add1" block="Add" x="240" y="104"/>
   <connection name="g" port1="Gain1.o" port2="Add1.i0"/>
   <binstance name="U1" block="Mystery" x="300" y="200"/>
   <connection name="k" port1="U1.o" port2="Gain1.i"/>
   <connection name="m" port1="Add1.o" port2="U1.i"/>
</schematic>)";

constexpr const char* keptWireK = R"(<connection name="k" port1="U1.o" port2="Gain1.i"/>)";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

/// Saved, then opened with the project: "" when the sheet is whole.
std::string missingWithProject(const Schematic& doc) {
    static const std::unique_ptr<Library> project = docfix::makeProjectLibrary();
    static const Options options = docfix::quietOptions();
    return docfix::missingWhenReopened(written(doc), *project, options);
}

/// Pastes the elements as the editor's Paste does.
void paste(Schematic& doc, const std::string& elements) {
    Clipboard clipboard(std::make_unique<MemoryClipboardStore>());
    clipboard.putText(CLIPBOARD_SCHEMATIC, "<schematic partial=\"true\">\n" + elements + "</schematic>\n");
    doc.paste(clipboard);
}

} // namespace

TEST(KeptNames, AreTakenForEveryRenamePasteAndNewElement) {
    struct Case {
        const char* what;
        std::function<void(Schematic&)> edit;
        const char* name; ///< the name the edit gave instead of a kept one
    };
    const Case cases[] = {
        {"instance renamed like the kept instance",
         [](Schematic& doc) { doc.rename(doc.findBlockInstance("Gain1"), "U1"); }, "U2"},
        {"instance renamed like a kept wire",
         [](Schematic& doc) { doc.setText(doc.findBlockInstance("Add1"), "k"); }, "k1"},
        {"wire renamed like the kept instance",
         [](Schematic& doc) { doc.rename(doc.findConnection("g"), "U1"); }, "U2"},
        {"wire renamed like a kept wire of another net",
         [](Schematic& doc) { doc.rename(doc.findConnection("g"), "m"); }, "m1"},
        {"new instance",
         [](Schematic& doc) {
             doc.addBlock(std::make_unique<BlockInstance>(doc.makeUniqueName("U1", false),
                                                          doc.getLibrary().findBlock("Add"), 400, 300));
         },
         "U2"},
        // A wire that leaves Add1.o, where the kept wire m starts, is a wire
        // of m's net: it bears m, as it would shown.
        {"new wire",
         [](Schematic& doc) {
             doc.addConnection(std::make_unique<Connection>(doc.makeUniqueName("k", false),
                                                            doc.findBlockInstance("Add1")->findPort("o"),
                                                            doc.findBlockInstance("Add1")->findPort("i1")));
         },
         "m"},
        {"pasted instance and its wire",
         [](Schematic& doc) {
             paste(doc, R"(<binstance name="U1" block="Add" x="400" y="300"/>
<connection name="p" port1="U1.o" port2="Add1.i1"/>
)");
             ASSERT_EQ(doc.findConnection("p")->getPort1()->getInstance(), doc.findBlockInstance("U2"));
         },
         "U2"},
        {"pasted wire named like a kept wire of another net",
         [](Schematic& doc) {
             paste(doc, R"(<connection name="k" port1="Add1.o" port2="Add1.i1"/>
)");
         },
         "m"},
        // The second wire joins the first one's net to Gain1.i, where the
        // kept wire k ends, until it is dropped: Gain1.i has a driver.
        {"pasted wire named like the kept wire of a net a dropped pasted wire joined",
         [](Schematic& doc) {
             paste(doc, R"(<connection name="k" port1="Add1.o" port2="Add1.i1"/>
<connection name="z" port1="Add1.o" port2="Gain1.i"/>
)");
             ASSERT_EQ(doc.getConnections().size(), 2u);
         },
         "m"},
        {"wire of the kept wire's net cut off from it",
         [](Schematic& doc) {
             paste(doc, R"(<binstance name="b1" block="Bus" x="400" y="100"/>
<binstance name="b2" block="Bus" x="400" y="200"/>
<connection name="m" port1="Add1.o" port2="b1.io"/>
<connection name="m" port1="b1.io" port2="b2.io"/>
)");
             ASSERT_EQ(doc.getConnections().size(), 3u);
             ASSERT_EQ(doc.getConnections()[2]->getName(), "m");
             doc.clearSelection();
             doc.getConnections()[1]->setSelected(true);
             doc.deleteSelection();
         },
         "m1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc(sheet);
        c.edit(*doc);
        EXPECT_TRUE(doc->hasElementNamed(c.name));
        for (const char* kept : {"U1", "k", "m"}) {
            EXPECT_EQ(doc->findBlockInstance(kept), nullptr) << kept;
            if (std::string(kept) != c.name) {
                EXPECT_EQ(doc->findConnection(kept), nullptr) << kept;
            }
        }
        EXPECT_EQ(doc->getKeptElementCount(), 3u);
        // Saved and opened again, without the project and with it.
        EXPECT_EQ(docfix::reopened(*doc, doc.options), written(*doc));
        EXPECT_EQ(missingWithProject(*doc), "") << written(*doc);
    }
}

TEST(KeptNames, AWireOfTheKeptWiresOwnNetSharesItsName) {
    // The pasted wire leaves Add1.o, where the kept wire m starts: one net, one name.
    Document doc(sheet);
    paste(*doc, R"(<connection name="m" port1="Add1.o" port2="Add1.i1"/>
)");
    ASSERT_NE(doc->findConnection("m"), nullptr);
    EXPECT_EQ(doc->findConnection("m")->getPort2()->getName(), "i1");
    EXPECT_EQ(missingWithProject(*doc), "");
}

/// Kept wires of shown nets, named as in the file: `in` of the input's net,
/// `g` of the net that leaves Add, and `U1_o_` into Add.
constexpr const char* netsSheet = R"(<schematic name="S" width="640" height="480">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="in" block="IntInput" x="32" y="104"/>
   <binstance name="Add" block="Add" x="240" y="104"/>
   <binstance name="s" block="Sink" x="400" y="96"/>
   <connection name="in" port1="in.o" port2="Add.i1"/>
   <connection name="g" port1="Add.o" port2="s.top"/>
   <binstance name="U1" block="Mystery" x="100" y="300"/>
   <binstance name="U2" block="Mystery" x="400" y="300"/>
   <connection name="in" port1="in.o" port2="U1.i"/>
   <connection name="U1_o_" port1="U1.o" port2="Add.i0"/>
   <connection name="g" port1="Add.o" port2="U2.i"/>
</schematic>)";

TEST(KeptNames, AreTheirNetsOwnAndNothingElseRenamesWhatTheyName) {
    struct Case {
        const char* what;
        std::function<void(Schematic&)> edit; ///< leaves the sheet as it was
    };
    const Case cases[] = {
        // What a compile does to an open sheet when a block changes.
        {"rebuilt from its own text", [](Schematic& doc) { doc.reload(); }},
        {"net renamed and back",
         [](Schematic& doc) {
             doc.rename(doc.findConnection("g"), "h");
             ASSERT_NE(doc.findConnection("h"), nullptr);
             doc.setText(doc.findConnection("h"), "g");
         }},
        {"input renamed and back",
         [](Schematic& doc) {
             doc.rename(doc.findBlockInstance("in"), "inp");
             ASSERT_NE(doc.findBlockInstance("inp"), nullptr);
             EXPECT_EQ(doc.nameForRename(*doc.findBlockInstance("inp"), "in"), "in");
             doc.rename(doc.findBlockInstance("inp"), "in");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc(netsSheet);
        const std::string before = written(*doc);
        c.edit(*doc);
        EXPECT_EQ(written(*doc), before);
        EXPECT_EQ(missingWithProject(*doc), "");
    }
    // Another net, an instance, or the element itself still takes a number.
    Document doc(netsSheet);
    EXPECT_EQ(doc->nameForRename(*doc->findBlockInstance("in"), "in "), "in1");
    EXPECT_EQ(doc->nameForRename(*doc->findConnection("in"), "g"), "g1");
    EXPECT_EQ(doc->nameForRename(*doc->findBlockInstance("s"), "g"), "g1");
    EXPECT_EQ(doc->nameForRename(*doc->findBlockInstance("s"), "in"), "in1");
}

TEST(KeptWires, FollowRenamesOfTheInstancesAndPortsTheyTouch) {
    Document doc(sheet);
    const std::string before = written(*doc);
    doc->rename(doc->findBlockInstance("Gain1"), "G");
    const std::string after = written(*doc);
    EXPECT_TRUE(contains(after, R"(<connection name="k" port1="U1.o" port2="G.i"/>)")) << after;
    EXPECT_EQ(missingWithProject(*doc), "");
    doc->undo();
    EXPECT_EQ(written(*doc), before);
    doc->redo();
    EXPECT_EQ(written(*doc), after);

    // A port renamed in the library (the shell renames the block's port
    // first, then tells every document).
    doc->portRenamed("Gain", "i", "x");
    EXPECT_TRUE(contains(written(*doc), R"(<connection name="k" port1="U1.o" port2="G.x"/>)"));
    EXPECT_FALSE(doc->canUndo());
    // Kept instances of a block the library learnt later follow its renames too.
    doc->portRenamed("Mystery", "o", "out");
    doc->blockRenamed("Mystery", "Enigma");
    EXPECT_TRUE(contains(written(*doc), R"(<binstance name="U1" block="Enigma" x="300" y="200"/>)"));
    EXPECT_TRUE(contains(written(*doc), R"(<connection name="k" port1="U1.out" port2="G.x"/>)"));
}

TEST(KeptWires, GoWithADeletedInstanceAndComeBackWithUndo) {
    Document doc(sheet);
    const std::string before = written(*doc);
    doc->findBlockInstance("Gain1")->setSelected(true);
    doc->deleteSelection();
    const std::string after = written(*doc);
    EXPECT_FALSE(contains(after, "name=\"k\"")) << after;
    EXPECT_TRUE(contains(after, R"(<connection name="m" port1="Add1.o" port2="U1.i"/>)"));
    EXPECT_EQ(doc->getKeptElementCount(), 2u);
    EXPECT_EQ(missingWithProject(*doc), "");
    // The name k is free again.
    EXPECT_EQ(doc->makeUniqueName("k", false), "k");
    doc->undo();
    EXPECT_EQ(written(*doc), before);
    EXPECT_EQ(doc->makeUniqueName("k", false), "k1");
    doc->redo();
    EXPECT_EQ(written(*doc), after);
}

TEST(KeptWires, DriveTheirInputLikeAnyWire) {
    // A new wire into Gain1.i replaces the kept wire k, as it would replace a shown one.
    {
        Document doc(sheet);
        const std::string before = written(*doc);
        doc->addConnection(std::make_unique<Connection>("n", doc->findBlockInstance("Add1")->findPort("o"),
                                                        doc->findBlockInstance("Gain1")->findPort("i")));
        EXPECT_FALSE(contains(written(*doc), keptWireK));
        EXPECT_EQ(missingWithProject(*doc), "");
        doc->undo();
        EXPECT_EQ(written(*doc), before);
    }
    // A pasted wire into it is dropped with a note.
    {
        Document doc(sheet);
        LogCapture log;
        paste(*doc, R"(<connection name="n" port1="Add1.o" port2="Gain1.i"/>
)");
        EXPECT_EQ(doc->getConnections().size(), 1u);
        EXPECT_EQ(log.lines,
                  std::vector<std::string>{R"(NTE /p/sheet.tvs: Removed pasted connection from )"
                                           R"("Add1.o" to "Gain1.i": the input is already connected.)"});
    }
    // Automatic Value blocks leave it alone, and keep a Value block whose only wire is kept.
    {
        std::string text = sheet;
        text.replace(text.find(R"(autovalue="false")"), 17, R"(autovalue="true")");
        const std::string m = R"(<connection name="m" port1="Add1.o" port2="U1.i"/>)";
        text.replace(text.find(m), m.size(), R"(<binstance name="Value1" block="Value" x="16" y="300"/>
   <connection name="v" port1="Value1.o" port2="U1.i"/>)");
        Document doc(text);
        ASSERT_NE(doc->findBlockInstance("Value1"), nullptr);
        // Add1.i1 alone is unwired.
        ASSERT_NE(doc->findBlockInstance("Value2"), nullptr);
        EXPECT_EQ(doc->findBlockInstance("Value2")->getFirstPort(),
                  doc->findConnection("Value2_o_1")->getPort1());
        EXPECT_EQ(doc->findConnection("Value2_o_1")->getPort2()->getName(), "i1");
        EXPECT_EQ(doc->getInstances().size(), 4u);
    }
}

TEST(KeptWires, DriveTheInputAnEditMovedThemTo) {
    // Each edit moves the end of k from Gain1.i: the input it names now is
    // the connected one, and a name it no longer names is free.
    struct Case {
        const char* what;
        std::function<void(Schematic&)> edit;
        const char* input; ///< where k ends after the edit
        const char* freed; ///< a name free after the edit, or null
    };
    const Case cases[] = {
        {"instance renamed", [](Schematic& doc) { doc.rename(doc.findBlockInstance("Gain1"), "G"); }, "G.i",
         "Gain1"},
        {"port renamed", [](Schematic& doc) { doc.portRenamed("Gain", "i", "x"); }, "Gain1.x", nullptr},
        {"instance renamed, undone and redone",
         [](Schematic& doc) {
             doc.rename(doc.findBlockInstance("Gain1"), "G");
             doc.undo();
             doc.redo();
         },
         "G.i", "Gain1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc(sheet);
        c.edit(*doc);
        ASSERT_TRUE(contains(written(*doc), std::string("port2=\"") + c.input + "\"/>"));
        paste(*doc, std::string("<connection name=\"n\" port1=\"Add1.o\" port2=\"") + c.input + "\"/>\n");
        EXPECT_EQ(doc->getConnections().size(), 1u);
        if (c.freed != nullptr) {
            EXPECT_EQ(doc->makeUniqueName(c.freed, false), c.freed);
        }
    }
}

TEST(SchematicPaste, ADroppedInstanceTakesItsWiresWithIt) {
    // The project of this sheet has no block Mystery, but an instance U1 of its own.
    Document doc(R"(<schematic name="Sheet">
   <binstance name="U1" block="Add" x="100" y="100"/>
   <binstance name="own" block="Add" x="100" y="200"/>
</schematic>)");
    LogCapture log;
    paste(*doc, R"(<binstance name="U1" block="Mystery" x="300" y="200"/>
<binstance name="Gain1" block="Gain" x="128" y="96"/>
<connection name="k" port1="U1.o" port2="Gain1.i"/>
<connection name="j" port1="Gain1.o" port2="U1.i"/>
<connection name="h" port1="own.o" port2="own.i1"/>
)");
    // Only h, whose ends were not copied, reaches the sheet's own instance.
    ASSERT_EQ(doc->getConnections().size(), 1u);
    EXPECT_EQ(doc->getConnections()[0]->getName(), "h");
    EXPECT_FALSE(doc->isInstanceConnected(doc->findBlockInstance("U1")));
    const std::vector<std::string> expected = {
        R"(NTE /p/sheet.tvs: Removed instance of unknown block "Mystery".)",
        R"(NTE /p/sheet.tvs: Removed connection to unknown block instance "U1".)",
        R"(NTE /p/sheet.tvs: Removed connection to unknown block instance "U1".)",
    };
    EXPECT_EQ(log.lines, expected);
}

TEST(KeptElements, AreSavedAsTheSheetWouldSaveThemShown) {
    // U1 (block Mystery) sits between shown elements: Add1 feeds it and Gain2
    // on one net, and it feeds the output. The sheet is laid out as the
    // program writes it.
    const char* const text = R"(<schematic name="Sheet" width="640" height="480">
   <editor gridsize="16" alignports="true" autovalue="false"/>
   <binstance name="in" block="Input" x="32" y="200"/>
   <binstance name="Add1" block="Add" x="128" y="192"/>
   <binstance name="Gain2" block="Gain" x="240" y="300"/>
   <binstance name="U1" block="Mystery" x="240" y="192"/>
   <binstance name="out" block="Output" x="384" y="200"/>
   <connection name="in" port1="in.o" port2="Add1.i0"/>
   <connection name="a" port1="Add1.o" port2="U1.i"/>
   <connection name="a" port1="Add1.o" port2="Gain2.i"/>
   <connection name="out" port1="U1.o" port2="out.i"/>
</schematic>)";
    const std::unique_ptr<Library> project = docfix::makeProjectLibrary();
    const Options options = docfix::quietOptions();
    const auto laidOut = [&](const std::string& xml, Library& library) {
        return written(Schematic("/p/sheet.tvs", library, options, *parseXmlElement(xml)));
    };
    const std::string sheetText = laidOut(text, *project);
    const auto select = [](Schematic& doc, const char* name) {
        doc.clearSelection();
        doc.findBlockInstance(name)->setSelected(true);
    };
    const auto move = [&](const char* name, int32_t dx, int32_t dy) {
        return [=](Schematic& doc) {
            select(doc, name);
            doc.moveSelection(dx, dy);
            doc.endGesture();
            doc.clearSelection();
        };
    };
    struct Case {
        const char* what;
        std::function<void(Schematic&)> edit;
    };
    const Case cases[] = {
        {"nothing", [](Schematic&) {}},
        {"the block its wire starts at moved", move("Add1", 16, 48)},
        {"the output its wire ends at moved off its port", move("out", 0, 64)},
        {"the output renamed", [](Schematic& doc) { doc.rename(doc.findBlockInstance("out"), "res"); }},
        {"the net it shares renamed", [](Schematic& doc) { doc.rename(doc.findConnection("a"), "b"); }},
        {"a block before it deleted",
         [&](Schematic& doc) {
             select(doc, "Gain2");
             doc.deleteSelection();
         }},
        // Each edit below starts from what the one before left.
        {"the block its wire starts at moved, and moved back",
         [&](Schematic& doc) {
             move("Add1", 16, 48)(doc);
             move("Add1", -16, -48)(doc);
         }},
        {"the net it shares renamed, and renamed back",
         [](Schematic& doc) {
             doc.rename(doc.findConnection("a"), "b");
             doc.rename(doc.findConnection("b"), "a");
         }},
        {"the block its wire starts at deleted, then the output renamed and moved",
         [&](Schematic& doc) {
             select(doc, "Add1");
             doc.deleteSelection();
             doc.rename(doc.findBlockInstance("out"), "res");
             move("res", 0, 32)(doc);
         }},
        {"the net it shares joined to the input's and cut off again, alone",
         [&](Schematic& doc) {
             select(doc, "Gain2");
             doc.deleteSelection();
             auto joining = std::make_unique<Connection>("w", doc.findBlockInstance("in")->findPort("o"),
                                                         doc.findBlockInstance("Add1")->findPort("o"));
             Connection* joined = joining.get();
             doc.addConnection(std::move(joining));
             doc.clearSelection();
             joined->setSelected(true);
             doc.deleteSelection();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Schematic shown("/p/sheet.tvs", *project, options, *parseXmlElement(sheetText));
        Document hidden(sheetText);
        ASSERT_EQ(hidden->getKeptElementCount(), 3u);
        c.edit(shown);
        c.edit(*hidden);
        // Saved with U1 hidden, the file is the one saved with U1 shown, and
        // read with the project it stays so.
        const std::string saved = written(*hidden);
        EXPECT_EQ(saved, written(shown));
        EXPECT_EQ(laidOut(saved, *project), saved);
    }
}

TEST(KeptElements, PassTheNameTheyBearOnAsTheyWouldShown) {
    // The kept wire g (Gain1.o -> U1.i) stands between the bus wires and the
    // wire b1.io -> Gain1.o. Shown, each wire passes its name on to the
    // wires after it at its ports: the bus to the last wire, and then the
    // kept wire, which took g at Gain1.o, passes g on to it.
    const char* const text = R"(<schematic name="Sheet" width="640" height="480">
   <editor gridsize="16" alignports="true" autovalue="false"/>
   <binstance name="Gain1" block="Gain" x="128" y="96"/>
   <binstance name="Add1" block="Add" x="240" y="96"/>
   <binstance name="b1" block="Bus" x="400" y="200"/>
   <binstance name="b2" block="Bus" x="320" y="300"/>
   <binstance name="U1" block="Mystery" x="300" y="400"/>
   <connection name="g" port1="Gain1.o" port2="Add1.i0"/>
   <connection name="bus" port1="b1.io" port2="b2.io"/>
   <connection name="g" port1="Gain1.o" port2="U1.i"/>
   <connection name="bus" port1="b1.io" port2="Gain1.o"/>
</schematic>)";
    const std::unique_ptr<Library> project = docfix::makeProjectLibrary();
    const Options options = docfix::quietOptions();
    const std::string shown = written(Schematic("/p/sheet.tvs", *project, options, *parseXmlElement(text)));
    ASSERT_NE(shown.find(R"(<connection name="g" port1="b1.io" port2="Gain1.o")"), std::string::npos) << shown;
    Document hidden(shown);
    ASSERT_EQ(hidden->getKeptElementCount(), 2u);
    EXPECT_EQ(written(*hidden), shown);
    // A rename of the net reaches the wire after the kept one as well.
    hidden->rename(hidden->findConnection("g"), "h");
    const std::string renamed = written(*hidden);
    EXPECT_EQ(written(Schematic("/p/sheet.tvs", *project, options, *parseXmlElement(renamed))), renamed);
    EXPECT_NE(renamed.find(R"(<connection name="h" port1="b1.io" port2="Gain1.o")"), std::string::npos)
        << renamed;
}

namespace {

/// The project's library with block Mystery's input "i" and its constant
/// "c" as `inputLine` and `constantLine` give them: the block as another
/// version of its file defines it.
std::unique_ptr<Library> libraryWithMysteryInput(const std::string& inputLine,
                                                 const std::string& constantLine = "") {
    std::string text = docfix::libraryXml;
    text.insert(text.rfind("</quentafile>"),
                R"(<block name="Mystery" folder="Primitive\" width="32" height="32">
   <resize constrainprop="false" allow="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="32"/>
)" + inputLine + R"(   <port name="o" type="int" x="32" y="16" kind="output" dir="right"/>
)" + constantLine + R"(</block>
)");
    auto library = std::make_unique<Library>();
    library->loadPrimitives(*parseXmlElement(text));
    return library;
}

constexpr const char* mysteryInput = R"(   <port name="i" type="int" x="0" y="16" kind="input" dir="left"/>
)";
constexpr const char* mysteryInputRenamed = R"(   <port name="x" type="int" x="0" y="16" kind="input" dir="left"/>
)";
constexpr const char* mysteryConstant = R"(   <constant name="c" value="1" show="true" x="16" y="8"/>
)";
constexpr const char* mysteryConstantRenamed = R"(   <constant name="d" value="1" show="true" x="16" y="8"/>
)";

/// A block of the random sheets, with its ports.
struct SheetKind {
    const char* block;
    std::vector<const char*> inputs;
    std::vector<const char*> outputs;
};

/// Every "instance.port" of the placed instances, outputs and inputs apart.
void collectEnds(const std::vector<std::pair<std::string, const SheetKind*>>& placed,
                 std::vector<std::string>& outputs, std::vector<std::string>& inputs) {
    for (const auto& [name, kind] : placed) {
        for (const char* port : kind->outputs) {
            outputs.push_back(name + "." + port);
        }
        for (const char* port : kind->inputs) {
            inputs.push_back(name + "." + port);
        }
    }
}

/// A random sheet of Mystery, Gain and Add instances, some with their port
/// instances stored (moved off the block's places) and their constants
/// given values (Mystery's "c", Gain's "k", and one no block has), wired
/// output to input.
std::string randomSheet(std::mt19937& random) {
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    using Kind = SheetKind;
    const Kind kinds[] = {{"Mystery", {"i"}, {"o"}}, {"Gain", {"i"}, {"o"}}, {"Add", {"i0", "i1"}, {"o"}}};
    std::ostringstream xml;
    xml << R"(<schematic name="Sheet" width="2000" height="2000">)"
        << R"(<editor gridsize="16" alignports="false" autovalue="false"/>)";
    const size_t count = 2 + pick(5);
    std::vector<std::pair<std::string, const Kind*>> placed;
    for (size_t n = 0; n < count; ++n) {
        const Kind& kind = kinds[n == 0 ? 0 : pick(std::size(kinds))];
        const std::string name = "b" + std::to_string(n);
        xml << "<binstance name=\"" << name << "\" block=\"" << kind.block << "\" x=\"" << 96 * n << "\" y=\""
            << 64 * pick(8) << "\">";
        if (pick(3) == 0) {
            int y = 4;
            for (const auto* ports : {&kind.inputs, &kind.outputs}) {
                for (const char* port : *ports) {
                    xml << "<pinstance name=\"" << port << "\" port=\"" << port << "\" x=\""
                        << (ports == &kind.inputs ? 0 : 32) << "\" y=\"" << y << "\"/>";
                    y += 12;
                }
            }
        }
        // Constants in either order around one that no version of the block has.
        std::vector<std::string> constants;
        if (pick(2) == 0) {
            constants.push_back(std::string("<constant name=\"") +
                                (kind.block == kinds[1].block ? "k" : "c") + "\" value=\"" +
                                std::to_string(pick(100)) + "\" show=\"true\" x=\"4\" y=\"4\"/>");
        }
        if (pick(4) == 0) {
            constants.push_back("<constant name=\"z\" value=\"" + std::to_string(pick(100)) + "\"/>");
        }
        std::shuffle(constants.begin(), constants.end(), random);
        for (const std::string& constant : constants) {
            xml << constant;
        }
        xml << "</binstance>";
        placed.emplace_back(name, &kind);
    }
    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
    collectEnds(placed, outputs, inputs);
    std::shuffle(inputs.begin(), inputs.end(), random);
    for (size_t w = 0; w < inputs.size() && pick(4) != 0; ++w) {
        xml << "<connection name=\"c" << w << "\" port1=\"" << outputs[pick(outputs.size())] << "\" port2=\""
            << inputs[w] << "\"/>";
    }
    xml << "</schematic>";
    return xml.str();
}

} // namespace

// A file read while its blocks lack a port or a constant (removed, or
// renamed in the block's file) keeps what it holds of that port and the
// constant's value: read and written it is the same text, edits treat the
// kept wires as the shown sheet treats its own, and the port's and the
// constant's return shows them. QUENTA_LONG_PROPERTY=N runs N sheets,
// QUENTA_PROPERTY_SEED=S starts at S.
TEST(KeptPorts, AreWrittenBackFollowEditsAndShowWhenThePortReturns) {
    const Options options = docfix::quietOptions();
    const std::unique_ptr<Library> project = libraryWithMysteryInput(mysteryInput, mysteryConstant);
    const std::unique_ptr<Library> removed = libraryWithMysteryInput("");
    const auto read = [&](const std::string& text, Library& library) {
        return std::make_unique<Schematic>("/p/sheet.tvs", library, options, *parseXmlElement(text));
    };
    struct Edit {
        const char* what;
        std::function<void(Schematic&)> apply;
    };
    const Edit edits[] = {
        {"nothing", [](Schematic&) {}},
        {"the Mystery instance renamed", [](Schematic& doc) { doc.rename(doc.findBlockInstance("b0"), "r"); }},
        {"the Mystery instance deleted",
         [](Schematic& doc) {
             doc.findBlockInstance("b0")->setSelected(true);
             doc.deleteSelection();
         }},
        {"another instance renamed", [](Schematic& doc) { doc.rename(doc.findBlockInstance("b1"), "b0x"); }},
    };
    const int rounds = property_runs::sequences(60);
    size_t keptSeen = 0;
    size_t keptConstantsSeen = 0;
    const auto keptConstants = [](const Schematic& doc) {
        size_t count = 0;
        for (const auto& instance : doc.getInstances()) {
            count += instance->getKeptConstantNames().size();
        }
        return count;
    };
    for (int round = 0; round < rounds; ++round) {
        const uint32_t seed = property_runs::firstSeed() + static_cast<uint32_t>(round);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // As this program writes it with the whole project.
        const std::string text = written(*read(randomSheet(random), *project));
        LogCapture log;

        const std::unique_ptr<Schematic> lacking = read(text, *removed);
        keptSeen += lacking->getKeptElementCount();
        ASSERT_EQ(written(*lacking), text);
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.what);
            const std::unique_ptr<Schematic> shown = read(text, *project);
            const std::unique_ptr<Schematic> hidden = read(text, *removed);
            edit.apply(*shown);
            edit.apply(*hidden);
            const std::string saved = written(*hidden);
            ASSERT_EQ(saved, written(*shown));
            ASSERT_EQ(written(*read(saved, *project)), saved);
            if (hidden->canUndo()) {
                hidden->undo();
                ASSERT_EQ(written(*hidden), text);
            }
        }

        // The block's file renamed the port and the constant; renamed back,
        // the sheet is the sheet drawn with them, and no value was lost.
        const std::unique_ptr<Library> renamed =
            libraryWithMysteryInput(mysteryInputRenamed, mysteryConstantRenamed);
        const std::unique_ptr<Schematic> doc = read(text, *renamed);
        keptConstantsSeen += keptConstants(*doc);
        std::shared_ptr<Block> mystery = renamed->findBlock("Mystery");
        mystery->findPort("x")->setName("i");
        doc->portRenamed("Mystery", "x", "i");
        mystery->getConstants().front() = std::make_unique<Constant>("c", "1", "", true, 16, 8);
        if (doc->hasKeptToShow()) {
            doc->reload();
        }
        EXPECT_FALSE(doc->hasKeptToShow());
        EXPECT_EQ(doc->getKeptElementCount(), 0u);
        ASSERT_EQ(written(*doc), text);
        // Each value the file gave is the one shown, once the tab follows
        // the changed block as an open tab does.
        doc->reload();
        ASSERT_EQ(written(*doc), text);
        const std::unique_ptr<Schematic> whole = read(text, *project);
        for (const auto& instance : whole->getInstances()) {
            for (const auto& constant : instance->getConstants()) {
                ASSERT_EQ(doc->findBlockInstance(instance->getName())
                              ->findConstant(constant->getName())
                              ->getValue(),
                          constant->getValue());
            }
        }
    }
    EXPECT_GT(keptSeen, 0u);
    EXPECT_GT(keptConstantsSeen, 0u);
}

// A record written by hand with what the port instance shown leaves out (a
// wire end on its pin, a number written otherwise) saves as the sheet shown
// saves it, and reads back so.
TEST(KeptPorts, AHandWrittenRecordSavesAsTheSheetShown) {
    const Options options = docfix::quietOptions();
    const std::unique_ptr<Library> project = libraryWithMysteryInput(mysteryInput);
    const std::unique_ptr<Library> removed = libraryWithMysteryInput("");
    const char* const records[] = {
        R"(x="0" y="12" conx="0" cony="12")",
        R"(x="0" y="12" conx="0" cony="20")",
        R"(x="0" y="12" conx="-8")",
        R"(x="00" y="+12" cony="012")",
        R"(y="12" conx="0")",
    };
    for (const char* record : records) {
        SCOPED_TRACE(record);
        const std::string text = std::string(R"(<schematic name="Sheet" width="640" height="480">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="m" block="Mystery" x="96" y="96">
      <pinstance name="i" port="i" )") + record + R"(/>
      <pinstance name="o" port="o" x="32" y="16"/>
   </binstance>
</schematic>
)";
        const auto read = [&](const std::string& sheet, Library& library) {
            return std::make_unique<Schematic>("/p/sheet.tvs", library, options, *parseXmlElement(sheet));
        };
        LogCapture log;
        const std::string shown = written(*read(text, *project));
        const std::unique_ptr<Schematic> hidden = read(text, *removed);
        ASSERT_EQ(hidden->findBlockInstance("m")->getKeptPortNames().size(), 1u);
        const std::string saved = written(*hidden);
        EXPECT_EQ(saved, shown);
        EXPECT_EQ(written(*read(saved, *removed)), saved);
        EXPECT_EQ(written(*read(saved, *project)), shown);
    }
}

TEST(KeptPorts, AreNotedWhenFirstKeptAndAPasteStillDropsThem) {
    // Gain1 stores a port instance of "gone" and has a wire to it.
    const char* const text = R"(<schematic name="Sheet" width="640" height="480">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="Gain1" block="Gain" x="128" y="96">
      <pinstance name="gone" port="gone" x="0" y="24"/>
      <pinstance name="i" port="i" x="0" y="16"/>
      <pinstance name="o" port="o" x="32" y="16"/>
   </binstance>
   <binstance name="Add1" block="Add" x="240" y="104"/>
   <connection name="w" port1="Add1.o" port2="Gain1.gone"/>
</schematic>)";
    LogCapture log;
    Document doc(text);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{R"(NTE /p/sheet.tvs: Port instance "Gain1.gone" of a port block "Gain" )"
                                        R"(lacks is not shown; it is kept and saved unchanged.)",
                                        R"(NTE /p/sheet.tvs: Connection "w" to unknown port "Gain1.gone" is )"
                                        R"(not shown; it is kept and saved unchanged.)"}));
    EXPECT_EQ(doc->getConnections().size(), 0u);
    EXPECT_EQ(doc->getKeptElementCount(), 1u);
    // Compiled, the wire is the error it is, named as drawn.
    CompilerMessages messages;
    SchematicTranslator(messages).translate(*parseXmlElement(doc->getCompileText()), "/p/sheet.tvs");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.get(0)->text, "Block Gain has no port gone for connection w of instance Gain1.");
    // Undo and reload read what they kept without a word.
    log.lines.clear();
    doc->reload();
    doc->rename(doc->findBlockInstance("Add1"), "A");
    doc->undo();
    EXPECT_TRUE(log.lines.empty());

    // Pasted, the same text drops both, as before.
    Document target;
    paste(*target, std::string(text).substr(std::string(text).find("   <binstance")));
    EXPECT_EQ(target->getKeptElementCount(), 0u);
    EXPECT_EQ(target->findBlockInstance("Gain1")->getKeptPortNames(), std::vector<std::string>{});
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                        R"(NTE /p/sheet.tvs: Removed connection to unknown port "Gain1.gone".)"),
              log.lines.end());
}

namespace {

/// The project's library (`docfix::makeProjectLibrary`) with one line of its
/// text left out: a block that lacks a port, as another version of its file
/// defines it.
std::unique_ptr<Library> projectLibraryWithout(const std::string& line) {
    std::string text = docfix::libraryXml;
    text.insert(text.rfind("</quentafile>"), R"(<block name="Mystery" folder="Primitive\" width="32" height="32">
   <resize constrainprop="false" allow="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="32"/>
   <port name="i" type="int" x="0" y="16" kind="input" dir="left"/>
   <port name="o" type="int" x="32" y="16" kind="output" dir="right"/>
</block>
)");
    if (!line.empty()) {
        const size_t at = text.find(line);
        if (at == std::string::npos) {
            throw std::logic_error("no such line: " + line);
        }
        text.erase(at, line.size());
    }
    auto library = std::make_unique<Library>();
    library->loadPrimitives(*parseXmlElement(text));
    return library;
}

constexpr const char* mysteryBlock = R"(<block name="Mystery")";
constexpr const char* mysteryInputLine = R"(   <port name="i" type="int" x="0" y="16" kind="input" dir="left"/>
)";
constexpr const char* addInputLine = R"(   <port name="i1" type="int" x="0" y="24" kind="input" dir="left"/>
)";

/// The edits a user makes on the shown part of a sheet, by the names of what they touch.
namespace edits {

void move(Schematic& doc, const std::string& name, int32_t dx, int32_t dy) {
    doc.clearSelection();
    doc.findBlockInstance(name)->setSelected(true);
    doc.moveSelection(dx, dy);
    doc.endGesture();
    doc.clearSelection();
}

/// The size box of the instance dragged to (right, bottom), one gesture.
void resize(Schematic& doc, const std::string& name, int32_t right, int32_t bottom) {
    doc.resizeBlock(doc.findBlockInstance(name), right, bottom);
    doc.endGesture();
}

/// A wire drawn from "instance.port" to "instance.port", named as the editor names it.
void wire(Schematic& doc, const std::string& from, const std::string& to) {
    const auto port = [&doc](const std::string& reference) {
        const size_t dot = reference.find('.');
        return doc.findBlockInstance(reference.substr(0, dot))->findPort(reference.substr(dot + 1));
    };
    PortInstance* start = port(from);
    const std::string name = doc.makeUniqueName(start->getDefaultConnectionName(), false);
    doc.addConnection(std::make_unique<Connection>(name, start, port(to)));
}

} // namespace edits

} // namespace

// Each case is a sheet as the program writes it with the whole project, read
// again while a block is unknown or lacks a port, and edited: the file saved
// is the one the same edits give the sheet shown, and undoing them gives the
// file back.
TEST(KeptElements, EditAndOpenAsTheSheetShown) {
    const Options options = docfix::quietOptions();
    const std::unique_ptr<Library> project = projectLibraryWithout("");
    const std::unique_ptr<Library> unknownMystery = docfix::makeLibrary();
    const std::unique_ptr<Library> mysteryLacksInput = projectLibraryWithout(mysteryInputLine);
    const std::unique_ptr<Library> addLacksInput = projectLibraryWithout(addInputLine);
    const auto read = [&](const std::string& text, Library& library) {
        return std::make_unique<Schematic>("/p/sheet.tvs", library, options, *parseXmlElement(text));
    };
    const auto sheetOf = [](bool align, const std::string& elements) {
        return std::string(R"(<schematic name="Sheet" width="640" height="480"><editor gridsize="16" alignports=")") +
               (align ? "true" : "false") + R"(" autovalue="false"/>)" + elements + "</schematic>";
    };
    // Gains g and h, U1 fed by g through the wire speed.
    const std::string speed = sheetOf(false, R"(
        <binstance name="g" block="Gain" x="96" y="96"/>
        <binstance name="h" block="Gain" x="224" y="160"/>
        <binstance name="U1" block="Mystery" x="256" y="200"/>
        <connection name="speed" port1="g.o" port2="U1.i"/>)");
    const std::string speedShown = sheetOf(false, R"(
        <binstance name="g" block="Gain" x="96" y="96"/>
        <binstance name="h" block="Gain" x="224" y="160"/>
        <binstance name="U1" block="Mystery" x="256" y="200"/>
        <connection name="speed" port1="g.o" port2="U1.i"/>
        <connection name="speed" port1="g.o" port2="h.i"/>)");
    const std::string speedStored = sheetOf(false, R"(
        <binstance name="g" block="Gain" x="96" y="96"/>
        <binstance name="U1" block="Mystery" x="256" y="200">
           <pinstance name="i" port="i" x="0" y="16"/>
           <pinstance name="o" port="o" x="32" y="16"/>
        </binstance>
        <connection name="speed" port1="g.o" port2="U1.i"/>)");
    const auto inputInto = [&](bool align) {
        return sheetOf(align, R"(
        <binstance name="in" block="Input" x="32" y="208"/>
        <binstance name="U1" block="Mystery" x="256" y="200"/>
        <connection name="in" port1="in.o" port2="U1.i"/>)");
    };
    const auto inputIntoAdd = [&](bool align) {
        return sheetOf(align, R"(
        <binstance name="b1" block="Input" x="32" y="224"/>
        <binstance name="Add1" block="Add" x="256" y="200"/>
        <connection name="b1" port1="b1.o" port2="Add1.i1"/>)");
    };
    const std::string outputBelow = sheetOf(true, R"(
        <binstance name="U1" block="Mystery" x="48" y="64"/>
        <binstance name="out" block="Output" x="48" y="192"/>
        <connection name="out" port1="U1.o" port2="out.i"/>)");
    const std::string twoOutputs = sheetOf(false, R"(
        <binstance name="U1" block="Mystery" x="48" y="64"/>
        <binstance name="b1" block="Output" x="240" y="64"/>
        <binstance name="b2" block="Output" x="240" y="160"/>
        <connection name="x" port1="U1.o" port2="b1.i"/>
        <connection name="x" port1="U1.o" port2="b2.i"/>)");
    // The wire's route ends at the unknown block's input; its end names the
    // Gain as well.
    const std::string namedAlike = sheetOf(true, R"(
        <binstance name="in" block="Input" x="32" y="208"/>
        <binstance name="U1" block="Mystery" x="240" y="200"/>
        <binstance name="U1" block="Gain" x="240" y="0"/>
        <connection name="in" port1="in.o" port2="U1.i">
           <point x="64" y="216"/>
           <point x="240" y="216"/>
        </connection>)");
    // U1 drawn half as large again, its lost input stored with a wire end
    // 8 units left of the pin, which stays unscaled.
    const auto scaledStored = [&](bool align) {
        return sheetOf(align, R"(
        <binstance name="in" block="Input" x="32" y="208"/>
        <binstance name="U1" block="Mystery" x="256" y="200" scalex="1.5" scaley="1.5">
           <pinstance name="i" port="i" x="0" y="12" conx="-8" cony="12"/>
           <pinstance name="o" port="o" x="32" y="16"/>
        </binstance>
        <connection name="in" port1="in.o" port2="U1.i"/>)");
    };
    const auto resizes = [](const char* name, std::vector<std::pair<int32_t, int32_t>> corners) {
        return [=](Schematic& doc) {
            for (const auto& [right, bottom] : corners) {
                edits::resize(doc, name, right, bottom);
            }
        };
    };
    const auto moves = [](const char* name, std::vector<std::pair<int32_t, int32_t>> steps) {
        return [=](Schematic& doc) {
            for (const auto& [dx, dy] : steps) {
                edits::move(doc, name, dx, dy);
            }
        };
    };
    struct Case {
        const char* what;
        const std::string& text;
        Library& hidden;
        std::function<void(Schematic&)> edit;
    };
    const auto nothing = [](Schematic&) {};
    const Case cases[] = {
        {"a new wire on the net of a kept wire to an unknown block", speed, *unknownMystery,
         [](Schematic& doc) { edits::wire(doc, "g.o", "h.i"); }},
        {"a new wire on the net of a kept wire to a lost port", speed, *mysteryLacksInput,
         [](Schematic& doc) { edits::wire(doc, "g.o", "h.i"); }},
        {"a new wire replacing the net's last shown wire", speedShown, *unknownMystery,
         [](Schematic& doc) { edits::wire(doc, "g.o", "h.i"); }},
        {"the instance of a kept wire to a lost port moved", speed, *mysteryLacksInput, moves("U1", {{32, 0}})},
        {"the instance of a kept wire to a stored lost port moved", speedStored, *mysteryLacksInput,
         moves("U1", {{32, 0}})},
        {"an aligned input's kept wire's instance moved", inputInto(true), *mysteryLacksInput,
         moves("U1", {{32, 48}})},
        {"an input on a kept wire moved again and again", inputIntoAdd(false), *addLacksInput,
         moves("b1", {{16, -48}, {64, 32}, {-64, 64}})},
        {"an aligned input on a kept wire moved again and again", inputIntoAdd(true), *addLacksInput,
         moves("b1", {{16, -48}, {64, 32}, {-64, 64}})},
        {"the instance of a kept wire to a lost port resized", speed, *mysteryLacksInput,
         resizes("U1", {{320, 264}, {279, 221}})},
        {"the instance of a kept wire to a stored lost port resized", speedStored, *mysteryLacksInput,
         resizes("U1", {{304, 280}, {275, 223}})},
        {"a scaled instance of a kept wire to a stored lost port resized", scaledStored(false),
         *mysteryLacksInput, resizes("U1", {{336, 264}, {283, 227}})},
        {"an aligned input's kept wire's instance resized", scaledStored(true), *mysteryLacksInput,
         resizes("U1", {{336, 280}})},
        {"an aligned input's kept wire's unstored instance resized", inputInto(true), *mysteryLacksInput,
         resizes("U1", {{288, 264}, {304, 248}})},
        {"the instance feeding a kept wire to an unknown block resized", speed, *unknownMystery,
         resizes("g", {{160, 176}, {120, 113}})},
        {"a resize undone and redone", speed, *mysteryLacksInput,
         [&](Schematic& doc) {
             resizes("U1", {{320, 264}, {288, 248}})(doc);
             doc.undo();
             doc.undo();
             doc.redo();
         }},
        {"an output aligned to an unknown block's port", outputBelow, *unknownMystery, nothing},
        {"an unknown block feeding two outputs", twoOutputs, *unknownMystery, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = written(*read(c.text, *project));
        const std::unique_ptr<Schematic> shown = read(text, *project);
        const std::unique_ptr<Schematic> hidden = read(text, c.hidden);
        ASSERT_GT(hidden->getKeptElementCount(), 0u);
        c.edit(*shown);
        c.edit(*hidden);
        const std::string saved = written(*hidden);
        EXPECT_EQ(saved, written(*shown));
        // Saved again unchanged, and read with the project, it stays the same file.
        EXPECT_EQ(written(*read(saved, c.hidden)), saved);
        EXPECT_EQ(written(*read(saved, *project)), saved);
        while (hidden->canUndo()) {
            hidden->undo();
        }
        EXPECT_EQ(written(*hidden), text);
    }
    // A file another program wrote, whose unknown block's instance is named
    // like a shown one, before or after it: saved twice, it is the same
    // file, the one it is saved as with the project (the later one takes a
    // number, and the wire's end means the earlier one).
    std::string shownFirst = namedAlike;
    const std::string gain = R"(<binstance name="U1" block="Gain" x="240" y="0"/>)";
    shownFirst.erase(shownFirst.find(gain), gain.size());
    shownFirst.insert(shownFirst.find(R"(<binstance name="U1" block="Mystery")"), gain);
    for (const std::string& alike : {namedAlike, shownFirst}) {
        SCOPED_TRACE(alike);
        const std::string once = written(*read(alike, *unknownMystery));
        EXPECT_EQ(written(*read(once, *unknownMystery)), once);
        EXPECT_EQ(once, written(*read(alike, *project)));
    }
    // A route written by hand that misses the stored lost port, on a scaled
    // instance: opened, it ends on the port, as the port shown routes it.
    const std::string offThePort = sheetOf(false, R"(
        <binstance name="in" block="Input" x="32" y="208"/>
        <binstance name="U1" block="Mystery" x="256" y="200" scalex="2" scaley="1.5">
           <pinstance name="i" port="i" x="0" y="12" conx="-8"/>
           <pinstance name="o" port="o" x="32" y="16"/>
        </binstance>
        <connection name="in" port1="in.o" port2="U1.i">
           <point x="64" y="216"/>
           <point x="256" y="216"/>
        </connection>)");
    const std::string opened = written(*read(offThePort, *mysteryLacksInput));
    EXPECT_EQ(opened, written(*read(offThePort, *project)));
    EXPECT_NE(opened.find(R"(<point x="248" y="218"/>)"), std::string::npos) << opened;
}

namespace {

/// A random sheet of Mystery, Gain, Add, Input and Output instances, some
/// with their port instances stored, wired output to input (some wires
/// sharing a name), with Align Ports on or off and Auto Value mostly off.
std::string randomEditSheet(std::mt19937& random) {
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    using Kind = SheetKind;
    const Kind kinds[] = {{"Mystery", {"i"}, {"o"}}, {"Gain", {"i"}, {"o"}}, {"Add", {"i0", "i1"}, {"o"}},
                          {"Input", {}, {"o"}},      {"Output", {"i"}, {}}};
    std::ostringstream xml;
    xml << R"(<schematic name="Sheet" width="1200" height="800">)"
        << R"(<editor gridsize="16" alignports=")" << (pick(2) == 0 ? "true" : "false")
        << R"(" autovalue=")" << (pick(4) == 0 ? "true" : "false") << R"("/>)";
    const size_t count = 2 + pick(6);
    std::vector<std::pair<std::string, const Kind*>> placed;
    for (size_t n = 0; n < count; ++n) {
        const Kind& kind = kinds[n == 0 ? 0 : pick(std::size(kinds))];
        const std::string name = "b" + std::to_string(n);
        xml << "<binstance name=\"" << name << "\" block=\"" << kind.block << "\" x=\"" << 16 * pick(40)
            << "\" y=\"" << 16 * pick(30) << "\">";
        if (pick(4) == 0 && (kind.block == std::string("Mystery") || kind.block == std::string("Add"))) {
            int y = 4;
            for (const auto* ports : {&kind.inputs, &kind.outputs}) {
                for (const char* port : *ports) {
                    xml << "<pinstance name=\"" << port << "\" port=\"" << port << "\" x=\""
                        << (ports == &kind.inputs ? 0 : 32) << "\" y=\"" << y << "\"/>";
                    y += 12;
                }
            }
        }
        xml << "</binstance>";
        placed.emplace_back(name, &kind);
    }
    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
    collectEnds(placed, outputs, inputs);
    std::shuffle(inputs.begin(), inputs.end(), random);
    for (size_t w = 0; w < inputs.size() && !outputs.empty() && pick(5) != 0; ++w) {
        xml << "<connection name=\"" << (pick(3) == 0 ? "speed" : "c" + std::to_string(w)) << "\" port1=\""
            << outputs[pick(outputs.size())] << "\" port2=\"" << inputs[w] << "\"/>";
    }
    xml << "</schematic>";
    return xml.str();
}

/// "instance.port" of a port instance.
std::string referenceOf(const PortInstance& port) {
    return port.getInstanceName() + "." + port.getName();
}

/// The first line where two texts differ, for a short failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream first(a);
    std::istringstream second(b);
    std::string lineA;
    std::string lineB;
    while (true) {
        const bool moreA = static_cast<bool>(std::getline(first, lineA));
        const bool moreB = static_cast<bool>(std::getline(second, lineB));
        if (!moreA && !moreB) {
            return "(same)";
        }
        if (!moreA || !moreB || lineA != lineB) {
            return (moreA ? lineA : "(end)") + " | " + (moreB ? lineB : "(end)");
        }
    }
}

} // namespace

// Random edits of the shown part of random sheets whose block Mystery is
// unknown, or Mystery or Add lacks an input, made alike on the same sheet
// with every block known: after each, the file saved hidden is the one saved
// shown, and at the end it reads back as saved, hidden and shown. Moves of
// every shown instance (those whose wires are kept too), alone, several at
// once or to just beside a hidden one, new wires (on the nets of kept wires,
// into inputs they drive), renames, deletes, resizes, Align Ports and Auto
// Value on and off, a copy of shown elements pasted, undo and redo.
// QUENTA_LONG_PROPERTY=N runs N sequences, QUENTA_PROPERTY_SEED=S starts at S.
TEST(KeptElements, EditAsTheSheetShownUnderRandomEdits) {
    const Options options = docfix::quietOptions();
    const std::unique_ptr<Library> project = projectLibraryWithout("");
    const std::unique_ptr<Library> hiddenLibraries[] = {docfix::makeLibrary(),
                                                        projectLibraryWithout(mysteryInputLine),
                                                        projectLibraryWithout(addInputLine)};
    const auto read = [&](const std::string& text, Library& library) {
        return std::make_unique<Schematic>("/p/sheet.tvs", library, options, *parseXmlElement(text));
    };
    const int rounds = property_runs::sequences(150);
    int failures = 0;
    size_t keptSeen = 0;
    int unknownInputs = 0;
    for (int round = 0; round < rounds && failures < 20; ++round) {
        const uint32_t seed = property_runs::firstSeed() + static_cast<uint32_t>(round);
        std::mt19937 random(seed);
        const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
        LogCapture log;
        Library& hiddenLibrary = *hiddenLibraries[pick(std::size(hiddenLibraries))];
        const std::string text = written(*read(randomEditSheet(random), *project));
        const std::unique_ptr<Schematic> shown = read(text, *project);
        const std::unique_ptr<Schematic> hidden = read(text, hiddenLibrary);
        keptSeen += hidden->getKeptElementCount();
        std::string steps = "opened";
        const auto differs = [&](const std::string& what, const std::string& a, const std::string& b) {
            if (a == b) {
                return false;
            }
            ++failures;
            ADD_FAILURE() << "seed " << seed << " after " << steps << ": " << what << ": "
                          << firstDifference(a, b);
            return true;
        };
        if (differs("hidden and shown", written(*hidden), written(*shown))) {
            continue;
        }
        // Auto Value gave the shown sheet a Value block on an input that the
        // hidden sheet cannot know of (of a hidden instance, or one its block
        // lacks, that no kept wire names): from here on the two sheets differ
        // as they must.
        const auto valueOnUnknownInput = [&] {
            std::string hiddenText;
            for (const auto& connection : shown->getConnections()) {
                const PortInstance& input = *connection->getPort2();
                if (connection->getPort1()->getInstance()->getBlock().getName() != "Value") {
                    continue;
                }
                const BlockInstance* instance = hidden->findBlockInstance(input.getInstanceName());
                if (instance != nullptr && instance->findPort(input.getName()) != nullptr) {
                    continue;
                }
                if (hiddenText.empty()) {
                    hiddenText = written(*hidden);
                }
                if (!contains(hiddenText, "port2=\"" + referenceOf(input) + "\"")) {
                    return true;
                }
            }
            return false;
        };
        bool failed = false;
        for (int step = 0; step < 8 && !failed; ++step) {
            const auto& instances = hidden->getInstances();
            const auto& connections = hidden->getConnections();
            std::vector<std::string> outputs;
            std::vector<std::string> inputs;
            for (const auto& instance : instances) {
                for (const auto& port : instance->getPorts()) {
                    (port->getKind() == PortKind::Input ? inputs : outputs).push_back(referenceOf(*port));
                }
            }
            std::function<void(Schematic&)> edit;
            std::string what;
            switch (pick(13)) {
            case 0:
            case 1: {
                if (instances.empty()) {
                    continue;
                }
                const std::string name = instances[pick(instances.size())]->getName();
                const int32_t dx = 16 * (int32_t(pick(9)) - 4);
                const int32_t dy = 16 * (int32_t(pick(9)) - 4);
                what = "move " + name + " " + std::to_string(dx) + "," + std::to_string(dy);
                edit = [=](Schematic& doc) { edits::move(doc, name, dx, dy); };
                break;
            }
            case 2:
            case 3: {
                if (outputs.empty() || inputs.empty()) {
                    continue;
                }
                const std::string from = outputs[pick(outputs.size())];
                const std::string to = inputs[pick(inputs.size())];
                what = "wire " + from + " " + to;
                edit = [=](Schematic& doc) { edits::wire(doc, from, to); };
                break;
            }
            case 4: {
                const char* names[] = {"speed", "a", "b1", "c0"};
                const std::string to = names[pick(std::size(names))];
                if (!connections.empty() && pick(2) == 0) {
                    const std::string name = connections[pick(connections.size())]->getName();
                    what = "rename wire " + name + " " + to;
                    edit = [=](Schematic& doc) { doc.rename(doc.findConnection(name), to); };
                } else if (!instances.empty()) {
                    const std::string name = instances[pick(instances.size())]->getName();
                    what = "rename " + name + " " + to;
                    edit = [=](Schematic& doc) { doc.rename(doc.findBlockInstance(name), to); };
                } else {
                    continue;
                }
                break;
            }
            case 5: {
                if (!connections.empty() && pick(2) == 0) {
                    const size_t at = pick(connections.size());
                    const std::string from = referenceOf(*connections[at]->getPort1());
                    const std::string to = referenceOf(*connections[at]->getPort2());
                    what = "delete wire " + from + " " + to;
                    edit = [=](Schematic& doc) {
                        doc.clearSelection();
                        for (const auto& connection : doc.getConnections()) {
                            if (referenceOf(*connection->getPort1()) == from &&
                                referenceOf(*connection->getPort2()) == to) {
                                connection->setSelected(true);
                                break;
                            }
                        }
                        doc.deleteSelection();
                    };
                } else if (!instances.empty()) {
                    const std::string name = instances[pick(instances.size())]->getName();
                    what = "delete " + name;
                    edit = [=](Schematic& doc) {
                        doc.clearSelection();
                        doc.findBlockInstance(name)->setSelected(true);
                        doc.deleteSelection();
                    };
                } else {
                    continue;
                }
                break;
            }
            case 6:
                what = "Align Ports";
                edit = [](Schematic& doc) { doc.setAlignPorts(!doc.getAlignPorts()); };
                break;
            case 8: {
                // As the sheet's properties switch it. Switched on only when
                // every input the hidden sheet cannot know of is wired: it
                // would take a Value block shown alone.
                if (!shown->getAutoValue()) {
                    std::set<const PortInstance*> wired;
                    for (const auto& connection : shown->getConnections()) {
                        wired.insert(connection->getPort2());
                    }
                    bool unknown = false;
                    for (const auto& instance : shown->getInstances()) {
                        const BlockInstance* seen = hidden->findBlockInstance(instance->getName());
                        for (const auto& port : instance->getPorts()) {
                            const bool hiddenPort =
                                seen == nullptr || seen->findPort(port->getName()) == nullptr;
                            unknown = unknown || (port->getKind() == PortKind::Input &&
                                                  wired.count(port.get()) == 0 && hiddenPort);
                        }
                    }
                    if (unknown) {
                        continue;
                    }
                }
                what = "Auto Value";
                edit = [](Schematic& doc) { doc.setAutoValue(!doc.getAutoValue()); };
                break;
            }
            case 9: {
                // Some elements shown on both sheets copied and pasted. An
                // instance with a kept port record or constant is left out:
                // a paste drops those by design, so the copy hidden is not
                // the copy shown.
                std::vector<std::string> names;
                for (const auto& instance : instances) {
                    if (pick(3) == 0 && instance->getKeptPortNames().empty() &&
                        instance->getKeptConstantNames().empty()) {
                        names.push_back(instance->getName());
                    }
                }
                std::vector<std::pair<std::string, std::string>> wires;
                for (const auto& connection : connections) {
                    if (pick(3) == 0) {
                        wires.emplace_back(referenceOf(*connection->getPort1()),
                                           referenceOf(*connection->getPort2()));
                    }
                }
                if (names.empty() && wires.empty()) {
                    continue;
                }
                what = "paste";
                for (const std::string& name : names) {
                    what += " " + name;
                }
                for (const auto& [from, to] : wires) {
                    what += " " + from + "-" + to;
                }
                edit = [=](Schematic& doc) {
                    doc.clearSelection();
                    for (const std::string& name : names) {
                        doc.findBlockInstance(name)->setSelected(true);
                    }
                    for (const auto& connection : doc.getConnections()) {
                        const auto ends = std::make_pair(referenceOf(*connection->getPort1()),
                                                         referenceOf(*connection->getPort2()));
                        if (std::find(wires.begin(), wires.end(), ends) != wires.end()) {
                            connection->setSelected(true);
                        }
                    }
                    Clipboard clipboard(std::make_unique<MemoryClipboardStore>());
                    doc.copy(clipboard);
                    doc.paste(clipboard);
                    doc.clearSelection();
                };
                break;
            }
            case 10: {
                // Several shown instances moved at once.
                std::vector<std::string> names;
                for (const auto& instance : instances) {
                    if (pick(2) == 0) {
                        names.push_back(instance->getName());
                    }
                }
                if (names.size() < 2) {
                    continue;
                }
                const int32_t dx = 16 * (int32_t(pick(9)) - 4);
                const int32_t dy = 16 * (int32_t(pick(9)) - 4);
                what = "move";
                for (const std::string& name : names) {
                    what += " " + name;
                }
                what += " " + std::to_string(dx) + "," + std::to_string(dy);
                edit = [=](Schematic& doc) {
                    doc.clearSelection();
                    for (const std::string& name : names) {
                        doc.findBlockInstance(name)->setSelected(true);
                    }
                    doc.moveSelection(dx, dy);
                    doc.endGesture();
                    doc.clearSelection();
                };
                break;
            }
            case 11: {
                // A shown instance moved just right of a hidden one, where
                // the Value block of its input, or an aligned block, would
                // come to lie on it.
                std::vector<const BlockInstance*> unseen;
                for (const auto& instance : shown->getInstances()) {
                    if (hidden->findBlockInstance(instance->getName()) == nullptr) {
                        unseen.push_back(instance.get());
                    }
                }
                if (unseen.empty() || instances.empty()) {
                    continue;
                }
                const BlockInstance& beside = *unseen[pick(unseen.size())];
                const BlockInstance& moved = *instances[pick(instances.size())];
                const std::string name = moved.getName();
                const int32_t dx = beside.getRight() + 16 * int32_t(pick(4)) - moved.getX();
                const int32_t dy = beside.getY() + 16 * (int32_t(pick(5)) - 2) - moved.getY();
                what = "move " + name + " " + std::to_string(dx) + "," + std::to_string(dy) + " beside " +
                       beside.getName();
                edit = [=](Schematic& doc) { edits::move(doc, name, dx, dy); };
                break;
            }
            case 12: {
                // The size box dragged, on the grid as the editor snaps it or
                // anywhere, larger or smaller (down to the least size).
                if (instances.empty()) {
                    continue;
                }
                const BlockInstance& instance = *instances[pick(instances.size())];
                const std::string name = instance.getName();
                const bool onGrid = pick(3) != 0;
                const auto corner = [&](int32_t at) {
                    return onGrid ? at + 16 * int32_t(pick(6)) : at + 8 + int32_t(pick(72));
                };
                const int32_t right = corner(instance.getX());
                const int32_t bottom = corner(instance.getY());
                what = "resize " + name + " " + std::to_string(right) + "," + std::to_string(bottom);
                edit = [=](Schematic& doc) { edits::resize(doc, name, right, bottom); };
                break;
            }
            default:
                if (pick(3) != 0) {
                    what = "undo";
                    edit = [](Schematic& doc) { doc.undo(); };
                } else {
                    what = "redo";
                    edit = [](Schematic& doc) { doc.redo(); };
                }
                break;
            }
            steps += ", " + what;
            edit(*shown);
            edit(*hidden);
            if (valueOnUnknownInput()) {
                ++unknownInputs;
                break;
            }
            failed = differs("hidden and shown", written(*hidden), written(*shown));
        }
        if (failed || valueOnUnknownInput()) {
            continue;
        }
        // Saved again unchanged, hidden or shown, it is the same file.
        const std::string saved = written(*hidden);
        if (!differs("saved again hidden", written(*read(saved, hiddenLibrary)), saved)) {
            differs("read with the project", written(*read(saved, *project)), saved);
        }
    }
    EXPECT_EQ(failures, 0) << "of " << rounds << " sequences";
    EXPECT_GT(keptSeen, 0u);
    if (property_runs::isLong()) {
        std::cout << rounds << " sequences, " << unknownInputs
                  << " ended early at a Value block on an input the hidden sheet cannot know of\n";
    }
}

TEST(KeptConstants, AreNotedOnceCompiledAsWrittenAndAPasteDropsThem) {
    // Gain1 gives a value to "gone", a constant block Gain lacks, before its
    // own "k"; Gain2 was saved before Gain had "k".
    const char* const text = R"(<schematic name="Sheet" width="640" height="480">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="Gain1" block="Gain" x="128" y="96">
      <constant name="gone" value="5" show="true" x="4" y="4"/>
      <constant name="k" value="3" show="true" x="10" y="16"/>
   </binstance>
   <binstance name="Gain2" block="Gain" x="240" y="96"/>
</schematic>)";
    LogCapture log;
    Document doc(text);
    EXPECT_EQ(log.lines,
              std::vector<std::string>{R"(NTE /p/sheet.tvs: Constant "gone" of instance "Gain1", )"
                                       R"(which block "Gain" lacks, is not shown; it is kept with its )"
                                       R"(value and saved unchanged.)"});
    BlockInstance* gain1 = doc->findBlockInstance("Gain1");
    BlockInstance* gain2 = doc->findBlockInstance("Gain2");
    EXPECT_EQ(gain1->getConstants().size(), 1u);
    EXPECT_EQ(gain1->findConstant("k")->getValue(), "3");
    EXPECT_EQ(gain1->getKeptConstantNames(), std::vector<std::string>{"gone"});
    // Gain2 shows the block's value and writes none: its file holds none.
    EXPECT_EQ(gain2->findConstant("k")->getValue(), "2");
    const std::string saved = written(*doc);
    EXPECT_TRUE(contains(saved, "      <constant name=\"gone\" value=\"5\" show=\"true\" x=\"4\" y=\"4\"/>\n"
                                "      <constant name=\"k\" value=\"3\""))
        << saved;
    EXPECT_TRUE(contains(saved, "<binstance name=\"Gain2\" block=\"Gain\" x=\"240\" y=\"96\"/>")) << saved;

    // Compiled, the kept value is what the file says; the value Gain2 shows
    // is the one it binds.
    CompilerMessages messages;
    const SchematicTranslator::ConstantDefaults defaults = [&](const std::string& block) {
        std::vector<std::pair<std::string, std::string>> values;
        for (const auto& constant : doc.library->findBlock(block)->getConstants()) {
            values.emplace_back(constant->getName(), constant->getValue());
        }
        return values;
    };
    const std::unique_ptr<Node> node =
        SchematicTranslator(messages, &defaults)
            .translate(*parseXmlElement(doc->getCompileText()), "/p/sheet.tvs");
    EXPECT_EQ(node->findEquation("Gain1")->getActualName("gone"), "5");
    EXPECT_EQ(node->findEquation("Gain1")->getActualName("k"), "3");
    EXPECT_EQ(node->findEquation("Gain2")->getActualName("k"), "2");

    // Undo and reload read what they kept without a word; a value typed
    // into Gain2 is its own from then on.
    log.lines.clear();
    doc->reload();
    doc->rename(doc->findBlockInstance("Gain2"), "G");
    doc->undo();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(written(*doc), saved);
    doc->findBlockInstance("Gain2")->findConstant("k")->setValue("2");
    EXPECT_TRUE(contains(written(*doc), "<binstance name=\"Gain2\" block=\"Gain\" x=\"240\" y=\"96\">\n"
                                        "      <constant name=\"k\" value=\"2\""));

    // Pasted, the kept one is dropped, as a kept port instance is.
    Document target;
    paste(*target, std::string(text).substr(std::string(text).find("   <binstance")));
    EXPECT_EQ(target->findBlockInstance("Gain1")->getKeptConstantNames(), std::vector<std::string>{});
    EXPECT_EQ(target->findBlockInstance("Gain1")->findConstant("k")->getValue(), "3");
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), R"(NTE Removed unknown constant "gone".)"),
              log.lines.end());
}

TEST(KeptElements, TakeTheBytesTheyWereReadFromWhateverTheirDepth) {
    // An instance of an unknown block whose element nests 990 deep, as read
    // and as written: three blanks a level made it 400 times its size.
    std::string nested;
    for (int level = 0; level < 990; ++level) {
        nested += "<n a=\"" + std::to_string(level) + "\">";
    }
    nested += "deepest";
    for (int level = 0; level < 990; ++level) {
        nested += "</n>";
    }
    const std::string text = R"(<schematic name="Sheet" width="640" height="480">
   <binstance name="U1" block="Mystery" x="32" y="32">)" +
                             nested + R"(</binstance>
   <binstance name="Gain1" block="Gain" x="128" y="96"/>
</schematic>)";
    Document doc(text);
    ASSERT_EQ(doc->getKeptElementCount(), 1u);
    const std::string saved = written(*doc);
    EXPECT_LT(saved.size(), text.size() * 11 / 10 + 2000);
    // Read again, it is the same text and the same tree.
    Document again(saved);
    EXPECT_EQ(written(*again), saved);
    EXPECT_TRUE(contains(saved, "<n a=\"989\">deepest</n>"));
}

namespace {

/// A sheet of a chain in -> g1 -> ... -> out of Gain blocks, where U1
/// (block Mystery), fed from a block of the chain, drives the input of a
/// block of the chain, or its own, alongside the wire from the chain, the wires in
/// random order, each under a name of its own.
std::string doublyDrivenSheet(std::mt19937& random) {
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    const size_t gains = 1 + pick(3);
    std::vector<std::string> elements;
    elements.push_back(R"(<binstance name="in" block="Input" x="32" y="96"/>)");
    std::vector<std::string> outputs = {"in.o"};
    for (size_t g = 1; g <= gains; ++g) {
        elements.push_back("<binstance name=\"g" + std::to_string(g) + "\" block=\"Gain\" x=\"" +
                           std::to_string(96 * g + 32) + "\" y=\"96\"/>");
        outputs.push_back("g" + std::to_string(g) + ".o");
    }
    elements.push_back(R"(<binstance name="U1" block="Mystery" x="128" y="256"/>)");
    elements.push_back(R"(<binstance name="out" block="Output" x="512" y="96"/>)");
    std::vector<std::pair<std::string, std::string>> wires;
    for (size_t g = 1; g <= gains; ++g) {
        wires.emplace_back(outputs[g - 1], "g" + std::to_string(g) + ".i");
    }
    wires.emplace_back(outputs.back(), "out.i");
    // U1 drives an input that a wire from the chain drives as well: of a
    // block of the chain, or its own.
    wires.emplace_back(outputs[pick(outputs.size())], "U1.i");
    wires.emplace_back("U1.o", wires[pick(wires.size())].second);
    std::shuffle(wires.begin(), wires.end(), random);
    // Each wire a name of its own (those of the blocks in and out as well).
    std::vector<std::string> names = {"in", "mid", "mid1", "mid2", "w", "out", "x"};
    std::shuffle(names.begin(), names.end(), random);
    size_t nextName = 0;
    std::string text = R"(<schematic name="Sheet" width="640" height="480">)"
                       R"(<editor gridsize="16" alignports="false" autovalue="false"/>)";
    for (const std::string& element : elements) {
        text += element;
    }
    for (const auto& [from, to] : wires) {
        text += "<connection name=\"" + names[nextName++] + "\" port1=\"" + from +
                "\" port2=\"" + to + "\"/>";
    }
    return text + "</schematic>";
}

} // namespace

// U1 (hidden) and a shown block drive one input: its wires are one net with
// the shown wire there, so an open and save keeps every name, and the file
// is the one saved with U1 shown. QUENTA_LONG_PROPERTY=N runs N sheets,
// QUENTA_PROPERTY_SEED=S starts at S.
TEST(KeptWires, BesideAShownDriverOfTheirInputKeepTheirNamesThroughEveryOpenAndSave) {
    const std::unique_ptr<Library> project = docfix::makeProjectLibrary();
    const Options options = docfix::quietOptions();
    const auto shown = [&](const std::string& text) {
        return written(Schematic("/p/sheet.tvs", *project, options, *parseXmlElement(text)));
    };
    const auto hidden = [](const std::string& text) { return written(*Document(text)); };
    // g1 and U1 drive U1's input, the wires named as the program names them
    // with U1 shown: the file keeps every byte however often it is opened
    // and saved without U1.
    const std::string reported = shown(R"(<schematic name="Sheet" width="640" height="480">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="in" block="Input" x="32" y="96"/>
   <binstance name="g1" block="Gain" x="128" y="96"/>
   <binstance name="g2" block="Gain" x="224" y="96"/>
   <binstance name="U1" block="Mystery" x="128" y="256"/>
   <binstance name="out" block="Output" x="512" y="96"/>
   <connection name="in" port1="in.o" port2="g1.i"/>
   <connection name="mid" port1="g1.o" port2="g2.i"/>
   <connection name="mid" port1="g1.o" port2="U1.i"/>
   <connection name="out" port1="g2.o" port2="out.i"/>
   <connection name="mid2" port1="U1.o" port2="U1.i"/>
</schematic>)");
    ASSERT_NE(reported.find(R"(<connection name="mid" port1="U1.o" port2="U1.i")"), std::string::npos) << reported;
    std::string text = reported;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        text = hidden(text);
        ASSERT_EQ(text, reported);
    }

    const int rounds = property_runs::sequences(300);
    for (int round = 0; round < rounds; ++round) {
        const uint32_t seed = property_runs::firstSeed() + static_cast<uint32_t>(round);
        std::mt19937 random(seed);
        const std::string sheetText = doublyDrivenSheet(random);
        SCOPED_TRACE(testing::Message() << "seed " << seed << "\n" << sheetText);
        // Saved once, with U1 shown or hidden, each open and save without it
        // leaves the file as it is. (Shown, one net may bear two names, the
        // second passed on at U1's input after the first: kept, the wires
        // at U1 bear one, so a file saved shown may be renamed once.)
        for (const std::string& saved : {hidden(sheetText), hidden(shown(sheetText))}) {
            std::string text = saved;
            for (int round = 0; round < 3; ++round) {
                text = hidden(text);
                ASSERT_EQ(text, saved) << round;
            }
        }
    }
}
