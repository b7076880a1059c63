// The metafile picture: header checks, exact bytes, and playing records
// through a recording canvas, damaged data included.

#include "platform/MetafilePicture.h"
#include "foundation/Log.h"
#include "platform/RecordingCanvas.h"
#include "platform/ScreenDpi.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes the low byte first, as metafiles are stored, whatever the byte order of the machine. Bits
// above the sixteenth are dropped.
void put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Overwrites four bytes in place. They must already exist: near the end the string would grow, and
// past it replace throws.
void patch32(std::string& out, std::size_t at, uint32_t value) {
    std::string bytes;
    put32(bytes, value);
    out.replace(at, 4, bytes);
}

/// An enhanced metafile whose frame is 100 × 100 reference pixels (1 pixel per millimetre).
class EmfBuilder {
public:
    EmfBuilder() {
        put32(m_bytes, 1);   // EMR_HEADER
        put32(m_bytes, 108); // size
        for (int32_t v : {0, 0, 99, 99}) {
            put32(m_bytes, static_cast<uint32_t>(v)); // bounds
        }
        for (int32_t v : {0, 0, 10000, 10000}) {
            put32(m_bytes, static_cast<uint32_t>(v)); // frame, 0.01 mm
        }
        // The signature sits at offset 40, after type and size (8 bytes), bounds (16) and frame
        // (16). A test below damages exactly this byte position.
        put32(m_bytes, 0x464D4520);
        put32(m_bytes, 0x10000);
        put32(m_bytes, 0); // nBytes, set by bytes()
        put32(m_bytes, 0); // nRecords
        // Size of the object table. The tests create objects 1 and 2 within it and use 500 as an
        // index outside it.
        put16(m_bytes, 8); // nHandles
        put16(m_bytes, 0);
        for (int i = 0; i < 3; ++i) {
            put32(m_bytes, 0); // description, palette
        }
        put32(m_bytes, 1000); // device pixels
        put32(m_bytes, 1000);
        put32(m_bytes, 1000); // device millimetres
        put32(m_bytes, 1000);
        // Fills the rest of the header with zeros up to the 108 bytes announced in its size field;
        // the first record has to start exactly there.
        while (m_bytes.size() < 108) {
            put32(m_bytes, 0);
        }
    }

    EmfBuilder& record(uint32_t type, const std::vector<uint32_t>& words) {
        put32(m_bytes, type);
        // The size is in bytes and includes the type and size fields, so a rectangle with four
        // words is 24 bytes long.
        put32(m_bytes, static_cast<uint32_t>(8 + 4 * words.size()));
        for (uint32_t w : words) {
            put32(m_bytes, w);
        }
        return *this;
    }

    // Appends bytes without a record header or a size, for building records that are broken on
    // purpose.
    EmfBuilder& raw(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }

    // Works on a copy, so the builder can still be extended afterwards. Without the end record the
    // picture has nothing that stops the playing but its last byte or a bad record.
    std::string bytes(bool withEof = true) const {
        std::string out = m_bytes;
        if (withEof) {
            for (uint32_t w : {14u, 20u, 0u, 16u, 20u}) {
                put32(out, w);
            }
        }
        // Offset 48 is nBytes. It is patched after the end record is added, because the total must
        // include it: an empty picture is 108 + 20 = 128 bytes.
        patch32(out, 48, static_cast<uint32_t>(out.size()));
        return out;
    }

private:
    std::string m_bytes;
};

/// A Windows metafile, placeable (with a box in logical units) or plain.
class WmfBuilder {
public:
    // The box applies to the placeable form only; a plain metafile has no place for it and right
    // and bottom are ignored. At 1000 units per inch the default box is one inch square.
    explicit WmfBuilder(bool placeable, int16_t right = 1000, int16_t bottom = 1000) {
        if (placeable) {
            put32(m_bytes, 0x9AC6CDD7);
            put16(m_bytes, 0);
            for (int16_t v : {int16_t(0), int16_t(0), right, bottom}) {
                put16(m_bytes, static_cast<uint16_t>(v));
            }
            put16(m_bytes, 1000); // units per inch
            put32(m_bytes, 0);
            put16(m_bytes, 0); // checksum (not checked)
        }
        put16(m_bytes, 1);
        // Header size in 16-bit words, 18 bytes. It is at offset 2 of a plain metafile, where a
        // test below damages it.
        put16(m_bytes, 9);
        put16(m_bytes, 0x0300);
        put32(m_bytes, 0); // size in words
        put16(m_bytes, 4); // objects
        put32(m_bytes, 0);
        put16(m_bytes, 0);
    }

