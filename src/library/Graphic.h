#pragma once
/// The graphics a block's symbol and a schematic's frame are drawn from:
/// lines, circles, ellipses, arcs, rectangles, polygons, texts and metafile
/// pictures, with their `graphic` XML element, their painting through a
/// Canvas and their geometry (bounds, moving, fitting into a box).
///
/// The list that holds graphics owns them and keeps drawing order (the last
/// lies in front). Coordinates are signed 32-bit symbol units, origin at the
/// top-left, y downwards; a negative coordinate counts from the right or
/// bottom edge when painted (DrawParams). Colours are 0x00BBGGRR.
///
/// Arcs and polygons rebuild their points from fractions of the box they had
/// when a resize began, so that dragging a handle does not pile up rounding:
///
///     arc.beginResize();               // fractions of the current bounds
///     arc.setBounds({0, 0, 200, 100}); // any number of times
///     arc.endResize();

#include "library/DrawParams.h"
#include "library/Position.h"
#include "platform/Canvas.h"
#include "platform/Geometry.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MetafilePicture;
class XmlElement;

enum class LineStyle : int32_t { Solid = 0, Dash = 1, Dot = 2 };

class Graphic {
public:
    virtual ~Graphic() = default;
    Graphic(const Graphic&) = delete;
    Graphic& operator=(const Graphic&) = delete;

    /// A new graphic of the kind the `class` attribute names ("line", "circle",
    /// "ellipse", "arc", "rect", "polygon", "text", "meta", exactly), or null for
    /// any other class. A meta payload that is no picture raises its
    /// ApplicationException.
    static std::unique_ptr<Graphic> fromXml(const XmlElement& element);

    virtual void paint(Canvas& canvas, const DrawParams& params) const = 0;
    /// The `graphic` element; every line starts with `indent`.
    virtual void writeXml(std::ostream& out, const std::string& indent) const = 0;
    /// In stored symbol units, without the reference rule.
    virtual Rect getBounds() const = 0;
    virtual void move(int32_t dx, int32_t dy) = 0;
    /// Fits the graphic into the box (arcs and polygons: see the resize protocol).
    virtual void setBounds(const Rect& box) = 0;

    virtual void setOverridable(bool overridable) { m_overridable = overridable; }
    virtual void setLine(Color color, int32_t width);
    virtual void setFill(bool fill, Color color);

    Color getLineColor() const { return m_lineColor; }
    int32_t getLineWidth() const { return m_lineWidth; }
    bool getFill() const { return m_fill; }
    Color getFillColor() const { return m_fillColor; }
    bool isOverridable() const { return m_overridable; }

protected:
    Graphic() = default;

    /// The `fill` and `line` children when they differ from the defaults, then
    /// the end of the element: "/>" while the start tag is still open,
    /// otherwise the indent and "</graphic>".
    void writeCommon(std::ostream& out, const std::string& indent, bool open) const;
    /// Applies the `fill` and `line` children of a graphic element.
    void readCommon(const XmlElement& element);

    /// Pen width and colour after the overrides.
    void preparePen(Canvas& canvas, const DrawParams& params) const;
    /// Solid brush in the fill colour (after the override), or clear without fill.
    void prepareBrush(Canvas& canvas, const DrawParams& params) const;
    /// The line colour after the override.
    Color effectiveLineColor(const DrawParams& params) const;

private:
    Color m_lineColor = 0;
    int32_t m_lineWidth = 1;
    bool m_fill = true;
    Color m_fillColor = 0xFFFFFF;
    bool m_overridable = true;
};

/// A straight line, optionally with arrowheads 6 units long and 4 wide.
class GLine : public Graphic {
public:
    GLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    explicit GLine(const XmlElement& element);

    void paint(Canvas& canvas, const DrawParams& params) const override;
    void writeXml(std::ostream& out, const std::string& indent) const override;
    Rect getBounds() const override;
    void move(int32_t dx, int32_t dy) override;
    /// Keeps the direction: the end that was left (top) takes the new left (top).
    void setBounds(const Rect& box) override;

