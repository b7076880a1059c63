/*
 * Collects undo records for one edit and hands them to the document's history as a single step.
 * The constructor snapshots the chosen objects, so it must run before they change; added notes new
 * graphics afterwards. A commit moves the event into the history, and without one it is destroyed
 * with the edit.
 */
#include "editors/SymbolEdit.h"

#include "editors/SymbolDocument.h"

SymbolEdit::SymbolEdit(SymbolDocument& document, SymbolSnapshot kind, std::string name)
    : m_document(document), m_name(std::move(name)) {
    if (kind == SymbolSnapshot::None) {
        return;
    }
    SfActionHandler& history = document.history();
    GraphicCollection& graphics = document.graphics();
    m_event = std::make_unique<SfActionEvent>(m_name);
    switch (kind) {
    case SymbolSnapshot::WholeBlock:
        m_event->add(
            std::make_unique<BlockAction>(*document.block(), [&document] { document.fitToBlock(); }));
        for (const std::unique_ptr<Graphic>& graphic : graphics.list()) {
            m_event->add(std::make_unique<GraphicAction>(*graphic, graphics, history));
        }
        for (const std::shared_ptr<Port>& port : document.block()->getPorts()) {
            m_event->add(std::make_unique<PortAction>(port, history));
        }
        break;
    case SymbolSnapshot::SelectedGraphics:
        for (Graphic* graphic : document.selection().items()) {
            m_event->add(std::make_unique<GraphicAction>(*graphic, graphics, history));
        }
        break;
    case SymbolSnapshot::SelectedPorts:
        for (const std::shared_ptr<Port>& port : document.selectedPorts()) {
            m_event->add(std::make_unique<PortAction>(port, history));
        }
        break;
    case SymbolSnapshot::EditedText:
        if (Graphic* text = document.editedText()) {
            m_event->add(std::make_unique<GraphicAction>(*text, graphics, history));
        }
        break;
    default:
        m_event.reset();
        break;
    }
}

void SymbolEdit::added(Graphic& graphic) {
    // An edit of kind None gets its event only here, with the first added graphic.
    if (!m_event) {
        m_event = std::make_unique<SfActionEvent>(m_name);
    }
    m_event->add(GraphicAction::added(graphic, m_document.graphics(), m_document.history()));
}

void SymbolEdit::commit() {
    if (m_event) {
        // The move leaves m_event null, so a second commit does nothing.
        m_document.history().add(std::move(m_event));
    }
}

bool SymbolEdit::commitIfChanged() {
    // Nothing is discarded on false; a later call can still push the event.
    if (!m_event || !m_event->differs(m_document.history())) {
        return false;
    }
    m_document.history().add(std::move(m_event));
    return true;
}
