// The graphics that symbols and frames are drawn from.

#include "library/Graphic.h"

#include "foundation/Colours.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "library/Metafile.h"
#include "platform/MetafilePicture.h"
#include "platform/ScratchCanvas.h"
#include "platform/ScreenDpi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace {

// Reads drawing primitives from `graphic` XML elements, paints them on a canvas and writes them
// back as XML. Graphic::fromXml picks the class, whose constructor reads its own geometry, and
// readCommon then adds line and fill. Painting sets up pen and brush from those values and the
// overrides in DrawParams, then maps stored units to screen coordinates. Sums on stored
// coordinates are formed in 64 bits or in double before they are cut to int, so extreme values do
// not wrap around. Arcs and polygons can hold fractions between beginResize and endResize, and
// setBounds rebuilds their points from these.
constexpr Color defaultFillColor = 0xFFFFFF;

// The sum is formed in 64 bits and then saturated, so add(2147483647, 1) stays 2147483647 instead
// of turning negative. The second operand is 64-bit so that callers can pass a negated int32_t,
// whose smallest value has no 32-bit negative.
int32_t add(int32_t a, int64_t b) {
    return saturateToInt(int64_t{a} + b);
}

/// The canvas font height for a character height: negative, without overflow.
int32_t characterHeight(int32_t height) {
    return saturateToInt(-int64_t{height});
}

/// One past a mapped coordinate: the canvas leaves out the right and bottom edge.
int32_t plusOne(int32_t value) {
    return add(value, 1);
}

std::string colorText(Color color) {
    return toHexText(static_cast<int32_t>(color));
}

/// A fraction of a side, 0 on an empty side so that the point stays on the box.
float fraction(int64_t offset, int64_t side) {
    // Divides in double and narrows afterwards: offset 25 on a side of 100 gives 0.25. The result
    // is not clamped, so a point outside the box gives a value below 0 or above 1. On a reversed
    // box the two negative signs cancel.
    return side == 0 ? 0.0f : static_cast<float>(static_cast<double>(offset) / static_cast<double>(side));
}

// GLine's XML constructor tests for "dot" and "dash" and takes anything else as solid, so a change
// to either of those words must be made in both places.
const char* styleWord(LineStyle style) {
    switch (style) {
    case LineStyle::Dash:
        return "dash";
    case LineStyle::Dot:
        return "dot";
    default:
        return "solid";
    }
}

PenStyle penStyleOf(LineStyle style) {
    switch (style) {
    case LineStyle::Dash:
        return PenStyle::Dash;
    case LineStyle::Dot:
        return PenStyle::Dot;
    default:
        return PenStyle::Solid;
    }
}

} // namespace

// ---- Graphic ----

std::unique_ptr<Graphic> Graphic::fromXml(const XmlElement& element) {
    const std::string kind = element.getValue("@class");
    std::unique_ptr<Graphic> graphic;
    if (kind == "line") {
        graphic = std::make_unique<GLine>(element);
    } else if (kind == "circle") {
        graphic = std::make_unique<GCircle>(element);
    } else if (kind == "ellipse") {
        graphic = std::make_unique<GEllipse>(element);
    } else if (kind == "arc") {
        graphic = std::make_unique<GArc>(element);
    } else if (kind == "rect") {
        graphic = std::make_unique<GRect>(element);
    } else if (kind == "polygon") {
        graphic = std::make_unique<GPolygon>(element);
    } else if (kind == "text") {
        graphic = std::make_unique<GText>(element);
    } else if (kind == "meta") {
        graphic = std::make_unique<GMeta>(element);
    } else {
        // Leaves before readCommon, which would otherwise be called on a null pointer. Callers
        // must check for null.
        return nullptr;
    }
    // The constructors read their own geometry and leave the shared children alone. A graphic
    // built directly from an element therefore keeps the default line and fill until this step
    // runs.
    graphic->readCommon(element);
    return graphic;
}

// The width is stored as given; the minimum of 1 is enforced in readCommon, not here.
void Graphic::setLine(Color color, int32_t width) {
    m_lineColor = color;
    m_lineWidth = width;
}

void Graphic::setFill(bool fill, Color color) {
    m_fill = fill;
    m_fillColor = color;
}

