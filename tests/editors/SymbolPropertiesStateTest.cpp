/*
 * Tests the state behind a properties form for a block or one of its ports. setup() fills the
 * values from the block, the test changes them and reports this through sizeEdited() or
 * controlChanged(), and apply() writes them back, while cancel() drops them. Which of the two
 * reports is made matters: a size change becomes an undo step, whereas label settings only mark
 * the source as modified.
 */
#include "SymbolEditorFixture.h"

#include "editors/SymbolPropertiesState.h"
#include "platform/RecordingCanvas.h"

class SymbolPropertiesTest : public SymbolEditorTest {
public:
    // The block and editor come from open(), so setup() has to follow it. The null port selects
    // the block's own properties.
    void openWith(const char* xml) {
        open(xml);
        state.setup(block.get(), nullptr, editor.get());
    }
    // As a member of the derived class it is destroyed before the fixture's block and editor,
    // which it was given as plain pointers.
    SymbolPropertiesState state;
};

TEST_F(SymbolPropertiesTest, ShowsTheSizeInStepsAndAppliesAChangedSizeAsAnUndoStep) {
    openWith(defaultBlock);
    // A size is (steps + 1) * 16, so a width of 64 shows as 3 and a height of 48 as 2. Setting the
    // height to 3 steps below therefore gives 64.
    EXPECT_EQ(state.values.widthSteps, 3);
    EXPECT_EQ(state.values.heightSteps, 2);
    EXPECT_EQ(state.values.gridIndex, 2);
    const std::string before = xml();
    state.values.heightSteps = 3;
    state.sizeEdited();
    state.apply();
    EXPECT_EQ(block->getWidth(), 64);
    EXPECT_EQ(block->getHeight(), 64);
    EXPECT_EQ(editor->undoText(), "Block Resize");
    EXPECT_TRUE(source->isModified());
    editor->undo();
    EXPECT_EQ(block->getHeight(), 48);
    EXPECT_EQ(xml(), before);
}

