// The editor tabs as the main window makes them, offscreen: a schematic tab
// whose Properties command opens the one properties window on its selection,
// and each OK there one undo step named for what it changed.

#include "MainWindowSession.h"
#include "support/TestSupport.h"

#include "editors/ui/TPropertiesForm.h"
#include "editors/ui/TSchematicFrame.h"
#include "foundation/CommandAction.h"
#include "foundation/Source.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtCanvas.h"
#include "schematic/Schematic.h"
#include "shell/ui/TMainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace {

// Builds the main window by hand instead of through MainWindowSession, so the dialogs, the canvas
// and the options path are set up here step by step. The rename goes through the Properties
// command and the window's OK button, and is then checked in the text the sheet writes, not just
// in the window.
TEST(EditorTabs, PropertiesOfASchematicSelectionRenameTheInstance) {
    ScratchFolder files("editor-tabs");
    ScriptedDialogs dialogs;
    // From here on questions to the user go to `dialogs`, a local object. It has to be installed
    // before the window exists and taken out again before this function returns, or the installed
    // pointer would outlive it.
    Dialogs::install(&dialogs);
    installQtScratchCanvas();
    files.write("Top.tvs", R"(<quentafile version="1.0">
   <schematic name="Top" width="320" height="200">
      <binstance name="g" block="IntInput" x="32" y="56"/>
   </schematic>
</quentafile>
)");
    {
        // The inner block ends the life of the form while the scripted dialogs are still
        // installed, so a question asked during its destruction would not meet a null.
        ControllerSetup setup;
        setup.optionsPath = files.path("config/Options.xml");
        TMainForm form(std::move(setup));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Controller& controller = form.getController();
        ASSERT_TRUE(controller.openFile(files.path("Top.tvs")));
        // A borrowed pointer: the document in the controller's slot holds the sheet. It must not
        // be used once the tab is closed below, and after that point only the window is looked at.
        auto* schematic = dynamic_cast<Schematic*>(
            controller.getDocument(controller.slotOfFile(files.path("Top.tvs"))).source.get());
        ASSERT_NE(schematic, nullptr);
        // The location is the sheet's name, a colon and the instance's name, so this selects the
        // IntInput `g` that the Properties command then shows.
        schematic->selectLocation("Top:g");

        controller.doAction(CA_PROPERTIES);
        auto* window = form.findChild<TPropertiesForm*>();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        auto* name = window->findChild<QLineEdit*>("NameEdit");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), "g");
        // With the old name selected, the typed keys replace it. Without this they would be added
        // to "g" and the name would not be "speed".
        name->selectAll();
        QTest::keyClicks(name, "speed");
        QTest::mouseClick(window->findChild<QPushButton*>("OkButton"), Qt::LeftButton);

        std::ostringstream text;
        schematic->writeDocument(text, "");
        // The search text stops after the block attribute, so the check does not depend on how
        // position and the other attributes are written.
        EXPECT_NE(text.str().find("<binstance name=\"speed\" block=\"IntInput\""), std::string::npos)
            << text.str();
        EXPECT_TRUE(schematic->isModified());
        EXPECT_TRUE(dialogs.shown().empty());

        // Closing the tab leaves the window nothing to reach.
        ASSERT_TRUE(controller.closeTab(controller.slotOfFile(files.path("Top.tvs")), false));
        // The window was found as a child of the form, not of the tab, and the test counts on it
        // still existing here: closing the tab hides it.
        EXPECT_FALSE(window->isVisible());
    }
    // Runs after the form is gone and before `dialogs` is destroyed at the end of the function.
    Dialogs::install(nullptr);
}

/// A user in the properties window: clicks a page's tab, types into a box,
/// a cell or a list, as a mouse and a keyboard would.
struct PropertiesUser {
    // Only a reference, so the window must outlive this helper. The helper stays usable when the
    // window is closed and opened again, as long as it is the same object.
    TPropertiesForm& window;

