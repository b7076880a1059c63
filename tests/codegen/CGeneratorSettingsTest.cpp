/*
 * Checks how a code generator's settings move between the key-to-text map that a project keeps and
 * the typed struct the generator works from. Text goes in through loadSettings and comes out by
 * two routes, storeSettings for the map and getSettings for the struct, and the tests look at both
 * because the two can differ. Where a test loads text, it asks for the settings frame first.
 * Further tests cover a round trip through a saved project and the helpers that format a sample
 * time and shorten a chosen path.
 */
#include "codegen/CGenerator.h"
#include "codegen/VhdlGenerator.h"
#include "foundation/Project.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const CodeGeneratorSettings defaults = {{"outputfile", ""},           {"templatefile", ""},
                                        {"sampletime", "0.001"},      {"javasyntax", "false"},
                                        {"generatecomments", "true"}, {"optimizevariables", "true"}};

TEST(CGeneratorSettings, StartAtTheDefaultsAndKeepThemForAMapWithoutTheirKeys) {
    CGenerator generator;
    EXPECT_EQ(generator.getSettingsFrame(PanelOwner{}), generator.getSettingsFrame(PanelOwner{&generator}));
    // The map is filled beforehand to show that storing replaces it whole: were entries only
    // added, stale would remain and the comparison would fail.
    CodeGeneratorSettings stored{{"stale", "x"}};
    generator.storeSettings(stored);
    EXPECT_EQ(stored, defaults);

    generator.loadSettings({{"outputfile", "gen/out.c"}, {"javasyntax", "true"}});
    // This key is not one of the generator's own, so the values of the load before must stay; a
    // load that reset absent keys would lose gen/out.c here.
    generator.loadSettings({{"vhdloutput", "x.vhd"}});
    generator.storeSettings(stored);
    CodeGeneratorSettings expected = defaults;
    expected["outputfile"] = "gen/out.c";
    expected["javasyntax"] = "true";
    EXPECT_EQ(stored, expected);
    EXPECT_TRUE(generator.getSettings().javaSyntax);
    // What a fresh generator stores, whatever this one has loaded since.
    EXPECT_EQ(generator.defaultSettings(), defaults);
    EXPECT_EQ(VhdlGenerator().defaultSettings(),
              (CodeGeneratorSettings{{"outputfile", ""},
                                     {"templatefile", ""},
                                     {"frequency", "10"},
                                     {"generatecomments", "true"},
                                     {"optimizevariables", "true"}}));
}

TEST(CGeneratorSettings, LoadLenientlyAndShowTheTextAsGiven) {
    struct Case {
        const char* key;
        const char* value;
        const char* stored; // what a later store writes back
        bool setting;       // the generator's flag, for flags
    };
    // The flag and the stored text follow different rules: yes switches the flag on, yet false is
    // written back, whereas 1 gives true in both.
    const Case cases[] = {
        {"javasyntax", "1", "true", true},
        {"javasyntax", "yes", "false", true},
        {"javasyntax", "0", "false", false},
        {"generatecomments", "0", "false", false},
        {"optimizevariables", "false", "false", false},
        {"optimizevariables", "true", "true", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        CGenerator generator;
        generator.getSettingsFrame(PanelOwner{});
        generator.loadSettings({{c.key, c.value}});
        CodeGeneratorSettings stored;
        generator.storeSettings(stored);
        EXPECT_EQ(stored[c.key], c.stored);
        const CGeneratorSettings& s = generator.getSettings();
        // A key other than the first two is taken as optimizevariables, so a case for a new flag
        // needs a branch of its own.
        bool flag = std::string(c.key) == "javasyntax"         ? s.javaSyntax
                    : std::string(c.key) == "generatecomments" ? s.generateComments
                                                               : s.optimizeVariables;
        EXPECT_EQ(flag, c.setting);
    }

    struct TimeCase {
        const char* text;
        float sampleTime;
    };
    // A comma serves as the decimal point, text after the number is ignored, and text without a
    // number gives 0. The stored text stays as typed in all three, unlike that of the flags.
    for (const TimeCase& c : {TimeCase{"0,005", 0.005f}, TimeCase{"2e-3s", 0.002f}, TimeCase{"fast", 0.0f}}) {
        SCOPED_TRACE(c.text);
        CGenerator generator;
        generator.getSettingsFrame(PanelOwner{});
        generator.loadSettings({{"sampletime", c.text}});
        EXPECT_EQ(generator.getSettings().sampleTime, c.sampleTime);
        CodeGeneratorSettings stored;
        generator.storeSettings(stored);
        EXPECT_EQ(stored["sampletime"], c.text);
    }
}

TEST(CGeneratorSettings, SampleTimeIsWrittenAsPercentG) {
    struct Case {
        float value;
        const char* text;
    };
    // Six significant digits are kept, so 1234567 becomes 1.23457e+06. An exponent below -4 also
    // switches to the e form, which is why 1e-5 has it and 0.001 does not.
    for (const Case& c : {Case{0.001f, "0.001"}, Case{1e-5f, "1e-05"}, Case{0.1f, "0.1"}, Case{2.0f, "2"},
                          Case{1234567.0f, "1.23457e+06"}}) {
        EXPECT_EQ(formatSampleTime(c.value), c.text);
    }
}

TEST(CGeneratorSettings, SurviveAProjectFile) {
    ScratchFolder folder("quenta-codegen-settings");
    CGenerator writer;
    writer.getSettingsFrame(PanelOwner{});
    writer.loadSettings({{"outputfile", "gen/out & more.c"},
                         {"templatefile", "/t/<c>.tpl"},
                         {"sampletime", "0,01"},
                         {"javasyntax", "true"},
                         {"generatecomments", "false"},
                         {"optimizevariables", "false"}});
    CodeGeneratorSettings stored;
    writer.storeSettings(stored);
    Project project;
    project.setCodeGenerator(writer.getName());
    project.setCodegenSettings(stored);
    project.save(folder.path("p.tvp"));

    // A second Project object makes sure that the values come from the file and not from memory.
    Project reread;
    reread.load(folder.path("p.tvp"));
    EXPECT_EQ(reread.getCodeGenerator(), "C/C++/Java");
    EXPECT_EQ(reread.getCodegenSettings(), stored);
    CGenerator reader;
    reader.getSettingsFrame(PanelOwner{});
    reader.loadSettings(reread.getCodegenSettings());
    const CGeneratorSettings& s = reader.getSettings();
    EXPECT_EQ(s.outputFile, "gen/out & more.c");
    EXPECT_EQ(s.templateFile, "/t/<c>.tpl");
    EXPECT_EQ(s.sampleTime, 0.01f);
    EXPECT_TRUE(s.javaSyntax);
    EXPECT_FALSE(s.generateComments);
    EXPECT_FALSE(s.optimizeVariables);
}

TEST(CGeneratorSettings, BrowsedPathsBecomeRelativeBelowTheProjectFolder) {
    struct Case {
        const char* chosen;
        const char* folder;
        const char* shown;
    };
    // The folder is matched without regard to case, but what remains keeps its own:
    // /home/p/Gen/out.c below /home/P/ gives Gen/out.c. An empty folder shortens nothing, and a
    // path shorter than the folder comes back whole.
    const Case cases[] = {
        {"/home/p/Gen/out.c", "/home/P/", "Gen/out.c"},
        {"/other/out.c", "/home/p/", "/other/out.c"},
        {"/home/p/out.c", "", "/home/p/out.c"},
        {"/home", "/home/p/", "/home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(relativeToProjectFolder(c.chosen, c.folder), c.shown);
    }
}

} // namespace
