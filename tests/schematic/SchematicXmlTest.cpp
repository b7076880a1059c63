/*
 * Checks how a Schematic is read from XML, written back as XML and merged with pasted XML. A sheet
 * usually enters through the Document fixture, and the shipped and golden files are built straight
 * into a Schematic; the tests then compare getters, captured log notes and the written text with
 * literals. Much of this is byte comparison, so indentation and attribute order in the literals
 * are part of the expectation. Reading fills in defaults and wire routes, so several tests compare
 * a later write with the first write instead of with the input. A LogCapture has to be declared
 * before the read whose notes a test wants to see.
 */
#include "SchematicFixtures.h"

#include "foundation/Files.h"
#include "foundation/Text.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using docfix::Document;
using docfix::LogCapture;
using docfix::written;

namespace {

std::string dataPath(const std::string& name) {
    return std::string(QUENTA_TEST_DATA) + "/" + name;
}

/// A .tvs file as the shell writes it, without a block element.
std::string asFile(const Schematic& schematic) {
    // The three-space indent puts the schematic one level below the document's root and its
    // children at six spaces. Literals compared with this output have to use the same depth.
    std::ostringstream out;
    out << xmlDocumentStart << '\n';
    schematic.writeDocument(out, "   ");
    out << xmlDocumentEnd << '\n';
    return out.str();
}

// Only Gain1.o to other.i0 is wired, so other.i1 and both inputs of Gain1 are free for the merge
// tests to connect. The names Gain1 and w are what the pasted texts clash with.
constexpr const char* twoAdds = R"(<schematic name="Sheet" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="Gain1" block="Add" x="100" y="100"/>
   <binstance name="other" block="Add" x="300" y="100"/>
   <connection name="w" port1="Gain1.o" port2="other.i0"/>
</schematic>)";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(SchematicFile, GoldenFileRoundTripsByteForByte) {
    // The file is read twice, once as raw text for the final comparison and once as parsed XML for
    // the schematic. The Document only lends its library and options here; its own sheet plays no
    // part.
    const std::string path = dataPath("wired.tvs");
    const std::string text = readTextFile(path);
    const auto root = loadXmlDocument(path);
    Document doc;
    Schematic schematic(path, *doc.library, doc.options, *root->getChildElement("schematic"));
    EXPECT_EQ(schematic.getName(), "Wired");
    EXPECT_EQ(schematic.getFrameSource(), "frames/R&D \"A4\".tvf");
    // The expected values are in decoded form, with plain ampersands, quotes and angle brackets.
    // Together with the byte comparison at the end they show that entities are decoded once on
    // reading and encoded once on writing.
    EXPECT_EQ(schematic.getFrameTexts()[0]->getName(), "Speed <draft> & offset");
    EXPECT_EQ(schematic.getFrameGraphics().size(), 2u);
    EXPECT_FALSE(schematic.isModified());
    EXPECT_EQ(asFile(schematic), text);
}

TEST(SchematicFile, OlderFormsRead) {
    // Both older spellings are covered: cinstance with a component attribute and cinstance with a
    // block attribute. Each is written back as a binstance with block.
    Document doc(R"(<schematic name="Old" width="300" height="200">
   <cinstance name="a" component="Add" x="16" y="16"/>
   <cinstance name="b" block="Add" x="100" y="16"/>
   <connection name="w" port1="a.o" port2="b.i0"/>
</schematic>)");
    // The input wire has no points, so the written ones are a computed route. The output of a lies
    // 32,16 from its corner, giving 48,32, and the input i0 of b lies 0,8 from its corner, giving
    // 100,24. The vertical piece sits halfway between, at (48 + 100) / 2 = 74.
    EXPECT_EQ(written(*doc), R"(<schematic name="Old" width="300" height="200">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="a" block="Add" x="16" y="16"/>
   <binstance name="b" block="Add" x="100" y="16"/>
   <connection name="w" port1="a.o" port2="b.i0">
      <point x="48" y="32"/>
      <point x="74" y="32"/>
      <point x="74" y="24"/>
      <point x="100" y="24"/>
   </connection>
</schematic>
)");
    // With both forms present only binstance elements count.
    Document mixed(R"(<schematic>
   <cinstance name="a" component="Add" x="16" y="16"/>
   <binstance name="b" block="Add" x="100" y="16"/>
</schematic>)");
    ASSERT_EQ(mixed->getInstances().size(), 1u);
    EXPECT_EQ(mixed->getInstances()[0]->getName(), "b");
}

