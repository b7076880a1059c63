/*
 * Maps between the block's symbol units and the pixels of its canvas, and rounds coordinates to
 * the grid. The constructor puts the pixel margins into the drawing record as its offset, which is
 * what `toSymbol` takes off again before dividing by the zoom.
 */
#include "editors/SymbolViewState.h"

#include <algorithm>
#include <cstdlib>

SymbolViewState::SymbolViewState() {
    drawParams.scaleX = drawParams.scaleY = drawParams.unitScale = 1.0f;
    drawParams.offsetX = float(marginPixelsX);
    drawParams.offsetY = float(marginPixelsY);
    drawParams.lineColor = 0x000000;
    drawParams.fillColor = 0xFFFFFF;
    drawParams.penWidth = 0;
    drawParams.overridePenWidth = true;
}

int32_t SymbolViewState::snap(int32_t value) const {
    const int32_t g = std::max(gridSize, 1);
    // In 64 bits, as `lo + g` can pass the int32_t range. With a grid of 8, 13 lies between 8 and
    // 16 and gives 16.
    const int64_t lo = int64_t{value} / g * g, hi = lo + g;
    return saturateToInt(std::llabs(value - lo) < std::llabs(hi - value) ? lo : hi);
}

Size SymbolViewState::canvasSize(int32_t blockWidth, int32_t blockHeight) const {
    const double z = zoom;
    return {floorToInt(z * blockWidth + z * margin * 2), floorToInt(z * blockHeight + z * margin * 2)};
}

Point SymbolViewState::toSymbol(int32_t pixelX, int32_t pixelY) const {
    return {truncateToInt((double(pixelX) - drawParams.offsetX) / zoom),
            truncateToInt((double(pixelY) - drawParams.offsetY) / zoom)};
}
