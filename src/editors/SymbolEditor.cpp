#include "editors/SymbolEditor.h"

#include "editors/SymbolCommands.h"
#include "editors/SymbolEditorHost.h"
#include "editors/SymbolGesture.h"
#include "editors/SymbolPainter.h"
#include "foundation/ApplicationException.h"
#include "foundation/Source.h"
#include "platform/MetafilePicture.h"
#include "schematic/BlockInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

constexpr Color black = 0x000000;
constexpr Color white = 0xFFFFFF;

int32_t clampInt(int32_t value, int32_t low, int32_t high) {
    return std::max(low, std::min(value, high));
}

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
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return int32_t(negative ? -value : value);
}

} // namespace

SymbolEditor::SymbolEditor(SymbolEditorView& view, SymbolPropertiesWindow* properties)
    : m_view(view), m_properties(properties), m_commands(std::make_unique<SymbolCommands>(*this)),
      m_painter(std::make_unique<SymbolPainter>(*this)), m_gesture(std::make_unique<SymbolGesture>(*this)) {
    m_drawParams.scaleX = m_drawParams.scaleY = m_drawParams.unitScale = 1.0f;
    m_drawParams.offsetX = float(m_marginPixelsX);
    m_drawParams.offsetY = float(m_marginPixelsY);
    m_drawParams.lineColor = black;
    m_drawParams.fillColor = white;
    m_drawParams.penWidth = 0;
    m_drawParams.overridePenWidth = true;
}

SymbolEditor::~SymbolEditor() {
    if (m_properties != nullptr) {
        m_properties->editorClosed(this);
    }
}

void SymbolEditor::setup(std::shared_ptr<Block> block, std::shared_ptr<Source> source, Clipboard* clipboard) {
    if (!block) {
        throw internalError("SymbolEditor::setup", "No block.");
    }
    m_definingSource = std::move(source);
    m_block = std::move(block);
    m_commands->setClipboard(clipboard);
    m_graphics = std::make_unique<GraphicCollection>(m_block->getGraphics());
    m_blockWidth = m_block->getWidth();
    m_blockHeight = m_block->getHeight();
    rebuildPreview();
    zoomToFit();
}

void SymbolEditor::zoomToFit() {
    // Zoom to fit, with room for the margin; a side of no length does not count.
    const Size outer = m_view.viewportOuterSize();
    float zoom = 0.0f;
    if (m_blockHeight > 0) {
        zoom = float(outer.cy) / (float(m_blockHeight) * 1.9f);
    }
    if (m_blockWidth > 0) {
        const float byWidth = float(outer.cx) / (float(m_blockWidth) * 1.9f);
        zoom = m_blockHeight > 0 ? std::min(zoom, byWidth) : byWidth;
    }
    setZoom(zoom, -1, -1);
}

std::string SymbolEditor::getBlockName() const {
    return m_block ? m_block->getName() : std::string();
}

void SymbolEditor::markModified() {
    if (m_definingSource) {
        m_definingSource->setModified();
    }
}

void SymbolEditor::setGridSize(int32_t size) {
    if (size >= 1) {
        m_gridSize = size;
    }
}

// ---- View ----

Size SymbolEditor::canvasSize() const {
    const double z = m_zoomFactor;
    return {floorToInt(z * m_blockWidth + z * margin * 2), floorToInt(z * m_blockHeight + z * margin * 2)};
}

void SymbolEditor::updateCanvasGeometry() {
    m_view.setCanvasSize(canvasSize());
}

void SymbolEditor::setZoom(float zoom, int32_t anchorX, int32_t anchorY) {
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
    const float old = m_zoomFactor;
    // A zoom reached otherwise makes any item of the zoom box a change again.
    m_zoomBoxLastIndex = -1;
    m_drawParams.scaleX = m_drawParams.scaleY = m_drawParams.unitScale = zoom;
    m_zoomFactor = zoom;
    m_marginPixelsX = m_marginPixelsY = truncateToInt(double(zoom) * margin);
    m_drawParams.offsetX = float(m_marginPixelsX);
    m_drawParams.offsetY = float(m_marginPixelsY);
    updateCanvasGeometry();
    m_view.setScrollPosition({truncateToInt(double(anchorX) * zoom / old - client.cx / 2),
                              truncateToInt(double(anchorY) * zoom / old - client.cy / 2)});
    m_view.zoomChanged(std::to_string(truncateToInt(double(zoom) * 100 + 0.5)) + "%", zoom<7.0f, zoom> 1.0f);
    m_view.repaint();
}

