#include "SchematicFixtures.h"

#include "platform/MemoryClipboard.h"
#include "schematic/SchematicCommit.h"

#include "library/Block.h"
#include "library/Port.h"
#include "support/PropertyRuns.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using docfix::Document;
using docfix::written;

namespace {

constexpr const char* sheet = R"(<schematic name="U" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="a" block="Add" x="100" y="100"/>
   <binstance name="b" block="Add" x="300" y="100"/>
   <connection name="w" port1="a.o" port2="b.i0"/>
   <frame source="f.tvf">
      <editable x="10" y="10" height="10">Title</editable>
      <graphic class="rect" x1="0" y1="0" x2="-1" y2="-1"/>
   </frame>
</schematic>)";

void addAdd(Schematic& doc, int32_t y) {
    doc.addBlock(std::make_unique<BlockInstance>(doc.makeUniqueName("Add", true),
                                                 doc.getLibrary().findBlock("Add"), 16, y));
}

std::string snapshot(const Schematic& doc) {
    return written(doc, SchematicPart::Snapshot);
}

/// What a step from `before` to `after` costs the history: it keeps the
/// sheet's name its texts were made with.
size_t stepCost(const std::string& description, const std::string& before, const std::string& after) {
    const size_t name = before.find("name=\"") + 6;
    return UndoEntry{description, TextDelta::between(before, after), "", false,
                     before.substr(name, before.find('"', name) - name), false}
        .cost();
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

/// The text with every line moved right by three blanks, as a writer called one level deeper lays it out.
std::string deeper(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        out += "   ";
        out.append(text, at, next - at);
        at = next;
    }
    return out;
}

} // namespace

TEST(SchematicUndo, OneEntryServesUndoAndRedo) {
    Document doc(sheet);
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(doc->canRedo());
    EXPECT_EQ(doc->getUndoText(), "");
    EXPECT_EQ(doc->getRedoText(), "");

    const std::string before = written(*doc);
    addAdd(*doc, 200);
    const std::string after = written(*doc);
    doc->undo();
    EXPECT_EQ(doc->findBlockInstance("Add1"), nullptr);
    EXPECT_EQ(written(*doc), before);
    EXPECT_FALSE(doc->canUndo());
    EXPECT_EQ(doc->getRedoText(), "Add Block");
    doc->redo();
    EXPECT_NE(doc->findBlockInstance("Add1"), nullptr);
    EXPECT_EQ(written(*doc), after);
    EXPECT_EQ(doc->getUndoText(), "Add Block");
    EXPECT_EQ(doc->getUndoCount(), 1u);
    // Nothing to redo: redo changes nothing.
    doc->redo();
    EXPECT_EQ(written(*doc), after);
}

TEST(SchematicUndo, ANewEditDropsTheRedoEntries) {
    Document doc(sheet);
    const std::string initial = snapshot(*doc);
    addAdd(*doc, 200);
    const size_t firstCost = doc->getUndoBytes();
    EXPECT_EQ(firstCost, stepCost("Add Block", initial, snapshot(*doc)));
    addAdd(*doc, 250);
    addAdd(*doc, 300);
    doc->undo();
    doc->undo();
    EXPECT_EQ(doc->getRedoText(), "Add Block");
    const std::string state = snapshot(*doc);
    doc->setSize(500, 300);
    EXPECT_FALSE(doc->canRedo());
    EXPECT_EQ(doc->getUndoCount(), 2u);
    EXPECT_EQ(doc->getUndoBytes(), firstCost + stepCost("Size", state, snapshot(*doc)));
    doc->undo();
    doc->undo();
    EXPECT_EQ(doc->getInstances().size(), 2u);
}

TEST(SchematicUndo, CostAndBudget) {
    Document doc(sheet);
    const std::string initial = snapshot(*doc);
    doc->setSize(500, 400);
    const size_t cost = stepCost("Size", initial, snapshot(*doc));
    EXPECT_EQ(doc->getUndoBytes(), cost);
    EXPECT_LT(cost, initial.size()) << "a step holds what it changed";
    doc->undo();
    // Room for one and a half entries: the second push drops the first.
    doc.options.maxundostacksize = static_cast<int>(cost * 3 / 2);
    doc->setSize(500, 400);
    doc->setSize(400, 400);
    EXPECT_EQ(doc->getUndoCount(), 1u);
    EXPECT_EQ(doc->getUndoPosition(), 1u);
    EXPECT_LE(doc->getUndoBytes(), static_cast<size_t>(doc.options.maxundostacksize));
    doc->undo();
    EXPECT_EQ(doc->getWidth(), 500);
    EXPECT_FALSE(doc->canUndo());

    // An entry larger than the whole budget: the newest stays, and the
    // position never points past the history.
    doc.options.maxundostacksize = 10;
    for (int width = 100; width < 104; ++width) {
        doc->setSize(width, 400);
        EXPECT_EQ(doc->getUndoCount(), 1u);
        EXPECT_EQ(doc->getUndoPosition(), 1u);
        EXPECT_EQ(doc->getUndoText(), "Size");
    }
    doc->undo();
    EXPECT_EQ(doc->getWidth(), 102);
    EXPECT_EQ(doc->getRedoText(), "Size");
    doc->redo();
    EXPECT_EQ(doc->getWidth(), 103);

    // A negative option is a huge unsigned budget.
    doc.options.maxundostacksize = -1;
    for (int i = 0; i < 5; ++i) {
        doc->setGridSize(8 + i);
    }
    EXPECT_EQ(doc->getUndoCount(), 6u);
}

