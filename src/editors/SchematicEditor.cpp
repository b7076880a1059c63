// The schematic editor tab's state and rules without widgets: tools,
// gestures, zoom, commands and keys.

#include "editors/SchematicEditor.h"

#include "editors/SchematicEditorHost.h"
#include "editors/SchematicEditorView.h"
#include "foundation/CommandAction.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "library/Library.h"
#include "platform/Clipboard.h"
#include "schematic/Schematic.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr Color silver = 0xC0C0C0;
constexpr Color hintRed = 0x0000FF;

constexpr const char* autoValueDropText =
    "The schematic is set to handle Value blocks automatically. Add the block that will use the value "
    "first, or uncheck \"Add and remove Value blocks automatically\" in the Properties dialog.";

// Drops the fraction toward zero, so 2.7 gives 2 and -2.7 gives -2. The clamp comes before the
// cast because converting a double outside the int32_t range is undefined behaviour.
int32_t truncated(double v) {
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Rounds to the nearest integer with halves going up: 2.5 gives 3, -2.5 gives -2. It has the same
// clamp as `truncated`, for the same reason.
int32_t rounded(double v) {
    return static_cast<int32_t>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0));
}

} // namespace

// Adding 0.5 before truncating rounds to a whole percent: a zoom of 0.336 becomes 34.1 and shows
// as "34%".
std::string SchematicEditor::zoomText(float zoom) {
    return toString(static_cast<int>(std::trunc(zoom * 100.0f + 0.5f))) + "%";
}

SchematicEditor::SchematicEditor(SchematicEditorView& view, SchematicEditorHost& host)
    : m_ui(view), m_host(host) {}

// Keeps plain pointers to both objects, so they must stay alive as long as the editor uses them.
// Methods that can run before this call test `m_schematic` for null.
void SchematicEditor::setup(Schematic& schematic, Clipboard& clipboard) {
    m_schematic = &schematic;
    m_clipboard = &clipboard;
    // No element is held yet, so the sheet's present generation counts as current and the first
    // `forgetGoneElements` has nothing to look up.
    m_heldGeneration = schematic.getElementGeneration();
    setZoom(1.0f, -1, -1);
    // `setZoom` returns early when the zoom is already 1, so the canvas size has to be set here in
    // its own right.
    updateCanvasSize();
}

Options& SchematicEditor::getOptions() const {
    return m_host.getOptions();
}

void SchematicEditor::openParent() {
    if (!m_parentFile.empty()) {
        m_host.openFile(m_parentFile);
    }
}

// ---- Tools and view switches ----

void SchematicEditor::setTool(SchematicTool tool) {
    m_tool = tool;
    m_ui.setCursor(tool == SchematicTool::Zoom     ? EditorCursor::Magnify
                   : tool == SchematicTool::Scroll ? EditorCursor::Hand
                                                   : EditorCursor::Default);
    // A wire started by a click waits for its second click, which the other tools would take for
    // themselves. `m_mode` may stay at Wiring: with no button down and nothing pending, neither
    // `mouseMove` nor `paint` acts on it.
    if (tool != SchematicTool::Select && m_wiringPending) {
        m_wiringPending = false;
        m_ui.invalidate();
    }
}

namespace {
// Hands out a reference to the option itself, so that reading and writing a switch share one
// mapping. SnapToGrid leaves the switch statement and takes the final return, which also gives the
// function a result on every path.
bool& switchOption(Options& options, ViewSwitch which) {
    switch (which) {
    case ViewSwitch::SignalNames:
        return options.showsignalnames;
    case ViewSwitch::Values:
        return options.showvalues;
    case ViewSwitch::PortNames:
        return options.showportnames;
    case ViewSwitch::Frame:
        return options.showframe;
    case ViewSwitch::Grid:
        return options.showgrid;
    case ViewSwitch::SnapToGrid:
        break;
    }
    return options.snaptogrid;
}
} // namespace

bool SchematicEditor::getViewSwitch(ViewSwitch which) const {
    return switchOption(getOptions(), which);
}

// Writes straight into the host's options. `prepareView` and `snap` read them anew at each use, so
// a repaint is enough to make the change show.
void SchematicEditor::setViewSwitch(ViewSwitch which, bool on) {
    switchOption(getOptions(), which) = on;
    m_ui.invalidate();
}

// ---- Held elements ----

SchematicEditor::ElementName SchematicEditor::nameOf(const SchematicElement* element) const {
    using Kind = ElementName::Kind;
    // Describes an element by names instead of its address, so that `find` can look it up again
    // after the sheet has rebuilt its elements. A null element fails every cast and leaves the
    // name as it was constructed.
    ElementName name;
    if (const auto* instance = dynamic_cast<const BlockInstance*>(element)) {
        name = {Kind::Instance, instance->getName(), "", 0};
    } else if (const auto* port = dynamic_cast<const PortInstance*>(element)) {
        name = {Kind::Port, port->getInstanceName(), port->getName(), 0};
    } else if (const auto* text = dynamic_cast<const EditableText*>(element)) {
        // A text has no identity of its own, so its owner decides how it is named: a block, a wire
        // or, for neither, the list of frame texts.
        if (const auto* owner = dynamic_cast<const BlockInstance*>(text->getOwner())) {
            // Taken as the block's name label until one of the constants turns out to own this
            // text.
            name = {Kind::NameLabel, owner->getName(), "", 0};
            for (const auto& constant : owner->getConstants()) {
                if (constant->getLabel() == text) {
                    name = {Kind::ConstantLabel, owner->getName(), constant->getName(), 0};
                }
            }
        } else if (const auto* wire = dynamic_cast<const Connection*>(text->getOwner())) {
            // Its label renames the whole net, which any wire of the net's name holds.
            name = {Kind::WireLabel, wire->getName(), "", 0};
        } else {
            const auto& texts = m_schematic->getFrameTexts();
            const auto found = std::find_if(texts.begin(), texts.end(), [text](const auto& frameText) {
                return frameText.get() == text;
            });
            if (found != texts.end()) {
                // Frame texts are told apart by their position in the list alone, so this name
                // finds the right text as long as their order stays the same.
                name = {Kind::FrameText, "", "", std::size_t(found - texts.begin())};
            }
        }
    }
    return name;
}

