#include "editors/SymbolCommands.h"

#include "editors/SymbolEditor.h"
#include "editors/SymbolEditorHost.h"
#include "foundation/ApplicationException.h"
#include "foundation/CommandAction.h"
#include "foundation/Xml.h"
#include "platform/Clipboard.h"

#include <sstream>
#include <tuple>

SymbolCommands::SymbolCommands(SymbolEditor& editor) : m_editor(editor) {}

bool SymbolCommands::isCommandEnabled(int id) const {
    switch (id) {
    case CA_UNDO:
        return m_undoHistory.canUndo();
    case CA_REDO:
        return m_undoHistory.canRedo();
    case CA_CUT:
    case CA_COPY:
    case CA_DELETE:
    case CA_BRINGTOFRONY:
    case CA_BRINGFORWARD:
    case CA_SENDTOBACK:
    case CA_SENDBACKWARD:
        return !m_editor.m_selection.empty();
    case CA_PASTE:
        return m_clipboard != nullptr && m_clipboard->hasFormat(CLIPBOARD_GRAPHIC);
    case CA_SELECTALL:
        return true;
    case CA_PROPERTIES:
        return m_editor.m_selection.empty();
    case CA_FONT:
        return m_editor.firstText() != nullptr;
    case CA_ARROWHEADS:
        return m_editor.firstLine() != nullptr;
    case CA_PORTTYPE:
        return !m_editor.m_selectedPorts.empty();
    default:
        return false;
    }
}

void SymbolCommands::executeCommand(int id) {
    if (!m_editor.m_block) {
        return;
    }
    switch (id) {
    case CA_UNDO:
        undo();
        break;
    case CA_REDO:
        redo();
        break;
    case CA_CUT:
        cutToClipboard();
        break;
    case CA_COPY:
        copyToClipboard();
        break;
    case CA_PASTE:
        pasteFromClipboard();
        break;
    case CA_SELECTALL:
        selectAll();
        break;
    case CA_DELETE:
        deleteSelection();
        break;
    case CA_PROPERTIES:
        m_editor.setupProperties();
        if (m_editor.m_properties != nullptr) {
            m_editor.m_properties->showWindow();
        }
        break;
    case CA_BRINGTOFRONY:
    case CA_BRINGFORWARD:
    case CA_SENDTOBACK:
    case CA_SENDBACKWARD:
        changeDrawingOrder(id);
        break;
    case CA_FONT:
        m_editor.changeFont();
        break;
    default:
        return;
    }
    m_editor.setupProperties();
    m_editor.m_view.repaint();
}

void SymbolCommands::changeDrawingOrder(int id) {
    Graphic* first = m_editor.m_selection.first();
    if (first == nullptr) {
        return;
    }
    std::unique_ptr<SfActionEvent> event = buildUndoEvent(SymbolSnapshot::SelectedGraphics, "Drawing Order");
    const std::size_t before = m_editor.m_graphics->find(first);
    if (id == CA_BRINGTOFRONY) {
        m_editor.m_graphics->bringToFront(first);
    } else if (id == CA_BRINGFORWARD) {
        m_editor.m_graphics->bringForward(first);
    } else if (id == CA_SENDTOBACK) {
        m_editor.m_graphics->sendToBack(first);
    } else {
        m_editor.m_graphics->sendBackward(first);
    }
    if (m_editor.m_graphics->find(first) != before) {
        m_undoHistory.add(std::move(event));
    }
    m_editor.markModified();
}

void SymbolCommands::makeUndoEvent(SymbolSnapshot kind, const std::string& name) {
    if (std::unique_ptr<SfActionEvent> event = buildUndoEvent(kind, name)) {
        m_undoHistory.add(std::move(event));
    }
}

void SymbolCommands::recordAdded(const std::vector<Graphic*>& graphics, const std::string& name) {
    if (graphics.empty()) {
        return;
    }
    auto event = std::make_unique<SfActionEvent>(name);
    for (Graphic* graphic : graphics) {
        event->add(GraphicAction::added(*graphic, *m_editor.m_graphics, m_undoHistory));
    }
    m_undoHistory.add(std::move(event));
}

