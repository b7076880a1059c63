// The symbol editor's parts without the editor: a document of their own, the
// view state, the fake view and services that record what they are asked.

#include "SymbolEditorFixture.h"

#include "editors/SymbolDocument.h"
#include "editors/SymbolEdit.h"
#include "editors/SymbolGesture.h"
#include "editors/SymbolViewState.h"

#include <functional>

namespace {

class RecordingServices : public SymbolEditorServices {
public:
    void setZoom(float, int32_t, int32_t) override { calls.push_back("setZoom"); }
    void zoomIn(int32_t x, int32_t y) override {
        calls.push_back("zoomIn " + std::to_string(x) + " " + std::to_string(y));
    }
    void zoomOut(int32_t, int32_t) override { calls.push_back("zoomOut"); }
    void rebuildPreview() override { calls.push_back("rebuildPreview"); }
    void setupProperties() override {}
    void showProperties() override {}
    void refreshPropertiesLater() override {}
    void changeFont() override {}

    std::vector<std::string> calls;
};

/// A document over `SymbolEditorTest::defaultBlock` with a gesture on it;
/// the view state is at zoom 1 with 20 pixels of margin.
struct LoneParts {
    LoneParts() { document.attach(block, nullptr); }

    std::string xml() const { return symbolXml(*block); }
    /// Undo steps recorded.
    std::size_t steps() const { return document.history().size() - 1; }
    Graphic& graphic(std::size_t index) { return *block->getGraphics()[index]; }
    void drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        gesture.mouseDown(x1 + 20, y1 + 20, 0);
        gesture.mouseMove(x2 + 20, y2 + 20, 0);
        gesture.mouseUp(x2 + 20, y2 + 20, 0);
    }

    std::shared_ptr<Block> block = readSymbolBlock(SymbolEditorTest::defaultBlock);
    SymbolDocument document;
    SymbolViewState state;
    FakeSymbolView view;
    RecordingServices services;
    SymbolGesture gesture{document, state, view, services};
};

} // namespace

// An edit checked for change pushes one step when it changed the symbol,
// whose undo and redo give back the exact texts, and none when it did not.
TEST(SymbolEdit, PushesOneStepWhenItChangedTheSymbolAndNoneWhenItDidNot) {
    struct Case {
        const char* name;
        SymbolSnapshot kind;
        std::function<void(LoneParts&)> select;
        std::function<void(LoneParts&)> change;
        bool changes;
    } cases[] = {
        {"a graphic moved", SymbolSnapshot::SelectedGraphics,
         [](LoneParts& p) { p.document.selection().add(&p.graphic(1)); },
         [](LoneParts& p) { p.document.selection().move(1, 0, 64, 48); }, true},
        {"a move the block's edge stops", SymbolSnapshot::SelectedGraphics,
         [](LoneParts& p) { p.document.selection().add(&p.graphic(0)); },
         [](LoneParts& p) { p.document.selection().move(1, 0, 64, 48); }, false},
        {"the front graphic brought to the front", SymbolSnapshot::SelectedGraphics,
         [](LoneParts& p) { p.document.selection().add(&p.graphic(1)); },
         [](LoneParts& p) { p.document.graphics().bringToFront(&p.graphic(1)); }, false},
        {"the front graphic sent to the back", SymbolSnapshot::SelectedGraphics,
         [](LoneParts& p) { p.document.selection().add(&p.graphic(1)); },
         [](LoneParts& p) { p.document.graphics().sendToBack(&p.graphic(1)); }, true},
        {"a port moved along its edge", SymbolSnapshot::SelectedPorts,
         [](LoneParts& p) { p.document.selectedPorts().push_back(p.block->getPorts()[0]); },
         [](LoneParts& p) { p.document.movePorts(0, 4); }, true},
        {"a port pushed past its edge", SymbolSnapshot::SelectedPorts,
         [](LoneParts& p) { p.document.selectedPorts().push_back(p.block->getPorts()[0]); },
         [](LoneParts& p) { p.document.movePorts(-4, 0); }, false},
        {"the block made smaller", SymbolSnapshot::WholeBlock, nullptr,
         [](LoneParts& p) {
             p.block->setWidth(32);
             p.document.clampToBlock();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoneParts p;
        if (c.select) {
            c.select(p);
        }
        const std::string before = p.xml();
        SymbolEdit edit(p.document, c.kind, c.name);
        c.change(p);
        const std::string after = p.xml();
        EXPECT_EQ(after != before, c.changes);
        EXPECT_EQ(edit.commitIfChanged(), c.changes);
        ASSERT_EQ(p.steps(), c.changes ? 1u : 0u);
        if (c.changes) {
            EXPECT_EQ(p.document.history().undoText(), c.name);
            p.document.history().undo();
            EXPECT_EQ(p.xml(), before);
            p.document.history().redo();
            EXPECT_EQ(p.xml(), after);
        }
    }
}

TEST(SymbolEdit, RecordsTheGraphicsItAddedAndNothingWhenItAddedNone) {
    LoneParts p;
    SymbolEdit(p.document, SymbolSnapshot::None, "Paste").commit();
    EXPECT_EQ(p.steps(), 0u);

    const std::string before = p.xml();
    SymbolEdit edit(p.document, SymbolSnapshot::None, "Add Graphic");
    edit.added(*p.document.graphics().append(std::make_unique<GRect>(2, 2, 8, 8)));
    edit.commit();
    const std::string after = p.xml();
    ASSERT_EQ(p.steps(), 1u);
    p.document.history().undo();
    EXPECT_EQ(p.xml(), before);
    p.document.history().redo();
    EXPECT_EQ(p.xml(), after);
}

// The gesture works on a document of its own and asks the services, not an
// editor, for what lies beyond it.
TEST(SymbolGestureAlone, DragsInItsDocumentAsOneStepAndAsksTheServicesForZoomAndPreview) {
    LoneParts p;
    p.drag(20, 20, 20, 20); // a click selects the line
    const std::string before = p.xml();
    p.drag(20, 20, 25, 30);
    EXPECT_EQ(p.graphic(1).getBounds(), (Rect{15, 30, 35, 30}));
    ASSERT_EQ(p.steps(), 1u);
    EXPECT_EQ(p.document.history().undoText(), "Move Graphic");
    // Undo rebuilds the graphics it gives back: the selection lets go first, as the commands do.
    p.document.selection().clear();
    p.document.history().undo();
    EXPECT_EQ(p.xml(), before);

    p.drag(0, 16, 0, 16); // selects port a
    p.drag(0, 16, 0, 24);
    EXPECT_EQ(p.block->getPorts()[0]->getY(), 24);
    EXPECT_EQ(p.services.calls, (std::vector<std::string>{"rebuildPreview"}));

    p.state.tool = SymbolTool::ZoomTool;
    p.drag(10, 10, 10, 10);
    EXPECT_EQ(p.services.calls.back(), "zoomIn 30 30");
}