    // Finds a widget by type and object name. ASSERT_NE cannot stand in a function that returns a
    // value, so a missing widget is reported by name with EXPECT_NE. Callers use the pointer at
    // once, so the name has to exist in the window.
    template <typename Widget> Widget* child(const char* name) const {
        Widget* widget = window.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Clicks the tab itself, with `index` counted from 0. tabRect is in the tab bar's own
    // coordinates, which is why the click goes to the bar and not to the QTabWidget.
    void page(const char* tabs, int index) const {
        QTabBar* bar = child<QTabWidget>(tabs)->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }
    // Real key events make the box emit textEdited, which setText would not do, so the window sees
    // a user's edit. Ctrl+A first makes the new text replace the old one.
    void type(const char* edit, const char* text) const {
        auto* box = child<QLineEdit>(edit);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    // Types into row 1, column 1 of the constants grid, after switching to the page that holds it.
    // An ASSERT that fails in here leaves only this function, and the calling test runs on.
    void typeConstant(const char* text) const {
        page("CiPageControl", 1);
        auto* grid = child<QTableWidget>("ConstantsGrid");
        // visualRect answers in viewport coordinates, so the click below has to go to the viewport
        // and not to the grid widget.
        const QPoint cell = grid->visualRect(grid->model()->index(1, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QLineEdit* editor = nullptr;
        // Looks for the line edit the table makes inside its viewport while a cell is edited.
        // Hidden ones are passed over, and the one found is kept in `editor`, which the waiting
        // below fills through the captured reference.
        const auto opened = [&] {
            for (auto* open : grid->viewport()->findChildren<QLineEdit*>()) {
                editor = open->isVisible() ? open : editor;
            }
            return editor != nullptr;
        };
        // Whether a single click already starts editing depends on the table's edit triggers. F2
        // is sent only when no editor is open yet.
        if (!opened()) {
            QTest::keyClick(grid, Qt::Key_F2);
        }
        ASSERT_TRUE(QTest::qWaitFor(opened)) << "the cell editor opens";
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The cell editor commits once the event loop runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->item(1, 1)->text() == QString::fromLatin1(text); }));
    }
    // QAbstractButton covers push buttons and check boxes alike. The click has no position, so it
    // lands in the middle of the widget.
    void click(const char* button) const {
        QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton);
    }
};

