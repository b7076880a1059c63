/*
 * Drives a symbol editor with simulated mouse gestures and commands and checks the resulting
 * graphics, mostly by comparing the block's XML text. A test opens a block first, then picks a
 * tool or makes a selection, then acts, because the later calls work on the block and editor that
 * open() leaves ready. The fixture's view plays the part of the user interface: answers to colour,
 * font and picture questions are stored in it before the command that needs them, and it shows
 * what the text editor was given. Several tests also walk the undo history and compare with XML
 * saved before the change.
 */
#include "SymbolEditorFixture.h"

#include "foundation/ApplicationException.h"
#include "platform/MetafilePicture.h"

namespace {

// Holds no graphics, so xml() shows just what a tool drew. The width of 64 and height of 48 are
// the limits at which clipped lines, shifted texts and cut pictures end.
constexpr const char* emptyBlock = R"(<block name="E" width="64" height="48"/>)";

} // namespace

class SymbolToolsTest : public SymbolEditorTest {};

TEST_F(SymbolToolsTest, EachToolDrawsItsGraphic) {
    // Rectangles are written with the smaller coordinates first, so a drag from (10, 10) to (5,
    // 30) gives 5,10,10,30. Shift takes the shorter side for both: 20 by 8 becomes 8 by 8, growing
    // towards the pointer, also leftwards. Alt makes the press the centre: (20, 20) to (25, 30)
    // reaches 5 and 10 units both ways. The line row limits each coordinate by itself, so an end
    // at (90, 60) becomes (64, 48) and the line's slope changes.
    struct Case {
        const char* name;
        SymbolTool tool;
        std::function<void(SymbolToolsTest&)> gesture;
        const char* expected;
    } cases[] = {
        {"rectangle in any direction", SymbolTool::RectangleTool,
         [](SymbolToolsTest& t) { t.drag(10, 10, 5, 30); },
         "<graphic class=\"rect\" x1=\"5\" y1=\"10\" x2=\"10\" y2=\"30\"/>\n"},
        {"square with Shift", SymbolTool::RectangleTool,
         [](SymbolToolsTest& t) { t.drag(10, 10, 30, 18, ModShift); },
         "<graphic class=\"rect\" x1=\"10\" y1=\"10\" x2=\"18\" y2=\"18\"/>\n"},
        {"square with Shift toward the left", SymbolTool::RectangleTool,
         [](SymbolToolsTest& t) { t.drag(10, 10, 2, 18, ModShift); },
         "<graphic class=\"rect\" x1=\"2\" y1=\"10\" x2=\"10\" y2=\"18\"/>\n"},
        {"centred with Alt", SymbolTool::RectangleTool,
         [](SymbolToolsTest& t) { t.drag(20, 20, 25, 30, ModAlt); },
         "<graphic class=\"rect\" x1=\"15\" y1=\"10\" x2=\"25\" y2=\"30\"/>\n"},
        {"flat rectangle is not created", SymbolTool::RectangleTool,
         [](SymbolToolsTest& t) { t.drag(10, 10, 30, 10); }, ""},
        {"ellipse", SymbolTool::CircleTool, [](SymbolToolsTest& t) { t.drag(4, 4, 20, 12); },
         "<graphic class=\"ellipse\" x1=\"4\" y1=\"4\" x2=\"20\" y2=\"12\"/>\n"},
        {"line ends on the block's edge", SymbolTool::LineTool,
         [](SymbolToolsTest& t) { t.drag(40, 10, 90, 60); },
         "<graphic class=\"line\" x1=\"40\" y1=\"10\" x2=\"64\" y2=\"48\" style=\"solid\"/>\n"},
        {"arc from a box and two clicks", SymbolTool::ArcTool,
         [](SymbolToolsTest& t) {
             // The drag gives the box; the two clicks then become x3,y3 and x4,y4 in that order.
             t.drag(0, 0, 20, 20);
             t.click(20, 10);
             t.click(10, 0);
         },
         "<graphic class=\"arc\" x1=\"0\" y1=\"0\" x2=\"20\" y2=\"20\" x3=\"20\" y3=\"10\" x4=\"10\" "
         "y4=\"0\"/>\n"},
        {"triangle closed near its first point", SymbolTool::PolygonTool,
         [](SymbolToolsTest& t) {
             t.click(0, 0);
             t.click(20, 0);
             t.click(20, 20);
             // Raw pixels are used because the press must miss the first corner by 2 and 3 pixels.
             // It still closes the polygon and adds no fourth point.
             t.editor->mouseDown(t.px(0) + 2, t.px(0) - 3, 0);
             t.editor->mouseUp(t.px(0) + 2, t.px(0) - 3, 0);
         },
         "<graphic class=\"polygon\">\n   <point x=\"0\" y=\"0\"/>\n   <point x=\"20\" y=\"0\"/>\n   <point "
         "x=\"20\" y=\"20\"/>\n</graphic>\n"},
        {"polygon of one point", SymbolTool::PolygonTool,
         [](SymbolToolsTest& t) {
             t.click(8, 8);
             // A second click on the same place closes the polygon, so a single point remains.
             t.click(8, 8);
         },
         "<graphic class=\"polygon\">\n   <point x=\"8\" y=\"8\"/>\n</graphic>\n"},
        {"new text", SymbolTool::TextTool,
         [](SymbolToolsTest& t) {
             // The click only picks the place; the string arrives through textEditorEnter().
             t.click(10, 20);
             t.editor->textEditorEnter("Hi");
         },
         "<graphic class=\"text\" x=\"10\" y=\"20\" height=\"10\" s=\"Hi\" showalways=\"true\" "
         "font=\"Microsoft Sans Serif\" dir=\"right\"/>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source for each row keeps the modified flag of one row from satisfying the check
        // in the next.
        source = std::make_shared<FixtureSource>();
        open(emptyBlock);
        editor->selectTool(c.tool);
        c.gesture(*this);
        EXPECT_EQ(xml(), c.expected);
        // This also holds for the flat rectangle, which leaves no graphic behind.
        EXPECT_TRUE(source->isModified());
        EXPECT_FALSE(editor->enteringPoints());
        // An empty expected text marks the row that creates nothing. In the other rows the new
        // graphic must be the whole selection, and the same object that the editor reports as last
        // created.
        if (*c.expected != '\0') {
            ASSERT_EQ(editor->selection().size(), 1u);
            EXPECT_EQ(editor->selection().first(), editor->getLastCreated());
        }
    }
}

TEST_F(SymbolToolsTest, TwelfthPolygonPointClosesIt) {
    open(emptyBlock);
    editor->selectTool(SymbolTool::PolygonTool);
    for (int i = 0; i < 12; ++i) {
        // The x values run from 2 to 46 in steps of 4 and y switches between 10 and 30, so no
        // later point comes near the first. The polygon therefore closes by its count of 12, not
        // by a click at its start.
        click(4 * i + 2, i % 2 == 0 ? 10 : 30);
    }
    EXPECT_FALSE(editor->enteringPoints());
    ASSERT_EQ(block->getGraphics().size(), 1u);
    EXPECT_EQ(dynamic_cast<GPolygon&>(*block->getGraphics()[0]).getCount(), 12);
}

TEST_F(SymbolToolsTest, ChoosingAnotherToolAbandonsPoints) {
    open(emptyBlock);
    editor->selectTool(SymbolTool::ArcTool);
    // The box alone does not finish an arc. The editor still waits for two points, which gives the
    // tool changes below something to keep or abandon.
    drag(0, 0, 20, 20);
    EXPECT_TRUE(editor->enteringPoints());
    editor->selectTool(SymbolTool::ArcTool); // the same tool keeps them
    EXPECT_TRUE(editor->enteringPoints());
    editor->selectTool(SymbolTool::LineTool);
    EXPECT_FALSE(editor->enteringPoints());
    EXPECT_TRUE(block->getGraphics().empty());
}

TEST_F(SymbolToolsTest, DrawingSnapsToTheGrid) {
    open(emptyBlock);
    editor->setSnapToGrid(true);
    editor->selectTool(SymbolTool::RectangleTool);
    // Each coordinate goes to the nearest multiple of 8: 3 to 0, 5 to 8, 21 to 24 and 27 back to
    // 24.
    drag(3, 5, 21, 27);
    EXPECT_EQ(xml(), "<graphic class=\"rect\" x1=\"0\" y1=\"8\" x2=\"24\" y2=\"24\"/>\n");
}

TEST_F(SymbolToolsTest, NewTextsAreShiftedInsideTheBlock) {
    open(emptyBlock);
    editor->selectTool(SymbolTool::TextTool);
    // Close to the right and top edges, so that the finished text would stick out on both sides if
    // it stayed here.
    click(60, 2);
    EXPECT_TRUE(view.editorShown);
    EXPECT_EQ(view.editorBox, (Rect{80, 17, 110, 29}));
    editor->textEditorEnter("Wide text");
    ASSERT_EQ(block->getGraphics().size(), 1u);
    // The text is moved, not cut: its right edge ends on the block's width and its top on 0.
    const Rect b = block->getGraphics()[0]->getBounds();
    EXPECT_EQ(b.right, 64);
    EXPECT_EQ(b.top, 0);
    EXPECT_FALSE(view.editorShown);
}

TEST_F(SymbolToolsTest, EditingATextRecordsItsEventsAndEmptyTextDeletes) {
    open(R"(<block name="T" width="64" height="48">
        <graphic class="text" x="10" y="20" height="10" s="Old" showalways="true" dir="right"/>
    </block>)");
    // Saved from xml() because that gives the graphics as the editor writes them, without the
    // block element of the source above.
    const std::string before = xml();
    editor->selectTool(SymbolTool::TextTool);
    // With the text tool, a click on an existing text opens that text for editing instead of
    // starting a new one.
    click(12, 20);
    EXPECT_EQ(view.editorText, "Old");
    editor->textEditorEnter("New");
    EXPECT_EQ(editor->undoText(), "Edit Text");
    const std::string edited = xml();
    EXPECT_NE(edited.find("s=\"New\""), std::string::npos);

    click(12, 20);
    // Entering nothing for an existing text removes it, as an undo step of its own. The two undos
    // below thus first restore "New" and then "Old".
    editor->textEditorEnter("");
    EXPECT_EQ(editor->undoText(), "Delete Text");
    EXPECT_EQ(xml(), "");
    editor->undo();
    EXPECT_EQ(xml(), edited);
    editor->undo();
    EXPECT_EQ(xml(), before);
}

TEST_F(SymbolToolsTest, TheTextEditorForgetsATextThatWentAway) {
    open(R"(<block name="T" width="64" height="48">
        <graphic class="text" x="10" y="20" height="10" s="Old" showalways="true" dir="right"/>
    </block>)");
    editor->selectTool(SymbolTool::TextTool);
    click(12, 20);
    ASSERT_NE(editor->getEditedText(), nullptr);
    editor->selectAll();
    // The text is deleted while it is still open for editing, so the editor must drop its pointer
    // here.
    editor->deleteSelection();
    EXPECT_EQ(editor->getEditedText(), nullptr);
    // Enter after the delete adds a new text instead of writing into a freed one.
    editor->textEditorEnter("Again");
    EXPECT_EQ(block->getGraphics().size(), 1u);

    // An undo that replaces the edited text lets go of it as well.
    editor->selectTool(SymbolTool::TextTool);
    editor->undo(); // the new text goes
    editor->undo(); // the old one comes back
    click(12, 20);
    ASSERT_NE(editor->getEditedText(), nullptr);
    // Repeats the delete on the text that the last click opened, so the pointer has to be cleared
    // again.
    editor->redo();
    EXPECT_EQ(editor->getEditedText(), nullptr);
}

TEST_F(SymbolToolsTest, ColoursGoToTheSelectionAndTheIndicators) {
    open();
    click(5, 5); // the frame rectangle
    ASSERT_EQ(editor->selection().size(), 1u);
    editor->colorGridClicked(true, 0x0000FF, 0x00FF00);
    editor->colorGridClicked(false, 0x0000FF, 0x00FF00);
    EXPECT_EQ(editor->getForeground(), 0x0000FFu);
    EXPECT_EQ(editor->getBackground(), 0x00FF00u);
    // The default block has more graphics after the frame, so only the text up to the first
    // closing tag is compared.
    EXPECT_EQ(xml().substr(0, xml().find("</graphic>")),
              "<graphic class=\"rect\" x1=\"0\" y1=\"0\" x2=\"64\" y2=\"48\">\n"
              "   <fill fill=\"true\" color=\"0x0000FF00\"/>\n"
              "   <line width=\"1\" color=\"0x000000FF\"/>\n");
    EXPECT_EQ(editor->undoText(), "Color Change");

    // New graphics take the current colours.
    editor->selectTool(SymbolTool::LineTool);
    drag(1, 1, 9, 9);
    // A new graphic goes to the end of the list. The reference is read again after the next colour
    // change, which works only while that change edits the line in place.
    const GLine& line = dynamic_cast<const GLine&>(*block->getGraphics().back());
    EXPECT_EQ(line.getLineColor(), 0x0000FFu);
    EXPECT_EQ(line.getFillColor(), 0x00FF00u);

    // The answer is given before foregroundClicked() asks for it. The line just drawn is still
    // selected, so it takes the colour.
    view.colorAnswer = 0x123456;
    editor->foregroundClicked();
    EXPECT_EQ(line.getLineColor(), 0x123456u);
}

TEST_F(SymbolToolsTest, LinePropertiesChangeTheFirstSelectedLineOnly) {
    open(R"(<block name="L" width="64" height="48">
        <graphic class="line" x1="0" y1="10" x2="60" y2="10"/>
        <graphic class="line" x1="0" y1="30" x2="60" y2="30"/>
    </block>)");
    const std::string before = xml();
    editor->selectAll();
    // Both lines are selected, yet only the first one in the block changes.
    editor->toggleArrowEnd();
    editor->setLineStyle(LineStyle::Dot);
    const auto& graphics = block->getGraphics();
    EXPECT_TRUE(dynamic_cast<GLine&>(*graphics[0]).getArrowEnd());
    EXPECT_FALSE(dynamic_cast<GLine&>(*graphics[1]).getArrowEnd());
    // The menu shows the arrow and style of that first line, and hides the font entry because no
    // text is selected.
    const SymbolMenuState menu = editor->menuState();
    EXPECT_TRUE(menu.arrowheadsVisible);
    EXPECT_TRUE(menu.lineStyleVisible);
    EXPECT_FALSE(menu.fontVisible);
    EXPECT_TRUE(menu.arrowEnd);
    EXPECT_EQ(menu.lineStyle, LineStyle::Dot);
    // Two undos, because the arrowhead and the line style are separate steps.
    editor->undo();
    editor->undo();
    EXPECT_EQ(xml(), before);
}

TEST_F(SymbolToolsTest, FontCommandChangesTheFirstSelectedText) {
    open(R"(<block name="T" width="64" height="48">
        <graphic class="text" x="10" y="20" height="10" s="A" showalways="true" font="Tahoma" dir="right"/>
    </block>)");
    editor->selectAll();
    ASSERT_TRUE(editor->isCommandEnabled(CA_FONT));
    // Font name and height travel together as the view's answer, and both must reach the text in
    // one command.
    view.fontAnswer = std::make_pair(std::string("Courier New"), 14);
    editor->executeCommand(CA_FONT);
    const GText& text = dynamic_cast<const GText&>(*block->getGraphics()[0]);
    EXPECT_EQ(text.getFont(), "Courier New");
    EXPECT_EQ(text.getHeight(), 14);
    EXPECT_EQ(editor->undoText(), "Font Change");
    EXPECT_TRUE(source->isModified());
}

TEST_F(SymbolToolsTest, ImportsAPictureCutToTheBlock) {
    open(emptyBlock);
    view.pictureAnswer = std::string(QUENTA_SOURCE_DIR) + "/tests/fuzz/seeds/metafile/placeable.wmf";
    editor->importPicture();
    ASSERT_EQ(block->getGraphics().size(), 1u);
    const auto& meta = dynamic_cast<const GMeta&>(*block->getGraphics()[0]);
    const Rect b = meta.getBounds();
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 0);
    // Taking the smaller of block and picture size keeps the check valid whatever the picture
    // measures.
    EXPECT_EQ(b.right, std::min(64, meta.getPicture().getWidth()));
    EXPECT_EQ(b.bottom, std::min(48, meta.getPicture().getHeight()));
    EXPECT_TRUE(editor->selection().empty());

    // A C++ header is no metafile, so the import must throw. With no answer at all, as after a
    // cancelled choice, it returns quietly. The final count of 1 shows that neither attempt added
    // a graphic.
    view.pictureAnswer = std::string(QUENTA_SOURCE_DIR) + "/tests/editors/SymbolEditorFixture.h";
    EXPECT_THROW(editor->importPicture(), ApplicationException);
    view.pictureAnswer.reset();
    editor->importPicture();
    EXPECT_EQ(block->getGraphics().size(), 1u);
}

TEST_F(SymbolToolsTest, ZoomToolZoomsAtTheClickAndFitsABox) {
    open(emptyBlock);
    editor->selectTool(SymbolTool::ZoomTool);
    click(10, 10);
    EXPECT_EQ(editor->getZoom(), 2.0f);
    // Ctrl reverses the click and brings the zoom from 2 back to 1, so the box below is dragged at
    // zoom 1.
    editor->mouseDown(40, 40, ModCtrl);
    editor->mouseUp(40, 40, ModCtrl);
    EXPECT_EQ(editor->getZoom(), 1.0f);
    // A box of 2 x 2 units counts as 8 x 8 pixels: 196 / 8 = 24.5.
    drag(10, 10, 12, 12);
    EXPECT_FLOAT_EQ(editor->getZoom(), 24.5f);
}