    WmfBuilder& record(uint16_t function, const std::vector<uint16_t>& words) {
        // Sizes here count 16-bit words, not bytes, and include the three words of size and
        // function: a rectangle with four parameters has size 7.
        put32(m_bytes, static_cast<uint32_t>(3 + words.size()));
        put16(m_bytes, function);
        for (uint16_t w : words) {
            put16(m_bytes, w);
        }
        return *this;
    }

    // Adds the end record, three words with function 0, to a copy of the bytes.
    std::string bytes() const {
        std::string out = m_bytes;
        put32(out, 3);
        put16(out, 0);
        return out;
    }

private:
    std::string m_bytes;
};

// Gives the bit pattern of a signed coordinate, so that -10 is stored as 0xFFF6.
uint16_t s(int16_t value) {
    return static_cast<uint16_t>(value);
}

// Returns everything the canvas recorded, pen, brush and font changes included. Each call starts
// with a fresh canvas, so the lines do not depend on earlier plays.
std::vector<std::string> play(const std::string& bytes, Rect box) {
    RecordingCanvas canvas;
    MetafilePicture::fromBytes(bytes)->play(canvas, box);
    return canvas.lines();
}

// Like play(), but without the pen, brush and font changes, for tests that are about geometry.
std::vector<std::string> playDrawing(const std::string& bytes, Rect box) {
    RecordingCanvas canvas;
    MetafilePicture::fromBytes(bytes)->play(canvas, box);
    return canvas.drawingLines();
}

} // namespace

TEST(MetafilePicture, RejectsBytesThatAreNoMetafile) {
    std::string badSignature = EmfBuilder().bytes();
    badSignature[40] = 'X';
    std::string truncated = EmfBuilder().bytes();
    // The header still announces 128 bytes but only 124 are left.
    truncated.resize(truncated.size() - 4);
    std::string badWindowsHeader = WmfBuilder(false).bytes();
    badWindowsHeader[2] = 8;
    // The 200 bytes of 'x' are long enough for any of the headers, so they are rejected for their
    // content and not for their length.
    const std::string cases[] = {"",           "\xAB\xCD", std::string(200, 'x'),
                                 badSignature, truncated,  badWindowsHeader};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(thrownText([&] { MetafilePicture::fromBytes(bytes); }), "Illegal metafile data.");
    }
}

TEST(MetafilePicture, KeepsItsBytesExactly) {
    // Three bytes more than the header announces. Too few bytes are an error, extra ones are
    // accepted and must survive saving.
    const std::string trailing = EmfBuilder().bytes() + std::string("\x01\x02\x03", 3);
    for (const std::string& bytes :
         {EmfBuilder().bytes(), WmfBuilder(true).bytes(), WmfBuilder(false).bytes()}) {
        std::unique_ptr<MetafilePicture> picture = MetafilePicture::fromBytes(bytes);
        EXPECT_EQ(picture->getBytes(), bytes);
        std::ostringstream out;
        picture->saveToStream(out);
        EXPECT_EQ(out.str(), bytes);
    }
    EXPECT_EQ(MetafilePicture::fromBytes(trailing)->getBytes(), trailing);
}