TEST(SchematicFile, SheetAndEditorSettingsWhenRead) {
    // The rows separate a missing editor element from a missing attribute. Without the element
    // both switches come from the options and are false; with the element but without the
    // attributes both read as true. The value "yes" counts as true, and a grid size of 0 falls
    // back to the options' 16.
    struct Case {
        const char* xml;
        int32_t width;
        int32_t grid;
        bool align;
        bool autoValue;
    };
    // The options give 903 × 602, grid 16, both switches off.
    const Case cases[] = {
        {R"(<schematic/>)", 903, 16, false, false},
        {R"(<schematic width="0" height="-5"><editor gridsize="8"/></schematic>)", 903, 8, true, true},
        {R"(<schematic width="20000"><editor gridsize="0" alignports="yes" autovalue="false"/></schematic>)",
         20000, 16, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Document doc(c.xml);
        EXPECT_EQ(doc->getWidth(), c.width);
        // One height fits all rows because it is absent in two of them and -5 in the other, and
        // each time the options' 602 is used. A width of 0 falls back in the same way, while 20000
        // is taken as it stands.
        EXPECT_EQ(doc->getHeight(), 602);
        EXPECT_EQ(doc->getGridSize(), c.grid);
        EXPECT_EQ(doc->getAlignPorts(), c.align);
        EXPECT_EQ(doc->getAutoValue(), c.autoValue);
        EXPECT_EQ(doc->getName(), "sheet") << "no name attribute: the file name's";
    }
}

TEST(SchematicFile, PartsWriteTheirSections) {
    Document doc(R"(<schematic name="S" width="600" height="400">
   <binstance name="a" block="Add" x="100" y="100"/>
   <frame source="f.tvf">
      <editable x="10" y="10" height="10">Title</editable>
      <graphic class="rect" x1="0" y1="0" x2="-1" y2="-1"/>
   </frame>
</schematic>)");
    // Each flag says whether that kind of content must appear in the text written for the part.
    // The sheet's opening tag and its editor element are expected for every part, so they are
    // checked in the loop without a flag.
    struct Case {
        SchematicPart part;
        bool instances;
        bool texts;
        bool graphics;
    };
    // Only All writes graphics. Frame and Snapshot both write the frame element with its texts but
    // leave the graphics out, and Elements leaves out the whole frame.
    const Case cases[] = {
        {SchematicPart::Frame, false, true, false},
        {SchematicPart::Elements, true, false, false},
        {SchematicPart::Snapshot, true, true, false},
        {SchematicPart::All, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.part));
        const std::string text = written(*doc, c.part, "  ");
        // Undo snapshots hold the name too: a rename that is the sheet's own edit undoes.
        EXPECT_EQ(text.rfind(R"(  <schematic name="S" width="600" height="400">
     <editor gridsize="16" alignports="false" autovalue="false"/>
)",
                             0),
                  0u);
        // The leading spaces in the searched strings check the nesting as well: the caller's
        // indent of 2 plus 3 per level puts frame at 5 and its children at 8. The tag that opens
        // the frame is expected exactly when the texts are.
        EXPECT_EQ(contains(text, "<binstance"), c.instances);
        EXPECT_EQ(contains(text, R"(     <frame source="f.tvf">)"), c.texts);
        EXPECT_EQ(contains(text, "        <editable"), c.texts);
        EXPECT_EQ(contains(text, "        <graphic"), c.graphics);
        EXPECT_TRUE(text.ends_with("  </schematic>\n"));
    }
    // A snapshot read back adds frame texts, never graphics.
    const auto snapshot = parseXmlElement(written(*doc, SchematicPart::Snapshot));
    doc->readFrame(*snapshot->getChildElement("frame"));
    EXPECT_EQ(doc->getFrameTexts().size(), 2u);
    EXPECT_EQ(doc->getFrameGraphics().size(), 1u);
}

