// The properties window's widgets on the offscreen platform, against a real
// schematic: a name typed and confirmed with OK reaches the document, the
// controls follow the rules, errors show a box and keep the window, a closed
// tab is forgotten, and each page is rendered for a look.

#include "editors/ui/TPropertiesForm.h"
#include "editors/PropertiesFixtures.h"
#include "platform/ScreenDpi.h"
#include "platform/ScriptedDialogs.h"
#include "schematic/SchematicFixtures.h"
#include "simulation/ui/TQuentaGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using docfix::Document;
using docfix::written;

namespace {

using propfix::FakeFrame;

// A properties form with a fake host and tab and scripted dialogs. The dialogs and the screen
// resolution are set for the whole program, so the destructor takes both back before the next
// test; the fixed 96 dpi keeps results independent of the machine's screen.
struct Fixture {
    Document doc{propfix::sheet};
    ScriptedDialogs dialogs;
    propfix::FakeHost host;
    FakeFrame frame;
    TPropertiesForm form;

    Fixture() {
        Dialogs::install(&dialogs);
        ScreenDpi::setFixed(96);
        // Gives the fake host a way to ask whether the window is visible at the moment it is
        // called.
        host.windowShown = [this] { return form.isVisible(); };
    }
    ~Fixture() {
        Dialogs::install(nullptr);
        ScreenDpi::setSource({});
    }
    // An empty name selects the schematic itself by passing a null element. A name the sheet lacks
    // also gives null, so a misspelt one shows the schematic's page. Calling it again reuses the
    // same form.
    void show(const char* instance) {
        form.setup(&host, doc.schematic.get(), &frame,
                   *instance ? doc->findBlockInstance(instance) : nullptr);
        form.show();
    }
    // A missing widget is recorded as a failure under its name, and null is still returned: the
    // ASSERT macros cannot be used in a function that returns a value.
    template <typename Widget> Widget* child(const char* name) const {
        Widget* widget = form.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString page() const { return child<QStackedWidget>("MainPageControl")->currentWidget()->objectName(); }
    // Sends real key presses over the selected old text, so the form sees an edit by the user,
    // which setText would not report as one.
    void typeName(const char* text) {
        auto* edit = child<QLineEdit>("NameEdit");
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Looks for the common base class, so it serves push buttons, check boxes and radio buttons
    // alike.
    void click(const char* button) { QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton); }
    // Only the saving is checked; the picture is not compared with anything.
    void saveShot(const char* name) {
        EXPECT_TRUE(form.grab().save(QString::fromLatin1(QUENTA_BUILD_DIR "/") + name));
    }
};

} // namespace

TEST(TPropertiesForm, ANameTypedAndConfirmedRenamesTheSelectedInstance) {
    Fixture f;
    f.show("g");
    EXPECT_EQ(f.form.windowTitle(), "Block Instance Properties");
    EXPECT_EQ(f.page(), "CiPage");
    EXPECT_EQ(f.child<QLineEdit>("NameEdit")->text(), "g");
    f.saveShot("properties-instance.png");
    f.child<QTabWidget>("CiPageControl")->setCurrentIndex(1);
    f.saveShot("properties-constants.png");

    f.typeName("amplifier");
    // Row 1 holds the first constant and column 1 its value, as the check of getConstants()[0]
    // below shows.
    f.child<TQuentaGrid>("ConstantsGrid")->setCell(1, 1, "7"); // as the cell editor commits
    f.click("OkButton");
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_EQ(f.doc->findBlockInstance("g"), nullptr);
    EXPECT_NE(written(*f.doc).find(R"(<binstance name="amplifier" block="Gain")"), std::string::npos);
    // The new name and the constant are confirmed together and form a single undo entry, whose
    // text joins both. The tab is likewise refreshed once, not once per change.
    EXPECT_EQ(f.doc->getUndoText(), "Rename, Set Constant");
    EXPECT_EQ(f.doc->findBlockInstance("amplifier")->getConstants()[0]->getValue(), "7");
    EXPECT_EQ(f.frame.calls, (std::vector<std::string>{"refresh"}));

    // An input block: the controller is asked with the window out of the way.
    f.show("free");
    EXPECT_EQ(f.form.windowTitle(), "Port Properties");
    f.typeName("speed");
    // Apply writes the changes as OK does but leaves the window open.
    f.click("ApplyButton");
    EXPECT_TRUE(f.form.isVisible());
    // The list covers the whole test, so renaming the Gain instance before did not involve the
    // host; only the port's rename does.
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"port Sheet.free speed"}));
    EXPECT_NE(f.doc->findBlockInstance("speed"), nullptr);
}