std::unique_ptr<SfActionEvent> SymbolCommands::buildUndoEvent(SymbolSnapshot kind, const std::string& name) {
    if (kind == SymbolSnapshot::None) {
        return nullptr;
    }
    auto event = std::make_unique<SfActionEvent>(name);
    switch (kind) {
    case SymbolSnapshot::WholeBlock:
        event->add(std::make_unique<BlockAction>(*m_editor.m_block, [this] { m_editor.clampToBlock(); }));
        for (const std::unique_ptr<Graphic>& graphic : m_editor.m_graphics->list()) {
            event->add(std::make_unique<GraphicAction>(*graphic, *m_editor.m_graphics, m_undoHistory));
        }
        for (const std::shared_ptr<Port>& port : m_editor.m_block->getPorts()) {
            event->add(std::make_unique<PortAction>(port, m_undoHistory));
        }
        break;
    case SymbolSnapshot::SelectedGraphics:
        for (Graphic* graphic : m_editor.m_selection.items()) {
            event->add(std::make_unique<GraphicAction>(*graphic, *m_editor.m_graphics, m_undoHistory));
        }
        break;
    case SymbolSnapshot::SelectedPorts:
        for (const std::shared_ptr<Port>& port : m_editor.m_selectedPorts) {
            event->add(std::make_unique<PortAction>(port, m_undoHistory));
        }
        break;
    case SymbolSnapshot::EditedText:
        if (m_editor.m_editedText != nullptr) {
            event->add(
                std::make_unique<GraphicAction>(*m_editor.m_editedText, *m_editor.m_graphics, m_undoHistory));
        }
        break;
    default:
        return nullptr;
    }
    return event;
}

void SymbolCommands::forgetEditedTextIfGone(int editedId) {
    if (m_editor.m_editedText != nullptr && m_undoHistory.ids().graphic(editedId) != m_editor.m_editedText) {
        m_editor.m_editedText = nullptr;
        m_editor.m_view.focusCanvas();
    }
    if (m_editor.m_lastCreated != nullptr &&
        m_editor.m_graphics->find(m_editor.m_lastCreated) == m_editor.m_graphics->size()) {
        m_editor.m_lastCreated = nullptr;
    }
}

void SymbolCommands::undo() {
    exchange(true);
}

void SymbolCommands::redo() {
    exchange(false);
}

void SymbolCommands::exchange(bool backwards) {
    if (backwards ? !m_undoHistory.canUndo() : !m_undoHistory.canRedo()) {
        return;
    }
    const std::string& name = backwards ? m_undoHistory.undoText() : m_undoHistory.redoText();
    if (name == "Block Resize" && m_editor.m_properties != nullptr) {
        m_editor.m_properties->requestRefresh();
    }
    m_editor.m_selection.clear();
    const int editedId = m_editor.m_editedText ? m_undoHistory.ids().graphicId(m_editor.m_editedText) : 0;
    if (backwards) {
        m_undoHistory.undo();
    } else {
        m_undoHistory.redo();
    }
    m_editor.rebuildPreview();
    forgetEditedTextIfGone(editedId);
    m_editor.markModified();
}

void SymbolCommands::copyToClipboard() {
    if (m_editor.m_selection.empty() || m_clipboard == nullptr) {
        return;
    }
    std::ostringstream out;
    m_editor.m_selection.write(out, "");
    m_clipboard->putText(CLIPBOARD_GRAPHIC, out.str());
}

void SymbolCommands::cutToClipboard() {
    if (m_editor.m_selection.empty()) {
        return;
    }
    copyToClipboard();
    deleteSelection();
    m_editor.markModified();
}