// The frame is kept whenever it has texts or graphics, with or without a
// source path, so nothing of it is lost by a save.
TEST(SchematicFile, IncompleteFramesSurviveASave) {
    // The rows are a frame with texts only, one with graphics only, and one with both but no
    // source. The missing source is expected to read back as an empty string.
    struct Case {
        const char* frame;
        size_t texts;
        size_t graphics;
        const char* source;
    };
    const Case cases[] = {
        {R"(<frame source="f.tvf"><editable x="1" y="2" height="10">T</editable></frame>)", 1, 0, "f.tvf"},
        {R"(<frame source="f.tvf"><graphic class="rect" x1="0" y1="0" x2="9" y2="9"/></frame>)", 0, 1,
         "f.tvf"},
        {R"(<frame><editable x="1" y="2" height="10">T</editable><graphic class="rect" x1="0" y1="0" x2="9" y2="9"/></frame>)",
         1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        Document first(std::string("<schematic>") + c.frame + "</schematic>");
        // The first write is the reference, since the input lacks the sheet attributes and editor
        // settings that a write adds. Reopening that text and writing it again has to give the
        // same bytes, which shows that a save loses nothing and adds nothing further.
        const std::string saved = written(*first);
        EXPECT_TRUE(contains(saved, "<frame"));
        Document second(saved);
        EXPECT_EQ(second->getFrameTexts().size(), c.texts);
        EXPECT_EQ(second->getFrameGraphics().size(), c.graphics);
        EXPECT_EQ(second->getFrameSource(), c.source);
        EXPECT_EQ(written(*second), saved);
    }
    // A source alone is nothing to draw: no frame element.
    Document sourceOnly(R"(<schematic><frame source="f.tvf"/></schematic>)");
    EXPECT_FALSE(contains(written(*sourceOnly), "<frame"));
}

TEST(SchematicFile, WritersEscapeUserTexts) {
    // The frame text holds bare quotation marks, which XML allows in element content, yet the
    // writer is expected to turn them into entities there too. The output therefore differs from
    // this input, and the last check compares with the first write instead.
    Document doc(R"(<schematic name="a&amp;b&quot;c&lt;d&gt;">
   <frame source="x&lt;y&gt;.tvf"><editable x="1" y="1" height="10">"quoted" &amp; &lt;tagged&gt;</editable></frame>
</schematic>)");
    EXPECT_EQ(doc->getName(), "a&b\"c<d>");
    const std::string text = written(*doc);
    EXPECT_TRUE(contains(text, R"(<schematic name="a&amp;b&quot;c&lt;d&gt;")"));
    EXPECT_TRUE(contains(text, R"(<frame source="x&lt;y&gt;.tvf">)"));
    EXPECT_TRUE(contains(text, "&quot;quoted&quot; &amp; &lt;tagged&gt;</editable>"));
    Document again(text);
    EXPECT_EQ(written(*again), text);
}

TEST(SchematicMerge, ClashingInstancesAreRenamedAndTheirWiresFollow) {
    Document doc(twoAdds);
    // Declared after the document, so the lines compared below are those of the merge and not of
    // opening the sheet.
    LogCapture log;
    // The pasted Gain1 clashes and has to become a new instance, while other is not part of the
    // paste and must be found in the document. The instance lost has an unknown block, so it is
    // dropped together with wire u, which refers to it.
    doc->readXml(*parseXmlElement(R"(<schematic partial="true">
   <binstance name="Gain1" block="Add" x="100" y="200"/>
   <binstance name="lost" block="Nothing" x="100" y="200"/>
   <connection name="w" port1="Gain1.o" port2="other.i1"/>
   <connection name="v" port1="other.o" port2="Gain1.i0"/>
   <connection name="u" port1="lost.o" port2="other.i1"/>
</schematic>)"),
                 true);
    // Pasted elements are appended, so index 2 is the new instance after the two existing ones.
    // The size is asserted, not merely expected, because a shorter list would make the indexing
    // below invalid; an ASSERT leaves the test at once.
    ASSERT_EQ(doc->getInstances().size(), 3u);
    BlockInstance* pasted = doc->getInstances()[2].get();
    EXPECT_EQ(pasted->getName(), "Gain2");
    EXPECT_TRUE(pasted->isSelected());
    EXPECT_FALSE(doc->getInstances()[0]->isSelected());
    ASSERT_EQ(doc->getConnections().size(), 3u);
    const Connection& w = *doc->getConnections()[1];
    EXPECT_EQ(w.getPort1()->getInstance(), pasted) << "the reference follows the renamed instance";
    EXPECT_EQ(w.getPort2()->getInstance(), doc->findBlockInstance("other")) << "uncopied: the document's own";
    EXPECT_TRUE(w.isSelected());
    // The name w is taken by the document's wire. The replacement is built from the instance, the
    // port and a number, and it uses the instance's new name: Gain2, o and 1 give Gain2_o_1.
    EXPECT_EQ(w.getName(), "Gain2_o_1") << "a clashing wire name is made from its first port";
    EXPECT_EQ(doc->getConnections()[2]->getPort2()->getInstance(), pasted);
    const std::vector<std::string> expected = {
        "NTE /p/sheet.tvs: Removed instance of unknown block \"Nothing\".",
        "NTE /p/sheet.tvs: Removed connection to unknown block instance \"lost\".",
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(doc->getName(), "Sheet") << "a partial text has no name";
}

// A reference either resolves to a port without any note, or gives null with exactly one note. The
// failing rows cover an unknown instance, an unknown port on a known instance, and a reference
// with no point to split at.
TEST(SchematicMerge, PortReferences) {
    Document doc(twoAdds);
    LogCapture log;
    struct Case {
        const char* reference;
        const char* port; // null: unresolved
        const char* note;
    };
    const Case cases[] = {
        {"other.i0", "i0", nullptr},
        {"renamed.o", "o", nullptr},
        // A port's name holds no point: the instance's name is all before the last.
        {"other.a.b", nullptr, "NTE /p/sheet.tvs: Removed connection to unknown block instance \"other.a\"."},
        {"other.x", nullptr, "NTE /p/sheet.tvs: Removed connection to unknown port \"other.x\"."},
        {"nobody.o", nullptr, "NTE /p/sheet.tvs: Removed connection to unknown block instance \"nobody\"."},
        {"nodot", nullptr,
         "NTE /p/sheet.tvs: Removed connection with port instance name syntax error \"nodot\"."},
    };
    // No instance of the document is called renamed, so that row can only resolve through the map.
    // The map leads from the name used in the pasted text to the instance that now stands for it.
    const Schematic::RenameMap renames = {{"renamed", doc->findBlockInstance("Gain1")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // The capture is shared by all rows, so it is emptied before each one; otherwise the notes
        // of earlier rows would be counted again.
        log.lines.clear();
        PortInstance* port = doc->resolvePortReference(c.reference, renames);
        if (c.port == nullptr) {
            EXPECT_EQ(port, nullptr);
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0], c.note);
        } else {
            ASSERT_NE(port, nullptr);
            EXPECT_EQ(port->getName(), c.port);
            EXPECT_TRUE(log.lines.empty());
        }
    }
}

TEST(SchematicMerge, ReferenceWithoutPointIsSkippedAndTheReadGoesOn) {
    // The document reads its XML while it is being constructed, so the capture has to be in place
    // before it.
    LogCapture log;
    Document doc(R"(<schematic>
   <binstance name="a" block="Add" x="100" y="100"/>
   <binstance name="b" block="Add" x="300" y="100"/>
   <connection name="bad" port1="a" port2="b.i0"/>
   <connection name="good" port1="a.o" port2="b.i1"/>
</schematic>)");
    // The wire bad comes first in the text, so finding good shows that reading carried on after
    // the faulty reference. Only the wire is dropped; the instance a that it names is still used
    // by good.
    ASSERT_EQ(doc->getConnections().size(), 1u);
    EXPECT_EQ(doc->getConnections()[0]->getName(), "good");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(contains(log.lines[0], "syntax error \"a\""));
}

TEST(SchematicMerge, InstanceWithoutBlockIsDroppedWithANoteFromAPaste) {
    // The same kind of element is kept when it comes from a file, as the kept-elements test shows.
    // From a paste it is dropped, and the wire to it goes too, so the kept count has to stay at 0.
    Document doc(R"(<schematic>
   <binstance name="a" block="Add" x="100" y="100"/>
</schematic>)");
    LogCapture log;
    doc->readXml(*parseXmlElement(R"(<schematic partial="true">
   <binstance name="d" x="200" y="100"/>
   <connection name="w" port1="a.o" port2="d.i0"/>
</schematic>)"),
                 true);
    ASSERT_EQ(doc->getInstances().size(), 1u);
    EXPECT_TRUE(doc->getConnections().empty());
    EXPECT_EQ(doc->getKeptElementCount(), 0u);
    const std::vector<std::string> expected = {
        R"(NTE /p/sheet.tvs: Removed instance "d" without a block.)",
        R"(NTE /p/sheet.tvs: Removed connection to unknown block instance "d".)",
    };
    EXPECT_EQ(log.lines, expected);
}

TEST(SchematicFile, WhatTheLibraryCannotResolveIsKeptAndWrittenBackUnchanged) {
    // As a file of a project holds them: a block of the project, an instance
    // without a block, their wires, and an instance with stored ports,
    // display and constants (the most a kept element may hold).
    const std::string ext = "      <binstance name=\"ext\" block=\"Mystery\" x=\"300\" y=\"100\" scalex=\"2\">\n"
                            "         <instancename show=\"false\" position=\"up\"/>\n"
                            "         <pinstance name=\"in\" port=\"in\" x=\"0\" y=\"8\" type=\"real\"/>\n"
                            "         <constant name=\"k\" value=\"a &lt; b &amp; &quot;c&quot;\" show=\"true\" "
                            "x=\"4\" y=\"4\">\n"
                            "            <doc>two\nlines &amp; more</doc>\n"
                            "         </constant>\n"
                            "      </binstance>\n";
    const std::string bare = "      <binstance name=\"bare\" x=\"500\" y=\"100\"/>\n";
    // A kept wire bears the name of the shown net it ends on, as written.
    const std::string wires = "      <connection name=\"ab\" port1=\"a.o\" port2=\"ext.in\"/>\n"
                              "      <connection name=\"between\" port1=\"ext.out\" port2=\"bare.i0\">\n"
                              "         <point x=\"400\" y=\"108\"/>\n"
                              "      </connection>\n";
    const std::string a = "      <binstance name=\"a\" block=\"Add\" x=\"100\" y=\"100\"/>\n";
    const std::string b = "      <binstance name=\"b\" block=\"Add\" x=\"100\" y=\"200\"/>\n";
    // The two unresolved instances are placed between and after the resolved ones, in the order a,
    // ext, b, bare. Writing all kept elements in one block at the end would break this order and
    // fail the checks below.
    const std::string file = "<schematic name=\"Sheet\" width=\"600\" height=\"400\">\n" + a + ext + b + bare +
                             "   <connection name=\"ab\" port1=\"a.o\" port2=\"b.i0\"/>\n" + wires +
                             "</schematic>";
    LogCapture log;
    Document doc(file);
    // Instances a and b and the wire between them are shown. The four kept elements are ext, bare
    // and the two wires that touch them. Keeping them does not count as a change, so the sheet is
    // still unmodified after opening.
    EXPECT_EQ(doc->getInstances().size(), 2u);
    EXPECT_EQ(doc->getConnections().size(), 1u);
    EXPECT_EQ(doc->getKeptElementCount(), 4u);
    EXPECT_FALSE(doc->isModified());
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0], "NTE /p/sheet.tvs: Instance \"ext\" of unknown block \"Mystery\" is not shown; it and "
                            "its connections are kept and saved unchanged, but a new wire into an input "
                            "it drives replaces that connection.");

    // Written where they were read among the shown elements, each byte as
    // read, in a file and in the compiled text alike.
    const std::string instances = a + ext + b + bare;
    // Only the opening tag of the shown wire is compared, because the writer adds its route points
    // after it. The next check starts from its closing tag and shows that the kept wires follow
    // directly and end the sheet.
    EXPECT_TRUE(contains(asFile(*doc), instances + "      <connection name=\"ab\" port1=\"a.o\" port2=\"b.i0\">\n"))
        << asFile(*doc);
    EXPECT_TRUE(contains(asFile(*doc), "      </connection>\n" + wires + "   </schematic>\n")) << asFile(*doc);
    EXPECT_TRUE(contains(doc->getCompileText(), instances));
    EXPECT_TRUE(contains(doc->getCompileText(), wires));

    // Edits, undo and paste neither lose nor double them.
    doc->findBlockInstance("a")->setSelected(true);
    doc->moveSelection(16, 0);
    doc->endGesture();
    doc->undo();
    doc->redo();
    doc->readXml(*parseXmlElement(R"(<schematic partial="true">
   <binstance name="c" block="Mystery" x="0" y="0"/>
</schematic>)"),
                 true);
    EXPECT_EQ(doc->getKeptElementCount(), 4u);
    const std::string saved = asFile(*doc);
    EXPECT_TRUE(contains(saved, "<binstance name=\"a\" block=\"Add\" x=\"116\" y=\"100\"/>\n" + ext + b + bare))
        << saved;
    EXPECT_TRUE(contains(saved, wires)) << saved;
    // The first and the last occurrence are at the same position, so ext is present exactly once.
    // The earlier containment check rules out that both searches found nothing.
    EXPECT_EQ(saved.find(ext), saved.rfind(ext));
    EXPECT_FALSE(contains(saved, "name=\"c\""));
}