void Graphic::readCommon(const XmlElement& element) {
    // Without a `fill` child the member defaults stay. With one, a missing `fill` attribute means
    // filled and a missing colour means white.
    if (const XmlElement* fill = element.getChildElement("fill")) {
        const std::string color = fill->getValue("@color");
        setFill(fill->getBool("@fill", true),
                color.empty() ? defaultFillColor : static_cast<Color>(parseHex(color)));
    }
    if (const XmlElement* line = element.getChildElement("line")) {
        const std::string color = line->getValue("@color");
        // A missing colour means 0, and a width of 0 or less is raised to 1.
        setLine(color.empty() ? 0 : static_cast<Color>(parseHex(color)), std::max(1, line->getInt("@width")));
    }
}

// `open` tells whether the start tag still lacks its ">". The first child written closes the tag
// and clears the flag, so the second child does not close it again. A graphic with default values
// ends in "/>"; one with line width 2 gets ">", the `line` child and then "</graphic>".
void Graphic::writeCommon(std::ostream& out, const std::string& indent, bool open) const {
    // The values left out here must match the member initialisers in Graphic, because a reader
    // that finds no child keeps those. If one default changes, the other must follow, or saved
    // graphics come back with different colours.
    if (!m_fill || m_fillColor != defaultFillColor) {
        if (open) {
            out << ">\n";
            open = false;
        }
        out << indent << "   <fill fill=\"" << xmlBool(m_fill) << "\" color=\"" << colorText(m_fillColor)
            << "\"/>\n";
    }
    if (m_lineColor != 0 || m_lineWidth != 1) {
        if (open) {
            out << ">\n";
            open = false;
        }
        out << indent << "   <line width=\"" << m_lineWidth << "\" color=\"" << colorText(m_lineColor)
            << "\"/>\n";
    }
    if (open) {
        out << "/>\n";
    } else {
        out << indent << "</graphic>\n";
    }
}

// An override needs two consents: the graphic must be overridable and the parameters must ask for
// it. GText takes its font colour from here too.
Color Graphic::effectiveLineColor(const DrawParams& params) const {
    return m_overridable && params.overrideLineColor ? params.lineColor : m_lineColor;
}

// The chosen width is scaled and cut to a whole number: width 3 at unitScale 1.5 gives 4.5 and is
// set as 4. The pen style is not touched, so whoever changes it must set it back.
void Graphic::preparePen(Canvas& canvas, const DrawParams& params) const {
    const int32_t width = m_overridable && params.overridePenWidth ? params.penWidth : m_lineWidth;
    canvas.setPenWidth(truncateToInt(static_cast<double>(params.unitScale) * width));
    canvas.setPenColor(effectiveLineColor(params));
}

void Graphic::prepareBrush(Canvas& canvas, const DrawParams& params) const {
    if (m_fill) {
        canvas.setBrushStyle(BrushStyle::Solid);
        // The colour override is looked at only for a filled graphic, so it cannot turn an
        // unfilled one into a filled one.
        canvas.setBrushColor(m_overridable && params.overrideFillColor ? params.fillColor : m_fillColor);
    } else {
        canvas.setBrushStyle(BrushStyle::Clear);
    }
}

// ---- GLine ----

GLine::GLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}

GLine::GLine(const XmlElement& element)
    : m_x1(element.getInt("@x1")), m_y1(element.getInt("@y1")), m_x2(element.getInt("@x2")),
      m_y2(element.getInt("@y2")), m_arrowStart(element.getBool("@arrowStart", false)),
      m_arrowEnd(element.getBool("@arrowEnd", false)) {
    const std::string style = element.getValue("@style");
    // An unknown or missing style falls back to solid.
    m_style = style == "dot" ? LineStyle::Dot : style == "dash" ? LineStyle::Dash : LineStyle::Solid;
}

void GLine::paint(Canvas& canvas, const DrawParams& params) const {
    preparePen(canvas, params);
    canvas.setPenStyle(penStyleOf(m_style));
    const int32_t x1 = params.mapX(m_x1), y1 = params.mapY(m_y1);
    const int32_t x2 = params.mapX(m_x2), y2 = params.mapY(m_y2);
    canvas.moveTo(x1, y1);
    canvas.lineTo(x2, y2);
    // Sets the end point itself, so that the line reaches (x2, y2) even where lineTo stops one
    // pixel short. A line whose ends coincide still leaves a dot.
    canvas.setPixel(x2, y2, canvas.getPenColor());
    // Back to solid before the heads are drawn, so that their outlines are not dashed. Later
    // graphics rely on this as well, since preparePen sets no style.
    canvas.setPenStyle(PenStyle::Solid);
    if (m_arrowStart) {
        paintHead(canvas, params, true);
    }
    if (m_arrowEnd) {
        paintHead(canvas, params, false);
    }
}

