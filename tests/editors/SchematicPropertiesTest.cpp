// The properties window's rules against a real schematic: what each
// selection shows, what Apply writes (and what it leaves alone), the unit
// conversions, the frame file, and the pointers it must drop.

#include "editors/SchematicProperties.h"
#include "editors/PropertiesFixtures.h"
#include "platform/ScreenDpi.h"
#include "platform/ScriptedDialogs.h"
#include "schematic/SchematicFixtures.h"

#include <gtest/gtest.h>

using docfix::Document;
using docfix::written;

namespace {

using propfix::FakeFrame;
using propfix::FakeHost;

// The window object is declared after the document, the host and the frame, whose addresses
// setup() receives, so it is destroyed before them.
struct Fixture {
    Document doc;
    FakeHost host;
    FakeFrame frame;
    ScriptedDialogs dialogs;
    SchematicProperties properties;
    std::vector<std::string> window;

    // Dialogs and the screen resolution are global. The scripted dialogs record what would be
    // shown and give prepared answers, and a fixed 96 dpi makes the unit conversions the same on
    // every machine.
    explicit Fixture(const char* sheet = propfix::sheet) : doc(sheet) {
        Dialogs::install(&dialogs);
        ScreenDpi::setFixed(96);
        // Records when the window hides and shows itself, which a refused rename is checked for.
        properties.showWindow = [this](bool shown) { window.push_back(shown ? "show" : "hide"); };
    }
    // Resets the globals, or the next test would find a pointer to dialogs that died with this
    // fixture.
    ~Fixture() {
        Dialogs::install(nullptr);
        ScreenDpi::setSource({});
    }
    BlockInstance* instance(const char* name) const { return doc->findBlockInstance(name); }
    // Null stands for the sheet itself. A call with the element already shown works as a refresh.
    void show(SchematicElement* element) { properties.setup(&host, doc.schematic.get(), &frame, element); }
    const PropertiesValues& values() const { return properties.values(); }
};

} // namespace