    int32_t getX1() const { return m_x1; }
    int32_t getY1() const { return m_y1; }
    int32_t getX2() const { return m_x2; }
    int32_t getY2() const { return m_y2; }
    bool getArrowStart() const { return m_arrowStart; }
    bool getArrowEnd() const { return m_arrowEnd; }
    LineStyle getStyle() const { return m_style; }
    void setArrowStart(bool arrow) { m_arrowStart = arrow; }
    void setArrowEnd(bool arrow) { m_arrowEnd = arrow; }
    void setStyle(LineStyle style) { m_style = style; }

private:
    /// The head with its tip at the given end, pointing along the line.
    void paintHead(Canvas& canvas, const DrawParams& params, bool atStart) const;

    int32_t m_x1, m_y1, m_x2, m_y2;
    bool m_arrowStart = false;
    bool m_arrowEnd = false;
    LineStyle m_style = LineStyle::Solid;
};

/// A circle by centre and radius; only the XML makes one.
class GCircle : public Graphic {
public:
    explicit GCircle(const XmlElement& element);

    void paint(Canvas& canvas, const DrawParams& params) const override;
    void writeXml(std::ostream& out, const std::string& indent) const override;
    Rect getBounds() const override;
    void move(int32_t dx, int32_t dy) override;
    /// The largest circle at the box's top-left corner: radius half the smaller side.
    void setBounds(const Rect& box) override;

    int32_t getX() const { return m_x; }
    int32_t getY() const { return m_y; }
    int32_t getR() const { return m_r; }

private:
    int32_t m_x = 0, m_y = 0, m_r = 0;
};

/// The common part of the kinds stored as a box (x1, y1)-(x2, y2).
class GBoxGraphic : public Graphic {
public:
    /// The box as stored, not put in order.
    Rect getBounds() const override;
    void move(int32_t dx, int32_t dy) override;
    void setBounds(const Rect& box) override;

    int32_t getX1() const { return m_x1; }
    int32_t getY1() const { return m_y1; }
    int32_t getX2() const { return m_x2; }
    int32_t getY2() const { return m_y2; }
    void setX1(int32_t v) { m_x1 = v; }
    void setY1(int32_t v) { m_y1 = v; }
    void setX2(int32_t v) { m_x2 = v; }
    void setY2(int32_t v) { m_y2 = v; }

protected:
    GBoxGraphic(int32_t x1, int32_t y1, int32_t x2, int32_t y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}
    explicit GBoxGraphic(const XmlElement& element);
    /// The mapped box with the reference rule, right and bottom made inclusive.
    Rect screenBox(const DrawParams& params) const;
    /// `<graphic class="NAME" x1=".." y1=".." x2=".." y2=".."` (left open).
    void writeStart(std::ostream& out, const std::string& indent, const char* name) const;

    int32_t m_x1, m_y1, m_x2, m_y2;
};

class GEllipse : public GBoxGraphic {
public:
    GEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) : GBoxGraphic(x1, y1, x2, y2) {}
    explicit GEllipse(const XmlElement& element) : GBoxGraphic(element) {}
    void paint(Canvas& canvas, const DrawParams& params) const override;
    void writeXml(std::ostream& out, const std::string& indent) const override;
};

class GRect : public GBoxGraphic {
public:
    GRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) : GBoxGraphic(x1, y1, x2, y2) {}
    explicit GRect(const XmlElement& element) : GBoxGraphic(element) {}
    void paint(Canvas& canvas, const DrawParams& params) const override;
    void writeXml(std::ostream& out, const std::string& indent) const override;
};

/// The arc of the ellipse in the box, counter-clockwise from the ray through
/// (x3, y3) to the ray through (x4, y4). Mapped without the reference rule.
class GArc : public GBoxGraphic {
public:
    GArc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
    explicit GArc(const XmlElement& element);

    void paint(Canvas& canvas, const DrawParams& params) const override;
    void writeXml(std::ostream& out, const std::string& indent) const override;
    void move(int32_t dx, int32_t dy) override;
    /// The box becomes `box`; the start and end points are rebuilt from the
    /// fractions of beginResize (taken from the current box when no resize runs).
    void setBounds(const Rect& box) override;

