#pragma once
/// The symbol editor's undo history: named events, each a list of records of
/// the state an edit was about to change. Applying a record exchanges the
/// recorded state with the current one, so the same call undoes and redoes.
///
/// Records name graphics and ports by a stable id (`SymbolObjectIds`), never
/// by address: undo and redo delete graphics and rebuild them from XML
/// snapshots, and the rebuilt graphic takes over the id of the one it
/// replaces, so every older record still finds it. A graphic counts as
/// present only while the object its id names is in the collection.
///
/// The history holds at most 20 entries, the first of which is a sentinel
/// with the empty name: at most 19 steps can be undone.
///
///     history.add(event);   // its records made before the block changed
///     history.undo();       // exchange: the block as it was
///     history.redo();       // exchange again: the block as it is now
///
/// Edits make and add their events through `SymbolEdit`.

#include "editors/GraphicCollection.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class SfActionHandler;

/// What an undo step records of the symbol before its edit changes anything.
/// The numbers are the kinds' numbers of old; keep them.
enum class SymbolSnapshot : int {
    /// Nothing: no step is recorded.
    None = 0,
    /// The block's size, every graphic and every port.
    WholeBlock = 1,
    SelectedGraphics = 2,
    SelectedPorts = 3,
    /// The text in the in-place text editor.
    EditedText = 4,
};

/// Stable ids of the graphics and ports that undo records refer to.
class SymbolObjectIds {
public:
    /// The id of the graphic; a graphic seen for the first time gets a new one.
    int graphicId(const Graphic* graphic);
    /// The graphic that now carries the id; null while it is deleted.
    Graphic* graphic(int id) const;
    /// The id now names `graphic` (a rebuilt graphic takes over its record's id).
    void rebind(int id, Graphic* graphic);
    /// The graphic is being deleted: its id names nothing until rebound.
    void forget(const Graphic* graphic);

    int portId(const std::shared_ptr<Port>& port);
    std::shared_ptr<Port> port(int id) const;

private:
    int m_next = 1;
    std::unordered_map<int, Graphic*> m_graphics;
    std::unordered_map<const Graphic*, int> m_graphicIds;
    std::unordered_map<int, std::weak_ptr<Port>> m_ports;
    std::unordered_map<const Port*, int> m_portIds;
};

/// One object's recorded state.
class TSymbolFrameAction {
public:
    virtual ~TSymbolFrameAction() = default;
    /// Exchanges the recorded state with the object's current state.
    void apply(SfActionHandler& history) {
        prepare(history);
        restore(history);
    }
    /// Notes the object's current state before any record of its event changes anything.
    virtual void prepare(SfActionHandler& history) = 0;
    /// Gives the object the recorded state; the state `prepare` noted becomes the record.
    virtual void restore(SfActionHandler& history) = 0;
    /// Whether the object's current state is other than the recorded one.
    virtual bool differs(SfActionHandler& history) const = 0;
};

/// A graphic, recorded as its XML text and its place in the drawing order.
class GraphicAction : public TSymbolFrameAction {
public:
    GraphicAction(Graphic& graphic, GraphicCollection& collection, SfActionHandler& history);
    /// The record of a graphic just added to the collection: its exchange
    /// takes the graphic out, the next one puts it back.
    static std::unique_ptr<GraphicAction> added(Graphic& graphic, GraphicCollection& collection,
                                                SfActionHandler& history);
    void prepare(SfActionHandler& history) override;
    void restore(SfActionHandler& history) override;
    bool differs(SfActionHandler& history) const override;

    /// The two halves of `restore`, for an event that takes all its graphics
    /// out before it puts any back.
    void takeOut(SfActionHandler& history);
    void putBack(SfActionHandler& history);
    /// Where `putBack` puts the recorded graphic.
    std::size_t targetPosition() const { return m_position; }

private:
    int m_id;
    /// The graphic's element as written; empty while the recorded state is "absent".
    std::string m_snapshot;
    bool m_hasSnapshot = true;
    GraphicCollection* m_collection;
    std::size_t m_position;
    // The state `prepare` noted.
    bool m_wasPresent = false;
    std::string m_preparedSnapshot;
    std::size_t m_preparedIndex = 0;
};