TEST(SchematicMerge, SlashesInNamesAreReplaced) {
    LogCapture log;
    // The plain sub_a is listed first, so it holds the name when sub/a becomes sub_a, and the
    // later one gets a number. The wire still uses the names with slashes, so its references must
    // follow both renamings.
    Document doc(R"(<schematic>
   <binstance name="sub_a" block="Add" x="100" y="300"/>
   <binstance name="sub/a" block="Add" x="100" y="100"/>
   <binstance name="b/c" block="Add" x="300" y="100"/>
   <connection name="p/q" port1="sub/a.o" port2="b/c.i0"/>
</schematic>)");
    EXPECT_NE(doc->findBlockInstance("sub_a1"), nullptr) << "a clash with the replaced name is numbered";
    EXPECT_NE(doc->findBlockInstance("b_c"), nullptr);
    ASSERT_EQ(doc->getConnections().size(), 1u);
    const Connection& wire = *doc->getConnections()[0];
    EXPECT_EQ(wire.getName(), "p_q");
    EXPECT_EQ(wire.getPort1()->getInstance(), doc->findBlockInstance("sub_a1"));
    EXPECT_EQ(wire.getPort2()->getInstance(), doc->findBlockInstance("b_c"));
    for (const auto& instance : doc->getInstances()) {
        EXPECT_EQ(instance->getName().find('/'), std::string::npos);
    }
    // The note for sub/a gives the name after the slash is replaced, before the number for the
    // clash is added. The instance itself ends up as sub_a1.
    const std::vector<std::string> expected = {
        R"(NTE /p/sheet.tvs: Renamed instance "sub/a" to "sub_a".)",
        R"(NTE /p/sheet.tvs: Renamed instance "b/c" to "b_c".)",
        R"(NTE /p/sheet.tvs: Renamed connection "p/q" to "p_q".)",
    };
    EXPECT_EQ(log.lines, expected);
}

