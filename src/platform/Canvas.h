#pragma once
/// The drawing surface every drawing part of the model paints on.
///
/// It keeps the rules the model was designed for, whatever the backend:
///  - colours are 0x00BBGGRR (red in the lowest byte);
///  - `lineTo` leaves out the end pixel and moves the current position there;
///  - `rectangle` and `ellipse` fill the box (left, top, right, bottom) without
///    its right column and bottom row; polygons are closed and filled even-odd;
///    a clear brush fills nothing;
///  - `arc` runs counter-clockwise from the ray through the start point to the
///    ray through the end point; equal rays draw the whole ellipse;
///  - text is placed by its top-left corner with a transparent background; a
///    negative font height is the character height in pixels, a positive one
///    the cell height; the extent is (advance, ascent + descent);
///  - pen width 0 (and 1) is the thinnest line.
///
/// The pen, brush and font are plain state held here; a backend reads it at
/// each drawing call. A derived canvas that wants to see state changes (the
/// recording canvas) overrides the setters and calls the base.

#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class MetafilePicture;

using Color = uint32_t;

enum class PenStyle { Solid, Dash, Dot, Clear };
enum class BrushStyle { Solid, Clear };

/// Everything a drawing call depends on besides its arguments.
struct CanvasState {
    Color penColor = 0;
    int32_t penWidth = 1;
    PenStyle penStyle = PenStyle::Solid;
    Color brushColor = 0xFFFFFF;
    BrushStyle brushStyle = BrushStyle::Solid;
    std::string fontName = "Microsoft Sans Serif";
    int32_t fontHeight = -11;
    Color fontColor = 0;
    bool operator==(const CanvasState&) const = default;
};

class Canvas {
public:
    Canvas() = default;
    virtual ~Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    virtual void setPenColor(Color color) { m_state.penColor = color; }
    virtual void setPenWidth(int32_t width) { m_state.penWidth = width; }
    virtual void setPenStyle(PenStyle style) { m_state.penStyle = style; }
    virtual void setBrushColor(Color color) { m_state.brushColor = color; }
    virtual void setBrushStyle(BrushStyle style) { m_state.brushStyle = style; }
    virtual void setFontName(const std::string& name) { m_state.fontName = name; }
    virtual void setFontHeight(int32_t height) { m_state.fontHeight = height; }
    virtual void setFontColor(Color color) { m_state.fontColor = color; }

    Color getPenColor() const { return m_state.penColor; }
    int32_t getPenWidth() const { return m_state.penWidth; }
    PenStyle getPenStyle() const { return m_state.penStyle; }
    Color getBrushColor() const { return m_state.brushColor; }
    BrushStyle getBrushStyle() const { return m_state.brushStyle; }
    const std::string& getFontName() const { return m_state.fontName; }
    int32_t getFontHeight() const { return m_state.fontHeight; }
    Color getFontColor() const { return m_state.fontColor; }

    const CanvasState& getState() const { return m_state; }
    /// Puts back a state taken with getState, through the setters (only what differs).
    void setState(const CanvasState& state);

    virtual void moveTo(int32_t x, int32_t y) { m_position = {x, y}; }
    /// Draws from the current position to (x, y) without the end pixel.
    virtual void lineTo(int32_t x, int32_t y) = 0;
    Point getPosition() const { return m_position; }

    virtual void setPixel(int32_t x, int32_t y, Color color) = 0;
    virtual void polygon(std::span<const Point> points) = 0;
    virtual void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t startX, int32_t startY,
                     int32_t endX, int32_t endY) = 0;

    virtual Size textExtent(const std::string& text) = 0;
    /// The text (UTF-8) with its top-left corner at (x, y), in the font colour.
    virtual void textOut(int32_t x, int32_t y, const std::string& text) = 0;

    /// Draws the picture stretched into the box (right and bottom excluded).
    /// The default plays the picture's records through this canvas.
    virtual void stretchDraw(const Rect& box, const MetafilePicture& picture);

    /// Drawing outside the rectangle (right and bottom excluded) is dropped until clearClip.
    virtual void setClipRect(const Rect& rect) { m_clip = rect; }
    virtual void clearClip() { m_clip.reset(); }
    const std::optional<Rect>& getClip() const { return m_clip; }

protected:
    void setPosition(Point point) { m_position = point; }

private:
    CanvasState m_state;
    Point m_position;
    std::optional<Rect> m_clip;
};
