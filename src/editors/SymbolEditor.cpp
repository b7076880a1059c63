// The symbol editor tab's core: the block it edits, the view switches,
// zoom and scrolling, and the calls it passes on to its gesture, command
// and painter parts.

#include "editors/SymbolEditor.h"

#include "editors/SymbolCommands.h"
#include "editors/SymbolEdit.h"
#include "editors/SymbolEditorHost.h"
#include "editors/SymbolGesture.h"
#include "editors/SymbolPainter.h"
#include "foundation/ApplicationException.h"
#include "platform/MetafilePicture.h"
#include "schematic/BlockInstance.h"

#include <algorithm>
#include <functional>

namespace {

/// The leading integer of a text ("150%" gives 150, "x" gives 0).
int32_t leadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    // The test before each digit keeps the value below 1,000,000,000: 99999999 may still take one
    // digit and become 999999999, after which the loop stops. The result so fits int32_t with
    // either sign, however long the run of digits.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return int32_t(negative ? -value : value);
}

} // namespace

// Members are built in the order the header declares them, not the order written here. The
// document and the view state must stay declared before the parts that keep references to them,
// and the gesture before the painter, whose construction dereferences it. The document gets
// clampToBlock as a callback into this editor.
SymbolEditor::SymbolEditor(SymbolEditorView& view, SymbolPropertiesWindow* properties)
    : m_view(view), m_properties(properties), m_document([this] { clampToBlock(); }),
      m_commands(std::make_unique<SymbolCommands>(m_document, view, *this)),
      m_gesture(std::make_unique<SymbolGesture>(m_document, m_state, view, *this)),
      m_painter(std::make_unique<SymbolPainter>(m_document, m_state, *m_gesture)) {}
// The body runs before the members are destroyed, so the block and its ports are still held by the
// document while the window is told to let go of them.
SymbolEditor::~SymbolEditor() {
    if (m_properties != nullptr) {
        m_properties->editorClosed(this);
    }
}

// A null block throws before anything is attached. The document must be attached before the
// preview and the zoom, because both read the block's size from it.
void SymbolEditor::setup(std::shared_ptr<Block> block, std::shared_ptr<Source> source, Clipboard* clipboard) {
    if (!block) {
        throw internalError("SymbolEditor::setup", "No block.");
    }
    m_document.attach(std::move(block), std::move(source));
    m_commands->setClipboard(clipboard);
    rebuildPreview();
    zoomToFit();
}
void SymbolEditor::zoomToFit() {
    // Zoom to fit, with room for the margin; a side of no length does not count.
    const Size outer = m_view.viewportOuterSize();
    // Example: a box of 950 x 570 pixels and a block of 100 x 50 give 570 / 95 = 6 by height and
    // 950 / 190 = 5 by width, and the smaller, 5, shows both sides. With neither side above 0 the
    // zoom stays 0 and setZoom raises it to 1.
    float zoom = 0.0f;
    if (m_document.height() > 0) {
        zoom = float(outer.cy) / (float(m_document.height()) * 1.9f);
    }
    if (m_document.width() > 0) {
        const float byWidth = float(outer.cx) / (float(m_document.width()) * 1.9f);
        zoom = m_document.height() > 0 ? std::min(zoom, byWidth) : byWidth;
    }
    setZoom(zoom, -1, -1);
}

std::string SymbolEditor::getBlockName() const {
    return m_document.block() ? m_document.block()->getName() : std::string();
}
void SymbolEditor::markModified() {
    m_document.markModified();
}
void SymbolEditor::setGridSize(int32_t size) {
    if (size >= 1) {
        m_state.gridSize = size;
    }
}

// ---- View ----

Size SymbolEditor::canvasSize() const {
    return m_state.canvasSize(m_document.width(), m_document.height());
}
void SymbolEditor::updateCanvasGeometry() {
    m_view.setCanvasSize(canvasSize());
}