// The kind of element picks the page. A port instance, a size box and a frame text have no page of
// their own and fall back to that of the schematic, just as no selection does.
TEST(SchematicProperties, ShowsOnePageForEachKindOfSelection) {
    Fixture f;
    BlockInstance* gain = f.instance("g");
    struct Case {
        const char* what;
        SchematicElement* element;
        const char* caption;
        PropertiesPage page;
        const char* name;
    } cases[] = {
        {"instance", gain, "Block Instance Properties", PropertiesPage::Instance, "g"},
        {"input block", f.instance("x"), "Port Properties", PropertiesPage::Port, "x"},
        {"wire", f.doc->findConnection("n"), "Connection Properties", PropertiesPage::Connection, "n"},
        {"port instance", gain->getFirstPort(), "Schematic Properties", PropertiesPage::Schematic, "Sheet"},
        {"size box", gain->getSizeBox(), "Schematic Properties", PropertiesPage::Schematic, "Sheet"},
        {"frame text", f.doc->getFrameTexts().front().get(), "Schematic Properties",
         PropertiesPage::Schematic, "Sheet"},
        {"nothing", nullptr, "Schematic Properties", PropertiesPage::Schematic, "Sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.show(c.element);
        EXPECT_EQ(f.values().caption, c.caption);
        EXPECT_EQ(f.values().page, c.page);
        EXPECT_EQ(f.values().name, c.name);
        // Filling the boxes must not count as a change by the user.
        EXPECT_FALSE(f.properties.isModified());
    }
    // The schematic page: sheet, grid, frame, switches and the port order.
    EXPECT_EQ(f.values().width, "903");
    EXPECT_EQ(f.values().gridSize, "16");
    EXPECT_EQ(f.values().frameText, "No frame");
    EXPECT_EQ(f.values().inputs, (std::vector<std::string>{"x", "n", "free"}));
    EXPECT_EQ(f.values().outputs, (std::vector<std::string>{"y", "z"}));
    // The constants of an instance, and one empty disabled row without any.
    f.show(gain);
    EXPECT_EQ(f.values().constants, (std::vector<std::pair<std::string, std::string>>{{"k", "2"}}));
    EXPECT_TRUE(f.values().constantsEnabled);
    f.show(f.instance("a"));
    EXPECT_EQ(f.values().constants.size(), 1u);
    EXPECT_FALSE(f.values().constantsEnabled);
}

// The type of a port can be changed only where nothing depends on it. A port block with a fixed
// type and one with a wire each get a text that gives the reason, with the type controls hidden.
TEST(SchematicProperties, OffersTypeControlsOnlyForUnwiredGenericPorts) {
    Fixture f;
    f.show(f.instance("n"));
    EXPECT_EQ(f.values().typeText, "Type can not be changed on IntInput ports.");
    EXPECT_FALSE(f.values().typeControlsShown);
    f.show(f.instance("x"));
    EXPECT_EQ(f.values().typeText, "Type can not be changed on connected ports - remove connection first.");
    EXPECT_FALSE(f.values().typeControlsShown);

    // The number of ^ signs in the type gives the dimensions: none is single, one a vector, two a
    // matrix. For real^2^4 the base real is entry 2 of the box, with 2 rows and 4 columns.
    struct Case {
        const char* type;
        int index;
        TypeDimensions dimensions;
        const char* sizes;
    } cases[] = {{"any", 4, TypeDimensions::Single, ""},
                 {"int^3", 1, TypeDimensions::Vector, "3"},
                 {"real^2^4", 2, TypeDimensions::Matrix, "2x4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        f.instance("free")->setPortType(c.type);
        // Shows the sheet in between, so that the port is set up from the beginning with its new
        // type and not refreshed as the element already shown.
        f.show(nullptr);
        f.show(f.instance("free"));
        EXPECT_EQ(f.values().typeText, "Base Type");
        EXPECT_TRUE(f.values().typeControlsShown);
        EXPECT_EQ(f.values().typeIndex, c.index);
        EXPECT_EQ(f.values().dimensions, c.dimensions);
        // Only the boxes that belong to the dimensions are read; the others have no meaning for
        // this type.
        const std::string sizes = c.dimensions == TypeDimensions::Vector ? f.values().vectorSize
                                  : c.dimensions == TypeDimensions::Matrix
                                      ? f.values().matrixRows + "x" + f.values().matrixColumns
                                      : "";
        EXPECT_EQ(sizes, c.sizes);
    }
    // A base the box does not offer is a programming fault, shown and not thrown.
    f.instance("free")->setPortType("word");
    f.show(nullptr);
    f.show(f.instance("free"));
    // One dialog in the whole test, so the valid types before this raised none.
    ASSERT_EQ(f.dialogs.shown().size(), 1u);
    EXPECT_EQ(f.dialogs.shown()[0].text, "Internal error in TPropertiesForm::setup(): Illegal type word.");
}

TEST(SchematicProperties, AppliesAnInstanceNameDisplayAndConstants) {
    Fixture f;
    BlockInstance* gain = f.instance("g");
    // Set straight on the instance, which records no step: the undo count below is still 1 after
    // the apply.
    gain->setNamePosition(Position::Left);
    f.show(gain);
    // A position that is neither up nor down checks neither button.
    EXPECT_FALSE(f.values().nameAbove);
    EXPECT_FALSE(f.values().nameBelow);

    // The setters change only the window's values. The instance stays as it is until apply()
    // writes them together.
    f.properties.setName("amplifier");
    f.properties.setOverrideDisplay(true);
    f.properties.setShowName(true);
    f.properties.setConstantValue(0, "5");
    ASSERT_TRUE(f.properties.apply());

    EXPECT_EQ(gain->getName(), "amplifier");
    EXPECT_EQ(f.values().name, "amplifier");
    EXPECT_FALSE(gain->usesBlockDisplay());
    // Left cannot be shown by the two buttons, so writing the display settings with the name shown
    // turns it into Down.
    EXPECT_EQ(gain->getNamePosition(), Position::Down);
    EXPECT_EQ(gain->getConstants()[0]->getValue(), "5");
    // Three changes make one step, whose text joins their descriptions in the order in which they
    // are applied.
    EXPECT_EQ(f.doc->getUndoText(), "Rename, Display Properties, Set Constant");
    EXPECT_EQ(f.doc->getUndoCount(), 1u);
    EXPECT_TRUE(f.doc->isModified());
    // The sheet kept its size, so the frame is asked to refresh but not to resize its canvas.
    EXPECT_EQ(f.frame.calls, (std::vector<std::string>{"refresh"}));
    EXPECT_NE(written(*f.doc).find(R"(<binstance name="amplifier" block="Gain")"), std::string::npos);

    // Back to the block's display: the block's own settings return.
    f.properties.setOverrideDisplay(false);
    ASSERT_TRUE(f.properties.apply());
    EXPECT_TRUE(gain->usesBlockDisplay());
    EXPECT_EQ(gain->getNamePosition(), gain->getBlock().getInstanceNamePosition());
}

// One pass each for a plain instance, two input blocks and the sheet, which the empty name stands
// for. Written text, undo history and host must all stay untouched: an unchanged name is not even
// put to the host.
TEST(SchematicProperties, ApplyWithoutChangesLeavesTheDocumentAlone) {
    for (const char* name : {"g", "x", "n", ""}) {
        SCOPED_TRACE(name);
        Fixture f;
        f.show(*name ? f.instance(name) : nullptr);
        const std::string before = written(*f.doc);
        EXPECT_TRUE(f.properties.apply());
        EXPECT_EQ(written(*f.doc), before);
        EXPECT_FALSE(f.doc->canUndo());
        EXPECT_TRUE(f.host.calls.empty());
    }
}

// The name of a port is known outside the sheet, so apply() asks the host before it writes
// anything. Refused, it puts the old name back into the box and leaves the rest of the changes
// waiting.
TEST(SchematicProperties, RenamesAPortThroughTheControllerAndRestoresARefusedName) {
    Fixture f;
    BlockInstance* input = f.instance("free");
    f.show(input);
    f.properties.setTypeIndex(1);
    f.properties.setDimensions(TypeDimensions::Vector);
    f.properties.setVectorSize("3");

    f.host.answer = false;
    f.properties.setName("speed");
    EXPECT_FALSE(f.properties.apply());
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"port Sheet.free speed"}));
    // The window hides while the host is asked and comes back after the refusal, so that the user
    // can correct the name.
    EXPECT_EQ(f.window, (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(input->getName(), "free");
    EXPECT_EQ(f.values().name, "free");
    EXPECT_EQ(input->getPortType(), "any") << "a refused rename stops the apply";
    EXPECT_FALSE(f.doc->canUndo());

    f.host.answer = true;
    // Only the name has to be typed again. The vector type set before the refusal is still waiting
    // in the window, and this apply writes it as int^3.
    f.properties.setName("speed");
    EXPECT_TRUE(f.properties.apply());
    EXPECT_EQ(input->getName(), "speed");
    EXPECT_EQ(input->getPortType(), "int^3");

    // A name the schematic must number is asked for as it will be given.
    f.host.calls.clear();
    // The name x is taken by another input, so the host hears x1, the name the port really gets.
    // Asked about x, it would rename the callers to a port that is not this one.
    f.properties.setName("x");
    EXPECT_TRUE(f.properties.apply());
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"port Sheet.speed x1"}));
    EXPECT_EQ(input->getName(), "x1");
}

