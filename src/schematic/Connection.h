#pragma once
/// A wire between two port instances of a schematic, drawn as an orthogonal
/// polyline of at most eight points that the router lays out from the
/// directions of the two ports. The user may slide inner segments; routing
/// again keeps them as long as the route keeps its number of points.
///
/// The element name is the signal name, shown by the connection's own label.
/// The two port instances belong to block instances of the same schematic
/// and outlive the connection (the schematic deletes a connection with the
/// instances it touches); the label is owned here.
///
/// Router (`routeWire`): the start's direction turns the problem so that the
/// wire leaves towards +u, then the first fitting shape of a small table is
/// taken. Examples, start at (0, 0) facing right:
///
///     target (100, 0) facing left   -> (0,0) (100,0)
///     target (100, 40) facing left  -> (0,0) (50,0) (50,40) (100,40)
///     target (20, 40) facing left   -> (0,0) (16,0) (16,20) (4,20) (4,40) (20,40)
///     target (-40, 0) facing left   -> (0,0) (16,0) (16,16) (-56,16) (-56,0) (-40,0)
///
/// Every input gives a route of 2 to 6 points: a start facing none of up,
/// left, right and down leaves horizontally towards the target (up for the
/// upper corners), and a target direction without a shape counts as free.

#include "schematic/EditableText.h"
#include "schematic/SchematicElement.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class BlockInstance;
class PortInstance;
class XmlElement;

class Connection : public SchematicElement {
public:
    static constexpr int maxPoints = 8;
    using Points = std::array<Point, maxPoints>;

    /// Routes at once. Both ports must be non-null.
    Connection(std::string name, PortInstance* port1, PortInstance* port2);
    /// Reads the stored `point` children (at most 8), then routes: the stored
    /// points stay when the route still has as many points.
    Connection(const XmlElement& element, std::string name, PortInstance* port1, PortInstance* port2);
    ~Connection() override;

    PortInstance* getPort1() const { return m_port1; }
    PortInstance* getPort2() const { return m_port2; }
    int32_t getCount() const { return m_count; }
    int32_t getPointX(int i) const { return m_points[i].x; }
    int32_t getPointY(int i) const { return m_points[i].y; }
    Point getPoint(int i) const { return m_points[i]; }
    int32_t getHitSegment() const { return m_hitSegment; }
    EditableText& getLabel() const { return *m_label; }
    const std::string& getValueText() const { return m_valueText; }
    void setValueText(const std::string& text) { m_valueText = text; }

    void setNeedsRouting() { m_needsRouting = true; }
    bool getNeedsRouting() const { return m_needsRouting; }
    /// Lays the route out again when marked (see the class comment).
    void route();
    /// Moves every point; the whole selection moves together.
    void translate(int32_t dx, int32_t dy);
    /// Slides an inner segment to pass through (x, y) the way
    /// getSegmentOrientation says. The first and last segments never move.
    void moveSegment(int index, int32_t x, int32_t y);
    /// How the segment slides: 1 sideways (a vertical one takes x), 2 up and
    /// down (a horizontal one takes y), 0 not at all: the first and last
    /// segments, slanted ones, and any whose slide would slant a neighbour.
    /// A segment of no length slides across its neighbours.
    int getSegmentOrientation(int index) const;

    bool hasPort(const PortInstance* port) const { return port == m_port1 || port == m_port2; }
    bool touchesInstance(const BlockInstance* instance) const;
    /// The two connections have an end in common (they belong to one net).
    bool sharesPort(const Connection& other) const;
    /// Every used point lies inside, edges included.
    bool isInsideRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    /// Where two connections of one net part: walking both from their common
    /// end, the first point where they go different ways. False without a
    /// common end or when they never part.
    bool findJunction(const Connection& other, Point& point) const;

    /// A port instance (either end), then this connection when a segment is
    /// within 5 units (the segment's index goes to getHitSegment), then the label.
    SchematicElement* hitTest(int32_t x, int32_t y) override;
    /// The wire, its name label and its simulated value.
    void draw(Canvas& canvas, const SchematicDrawParams& params) override;

    /// <connection name port1="Inst.port" port2="Inst.port"> with one `point` line per used point.
    void writeXml(std::ostream& out, const std::string& indent) const;

    /// Lays out a wire from (x1, y1) leaving in dir1 to (x2, y2) arriving from
    /// the side dir2 (free for a bare point); stub1 and stub2 are the least
    /// runs out of the start and into the target. Returns the point count (2 to 6).
    static int routeWire(Points& out, int32_t x1, int32_t y1, Position dir1, int32_t x2, int32_t y2,
                         Position dir2, int32_t stub1, int32_t stub2);
    /// A route of `count` points made to follow its ends to `start` (leaving
    /// in dir1) and `end` (entered from dir2), as a wire follows its moved
    /// ports: routed afresh unless the user could have slid a segment of it,
    /// whose inner points then stay. Returns the new point count.
    static int followEnds(Points& points, int count, Point start, Position dir1, Point end, Position dir2);

    /// Editor previews while a wire is dragged, drawn black and thin.
    static void drawToPoint(const PortInstance& port, int32_t x, int32_t y, Canvas& canvas,
                            const SchematicDrawParams& params);
    static void drawBetweenPorts(const PortInstance& port1, const PortInstance& port2, Canvas& canvas,
                                 const SchematicDrawParams& params);
    static void drawPolyline(const Points& points, int count, Canvas& canvas,
                             const SchematicDrawParams& params);

private:
    /// Pulls the inner points next to the ends out to the stub length, so a
    /// kept route still leaves and enters its ports straight.
    static void pullStubs(Points& points, int count, Position dir1, Position dir2);

    Points m_points{};
    int32_t m_count = 0;
    PortInstance* m_port1;
    PortInstance* m_port2;
    bool m_needsRouting = true;
    int32_t m_hitSegment = 0;
    std::unique_ptr<EditableText> m_label;
    std::string m_valueText;
};
