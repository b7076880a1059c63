/*
 * Checks how the settings of a signal view are written as XML and read back. One test compares the
 * written text exactly and makes the round trip; another feeds odd attributes and elements through
 * the reader and writes the result again, which shows what each of them became. The last one
 * covers a document that holds no settings element.
 */
#include "simulation/SignalSettingsFile.h"

#include "foundation/ApplicationException.h"
#include "foundation/Xml.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The parsed document stays alive until the settings have been read from the element found inside
// it.
SignalViewSettings readText(const std::string& text) {
    const std::unique_ptr<XmlElement> document = parseXmlText(text, "test.tvg");
    return readSignalSettings(findSignalSettings(*document, "test.tvg"));
}

std::string wrap(const std::string& children) {
    return "<quentafile version=\"1.0\"><signalsettings>" + children + "</signalsettings></quentafile>";
}

} // namespace

TEST(SignalSettingsFile, WritesTheLinesInOrderAndReadsThemBack) {
    SignalViewSettings settings;
    settings.columns = {{ColumnType::Signal, 193}, {ColumnType::Value, 80}, {ColumnType::Display, 64}};
    settings.signalSettings["ctrl/x"] = {true, 0x0000FF};
    settings.signalSettings["a<\"&>b"] = {false, 0x123456};
    settings.forces["y"] = "3";
    settings.forces["f"] = "log.csv:speed & \"more\"";
    settings.rowHeight = 20;
    settings.path = "/ctrl/";
    settings.joint = true;
    const std::string text = signalSettingsText(settings);
    // Signals and forces come out sorted by name and not in the order of insertion: f precedes y
    // although y was set first. Column types are written as numbers, colours as eight hexadecimal
    // digits.
    EXPECT_EQ(text, "<quentafile version=\"1.0\">\n"
                    "   <signalsettings>\n"
                    "      <column type=\"0\" width=\"193\"/>\n"
                    "      <column type=\"2\" width=\"80\"/>\n"
                    "      <column type=\"4\" width=\"64\"/>\n"
                    "      <signal name=\"a&lt;&quot;&amp;&gt;b\" visible=\"false\" color=\"0x00123456\"/>\n"
                    "      <signal name=\"ctrl/x\" visible=\"true\" color=\"0x000000FF\"/>\n"
                    "      <force name=\"f\" value=\"log.csv:speed &amp; &quot;more&quot;\"/>\n"
                    "      <force name=\"y\" value=\"3\"/>\n"
                    "      <rowheight>20</rowheight>\n"
                    "      <path>/ctrl/</path>\n"
                    "      <view>joint</view>\n"
                    "   </signalsettings>\n"
                    "</quentafile>\n");
    const SignalViewSettings back = readText(text);
    // Writing the settings again compares every element at once. The two checks after it look at
    // the values themselves, where the escaped characters must have been turned back.
    EXPECT_EQ(signalSettingsText(back), text);
    EXPECT_EQ(back.forces.at("f"), "log.csv:speed & \"more\"");
    EXPECT_FALSE(back.signalSettings.at("a<\"&>b").visible);
}

TEST(SignalSettingsFile, HostileContentGivesDefaultsAndBoundedNumbers) {
    struct Case {
        const char* children;
        std::string expected; ///< the settings written again, between the root lines
    };
    // What the writer puts down for a row height, path and view that were not set. Cases that
    // change one of the three spell out their own ending.
    const std::string tail =
        "      <rowheight>16</rowheight>\n      <path>/</path>\n      <view>split</view>\n";
    // Numbers are held at their limits and do not wrap: 99999999999 becomes the width 4000, and
    // 4294967312, which is 2^32 + 16, becomes the row height 256 and not 16. Reading stops at the
    // first character that is no digit, so "  24px" gives 24, while a height of 0 or without
    // digits counts as not set.
    const Case cases[] = {
        // Unknown and negative column types are skipped; widths are bounded; a missing width is 0.
        {"<column type=\"7\" width=\"10\"/><column type=\"-1\" width=\"10\"/><column type=\"1\" "
         "width=\"99999999999\"/><column type=\"2\" width=\"-5\"/><column type=\"3\"/><column width=\"12\"/>",
         "      <column type=\"1\" width=\"4000\"/>\n      <column type=\"2\" width=\"0\"/>\n"
         "      <column type=\"3\" width=\"0\"/>\n      <column type=\"0\" width=\"12\"/>\n" +
             tail},
        // A signal without visible is hidden; a bad colour reads its digits, the others as 0; a later one
        // wins.
        {"<signal name=\"x\"/><signal name=\"y\" visible=\"yes\" color=\"0xZZ1\"/>"
         "<signal name=\"z\" visible=\"true\" color=\"ff\"/><signal name=\"z\" visible=\"true\" "
         "color=\"0x10\"/>",
         "      <signal name=\"x\" visible=\"false\" color=\"0x00000000\"/>\n"
         "      <signal name=\"y\" visible=\"false\" color=\"0x00000001\"/>\n"
         "      <signal name=\"z\" visible=\"true\" color=\"0x00000010\"/>\n" +
             tail},
        // Huge, zero and non-numeric row heights; an empty path and an unknown view change nothing.
        {"<rowheight>4294967312</rowheight><path></path><view>both</view>",
         "      <rowheight>256</rowheight>\n      <path>/</path>\n      <view>split</view>\n"},
        {"<rowheight>0</rowheight>", tail},
        {"<rowheight>abc</rowheight><unknown a=\"1\"/>text", tail},
        {"<rowheight>  24px</rowheight>", "      <rowheight>24</rowheight>\n      <path>/</path>\n"
                                          "      <view>split</view>\n"},
        {"<force/><force name=\"q\"/>",
         "      <force name=\"\" value=\"\"/>\n      <force name=\"q\" value=\"\"/>\n" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        const std::string text = signalSettingsText(readText(wrap(c.children)));
        // The expected part brings its own indentation and line ends, so it fits between the root
        // lines without a separator.
        EXPECT_EQ(text, "<quentafile version=\"1.0\">\n   <signalsettings>\n" + c.expected +
                            "   </signalsettings>\n</quentafile>\n");
    }
    const SignalViewSettings empty = readText(wrap(""));
    // Missing elements leave the settings unset; the 16, the / and the split view seen above are
    // added when writing.
    EXPECT_FALSE(empty.rowHeight || empty.path || empty.joint);
    EXPECT_TRUE(empty.columns.empty());
}

TEST(SignalSettingsFile, ADocumentWithoutSettingsIsRefused) {
    const std::unique_ptr<XmlElement> document =
        parseXmlText("<quentafile version=\"1.0\"><project/></quentafile>", "view.tvg");
    try {
        findSignalSettings(*document, "view.tvg");
        // Without this line a call that returned normally would let the test pass.
        ADD_FAILURE() << "no exception";
    } catch (const ApplicationException& e) {
        EXPECT_EQ(e.message, "view.tvg contains no signal settings.");
    }
}