/// A port's place, pin symbols and direction.
class PortAction : public TSymbolFrameAction {
public:
    PortAction(const std::shared_ptr<Port>& port, SfActionHandler& history);
    void prepare(SfActionHandler& history) override;
    void restore(SfActionHandler& history) override;
    bool differs(SfActionHandler& history) const override;

private:
    struct State {
        int32_t x, y;
        PortSymbol insideSymbol, outsideSymbol;
        Position dir;
        bool operator==(const State&) const = default;
    };
    static State stateOf(const Port& port);

    int m_id;
    State m_recorded;
    State m_prepared{};
};

/// The block's size; after an exchange `clamp` brings graphics and ports inside.
class BlockAction : public TSymbolFrameAction {
public:
    BlockAction(Block& block, std::function<void()> clamp);
    void prepare(SfActionHandler& history) override;
    void restore(SfActionHandler& history) override;
    bool differs(SfActionHandler& history) const override;

private:
    Block* m_block;
    int32_t m_width, m_height;
    int32_t m_preparedWidth = 0, m_preparedHeight = 0;
    std::function<void()> m_clamp;
};

/// One undoable step: its records in order and the name the captions show.
///
/// Applying first notes the current state of every record's object, then
/// exchanges the block's size (which pulls graphics and ports inside it),
/// then the ports' records, then takes out every recorded graphic and puts
/// the recorded ones back in rising order of their places. So the size comes
/// back before the exact coordinates that go with it, and each recorded place
/// is an index in the whole drawing order as it was, with every recorded
/// graphic at its own place:
///
///     order A B C D, "Bring to Front" of C with D selected as well:
///     records C at 2 and D at 3; the command gives A B D C
///     undo:  take out D and C -> A B; put C at 2, D at 3 -> A B C D
///            (the records now hold C at 3 and D at 2)
///     redo:  take out C and D -> A B; put D at 2, C at 3 -> A B D C
///
/// Every record keeps the state it noted before anything moved, so a step
/// gives back the exact text of the block however often it is undone and
/// redone.
class SfActionEvent {
public:
    explicit SfActionEvent(std::string name) : m_name(std::move(name)) {}
    void add(std::unique_ptr<TSymbolFrameAction> action) { m_actions.push_back(std::move(action)); }
    void apply(SfActionHandler& history);
    /// Whether applying would change anything: some record's object is not as recorded.
    bool differs(SfActionHandler& history) const;
    const std::string& getName() const { return m_name; }
    std::size_t size() const { return m_actions.size(); }

private:
    std::string m_name;
    std::vector<std::unique_ptr<TSymbolFrameAction>> m_actions;
};

class SfActionHandler {
public:
    static constexpr std::size_t maxEntries = 20;

    SfActionHandler();

    /// Takes the event, drops the redo tail (and the oldest event when full)
    /// and makes it current.
    void add(std::unique_ptr<SfActionEvent> event);
    bool canUndo() const { return m_current > 0; }
    bool canRedo() const { return m_current + 1 < m_events.size(); }
    void undo();
    void redo();
    /// "" at the sentinel.
    const std::string& undoText() const;
    /// "" when nothing can be redone.
    const std::string& redoText() const;
    /// Every record that names `oldGraphic` names `newGraphic` from now on.
    void replaceGraphic(const Graphic* oldGraphic, Graphic* newGraphic);

    SymbolObjectIds& ids() { return m_ids; }
    /// Entries held, the sentinel included.
    std::size_t size() const { return m_events.size(); }

private:
    SymbolObjectIds m_ids;
    std::vector<std::unique_ptr<SfActionEvent>> m_events;
    std::size_t m_current = 0;
};

/// The graphic's element as `Graphic::writeXml` writes it with no indent.
std::string graphicSnapshot(const Graphic& graphic);
/// A new graphic from such a text (internal error when it gives none).
std::unique_ptr<Graphic> graphicFromSnapshot(const std::string& snapshot);