TEST_F(SymbolPropertiesTest, UndoOfAShrinkPutsEveryGraphicBackExactlyAndRedoPullsItInAgain) {
    // A text wider than the block stays where it was typed; the shrink pulls
    // it (and the frame and the output) in, and both directions give back
    // the exact text of the block.
    struct Case {
        const char* label;
        // In units the three rows ask for 16 by 48, 64 by 16 and 16 by 16, starting from 64 by 48.
        int widthSteps, heightSteps;
    } cases[] = {{"narrower", 0, 2}, {"lower", 3, 0}, {"smaller both ways", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        openWith(defaultBlock);
        editor->selectTool(SymbolTool::TextTool);
        click(0, 30);
        editor->textEditorEnter("A label far wider than the block");
        // Without a text that sticks out of the block, the test would not cover the case it is
        // meant for.
        ASSERT_GT(block->getGraphics().back()->getBounds().right, 64);
        const std::string before = xml();
        state.setup(block.get(), nullptr, editor.get());
        state.values.widthSteps = c.widthSteps;
        state.values.heightSteps = c.heightSteps;
        state.sizeEdited();
        state.apply();
        const std::string after = xml();
        ASSERT_NE(after, before);
        // The second round shows that undo and redo can be repeated without the graphics drifting
        // from the saved texts.
        for (int round = 0; round < 2; ++round) {
            editor->executeCommand(CA_UNDO);
            EXPECT_EQ(block->getWidth(), 64);
            EXPECT_EQ(block->getHeight(), 48);
            EXPECT_EQ(xml(), before);
            editor->executeCommand(CA_REDO);
            EXPECT_EQ(block->getWidth(), (c.widthSteps + 1) * 16);
            EXPECT_EQ(xml(), after);
        }
    }
}

TEST_F(SymbolPropertiesTest, LabelSettingsDoNotTouchAnOddSize) {
    // A size of 40 falls between the steps for 32 and 48, so writing it back from the step values
    // would change it.
    openWith(R"(<block name="O" width="40" height="40">
        <graphic class="rect" x1="0" y1="0" x2="40" y2="40"/>
        <instancename show="true" position="left"/>
        <blockname show="true" position="left"/>
    </block>)");
    EXPECT_FALSE(state.values.nameBelow);      // left shows "Above block"
    EXPECT_FALSE(state.values.blockNameAbove); // left shows "Below block"
    state.values.showName = false;
    state.controlChanged();
    state.apply();
    EXPECT_FALSE(block->getShowInstanceName());
    EXPECT_EQ(block->getWidth(), 40);
    // The block name was not edited, but apply() writes its position from blockNameAbove, which
    // turns left into down.
    EXPECT_EQ(block->getBlockNamePosition(), Position::Down);
    EXPECT_FALSE(editor->history().canUndo());
    EXPECT_TRUE(source->isModified());
}

TEST_F(SymbolPropertiesTest, GridTextIsTruncatedAndSizesBelowOneAreRefused) {
    struct Case {
        const char* text;
        // Only the leading whole number counts, so "8,5" gives 8. Zero, negative and unreadable
        // entries also end at 8.
        int32_t expected;
    } cases[] = {{"8,5", 8}, {"16", 16}, {"0", 8}, {"abc", 8}, {"-4", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        openWith(defaultBlock);
        state.values.gridText = c.text;
        state.controlChanged();
        state.apply();
        EXPECT_EQ(editor->getGridSize(), c.expected);
    }
}

TEST_F(SymbolPropertiesTest, PortSymbolsAreWrittenByTheirTables) {
    open(defaultBlock);
    std::shared_ptr<Port> a = block->findPort("a");
    a->setSymbol(PortSymbol::ArrowIn, 0); // outside-only symbol on the inside
    state.setup(block.get(), a.get(), editor.get());
    EXPECT_TRUE(state.values.portPage);
    EXPECT_EQ(state.values.name, "a");
    // -1 means that the inside table has no entry for the current symbol. apply() then leaves the
    // symbol alone, as the ArrowIn check at the end shows.
    EXPECT_EQ(state.values.insideIndex, -1);
    state.values.outsideIndex = 7;
    state.values.description = "the input";
    state.controlChanged();
    RecordingCanvas canvas;
    state.drawPortPreview(canvas, PortSymbol::Clock, SymbolPropertiesState::outsideSymbol(7));
    const auto lines = canvas.drawingLines();
    // Stops the test here if too little was drawn, since the next line reads by index.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "rectangle 80,0,160,160"); // body right of a left pin
    state.apply();
    EXPECT_EQ(a->getSymbol(1), PortSymbol::Circle);
    EXPECT_EQ(a->getSymbol(0), PortSymbol::ArrowIn);
    EXPECT_EQ(a->getDescription(), "the input");
    EXPECT_EQ(block->getWidth(), 64);
}

TEST_F(SymbolPropertiesTest, SetupKeepsEntriesUntilCancelOrARefresh) {
    openWith(defaultBlock);
    // Calling setup() again for the block already shown returns false and refills nothing; after
    // cancel() it returns true and reads the block again.
    EXPECT_FALSE(state.setup(block.get(), nullptr, editor.get()));
    state.values.widthSteps = 9;
    state.sizeEdited();
    state.cancel();
    EXPECT_TRUE(state.setup(block.get(), nullptr, editor.get()));
    EXPECT_EQ(state.values.widthSteps, 3);
}

TEST_F(SymbolPropertiesTest, LetsGoOfAClosedEditor) {
    openWith(defaultBlock);
    state.values.widthSteps = 9;
    state.sizeEdited();
    // Must come before the reset, so that the state drops its pointer while the editor still
    // exists. apply() then succeeds without writing the pending width, which would have been (9 +
    // 1) * 16 = 160.
    state.editorClosed(editor.get());
    editor.reset();
    EXPECT_TRUE(state.apply());
    EXPECT_EQ(block->getWidth(), 64);
    EXPECT_EQ(state.getEditor(), nullptr);
}
