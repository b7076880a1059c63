// Connections: the wires between port instances and their routes.

#include "schematic/Connection.h"

#include "compiler/SchematicTranslator.h"
#include "foundation/Log.h"
#include "foundation/Xml.h"
#include "platform/Geometry.h"
#include "schematic/BlockInstance.h"
#include "schematic/PortInstance.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string_view>

namespace {

// False for Up and Down, and also for Free and the diagonal positions, so callers that need a real
// side must rule those out themselves.
bool isHorizontal(Position dir) {
    return dir == Position::Left || dir == Position::Right;
}

/// Keeps `point` at least 16 units out from `origin` in the direction `dir`.
void keepStub(Point origin, Position dir, Point& point) {
    constexpr int64_t stub = 16;
    // The stub is added in 64 bits and saturated, so a port near the end of the integer range
    // cannot wrap the point round. A position that is not one of the four sides leaves the point
    // as it is.
    switch (dir) {
    case Position::Right:
        point.x = saturateToInt(std::max<int64_t>(point.x, origin.x + stub));
        break;
    case Position::Left:
        point.x = saturateToInt(std::min<int64_t>(point.x, origin.x - stub));
        break;
    case Position::Down:
        point.y = saturateToInt(std::max<int64_t>(point.y, origin.y + stub));
        break;
    case Position::Up:
        point.y = saturateToInt(std::min<int64_t>(point.y, origin.y - stub));
        break;
    default:
        break;
    }
}

// Matches the mirroring of x that routeWire() uses for a start facing left. Up and Down stay the
// same because that mirror does not touch y.
Position swapLeftRight(Position dir) {
    if (dir == Position::Left) {
        return Position::Right;
    }
    if (dir == Position::Right) {
        return Position::Left;
    }
    return dir;
}

Point wireEnd(const PortInstance& port) {
    return {port.getConnectionX(), port.getConnectionY()};
}

} // namespace

Connection::Connection(std::string name, PortInstance* port1, PortInstance* port2)
    : SchematicElement(std::move(name)), m_port1(port1), m_port2(port2),
      m_label(std::make_unique<EditableText>(this)) {
    // route() reads both ports without a check of its own, so a null one has to be refused before
    // it runs.
    if (m_port1 == nullptr || m_port2 == nullptr) {
        throw internalError("Connection::Connection()", "port is null.");
    }
    route();
}

Connection::Connection(const XmlElement& element, std::string name, PortInstance* port1, PortInstance* port2)
    : SchematicElement(std::move(name)), m_port1(port1), m_port2(port2),
      m_label(std::make_unique<EditableText>(this)) {
    if (m_port1 == nullptr || m_port2 == nullptr) {
        throw internalError("Connection::Connection()", "port is null.");
    }
    // Children other than `point` are skipped without using up a place, and reading stops once the
    // array is full.
    for (const auto& child : element.children()) {
        if (m_count == maxPoints) {
            break;
        }
        const XmlElement* point = child->asElement();
        if (point == nullptr || point->getName() != "point") {
            continue;
        }
        m_points[m_count++] = {point->getInt("@x"), point->getInt("@y")};
    }
    // The stored points are only a proposal: route() puts the ends on the ports' current positions
    // and keeps the inner points only if followEnds() finds that the route still has the same
    // number of points.
    m_needsRouting = true;
    route();
}

Connection::~Connection() = default;

