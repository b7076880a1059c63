// The hexadecimal payload of metafile pictures and the meta graphic.

#include "library/Metafile.h"
#include "foundation/Log.h"
#include "foundation/Xml.h"
#include "library/Graphic.h"
#include "platform/MetafilePicture.h"
#include "platform/RecordingCanvas.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

/// A plain Windows metafile of `size` bytes (at least 24, even): the header,
/// one record the player does not know, the end record; an odd size adds a
/// trailing byte after the end.
std::string windowsMetafile(std::size_t size) {
    // The lengths are given explicitly because the bytes contain zeros, at which a plain literal
    // would end. Six bytes and twelve zeros make the 18-byte header.
    std::string bytes = std::string("\x01\x00\x09\x00\x00\x03", 6) + std::string(12, '\0');
    // What is left after the header and the 6-byte end record, in 16-bit words. For size 40 that
    // is 8 words: 4 bytes of length, 2 of function and 10 of filling. For 41 the division drops
    // the odd byte, which is added at the end.
    const std::size_t fillerWords = (size - 18 - 6) / 2;
    if (fillerWords > 0) {
        bytes += static_cast<char>(fillerWords);
        bytes += std::string(3, '\0');
        bytes += std::string("\x77\x07", 2);
        bytes += std::string(2 * fillerWords - 6, '\x5A');
    }
    bytes += std::string("\x03\x00\x00\x00\x00\x00", 6);
    if (size % 2 == 1) {
        bytes += '\xC3';
    }
    return bytes;
}

// The bytes must form a picture, as the result of fromBytes is used without a check.
std::string hexOf(const std::string& bytes) {
    std::ostringstream out;
    writeMetafileHex(*MetafilePicture::fromBytes(bytes), out);
    return out.str();
}

std::string errorOf(const std::string& text) {
    return thrownText([&] { readMetafileHex(text); });
}

} // namespace

TEST(MetafileHex, ByteToHex) {
    EXPECT_EQ(byteToHex(0), "00");
    EXPECT_EQ(byteToHex(10), "0A");
    EXPECT_EQ(byteToHex(255), "FF");
}

TEST(MetafileHex, BreaksALineAfterEveryFortiethByte) {
    const std::string forty = windowsMetafile(40);
    ASSERT_EQ(forty.size(), 40u);
    // 40 bytes give 80 digits and the break after the fortieth byte; the closing line end then
    // makes 82 characters.
    const std::string fortyText = hexOf(forty);
    EXPECT_EQ(fortyText.size(), 82u);
    EXPECT_EQ(fortyText.substr(80), "\n\n"); // a line of 80 digits and an empty line
    EXPECT_EQ(fortyText.substr(0, 12), "010009000003");

    // The forty-first byte, the trailing C3, goes on a line of its own, so here the final line end
    // does not leave an empty line.
    const std::string fortyOneText = hexOf(windowsMetafile(41));
    EXPECT_EQ(fortyOneText.find('\n'), 80u);
    EXPECT_EQ(fortyOneText.substr(81), "C3\n");
}

TEST(MetafileHex, ReadsAnyCaseAndSkipsEverythingElse) {
    const std::string bytes = windowsMetafile(44);
    const std::string upper = hexOf(bytes);
    std::string lower;
    std::string spaced;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const char c = upper[i];
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A space follows every odd index. In the first line that falls between bytes, but the
        // line break at index 80 shifts the count, so in the second line it falls inside them. The
        // reader therefore has to pair digits across gaps.
        spaced += c == '\n' ? std::string("\n      ") : std::string(1, c) + (i % 2 == 1 ? " " : "");
    }
    for (const std::string& text : {upper, lower, spaced, "\t" + upper + "  \n"}) {
        EXPECT_EQ(readMetafileHex(text)->getBytes(), bytes);
    }
}

TEST(MetafileHex, RejectsOddDigitsAndBytesThatAreNoPicture) {
    EXPECT_EQ(errorOf("ABC"), "Illegal metafile data (odd number of hex digits).");
    EXPECT_EQ(errorOf("ABCD"), "Illegal metafile data.");
    // No digits is an even number, so empty text passes the first check and fails as a picture.
    EXPECT_EQ(errorOf(""), "Illegal metafile data.");
    EXPECT_EQ(errorOf(hexOf(windowsMetafile(40)) + "0"), "Illegal metafile data (odd number of hex digits).");
}

TEST(MetafileHex, ConvertsAFile) {
    const std::string path = std::string(QUENTA_BUILD_DIR) + "/metafile-test.wmf";
    const std::string bytes = windowsMetafile(60);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the conversion opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    std::ostringstream out;
    convertMetafileFile(path, out);
    EXPECT_EQ(out.str(), hexOf(bytes));
    std::ostringstream none;
    EXPECT_THROW(convertMetafileFile(path + ".missing", none), ApplicationException);
}

TEST(GMeta, WritesItsPayloadAndReadsItBack) {
    GMeta meta(MetafilePicture::fromBytes(windowsMetafile(44)), 1, 2, 30, 40);
    std::ostringstream out;
    meta.writeXml(out, "   ");
    const std::string text = out.str();
    // The indent applies to the tags only; the payload lines start at the margin and bring their
    // own final line end.
    EXPECT_EQ(text, "   <graphic class=\"meta\" x1=\"1\" y1=\"2\" x2=\"30\" y2=\"40\">\n" +
                        hexOf(windowsMetafile(44)) + "   </graphic>\n");

    const std::unique_ptr<Graphic> back = Graphic::fromXml(*parseXmlElement(text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getBounds(), (Rect{1, 2, 30, 40}));
    EXPECT_EQ(dynamic_cast<const GMeta&>(*back).getPicture().getBytes(), windowsMetafile(44));
    std::ostringstream again;
    back->writeXml(again, "   ");
    EXPECT_EQ(again.str(), text);

    RecordingCanvas canvas;
    DrawParams params;
    params.width = 100;
    // Negative coordinates count from the right edge: with width 100, -50 becomes 50 and -1
    // becomes 99. The drawn rectangle ends one past the last point, hence 100 and 11.
    GMeta placed(MetafilePicture::fromBytes(windowsMetafile(24)), -50, 0, -1, 10);
    placed.paint(canvas, params);
    EXPECT_EQ(canvas.lines(), (std::vector<std::string>{"stretchDraw 50,0,100,11"}));
}

TEST(GMeta, BadPayloadRaisesOutOfTheReader) {
    const std::string odd = R"(<graphic class="meta" x1="0" y1="0" x2="1" y2="1">ABC</graphic>)";
    const std::string noPicture = R"(<graphic class="meta" x1="0" y1="0" x2="1" y2="1">ABCD</graphic>)";
    const std::string empty = R"(<graphic class="meta" x1="0" y1="0" x2="1" y2="1"/>)";
    // Reading the element already decodes the payload, so a bad one raises here and not later when
    // painting.
    EXPECT_THROW(Graphic::fromXml(*parseXmlElement(odd)), ApplicationException);
    for (const std::string& xml : {noPicture, empty}) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(thrownText([&] { Graphic::fromXml(*parseXmlElement(xml)); }), "Illegal metafile data.");
    }
}