TEST(SchematicProperties, AppliesTheSchematicOnlyAfterTheControllerAcceptsItsName) {
    Fixture f;
    f.show(nullptr);
    f.properties.setName("Renamed");
    f.properties.setWidth("1000");
    f.properties.setGridSize("8");
    // Moves change the lists in the window only; the sheet's own order stays until the apply goes
    // through.
    f.properties.moveInputDown(0); // n, x, free
    f.properties.moveOutputUp(1);  // z, y

    // The name goes to the host before the size, grid and port order are written, so a refusal
    // leaves those as they were too.
    f.host.answer = false;
    EXPECT_FALSE(f.properties.apply());
    EXPECT_EQ(f.doc->getName(), "Sheet");
    EXPECT_EQ(f.doc->getWidth(), 903);
    EXPECT_EQ(f.doc->getGridSize(), 16);

    f.host.answer = true;
    EXPECT_TRUE(f.properties.apply());
    // The second apply asks for the same name without another setName: on the schematic page a
    // refused name stays in the box.
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"block Sheet Renamed", "block Sheet Renamed"}));
    EXPECT_EQ(f.doc->getName(), "Renamed");
    EXPECT_EQ(f.doc->getWidth(), 1000);
    EXPECT_EQ(f.doc->getGridSize(), 8);
    std::vector<BlockInstance*> io;
    // Yields the inputs and then the outputs, so one list covers both moves.
    f.doc->getIoInstances(io);
    std::vector<std::string> order;
    for (const BlockInstance* instance : io) {
        order.push_back(instance->getName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"n", "x", "free", "z", "y"}));
    // The new width needs a new canvas size before the redraw. There is one pair of calls for two
    // applies, as the refused one did not reach the frame.
    EXPECT_EQ(f.frame.calls, (std::vector<std::string>{"canvas", "refresh"}));

    // Numbers that are no numbers: the schematic's limits apply.
    f.properties.setWidth("wide");
    f.properties.setGridSize("99999");
    EXPECT_TRUE(f.properties.apply());
    // A text that is no number ends at the lower limit of 32, and a grid of 99999 is cut to the
    // upper limit of 1024. The apply succeeds in both cases.
    EXPECT_EQ(f.doc->getWidth(), 32);
    EXPECT_EQ(f.doc->getGridSize(), 1024);
}

TEST(SchematicProperties, ANameThatIsTheSheetsOwnIsRenamedAsAStepThatUndoes) {
    // The controller answers that the names are the sheet's own (another
    // file's block bears its name): the window renames them as edits.
    Fixture f;
    // With this answer the rename concerns no other file, so it can be an ordinary edit. The host
    // is still asked first, as the call log shows.
    f.host.sheetOnly = true;
    f.show(nullptr);
    f.properties.setName("Solo");
    f.properties.setGridSize("8");
    ASSERT_TRUE(f.properties.apply());
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"block Sheet Solo"}));
    EXPECT_EQ(f.doc->getName(), "Solo");
    // Name and grid share one step, so a single undo takes both back.
    EXPECT_EQ(f.doc->getUndoText(), "Rename, Grid Size");
    f.doc->undo();
    EXPECT_EQ(f.doc->getName(), "Sheet");
    EXPECT_EQ(f.doc->getGridSize(), 16);
    f.doc->redo();
    EXPECT_EQ(f.doc->getName(), "Solo");

    // Looked up only now, since the undo and redo before it replaced the instances.
    BlockInstance* input = f.instance("free");
    f.show(input);
    f.properties.setName("speed");
    ASSERT_TRUE(f.properties.apply());
    EXPECT_EQ(input->getName(), "speed");
    EXPECT_EQ(f.doc->getUndoText(), "Rename");
    f.doc->undo();
    // The instance is found by name and not through the old pointer, which the undo has made
    // invalid.
    EXPECT_NE(f.doc->findBlockInstance("free"), nullptr);
    EXPECT_TRUE(f.doc->canUndo()) << "the sheet's rename before it stays";
}