// Builds a triangle from the unit vector (ux, uy) along the line and its normal (nx, ny). For the
// end head of (10, 50)-(110, 50), u is (1, 0) and n is (0, 1). Going back 6 and sideways 2 from
// the tip gives the corners (104, 52) and (104, 48).
void GLine::paintHead(Canvas& canvas, const DrawParams& params, bool atStart) const {
    // The differences are taken in double because those of two distant 32-bit coordinates can
    // overflow an int.
    const double dx = double(m_x2) - m_x1;
    const double dy = double(m_y2) - m_y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) {
        return; // both ends coincide: the line has no direction to point along
    }
    const double ux = dx / length, uy = dy / length;
    const double nx = -uy, ny = ux;
    const double tipX = atStart ? m_x1 : m_x2;
    const double tipY = atStart ? m_y1 : m_y2;
    // The vector runs from start to end, so the base of the start head lies forward along it and
    // that of the end head lies backward.
    const double back = atStart ? 6 : -6;
    // A corner gets the reference rule as a real, is cut to a whole unit, then mapped.
    const auto corner = [&](double side) {
        double cx = tipX + back * ux + side * nx;
        double cy = tipY + back * uy + side * ny;
        // A negative corner counts from the far edge: a tip at x = -1 with its base at -7 gives 93
        // on a width of 100. The rule is applied by hand because the corner is still a real
        // number; toScreenX then maps without applying it again.
        if (cx < 0) {
            cx += params.width;
        }
        if (cy < 0) {
            cy += params.height;
        }
        return Point{params.toScreenX(truncateToInt(cx)), params.toScreenY(truncateToInt(cy))};
    };
    // The tip goes through the same mapping as the line's ends in paint, so it falls exactly on
    // the drawn end point.
    const Point tip =
        atStart ? Point{params.mapX(m_x1), params.mapY(m_y1)} : Point{params.mapX(m_x2), params.mapY(m_y2)};
    const std::array<Point, 4> head = {tip, corner(2), corner(-2), tip};
    // The head is filled with the colour preparePen has set, so it follows a line colour override.
    // The brush stays solid afterwards; graphics that need another one set it in prepareBrush.
    canvas.setBrushColor(canvas.getPenColor());
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.polygon(head);
}

void GLine::writeXml(std::ostream& out, const std::string& indent) const {
    out << indent << "<graphic class=\"line\"";
    writeXmlAttribute(out, "x1", m_x1);
    writeXmlAttribute(out, "y1", m_y1);
    writeXmlAttribute(out, "x2", m_x2);
    writeXmlAttribute(out, "y2", m_y2);
    if (m_arrowStart) {
        out << " arrowStart=\"true\"";
    }
    if (m_arrowEnd) {
        out << " arrowEnd=\"true\"";
    }
    // The style is written even when it is solid, whereas the arrow attributes appear only when
    // set.
    out << " style=\"" << styleWord(m_style) << '"';
    writeCommon(out, indent, true);
}

Rect GLine::getBounds() const {
    return {std::min(m_x1, m_x2), std::min(m_y1, m_y2), std::max(m_x1, m_x2), std::max(m_y1, m_y2)};
}

void GLine::move(int32_t dx, int32_t dy) {
    m_x1 = add(m_x1, dx);
    m_y1 = add(m_y1, dy);
    m_x2 = add(m_x2, dx);
    m_y2 = add(m_y2, dy);
}

// The two axes are decided separately, which keeps the slope. Fitting (10, 40)-(30, 20) into (0,
// 0, 100, 50) gives (0, 50)-(100, 0), so the line still rises to the right. For a vertical line
// both ends equal the left bound, and the first end takes the left side.
void GLine::setBounds(const Rect& box) {
    // Taken before any coordinate changes, because getBounds reads the fields assigned below.
    const Rect bounds = getBounds();
    if (m_x1 == bounds.left) {
        m_x1 = box.left;
        m_x2 = box.right;
    } else {
        m_x1 = box.right;
        m_x2 = box.left;
    }
    if (m_y1 == bounds.top) {
        m_y1 = box.top;
        m_y2 = box.bottom;
    } else {
        m_y1 = box.bottom;
        m_y2 = box.top;
    }
}

