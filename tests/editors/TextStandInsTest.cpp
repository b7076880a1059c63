#include "editors/TextStandIns.h"

#include "foundation/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string paragraph = "\xE2\x80\xA9";  // U+2029
const std::string frameStart = "\xEF\xB7\x90"; // U+FDD0
const std::string frameEnd = "\xEF\xB7\x91";   // U+FDD1

std::string utf8(uint32_t code) {
    std::string text;
    appendUtf8(text, code);
    return text;
}

/// Every character from `first` to `last`, surrogates left out.
std::string characters(uint32_t first, uint32_t last) {
    std::string text;
    for (uint32_t code = first; code <= last; ++code) {
        if (code < 0xD800 || code > 0xDFFF) {
            appendUtf8(text, code);
        }
    }
    return text;
}

TEST(TextStandIns, TheControlNeverSeesAHeldCharacterAndTheFileGetsEveryOneBack) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::string privateUse = characters(0xE000, 0xF8FF);
    const Case cases[] = {
        {"none", "node n() returns (y : int);\n"},
        {"each once", "-- a" + paragraph + "b" + frameStart + "c" + frameEnd + "d\n"},
        {"beside the private-use characters that would stand in first",
         utf8(0xE000) + utf8(0xE001) + paragraph + utf8(0xE002) + frameEnd + utf8(0xE003) + frameStart},
        {"side by side, at both ends", paragraph + paragraph + frameEnd + frameStart + "x" + paragraph},
        {"among other multi-byte characters", "\xC3\xA9" + paragraph + "\xF0\x9F\x98\x80" + "\xE2\x80\xA8"},
        // The lists of an icon font: every private-use character of the basic plane.
        {"every private-use character of the basic plane", privateUse + paragraph + frameStart + frameEnd},
        {"all but the last two, and U+FDD1", characters(0xE000, 0xF8FD) + frameEnd},
        {"every private-use character of every plane",
         privateUse + characters(0xF0000, 0xFFFFD) + characters(0x100000, 0x10FFFD) + frameStart + paragraph},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextStandIns standIns = TextStandIns::chooseFor(c.text);
        const std::string shown = standIns.toControl(c.text);
        for (const std::string& held : {paragraph, frameStart, frameEnd}) {
            EXPECT_EQ(shown.find(held), std::string::npos);
        }
        EXPECT_EQ(standIns.fromControl(shown), c.text);
        // A stand-in is none of the text's own characters.
        for (const uint32_t held : TextStandIns::held) {
            if (const uint32_t standIn = standIns.standInFor(held); standIn != 0) {
                EXPECT_EQ(c.text.find(utf8(standIn)), std::string::npos) << held;
            }
        }
    }
}

TEST(TextStandIns, TextTypedOrPastedLaterPassesTheSameWay) {
    const std::string file = "-- " + paragraph + "\n";
    TextStandIns standIns = TextStandIns::chooseFor(file);
    std::string control = standIns.toControl(file);
    ASSERT_NE(standIns.standInFor(0x2029), 0u);
    const std::string standIn = utf8(standIns.standInFor(0x2029));

    // A pasted paragraph separator is kept as one too, not taken for a line break.
    const std::string pasted = "x" + paragraph + "y";
    control += standIns.toControl(pasted);
    // The character that stands in, typed or pasted, stays itself: it gets a stand-in of its own.
    const std::string typed = standIn + frameEnd;
    const std::string typedShown = standIns.toControl(typed);
    EXPECT_EQ(typedShown.find(standIn), std::string::npos);
    control += typedShown;
    EXPECT_EQ(standIns.fromControl(control), file + pasted + typed);
    // Bytes that are no UTF-8 pass unchanged.
    EXPECT_EQ(standIns.toControl("\xFF\xE2\x80"), "\xFF\xE2\x80");

    // A character the control held once, deleted since, may come back with
    // Undo: it never becomes a stand-in.
    TextStandIns later = TextStandIns::chooseFor("node");
    later.toControl(utf8(0xE000) + utf8(0xE001));
    later.toControl(frameStart);
    EXPECT_EQ(later.standInFor(0xFDD0), 0xE002u);
}

TEST(TextStandIns, OnlyATextOfEveryCharacterThatCouldStandInCannotBeShown) {
    // Every character from U+00A0 on: more than four million bytes.
    const std::string every = characters(0xA0, 0x10FFFF);
    EXPECT_FALSE(TextStandIns::canShow(every));
    TextStandIns standIns = TextStandIns::chooseFor(every);
    EXPECT_EQ(thrownText([&] { standIns.toControl(every); }),
              "No character is left to stand in for U+2029, U+FDD0 or U+FDD1 in the text tab: the text holds "
              "every one.");
    // One character left out stands in for the one held character of the text.
    const std::string allButOne =
        characters(0xA0, 0xFDCF) + characters(0xFDD2, 0xEFFFF) + characters(0xF0001, 0x10FFFF);
    ASSERT_TRUE(TextStandIns::canShow(allButOne));
    TextStandIns one = TextStandIns::chooseFor(allButOne);
    EXPECT_EQ(one.fromControl(one.toControl(allButOne)), allButOne);
    EXPECT_EQ(one.standInFor(0x2029), 0xF0000u);
    // Without a character the control cannot hold, nothing needs to stand in.
    const std::string without =
        characters(0xA0, 0x2028) + characters(0x202A, 0xFDCF) + characters(0xFDD2, 0x10FFFF);
    EXPECT_TRUE(TextStandIns::canShow(without));
}

} // namespace