TEST(SchematicUndo, APasteOverTheBudgetIsUndoneWhole) {
    Document doc(sheet);
    Clipboard clipboard(std::make_unique<MemoryClipboardStore>());
    doc->selectAll();
    doc->copy(clipboard);
    addAdd(*doc, 200); // an older edit
    const std::string before = written(*doc);
    // Less room than any step.
    doc.options.maxundostacksize = 1;

    doc->paste(clipboard); // the paste with its offset move
    EXPECT_EQ(doc->getUndoText(), "Paste");
    doc->undo();
    EXPECT_EQ(written(*doc), before) << "the paste goes with its move";
    EXPECT_FALSE(doc->canUndo()) << "the older edit made room";

    // The next edit is one of its own: the paste goes whole to make room for it.
    doc->redo();
    doc->setGridSize(8);
    EXPECT_EQ(doc->getUndoCount(), 1u);
    EXPECT_EQ(doc->getUndoText(), "Grid Size");
}

TEST(SchematicUndo, OneEntryPerGesture) {
    Document doc(sheet);
    BlockInstance* a = doc->findBlockInstance("a");
    a->setSelected(true);
    doc->moveSelection(5, 0);
    doc->resizeBlock(doc->findBlockInstance("b"), 340, 140); // the same gesture: no entry of its own
    doc->moveSelection(5, 0);
    doc->endGesture();
    EXPECT_EQ(doc->getUndoCount(), 1u);
    EXPECT_EQ(doc->getUndoText(), "Move");
    doc->findBlockInstance("a")->setSelected(true);
    doc->moveSelection(0, 5);
    doc->endGesture();
    EXPECT_EQ(doc->getUndoCount(), 2u);
    doc->undo();
    doc->undo();
    EXPECT_EQ(doc->findBlockInstance("a")->getX(), 100);
    EXPECT_FALSE(doc->findBlockInstance("a")->isSelected()) << "undo makes the elements anew, unselected";
}

TEST(SchematicUndo, FrameGraphicsStayAndIncompleteFramesKeepTheirTexts) {
    Document doc(sheet);
    const Graphic* drawing = doc->getFrameGraphics()[0].get();
    doc->setText(doc->getFrameTexts()[0].get(), "Renamed");
    doc->undo();
    ASSERT_EQ(doc->getFrameTexts().size(), 1u);
    EXPECT_EQ(doc->getFrameTexts()[0]->getName(), "Title");
    ASSERT_EQ(doc->getFrameGraphics().size(), 1u);
    EXPECT_EQ(doc->getFrameGraphics()[0].get(), drawing) << "never rebuilt";

    // Texts without a drawing or a source survive an undo.
    Document textsOnly(R"(<schematic><binstance name="a" block="Add" x="100" y="100"/>
   <frame><editable x="10" y="10" height="10">Note</editable></frame></schematic>)");
    textsOnly->setSize(300, 300);
    textsOnly->undo();
    ASSERT_EQ(textsOnly->getFrameTexts().size(), 1u);
    EXPECT_EQ(textsOnly->getFrameTexts()[0]->getName(), "Note");
    textsOnly->redo();
    EXPECT_EQ(textsOnly->getFrameTexts().size(), 1u);
}