// ---- GCircle ----

GCircle::GCircle(const XmlElement& element)
    : m_x(element.getInt("@x")), m_y(element.getInt("@y")), m_r(element.getInt("@r")) {}

void GCircle::paint(Canvas& canvas, const DrawParams& params) const {
    preparePen(canvas, params);
    prepareBrush(canvas, params);
    // The reference rule is applied to the centre alone, and the radius is added afterwards. With
    // centre 5 and radius 10 the left edge is -5 and must stay there, not be counted from the
    // right edge. 64 bits keep the sums from overflowing.
    const int64_t cx = params.referenceX(m_x);
    const int64_t cy = params.referenceY(m_y);
    canvas.ellipse(params.toScreenX(cx - m_r), params.toScreenY(cy - m_r),
                   plusOne(params.toScreenX(cx + m_r)), plusOne(params.toScreenY(cy + m_r)));
}

void GCircle::writeXml(std::ostream& out, const std::string& indent) const {
    out << indent << "<graphic class=\"circle\"";
    writeXmlAttribute(out, "x", m_x);
    writeXmlAttribute(out, "y", m_y);
    writeXmlAttribute(out, "r", m_r);
    writeCommon(out, indent, true);
}

Rect GCircle::getBounds() const {
    // The radius is widened before it is negated, since the smallest int has no positive
    // counterpart. Centre (20, 30) with radius 5 gives (15, 25, 25, 35).
    return {add(m_x, -int64_t{m_r}), add(m_y, -int64_t{m_r}), add(m_x, m_r), add(m_y, m_r)};
}

void GCircle::move(int32_t dx, int32_t dy) {
    m_x = add(m_x, dx);
    m_y = add(m_y, dy);
}

void GCircle::setBounds(const Rect& box) {
    const int64_t w = int64_t{box.right} - box.left;
    const int64_t h = int64_t{box.bottom} - box.top;
    // The box (10, 10, 50, 31) has sides 40 and 21, so the radius is 21 / 2 = 10 and the centre
    // becomes (20, 20). A reversed box would give a negative radius and is held at 0. The radius
    // must be set first because the centre is derived from it.
    m_r = saturateToInt(std::max<int64_t>(0, std::min(w, h) / 2));
    m_x = add(box.left, m_r);
    m_y = add(box.top, m_r);
}

// ---- Box graphics ----

GBoxGraphic::GBoxGraphic(const XmlElement& element)
    : m_x1(element.getInt("@x1")), m_y1(element.getInt("@y1")), m_x2(element.getInt("@x2")),
      m_y2(element.getInt("@y2")) {}

Rect GBoxGraphic::getBounds() const {
    return {m_x1, m_y1, m_x2, m_y2};
}

void GBoxGraphic::move(int32_t dx, int32_t dy) {
    m_x1 = add(m_x1, dx);
    m_y1 = add(m_y1, dy);
    m_x2 = add(m_x2, dx);
    m_y2 = add(m_y2, dy);
}

// The corners are taken over unsorted, so a reversed box stays reversed.
void GBoxGraphic::setBounds(const Rect& box) {
    m_x1 = box.left;
    m_y1 = box.top;
    m_x2 = box.right;
    m_y2 = box.bottom;
}

Rect GBoxGraphic::screenBox(const DrawParams& params) const {
    // Each corner follows the reference rule separately, so a box can be tied to both edges: x1 =
    // 10 and x2 = -10 on a width of 200 span 10 to 190. The extra one is added after mapping and
    // so stays one screen unit at any scale.
    return {params.mapX(m_x1), params.mapY(m_y1), plusOne(params.mapX(m_x2)), plusOne(params.mapY(m_y2))};
}

// The caller must finish the tag. GArc appends further attributes first, GMeta writes its own ">",
// and writeCommon closes it for the others.
void GBoxGraphic::writeStart(std::ostream& out, const std::string& indent, const char* name) const {
    out << indent << "<graphic class=\"" << name << '"';
    writeXmlAttribute(out, "x1", m_x1);
    writeXmlAttribute(out, "y1", m_y1);
    writeXmlAttribute(out, "x2", m_x2);
    writeXmlAttribute(out, "y2", m_y2);
}

