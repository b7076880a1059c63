// The symbol editor's commands: menu and toolbar ids, keys, clipboard, undo
// and redo.

#include "editors/SymbolCommands.h"

#include "editors/SymbolDocument.h"
#include "editors/SymbolEdit.h"
#include "foundation/ApplicationException.h"
#include "foundation/CommandAction.h"
#include "foundation/KeyCodes.h"
#include "foundation/Xml.h"
#include "platform/Clipboard.h"

#include <sstream>

// Turns command ids and key presses into changes of a symbol document. Ids arrive at
// executeCommand, which dispatches to the clipboard, ordering, deletion and history methods, then
// refreshes the properties and repaints; keyDown handles arrow moves itself and sends a delete
// through the same dispatcher. Changes to graphics and ports follow one pattern: open a
// SymbolEdit, alter the document, then commit. Undo and redo meet in exchange, which steps the
// history and then drops pointers to graphics that vanished. executeCommand does not consult
// isCommandEnabled, so the methods make their own checks for an empty selection or a null
// clipboard.
SymbolCommands::SymbolCommands(SymbolDocument& document, SymbolEditorView& view,
                               SymbolEditorServices& services)
    : m_document(document), m_view(view), m_services(services) {}

// Font and arrowheads look at the first selected graphic only: with a rectangle first and a text
// second, CA_FONT is disabled. Ids without a case are disabled too.
bool SymbolCommands::isCommandEnabled(int id) const {
    switch (id) {
    case CA_UNDO:
        return m_document.history().canUndo();
    case CA_REDO:
        return m_document.history().canRedo();
    case CA_CUT:
    case CA_COPY:
    case CA_DELETE:
    case CA_BRINGTOFRONY:
    case CA_BRINGFORWARD:
    case CA_SENDTOBACK:
    case CA_SENDBACKWARD:
        return !m_document.selection().empty();
    case CA_PASTE:
        return m_clipboard != nullptr && m_clipboard->hasFormat(CLIPBOARD_GRAPHIC);
    case CA_SELECTALL:
        return true;
    case CA_PROPERTIES:
        // Offered only while no graphic is selected; selected ports make no difference here.
        return m_document.selection().empty();
    case CA_FONT:
        return m_document.firstText() != nullptr;
    case CA_ARROWHEADS:
        return m_document.firstLine() != nullptr;
    case CA_PORTTYPE:
        return !m_document.selectedPorts().empty();
    default:
        return false;
    }
}

void SymbolCommands::executeCommand(int id) {
    // Before attach the graphic collection is null as well, and graphics() would dereference it,
    // so nothing may be dispatched ahead of this check.
    if (m_document.block() == nullptr) {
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
        m_services.setupProperties();
        m_services.showProperties();
        break;
    case CA_BRINGTOFRONY:
    case CA_BRINGFORWARD:
    case CA_SENDTOBACK:
    case CA_SENDBACKWARD:
        changeDrawingOrder(id);
        break;
    case CA_FONT:
        m_services.changeFont();
        break;
    default:
        return;
    }
    // Runs after each handled command, whether or not it changed anything; an unhandled id has
    // returned above, and a paste that throws skips it.
    m_services.setupProperties();
    m_view.repaint();
}

// Reorders just the first selected graphic, even when several are selected. The record is made
// before the collection changes, so a request that leaves the recorded state as it was adds no
// undo step.
void SymbolCommands::changeDrawingOrder(int id) {
    Graphic* first = m_document.selection().first();
    if (first == nullptr) {
        return;
    }
    SymbolEdit edit(m_document, SymbolSnapshot::SelectedGraphics, "Drawing Order");
    GraphicCollection& graphics = m_document.graphics();
    if (id == CA_BRINGTOFRONY) {
        graphics.bringToFront(first);
    } else if (id == CA_BRINGFORWARD) {
        graphics.bringForward(first);
    } else if (id == CA_SENDTOBACK) {
        graphics.sendToBack(first);
    } else {
        // CA_SENDBACKWARD, the only other id that executeCommand passes in.
        graphics.sendBackward(first);
    }
    edit.commitIfChanged();
    m_document.markModified();
}

// The edited text may already be deleted here, so its pointer is compared and never dereferenced.
// The id looked up before the step must still map to the same address; if it maps to nothing or to
// another object, the text editor lets go.
void SymbolCommands::forgetEditedTextIfGone(int editedId) {
    Graphic* edited = m_document.editedText();
    if (edited != nullptr && m_document.history().ids().graphic(editedId) != edited) {
        m_document.setEditedText(nullptr);
        m_view.focusCanvas();
    }
    const GraphicCollection& graphics = m_document.graphics();
    // A find result equal to the collection's size means that the pointer is not in it.
    if (m_document.lastCreated() != nullptr && graphics.find(m_document.lastCreated()) == graphics.size()) {
        m_document.setLastCreated(nullptr);
    }
}

void SymbolCommands::undo() {
    exchange(true);
}

void SymbolCommands::redo() {
    exchange(false);
}

