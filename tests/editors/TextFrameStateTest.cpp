// The Lustre tab's commands over a fake edit control and an in-memory clipboard.

#include "editors/TextFrameState.h"
#include "foundation/CommandAction.h"
#include "foundation/TextSource.h"
#include "platform/MemoryClipboard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

/// A text with a selection [from, to), as an edit control holds it.
struct FakeEdit : TextEditControl {
    std::string text;
    std::size_t from = 0;
    std::size_t to = 0;
    std::vector<std::string> history;
    // Starts as a text that no test prints, so a print with an empty title can be told from no
    // print at all.
    std::string printed = "(not printed)";

    bool canUndo() const override { return !history.empty(); }
    bool hasSelection() const override { return to > from; }
    std::string selectedText() const override { return text.substr(from, to - from); }
    // Needs a non-empty history, which canUndo reports. Only the text comes back; from and to stay
    // where the last edit left them.
    void undo() override {
        text = history.back();
        history.pop_back();
    }
    // Keeps the whole text for undo, then leaves an empty selection behind the inserted text. An
    // empty string therefore deletes the selection, and with from equal to to the text is inserted
    // at that point.
    void replaceSelection(const std::string& inserted) override {
        history.push_back(text);
        text.replace(from, to - from, inserted);
        from = to = from + inserted.size();
    }
    void selectAll() override {
        from = 0;
        to = text.size();
    }
    void print(const std::string& title) override { printed = title; }
};

struct Fixture {
    FakeEdit edit;
    // Not owned: makeStore sets it while clipboard is being initialised, and the clipboard owns
    // the store. It lets a test make the store refuse text later.
    MemoryClipboardStore* store;
    Clipboard clipboard;
    TextSource source{"/p/filter.lus"};
    TextFrameState state{edit};

    Fixture() : clipboard(makeStore()) { state.setup(&source, &clipboard); }
    std::unique_ptr<ClipboardStore> makeStore() {
        auto owned = std::make_unique<MemoryClipboardStore>();
        store = owned.get();
        return owned;
    }
    // Asks for every id from 0 to CA_LAST, so an expected list must name the commands in the
    // ascending order of their values.
    std::vector<int> enabled() {
        std::vector<int> ids;
        for (int id = 0; id <= CA_LAST; ++id) {
            if (state.isCommandEnabled(id)) {
                ids.push_back(id);
            }
        }
        return ids;
    }
};

} // namespace

TEST(TextFrameState, OffersCommandsByUndoSelectionAndClipboard) {
    Fixture f;
    f.edit.text = "node n";
    EXPECT_EQ(f.enabled(), (std::vector<int>{CA_PRINT, CA_SELECTALL}));
    // With from at 0 this selects "node", which enables cut, copy and delete; the history entry in
    // the next line enables undo.
    f.edit.to = 4;
    f.edit.history.push_back("");
    EXPECT_EQ(f.enabled(), (std::vector<int>{CA_PRINT, CA_UNDO, CA_CUT, CA_COPY, CA_SELECTALL, CA_DELETE}));
    // Only plain text can be pasted; redo never is offered.
    f.clipboard.putText(CLIPBOARD_SCHEMATIC, "<schematic/>");
    EXPECT_FALSE(f.state.isCommandEnabled(CA_PASTE));
    f.clipboard.putText(CLIPBOARD_TEXT, "x");
    EXPECT_TRUE(f.state.isCommandEnabled(CA_PASTE));
    EXPECT_FALSE(f.state.isCommandEnabled(CA_REDO));
}

TEST(TextFrameState, CutCopyPasteDeleteAndUndoActOnTheSelection) {
    Fixture f;
    f.edit.text = "node a\nnode b";
    // The range [5, 8) covers "a", the line break and the "n" of the second line, so cutting it
    // joins the two lines into "node ode b".
    f.edit.from = 5;
    f.edit.to = 8;
    f.state.executeCommand(CA_COPY);
    EXPECT_EQ(f.clipboard.getText(CLIPBOARD_TEXT), "a\nn");
    EXPECT_EQ(f.edit.text, "node a\nnode b");
    f.state.executeCommand(CA_CUT);
    EXPECT_EQ(f.edit.text, "node ode b");
    // The cut left the caret at 5, so the paste puts the three characters back where they came
    // from.
    f.state.executeCommand(CA_PASTE);
    EXPECT_EQ(f.edit.text, "node a\nnode b");
    f.state.executeCommand(CA_UNDO);
    EXPECT_EQ(f.edit.text, "node ode b");
    f.state.executeCommand(CA_SELECTALL);
    f.state.executeCommand(CA_DELETE);
    EXPECT_EQ(f.edit.text, "");
    f.state.executeCommand(CA_PRINT);
    EXPECT_EQ(f.edit.printed, "/p/filter.lus");

    // A clipboard that refuses the text leaves the selection where it was.
    f.edit.text = "keep";
    f.edit.selectAll();
    // The cut has to store the text before it deletes the selection: the store's refusal throws,
    // and "keep" must still be there afterwards.
    f.store->setRefuseStore(true);
    EXPECT_EQ(thrownText([&] { f.state.executeCommand(CA_CUT); }), "Clipboard operation failed.");
    EXPECT_EQ(f.edit.text, "keep");
}

TEST(TextFrameState, EveryChangeMarksTheSourceModified) {
    Fixture f;
    // Marked as saved first, so that the modified state checked below can be put down to
    // textChanged.
    f.source.markSaved();
    f.state.textChanged();
    EXPECT_TRUE(f.source.isModified());
    EXPECT_TRUE(f.source.needsCompile());
    // A tab without a source ignores changes and prints without a title.
    FakeEdit edit;
    // Without a call to setup the state has neither source nor clipboard, which is why paste is
    // refused as well.
    TextFrameState bare(edit);
    bare.textChanged();
    bare.executeCommand(CA_PRINT);
    EXPECT_EQ(edit.printed, "");
    EXPECT_FALSE(bare.isCommandEnabled(CA_PASTE));
}