void GEllipse::paint(Canvas& canvas, const DrawParams& params) const {
    preparePen(canvas, params);
    prepareBrush(canvas, params);
    const Rect box = screenBox(params);
    canvas.ellipse(box.left, box.top, box.right, box.bottom);
}

void GEllipse::writeXml(std::ostream& out, const std::string& indent) const {
    writeStart(out, indent, "ellipse");
    writeCommon(out, indent, true);
}

void GRect::paint(Canvas& canvas, const DrawParams& params) const {
    preparePen(canvas, params);
    prepareBrush(canvas, params);
    const Rect box = screenBox(params);
    canvas.rectangle(box.left, box.top, box.right, box.bottom);
}

void GRect::writeXml(std::ostream& out, const std::string& indent) const {
    writeStart(out, indent, "rect");
    writeCommon(out, indent, true);
}

// ---- GArc ----

GArc::GArc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4)
    : GBoxGraphic(x1, y1, x2, y2), m_x3(x3), m_y3(y3), m_x4(x4), m_y4(y4) {}

GArc::GArc(const XmlElement& element)
    : GBoxGraphic(element), m_x3(element.getInt("@x3")), m_y3(element.getInt("@y3")),
      m_x4(element.getInt("@x4")), m_y4(element.getInt("@y4")) {}

void GArc::paint(Canvas& canvas, const DrawParams& params) const {
    preparePen(canvas, params);
    prepareBrush(canvas, params);
    // The two ray points get no plusOne: they give directions, not an edge that the canvas leaves
    // out.
    canvas.arc(params.toScreenX(m_x1), params.toScreenY(m_y1), plusOne(params.toScreenX(m_x2)),
               plusOne(params.toScreenY(m_y2)), params.toScreenX(m_x3), params.toScreenY(m_y3),
               params.toScreenX(m_x4), params.toScreenY(m_y4));
}

void GArc::writeXml(std::ostream& out, const std::string& indent) const {
    writeStart(out, indent, "arc");
    writeXmlAttribute(out, "x3", m_x3);
    writeXmlAttribute(out, "y3", m_y3);
    writeXmlAttribute(out, "x4", m_x4);
    writeXmlAttribute(out, "y4", m_y4);
    writeCommon(out, indent, true);
}

void GArc::move(int32_t dx, int32_t dy) {
    // The box and the ray points must shift together, or the points would lie at other fractions
    // of the box and the arc would change its shape.
    GBoxGraphic::move(dx, dy);
    m_x3 = add(m_x3, dx);
    m_y3 = add(m_y3, dy);
    m_x4 = add(m_x4, dx);
    m_y4 = add(m_y4, dy);
}

// In the box (0, 0, 100, 50) the point (100, 25) gives 1 and 0.5. The differences are taken in 64
// bits because a box may span more than an int can hold.
std::array<float, 4> GArc::fractions() const {
    const int64_t w = int64_t{m_x2} - m_x1;
    const int64_t h = int64_t{m_y2} - m_y1;
    return {fraction(int64_t{m_x3} - m_x1, w), fraction(int64_t{m_y3} - m_y1, h),
            fraction(int64_t{m_x4} - m_x1, w), fraction(int64_t{m_y4} - m_y1, h)};
}

// Calling this again before endResize replaces the stored fractions with those of the current
// geometry.
void GArc::beginResize() {
    m_fractions = fractions();
}

// Until this is called, setBounds keeps using the stored fractions, even if the points have been
// changed in the meantime.
void GArc::endResize() {
    m_fractions.reset();
}

void GArc::setBounds(const Rect& box) {
    // Must come before the box is replaced, since fractions() measures the points against the
    // current box.
    const std::array<float, 4> f = m_fractions ? *m_fractions : fractions();
    GBoxGraphic::setBounds(box);
    const double w = double(box.right) - box.left;
    const double h = double(box.bottom) - box.top;
    // Adding 0.5 before the floor rounds to the nearest unit, with halves going up: fraction 0.5
    // of a width of 21 is 10.5 and becomes 11. With the floor, negative products round in the same
    // direction.
    m_x3 = add(box.left, floorToInt(w * f[0] + 0.5));
    m_y3 = add(box.top, floorToInt(h * f[1] + 0.5));
    m_x4 = add(box.left, floorToInt(w * f[2] + 0.5));
    m_y4 = add(box.top, floorToInt(h * f[3] + 0.5));
}

