/*
 * Holds the canvas operations that need no backend of their own: restoring a saved state and
 * playing a picture into a box.
 */
#include "platform/Canvas.h"

#include "platform/MetafilePicture.h"

void Canvas::setState(const CanvasState& state) {
    // Going through the virtual setters lets a derived canvas notice the change, and the
    // comparison spares it calls that would change nothing.
    if (state.penColor != m_state.penColor) {
        setPenColor(state.penColor);
    }
    if (state.penWidth != m_state.penWidth) {
        setPenWidth(state.penWidth);
    }
    if (state.penStyle != m_state.penStyle) {
        setPenStyle(state.penStyle);
    }
    if (state.brushColor != m_state.brushColor) {
        setBrushColor(state.brushColor);
    }
    if (state.brushStyle != m_state.brushStyle) {
        setBrushStyle(state.brushStyle);
    }
    if (state.fontName != m_state.fontName) {
        setFontName(state.fontName);
    }
    if (state.fontHeight != m_state.fontHeight) {
        setFontHeight(state.fontHeight);
    }
    if (state.fontColor != m_state.fontColor) {
        setFontColor(state.fontColor);
    }
}

void Canvas::stretchDraw(const Rect& box, const MetafilePicture& picture) {
    // The picture draws through this canvas's own virtual methods.
    picture.play(*this, box);
}
