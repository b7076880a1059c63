// A paste larger than the undo budget, as a user meets it in a schematic
// tab: Ctrl+V, then Ctrl+Z until Undo is disabled, gives back the sheet as
// it was; the copies never stay behind.

#include "MainWindowSession.h"

#include "editors/ui/TSchematicFrame.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMainForm.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

/// Gives the key of the window's action `name` to the widget with the
/// keyboard focus, once the window's idle update has enabled the action.
void key(MainWindowSession& user, const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    user.activate();
    TMainForm& form = user.form();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.action(name)->isEnabled(); })) << name;
    QTest::keyClick(form.focusWidget() != nullptr ? form.focusWidget() : &form, key, modifiers);
}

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

    key(user, "EditSelectAll1", Qt::Key_A, Qt::ControlModifier);
    key(user, "EditCopy1", Qt::Key_C, Qt::ControlModifier);
    key(user, "EditPaste1", Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(schematic.getInstances().size(), 80u);
    key(user, "EditUndo1", Qt::Key_Z, Qt::ControlModifier);
    key(user, "EditUndo1", Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(schematic.canUndo()) << "the offset move and the paste were the edit";
    EXPECT_EQ(schematic.getInstances().size(), 40u) << "no copy stays";
    EXPECT_EQ(schematic.findBlockInstance("g0")->getX(), 16);
}

} // namespace
