// The symbol properties window's rules without widgets: what it shows for
// a block or a port, and what Apply changes.

#include "editors/SymbolPropertiesState.h"

#include "editors/SymbolEditor.h"
#include "foundation/Clock.h"
#include "foundation/Colours.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "library/Block.h"
#include "platform/Canvas.h"

namespace {

// The position in this table is the item number in the outside combo box, so its order must match
// `outsideItems` in the header: index 7 is `Circle` here and "Dot" there. A new symbol has to go
// into both lists at the same place.
constexpr PortSymbol outsideTable[] = {PortSymbol::None,    PortSymbol::LowIn,   PortSymbol::LowOut,
                                       PortSymbol::Analog,  PortSymbol::ArrowIn, PortSymbol::ArrowOut,
                                       PortSymbol::Digital, PortSymbol::Circle,  PortSymbol::NonLogic};
// Runs parallel to `insideItems` in the same way: index 4 is `Collector` here and "Open Collector"
// there.
constexpr PortSymbol insideTable[] = {
    PortSymbol::None,      PortSymbol::Clock,         PortSymbol::HighCurrent, PortSymbol::Hiz,
    PortSymbol::Collector, PortSymbol::CollectorPull, PortSymbol::Emitter,     PortSymbol::EmitterPull,
    PortSymbol::Open,      PortSymbol::Postponed,     PortSymbol::Pulse,       PortSymbol::Schmitt,
    PortSymbol::Shift};

// Linear search by value. A symbol that belongs to the other table gives -1, for example `Clock`
// looked up in the outside table, and `apply` relies on that -1 to leave such a symbol alone.
template <std::size_t N> int indexIn(const PortSymbol (&table)[N], PortSymbol symbol) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i] == symbol) {
            return int(i);
        }
    }
    return -1;
}

} // namespace

// An index outside the table, such as the -1 of a box with no item selected, gives `None` instead
// of reading past the array.
PortSymbol SymbolPropertiesState::outsideSymbol(int index) {
    return index >= 0 && index < int(std::size(outsideTable)) ? outsideTable[index] : PortSymbol::None;
}

PortSymbol SymbolPropertiesState::insideSymbol(int index) {
    return index >= 0 && index < int(std::size(insideTable)) ? insideTable[index] : PortSymbol::None;
}

int SymbolPropertiesState::outsideIndex(PortSymbol symbol) {
    return indexIn(outsideTable, symbol);
}

int SymbolPropertiesState::insideIndex(PortSymbol symbol) {
    return indexIn(insideTable, symbol);
}

// The early return keeps entries the user has not applied yet when the same block, port and editor
// are set up again. Past it, `values` is refilled and the change flags are cleared, so pending
// entries are lost.
bool SymbolPropertiesState::setup(Block* block, Port* port, SymbolEditor* editor) {
    if (block == m_block && port == m_port && editor == m_editor && !m_refreshPending) {
        return false;
    }
    m_block = block;
    m_port = port;
    m_editor = editor;
    values.portPage = port != nullptr;
    if (port != nullptr) {
        values.name = port->getName();
    } else if (editor != nullptr) {
        values.name = editor->getBlockName();
    } else {
        values.name = block != nullptr ? block->getName() : std::string();
    }
    // Symbol slot 1 is the outside symbol and slot 0 the inside one; `apply` writes them back with
    // the same numbers. Without an editor the port page fields keep their earlier contents.
    if (port != nullptr && editor != nullptr) {
        values.outsideIndex = outsideIndex(port->getSymbol(1));
        values.insideIndex = insideIndex(port->getSymbol(0));
        values.description = port->getDescription();
    }
    if (port == nullptr && editor != nullptr && block != nullptr) {
        const int grid = editor->getGridSize();
        // Stays -1 when the editor's grid is not one of `gridSizes`. A grid of 10 selects no item
        // but still shows as the text "10", and the text is what `apply` reads.
        values.gridIndex = -1;
        for (std::size_t i = 0; i < gridSizes.size(); ++i) {
            if (gridSizes[i] == grid) {
                values.gridIndex = int(i);
            }
        }
        values.gridText = std::to_string(grid);
        values.allowResize = block->getAllowResize();
        values.constrainEnabled = values.allowResize;
        values.constrainProportions = block->getConstrainProportions();
        // Integer division drops the remainder: a width of 64 gives 3, and so does 70, which would
        // read back as (3 + 1) x 16 = 64. The step count alone therefore cannot tell whether the
        // size was edited, which is why `m_sizeChanged` exists.
        values.widthSteps = block->getWidth() / 16 - 1;
        values.heightSteps = block->getHeight() / 16 - 1;
        values.showName = block->getShowInstanceName();
        values.nameBelow = block->getInstanceNamePosition() == Position::Down;
        values.showBlockName = block->getShowBlockName();
        values.blockNameAbove = block->getBlockNamePosition() == Position::Up;
        values.showPortNames = block->getShowPortNames();
        values.portNamesInside = block->getPortNamesInside();
    }
    // Filling in the values is not a user change, so the flags are cleared only after all values
    // are in place.
    m_changed = m_sizeChanged = m_refreshPending = false;
    return true;
}