TEST(SchematicUndo, ANewFrameClearsTheHistory) {
    Document doc(sheet);
    doc->setSize(500, 300);
    doc->setText(doc->getFrameTexts()[0].get(), "Edited");
    doc->undo();
    ASSERT_TRUE(doc->canRedo());
    doc->setFrame("new.tvf", *parseXmlElement(R"(<frame><editable x="1" y="1" height="10">New</editable>
   <graphic class="line" x1="0" y1="0" x2="9" y2="9"/></frame>)"));
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(doc->canRedo());
    EXPECT_EQ(doc->getUndoBytes(), 0u);
}

TEST(SchematicUndo, AnUnreadableEntryLeavesDocumentAndPositionAsTheyWere) {
    // A wire whose name was emptied behind the document's back cannot be
    // read back: the snapshot taken after it breaks the undo of the next
    // step, which then changes nothing. The step before it no longer leads
    // from the text the next one starts with, so it cannot be reached
    // exactly: it goes.
    Document doc(sheet);
    doc->setSize(550, 400);
    doc->findConnection("w")->setName("");
    doc->setSize(500, 300);
    const std::string edited = written(*doc);
    EXPECT_THROW(doc->undo(), ApplicationException);
    EXPECT_EQ(written(*doc), edited);
    EXPECT_EQ(doc->getUndoPosition(), 1u);
    EXPECT_EQ(doc->getUndoText(), "Size");
    EXPECT_EQ(doc->getConnections()[0]->getPort1()->getInstance(), doc->findBlockInstance("a"));

    // Changed behind the history's back after its last step: nothing can be
    // undone exactly any more, which is said once, and the history ends.
    Document other(sheet);
    other->setSize(550, 400);
    other->findBlockInstance("a")->move(16, 0);
    const std::string moved = written(*other);
    EXPECT_EQ(thrownText([&] { other->undo(); }),
              "Internal error in Schematic::undo(): The sheet changed outside its undo history.");
    EXPECT_EQ(written(*other), moved);
    EXPECT_FALSE(other->canUndo());
}

TEST(SchematicUndo, AnUnreadableEntryLeavesTheKeptWiresAsTheyWere) {
    // An undo's read takes each kept wire it finds unchanged from the sheet
    // instead of a copy: k is taken before w fails to read, and goes back.
    Document doc(R"(<schematic name="K" width="640" height="480">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="a" block="Add" x="100" y="100"/>
   <binstance name="b" block="Add" x="300" y="100"/>
   <binstance name="U1" block="Mystery" x="320" y="200"/>
   <connection name="k" port1="U1.o" port2="b.i1">
      <point x="352" y="216"/>
      <point x="368" y="216"/>
   </connection>
   <connection name="w" port1="a.o" port2="b.i0"/>
</schematic>)");
    ASSERT_EQ(doc->getKeptElementCount(), 2u);
    doc->setSize(550, 400);
    doc->findConnection("w")->setName("");
    doc->setSize(500, 300);
    const std::string edited = written(*doc);
    ASSERT_LT(edited.find(R"(name="k")"), edited.find(R"(name="")"));
    EXPECT_THROW(doc->undo(), ApplicationException);
    EXPECT_EQ(written(*doc), edited);
    EXPECT_EQ(written(*doc, SchematicPart::All, "   "), deeper(edited));
    doc->rename(doc->findBlockInstance("b"), "c");
    EXPECT_TRUE(contains(written(*doc), R"(<connection name="k" port1="U1.o" port2="c.i1">)"))
        << written(*doc);
}

TEST(SchematicUndo, PasteIsItsOwnStepAndEndsTheGesture) {
    Clipboard clipboard(std::make_unique<MemoryClipboardStore>());
    clipboard.putText(CLIPBOARD_SCHEMATIC, R"(<schematic partial="true">
   <binstance name="a" block="Add" x="100" y="200"/>
   <binstance name="c" block="Add" x="300" y="200"/>
   <connection name="v" port1="a.o" port2="c.i0"/>
</schematic>)");
    Document doc(sheet);
    doc->findBlockInstance("b")->setSelected(true);
    doc->paste(clipboard);
    EXPECT_EQ(doc->getUndoText(), "Paste");
    EXPECT_FALSE(doc->findBlockInstance("b")->isSelected());
    ASSERT_NE(doc->findBlockInstance("a1"), nullptr);
    EXPECT_TRUE(doc->findBlockInstance("a1")->isSelected());
    EXPECT_EQ(doc->getConnections().back()->getPort1()->getInstance(), doc->findBlockInstance("a1"));
    // The user's next drag is a step of its own.
    doc->moveSelection(16, 0);
    EXPECT_EQ(doc->getUndoCount(), 2u);
    EXPECT_EQ(doc->getUndoText(), "Move");
    doc->endGesture();

    // The same text again lands two grid steps aside, in the same "Paste"
    // step; a drag after it is a step of its own.
    doc->paste(clipboard);
    EXPECT_EQ(doc->getUndoCount(), 3u);
    EXPECT_EQ(doc->getUndoText(), "Paste");
    EXPECT_EQ(doc->findBlockInstance("a2")->getX(), 132);
    doc->moveSelection(0, 16);
    EXPECT_EQ(doc->getUndoCount(), 4u);
    doc->undo();
    EXPECT_EQ(doc->findBlockInstance("a2")->getX(), 132);
    doc->undo();
    EXPECT_EQ(doc->findBlockInstance("a2"), nullptr) << "the copies go with their move";

    // A text that does not parse changes nothing and records nothing.
    const size_t entries = doc->getUndoCount();
    const std::string before = written(*doc);
    clipboard.putText(CLIPBOARD_SCHEMATIC, "<schematic><binstance");
    const std::string thrown = thrownText([&] { doc->paste(clipboard); });
    EXPECT_EQ(thrown.rfind("XML Parse error in clipboard: ", 0), 0u);
    EXPECT_EQ(thrown.back(), '.');
    EXPECT_EQ(written(*doc), before);
    EXPECT_EQ(doc->getUndoCount(), entries);
    // Blanks only: nothing to add, nothing recorded.
    clipboard.putText(CLIPBOARD_SCHEMATIC, "   ");
    doc->paste(clipboard);
    EXPECT_EQ(written(*doc), before);
    EXPECT_EQ(doc->getUndoCount(), entries);
}

TEST(SchematicCommit, RecordsWhenPushedAndRestoresWhenTheEditThrows) {
    Document doc(sheet);
    const std::string before = snapshot(*doc);
    BlockInstance* a = doc->findBlockInstance("a");

    // Returned without a push: nothing recorded.
    { SchematicCommit commit(*doc, "Move"); }
    EXPECT_EQ(doc->getUndoCount(), 0u);

    // Thrown half-way: the document is read back as it was, nothing recorded.
    EXPECT_THROW(
        {
            SchematicCommit commit(*doc, "Move");
            a->move(16, 16);
            throw ApplicationException("Disk full.");
        },
        ApplicationException);
    EXPECT_EQ(snapshot(*doc), before);
    EXPECT_EQ(doc->getUndoCount(), 0u);

    // Thrown before any change: the elements stay the same objects.
    a = doc->findBlockInstance("a");
    EXPECT_THROW(
        {
            SchematicCommit commit(*doc, "Move");
            throw ApplicationException("Disk full.");
        },
        ApplicationException);
    EXPECT_EQ(doc->findBlockInstance("a"), a);

    {
        SchematicCommit commit(*doc, "Move");
        a->move(16, 16);
        commit.push();
    }
    EXPECT_EQ(doc->getUndoText(), "Move");
    doc->undo();
    EXPECT_EQ(snapshot(*doc), before);
}

TEST(SchematicCommit, AGestureRecordsItsFirstStepOnlyUntilItEnds) {
    Document doc(sheet);
    BlockInstance* a = doc->findBlockInstance("a");
    for (int step = 0; step < 3; ++step) {
        SchematicCommit commit(*doc, "Move", SchematicCommit::Kind::GestureStep);
        a->move(16, 0);
        commit.push();
    }
    EXPECT_EQ(doc->getUndoCount(), 1u);
    doc->endGesture();
    SchematicCommit commit(*doc, "Resize Block", SchematicCommit::Kind::GestureStep);
    a->move(16, 0);
    commit.push();
    EXPECT_EQ(doc->getUndoCount(), 2u);
    EXPECT_EQ(doc->getUndoText(), "Resize Block");
}

TEST(SchematicCommit, AnEditMadeOfOtherEditsIsOneStepUnderItsOwnName) {
    Document doc(sheet);
    const std::string before = snapshot(*doc);
    {
        SchematicCommit commit(*doc, "");
        doc->setGridSize(8);
        doc->findBlockInstance("a")->setSelected(true);
        doc->moveSelection(16, 0);
        commit.pushIfChanged("Grid Size, Move");
    }
    const std::string after = snapshot(*doc);
    EXPECT_EQ(doc->getUndoCount(), 1u);
    EXPECT_EQ(doc->getUndoText(), "Grid Size, Move");
    doc->findBlockInstance("a")->setSelected(true);
    doc->moveSelection(16, 0);
    EXPECT_EQ(doc->getUndoCount(), 2u) << "the inner move opened no gesture";
    doc->undo();
    doc->undo();
    EXPECT_EQ(snapshot(*doc), before);
    doc->redo();
    EXPECT_EQ(snapshot(*doc), after);

    // Inner edits that changed nothing in the end: no step.
    {
        SchematicCommit commit(*doc, "");
        doc->setGridSize(4);
        doc->setGridSize(8);
        commit.pushIfChanged("Grid Size");
    }
    EXPECT_EQ(doc->getUndoPosition(), 1u);
    EXPECT_TRUE(doc->canRedo()) << "nothing recorded drops no redo step";

    // Thrown inside: the whole edit is taken back, its inner steps with it.
    EXPECT_THROW(
        {
            SchematicCommit commit(*doc, "");
            doc->setSize(100, 100);
            doc->setGridSize(4);
            throw ApplicationException("Disk full.");
        },
        ApplicationException);
    EXPECT_EQ(snapshot(*doc), after);
    EXPECT_EQ(doc->getUndoPosition(), 1u);
    EXPECT_TRUE(doc->canRedo());
}

TEST(SchematicUndo, StepsStayExactAcrossChangesThatAreNoStepOfTheirOwn) {
    // A block changed in the library: the sheet follows it without a step,
    // and the steps on both sides lead from the changed text.
    Document doc(sheet);
    doc->setSize(500, 300);
    doc->setGridSize(8);
    doc->undo();
    const std::string before = written(*doc);
    doc.library->findBlock("Add")->findPort("i0")->setY(4);
    doc->updateInheritedPorts();
    const std::string followed = written(*doc);
    ASSERT_NE(followed, before);
    doc->redo();
    EXPECT_EQ(doc->getGridSize(), 8);
    doc->undo();
    EXPECT_EQ(written(*doc), followed);
    doc->undo();
    EXPECT_EQ(doc->getWidth(), 600);
    doc->redo();
    EXPECT_EQ(written(*doc), followed);

    // Reload, as after a recompile of the block.
    doc.library->findBlock("Add")->addConstant(std::make_unique<Constant>("bias", "0", "", true, 16, 24));
    doc->reload();
    const std::string reloaded = written(*doc);
    doc->undo();
    doc->redo();
    EXPECT_EQ(written(*doc), reloaded);

    // A block changed, and an undo before the sheet followed it: the text
    // read back may be another than the step's; the steps follow it.
    doc.library->findBlock("Add")->findPort("i1")->setY(28);
    doc->undo();
    const std::string read = written(*doc);
    doc->redo();
    doc->undo();
    EXPECT_EQ(written(*doc), read);
    doc->redo();
    doc->setGridSize(4);
    doc->undo();
    doc->undo();
    EXPECT_EQ(written(*doc), read);

    // A new sheet saved under another name, which its name follows: undo
    // keeps the name.
    Document fresh;
    addAdd(*fresh, 100);
    const std::string added = written(*fresh);
    fresh->setFilename("/p/renamed.tvs");
    ASSERT_EQ(fresh->getName(), "renamed");
    fresh->undo();
    EXPECT_EQ(fresh->getName(), "renamed");
    EXPECT_TRUE(fresh->getInstances().empty());
    fresh->redo();
    EXPECT_EQ(written(*fresh), std::string(added).replace(added.find("\"sheet\""), 7, "\"renamed\""));
}

TEST(SchematicUndo, ADragGoesOnAfterAnUndoInTheMiddleOfIt) {
    Document doc(sheet);
    const std::string initial = written(*doc);
    doc->findBlockInstance("a")->setSelected(true);
    doc->moveSelection(16, 0);
    const std::string moved = written(*doc);
    doc->undo(); // the gesture is still open
    EXPECT_EQ(written(*doc), initial);
    doc->findBlockInstance("b")->setSelected(true);
    doc->moveSelection(0, 16);
    doc->moveSelection(0, 16);
    doc->endGesture();
    const std::string dragged = written(*doc);
    EXPECT_FALSE(doc->canUndo()) << "the later steps of a gesture record nothing";
    doc->redo();
    EXPECT_EQ(written(*doc), moved);
    doc->undo();
    EXPECT_EQ(written(*doc), dragged);
}

TEST(SchematicUndo, AStepCostsWhatItChangedNotTheSheet) {
    // Moves of single blocks on a sheet of 300: each step holds a small part
    // of the sheet's text, and undo and redo all the way are exact.
    std::string text = R"(<schematic name="L" width="4000" height="1000">
   <editor gridsize="16" alignports="false" autovalue="false"/>
)";
    constexpr int count = 300;
    for (int i = 0; i < count; ++i) {
        text += "   <binstance name=\"a" + std::to_string(i) + "\" block=\"Add\" x=\"" +
                std::to_string(48 + i % 40 * 96) + "\" y=\"" + std::to_string(48 + i / 40 * 96) + "\"/>\n";
    }
    for (int i = 1; i < count; ++i) {
        text += "   <connection name=\"n" + std::to_string(i) + "\" port1=\"a" + std::to_string(i - 1) +
                ".o\" port2=\"a" + std::to_string(i) + ".i0\"/>\n";
    }
    text += "</schematic>";
    Document doc(text);
    std::vector<std::string> texts{written(*doc)};
    constexpr int moves = 20;
    for (int i = 0; i < moves; ++i) {
        doc->clearSelection();
        doc->findBlockInstance("a" + std::to_string(i * 37 % count))->setSelected(true);
        doc->moveSelection(0, 16);
        doc->endGesture();
        texts.push_back(written(*doc));
    }
    EXPECT_EQ(doc->getUndoCount(), size_t(moves));
    EXPECT_LT(doc->getUndoBytes(), texts[0].size() / 4) << "the sheet's text is " << texts[0].size() << " bytes";
    for (int i = moves - 1; i >= 0; --i) {
        doc->undo();
        ASSERT_EQ(written(*doc), texts[size_t(i)]) << "undo to step " << i;
    }
    for (int i = 1; i <= moves; ++i) {
        doc->redo();
        ASSERT_EQ(written(*doc), texts[size_t(i)]) << "redo to step " << i;
    }
}