void SymbolEditor::zoomIn(int32_t x, int32_t y) {
    for (float level : symbolZoomLevels) {
        if (level > m_zoomFactor) {
            zoomToLevel(level, x, y);
            return;
        }
    }
}

void SymbolEditor::zoomOut(int32_t x, int32_t y) {
    for (std::size_t i = std::size(symbolZoomLevels); i-- > 0;) {
        if (symbolZoomLevels[i] < m_zoomFactor) {
            zoomToLevel(symbolZoomLevels[i], x, y);
            return;
        }
    }
}

void SymbolEditor::zoomToLevel(float level, int32_t x, int32_t y) {
    // The canvas point under (x, y) stays under it.
    const Size client = m_view.viewportClientSize();
    const Point scroll = m_view.scrollPosition();
    if (x >= 0) {
        x = truncateToInt(x - double(m_zoomFactor) / level * (x - scroll.x - client.cx / 2));
    }
    if (y >= 0) {
        y = truncateToInt(y - double(m_zoomFactor) / level * (y - scroll.y - client.cy / 2));
    }
    setZoom(level, x, y);
}

void SymbolEditor::zoomBoxChange(int index) {
    if (m_zoomBoxRunning) {
        return;
    }
    m_zoomBoxRunning = true;
    if (index >= 0 && index < int(std::size(symbolZoomLevels)) && index != m_zoomBoxLastIndex) {
        setZoom(symbolZoomLevels[index], -1, -1);
        m_zoomBoxLastIndex = index;
    }
    m_zoomBoxRunning = false;
}

void SymbolEditor::zoomBoxEntered(const std::string& text) {
    setZoom(float(leadingInteger(text)) * 0.01f, -1, -1);
}

void SymbolEditor::setShowGrid(bool show) {
    m_showGrid = show;
    m_view.repaint();
}

void SymbolEditor::setShowPortNames(bool show) {
    m_showPortNames = show;
    m_view.repaint();
}

void SymbolEditor::clampToBlock() {
    const int32_t w = m_block->getWidth(), h = m_block->getHeight();
    m_blockWidth = w;
    m_blockHeight = h;
    for (const std::shared_ptr<Port>& port : m_block->getPorts()) {
        port->setX(clampInt(port->getX(), 0, std::max(w, 0)));
        port->setY(clampInt(port->getY(), 0, std::max(h, 0)));
    }
    for (const std::unique_ptr<Graphic>& owned : m_block->getGraphics()) {
        Graphic* graphic = owned.get();
        const Rect b = graphic->getBounds();
        if (b.right > w || b.bottom > h) {
            graphic->move(b.right > w ? w - b.right : 0, b.bottom > h ? h - b.bottom : 0);
        }
        if (auto* box = dynamic_cast<GBoxGraphic*>(graphic);
            box != nullptr && (dynamic_cast<GRect*>(graphic) || dynamic_cast<GEllipse*>(graphic))) {
            box->setX1(clampInt(box->getX1(), 0, w));
            box->setY1(clampInt(box->getY1(), 0, h));
            box->setX2(clampInt(box->getX2(), 0, w));
            box->setY2(clampInt(box->getY2(), 0, h));
        } else if (auto* line = dynamic_cast<GLine*>(graphic)) {
            const Rect lb = line->getBounds();
            Rect clamped{clampInt(lb.left, 0, w), clampInt(lb.top, 0, h), clampInt(lb.right, 0, w),
                         clampInt(lb.bottom, 0, h)};
            if (!(clamped == lb)) {
                line->setBounds(clamped);
            }
        } else if (dynamic_cast<GCircle*>(graphic) != nullptr) {
            const Rect cb = graphic->getBounds();
            graphic->setBounds({clampInt(cb.left, 0, w), clampInt(cb.top, 0, h), clampInt(cb.right, 0, w),
                                clampInt(cb.bottom, 0, h)});
        } else if (auto* polygon = dynamic_cast<GPolygon*>(graphic)) {
            const Rect pb = polygon->getBounds();
            polygon->beginResize();
            polygon->setBounds({clampInt(pb.left, 0, w), clampInt(pb.top, 0, h), clampInt(pb.right, 0, w),
                                clampInt(pb.bottom, 0, h)});
            polygon->endResize();
        }
    }
    updateCanvasGeometry();
}