// ---- GPolygon ----

GPolygon::GPolygon(const XmlElement& element) {
    // Points past the twelfth are dropped, so reading stops there.
    for (const auto& child : element.children()) {
        // Text nodes are passed over, as are `fill` and `line`, which are children of the same
        // element and are read later by readCommon.
        const XmlElement* point = child->asElement();
        if (point == nullptr || point->getName() != "point") {
            continue;
        }
        if (m_count == maxPoints) {
            break;
        }
        addPoint(point->getInt("@x"), point->getInt("@y"));
    }
}

void GPolygon::addPoint(int32_t x, int32_t y) {
    if (m_count < maxPoints) {
        m_points[static_cast<std::size_t>(m_count++)] = {x, y};
    }
}

void GPolygon::paint(Canvas& canvas, const DrawParams& params) const {
    // Returns before pen and brush are touched.
    if (m_count == 0) {
        return;
    }
    preparePen(canvas, params);
    prepareBrush(canvas, params);
    std::array<Point, maxPoints> mapped;
    for (int32_t i = 0; i < m_count; ++i) {
        const Point& p = m_points[static_cast<std::size_t>(i)];
        mapped[static_cast<std::size_t>(i)] = {params.mapX(p.x), params.mapY(p.y)};
    }
    // Only the first m_count entries have been filled, so the span must leave out the rest of the
    // array.
    canvas.polygon(std::span<const Point>(mapped.data(), static_cast<std::size_t>(m_count)));
}

void GPolygon::writeXml(std::ostream& out, const std::string& indent) const {
    out << indent << "<graphic class=\"polygon\">\n";
    for (int32_t i = 0; i < m_count; ++i) {
        const Point& p = m_points[static_cast<std::size_t>(i)];
        out << indent << "   <point";
        writeXmlAttribute(out, "x", p.x);
        writeXmlAttribute(out, "y", p.y);
        out << "/>\n";
    }
    // The start tag was closed above, so the element ends in "</graphic>" even without points or
    // children.
    writeCommon(out, indent, false);
}