TEST(MetafilePicture, KnowsItsFormatAndNaturalSize) {
    // Natural sizes are converted from millimetres or inches to screen pixels, so the resolution
    // is fixed to make them predictable.
    ScreenDpi::setFixed(96);
    const std::unique_ptr<MetafilePicture> emf = MetafilePicture::fromBytes(EmfBuilder().bytes());
    EXPECT_EQ(emf->getFormat(), MetafilePicture::Format::Enhanced);
    // 100 / 25.4 * 96 = 377.95, rounded to 378.
    EXPECT_EQ(emf->getWidth(), 378); // 100 mm at 96 dpi
    const std::unique_ptr<MetafilePicture> placeable =
        MetafilePicture::fromBytes(WmfBuilder(true, 500, 250).bytes());
    EXPECT_EQ(placeable->getFormat(), MetafilePicture::Format::PlaceableWindows);
    // 500 of 1000 units per inch, times 96.
    EXPECT_EQ(placeable->getWidth(), 48); // half an inch
    EXPECT_EQ(placeable->getHeight(), 24);
    const std::unique_ptr<MetafilePicture> plain =
        MetafilePicture::fromBytes(WmfBuilder(false).record(0x020C, {s(30), s(40)}).bytes());
    EXPECT_EQ(plain->getFormat(), MetafilePicture::Format::Windows);
    // A plain metafile has no physical size, so its window extent is used. The record holds the
    // height first: {30, 40} is 40 wide and 30 high.
    EXPECT_EQ(plain->getWidth(), 40);
    EXPECT_EQ(plain->getHeight(), 30);
    // The resolution is global; the fixed value must not leak into other tests.
    ScreenDpi::setSource({});
}

TEST(MetafilePicture, PlaysEnhancedRecordsMappedFromFrameToBox) {
    // Halving and shifting give x = 10 + x / 2 and y = 20 + y / 2: the line's end (90, 10) becomes
    // 55,25.
    EmfBuilder emf;
    // The 16-bit point records begin with four words of bounds and a count, then hold one point
    // per word, x in the low half and y in the high half. A polyline must not move the current
    // position, hence the "moveTo 55,25" after it; the last "moveTo 0,0" restores the canvas.
    emf.record(43, {0, 0, 100, 100})                                                    // rectangle
        .record(42, {20, 20, 40, 60})                                                   // ellipse
        .record(27, {10, 10})                                                           // moveto
        .record(54, {90, 10})                                                           // lineto
        .record(87, {0, 0, 0, 0, 3, (20 << 16) | 0, (0 << 16) | 20, (20 << 16) | 20})   // polyline16
        .record(86, {0, 0, 0, 0, 3, (10 << 16) | 10, (10 << 16) | 50, (50 << 16) | 30}) // polygon16
        .record(45, {0, 0, 100, 100, 100, 50, 50, 0});                                  // arc
    // Box (10, 20)-(60, 70): half size, shifted.
    EXPECT_EQ(playDrawing(emf.bytes(), {10, 20, 60, 70}),
              (std::vector<std::string>{"rectangle 10,20,60,70", "ellipse 20,30,30,50", "moveTo 15,25",
                                        "lineTo 55,25", "moveTo 10,30", "lineTo 20,20", "lineTo 20,30",
                                        "moveTo 55,25", "polygon 15,25 35,25 25,45",
                                        "arc 10,20,60,70 60,45 35,20", "moveTo 0,0"}));
}

TEST(MetafilePicture, PlaysPensBrushesAndTextAndRestoresTheCanvas) {
    // The box is half the frame's size, so the pen's width of 4 arrives as 2 and the text position
    // (20, 40) as 10,20.
    EmfBuilder emf;
    emf.record(38, {1, 1, 4, 0, 0x0000FF}) // pen 1: dash, width 4, red
        .record(39, {2, 1, 0x00FF00, 0})   // brush 2: clear
        .record(37, {1})
        .record(37, {2})
        .record(43, {0, 0, 10, 10})
        .record(37, {0x80000000u | 4}) // stock black brush
        .record(37, {0x80000000u | 8}) // stock null pen
        .record(43, {0, 0, 10, 10})
        .record(24, {0x00FF0000}); // text colour blue
    // EMR_EXTTEXTOUTW with "Hi" at (20, 40).
    std::vector<uint32_t> text = {0, 0, 0, 0, 1, 0, 0, 20, 40, 2, 76, 0, 0, 0, 0, 0, 0};
    // The string starts at byte 76 of the record: 8 bytes of type and size plus 17 words. Its two
    // UTF-16 units share one word, the first in the low half.
    text.push_back('H' | ('i' << 16));
    emf.record(84, text);
    RecordingCanvas canvas;
    canvas.setPenWidth(7);
    canvas.setFontName("Courier New");
    canvas.moveTo(3, 4);
    // Pen width, font and position were changed from their defaults first, so a play that merely
    // reset the canvas would not pass the comparison at the end.
    const CanvasState before = canvas.getState();
    canvas.clear();
    // Selected objects reach the canvas only when something is drawn, pen before brush, whatever
    // the order of selection. At the end just the values that differ are set back: the pen colour
    // is black already and gets no line.
    MetafilePicture::fromBytes(emf.bytes())->play(canvas, {0, 0, 50, 50});
    EXPECT_EQ(canvas.lines(),
              (std::vector<std::string>{"penColor 0x000000FF", "penWidth 2", "penStyle dash",
                                        "brushColor 0x0000FF00", "brushStyle clear", "rectangle 0,0,5,5",
                                        "penColor 0x00000000", "penWidth 0", "penStyle clear",
                                        "brushColor 0x00000000", "brushStyle solid", "rectangle 0,0,5,5",
                                        "fontColor 0x00FF0000", "textOut 10,20 Hi", "penWidth 7",
                                        "penStyle solid", "brushColor 0x00FFFFFF", "fontColor 0x00000000"}));
    EXPECT_EQ(canvas.getState(), before);
}