TEST(SchematicUndo, KeptElementsAreWrittenAsTheyStandAfterEachEditUndoAndRedo) {
    // Opened without its project: U1 and its routed wire k are kept; k
    // follows Gain1 when it moves and takes its new name. A kept element is
    // written as the text it gave before only while it has not changed.
    Document doc(R"(<schematic name="K" width="640" height="480">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="Gain1" block="Gain" x="128" y="96"/>
   <binstance name="U1" block="Mystery" x="320" y="200"/>
   <connection name="k" port1="U1.o" port2="Gain1.i">
      <point x="352" y="216"/>
      <point x="368" y="216"/>
      <point x="368" y="112"/>
      <point x="128" y="112"/>
   </connection>
</schematic>)");
    ASSERT_EQ(doc->getKeptElementCount(), 2u);
    std::vector<std::string> states = {written(*doc)};
    doc->findBlockInstance("Gain1")->setSelected(true);
    doc->moveSelection(0, 32);
    doc->endGesture();
    states.push_back(written(*doc));
    EXPECT_FALSE(contains(states[1], R"(<point x="128" y="112"/>)")) << states[1];
    EXPECT_TRUE(contains(states[1], R"(<point x="128" y="144"/>)")) << states[1];
    doc->rename(doc->findBlockInstance("Gain1"), "G");
    states.push_back(written(*doc));
    EXPECT_TRUE(contains(states[2], R"(port2="G.i")")) << states[2];

    const auto expectState = [&](size_t state) {
        EXPECT_EQ(written(*doc), states[state]);
        // Written one level deeper (the compiled text), then at the first level again.
        EXPECT_EQ(written(*doc, SchematicPart::All, "   "), deeper(states[state]));
        EXPECT_EQ(written(*doc), states[state]);
    };
    for (const size_t state : {size_t{1}, size_t{0}}) {
        doc->undo();
        expectState(state);
    }
    for (const size_t state : {size_t{1}, size_t{2}}) {
        doc->redo();
        expectState(state);
    }
}

