/*
 * Checks the options record, its XML form and the file it lives in. The Options tests write a
 * record and compare the text with defaultOptionsText, changed by replaced where a key differs, or
 * read a small element and look at the fields. The OptionsFile tests go through real files in a
 * scratch folder and also check file modes, links and failures. Some of them change
 * XDG_CONFIG_HOME for the process, so the fixture puts it back after each test.
 */
#include "foundation/Options.h"
#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"

#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace {

// The whole text is compared, so the order of keys and the blanks count. A default record writes
// neither a password nor recent projects; tests that expect those insert the lines.
const char* const defaultOptionsText = R"(   <options>
      <savefilesdialogminfiles>3</savefilesdialogminfiles>
      <maxundostacksize>1048576</maxundostacksize>
      <maxsimulatordatasize>201326592</maxsimulatordatasize>
      <openlastproject>1</openlastproject>
      <schematicfontname>Microsoft Sans Serif</schematicfontname>
      <defaultschematicwidth>903</defaultschematicwidth>
      <defaultschematicheight>602</defaultschematicheight>
      <defaultgridsize>16</defaultgridsize>
      <defaultalignports>1</defaultalignports>
      <defaultautovalue>0</defaultautovalue>
      <lastprojectfilename></lastprojectfilename>
      <windowx>0</windowx>
      <windowy>0</windowy>
      <windowwidth>0</windowwidth>
      <windowheight>0</windowheight>
      <windowmaximized>0</windowmaximized>
      <showsignalnames>0</showsignalnames>
      <showvalues>0</showvalues>
      <showportnames>1</showportnames>
      <showframe>1</showframe>
      <showgrid>1</showgrid>
      <snaptogrid>1</snaptogrid>
   </options>
)";

std::string written(const Options& options, const std::string& indent = "   ") {
    std::ostringstream out;
    options.write(out, indent);
    return out.str();
}

/// Reads `optionsElement` (one `options` element) into a fresh record.
Options readOptions(const std::string& optionsElement) {
    std::unique_ptr<XmlElement> document =
        parseXmlText("<quentafile version=\"1.0\">" + optionsElement + "</quentafile>", "test");
    Options options;
    options.read(*document->getChildElement("options"));
    return options;
}

// Only the first match is exchanged. A text that is not found is reported as a failure and comes
// back unchanged, so a mistyped expectation can't pass unnoticed.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST(Options, DefaultsWrittenWithCallersIndent) {
    EXPECT_EQ(written(Options()), defaultOptionsText);
    // The element's own lines take the caller's indent; key lines three blanks more.
    std::string flat = written(Options(), "");
    // Nine characters of the tag, a line end and three blanks make 13, so the keys stay indented
    // by three even without a caller's indent.
    EXPECT_EQ(flat.substr(0, 13), "<options>\n   ");
}

TEST(Options, FtpPasswordIsWrittenOnlyWhenSet) {
    Options options;
    options.ftppassword = "me@site & <x>";
    const std::string text = written(options);
    EXPECT_EQ(text, replaced(defaultOptionsText, "   </options>",
                             "      <ftppassword>me@site &amp; &lt;x&gt;</ftppassword>\n   </options>"));
    EXPECT_EQ(readOptions(text).ftppassword, "me@site & <x>");
    EXPECT_EQ(readOptions("<options/>").ftppassword, Options::defaultFtpPassword);
}

TEST(Options, ReadingChangesOnlyThePresentKeys) {
    Options options = readOptions("<options><showgrid>0</showgrid></options>");
    EXPECT_EQ(written(options),
              replaced(defaultOptionsText, "<showgrid>1</showgrid>", "<showgrid>0</showgrid>"));
}

