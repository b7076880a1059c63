#pragma once
/// The drawing parameters every paint operation of symbols, pins and
/// schematic elements receives: the mapping from symbol units to pixels and
/// the colour and pen-width overrides an editor uses to highlight.
///
/// A stored coordinate v is drawn at floor(v × scale + offset + 0.5); under
/// the reference rule a negative x counts back from `width` (y from
/// `height`), so frame graphics can hug the sheet's right and bottom edges:
///
///     width 100, scale 1, offset 0:   x = -10  ->  90
///     scale 2, offset 10.25:          x = 3    ->  floor(16.75) = 16
///
/// A plain value: every field starts at a defined value and copies copy all.

#include "platform/Canvas.h"

#include <cstdint>

struct DrawParams {
    float scaleX = 1.0f;    ///< screen pixels per symbol unit, horizontally
    float scaleY = 1.0f;    ///< screen pixels per symbol unit, vertically
    float unitScale = 1.0f; ///< multiplies pen widths, arrowheads, text gaps and port symbols
    float offsetX = 0.0f;   ///< screen x of the symbol's origin
    float offsetY = 0.0f;   ///< screen y of the symbol's origin
    int32_t width = 0;      ///< reference width for negative x
    int32_t height = 0;     ///< reference height for negative y
    Color lineColor = 0;    ///< override colour of lines, outlines and texts
    Color fillColor = 0xFFFFFF;
    int32_t penWidth = 1; ///< override pen width in symbol units
    bool overrideLineColor = false;
    bool overrideFillColor = false;
    bool overridePenWidth = false;

    /// floor(x × scaleX + offsetX + 0.5) without the reference rule, formed in
    /// extended precision and rounded to double before the floor; saturated.
    int32_t toScreenX(int64_t x) const;
    int32_t toScreenY(int64_t y) const;
    /// The stored coordinate with the reference rule applied (no overflow).
    int64_t referenceX(int32_t x) const { return x < 0 ? int64_t{x} + width : x; }
    int64_t referenceY(int32_t y) const { return y < 0 ? int64_t{y} + height : y; }
    /// The full mapping with the reference rule.
    int32_t mapX(int32_t x) const { return toScreenX(referenceX(x)); }
    int32_t mapY(int32_t y) const { return toScreenY(referenceY(y)); }
};