TEST(SchematicUndo, AFewChangedElementsAreReadAloneAndTheSheetIsAsReadWhole) {
    // A chain of Gains, each with a kept routed wire to a hidden instance;
    // g4 and g7 are moved, so that their elements, their wires and their
    // kept wires change. Undo and redo read those alone: the other elements
    // stay the same objects, and the sheet is what the text read whole gives.
    std::string text = R"(<schematic name="C" width="1200" height="600">
   <editor gridsize="16" alignports="true" autovalue="false"/>
)";
    constexpr int gains = 20;
    for (int i = 0; i < gains; ++i) {
        text += "   <binstance name=\"g" + std::to_string(i) + "\" block=\"Gain\" x=\"" + std::to_string(48 + i * 96) +
                "\" y=\"48\"/>\n";
        text += "   <binstance name=\"u" + std::to_string(i) + "\" block=\"Mystery\" x=\"" +
                std::to_string(48 + i * 96) + "\" y=\"144\"/>\n";
    }
    for (int i = 1; i < gains; ++i) {
        text += "   <connection name=\"n" + std::to_string(i) + "\" port1=\"g" + std::to_string(i - 1) +
                ".o\" port2=\"g" + std::to_string(i) + ".i\"/>\n";
    }
    for (int i = 0; i < gains; ++i) {
        const int x = 48 + i * 96;
        text += "   <connection name=\"n" + std::to_string(i + 1) + "\" port1=\"g" + std::to_string(i) +
                ".o\" port2=\"u" + std::to_string(i) + ".i\">\n";
        for (const auto& [px, py] : {std::pair{x + 32, 64}, {x + 48, 64}, {x + 48, 160}, {x, 160}}) {
            text += "      <point x=\"" + std::to_string(px) + "\" y=\"" + std::to_string(py) + "\"/>\n";
        }
        text += "   </connection>\n";
    }
    text += "</schematic>\n";
    Document doc(text);
    const std::string before = snapshot(*doc);
    const BlockInstance* unmoved = doc->findBlockInstance("g1");
    const Connection* away = doc->findConnection("n12");
    doc->findBlockInstance("g4")->setSelected(true);
    doc->findBlockInstance("g7")->setSelected(true);
    doc->moveSelection(0, 32);
    doc->endGesture();
    const std::string after = snapshot(*doc);
    ASSERT_NE(after, before);
    doc->findBlockInstance("g1")->setSelected(true);

    const auto expectAsReadWhole = [&](const std::string& state) {
        EXPECT_EQ(snapshot(*doc), state);
        Document whole(written(*doc));
        EXPECT_EQ(written(*whole), written(*doc));
        ASSERT_EQ(doc->getConnections().size(), whole->getConnections().size());
        for (size_t i = 0; i < doc->getConnections().size(); ++i) {
            const Connection& mine = *doc->getConnections()[i];
            const Connection& theirs = *whole->getConnections()[i];
            EXPECT_EQ(mine.getName(), theirs.getName());
            EXPECT_EQ(mine.isNameHidden(), theirs.isNameHidden()) << mine.getName();
            EXPECT_FALSE(mine.isSelected());
            // Every wire ends on a port of an instance of the sheet.
            for (const PortInstance* port : {mine.getPort1(), mine.getPort2()}) {
                EXPECT_EQ(port->getInstance(), doc->findBlockInstance(port->getInstanceName()));
            }
        }
        for (const auto& instance : doc->getInstances()) {
            EXPECT_FALSE(instance->isSelected()) << instance->getName();
        }
    };
    doc->undo();
    expectAsReadWhole(before);
    EXPECT_EQ(doc->findBlockInstance("g1"), unmoved);
    EXPECT_EQ(doc->findConnection("n12"), away);
    doc->redo();
    expectAsReadWhole(after);
    EXPECT_EQ(doc->findBlockInstance("g1"), unmoved);
    // A constant changes the instance alone: its wires, unchanged, end on its new ports.
    BlockInstance* gain = doc->findBlockInstance("g9");
    doc->setConstant(gain, gain->findConstant("k")->getLabel(), "2.5");
    const std::string constant = snapshot(*doc);
    doc->undo();
    expectAsReadWhole(after);
    doc->redo();
    expectAsReadWhole(constant);
    // A rename changes the kept wires' names too: that text is read whole, exactly.
    doc->rename(doc->findConnection("n3"), "r");
    const std::string renamed = snapshot(*doc);
    doc->undo();
    expectAsReadWhole(constant);
    doc->redo();
    expectAsReadWhole(renamed);
}