TEST(SchematicMerge, AFailingReadLeavesTheDocumentAsItWas) {
    struct Case {
        const char* xml;
        const char* error;
    };
    // In each row valid content comes before the part that fails, so a reader that applied
    // elements as it went would leave traces. The faults are an instance with no name attribute, a
    // wire with an empty name, which counts as missing, and an unknown graphic class after a good
    // one.
    const Case cases[] = {
        {R"(<schematic name="Other" width="100"><editor gridsize="4"/>
   <frame source="g.tvf"><editable x="1" y="1" height="10">New</editable></frame>
   <binstance name="c" block="Add" x="0" y="0"/>
   <binstance block="Add" x="0" y="0"/>
</schematic>)",
         "Missing name in schematic element. If you are opening a file, then the file is invalid. Otherwise, "
         "this indicates an internal error - please report it."},
        {R"(<schematic name="Other"><binstance name="c" block="Add" x="0" y="0"/>
   <binstance name="e" block="Add" x="0" y="0"/>
   <connection name="" port1="c.o" port2="e.i0"/>
</schematic>)",
         "Missing name in schematic element. If you are opening a file, then the file is invalid. Otherwise, "
         "this "
         "indicates an internal error - please report it."},
        {R"(<schematic name="Other"><frame><graphic class="rect"/><graphic class="blob"/></frame></schematic>)",
         "Unknown graphic class in frame data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Each row starts from a fresh document, so one failing read cannot influence the next.
        Document doc(twoAdds);
        const std::string before = written(*doc);
        EXPECT_EQ(thrownText([&] { doc->readXml(*parseXmlElement(c.xml), true); }), c.error);
        EXPECT_EQ(written(*doc), before);
        EXPECT_EQ(doc->findBlockInstance("c"), nullptr);
        // Getting c back unnumbered shows that the failed read did not leave the name reserved.
        // The written text alone would not reveal that.
        EXPECT_EQ(doc->makeUniqueName("c", false), "c");
    }
}

