/*
 * Exercises the options dialog's model without a window. setup() turns an Options record into box
 * texts, the tests edit those texts or switch units, check() reports a refusal, and ok() either
 * throws that refusal's message or writes the boxes back to the record. Sheet sizes depend on the
 * screen resolution, which the fixture pins so that the expected numbers hold on every machine.
 */
#include "support/TestSupport.h"

#include "foundation/Options.h"
#include "platform/ScreenDpi.h"
#include "shell/OptionsDialogModel.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

class OptionsDialogModelTest : public ::testing::Test {
protected:
    // At 96 pixels per inch the expected texts can be worked out by hand, for example 960 pixels
    // as 10 inches.
    OptionsDialogModelTest() { ScreenDpi::setFixed(96); }
    // The resolution is state outside the fixture and would otherwise carry over into later tests
    // in the same process.
    ~OptionsDialogModelTest() override { ScreenDpi::setSource({}); }
    // Declared before the model and so destroyed after it: ok() writes to the record that setup()
    // was given, without being passed it again.
    Options options;
    OptionsDialogModel model;
};

TEST(SizeUnits, ConvertAsTheSheetSizeBoxesDo) {
    struct Case {
        const char* text;
        SizeUnit from;
        SizeUnit to;
        int ppi;
        const char* expected;
    };
    // Inches and centimetres are shown with at most two decimals and no trailing zeros, pixels as
    // whole numbers: 903 / 96 = 9.406 gives "9.41", and 9.41 * 96 = 903.36 gives "903" again. A
    // comma works as the decimal point, text without a number becomes "0", and converting to the
    // same unit leaves "12.5" unrounded.
    const Case cases[] = {
        {"903", SizeUnit::Pixels, SizeUnit::Inches, 96, "9.41"},
        {"9.41", SizeUnit::Inches, SizeUnit::Pixels, 96, "903"},
        {"9,41", SizeUnit::Inches, SizeUnit::Pixels, 96, "903"},
        {"930", SizeUnit::Pixels, SizeUnit::Inches, 96, "9.69"},
        {"9.69", SizeUnit::Inches, SizeUnit::Pixels, 96, "930"},
        {"602", SizeUnit::Pixels, SizeUnit::Centimetres, 96, "15.93"},
        {"15.93", SizeUnit::Centimetres, SizeUnit::Pixels, 96, "602"},
        {"1", SizeUnit::Inches, SizeUnit::Centimetres, 96, "2.54"},
        {"2.54", SizeUnit::Centimetres, SizeUnit::Inches, 96, "1"},
        {"120", SizeUnit::Pixels, SizeUnit::Inches, 120, "1"},
        {"1.005", SizeUnit::Inches, SizeUnit::Pixels, 200, "201"}, // halves away from zero
        {"wide", SizeUnit::Pixels, SizeUnit::Inches, 96, "0"},
        {"12.5", SizeUnit::Pixels, SizeUnit::Pixels, 96, "12.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(convertSizeText(c.text, c.from, c.to, c.ppi), c.expected);
    }
}

TEST_F(OptionsDialogModelTest, ShowsTheDefaultsAndStoresThemBackUnchanged) {
    model.setup(options);
    EXPECT_EQ(model.simulatorSize, "192");
    EXPECT_EQ(model.undoSize, "1024");
    EXPECT_EQ(model.saveFiles, "3");
    EXPECT_EQ(model.width, "903");
    EXPECT_EQ(model.height, "602");
    EXPECT_EQ(model.gridSize, "16");
    model.ok();
    // 192 MB is 192 * 1048576 bytes, and the undo size below is 1024 KB times 1024.
    EXPECT_EQ(options.maxsimulatordatasize, 201326592);
    EXPECT_EQ(options.maxundostacksize, 1048576);
    EXPECT_EQ(options.defaultschematicwidth, 903);
    EXPECT_EQ(options.defaultschematicheight, 602);
}

// The boxes show MB, KB and hundredths of an inch: a record they cannot show
// exactly is kept by an OK that leaves its box alone, and a box the user
// changes stores what it holds.
TEST_F(OptionsDialogModelTest, AnOkKeepsWhatItsBoxesCannotShowExactly) {
    options.maxsimulatordatasize = 150000000; // 143.05 MB
    options.maxundostacksize = 1000000;       // 976.56 KB
    options.defaultschematicwidth = 905;      // 4.525 inches at 200 ppi, shown as 4.53
    ScreenDpi::setFixed(200);
    model.setup(options);
    model.setWidthUnit(SizeUnit::Inches);
    // The second setup fills the width box from the record in the inches just chosen, so the text
    // below comes from 905 itself and not from converting the earlier box text.
    model.setup(options);
    EXPECT_EQ(model.width, "4.53");
    // Converting the shown text would give 4.53 * 200 = 906, so getting 905 back proves that the
    // untouched box was not read.
    model.ok();
    EXPECT_EQ(options.maxsimulatordatasize, 150000000);
    EXPECT_EQ(options.maxundostacksize, 1000000);
    EXPECT_EQ(options.defaultschematicwidth, 905);

    // Whether a box was changed is decided box by box: the signal buffer keeps its odd byte count
    // while the two edited boxes are stored, the width as 4.54 * 200 = 908.
    model.setup(options);
    model.undoSize = "977";
    model.width = "4.54";
    model.ok();
    EXPECT_EQ(options.maxsimulatordatasize, 150000000);
    EXPECT_EQ(options.maxundostacksize, 977 << 10);
    EXPECT_EQ(options.defaultschematicwidth, 908);
}

// A box's whole text is its number: what lies outside the range, or beside
// the digits, is refused, never clamped or cut short.
TEST_F(OptionsDialogModelTest, NumbersAreReadAsWholeNumbersWithinTheirRanges) {
    // Blanks around the number and a plus sign are accepted, so " +3 " stores 3145728 bytes. The
    // top is 2047 because 2048 << 20 is 2147483648, one more than int32_t can hold.
    struct Case {
        const char* megabytes;
        int32_t bytes; // 0: refused
    };
    // No buffer of 0 MB, and none that overflows the byte count.
    for (const Case& c : {Case{"1", 1 << 20}, Case{" +3 ", 3 << 20}, Case{"2047", 2047 << 20}, Case{"1.5", 0},
                          Case{"0", 0}, Case{"3 MB", 0}, Case{"2048", 0}, Case{"99999999999999999999", 0}}) {
        SCOPED_TRACE(c.megabytes);
        // Starting each row from 5 MB makes a refused OK visible: the value must still be there
        // afterwards.
        options.maxsimulatordatasize = 5 << 20;
        model.setup(options);
        model.simulatorSize = c.megabytes;
        if (c.bytes == 0) {
            EXPECT_EQ(thrownText([&] { model.ok(); }),
                      "Maximum signals data buffer size must be a whole number from 1 to 2047 MB.");
            EXPECT_EQ(options.maxsimulatordatasize, 5 << 20);
        } else {
            model.ok();
            EXPECT_EQ(options.maxsimulatordatasize, c.bytes);
        }
    }
    model.setup(options);
    model.undoSize = "3000000";
    EXPECT_EQ(model.check()->field, OptionsDialogModel::Field::UndoSize);
    // check() returns a single refusal, so the undo size has to be valid before the grid size can
    // be the one reported. 2097151 is the largest KB count whose byte count still fits in 31 bits.
    model.undoSize = "2097151";
    model.gridSize = "1";
    EXPECT_EQ(model.check()->field, OptionsDialogModel::Field::GridSize);
    model.gridSize = "2";
    model.ok();
    EXPECT_EQ(options.maxundostacksize, 2097151 << 10);
    EXPECT_EQ(options.defaultgridsize, 2);
}

TEST_F(OptionsDialogModelTest, TextThatIsNoNumberOrASheetOutOfRangeIsRefused) {
    struct Case {
        // A pointer to member lets one loop put the bad text into a different box for each row.
        std::string OptionsDialogModel::*box;
        const char* text;
        SizeUnit unit;
        OptionsDialogModel::Field field;
        const char* message;
    };
    using Field = OptionsDialogModel::Field;
    // The limits in inches and centimetres are the pixel limits rounded inwards at 96 pixels per
    // inch: 32 / 96 = 0.333 becomes 0.34 and 8191 / 96 = 85.323 becomes 85.32. So 90 inches, 8640
    // pixels, is too large, and 0,8 cm, about 30 pixels, is too small.
    const Case cases[] = {
        {&OptionsDialogModel::width, "abc", SizeUnit::Pixels, Field::Width,
         "Width must be a number from 32 to 8191 pixels."},
        {&OptionsDialogModel::width, "", SizeUnit::Pixels, Field::Width,
         "Width must be a number from 32 to 8191 pixels."},
        {&OptionsDialogModel::width, "31", SizeUnit::Pixels, Field::Width,
         "Width must be a number from 32 to 8191 pixels."},
        {&OptionsDialogModel::width, "640px", SizeUnit::Pixels, Field::Width,
         "Width must be a number from 32 to 8191 pixels."},
        {&OptionsDialogModel::height, "90", SizeUnit::Inches, Field::Height,
         "Height must be a number from 0.34 to 85.32 inches."},
        {&OptionsDialogModel::height, "0,8", SizeUnit::Centimetres, Field::Height,
         "Height must be a number from 0.85 to 216.72 cm."},
        {&OptionsDialogModel::simulatorSize, "lots", SizeUnit::Pixels, Field::SimulatorSize,
         "Maximum signals data buffer size must be a whole number from 1 to 2047 MB."},
        {&OptionsDialogModel::undoSize, "-", SizeUnit::Pixels, Field::UndoSize,
         "Maximum undo stack size must be a whole number from 1 to 2097151 KB."},
        {&OptionsDialogModel::saveFiles, "three", SizeUnit::Pixels, Field::SaveFiles,
         "Minimum files in common save dialog must be a whole number from 0 to 999."},
        {&OptionsDialogModel::gridSize, "x", SizeUnit::Pixels, Field::GridSize,
         "Grid Size must be a whole number from 2 to 1024."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Options original;
        // Back to the defaults, so that no row depends on what an earlier one left behind.
        options = original;
        model.setWidthUnit(SizeUnit::Pixels);
        model.setHeightUnit(c.unit);
        // Must come before the box is overwritten, because setup() refills the boxes from the
        // record.
        model.setup(options);
        model.*c.box = c.text;
        // A valid change next to the bad one, to show that ok() checks the boxes before it stores
        // any of them.
        model.autoValue = true;
        const std::optional<OptionsDialogModel::Refusal> refusal = model.check();
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->field, c.field);
        EXPECT_EQ(thrownText([&] { model.ok(); }), c.message);
        // Nothing was written, the other boxes' changes included.
        EXPECT_FALSE(options.defaultautovalue);
        EXPECT_EQ(options.defaultschematicwidth, 903);
    }
    // The limits themselves are taken, in every unit.
    for (const auto& [unit, low, high] : {std::tuple{SizeUnit::Pixels, "32", "8191"},
                                          std::tuple{SizeUnit::Inches, "0.34", "85,32"},
                                          std::tuple{SizeUnit::Centimetres, "0.85", "216.72"}}) {
        // The units are chosen before setup(), which keeps them and shows the record in them.
        model.setWidthUnit(unit);
        model.setHeightUnit(unit);
        model.setup(options);
        model.width = low;
        model.height = high;
        EXPECT_FALSE(model.check().has_value());
        model.ok();
        // Rounding to whole pixels must not leave the range: 0.34 inches is 32.64 and stores 33,
        // and 85,32 inches is 8190.72 and stores 8191.
        EXPECT_GE(options.defaultschematicwidth, 32);
        EXPECT_LE(options.defaultschematicheight, 8191);
    }
}

TEST_F(OptionsDialogModelTest, UnitsConvertTheBoxAndStayForTheNextUse) {
    model.setup(options);
    model.setWidthUnit(SizeUnit::Inches);
    EXPECT_EQ(model.width, "9.41");
    // The same number typed with a comma counts as 9.41 and stores 903 again.
    model.width = "9,41";
    model.setHeightUnit(SizeUnit::Centimetres);
    model.ok();
    EXPECT_EQ(options.defaultschematicwidth, 903);
    EXPECT_EQ(options.defaultschematicheight, 602);

    // A later use shows the record in the units chosen before.
    options.defaultschematicwidth = 960;
    model.setup(options);
    EXPECT_EQ(model.width, "10");
    // Choosing the unit already in use must not convert the text a second time.
    model.setWidthUnit(SizeUnit::Inches);
    EXPECT_EQ(model.width, "10");
    model.setWidthUnit(SizeUnit::Pixels);
    EXPECT_EQ(model.width, "960");
}

// The fixture builds a new model for each test, so no earlier setup() can hide the fault. ok() has
// no record to write to yet and reports that by throwing.
TEST_F(OptionsDialogModelTest, OkBeforeSetupIsAProgrammingFault) {
    EXPECT_EQ(thrownText([&] { model.ok(); }),
              "Internal error in TOptionsDialog::OkButtonClick(): setup() not called.");
}

} // namespace