// Zooms and scrolls so that the anchor, a canvas pixel at the old zoom, lands in the middle of the
// visible area. A negative anchor stands for the pixel already there, so the view then grows or
// shrinks around its centre.
void SymbolEditor::setZoom(float zoom, int32_t anchorX, int32_t anchorY) {
    // Written as a negated comparison so that a NaN, for which each ordered comparison is false,
    // also ends up as 1.
    if (!(zoom >= 1.0f)) {
        zoom = 1.0f;
    }
    const Size client = m_view.viewportClientSize();
    const Point scroll = m_view.scrollPosition();
    if (anchorX < 0) {
        anchorX = scroll.x + client.cx / 2;
    }
    if (anchorY < 0) {
        anchorY = scroll.y + client.cy / 2;
    }
    // The old zoom is kept because the scroll position below needs the ratio of new to old after
    // the state has been overwritten.
    const float old = m_state.zoom;
    // A zoom reached otherwise makes any item of the zoom box a change again.
    m_zoomBoxLastIndex = -1;
    DrawParams& params = m_state.drawParams;
    params.scaleX = params.scaleY = params.unitScale = zoom;
    m_state.zoom = zoom;
    // The margin is cut to whole pixels once and the offsets take that same value, so drawing and
    // the conversion of mouse pixels to symbol points start from the same origin.
    m_state.marginPixelsX = m_state.marginPixelsY = truncateToInt(double(zoom) * margin);
    params.offsetX = float(m_state.marginPixelsX);
    params.offsetY = float(m_state.marginPixelsY);
    // The canvas takes its new size first, since the scroll position that follows is counted in
    // pixels of the enlarged or reduced canvas.
    updateCanvasGeometry();
    // The margin scales with the zoom, so a canvas pixel scales by new / old as a whole. Example:
    // zoom 2 to 4, anchor 300 and a visible width of 400 give 300 * 4 / 2 - 200 = 400; the anchor
    // is now pixel 600, which is 200 from the left edge, the middle.
    m_view.setScrollPosition({truncateToInt(double(anchorX) * zoom / old - client.cx / 2),
                              truncateToInt(double(anchorY) * zoom / old - client.cy / 2)});
    // Adding 0.5 before truncating rounds the percentage. The limits 7 and 1 are the last and
    // first of symbolZoomLevels and must follow them, or the buttons would offer steps that zoomIn
    // and zoomOut do not take.
    m_view.zoomChanged(std::to_string(truncateToInt(double(zoom) * 100 + 0.5)) + "%", zoom<7.0f, zoom> 1.0f);
    m_view.repaint();
}
// Takes the first level above the present zoom, which relies on the levels being in ascending
// order. A zoom between levels, such as 2.5, goes to 3; at 7 or more nothing happens.
void SymbolEditor::zoomIn(int32_t x, int32_t y) {
    for (float level : symbolZoomLevels) {
        if (level > m_state.zoom) {
            zoomToLevel(level, x, y);
            return;
        }
    }
}

void SymbolEditor::zoomOut(int32_t x, int32_t y) {
    // The index is unsigned, so it is tested and then decremented in the condition; the body sees
    // the last level first and 0 last. A zoom of 2.5 goes to 2, and at 1 no level is lower.
    for (std::size_t i = std::size(symbolZoomLevels); i-- > 0;) {
        if (symbolZoomLevels[i] < m_state.zoom) {
            zoomToLevel(symbolZoomLevels[i], x, y);
            return;
        }
    }
}

// setZoom centres its anchor, so this looks for the anchor that leaves (x, y) where it is on the
// screen. Negative coordinates pass through unchanged and keep their meaning of the middle.
void SymbolEditor::zoomToLevel(float level, int32_t x, int32_t y) {
    // The canvas point under (x, y) stays under it.
    const Size client = m_view.viewportClientSize();
    const Point scroll = m_view.scrollPosition();
    if (x >= 0) {
        // Example: zoom 1 to 2, x = 400, scroll 100, visible width 400. The anchor is 400 - 0.5 *
        // (400 - 100 - 200) = 350 and setZoom scrolls to 350 * 2 - 200 = 500. The point is now
        // pixel 800, still 300 from the left edge.
        x = truncateToInt(x - double(m_state.zoom) / level * (x - scroll.x - client.cx / 2));
    }
    if (y >= 0) {
        y = truncateToInt(y - double(m_state.zoom) / level * (y - scroll.y - client.cy / 2));
    }
    setZoom(level, x, y);
}

void SymbolEditor::zoomBoxChange(int index) {
    // setZoom reports the new zoom to the view, and a view that updates its zoom box there may
    // call back into this method. The mark makes such a nested call return at once.
    if (m_zoomBoxRunning) {
        return;
    }
    m_zoomBoxRunning = true;
    if (index >= 0 && index < int(std::size(symbolZoomLevels)) && index != m_zoomBoxLastIndex) {
        setZoom(symbolZoomLevels[index], -1, -1);
        // Must come after setZoom, which resets the index to -1. Choosing the same item again is
        // then ignored until the zoom changes in another way.
        m_zoomBoxLastIndex = index;
    }
    m_zoomBoxRunning = false;
}

