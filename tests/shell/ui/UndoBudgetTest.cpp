// A paste as a user meets it in a schematic tab, larger than the undo
// budget: one Ctrl+Z after Ctrl+C, Ctrl+V takes back the copies with their
// offset move, so none stays behind on its original, and one Redo gives
// back both.

#include "MainWindowSession.h"

#include "editors/ui/TSchematicFrame.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMainForm.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UndoBudget, UndoAfterAPasteOverTheBudgetTakesBackTheWholePaste) {
    MainWindowSession user("undo-budget");
    std::string sheet =
        "<quentafile version=\"1.0\">\n   <schematic name=\"Big\" width=\"2000\" height=\"2000\">\n";
    for (int i = 0; i < 40; ++i) {
        sheet += "      <binstance name=\"g" + std::to_string(i) + "\" block=\"Gain\" x=\"" +
                 std::to_string(16 + (i % 8) * 96) + "\" y=\"" + std::to_string(16 + (i / 8) * 64) + "\"/>\n";
    }
    sheet += "   </schematic>\n</quentafile>\n";
    user.files().write("Big.tvs", sheet);
    ASSERT_TRUE(user.controller().openFile(user.files().path("Big.tvs")));
    auto* tab = user.form().findChild<TSchematicFrame*>();
    ASSERT_NE(tab, nullptr);
    Schematic& schematic = *tab->getSchematic();
    // A budget that the sheet with its copies does not fit, as 2,000 pasted
    // instances do not fit the default one.
    user.controller().getOptions().maxundostacksize = 2000;
    tab->setFocus();

    user.key("EditSelectAll1", Qt::Key_A, Qt::ControlModifier);
    user.key("EditCopy1", Qt::Key_C, Qt::ControlModifier);
    user.key("EditPaste1", Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(schematic.getInstances().size(), 80u);
    const std::string pasted = MainWindowSession::sheetText(schematic);
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.form().action("EditUndo1")->text() == "Undo Paste"; }));
    user.key("EditUndo1", Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(schematic.canUndo()) << "the offset move and the paste were the edit";
    EXPECT_EQ(schematic.getInstances().size(), 40u) << "no copy stays";
    EXPECT_EQ(schematic.findBlockInstance("g0")->getX(), 16);

    user.key("EditRedo1", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(MainWindowSession::sheetText(schematic), pasted);
    ASSERT_NE(schematic.findBlockInstance("g40"), nullptr) << "g0's copy";
    EXPECT_EQ(schematic.findBlockInstance("g40")->getX(), 16 + 32) << "the copies with their offset";
    EXPECT_FALSE(schematic.canRedo());
}

} // namespace
