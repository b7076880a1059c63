// The symbol editor's undo history of named events.

#include "editors/SymbolUndoHistory.h"

#include "foundation/ApplicationException.h"
#include "foundation/Xml.h"

#include <algorithm>
#include <sstream>

// ---- ids ----

int SymbolObjectIds::graphicId(const Graphic* graphic) {
    // Ids come from a counter shared with the ports and are not reused, so an id held by an old
    // record cannot come to mean another object by being handed out again.
    const auto found = m_graphicIds.find(graphic);
    if (found != m_graphicIds.end()) {
        return found->second;
    }
    const int id = m_next++;
    m_graphicIds[graphic] = id;
    // The lookup takes a const pointer, but `graphic(id)` must hand out a mutable one, because
    // undo removes the graphic through it.
    m_graphics[id] = const_cast<Graphic*>(graphic);
    return id;
}

Graphic* SymbolObjectIds::graphic(int id) const {
    const auto found = m_graphics.find(id);
    return found == m_graphics.end() ? nullptr : found->second;
}

void SymbolObjectIds::rebind(int id, Graphic* graphic) {
    // The old address must leave the reverse map. Otherwise a graphic allocated there later would
    // be taken for the one this id used to name.
    if (Graphic* old = this->graphic(id)) {
        m_graphicIds.erase(old);
    }
    m_graphicIds.erase(graphic);
    m_graphics[id] = graphic;
    m_graphicIds[graphic] = id;
}

void SymbolObjectIds::forget(const Graphic* graphic) {
    const auto found = m_graphicIds.find(graphic);
    if (found != m_graphicIds.end()) {
        // The id keeps its entry with a null pointer, so records that hold it read "deleted" until
        // `rebind`. The address is erased because the allocator may give it to a new graphic.
        m_graphics[found->second] = nullptr;
        m_graphicIds.erase(found);
    }
}

int SymbolObjectIds::portId(const std::shared_ptr<Port>& port) {
    const auto found = m_portIds.find(port.get());
    // A known address is not enough: the port may have died and another may have been created in
    // its place. The expired weak pointer reveals that, and the newcomer gets its own id.
    if (found != m_portIds.end() && !m_ports[found->second].expired()) {
        return found->second;
    }
    const int id = m_next++;
    m_portIds[port.get()] = id;
    m_ports[id] = port;
    return id;
}

std::shared_ptr<Port> SymbolObjectIds::port(int id) const {
    const auto found = m_ports.find(id);
    return found == m_ports.end() ? nullptr : found->second.lock();
}

// ---- snapshots ----

std::string graphicSnapshot(const Graphic& graphic) {
    std::ostringstream out;
    graphic.writeXml(out, "");
    return out.str();
}

// Text that does not parse to an element, or whose element makes no graphic, ends in the
// exception, so callers never receive null.
std::unique_ptr<Graphic> graphicFromSnapshot(const std::string& snapshot) {
    XmlParser parser(snapshot);
    const std::unique_ptr<XmlNode> root = parser.parse();
    std::unique_ptr<Graphic> graphic;
    if (root && root->asElement()) {
        graphic = Graphic::fromXml(*root->asElement());
    }
    if (!graphic) {
        throw internalError("GraphicAction::putBack", "Snapshot gives no graphic.");
    }
    return graphic;
}

// ---- records ----

GraphicAction::GraphicAction(Graphic& graphic, GraphicCollection& collection, SfActionHandler& history)
    : m_id(history.ids().graphicId(&graphic)), m_snapshot(graphicSnapshot(graphic)),
      m_collection(&collection), m_position(collection.find(&graphic)) {}

// The constructor records the graphic as present, so that record is turned into "absent" here. On
// undo, `putBack` then has nothing to insert, and the graphic's text and place become the record
// that redo needs.
std::unique_ptr<GraphicAction> GraphicAction::added(Graphic& graphic, GraphicCollection& collection,
                                                    SfActionHandler& history) {
    auto action = std::make_unique<GraphicAction>(graphic, collection, history);
    // The state of a graphic that an exchange brought back: present, nothing recorded.
    action->m_snapshot.clear();
    action->m_hasSnapshot = false;
    return action;
}