// The text is read as a percentage: "250%" gives 2.5. Text without a leading number gives 0, which
// setZoom raises to 1.
void SymbolEditor::zoomBoxEntered(const std::string& text) {
    setZoom(float(leadingInteger(text)) * 0.01f, -1, -1);
}

void SymbolEditor::setShowGrid(bool show) {
    m_state.showGrid = show;
    m_view.repaint();
}

void SymbolEditor::setShowPortNames(bool show) {
    m_state.showPortNames = show;
    m_view.repaint();
}

// Also serves as the document's callback and is called by paint when the block's size has changed.
// The canvas is measured again because its size depends on the block's.
void SymbolEditor::clampToBlock() {
    m_document.clampToBlock();
    updateCanvasGeometry();
}
void SymbolEditor::rebuildPreview() {
    // Releases the old instance before the new one is built; assignment alone would build the new
    // one first, and for a moment two instances of the block would exist.
    m_preview.reset();
    m_preview = std::make_unique<BlockInstance>("InstanceName", m_document.sharedBlock(), 0, 0);
    m_view.setPreviewSize({m_document.width() + 150, m_document.height() + 100});
}
void SymbolEditor::refresh() {
    rebuildPreview();
    m_view.repaint();
}

// ---- Pointer ----

void SymbolEditor::mouseDown(int32_t x, int32_t y, unsigned modifiers) {
    m_gesture->mouseDown(x, y, modifiers);
}

void SymbolEditor::mouseMove(int32_t x, int32_t y, unsigned modifiers) {
    m_gesture->mouseMove(x, y, modifiers);
}

void SymbolEditor::mouseUp(int32_t x, int32_t y, unsigned modifiers) {
    m_gesture->mouseUp(x, y, modifiers);
}

void SymbolEditor::mouseEnter() {
    m_gesture->mouseEnter();
}

void SymbolEditor::mouseLeave() {
    m_gesture->mouseLeave();
}

void SymbolEditor::resizeSelection(int32_t dx, int32_t dy) {
    m_gesture->resizeSelection(dx, dy);
}

const SymbolGesture& SymbolEditor::gesture() const {
    return *m_gesture;
}

int32_t SymbolEditor::snap(int32_t value) const {
    return m_state.snap(value);
}
Rect SymbolEditor::portBox(const Port& port) const {
    return SymbolDocument::portBox(port);
}
std::shared_ptr<Port> SymbolEditor::portAt(int32_t x, int32_t y) const {
    return m_document.portAt(x, y);
}
void SymbolEditor::togglePortAt(int32_t x, int32_t y) {
    m_document.togglePortAt(x, y);
}
void SymbolEditor::toggleGraphicAt(int32_t x, int32_t y) {
    m_document.toggleGraphicAt(x, y);
}
void SymbolEditor::selectInBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    m_document.selectInBox(x1, y1, x2, y2);
}
void SymbolEditor::movePorts(int32_t dx, int32_t dy) {
    m_document.movePorts(dx, dy);
    rebuildPreview();
}
// ---- Drawing tools ----

void SymbolEditor::selectTool(SymbolTool tool) {
    // Choosing the arc or polygon tool again while it is active keeps the points entered so far.
    // The comparison needs the old tool, so it must come before m_state.tool is assigned. A real
    // change of tool drops the points, because enterPoint decides by the current tool which shape
    // they become.
    const bool keepPoints =
        (tool == SymbolTool::ArcTool || tool == SymbolTool::PolygonTool) && tool == m_state.tool;
    if (!keepPoints) {
        cancelPoints();
    }
    if (tool != SymbolTool::CircleTool && tool != SymbolTool::TextTool) {
        m_document.setEditedText(nullptr);
        m_view.focusCanvas();
    }
    m_state.tool = tool;
}

void SymbolEditor::cancelPoints() {
    m_gesture->cancelPoints();
}

bool SymbolEditor::enteringPoints() const {
    return m_gesture->enteringPoints();
}