// Closing a tab other than the shown one changes nothing. For the shown tab the pointers are
// dropped together with the change flags, so a later `apply` returns without touching the block.
void SymbolPropertiesState::editorClosed(SymbolEditor* editor) {
    if (editor == m_editor) {
        m_editor = nullptr;
        m_block = nullptr;
        m_port = nullptr;
        m_changed = m_sizeChanged = false;
    }
}

bool SymbolPropertiesState::apply() {
    if (!m_changed || m_editor == nullptr || m_block == nullptr) {
        return true;
    }
    const int32_t width = (values.widthSteps + 1) * 16, height = (values.heightSteps + 1) * 16;
    // The size is written only when the user changed it to another value, so
    // that applying a label setting never pulls the graphics inside.
    const bool resize = m_port == nullptr && m_sizeChanged &&
                        (width != m_block->getWidth() || height != m_block->getHeight());
    // The undo event must come before the setters below, because it records the block as it is at
    // the time of the call.
    if (resize) {
        m_editor->makeUndoEvent(SymbolSnapshot::WholeBlock, "Block Resize");
    }
    if (m_port == nullptr) {
        if (resize) {
            m_block->setWidth(width);
            m_block->setHeight(height);
        }
        m_block->setAllowResize(values.allowResize);
        m_block->setConstrainProportions(values.constrainProportions);
        // The grid belongs to the editor, not the block, and is taken from the text, so a size
        // without a list item can be entered. A fraction is cut off: "8.7" gives 8.
        m_editor->setGridSize(truncateToInt(parseReal(values.gridText)));
        m_block->setInstanceNameLabel(values.nameBelow ? Position::Down : Position::Up, values.showName);
        m_block->setBlockNameLabel(values.blockNameAbove ? Position::Up : Position::Down,
                                   values.showBlockName);
        m_block->setPortNames(values.portNamesInside, values.showPortNames);
    } else {
        // An index of -1 means the port carries a symbol this box does not list. Skipping the
        // write keeps that symbol; without the test, `insideSymbol(-1)` would replace it with
        // `None`.
        if (values.insideIndex >= 0) {
            m_port->setSymbol(insideSymbol(values.insideIndex), 0);
        }
        if (values.outsideIndex >= 0) {
            m_port->setSymbol(outsideSymbol(values.outsideIndex), 1);
        }
        m_port->setDescription(values.description);
    }
    // Runs only after both sides have their new values, since the graphics and ports are fitted to
    // the size the block has now, and before the refresh, so that the repaint shows their final
    // places.
    if (resize) {
        m_editor->clampToBlock();
    }
    m_editor->refresh();
    m_editor->markModified();
    m_changed = m_sizeChanged = false;
    return true;
}

// Leaves `values` as they are and only marks them stale, so that `setup` refills them even when it
// is called with the same block, port and editor.
void SymbolPropertiesState::cancel() {
    if (m_changed) {
        m_refreshPending = true;
    }
}

void SymbolPropertiesState::drawPortPreview(Canvas& canvas, PortSymbol inside, PortSymbol outside) const {
    if (m_port == nullptr) {
        return;
    }
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setPenWidth(1);
    canvas.setPenColor(0x000000);
    canvas.setBrushStyle(BrushStyle::Solid);
    canvas.setBrushColor(0xFFFFFF);
    canvas.rectangle(0, 0, 160, 160);
    canvas.setBrushColor(Color(parseHex("DDDDDD")));
    const Position dir = m_port->getDir();
    // The grey half stands for the block's body and lies opposite the side the pin points to. For
    // `Up` the pin runs into the white half above y = 80, and the body fills 80 to 160.
    switch (dir) {
    case Position::Up:
        canvas.rectangle(0, 80, 160, 160);
        break;
    case Position::Left:
        canvas.rectangle(80, 0, 160, 160);
        break;
    case Position::Right:
        canvas.rectangle(0, 0, 80, 160);
        break;
    case Position::Down:
        canvas.rectangle(0, 0, 160, 80);
        break;
    default:
        break;
    }
    int32_t cx = 80, cy = 80;
    // With an outside symbol the second point moves 8 pixels from the body's edge into the white
    // half, to y = 72 for `Up` or x = 88 for `Right`. The test reads `values.outsideIndex`, not
    // the `outside` parameter, so the caller has to keep the two in step.
    if (values.outsideIndex > 0) {
        switch (dir) {
        case Position::Up:
            cy = 72;
            break;
        case Position::Left:
            cx = 72;
            break;
        case Position::Right:
            cx = 88;
            break;
        case Position::Down:
            cy = 88;
            break;
        default:
            break;
        }
    }
    DrawParams params;
    params.unitScale = 5.0f;
    params.penWidth = 1;
    params.overridePenWidth = true;
    Port::drawPin(canvas, params, 80, 80, cx, cy, dir, inside, outside, 0x000000);
}