// The reverse of `nameOf`. It returns null when nothing on the sheet bears the name any more, so
// callers must expect that.
SchematicElement* SchematicEditor::find(const ElementName& name) const {
    using Kind = ElementName::Kind;
    if (name.kind == Kind::WireLabel) {
        Connection* wire = m_schematic->findConnection(name.owner);
        return wire != nullptr ? &wire->getLabel() : nullptr;
    }
    if (name.kind == Kind::FrameText) {
        const auto& texts = m_schematic->getFrameTexts();
        // The list may have become shorter since the index was taken.
        return name.index < texts.size() ? texts[name.index].get() : nullptr;
    }
    // Kind None skips the lookup and leaves `instance` null, which the next test returns as the
    // answer. The remaining kinds all start from the owning block.
    BlockInstance* instance = name.kind == Kind::None ? nullptr : m_schematic->findBlockInstance(name.owner);
    if (instance == nullptr || name.kind == Kind::Instance) {
        return instance;
    }
    if (name.kind == Kind::Port) {
        return instance->findPort(name.part);
    }
    if (name.kind == Kind::NameLabel) {
        return &instance->getNameLabel();
    }
    const Constant* constant = instance->findConstant(name.part);
    return constant != nullptr ? constant->getLabel() : nullptr;
}

// The generation number stands for the set of live elements: while it is unchanged, the held
// pointers are valid. Without a schematic the answer is true, which lets `forgetGoneElements`
// return before it dereferences null.
bool SchematicEditor::isHeldCurrent() const {
    return m_schematic == nullptr || m_schematic->getElementGeneration() == m_heldGeneration;
}

// Must run before an event handler touches a held pointer. When the generation has changed, the
// old pointers may dangle, so they are replaced through their names without being dereferenced.
void SchematicEditor::forgetGoneElements() {
    if (isHeldCurrent()) {
        return;
    }
    m_heldGeneration = m_schematic->getElementGeneration();
    if (m_hoverElement != nullptr) {
        // It may be gone, or still there and lit: whichever it is, nothing stays lit.
        m_hoverElement = nullptr;
        m_schematic->clearHighlights();
    }
    // No name is kept for a wire being dragged, so it is let go. `mouseMove` tests for null and a
    // segment drag in progress then has no further effect.
    m_targetConnection = nullptr;
    // A cast of null is null, so an element that is gone, or whose name now belongs to another
    // type, ends up as a null pointer here and in the two lines below.
    m_targetInstance = dynamic_cast<BlockInstance*>(find(m_targetInstanceName));
    m_wireStartPort = dynamic_cast<PortInstance*>(find(m_wireStartName));
    m_editedText = dynamic_cast<EditableText*>(find(m_editedTextName));
}

// Pointer and name are set together, here and in the two methods below. Assigning the pointer
// alone would make `forgetGoneElements` bring back an earlier element.
void SchematicEditor::holdInstance(BlockInstance* instance) {
    m_targetInstance = instance;
    m_targetInstanceName = nameOf(instance);
}

void SchematicEditor::holdWireStart(PortInstance* port) {
    m_wireStartPort = port;
    m_wireStartName = nameOf(port);
}

void SchematicEditor::holdText(EditableText* text) {
    m_editedText = text;
    m_editedTextName = nameOf(text);
}

// ---- Mouse ----

void SchematicEditor::setPointer(int32_t x, int32_t y, bool ctrl) {
    // The position is in sheet units, not pixels: `releaseZoomRectangle` multiplies it by the zoom
    // and `paintPreview` converts it with `toScreenX`.
    m_pointerX = x;
    m_pointerY = y;
    m_ctrl = ctrl;
}

void SchematicEditor::mouseDown(int32_t x, int32_t y, bool ctrl) {
    // Set by `doubleClick`. The swallowed press leaves `m_buttonDown` and `m_mode` alone, so no
    // gesture starts from it.
    if (m_ignoreNextMouseDown) {
        m_ignoreNextMouseDown = false;
        return;
    }
    forgetGoneElements();
    m_ui.takeFocus();
    setPointer(x, y, ctrl);
    m_buttonDown = true;
    // Zoom and Scroll need no element under the pointer, just the anchor. They are handled first,
    // so they also work without a schematic.
    if (m_tool == SchematicTool::Zoom || m_tool == SchematicTool::Scroll) {
        m_mode = m_tool == SchematicTool::Zoom ? SchematicEditMode::ZoomRectangle : SchematicEditMode::Scroll;
        m_anchorX = x;
        m_anchorY = y;
        return;
    }
    // This is the second press of a wire made by two clicks. Mode and start port must survive it,
    // because `mouseUp` makes the connection.
    if (m_wiringPending || m_schematic == nullptr) {
        return;
    }
    pressSelect();
}