void SymbolCommands::pasteFromClipboard() {
    if (m_clipboard == nullptr) {
        return;
    }
    const std::string text = m_clipboard->getText(CLIPBOARD_GRAPHIC);
    m_editor.m_selection.clear();
    std::unique_ptr<XmlNode> root;
    try {
        XmlParser parser(text);
        root = parser.parse();
    } catch (const XmlException& e) {
        throw ApplicationException("XML Parse error in clipboard: " + e.what() + ".");
    }
    if (!root || root->asElement() == nullptr) {
        return;
    }
    std::vector<std::unique_ptr<Graphic>> pasted;
    for (const std::unique_ptr<XmlNode>& child : root->asElement()->children()) {
        if (const XmlElement* element = child->asElement()) {
            if (std::unique_ptr<Graphic> graphic = Graphic::fromXml(*element)) {
                pasted.push_back(std::move(graphic));
            }
        }
    }
    for (std::unique_ptr<Graphic>& graphic : pasted) {
        m_editor.m_selection.add(m_editor.m_graphics->append(std::move(graphic)));
    }
    recordAdded(m_editor.m_selection.items(), "Paste");
    m_editor.markModified();
}

void SymbolCommands::selectAll() {
    m_editor.m_selection.clear();
    for (const std::unique_ptr<Graphic>& graphic : m_editor.m_graphics->list()) {
        m_editor.m_selection.add(graphic.get());
    }
}

void SymbolCommands::deleteSelection() {
    if (m_editor.m_selection.empty()) {
        return;
    }
    makeUndoEvent(SymbolSnapshot::SelectedGraphics, "Delete Graphic");
    const std::vector<Graphic*> doomed = m_editor.m_selection.items();
    for (Graphic* graphic : doomed) {
        m_editor.eraseGraphic(graphic);
    }
    m_editor.m_selection.clear();
    m_editor.markModified();
}

void SymbolCommands::keyDown(int key) {
    if (!m_editor.m_block) {
        return;
    }
    int32_t dx = 0, dy = 0;
    switch (key) {
    case KeyLeft:
        dx = -1;
        break;
    case KeyUp:
        dy = -1;
        break;
    case KeyRight:
        dx = 1;
        break;
    case KeyDown:
        dy = 1;
        break;
    case KeyDelete:
        executeCommand(CA_DELETE);
        break;
    default:
        break;
    }
    // A move that the block's edge stops records no step, unless it turned a
    // port to face the edge it stands on.
    if (dx != 0 || dy != 0) {
        if (!m_editor.m_selection.empty()) {
            std::unique_ptr<SfActionEvent> event = buildUndoEvent(SymbolSnapshot::SelectedGraphics, "Move Graphic");
            const Rect before = m_editor.m_selection.getBounds();
            m_editor.m_selection.move(dx, dy, m_editor.m_blockWidth, m_editor.m_blockHeight);
            if (!(m_editor.m_selection.getBounds() == before)) {
                m_undoHistory.add(std::move(event));
                m_editor.markModified();
            }
        } else if (!m_editor.m_selectedPorts.empty()) {
            std::unique_ptr<SfActionEvent> event = buildUndoEvent(SymbolSnapshot::SelectedPorts, "Move Port");
            auto places = [this] {
                std::vector<std::tuple<int32_t, int32_t, Position>> all;
                for (const std::shared_ptr<Port>& port : m_editor.m_selectedPorts) {
                    all.emplace_back(port->getX(), port->getY(), port->getDir());
                }
                return all;
            };
            const auto before = places();
            m_editor.movePorts(dx, dy);
            if (places() != before) {
                m_undoHistory.add(std::move(event));
                m_editor.markModified();
            }
        }
    }
    m_editor.setupProperties();
    m_editor.m_view.repaint();
}

SymbolMenuState SymbolCommands::menuState() const {
    SymbolMenuState state;
    state.fontVisible = isCommandEnabled(CA_FONT);
    state.orderVisible = isCommandEnabled(CA_BRINGTOFRONY);
    state.propertiesEnabled = isCommandEnabled(CA_PROPERTIES);
    state.arrowheadsVisible = state.lineStyleVisible = isCommandEnabled(CA_ARROWHEADS);
    if (const GLine* line = m_editor.firstLine()) {
        state.arrowStart = line->getArrowStart();
        state.arrowEnd = line->getArrowEnd();
        state.lineStyle = line->getStyle() == LineStyle::Dash  ? LineStyle::Dash
                          : line->getStyle() == LineStyle::Dot ? LineStyle::Dot
                                                               : LineStyle::Solid;
    }
    return state;
}
