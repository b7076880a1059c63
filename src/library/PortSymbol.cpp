// The pin symbols a port may carry.

#include "library/PortSymbol.h"

#include "platform/Geometry.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

/// One symbol in one direction, written as figures separated by ";":
///   E a,b c,d          the ellipse in the box with corners (a, b) and (c, d)
///   P a,b c,d ...      a closed polygon, outlined and filled
///   L a,b c,d ...      lines from the first point through the others
///   A a,b c,d e,f g,h  the arc of the ellipse in the first box, counter-clockwise
///                      from the ray through (e, f) to the ray through (g, h)
///   B                  the brush colour becomes black
/// Points are in units of unitScale from the port point.
struct SymbolShape {
    // With dir this names the row's slot in the lookup table that figuresOf builds. The order of
    // the rows does not matter, but a second row for the same pair would replace the first.
    PortSymbol symbol;
    Position dir;
    // Must follow the notation above exactly, because parseFigures does not report a malformed
    // text.
    const char* figures;
};

// Each symbol from Circle to Open has one row for each of the four sides, 80 in all. Symbols 1 to
// 8 extend from the port point in the pin's direction, 9 to 20 the opposite way into the block:
// for Right, Circle covers x 0 to 8 and Clock -8 to 0. Many L figures run back over their last
// segment, as in "L -3,-6 3,0 -3,-6". A canvas line leaves out its end pixel, so the way back is
// what paints the pixel at (3, 0).
constexpr SymbolShape shapes[] = {
    {PortSymbol::Circle, Position::Up, "E -4,-8 4,0"},
    {PortSymbol::Circle, Position::Left, "E -8,-4 0,4"},
    {PortSymbol::Circle, Position::Right, "E 0,-4 8,4"},
    {PortSymbol::Circle, Position::Down, "E -4,0 4,8"},
    {PortSymbol::LowOut, Position::Up, "P 0,0 0,-8 5,0"},
    {PortSymbol::LowOut, Position::Left, "P 0,0 -8,0 0,-5"},
    {PortSymbol::LowOut, Position::Right, "P 0,0 8,0 0,-5"},
    {PortSymbol::LowOut, Position::Down, "P 0,0 0,8 -5,0"},
    {PortSymbol::LowIn, Position::Up, "P 0,0 0,-8 5,-8"},
    {PortSymbol::LowIn, Position::Left, "P 0,0 -8,0 -8,-5"},
    {PortSymbol::LowIn, Position::Right, "P 0,0 8,0 8,-5"},
    {PortSymbol::LowIn, Position::Down, "P 0,0 0,8 -5,8"},
    {PortSymbol::Analog, Position::Up, "A 2,-7 8,-1 8,-4 2,-4; L 8,-4 8,-1; L 2,-5 2,-1; L 0,0 0,-8"},
    {PortSymbol::Analog, Position::Left,
     "A -8,-7 -2,-1 -2,-4 -8,-4; L -8,-5 -8,-1; L -2,-4 -2,-1; L 0,0 -8,0"},
    {PortSymbol::Analog, Position::Right, "A 8,-7 2,-1 8,-4 2,-4; L 8,-4 8,-1; L 2,-5 2,-1; L 0,0 8,0"},
    {PortSymbol::Analog, Position::Down, "A 2,1 8,7 8,4 2,4; L 8,4 8,7; L 2,3 2,7; L 0,0 0,8"},
    {PortSymbol::NonLogic, Position::Up, "L -3,-6 3,0 -3,-6; L 3,-6 -3,0 3,-6; L 0,-3 0,-8"},
    {PortSymbol::NonLogic, Position::Left, "L -6,-3 0,3 -6,-3; L -6,3 0,-3 -6,3; L -3,0 -8,0"},
    {PortSymbol::NonLogic, Position::Right, "L 6,-3 0,3 6,-3; L 6,3 0,-3 6,3; L 3,0 8,0"},
    {PortSymbol::NonLogic, Position::Down, "L -3,6 3,0 -3,6; L 3,6 -3,0 3,6; L 0,3 0,8"},
    {PortSymbol::Digital, Position::Up,
     "L 5,-1 7,-7 5,-1; L 3,-1 5,-7 3,-1; L 8,-5 2,-5; L 8,-3 2,-3; L 0,0 0,-8"},
    {PortSymbol::Digital, Position::Left,
     "L -7,-1 -5,-7 -7,-1; L -5,-1 -3,-7 -5,-1; L -8,-5 -2,-5; L -8,-3 -2,-3; L 0,0 -8,0"},
    {PortSymbol::Digital, Position::Right,
     "L 5,-1 7,-7 5,-1; L 3,-1 5,-7 3,-1; L 8,-5 2,-5; L 8,-3 2,-3; L 0,0 8,0"},
    {PortSymbol::Digital, Position::Down, "L 5,7 7,1 5,7; L 3,7 5,1 3,7; L 8,5 2,5; L 8,3 2,3; L 0,0 0,8"},
    {PortSymbol::ArrowIn, Position::Up, "B; P 0,0 -3,-8 3,-8"},
    {PortSymbol::ArrowIn, Position::Left, "B; P 0,0 -8,-3 -8,3"},
    {PortSymbol::ArrowIn, Position::Right, "B; P 0,0 8,-3 8,3"},
    {PortSymbol::ArrowIn, Position::Down, "B; P 0,0 -3,8 3,8"},
    {PortSymbol::ArrowOut, Position::Up, "B; P 0,-8 -3,0 3,0"},
    {PortSymbol::ArrowOut, Position::Left, "B; P -8,0 0,-3 0,3"},
    {PortSymbol::ArrowOut, Position::Right, "B; P 8,0 0,-3 0,3"},
    {PortSymbol::ArrowOut, Position::Down, "B; P 0,8 -3,0 3,0"},
    {PortSymbol::Shift, Position::Up, "P 0,1 -2,5 2,5; L 0,5 0,8 0,5"},
    {PortSymbol::Shift, Position::Left, "P 1,0 5,-2 5,2; L 5,0 8,0 5,0"},
    {PortSymbol::Shift, Position::Right, "P -1,0 -5,-2 -5,2; L -5,0 -8,0 -5,0"},
    {PortSymbol::Shift, Position::Down, "P 0,-1 -2,-5 2,-5; L 0,-5 0,-8 0,-5"},
    {PortSymbol::Postponed, Position::Up, "L 3,2 -3,2 3,2 3,8 3,2"},
    {PortSymbol::Postponed, Position::Left, "L 2,-3 2,3 2,-3 8,-3 2,-3"},
    {PortSymbol::Postponed, Position::Right, "L -2,-3 -2,3 -2,-3 -8,-3 -2,-3"},
    {PortSymbol::Postponed, Position::Down, "L 3,-2 -3,-2 3,-2 3,-8 3,-2"},
    {PortSymbol::Collector, Position::Up, "P 0,1 -3,4 0,7 3,4; L -3,8 3,8 -3,8"},
    {PortSymbol::Collector, Position::Left, "P 4,-4 1,-1 4,2 7,-1; L 1,3 7,3 1,3"},
    {PortSymbol::Collector, Position::Right, "P -4,-4 -1,-1 -4,2 -7,-1; L -1,3 -7,3 -1,3"},
    {PortSymbol::Collector, Position::Down, "P 0,-2 -3,-5 0,-8 3,-5; L -3,-1 3,-1 -3,-1"},
    {PortSymbol::CollectorPull, Position::Up, "P 0,1 -3,4 0,7 3,4; L -3,8 3,8 -3,8; L -3,4 3,4 -3,4"},
    {PortSymbol::CollectorPull, Position::Left, "P 4,-4 1,-1 4,2 7,-1; L 1,3 7,3 1,3; L 1,-1 7,-1 1,-1"},
    {PortSymbol::CollectorPull, Position::Right,
     "P -4,-4 -1,-1 -4,2 -7,-1; L -1,3 -7,3 -1,3; L -1,-1 -7,-1 -1,-1"},
    {PortSymbol::CollectorPull, Position::Down,
     "P 0,-2 -3,-5 0,-8 3,-5; L -3,-1 3,-1 -3,-1; L -3,-5 3,-5 -3,-5"},
    {PortSymbol::Emitter, Position::Up, "P 0,2 -3,5 0,8 3,5; L -3,1 3,1 -3,1"},
    {PortSymbol::Emitter, Position::Left, "P 4,-2 1,1 4,4 7,1; L 1,-3 7,-3 1,-3"},
    {PortSymbol::Emitter, Position::Right, "P -4,-2 -1,1 -4,4 -7,1; L -1,-3 -7,-3 -1,-3"},
    {PortSymbol::Emitter, Position::Down, "P 0,-1 -3,-4 0,-7 3,-4; L -3,-8 3,-8 -3,-8"},
    {PortSymbol::EmitterPull, Position::Up, "P 0,2 -3,5 0,8 3,5; L -3,1 3,1 -3,1; L -3,5 3,5 -3,5"},
    {PortSymbol::EmitterPull, Position::Left, "P 4,-2 1,1 4,4 7,1; L 1,-3 7,-3 1,-3; L 1,1 7,1 1,1"},
    {PortSymbol::EmitterPull, Position::Right,
     "P -4,-2 -1,1 -4,4 -7,1; L -1,-3 -7,-3 -1,-3; L -1,1 -7,1 -1,1"},
    {PortSymbol::EmitterPull, Position::Down,
     "P 0,-1 -3,-4 0,-7 3,-4; L -3,-8 3,-8 -3,-8; L -3,-4 3,-4 -3,-4"},
    {PortSymbol::Clock, Position::Up, "P 0,8 -2,0 2,0"},
    {PortSymbol::Clock, Position::Left, "P 8,0 0,-2 0,2"},
    {PortSymbol::Clock, Position::Right, "P -8,0 0,-2 0,2"},
    {PortSymbol::Clock, Position::Down, "P 0,-8 -2,0 2,0"},
    {PortSymbol::Hiz, Position::Up, "P 2,1 2,7 -2,4"},
    {PortSymbol::Hiz, Position::Left, "P 1,-2 7,-2 4,2"},
    {PortSymbol::Hiz, Position::Right, "P -1,-2 -7,-2 -4,2"},
    {PortSymbol::Hiz, Position::Down, "P -2,-1 -2,-7 2,-4"},
    {PortSymbol::HighCurrent, Position::Up, "P 0,1 -4,7 4,7"},
    {PortSymbol::HighCurrent, Position::Left, "P 1,0 7,-4 7,4"},
    {PortSymbol::HighCurrent, Position::Right, "P -1,0 -7,-4 -7,4"},
    {PortSymbol::HighCurrent, Position::Down, "P 0,-1 -4,-7 4,-7"},
    {PortSymbol::Pulse, Position::Up, "L -3,5 -1,5 -1,2 2,2 2,5 4,5 2,5"},
    {PortSymbol::Pulse, Position::Left, "L 1,1 3,1 3,-2 6,-2 6,1 8,1 6,1"},
    {PortSymbol::Pulse, Position::Right, "L -1,1 -3,1 -3,-2 -6,-2 -6,1 -8,1 -6,1"},
    {PortSymbol::Pulse, Position::Down, "L -3,-2 -1,-2 -1,-5 2,-5 2,-2 4,-2 2,-2"},
    {PortSymbol::Schmitt, Position::Up, "P -4,8 1,8 2,3 4,2 -1,2 -2,7"},
    {PortSymbol::Schmitt, Position::Left, "P 0,3 5,3 6,-2 8,-3 3,-3 2,2"},
    {PortSymbol::Schmitt, Position::Right, "P -8,3 -3,3 -2,-2 0,-3 -5,-3 -6,2"},
    {PortSymbol::Schmitt, Position::Down, "P -4,-2 1,-2 2,-7 4,-8 -1,-8 -2,-3"},
    {PortSymbol::Open, Position::Up, "P 0,1 -3,4 0,7 3,4"},
    {PortSymbol::Open, Position::Left, "P 1,0 4,-3 7,0 4,3"},
    {PortSymbol::Open, Position::Right, "P -1,0 -4,-3 -7,0 -4,3"},
    {PortSymbol::Open, Position::Down, "P 0,-1 -3,-4 0,-7 3,-4"},
};