// Updates the selection first and then lets the type of the element hit decide the gesture, which
// `mouseMove` continues and `mouseUp` finishes.
void SchematicEditor::pressSelect() {
    SchematicElement* e = m_schematic->elementAt(m_pointerX, m_pointerY);
    if (e != nullptr) {
        // Ctrl toggles the element. A plain press on one that is already selected changes nothing,
        // so that dragging it moves the whole selection instead of dropping the others.
        if (e->isSelected() && m_ctrl) {
            e->setSelected(false);
        } else if (!e->isSelected()) {
            if (!m_ctrl) {
                m_schematic->clearSelection();
            }
            e->setSelected(true);
        }
    }
    if (auto* instance = dynamic_cast<BlockInstance*>(e)) {
        m_mode = SchematicEditMode::MoveSelection;
        holdInstance(instance);
        e->setHighlighted(false);
        m_hoverElement = nullptr;
        // The start is snapped just as `mouseMove` snaps, so the steps are whole grid steps. With
        // a grid of 8, a press at 21 starts from 16, and moving to 25 gives 24, a step of 8.
        m_lastMoveX = snap(m_pointerX, false);
        m_lastMoveY = snap(m_pointerY, false);
    } else if (auto* connection = dynamic_cast<Connection*>(e)) {
        m_mode = SchematicEditMode::MoveSegment;
        m_targetConnection = connection;
        // Fixed for the whole drag: the pointer may pass over other segments while this one moves.
        m_segmentIndex = connection->getHitSegment();
        e->setHighlighted(false);
        m_hoverElement = nullptr;
    } else if (auto* text = dynamic_cast<EditableText*>(e)) {
        // Not decided yet: releasing on the same text opens the text editor, while moving first
        // turns the gesture into a move of the owning block.
        m_mode = SchematicEditMode::TextPressed;
        holdText(text);
        m_anchorX = m_pointerX;
        m_anchorY = m_pointerY;
    } else if (auto* sizeBox = dynamic_cast<SizeBox*>(e)) {
        m_mode = SchematicEditMode::ResizeBlock;
        // The box is just the grip; the block it belongs to is what `resizeBlock` needs, and what
        // can be found again by name.
        holdInstance(sizeBox->getInstance());
        e->setHighlighted(false);
        m_hoverElement = nullptr;
    } else if (auto* port = dynamic_cast<PortInstance*>(e)) {
        m_mode = SchematicEditMode::Wiring;
        holdWireStart(port);
    } else {
        // Empty sheet, or an element of no type above: the drag spans a selection rectangle from
        // here.
        m_mode = SchematicEditMode::RubberBand;
        m_anchorX = m_pointerX;
        m_anchorY = m_pointerY;
    }
}

void SchematicEditor::mouseMove(int32_t x, int32_t y, bool ctrl) {
    setPointer(x, y, ctrl);
    if (m_schematic == nullptr) {
        return;
    }
    forgetGoneElements();
    // No gesture is running, so the move serves just to light the element under the pointer, and
    // that with the Select tool alone.
    if (!m_buttonDown && !m_wiringPending) {
        if (m_tool == SchematicTool::Select) {
            hoverIdle();
        }
        return;
    }
    switch (m_mode) {
    case SchematicEditMode::MoveSelection: {
        // Stopping at 0 keeps a pointer beyond the left or top edge from pulling the selection
        // further. The clamped value also becomes the next start, so the block stays put until the
        // pointer is back on the sheet.
        const int32_t nx = std::max(snap(m_pointerX, false), 0);
        const int32_t ny = std::max(snap(m_pointerY, false), 0);
        m_schematic->moveSelection(nx - m_lastMoveX, ny - m_lastMoveY);
        m_lastMoveX = nx;
        m_lastMoveY = ny;
        break;
    }
    case SchematicEditMode::ResizeBlock:
        // The block may have vanished during the drag, in which case `forgetGoneElements` has left
        // null here.
        if (m_targetInstance != nullptr) {
            m_schematic->resizeBlock(m_targetInstance, snap(m_pointerX, true), snap(m_pointerY, true));
        }
        break;
    case SchematicEditMode::TextPressed: {
        auto* owner =
            m_editedText != nullptr ? dynamic_cast<BlockInstance*>(m_editedText->getOwner()) : nullptr;
        // Only labels of blocks turn into a move. Texts of wires and of the frame stay in
        // TextPressed, so a small movement does not prevent editing them.
        if (owner != nullptr && m_tool == SchematicTool::Select) {
            if (!owner->isSelected()) {
                if (!m_ctrl) {
                    m_schematic->clearSelection();
                }
                owner->setSelected(true);
            }
            m_mode = SchematicEditMode::MoveSelection;
            holdInstance(owner);
            m_editedText->setHighlighted(false);
            m_hoverElement = nullptr;
            // The move starts from where the button went down, not from the present position, so
            // the distance covered so far is made up at the next mouse move.
            m_lastMoveX = snap(m_anchorX, false);
            m_lastMoveY = snap(m_anchorY, false);
            m_ui.setCursor(EditorCursor::Default);
        }
        break;
    }
    case SchematicEditMode::Wiring:
        hoverWhileWiring();
        break;
    case SchematicEditMode::MoveSegment:
        if (m_targetConnection != nullptr) {
            m_schematic->moveConnectionSegment(m_targetConnection, m_segmentIndex, snap(m_pointerX, true),
                                               snap(m_pointerY, true));
        }
        break;
    case SchematicEditMode::Scroll:
        // Anchor minus pointer makes the sheet follow the hand: dragging from 100 to 90 raises the
        // scroll position by 10. This case returns before the repaint below.
        m_ui.setScroll(m_ui.getScrollX() + m_anchorX - m_pointerX,
                       m_ui.getScrollY() + m_anchorY - m_pointerY);
        return;
    default:
        break;
    }
    m_ui.invalidate();
}

void SchematicEditor::hoverWhileWiring() {
    SchematicElement* h = m_schematic->elementAt(m_pointerX, m_pointerY);
    // While the pointer stays on one element, its highlight and hint are already right and
    // `canConnect` need not be asked again.
    if (h == m_hoverElement) {
        return;
    }
    // The old port loses its highlight and hint before the new one gets them; otherwise its
    // message would stay on the sheet.
    unhighlightHover();
    if (auto* port = dynamic_cast<PortInstance*>(h); port != nullptr && m_wireStartPort != nullptr) {
        std::string message;
        const bool ok = port->canConnect(*m_wireStartPort, message);
        port->setHighlighted(true);
        // The hint shows when the connection is refused and carries the reason that `canConnect`
        // wrote into `message`. An allowed port is lit without a hint.
        port->setHint(!ok, message, hintRed);
    }
    // Stored even when it is not a port; `paintPreview` casts it again to choose between drawing
    // to a port and drawing to the pointer.
    m_hoverElement = h;
}