void GraphicAction::prepare(SfActionHandler& history) {
    Graphic* current = history.ids().graphic(m_id);
    // An index at or past the collection's size stands for "not there". This covers both a deleted
    // graphic, whose id gives null, and one that still exists but has left the collection.
    m_preparedIndex = current ? m_collection->find(current) : m_collection->size();
    m_wasPresent = m_preparedIndex < m_collection->size();
    m_preparedSnapshot = m_wasPresent ? graphicSnapshot(*current) : std::string();
}

void GraphicAction::restore(SfActionHandler& history) {
    takeOut(history);
    putBack(history);
}

void GraphicAction::takeOut(SfActionHandler& history) {
    if (!m_wasPresent) {
        return;
    }
    SymbolObjectIds& ids = history.ids();
    Graphic* current = ids.graphic(m_id);
    // The id is released before the collection lets go of the graphic, so it does not name a
    // removed object. `putBack` binds it again if the record holds a snapshot.
    ids.forget(current);
    m_collection->remove(current);
}

// For a graphic added at place 3, undo inserts nothing and records its text with place 3. On redo
// it was absent, so the text is inserted at 3, the id is bound to the rebuilt object, and the
// record becomes "absent" again, still with place 3.
void GraphicAction::putBack(SfActionHandler& history) {
    if (m_hasSnapshot) {
        Graphic* raw = m_collection->insert(m_position, graphicFromSnapshot(m_snapshot));
        history.ids().rebind(m_id, raw);
    }
    // A graphic that was absent keeps its place for the exchange that takes it out again.
    m_hasSnapshot = m_wasPresent;
    m_snapshot = std::move(m_preparedSnapshot);
    m_preparedSnapshot.clear();
    if (m_wasPresent) {
        m_position = m_preparedIndex;
    }
}

bool GraphicAction::differs(SfActionHandler& history) const {
    Graphic* current = history.ids().graphic(m_id);
    const std::size_t index = current ? m_collection->find(current) : m_collection->size();
    if (index >= m_collection->size()) {
        return m_hasSnapshot;
    }
    // The comparisons run from cheap to dear: the XML text is written only when the graphic is
    // present, recorded as present and at its recorded place.
    return !m_hasSnapshot || index != m_position || graphicSnapshot(*current) != m_snapshot;
}

PortAction::State PortAction::stateOf(const Port& port) {
    return {port.getX(), port.getY(), port.getSymbol(0), port.getSymbol(1), port.getDir()};
}

PortAction::PortAction(const std::shared_ptr<Port>& port, SfActionHandler& history)
    : m_id(history.ids().portId(port)), m_recorded(stateOf(*port)) {}

void PortAction::prepare(SfActionHandler& history) {
    // A port that no longer exists is skipped here and in `restore`, so its record stays
    // unchanged.
    if (const std::shared_ptr<Port> port = history.ids().port(m_id)) {
        m_prepared = stateOf(*port);
    }
}

void PortAction::restore(SfActionHandler& history) {
    const std::shared_ptr<Port> port = history.ids().port(m_id);
    if (!port) {
        return;
    }
    port->setX(m_recorded.x);
    port->setY(m_recorded.y);
    port->setSymbol(m_recorded.insideSymbol, 0);
    port->setSymbol(m_recorded.outsideSymbol, 1);
    port->setDir(m_recorded.dir);
    // The new record is the state noted by `prepare`, not one read here: the block's record is
    // restored earlier in the event, and its clamp may already have moved this port.
    m_recorded = m_prepared;
}

bool PortAction::differs(SfActionHandler& history) const {
    const std::shared_ptr<Port> port = history.ids().port(m_id);
    return port && !(stateOf(*port) == m_recorded);
}

// Keeps a plain pointer to the block, so the block must outlive the record.
BlockAction::BlockAction(Block& block, std::function<void()> clamp)
    : m_block(&block), m_width(block.getWidth()), m_height(block.getHeight()), m_clamp(std::move(clamp)) {}

void BlockAction::prepare(SfActionHandler&) {
    m_preparedWidth = m_block->getWidth();
    m_preparedHeight = m_block->getHeight();
}

void BlockAction::restore(SfActionHandler&) {
    m_block->setWidth(m_width);
    m_block->setHeight(m_height);
    m_width = m_preparedWidth;
    m_height = m_preparedHeight;
    // The clamp needs both sides at their restored values, so it comes last; it may be empty, in
    // which case nothing is pulled inside.
    if (m_clamp) {
        m_clamp();
    }
}

