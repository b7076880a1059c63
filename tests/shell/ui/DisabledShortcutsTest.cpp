// Ctrl and Alt shortcuts of disabled commands on the real main window, with
// real keys: a key whose command cannot run now (Ctrl+Z with nothing to
// undo) does nothing, and never reaches the sheet as its plain letter, which
// would pick a tool, switch a view or open the parent sheet.

#include "MainWindowSession.h"

#include "editors/ui/TSchematicFrame.h"
#include "foundation/Files.h"
#include "platform/qt/QtCanvas.h"
#include "schematic/BlockInstance.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMainForm.h"

#include <QAction>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

std::string screenshots() {
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    return folder;
}

struct Chord {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* action; ///< the disabled command the chord is the shortcut of, or null
};

// What the sheet shows the user and what it holds: the tools and view
// switches of its tool bar, the zoom, the selection and the text.
struct SheetState {
    std::vector<bool> buttons;
    int zoom = 0;
    std::vector<std::string> selected;
    std::string text;
    int tab = 0;
    bool operator==(const SheetState&) const = default;
};

void PrintTo(const SheetState& state, std::ostream* out) {
    *out << "tool bar";
    for (const bool checked : state.buttons) {
        *out << (checked ? " on" : " off");
    }
    *out << ", zoom step " << state.zoom << ", tab " << state.tab << ", selected";
    for (const std::string& name : state.selected) {
        *out << " " << name;
    }
    *out << "\n" << state.text;
}

SheetState stateOf(MainWindowSession& user, TSchematicFrame& tab) {
    SheetState state;
    for (QToolButton* button : tab.findChildren<QToolButton*>()) {
        state.buttons.push_back(button->isChecked());
    }
    state.zoom = tab.editor().getZoomIndex();
    Schematic& sheet = *tab.getSchematic();
    for (const auto& instance : sheet.getInstances()) {
        if (instance->isSelected()) {
            state.selected.push_back(instance->getName());
        }
    }
    std::ostringstream out;
    sheet.writeDocument(out, "");
    state.text = out.str();
    state.tab = user.form().mainPageControl()->currentIndex();
    return state;
}

TEST(DisabledShortcuts, DoNothingOnTheSheet) {
    MainWindowSession user("disabled-shortcuts");
    user.copySample();
    Controller& controller = user.controller();
    ASSERT_TRUE(controller.openFile(user.files().path("sample.tvp")));
    ASSERT_TRUE(controller.openFile(user.files().path("top.tvs")));
    auto* tab = user.form().findChild<TSchematicFrame*>();
    ASSERT_NE(tab, nullptr);
    QWidget* sheet = tab->findChild<QWidget*>("SchematicBox");
    ASSERT_NE(sheet, nullptr);
    user.form().resize(900, 600);
    sheet->setFocus();
    BlockInstance* sum = tab->getSchematic()->findBlockInstance("sum");
    ASSERT_NE(sum, nullptr);
    const QPoint onSum(sum->getX() + 8, sum->getY() + 8);

    // The headline: with nothing to undo, Ctrl+Z and the next click select.
    user.activate();
    QTest::qWait(150); // the window's idle update has disabled Undo
    ASSERT_FALSE(user.form().action("EditUndo1")->isEnabled());
    const SheetState opened = stateOf(user, *tab);
    QTest::keyClick(user.form().focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(tab->editor().getTool(), SchematicTool::Select);
    EXPECT_EQ(stateOf(user, *tab), opened);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, onSum);
    EXPECT_TRUE(sum->isSelected());
    EXPECT_EQ(tab->editor().getZoomIndex(), opened.zoom) << "the click selected, it did not zoom";

    const Chord chords[] = {
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "EditUndo1"},
        {"Ctrl+Alt+Z", Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, "EditRedo1"},
        {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "EditRedo1"},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, "FileSave1"},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, "EditCut1"},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "EditCopy1"},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, "EditPaste1"},
        {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, nullptr},
        {"Alt+Delete", Qt::Key_Delete, Qt::AltModifier, nullptr},
        {"Ctrl+G", Qt::Key_G, Qt::ControlModifier, nullptr},
        {"Alt+R", Qt::Key_R, Qt::AltModifier, nullptr},
    };
    // Once with the block selected under the Select tool, once with nothing
    // selected under the Scroll tool (where S would pick Select).
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "a block selected" : "nothing selected, Scroll tool");
        if (!selected) {
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(tab->getSchematic()->getWidth() - 8, 8));
            ASSERT_FALSE(sum->isSelected());
            QTest::keyClick(sheet, Qt::Key_R);
            ASSERT_EQ(tab->editor().getTool(), SchematicTool::Scroll);
        }
        for (const Chord& chord : chords) {
            SCOPED_TRACE(chord.name);
            user.activate();
            QTest::qWait(150);
            const char* action = chord.action;
            if (action != nullptr && user.form().action(action)->isEnabled()) {
                continue; // copy and cut of a selection run; they are no case here
            }
            const SheetState before = stateOf(user, *tab);
            QTest::keyClick(user.form().focusWidget(), chord.key, chord.modifiers);
            EXPECT_EQ(stateOf(user, *tab), before);
            EXPECT_EQ(sum->isSelected(), selected);
        }
        const std::string picture =
            selected ? "disabled-shortcuts-selected.png" : "disabled-shortcuts-scroll.png";
        saveImage(user.form().grab().toImage(), screenshots() + picture, ImageFormat::Png);
    }
    const int slot = controller.slotOfFile(user.files().path("top.tvs"));
    EXPECT_FALSE(controller.getDocument(slot).source->isModified());
}

} // namespace