void SymbolCommands::exchange(bool backwards) {
    SfActionHandler& history = m_document.history();
    if (backwards ? !history.canUndo() : !history.canRedo()) {
        return;
    }
    // Read before the step runs, because afterwards undoText and redoText describe different
    // steps.
    const std::string& name = backwards ? history.undoText() : history.redoText();
    if (name == "Block Resize") {
        m_services.refreshPropertiesLater();
    }
    // Cleared first, since the step may delete graphics that the selection still points to.
    m_document.selection().clear();
    // The id has to be taken while the graphic still exists. The 0 for no edited text goes unused,
    // because the cleanup tests the pointer first.
    const int editedId = m_document.editedText() ? history.ids().graphicId(m_document.editedText()) : 0;
    if (backwards) {
        history.undo();
    } else {
        history.redo();
    }
    m_services.rebuildPreview();
    forgetEditedTextIfGone(editedId);
    m_document.markModified();
}

// Writes the selection as the text that pasteFromClipboard parses as XML. No SymbolEdit is opened,
// so copying is not an undo step.
void SymbolCommands::copyToClipboard() {
    if (m_document.selection().empty() || m_clipboard == nullptr) {
        return;
    }
    std::ostringstream out;
    m_document.selection().write(out, "");
    m_clipboard->putText(CLIPBOARD_GRAPHIC, out.str());
}

void SymbolCommands::cutToClipboard() {
    if (m_document.selection().empty()) {
        return;
    }
    // Copying comes first because deleteSelection destroys the graphics. Only the deletion is
    // recorded, so undoing a cut leaves the clipboard alone.
    copyToClipboard();
    deleteSelection();
    m_document.markModified();
}

// Parses the text and builds the graphics before touching the collection, so a parse error adds
// nothing and opens no undo step. The selection has been cleared by then and stays empty.
void SymbolCommands::pasteFromClipboard() {
    if (m_clipboard == nullptr) {
        return;
    }
    const std::string text = m_clipboard->getText(CLIPBOARD_GRAPHIC);
    m_document.selection().clear();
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
    // Needs no snapshot: the step consists of the added graphics alone.
    SymbolEdit edit(m_document, SymbolSnapshot::None, "Paste");
    for (std::unique_ptr<Graphic>& graphic : pasted) {
        m_document.selection().add(m_document.graphics().append(std::move(graphic)));
    }
    // The selection was emptied above, so it now holds just the pasted graphics, each already in
    // its place in the collection.
    for (Graphic* graphic : m_document.selection().items()) {
        edit.added(*graphic);
    }
    edit.commit();
    m_document.markModified();
}

// Selects graphics only; the list of selected ports stays as it was.
void SymbolCommands::selectAll() {
    m_document.selection().clear();
    for (const std::unique_ptr<Graphic>& graphic : m_document.graphics().list()) {
        m_document.selection().add(graphic.get());
    }
}

void SymbolCommands::deleteSelection() {
    if (m_document.selection().empty()) {
        return;
    }
    SymbolEdit edit(m_document, SymbolSnapshot::SelectedGraphics, "Delete Graphic");
    // A copy, because eraseGraphic takes each graphic out of the selection and would alter the
    // list being walked.
    const std::vector<Graphic*> doomed = m_document.selection().items();
    for (Graphic* graphic : doomed) {
        if (m_document.eraseGraphic(graphic)) {
            m_view.focusCanvas();
        }
    }
    m_document.selection().clear();
    edit.commit();
    m_document.markModified();
}

// An arrow key moves the selected graphics if there are any, otherwise the selected ports, never
// both. y grows downwards, so KeyUp gives dy = -1.
void SymbolCommands::keyDown(int key) {
    if (m_document.block() == nullptr) {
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
        if (!m_document.selection().empty()) {
            // Made before the move, so that commitIfChanged compares against the old positions.
            // When nothing differs, the edit is dropped at the end of this block.
            SymbolEdit edit(m_document, SymbolSnapshot::SelectedGraphics, "Move Graphic");
            m_document.selection().move(dx, dy, m_document.width(), m_document.height());
            if (edit.commitIfChanged()) {
                m_document.markModified();
            }
        } else if (!m_document.selectedPorts().empty()) {
            SymbolEdit edit(m_document, SymbolSnapshot::SelectedPorts, "Move Port");
            m_document.movePorts(dx, dy);
            m_services.rebuildPreview();
            if (edit.commitIfChanged()) {
                m_document.markModified();
            }
        }
    }
    m_services.setupProperties();
    m_view.repaint();
}

// CA_BRINGTOFRONY speaks for all four ordering commands, which share one condition. The arrow and
// style fields keep their defaults unless the first selected graphic is a line.
SymbolMenuState SymbolCommands::menuState() const {
    SymbolMenuState state;
    state.fontVisible = isCommandEnabled(CA_FONT);
    state.orderVisible = isCommandEnabled(CA_BRINGTOFRONY);
    state.propertiesEnabled = isCommandEnabled(CA_PROPERTIES);
    state.arrowheadsVisible = state.lineStyleVisible = isCommandEnabled(CA_ARROWHEADS);
    if (const GLine* line = m_document.firstLine()) {
        state.arrowStart = line->getArrowStart();
        state.arrowEnd = line->getArrowEnd();
        state.lineStyle = line->getStyle() == LineStyle::Dash  ? LineStyle::Dash
                          : line->getStyle() == LineStyle::Dot ? LineStyle::Dot
                                                               : LineStyle::Solid;
    }
    return state;
}