// Fills `out` with a right-angled route and returns its point count, from 2 (straight) to 6 (a
// loop round). The work is done in a frame where the start is (0, 0) and leaves towards +u, so one
// set of cases serves all four start directions; the corners are then mapped back. `stub1` and
// `stub2` are the distances the wire should run straight out of each end before it turns. It
// depends on its arguments alone, so the same ends give the same route.
int Connection::routeWire(Points& out, int32_t x1, int32_t y1, Position dir1, int32_t x2, int32_t y2,
                          Position dir2, int32_t stub1, int32_t stub2) {
    // A start without a side of its own leaves towards the target.
    if (dir1 == Position::UpLeft || dir1 == Position::UpRight) {
        dir1 = Position::Up;
    } else if (dir1 != Position::Up && dir1 != Position::Down && !isHorizontal(dir1)) {
        dir1 = x2 >= x1 ? Position::Right : Position::Left;
    }

    // Turn the problem so that the start points towards +u.
    int64_t u = 0;
    // `v` is the offset across the start direction and `d` is the target's side seen in the turned
    // frame. The differences are taken in 64 bits because two 32-bit coordinates can lie further
    // apart than 32 bits hold.
    int64_t v = 0;
    Position d = dir2;
    switch (dir1) {
    case Position::Right:
        u = int64_t{x2} - x1;
        v = int64_t{y2} - y1;
        break;
    case Position::Left:
        // A start facing left is mirrored, not turned: +v still means down, so only Left and Right
        // change places in `d`.
        u = int64_t{x1} - x2;
        v = int64_t{y2} - y1;
        d = swapLeftRight(dir2);
        break;
    case Position::Up:
        // Here the frame is turned by a quarter, with +v to the right on the sheet, so the
        // target's side must turn with it: a target facing Up becomes Right, the same way as the
        // start.
        u = int64_t{y1} - y2;
        v = int64_t{x2} - x1;
        d = turnClockwise(dir2);
        break;
    default: // Down
        u = int64_t{y2} - y1;
        v = int64_t{x1} - x2;
        d = turnCounterClockwise(dir2);
        break;
    }
    if (d != Position::Up && d != Position::Down && !isHorizontal(d)) {
        d = Position::Free;
    }

    const int64_t s1 = stub1;
    const int64_t s2 = stub2;
    const bool free = d == Position::Free;
    struct UV {
        int64_t u;
        int64_t v;
    };
    // Four corners are the most a case below adds. The tests run from the simplest shape to the
    // longest, and later ones rely on the earlier ones having failed.
    std::array<UV, 4> inner{};
    int innerCount = 0;
    auto add = [&](int64_t pu, int64_t pv) { inner[innerCount++] = {pu, pv}; };

    if ((d == Position::Left || free) && u >= 0 && v == 0) {
        // Straight across.
    } else if ((d == Position::Up || free) && u >= s1 && v >= s2) {
        // One corner: forward to the target's column, then straight into it from its open side. A
        // Free target with `stub2` 0 passes this test or the next for any v once u reaches
        // `stub1`.
        add(u, 0);
    } else if ((d == Position::Down || free) && u >= s1 && v <= -s2) {
        add(u, 0);
    } else if ((d == Position::Left || free) && u - s2 >= s1) {
        // A step with its upright in the middle. From (0, 0) facing right to (100, 40) facing
        // left, the corners are (50, 0) and (50, 40). With equal stubs the condition gives u / 2
        // at least one stub, so both ends keep theirs.
        add(u / 2, 0);
        add(u / 2, v);
    } else if (d == Position::Right || free) {
        // Both ends face the same way, so the wire passes the further one by its stub and turns
        // back. With stubs of 16 and a target at (100, 40) facing right, m = max(16, 116) = 116,
        // giving (116, 0) and (116, 40).
        const int64_t m = std::max(s1, u + s2);
        add(m, 0);
        add(m, v);
    } else if (d == Position::Up) {
        // The target faces up but is too near or on the wrong side for a single corner. `w` is the
        // level of the crossing run, at least `stub2` above the target. For u = 10, v = 40 and
        // stubs of 16, m = 16 and w = min(20, 24) = 20, so the route goes (16, 0), (16, 20), (10,
        // 20) and down to (10, 40).
        const int64_t m = std::max(s1, u / 2);
        const int64_t w = std::min(v / 2, v - s2);
        add(m, 0);
        add(m, w);
        add(u, w);
    } else if (d == Position::Down) {
        // The same shape for a target facing down: `w` is now at least `stub2` below the target,
        // hence max and plus.
        const int64_t m = std::max(s1, u / 2);
        const int64_t w = std::max(v / 2, v + s2);
        add(m, 0);
        add(m, w);
        add(u, w);
    } else { // Left, the target behind the start: loop round.
        // With v = 0 the halfway level would lie on the line through both ends and the wire would
        // run back over itself, so it steps aside by the larger stub. For u = -50 and stubs of 16
        // the corners are (16, 0), (16, 16), (-66, 16) and (-66, 0).
        const int64_t w = v == 0 ? std::max(s1, s2) : v / 2;
        add(s1, 0);
        add(s1, w);
        add(u - s2, w);
        add(u - s2, v);
    }

    int n = 0;
    out[n++] = {x1, y1};
    for (int i = 0; i < innerCount; ++i) {
        const UV& p = inner[i];
        // Undoes the turn made above, so each branch must stay the exact inverse of the one for
        // the same `dir1` there.
        switch (dir1) {
        case Position::Right:
            out[n++] = {saturateToInt(x1 + p.u), saturateToInt(y1 + p.v)};
            break;
        case Position::Left:
            out[n++] = {saturateToInt(x1 - p.u), saturateToInt(y1 + p.v)};
            break;
        case Position::Up:
            out[n++] = {saturateToInt(x1 + p.v), saturateToInt(y1 - p.u)};
            break;
        default:
            out[n++] = {saturateToInt(x1 - p.v), saturateToInt(y1 + p.u)};
            break;
        }
    }
    out[n++] = {x2, y2};
    return n;
}