bool BlockAction::differs(SfActionHandler&) const {
    return m_block->getWidth() != m_width || m_block->getHeight() != m_height;
}

// An event without records differs in nothing and gives false.
bool SfActionEvent::differs(SfActionHandler& history) const {
    return std::any_of(
        m_actions.begin(), m_actions.end(),
        [&history](const std::unique_ptr<TSymbolFrameAction>& action) { return action->differs(history); });
}

void SfActionEvent::apply(SfActionHandler& history) {
    std::vector<TSymbolFrameAction*> blocks, ports;
    std::vector<GraphicAction*> graphics;
    for (const std::unique_ptr<TSymbolFrameAction>& action : m_actions) {
        // Each record notes its state in this first pass, before any restore. If a block were
        // restored during the loop, later records would note coordinates already altered by the
        // clamp.
        action->prepare(history);
        if (auto* graphic = dynamic_cast<GraphicAction*>(action.get())) {
            graphics.push_back(graphic);
        } else if (dynamic_cast<BlockAction*>(action.get()) != nullptr) {
            blocks.push_back(action.get());
        } else {
            // Whatever is neither a graphic nor a block is restored in the port phase, after the
            // size; a new kind of record would land here as well.
            ports.push_back(action.get());
        }
    }
    for (TSymbolFrameAction* block : blocks) {
        block->restore(history);
    }
    for (TSymbolFrameAction* port : ports) {
        port->restore(history);
    }
    for (GraphicAction* graphic : graphics) {
        graphic->takeOut(history);
    }
    // Rising order makes each index valid when it is used. With places 3 and 1 and two graphics
    // left, 1 goes in first and makes three, so 3 is then the end. `putBack` changes a record's
    // place only after its own insertion, so sorting once is enough.
    std::stable_sort(graphics.begin(), graphics.end(), [](const GraphicAction* a, const GraphicAction* b) {
        return a->targetPosition() < b->targetPosition();
    });
    for (GraphicAction* graphic : graphics) {
        graphic->putBack(history);
    }
}

// ---- history ----

SfActionHandler::SfActionHandler() {
    // The sentinel keeps `m_events` non-empty and `m_current` a valid index, so `undoText` needs
    // no test, and a current index of 0 means nothing can be undone.
    m_events.push_back(std::make_unique<SfActionEvent>(""));
}

void SfActionHandler::add(std::unique_ptr<SfActionEvent> event) {
    if (m_events.size() >= maxEntries) {
        // Index 1 is the oldest real event, as index 0 is the sentinel. With 20 entries and the
        // current one at 19, the current index drops to 18, the tail erase finds nothing, and the
        // new event lands at 19 again.
        m_events.erase(m_events.begin() + 1);
        m_current = m_current > 1 ? m_current - 1 : 0;
    }
    // Must follow the shift above, since it cuts everything after the adjusted current index.
    m_events.erase(m_events.begin() + std::ptrdiff_t(m_current + 1), m_events.end());
    m_events.push_back(std::move(event));
    m_current = m_events.size() - 1;
}

void SfActionHandler::undo() {
    if (!canUndo()) {
        return;
    }
    // The current event is the last one done, so undo applies it and then steps back, while redo
    // steps forward first and applies the event it reaches.
    m_events[m_current]->apply(*this);
    --m_current;
}

void SfActionHandler::redo() {
    if (!canRedo()) {
        return;
    }
    ++m_current;
    m_events[m_current]->apply(*this);
}

const std::string& SfActionHandler::undoText() const {
    return m_events[m_current]->getName();
}

const std::string& SfActionHandler::redoText() const {
    // The function returns a reference, so the empty text needs an object that outlives the call.
    static const std::string none;
    return canRedo() ? m_events[m_current + 1]->getName() : none;
}

// Records hold the id, so rebinding it redirects them without visiting any. The old pointer serves
// only as a lookup key and is not dereferenced here.
void SfActionHandler::replaceGraphic(const Graphic* oldGraphic, Graphic* newGraphic) {
    const int id = m_ids.graphicId(oldGraphic);
    m_ids.rebind(id, newGraphic);
}
