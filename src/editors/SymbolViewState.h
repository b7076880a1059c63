#pragma once
/// How a symbol editor tab shows its block and what its tools draw with: the
/// zoom with the drawing record and the margin it gives, the tool, the grid
/// switches, and the colours and font of new graphics. Plain data owned by
/// the `SymbolEditor`, which alone changes it; its parts read it.
///
/// What stays true: the drawing record's scale is the zoom and its offset is
/// the margin in pixels, so a canvas pixel p is the symbol point
/// trunc((p - margin pixels) / zoom).

#include "library/DrawParams.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <string>

enum class SymbolTool : int {
    SelectTool = 0,
    ZoomTool = 1,
    ScrollTool = 2,
    RectangleTool = 3,
    LineTool = 4,
    CircleTool = 5,
    ArcTool = 6,
    PolygonTool = 7,
    TextTool = 8,
};

struct SymbolViewState {
    /// The margin round the block, in symbol units.
    static constexpr float margin = 20.0f;
    /// The canvas round the block and the block's border.
    static constexpr Color backgroundColour = 0xEEEEEE;
    static constexpr Color borderColour = 0xDDDDDD;

    SymbolViewState();

    /// Whether moves and new points snap to the grid.
    bool snapping() const { return snapToGrid && gridSize > 0; }
    /// The grid line nearest to `value` (the upper one at a tie).
    int32_t snap(int32_t value) const;
    /// The canvas's size in pixels for a block of that size.
    Size canvasSize(int32_t blockWidth, int32_t blockHeight) const;
    /// The symbol point under a canvas pixel.
    Point toSymbol(int32_t pixelX, int32_t pixelY) const;

    SymbolTool tool = SymbolTool::SelectTool;
    float zoom = 1.0f;
    DrawParams drawParams;
    int32_t marginPixelsX = 20, marginPixelsY = 20;
    int32_t gridSize = 8;
    bool showGrid = false, snapToGrid = false, showPreview = false, showPortNames = false;
    Color foreground = 0x000000, background = 0xFFFFFF;
    std::string fontName = "Microsoft Sans Serif";
};