TEST(MetafilePicture, PlaysWindowsRecordsThroughTheWindow) {
    WmfBuilder placeable(true, 1000, 500);
    // Window 1000 x 500 on a box of 100 x 50 divides everything by ten. These records hold their
    // parameters last first, so a rectangle is bottom, right, top, left; the polygon is a count
    // followed by x, y pairs. The new pen takes the first free slot, 0, which the next record
    // selects.
    placeable
        .record(0x041B, {s(500), s(1000), 0, 0}) // rectangle 0,0,1000,500
        .record(0x0214, {s(250), s(100)})        // moveto 100,250
        .record(0x0213, {s(250), s(900)})        // lineto 900,250
        .record(0x02FA, {0, 20, 0, 0x00FF, 0})   // pen: solid, width 20, red
        .record(0x012D, {0})
        .record(0x0324, {3, 0, 0, s(1000), 0, s(500), s(500)}); // polygon
    EXPECT_EQ(play(placeable.bytes(), {0, 0, 100, 50}),
              (std::vector<std::string>{"penWidth 0", "rectangle 0,0,100,50", "moveTo 10,25", "lineTo 90,25",
                                        "penColor 0x000000FF", "penWidth 2", "polygon 0,0 100,0 50,50",
                                        "penColor 0x00000000", "penWidth 1", "moveTo 0,0"}));
    WmfBuilder plain(false);
    // Without a placeable header the window comes from the records: origin (-10, -10) and extent
    // 20 x 20. The ellipse fills it and so fills the box, at a scale of 2.
    plain.record(0x020B, {s(-10), s(-10)})
        .record(0x020C, {s(20), s(20)})
        .record(0x0418, {s(10), s(10), s(-10), s(-10)});
    EXPECT_EQ(playDrawing(plain.bytes(), {0, 0, 40, 40}), (std::vector<std::string>{"ellipse 0,0,40,40"}));
}

TEST(MetafilePicture, TextAlignedAgainstTheEndsOfTheRangeStaysThere) {
    // A one-unit window stretched over the whole coordinate range throws the
    // text far out; aligning it by its extent must not overflow.
    WmfBuilder picture(true, 1, 1);
    // Both positions are far outside the range once scaled and are held at its ends. Centre and
    // bottom alignment then subtract 5 and 11: at the upper end 2147483647 becomes 2147483642 and
    // 2147483636, while at the lower end nothing can be subtracted and the value stays.
    picture
        .record(0x012E, {6 | 8}) // TA_CENTER | TA_BOTTOM
        .record(0x0521, {2, 'H' | ('i' << 8), s(-32768), s(-32768)})
        .record(0x0521, {2, 'H' | ('i' << 8), s(32767), s(32767)});
    EXPECT_EQ(
        playDrawing(picture.bytes(), {0, 0, INT32_MAX, INT32_MAX}),
        (std::vector<std::string>{"textOut -2147483648,-2147483648 Hi", "textOut 2147483642,2147483636 Hi"}));
}

