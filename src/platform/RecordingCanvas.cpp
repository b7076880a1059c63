/*
 * Turns canvas calls into lines of text, so drawing code can be checked by comparing strings
 * instead of pixels. The setters, moveTo and the clip calls first update the state held by the
 * Canvas base and then append a line, while shapes and text output just append one. Lines collect
 * in call order in one list until it is cleared. textExtent appends nothing, but its result
 * depends on the font height set before it. drawingLines filters the list by the first letters of
 * each line, so the wording of the lines is part of the contract.
 */
#include "platform/RecordingCanvas.h"

#include "foundation/Colours.h"
#include "foundation/Text.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string pointText(int32_t x, int32_t y) {
    return std::to_string(x) + "," + std::to_string(y);
}

std::string boxText(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return pointText(left, top) + "," + pointText(right, bottom);
}

// The switch has no default and the fallback stands after it, so a value outside the four styles
// is recorded as "?" instead of leaving the function without a result.
const char* penStyleName(PenStyle style) {
    switch (style) {
    case PenStyle::Solid:
        return "solid";
    case PenStyle::Dash:
        return "dash";
    case PenStyle::Dot:
        return "dot";
    case PenStyle::Clear:
        return "clear";
    }
    return "?";
}

// Matches by prefix, so "pen" covers penColor, penWidth and penStyle. A new drawing line must not
// begin with one of these four words, or drawingLines would drop it; "pixel" and "polygon" pass
// because they differ from "pen" early enough.
bool isSetting(const std::string& line) {
    static const char* const settings[] = {"pen", "brush", "font", "clip"};
    return std::any_of(std::begin(settings), std::end(settings),
                       [&](const char* prefix) { return line.starts_with(prefix); });
}

} // namespace

std::string RecordingCanvas::colorText(Color color) {
    return toHexText(static_cast<int32_t>(color));
}

void RecordingCanvas::setPenColor(Color color) {
    // The base call keeps the current value readable through the canvas getters. Without it the
    // line would be recorded, but code that reads the state back would see the old value.
    Canvas::setPenColor(color);
    m_lines.push_back("penColor " + colorText(color));
}

void RecordingCanvas::setPenWidth(int32_t width) {
    Canvas::setPenWidth(width);
    m_lines.push_back("penWidth " + std::to_string(width));
}

void RecordingCanvas::setPenStyle(PenStyle style) {
    Canvas::setPenStyle(style);
    m_lines.push_back(std::string("penStyle ") + penStyleName(style));
}

void RecordingCanvas::setBrushColor(Color color) {
    Canvas::setBrushColor(color);
    m_lines.push_back("brushColor " + colorText(color));
}

void RecordingCanvas::setBrushStyle(BrushStyle style) {
    Canvas::setBrushStyle(style);
    m_lines.push_back(std::string("brushStyle ") + (style == BrushStyle::Solid ? "solid" : "clear"));
}

void RecordingCanvas::setFontName(const std::string& name) {
    Canvas::setFontName(name);
    m_lines.push_back("fontName " + name);
}

void RecordingCanvas::setFontHeight(int32_t height) {
    Canvas::setFontHeight(height);
    m_lines.push_back("fontHeight " + std::to_string(height));
}

void RecordingCanvas::setFontColor(Color color) {
    Canvas::setFontColor(color);
    m_lines.push_back("fontColor " + colorText(color));
}

void RecordingCanvas::moveTo(int32_t x, int32_t y) {
    Canvas::moveTo(x, y);
    m_lines.push_back("moveTo " + pointText(x, y));
}

void RecordingCanvas::lineTo(int32_t x, int32_t y) {
    // Moves the pen position to the end of the line, so that a following lineTo or position query
    // starts from there.
    setPosition({x, y});
    m_lines.push_back("lineTo " + pointText(x, y));
}

void RecordingCanvas::setPixel(int32_t x, int32_t y, Color color) {
    m_lines.push_back("pixel " + pointText(x, y) + " " + colorText(color));
}

void RecordingCanvas::polygon(std::span<const Point> points) {
    std::string line = "polygon";
    for (const Point& p : points) {
        line += " " + pointText(p.x, p.y);
    }
    m_lines.push_back(line);
}

void RecordingCanvas::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_lines.push_back("ellipse " + boxText(left, top, right, bottom));
}

void RecordingCanvas::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_lines.push_back("rectangle " + boxText(left, top, right, bottom));
}

void RecordingCanvas::arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t startX,
                          int32_t startY, int32_t endX, int32_t endY) {
    m_lines.push_back("arc " + boxText(left, top, right, bottom) + " " + pointText(startX, startY) + " " +
                      pointText(endX, endY));
}

Size RecordingCanvas::textExtent(const std::string& text) {
    // Widened to 64 bits before abs, because the lowest 32-bit value has no positive counterpart.
    // With height -9 and "Hello", the height is 9, the character width 9 / 2 = 4 and the extent 20
    // by 9. The length counts bytes, so a character stored in two bytes is measured twice.
    const int64_t height = std::abs(int64_t{getFontHeight()});
    const int64_t charWidth = std::max<int64_t>(1, height / 2);
    return {saturateToInt(static_cast<int64_t>(text.size()) * charWidth), saturateToInt(height)};
}

void RecordingCanvas::textOut(int32_t x, int32_t y, const std::string& text) {
    m_lines.push_back("textOut " + pointText(x, y) + " " + text);
}

void RecordingCanvas::stretchDraw(const Rect& box, const MetafilePicture&) {
    m_lines.push_back("stretchDraw " + boxText(box.left, box.top, box.right, box.bottom));
}

void RecordingCanvas::setClipRect(const Rect& rect) {
    Canvas::setClipRect(rect);
    m_lines.push_back("clip " + boxText(rect.left, rect.top, rect.right, rect.bottom));
}

void RecordingCanvas::clearClip() {
    Canvas::clearClip();
    m_lines.push_back("clip none");
}

// Copies the kept lines in their original order. moveTo counts as drawing and stays in the result.
std::vector<std::string> RecordingCanvas::drawingLines() const {
    std::vector<std::string> result;
    std::copy_if(m_lines.begin(), m_lines.end(), std::back_inserter(result),
                 [](const std::string& line) { return !isSetting(line); });
    return result;
}