Rect GPolygon::getBounds() const {
    // Starting from the opposite extremes lets the first point set all four sides.
    Rect bounds{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (int32_t i = 0; i < m_count; ++i) {
        const Point& p = m_points[static_cast<std::size_t>(i)];
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    return bounds;
}

void GPolygon::move(int32_t dx, int32_t dy) {
    for (int32_t i = 0; i < m_count; ++i) {
        Point& p = m_points[static_cast<std::size_t>(i)];
        p = {add(p.x, dx), add(p.y, dy)};
    }
}

// The points (0, 0), (10, 0) and (10, 20) give (0, 0), (1, 0) and (1, 1). When all points share
// one x, the width is 0 and every x fraction is 0.
std::vector<std::array<float, 2>> GPolygon::fractions() const {
    std::vector<std::array<float, 2>> result;
    if (m_count == 0) {
        return result; // the inverted bounds of no point have no width to divide by
    }
    const Rect bounds = getBounds();
    const int64_t w = int64_t{bounds.right} - bounds.left;
    const int64_t h = int64_t{bounds.bottom} - bounds.top;
    for (int32_t i = 0; i < m_count; ++i) {
        const Point& p = m_points[static_cast<std::size_t>(i)];
        result.push_back({fraction(int64_t{p.x} - bounds.left, w), fraction(int64_t{p.y} - bounds.top, h)});
    }
    return result;
}

// Besides rounding, this guards against a collapse. Once a box of width 0 has put all points on
// one x, fractions taken afresh are all 0 and the shape stays flat; the stored ones bring it back
// when the box widens.
void GPolygon::beginResize() {
    m_fractions = fractions();
}

void GPolygon::endResize() {
    m_fractions.reset();
}

void GPolygon::setBounds(const Rect& box) {
    const std::vector<std::array<float, 2>> f = m_fractions ? *m_fractions : fractions();
    const double w = double(box.right) - box.left;
    const double h = double(box.bottom) - box.top;
    // A point added after beginResize has no stored fraction. The smaller count keeps the index
    // within the list and leaves such a point where it is.
    const std::size_t n = std::min(f.size(), static_cast<std::size_t>(m_count));
    for (std::size_t i = 0; i < n; ++i) {
        // The left or top edge is added before rounding: fraction 0.5 in a box starting at 10 with
        // width 21 gives 20.5 and becomes 21.
        m_points[i] = {floorToInt(box.left + f[i][0] * w + 0.5), floorToInt(box.top + f[i][1] * h + 0.5)};
    }
}

// ---- GText ----

GText::GText(int32_t x, int32_t y, int32_t height, std::string text, bool showAlways, std::string font)
    : m_x(x), m_y(y), m_height(height), m_text(std::move(text)), m_font(std::move(font)),
      m_showAlways(showAlways) {}

GText::GText(const XmlElement& element)
    : m_x(element.getInt("@x")), m_y(element.getInt("@y")), m_height(element.getInt("@height")),
      m_text(element.getValue("@s")), m_font(element.getValue("@font")),
      m_showAlways(element.getBool("@showalways", false)) {
    if (m_height == 0) {
        // Used when the height is missing or 0: the size is in points, 72 to the inch, so 12 at 96
        // dpi becomes 16. The product is formed in 64 bits before the division, which drops any
        // remainder.
        m_height = saturateToInt(int64_t{element.getInt("@size")} * ScreenDpi::get() / 72);
    }
    if (m_height == 0) {
        // Reached when neither attribute gives a height; the value matches the default of the
        // member.
        m_height = 10;
    }
    const std::string dir = element.getValue("@dir");
    m_dir = dir.empty() ? Position::Middle : positionFromWord(dir);
}

void GText::paint(Canvas& canvas, const DrawParams& params) const {
    // The smaller scale is used so that the text does not outgrow the tighter direction when the
    // two differ.
    const float scale = std::min(params.scaleX, params.scaleY);
    int32_t pixels = truncateToInt(static_cast<double>(m_height) * scale);
    // Height 10 at scale 0.85 gives 8 and is skipped unless the text is to show at any size.
    // Leaving here changes nothing on the canvas.
    if (pixels < 9 && !m_showAlways) {
        return;
    }
    // Only texts that show at any size get here with 7 or 8, and they are raised to 9. Smaller
    // ones keep their height.
    if (pixels == 7 || pixels == 8) {
        pixels = 9;
    }
    canvas.setFontHeight(characterHeight(pixels));
    // The name is saved because a text without a font of its own uses whatever the canvas holds.
    // Without the restore below it would inherit this one.
    const std::string savedFont = canvas.getFontName();
    if (!m_font.empty()) {
        canvas.setFontName(m_font);
    }
    canvas.setFontColor(effectiveLineColor(params));

    // Measured after font name and height are set, since the extent depends on both.
    const Size extent = canvas.textExtent(m_text);
    const int32_t sx = params.mapX(m_x);
    const int32_t sy = params.mapY(m_y);
    const double gap = 2.0 * params.unitScale;
    // Starts out centred on the anchor in both directions. Up and Down replace only the top, Left
    // and Right replace both values, and Middle keeps them.
    int32_t left = add(sx, -(extent.cx / 2));
    int32_t top = add(sy, -(extent.cy / 2));
    switch (m_dir) {
    case Position::Up:
        // The text ends one gap above the anchor: with sy = 100, a text height of 15 and a gap of
        // 2, the top is 83.
        top = truncateToInt(double(sy) - extent.cy - gap);
        break;
    case Position::Left:
        left = truncateToInt(double(sx) - extent.cx - gap);
        // Half the height is rounded up here: a height of 15 moves the text up by 8, where the
        // centred case moves it by 7.
        top = add(sy, -((int64_t{extent.cy} + 1) / 2));
        break;
    case Position::Right:
        left = truncateToInt(sx + gap);
        top = add(sy, -((int64_t{extent.cy} + 1) / 2));
        break;
    case Position::Down:
        top = truncateToInt(sy + gap);
        break;
    default:
        break;
    }
    canvas.textOut(left, top, m_text);
    if (isOverridable() && params.overridePenWidth && params.penWidth > 1) {
        canvas.textOut(add(left, 1), top, m_text); // the bold look of a highlighted text
    }
    if (!m_font.empty()) {
        canvas.setFontName(savedFont);
    }
}

void GText::writeXml(std::ostream& out, const std::string& indent) const {
    out << indent << "<graphic class=\"text\"";
    writeXmlAttribute(out, "x", m_x);
    writeXmlAttribute(out, "y", m_y);
    // The resolved height is written and `size` is not, so a text that was read with a point size
    // keeps the height computed from the screen resolution at loading.
    writeXmlAttribute(out, "height", m_height);
    writeXmlAttribute(out, "s", m_text);
    if (m_showAlways) {
        out << " showalways=\"true\"";
    }
    if (!m_font.empty()) {
        writeXmlAttribute(out, "font", m_font);
    }
    if (m_dir != Position::Middle) {
        out << " dir=\"" << positionName(m_dir) << '"';
    }
    writeCommon(out, indent, true);
}

Rect GText::getBounds() const {
    // Bounds are asked for without a canvas at hand, but the text's size depends on the font, so a
    // canvas is created for each call.
    const std::unique_ptr<Canvas> scratch = createScratchCanvas();
    if (!m_font.empty()) {
        scratch->setFontName(m_font);
    }
    scratch->setFontHeight(characterHeight(m_height));
    const Size extent = scratch->textExtent(m_text);
    const int32_t cx = extent.cx, cy = extent.cy;
    const int32_t hw = cx / 2, hh = cy / 2;
    const int32_t x = m_x, y = m_y;
    switch (m_dir) {
    case Position::Up:
        // The distance to the anchor is one unit. A text 40 wide and 15 high at (50, 100) gives
        // (30, 84, 70, 99).
        return {add(x, -hw), saturateToInt(int64_t{y} - cy - 1), add(x, hw), add(y, -1)};
    case Position::Left:
        // The half height is rounded down and both edges are shifted by one: with y = 100 and a
        // height of 15 they lie at 94 and 108.
        return {add(x, -cx), saturateToInt(int64_t{y} - hh + 1), x, saturateToInt(int64_t{y} + hh + 1)};
    case Position::Right:
        return {x, saturateToInt(int64_t{y} - hh + 1), add(x, cx), saturateToInt(int64_t{y} + hh + 1)};
    case Position::Down:
        return {add(x, -hw), add(y, 1), add(x, hw), saturateToInt(int64_t{y} + cy + 1)};
    default:
        return {add(x, -hw), saturateToInt(int64_t{y} - hh + 1), add(x, hw),
                saturateToInt(int64_t{y} + hh + 1)};
    }
}

void GText::move(int32_t dx, int32_t dy) {
    m_x = add(m_x, dx);
    m_y = add(m_y, dy);
}

// ---- GMeta ----

GMeta::GMeta(std::unique_ptr<MetafilePicture> picture, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    : GBoxGraphic(x1, y1, x2, y2), m_picture(std::move(picture)) {}

namespace {

/// The text of the element's first child node of any kind (an element child gives its name).
std::string firstChildText(const XmlElement& element) {
    const XmlNode* child = element.getChild("*", 0);
    return child ? child->getName() : std::string();
}

} // namespace

GMeta::GMeta(const XmlElement& element)
    : GBoxGraphic(element), m_picture(readMetafileHex(firstChildText(element))) {}

// Defined here because the header only declares MetafilePicture, and unique_ptr needs the complete
// type to delete it.
GMeta::~GMeta() = default;

void GMeta::paint(Canvas& canvas, const DrawParams& params) const {
    // The picture is dereferenced here, in writeXml and in getPicture, so a GMeta must be built
    // with one.
    canvas.stretchDraw(screenBox(params), *m_picture);
}

void GMeta::writeXml(std::ostream& out, const std::string& indent) const {
    writeStart(out, indent, "meta");
    // Closes the tag itself instead of calling writeCommon. Line and fill values that readCommon
    // may have stored are therefore dropped on saving.
    out << ">\n";
    writeMetafileHex(*m_picture, out);
    out << indent << "</graphic>\n";
}

// ---- Lists ----

Rect getGraphicsBounds(const std::vector<std::unique_ptr<Graphic>>& graphics) {
    // Without this an empty list would return the inverted starting values below.
    if (graphics.empty()) {
        return {0, 0, 0, 0};
    }
    Rect bounds{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (const std::unique_ptr<Graphic>& graphic : graphics) {
        // A polygon without points returns the same inverted extremes and so leaves the union
        // unchanged. A text is measured on its own scratch canvas, which makes this call costlier
        // for lists with many texts.
        const Rect r = graphic->getBounds();
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return bounds;
}