TEST(SchematicUndo, ANameGivenInAnEditUndoesAndOneGivenOutsideStaysOrEndsTheHistory) {
    const std::unique_ptr<XmlNode> symbol =
        XmlParser{std::string_view(R"(<block name="U" width="32" height="32"/>)")}.parse();
    const auto rename = [](Schematic& doc, const std::string& name) {
        SchematicCommit commit(doc, "Rename");
        const std::string old = doc.getName();
        doc.setName(name);
        if (doc.getBlock() && doc.getBlock()->getName() == old) {
            doc.getBlock()->setName(name);
        }
        commit.push();
    };
    {
        // The sheet's own rename, in an edit: undone and redone with the
        // other steps, the block drawn in the sheet following.
        Document doc(sheet);
        auto drawn = std::make_shared<Block>(*symbol->asElement(), BlockKind::Unspecified);
        doc->setBlock(drawn);
        addAdd(*doc, 200);
        rename(*doc, "Solo");
        addAdd(*doc, 260);
        EXPECT_TRUE(doc->historyRenames());
        doc->undo();
        EXPECT_EQ(doc->getName(), "Solo");
        doc->undo();
        EXPECT_EQ(doc->getName(), "U");
        EXPECT_EQ(drawn->getName(), "U");
        EXPECT_NE(doc->findBlockInstance("Add1"), nullptr);
        doc->redo();
        EXPECT_EQ(doc->getName(), "Solo");
        EXPECT_EQ(drawn->getName(), "Solo");
        // A name given outside any edit then (a compile's naming question)
        // is none of the steps': the history ends.
        doc->setName("Kern");
        EXPECT_FALSE(doc->canUndo());
        EXPECT_FALSE(doc->canRedo());
        EXPECT_FALSE(doc->historyRenames());
    }
    {
        // Without a step that renames, every state takes the name given outside.
        Document doc(sheet);
        addAdd(*doc, 200);
        addAdd(*doc, 260);
        doc->undo();
        doc->setName("Kern");
        ASSERT_EQ(doc->getUndoCount(), 2u);
        doc->redo();
        EXPECT_EQ(doc->getName(), "Kern");
        EXPECT_NE(doc->findBlockInstance("Add2"), nullptr);
        doc->undo();
        doc->undo();
        EXPECT_EQ(doc->getName(), "Kern");
        EXPECT_EQ(doc->findBlockInstance("Add1"), nullptr);
        EXPECT_FALSE(doc->historyRenames());
    }
    {
        // A rename step undone, then dropped by a new edit, renames nothing
        // any more: the name given outside keeps the history, and every
        // state comes back exactly, under the new name.
        Document doc(sheet);
        std::vector<std::string> states{snapshot(*doc)};
        addAdd(*doc, 200);
        states.push_back(snapshot(*doc));
        rename(*doc, "Solo");
        doc->undo();
        addAdd(*doc, 260);
        states.push_back(snapshot(*doc));
        EXPECT_FALSE(doc->historyRenames());
        doc->setName("Kern");
        for (std::string& state : states) {
            state.replace(0, std::string_view("<schematic name=\"U\"").size(), "<schematic name=\"Kern\"");
        }
        ASSERT_EQ(doc->getUndoCount(), 2u);
        EXPECT_EQ(snapshot(*doc), states[2]);
        doc->undo();
        EXPECT_EQ(snapshot(*doc), states[1]);
        doc->undo();
        EXPECT_EQ(snapshot(*doc), states[0]);
        doc->redo();
        doc->redo();
        EXPECT_EQ(snapshot(*doc), states[2]);
        // A step made under the new name leads on from those made under the old one.
        doc->undo();
        addAdd(*doc, 320);
        EXPECT_EQ(doc->getUndoCount(), 2u);
        doc->undo();
        doc->undo();
        EXPECT_EQ(snapshot(*doc), states[0]);
        // A second name, the same.
        doc->setName("Kern2");
        doc->redo();
        EXPECT_EQ(doc->getName(), "Kern2");
        EXPECT_NE(doc->findBlockInstance("Add1"), nullptr);
    }
}

