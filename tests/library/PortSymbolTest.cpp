// The pin symbols by symbol and direction, checked against their figures
// written in words, read here by a small interpreter of that notation.

#include "library/PortSymbol.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace {

// One row of the table below: a symbol, a direction and the figures that the pair should draw. The
// 80 rows cover symbols 1 to 20 in the four plain directions. The number becomes a PortSymbol only
// in drawn(), so the rows depend on the numeric values of that enum and would no longer fit if its
// members were reordered.
struct SymbolCase {
    int symbol;
    Position dir;
    // Figures are separated by semicolons, each led by a word that expectedCalls() tests for:
    // brush black, ellipse, arc, polygon or lines. A point has to be written as (x, y), in whole
    // numbers with exactly one space after the comma. Words and arrows between the points are for
    // the reader and are skipped. The y axis points down, so (0, -8) lies eight units above the
    // port.
    const char* figures;
};

// Every figure in units of unitScale from the port point P.
const SymbolCase symbolCases[] = {
    {1, Position::Up, "ellipse in (-4, -8)-(4, 0)"},
    {1, Position::Left, "ellipse in (-8, -4)-(0, 4)"},
    {1, Position::Right, "ellipse in (0, -4)-(8, 4)"},
    {1, Position::Down, "ellipse in (-4, 0)-(4, 8)"},
    {2, Position::Up, "polygon (0, 0), (0, -8), (5, 0)"},
    {2, Position::Left, "polygon (0, 0), (-8, 0), (0, -5)"},
    {2, Position::Right, "polygon (0, 0), (8, 0), (0, -5)"},
    {2, Position::Down, "polygon (0, 0), (0, 8), (-5, 0)"},
    {3, Position::Up, "polygon (0, 0), (0, -8), (5, -8)"},
    {3, Position::Left, "polygon (0, 0), (-8, 0), (-8, -5)"},
    {3, Position::Right, "polygon (0, 0), (8, 0), (8, -5)"},
    {3, Position::Down, "polygon (0, 0), (0, 8), (-5, 8)"},
    {4, Position::Up,
     "arc in (2, -7)-(8, -1) from (8, -4) to (2, -4); lines (8, -4) -> (8, -1); lines (2, -5) -> (2, -1); "
     "lines (0, 0) -> (0, -8)"},
    {4, Position::Left,
     "arc in (-8, -7)-(-2, -1) from (-2, -4) to (-8, -4); lines (-8, -5) -> (-8, -1); lines (-2, -4) -> (-2, "
     "-1); lines (0, 0) -> (-8, 0)"},
    {4, Position::Right,
     "arc in (8, -7)-(2, -1) from (8, -4) to (2, -4); lines (8, -4) -> (8, -1); lines (2, -5) -> (2, -1); "
     "lines (0, 0) -> (8, 0)"},
    {4, Position::Down,
     "arc in (2, 1)-(8, 7) from (8, 4) to (2, 4); lines (8, 4) -> (8, 7); lines (2, 3) -> (2, 7); lines (0, "
     "0) -> (0, 8)"},
    {5, Position::Up,
     "lines (-3, -6) -> (3, 0) -> (-3, -6); lines (3, -6) -> (-3, 0) -> (3, -6); lines (0, -3) -> (0, -8)"},
    {5, Position::Left,
     "lines (-6, -3) -> (0, 3) -> (-6, -3); lines (-6, 3) -> (0, -3) -> (-6, 3); lines (-3, 0) -> (-8, 0)"},
    {5, Position::Right,
     "lines (6, -3) -> (0, 3) -> (6, -3); lines (6, 3) -> (0, -3) -> (6, 3); lines (3, 0) -> (8, 0)"},
    {5, Position::Down,
     "lines (-3, 6) -> (3, 0) -> (-3, 6); lines (3, 6) -> (-3, 0) -> (3, 6); lines (0, 3) -> (0, 8)"},
    {6, Position::Up,
     "lines (5, -1) -> (7, -7) -> (5, -1); lines (3, -1) -> (5, -7) -> (3, -1); lines (8, -5) -> (2, -5); "
     "lines (8, -3) -> (2, -3); lines (0, 0) -> (0, -8)"},
    {6, Position::Left,
     "lines (-7, -1) -> (-5, -7) -> (-7, -1); lines (-5, -1) -> (-3, -7) -> (-5, -1); lines (-8, -5) -> (-2, "
     "-5); lines (-8, -3) -> (-2, -3); lines (0, 0) -> (-8, 0)"},
    {6, Position::Right,
     "lines (5, -1) -> (7, -7) -> (5, -1); lines (3, -1) -> (5, -7) -> (3, -1); lines (8, -5) -> (2, -5); "
     "lines (8, -3) -> (2, -3); lines (0, 0) -> (8, 0)"},
    {6, Position::Down,
     "lines (5, 7) -> (7, 1) -> (5, 7); lines (3, 7) -> (5, 1) -> (3, 7); lines (8, 5) -> (2, 5); lines (8, "
     "3) -> (2, 3); lines (0, 0) -> (0, 8)"},
    {7, Position::Up, "brush black; polygon (0, 0), (-3, -8), (3, -8)"},
    {7, Position::Left, "brush black; polygon (0, 0), (-8, -3), (-8, 3)"},
    {7, Position::Right, "brush black; polygon (0, 0), (8, -3), (8, 3)"},
    {7, Position::Down, "brush black; polygon (0, 0), (-3, 8), (3, 8)"},
    {8, Position::Up, "brush black; polygon (0, -8), (-3, 0), (3, 0)"},
    {8, Position::Left, "brush black; polygon (-8, 0), (0, -3), (0, 3)"},
    {8, Position::Right, "brush black; polygon (8, 0), (0, -3), (0, 3)"},
    {8, Position::Down, "brush black; polygon (0, 8), (-3, 0), (3, 0)"},
    {9, Position::Up, "polygon (0, 1), (-2, 5), (2, 5); lines (0, 5) -> (0, 8) -> (0, 5)"},
    {9, Position::Left, "polygon (1, 0), (5, -2), (5, 2); lines (5, 0) -> (8, 0) -> (5, 0)"},
    {9, Position::Right, "polygon (-1, 0), (-5, -2), (-5, 2); lines (-5, 0) -> (-8, 0) -> (-5, 0)"},
    {9, Position::Down, "polygon (0, -1), (-2, -5), (2, -5); lines (0, -5) -> (0, -8) -> (0, -5)"},
    {10, Position::Up, "lines (3, 2) -> (-3, 2) -> (3, 2) -> (3, 8) -> (3, 2)"},
    {10, Position::Left, "lines (2, -3) -> (2, 3) -> (2, -3) -> (8, -3) -> (2, -3)"},
    {10, Position::Right, "lines (-2, -3) -> (-2, 3) -> (-2, -3) -> (-8, -3) -> (-2, -3)"},
    {10, Position::Down, "lines (3, -2) -> (-3, -2) -> (3, -2) -> (3, -8) -> (3, -2)"},
    {11, Position::Up, "polygon (0, 1), (-3, 4), (0, 7), (3, 4); lines (-3, 8) -> (3, 8) -> (-3, 8)"},
    {11, Position::Left, "polygon (4, -4), (1, -1), (4, 2), (7, -1); lines (1, 3) -> (7, 3) -> (1, 3)"},
    {11, Position::Right,
     "polygon (-4, -4), (-1, -1), (-4, 2), (-7, -1); lines (-1, 3) -> (-7, 3) -> (-1, 3)"},
    {11, Position::Down,
     "polygon (0, -2), (-3, -5), (0, -8), (3, -5); lines (-3, -1) -> (3, -1) -> (-3, -1)"},
    {12, Position::Up,
     "polygon (0, 1), (-3, 4), (0, 7), (3, 4); lines (-3, 8) -> (3, 8) -> (-3, 8); lines (-3, 4) -> (3, 4) "
     "-> (-3, 4)"},
    {12, Position::Left,
     "polygon (4, -4), (1, -1), (4, 2), (7, -1); lines (1, 3) -> (7, 3) -> (1, 3); lines (1, -1) -> (7, -1) "
     "-> (1, -1)"},
    {12, Position::Right,
     "polygon (-4, -4), (-1, -1), (-4, 2), (-7, -1); lines (-1, 3) -> (-7, 3) -> (-1, 3); lines (-1, -1) -> "
     "(-7, -1) -> (-1, -1)"},
    {12, Position::Down,
     "polygon (0, -2), (-3, -5), (0, -8), (3, -5); lines (-3, -1) -> (3, -1) -> (-3, -1); lines (-3, -5) -> "
     "(3, -5) -> (-3, -5)"},
    {13, Position::Up, "polygon (0, 2), (-3, 5), (0, 8), (3, 5); lines (-3, 1) -> (3, 1) -> (-3, 1)"},
    {13, Position::Left, "polygon (4, -2), (1, 1), (4, 4), (7, 1); lines (1, -3) -> (7, -3) -> (1, -3)"},
    {13, Position::Right,
     "polygon (-4, -2), (-1, 1), (-4, 4), (-7, 1); lines (-1, -3) -> (-7, -3) -> (-1, -3)"},
    {13, Position::Down,
     "polygon (0, -1), (-3, -4), (0, -7), (3, -4); lines (-3, -8) -> (3, -8) -> (-3, -8)"},
    {14, Position::Up,
     "polygon (0, 2), (-3, 5), (0, 8), (3, 5); lines (-3, 1) -> (3, 1) -> (-3, 1); lines (-3, 5) -> (3, 5) "
     "-> (-3, 5)"},
    {14, Position::Left,
     "polygon (4, -2), (1, 1), (4, 4), (7, 1); lines (1, -3) -> (7, -3) -> (1, -3); lines (1, 1) -> (7, 1) "
     "-> (1, 1)"},
    {14, Position::Right,
     "polygon (-4, -2), (-1, 1), (-4, 4), (-7, 1); lines (-1, -3) -> (-7, -3) -> (-1, -3); lines (-1, 1) -> "
     "(-7, 1) -> (-1, 1)"},
    {14, Position::Down,
     "polygon (0, -1), (-3, -4), (0, -7), (3, -4); lines (-3, -8) -> (3, -8) -> (-3, -8); lines (-3, -4) -> "
     "(3, -4) -> (-3, -4)"},
    {15, Position::Up, "polygon (0, 8), (-2, 0), (2, 0)"},
    {15, Position::Left, "polygon (8, 0), (0, -2), (0, 2)"},
    {15, Position::Right, "polygon (-8, 0), (0, -2), (0, 2)"},
    {15, Position::Down, "polygon (0, -8), (-2, 0), (2, 0)"},
    {16, Position::Up, "polygon (2, 1), (2, 7), (-2, 4)"},
    {16, Position::Left, "polygon (1, -2), (7, -2), (4, 2)"},
    {16, Position::Right, "polygon (-1, -2), (-7, -2), (-4, 2)"},
    {16, Position::Down, "polygon (-2, -1), (-2, -7), (2, -4)"},
    {17, Position::Up, "polygon (0, 1), (-4, 7), (4, 7)"},
    {17, Position::Left, "polygon (1, 0), (7, -4), (7, 4)"},
    {17, Position::Right, "polygon (-1, 0), (-7, -4), (-7, 4)"},
    {17, Position::Down, "polygon (0, -1), (-4, -7), (4, -7)"},
    {18, Position::Up, "lines (-3, 5) -> (-1, 5) -> (-1, 2) -> (2, 2) -> (2, 5) -> (4, 5) -> (2, 5)"},
    {18, Position::Left, "lines (1, 1) -> (3, 1) -> (3, -2) -> (6, -2) -> (6, 1) -> (8, 1) -> (6, 1)"},
    {18, Position::Right,
     "lines (-1, 1) -> (-3, 1) -> (-3, -2) -> (-6, -2) -> (-6, 1) -> (-8, 1) -> (-6, 1)"},
    {18, Position::Down,
     "lines (-3, -2) -> (-1, -2) -> (-1, -5) -> (2, -5) -> (2, -2) -> (4, -2) -> (2, -2)"},
    {19, Position::Up, "polygon (-4, 8), (1, 8), (2, 3), (4, 2), (-1, 2), (-2, 7)"},
    {19, Position::Left, "polygon (0, 3), (5, 3), (6, -2), (8, -3), (3, -3), (2, 2)"},
    {19, Position::Right, "polygon (-8, 3), (-3, 3), (-2, -2), (0, -3), (-5, -3), (-6, 2)"},
    {19, Position::Down, "polygon (-4, -2), (1, -2), (2, -7), (4, -8), (-1, -8), (-2, -3)"},
    {20, Position::Up, "polygon (0, 1), (-3, 4), (0, 7), (3, 4)"},
    {20, Position::Left, "polygon (1, 0), (4, -3), (7, 0), (4, 3)"},
    {20, Position::Right, "polygon (-1, 0), (-4, -3), (-7, 0), (-4, 3)"},
    {20, Position::Down, "polygon (0, -1), (-3, -4), (0, -7), (3, -4)"},
};

