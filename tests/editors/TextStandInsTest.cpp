#include "editors/TextStandIns.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string paragraph = "\xE2\x80\xA9";  // U+2029
const std::string frameStart = "\xEF\xB7\x90"; // U+FDD0
const std::string frameEnd = "\xEF\xB7\x91";   // U+FDD1

std::string utf8(uint32_t code) {
    std::string text;
    text += char(0xE0 | (code >> 12));
    text += char(0x80 | ((code >> 6) & 0x3F));
    text += char(0x80 | (code & 0x3F));
    return text;
}

TEST(TextStandIns, TheControlNeverSeesAHeldCharacterAndTheFileGetsEveryOneBack) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"none", "node n() returns (y : int);\n"},
        {"each once", "-- a" + paragraph + "b" + frameStart + "c" + frameEnd + "d\n"},
        {"beside the private-use characters that would stand in first",
         utf8(0xE000) + utf8(0xE001) + paragraph + utf8(0xE002) + frameEnd + utf8(0xE003) + frameStart},
        {"side by side, at both ends", paragraph + paragraph + frameEnd + frameStart + "x" + paragraph},
        {"among other multi-byte characters", "\xC3\xA9" + paragraph + "\xF0\x9F\x98\x80" + "\xE2\x80\xA8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextStandIns standIns = TextStandIns::chooseFor(c.text);
        const std::string shown = standIns.toControl(c.text);
        for (const std::string& held : {paragraph, frameStart, frameEnd}) {
            EXPECT_EQ(shown.find(held), std::string::npos);
        }
        EXPECT_EQ(shown.size(), c.text.size());
        EXPECT_EQ(standIns.fromControl(shown), c.text);
        // A stand-in is none of the text's own characters.
        for (std::size_t k = 0; k < TextStandIns::held.size(); ++k) {
            EXPECT_EQ(c.text.find(utf8(standIns.standInFor(k))), std::string::npos) << k;
        }
    }
}

TEST(TextStandIns, TextTypedOrPastedLaterPassesTheSameWay) {
    const TextStandIns standIns = TextStandIns::chooseFor("-- " + paragraph + "\n");
    // A pasted paragraph separator is kept as one too, not taken for a line break.
    const std::string pasted = "x" + paragraph + "y";
    EXPECT_EQ(standIns.fromControl(standIns.toControl(pasted)), pasted);
    // Bytes that are no UTF-8 pass unchanged.
    EXPECT_EQ(standIns.toControl("\xFF\xE2\x80"), "\xFF\xE2\x80");
}

} // namespace