namespace {

/// Inputs a and b, output y, and the symbol drawn in the file with their ports.
constexpr const char* portsSheet = R"(<schematic name="U" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="a" block="IntInput" x="32" y="48"/>
   <binstance name="b" block="IntInput" x="32" y="144"/>
   <binstance name="s" block="Add" x="160" y="64"/>
   <binstance name="y" block="IntOutput" x="320" y="80"/>
   <connection name="a" port1="a.o" port2="s.i0"/>
   <connection name="b" port1="b.o" port2="s.i1"/>
   <connection name="y" port1="s.o" port2="y.i0"/>
</schematic>)";

constexpr const char* portsSymbol = R"(<block name="U" width="32" height="48">
   <port name="a" type="int" x="0" y="8" kind="input" dir="left"/>
   <port name="b" type="int" x="0" y="24" kind="input" dir="left"/>
   <port name="y" type="int" x="32" y="16" kind="output" dir="right"/>
</block>)";

std::shared_ptr<Block> drawSymbol(Schematic& doc) {
    auto drawn = std::make_shared<Block>(*parseXmlElement(portsSymbol), BlockKind::Unspecified);
    doc.setBlock(drawn);
    return drawn;
}

std::vector<std::string> portNames(const Block& block) {
    std::vector<std::string> names;
    for (const auto& port : block.getPorts()) {
        names.push_back(port->getName());
    }
    return names;
}