/// The canvas calls that the figures in words describe, at screen point (sx, sy).
std::vector<std::string> expectedCalls(const std::string& figures, int sx, int sy, double unit) {
    // Filled in the order in which the figures are written. The test compares whole lists, so a
    // row fixes the drawing order too: for symbol 7 the brush colour has to be set before the
    // polygon is drawn.
    std::vector<std::string> calls;
    // The two groups capture the signed x and y. A pair written as (3,4) or with a fraction does
    // not match and is dropped without a message, which leaves its figure short of points.
    const std::regex pointPattern(R"(\((-?\d+), (-?\d+)\))");
    std::size_t start = 0;
    while (start < figures.size()) {
        std::size_t end = figures.find(';', start);
        // The last figure has no semicolon after it, so it runs to the end of the text.
        if (end == std::string::npos) {
            end = figures.size();
        }
        // The blank after a semicolon is skipped because the comparisons below look for the word
        // at the very start of the figure.
        const std::string figure = figures.substr(figures.find_first_not_of(' ', start), end - start);
        // Steps over the semicolon. After the last figure this gives size() + 1, which ends the
        // loop.
        start = end + 1;
        std::vector<std::string> points;
        // The regex iterator keeps iterators into figure, so that string has to stay alive and
        // unchanged for the whole loop.
        for (std::sregex_iterator it(figure.begin(), figure.end(), pointPattern), last; it != last; ++it) {
            // The offset is scaled and added first, and only the sum is cut towards zero. With sx
            // 100, unit 0.5 and an x of -3 the sum is 98.5 and gives 98; cutting the offset of
            // -1.5 by itself would give 99.
            const int x = static_cast<int>(std::trunc(sx + std::stoi((*it)[1]) * unit));
            const int y = static_cast<int>(std::trunc(sy + std::stoi((*it)[2]) * unit));
            points.push_back(std::to_string(x) + "," + std::to_string(y));
        }
        if (figure.starts_with("brush black")) {
            calls.push_back("brushColor 0x00000000");
        } else if (figure.starts_with("ellipse")) {
            calls.push_back("ellipse " + points[0] + "," + points[1]);
        } else if (figure.starts_with("arc")) {
            // The first two points are the corners of the box, the last two the start and end of
            // the arc. The corners are not sorted: symbol 4 to the right has the box (8, -7)-(2,
            // -1), so the larger x is expected first in the call as well.
            calls.push_back("arc " + points[0] + "," + points[1] + " " + points[2] + " " + points[3]);
        } else if (figure.starts_with("polygon")) {
            std::string line = "polygon";
            for (const std::string& p : points) {
                line += " " + p;
            }
            calls.push_back(line);
        } else if (figure.starts_with("lines")) {
            // A path of n points becomes one moveTo and n - 1 lineTo calls. Rows that go back to
            // an earlier point, such as (0, 5) -> (0, 8) -> (0, 5), therefore expect the way back
            // as a call of its own.
            calls.push_back("moveTo " + points[0]);
            for (std::size_t i = 1; i < points.size(); ++i) {
                calls.push_back("lineTo " + points[i]);
            }
        } else {
            // Reports a mistyped row without stopping, so the figures and rows after it are still
            // compared.
            ADD_FAILURE() << "unknown figure " << figure;
        }
    }
    return calls;
}