TEST(SchematicFrame, FrameFileReplacesTheFrame) {
    Document doc(R"(<schematic><frame source="old.tvf">
   <editable x="1" y="1" height="10">Old</editable>
   <graphic class="rect" x1="0" y1="0" x2="9" y2="9"/>
</frame></schematic>)");
    const std::string path = dataPath("landscape.tvf");
    const auto root = loadXmlDocument(path);
    doc->setFrame(path, *root->getChildElement("frame"));
    EXPECT_EQ(doc->getFrameSource(), path);
    // The old frame had one text and one rectangle. Exactly 2 texts, with Title first, and 3
    // graphics mean that the old content was replaced and not added to.
    ASSERT_EQ(doc->getFrameTexts().size(), 2u);
    EXPECT_EQ(doc->getFrameTexts()[0]->getName(), "Title");
    EXPECT_EQ(doc->getFrameGraphics().size(), 3u);
    EXPECT_TRUE(doc->isModified());

    // A frame file with an unknown graphic leaves the frame as it was.
    const std::string before = written(*doc);
    // The valid text and the rectangle come before the unknown class blob, so this fails only
    // after part of the frame has been read. Source, texts and graphics must all stay those of the
    // landscape file.
    EXPECT_THROW(doc->setFrame("bad.tvf", *parseXmlElement(R"(<frame><editable x="1" y="1">X</editable>
<graphic class="rect"/><graphic class="blob"/></frame>)")),
                 ApplicationException);
    EXPECT_EQ(written(*doc), before);
}

TEST(SchematicFile, WiresOfOneNetKeepTheirNamesOnOpeningUndoAndRedo) {
    // Input speed feeds two blocks (one net, two wires named speed) and the
    // user named a later wire speed1. Both orders of the net's wires.
    for (const bool netFirst : {true, false}) {
        SCOPED_TRACE(netFirst ? "net first" : "named wire first");
        // Both wires start at speed.o and so may share the name. If each wire were made unique on
        // its own, the second speed would need a number and could collide with the user's speed1;
        // running both orders covers that from either side.
        const std::string net = R"(
   <connection name="speed" port1="speed.o" port2="Gain1.i"/>
   <connection name="speed" port1="speed.o" port2="Gain2.i"/>)";
        const std::string named = R"(
   <connection name="speed1" port1="Gain1.o" port2="Gain3.i"/>)";
        Document doc(std::string(R"(<schematic name="S" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="speed" block="Input" x="32" y="104"/>
   <binstance name="Gain1" block="Gain" x="128" y="96"/>
   <binstance name="Gain2" block="Gain" x="128" y="196"/>
   <binstance name="Gain3" block="Gain" x="256" y="96"/>)") +
                     (netFirst ? net + named : named + net) + "\n</schematic>");
        std::vector<std::string> names;
        for (const auto& connection : doc->getConnections()) {
            names.push_back(connection->getName());
        }
        EXPECT_EQ(names, (netFirst ? std::vector<std::string>{"speed", "speed", "speed1"}
                                   : std::vector<std::string>{"speed1", "speed", "speed"}));
        // The first write is the reference because it includes the computed routes, which the
        // literal lacks. Undo must bring back exactly this text and redo the moved one, so a wire
        // name changed on the way would show up as a difference.
        const std::string opened = written(*doc);
        EXPECT_EQ(docfix::reopened(*doc, doc.options), opened);
        doc->findBlockInstance("Gain3")->setSelected(true);
        doc->moveSelection(16, 0);
        const std::string moved = written(*doc);
        doc->undo();
        EXPECT_EQ(written(*doc), opened);
        doc->redo();
        EXPECT_EQ(written(*doc), moved);
    }
}