TEST(Options, NumbersAndSwitchesReadWithCRules) {
    Options options = readOptions(R"(<options>
        <savefilesdialogminfiles>abc</savefilesdialogminfiles>
        <defaultgridsize></defaultgridsize>
        <windowx>-12px</windowx>
        <windowwidth>99999999999</windowwidth>
        <openlastproject>0</openlastproject>
        <showvalues>2</showvalues>
        <showframe>no</showframe>
        <schematicfontname>  Courier New </schematicfontname>
    </options>)");
    // Text without a leading number reads as 0, and trailing letters are ignored, so -12px gives
    // -12. The empty grid size also reads as 0 but is raised to the smallest grid, and 99999999999
    // stops at the largest int.
    EXPECT_EQ(options.savefilesdialogminfiles, 0);
    EXPECT_EQ(options.defaultgridsize, Options::minGridSize);
    EXPECT_EQ(options.windowx, -12);
    EXPECT_EQ(options.windowwidth, 2147483647);
    EXPECT_FALSE(options.openlastproject);
    // A switch follows the number read: 2 turns it on, while the word no reads as 0 and turns it
    // off.
    EXPECT_TRUE(options.showvalues);
    EXPECT_FALSE(options.showframe);
    // Blanks around a font name are part of it and must not be trimmed.
    EXPECT_EQ(options.schematicfontname, "  Courier New ");
}

TEST(Options, NumbersOutsideTheDialogsRangesAreBroughtInside) {
    struct Case {
        const char* key;
        const char* text;
        int Options::*field;
        int expected;
    };
    // The upper limits are the largest whole MiB and KiB that an int can hold: 2047 << 20 is
    // 2146435072 and 2097151 << 10 is 2147482624. Text beyond int, such as 4294967295, must end at
    // the limit and not wrap to -1; abc reads as 0 and is raised to the least width, 32.
    const Case cases[] = {
        {"maxsimulatordatasize", "-1", &Options::maxsimulatordatasize, 1 << 20}, // not a 4 GB budget
        {"maxsimulatordatasize", "4294967295", &Options::maxsimulatordatasize, 2047 << 20},
        {"maxsimulatordatasize", "201326592", &Options::maxsimulatordatasize, 201326592},
        {"maxundostacksize", "0", &Options::maxundostacksize, 1 << 10},
        {"maxundostacksize", "3000000000", &Options::maxundostacksize, 2097151 << 10},
        {"savefilesdialogminfiles", "-5", &Options::savefilesdialogminfiles, 0},
        {"savefilesdialogminfiles", "5000", &Options::savefilesdialogminfiles, 999},
        {"defaultschematicwidth", "abc", &Options::defaultschematicwidth, 32},
        {"defaultschematicheight", "100000", &Options::defaultschematicheight, 8191},
        {"defaultgridsize", "4096", &Options::defaultgridsize, 1024},
        {"windowx", "-3000", &Options::windowx, -3000}, // not a field of the dialog
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.text);
        const Options options = readOptions("<options><" + std::string(c.key) + ">" + c.text + "</" + c.key +
                                            "></options>");
        EXPECT_EQ(options.*c.field, c.expected);
    }
}

TEST(Options, EveryFieldSurvivesWriteAndRead) {
    Options options;
    // Each value set here differs from its default and lies inside the permitted range, so a field
    // that is lost or clamped shows up.
    options.savefilesdialogminfiles = 7;
    options.maxundostacksize = 2048 * 1024;
    options.maxsimulatordatasize = 2000000000;
    options.openlastproject = false;
    options.schematicfontname = "Font <\"&\">";
    options.defaultschematicwidth = 1200;
    options.defaultschematicheight = 800;
    options.defaultgridsize = 8;
    options.defaultalignports = false;
    options.defaultautovalue = true;
    options.recentproject = {"/p/a & b.tvp", "/p/<c>.tvp"};
    options.lastprojectfilename = "/p/a & b.tvp";
    options.windowx = -1920;
    options.windowy = 20;
    options.windowwidth = 1024;
    options.windowheight = 768;
    options.windowmaximized = true;
    options.showsignalnames = true;
    options.showvalues = true;
    options.showportnames = false;
    options.showframe = false;
    options.showgrid = false;
    options.snaptogrid = false;
    std::string text = written(options);
    EXPECT_NE(text.find("      <schematicfontname>Font &lt;&quot;&amp;&quot;&gt;</schematicfontname>\n"
                        "      <defaultschematicwidth>"),
              std::string::npos);
    EXPECT_NE(text.find("      <defaultautovalue>1</defaultautovalue>\n"
                        "      <recentproject>/p/a &amp; b.tvp</recentproject>\n"
                        "      <recentproject>/p/&lt;c&gt;.tvp</recentproject>\n"
                        "      <lastprojectfilename>"),
              std::string::npos);
    EXPECT_NE(text.find("<windowx>-1920</windowx>"), std::string::npos);

    Options back = readOptions(text);
    EXPECT_EQ(back.schematicfontname, options.schematicfontname);
    EXPECT_EQ(back.recentproject, options.recentproject);
    EXPECT_EQ(back.maxsimulatordatasize, 2000000000);
    // Writing the copy again compares all written keys at once, including those not checked one by
    // one above.
    EXPECT_EQ(written(back), text);
}

