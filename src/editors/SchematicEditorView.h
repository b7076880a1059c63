#pragma once
/// The widgets of a schematic editor tab as its Qt-free state machine
/// (`SchematicEditor`) sees them: the scrolled canvas, the cursor, the zoom
/// controls, the in-place text editor and the properties window. The tab
/// implements it; tests use a recording fake. Canvas coordinates are pixels
/// of the whole zoomed sheet; scroll positions are the canvas pixel at the
/// view's top-left corner.

#include <string>

class SchematicElement;

/// The screen cursors the editor asks for.
enum class EditorCursor { Default, SizeDiagonal, SizeHorizontal, SizeVertical, Text, Magnify, Hand };

class SchematicEditorView {
public:
    virtual ~SchematicEditorView() = default;

    /// The tab takes the input focus.
    virtual void takeFocus() = 0;
    /// The canvas needs a repaint.
    virtual void invalidate() = 0;
    virtual void setCursor(EditorCursor cursor) = 0;

    virtual int getScrollX() = 0;
    virtual int getScrollY() = 0;
    /// The view clamps the position to its scroll range.
    virtual void setScroll(int x, int y) = 0;
    /// The size of the visible part of the canvas.
    virtual int getClientWidth() = 0;
    virtual int getClientHeight() = 0;
    virtual void setCanvasSize(int width, int height) = 0;

    /// The zoom changed: the buttons, the box's text and, when the factor is
    /// one of the steps (`index` not negative), the box's item follow.
    virtual void showZoom(float zoom, int index) = 0;

    /// Opens the in-place editor with its top-left corner at a canvas pixel.
    virtual void showTextEditor(int x, int y, const std::string& text) = 0;
    virtual bool isTextEditorVisible() = 0;

    /// The properties window shows the element (null: the schematic itself)
    /// as the document now is; called after every edit the tab makes.
    virtual void refreshProperties(SchematicElement* element) = 0;
    virtual void showProperties() = 0;
    /// Undo, redo, paste or a reload made the schematic anew: the properties
    /// window shows it as it now is, not the values it showed before.
    virtual void schematicReloaded() = 0;
};
