// Pixel tests on an offscreen image: the Qt canvas keeps the Windows drawing
// rules that the model's drawing code relies on.

#include "platform/qt/QtCanvas.h"
#include "foundation/Log.h"
#include "platform/ScratchCanvas.h"
#include "platform/ScreenDpi.h"
#include "platform/qt/QtText.h"

#include <QFontDatabase>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Color keeps red in the lowest byte and blue in the third, the reverse of QRgb, so 0x0000FF is
// red here and 0xFF0000 blue. White doubles as "untouched" in the helpers below, because a new
// QtImageCanvas starts out white.
constexpr Color white = 0xFFFFFF;
constexpr Color black = 0x000000;
constexpr Color red = 0x0000FF;
constexpr Color blue = 0xFF0000;

/// The pixels (x, y) that are not white, in row order.
std::vector<Point> inkedPixels(const QtImageCanvas& image) {
    std::vector<Point> result;
    for (int y = 0; y < image.image().height(); ++y) {
        for (int x = 0; x < image.image().width(); ++x) {
            if (image.pixel(x, y) != white) {
                result.push_back({x, y});
            }
        }
    }
    return result;
}

// The bounds are inclusive: a shape covering columns 2 to 8 gives right = 8, not 9. Without pixels
// the start values come back, an inverted rectangle that matches none of the expected bounds.
Rect inkBounds(const std::vector<Point>& pixels) {
    Rect r{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const Point& p : pixels) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

} // namespace

TEST(QtCanvas, ColoursAreRedInTheLowestByte) {
    QtImageCanvas image(4, 4);
    image.canvas().setPixel(1, 1, red);
    image.canvas().setPixel(2, 2, blue);
    EXPECT_EQ(image.image().pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.image().pixel(2, 2), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 1), red);
}

TEST(QtCanvas, LineToLeavesOutTheEndPixel) {
    struct Case {
        Point from, to;
    };
    const Case cases[] = {
        {{2, 5}, {12, 5}}, {{12, 5}, {2, 5}}, {{5, 2}, {5, 12}}, {{2, 2}, {12, 12}}, {{2, 12}, {9, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y) + " -> " +
                     std::to_string(c.to.x) + "," + std::to_string(c.to.y));
        QtImageCanvas image(16, 16);
        Canvas& canvas = image.canvas();
        canvas.moveTo(c.from.x, c.from.y);
        canvas.lineTo(c.to.x, c.to.y);
        // The position moves on to the end point although that pixel stays white; a following
        // lineTo() would ink it as its own first pixel.
        EXPECT_EQ(canvas.getPosition(), c.to);
        EXPECT_EQ(image.pixel(c.from.x, c.from.y), black);
        EXPECT_EQ(image.pixel(c.to.x, c.to.y), white);
        // A line inks one pixel for each step along its longer axis. From (2, 12) to (9, 3) that
        // is max(7, 9) = 9 pixels; counting the end as well would give 10.
        const int length = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
        EXPECT_EQ(static_cast<int>(inkedPixels(image).size()), length);
    }
}

TEST(QtCanvas, LineWithFarAwayEndsDrawsItsVisiblePart) {
    QtImageCanvas image(16, 16);
    // The ends are 4,000,000,000 apart, more than a 32-bit int holds, so the line has to be cut to
    // the image without forming that difference in an int.
    image.canvas().moveTo(-2000000000, 5);
    image.canvas().lineTo(2000000000, 5);
    EXPECT_EQ(inkBounds(inkedPixels(image)), (Rect{0, 5, 15, 5}));
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    // Points on this line have x + y = -1, whereas the two corners checked have x + y = 15 and
    // must stay white.
    image.canvas().moveTo(2147483647, -2147483647 - 1);
    image.canvas().lineTo(-2147483647 - 1, 2147483647); // the anti-diagonal through (-1, 0)
    EXPECT_EQ(image.pixel(15, 0), white);
    EXPECT_EQ(image.pixel(0, 15), white);
}