void SymbolEditor::rebuildPreview() {
    m_preview.reset();
    m_preview = std::make_unique<BlockInstance>("InstanceName", m_block, 0, 0);
    m_view.setPreviewSize({m_blockWidth + 150, m_blockHeight + 100});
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
    const int32_t g = std::max(m_gridSize, 1);
    const int64_t lo = int64_t{value} / g * g, hi = lo + g;
    return saturateToInt(std::llabs(value - lo) < std::llabs(hi - value) ? lo : hi);
}

Rect SymbolEditor::portBox(const Port& port) const {
    const int32_t x = port.getX(), y = port.getY();
    const int32_t o = port.getSymbol(1) == PortSymbol::None ? 8 : 0;
    const int32_t i = port.getSymbol(0) == PortSymbol::None ? 8 : 0;
    switch (port.getDir()) {
    case Position::Up:
        return {x - 3, y - 14 + o, x + 3, y + 9 - i};
    case Position::Left:
        return {x - 14 + o, y - 3, x + 9 - i, y + 3};
    case Position::Right:
        return {x - 9 + i, y - 3, x + 14 - o, y + 3};
    case Position::Down:
        return {x - 3, y - 9 + i, x + 3, y + 14 - o};
    default:
        return {};
    }
}

std::shared_ptr<Port> SymbolEditor::portAt(int32_t x, int32_t y) const {
    for (const std::shared_ptr<Port>& port : m_block->getPorts()) {
        const Rect b = portBox(*port);
        if (b.left < x && x < b.right && b.top < y && y < b.bottom) {
            return port;
        }
    }
    return nullptr;
}

void SymbolEditor::togglePortAt(int32_t x, int32_t y) {
    const std::shared_ptr<Port> port = portAt(x, y);
    if (!port) {
        return;
    }
    const auto found = std::find(m_selectedPorts.begin(), m_selectedPorts.end(), port);
    if (found != m_selectedPorts.end()) {
        m_selectedPorts.erase(found);
    } else {
        m_selectedPorts.push_back(port);
    }
}

void SymbolEditor::toggleGraphicAt(int32_t x, int32_t y) {
    Graphic* graphic = m_graphics->hitTest(x, y);
    if (graphic == nullptr) {
        return;
    }
    if (m_selection.contains(graphic)) {
        m_selection.remove(graphic);
    } else {
        m_selection.add(graphic);
    }
}

void SymbolEditor::selectInBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    auto inside = [&](const Rect& b) {
        return b.left >= x1 && b.top >= y1 && b.right <= x2 && b.bottom <= y2;
    };
    if (m_selectedPorts.empty()) {
        for (const std::unique_ptr<Graphic>& graphic : m_graphics->list()) {
            if (inside(graphic->getBounds())) {
                m_selection.add(graphic.get());
            }
        }
    }
    if (m_selection.empty()) {
        for (const std::shared_ptr<Port>& port : m_block->getPorts()) {
            if (inside(portBox(*port)) &&
                std::find(m_selectedPorts.begin(), m_selectedPorts.end(), port) == m_selectedPorts.end()) {
                m_selectedPorts.push_back(port);
            }
        }
    }
}