// Does nothing until `m_needsRouting` is set, so whoever changes a port's position or direction
// has to set it first. The current points go in as well as out, which is how segments slid by the
// user survive.
void Connection::route() {
    if (!m_needsRouting) {
        return;
    }
    m_count = followEnds(m_points, m_count, wireEnd(*m_port1), m_port1->getDir(), wireEnd(*m_port2),
                         m_port2->getDir());
    m_needsRouting = false;
}

// Computes a fresh route first, mainly to learn its point count. If that equals `count` and
// exceeds 3, the old inner points stay and only the ends and their neighbours move. For example,
// (0, 0), (30, 0), (30, 40), (100, 40) with the start moved to (0, 10) becomes (0, 10), (30, 10),
// (30, 40), (100, 40): the upright stays at 30, where a fresh route would put it at 50.
int Connection::followEnds(Points& points, int count, Point start, Position dir1, Point end, Position dir2) {
    Points fresh{};
    const int n = routeWire(fresh, start.x, start.y, dir1, end.x, end.y, dir2, 16, 16);
    // A route of two or three points has no segment the user could have
    // slid; its corner follows from the ends alone.
    if (n != count || n <= 3) {
        points = fresh;
        return n;
    }
    const int last = count - 1;
    points[0] = start;
    // The neighbour takes over only the coordinate that keeps the end segment straight; its other
    // one holds the position of the next segment and must not change here.
    if (isHorizontal(dir1)) {
        points[1].y = start.y;
    } else {
        points[1].x = start.x;
    }
    points[last] = end;
    if (isHorizontal(dir2)) {
        points[last - 1].y = end.y;
    } else {
        points[last - 1].x = end.x;
    }
    // Needed last, since a moved end may have come closer than a stub to the kept segment, or
    // passed it.
    pullStubs(points, count, dir1, dir2);
    return count;
}

// Pushes the segments next to the end segments out to at least 16 units from their ports. Both
// points of such a segment move together, otherwise it would slant. With four points the two ends
// act on the same segment: between a start at x = 0 facing right and an end at x = 100 facing
// left, one slid to x = 200 comes back to 84.
void Connection::pullStubs(Points& points, int count, Position dir1, Position dir2) {
    // With three points, points[2] is the far end itself, and moving it would take the wire off
    // its port.
    if (count < 4) {
        return;
    }
    const int last = count - 1;
    keepStub(points[0], dir1, points[1]);
    keepStub(points[0], dir1, points[2]);
    keepStub(points[last], dir2, points[last - 1]);
    keepStub(points[last], dir2, points[last - 2]);
}

// Shifts the whole route, ends included, without routing again. It therefore fits only when both
// ports move by the same amount; otherwise the ends no longer meet them.
void Connection::translate(int32_t dx, int32_t dy) {
    for (int i = 0; i < m_count; ++i) {
        m_points[i].x = saturateToInt(int64_t{m_points[i].x} + dx);
        m_points[i].y = saturateToInt(int64_t{m_points[i].y} + dy);
    }
}