TEST(QtCanvas, BoxesAndTextAtTheEndsOfTheRangeStayDefined) {
    // Mapped coordinates saturate at the ends of the 32-bit range; a box that
    // spans all of it covers the image, and nothing on the way overflows.
    constexpr int32_t low = INT32_MIN;
    constexpr int32_t high = INT32_MAX;
    QtImageCanvas image(16, 16);
    Canvas& canvas = image.canvas();
    canvas.setBrushColor(red);
    canvas.setClipRect({low, low, high, high});
    canvas.rectangle(low, low, high, high);
    EXPECT_EQ(inkBounds(inkedPixels(image)), (Rect{0, 0, 15, 15}));
    EXPECT_EQ(image.pixel(8, 8), red);
    canvas.clearClip();

    canvas.setBrushColor(blue);
    canvas.ellipse(low, low, high, high);
    canvas.arc(low, low, high, high, high, 0, low, 0);
    canvas.rectangle(high, high, low, low);
    canvas.setPixel(high, high, black);
    canvas.setPixel(low, low, black);
    canvas.textOut(0, high, "x");
    canvas.textOut(low, low, "x");
    // The pixel and text calls before this have no check of their own and only have to return.
    // Blue at the centre shows that the ellipse or the rectangle with swapped corners was filled
    // over the red.
    EXPECT_EQ(image.pixel(8, 8), blue);
}

TEST(QtCanvas, PenWidthZeroAndOneDrawTheThinnestLine) {
    for (int width : {0, 1}) {
        SCOPED_TRACE(width);
        QtImageCanvas image(16, 16);
        image.canvas().setPenWidth(width);
        image.canvas().moveTo(2, 8);
        image.canvas().lineTo(12, 8);
        const Rect ink = inkBounds(inkedPixels(image));
        EXPECT_EQ(ink, (Rect{2, 8, 11, 8}));
    }
    QtImageCanvas wide(16, 16);
    wide.canvas().setPenWidth(3);
    wide.canvas().moveTo(4, 8);
    wide.canvas().lineTo(12, 8);
    const Rect ink = inkBounds(inkedPixels(wide));
    EXPECT_EQ(ink.bottom - ink.top + 1, 3);
}

TEST(QtCanvas, DashAndDotLeaveGapsAndClearDrawsNothing) {
    for (PenStyle style : {PenStyle::Dash, PenStyle::Dot, PenStyle::Clear}) {
        QtImageCanvas image(64, 4);
        image.canvas().setPenStyle(style);
        image.canvas().moveTo(0, 1);
        image.canvas().lineTo(60, 1);
        // A solid line from x = 0 to 60 would ink 60 pixels, so fewer than 60 proves gaps and more
        // than 10 proves that strokes are drawn at all.
        const std::size_t inked = inkedPixels(image).size();
        if (style == PenStyle::Clear) {
            EXPECT_EQ(inked, 0u);
        } else {
            EXPECT_GT(inked, 10u);
            EXPECT_LT(inked, 60u);
        }
    }
}

TEST(QtCanvas, RectangleLeavesOutRightColumnAndBottomRow) {
    QtImageCanvas image(16, 16);
    Canvas& canvas = image.canvas();
    canvas.setBrushColor(red);
    canvas.rectangle(2, 3, 9, 8);
    // The box from (2, 3) to (9, 8) covers columns 2 to 8 and rows 3 to 7. The pen's outline lies
    // within those limits, not around them, and the brush fills what is left inside.
    EXPECT_EQ(inkBounds(inkedPixels(image)), (Rect{2, 3, 8, 7}));
    EXPECT_EQ(image.pixel(2, 3), black);
    EXPECT_EQ(image.pixel(8, 7), black);
    EXPECT_EQ(image.pixel(5, 5), red);
    EXPECT_EQ(image.pixel(9, 5), white);
    EXPECT_EQ(image.pixel(5, 8), white);
}

TEST(QtCanvas, ClearBrushFillsNothing) {
    QtImageCanvas image(16, 16);
    image.canvas().setBrushStyle(BrushStyle::Clear);
    // The colour is set after the style and must not turn the clear brush back into a filling one.
    image.canvas().setBrushColor(red);
    image.canvas().rectangle(2, 2, 12, 12);
    image.canvas().ellipse(2, 2, 12, 12);
    EXPECT_EQ(image.pixel(7, 7), white);
    EXPECT_EQ(image.pixel(2, 7), black);
}

TEST(QtCanvas, EllipseStaysInsideItsBox) {
    QtImageCanvas image(24, 24);
    image.canvas().setBrushColor(red);
    image.canvas().ellipse(3, 4, 19, 14);
    EXPECT_EQ(inkBounds(inkedPixels(image)), (Rect{3, 4, 18, 13}));
    EXPECT_EQ(image.pixel(11, 9), red);
    EXPECT_EQ(image.pixel(3, 4), white); // the corner lies outside the ellipse
}

