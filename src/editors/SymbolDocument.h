#pragma once
/// The symbol a tab edits, as the parts of the editor share it: the block
/// with its graphics and ports, the selected graphics and ports, the graphic
/// created last, the text in the in-place editor and the undo history.
/// Owned by the `SymbolEditor`; the gesture, the commands and the painter
/// work on it, every change that undo must reach through a `SymbolEdit`, so
/// each part can be driven with a document of its own.
///
/// The block is the library's object and is edited in place; `markModified`
/// marks the source that defines it. What stays true: the selection, the last
/// created graphic and the edited text name only graphics in the collection
/// (`eraseGraphic` lets them go), and `width` and `height` are the block's
/// size as the editor laid it out last (`clampToBlock`).

#include "editors/GraphicCollection.h"
#include "editors/GraphicSelection.h"
#include "editors/SymbolUndoHistory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Source;

class SymbolDocument {
public:
    /// `fitToBlock` pulls graphics and ports inside the block after an undo
    /// step gave it another size (the editor resizes its canvas as well);
    /// without it `clampToBlock` does.
    explicit SymbolDocument(std::function<void()> fitToBlock = {});
    SymbolDocument(const SymbolDocument&) = delete;
    SymbolDocument& operator=(const SymbolDocument&) = delete;

    /// Starts editing `block`, once; `source` (the defining source) may be null.
    void attach(std::shared_ptr<Block> block, std::shared_ptr<Source> source);

    /// Null until `attach`.
    Block* block() const { return m_block.get(); }
    const std::shared_ptr<Block>& sharedBlock() const { return m_block; }
    Source* source() const { return m_source.get(); }
    void markModified();
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

    GraphicCollection& graphics() { return *m_graphics; }
    const GraphicCollection& graphics() const { return *m_graphics; }
    GraphicSelection& selection() { return m_selection; }
    const GraphicSelection& selection() const { return m_selection; }
    std::vector<std::shared_ptr<Port>>& selectedPorts() { return m_selectedPorts; }
    const std::vector<std::shared_ptr<Port>>& selectedPorts() const { return m_selectedPorts; }
    Graphic* lastCreated() const { return m_lastCreated; }
    void setLastCreated(Graphic* graphic) { m_lastCreated = graphic; }
    /// The text graphic in the in-place editor; null while it edits a new text or is closed.
    Graphic* editedText() const { return m_editedText; }
    void setEditedText(Graphic* graphic) { m_editedText = graphic; }
    SfActionHandler& history() { return m_history; }
    const SfActionHandler& history() const { return m_history; }

    /// Takes the block's size and brings graphics and ports inside it.
    void clampToBlock();
    /// What an undo step runs after it changed the block's size.
    void fitToBlock();
    void clampPoint(int32_t& x, int32_t& y) const;
    void clampLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;
    /// The box in which a press finds the port.
    static Rect portBox(const Port& port);
    std::shared_ptr<Port> portAt(int32_t x, int32_t y) const;
    void togglePortAt(int32_t x, int32_t y);
    void toggleGraphicAt(int32_t x, int32_t y);
    /// Selects the graphics inside the box, or when none is (or ports are
    /// selected already) the ports inside it.
    void selectInBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    /// Moves the selected ports together, not past the block's edge; a port
    /// that reaches an edge faces it.
    void movePorts(int32_t dx, int32_t dy);
    /// Removes the graphic from the collection and deletes it; true when it
    /// was the edited text (the caller closes the text editor).
    bool eraseGraphic(Graphic* graphic);
    /// The first selected graphic, when it is a line or a text.
    GLine* firstLine() const;
    GText* firstText() const;

private:
    std::function<void()> m_fitToBlock;
    std::shared_ptr<Block> m_block;
    std::shared_ptr<Source> m_source;
    std::unique_ptr<GraphicCollection> m_graphics;
    GraphicSelection m_selection;
    std::vector<std::shared_ptr<Port>> m_selectedPorts;
    Graphic* m_lastCreated = nullptr;
    Graphic* m_editedText = nullptr;
    int32_t m_width = 0, m_height = 0;
    // Last, so that it goes first: its records name the graphics and ports above.
    SfActionHandler m_history;
};