// Draws one symbol on a canvas of its own, so no calls carry over from an earlier draw. x and y
// are port coordinates before zoom, unlike the screen point given to expectedCalls(). With the
// symbol as an int, tests can also pass numbers outside the table, such as 21 and -1.
std::vector<std::string> drawn(const DrawParams& params, int x, int y, Position dir, int symbol) {
    RecordingCanvas canvas;
    drawPortSymbol(canvas, params, x, y, dir, static_cast<PortSymbol>(symbol));
    return canvas.lines();
}

} // namespace

// Draws the 80 rows at three unit scales, 240 comparisons in all. Zoom stays at 2 throughout, so a
// symbol that grew with the zoom would miss its expected points.
TEST(PortSymbol, EverySymbolInEveryDirectionDrawsItsFigures) {
    // The port at (50, 100) lands on the screen point (100, 200) at zoom 2.
    DrawParams params;
    params.scaleX = 2;
    params.scaleY = 2;
    // These values are exact in binary, so the cast to float loses nothing and both sides work
    // with the same unit. The 0.5 brings in half pixels: symbol 2 upwards has a corner at x 5,
    // which gives 100 + 2.5 = 102.5 and is drawn at 102.
    for (double unit : {1.0, 2.0, 0.5}) {
        params.unitScale = static_cast<float>(unit);
        for (const SymbolCase& c : symbolCases) {
            // Names the row and unit in a failure message, since the line number alone is the same
            // for all of them.
            SCOPED_TRACE(std::to_string(c.symbol) + " dir " + std::to_string(static_cast<int>(c.dir)) +
                         " unit " + std::to_string(unit));
            EXPECT_EQ(drawn(params, 50, 100, c.dir, c.symbol), expectedCalls(c.figures, 100, 200, unit));
        }
    }
}