TEST(QtCanvas, PolygonIsClosedAndFilledEvenOdd) {
    QtImageCanvas image(40, 40);
    Canvas& canvas = image.canvas();
    canvas.setBrushColor(red);
    // A five-pointed star: its centre is enclosed twice and so stays empty under even-odd.
    std::vector<Point> star;
    for (int i = 0; i < 5; ++i) {
        // Each step turns by 144 degrees, which passes over the neighbouring tip and makes the
        // edges cross. The first point is (20, 2); y is subtracted because image rows grow
        // downwards.
        const double angle = std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star.push_back({20 + static_cast<int>(std::lround(18 * std::cos(angle))),
                        20 - static_cast<int>(std::lround(18 * std::sin(angle)))});
    }
    canvas.polygon(star);
    EXPECT_EQ(image.pixel(20, 21), white);
    EXPECT_EQ(image.pixel(20, 6), red); // inside the top point
    // The closing edge from the last point back to the first is drawn.
    const Point last = star.back();
    const Point first = star.front();
    // The edge runs from (31, 35) back to (20, 2), and the halved sums give (25, 18), a pixel on
    // it. polygon() gets five points without a repeat of the first, so it has to close the shape
    // itself.
    EXPECT_EQ(image.pixel((last.x + first.x) / 2, (last.y + first.y) / 2), black);
}

TEST(QtCanvas, ArcRunsCounterClockwiseFromStartRayToEndRay) {
    // Angles are in degrees around the centre, with y turned round so that counter-clockwise
    // counts up: right is 0, top is 90. They jump from 180 to -180 on the left, so the range
    // checks suit only arcs that stay clear of that side.
    const auto anglesOf = [](const QtImageCanvas& image, double cx, double cy) {
        std::vector<double> angles;
        for (const Point& p : inkedPixels(image)) {
            angles.push_back(std::atan2(cy - p.y, p.x - cx) * 180 / std::numbers::pi);
        }
        return angles;
    };
    {
        // Right to top of a circle: the upper right quarter.
        QtImageCanvas image(44, 44);
        image.canvas().arc(0, 0, 41, 41, 40, 20, 20, 0);
        const std::vector<double> angles = anglesOf(image, 20, 20);
        ASSERT_FALSE(angles.empty());
        for (double a : angles) {
            // At a radius of 20 one pixel is about 2.9 degrees, so the margin of 3 allows for one
            // pixel of rounding at either end.
            EXPECT_GE(a, -3);
            EXPECT_LE(a, 93);
        }
    }
    {
        // Top to right: the other three quarters.
        QtImageCanvas image(44, 44);
        image.canvas().arc(0, 0, 41, 41, 20, 0, 40, 20);
        // (34, 6) lies 14 right of and 14 above the centre, about 19.8 away, which is on the
        // quarter left out. The bounds still reach all four sides because the arc's own ends touch
        // the top and the right.
        EXPECT_EQ(image.pixel(34, 6), white);
        EXPECT_EQ(inkBounds(inkedPixels(image)), (Rect{0, 0, 40, 40}));
    }
    {
        // On a flat ellipse the ends lie on the rays through the given points, not at the same angle
        // of the parameter: rays at 45 and 135 degrees.
        QtImageCanvas image(84, 44);
        image.canvas().arc(0, 0, 81, 41, 60, 0, 20, 0);
        // Were the points taken as parameter angles, the arc would start near (68, 6), on a ray of
        // only 27 degrees, and the lower limit of 40 would catch it.
        const std::vector<double> angles = anglesOf(image, 40, 20);
        ASSERT_FALSE(angles.empty());
        for (double a : angles) {
            EXPECT_GE(a, 40);
            EXPECT_LE(a, 140);
        }
    }
    {
        // Equal rays draw the whole ellipse.
        QtImageCanvas image(44, 44);
        image.canvas().arc(0, 0, 41, 41, 40, 20, 40, 20);
        EXPECT_EQ(inkBounds(inkedPixels(image)), (Rect{0, 0, 40, 40}));
    }
}

TEST(QtCanvas, TextIsPlacedByItsTopLeftCornerInTheFontColour) {
    QtImageCanvas image(80, 40);
    Canvas& canvas = image.canvas();
    canvas.setFontHeight(-16);
    canvas.setFontColor(red);
    canvas.setBrushColor(blue); // a transparent background ignores the brush
    const Size extent = canvas.textExtent("HM");
    canvas.textOut(10, 12, "HM");
    const std::vector<Point> ink = inkedPixels(image);
    ASSERT_FALSE(ink.empty());
    const Rect bounds = inkBounds(ink);
    EXPECT_GE(bounds.left, 10);
    EXPECT_LE(bounds.left, 12);
    EXPECT_GE(bounds.top, 12);
    EXPECT_LE(bounds.top, 12 + extent.cy / 3);
    EXPECT_LT(bounds.right, 10 + extent.cx);
    EXPECT_LT(bounds.bottom, 12 + extent.cy);
    // Exact red in each inked pixel rules out blended edges as well as a blue background.
    for (const Point& p : ink) {
        EXPECT_EQ(image.pixel(p.x, p.y), red);
    }
}