TEST(Options, RecentProjectsMostRecentFirstAndAtMostFour) {
    Options options;
    for (const char* path : {"/a.tvp", "/b.tvp", "/c.tvp", "/d.tvp", "/e.tvp"}) {
        options.addRecentProject(path);
    }
    // Five paths are added and the list holds four, so the first one added, /a.tvp, has dropped
    // off the end.
    EXPECT_EQ(options.recentproject, (std::vector<std::string>{"/e.tvp", "/d.tvp", "/c.tvp", "/b.tvp"}));

    // A path already in the list moves to the front instead of appearing twice, so nothing drops
    // off.
    options.addRecentProject("/c.tvp");
    EXPECT_EQ(options.recentproject, (std::vector<std::string>{"/c.tvp", "/e.tvp", "/d.tvp", "/b.tvp"}));

    options.addRecentProject("/C.tvp"); // letter case makes another path
    EXPECT_EQ(options.recentproject, (std::vector<std::string>{"/C.tvp", "/c.tvp", "/e.tvp", "/d.tvp"}));

    options.removeRecentProject("/e.tvp");
    options.removeRecentProject("/missing.tvp");
    EXPECT_EQ(options.recentproject, (std::vector<std::string>{"/C.tvp", "/c.tvp", "/d.tvp"}));
}

TEST(Options, ReaderKeepsTheFirstFourRecentProjects) {
    Options options;
    // The entry from before must vanish: a list found in the element replaces the old one instead
    // of adding to it.
    options.recentproject = {"/old.tvp"};
    std::unique_ptr<XmlElement> document = parseXmlText(R"(<quentafile version="1.0"><options>
        <recentproject>/1.tvp</recentproject><recentproject>/2.tvp</recentproject>
        <recentproject>/3.tvp</recentproject><recentproject>/4.tvp</recentproject>
        <recentproject>/5.tvp</recentproject><recentproject>/6.tvp</recentproject>
    </options></quentafile>)",
                                                        "test");
    options.read(*document->getChildElement("options"));
    // Reading takes entries in document order and stops storing after four, so /5.tvp and /6.tvp
    // are left out; adding /7.tvp then pushes out /4.tvp.
    EXPECT_EQ(options.recentproject, (std::vector<std::string>{"/1.tvp", "/2.tvp", "/3.tvp", "/4.tvp"}));
    options.addRecentProject("/7.tvp");
    EXPECT_EQ(options.recentproject, (std::vector<std::string>{"/7.tvp", "/1.tvp", "/2.tvp", "/3.tvp"}));
}