// Runs a table of edits through the same round: select on the sheet, open with Alt+Return, edit,
// OK, then undo, redo and undo. The last undo puts the sheet back as the file had it, which the
// next case relies on for its click points and starting values.
TEST(EditorTabs, EachOkOfThePropertiesWindowIsOneUndoStepNamedForWhatItChanged) {
    MainWindowSession user("properties-undo");
    // The positions here fix the click points below, and the width of 640 and grid size of 16 are
    // the values the last case types again. Change them together.
    user.files().write("Top.tvs", R"(<quentafile version="1.0">
   <schematic name="Top" width="640" height="400">
      <editor gridsize="16" alignports="false" autovalue="false"/>
      <binstance name="x" block="IntInput" x="32" y="56"/>
      <binstance name="free" block="Input" x="32" y="200"/>
      <binstance name="g" block="Gain" x="160" y="48"/>
      <binstance name="y" block="IntOutput" x="400" y="56"/>
      <binstance name="z" block="IntOutput" x="400" y="200"/>
      <connection name="x" port1="x.o" port2="g.i0"/>
   </schematic>
</quentafile>
)");
    Schematic* schematic = user.openSheet("Top.tvs");
    ASSERT_NE(schematic, nullptr);
    QWidget* canvas = user.form().findChild<QWidget*>("SchematicBox");
    ASSERT_NE(canvas, nullptr);
    // The whole written document stands for the state of the sheet, so a comparison catches any
    // side effect that reaches the file, not only the edited property.
    const auto text = [schematic] {
        std::ostringstream out;
        schematic->writeDocument(out, "");
        return out.str();
    };
    // Sheet coordinates used directly as canvas pixels, so they hold for the zoom and scroll the
    // sheet opens with. The Gain stands at 160,48 and is hit 4 pixels in from its corner; `free`
    // stands at 32,200 and is hit at 40,204; 560,360 is clear of the blocks but still inside 640
    // by 400.
    const QPoint gain(164, 52), input(40, 204), empty(560, 360);

    struct Case {
        const char* what;
        QPoint select;
        std::function<void(const PropertiesUser&)> edit;
        const char* step; // "" when the OK may record nothing
    };
    const Case cases[] = {
        {"a constant", gain, [](const PropertiesUser& u) { u.typeConstant("5"); }, "Set Constant"},
        {"the display", gain,
         [](const PropertiesUser& u) {
             u.page("CiPageControl", 0);
             u.click("OverridePropertiesBox");
         },
         "Display Properties"},
        {"a port type", input,
         [](const PropertiesUser& u) { QTest::keyClick(u.child<QComboBox>("TypeBox"), Qt::Key_Up); },
         "Port Type"},
        {"a name and a constant", gain,
         [](const PropertiesUser& u) {
             // Two properties changed before one OK must give a single step, whose name joins both
             // parts in the order "Rename, Set Constant".
             u.type("NameEdit", "amp");
             u.typeConstant("7");
         },
         "Rename, Set Constant"},
        {"the grid alone", empty,
         [](const PropertiesUser& u) {
             u.page("SchemPageControl", 0);
             u.type("GridSizeEdit", "8");
         },
         "Grid Size"},
        // The window shows the sheet as the last Undo left it, not the grid typed before.
        {"the port order alone", empty,
         [](const PropertiesUser& u) {
             u.page("SchemPageControl", 2);
             // The button moves the selected row, so a row is clicked first. Row 0 is `x`, and
             // moving it down puts `free` ahead of it.
             auto* inputs = u.child<QListWidget>("InputListBox");
             QTest::mouseClick(inputs->viewport(), Qt::LeftButton, Qt::NoModifier,
                               inputs->visualItemRect(inputs->item(0)).center());
             u.click("InputDownButton");
         },
         "Port Order"},
        {"boxes typed again as they were", empty,
         [](const PropertiesUser& u) {
             // The keys count as edits and the window reports itself modified, yet the values
             // equal those of the sheet, so OK has nothing to write.
             u.page("SchemPageControl", 0);
             u.type("WidthEdit", "640");
             u.type("GridSizeEdit", "16");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, c.select);
        user.key("EditProperties1", Qt::Key_Return, Qt::AltModifier);
        auto* window = user.form().findChild<TPropertiesForm*>();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        // Taken with the window open but before the edit, so whatever differs afterwards comes
        // from the edit and its OK.
        const std::string before = text();
        const size_t steps = schematic->getUndoCount();
        const PropertiesUser properties{*window};
        c.edit(properties);
        // Holds for the last case too: modified means that the user typed, not that a value
        // differs.
        ASSERT_TRUE(window->state().isModified());
        properties.click("OkButton");
        ASSERT_FALSE(window->isVisible());
        const std::string after = text();
        if (*c.step == '\0') {
            EXPECT_EQ(after, before);
            EXPECT_EQ(schematic->getUndoCount(), steps) << "no step for what did not change";
            continue;
        }
        EXPECT_NE(after, before);
        QAction* undo = user.form().action("EditUndo1");
        // The action's text is refreshed by the window some time after the command, so it is
        // polled instead of read once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return undo->text() == QString("Undo ") + c.step; }))
            << undo->text().toStdString();
        // One undo has to bring back the whole text. Had the OK recorded two steps, say a rename
        // and a constant, part of the change would remain here.
        user.key("EditUndo1", Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(), before);
        user.key("EditRedo1", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(text(), after);
        user.key("EditUndo1", Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(), before);
    }
}

/// The main window and the properties window side by side, as the user
/// sees them, for a look after each OK.
void screenshot(QWidget& form, QWidget& window, const std::string& name) {
    const QPixmap sheet = form.grab();
    const QPixmap properties = window.grab();
    // Room for both pictures with a gap of 8 pixels: 900 and 400 wide give 1308, and the second
    // picture starts at 908. The height is that of the taller one.
    QImage both(sheet.width() + properties.width() + 8, std::max(sheet.height(), properties.height()),
                QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the gap and the space below the shorter picture need
    // filling.
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, sheet);
    painter.drawPixmap(sheet.width() + 8, 0, properties);
    // Painting must be finished before the image is saved.
    painter.end();
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    saveImage(both, folder + name, ImageFormat::Png);
}

std::vector<std::string> listItems(const QListWidget& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.count(); ++i) {
        items.push_back(list.item(i)->text().toStdString());
    }
    return items;
}

// One long session in which each part starts from the sheet the part before left. The undo stack
// grows with it: rename of `free`, grid size, rename of `g`, constant. Adding or dropping a step
// changes what the three undos further down reach.
TEST(EditorTabs, TheOpenPropertiesWindowFollowsTheSheetAndItsOkWritesOnlyWhatTheUserChanged) {
    MainWindowSession user("properties-follow");
    user.files().write("Top.tvs", R"(<quentafile version="1.0">
   <schematic name="Top" width="640" height="400">
      <editor gridsize="16" alignports="false" autovalue="false"/>
      <binstance name="x" block="Input" x="32" y="40"/>
      <binstance name="n" block="IntInput" x="32" y="120"/>
      <binstance name="free" block="Input" x="32" y="200"/>
      <binstance name="g" block="Gain" x="160" y="48"><instancename show="true" position="up"/></binstance>
      <binstance name="y" block="Output" x="400" y="56"/>
      <connection name="x" port1="x.o" port2="g.i0"/>
      <connection name="y" port1="g.o" port2="y.i0"/>
   </schematic>
</quentafile>
)");
    Schematic* schematic = user.openSheet("Top.tvs");
    ASSERT_NE(schematic, nullptr);
    auto* frame = user.form().findChild<TSchematicFrame*>();
    ASSERT_NE(frame, nullptr);
    QWidget* canvas = frame->findChild<QWidget*>("SchematicBox");
    auto* inPlace = frame->findChild<QLineEdit*>("NameEdit");
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(inPlace, nullptr);
    QTest::qWait(20); // the sheet painted: its labels have their places
    // Instance names in the order the sheet holds them. Writing a port order could change this
    // string, so it shows whether an OK touched more than it should.
    const auto order = [schematic] {
        std::string names;
        for (const auto& instance : schematic->getInstances()) {
            names += (names.empty() ? "" : " ") + instance->getName();
        }
        return names;
    };
    // A click on an instance's name opens the in-place editor; typing and
    // Enter renames, as a user does on the sheet.
    const auto renameOnTheSheet = [&](const char* instance, Qt::KeyboardModifiers modifiers,
                                      const char* name) {
        canvas->repaint(); // where the user sees the labels now
        const EditableText& label = schematic->findBlockInstance(instance)->getNameLabel();
        // Two pixels in from the label's corner, to land on the text and not on its edge. The
        // instance must exist under its present name, since the lookup is used unchecked.
        QTest::mouseClick(canvas, Qt::LeftButton, modifiers, QPoint(label.getLeft() + 2, label.getTop() + 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return inPlace->isVisible(); })) << instance;
        QTest::keyClick(inPlace, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(inPlace, name);
        QTest::keyClick(inPlace, Qt::Key_Return);
        ASSERT_NE(schematic->findBlockInstance(name), nullptr);
    };
    // Each OK hides the window, so every part opens it again with a new selection. The lambda
    // returns a value and can only EXPECT, so callers assert that the pointer is not null.
    const auto openProperties = [&](QPoint select) {
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, select);
        user.key("EditProperties1", Qt::Key_Return, Qt::AltModifier);
        auto* window = user.form().findChild<TPropertiesForm*>();
        EXPECT_TRUE(window != nullptr && window->isVisible());
        return window;
    };
    const auto undoText = [&] { return user.form().action("EditUndo1")->text().toStdString(); };

    // The sheet's page open; an input renamed in place; the grid set in the window.
    TPropertiesForm* window = openProperties(QPoint(560, 360));
    ASSERT_NE(window, nullptr);
    // Made once and used to the end of the test, which works because reopening shows the same
    // window object.
    const PropertiesUser properties{*window};
    renameOnTheSheet("free", Qt::NoModifier, "speed");
    // The list was filled when the window opened, so "speed" in the place of "free" shows that it
    // follows a rename made on the sheet.
    EXPECT_EQ(listItems(*properties.child<QListWidget>("InputListBox")),
              (std::vector<std::string>{"x", "n", "speed"}));
    properties.page("SchemPageControl", 0);
    properties.type("GridSizeEdit", "8");
    properties.click("OkButton");
    EXPECT_EQ(order(), "x n speed g y") << "no port order written";
    EXPECT_EQ(schematic->getGridSize(), 8);
    EXPECT_TRUE(QTest::qWaitFor([&] { return undoText() == "Undo Grid Size"; })) << undoText();
    screenshot(user.form(), *window, "properties-sheet-after-ok.png");

    // The Gain's page open; its name changed by Ctrl+click on the sheet; its
    // constant set in the window.
    window = openProperties(QPoint(164, 55)); // the Gain's body, off its constant
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->state().values().name, "g");
    renameOnTheSheet("g", Qt::ControlModifier, "amp");
    EXPECT_EQ(properties.child<QLineEdit>("NameEdit")->text().toStdString(), "amp")
        << "the window shows the new name";
    properties.typeConstant("5");
    properties.click("OkButton");
    // The window opened when the instance was still "g". If OK wrote every box as it was at
    // opening, it would undo the rename made on the sheet.
    ASSERT_NE(schematic->findBlockInstance("amp"), nullptr) << "the new name stays";
    EXPECT_EQ(schematic->findBlockInstance("amp")->getConstants()[0]->getValue(), "5");
    EXPECT_TRUE(QTest::qWaitFor([&] { return undoText() == "Undo Set Constant"; })) << undoText();
    screenshot(user.form(), *window, "properties-instance-after-ok.png");

    // Undo with the window open on the sheet: it shows the grid the undo gave back.
    window = openProperties(QPoint(560, 360));
    ASSERT_NE(window, nullptr);
    user.key("EditUndo1", Qt::Key_Z, Qt::ControlModifier); // the constant
    user.key("EditUndo1", Qt::Key_Z, Qt::ControlModifier); // the rename
    // Third undo from the top: constant, rename of `g`, grid size. The grid goes from 8 back to
    // 16, while the earlier rename to "speed" stays, as the order checked below shows.
    user.key("EditUndo1", Qt::Key_Z, Qt::ControlModifier); // the grid
    EXPECT_EQ(schematic->getGridSize(), 16);
    EXPECT_EQ(properties.child<QLineEdit>("GridSizeEdit")->text().toStdString(), "16");
    properties.page("SchemPageControl", 1);
    auto* align = properties.child<QCheckBox>("AlignPortsBox");
    // A check box takes clicks only on its box and label. The middle of a wide one can miss both,
    // so the point is given from the left edge.
    QTest::mouseClick(align, Qt::LeftButton, Qt::NoModifier, QPoint(8, align->height() / 2)); // on its box
    properties.click("OkButton");
    EXPECT_EQ(schematic->getGridSize(), 16) << "the grid of before the undo is not written back";
    EXPECT_TRUE(schematic->getAlignPorts());
    EXPECT_EQ(order(), "x n speed g y");
    EXPECT_TRUE(QTest::qWaitFor([&] { return undoText() == "Undo Align Ports"; })) << undoText();
    screenshot(user.form(), *window, "properties-after-undo-and-ok.png");

    // A library reload makes the sheet's elements anew: the window, open on
    // the Gain, no longer holds it and shows the sheet; its OK writes the
    // grid typed there alone.
    window = openProperties(QPoint(164, 55));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->state().values().name, "g");
    // Counted before the reload, so the check for one more step at the end also shows that the
    // reload itself records none.
    const size_t steps = schematic->getUndoCount();
    user.controller().reloadLibrary();
    // Null stands for the sheet itself, whose name "Top" the name box then shows. The instances
    // are new objects now, so pointers to the old ones must not be kept across the reload, while
    // `schematic` stays in use.
    EXPECT_EQ(window->state().shownElement(), nullptr);
    EXPECT_EQ(properties.child<QLineEdit>("NameEdit")->text().toStdString(), "Top");
    properties.page("SchemPageControl", 0);
    properties.type("GridSizeEdit", "32");
    properties.click("OkButton");
    EXPECT_EQ(schematic->getGridSize(), 32);
    EXPECT_EQ(order(), "x n speed g y");
    EXPECT_EQ(schematic->getUndoCount(), steps + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return undoText() == "Undo Grid Size"; })) << undoText();
    screenshot(user.form(), *window, "properties-after-reload-and-ok.png");
}

} // namespace
