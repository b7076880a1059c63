// Project > Find Unused Blocks as a user meets it: the node the project
// simulates and generates code for is used, though no other node calls it.

#include "MainWindowSession.h"
#include "MenuChoice.h"

#include "shell/ui/TMainForm.h"
#include "shell/ui/TMessagePane.h"

#include <gtest/gtest.h>

namespace {

TEST(FindUnusedBlocks, TheTopLevelNodeIsUsed) {
    MainWindowSession user("find-unused");
    user.copySample(); // top.tvs, the top-level node of both, over inner.tvs over acc.lus
    user.files().write("spare.lus", "node spare(x : int) returns (y : int);\nlet\n  y = x;\ntel\n");
    ASSERT_TRUE(user.controller().openFile(user.files().path("sample.tvp")));
    ASSERT_TRUE(user.controller().addFileToProject(user.files().path("spare.lus"), true));
    user.form().messagePane()->clear();

    chooseMenuEntry(user.form(), "Project", "Find Unused Blocks");
    EXPECT_EQ(user.form().messagePane()->toPlainText().toStdString(), "Unused nodes in project:\n   <spare>");
}

} // namespace