// Gives each test its own scratch folder and restores XDG_CONFIG_HOME, which belongs to the whole
// process and would otherwise point later tests at this one's folder.
class OptionsFile : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) {
            m_savedXdg = xdg;
        }
    }
    void TearDown() override {
        if (m_savedXdg) {
            ::setenv("XDG_CONFIG_HOME", m_savedXdg->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    std::string path(const std::string& name) const { return m_scratch.path(name); }
    void write(const std::string& name, const std::string& content) { m_scratch.write(name, content); }

    ScratchFolder m_scratch{"quenta-options"};
    // Empty means the variable was not set, which is restored by unsetting it; a variable set to
    // an empty text is a different state.
    std::optional<std::string> m_savedXdg;
};

TEST_F(OptionsFile, LivesInTheUsersConfigFolder) {
    ::setenv("XDG_CONFIG_HOME", m_scratch.dir().c_str(), 1);
    EXPECT_EQ(getOptionsFilePath(), m_scratch.folder() + "Quenta/Options.xml");
}

TEST_F(OptionsFile, SaveCreatesTheFolderAndLoadReadsItBack) {
    ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1); // not there yet
    Options options;
    // A file that does not exist is no error: loading returns false.
    EXPECT_FALSE(loadOptionsFile(options, getOptionsFilePath()));

    options.addRecentProject("/home/u/<demo>.tvp");
    options.showgrid = false;
    saveOptionsFile(options, getOptionsFilePath());
    std::string expected = replaced(
        replaced(defaultOptionsText, "<showgrid>1</showgrid>", "<showgrid>0</showgrid>"),
        "      <lastprojectfilename>",
        "      <recentproject>/home/u/&lt;demo&gt;.tvp</recentproject>\n      <lastprojectfilename>");
    EXPECT_EQ(readBinaryFile(path("config/Quenta/Options.xml")),
              "<quentafile version=\"1.0\">\n" + expected + "</quentafile>\n");

    Options back;
    EXPECT_TRUE(loadOptionsFile(back, getOptionsFilePath()));
    EXPECT_EQ(written(back), written(options));
}

TEST_F(OptionsFile, TextsOfBlanksComeBackAsTheyWereSaved) {
    // An XML reader may treat text made of blanks alone as layout and drop it, so these values
    // need care on the way out or in.
    for (const char* text : {" ", "\n", "  \t "}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        Options options;
        options.schematicfontname = text;
        options.recentproject = {text};
        saveOptionsFile(options, path("Options.xml"));
        Options back;
        ASSERT_TRUE(loadOptionsFile(back, path("Options.xml")));
        EXPECT_EQ(back.schematicfontname, text);
        EXPECT_EQ(back.recentproject, options.recentproject);
    }
}

TEST_F(OptionsFile, DocumentWithoutOptionsIsAnError) {
    write("Options.xml", "<quentafile version=\"1.0\"><other/></quentafile>");
    Options options;
    // A readable document without the element raises an error that names the file, and a broken
    // one raises ApplicationException, unlike a missing file, which gives false.
    EXPECT_EQ(thrownText([&] { loadOptionsFile(options, path("Options.xml")); }),
              path("Options.xml") + " contains no options.");
    write("Broken.xml", "<quentafile version=\"1.0\"><options>");
    EXPECT_THROW(loadOptionsFile(options, path("Broken.xml")), ApplicationException);
}

TEST_F(OptionsFile, APasswordIsForTheOwnerOnlyAndALinkStaysALink) {
    std::filesystem::create_directories(path("store"));
    saveOptionsFile(Options(), path("store/Options.xml"));
    const auto mode = [&] { return std::filesystem::status(path("store/Options.xml")).permissions(); };
    using std::filesystem::perms;
    // The file starts readable for everyone, so the stricter mode after the save must come from
    // the save.
    std::filesystem::permissions(path("store/Options.xml"), perms(0644));
    // The link's target is relative and is resolved from the folder the link is in, so it leads to
    // store/Options.xml in the scratch folder.
    std::filesystem::create_symlink("store/Options.xml", path("Options.xml"));

    Options options;
    options.ftppassword = "me@site";
    saveOptionsFile(options, path("Options.xml"));
    // Moving a new file over the given path would replace the link; the save must reach the file
    // behind it.
    EXPECT_TRUE(std::filesystem::is_symlink(path("Options.xml")));
    // With a password the mode falls from 0644 to 0600, which takes reading away from group and
    // others.
    EXPECT_EQ(mode(), perms(0600));
    Options back;
    ASSERT_TRUE(loadOptionsFile(back, path("Options.xml")));
    EXPECT_EQ(back.ftppassword, "me@site");

    // Without a secret the file keeps the mode its owner gave it.
    std::filesystem::permissions(path("store/Options.xml"), perms(0644));
    saveOptionsFile(Options(), path("Options.xml"));
    EXPECT_EQ(mode(), perms(0644));

    // A write-protected file stays as it is.
    std::filesystem::permissions(path("store/Options.xml"), perms(0444));
    const std::string before = readBinaryFile(path("Options.xml"));
    EXPECT_EQ(thrownText([&] { saveOptionsFile(options, path("Options.xml")); }),
              "Could not write " + path("Options.xml") + ": Permission denied");
    EXPECT_EQ(readBinaryFile(path("Options.xml")), before);
}

TEST_F(OptionsFile, FailedSaveRaisesAClearError) {
    write("plain", "a file, not a folder");
    // A plain file stands where a folder is needed, so the folders below it can't be created. Only
    // the start of the message is compared, as the reason after it may vary.
    EXPECT_THAT(thrownText([&] { saveOptionsFile(Options(), path("plain/Quenta/Options.xml")); }),
                ::testing::StartsWith("Could not write " + path("plain/Quenta/Options.xml") + ": "));
}

} // namespace