// Symbol 1 to the left is the box (-8, -4)-(0, 4) around the port. At unit 1 and screen point
// (100, 200) it spans 92 to 100 across and 196 to 204 down.
TEST(PortSymbol, SizeFollowsUnitScaleNotZoom) {
    DrawParams params;
    EXPECT_EQ(drawn(params, 100, 200, Position::Left, 1),
              (std::vector<std::string>{"ellipse 92,196,100,204"}));
    // Doubling the unit doubles the distances from the port: 100 - 16 = 84 and 200 - 8 = 192. The
    // right edge stays at 100 because it touches the port.
    params.unitScale = 2;
    EXPECT_EQ(drawn(params, 100, 200, Position::Left, 1),
              (std::vector<std::string>{"ellipse 84,192,100,208"}));
    // Port (25, 50) at zoom 4 is again the screen point (100, 200), so an equal box shows that
    // zoom moved the port and left the size alone.
    params.scaleX = 4;
    params.scaleY = 4;
    EXPECT_EQ(drawn(params, 25, 50, Position::Left, 1), (std::vector<std::string>{"ellipse 84,192,100,208"}));
}

TEST(PortSymbol, CornersAreTruncatedTowardsZero) {
    // Left of and above the canvas origin: -41.5 becomes -41, not -42.
    DrawParams params;
    params.unitScale = 0.5f;
    // Symbol 7 to the left has the corners (0, 0), (-8, -3) and (-8, 3). Halved and added to (-30,
    // -40) they give x -34 and y -41.5 and -38.5, cut to -41 and -38. Rounding down would give -42
    // and -39.
    EXPECT_EQ(drawn(params, -30, -40, Position::Left, 7),
              (std::vector<std::string>{"brushColor 0x00000000", "polygon -30,-40 -34,-41 -34,-38"}));
}

// Symbol 0 and the numbers just outside 1 to 20 must leave the canvas untouched, without even a
// brush call.
TEST(PortSymbol, NothingForNoneUnknownSymbolsAndOtherDirections) {
    const DrawParams params;
    EXPECT_TRUE(drawn(params, 0, 0, Position::Left, 0).empty());
    EXPECT_TRUE(drawn(params, 0, 0, Position::Left, 21).empty());
    EXPECT_TRUE(drawn(params, 0, 0, Position::Left, -1).empty());
    for (Position dir :
         {Position::UpLeft, Position::UpRight, Position::Free, Position::Middle, static_cast<Position>(9)}) {
        // Symbol 1 does draw in the four plain directions, so an empty list here is due to the
        // direction alone.
        EXPECT_TRUE(drawn(params, 0, 0, dir, 1).empty());
    }
}