// Slides an inner segment across its own direction, using only `x` or only `y`. The first and last
// segments are refused because they are tied to the ports. The stubs are restored afterwards, so
// the segment may stop short of the position asked for.
void Connection::moveSegment(int index, int32_t x, int32_t y) {
    if (index <= 0 || index >= m_count - 2) {
        return;
    }
    Point& a = m_points[index];
    Point& b = m_points[index + 1];
    switch (getSegmentOrientation(index)) {
    case 1:
        a.x = x;
        b.x = x;
        break;
    case 2:
        a.y = y;
        b.y = y;
        break;
    default:
        break;
    }
    pullStubs(m_points, m_count, m_port1->getDir(), m_port2->getDir());
}

// Returns 1 for a segment that slides left and right, 2 for one that slides up and down, and 0 for
// one that cannot slide.
int Connection::getSegmentOrientation(int index) const {
    if (index <= 0 || index >= m_count - 2) {
        return 0;
    }
    const Point before = m_points[index - 1];
    const Point a = m_points[index];
    const Point b = m_points[index + 1];
    const Point after = m_points[index + 2];
    // A slide carries both points across; a neighbour lying along the slide
    // would be left slanted, and the reader would square it otherwise. A
    // route into a pin facing up 16 units beside the start turns twice on
    // one point: that segment of no length lies between two upright runs and
    // slides up and down.
    const auto upright = [](Point p, Point q) { return p.x == q.x && p.y != q.y; };
    // Both tests are false for two equal points, so a neighbour of no length does not block a
    // slide.
    const auto level = [](Point p, Point q) { return p.y == q.y && p.x != q.x; };
    const bool acrossX = !upright(before, a) && !upright(b, after);
    const bool acrossY = !level(before, a) && !level(b, after);
    if (upright(a, b)) {
        return acrossX ? 1 : 0;
    }
    if (level(a, b)) {
        return acrossY ? 2 : 0;
    }
    if (a == b) {
        return acrossX ? 1 : acrossY ? 2 : 0;
    }
    return 0;
}

bool Connection::touchesInstance(const BlockInstance* instance) const {
    return m_port1->getInstance() == instance || m_port2->getInstance() == instance;
}

bool Connection::sharesPort(const Connection& other) const {
    return other.hasPort(m_port1) || other.hasPort(m_port2);
}

// Checking the points is enough, because a straight segment between two points inside a rectangle
// stays inside it. Points on the edge count as inside.
bool Connection::isInsideRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    for (int i = 0; i < m_count; ++i) {
        const Point& p = m_points[i];
        if (p.x < left || p.x > right || p.y < top || p.y > bottom) {
            return false;
        }
    }
    return true;
}

// Finds where two wires from a common port part. Both are walked from that port, backwards for a
// wire that has it as its second port, until their points differ. Returns false without a common
// port, and also when one list ends before a difference is found, as with identical routes.
bool Connection::findJunction(const Connection& other, Point& point) const {
    int i = 0;
    int j = 0;
    int stepI = 1;
    int stepJ = 1;
    if (m_port1 == other.m_port1) {
        i = 1;
        j = 1;
    } else if (m_port1 == other.m_port2) {
        i = 1;
        j = other.m_count - 2;
        stepJ = -1;
    } else if (m_port2 == other.m_port1) {
        i = m_count - 2;
        stepI = -1;
        j = 1;
    } else if (m_port2 == other.m_port2) {
        i = m_count - 2;
        stepI = -1;
        j = other.m_count - 2;
        stepJ = -1;
    } else {
        return false;
    }
    // The previous point of each walk is the last one both share; it always
    // lies inside the list because the walk starts next to an end.
    auto inside = [](int index, int count) { return index >= 0 && index < count; };
    while (inside(i, m_count) && inside(j, other.m_count) && inside(i - stepI, m_count) &&
           inside(j - stepJ, other.m_count)) {
        const Point& mine = m_points[i];
        const Point& theirs = other.m_points[j];
        if (mine == theirs) {
            i += stepI;
            j += stepJ;
            continue;
        }
        const Point& myPrevious = m_points[i - stepI];
        const Point& theirPrevious = other.m_points[j - stepJ];
        // On a level or upright segment one of the two differences is 0, so the sum is the signed
        // length: its sign gives the direction and its size the length.
        const int64_t mySum = int64_t{mine.x} - myPrevious.x + int64_t{mine.y} - myPrevious.y;
        const int64_t theirSum = int64_t{theirs.x} - theirPrevious.x + int64_t{theirs.y} - theirPrevious.y;
        if ((mySum < 0 && theirSum > 0) || (mySum > 0 && theirSum < 0)) {
            // The wires leave the last common point in opposite directions, so they part right
            // there.
            point = myPrevious;
            return true;
        }
        const int64_t myLength = mySum < 0 ? -mySum : mySum;
        const int64_t theirLength = theirSum < 0 ? -theirSum : theirSum;
        // On the same line the shorter wire turns off first, so its corner is the junction: from
        // (0, 0), corners at (50, 0) and (80, 0) give (50, 0).
        if (myLength > theirLength) {
            point = theirs;
            return true;
        }
        if (myLength < theirLength) {
            point = mine;
            return true;
        }
        return false;
    }
    return false;
}

