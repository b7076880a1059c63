// Placement at a sheet's edges as a user meets it in a schematic tab:
// Ctrl+V again and again in the corner of the largest sheet puts each copy
// apart on the grid until there is no room, then says so and adds nothing;
// a sheet opened with automatic Value blocks shows every block it holds,
// none hidden under a Value block.

#include "MainWindowSession.h"

#include "editors/ui/TSchematicFrame.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMainForm.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

/// Whether the bodies of two instances share more than an edge.
bool overlap(const BlockInstance& a, const BlockInstance& b) {
    return std::min(a.getRight(), b.getRight()) > std::max(a.getX(), b.getX()) &&
           std::min(a.getBottom(), b.getBottom()) > std::max(a.getY(), b.getY());
}

TEST(SheetEdges, PastesInTheCornerOfTheLargestSheetLandApartOrSayWhyNot) {
    MainWindowSession user("sheet-edges");
    user.files().write("Corner.tvs", R"(<quentafile version="1.0">
   <schematic name="Corner" width="8191" height="8191">
      <editor gridsize="16" alignports="false" autovalue="false"/>
      <binstance name="g" block="Gain" x="8064" y="8064"/>
   </schematic>
</quentafile>
)");
    Schematic* sheet = user.openSheet("Corner.tvs");
    ASSERT_NE(sheet, nullptr);
    Schematic& schematic = *sheet;
    auto* tab = user.form().findChild<TSchematicFrame*>();
    ASSERT_NE(tab, nullptr);
    tab->setFocus();

    user.key("EditSelectAll1", Qt::Key_A, Qt::ControlModifier);
    user.key("EditCopy1", Qt::Key_C, Qt::ControlModifier);
    user.key("EditPaste1", Qt::Key_V, Qt::ControlModifier);
    user.key("EditPaste1", Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(user.dialogs().shown().empty()) << "two copies fit";
    const std::string twoCopies = MainWindowSession::sheetText(schematic);
    for (int again = 0; again < 2; ++again) {
        user.key("EditPaste1", Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return user.dialogs().shown().size() == size_t(again) + 1; }));
        EXPECT_EQ(user.dialogs().shown().back().text,
                  "No room on the sheet for another copy: a sheet grows to 8191 × 8191 at most.");
        EXPECT_EQ(MainWindowSession::sheetText(schematic), twoCopies) << "the refused paste adds nothing";
    }

    std::set<std::pair<int32_t, int32_t>> places;
    for (const auto& instance : schematic.getInstances()) {
        places.insert({instance->getX(), instance->getY()});
    }
    EXPECT_EQ(places, (std::set<std::pair<int32_t, int32_t>>{{8064, 8064}, {8096, 8096}, {8128, 8128}}));

    // The sheet still takes edits, and one undo takes back the last copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.form().action("EditUndo1")->text() == "Undo Paste"; }));
    user.key("EditUndo1", Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(schematic.getInstances().size(), 2u);
}

TEST(SheetEdges, AutomaticValueBlocksLieOnNoBlockOfASheetOpened) {
    MainWindowSession user("sheet-edges");
    // Where g's Value block would go stands an unwired Input block.
    user.files().write("Standing.tvs", R"(<quentafile version="1.0">
   <schematic name="Standing" width="800" height="600">
      <editor gridsize="16" alignports="false" autovalue="true"/>
      <binstance name="g" block="Gain" x="200" y="84"/>
      <binstance name="stand" block="Input" x="150" y="96"/>
   </schematic>
</quentafile>
)");
    const Schematic* sheet = user.openSheet("Standing.tvs");
    ASSERT_NE(sheet, nullptr);
    const Schematic& schematic = *sheet;
    ASSERT_EQ(schematic.getInstances().size(), 3u);
    const BlockInstance& value = *schematic.getInstances().back();
    ASSERT_EQ(value.getBlock().getName(), "Value");
    for (const auto& other : schematic.getInstances()) {
        EXPECT_TRUE(other.get() == &value || !overlap(value, *other))
            << "the Value block lies on " << other->getName();
    }
    EXPECT_EQ(value.getX() % 16, 0) << "on the grid";
}

} // namespace