TEST(SchematicProperties, AnOkWhoseValueBlocksGrowTheSheetResizesTheCanvas) {
    // No room left of the Add at x 0, none on it: its Value blocks go below
    // the sheet's bottom at 96, which grows to hold them.
    Fixture f(R"(<schematic name="Small" width="160" height="96">
   <editor gridsize="16" alignports="false" autovalue="false"/>
   <binstance name="a" block="Add" x="0" y="64"/>
</schematic>)");
    f.show(nullptr);
    f.properties.setAutoValue(true);
    ASSERT_TRUE(f.properties.apply());
    // The sheet grows by 48, from 96 to 144, which is three grid steps of 16.
    EXPECT_EQ(f.doc->getHeight(), 144);
    // The canvas has to be resized first: the growth comes from the blocks added, not from a size
    // typed in the window, and must be noticed all the same.
    EXPECT_EQ(f.frame.calls.front(), "canvas");
    EXPECT_EQ(f.doc->getUndoText(), "Auto Value Blocks") << "named for what the user changed, as a paste is";
}

// Every case starts from a new fixture, applies one set of edits and compares the written sheet
// before the apply, after it, after undo and after redo. An empty step means that the text stays
// the same and nothing can be undone.
TEST(SchematicProperties, EveryOkThatChangesTheSheetIsOneStepNamedForWhatChanged) {
    using Edit = void (*)(Fixture&);
    struct Case {
        const char* shown; // an instance, a wire (~name), or "" for the sheet
        Edit edit;
        const char* step; // "" when nothing may be recorded
    };
    const Case cases[] = {
        {"g", [](Fixture& f) { f.properties.setConstantValue(0, "5"); }, "Set Constant"},
        {"g", [](Fixture& f) { f.properties.setOverrideDisplay(true); }, "Display Properties"},
        {"g", [](Fixture& f) { f.properties.setName("amp"); }, "Rename"},
        {"g",
         [](Fixture& f) {
             // Typing the present value again is no change: what counts is the difference from the
             // sheet, not that a setter was called.
             f.properties.setConstantValue(0, f.values().constants[0].second);
             f.properties.setName("g");
         },
         ""},
        {"free", [](Fixture& f) { f.properties.setTypeIndex(1); }, "Port Type"},
        // A port that is the sheet's own: its rename and its type in one step.
        {"free",
         [](Fixture& f) {
             // With this answer the rename is an edit of the sheet and can share a step with the
             // type. Otherwise the host would carry it out, and it would not be undone here.
             f.host.sheetOnly = true;
             f.properties.setName("speed");
             f.properties.setTypeIndex(1);
         },
         "Rename, Port Type"},
        {"free", [](Fixture& f) { f.properties.setDimensions(TypeDimensions::Single); }, ""},
        // A wire of an input block keeps the block's name.
        {"~n", [](Fixture& f) { f.properties.setName("count"); }, ""},
        {"", [](Fixture& f) { f.properties.setWidth("1000"); }, "Size"},
        {"", [](Fixture& f) { f.properties.setGridSize("8"); }, "Grid Size"},
        {"", [](Fixture& f) { f.properties.setAutoValue(true); }, "Auto Value Blocks"},
        {"", [](Fixture& f) { f.properties.moveOutputDown(0); }, "Port Order"},
        // Only what changed: the sheet's boxes typed again, a list moved and back.
        {"",
         [](Fixture& f) {
             f.properties.setWidth(f.values().width);
             f.properties.setGridSize("16");
             // The inner call runs first: item 2 moves up and the call returns its new index 1,
             // which the outer call moves down again. The order ends as it began, so no port order
             // is recorded.
             f.properties.moveInputDown(f.properties.moveInputUp(2));
         },
         ""},
        {"",
         [](Fixture& f) {
             // The step names its parts in the order of the apply, size before grid before port
             // order.
             f.properties.setWidth("1000");
             f.properties.setGridSize("8");
             f.properties.moveInputUp(1);
         },
         "Size, Grid Size, Port Order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " " + c.step);
        Fixture f;
        f.doc.options.maxundostacksize = 100; // less than one step costs: the newest stays whole
        SchematicElement* shown = nullptr;
        if (c.shown[0] == '~') {
            // Skips the ~ that marks the name of a wire.
            shown = f.doc->findConnection(c.shown + 1);
        } else if (c.shown[0] != '\0') {
            shown = f.instance(c.shown);
        }
        f.show(shown);
        const std::string before = written(*f.doc);
        c.edit(f);
        ASSERT_TRUE(f.properties.apply());
        const std::string after = written(*f.doc);
        // The apply has succeeded here too; with nothing to write it simply leaves no step.
        if (*c.step == '\0') {
            EXPECT_EQ(after, before);
            EXPECT_FALSE(f.doc->canUndo());
            continue;
        }
        EXPECT_NE(after, before);
        EXPECT_EQ(f.doc->getUndoCount(), 1u);
        EXPECT_EQ(f.doc->getUndoText(), c.step);
        f.doc->undo();
        EXPECT_EQ(written(*f.doc), before);
        // The description travels with the step to the redo side, so the menu can name it in both
        // directions.
        EXPECT_EQ(f.doc->getRedoText(), c.step);
        f.doc->redo();
        EXPECT_EQ(written(*f.doc), after);
    }
}

TEST(SchematicProperties, ConvertsSheetSizesBetweenUnits) {
    struct Case {
        const char* text;
        SizeUnit from;
        SizeUnit to;
        const char* expected;
    } cases[] = {
        {"903", SizeUnit::Pixels, SizeUnit::Inches, "9.41"},
        {"9.41", SizeUnit::Inches, SizeUnit::Pixels, "903"},
        {"930", SizeUnit::Pixels, SizeUnit::Inches, "9.69"},
        {"9.69", SizeUnit::Inches, SizeUnit::Pixels, "930"},
        {"9,41", SizeUnit::Inches, SizeUnit::Centimetres, "23.9"},
        {"23.9", SizeUnit::Centimetres, SizeUnit::Inches, "9.41"},
        {"903", SizeUnit::Pixels, SizeUnit::Centimetres, "23.89"},
        {"23.89", SizeUnit::Centimetres, SizeUnit::Pixels, "903"},
        {"junk", SizeUnit::Pixels, SizeUnit::Pixels, "junk"},
        {"junk", SizeUnit::Pixels, SizeUnit::Inches, "0"},
        {"1e300", SizeUnit::Inches, SizeUnit::Pixels, "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Besides the plain conversions the table covers a comma as the decimal sign and a dropped
        // final zero: 9.41 inches are 23.9014 cm, shown as 23.9 and not 23.90. Without a change of
        // unit the text comes back untouched, even if it is no number; with one, such a text gives
        // 0. A value too large for a 32-bit integer stops at 2147483647.
        EXPECT_EQ(SchematicProperties::convertSize(c.text, c.from, c.to, 96), c.expected);
    }
    // The boxes convert in place and are not a change.
    Fixture f;
    f.show(nullptr);
    // Changing the unit rewrites the text of the box but not the width it stands for, so there is
    // nothing to apply.
    f.properties.setWidthUnit(SizeUnit::Inches);
    EXPECT_EQ(f.values().width, "9.41");
    EXPECT_FALSE(f.properties.isModified());
    f.properties.setWidthUnit(SizeUnit::Pixels);
    EXPECT_EQ(f.values().width, "903");
}

// Two files are prepared: one with a frame of a single editable text, and one that is valid XML
// but has no frame, for the failure at the end.
TEST(SchematicProperties, ReplacesTheFrameFromAFileBelowTheProjectFolder) {
    ScratchFolder folder("properties-frame");
    folder.write("A4.tvf", std::string(xmlDocumentStart) +
                               R"(<frame><editable x="4" y="4" height="10">Drawn by</editable></frame>)" +
                               xmlDocumentEnd);
    folder.write("empty.tvf", std::string(xmlDocumentStart) + xmlDocumentEnd);
    Fixture f;
    // The chosen file lies below this folder, so the window shows and stores it as A4.tvf, without
    // the folder.
    f.properties.setProjectDirectory(folder.folder());
    // Shows a text of the present frame on purpose: replacing the frame frees it, and the window
    // must let go of it.
    f.show(f.doc->getFrameTexts().front().get());

    f.dialogs.answerFile(true, folder.path("A4.tvf"));
    // Choosing a file only notes it for the apply; the sheet keeps its frame until then.
    ASSERT_TRUE(f.properties.browseFrame());
    EXPECT_EQ(f.dialogs.shown()[0].caption, "Select Frame File");
    EXPECT_EQ(f.dialogs.shown()[0].setup.fileName, "Frame.tvf");
    EXPECT_EQ(f.values().frameText, "A4.tvf");
    EXPECT_FALSE(f.properties.isModified());

    // The sheet has no frame file yet, so this replaces nothing that needs a question.
    ASSERT_TRUE(f.properties.apply());
    EXPECT_EQ(f.doc->getFrameSource(), "A4.tvf");
    EXPECT_EQ(f.doc->getFrameTexts().front()->getName(), "Drawn by");
    EXPECT_EQ(f.properties.shownElement(), nullptr) << "the old frame text is gone";

    // A schematic with a frame asks first; Cancel applies nothing at all.
    f.show(nullptr);
    f.dialogs.answerFile(true, folder.path("empty.tvf"));
    f.properties.browseFrame();
    // A second change next to the new frame, to show that Cancel in the question holds back the
    // whole apply and not only the frame.
    f.properties.setGridSize("32");
    f.dialogs.answerButton(IDCANCEL);
    EXPECT_FALSE(f.properties.apply());
    EXPECT_EQ(f.dialogs.shown().back().caption, "Replace Frame");
    EXPECT_EQ(f.dialogs.shown().back().text,
              "Replace frame of schematic Sheet? Values of editable fields in the frame will be lost.");
    EXPECT_EQ(f.doc->getGridSize(), 16);

    // The chosen file is still waiting after the Cancel, so the next apply asks again. With OK it
    // reads the file, and the exception must come before the old frame is given up.
    f.dialogs.answerButton(IDOK);
    EXPECT_EQ(thrownText([&] { f.properties.apply(); }), folder.path("empty.tvf") + " contains no frame.");
    EXPECT_EQ(f.doc->getFrameSource(), "A4.tvf");
}

// The moves run in sequence on one window, and the modified flag is checked after each. The three
// that cannot move anything therefore come first and only the last may set the flag.
TEST(SchematicProperties, MovesPortOrderItemsWithinTheList) {
    Fixture f;
    f.show(nullptr);
    struct Case {
        const char* what;
        int (SchematicProperties::*move)(int);
        int index;
        int result;
        bool modified;
    } cases[] = {
        {"down without selection", &SchematicProperties::moveInputDown, -1, -1, false},
        {"up from the top", &SchematicProperties::moveInputUp, 0, 0, false},
        {"down from the bottom", &SchematicProperties::moveInputDown, 2, 2, false},
        {"down", &SchematicProperties::moveInputDown, 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is the item's index after the move, for the list box to select: unchanged at
        // the ends, and -1 when nothing is selected.
        EXPECT_EQ((f.properties.*c.move)(c.index), c.result);
        EXPECT_EQ(f.properties.isModified(), c.modified);
    }
    EXPECT_EQ(f.values().inputs, (std::vector<std::string>{"x", "free", "n"}));
}

// Two conditions are stacked: the label boxes need the override, and the buttons for a label's
// position need the override and that label's box as well. The size edits depend on the chosen
// dimensions alone.
TEST(SchematicProperties, EnablesLabelControlsByTheOverrideAndTheirBoxes) {
    Fixture f;
    f.show(f.instance("g"));
    f.properties.setShowName(true);
    f.properties.setShowBlockName(false);
    f.properties.setDimensions(TypeDimensions::Matrix);
    f.properties.setOverrideDisplay(false);
    EXPECT_FALSE(f.properties.labelBoxesEnabled());
    EXPECT_FALSE(f.properties.nameButtonsEnabled());
    // The box for the name was checked before the override went off; turning it on again enables
    // the name's buttons without another setShowName.
    f.properties.setOverrideDisplay(true);
    EXPECT_TRUE(f.properties.labelBoxesEnabled());
    EXPECT_TRUE(f.properties.nameButtonsEnabled());
    EXPECT_FALSE(f.properties.blockNameButtonsEnabled());
    EXPECT_TRUE(f.properties.matrixEditsEnabled());
    EXPECT_FALSE(f.properties.vectorEditEnabled());
}

// The window holds a bare pointer to the shown element. It must drop it when the schematic reports
// a reload, find out by itself when no report came, and let go of everything when its tab closes.
TEST(SchematicProperties, ForgetsWhatItShowedWhenTheTabClosesOrTheSchematicReloads) {
    Fixture f;
    f.show(f.instance("g"));
    f.properties.setName("renamed");
    // Undo makes every instance anew: the shown one is freed.
    f.doc->selectAll();
    f.doc->deleteSelection();
    f.doc->undo();
    f.properties.schematicReloaded(f.doc.schematic.get());
    EXPECT_EQ(f.properties.shownElement(), nullptr);
    EXPECT_EQ(f.values().page, PropertiesPage::Schematic);
    // The rename typed for the freed instance is gone with it, so the new g, which has the same
    // name, must not receive it.
    EXPECT_TRUE(f.properties.apply());
    EXPECT_NE(f.doc->findBlockInstance("g"), nullptr);

    // Without the report, Apply still never reaches a freed element.
    f.show(f.instance("g"));
    f.properties.setName("renamed");
    f.doc->selectAll();
    f.doc->deleteSelection();
    // No undo and no report this time: the instance is simply gone, and apply() has to notice that
    // before it writes the waiting name.
    EXPECT_TRUE(f.properties.apply());
    EXPECT_EQ(f.doc->findBlockInstance("renamed"), nullptr);

    FakeFrame other;
    // Only the frame that is shown counts; the closing of another tab changes nothing.
    f.properties.frameClosed(&other);
    EXPECT_EQ(f.properties.shownFrame(), &f.frame);
    f.properties.frameClosed(&f.frame);
    EXPECT_EQ(f.properties.shownSource(), nullptr);
    EXPECT_EQ(f.properties.shownFrame(), nullptr);
    EXPECT_EQ(f.properties.shownController(), nullptr);
    EXPECT_EQ(f.values().page, PropertiesPage::None);
    // With nothing shown, a late setter and apply are accepted and do nothing, as the window may
    // outlive the tab.
    f.properties.setName("late");
    EXPECT_TRUE(f.properties.apply());
}

TEST(SchematicProperties, RenamesAPortBackToTheNameAKeptWireOfItsNetBears) {
    // Opened without its project: U1 and the wire of x's net into it are kept.
    std::string text = propfix::sheet;
    // Inserted just before the frame. The library has no block Mystery, so the instance and the
    // wire into it are kept as they were read, the two kept elements counted below.
    text.insert(text.find("   <frame>"), R"(   <binstance name="U1" block="Mystery" x="300" y="300"/>
   <connection name="x" port1="x.o" port2="U1.i"/>
)");
    Fixture f;
    // Built straight from the XML, as the fixture's own document has no such elements.
    f.doc.schematic =
        std::make_unique<Schematic>("/p/sheet.tvs", *f.doc.library, f.doc.options, *parseXmlElement(text));
    ASSERT_EQ(f.doc->getKeptElementCount(), 2u);
    const std::string before = written(*f.doc);
    // Renames x to inp and back. A kept wire bears the name x as well, but belongs to the same
    // net, so the way back must give x and not a numbered x1.
    for (const char* name : {"inp", "x"}) {
        // Taken by position, because the name changes from one pass to the next.
        f.show(f.doc->getInstances()[0].get());
        f.properties.setName(name);
        EXPECT_TRUE(f.properties.apply());
    }
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"port Sheet.x inp", "port Sheet.inp x"}));
    EXPECT_EQ(written(*f.doc), before);
}