// The ports come first because the wire's ends lie on them and would otherwise hide them. Only a
// hit on the wire updates `m_hitSegment`; after a port or label hit it still holds the earlier
// value.
SchematicElement* Connection::hitTest(int32_t x, int32_t y) {
    if (SchematicElement* hit = m_port1->hitTest(x, y)) {
        return hit;
    }
    if (SchematicElement* hit = m_port2->hitTest(x, y)) {
        return hit;
    }
    for (int i = 0; i + 1 < m_count; ++i) {
        const Point& a = m_points[i];
        const Point& b = m_points[i + 1];
        bool hit = false;
        // The click may lie up to 5 units to either side of the segment. One of no length falls to
        // the branch below, and at a corner the earlier segment wins.
        if (a.x != b.x && a.y == b.y) {
            hit = x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && std::abs(int64_t{y} - a.y) < 6;
        } else if (a.x == b.x) {
            hit = y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y) && std::abs(int64_t{x} - a.x) < 6;
        }
        if (hit) {
            m_hitSegment = i;
            return this;
        }
    }
    return m_label->hitTest(x, y);
}

void Connection::drawPolyline(const Points& points, int count, Canvas& canvas,
                              const SchematicDrawParams& params) {
    // The clamp below keeps a count larger than the array from reading past its end.
    if (count <= 0) {
        return;
    }
    count = std::min(count, maxPoints);
    canvas.moveTo(params.toScreenX(points[0].x), params.toScreenY(points[0].y));
    for (int i = 1; i < count; ++i) {
        canvas.lineTo(params.toScreenX(points[i].x), params.toScreenY(points[i].y));
    }
}