void SymbolEditor::movePorts(int32_t dx, int32_t dy) {
    if (m_selectedPorts.empty()) {
        return;
    }
    int32_t minX = m_selectedPorts.front()->getX(), maxX = minX;
    int32_t minY = m_selectedPorts.front()->getY(), maxY = minY;
    for (const std::shared_ptr<Port>& port : m_selectedPorts) {
        minX = std::min(minX, port->getX());
        maxX = std::max(maxX, port->getX());
        minY = std::min(minY, port->getY());
        maxY = std::max(maxY, port->getY());
    }
    if (int64_t{minX} + dx < 0 || int64_t{maxX} + dx > m_blockWidth) {
        dx = 0;
    }
    if (int64_t{minY} + dy < 0 || int64_t{maxY} + dy > m_blockHeight) {
        dy = 0;
    }
    for (const std::shared_ptr<Port>& port : m_selectedPorts) {
        const int32_t x = port->getX() + dx, y = port->getY() + dy;
        if (x == 0) {
            port->setDir(Position::Left);
        } else if (x == m_blockWidth) {
            port->setDir(Position::Right);
        }
        if (y == 0) {
            port->setDir(Position::Up);
        } else if (y == m_blockHeight) {
            port->setDir(Position::Down);
        }
        port->setX(x);
        port->setY(y);
    }
    rebuildPreview();
}

// ---- Drawing tools ----

void SymbolEditor::selectTool(SymbolTool tool) {
    const bool keepPoints =
        (tool == SymbolTool::ArcTool || tool == SymbolTool::PolygonTool) && tool == m_currentTool;
    if (!keepPoints) {
        cancelPoints();
    }
    if (tool != SymbolTool::CircleTool && tool != SymbolTool::TextTool) {
        m_editedText = nullptr;
        m_view.focusCanvas();
    }
    m_currentTool = tool;
}

void SymbolEditor::cancelPoints() {
    m_gesture->cancelPoints();
}

bool SymbolEditor::enteringPoints() const {
    return m_gesture->enteringPoints();
}

void SymbolEditor::clampPoint(int32_t& x, int32_t& y) const {
    x = clampInt(x, 0, std::max(m_blockWidth, 0));
    y = clampInt(y, 0, std::max(m_blockHeight, 0));
}

void SymbolEditor::clampLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const {
    clampPoint(x1, y1);
    clampPoint(x2, y2);
}

void SymbolEditor::textEditorEnter(const std::string& text) {
    auto* edited = dynamic_cast<GText*>(m_editedText);
    if (!text.empty() && edited != nullptr) {
        makeUndoEvent(SymbolSnapshot::EditedText, "Edit Text");
        edited->setText(text);
        Rect b = edited->getBounds();
        if (b.right > m_blockWidth) {
            edited->move(m_blockWidth - b.right, 0);
            b = edited->getBounds();
        }
        if (b.left < 0) {
            edited->move(-edited->getX(), 0);
        }
        markModified();
    } else if (!text.empty()) {
        const Point at = m_gesture->pressPoint();
        auto created = std::make_unique<GText>(at.x, at.y, 10, text, true, m_fontName);
        created->setDir(Position::Right);
        created->setLine(m_foreground, 1);
        created->setFill(true, m_background);
        GText* raw = created.get();
        m_graphics->append(std::move(created));
        Rect b = raw->getBounds();
        if (b.right > m_blockWidth) {
            raw->move(m_blockWidth - b.right, 0);
            b = raw->getBounds();
        }
        if (b.left < 0) {
            raw->move(-raw->getX(), 0);
        }
        b = raw->getBounds();
        if (b.bottom > m_blockHeight) {
            raw->move(0, m_blockHeight - b.bottom);
        } else if (b.top < 0) {
            raw->move(0, -b.top);
        }
        m_selection.add(raw);
        m_lastCreated = raw;
        recordAdded({raw}, "Add Text");
        markModified();
    } else if (edited != nullptr) {
        makeUndoEvent(SymbolSnapshot::EditedText, "Delete Text");
        eraseGraphic(edited);
        markModified();
    }
    m_editedText = nullptr;
    m_view.repaint();
    m_view.focusCanvas();
}

void SymbolEditor::textEditorEscape() {
    m_editedText = nullptr;
    m_view.focusCanvas();
}

void SymbolEditor::importPicture() {
    cancelPoints();
    m_editedText = nullptr;
    m_view.focusCanvas();
    const std::optional<std::string> path = m_view.choosePictureFile();
    if (!path) {
        return;
    }
    std::unique_ptr<MetafilePicture> picture = MetafilePicture::loadFromFile(*path);
    const int32_t w = std::min(m_blockWidth, picture->getWidth());
    const int32_t h = std::min(m_blockHeight, picture->getHeight());
    Graphic* added = m_graphics->append(std::make_unique<GMeta>(std::move(picture), 0, 0, w, h));
    recordAdded({added}, "Add Picture");
    markModified();
    m_view.repaint();
}