TEST(TPropertiesForm, ControlsFollowTheSelectionAndTheOverrideBox) {
    Fixture f;
    f.doc->findBlockInstance("g")->setNamePosition(Position::Left);
    f.show("g");
    auto* override = f.child<QCheckBox>("OverridePropertiesBox");
    EXPECT_FALSE(override->isChecked());
    EXPECT_FALSE(f.child<QCheckBox>("ShowNameBox")->isEnabled());
    // The name stands on the left, which is neither above nor below, so the form must leave both
    // buttons unchecked rather than pick one.
    EXPECT_FALSE(f.child<QRadioButton>("NameAboveButton")->isChecked());
    EXPECT_FALSE(f.child<QRadioButton>("NameBelowButton")->isChecked());
    f.click("OverridePropertiesBox");
    EXPECT_TRUE(f.child<QCheckBox>("ShowNameBox")->isEnabled());
    // Compared with the check box rather than with a fixed value, so the test holds whether or not
    // the block shows its name by default.
    EXPECT_EQ(f.child<QRadioButton>("NameAboveButton")->isEnabled(),
              f.child<QCheckBox>("ShowNameBox")->isChecked());
    EXPECT_TRUE(f.form.state().isModified());
    f.click("CancelButton");
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_TRUE(f.doc->findBlockInstance("g")->usesBlockDisplay()) << "Cancel writes nothing";
    // Nor does it leave the change for a later OK.
    f.show("g");
    EXPECT_FALSE(override->isChecked());
    f.click("OkButton");
    EXPECT_TRUE(f.doc->findBlockInstance("g")->usesBlockDisplay());
    // OK without a change must not leave an empty entry in the undo history.
    EXPECT_FALSE(f.doc->canUndo());

    // A wired input: no type controls; an unwired one: its type, editable.
    f.show("x");
    EXPECT_EQ(f.page(), "PortPage");
    EXPECT_FALSE(f.child<QComboBox>("TypeBox")->isVisible());
    f.show("free");
    EXPECT_TRUE(f.child<QComboBox>("TypeBox")->isVisible());
    EXPECT_EQ(f.child<QComboBox>("TypeBox")->currentText(), "any");
    EXPECT_FALSE(f.child<QLineEdit>("VectorEdit")->isEnabled());
    f.click("VectorButton");
    EXPECT_TRUE(f.child<QLineEdit>("VectorEdit")->isEnabled());
    f.saveShot("properties-port.png");
    f.child<QLineEdit>("VectorEdit")->selectAll();
    QTest::keyClicks(f.child<QLineEdit>("VectorEdit"), "4");
    f.click("ApplyButton");
    // The button turns the type into a vector, and the size typed follows the base type after "^".
    EXPECT_EQ(f.doc->findBlockInstance("free")->getPortType(), "any^4");

    // The schematic: units convert in the box; the port order moves.
    f.show("");
    EXPECT_EQ(f.form.windowTitle(), "Schematic Properties");
    auto* unit = f.child<QComboBox>("WidthUnitBox");
    unit->setCurrentIndex(1);
    // Qt does not send activated from setCurrentIndex, so the signal that stands for the user's
    // choice is sent by hand.
    Q_EMIT unit->activated(1);
    EXPECT_EQ(f.child<QLineEdit>("WidthEdit")->text(), "9.41");
    auto* inputs = f.child<QListWidget>("InputListBox");
    inputs->setCurrentRow(0);
    f.click("InputDownButton");
    // The first input moves down one place, so "n" comes up to row 0 and the selection follows the
    // moved entry to row 1.
    EXPECT_EQ(inputs->item(0)->text(), "n");
    EXPECT_EQ(inputs->currentRow(), 1);
    f.saveShot("properties-schematic.png");
    f.child<QTabWidget>("SchemPageControl")->setCurrentIndex(2);
    f.saveShot("properties-port-order.png");
}

TEST(TPropertiesForm, AnApplyErrorShowsABoxAndKeepsTheWindowOpen) {
    ScratchFolder folder("properties-form-error");
    folder.write("bad.tvf", "not xml");
    Fixture f;
    // With the project directory set, the label shows the file's name relative to it instead of
    // the full path.
    f.form.setProjectDirectory(folder.folder());
    f.show("");
    // The answer must be ready before the click, because the scripted dialog replies while the
    // click is being handled.
    f.dialogs.answerFile(true, folder.path("bad.tvf"));
    f.click("BrowseButton");
    EXPECT_EQ(f.child<QLabel>("FrameText")->text(), "bad.tvf");
    f.click("OkButton");
    EXPECT_TRUE(f.form.isVisible());
    // The first entry is the file dialog and the second the error box, so the broken file is
    // reported on OK and not while browsing.
    ASSERT_EQ(f.dialogs.shown().size(), 2u);
    EXPECT_EQ(f.dialogs.shown()[1].caption, "Error");
    EXPECT_EQ(f.dialogs.shown()[1].flags, unsigned(MB_OK | MB_ICONERROR));
}

TEST(TPropertiesForm, ForgetsAndHidesWhenItsTabCloses) {
    Fixture f;
    f.show("g");
    FakeFrame other;
    // Another tab's closing must not touch the window; only the tab it was set up with makes it
    // forget its source.
    f.form.frameClosed(&other);
    EXPECT_TRUE(f.form.isVisible());
    f.form.frameClosed(&f.frame);
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_EQ(f.form.state().shownSource(), nullptr);
    EXPECT_EQ(f.form.windowTitle(), "Properties");
    // With nothing shown there is nothing to write, and that counts as success.
    EXPECT_TRUE(f.form.apply());
}