TEST(QtCanvas, FontHeightSignSelectsCharacterOrCellHeight) {
    QtImageCanvas image(8, 8);
    Canvas& canvas = image.canvas();
    canvas.setFontHeight(-20);
    const Size character = canvas.textExtent("Hg");
    EXPECT_GT(character.cy, 20); // ascent + descent exceeds the character height by the leading
    EXPECT_LT(character.cy, 30);
    EXPECT_GT(character.cx, 0);
    // Without the minus sign the number is the height of the whole cell, ascent plus descent, so
    // this font is smaller than the one before.
    canvas.setFontHeight(20);
    const Size cell = canvas.textExtent("Hg");
    EXPECT_NEAR(cell.cy, 20, 1);
    EXPECT_EQ(canvas.textExtent("").cx, 0);
}

TEST(QtCanvas, WindowsFontNamesMapToSystemFamilies) {
    // The expected families are asked from the system at run time because they differ between
    // machines. A name without a mapping, as in the last check, comes back unchanged.
    const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const QString mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    EXPECT_EQ(QtCanvas::familyFor("Microsoft Sans Serif"), sans);
    EXPECT_EQ(QtCanvas::familyFor("Tahoma"), sans);
    EXPECT_EQ(QtCanvas::familyFor("Courier New"), mono);
    EXPECT_EQ(QtCanvas::familyFor("DejaVu Serif"), QString("DejaVu Serif"));
}

TEST(QtCanvas, ClippingDropsDrawingOutsideTheRectangle) {
    QtImageCanvas image(16, 16);
    Canvas& canvas = image.canvas();
    canvas.setClipRect({4, 4, 8, 8});
    canvas.setBrushColor(red);
    canvas.rectangle(0, 0, 16, 16);
    // The rectangle's outline falls outside the clip, so only its fill shows. The clip's right and
    // bottom of 8 are left out, as they are for a drawn rectangle.
    EXPECT_EQ(inkBounds(inkedPixels(image)), (Rect{4, 4, 7, 7}));
    canvas.clearClip();
    canvas.setPixel(0, 0, black);
    EXPECT_EQ(image.pixel(0, 0), black);
}

TEST(QtImage, SavesPngAndBmpThatReadBack) {
    QtImageCanvas image(10, 6);
    image.canvas().setPixel(3, 2, red);
    for (const auto& [format, name] :
         {std::pair{ImageFormat::Png, "png"}, std::pair{ImageFormat::Bmp, "bmp"}}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(QUENTA_BUILD_DIR) + "/qtcanvas-save." + name;
        saveImage(image.image(), path, format);
        QImage read(toQString(path));
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.size(), QSize(10, 6));
        EXPECT_EQ(read.pixel(3, 2), qRgb(255, 0, 0));
        EXPECT_EQ(read.pixel(0, 0), qRgb(255, 255, 255));
    }
}

TEST(QtImage, SavingIntoAMissingFolderRaises) {
    QtImageCanvas image(2, 2);
    EXPECT_THROW(saveImage(image.image(), "/nonexistent-folder/x.png", ImageFormat::Png),
                 ApplicationException);
}

TEST(QtPlatform, ScratchCanvasAndScreenDpiCanBeInstalled) {
    installQtScratchCanvas();
    std::unique_ptr<Canvas> scratch = createScratchCanvas();
    scratch->setFontHeight(-12);
    EXPECT_GT(scratch->textExtent("Wide text").cx, 20);
    // The empty factory here and the empty source below undo the two installations, so that later
    // tests in this process do not pick them up. Without a source get() answers 96.
    setScratchCanvasFactory({});

    installQtScreenDpi();
    EXPECT_GT(ScreenDpi::get(), 0);
    ScreenDpi::setSource({});
    EXPECT_EQ(ScreenDpi::get(), 96);
}

TEST(QtText, ConvertUtf8BothWays) {
    const std::string text = "\xC3\xA4 \xE2\x89\xA5 x";
    // Eight bytes become five UTF-16 units: the first character takes two bytes, the sign after
    // the blank three, and the two blanks and the x one each.
    EXPECT_EQ(toQString(text).size(), 5);
    EXPECT_EQ(toStdString(toQString(text)), text);
}