std::multiset<std::string> ioNames(const Schematic& doc) {
    std::multiset<std::string> names;
    for (const auto& instance : doc.getInstances()) {
        if (instance->isInput() || instance->isOutput()) {
            names.insert(instance->getName());
        }
    }
    return names;
}

using Names = std::vector<std::string>;

} // namespace

TEST(SchematicUndo, TheSymbolDrawnInTheSheetNamesItsPortsAsTheSheetDoesAcrossUndoAndRedo) {
    Document doc(portsSheet);
    const std::shared_ptr<Block> drawn = drawSymbol(*doc);
    doc->rename(doc->findBlockInstance("a"), "q");
    EXPECT_EQ(portNames(*drawn), (Names{"q", "b", "y"}));
    doc->undo();
    EXPECT_EQ(portNames(*drawn), (Names{"a", "b", "y"}));
    doc->redo();
    EXPECT_EQ(portNames(*drawn), (Names{"q", "b", "y"}));
    doc->undo();

    // A port order, a deletion and its undo rename no port.
    {
        SchematicCommit commit(*doc, "Port Order");
        doc->reorderInstances({"b", "a"}, {"y"});
        commit.push();
    }
    doc->undo();
    doc->redo();
    doc->findBlockInstance("a")->setSelected(true);
    doc->deleteSelection();
    doc->undo();
    doc->redo();
    doc->undo();
    EXPECT_EQ(portNames(*drawn), (Names{"a", "b", "y"}));
    // Nor does a rename to the name of a port that the symbol still has.
    doc->findBlockInstance("b")->setSelected(true);
    doc->deleteSelection();
    doc->rename(doc->findBlockInstance("a"), "b");
    doc->undo();
    doc->redo();
    EXPECT_EQ(portNames(*drawn), (Names{"a", "b", "y"}));
}

TEST(SchematicUndo, AfterAnySequenceOfRenamesEditsAndUndosTheDrawnSymbolNamesThePortsTheSheetHas) {
    // Seeded: renames of the input and output blocks to free and taken
    // names, moves, port orders, undo and redo. After each step the symbol's
    // ports are the sheet's input and output blocks, and undo and redo give
    // back exactly the text of each step.
    constexpr const char* names[] = {"a", "b", "y", "q", "r", "s", "q1"};
    const uint32_t first = property_runs::firstSeed();
    for (uint32_t seed = first; seed < first + uint32_t(property_runs::sequences(150)); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto pick = [&random](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
        Document doc(portsSheet);
        const std::shared_ptr<Block> drawn = drawSymbol(*doc);
        std::vector<std::string> states{snapshot(*doc)};
        std::string steps;
        for (int step = 0; step < 14; ++step) {
            std::vector<BlockInstance*> io;
            doc->getIoInstances(io);
            const size_t position = doc->getUndoPosition();
            switch (pick(5)) {
            case 0:
                steps += " rename";
                doc->rename(io[pick(io.size())], names[pick(std::size(names))]);
                break;
            case 1: {
                steps += " move";
                doc->clearSelection();
                doc->getInstances()[pick(doc->getInstances().size())]->setSelected(true);
                doc->moveSelection(16, 0);
                doc->endGesture();
                break;
            }
            case 2: {
                steps += " order";
                std::vector<std::string> inputs;
                std::vector<std::string> outputs;
                for (const BlockInstance* instance : io) {
                    (instance->isOutput() ? outputs : inputs).push_back(instance->getName());
                }
                std::shuffle(inputs.begin(), inputs.end(), random);
                SchematicCommit commit(*doc, "Port Order");
                doc->reorderInstances(inputs, outputs);
                commit.push();
                break;
            }
            case 3:
                steps += " undo";
                doc->undo();
                break;
            default:
                steps += " redo";
                doc->redo();
                break;
            }
            SCOPED_TRACE(steps);
            const size_t now = doc->getUndoPosition();
            if (now == position + 1 && states.size() > now && steps.ends_with("redo")) {
                EXPECT_EQ(snapshot(*doc), states[now]);
            } else if (now + 1 == position) {
                EXPECT_EQ(snapshot(*doc), states[now]);
            } else if (now == position + 1) {
                states.resize(now);
                states.push_back(snapshot(*doc));
            }
            const Names ports = portNames(*drawn);
            ASSERT_EQ(std::multiset<std::string>(ports.begin(), ports.end()), ioNames(*doc));
        }
    }
}