void Connection::draw(Canvas& canvas, const SchematicDrawParams& params) {
    const double u = params.unitScale;
    // Highlight and selection show only on screen; other output gets a black line of single width.
    canvas.setPenColor(m_highlighted && params.onScreen ? schematicBlue : schematicBlack);
    canvas.setPenWidth(truncateToInt((m_selected && params.onScreen ? 3.0 : 1.0) * u));
    drawPolyline(m_points, m_count, canvas, params);

    if ((!params.showSignalNames && !params.showValues) || m_count < 2) {
        m_label->setVisible(false);
        return;
    }

    // The label stands on the first horizontal segment, or on the last
    // segment when the route has none.
    int segment = m_count - 2;
    for (int i = 0; i + 1 < m_count; ++i) {
        if (m_points[i].y == m_points[i + 1].y) {
            segment = i;
            break;
        }
    }
    const Point& a = m_points[segment];
    const Point& b = m_points[segment + 1];
    // The label's middle. clearStart() below may raise it, and the value text drawn afterwards
    // starts from the raised position.
    int32_t anchorX = saturateToInt((int64_t{a.x} + b.x) / 2);
    const int32_t anchorY = saturateToInt((int64_t{a.y} + b.y) / 2);
    // On the first segment the text must clear the port it starts at.
    auto clearStart = [&](int32_t textWidth) {
        if (segment == 0 && m_count > 2) {
            // Text centred on the anchor begins at least 2 units right of the start. With the
            // start at 0, the middle at 20 and a width of 60, the anchor moves to 32. A straight
            // wire of two points keeps its middle.
            anchorX = saturateToInt(std::max<int64_t>(anchorX, int64_t{textWidth / 2} + m_points[0].x + 2));
        }
    };

    if (params.showSignalNames && !m_nameHidden) {
        canvas.setFontHeight(-params.signalTextHeight);
        clearStart(canvas.textExtent(m_name).cx);
        m_label->setPosition(anchorX, anchorY);
        m_label->setVisible(true);
        m_label->setDir(Position::Up);
        m_label->setHeight(params.signalTextHeight);
        m_label->setName(m_name);
        m_label->draw(canvas, params);
    } else {
        m_label->setVisible(false);
    }

    if (params.showValues && !m_valueHidden) {
        canvas.setFontHeight(truncateToInt(-static_cast<double>(params.valueTextHeight) * u));
        const Size extent = canvas.textExtent(m_valueText);
        clearStart(extent.cx);
        const int32_t sx = params.toScreenX(anchorX);
        const int32_t sy = params.toScreenY(anchorY);
        canvas.setFontColor(schematicBlack);
        // The value leaves the space above the wire to the name whenever names are shown, even if
        // this connection's own name is hidden.
        const int32_t top = params.showSignalNames ? sy : saturateToInt(int64_t{sy} - extent.cy - 2);
        canvas.textOut(saturateToInt(int64_t{sx} - extent.cx / 2), top, m_valueText);
    }
}

void Connection::drawToPoint(const PortInstance& port, int32_t x, int32_t y, Canvas& canvas,
                             const SchematicDrawParams& params) {
    // A loose end has no side and no stub, so the wire may turn right at it. For a port at (0, 0)
    // facing right, the point (100, 40) gives one corner at (100, 0), while (-50, 40) gives (16,
    // 0) and (16, 40).
    Points points{};
    const int n = routeWire(points, port.getConnectionX(), port.getConnectionY(), port.getDir(), x, y,
                            Position::Free, 16, 0);
    canvas.setPenColor(schematicBlack);
    canvas.setPenWidth(truncateToInt(params.unitScale));
    drawPolyline(points, n, canvas, params);
}

void Connection::drawBetweenPorts(const PortInstance& port1, const PortInstance& port2, Canvas& canvas,
                                  const SchematicDrawParams& params) {
    Points points{};
    // Uses the same stubs as followEnds(), so the line drawn here matches the route a fresh
    // connection between these ports gets.
    const int n = routeWire(points, port1.getConnectionX(), port1.getConnectionY(), port1.getDir(),
                            port2.getConnectionX(), port2.getConnectionY(), port2.getDir(), 16, 16);
    canvas.setPenColor(schematicBlack);
    canvas.setPenWidth(truncateToInt(params.unitScale));
    drawPolyline(points, n, canvas, params);
}

void Connection::writeXml(std::ostream& out, const std::string& indent) const {
    out << indent << "<connection name=\"" << xmlEscape(m_name) << "\" port1=\""
        << xmlEscape(SchematicTranslator::portReference(m_port1->getInstanceName(), m_port1->getName()))
        << "\" port2=\""
        << xmlEscape(SchematicTranslator::portReference(m_port2->getInstanceName(), m_port2->getName()))
        << "\">\n";
    // Every snapshot writes every point: the digits without the stream's number formatting.
    char digits[2][16];
    for (int i = 0; i < m_count; ++i) {
        // A 32-bit number needs at most 11 characters with its sign, so 16 always suffice and the
        // error code need not be checked. to_chars writes no terminating zero, hence the explicit
        // lengths below.
        const std::to_chars_result x = std::to_chars(std::begin(digits[0]), std::end(digits[0]), m_points[i].x);
        const std::to_chars_result y = std::to_chars(std::begin(digits[1]), std::end(digits[1]), m_points[i].y);
        out << indent << "   <point x=\"" << std::string_view(digits[0], std::size_t(x.ptr - digits[0]))
            << "\" y=\"" << std::string_view(digits[1], std::size_t(y.ptr - digits[1])) << "\"/>\n";
    }
    out << indent << "</connection>\n";
}