// The text and the edited graphic together choose the case: text with a graphic changes it, text
// without one adds a new graphic, and an empty text deletes the graphic or, without one, just
// closes the editor.
void SymbolEditor::textEditorEnter(const std::string& text) {
    auto* edited = dynamic_cast<GText*>(m_document.editedText());
    if (!text.empty() && edited != nullptr) {
        SymbolEdit edit(m_document, SymbolSnapshot::EditedText, "Edit Text");
        edited->setText(text);
        Rect b = edited->getBounds();
        // The right side is corrected first and the left last, so a text wider than the block
        // starts at x 0 and runs over on the right. Example: in a block 100 wide, bounds of 80 to
        // 130 move by -30 to 50 to 100.
        if (b.right > m_document.width()) {
            edited->move(m_document.width() - b.right, 0);
            b = edited->getBounds();
        }
        if (b.left < 0) {
            edited->move(-edited->getX(), 0);
        }
        edit.commit();
        markModified();
    } else if (!text.empty()) {
        SymbolEdit edit(m_document, SymbolSnapshot::None, "Add Text");
        const Point at = m_gesture->pressPoint();
        auto created = std::make_unique<GText>(at.x, at.y, 10, text, true, m_state.fontName);
        created->setDir(Position::Right);
        created->setLine(m_state.foreground, 1);
        created->setFill(true, m_state.background);
        // The plain pointer is taken before ownership passes to the collection, because the text
        // still has to be placed, selected and recorded afterwards.
        GText* raw = created.get();
        m_document.graphics().append(std::move(created));
        Rect b = raw->getBounds();
        if (b.right > m_document.width()) {
            raw->move(m_document.width() - b.right, 0);
            b = raw->getBounds();
        }
        if (b.left < 0) {
            raw->move(-raw->getX(), 0);
        }
        b = raw->getBounds();
        if (b.bottom > m_document.height()) {
            raw->move(0, m_document.height() - b.bottom);
        } else if (b.top < 0) {
            raw->move(0, -b.top);
        }
        m_document.selection().add(raw);
        m_document.setLastCreated(raw);
        // The edit learns of the new text after its last move, when it has its final place.
        edit.added(*raw);
        edit.commit();
        markModified();
    } else if (edited != nullptr) {
        SymbolEdit edit(m_document, SymbolSnapshot::EditedText, "Delete Text");
        if (m_document.eraseGraphic(edited)) {
            m_view.focusCanvas();
        }
        edit.commit();
        markModified();
    }
    // Cleared last: the edits above are opened with the EditedText snapshot while the text is
    // still set, and after a deletion the document must not keep pointing at the erased graphic.
    m_document.setEditedText(nullptr);
    m_view.repaint();
    m_view.focusCanvas();
}

void SymbolEditor::textEditorEscape() {
    m_document.setEditedText(nullptr);
    m_view.focusCanvas();
}

// Points and the text being edited are dropped before the dialog opens, so they are gone even when
// it is cancelled.
void SymbolEditor::importPicture() {
    cancelPoints();
    m_document.setEditedText(nullptr);
    m_view.focusCanvas();
    const std::optional<std::string> path = m_view.choosePictureFile();
    if (!path) {
        return;
    }
    // Loaded before the edit is opened, so a load that throws leaves no undo step begun.
    std::unique_ptr<MetafilePicture> picture = MetafilePicture::loadFromFile(*path);
    // Each side is limited on its own, so the proportions can change: a picture of 400 x 300 in a
    // block of 100 x 200 is placed as 100 x 200.
    const int32_t w = std::min(m_document.width(), picture->getWidth());
    const int32_t h = std::min(m_document.height(), picture->getHeight());
    SymbolEdit edit(m_document, SymbolSnapshot::None, "Add Picture");
    edit.added(*m_document.graphics().append(std::make_unique<GMeta>(std::move(picture), 0, 0, w, h)));
    edit.commit();
    markModified();
    m_view.repaint();
}

// With no graphic selected there is no undo step and no modified mark; the callers still keep the
// colour for shapes drawn later.
void SymbolEditor::applyColour(bool line, Color colour) {
    if (m_document.selection().empty()) {
        return;
    }
    SymbolEdit edit(m_document, SymbolSnapshot::SelectedGraphics, "Color Change");
    for (Graphic* graphic : m_document.selection().items()) {
        if (line) {
            graphic->setLine(colour, 1);
        } else {
            graphic->setFill(true, colour);
        }
    }
    edit.commit();
    markModified();
    m_view.repaint();
}

void SymbolEditor::colorGridClicked(bool leftButton, Color foreground, Color background) {
    applyColour(leftButton, leftButton ? foreground : background);
    if (leftButton) {
        m_state.foreground = foreground;
    } else {
        m_state.background = background;
    }
}

void SymbolEditor::foregroundClicked() {
    if (const std::optional<Color> colour = m_view.chooseColor(m_state.foreground)) {
        m_state.foreground = *colour;
        applyColour(true, *colour);
    }
}