    /// Stores where the start and end points lie as fractions of the box (0 on an empty side).
    void beginResize();
    void endResize();

    int32_t getX3() const { return m_x3; }
    int32_t getY3() const { return m_y3; }
    int32_t getX4() const { return m_x4; }
    int32_t getY4() const { return m_y4; }

private:
    std::array<float, 4> fractions() const;

    int32_t m_x3, m_y3, m_x4, m_y4;
    std::optional<std::array<float, 4>> m_fractions;
};

/// A closed polygon of at most 12 points, filled even-odd.
class GPolygon : public Graphic {
public:
    static constexpr int maxPoints = 12;

    GPolygon() = default;
    explicit GPolygon(const XmlElement& element);

    void paint(Canvas& canvas, const DrawParams& params) const override;
    void writeXml(std::ostream& out, const std::string& indent) const override;
    /// The smallest and largest x and y; with no point the inverted
    /// (2147483647, 2147483647, -2147483648, -2147483648).
    Rect getBounds() const override;
    void move(int32_t dx, int32_t dy) override;
    /// Every point from its fractions of beginResize (taken from the current
    /// bounds when no resize runs).
    void setBounds(const Rect& box) override;

    /// Appends a point while fewer than 12 are held; ignores it otherwise.
    void addPoint(int32_t x, int32_t y);
    int32_t getCount() const { return m_count; }
    Point getPoint(int index) const { return m_points[static_cast<std::size_t>(index)]; }

    void beginResize();
    void endResize();

private:
    std::vector<std::array<float, 2>> fractions() const;

    std::array<Point, maxPoints> m_points{};
    int32_t m_count = 0;
    std::optional<std::vector<std::array<float, 2>>> m_fractions;
};

/// A text placed by its anchor and direction; drawn only when large enough
/// to read unless `showalways` is set.
class GText : public Graphic {
public:
    /// The direction starts as middle; the creator sets it.
    GText(int32_t x, int32_t y, int32_t height, std::string text, bool showAlways, std::string font);
    explicit GText(const XmlElement& element);

    void paint(Canvas& canvas, const DrawParams& params) const override;
    void writeXml(std::ostream& out, const std::string& indent) const override;
    /// Measured on a scratch canvas at the unscaled height.
    Rect getBounds() const override;
    void move(int32_t dx, int32_t dy) override;
    /// A text keeps its place and size.
    void setBounds(const Rect&) override {}

    int32_t getX() const { return m_x; }
    int32_t getY() const { return m_y; }
    int32_t getHeight() const { return m_height; }
    const std::string& getText() const { return m_text; }
    const std::string& getFont() const { return m_font; }
    Position getDir() const { return m_dir; }
    bool getShowAlways() const { return m_showAlways; }
    void setDir(Position dir) { m_dir = dir; }
    void setText(const std::string& text) { m_text = text; }
    void setFont(const std::string& font) { m_font = font; }
    void setHeight(int32_t height) { m_height = height; }
    void setShowAlways(bool showAlways) { m_showAlways = showAlways; }

private:
    int32_t m_x = 0, m_y = 0;
    int32_t m_height = 10;
    std::string m_text;
    std::string m_font;
    Position m_dir = Position::Middle;
    bool m_showAlways = false;
};

/// A metafile picture stretched into its box; pen, brush and overrides play no part.
class GMeta : public GBoxGraphic {
public:
    /// Takes the picture over.
    GMeta(std::unique_ptr<MetafilePicture> picture, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    explicit GMeta(const XmlElement& element);
    ~GMeta() override;

    void paint(Canvas& canvas, const DrawParams& params) const override;
    /// The box attributes, then the picture's hexadecimal lines; never `fill` or `line`.
    void writeXml(std::ostream& out, const std::string& indent) const override;

    const MetafilePicture& getPicture() const { return *m_picture; }

private:
    std::unique_ptr<MetafilePicture> m_picture;
};

/// The union of the bounds of all graphics; (0, 0, 0, 0) for none.
Rect getGraphicsBounds(const std::vector<std::unique_ptr<Graphic>>& graphics);