// The parsed form of one part of a figures text, kept unscaled so that one copy serves every zoom
// and port point.
struct Figure {
    // The letter of the notation, which drawPortSymbol switches on.
    char kind = 'L';
    // As many points as the kind needs: two for E, four for A, none for B. The drawing code
    // indexes them without checking the count.
    std::vector<std::array<int, 2>> points;
};

// One more than the highest PortSymbol value, counting None. Both the table size and the range
// test in drawPortSymbol rest on it, so a new symbol must raise it.
constexpr int symbolCount = 21;
// Free and Middle (6 and 7) lie beyond this count and must not reach the index: Circle with Free
// would give 1 × 6 + 6 = 12, which is the slot of LowOut with Up.
constexpr int directionCount = 6; // Up .. Down; the corner directions stay empty

// Cuts the text at each ";" and reads every part as a letter followed by points. "B; P 0,0 -3,-8
// 3,-8" gives a B without points and then a P with three. The order is kept, since a B has to act
// before the polygon it colours.
std::vector<Figure> parseFigures(std::string_view text) {
    std::vector<Figure> figures;
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        std::string_view part = text.substr(0, end);
        // The last part has no ";" after it: substr has then taken all the rest, and emptying the
        // text ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The space after a ";" has to go first, or it would be taken for the kind letter.
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        Figure figure;
        figure.kind = part.front();
        part.remove_prefix(1);
        while (!part.empty()) {
            // std::from_chars accepts a minus sign but no leading space, so the gap between points
            // is removed here.
            while (!part.empty() && part.front() == ' ') {
                part.remove_prefix(1);
            }
            // Only trailing spaces were left, so there is no further point.
            if (part.empty()) {
                break;
            }
            std::array<int, 2> point{};
            auto result = std::from_chars(part.data(), part.data() + part.size(), point[0]);
            // The first call stops at the comma and the + 1 steps over it. For "-4,-8 4,0" the two
            // calls read -4 and -8 and leave " 4,0" for the next round.
            result = std::from_chars(result.ptr + 1, part.data() + part.size(), point[1]);
            part.remove_prefix(static_cast<std::size_t>(result.ptr - part.data()));
            figure.points.push_back(point);
        }
        figures.push_back(std::move(figure));
    }
    return figures;
}

