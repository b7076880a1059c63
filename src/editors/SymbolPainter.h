#pragma once
/// Paints a symbol editor tab: the canvas (the block's area with its grid,
/// graphics and ports, the feedback of the gesture in progress, the
/// selection and the port names) and the preview box (an instance of the
/// block as a schematic shows it).
///
/// Owned by its `SymbolEditor`; reads the editor's document, view state and
/// gesture and never changes them: what the editor must mend before a paint
/// (a block resized behind its back) the editor does before it calls in. The
/// only state of its own is the preview's drawing record. Both paints draw
/// onto a canvas whose origin is the clip's top-left corner and leave the
/// canvas without a clip.

#include "schematic/SchematicElement.h"

class BlockInstance;
class Canvas;
class SymbolDocument;
class SymbolGesture;
struct SymbolViewState;

class SymbolPainter {
public:
    SymbolPainter(const SymbolDocument& document, const SymbolViewState& state, const SymbolGesture& gesture);

    /// Paints the canvas area `clip` (canvas pixels).
    void paint(Canvas& canvas, const Rect& clip) const;
    /// Paints the area `clip` of the preview box of size `box` with the
    /// block's instance `preview` (none: the box alone).
    void paintPreview(Canvas& canvas, const Rect& clip, Size box, BlockInstance* preview);

private:
    void applyDrawingColours(Canvas& canvas) const;
    void drawDottedBox(Canvas& canvas, const DrawParams& p, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2) const;
    void paintFeedback(Canvas& canvas, const DrawParams& p) const;
    void paintPoints(Canvas& canvas, const DrawParams& p) const;
    void paintSelectedPorts(Canvas& canvas, const DrawParams& p) const;
    void paintPortNames(Canvas& canvas, const DrawParams& p) const;

    const SymbolDocument& m_document;
    const SymbolViewState& m_state;
    const SymbolGesture& m_gesture;
    SchematicDrawParams m_previewParams;
};