void SchematicEditor::hoverIdle() {
    SchematicElement* h = m_schematic->elementAt(m_pointerX, m_pointerY);
    if (h != m_hoverElement) {
        if (h != nullptr) {
            h->setHighlighted(true);
        }
        if (m_hoverElement != nullptr) {
            m_hoverElement->setHighlighted(false);
        }
        m_hoverElement = h;
        m_ui.invalidate();
    }
    EditorCursor cursor = EditorCursor::Default;
    if (dynamic_cast<SizeBox*>(h) != nullptr) {
        cursor = EditorCursor::SizeDiagonal;
    } else if (auto* connection = dynamic_cast<Connection*>(h)) {
        const int orientation = connection->getSegmentOrientation(connection->getHitSegment());
        cursor = orientation == 1   ? EditorCursor::SizeHorizontal
                 : orientation == 2 ? EditorCursor::SizeVertical
                                    : EditorCursor::Default;
    } else if (dynamic_cast<EditableText*>(h) != nullptr) {
        cursor = EditorCursor::Text;
    }
    // Set on each move, not just when the element changes: along one wire the pointer can pass
    // from a horizontal to a vertical segment, which needs another cursor.
    m_ui.setCursor(cursor);
}

// Leaves `m_hoverElement` pointing at the element, so the caller has to give it a new value
// afterwards, as `hoverWhileWiring` and `mouseLeave` do.
void SchematicEditor::unhighlightHover() {
    if (m_hoverElement == nullptr) {
        return;
    }
    m_hoverElement->setHighlighted(false);
    if (auto* port = dynamic_cast<PortInstance*>(m_hoverElement)) {
        port->setHint(false, "", 0);
    }
}

void SchematicEditor::mouseUp(int32_t x, int32_t y, bool ctrl) {
    setPointer(x, y, ctrl);
    m_buttonDown = false;
    if (m_schematic == nullptr) {
        return;
    }
    forgetGoneElements();
    // Closes the drag before the release makes its own changes, such as adding a wire or opening
    // the text editor.
    m_schematic->endGesture();
    // A moved block or wire stays selected. After other gestures the selection goes, unless Ctrl
    // is held, in which case it is still there when `selectInRect` runs.
    if (m_mode != SchematicEditMode::MoveSelection && m_mode != SchematicEditMode::MoveSegment && !m_ctrl) {
        m_schematic->clearSelection();
    }
    // Cleared before the switch because `releaseWiring` may set it again. A second click thus ends
    // the wait unless it falls on the start port once more.
    m_wiringPending = false;
    SchematicElement* h = m_schematic->elementAt(m_pointerX, m_pointerY);
    switch (m_mode) {
    case SchematicEditMode::TextPressed:
        // The null test matters: with nothing under the pointer and the pressed text gone, both
        // pointers would be null and compare equal.
        if (h != nullptr && h == m_editedText) {
            // The text's position is in sheet units, while the edit field is placed in canvas
            // pixels.
            m_ui.showTextEditor(rounded(m_editedText->getLeft() * m_view.scaleX),
                                rounded(m_editedText->getTop() * m_view.scaleY), m_editedText->getName());
        }
        break;
    case SchematicEditMode::RubberBand:
        m_schematic->selectInRect(m_anchorX, m_anchorY, m_pointerX, m_pointerY);
        break;
    case SchematicEditMode::Wiring:
        releaseWiring(h);
        break;
    case SchematicEditMode::ZoomRectangle:
        releaseZoomRectangle();
        break;
    default:
        break;
    }
    // While a wire waits for its second click, the mode must stay at Wiring, so that moves without
    // a button still draw it and the next release finishes it.
    if (!m_wiringPending) {
        m_mode = SchematicEditMode::None;
    }
    m_ui.invalidate();
    m_ui.refreshProperties(m_schematic->getFirstSelected());
}

// Serves both ways of wiring: dragging from port to port, or clicking one port and then the other.
// A release on anything but a port abandons the wire.
void SchematicEditor::releaseWiring(SchematicElement* hit) {
    if (m_wireStartPort == nullptr) {
        return;
    }
    // Press and release on the same port is a click, so the wire now hangs on the pointer until
    // the next release.
    if (hit == m_wireStartPort) {
        m_wiringPending = true;
        return;
    }
    auto* port = dynamic_cast<PortInstance*>(hit);
    if (port == nullptr) {
        return;
    }
    port->setHint(false, "", 0);
    // Asked again at the release, because hovering over a refused port merely shows the hint and
    // does not stop the gesture.
    if (port->canConnect(*m_wireStartPort)) {
        const std::string name =
            m_schematic->makeUniqueName(m_wireStartPort->getDefaultConnectionName(), false);
        m_schematic->addConnection(std::make_unique<Connection>(name, m_wireStartPort, port));
    }
}

// A rectangle is fitted into the view; a mere click zooms one level in, or out with Ctrl. The size
// is measured in pixels, so what counts as a click does not depend on the zoom. Dragging left or
// up gives negative sides, which do not reach the limit of 8.
void SchematicEditor::releaseZoomRectangle() {
    int32_t dx = truncated((m_pointerX - m_anchorX) * double{m_zoom});
    int32_t dy = truncated((m_pointerY - m_anchorY) * double{m_zoom});
    if (dx >= 8 || dy >= 8) {
        // Both sides count at least 8 pixels, so the fit never divides by nothing.
        dx = std::max(dx, 8);
        dy = std::max(dy, 8);
        // The smaller ratio lets the whole rectangle fit. With a client area of 800 x 600 and a
        // rectangle of 200 x 100 pixels, the ratios are 4 and 6, so the zoom grows by 4, within
        // the bounds `setZoom` applies.
        const float f = std::min(static_cast<float>(m_ui.getClientWidth()) / static_cast<float>(dx),
                                 static_cast<float>(m_ui.getClientHeight()) / static_cast<float>(dy));
        // The centre is the rectangle's middle in canvas pixels at the old zoom; `setZoom`
        // converts it to the new one.
        setZoom(m_zoom * f, truncated(((m_pointerX + m_anchorX) / 2) * double{m_zoom}),
                truncated(((m_pointerY + m_anchorY) / 2) * double{m_zoom}));
    } else if (m_ctrl) {
        zoomOut(truncated(m_pointerX * double{m_zoom}), truncated(m_pointerY * double{m_zoom}));
    } else {
        zoomIn(truncated(m_pointerX * double{m_zoom}), truncated(m_pointerY * double{m_zoom}));
    }
}