TEST(SchematicMerge, InstancesAndWiresShareOneNameSpace) {
    // A file's wire named like an instance other than an interface block of
    // its own net would be that instance's signal: it gets a name of its own.
    Document doc(R"(<schematic name="S" width="600" height="400">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="u" block="Input" x="32" y="104"/>
   <binstance name="Gain1" block="Gain" x="128" y="96"/>
   <binstance name="Gain2" block="Gain" x="256" y="96"/>
   <connection name="u" port1="u.o" port2="Gain1.i"/>
   <connection name="Gain2" port1="Gain1.o" port2="Gain2.i"/>
</schematic>)");
    EXPECT_EQ(doc->getConnections()[0]->getName(), "u") << "an input block's net bears its name";
    EXPECT_EQ(doc->getConnections()[1]->getName(), "Gain1_o_1");

    // Merged: an instance named like a wire is renamed, and its wires follow.
    doc->readXml(*parseXmlElement(R"(<schematic partial="true">
   <binstance name="Gain1_o_1" block="Gain" x="128" y="296"/>
   <binstance name="Gain4" block="Gain" x="256" y="296"/>
   <connection name="v" port1="Gain1_o_1.o" port2="Gain4.i"/>
</schematic>)"),
                 true);
    // Three instances and two wires were there before, so the pasted ones start at index 3 and
    // index 2.
    EXPECT_EQ(doc->getInstances()[3]->getName(), "Gain1_o_2");
    EXPECT_EQ(doc->getConnections()[2]->getPort1()->getInstanceName(), "Gain1_o_2");
}