void SymbolEditor::applyColour(bool line, Color colour) {
    if (m_selection.empty()) {
        return;
    }
    makeUndoEvent(SymbolSnapshot::SelectedGraphics, "Color Change");
    for (Graphic* graphic : m_selection.items()) {
        if (line) {
            graphic->setLine(colour, 1);
        } else {
            graphic->setFill(true, colour);
        }
    }
    markModified();
    m_view.repaint();
}

void SymbolEditor::colorGridClicked(bool leftButton, Color foreground, Color background) {
    applyColour(leftButton, leftButton ? foreground : background);
    if (leftButton) {
        m_foreground = foreground;
    } else {
        m_background = background;
    }
}

void SymbolEditor::foregroundClicked() {
    if (const std::optional<Color> colour = m_view.chooseColor(m_foreground)) {
        m_foreground = *colour;
        applyColour(true, *colour);
    }
}

void SymbolEditor::backgroundClicked() {
    if (const std::optional<Color> colour = m_view.chooseColor(m_background)) {
        m_background = *colour;
        applyColour(false, *colour);
    }
}

GLine* SymbolEditor::firstLine() const {
    return dynamic_cast<GLine*>(m_selection.first());
}

GText* SymbolEditor::firstText() const {
    return dynamic_cast<GText*>(m_selection.first());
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

void SymbolEditor::changeFirstLine(const std::function<void(GLine&)>& change) {
    GLine* line = firstLine();
    if (line == nullptr) {
        return;
    }
    makeUndoEvent(SymbolSnapshot::SelectedGraphics, "Line Properties");
    change(*line);
    markModified();
    m_view.repaint();
}

void SymbolEditor::changeFont() {
    GText* text = firstText();
    if (text == nullptr) {
        return;
    }
    std::string name = text->getFont();
    int32_t size = text->getHeight();
    if (!m_view.chooseFont(name, size)) {
        return;
    }
    makeUndoEvent(SymbolSnapshot::SelectedGraphics, "Font Change");
    text->setHeight(size);
    text->setFont(name);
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
    return m_commands->history().undoText();
}

const std::string& SymbolEditor::redoText() const {
    return m_commands->history().redoText();
}

void SymbolEditor::keyDown(int key) {
    m_commands->keyDown(key);
}

void SymbolEditor::makeUndoEvent(SymbolSnapshot kind, const std::string& name) {
    m_commands->makeUndoEvent(kind, name);
}

std::unique_ptr<SfActionEvent> SymbolEditor::buildUndoEvent(SymbolSnapshot kind, const std::string& name) {
    return m_commands->buildUndoEvent(kind, name);
}

void SymbolEditor::recordAdded(const std::vector<Graphic*>& graphics, const std::string& name) {
    m_commands->recordAdded(graphics, name);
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

SfActionHandler& SymbolEditor::history() {
    return m_commands->history();
}

void SymbolEditor::eraseGraphic(Graphic* graphic) {
    if (graphic == m_editedText) {
        m_editedText = nullptr;
        m_view.focusCanvas();
    }
    if (graphic == m_lastCreated) {
        m_lastCreated = nullptr;
    }
    m_selection.remove(graphic);
    history().ids().forget(graphic);
    m_graphics->remove(graphic);
}

void SymbolEditor::setupProperties() {
    if (m_properties != nullptr && m_block) {
        m_properties->setup(m_block.get(), m_selectedPorts.empty() ? nullptr : m_selectedPorts.front().get(),
                            this);
    }
}

// ---- Painting ----

void SymbolEditor::paint(Canvas& canvas, const Rect& clip) {
    if (m_block && (m_block->getWidth() != m_blockWidth || m_block->getHeight() != m_blockHeight)) {
        if (m_properties != nullptr) {
            m_properties->requestRefresh();
        }
        clampToBlock();
    }
    m_painter->paint(canvas, clip);
}

void SymbolEditor::paintPreview(Canvas& canvas, const Rect& clip, Size box) {
    m_painter->paintPreview(canvas, clip, box);
}
