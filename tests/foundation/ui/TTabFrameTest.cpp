#include "foundation/ui/TTabFrame.h"

#include <gtest/gtest.h>

namespace {

/// A tab that overrides only what every tab must.
class MinimalTab : public TTabFrame {
public:
    bool isFocused() override { return false; }
    void setFocus() override { ++focusCalls; }
    bool isCommandEnabled(int) override { return false; }
    void executeCommand(int) override {}
    void keyDown(int) override {}
    void refresh() override {}

    int focusCalls = 0;
};

TEST(TTabFrame, DefaultsAreNoUndoNoRedoAndIgnoredBlockChanges) {
    MinimalTab tab;
    TTabFrame& frame = tab;
    EXPECT_EQ(frame.undoText(), "");
    EXPECT_EQ(frame.redoText(), "");
    // The reference stays valid across calls.
    EXPECT_EQ(&frame.undoText(), &frame.undoText());
    frame.blockChanged(nullptr);
    frame.blockChanged(reinterpret_cast<Block*>(&tab));
    EXPECT_EQ(frame.undoText(), "");

    // The tab's own setFocus is the virtual one; Qt's overloads stay reachable.
    frame.setFocus();
    EXPECT_EQ(tab.focusCalls, 1);
    frame.setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(tab.focusCalls, 1);
}

} // namespace