void SchematicEditor::doubleClick() {
    if (m_tool != SchematicTool::Select || m_schematic == nullptr) {
        return;
    }
    auto* instance = dynamic_cast<BlockInstance*>(m_schematic->elementAt(m_pointerX, m_pointerY));
    if (instance == nullptr) {
        return;
    }
    // A primitive has no source to open. For other blocks the instance name extends the path, so
    // "top/" and "u1" give "top/u1/", which tells this use of the block from its other uses.
    if (instance->getBlock().getKind() != BlockKind::Primitive) {
        m_host.openBlockSource(instance->getBlock().getName(), m_contextPath + instance->getName() + "/",
                               m_schematic->getFilename());
    }
    m_ignoreNextMouseDown = true;
}

void SchematicEditor::mouseLeave() {
    // Has to come first: `unhighlightHover` dereferences the hovered element, which may have been
    // destroyed since the last event.
    forgetGoneElements();
    unhighlightHover();
    m_hoverElement = nullptr;
    m_ui.setCursor(EditorCursor::Default);
    m_ui.invalidate();
}

void SchematicEditor::dragEnter(int32_t x, int32_t y) {
    setPointer(x, y, false);
    // Poses as a held button, because `paint` draws the preview just while a button is down or a
    // wire is pending.
    m_buttonDown = true;
    m_draggedBlock = m_host.getSelectedLibraryBlock();
    if (m_draggedBlock != nullptr) {
        m_mode = SchematicEditMode::DragLibraryBlock;
    }
    m_ui.invalidate();
}

void SchematicEditor::dragMove(int32_t x, int32_t y) {
    setPointer(x, y, false);
    m_ui.invalidate();
}

void SchematicEditor::dragLeave() {
    m_buttonDown = false;
    m_mode = SchematicEditMode::None;
    m_ui.invalidate();
}

void SchematicEditor::drop(int32_t x, int32_t y) {
    m_ui.takeFocus();
    setPointer(x, y, false);
    m_buttonDown = false;
    if (m_draggedBlock == nullptr || m_schematic == nullptr) {
        return;
    }
    const int32_t px = snap(m_pointerX, false);
    const int32_t py = snap(m_pointerY, false);
    // `snap` leaves negative values as they are, so a drop left of or above the sheet is
    // recognised here and adds nothing.
    if (px < 0 || py < 0) {
        return;
    }
    // Moved out of the member, so one drag places at most one block.
    const std::shared_ptr<Block> block = std::move(m_draggedBlock);
    if (block->getName() == "Value" && m_schematic->getAutoValue()) {
        m_host.showError(autoValueDropText);
    } else {
        m_schematic->addBlock(std::make_unique<BlockInstance>(
            m_schematic->makeUniqueName(block->getName(), false), block, px, py));
    }
    m_ui.invalidate();
    m_mode = SchematicEditMode::None;
    m_ui.refreshProperties(m_schematic->getFirstSelected());
}

void SchematicEditor::textEntered(const std::string& typed) {
    if (m_schematic == nullptr) {
        return;
    }
    // The sheet may have been rebuilt while the text field was open. The text is then found again
    // by name, or is null and the input is dropped.
    forgetGoneElements();
    if (m_editedText == nullptr) {
        return;
    }
    // Unchanged input makes no edit, and empty input is ignored, so a name or value cannot be
    // blanked this way.
    if (typed != m_editedText->getName() && !typed.empty()) {
        renameFromText(*m_editedText, typed);
        m_ui.invalidate();
        m_ui.refreshProperties(m_schematic->getFirstSelected());
    }
}

// The owner tells what the typed text means: a block's name or one of its constants, a wire's
// name, or a free text of the frame.
void SchematicEditor::renameFromText(EditableText& text, const std::string& typed) {
    SchematicElement* owner = text.getOwner();
    if (auto* instance = dynamic_cast<BlockInstance*>(owner)) {
        // A block owns its name label and the labels of its constants; whatever is not the name
        // label is therefore a constant's value.
        if (&text != &instance->getNameLabel()) {
            m_schematic->setConstant(instance, &text, typed);
            return;
        }
        const std::string name = m_schematic->nameForRename(*instance, typed);
        // An input or output on this sheet is a port of the block the sheet defines, so its name
        // is used by other sheets too. The host is asked first and may refuse.
        if (name != instance->getName() && (instance->isInput() || instance->isOutput())) {
            const std::string oldName = instance->getName();
            // Taken before the call, so that a reload during it can be noticed. After such a
            // reload `instance` and `text` may both dangle: the block is looked up by its old name
            // and `text` is not used again.
            const uint64_t generation = m_schematic->getElementGeneration();
            const RenameReach reach =
                m_host.renamePort(m_schematic->getFilename(), m_schematic->getName(), oldName, name);
            if (reach == RenameReach::Refused) {
                return;
            }
            // The rename across the project may have read this sheet anew.
            if (m_schematic->getElementGeneration() != generation &&
                (instance = m_schematic->findBlockInstance(oldName)) == nullptr) {
                return;
            }
            m_schematic->rename(instance, name);
            // The callers now use the new port name: undoing the rename here
            // alone would leave them disagreeing with this file. A port that
            // is the sheet's own is an edit like any other.
            if (reach == RenameReach::Project) {
                m_schematic->endHistory();
            }
            return;
        }
        m_schematic->rename(instance, name);
    } else if (auto* connection = dynamic_cast<Connection*>(owner)) {
        m_schematic->rename(connection, typed);
    } else {
        m_schematic->setText(&text, typed);
    }
}

void SchematicEditor::escape() {
    if (m_wiringPending) {
        m_wiringPending = false;
        m_ui.invalidate();
    }
}

// ---- Commands ----

