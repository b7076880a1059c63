#pragma once
/// What the editing core of a symbol editor tab asks of the screen
/// (`SymbolEditorView`, implemented by the tab's widget, faked by tests) and
/// what the editor's parts ask of the editor around them
/// (`SymbolEditorServices`, implemented by `SymbolEditor`), so that each part
/// can be driven with doubles of both.

#include "library/Graphic.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>

/// Modifier keys of a mouse event, combined as flags.
enum SymbolModifier : unsigned { ModShift = 1, ModAlt = 2, ModCtrl = 4 };

enum class SymbolCursor { Default, Cross, IBeam, SizeWE, SizeNS, SizeNWSE, SizeNESW };

/// What the canvas's pop-up menu shows.
struct SymbolMenuState {
    bool fontVisible = false;
    bool orderVisible = false;
    bool propertiesEnabled = false;
    bool arrowheadsVisible = false;
    bool lineStyleVisible = false;
    bool arrowStart = false;
    bool arrowEnd = false;
    LineStyle lineStyle = LineStyle::Solid;
};

/// What the core asks of the tab's widgets.
class SymbolEditorView {
public:
    virtual ~SymbolEditorView() = default;
    /// Repaints the canvas (the preview follows).
    virtual void repaint() = 0;
    virtual void setCursor(SymbolCursor cursor) = 0;
    /// Gives the canvas's scroll box the focus (hides the text editor).
    virtual void focusCanvas() = 0;
    /// The scroll box's outer size and the size of its visible area, in pixels.
    virtual Size viewportOuterSize() = 0;
    virtual Size viewportClientSize() = 0;
    virtual Point scrollPosition() = 0;
    virtual void setScrollPosition(Point position) = 0;
    /// The canvas's size in pixels; the preview box sits right of it.
    virtual void setCanvasSize(Size size) = 0;
    virtual void setPreviewSize(Size size) = 0;
    /// The zoom box's text and whether zooming in and out are possible.
    virtual void zoomChanged(const std::string& text, bool canZoomIn, bool canZoomOut) = 0;
    /// The in-place text editor over `box` (pixels of the visible area).
    virtual void showTextEditor(const Rect& box, const std::string& text) = 0;
    /// The colour dialog; none when cancelled.
    virtual std::optional<Color> chooseColor(Color initial) = 0;
    /// The font dialog with a font name and size; false when cancelled.
    virtual bool chooseFont(std::string& name, int32_t& size) = 0;
    /// The picture-open dialog; none when cancelled.
    virtual std::optional<std::string> choosePictureFile() = 0;
};

/// What the gesture and the commands ask of the editor that owns them:
/// the operations that reach past the document and the view state (the
/// zoom, which moves the scroll box; the preview; the properties window).
class SymbolEditorServices {
public:
    /// Zooms, keeping the canvas pixel (`anchorX`, `anchorY`) in view; a
    /// negative anchor is the middle of the visible area.
    virtual void setZoom(float zoom, int32_t anchorX, int32_t anchorY) = 0;
    /// The next zoom level up or down, keeping the canvas pixel (x, y) under the pointer.
    virtual void zoomIn(int32_t x, int32_t y) = 0;
    virtual void zoomOut(int32_t x, int32_t y) = 0;
    /// Builds the preview box's instance of the block again.
    virtual void rebuildPreview() = 0;
    /// Sets the properties window up for the block or the first selected port.
    virtual void setupProperties() = 0;
    /// Brings the properties window up.
    virtual void showProperties() = 0;
    /// The properties window reads the block again at its next set-up.
    virtual void refreshPropertiesLater() = 0;
    /// The font dialog for the first selected text.
    virtual void changeFont() = 0;

protected:
    ~SymbolEditorServices() = default;
};
