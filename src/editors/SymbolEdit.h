#pragma once
/// One undoable edit of a symbol. Made before the edit's first change, it
/// records the state its `SymbolSnapshot` kind names; `commit` (or
/// `commitIfChanged`) pushes that record as one step of the document's undo
/// history, and an edit that ends without either is dropped: it records
/// nothing.
///
///     SymbolEdit edit(document, SymbolSnapshot::SelectedGraphics, "Color Change");
///     for (Graphic* graphic : document.selection().items()) {
///         graphic->setLine(colour, 1);
///     }
///     edit.commit();
///
/// A graphic the edit adds is noted with `added` once it has its place, so
/// that undo takes it out again. A drag is one step: the gesture commits its
/// edit at the press, before the moves that follow change anything, so the
/// records hold the state from before the whole drag.

#include "editors/SymbolUndoHistory.h"

#include <memory>
#include <string>

class Graphic;
class SymbolDocument;

class SymbolEdit {
public:
    SymbolEdit(SymbolDocument& document, SymbolSnapshot kind, std::string name);
    SymbolEdit(const SymbolEdit&) = delete;
    SymbolEdit& operator=(const SymbolEdit&) = delete;

    /// Notes a graphic that the edit added to the document's collection.
    void added(Graphic& graphic);
    /// Pushes the step, once. An edit of `SymbolSnapshot::None` that added
    /// nothing has nothing to push.
    void commit();
    /// Pushes the step only when something it recorded changed (a move that
    /// the block's edge stopped changes nothing); true when it pushed.
    bool commitIfChanged();

private:
    SymbolDocument& m_document;
    std::string m_name;
    /// Null while there is nothing to record, and after the push.
    std::unique_ptr<SfActionEvent> m_event;
};