void SymbolEditor::backgroundClicked() {
    if (const std::optional<Color> colour = m_view.chooseColor(m_state.background)) {
        m_state.background = *colour;
        applyColour(false, *colour);
    }
}

void SymbolEditor::setLineStyle(LineStyle style) {
    changeFirstLine([style](GLine& line) { line.setStyle(style); });
}

void SymbolEditor::toggleArrowStart() {
    changeFirstLine([](GLine& line) { line.setArrowStart(!line.getArrowStart()); });
}

void SymbolEditor::toggleArrowEnd() {
    changeFirstLine([](GLine& line) { line.setArrowEnd(!line.getArrowEnd()); });
}

// The edit is opened before the change runs, so that it can record the line as it was. Without a
// line to change, no step is made and the block is not marked modified.
void SymbolEditor::changeFirstLine(const std::function<void(GLine&)>& change) {
    GLine* line = m_document.firstLine();
    if (line == nullptr) {
        return;
    }
    SymbolEdit edit(m_document, SymbolSnapshot::SelectedGraphics, "Line Properties");
    change(*line);
    edit.commit();
    markModified();
    m_view.repaint();
}

void SymbolEditor::changeFont() {
    GText* text = m_document.firstText();
    if (text == nullptr) {
        return;
    }
    std::string name = text->getFont();
    int32_t size = text->getHeight();
    // The dialog starts from the text's font and size and writes the choice into the same two
    // variables. Cancelling returns before an undo step is opened.
    if (!m_view.chooseFont(name, size)) {
        return;
    }
    SymbolEdit edit(m_document, SymbolSnapshot::SelectedGraphics, "Font Change");
    text->setHeight(size);
    text->setFont(name);
    edit.commit();
    markModified();
}

// ---- Commands ----

bool SymbolEditor::isCommandEnabled(int id) const {
    return m_commands->isCommandEnabled(id);
}

void SymbolEditor::executeCommand(int id) {
    m_commands->executeCommand(id);
}

const std::string& SymbolEditor::undoText() const {
    return m_document.history().undoText();
}

const std::string& SymbolEditor::redoText() const {
    return m_document.history().redoText();
}

void SymbolEditor::keyDown(int key) {
    m_commands->keyDown(key);
}

void SymbolEditor::makeUndoEvent(SymbolSnapshot kind, const std::string& name) {
    SymbolEdit(m_document, kind, name).commit();
}
void SymbolEditor::undo() {
    m_commands->undo();
}

void SymbolEditor::redo() {
    m_commands->redo();
}

void SymbolEditor::copyToClipboard() {
    m_commands->copyToClipboard();
}

void SymbolEditor::cutToClipboard() {
    m_commands->cutToClipboard();
}

void SymbolEditor::pasteFromClipboard() {
    m_commands->pasteFromClipboard();
}

void SymbolEditor::selectAll() {
    m_commands->selectAll();
}

void SymbolEditor::deleteSelection() {
    m_commands->deleteSelection();
}

SymbolMenuState SymbolEditor::menuState() const {
    return m_commands->menuState();
}

void SymbolEditor::showProperties() {
    if (m_properties != nullptr) {
        m_properties->showWindow();
    }
}

void SymbolEditor::refreshPropertiesLater() {
    if (m_properties != nullptr) {
        m_properties->requestRefresh();
    }
}
void SymbolEditor::setupProperties() {
    if (m_properties != nullptr && m_document.block() != nullptr) {
        const std::vector<std::shared_ptr<Port>>& ports = m_document.selectedPorts();
        // A null port asks the window to show the block itself. The window receives plain
        // pointers, which is why the destructor has to tell it when this editor goes.
        m_properties->setup(m_document.block(), ports.empty() ? nullptr : ports.front().get(), this);
    }
}
// ---- Painting ----

void SymbolEditor::paint(Canvas& canvas, const Rect& clip) {
    const Block* block = m_document.block();
    // The block can be resized from outside the editor, such as by the properties window. A
    // difference from the size the document holds is noticed here, and graphics and ports are
    // brought inside before the painter draws them.
    if (block != nullptr &&
        (block->getWidth() != m_document.width() || block->getHeight() != m_document.height())) {
        refreshPropertiesLater();
        clampToBlock();
    }
    m_painter->paint(canvas, clip);
}
void SymbolEditor::paintPreview(Canvas& canvas, const Rect& clip, Size box) {
    m_painter->paintPreview(canvas, clip, box, m_preview.get());
}