bool SchematicEditor::isCommandEnabled(int id) const {
    if (m_schematic == nullptr) {
        return false;
    }
    switch (id) {
    // These need nothing but a loaded schematic. Ids not listed in this switch are reported as
    // disabled.
    case CA_PRINT:
    case CA_SELECTALL:
    case CA_EDITSYMBOL:
    case CA_PROPERTIES:
        return true;
    case CA_UNDO:
        return m_schematic->canUndo();
    case CA_REDO:
        return m_schematic->canRedo();
    case CA_CUT:
    case CA_COPY:
    case CA_DELETE:
        return m_schematic->hasSelection();
    case CA_PASTE:
        return m_clipboard != nullptr && m_clipboard->hasFormat(CLIPBOARD_SCHEMATIC);
    default:
        return false;
    }
}

void SchematicEditor::executeCommand(int id) {
    if (m_schematic == nullptr) {
        return;
    }
    forgetGoneElements();
    // `setup` stores schematic and clipboard together, so the null test above also covers the
    // clipboard used by cut, copy and paste.
    switch (id) {
    case CA_UNDO:
        m_schematic->undo();
        m_ui.schematicReloaded();
        // The wires are made anew, without the values a running simulation gave them.
        m_host.showSimulationValues(*m_schematic, m_contextPath);
        break;
    case CA_REDO:
        m_schematic->redo();
        m_ui.schematicReloaded();
        m_host.showSimulationValues(*m_schematic, m_contextPath);
        break;
    case CA_CUT:
        m_schematic->cut(*m_clipboard);
        break;
    case CA_COPY:
        m_schematic->copy(*m_clipboard);
        break;
    case CA_PASTE:
        // A paste that fails may already have changed the sheet. The view is told in either case,
        // and the exception then goes on to the caller, skipping `commandDone`.
        try {
            m_schematic->paste(*m_clipboard);
        } catch (...) {
            m_ui.schematicReloaded();
            throw;
        }
        m_ui.schematicReloaded();
        break;
    case CA_SELECTALL:
        m_schematic->selectAll();
        break;
    case CA_DELETE:
        m_schematic->deleteSelection();
        break;
    case CA_EDITSYMBOL:
        m_host.editBlockSymbol(*m_schematic);
        break;
    case CA_PROPERTIES:
        m_ui.showProperties();
        break;
    default:
        break;
    }
    commandDone();
}

void SchematicEditor::commandDone() {
    // Undo, redo and paste may have changed the sheet's size.
    updateCanvasSize();
    m_ui.refreshProperties(m_schematic->getFirstSelected());
    m_ui.invalidate();
}

// The reload may replace the elements; held pointers are put right by `forgetGoneElements` at the
// next event or paint.
void SchematicEditor::blockChanged() {
    if (m_schematic != nullptr) {
        m_schematic->reload();
        m_ui.schematicReloaded();
    }
}

void SchematicEditor::addBlock(const std::shared_ptr<Block>& block) {
    if (m_schematic == nullptr || block == nullptr) {
        return;
    }
    // One grid step is kept free on each side, hence twice the grid in both directions.
    const int32_t g = m_schematic->getGridSize();
    const int32_t w = block->getWidth() + 2 * g;
    const int32_t h = block->getHeight() + 2 * g;
    int32_t extra = 0;
    // Automatic Value blocks need room to the left of the new block. When the library has no such
    // block, nothing is reserved.
    if (m_schematic->getAutoValue()) {
        if (const std::shared_ptr<Block> value = m_schematic->getLibrary().findBlock("Value")) {
            extra = value->getWidth() + 16;
        }
    }
    int32_t x = 0;
    int32_t y = 0;
    // The search covers the margin and the Value column too, and the block is then shifted inside.
    // For a 64 x 48 block, a grid of 8 and a Value width of 40, `extra` is 56 and the area 136 x
    // 64; a result of (0, 0) puts the block at (64, 8).
    m_schematic->findFreePosition(w + extra, h, x, y);
    m_schematic->addBlock(std::make_unique<BlockInstance>(
        m_schematic->makeUniqueName(block->getName(), false), block, x + g + extra, y + g));
    // Its Value blocks may have grown the sheet.
    updateCanvasSize();
    m_ui.invalidate();
    m_ui.refreshProperties(m_schematic->getFirstSelected());
}

// ---- Zoom ----

void SchematicEditor::setZoom(float zoom, int centreX, int centreY) {
    Log::debug("setZoom " + toString(zoom));
    // Relies on `zoomLevels` being sorted upwards. A zoom between two levels is allowed and kept
    // as it is.
    zoom = std::clamp(zoom, zoomLevels.front(), zoomLevels.back());
    if (zoom == m_zoom) {
        return;
    }
    const int cw = m_ui.getClientWidth();
    const int ch = m_ui.getClientHeight();
    // A negative centre stands for the middle of the visible part, measured in canvas pixels at
    // the old zoom.
    if (centreX < 0) {
        centreX = m_ui.getScrollX() + cw / 2;
    }
    if (centreY < 0) {
        centreY = m_ui.getScrollY() + ch / 2;
    }
    m_view.scaleX = zoom;
    m_view.scaleY = zoom;
    m_view.unitScale = zoom;
    const float old = m_zoom;
    m_zoom = zoom;
    // Comes before scrolling, since the new scroll position may lie outside the old canvas.
    updateCanvasSize();
    // Scales the centre to the new zoom and steps back half a view. From zoom 1 to 2 with a width
    // of 800 and a centre of 400, the position is 400 * 2 - 400 = 400.
    m_ui.setScroll(truncated(centreX * double{zoom / old} - cw / 2),
                   truncated(centreY * double{zoom / old} - ch / 2));
    // Stays -1 for a zoom between the levels; `m_zoomIndex` then keeps the level last reached.
    int index = -1;
    for (size_t i = 0; i < zoomLevels.size(); ++i) {
        if (zoomLevels[i] == zoom) {
            index = static_cast<int>(i);
            m_zoomIndex = index;
        }
    }
    m_ui.showZoom(zoom, index);
    m_ui.invalidate();
}

