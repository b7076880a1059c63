#pragma once
/// A canvas that draws nothing and writes down every call as one readable
/// line, so that tests compare what was drawn as a list of texts:
///
///     penColor 0x000000FF      penWidth 2        penStyle dash
///     brushColor 0x00FFFFFF    brushStyle clear
///     fontName Tahoma          fontHeight -9     fontColor 0x00000000
///     moveTo 10,20             lineTo 30,40      pixel 30,40 0x00000000
///     polygon 1,2 3,4 5,6      ellipse 0,0,9,9   rectangle 0,0,9,9
///     arc 0,0,9,9 9,4 0,4      textOut 10,20 Hello
///     stretchDraw 0,0,9,9      clip 0,0,9,9      clip none
///
/// Measuring text records nothing. Its metrics are fixed so that results do
/// not depend on fonts: every character is half the font height wide
/// (at least 1 pixel), and the extent's height is the font height.

#include "platform/Canvas.h"

#include <string>
#include <vector>

class RecordingCanvas : public Canvas {
public:
    void setPenColor(Color color) override;
    void setPenWidth(int32_t width) override;
    void setPenStyle(PenStyle style) override;
    void setBrushColor(Color color) override;
    void setBrushStyle(BrushStyle style) override;
    void setFontName(const std::string& name) override;
    void setFontHeight(int32_t height) override;
    void setFontColor(Color color) override;

    void moveTo(int32_t x, int32_t y) override;
    void lineTo(int32_t x, int32_t y) override;
    void setPixel(int32_t x, int32_t y, Color color) override;
    void polygon(std::span<const Point> points) override;
    void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t startX, int32_t startY,
             int32_t endX, int32_t endY) override;
    Size textExtent(const std::string& text) override;
    void textOut(int32_t x, int32_t y, const std::string& text) override;
    /// Records the box only; tests of the picture itself play it here with MetafilePicture::play.
    void stretchDraw(const Rect& box, const MetafilePicture& picture) override;
    void setClipRect(const Rect& rect) override;
    void clearClip() override;

    const std::vector<std::string>& lines() const { return m_lines; }
    /// The lines of drawing calls only, without the pen, brush, font and clip settings.
    std::vector<std::string> drawingLines() const;
    void clear() { m_lines.clear(); }

    /// The colour as the model's XML writes it: "0x" and eight upper-case digits.
    static std::string colorText(Color color);

private:
    std::vector<std::string> m_lines;
};