TEST(SchematicFile, TheShippedSchematicsOpenAsTheyWereSaved) {
    // The library as the shell builds it: the standard blocks replace the
    // primitives of the same names.
    const std::string resources = std::string(QUENTA_SOURCE_DIR) + "/resources/";
    Library library;
    library.loadPrimitives(*loadXmlDocument(resources + "Primitive.xml"));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(resources + "Standard")) {
        if (entry.path().extension() == ".tvs") {
            files.push_back(entry.path().string());
        }
    }
    // The order in which a directory is iterated is unspecified, so sorting makes the load order
    // and any failure repeatable. The assertion that follows stops the test from passing with no
    // files to look at.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    // All files go into the library before any sheet is opened, so a sheet can use blocks from
    // files later in the order. A block of the same name is removed just before each load, which
    // lets the standard one take the primitive's place.
    for (const std::string& path : files) {
        const auto root = loadXmlDocument(path);
        if (const XmlElement* schematic = root->getChildElement("schematic")) {
            library.remove(schematic->getValue("@name"));
        }
        library.loadBlockFile(*root, path, resources, BlockKind::Standard);
    }
    const Options options;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::string text = readTextFile(path);
        // The search begins at the indentation, so the extracted text starts with the same three
        // spaces that the write below is given. If the opening tag is not found, start is npos and
        // the second search fails as well, so the one assertion on end covers both.
        const size_t start = text.find("   <schematic");
        const size_t end = text.find("</schematic>", start);
        ASSERT_NE(end, std::string::npos);
        const auto root = loadXmlDocument(path);
        const Schematic schematic(path, library, options, *root->getChildElement("schematic"));
        // The closing tag has 12 characters, and the 13th is the line break after it, which the
        // writer also emits.
        EXPECT_EQ(written(schematic, SchematicPart::All, "   "), text.substr(start, end + 13 - start));
    }
}
