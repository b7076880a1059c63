/*
 * Steps a history of named events back and forth and reads its place from the texts of the next
 * undo and redo. A new history already holds one sentinel entry that cannot be undone, so its size
 * is one more than the number of events held. The events carry nothing but a name until the last
 * test, which adds records of real graphics, so that undo and redo change a collection.
 */
#include "SymbolEditorFixture.h"

#include "editors/SymbolUndoHistory.h"

namespace {

std::unique_ptr<SfActionEvent> event(const std::string& name) {
    return std::make_unique<SfActionEvent>(name);
}

} // namespace

TEST(SfActionHandler, NewHistoryHasNothingToUndoOrRedo) {
    SfActionHandler history;
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoText(), "");
    EXPECT_EQ(history.redoText(), "");
    history.undo(); // refused, not a crash
    EXPECT_EQ(history.size(), 1u);
}

TEST(SfActionHandler, AddingDropsTheRedoTail) {
    SfActionHandler history;
    for (int i = 1; i <= 5; ++i) {
        history.add(event("E" + std::to_string(i)));
    }
    history.undo();
    history.undo();
    EXPECT_EQ(history.undoText(), "E3");
    EXPECT_EQ(history.redoText(), "E4");
    history.add(event("New"));
    // The sentinel, E1 to E3 and New make five; E4 and E5, undone before the add, are gone.
    EXPECT_EQ(history.size(), 5u);
    EXPECT_EQ(history.undoText(), "New");
    EXPECT_FALSE(history.canRedo());
}

TEST(SfActionHandler, HoldsTwentyEntriesWithTheSentinel) {
    SfActionHandler history;
    for (int i = 1; i <= 20; ++i) {
        history.add(event("E" + std::to_string(i)));
    }
    EXPECT_EQ(history.size(), SfActionHandler::maxEntries);
    int undone = 0;
    while (history.canUndo()) {
        history.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 19);
    history.redo();
    EXPECT_EQ(history.undoText(), "E2"); // E1 was dropped

    // Full, with all but the first event undone: a new event leaves the sentinel and itself.
    history.redo();
    // The two redos above reached E2 and E3, so 17 more reach E20, the newest event.
    for (int i = 0; i < 17; ++i) {
        history.redo();
    }
    EXPECT_FALSE(history.canRedo());
    while (history.canUndo()) {
        history.undo();
    }
    history.redo();
    history.add(event("Last"));
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.undoText(), "Last");
    history.undo();
    EXPECT_FALSE(history.canUndo());
}

TEST(SfActionHandler, RecordsFindAGraphicRebuiltByAnotherRecord) {
    GraphicList graphics;
    graphics.push_back(std::make_unique<GRect>(0, 0, 10, 10));
    graphics.push_back(std::make_unique<GLine>(1, 1, 5, 5));
    GraphicCollection collection(graphics);
    SfActionHandler history;

    // Moved, then deleted: undoing both rebuilds the rect twice; the older
    // record still finds the object the newer one rebuilt.
    Graphic* rect = graphics[0].get();
    auto moved = event("Move Graphic");
    // The record is made while the rect still lies at 0, 0, 10, 10, the bounds that the second
    // undo has to bring back.
    moved->add(std::make_unique<GraphicAction>(*rect, collection, history));
    history.add(std::move(moved));
    rect->move(5, 5);
    auto deleted = event("Delete Graphic");
    deleted->add(std::make_unique<GraphicAction>(*rect, collection, history));
    history.add(std::move(deleted));
    // The id is given up before the removal, while rect still points to the object; from here on
    // the test reaches graphics only through the collection.
    history.ids().forget(rect);
    collection.remove(rect);

    history.undo();
    ASSERT_EQ(collection.size(), 2u);
    EXPECT_EQ(collection.at(0)->getBounds(), (Rect{5, 5, 15, 15}));
    history.undo();
    ASSERT_EQ(collection.size(), 2u);
    EXPECT_EQ(collection.at(0)->getBounds(), (Rect{0, 0, 10, 10}));
    history.redo();
    // The first redo moves the rebuilt rect and the second deletes it, which leaves the line alone
    // at index 0.
    history.redo();
    ASSERT_EQ(collection.size(), 1u);
    EXPECT_NE(dynamic_cast<GLine*>(collection.at(0)), nullptr);
}