TEST(MetafilePicture, SkipsUnknownAndDamagedRecordsWithoutReadingPastThem) {
    EmfBuilder emf;
    // The polyline's count is chosen so that four bytes per point make 2^32, which is 0 in 32-bit
    // arithmetic; a check computed that way would let it through. The rectangle at the end shows
    // that playing goes on behind each bad record.
    emf.record(200, {1, 2, 3})                               // unknown: skipped
        .record(87, {0, 0, 0, 0, 0x40000000, 0, 0})          // polyline16 claiming a billion points
        .record(91, {0, 0, 0, 0, 0xFFFFFFFF, 2, 1, 1, 0, 0}) // polypolygon16 with too many counts
        .record(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1000, 76, 0, 0, 0, 0, 0, 0, 0}) // text past its record
        .record(38, {500, 0, 1, 0, 0})                                          // pen outside the table
        .record(37, {500})
        .record(43, {0, 0, 10, 10});
    EXPECT_EQ(playDrawing(emf.bytes(), {0, 0, 100, 100}), (std::vector<std::string>{"rectangle 0,0,10,10"}));

    // A record whose size runs past the end, or is zero, ends the playing.
    for (uint32_t size : {0u, 4u, 0x7FFFFFF0u}) {
        EmfBuilder broken;
        // Type 43, a rectangle, with its size field written separately below. The length 4 is
        // needed because the literal contains zero bytes.
        broken.record(43, {0, 0, 10, 10}).raw(std::string("\x2B\0\0\0", 4));
        std::string sizeBytes;
        put32(sizeBytes, size);
        // This second rectangle must not appear. Sizes 0 and 4 are smaller than the record's own
        // 8-byte header, and a size of 0 would keep the reader on the same spot for ever.
        broken.raw(sizeBytes).record(43, {0, 0, 20, 20});
        EXPECT_EQ(playDrawing(broken.bytes(false), {0, 0, 100, 100}),
                  (std::vector<std::string>{"rectangle 0,0,10,10"}));
    }
}

TEST(MetafilePicture, SurvivesRandomlyDamagedPictures) {
    // The records cover the kinds whose counts, offsets or object indexes are read from the data,
    // since damage there is what could lead the reader astray.
    EmfBuilder emf;
    emf.record(38, {1, 0, 2, 0, 0xFF})
        .record(37, {1})
        .record(87, {0, 0, 0, 0, 3, 0, (20 << 16) | 20, 40})
        .record(91, {0, 0, 0, 0, 2, 6, 3, 3, 0, 10, 10 << 16, 1, 2, 3, 4})
        .record(82, std::vector<uint32_t>(24, 0x00410041))
        .record(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 2, 76, 0, 0, 0, 0, 0, 0, 0x00690048})
        .record(2, {0, 0, 0, 0, 4, 0, 0, 10, 10, 20, 0, 30, 30});
    WmfBuilder wmf(true);
    wmf.record(0x02FA, {0, 1, 0, 0, 0})
        .record(0x012D, {0})
        .record(0x0538, {2, 3, 3, 0, 0, 5, 5, 9, 0, 1, 1, 2, 2, 3, 3})
        .record(0x0521, {2, 'H' | ('i' << 8), 5, 5})
        .record(0x0A32, {5, 5, 2, 6, 0, 0, 9, 9, 'H' | ('i' << 8)})
        .record(0x0817, {0, 0, 10, 10, 20, 20, 0, 0});
    // The fixed seed repeats the same damage in each run, so a failure can be reproduced.
    std::mt19937 random(12345);
    for (const std::string& original : {emf.bytes(), wmf.bytes()}) {
        for (int round = 0; round < 3000; ++round) {
            std::string bytes = original;
            // One to eight bytes change per round, few enough that many pictures still load and
            // get played.
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < changes; ++i) {
                bytes[random() % bytes.size()] = static_cast<char>(random());
            }
            std::unique_ptr<MetafilePicture> picture;
            try {
                picture = MetafilePicture::fromBytes(bytes);
            } catch (const ApplicationException&) {
                // Damage to the header may be refused, but only with ApplicationException. Any
                // other exception, or one thrown by play() below, fails the test.
                continue;
            }
            RecordingCanvas canvas;
            picture->play(canvas, {0, 0, 64, 64});
            // A damaged count must not turn a small picture into endless drawing.
            ASSERT_LT(canvas.lines().size(), 10000u);
        }
    }
}