/// The figures by symbol and direction, read once from the table above.
const std::vector<Figure>& figuresOf(PortSymbol symbol, Position dir) {
    // Built on the first call and constant afterwards, so the returned references stay valid and
    // later draws parse nothing.
    static const auto table = [] {
        // 21 × 6 = 126 lists. Pairs without a row, such as None or a corner direction, keep an
        // empty list and would draw nothing.
        std::vector<std::vector<Figure>> result(symbolCount * directionCount);
        for (const SymbolShape& shape : shapes) {
            // Circle (1) with Left (3) goes to slot 1 × 6 + 3 = 9.
            result[static_cast<std::size_t>(static_cast<int>(shape.symbol) * directionCount +
                                            static_cast<int>(shape.dir))] = parseFigures(shape.figures);
        }
        return result;
    }();
    // The index is not checked here; the caller must pass a symbol below symbolCount and a
    // direction up to Down.
    return table[static_cast<std::size_t>(static_cast<int>(symbol) * directionCount + static_cast<int>(dir))];
}

} // namespace

// Looks up the figures for the symbol and direction and sends them to the canvas in table order,
// scaling each point on the way.
void drawPortSymbol(Canvas& canvas, const DrawParams& params, int32_t x, int32_t y, Position dir,
                    PortSymbol symbol) {
    const int symbolValue = static_cast<int>(symbol);
    // This test also keeps the table index in range: Open with Free would give 20 × 6 + 6 = 126,
    // one past the last slot.
    if (symbolValue <= 0 || symbolValue >= symbolCount ||
        (dir != Position::Up && dir != Position::Left && dir != Position::Right && dir != Position::Down)) {
        return;
    }
    // Kept as doubles so that a point is truncated only once, after its scaled offset is added.
    // With sx 100, unit 1.5 and offset -3 the sum is 95.5, which becomes 95.
    const double sx = params.toScreenX(x);
    const double sy = params.toScreenY(y);
    const double unit = params.unitScale;
    const auto at = [&](const std::array<int, 2>& p) {
        return Point{truncateToInt(sx + p[0] * unit), truncateToInt(sy + p[1] * unit)};
    };
    std::vector<Point> points;
    for (const Figure& figure : figuresOf(symbol, dir)) {
        // The vector is reused for all figures, so the points of the previous one must go first.
        points.clear();
        for (const std::array<int, 2>& p : figure.points) {
            points.push_back(at(p));
        }
        switch (figure.kind) {
        case 'E':
            canvas.ellipse(points[0].x, points[0].y, points[1].x, points[1].y);
            break;
        case 'P':
            canvas.polygon(points);
            break;
        case 'L':
            canvas.moveTo(points[0].x, points[0].y);
            // Starts at 1 because moveTo has already used the first point.
            for (std::size_t i = 1; i < points.size(); ++i) {
                canvas.lineTo(points[i].x, points[i].y);
            }
            break;
        case 'A':
            // The first two points span the ellipse's box, the other two give the start and end
            // rays. In "A 2,-7 8,-1 8,-4 2,-4" the centre is (5, -4), so the arc runs from the
            // right over the top to the left, an upper half.
            canvas.arc(points[0].x, points[0].y, points[1].x, points[1].y, points[2].x, points[2].y,
                       points[3].x, points[3].y);
            break;
        case 'B':
            // Black stays set for the figures that follow and also after the return, so a caller
            // that goes on filling shapes has to choose its own brush colour.
            canvas.setBrushColor(0);
            break;
        }
    }
}
