#pragma once
/// Internal to the metafile picture: what the enhanced and the Windows
/// players share (object table, device-context state, drawing through the
/// canvas). Not for other units.

#include "foundation/Files.h"
#include "foundation/Text.h"
#include "platform/Canvas.h"
#include "platform/MetafileFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace metafile {

struct PenObject {
    PenStyle style = PenStyle::Solid;
    double width = 0; ///< logical units; 0 is the thinnest pen
    Color color = 0;
};

struct BrushObject {
    BrushStyle style = BrushStyle::Solid;
    Color color = 0xFFFFFF;
};

struct FontObject {
    double height = 0; ///< logical units, sign as in the file; 0 keeps the default
    std::string name;  ///< empty keeps the canvas's font
};

/// An object the player does not use but that takes a place in the table.
struct OtherObject {};

using GdiObject = std::variant<std::monostate, PenObject, BrushObject, FontObject, OtherObject>;

/// Device-context state that SaveDC and RestoreDC keep.
struct DcState {
    int32_t mapMode = 1;
    double windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
    double viewportOrgX = 0, viewportOrgY = 0, viewportExtX = 1, viewportExtY = 1;
    uint32_t textAlign = 0;
    Color textColor = 0;
    PenObject pen;
    BrushObject brush;
    FontObject font;
};

/// box coordinate = a × logical + b
struct Axis {
    double a = 1;
    double b = 0;
    int32_t map(double value) const { return floorToInt(a * value + b + 0.5); }
};

constexpr Color colorMask = 0x00FFFFFF;

PenStyle penStyleOf(uint32_t style);
BrushStyle brushStyleOf(uint32_t style);

/// 8-bit text of `count` bytes at offset, read as Latin-1; stops at a NUL.
std::string latin1Text(ByteView bytes, std::size_t offset, std::size_t count);

struct RealPoint {
    double x = 0;
    double y = 0;
};

/// What both formats share: the canvas, the box, the state, the object table.
class Player {
public:
    Player(Canvas& canvas, const Rect& box, std::size_t objectSlots)
        : m_canvas(canvas), m_box(box), m_objects(objectSlots) {
        m_defaultFontName = canvas.getFontName();
    }

protected:
    int32_t mapX(double x) const { return m_x.map(x); }
    int32_t mapY(double y) const { return m_y.map(y); }
    Point map(RealPoint p) const { return {mapX(p.x), mapY(p.y)}; }

    std::vector<Point> mapAll(const std::vector<RealPoint>& points) const;

    /// Puts the selected pen, brush and font on the canvas with the current mapping.
    void applyState();

    void moveTo(RealPoint p);

    void lineTo(RealPoint p);

    /// An open line through the points that leaves the current position alone.
    void polyline(const std::vector<RealPoint>& points);

    /// Lines from the current position through the points; the position ends at the last.
    void polylineTo(const std::vector<RealPoint>& points);

    /// Polygons filled together even-odd (so inner ones make holes), each outlined.
    void polyPolygon(const std::vector<std::vector<RealPoint>>& polygons);

    /// The box in canvas order (left below right) whatever the mapping's signs.
    Rect mapBox(double left, double top, double right, double bottom) const;

    void rectangle(double left, double top, double right, double bottom);

    void ellipse(double left, double top, double right, double bottom);

    void arc(double left, double top, double right, double bottom, RealPoint start, RealPoint end);

    void text(RealPoint reference, const std::string& text);

    void saveDc();

    /// relative < 0 goes back that many levels; a positive value names a level from the first.
    void restoreDc(int32_t relative);

    GdiObject* object(uint32_t index) { return index < m_objects.size() ? &m_objects[index] : nullptr; }

    void select(const GdiObject& object);

    virtual void updateMapping() = 0;

    Canvas& m_canvas;
    Rect m_box;
    DcState m_dc;
    std::vector<DcState> m_saved;
    std::vector<GdiObject> m_objects;
    Axis m_x;
    Axis m_y;
    std::string m_defaultFontName;
};

} // namespace metafile