// Takes the first level strictly above the present zoom, so it also works from a zoom between two
// levels. At the top level nothing happens.
void SchematicEditor::zoomIn(int x, int y) {
    const auto next = std::find_if(zoomLevels.begin(), zoomLevels.end(), [&](float z) { return z > m_zoom; });
    if (next != zoomLevels.end()) {
        zoomStep(*next, x, y);
    }
}

// Searches from the largest level down, so the first match is the nearest one below the present
// zoom.
void SchematicEditor::zoomOut(int x, int y) {
    const auto next =
        std::find_if(zoomLevels.rbegin(), zoomLevels.rend(), [&](float z) { return z < m_zoom; });
    if (next != zoomLevels.rend()) {
        zoomStep(*next, x, y);
    }
}

void SchematicEditor::zoomStep(float zoom, int x, int y) {
    // The centre that setZoom puts in the middle of the view so that the
    // canvas point (x, y) stays under the pointer.
    const float factor = m_zoom / zoom;
    // Negative coordinates pass through, as `setZoom` reads them as the view's middle. From zoom 1
    // to 2 with no scroll, a width of 800 and x = 100, this gives 100 + 0.5 * 300 = 250. `setZoom`
    // then scrolls to 100, and the point, now at 200, is again 100 pixels from the edge.
    if (x >= 0) {
        x = truncated(x - factor * double(x - m_ui.getScrollX() - m_ui.getClientWidth() / 2));
    }
    if (y >= 0) {
        y = truncated(y - factor * double(y - m_ui.getScrollY() - m_ui.getClientHeight() / 2));
    }
    setZoom(zoom, x, y);
}

void SchematicEditor::zoomItemChosen(int index) {
    // Setting the zoom shows the new item in the box, which reports a change again.
    static bool busy = false;
    // Besides the nested call, this rejects the item already in force and any index outside the
    // list, such as -1 for no choice.
    if (busy || index == m_zoomIndex || index < 0 || index >= static_cast<int>(zoomLevels.size())) {
        return;
    }
    busy = true;
    setZoom(zoomLevels[static_cast<size_t>(index)], -1, -1);
    m_zoomIndex = index;
    busy = false;
}

void SchematicEditor::zoomTyped(const std::string& text) {
    // The text is a percentage: "150" becomes 1.5. `setZoom` brings values out of bounds to the
    // nearest limit.
    setZoom(static_cast<float>(parseLong(text) * 0.01), -1, -1);
    // A zoom that changes nothing (the same or beyond the bounds) still shows
    // the zoom in force instead of the typed text.
    const auto found = std::find(zoomLevels.begin(), zoomLevels.end(), m_zoom);
    m_ui.showZoom(m_zoom, found == zoomLevels.end() ? -1 : static_cast<int>(found - zoomLevels.begin()));
}

void SchematicEditor::updateCanvasSize() {
    if (m_schematic == nullptr) {
        return;
    }
    // The canvas is sized in pixels at the present zoom, while `m_view` holds the sheet's own
    // units: a width of 1000 at zoom 0.5 makes a canvas 500 wide.
    m_ui.setCanvasSize(truncated(m_schematic->getWidth() * double{m_zoom}),
                       truncated(m_schematic->getHeight() * double{m_zoom}));
    m_view.width = m_schematic->getWidth();
    m_view.height = m_schematic->getHeight();
}

// Goes down to a grid line, or to the nearest one when asked: with a grid of 8, 21 gives 16, or 24
// with `nearest`. Negative values are not snapped, because integer division would turn -3 into 0
// and hide that the point lies off the sheet.
int32_t SchematicEditor::snap(int32_t v, bool nearest) const {
    if (m_schematic == nullptr || !getOptions().snaptogrid) {
        return v;
    }
    // Guards the division against a grid size of zero.
    const int32_t g = std::max(m_schematic->getGridSize(), 1);
    if (nearest) {
        v += g / 2;
    }
    if (v > 0) {
        v = g * (v / g);
    }
    return v;
}

// ---- Painting and printing ----

void SchematicEditor::prepareView() {
    const Options& options = getOptions();
    m_view.showSignalNames = options.showsignalnames;
    m_view.showValues = options.showvalues;
    m_view.showPortNames = options.showportnames;
    m_view.showFrame = options.showframe;
    m_view.showAllNames = false;
}

void SchematicEditor::paint(Canvas& canvas, const Rect& clip, Color background) {
    if (m_schematic == nullptr) {
        return;
    }
    forgetGoneElements();
    const int32_t clipWidth = clip.right - clip.left;
    const int32_t clipHeight = clip.bottom - clip.top;
    // The canvas origin is the corner of the clip rectangle, so the sheet is shifted by it; all
    // conversions through `m_view` below depend on these offsets.
    m_view.offsetX = static_cast<float>(-clip.left);
    m_view.offsetY = static_cast<float>(-clip.top);
    prepareView();
    const Options& options = getOptions();
    canvas.setFontName(options.schematicfontname);
    canvas.setClipRect({0, 0, clipWidth, clipHeight});
    canvas.setPenStyle(PenStyle::Clear);
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(background);
    canvas.rectangle(0, 0, clipWidth + 1, clipHeight + 1);

    const int32_t w = m_schematic->getWidth();
    const int32_t h = m_schematic->getHeight();
    const int32_t g = m_schematic->getGridSize();
    // A grid size of zero would keep the loops below from advancing.
    if (options.showgrid && g > 0) {
        canvas.setPenColor(silver);
        canvas.setPenWidth(1);
        canvas.setPenStyle(PenStyle::Dot);
        const int32_t top = m_view.toScreenY(0);
        const int32_t bottom = m_view.toScreenY(h);
        for (int32_t x = g; x < w; x += g) {
            const int32_t px = m_view.toScreenX(x);
            // Lines outside the clip area are skipped, so a small repaint on a large sheet draws
            // few of them.
            if (px >= 0 && px < clipWidth) {
                canvas.moveTo(px, top);
                canvas.lineTo(px, bottom);
            }
        }
        const int32_t left = m_view.toScreenX(0);
        const int32_t right = m_view.toScreenX(w);
        for (int32_t y = g; y < h; y += g) {
            const int32_t py = m_view.toScreenY(y);
            if (py >= 0 && py < clipHeight) {
                canvas.moveTo(left, py);
                canvas.lineTo(right, py);
            }
        }
    }
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenColor(schematicBlack);
    canvas.moveTo(m_view.toScreenX(0), m_view.toScreenY(h) - 1);
    canvas.lineTo(m_view.toScreenX(w) - 1, m_view.toScreenY(h) - 1);
    canvas.lineTo(m_view.toScreenX(w) - 1, m_view.toScreenY(0));

    // The clip area in sheet units, rounded outwards so that elements cut by its edge are still
    // drawn. At zoom 2, a clip from 101 to 300 gives 50 to 151.
    const Rect visible{truncated(std::floor(clip.left / double{m_zoom})),
                       truncated(std::floor(clip.top / double{m_zoom})),
                       truncated(std::ceil(clip.right / double{m_zoom})) + 1,
                       truncated(std::ceil(clip.bottom / double{m_zoom})) + 1};
    m_schematic->draw(canvas, m_view, visible);
    // Drawn last, so that the preview lies on top of the sheet.
    if (m_buttonDown || m_wiringPending) {
        paintPreview(canvas);
    }
    canvas.clearClip();
}