namespace {

/// What the window shows of the element, read afresh.
PropertiesValues freshValues(Fixture& f, SchematicElement* element) {
    // A second window that the user has changed nothing in. Its values are what the sheet holds
    // now, a yardstick for the window under test.
    SchematicProperties fresh;
    fresh.setup(&f.host, f.doc.schematic.get(), &f.frame, element);
    return fresh.values();
}

std::string instanceOrder(const Schematic& doc) {
    std::string order;
    for (const auto& instance : doc.getInstances()) {
        order += (order.empty() ? "" : " ") + instance->getName();
    }
    return order;
}

} // namespace

// The sheet can change while the window is open, which leaves old values in its boxes. An apply
// that compared them with the sheet would take the difference for the user's wish and undo the
// other edit, so only boxes the user changed may be written.
TEST(SchematicProperties, AnOkAfterAnEditElsewhereWritesOnlyWhatTheUserChanged) {
    using Action = std::function<void(Fixture&)>;
    struct Case {
        const char* what;
        const char* shown; ///< the instance shown; null: the sheet
        Action elsewhere;  ///< an edit on the sheet while the window is open
        Action inWindow;
        const char* step;
        Action check;
    };
    const Case cases[] = {
        {"an input renamed in place, then the grid", nullptr,
         [](Fixture& f) { f.doc->rename(f.instance("free"), "speed"); },
         [](Fixture& f) { f.properties.setGridSize("8"); }, "Grid Size",
         [](Fixture& f) {
             // The window's list may still say free, while the sheet now says speed. That mismatch
             // is no new port order.
             EXPECT_EQ(instanceOrder(*f.doc), "x n speed g a y z") << "no port order written";
             EXPECT_EQ(f.doc->getGridSize(), 8);
         }},
        {"a block dropped, then the grid", nullptr,
         [](Fixture& f) {
             f.doc->addBlock(
                 std::make_unique<BlockInstance>("in2", f.doc.library->findBlock("Input"), 32, 300));
         },
         [](Fixture& f) { f.properties.setGridSize("8"); }, "Grid Size",
         [](Fixture& f) {
             EXPECT_EQ(instanceOrder(*f.doc), "x n free g a y z in2") << "the new block stays last";
         }},
        {"the sheet resized, then the port alignment", nullptr, [](Fixture& f) { f.doc->setSize(700, 500); },
         [](Fixture& f) { f.properties.setAlignPorts(true); }, "Align Ports",
         [](Fixture& f) { EXPECT_EQ(f.doc->getWidth(), 700); }},
        {"the shown Gain renamed by Ctrl+click, then its constant", "g",
         [](Fixture& f) { f.doc->rename(f.instance("g"), "amp"); },
         [](Fixture& f) { f.properties.setConstantValue(0, "5"); }, "Set Constant",
         [](Fixture& f) {
             ASSERT_NE(f.instance("amp"), nullptr) << "the new name stays";
             EXPECT_EQ(f.instance("amp")->getConstants()[0]->getValue(), "5");
         }},
        {"a constant typed on the sheet, then the name", "g",
         [](Fixture& f) {
             BlockInstance* g = f.instance("g");
             // Goes through the document as typing on the sheet does, so the window's box still
             // holds the old 2 if it is not refreshed.
             f.doc->setConstant(g, g->getConstants()[0]->getLabel(), "7");
         },
         [](Fixture& f) { f.properties.setName("gain"); }, "Rename",
         [](Fixture& f) {
             ASSERT_NE(f.instance("gain"), nullptr);
             EXPECT_EQ(f.instance("gain")->getConstants()[0]->getValue(), "7") << "the typed constant stays";
         }},
        {"the shown input renamed in place, then its type", "free",
         [](Fixture& f) { f.doc->rename(f.instance("free"), "speed"); },
         [](Fixture& f) { f.properties.setTypeIndex(1); }, "Port Type",
         [](Fixture& f) {
             ASSERT_NE(f.instance("speed"), nullptr);
             EXPECT_EQ(f.instance("speed")->getPortType(), "int");
             // The old name free in the box must not pass for a rename from speed, which would
             // reach the host.
             EXPECT_TRUE(f.host.calls.empty()) << "no rename back across the project";
         }},
    };
    for (const Case& c : cases) {
        // Refreshed as the tab does after every edit, and not: either way the
        // OK writes only what the user changed.
        for (const bool refreshed : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (refreshed ? ", refreshed" : ", not refreshed"));
            Fixture f;
            // The pointer stays good through the case: these edits change the shown instance in
            // place and undo is not used.
            SchematicElement* element = c.shown != nullptr ? f.instance(c.shown) : nullptr;
            f.show(element);
            c.elsewhere(f);
            // Counted after the other edit, so that only the step of the apply is measured.
            const size_t steps = f.doc->getUndoCount();
            if (refreshed) {
                // Setup with the same element stands for the refresh after an edit. At this point
                // the user has changed nothing, so the window must equal one newly opened.
                f.show(element);
                EXPECT_EQ(f.values(), freshValues(f, element)) << "the window shows the sheet as it is";
                EXPECT_FALSE(f.properties.isModified());
            }
            c.inWindow(f);
            ASSERT_TRUE(f.properties.apply());
            EXPECT_EQ(f.doc->getUndoCount(), steps + 1);
            EXPECT_EQ(f.doc->getUndoText(), c.step);
            c.check(f);
            EXPECT_EQ(f.values(), freshValues(f, f.properties.shownElement())) << "read again after the OK";
        }
    }
}

// A refresh merges two sources: boxes the user changed keep their values, and the rest follow the
// sheet.
TEST(SchematicProperties, KeepsTheUserChangesAcrossARefreshUntilOkOrCancel) {
    Fixture f;
    // A constant typed in the window, the block renamed on the sheet.
    f.show(f.instance("g"));
    f.properties.setConstantValue(0, "5");
    f.doc->rename(f.instance("g"), "amp");
    f.properties.refresh();
    // The rename on the sheet shows up in the name box, while the constant typed in the window
    // survives the same refresh and still counts as a change.
    EXPECT_EQ(f.values().name, "amp");
    EXPECT_EQ(f.values().constants[0].second, "5");
    EXPECT_TRUE(f.properties.isModified());
    ASSERT_TRUE(f.properties.apply());
    EXPECT_EQ(f.doc->getUndoText(), "Set Constant");
    EXPECT_EQ(f.instance("amp")->getConstants()[0]->getValue(), "5");

    // A new port order stays while the same ports remain, the grid follows the sheet.
    f.show(nullptr);
    f.properties.moveInputDown(0);
    // A change on the sheet that leaves its ports alone, so the order moved in the window still
    // fits. The step below must name the port order only, because the 8 in the grid box came from
    // the sheet.
    f.doc->setGridSize(8);
    f.properties.refresh();
    EXPECT_EQ(f.values().inputs, (std::vector<std::string>{"n", "x", "free"}));
    EXPECT_EQ(f.values().gridSize, "8");
    ASSERT_TRUE(f.properties.apply());
    EXPECT_EQ(f.doc->getUndoText(), "Port Order");
    EXPECT_EQ(f.doc->getGridSize(), 8);

    // The shown block deleted: its changes go with it, the sheet is shown.
    f.show(f.instance("amp"));
    // Typed for a block that is deleted before the apply; a refresh has nothing left to attach the
    // name to.
    f.properties.setName("late");
    f.doc->findBlockInstance("amp")->setSelected(true);
    f.doc->deleteSelection();
    f.properties.refresh();
    EXPECT_EQ(f.values().page, PropertiesPage::Schematic);
    EXPECT_FALSE(f.properties.isModified());

    // Undo makes the elements anew: a pointer to the same address is not trusted.
    f.doc->undo();
    f.show(f.instance("amp"));
    // The first undo brought back the deleted block; this one takes back the port order and
    // replaces the instances again. The window must then drop its element, even though a block
    // named amp is still on the sheet.
    f.doc->undo();
    f.properties.refresh();
    EXPECT_EQ(f.properties.shownElement(), nullptr);

    // Cancel drops what the user changed: a later OK writes nothing.
    f.show(f.instance("a"));
    f.properties.setName("b");
    // Puts the sheet's values back into the boxes, so the apply that follows finds no difference
    // to record.
    f.properties.revert();
    EXPECT_EQ(f.values().name, "a");
    const size_t steps = f.doc->getUndoCount();
    ASSERT_TRUE(f.properties.apply());
    EXPECT_EQ(f.doc->getUndoCount(), steps);
    EXPECT_NE(f.instance("a"), nullptr);
}