void SchematicEditor::paintPreview(Canvas& canvas) {
    switch (m_mode) {
    case SchematicEditMode::DragLibraryBlock:
        if (m_draggedBlock != nullptr) {
            // Works on a copy, so the shift does not reach the sheet's own view. The offset is the
            // snapped pointer position in whole pixels, the same position `drop` will use.
            DrawParams params = m_view;
            params.offsetX += std::floor(snap(m_pointerX, false) * m_zoom + 0.5f);
            params.offsetY += std::floor(snap(m_pointerY, false) * m_zoom + 0.5f);
            m_draggedBlock->drawGraphics(canvas, params);
            m_draggedBlock->drawPorts(canvas, params);
        }
        break;
    case SchematicEditMode::RubberBand:
    case SchematicEditMode::ZoomRectangle: {
        canvas.setPenColor(schematicBlack);
        canvas.setPenWidth(1);
        canvas.setPenStyle(PenStyle::Dot);
        canvas.setBrushStyle(BrushStyle::Clear);
        const int32_t x1 = m_view.toScreenX(m_anchorX);
        const int32_t y1 = m_view.toScreenY(m_anchorY);
        const int32_t x2 = m_view.toScreenX(m_pointerX);
        const int32_t y2 = m_view.toScreenY(m_pointerY);
        // The drag may run in any direction, so the corners are put in order first.
        canvas.rectangle(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
        canvas.setPenStyle(PenStyle::Solid);
        canvas.setBrushStyle(BrushStyle::Solid);
        break;
    }
    case SchematicEditMode::Wiring:
        if (m_wireStartPort != nullptr) {
            auto* port = dynamic_cast<PortInstance*>(m_hoverElement);
            // Over a port that accepts the wire, the preview is drawn to that port; otherwise it
            // ends at the pointer.
            if (port != nullptr && port->canConnect(*m_wireStartPort)) {
                Connection::drawBetweenPorts(*m_wireStartPort, *port, canvas, m_view);
            } else {
                Connection::drawToPoint(*m_wireStartPort, m_pointerX, m_pointerY, canvas, m_view);
            }
        }
        break;
    default:
        break;
    }
}

// Computes scale, offsets and clip without drawing or changing `m_view`; `print` then takes the
// result. Without a schematic the layout is returned as constructed.
SchematicPrintLayout SchematicEditor::printLayout(int32_t pageWidth, int32_t pageHeight, int32_t dpiX,
                                         int32_t dpiY) const {
    SchematicPrintLayout layout;
    if (m_schematic == nullptr) {
        return layout;
    }
    const double marginX = double{m_printMargin} * dpiX;
    const double marginY = double{m_printMargin} * dpiY;
    // The smaller scale makes the sheet fit both ways. A page of 4800 x 6600 at 600 dpi with a
    // margin of 0.5 leaves 4200 x 6000; a sheet of 1400 x 1000 gives 3 and 6, so 3 is used.
    const double scaleX = (pageWidth - 2 * marginX) / m_schematic->getWidth();
    const double scaleY = (pageHeight - 2 * marginY) / m_schematic->getHeight();
    const auto scale = static_cast<float>(std::min(scaleX, scaleY));
    const Options& options = getOptions();
    SchematicDrawParams& params = layout.params;
    // Starts from the screen's view and then replaces what depends on zoom, scroll position or the
    // current options.
    params = m_view;
    params.scaleX = scale;
    params.scaleY = scale;
    params.unitScale = scale;
    params.offsetX = static_cast<float>(marginX);
    params.offsetY = static_cast<float>(marginY);
    params.width = m_schematic->getWidth();
    params.height = m_schematic->getHeight();
    params.onScreen = false;
    params.showSignalNames = options.showsignalnames;
    params.showValues = options.showvalues;
    params.showPortNames = options.showportnames;
    params.showFrame = options.showframe;
    params.showAllNames = false;
    // Left and top reach one sheet unit into the margin, so in the example above the clip starts
    // at 297 instead of 300 and lines on the sheet's edge keep their full width.
    layout.clip = {truncated(marginX - scale), truncated(marginY - scale), truncated(pageWidth - marginX),
                   truncated(pageHeight - marginY)};
    return layout;
}

void SchematicEditor::print(Canvas& canvas, const SchematicPrintLayout& layout) {
    if (m_schematic == nullptr) {
        return;
    }
    canvas.setFontName(getOptions().schematicfontname);
    canvas.setClipRect(layout.clip);
    // Draws with the layout's parameters, not `m_view`, so printing leaves the view on the screen
    // as it is. No visible area is passed, unlike in `paint`.
    m_schematic->draw(canvas, layout.params);
    canvas.clearClip();
}
